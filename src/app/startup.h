#pragma once
// Start-up of the program, with the steps that other parts of the program provide handed in,
// so that main fills them and tests replace them.
//
// Order (each awaited unless said otherwise):
//   1. (main) the QApplication exists and the platform facilities are installed;
//   2. loadSession()                   -> isLoggedIn; a failure ends start-up (throws). When it
//      does not answer at once (it waits on the system keyring, asked only when a user is
//      stored), 4 and 6 run and dashboardPage() is made meanwhile, unshown; then 3, 5 and 7 follow
//      the answer, the sign-in page taking the dashboard's place when no session is found;
//   3. initSyncManager()               -> any failure is ignored (shown once the window is up);
//      it runs on while the store opens on its own thread, and meanwhile:
//   4. the window controller takes the root window, still empty (taking it sets its window
//      flags, which would restyle every widget inside) -> a failure ends start-up;
//   6. ThemeService::load(), and the theme's style sheet applied before any page is made;
//   5. the controller prepares the window (1400x900, at least 1100x700, centred, 0xFF111827,
//      frameless); its final stage (shown, focused) runs on without being awaited;
//   7. the root starts with the first page, made inside the root's frame (a page moved into a
//      styled window afterwards would have every widget restyled): without a session, the
//      window is prepared (5) and loginPage() made and shown while the sync manager is still
//      opening the store (the sign-in page needs nothing from it); with a session, likewise
//      dashboardPage(), which reads nothing before it has been painted;
//   8. updateCheckDelayMs later, once, the update check runs without blocking anything; an offer
//      is shown on the navigator; failures are ignored without a message.
#include <QLoggingCategory>
#include <QWidget>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "platform/window_controller.h"
#include "ui/app_actions.h"

class MyApp;

// Start-up's debug lines (off unless QT_LOGGING_RULES turns on "kestrelle.startup.debug").
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

struct StartupSteps {
  // AuthService::loadSession(): true when a non-empty bearer token is stored. It answers at once
  // when no user is stored, without asking the keyring.
  std::function<QCoro::Task<bool>()> loadSession;
  // SyncManager::instance().initialize() (it starts its first pass without waiting for it).
  std::function<QCoro::Task<>()> initSyncManager;
  // The first page when a session was found (DashboardScreen), made as a child of `parent`.
  std::function<QWidget*(QWidget* parent)> dashboardPage;
  // The first page otherwise (LoginScreen), made as a child of `parent`.
  std::function<QWidget*(QWidget* parent)> loginPage;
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
