#include "ui/field_icons.h"

#include <QAction>
#include <QEvent>
#include <QMargins>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

#include "ui/painting.h"

namespace ui {

namespace {

class FieldIconPainter : public QObject {
public:
  FieldIconPainter(QLineEdit* edit, const QIcon& icon, QLineEdit::ActionPosition position, int size)
      : QObject(edit), edit_(edit), icon_(icon), position_(position), size_(size) {
    setObjectName(QStringLiteral("fieldIconPainter"));
    QMargins m = edit->textMargins();
    if (position == QLineEdit::LeadingPosition) {
      m.setLeft(m.left() + size + 8);
    } else {
      m.setRight(m.right() + size + 8);
    }
    edit->setTextMargins(m);
    edit->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != edit_ || e->type() != QEvent::Paint) return false;
    // The field paints itself first, then the icon goes on top of its background.
    static_cast<QObject*>(edit_)->event(e);
    QPainter p(edit_);
    const int y = (edit_->height() - size_) / 2;
    const int x = position_ == QLineEdit::LeadingPosition ? 10 : edit_->width() - 10 - size_;
    icon_.paint(&p, QRect(x, y, size_, size_), Qt::AlignCenter,
                edit_->isEnabled() ? QIcon::Normal : QIcon::Disabled);
    return true;
  }

private:
  QLineEdit* edit_;
  QIcon icon_;
  QLineEdit::ActionPosition position_;
  int size_;
};

// Draws the keyboard's ring over a field's action button, which paints no focus of its own.
class ActionButtonRing : public QObject {
public:
  explicit ActionButtonRing(QToolButton* button) : QObject(button), button_(button) { button->installEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != button_ || e->type() != QEvent::Paint) return false;
    static_cast<QObject*>(button_)->event(e);
    if (button_->hasFocus()) {
      QPainter p(button_);
      paintFocusRing(p, QRectF(button_->rect()), 6);
    }
    return true;
  }

private:
  QToolButton* button_;
};

QToolButton* buttonOf(QLineEdit* edit, QAction* action) {
  for (QToolButton* b : edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    if (b->defaultAction() == action) return b;
  }
  return nullptr;
}

}  // namespace

void addFieldIcon(QLineEdit* edit, const QIcon& icon, QLineEdit::ActionPosition position, int size) {
  if (!edit) return;
  new FieldIconPainter(edit, icon, position, size);
}

void nameFieldAction(QLineEdit* edit, QAction* action, const QString& name) {
  if (!edit || !action) return;
  action->setText(name);
  action->setToolTip(name);
  if (QToolButton* b = buttonOf(edit, action)) b->setAccessibleName(name);
}

void letFieldActionTakeFocus(QLineEdit* edit, QAction* action) {
  QToolButton* b = edit && action ? buttonOf(edit, action) : nullptr;
  if (!b) return;
  b->setFocusPolicy(Qt::StrongFocus);
  if (b->accessibleName().isEmpty()) b->setAccessibleName(action->text());
  QWidget::setTabOrder(edit, b);
  new ActionButtonRing(b);
}

QKeySequence revealKey() { return QKeySequence(Qt::ALT | Qt::Key_F8); }

void bindRevealKey(QLineEdit* field, QAction* toggle) {
  if (!field || !toggle) return;
  auto* key = new QShortcut(revealKey(), field, nullptr, nullptr, Qt::WidgetShortcut);
  key->setObjectName(QStringLiteral("revealKey"));
  QObject::connect(key, &QShortcut::activated, toggle, &QAction::trigger);
  field->setAccessibleDescription(revealKey().toString(QKeySequence::NativeText) +
                                  QStringLiteral(" shows or hides the text"));
}

QString revealKeyTip(const QString& text) {
  return text + QStringLiteral(" (") + revealKey().toString(QKeySequence::NativeText) + QStringLiteral(")");
}

}  // namespace ui
