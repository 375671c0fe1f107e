#pragma once
// The button bar at the foot of a settings page: "Reset to Defaults" at the left (only when a
// reset is given), "Cancel" and the save button at the right. While saving, the save button
// shows a spinner and "Saving..." and all three buttons are disabled. A light 2-pixel rule runs
// along the top. Ctrl+Enter and Esc on the page press the save and cancel buttons (ui::setFormKeys).
#include <QWidget>
#include <functional>

class QPushButton;

namespace ui {
class Spinner;
}

class SettingsActionBar : public QWidget {
  Q_OBJECT
public:
  SettingsActionBar(bool saving, std::function<void()> onCancel, std::function<void()> onReset,
                    std::function<void()> onSave, QWidget* parent = nullptr);

  void setSaving(bool saving);
  bool saving() const { return saving_; }
  QPushButton* resetButton() const { return reset_; }  // null without a reset
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* saveButton() const { return save_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool saving_ = false;
  QPushButton* reset_ = nullptr;
  QPushButton* cancel_;
  QPushButton* save_;
  ui::Spinner* spinner_;
};
