#pragma once
// A one-of choice shown as checkable buttons (chips, tiles, cards): at most one button is checked,
// assistive technology reads each button as a radio button (checked or not), and `chosen(key)` is
// emitted whenever the user checks another one, however it was done: a click, Space or Enter, the
// arrow keys that move through the group, or the accessible Toggle action. The owner keeps the
// value and shows it with select(), which emits nothing.
//
//   auto* types = new ui::ChoiceGroup(this);
//   types->add(depositTile, "deposit");
//   types->add(withdrawTile, "withdraw");
//   types->select(type_);
//   connect(types, &ui::ChoiceGroup::chosen, this, [this](const QString& key) { setType(key); });
//
// Checking the checked button again changes nothing (it stays checked and nothing is emitted). A
// key that no button carries checks none, as a filter that matches no chip.
#include <QList>
#include <QObject>
#include <QString>

class QAbstractButton;
class QButtonGroup;

namespace ui {

class ChoiceGroup : public QObject {
  Q_OBJECT
public:
  explicit ChoiceGroup(QObject* parent);

  // Adds a button (made checkable) that stands for `key`.
  void add(QAbstractButton* button, const QString& key);
  // Shows `key` as the choice (none when no button has it) without emitting chosen().
  void select(const QString& key);
  // The key of the checked button; empty when none is checked.
  QString selected() const;
  QList<QAbstractButton*> buttons() const;
  QAbstractButton* button(const QString& key) const;

Q_SIGNALS:
  void chosen(const QString& key);

private:
  QButtonGroup* group_;
  bool quiet_ = false;
};

// Whether assistive technology reads `button` as a radio button of a ChoiceGroup.
bool isChoiceButton(const QAbstractButton* button);

}  // namespace ui
