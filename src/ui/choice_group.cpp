#include "ui/choice_group.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>

namespace ui {

namespace {

constexpr char kChoiceProperty[] = "ui_choiceButton";

// A button of a ChoiceGroup as assistive technology reads it: a radio button under its text,
// checked or not, whose Toggle action checks it (the checked one stays checked).
class ChoiceButtonAccessible : public QAccessibleWidget {
public:
  explicit ChoiceButtonAccessible(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::RadioButton) {}
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && s.isEmpty()) {
      s = button()->text();
      s.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    return s;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    s.pressed = button()->isDown();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names;
    if (widget()->isEnabled()) names << toggleAction();
    return names << QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == toggleAction()) {
      if (widget()->isEnabled()) button()->toggle();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* choiceFactory(const QString&, QObject* object) {
  auto* b = qobject_cast<QAbstractButton*>(object);
  if (b && b->property(kChoiceProperty).toBool()) return new ChoiceButtonAccessible(b);
  return nullptr;
}

void installFactoryOnce() {
  static const bool installed = [] {
    QAccessible::installFactory(choiceFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace

bool isChoiceButton(const QAbstractButton* button) {
  return button && button->property(kChoiceProperty).toBool();
}

ChoiceGroup::ChoiceGroup(QObject* parent) : QObject(parent), group_(new QButtonGroup(this)) {
  installFactoryOnce();
  group_->setExclusive(true);
  connect(group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* b, bool on) {
    if (on && !quiet_) Q_EMIT chosen(b->property("ui_choiceKey").toString());
  });
}

void ChoiceGroup::add(QAbstractButton* button, const QString& key) {
  button->setProperty(kChoiceProperty, true);
  button->setProperty("ui_choiceKey", key);
  button->setCheckable(true);
  // An interface made for the button before it joined (while assistive technology was listening)
  // would read it as a check box: the next query makes the radio button.
  if (QAccessible::isActive()) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    if (iface && !dynamic_cast<ChoiceButtonAccessible*>(iface)) {
      QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
  }
  group_->addButton(button);
}

void ChoiceGroup::select(const QString& key) {
  QAbstractButton* target = button(key);
  if (target == group_->checkedButton()) return;
  quiet_ = true;
  if (target) {
    target->setChecked(true);
  } else {
    // An exclusive group keeps its checked button: let go of it for a moment.
    group_->setExclusive(false);
    if (QAbstractButton* checked = group_->checkedButton()) checked->setChecked(false);
    group_->setExclusive(true);
  }
  quiet_ = false;
}

QString ChoiceGroup::selected() const {
  QAbstractButton* b = group_->checkedButton();
  return b ? b->property("ui_choiceKey").toString() : QString();
}

QList<QAbstractButton*> ChoiceGroup::buttons() const { return group_->buttons(); }

QAbstractButton* ChoiceGroup::button(const QString& key) const {
  for (QAbstractButton* b : group_->buttons()) {
    if (b->property("ui_choiceKey").toString() == key) return b;
  }
  return nullptr;
}

}  // namespace ui
