#include "ui/form_keys.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "ui/navigator.h"

namespace ui {

namespace {

// What a form declared, kept as a child of the form.
class FormKeys : public QObject {
public:
  FormKeys(QWidget* form, QAbstractButton* save, QAbstractButton* cancel)
      : QObject(form), save(save), cancel(cancel) {
    setObjectName(QStringLiteral("ui_formKeys"));
  }
  QPointer<QAbstractButton> save;
  QPointer<QAbstractButton> cancel;
};

FormKeys* keysOf(const QWidget* w) {
  return w->findChild<FormKeys*>(QStringLiteral("ui_formKeys"), Qt::FindDirectChildrenOnly);
}

// The form holding the focus, else the content itself or the first shown form inside it.
QWidget* formFor(QWidget* content, QWidget* focus) {
  if (!content) return nullptr;
  if (focus && (focus == content || content->isAncestorOf(focus))) {
    for (QWidget* w = focus; w; w = w == content ? nullptr : w->parentWidget()) {
      if (keysOf(w)) return w;
    }
  }
  if (keysOf(content)) return content;
  for (QWidget* w : content->findChildren<QWidget*>()) {
    if (w->isVisible() && keysOf(w)) return w;
  }
  return nullptr;
}

bool usable(const QAbstractButton* b) { return b && b->isVisible() && b->isEnabled(); }

// Space on a list's current entry chooses it (see chooseWithSpace).
class SpaceChooses : public QObject {
public:
  explicit SpaceChooses(QAbstractItemView* list) : QObject(list), list_(list) { list->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != list_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const QModelIndex current = list_->currentIndex();
    // (An entry being edited has its editor, not the list, take the keys.)
    if (!plain || key->key() != Qt::Key_Space || !current.isValid()) return false;
    Q_EMIT list_->activated(current);
    return true;
  }

private:
  QAbstractItemView* list_;
};

}  // namespace

void setFormKeys(QWidget* form, QAbstractButton* save, QAbstractButton* cancel) {
  if (!form) return;
  if (FormKeys* existing = keysOf(form)) {
    existing->save = save;
    existing->cancel = cancel;
    return;
  }
  new FormKeys(form, save, cancel);
}

bool submitForm(QWidget* content, QWidget* focus) {
  QWidget* form = formFor(content, focus);
  if (!form) return false;
  FormKeys* keys = keysOf(form);
  if (usable(keys->save)) keys->save->click();
  return true;
}

bool cancelForm(QWidget* content, QWidget* focus) {
  QWidget* form = formFor(content, focus);
  if (!form) return false;
  FormKeys* keys = keysOf(form);
  if (keys->cancel) {
    if (usable(keys->cancel)) keys->cancel->click();
  } else {
    Navigator::closeRouteOf(form);
  }
  return true;
}

void chooseWithSpace(QAbstractItemView* list) {
  if (list) new SpaceChooses(list);
}

}  // namespace ui
