#include "app/program_startup.h"

#include <QApplication>
#include <QIcon>

#include "app/my_app.h"
#include "app/app_shortcuts.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "services/sync_manager.h"
#include "ui/app_keys.h"
#include "ui/first_paint.h"
#include "ui/navigator.h"
#include "widgets/shortcuts_dialog.h"
#include "widgets/update_dialog.h"

namespace {

// The product's icon at the sizes it is installed in (assets/images/app_icon_<size>.png), read
// when the window system first asks for one.
QIcon productWindowIcon() {
  QIcon icon;
  for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/assets/images/app_icon_%1.png").arg(side), QSize(side, side));
  }
  return icon;
}

}  // namespace

StartupSteps programStartupSteps() {
  StartupSteps steps = standInStartupSteps();
  steps.loadSession = [] { return AuthService::loadSession(); };
  steps.initSyncManager = [] { return SyncManager::instance().init(); };
  steps.onRootStarted = [](MyApp& root) {
    AppShortcuts::attach(&root);
    // The window's icon, for the task switchers and docks that do not find it through the
    // desktop entry; set once the window has been painted, so that reading it costs the start
    // nothing.
    ui::afterFirstPaint(&root, [] { QApplication::setWindowIcon(productWindowIcon()); });
  };
  steps.dashboardPage = [](QWidget* parent) { return screens::dashboardScreen(parent); };
  steps.loginPage = [](QWidget* parent) { return screens::loginScreen(parent); };
  appActions() = standInAppActions();
  appActions().checkForUpdate = [] { return checkForUpdateOffer(); };
  appActions().currentVersion = [] { return installedVersion(); };
  appActions().syncNow = [] { return SyncManager::instance().syncNow(); };
  appActions().syncProblem = [] { return SyncManager::instance().lastProblem(); };
  appActions().storePasswordSettings = [](const Json& settings) {
    SettingsCache::instance().setPasswordSettings(settings);
  };
  appActions().showShortcuts = [] {
    if (ui::Navigator* nav = appNavigatorKey.currentState()) showShortcutsDialog(*nav);
  };
  return steps;
}
