#include "app/app_shortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <exception>

#include "app/app_actions.h"
#include "app/app_keys.h"
#include "core/spawn.h"
#include "screens/screen_factory.h"
#include "ui/navigator.h"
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

void goDashboard() {
  if (ui::Navigator* nav = appNavigatorKey.currentState()) nav->popUntilFirst();
}

void snack(const QString& text) { showAppSnackBar(text, 2000); }

QCoro::Task<> syncPass(QString started, QString succeeded, QString failed) {
  snack(started);
  bool ok = false;
  try {
    if (appActions().syncNow) ok = co_await appActions().syncNow();
  } catch (const std::exception&) {
    ok = false;
  }
  snack(ok ? succeeded : failed);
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

bool AppShortcuts::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  const std::optional<Intent> intent = intentFor(keyEvent->keyCombination());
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
