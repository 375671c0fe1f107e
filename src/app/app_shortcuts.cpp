#include "app/app_shortcuts.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <exception>

#include "core/spawn.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/screen_factory.h"
#include "services/customer_changes.h"
#include "services/rental_list.h"
#include "ui/app_actions.h"
#include "ui/app_keys.h"
#include "ui/form_keys.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "widgets/shortcuts_dialog.h"

namespace {

using Intent = AppShortcuts::Intent;

// Replaces whatever is open above the first page by `page`; what it returns is ignored.
void goTo(QWidget* (*makePage)()) {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav) return;
  nav->popUntilFirst();
  nav->pushPage(makePage());  // not awaited: nothing reloads when it closes
}

// Closes everything above the first page; when that is the dashboard frame, its home content
// shows again in place of a module chosen in the sidebar.
void goDashboard() {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav) return;
  nav->popUntilFirst();
  ui::Route* first = nav->top();
  if (auto* dash = first ? qobject_cast<DashboardScreen*>(first->content()) : nullptr) {
    if (dash->state().selectedIndex != 0) dash->onDesktopSidebarTap(0);
  }
}

// The method a page offers for a key (see the header), or nothing.
const char* pageMethodFor(const QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  const int key = e->key();
  if (mods == Qt::ControlModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) return "submitForm";
  if (mods == Qt::ControlModifier && key == Qt::Key_F) return "focusSearch";
  if (mods != Qt::NoModifier) return nullptr;
  switch (key) {
    case Qt::Key_Escape: return "cancelForm";
    case Qt::Key_R: return "returnSelected";
    case Qt::Key_P: return "paySelected";
    case Qt::Key_F2: return "checkout";
    default: return nullptr;
  }
}

bool offers(const QObject* o, const char* method) {
  return o->metaObject()->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(method) + "()").constData())) >= 0;
}

bool isTextInput(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
      qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) {
    return true;
  }
  const auto* combo = qobject_cast<const QComboBox*>(w);
  return combo && combo->isEditable();
}

// The widget that offers `method` for the route `content`: from `focus` upwards, else the first
// shown one inside the content.
QObject* pageHandler(QWidget* content, QWidget* focus, const char* method) {
  if (focus && (focus == content || content->isAncestorOf(focus))) {
    for (QWidget* w = focus; w; w = w == content ? nullptr : w->parentWidget()) {
      if (offers(w, method)) return w;
    }
  }
  if (offers(content, method)) return content;
  for (QWidget* w : content->findChildren<QWidget*>()) {
    if (w->isVisible() && offers(w, method)) return w;
  }
  return nullptr;
}

// The shortcuts' snack bars stay two seconds.
constexpr int kSnackMs = 2000;

QCoro::Task<> syncPass(QString started, QString succeeded, QString failed) {
  ui::notify(ui::Notice::Plain, started, {.durationMs = kSnackMs});
  bool ok = false;
  try {
    if (appActions().syncNow) {
      auto syncing = appActions().syncNow();
      ok = co_await syncing;
    }
  } catch (const std::exception&) {
    ok = false;
  }
  ui::notify(ui::Notice::Plain, ok ? succeeded : failed, {.durationMs = kSnackMs});
  // The lists on screen show what the pass brought.
  if (!ok) co_return;
  CustomerChanges::instance().announce();
  try {
    auto reloading = RentalList::instance().reload();
    co_await reloading;
  } catch (const std::exception&) {
    // The list keeps what it showed; its page tells of a failed read on its own refresh.
  }
}

}  // namespace

AppShortcuts::AppShortcuts(QWidget* root) : QObject(root), root_(root) {
  setObjectName(QStringLiteral("appShortcuts"));
  qApp->installEventFilter(this);
}

AppShortcuts* AppShortcuts::attach(QWidget* root) {
  if (!root) return nullptr;
  if (auto* existing = root->findChild<AppShortcuts*>(QString(), Qt::FindDirectChildrenOnly)) {
    return existing;
  }
  // The filter sits on the application, so the keys work before anything inside the window has
  // the keyboard focus: an active window without a focused control gets the key presses itself.
  return new AppShortcuts(root);
}

std::optional<Intent> AppShortcuts::intentFor(QKeyCombination keys) {
  const Qt::KeyboardModifiers mods =
      keys.keyboardModifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  const Qt::Key key = keys.key();
  if (mods == Qt::ControlModifier) {
    switch (key) {
      case Qt::Key_D: return Intent::GoDashboard;
      case Qt::Key_Q: return Intent::GoTillora;
      case Qt::Key_R: return Intent::GoRentals;
      case Qt::Key_I: return Intent::GoItems;
      case Qt::Key_U: return Intent::GoCustomers;
      case Qt::Key_P: return Intent::GoPartners;
      case Qt::Key_S: return Intent::GoReports;
      case Qt::Key_Comma: return Intent::GoSettings;
      case Qt::Key_N: return Intent::NewRental;
      default: return std::nullopt;
    }
  }
  if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
    if (key == Qt::Key_K) return Intent::ShowShortcuts;
    if (key == Qt::Key_S) return Intent::SyncNow;
    return std::nullopt;
  }
  if (mods == Qt::NoModifier) {
    if (key == Qt::Key_F1) return Intent::ShowShortcuts;
    if (key == Qt::Key_F5) return Intent::RefreshData;
  }
  return std::nullopt;
}

void AppShortcuts::invoke(Intent intent) {
  switch (intent) {
    case Intent::GoDashboard:
      goDashboard();
      return;
    case Intent::GoTillora:
      goTo([] { return screens::tilloraScreen(); });
      return;
    case Intent::GoRentals:
      goTo([] {
        screens::RentalsScreenArgs args;
        args.initialStatus = QStringLiteral("all");
        args.filterByReturnDate = false;
        return screens::rentalsScreen(args);
      });
      return;
    case Intent::GoItems:
      goTo([] { return screens::itemsScreen(QStringLiteral("all")); });
      return;
    case Intent::GoCustomers:
      goTo([] { return screens::customersScreen(); });
      return;
    case Intent::GoPartners:
      goTo([] { return screens::partnersScreen(); });
      return;
    case Intent::GoReports:
      goTo([] { return screens::reportsScreen(); });
      return;
    case Intent::GoSettings:
      goTo([] { return screens::settingsHubScreen(); });
      return;
    case Intent::NewRental:
      goTo([] { return screens::addRentalScreen({}); });
      return;
    case Intent::ShowShortcuts:
      // Nothing is closed first: pressing it again opens a second reference on top.
      if (ui::Navigator* nav = appNavigatorKey.currentState()) showShortcutsDialog(*nav);
      return;
    case Intent::RefreshData:
      spawn(syncPass(QStringLiteral("Refreshing data..."), QStringLiteral("Data refreshed"),
                     QStringLiteral("Refresh failed")),
            QStringLiteral("refresh"));
      return;
    case Intent::SyncNow:
      spawn(syncPass(QStringLiteral("Syncing..."), QStringLiteral("Sync complete"),
                     QStringLiteral("Sync failed")),
            QStringLiteral("sync"));
      return;
  }
}

bool AppShortcuts::belongsToRoot(QObject* watched) const {
  if (!root_ || !watched->isWidgetType()) return false;
  // The window of the widget, and the windows that opened it (a combo box's popup list).
  for (QWidget* w = static_cast<QWidget*>(watched)->window(); w;) {
    if (w == root_) return true;
    QWidget* opener = w->parentWidget();
    w = opener ? opener->window() : nullptr;
  }
  return false;
}

bool AppShortcuts::runPageKey(QObject* watched, const QKeyEvent* event) {
  const char* method = pageMethodFor(event);
  if (!method || !root_ || !watched->isWidgetType()) return false;
  // Keys typed into a popup (a combo box's list) stay there.
  if (static_cast<QWidget*>(watched)->window() != root_) return false;
  ui::Navigator* nav = appNavigatorKey.currentState();
  ui::Route* top = nav ? nav->top() : nullptr;
  if (!top || !top->content()) return false;
  QWidget* focus = QApplication::focusWidget();
  const QByteArray name(method);
  if (name == "cancelForm" && top->kind() != ui::Route::Kind::Page) return false;
  if ((name == "returnSelected" || name == "paySelected") && isTextInput(focus)) return false;
  if (name == "submitForm" && ui::submitForm(top->content(), focus)) return true;
  if (name == "cancelForm" && ui::cancelForm(top->content(), focus)) return true;
  QObject* handler = pageHandler(top->content(), focus, method);
  if (!handler && name == "focusSearch") {
    // The page's own search before the frame's top bar search.
    QLineEdit* found = nullptr;
    for (auto* field : top->content()->findChildren<QLineEdit*>()) {
      if (!field->isVisible() || !field->isEnabled() ||
          !field->objectName().contains(QLatin1String("search"), Qt::CaseInsensitive)) {
        continue;
      }
      if (!found || found->objectName() == QLatin1String("topBarSearch")) found = field;
    }
    if (!found) return false;
    found->setFocus(Qt::ShortcutFocusReason);
    found->selectAll();
    return true;
  }
  if (!handler) return false;
  QMetaObject::invokeMethod(handler, method, Qt::QueuedConnection);
  return true;
}

bool AppShortcuts::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  const std::optional<Intent> intent = intentFor(keyEvent->keyCombination());
  // Enter presses a focused button, as Space does.
  if (!intent && type == QEvent::KeyPress && (keyEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
      (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)) {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button && button->hasFocus() && button->isEnabled() && belongsToRoot(watched)) {
      keyEvent->accept();
      button->animateClick();
      return true;
    }
  }
  if (!intent && type == QEvent::KeyPress && belongsToRoot(watched) && runPageKey(watched, keyEvent)) {
    keyEvent->accept();
    return true;
  }
  if (!intent || !belongsToRoot(watched)) return false;
  if (type == QEvent::ShortcutOverride) {
    // Claims the combination, so that no shortcut of a control takes it: it arrives as a key
    // press, which this filter sees before the focused control does.
    keyEvent->accept();
    return true;
  }
  keyEvent->accept();
  invoke(*intent);
  return true;
}
