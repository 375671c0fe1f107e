#include "widgets/settings/settings_field_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "ui/colours.h"
#include "widgets/settings/settings_look.h"
#include "theme/app_style.h"

namespace {
const QColor kFieldRowAmber(0xF5, 0x9E, 0x0B);
const QColor kFieldRowGreen(0x10, 0xB9, 0x81);
}  // namespace

SettingsFieldRow::SettingsFieldRow(const QString& icon, const QString& label, bool shown, bool required,
                                   std::function<void(const QString&)> onLabelChanged,
                                   std::function<void(bool)> onShownChanged,
                                   std::function<void(bool)> onRequiredChanged, bool showRequiredToggle,
                                   QWidget* parent)
    : QWidget(parent), label_(label) {
  setObjectName(QStringLiteral("SettingsFieldRow"));
  setAttribute(Qt::WA_Hover);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(12);
  layout->addWidget(settings_look::iconTile(icon, this));
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("fieldLabel"));
  field_->setText(label);
  field_->setPlaceholderText(label);
  ui::setThemedStyleSheet(field_, settings_look::fieldStyle(QStringLiteral("QLineEdit")));
  connect(field_, &QLineEdit::textEdited, this,
          [cb = std::move(onLabelChanged)](const QString& text) { if (cb) cb(text); });
  layout->addWidget(field_, 1);
  if (showRequiredToggle) {
    layout->addWidget(toggleGroup(required ? QStringLiteral("Required") : QStringLiteral("Optional"), required,
                                  kFieldRowAmber, std::move(onRequiredChanged), &requiredWord_, &requiredToggle_));
  }
  layout->addWidget(toggleGroup(shown ? QStringLiteral("Shown") : QStringLiteral("Hidden"), shown, kFieldRowGreen,
                                std::move(onShownChanged), &shownWord_, &shownToggle_));
  nameControls();
  hoverAnimation_.setDuration(150);
  connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shade_ = v.toReal();
    update();
  });
}

QWidget* SettingsFieldRow::toggleGroup(const QString& word, bool value, const QColor& colour,
                                       std::function<void(bool)> onChanged, QLabel** wordLabel,
                                       SettingsToggle** toggle) {
  auto* group = new QWidget(this);
  group->setFixedWidth(124);  // 110 cuts "Required" at this font size
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  layout->addStretch();
  *wordLabel = new QLabel(group);
  (*wordLabel)->setTextFormat(Qt::PlainText);
  paintWord(*wordLabel, word, value, colour);
  layout->addWidget(*wordLabel);
  *toggle = new SettingsToggle(value, std::move(onChanged), colour, group);
  layout->addWidget(*toggle);
  return group;
}

void SettingsFieldRow::nameControls() {
  // Every row has the same three controls: their names say which entry they belong to.
  const QString entry = label_.trimmed().isEmpty() ? QStringLiteral("(no label)") : label_.trimmed();
  field_->setAccessibleName(QStringLiteral("Label: ") + entry);
  shownToggle_->setAccessibleName(QStringLiteral("Shown: ") + entry);
  if (requiredToggle_) requiredToggle_->setAccessibleName(QStringLiteral("Required: ") + entry);
}

void SettingsFieldRow::paintWord(QLabel* label, const QString& word, bool on, const QColor& colour) {
  label->setText(word);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;")
                           .arg(on ? colour.name() : QStringLiteral("%1").arg(ui::hex(colours::grey500))));
}

void SettingsFieldRow::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  field_->setPlaceholderText(label);
  if (field_->text() != label) field_->setText(label);
  nameControls();
}

void SettingsFieldRow::setShown(bool shown) {
  shownToggle_->setValue(shown);
  paintWord(shownWord_, shown ? QStringLiteral("Shown") : QStringLiteral("Hidden"), shown, kFieldRowGreen);
}

void SettingsFieldRow::setRequired(bool required) {
  if (!requiredToggle_) return;
  requiredToggle_->setValue(required);
  paintWord(requiredWord_, required ? QStringLiteral("Required") : QStringLiteral("Optional"), required,
            kFieldRowAmber);
}

QString SettingsFieldRow::shownWord() const { return shownWord_->text(); }
QString SettingsFieldRow::requiredWord() const { return requiredWord_ ? requiredWord_->text() : QString(); }

void SettingsFieldRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  hoverAnimation_.stop();
  hoverAnimation_.setStartValue(shade_);
  hoverAnimation_.setEndValue(1.0);
  hoverAnimation_.start();
  QWidget::enterEvent(event);
}

void SettingsFieldRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  hoverAnimation_.stop();
  hoverAnimation_.setStartValue(shade_);
  hoverAnimation_.setEndValue(0.0);
  hoverAnimation_.start();
  QWidget::leaveEvent(event);
}

void SettingsFieldRow::paintEvent(QPaintEvent*) {
  if (shade_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor c(0xF9, 0xFA, 0xFB);
  c.setAlphaF(shade_);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}
