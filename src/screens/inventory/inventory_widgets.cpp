/*
 * Builds the buttons, empty states and painted boxes that inventory pages put together, and a date
 * field for forms. The free functions keep no state: two return new widgets and one draws with the
 * caller's painter. The date box keeps its day, its shown text and its accessible name in step
 * through a single setter. The picker coroutine reads the box before it suspends and writes back
 * through that setter once a day is chosen.
 */
#include "screens/inventory/inventory_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/inventory/inventory_logic.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/confirm_dialog.h"
#include "ui/navigator.h"
#include "ui/painting.h"
#include "ui/pickers.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"

namespace inventory_ui {

QPushButton* floatingButton(const QString& text, const QString& icon, const QString& colour, QWidget* page) {
  auto* b = new QPushButton(text, page);
  b->setIcon(ui::icon(icon, Qt::white, 20));
  b->setIconSize(QSize(20, 20));
  b->setCursor(Qt::PointingHandCursor);
  // The colour goes into the sheet as plain text, so a name such as "@primary" is still there for
  // setThemedStyleSheet() to resolve.
  ui::setThemedStyleSheet(b, QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px;"
                                             " padding: 10px 20px; font-size: 14px; font-weight: 600; }"
                                             "QPushButton:focus { border: 2px solid %2; }").arg(colour, ui::hex(colours::indigo200)));
  b->raise();
  return b;
}

QWidget* listEmptyState(const QString& objectName, const QString& icon, const QString& title,
                        const QColor& titleColour, const QString& hint) {
  auto* empty = new ui::EmptyView(icon, title, hint,
                                  {.glyphSize = 48, .titleColour = titleColour, .titleWeight = 700,
                                   .margins = QMargins(16, 60, 16, 0), .centred = false,
                                   .titleName = objectName + QStringLiteral("Title"),
                                   .messageName = objectName + QStringLiteral("Hint")});
  empty->setObjectName(objectName);
  return empty;
}

void paintNoteBox(QPainter& p, const QRect& box, const QString& text) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colours::grey50);
  p.drawRoundedRect(QRectF(box), 8, 8);
  p.restore();
  // The text is inset by 7 pixels above and below, so a box of kNoteBoxHeight (46) leaves 32 for
  // its two lines.
  ui::paintWrapped(p, box.adjusted(10, 7, -10, -7), text, ui::fontPx(12), colours::grey600, 2);
}

DateBox::DateBox(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // paintEvent() reads underMouse(), and this attribute makes Qt repaint the box when the pointer
  // enters or leaves.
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
  // Inset by one pixel because half of the 2 pixel focus pen lies outside its path and would be
  // cut off at the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
  p.drawPixmap(12, (height() - 18) / 2, ui::iconPixmap(QStringLiteral("calendar"), QColor(0x6B, 0x72, 0x80), 18));
  p.setPen(QColor(0x11, 0x18, 0x27));
  QFont f = font();
  f.setPixelSize(14);
  p.setFont(f);
  p.drawText(QRect(40, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

QCoro::Task<> pickDateInto(DateBox* box) {
  // The box can be destroyed while the picker is open, so it is checked again after the wait. An
  // empty result keeps the old day.
  QPointer<DateBox> self(box);
  ui::Navigator* nav = ui::navigatorFor(box);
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
