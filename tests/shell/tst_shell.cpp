// Start-up, the root window, the title bar and the window controller.
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include "app/my_app.h"
#include "app/startup.h"
#include "core/startup_gate.h"
#include "core/app_error.h"
#include "core/build_config.h"
#include "platform/preferences.h"
#include "platform/widgets/widget_window_controller.h"
#include "platform/window_controller.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "theme/theme_service.h"
#include "ui/app_actions.h"
#include "ui/app_keys.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "widgets/custom_title_bar.h"

using test_support::AppFixture;

// Named, not anonymous: the tests' lambdas capture it, and a lambda in a member function of the
// test class has linkage, so what it holds must have linkage too.
namespace shell_test {

// Installs a fake window controller for one test and restores the previous state after it.
struct FakeWindow {
  // install() takes over the fake, so a raw pointer is kept first for the tests to read its
  // counters. That pointer is good only while the fake stays installed, which is until this object
  // is destroyed.
  FakeWindow() {
    auto fake = std::make_unique<ManualWindowController>();
    controller = fake.get();
    previous = WindowController::install(std::move(fake));
  }
  // Tests that use this struct declare it before the root or the AppFixture. Locals are destroyed
  // in reverse order, so the window goes first and does not outlive the controller that was
  // attached to it.
  ~FakeWindow() { WindowController::install(std::move(previous)); }
  ManualWindowController* controller;
  std::unique_ptr<WindowController> previous;
};

}  // namespace shell_test

using shell_test::FakeWindow;

namespace {

// A window controller whose preparation fails.
class BrokenWindowController final : public WindowController {
public:
  // Attaching succeeds and is counted, so a test can tell a failed preparation from a window that
  // was not taken at all.
  QCoro::Task<> attach(QWidget*) override {
    ++attachCalls;
    co_return;
  }
  // The co_return after the throw is not reached, but it makes this function a coroutine. Without
  // it the exception would leave the call itself instead of being passed on through the task when
  // it is awaited. The throwing lambdas in the tests below end the same way for the same reason.
  QCoro::Task<> prepare(const WindowOptions&) override {
    throw AppError(QStringLiteral("No screen to show the window on"));
    co_return;
  }
  bool isMaximized() const override { return false; }
  void minimize() override {}
  void maximize() override {}
  void unmaximize() override {}
  void close() override {}
  void startDragging() override {}
  int attachCalls = 0;
};

template <typename T>
T* child(QWidget& root, const char* name) {
  return root.findChild<T*>(QString::fromLatin1(name));
}

// Runs start-up and waits for it; a failure's text goes to `error`. (QCoro::waitFor does not
// pass exceptions on.)
QCoro::Task<> startInto(StartupSteps steps, std::unique_ptr<MyApp>& root, QString& error,
                        bool& done) {
  // Results go out through references because the caller has no exception to catch: either root is
  // filled or error is, and done is set in both cases.
  try {
    auto starting = startApp(std::move(steps));
    root = co_await starting;
  } catch (const AppError& e) {
    error = e.message();
  }
  done = true;
}

// Returns the started root, or null when start-up failed or did not finish in time. The failure
// text goes to the optional error argument, so a test that expects a failure should compare the
// text as well as the null root.
std::unique_ptr<MyApp> start(StartupSteps steps, QString* error = nullptr) {
  std::unique_ptr<MyApp> root;
  QString failure;
  bool done = false;
  // A QCoro task starts running at the call and goes on after its handle is dropped. The event
  // loop in the wait below carries it from one suspension to the next.
  startInto(std::move(steps), root, failure, done);
  // The callers look at what came of the start (a window, or the failure).
  (void)QTest::qWaitFor([&done] { return done; }, test_support::ceilingMs());
  if (error) *error = failure;
  return root;
}

// The actions are global, and the tests put lambdas in them that capture local variables.
// Resetting them on leaving keeps those lambdas from being called by a later test; resetting them
// on entry gives each test the same starting point.
struct ActionsGuard {
  ActionsGuard() { appActions() = standInAppActions(); }
  ~ActionsGuard() { appActions() = standInAppActions(); }
};

}  // namespace

// The start-up tests replace the steps with callbacks that write into a list, so the order in
// which things happen can be compared as plain data. The title bar and menu tests work on a
// complete AppFixture and drive it with mouse events.
class ShellTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The theme and the preferences are shared by the whole process. A test that stores "slate"
  // would otherwise change the colours and the first theme of every test after it.
  void cleanup() {
    ThemeService::current().setValue(AppTheme::indigo());
    Preferences::instance().remove(ThemeService::kPreferenceKey);
  }

  void firstPageFollowsTheStoredSession_data() {
    QTest::addColumn<bool>("session");
    QTest::addColumn<QString>("firstPage");
    QTest::newRow("a session was found") << true << "dashboard";
    QTest::newRow("no session") << false << "login";
  }

  void firstPageFollowsTheStoredSession() {
    QFETCH(bool, session);
    QFETCH(QString, firstPage);
    FakeWindow window;
    QStringList order;
    // Stored before start-up so that loading the theme has something to find. The key turns up
    // again as "page:slate" in the recorded order, which the default theme could not produce.
    Preferences::instance().setString(ThemeService::kPreferenceKey, QStringLiteral("slate"));
    StartupSteps steps;
    steps.loadSession = [&order, session]() -> QCoro::Task<bool> {
      order << "session";
      co_return session;
    };
    steps.initSyncManager = [&order, &window]() -> QCoro::Task<> {
      // The window is not prepared yet while the sync manager starts.
      order << QStringLiteral("sync:%1").arg(window.controller->prepareCalls);
      co_return;
    };
    // The theme's style sheet is in place before the first page is made, so that the page is
    // styled once.
    bool styledFirst = false;
    // An earlier test may have left a style sheet on the application. With that still in place,
    // styledFirst would come out true even if start-up applied nothing.
    qApp->setStyleSheet(QString());
    // The page is made inside the root's frame, in the navigator that shows it, and stays there:
    // a page moved into the styled window afterwards has every widget restyled.
    QWidget* pageParent = nullptr;
    bool windowTakenFirst = false;
    // Both page steps share this lambda. It records the state at the moment the page is made,
    // because after start() has returned everything is in place and the order could no longer be
    // told.
    const auto page = [&](QWidget* parent, const QString& name) {
      order << QStringLiteral("page:") + ThemeService::current().value().key;
      styledFirst = !qApp->styleSheet().isEmpty();
      windowTakenFirst = window.controller->window() != nullptr;
      pageParent = parent;
      auto* w = new QWidget(parent);
      w->setObjectName(name);
      return w;
    };
    steps.dashboardPage = [&page](QWidget* parent) { return page(parent, QStringLiteral("dashboard")); };
    steps.loginPage = [&page](QWidget* parent) { return page(parent, QStringLiteral("login")); };
    steps.onRootStarted = [&order](MyApp&) { order << "started"; };
    std::unique_ptr<MyApp> root = start(steps);
    QVERIFY(root);
    // The theme is loaded before the first page is made.
    QCOMPARE(order, (QStringList{"session", "sync:0", "page:slate", "started"}));
    QVERIFY(styledFirst);
    QVERIFY(windowTakenFirst);
    QCOMPARE(root->isLoggedIn(), session);
    // One route only: the page for the other outcome must not be left underneath.
    QCOMPARE(root->navigator()->depth(), 1);
    QCOMPARE(root->navigator()->top()->content()->objectName(), firstPage);
    // The parent given when the page was made and the parent it has now are both the navigator,
    // which shows that the page was not moved in between.
    QCOMPARE(pageParent, root->navigator());
    QCOMPARE(root->navigator()->top()->content()->parentWidget(), root->navigator());
    QCOMPARE(appNavigatorKey.currentState(), root->navigator());
    QCOMPARE(scaffoldMessengerKey.currentState(), root->messenger());
    // The window: 1400x900, at least 1100x700, centred, 0xFF111827, frameless.
    QCOMPARE(window.controller->window(), root.get());
    QCOMPARE(window.controller->prepareCalls, 1);
    QCOMPARE(window.controller->options().size, QSize(1400, 900));
    QCOMPARE(window.controller->options().minimumSize, QSize(1100, 700));
    QVERIFY(window.controller->options().centred);
    // rgba() carries the alpha in its top byte, so this also checks that the background is fully
    // opaque.
    QCOMPARE(window.controller->options().background.rgba(), 0xFF111827u);
    QCOMPARE(root->titleBar()->height(), 42);
  }

  // The sync manager opens the store while the first page is made and shown: the sign-in page
  // needs nothing from the store, and the dashboard reads nothing before it has been painted.
  void syncManagerStartsBeforeTheWindow_data() {
    QTest::addColumn<bool>("session");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a session was found")
        << true << QStringList{"sync started", "dashboard", "sync done, window prepared 1 times"};
    QTest::newRow("no session")
        << false << QStringList{"sync started", "login", "sync done, window prepared 1 times"};
  }

  // The sync manager is made slow so that the steps overlap visibly. The page's name between "sync
  // started" and "sync done", and a window already prepared once by then, show that start-up does
  // not hold the window back for it.
  void syncManagerStartsBeforeTheWindow() {
    QFETCH(bool, session);
    QFETCH(QStringList, expected);
    FakeWindow window;
    QStringList order;
    StartupSteps steps;
    steps.loadSession = [session]() -> QCoro::Task<bool> { co_return session; };
    steps.initSyncManager = [&order, &window]() -> QCoro::Task<> {
      order << QStringLiteral("sync started");
      QTimer timer;
      timer.start(30);
      // The coroutine is suspended here for 30 ms and start-up goes on in that gap. The order is
      // compared straight after start() returns, so start-up must still wait for the sync manager
      // before it reports that it is done.
      co_await timer;
      order << QStringLiteral("sync done, window prepared %1 times").arg(window.controller->prepareCalls);
    };
    steps.dashboardPage = [&order](QWidget* parent) {
      order << QStringLiteral("dashboard");
      return new QWidget(parent);
    };
    steps.loginPage = [&order](QWidget* parent) {
      order << QStringLiteral("login");
      return new QWidget(parent);
    };
    std::unique_ptr<MyApp> root = start(steps);
    QVERIFY(root);
    QCOMPARE(order, expected);
    QCOMPARE(window.controller->prepareCalls, 1);
  }

  // With a session, what the first page does not need (the sync manager's first pass and the
  // connection state it reads) waits until the window has been painted; without one nothing
  // waits.
  void workTheFirstPageDoesNotNeedWaitsForItsPaint_data() {
    QTest::addColumn<bool>("session");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a session was found") << true << "after the first paint";
    QTest::newRow("no session") << false << "before any paint";
  }
  void workTheFirstPageDoesNotNeedWaitsForItsPaint() {
    QFETCH(bool, session);
    QFETCH(QString, expected);
    // The program's own window controller: the window is shown, and painted.
    auto previous = WindowController::install(createWidgetWindowController());
    // Installed on the application, the filter sees the events of all its objects. Native windows
    // get paint events too, so only those of widgets are counted. Returning false lets every event
    // through to its receiver.
    struct PaintSeen : QObject {
      bool painted = false;
      bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) painted = true;
        return false;
      }
    } seen;
    qApp->installEventFilter(&seen);
    QString when;
    StartupSteps steps = standInStartupSteps();
    steps.loadSession = [session]() -> QCoro::Task<bool> { co_return session; };
    steps.initSyncManager = [&when, &seen]() -> QCoro::Task<> {
      // The gate is what makes the work wait. With a session it is held until the window has been
      // painted; without one it lets the coroutine pass at once.
      auto waiting = startup_gate::passed();
      co_await waiting;
      // The flag is read at the moment the gate lets this through, since by the end of the test a
      // paint will have happened in either case.
      when = seen.painted ? QStringLiteral("after the first paint") : QStringLiteral("before any paint");
    };
    std::unique_ptr<MyApp> root = start(steps);
    QVERIFY(root);
    // The gate may open only after start-up has returned, so the text is waited for.
    QTRY_VERIFY(!when.isEmpty());
    // Everything is put back before the outcome is compared, because a failing QCOMPARE leaves the
    // function at once. The root is destroyed before its controller is replaced, and the filter is
    // removed while it still exists.
    qApp->removeEventFilter(&seen);
    root.reset();
    WindowController::install(std::move(previous));
    QCOMPARE(when, expected);
    // The gate is shared by the process, so one left held would stall the sync manager in the
    // tests that follow.
    QVERIFY(!startup_gate::held());
  }

  // A session read from the keyring answers late: the window is taken, the theme applied and the
  // dashboard made while it answers, unshown; the sync manager and the window's preparation
  // follow the answer, and the sign-in page takes the dashboard's place when there is no session.
  void aLateSessionFindsTheDashboardMadeMeanwhile_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a session") << "session" << QStringList{"dashboard", "answered", "sync", "started"};
    // Without a session both pages are made: the dashboard while the answer is awaited, then the
    // sign-in page that takes its place.
    QTest::newRow("none") << "none" << QStringList{"dashboard", "answered", "sync", "login", "started"};
    // The list stops at the answer. After a failure neither the sync manager nor a sign-in page
    // may follow.
    QTest::newRow("a failure") << "failure" << QStringList{"dashboard", "answered"};
  }

  void aLateSessionFindsTheDashboardMadeMeanwhile() {
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    FakeWindow window;
    QStringList order;
    // A QPointer turns null when its widget is deleted, so the test can ask at the end whether the
    // early dashboard still exists.
    QPointer<QWidget> dashboard;
    StartupSteps steps;
    steps.loadSession = [&order, answer]() -> QCoro::Task<bool> {
      QTimer keyring;
      keyring.setSingleShot(true);
      keyring.start(20);
      // This suspension separates the test from those whose session answers at once. It gives
      // start-up 20 ms in which to take the window and make the dashboard.
      co_await keyring;
      order << QStringLiteral("answered");
      if (answer == QStringLiteral("failure")) throw AppError(QStringLiteral("credential store unavailable"));
      co_return answer == QStringLiteral("session");
    };
    steps.initSyncManager = [&order]() -> QCoro::Task<> {
      order << QStringLiteral("sync");
      co_return;
    };
    bool shownEarly = false;
    steps.dashboardPage = [&](QWidget* parent) {
      order << QStringLiteral("dashboard");
      // Preparing the window is what leads to its being shown, so a count above zero here would
      // mean that the dashboard was made too late to stay unseen.
      shownEarly = window.controller->prepareCalls > 0;
      dashboard = new QWidget(parent);
      dashboard->setObjectName(QStringLiteral("dashboard"));
      return dashboard.data();
    };
    steps.loginPage = [&order](QWidget* parent) {
      order << QStringLiteral("login");
      auto* w = new QWidget(parent);
      w->setObjectName(QStringLiteral("login"));
      return w;
    };
    steps.onRootStarted = [&order](MyApp&) { order << QStringLiteral("started"); };
    QString error;
    std::unique_ptr<MyApp> root = start(steps, &error);
    QCOMPARE(order, expected);
    QVERIFY(!shownEarly);
    if (answer == QStringLiteral("failure")) {
      QVERIFY(!root);
      QCOMPARE(error, QStringLiteral("credential store unavailable"));
      // Never prepared, so never shown; the dashboard made meanwhile is gone.
      QCOMPARE(window.controller->prepareCalls, 0);
      QVERIFY(!dashboard);
      QVERIFY(!appNavigatorKey.currentState());
      return;
    }
    QVERIFY(root);
    QCOMPARE(window.controller->prepareCalls, 1);
    QCOMPARE(root->isLoggedIn(), answer == QStringLiteral("session"));
    // The sign-in page replaces the dashboard and is not pushed on top of it, so the depth is 1 in
    // both rows.
    QCOMPARE(root->navigator()->depth(), 1);
    QCOMPARE(root->navigator()->top()->content()->objectName(), answer == QStringLiteral("session") ? "dashboard" : "login");
    // The dashboard shown is the one made meanwhile; without a session it is gone.
    QCOMPARE(dashboard.isNull(), answer != QStringLiteral("session"));
  }

  void failedSessionLoadEndsStartUp() {
    FakeWindow window;
    StartupSteps steps = standInStartupSteps();
    // Here the session fails without suspending first. Start-up therefore ends before the window
    // is taken, unlike the late failure above, where the window and the dashboard already existed
    // and had to be cleaned up.
    steps.loadSession = []() -> QCoro::Task<bool> {
      throw AppError(QStringLiteral("credential store unavailable"));
      co_return false;
    };
    QString error;
    QVERIFY(!start(steps, &error));
    QCOMPARE(error, QStringLiteral("credential store unavailable"));
    // The window was never taken, so never shown.
    QVERIFY(!window.controller->window());
    QVERIFY(!appNavigatorKey.currentState());
  }

  void failedWindowSetUpEndsStartUp() {
    auto broken = std::make_unique<BrokenWindowController>();
    // The pointer is valid until the previous controller is put back at the end of the test, so
    // the attach count is read before that.
    BrokenWindowController* b = broken.get();
    auto previous = WindowController::install(std::move(broken));
    StartupSteps steps = standInStartupSteps();
    QString error;
    QVERIFY(!start(steps, &error));
    QCOMPARE(error, QStringLiteral("No screen to show the window on"));
    // The window was taken and only its preparation failed, so start-up must undo what it had
    // built: the navigator key below is empty again.
    QCOMPARE(b->attachCalls, 1);
    QVERIFY(!appNavigatorKey.currentState());
    WindowController::install(std::move(previous));
  }

  void failedSyncManagerIsIgnored() {
    FakeWindow window;
    StartupSteps steps = standInStartupSteps();
    // Unlike a failed session or window, this failure does not reach start(): the root is still
    // returned and shows its first page.
    steps.initSyncManager = []() -> QCoro::Task<> {
      throw AppError(QStringLiteral("cannot open the local store"));
      co_return;
    };
    std::unique_ptr<MyApp> root = start(steps);
    QVERIFY(root);
    QCOMPARE(root->navigator()->top()->content()->objectName(), QStringLiteral("loginPlaceholder"));
  }

  void updateCheckRunsOnceAfterTheDelay_data() {
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("offered");
    QTest::newRow("an update") << "update" << true;
    QTest::newRow("no update") << "none" << false;
    QTest::newRow("the check fails") << "fail" << false;
  }

  void updateCheckRunsOnceAfterTheDelay() {
    QFETCH(QString, outcome);
    QFETCH(bool, offered);
    FakeWindow window;
    ActionsGuard guard;
    int checks = 0;
    int offers = 0;
    // An UpdateOffer is something to call, and an empty one means that there is no update. The
    // check only returns the offer; making it is a separate step, so the two are counted apart.
    appActions().checkForUpdate = [&checks, &offers, outcome]() -> QCoro::Task<UpdateOffer> {
      ++checks;
      if (outcome == "fail") throw AppError(QStringLiteral("No Internet Connection"));
      if (outcome == "none") co_return UpdateOffer();
      co_return [&offers]() -> QCoro::Task<> {
        ++offers;
        co_return;
      };
    };
    StartupSteps steps = standInStartupSteps();
    // Long enough that the check has not run yet when start() returns, which the zero below
    // depends on, and short enough to keep the test quick.
    steps.updateCheckDelayMs = 200;
    std::unique_ptr<MyApp> root = start(steps);
    QCOMPARE(checks, 0);
    QTRY_COMPARE(checks, 1);
    QTRY_COMPARE(offers, offered ? 1 : 0);
    // Once, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return checks != 1 || offers != (offered ? 1 : 0); }));
    // Neither a failed check nor an unanswered one may leave a dialog or an overlay on the page.
    QCOMPARE(root->navigator()->depth(), 1);
    // The test shortens the delay, so the default of 3000 ms is checked separately on fresh steps.
    QCOMPARE(StartupSteps().updateCheckDelayMs, 3000);
  }

  void updateOfferWithoutAPageShowsNothing() {
    ActionsGuard guard;
    int offers = 0;
    appActions().checkForUpdate = [&offers]() -> QCoro::Task<UpdateOffer> {
      co_return [&offers]() -> QCoro::Task<> {
        ++offers;
        co_return;
      };
    };
    // A precondition: the roots of the earlier tests are gone and have cleared the key. If one
    // were left, the offer would find a page and the zero below would mean nothing.
    QVERIFY(!appNavigatorKey.currentState());
    QCoro::waitFor(checkForUpdatesAtStartup());
    QCOMPARE(offers, 0);
  }

  void titleBarFollowsTheWindowState() {
    FakeWindow window;
    // Set before the fixture builds the title bar. The bar therefore has to read the state when it
    // is made and cannot rely on a change signal, which has already passed.
    window.controller->setMaximized(true);  // the window starts maximised
    AppFixture app;
    CustomTitleBar& bar = app.titleBar();
    auto* max = child<TitleBarButton>(bar, "maximizeButton");
    QVERIFY(bar.isMaximizedShown());
    QCOMPARE(max->glyph(), QStringLiteral("restore"));
    QCOMPARE(max->iconSize(), QSize(14, 14));
    QCOMPARE(max->accessibleName(), QStringLiteral("Restore"));
    // Restore with the button, maximise by double-clicking the drag area.
    QTest::mouseClick(max, Qt::LeftButton);
    QVERIFY(!window.controller->isMaximized());
    QCOMPARE(max->glyph(), QStringLiteral("maximize"));
    QCOMPARE(max->iconSize(), QSize(15, 15));
    // The double click includes presses on the drag area, yet only one drag is counted further
    // down, so a press without movement must not start moving the window.
    QTest::mouseDClick(child<QWidget>(bar, "titleDragArea"), Qt::LeftButton, {}, QPoint(200, 20));
    QVERIFY(window.controller->isMaximized());
    QCOMPARE(max->glyph(), QStringLiteral("restore"));
    // The operating system restores it: the glyph follows.
    window.controller->setMaximized(false);
    QCOMPARE(max->glyph(), QStringLiteral("maximize"));
    // Dragging the area moves the window.
    QWidget* drag = child<QWidget>(bar, "titleDragArea");
    QTest::mousePress(drag, Qt::LeftButton, {}, QPoint(200, 20));
    // The pointer moves 60 pixels to the right, well beyond the small distance Qt asks for before
    // a press counts as a drag. The whole gesture must ask the controller to drag just once.
    QTest::mouseMove(drag, QPoint(260, 30));
    QTest::mouseRelease(drag, Qt::LeftButton, {}, QPoint(260, 30));
    QCOMPARE(window.controller->dragCalls, 1);
    QTest::mouseClick(child<QAbstractButton>(bar, "minimizeButton"), Qt::LeftButton);
    QCOMPARE(window.controller->minimizeCalls, 1);
    // Close goes at once, even with a dialog open.
    app.navigator().showDialog(new QLabel(QStringLiteral("form")));
    QTest::mouseClick(child<QAbstractButton>(bar, "closeButton"), Qt::LeftButton);
    QCOMPARE(window.controller->closeCalls, 1);
    // The bar is never covered: it lies outside the navigator.
    QVERIFY(!app.navigator().isAncestorOf(&bar));
    QCOMPARE(bar.height(), 42);
    // The navigator begins where the 42 pixel bar ends. Dialogs and their backdrops are drawn
    // inside the navigator, so they cannot reach the bar and its buttons stay usable.
    QCOMPARE(app.navigator().geometry().top(), 42);
    // Accessible names of the icon-only buttons.
    QCOMPARE(child<QAbstractButton>(bar, "helpButton")->accessibleName(), QStringLiteral("Help"));
    QCOMPARE(child<QAbstractButton>(bar, "aboutButton")->toolTip(), QStringLiteral("About"));
    QCOMPARE(child<QAbstractButton>(bar, "shortcutsButton")->toolTip(),
             QStringLiteral("Shortcuts (Ctrl+Shift+K)"));
    QVERIFY(child<QAbstractButton>(bar, "closeButton")->toolTip().isEmpty());
  }

  void helpMenu_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("snack");
    QTest::newRow("docs") << "Documentation" << "Documentation will open soon";
    QTest::newRow("support") << "Contact Support"
                             << QStringLiteral("Email: ") + QString::fromLatin1(build_config::kSupportEmail);
    QTest::newRow("whatsapp") << "WhatsApp Support" << "WhatsApp: +92 XXX XXXXXXX";
    QTest::newRow("updates, none") << "Check for Updates"
                                   << QStringLiteral("You are on the latest version (v%1)")
                                          .arg(QString::fromLatin1(build_config::kAppVersion));
    // An empty label stands for a click beside the menu, which must close it without any message.
    QTest::newRow("clicking elsewhere") << "" << "";
  }

  void helpMenu() {
    QFETCH(QString, label);
    QFETCH(QString, snack);
    AppFixture app;
    // Resets the actions, so "Check for Updates" gets no offer and ends in the message about the
    // latest version.
    ActionsGuard guard;
    ui::Navigator& nav = app.navigator();
    QTest::mouseClick(child<QAbstractButton>(app.titleBar(), "helpButton"), Qt::LeftButton);
    QCOMPARE(nav.top()->kind(), ui::Route::Kind::Menu);
    QCOMPARE(nav.top()->name(), QStringLiteral("help_menu"));
    const auto items = nav.top()->host()->findChildren<QAbstractButton*>();
    QStringList labels;
    for (auto* i : items) labels << i->text();
    QCOMPARE(labels, (QStringList{"Keyboard Shortcuts", "Documentation", "Contact Support",
                                  "WhatsApp Support", "Check for Updates"}));
    // The menu opens just below the title bar, at the Help button's left edge.
    QWidget* frame = static_cast<ui::ModalRoute*>(nav.top())->frame();
    // The bar and the navigator are not inside one another, so the button's position is taken to
    // global coordinates and back to be compared with the menu's.
    const int buttonLeft = nav.mapFromGlobal(
        child<QWidget>(app.titleBar(), "helpButton")->mapToGlobal(QPoint(0, 0))).x();
    // Counted from the navigator's top edge, so the menu starts 50 pixels below the top of the
    // window: 42 for the bar and 8 for the gap.
    QCOMPARE(frame->y(), 8);
    // The menu keeps 8 pixels free on the right. In a navigator 1400 wide, a menu 220 wide could
    // start at 1172 at most; a button further right than that would have its menu pushed left.
    QCOMPARE(frame->x(), qMin(buttonLeft, nav.width() - 8 - frame->width()));
    if (label.isEmpty()) {
      QTest::mouseClick(nav.top()->host(), Qt::LeftButton, {}, QPoint(20, 400));
    } else {
      for (auto* i : items) {
        if (i->text() == label) QTest::mouseClick(i, Qt::LeftButton);
      }
    }
    QTRY_COMPARE(app.messenger().currentText(), snack);
    // The menu has closed whichever way it was left, and the page alone remains.
    QCOMPARE(nav.depth(), 1);
  }

  void manualUpdateCheck_data() {
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("snack");
    // A failed check is not reported as an error. The user sees the same message as when there is
    // no update, with the version that is installed.
    QTest::newRow("unreachable server") << "fail" << "You are on the latest version (v1.0.0)";
    // When reading the version fails as well, 0.0.0 is shown in its place and the message still
    // appears.
    QTest::newRow("version unreadable") << "noversion" << "You are on the latest version (v0.0.0)";
    QTest::newRow("an update") << "update" << "";
  }

  void manualUpdateCheck() {
    QFETCH(QString, outcome);
    QFETCH(QString, snack);
    AppFixture app;
    ActionsGuard guard;
    ui::Navigator& nav = app.navigator();
    int progressSeen = 0;
    int offers = 0;
    int depthWhenOffered = -1;
    appActions().checkForUpdate = [&]() -> QCoro::Task<UpdateOffer> {
      // Adds 1 only if the progress overlay is already on top when the check begins, so the
      // overlay has to be opened before the check is called.
      progressSeen += nav.top()->kind() == ui::Route::Kind::Progress;
      auto pause = QCoro::sleepFor(std::chrono::milliseconds(50));
      // Keeps the check unfinished for 50 ms. Without this pause the overlay could be gone before
      // the test has looked at its name.
      co_await pause;
      if (outcome == "fail") throw AppError(QStringLiteral("No Internet Connection"));
      if (outcome == "noversion") co_return UpdateOffer();
      co_return [&]() -> QCoro::Task<> {
        ++offers;
        // The depth is noted at the moment of the offer, since looking at it afterwards could not
        // tell which came first, the closing of the overlay or the offer.
        depthWhenOffered = nav.depth();
        co_return;
      };
    };
    appActions().currentVersion = [outcome]() -> QCoro::Task<QString> {
      if (outcome == "noversion") throw AppError(QStringLiteral("no package information"));
      co_return QStringLiteral("1.0.0");
    };
    QTest::mouseClick(child<QAbstractButton>(app.titleBar(), "helpButton"), Qt::LeftButton);
    for (auto* i : nav.top()->host()->findChildren<QAbstractButton*>()) {
      if (i->text() == QLatin1String("Check for Updates")) QTest::mouseClick(i, Qt::LeftButton);
    }
    QTRY_COMPARE(progressSeen, 1);
    QCOMPARE(nav.top()->name(), QStringLiteral("update_progress"));
    QTRY_COMPARE(nav.depth(), 1);
    if (snack.isEmpty()) {
      QTRY_COMPARE(offers, 1);
      QCOMPARE(depthWhenOffered, 1);  // the progress overlay closed before the dialog opens
      // With an update the offer replaces the message, so nothing may be said about the latest
      // version.
      QCOMPARE(app.messenger().currentText(), QString());
    } else {
      QTRY_COMPARE(app.messenger().currentText(), snack);
      QCOMPARE(offers, 0);
    }
  }

  void aboutDialog() {
    AppFixture app;
    ui::Navigator& nav = app.navigator();
    QTest::mouseClick(child<QAbstractButton>(app.titleBar(), "aboutButton"), Qt::LeftButton);
    QTRY_COMPARE(nav.depth(), 2);
    QCOMPARE(nav.top()->name(), QStringLiteral("about_dialog"));
    QWidget* content = nav.top()->content();
    QCOMPARE(content->width(), 360);
    QCOMPARE(content->findChild<QLabel*>(QStringLiteral("aboutName"))->text(), QStringLiteral("Kestrelle"));
    QCOMPARE(content->findChild<QLabel*>(QStringLiteral("aboutVersion"))->text(),
             QString::fromLatin1(build_config::kAppVersion));
    QCOMPARE(content->findChild<QLabel*>(QStringLiteral("aboutBuild"))->text(),
             QString::fromLatin1(build_config::kBuildNumber));
    // The platform text depends on the machine that runs the test, so only its presence is
    // checked.
    QVERIFY(!content->findChild<QLabel*>(QStringLiteral("aboutPlatform"))->text().isEmpty());
    // Close closes it; so does a click outside.
    QTest::mouseClick(content->findChild<QPushButton*>(QStringLiteral("aboutClose")), Qt::LeftButton);
    QTRY_COMPARE(nav.depth(), 1);
    QTest::mouseClick(child<QAbstractButton>(app.titleBar(), "aboutButton"), Qt::LeftButton);
    QTRY_COMPARE(nav.depth(), 2);
    // The point near the corner of the host lies outside the 360 pixel wide dialog, so the click
    // lands on the backdrop.
    QTest::mouseClick(nav.top()->host(), Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(nav.depth(), 1);
  }

  void screenshots() {
    AppFixture app(nullptr);
    // The size the program asks for at start-up, so that the pictures show the real proportions.
    app.root().resize(1400, 900);
    ui::Navigator& nav = app.navigator();
    QTest::mouseClick(child<QAbstractButton>(app.titleBar(), "helpButton"), Qt::LeftButton);
    test_support::saveScreenshot(&app.root(), QStringLiteral("help_menu"));

    // The menu has to be closed first; otherwise it would appear in the next picture, and the
    // depth of 2 would not mean the dialog alone.
    nav.dismissTop();
    QTest::mouseClick(child<QAbstractButton>(app.titleBar(), "aboutButton"), Qt::LeftButton);
    QTRY_COMPARE(nav.depth(), 2);
    test_support::saveScreenshot(&app.root(), QStringLiteral("about_dialog"));
    nav.dismissTop();
    app.messenger().showSnackBar({.text = QStringLiteral("Email: support@kestrelle.app")});
    test_support::saveScreenshot(&app.root(), QStringLiteral("title_bar_snack"));
  }

  void windowFitsTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSize>("minimum");
    // Half of the free space goes to each side: (1920 - 1400) / 2 = 260 and (1080 - 900) / 2 = 90.
    QTest::newRow("1920x1080: as asked, centred") << QRect(0, 0, 1920, 1080) << true << QPoint() << QRect(260, 90, 1400, 900)
                                                << QSize(1100, 700);
    // The wanted 1400x900 exceeds the screen in both directions, so the window is cut down to it
    // and centring has no room left to work with.
    QTest::newRow("1366x768: the whole screen") << QRect(0, 0, 1366, 768) << true << QPoint() << QRect(0, 0, 1366, 768)
                                              << QSize(1100, 700);
    QTest::newRow("a task bar below") << QRect(0, 0, 1366, 728) << true << QPoint() << QRect(0, 0, 1366, 728)
                                      << QSize(1100, 700);
    // The minimum has to shrink along with the window. With 1100x700 kept, the window could not be
    // made small enough for this screen.
    QTest::newRow("smaller than the minimum") << QRect(0, 0, 1024, 600) << true << QPoint() << QRect(0, 0, 1024, 600)
                                              << QSize(1024, 600);
    // The available area does not start at zero here, so the result must be offset by its corner;
    // a fit worked out from the size alone would land on the first screen.
    QTest::newRow("a second screen right of the first") << QRect(1920, 40, 1366, 728) << true << QPoint()
                                                        << QRect(1920, 40, 1366, 728) << QSize(1100, 700);
    QTest::newRow("not centred, kept where it is") << QRect(0, 0, 1920, 1080) << false << QPoint(100, 50)
                                                   << QRect(100, 50, 1400, 900) << QSize(1100, 700);
    // Each coordinate is limited by itself: -17 and -66 both become 0, and the size stays as asked
    // because it fits.
    QTest::newRow("not centred, moved onto the screen") << QRect(0, 0, 1920, 1080) << false << QPoint(-17, -66)
                                                        << QRect(0, 0, 1400, 900) << QSize(1100, 700);
    // From 1000 the window would reach 2400, so x becomes 1920 - 1400 = 520; from 500 it would
    // reach 1400, so y becomes 1080 - 900 = 180.
    QTest::newRow("not centred, beyond the bottom right") << QRect(0, 0, 1920, 1080) << false << QPoint(1000, 500)
                                                          << QRect(520, 180, 1400, 900) << QSize(1100, 700);
  }
  void windowFitsTheScreen() {
    QFETCH(QRect, available);
    QFETCH(bool, centred);
    QFETCH(QPoint, topLeft);
    WindowOptions options;
    options.centred = centred;
    const WindowFit fit = fitWindow(options, available, topLeft);
    // QTEST compares with the column of that name in the current row, so the expected values need
    // no QFETCH.
    QTEST(fit.geometry, "geometry");
    QTEST(fit.minimumSize, "minimum");
  }

  // Also run on a 1366x768 screen (ctest shell_small_screen).
  void realWindowController() {
    auto previous = WindowController::install(createWidgetWindowController());
    WindowController& c = WindowController::instance();
    QWidget window;
    // waitFor() runs an event loop until the task has finished. Attaching comes before preparing,
    // because preparing works on the window that was taken.
    QCoro::waitFor(c.attach(&window));
    QCoro::waitFor(c.prepare(WindowOptions{}));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.palette().color(QPalette::Window).rgba(), 0xFF111827u);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    if (available.size() == QSize(1920, 1080)) {
      // Centred on the 1920x1080 screen.
      QCOMPARE(window.geometry(), QRect(260, 90, 1400, 900));
    } else {
      // Only these two screen sizes are provided for; on any other the test fails here instead of
      // comparing with a position that cannot be right.
      QCOMPARE(available.size(), QSize(1366, 768));
      // The whole of the smaller screen, title bar and bottom edge included.
      QCOMPARE(window.geometry(), QRect(0, 0, 1366, 768));
    }
    QCOMPARE(window.minimumSize(), QSize(1100, 700));
    // The final stage shows it without being awaited.
    QVERIFY(!window.isVisible());
    QTRY_VERIFY(window.isVisible());
    QSignalSpy spy(&c, &WindowController::maximizeChanged);
    c.maximize();
    // The window system may apply the change later, so the state is waited for. One change must
    // give exactly one signal, for which the count goes to 1 here and to 2 after restoring.
    QTRY_VERIFY(c.isMaximized());
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    c.unmaximize();
    QTRY_VERIFY(!c.isMaximized());
    QTRY_COMPARE(spy.size(), 2);
    // Resizing from the right edge (by hand where the window system has no resize).
    const QPoint edge(window.width() - 2, 300);
    // The events go to the native window and not to the widget, so they take the same way in as a
    // real press on the edge. The press is 2 pixels inside the right border.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(window.windowHandle(), edge + QPoint(-500, 0));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, edge + QPoint(-500, 0));
    // Moving the edge 500 pixels to the left would leave 900 of 1400, or 866 of 1366 on the small
    // screen. Both are below 1100, so the minimum decides.
    QCOMPARE(window.width(), 1100);  // never below the minimum
    c.close();
    QVERIFY(!window.isVisible());
    WindowController::install(std::move(previous));
  }
};

SHOP_TEST_MAIN(ShellTest)
#include "tst_shell.moc"
