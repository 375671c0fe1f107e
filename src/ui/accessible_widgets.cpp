#include "ui/accessible_widgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "ui/page_focus.h"

namespace ui {

namespace {

// The text of the label whose buddy `w` is, in `w`'s window.
QString buddyText(const QWidget* w) {
  const QWidget* window = w->window();
  if (!window) return {};
  for (const QLabel* l : window->findChildren<QLabel*>()) {
    if (l->buddy() == w) {
      QString t = l->text();
      return t.remove(QLatin1Char('&')).trimmed();
    }
  }
  return {};
}

// A combo box: named by its field, its value the chosen entry; its children the list of the
// drop-down and, when it is editable, its text field. Its Press (and Show Menu) action opens or
// closes the drop-down.
class ComboBoxAccessible : public QAccessibleWidget {
public:
  explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        QString name = widget()->accessibleName();
        if (name.isEmpty()) name = buddyText(widget());
        if (name.isEmpty()) name = box()->placeholderText();
        const QString value = text(QAccessible::Value);
        if (name.isEmpty()) return value;
        // With what it holds: AT-SPI carries no value text for a drop-down, so a screen reader
        // reads the choice only from the name ("Payment Method: Cash").
        return value.isEmpty() || value == name ? name : name + QStringLiteral(": ") + value;
      }
      case QAccessible::Value:
        return box()->isEditable() && box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = box()->view() && box()->view()->isVisible();
    s.editable = box()->isEditable();
    s.hasPopup = true;
    return s;
  }
  int childCount() const override { return box()->isEditable() && box()->lineEdit() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
    return -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} << QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) {
      if (!widget()->isEnabled()) return;
      if (box()->view() && box()->view()->isVisible()) {
        box()->hidePopup();
      } else {
        box()->showPopup();
      }
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// A page's title: a heading, named by its own name or its text.
class HeadingAccessible : public QAccessibleWidget {
public:
  explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      return name.isEmpty() ? static_cast<QLabel*>(widget())->text() : name;
    }
    return QAccessibleWidget::text(t);
  }
};

QAccessibleInterface* widgetsFactory(const QString& key, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  (void)key;  // asked first with the object's own class
  if (auto* box = qobject_cast<QComboBox*>(object)) return new ComboBoxAccessible(box);
  if (auto* label = qobject_cast<QLabel*>(object); label && isPageHeading(label)) return new HeadingAccessible(label);
  return nullptr;
}

}  // namespace

void installAccessibleWidgets() {
  static const bool installed = [] {
    QAccessible::installFactory(widgetsFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace ui
