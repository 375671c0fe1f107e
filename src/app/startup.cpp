#include "app/startup.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <exception>

#include "app/app_keys.h"
#include "app/my_app.h"
#include "app/placeholder_pages.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "theme/theme_service.h"

StartupSteps standInStartupSteps() {
  StartupSteps s;
  s.loadSession = []() -> QCoro::Task<bool> { co_return false; };
  s.initSyncManager = []() -> QCoro::Task<> { co_return; };
  s.dashboardPage = [] {
    return makePlaceholderPage(QStringLiteral("dashboardPlaceholder"), QStringLiteral("Dashboard"));
  };
  s.loginPage = [] {
    return makePlaceholderPage(QStringLiteral("loginPlaceholder"), QStringLiteral("Sign in"));
  };
  return s;
}

QCoro::Task<> checkForUpdatesAtStartup() {
  try {
    if (!appActions().checkForUpdate) co_return;
    UpdateOffer offer = co_await appActions().checkForUpdate();
    if (!offer) co_return;
    ui::Navigator* nav = appNavigatorKey.currentState();
    if (!nav || nav->depth() == 0) co_return;
    co_await offer();
  } catch (...) {
    // Ignored without a message.
  }
}

QCoro::Task<std::unique_ptr<MyApp>> startApp(StartupSteps steps) {
  // 2. The stored session; a failure ends start-up.
  const bool isLoggedIn = steps.loadSession ? co_await steps.loadSession() : false;

  // 3. The sync manager; start-up goes on whatever fails here, and shows why once the window is up.
  QString syncProblem;
  try {
    if (steps.initSyncManager) co_await steps.initSyncManager();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[SYNC] init failed:" << errorText(e);
    syncProblem = withoutLeadingExceptionPrefix(errorText(e));
  } catch (...) {
    qWarning() << "[SYNC] init failed";
  }

  // 4 and 5. The window; a failure ends start-up before it is shown.
  auto root = std::make_unique<MyApp>();
  WindowController& controller = WindowController::instance();
  co_await controller.attach(root.get());
  co_await controller.prepare(steps.window);

  // 6. The colour theme (never fails), applied before the first page is made.
  co_await ThemeService::load();
  root->applyThemeStyle();

  // 7. The root with its first page.
  QWidget* first = isLoggedIn ? (steps.dashboardPage ? steps.dashboardPage() : nullptr)
                              : (steps.loginPage ? steps.loginPage() : nullptr);
  if (!first) first = new QWidget();
  root->start(isLoggedIn, first);
  if (steps.onRootStarted) steps.onRootStarted(*root);
  if (!syncProblem.isEmpty()) showAppSnackBar(syncProblem, 8000, QColor::fromRgba(0xFFDC2626));

  // 8. The update check, once, a little later.
  QTimer::singleShot(steps.updateCheckDelayMs, root.get(),
                     [] { spawn(checkForUpdatesAtStartup(), QStringLiteral("update check")); });
  co_return root;
}
