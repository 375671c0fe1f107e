#include "app/startup.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <exception>

#include "app/my_app.h"
#include "app/placeholder_pages.h"
#include "core/app_error.h"
#include "core/spawn.h"
#include "core/startup_gate.h"
#include "theme/theme_service.h"
#include "ui/app_keys.h"
#include "ui/colours.h"
#include "ui/first_paint.h"
#include "ui/notice.h"

StartupSteps standInStartupSteps() {
  StartupSteps s;
  s.loadSession = []() -> QCoro::Task<bool> { co_return false; };
  s.initSyncManager = []() -> QCoro::Task<> { co_return; };
  s.dashboardPage = [](QWidget* parent) {
    return makePlaceholderPage(QStringLiteral("dashboardPlaceholder"), QStringLiteral("Dashboard"), parent);
  };
  s.loginPage = [](QWidget* parent) {
    return makePlaceholderPage(QStringLiteral("loginPlaceholder"), QStringLiteral("Sign in"), parent);
  };
  return s;
}

QCoro::Task<> checkForUpdatesAtStartup() {
  try {
    if (!appActions().checkForUpdate) co_return;
    auto checking = appActions().checkForUpdate();
    UpdateOffer offer = co_await checking;
    if (!offer) co_return;
    ui::Navigator* nav = appNavigatorKey.currentState();
    if (!nav || nav->depth() == 0) co_return;
    auto offering = offer();
    co_await offering;
  } catch (...) {
    // Ignored without a message.
  }
}

Q_LOGGING_CATEGORY(lcStartup, "kestrelle.startup", QtInfoMsg)

namespace {

// The sync manager's start-up. Whatever fails here is logged and handed back as the text shown
// once the window is up; start-up goes on.
QCoro::Task<QString> initSyncManager(std::function<QCoro::Task<>()> init) {
  if (!init) co_return QString();
  try {
    auto initialising = init();
    co_await initialising;
  } catch (const std::exception& e) {
    qWarning().noquote() << "[SYNC] init failed:" << errorText(e);
    co_return userText(e);
  } catch (...) {
    qWarning() << "[SYNC] init failed";
  }
  co_return QString();
}

// With a session, the sync manager's first pass waits for the first paint (see startApp).
QCoro::Task<QString> startSyncManager(bool isLoggedIn, const StartupSteps& steps) {
  if (isLoggedIn) startup_gate::hold();
  return initSyncManager(steps.initSyncManager);
}

QWidget* makeFirstPage(MyApp& root, bool isLoggedIn, const StartupSteps& steps) {
  const std::function<QWidget*(QWidget*)>& make = isLoggedIn ? steps.dashboardPage : steps.loginPage;
  return make ? make(root.pageParent()) : nullptr;
}

// 5. The window prepared (a failure ends start-up before it is shown), then 7. the root started
// with its first page, made inside the root's frame (an empty page when the step makes none).
// `made`: the page already made for this session, if any.
QCoro::Task<> showFirstPage(MyApp& root, bool isLoggedIn, const StartupSteps& steps, QWidget* made) {
  auto preparing = WindowController::instance().prepare(steps.window);
  co_await preparing;
  QWidget* page = made ? made : makeFirstPage(root, isLoggedIn, steps);
  if (!page) page = new QWidget();
  // What start-up held back is let go once the window has been painted.
  if (startup_gate::held()) ui::afterFirstPaint(&root, [] { startup_gate::release(); });
  // With QT_LOGGING_RULES="kestrelle.startup.debug=true", a line says which page the program
  // came up on, once it has been painted (what a check of an installed program waits for).
  if (lcStartup().isDebugEnabled()) {
    ui::afterFirstPaint(page, [name = page->objectName()] {
      qCDebug(lcStartup).noquote() << "first page shown:" << name;
    });
  }
  root.start(isLoggedIn, page);
  if (steps.onRootStarted) steps.onRootStarted(root);
}

}  // namespace

QCoro::Task<std::unique_ptr<MyApp>> startApp(StartupSteps steps) {
  // 2. The stored session; a failure ends start-up. A session answered at once (no user stored)
  // is known before anything else; one that waits on the system keyring is awaited below, once
  // the window, the theme and the dashboard have been made meanwhile.
  QCoro::Task<bool> loadingSession;
  bool sessionAwaited = false;
  bool isLoggedIn = false;
  if (steps.loadSession) {
    loadingSession = steps.loadSession();
    sessionAwaited = !loadingSession.isReady();
    if (!sessionAwaited) isLoggedIn = co_await loadingSession;
  }

  // 3. The sync manager. While it opens the store on its own thread, the window is taken (4),
  // the colour theme read and applied (6) and the first page made and shown (5, 7): the sign-in
  // page needs nothing from the store, and the dashboard reads nothing before it has been
  // painted; whatever asks the store meanwhile waits in the store's queue behind the opening.
  // With a session, the sync manager's first pass (and the connection state it reads) waits
  // until the dashboard has been painted.
  QCoro::Task<QString> syncing;
  bool syncStarted = false;
  if (!sessionAwaited) {
    syncing = startSyncManager(isLoggedIn, steps);
    syncStarted = true;
  }
  auto root = std::make_unique<MyApp>();
  std::exception_ptr failure;
  try {
    // 4. The window; a failure ends start-up before it is shown. It is taken while the root is
    // still empty: taking it sets its window flags, which would restyle every widget inside.
    auto attaching = WindowController::instance().attach(root.get());
    co_await attaching;
    // 6. The colour theme (never fails); its style sheet is in place before any page is made,
    // so that the page is styled once.
    auto loading = ThemeService::load();
    co_await loading;
    root->applyThemeStyle();
    QPointer<QWidget> made;
    if (sessionAwaited) {
      // The keyring is asked only when a user is stored, so the dashboard is made while it
      // answers; it opens nothing before it is shown, and goes unshown when no session is found
      // (and with the root when the read fails).
      made = makeFirstPage(*root, true, steps);
      isLoggedIn = co_await loadingSession;
      if (!isLoggedIn) delete made;
      syncing = startSyncManager(isLoggedIn, steps);
      syncStarted = true;
    }
    auto showing = showFirstPage(*root, isLoggedIn, steps, made);
    co_await showing;
  } catch (...) {
    failure = std::current_exception();
  }
  QString syncProblem;
  if (syncStarted) syncProblem = co_await syncing;
  if (failure) std::rethrow_exception(failure);

  if (!syncProblem.isEmpty()) ui::notify(ui::Notice::Error, syncProblem, {.background = colours::red600, .durationMs = 8000});

  // 8. The update check, once, a little later.
  QTimer::singleShot(steps.updateCheckDelayMs, root.get(),
                     [] { spawn(checkForUpdatesAtStartup(), QStringLiteral("update check")); });
  co_return root;
}
