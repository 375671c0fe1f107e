#include "ui/form_keys.h"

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

}  // namespace ui
