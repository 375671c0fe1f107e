#pragma once
// The on/off switch of the settings pages (and of forms that need a switch): a 44x24 pill (in a
// 48x28 widget, with room for the focus ring) that shows only the value it is given. Whatever
// changes its checked state (a click, Space or Enter while focused, assistive technology's Toggle
// action) calls onChanged(new value) and the switch then shows what the owner set (setValue),
// the old value when the owner kept it, so the page keeps the one true state. Without onChanged
// the switch keeps each new value itself (its `toggled` signal tells the page). Fill and knob move
// over 200 ms when the value changes. For assistive technology it is a check box whose checked
// state is the value; the owner names it (setAccessibleName) after the label beside it.
#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>
#include <functional>

class SettingsToggle : public QAbstractButton {
  Q_OBJECT
public:
  SettingsToggle(bool value, std::function<void(bool)> onChanged, QColor activeColor,
                 QWidget* parent = nullptr);

  bool value() const { return value_; }
  // Shows `value` (animated when it differs from what is shown).
  void setValue(bool value);

  QSize sizeHint() const override { return {48, 28}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool value_;
  std::function<void(bool)> onChanged_;
  QColor activeColor_;
  qreal position_;  // 0 off, 1 on; animated
  QVariantAnimation animation_;
};
