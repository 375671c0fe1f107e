#include "ui/page_focus.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace ui {

namespace {

constexpr const char* kHeadingProperty = "ui_pageHeading";

// The first widget inside `page`, in the order Tab walks, that `wanted` accepts.
QWidget* firstInTabOrder(QWidget* page, const std::function<bool(const QWidget*)>& wanted) {
  if (!page) return nullptr;
  // Every widget of a window lies on its focus chain; a page's widgets follow one another on it.
  int guard = 0;
  for (QWidget* w = page->nextInFocusChain(); w && w != page && guard < 100000; w = w->nextInFocusChain(), ++guard) {
    if (page->isAncestorOf(w) && wanted(w)) return w;
  }
  return nullptr;
}

bool shownWithSize(const QWidget* w) { return w->isVisible() && w->width() > 0 && w->height() > 0; }

// Applies the pane rule to every scroll area as it is first polished (before it is first shown),
// whoever made it.
class PaneRule : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish) {
      auto* pane = qobject_cast<QScrollArea*>(watched);
      if (pane && pane->accessibleName().isEmpty()) pane->setFocusPolicy(Qt::NoFocus);
    }
    return false;
  }
};

}  // namespace

void installPaneRule() {
  static QPointer<PaneRule> rule;
  if (rule || !qApp) return;
  rule = new PaneRule(qApp);
  qApp->installEventFilter(rule);
}

void markPageHeading(QWidget* heading, const QString& name) {
  if (!heading) return;
  heading->setProperty(kHeadingProperty, true);
  if (!name.isEmpty()) heading->setAccessibleName(name);
  // A reading made before (Qt makes one as a label's text is set, whether or not assistive
  // technology listens yet) is made again, as a heading.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(heading);
      made && made->role() != QAccessible::Heading) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

bool isPageHeading(const QWidget* widget) { return widget && widget->property(kHeadingProperty).toBool(); }

PageHeading::PageHeading(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  markPageHeading(this);
  setText(text);
}

void placeInTabOrder(QWidget* part, QWidget* after) {
  if (!part || !after || part == after) return;
  // Qt links only widgets that take the keyboard, one at a time: the part's own ones go one by
  // one, in their order, behind the last such widget of `after` (or the last one before it).
  const auto takesKeys = [](const QWidget* w) { return w->focusPolicy() != Qt::NoFocus; };
  QList<QWidget*> chunk;
  if (takesKeys(part)) chunk << part;
  int guard = 0;
  for (QWidget* w = part->nextInFocusChain(); w && w != part && guard < 100000; w = w->nextInFocusChain(), ++guard) {
    if (part->isAncestorOf(w) && takesKeys(w)) chunk << w;
  }
  // The last of `after`'s own stops, wherever Qt keeps them on the window's chain (an earlier
  // move leaves a container behind its children); else the last stop before `after`.
  QWidget* last = nullptr;
  QWidget* window = after->window();
  guard = 0;
  for (QWidget* w = window->nextInFocusChain(); w && w != window && guard < 100000; w = w->nextInFocusChain(), ++guard) {
    if ((w == after || after->isAncestorOf(w)) && takesKeys(w)) last = w;
  }
  guard = 0;
  for (QWidget* w = after->previousInFocusChain(); !last && w && w != after && guard < 100000;
       w = w->previousInFocusChain(), ++guard) {
    if (takesKeys(w) && w != part && !part->isAncestorOf(w)) last = w;
  }
  if (!last) return;
  for (QWidget* w : std::as_const(chunk)) {
    QWidget::setTabOrder(last, w);
    last = w;
  }
}

bool canTakeFocus(const QWidget* widget) {
  return widget && shownWithSize(widget) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
         !widget->focusProxy();
}

QWidget* pageHeading(QWidget* page) {
  return firstInTabOrder(page, [](const QWidget* w) { return isPageHeading(w) && shownWithSize(w); });
}

QWidget* firstControl(QWidget* page) {
  // A scroll area holding the page's parts is no control of its own.
  return firstInTabOrder(page, [](const QWidget* w) { return canTakeFocus(w) && !qobject_cast<const QScrollArea*>(w); });
}

QWidget* firstField(QWidget* overlay) {
  // A dialog's parts may not have their final size yet as it opens: shown within it is enough.
  const auto takesKeys = [overlay](const QWidget* w) {
    return w->isVisibleTo(overlay) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
  };
  const auto isField = [](const QWidget* w) {
    if (auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(w)) return !text->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w);
  };
  return firstInTabOrder(overlay, [&](const QWidget* w) { return takesKeys(w) && isField(w); });
}

bool focusPage(QWidget* page) {
  QWidget* target = pageHeading(page);
  if (!target) target = firstControl(page);
  if (!target) return false;
  target->setFocus(Qt::OtherFocusReason);
  return true;
}

}  // namespace ui
