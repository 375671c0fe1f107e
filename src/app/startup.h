#pragma once
// Start-up of the program, with the steps that other parts of the program provide handed in,
// so that main fills them and tests replace them.
//
// Order (each awaited unless said otherwise):
//   1. (main) the QApplication exists and the platform facilities are installed;
//   2. loadSession()                   -> isLoggedIn; a failure ends start-up (throws);
//   3. initSyncManager()               -> any failure is ignored; while it runs (the store opens
//      on its own thread), step 6 runs and the sign-in page is made; it is awaited before step 4
//      (the dashboard reads the store, so it is made only in step 7);
//   4. the window controller takes the root window        -> a failure ends start-up;
//   5. the controller prepares the window (1400x900, at least 1100x700, centred, 0xFF111827,
//      frameless); its final stage (shown, focused) runs on without being awaited;
//   6. ThemeService::load(), and the theme's style sheet applied;
//   7. the root starts with the first page: dashboardPage() when a session was found,
//      loginPage() otherwise;
//   8. updateCheckDelayMs later, once, the update check runs without blocking anything; an offer
//      is shown on the navigator; failures are ignored without a message.
#include <QWidget>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/app_actions.h"
#include "platform/window_controller.h"

class MyApp;

struct StartupSteps {
  // AuthService::loadSession(): true when a non-empty bearer token is stored.
  std::function<QCoro::Task<bool>()> loadSession;
  // SyncManager::instance().initialize() (it starts its first pass without waiting for it).
  std::function<QCoro::Task<>()> initSyncManager;
  // The first page when a session was found (DashboardScreen).
  std::function<QWidget*()> dashboardPage;
  // The first page otherwise (LoginScreen).
  std::function<QWidget*()> loginPage;
  // Runs once the root has started (the keyboard shortcuts attach here).
  std::function<void(MyApp&)> onRootStarted;
  WindowOptions window;
  int updateCheckDelayMs = 3000;
};

// The stand-ins used until the real services exist: no session found, nothing to sync, the
// placeholder pages.
StartupSteps standInStartupSteps();

// Runs start-up and answers the started root window. Throws AppError (or what the failing step
// threw) when the session cannot be loaded or the window cannot be set up; the window is then
// never shown.
QCoro::Task<std::unique_ptr<MyApp>> startApp(StartupSteps steps);

// The delayed update check of step 8 (also used by tests): asks appActions().checkForUpdate and,
// when an update is offered and the navigator still shows a page, awaits the offer.
QCoro::Task<> checkForUpdatesAtStartup();
