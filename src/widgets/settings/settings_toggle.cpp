#include "widgets/settings/settings_toggle.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>

#include "ui/colours.h"
#include "ui/painting.h"

SettingsToggle::SettingsToggle(bool value, std::function<void(bool)> onChanged, QColor activeColor, QWidget* parent)
    : QAbstractButton(parent),
      value_(value),
      onChanged_(std::move(onChanged)),
      activeColor_(activeColor),
      position_(value ? 1.0 : 0.0) {
  setObjectName(QStringLiteral("SettingsToggle"));
  setCheckable(true);
  setChecked(value);
  setFixedSize(48, 28);  // the 44x24 pill and room for the focus ring
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  animation_.setDuration(200);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    position_ = v.toReal();
    update();
  });
  // A click, Space or Enter, and assistive technology's Toggle action all change the checked
  // state; the owner is told and decides. What it keeps is what the switch shows.
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    if (on == value_) return;  // the owner's own setValue()
    if (!onChanged_) {
      setValue(on);  // no owner to ask: the switch keeps the new value
      return;
    }
    QPointer<SettingsToggle> self(this);
    onChanged_(on);
    if (!self || isChecked() == value_) return;
    const QSignalBlocker quiet(this);
    setChecked(value_);
  });
}

void SettingsToggle::setValue(bool value) {
  if (value == value_) {
    if (isChecked() != value) {
      const QSignalBlocker quiet(this);
      setChecked(value);
    }
    return;
  }
  value_ = value;
  setChecked(value);
  animation_.stop();
  animation_.setStartValue(position_);
  animation_.setEndValue(value ? 1.0 : 0.0);
  animation_.start();
}

void SettingsToggle::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void SettingsToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF pill(2, 2, 44, 24);
  // The fill blends from the off grey to the active colour as the knob moves.
  const QColor off = colours::grey200;
  const QColor fill = QColor::fromRgbF(off.redF() + (activeColor_.redF() - off.redF()) * position_,
                                       off.greenF() + (activeColor_.greenF() - off.greenF()) * position_,
                                       off.blueF() + (activeColor_.blueF() - off.blueF()) * position_);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(pill, 12, 12);
  if (hasFocus()) {
    p.setPen(QPen(colours::grey900, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
  }
  const QRectF knob(pill.left() + 2 + 20 * position_, pill.top() + 2, 20, 20);
  ui::paintBoxShadow(p, knob, 10, QColor(0, 0, 0, 40), 3, QPointF(0, 1));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(knob);
}
