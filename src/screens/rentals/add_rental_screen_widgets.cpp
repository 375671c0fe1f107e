#include "screens/rentals/add_rental_screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/colours.h"
#include "ui/icons.h"

namespace rental_form {

void setPixelSize(QFont& font, qreal px, const QWidget* widget) {
  const qreal dpi = widget && widget->logicalDpiY() > 0 ? widget->logicalDpiY() : 96;
  font.setPointSizeF(px * 72.0 / dpi);
}

// --- CaptionLineEdit ----------------------------------------------------------------------------

CaptionLineEdit::CaptionLineEdit(const QString& caption, QWidget* parent) : QLineEdit(parent) {
  // Room for the label above the text, inside the outline.
  setTextMargins(0, 13, 0, 0);
  setCaption(caption);
}

void CaptionLineEdit::setCaption(const QString& caption) {
  caption_ = caption;
  setAccessibleName(caption);
  update();
}

void CaptionLineEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter p(this);
  QFont f = font();
  setPixelSize(f, 11, this);
  f.setWeight(QFont::Medium);
  p.setFont(f);
  const QColor colour =
      hasFocus() && !isReadOnly() ? ThemeService::current().value().primary : QColor(0x6B, 0x72, 0x80);
  p.setPen(colour);
  // Inside the outline: the style's padding is 12 pixels and the border 1.
  QRect area = rect().adjusted(13, 6, -13, 0);
  for (const QAction* action : actions()) {
    if (action->isVisible()) area.setRight(area.right() - 28);
  }
  const QString shown = QFontMetrics(f).elidedText(caption_, Qt::ElideRight, area.width());
  p.drawText(area, Qt::AlignLeft | Qt::AlignTop, shown);
}

// --- ElidingComboBox ----------------------------------------------------------------------------

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(8);
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  painter.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect textRect = style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                 QStyle::SC_ComboBoxEditField, this);
  // Room for the chevron drawn at the right end.
  opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, textRect.width() - 24);
  painter.drawControl(QStyle::CE_ComboBoxLabel, opt);

  QPainter& p = painter;
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(isEnabled() ? QColor(0x4B, 0x55, 0x63) : QColor(0x9C, 0xA3, 0xAF), 1.8, Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin));
  const QPointF c(width() - 20.0, height() / 2.0 + 1);
  const QPointF chevron[] = {c + QPointF(-5, -3), c, c + QPointF(5, -3)};
  p.drawPolyline(chevron, 3);
}

// --- ToggleSwitch -------------------------------------------------------------------------------

ToggleSwitch::ToggleSwitch(const QString& name, QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setText(name);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 2, -1, -2);
  const QColor on = ThemeService::current().value().primary;
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? on : QColor(0xD1, 0xD5, 0xDB));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const qreal d = height() - 4;
  const qreal x = isChecked() ? width() - d - 2 : 2;
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, 2, d, d));
  if (hasFocus()) {
    p.setPen(QPen(on, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), track.height() / 2, track.height() / 2);
  }
}

// --- FormCard -----------------------------------------------------------------------------------

FormCard::FormCard(const QString& icon, const QString& title, QWidget* parent) : QFrame(parent) {
  setProperty("formCard", true);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QFrame[formCard=\"true\"] { background-color: white; "
                               "border: 1px solid %1; border-radius: 12px; }").arg(ui::hex(colours::grey200)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(12);

  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  icon_ = icon;
  badge_ = new QLabel(this);
  badge_->setFixedSize(30, 30);
  badge_->setAlignment(Qt::AlignCenter);
  paintBadge();
  connect(&ThemeService::current(), &ThemeNotifier::changed, this, &FormCard::paintBadge);
  header->addWidget(badge_);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setText(title);
  QFont f = title_->font();
  setPixelSize(f, 15, this);
  f.setWeight(QFont::DemiBold);
  title_->setFont(f);
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(ui::hex(colours::grey900)));
  header->addWidget(title_, 1);
  column->addLayout(header);

  body_ = new QVBoxLayout();
  body_->setSpacing(12);
  column->addLayout(body_);
}

void FormCard::setTitle(const QString& title) { title_->setText(title); }

void FormCard::paintBadge() {
  const QColor primary = ThemeService::current().value().primary;
  badge_->setPixmap(ui::iconPixmap(icon_, primary, 17));
  badge_->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, 31); border-radius: 8px;")
                            .arg(primary.red())
                            .arg(primary.green())
                            .arg(primary.blue()));
}

}  // namespace rental_form
