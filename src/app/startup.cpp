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

namespace {

// The sync manager's start-up. Whatever fails here is logged and handed back as the text shown
// once the window is up; start-up goes on.
QCoro::Task<QString> initSyncManager(std::function<QCoro::Task<>()> init) {
  if (!init) co_return QString();
  try {
    co_await init();
  } catch (const std::exception& e) {
    qWarning().noquote() << "[SYNC] init failed:" << errorText(e);
    co_return withoutLeadingExceptionPrefix(errorText(e));
  } catch (...) {
    qWarning() << "[SYNC] init failed";
  }
  co_return QString();
}

}  // namespace

QCoro::Task<std::unique_ptr<MyApp>> startApp(StartupSteps steps) {
  // 2. The stored session; a failure ends start-up.
  const bool isLoggedIn = steps.loadSession ? co_await steps.loadSession() : false;

  // 3. The sync manager. While it opens the store on its own thread, the colour theme is read
  // and applied (6) and the sign-in page made; the window is taken once it is done, and the
  // dashboard, which reads the store, is made only then.
  auto syncing = initSyncManager(steps.initSyncManager);
  auto root = std::make_unique<MyApp>();
  std::unique_ptr<QWidget> first;
  std::exception_ptr pageFailure;
  try {
    // 6. The colour theme (never fails); its style sheet is in place before any page is made,
    // so that the page is styled once.
    co_await ThemeService::load();
    root->applyThemeStyle();
    if (!isLoggedIn && steps.loginPage) first.reset(steps.loginPage());
  } catch (...) {
    pageFailure = std::current_exception();
  }
  const QString syncProblem = co_await syncing;
  if (pageFailure) std::rethrow_exception(pageFailure);

  // 4 and 5. The window; a failure ends start-up before it is shown.
  WindowController& controller = WindowController::instance();
  co_await controller.attach(root.get());
  co_await controller.prepare(steps.window);

  // 7. The root with its first page.
  if (isLoggedIn && steps.dashboardPage) first.reset(steps.dashboardPage());
  if (!first) first = std::make_unique<QWidget>();
  root->start(isLoggedIn, first.release());
  if (steps.onRootStarted) steps.onRootStarted(*root);
  if (!syncProblem.isEmpty()) showAppSnackBar(syncProblem, 8000, QColor::fromRgba(0xFFDC2626));

  // 8. The update check, once, a little later.
  QTimer::singleShot(steps.updateCheckDelayMs, root.get(),
                     [] { spawn(checkForUpdatesAtStartup(), QStringLiteral("update check")); });
  co_return root;
}
