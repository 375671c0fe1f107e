#include "screens/inventory/inventory_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_keys.h"
#include "screens/inventory/inventory_logic.h"
#include "theme/app_style.h"
#include "ui/icons.h"
#include "ui/confirm_dialog.h"
#include "ui/navigator.h"
#include "ui/pickers.h"
#include "ui/screen_helpers.h"

namespace inventory_ui {

namespace {
ui::Navigator* inventoryNavigator(QWidget* context) {
  ui::Navigator* nav = context ? ui::Navigator::of(context) : nullptr;
  return nav ? nav : appNavigatorKey.currentState();
}
}  // namespace

QCoro::Task<bool> askConfirm(QWidget* context, ConfirmTexts texts) {
  ui::ConfirmDialogOptions options;
  options.name = texts.name;
  options.title = texts.title;
  options.text = texts.text;
  options.confirmLabel = texts.confirmLabel;
  options.filledRed = texts.filledRed;
  auto asking = ui::showConfirmDialog(context, std::move(options));
  co_return co_await asking;
}

QPushButton* floatingButton(const QString& text, const QString& icon, const QString& colour, QWidget* page) {
  auto* b = new QPushButton(text, page);
  b->setIcon(ui::icon(icon, Qt::white, 20));
  b->setIconSize(QSize(20, 20));
  b->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(b, QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px;"
                                             " padding: 10px 20px; font-size: 14px; font-weight: 600; }"
                                             "QPushButton:focus { border: 2px solid #C7D2FE; }")
                                  .arg(colour));
  b->raise();
  return b;
}

void placeFloating(QPushButton* button, QWidget* page) {
  const QSize s = button->sizeHint().expandedTo(QSize(150, 48));
  button->setGeometry(page->width() - s.width() - 28, page->height() - s.height() - 24, s.width(), s.height());
  button->raise();
}

DateBox::DateBox(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setMinimumHeight(46);
  setDate(QDate::currentDate());
}

void DateBox::setDate(const QDate& date) {
  date_ = date;
  setText(inventory_logic::slashDate(date));
  setAccessibleName(QStringLiteral("Date ") + text());
  update();
}

void DateBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool hot = underMouse() || hasFocus();
  p.setPen(QPen(hot ? QColor(0x4F, 0x46, 0xE5) : QColor(0xD1, 0xD5, 0xDB), hasFocus() ? 2 : 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  p.drawPixmap(12, (height() - 18) / 2, ui::iconPixmap(QStringLiteral("calendar"), QColor(0x6B, 0x72, 0x80), 18));
  p.setPen(QColor(0x11, 0x18, 0x27));
  QFont f = font();
  f.setPixelSize(14);
  p.setFont(f);
  p.drawText(QRect(40, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

QCoro::Task<> pickDateInto(DateBox* box) {
  QPointer<DateBox> self(box);
  ui::Navigator* nav = inventoryNavigator(box);
  if (!nav) co_return;
  ui::DatePickerOptions options;
  options.initial = box->date();
  options.first = QDate(2000, 1, 1);
  options.last = QDate(2100, 1, 1);
  auto picking = ui::showDatePicker(*nav, options);
  const std::optional<QDate> picked = co_await picking;
  if (self && picked) self->setDate(*picked);
}

}  // namespace inventory_ui
