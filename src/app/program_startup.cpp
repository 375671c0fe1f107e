#include "app/program_startup.h"

#include "app/my_app.h"
#include "app/app_shortcuts.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "services/sync_manager.h"
#include "ui/app_keys.h"
#include "ui/navigator.h"
#include "widgets/shortcuts_dialog.h"
#include "widgets/update_dialog.h"

StartupSteps programStartupSteps() {
  StartupSteps steps = standInStartupSteps();
  steps.loadSession = [] { return AuthService::loadSession(); };
  steps.initSyncManager = [] { return SyncManager::instance().init(); };
  steps.onRootStarted = [](MyApp& root) { AppShortcuts::attach(&root); };
  steps.dashboardPage = [](QWidget* parent) { return screens::dashboardScreen(parent); };
  steps.loginPage = [](QWidget* parent) { return screens::loginScreen(parent); };
  appActions() = standInAppActions();
  appActions().checkForUpdate = [] { return checkForUpdateOffer(); };
  appActions().currentVersion = [] { return installedVersion(); };
  appActions().syncNow = [] { return SyncManager::instance().syncNow(); };
  appActions().storePasswordSettings = [](const Json& settings) {
    SettingsCache::instance().setPasswordSettings(settings);
  };
  appActions().showShortcuts = [] {
    if (ui::Navigator* nav = appNavigatorKey.currentState()) showShortcutsDialog(*nav);
  };
  return steps;
}
