// The staged load (snapshot, server list with the computed summary, sync, server summary, list
// and due count), its failures, and when it runs again.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStackedWidget>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <memory>

#include "app/app_shortcuts.h"
#include "core/app_config.h"
#include "screens/rentals/rental_actions.h"
#include "screens/rentals/rentals_screen.h"
#include "screens/reports/reports_screen.h"
#include "services/settings_cache.h"
#include "screens/support/support_chat_button.h"
#include "core/json_read.h"
#include "core/formats.h"
#include "platform/connectivity.h"
#include "platform/preferences.h"
#include "screens/dashboard/dashboard_charts.h"
#include "screens/dashboard/dashboard_home_cards.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "screens/dashboard/dashboard_lists.h"
#include "services/api_service.h"
#include "services/dashboard_cache.h"
#include "services/rental_list.h"
#include "services/reply_silence.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "tst_home.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "widgets/top_notification.h"
#include "screen_reader/accessibility_switch.h"
#include "ui/list_page.h"

using namespace home_test;
using test_support::AppFixture;
using test_support::Reply;

namespace {

QString shownName(DashboardScreen* dash) {
  return dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"))->currentWidget()->objectName();
}

QString cardValue(DashboardScreen* dash, const char* key) {
  return dash->findChild<dashboard::StatCard*>(QStringLiteral("statCard_") + QLatin1String(key))->valueText();
}

// JSON text for comparisons.
QByteArray text(const Json& j) { return QByteArray::fromStdString(j.dump()); }

ManualConnectivity& connectivity() { return static_cast<ManualConnectivity&>(Connectivity::instance()); }

// Routes the server's requests to the shop, except the paths given, which answer as given.
void routeThrough(test_support::FakeShopServer& server, test_support::FakeShop& shop, QMap<QByteArray, Reply> overrides) {
  server.setHandler([&shop, overrides](const test_support::RecordedRequest& r) -> std::optional<Reply> {
    const auto it = overrides.constFind(r.path());
    if (it != overrides.constEnd()) return *it;
    return shop.handle(r);
  });
}

// A signed-in session of a shop that the scripted server stands for.
void signInScripted() {
  test_support::FakeShop::Account a;
  a.userId = 7;
  a.tenantId = 3;
  a.name = QStringLiteral("Sara Khan");
  a.email = QStringLiteral("sara@shop.test");
  a.businessName = QStringLiteral("Sara Tools");
  a.token = QStringLiteral("tok-1");
  signIn(a);
}

Json rentalsAB() {
  return Json::array({Json{{"id", 1}, {"status", "open"}, {"billing_name", "Ali"}, {"current_due", 500}},
                      Json{{"id", 2}, {"status", "returned"}, {"billing_name", "Bina"}}});
}

QString closedPortBaseUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
}

}  // namespace

void HomeTest::offlineFirstStart() {
  test_support::FakeShop shop;
  openShop(shop, *server_);
  connectivity().setOnline(false);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QCOMPARE(shownName(dash), QStringLiteral("dashboardLoading"));
  QVERIFY(waitForLoads(*server_, dash));

  QCOMPARE(shownName(dash), QStringLiteral("dashboardError"));
  QWidget* error = dash->errorView();
  QCOMPARE(error->findChild<QLabel*>(QStringLiteral("errorText"))->text(), QStringLiteral("No Internet Connection"));
  QVERIFY(error->findChild<QLabel*>(QStringLiteral("errorBadgeInternet")));
  QCOMPARE(error->findChild<QLabel*>(QStringLiteral("errorHint"))->text(),
           QStringLiteral("Please check your network connection and try again"));
  auto* retry = error->findChild<QPushButton*>(QStringLiteral("retryButton"));
  QCOMPARE(retry->text(), QStringLiteral("Retry"));
  // Offline, nothing of the server phase was asked for.
  QCOMPARE(requestCount(*server_, "/api/dashboard-summary"), 0);
  QCOMPARE(requestCount(*server_, "/api/sync/pull"), 0);

  // "Retry" runs the full load, without the refresh flag or a snack bar; back online it loads.
  connectivity().setOnline(true);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, test_support::ceilingMs()));
  const int loads = dash->loadsStarted();
  QTest::mouseClick(dash->errorView()->findChild<QPushButton*>(QStringLiteral("retryButton")), Qt::LeftButton);
  QCOMPARE(dash->loadsStarted(), loads + 1);
  QVERIFY(!dash->state().isRefreshing);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == loads + 1; }, test_support::ceilingMs()));
  QVERIFY(app.messenger().currentText().isEmpty());
}

// Start-up makes the dashboard while the stored session is still being read from the keyring,
// and drops it when there is none: a dashboard made and not yet shown asks nothing, however long
// it waits; shown, it opens.
void HomeTest::anUnshownDashboardOpensNothing() {
  test_support::FakeShop shop;
  openShop(shop, *server_);
  auto* unshown = new DashboardScreen();
  QTest::qWait(500);  // longer than a shown dashboard waits for its first paint
  QCOMPARE(unshown->loadsStarted(), 0);
  QCOMPARE(requestCount(*server_, "/api/settings/quick-actions"), 0);
  QCOMPARE(requestCount(*server_, "/api/settings/support/unread-count"), 0);
  AppFixture app(unshown);
  QVERIFY(waitForLoads(*server_, dashboardOf(app)));
  QCOMPARE(shownName(dashboardOf(app)), QStringLiteral("DashboardHome"));
}

// The dashboard made before the session is known (start-up makes it while the keyring answers):
// once shown, its support button reads the unread count with the session's token, at once rather
// than a timer's turn later.
void HomeTest::aDashboardMadeBeforeTheSessionCountsUnreadSupportOnceShown() {
  auto* made = new DashboardScreen();
  auto* support = made->findChild<SupportChatButton*>(QStringLiteral("supportChatButton"));
  QVERIFY(support);
  test_support::FakeShop shop;
  const auto account = openShop(shop, *server_);
  shop.addSupportReply(account.tenantId, QStringLiteral("Hello from support"));
  AppFixture app(made);
  QVERIFY(QTest::qWaitFor([&] { return support->unreadCount() == 1; }, test_support::ceilingMs()));
  QVERIFY(waitForLoads(*server_, dashboardOf(app)));
}

void HomeTest::serverRefusesTheList() {
  test_support::FakeShop shop;
  openShop(shop, *server_);
  routeThrough(*server_, shop, {{"/api/rentals", Reply::json(500, Json{{"message", "Server Error"}})}});
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  QCOMPARE(shownName(dash), QStringLiteral("dashboardError"));
  QCOMPARE(dash->errorView()->findChild<QLabel*>(QStringLiteral("errorText"))->text(),
           QStringLiteral("Something went wrong. Please try again."));
  QVERIFY(dash->errorView()->findChild<QLabel*>(QStringLiteral("errorBadge")));
  QVERIFY(!dash->errorView()->findChild<QLabel*>(QStringLiteral("errorHint")));
}

void HomeTest::snapshotWithServerUnreachable() {
  signInScripted();
  api_test::run(DashboardCache::saveSummary(Json{{"open_rentals", 4}, {"stock_value", 125000}}));
  api_test::run(DashboardCache::saveRentals(rentalsAB()));
  app_config::setApiBaseUrl(closedPortBaseUrl());

  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() >= 1; }, test_support::ceilingMs()));
  QVERIFY(test_support::waitForQuiet());  // the settings load fails too
  QCOMPARE(shownName(dash), QStringLiteral("DashboardHome"));
  QVERIFY(!dash->state().error);
  QCOMPARE(cardValue(dash, "open_rentals"), QStringLiteral("4"));
  QCOMPARE(cardValue(dash, "stock_value"), QStringLiteral("Rs 125,000"));
  QCOMPARE(dash->home()->recentList()->model()->rowCount(), 2);
  QVERIFY(app.messenger().currentText().isEmpty());
}

void HomeTest::summaryFailingShowsTheComputedSummary() {
  signInScripted();
  scriptSettings(*server_);
  const Json list = Json::array({
      Json{{"id", 1}, {"status", "open"}, {"start_datetime", "2025-03-14T09:00:00"}, {"advance_amount", "1500"}},
      Json{{"id", 2}, {"status", "open"}},
      Json{{"id", 3}, {"status", "returned"}, {"return_datetime", "2025-03-14T08:00:00"}, {"balance_amount", 300}},
  });
  server_->setReply("GET", "/api/rentals", Reply::json(200, list));
  server_->setReply("GET", "/api/dashboard-summary", Reply::json(500, Json{{"message", "Server Error"}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));

  QCOMPARE(shownName(dash), QStringLiteral("DashboardHome"));
  QCOMPARE(text(dash->state().summary), text(dashboard::buildLocalSummary(list, local(2025, 3, 14))));
  QCOMPARE(cardValue(dash, "open_rentals"), QStringLiteral("2"));
  QCOMPARE(cardValue(dash, "returns_today"), QStringLiteral("1"));
  QCOMPARE(cardValue(dash, "total_receivable"), QStringLiteral("Rs 300"));
  QCOMPARE(cardValue(dash, "today_advance"), QStringLiteral("Rs 1,500"));
  QCOMPARE(cardValue(dash, "stock_value"), QStringLiteral("Rs 0"));
  // Never kept as the snapshot.
  QVERIFY(api_test::run(DashboardCache::loadSummary()).is_null());
}

void HomeTest::fullLoadFromTheShop() {
  test_support::FakeShop shop;
  shop.setClock([] { return Clock::instance().now(); });
  shop.install(*server_);
  const auto demo = shop.seedDemo();
  signIn(demo);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));

  // The stages, in order: the list, the sync pass, the summary, the list again, the due rentals.
  QList<QByteArray> stages;
  for (const auto& r : server_->requests()) {
    const QByteArray p = r.path();
    const bool stage = p == "/api/rentals" || p == "/api/sync/pull" || p == "/api/dashboard-summary" ||
                       p == "/api/notifications/due-rentals";
    // The pull asks once a page: one stage.
    if (stage && (stages.isEmpty() || stages.last() != p)) stages << p;
  }
  QCOMPARE(stages, (QList<QByteArray>{"/api/rentals", "/api/sync/pull", "/api/dashboard-summary", "/api/rentals",
                                      "/api/notifications/due-rentals"}));
  const Json summary = api_test::run(ApiService::fetchSummary());
  const Json due = api_test::run(ApiService::fetchDueRentals());
  const Json rentals = shop.records(demo.tenantId, "rentals");
  QVERIFY(rentals.size() > 0);
  QCOMPARE(text(dash->state().summary), text(summary));
  QCOMPARE(dash->state().rentals.size(), rentals.size());
  QCOMPARE(dash->state().dueCount, int(due.at("count").get<long long>()));
  QCOMPARE(dash->state().userName, demo.name);
  QVERIFY(!dash->state().isLoading);
  // The snapshot keeps the summary and the first rentals.
  QCOMPARE(text(api_test::run(DashboardCache::loadSummary())), text(summary));
  QCOMPARE(api_test::run(DashboardCache::loadRentals()).size(), std::min<size_t>(30, rentals.size()));

}

// A payment taken while the dashboard shows (a rentals page over it reads the list again): the
// summary cards are read again with the lists, so Today's Profit is the server's figure as soon as
// the dashboard shows the new list, never a 30-second refresh later.
void HomeTest::summaryCardsFollowAPayment() {
  test_support::FakeShop shop;
  shop.setClock([] { return Clock::instance().now(); });
  shop.install(*server_);
  const auto demo = shop.seedDemo();
  signIn(demo);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));

  std::optional<Json> rental;
  double due = 0;
  for (const RecordRef& r : *RentalList::instance().snapshot()) {
    if (r.stringIs(rental_fields::Status, "open") && r.amount(rental_fields::CurrentDue) >= 500) {
      rental = r.json();
      due = r.amount(rental_fields::CurrentDue);
      break;
    }
  }
  QVERIFY(rental);
  const QString profitBefore = cardValue(dash, "today_profit");
  const quint64 generation = RentalList::instance().generation();
  auto paying = rental_actions::takePayment(dash, *rental, due);
  QTRY_VERIFY(app.navigator().top()->kind() == ui::Route::Kind::Sheet);
  QWidget* sheet = app.navigator().top()->content();
  sheet->findChild<QLineEdit*>(QStringLiteral("paymentAmountField"))->setText(QStringLiteral("500"));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("paymentReceive")), Qt::LeftButton);
  QVERIFY(api_test::run(std::move(paying)));

  // The moment the dashboard holds the list read after the payment, its cards hold the figures of
  // the same moment.
  QTRY_VERIFY(RentalList::instance().generation() > generation &&
                               dash->state().rentals.records == RentalList::instance().snapshot());
  const QString shown = cardValue(dash, "today_profit");
  const Json summary = api_test::run(ApiService::fetchSummary());
  QCOMPARE(shown, QStringLiteral("Rs ") + formats::fmt(json_read::member(summary, "today_profit")));
  QVERIFY(shown != profitBefore);
  QCOMPARE(cardValue(dash, "open_rentals"), json_read::textForm(json_read::member(summary, "open_rentals")));
}

void HomeTest::emptyReplies_data() {
  QTest::addColumn<Json>("summary");  // the second load's replies
  QTest::addColumn<Json>("list");
  QTest::addColumn<Json>("expectedSummary");
  QTest::addColumn<int>("expectedRentals");
  QTest::addColumn<Json>("expectedSnapshot");
  const Json first{{"open_rentals", 2}};
  QTest::newRow("empty summary: nothing changes, nothing saved")
      << Json::object() << Json::array({Json{{"id", 9}, {"status", "open"}}}) << first << 1 << first;
  QTest::newRow("empty list: the rentals are cleared") << Json{{"open_rentals", 5}} << Json::array()
                                                      << Json{{"open_rentals", 5}} << 0 << Json{{"open_rentals", 5}};
}

void HomeTest::emptyReplies() {
  QFETCH(Json, summary);
  QFETCH(Json, list);
  QFETCH(Json, expectedSummary);
  QFETCH(int, expectedRentals);
  QFETCH(Json, expectedSnapshot);
  signInScripted();
  scriptSettings(*server_);
  server_->setReply("GET", "/api/rentals", Reply::json(200, rentalsAB()));
  server_->setReply("GET", "/api/dashboard-summary", Reply::json(200, Json{{"open_rentals", 2}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  QCOMPARE(text(dash->state().summary), QByteArray(R"({"open_rentals":2})"));

  server_->setReply("GET", "/api/rentals", Reply::json(200, list));
  server_->setReply("GET", "/api/dashboard-summary", Reply::json(200, summary));
  api_test::run(dash->loadAllData());
  QVERIFY(test_support::waitForQuiet());  // the figures worked out on a worker
  QCOMPARE(text(dash->state().summary), text(expectedSummary));
  QCOMPARE(int(dash->state().rentals.size()), expectedRentals);
  QCOMPARE(cardValue(dash, "open_rentals"), QString::number(expectedSummary.at("open_rentals").get<int>()));
  QCOMPARE(text(api_test::run(DashboardCache::loadSummary())), text(expectedSnapshot));
  QCOMPARE(shownName(dash), QStringLiteral("DashboardHome"));
}

void HomeTest::emptyListClearsTheHome() {
  signInScripted();
  scriptSettings(*server_);
  setNow(local(2026, 3, 14));
  const Json two = Json::array({Json{{"id", 1}, {"status", "open"}, {"billing_name", "Ali"}, {"current_due", 500},
                                     {"created_at", "2026-03-14T09:00:00"}, {"expected_return_date", "2026-03-16"},
                                     {"total_amount", 1500}},
                                Json{{"id", 2}, {"status", "returned"}, {"billing_name", "Bina"},
                                     {"created_at", "2026-03-13T09:00:00"}, {"total_amount", 700}}});
  server_->setReply("GET", "/api/rentals", Reply::json(200, two));
  server_->setReply("GET", "/api/dashboard-summary", Reply::json(200, Json{{"open_rentals", 1}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  DashboardHome* home = dash->home();
  QCOMPARE(home->recentList()->model()->rowCount(), 2);
  QCOMPARE(home->dueSoonList()->model()->rowCount(), 1);
  QCOMPARE(home->summaryRow()->figure(QStringLiteral("Total Rentals")), QStringLiteral("2"));
  const auto sum = [](const QList<dashboard::ChartPoint>& series) {
    double total = 0;
    for (const auto& p : series) total += p.value;
    return total;
  };
  QCOMPARE(sum(home->revenueChart()->series()), 2200.0);
  QCOMPARE(sum(home->donutChart()->series()), 2.0);

  // The server's list is now empty (the last rentals were deleted): the home content says so at
  // the next load, without a restart.
  server_->setReply("GET", "/api/rentals", Reply::json(200, Json::array()));
  api_test::run(dash->loadAllData());
  QVERIFY(test_support::waitForQuiet());  // the figures worked out on a worker
  QCOMPARE(int(dash->state().rentals.size()), 0);
  QCOMPARE(shownName(dash), QStringLiteral("DashboardHome"));
  QCOMPARE(home->recentList()->model()->rowCount(), 0);
  QCOMPARE(home->dueSoonList()->model()->rowCount(), 0);
  QCOMPARE(home->summaryRow()->figure(QStringLiteral("Total Rentals")), QStringLiteral("0"));
  QCOMPARE(sum(home->revenueChart()->series()), 0.0);
  QCOMPARE(sum(home->donutChart()->series()), 0.0);
  QVERIFY(home->recentList()->emptyView()->isVisibleTo(home->recentList()));
}

// The home content draws only while it is on screen: a list that another page loads while a
// page covers the dashboard comes with its figures (worked out off the window's thread) and is
// drawn when the page closes.
void HomeTest::coveredHomeDrawsWhenShownAgain() {
  signInScripted();
  scriptSettings(*server_);
  setNow(local(2026, 3, 14));
  server_->setReply("GET", "/api/rentals", Reply::json(200, rentalsAB()));
  server_->setReply("GET", "/api/dashboard-summary", Reply::json(200, Json{{"open_rentals", 1}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  DashboardHome* home = dash->home();
  QCOMPARE(home->recentList()->model()->rowCount(), 2);
  QVERIFY(dash->state().rentals.figures);

  auto covering = app.navigator().pushPage(new QWidget());
  QTRY_VERIFY(!home->isVisible());
  Json three = rentalsAB();
  three.push_back(Json{{"id", 3}, {"status", "open"}, {"billing_name", "Chand"}});
  RentalList::instance().replace(rental_decode::fromJsonList(three));
  QTRY_COMPARE(int(dash->state().rentals.size()), 3);
  QVERIFY(dash->state().rentals.figures);
  QCOMPARE(dash->state().rentals.figures->recent.size(), 3);
  QCOMPARE(home->recentList()->model()->rowCount(), 2);
  QVERIFY(app.navigator().pop());
  QTRY_COMPARE(home->recentList()->model()->rowCount(), 3);
  QCOMPARE(home->summaryRow()->figure(QStringLiteral("Total Rentals")), QStringLiteral("3"));
}

void HomeTest::refreshSkips_data() {
  QTest::addColumn<QString>("over");
  QTest::addColumn<bool>("runs");
  QTest::newRow("nothing") << "nothing" << true;
  QTest::newRow("a page over the frame") << "page" << false;
  QTest::newRow("a dialog") << "dialog" << false;
  QTest::newRow("a sheet") << "sheet" << false;
  QTest::newRow("a module page inside the frame") << "module" << true;
  QTest::newRow("a snack bar") << "snackbar" << true;
  QTest::newRow("a top notification") << "banner" << true;
  QTest::newRow("a manual refresh running") << "refreshing" << false;
}

void HomeTest::refreshSkips() {
  QFETCH(QString, over);
  QFETCH(bool, runs);
  test_support::FakeShop shop;
  openShop(shop, *server_);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));

  ui::Navigator& nav = app.navigator();
  if (over == QLatin1String("page")) {
    auto page = nav.pushPage(new QWidget());
  } else if (over == QLatin1String("dialog")) {
    auto dialog = nav.showDialog(new QLabel(QStringLiteral("Logout?")));
  } else if (over == QLatin1String("sheet")) {
    auto sheet = nav.showSheet(new QLabel(QStringLiteral("Due rentals")));
  } else if (over == QLatin1String("module")) {
    dash->onDesktopSidebarTap(2);
  } else if (over == QLatin1String("snackbar")) {
    app.messenger().showSnackBar({.text = QStringLiteral("Saved")});
  } else if (over == QLatin1String("banner")) {
    showTopNotification(dash, QStringLiteral("Could not save"), QStringLiteral("Error"));
  } else if (over == QLatin1String("refreshing")) {
    dash->state().isRefreshing = true;
  }
  const int before = dash->loadsStarted();
  api_test::run(dash->smartRefresh());
  QCOMPARE(dash->loadsStarted(), before + (runs ? 1 : 0));
  dash->state().isRefreshing = false;
  nav.popUntilFirst();
  test_support::settle();
}

void HomeTest::timerAndForegroundRunTheRefresh() {
  test_support::FakeShop shop;
  openShop(shop, *server_);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  QVERIFY(dash->refreshTimer().isActive());
  QCOMPARE(dash->refreshTimer().isSingleShot(), false);

  // The timer's turns run the automatic refresh, and skip it while a page lies on top.
  int before = dash->loadsStarted();
  dash->refreshTimer().setInterval(30);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsStarted() >= before + 2; }, test_support::ceilingMs()));
  auto page = app.navigator().pushPage(new QWidget());
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, test_support::ceilingMs()));
  before = dash->loadsStarted();
  // The turns (every 30 ms) start nothing while the page lies on top, however long one waits.
  QVERIFY(test_support::staysFalse([&] { return dash->loadsStarted() != before; }));
  dash->refreshTimer().setInterval(std::chrono::hours(1));
  app.navigator().pop();
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, test_support::ceilingMs()));

  // Coming back to the foreground refreshes; the other changes of the application state do not.
  before = dash->loadsStarted();
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
  QCOMPARE(dash->loadsStarted(), before);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  QCOMPARE(dash->loadsStarted(), before + 1);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, test_support::ceilingMs()));
}

// Against a server that is slow to answer, the automatic refresh waits for the load on its way:
// a turn of the timer (or a return to the foreground) beside it starts nothing.
void HomeTest::theRefreshNeverRunsBesideALoad() {
  test_support::FakeShop shop;
  openShop(shop, *server_);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));

  Reply slow = Reply::json(200, Json{{"open_rentals", 1}});
  slow.delayMs = test_support::neverMs();
  routeThrough(*server_, shop, {{"/api/dashboard-summary", slow}});
  // Each load's summary is given up 300 ms after the server has it.
  std::optional<test_support::ShortSilence> shortSilence(std::in_place, *server_, std::chrono::milliseconds(300),
                                                         QByteArray("/api/dashboard-summary"));
  const int before = dash->loadsStarted();
  int mostAtOnce = 0;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, dash, [&] { mostAtOnce = std::max(mostAtOnce, dash->loadsStarted() - dash->loadsFinished()); });
  watch.start(5);
  // The timer turns every 20 ms, the loads follow one another.
  dash->refreshTimer().setInterval(20);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsStarted() - before >= 3; }, test_support::ceilingMs()));
  dash->refreshTimer().setInterval(std::chrono::hours(1));
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, test_support::ceilingMs()));
  shortSilence.reset();
  // One at a time: no turn of the timer, and not the return to the foreground, started one beside another.
  QCOMPARE(mostAtOnce, 1);
}

void HomeTest::connectionComesBack() {
  test_support::FakeShop shop;
  openShop(shop, *server_);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  const int before = dash->loadsStarted();

  connectivity().setOnline(false);
  QVERIFY(!dash->state().isOnline);
  QCOMPARE(dash->loadsStarted(), before);
  connectivity().setOnline(true);
  QVERIFY(dash->state().isOnline);
  QCOMPARE(dash->loadsStarted(), before + 1);
  // The same state reported again runs nothing.
  Q_EMIT connectivity().onlineChanged(true);
  Q_EMIT connectivity().onlineChanged(true);
  QCOMPARE(dash->loadsStarted(), before + 1);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, test_support::ceilingMs()));
}

void HomeTest::manualRefresh_data() {
  QTest::addColumn<QString>("condition");
  QTest::addColumn<QString>("snackBar");
  QTest::newRow("reached the server") << "online" << "\u2713 Dashboard refreshed";
  QTest::newRow("offline") << "offline" << "Dashboard not refreshed: No Internet Connection";
  QTest::newRow("the server fails") << "failing" << "Dashboard not refreshed. Please try again.";
}

void HomeTest::manualRefresh() {
  QFETCH(QString, condition);
  QFETCH(QString, snackBar);
  test_support::FakeShop shop;
  openShop(shop, *server_);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  if (condition == QLatin1String("offline")) connectivity().setOnline(false);
  if (condition == QLatin1String("failing")) {
    routeThrough(*server_, shop, {{"/api/dashboard-summary", Reply::json(500, Json{{"message", "Server Error"}})}});
  }
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, test_support::ceilingMs()));
  const int before = dash->loadsStarted();

  auto* button = dash->findChild<QToolButton*>(QStringLiteral("topBarRefresh"));
  QTest::mouseClick(button, Qt::LeftButton);
  const bool offline = condition == QLatin1String("offline");
  if (!offline) {
    // Two quick presses: one refresh; the button is disabled while it runs. (Offline, the
    // refresh ends at once, before a second press could come.)
    QVERIFY(dash->state().isRefreshing);
    QVERIFY(!button->isEnabled());
    auto second = dash->refreshDashboard();
  }
  QVERIFY(QTest::qWaitFor([&] { return !app.messenger().currentText().isEmpty(); }, test_support::ceilingMs()));
  QCOMPARE(app.messenger().currentText(), snackBar);
  QCOMPARE(dash->loadsStarted(), before + 1);
  QVERIFY(!dash->state().isRefreshing);
  QVERIFY(button->isEnabled());
}

// The refresh reads the rentals list again only when the server's may have changed since it was
// read: a write sent from here, or a sync pass that failed or pulled a change of what the list
// carries (a rental, a customer, ...), whichever device made it. A change of what the list does
// not carry (a partner) reads nothing, and the refresh after a change reads nothing more.
void HomeTest::refreshReadsTheListOnlyAfterAChange_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("reads");
  QTest::newRow("nothing changed") << "none" << 0;
  QTest::newRow("a rental changed on another device") << "rental" << 1;
  QTest::newRow("a customer renamed on another device") << "customer" << 1;
  QTest::newRow("a write sent from here") << "write" << 1;
  QTest::newRow("a sync pass that fails") << "pass fails" << 1;
  QTest::newRow("a partner added on another device") << "partner" << 0;
}

void HomeTest::refreshReadsTheListOnlyAfterAChange() {
  QFETCH(QString, change);
  QFETCH(int, reads);
  test_support::FakeShop shop;
  shop.setClock([] { return Clock::instance().now(); });
  shop.install(*server_);
  const auto demo = shop.seedDemo();
  signIn(demo);
  // A rental of a registered customer.
  long long rentalId = 0;
  long long customerId = 0;
  for (const Json& r : shop.records(demo.tenantId, "rentals")) {
    customerId = json_read::readId(r, "customer_id").value_or(0);
    rentalId = json_read::readId(r, "id").value_or(0);
    if (customerId > 0 && rentalId > 0) break;
  }
  QVERIFY(rentalId > 0 && customerId > 0);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  // The refresh runs under a module page shown inside the frame.
  dash->onDesktopSidebarTap(9);
  QVERIFY(test_support::waitForQuiet());
  // A refresh with nothing changed since the start reads nothing.
  int before = requestCount(*server_, "/api/rentals");
  api_test::run(dash->smartRefresh());
  QCOMPARE(requestCount(*server_, "/api/rentals"), before);

  if (change == u"rental") shop.update(demo.tenantId, "rentals", rentalId, Json{{"billing_name", "Changed Elsewhere"}});
  if (change == u"customer") shop.update(demo.tenantId, "customers", customerId, Json{{"name", "Renamed Elsewhere"}});
  if (change == u"write") api_test::run(ApiService::createLocation(QStringLiteral("Yard"), QString(), true));
  if (change == u"pass fails") routeThrough(*server_, shop, {{"/api/sync/pull", Reply::json(500, Json::object())}});
  if (change == u"partner") shop.insert(demo.tenantId, "partners", Json{{"name", "Bilal"}, {"share_percentage", 50}});
  before = requestCount(*server_, "/api/rentals");
  const int loads = dash->loadsStarted();
  api_test::run(dash->smartRefresh());
  QCOMPARE(dash->loadsStarted(), loads + 1);
  QCOMPARE(requestCount(*server_, "/api/rentals") - before, reads);
  // The list shown is the server's.
  const Records shown = dash->state().rentals.records;
  QCOMPARE(shown.get(), RentalList::instance().snapshot().get());
  for (const RecordRef& r : *shown) {
    if (r.id(rental_fields::Id) != rentalId) continue;
    if (change == u"rental") QCOMPARE(r.text(rental_fields::BillingName), QStringLiteral("Changed Elsewhere"));
    if (change == u"customer") QCOMPARE(r.text(rental_fields::CustomerName), QStringLiteral("Renamed Elsewhere"));
  }

  // Once read, the change reads nothing more.
  shop.install(*server_);
  api_test::run(dash->smartRefresh());  // the pass that failed is made good
  before = requestCount(*server_, "/api/rentals");
  api_test::run(dash->smartRefresh());
  QCOMPARE(requestCount(*server_, "/api/rentals"), before);
  QVERIFY(test_support::waitForQuiet());
}

// The figures that depend on the clock are worked out again at each refresh from the list kept:
// a rental becomes overdue at its expected return with no new read of the list; at midnight the
// due-soon texts move on a day (and the list is read again: what is owed may have moved too).
void HomeTest::clockFiguresMoveWithTheListKept() {
  signInScripted();
  scriptSettings(*server_);
  setNow(local(2026, 3, 14, 23, 53));
  const Json list = Json::array({
      Json{{"id", 1}, {"status", "open"}, {"billing_name", "Ali"}, {"created_at", "2026-03-14T09:00:00"},
           {"expected_return_date", "2026-03-14T23:55:00"}},
      Json{{"id", 2}, {"status", "open"}, {"billing_name", "Bina"}, {"created_at", "2026-03-14T09:30:00"},
           {"expected_return_date", "2026-03-15"}},
  });
  server_->setReply("GET", "/api/rentals", Reply::json(200, list));
  server_->setReply("GET", "/api/dashboard-summary", Reply::json(200, Json{{"open_rentals", 2}}));
  // A shop in which nothing changes: every pass pulls nothing.
  server_->setReply("GET", "/api/sync/pull",
                    Reply::json(200, Json{{"data", Json::object()}, {"server_time", "2026-03-14T18:50:00Z"}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  DashboardHome* home = dash->home();
  const auto donut = [&] {
    QStringList counts;
    for (const auto& p : home->donutChart()->series()) counts << p.label + QLatin1Char('=') + QString::number(p.value);
    return counts.join(QLatin1Char(' '));
  };
  const auto dueTexts = [&] {
    QStringList texts;
    for (int i = 0; i < home->dueSoonList()->model()->rowCount(); ++i) {
      const auto& row = home->dueSoonList()->model()->row(i);
      texts << row.name + QLatin1Char(' ') + row.dueText.text;
    }
    return texts.join(QStringLiteral(", "));
  };
  QCOMPARE(donut(), QStringLiteral("Open=2 Returned=0 Overdue=0"));
  QCOMPARE(dueTexts(), QStringLiteral("Ali Today, Bina Tomorrow"));
  const int reads = requestCount(*server_, "/api/rentals");

  // Past Ali's expected return, the same day, within the bound of the list kept.
  setNow(local(2026, 3, 14, 23, 56));
  api_test::run(dash->smartRefresh());
  QVERIFY(test_support::waitForQuiet());
  QCOMPARE(donut(), QStringLiteral("Open=1 Returned=0 Overdue=1"));
  QCOMPARE(dueTexts(), QStringLiteral("Ali Today, Bina Tomorrow"));
  QCOMPARE(requestCount(*server_, "/api/rentals"), reads);

  // Past midnight: Bina is due at the day's start, Ali a day overdue.
  setNow(local(2026, 3, 15, 0, 10));
  api_test::run(dash->smartRefresh());
  QVERIFY(test_support::waitForQuiet());
  QCOMPARE(donut(), QStringLiteral("Open=0 Returned=0 Overdue=2"));
  QCOMPARE(dueTexts(), QStringLiteral("Ali 1d overdue, Bina Today"));
  QCOMPARE(requestCount(*server_, "/api/rentals"), reads + 1);
}

namespace {

// A shop with one open rental of Ali's, started the day before `now` at 10:00 for one day at
// Rs 500 with nothing paid: the shop charges it by the days up to its clock, so what Ali owes
// grows at each cutoff (`cutoff`, the shop's setting, which the program has loaded).
struct ClockShop {
  test_support::FakeShop shop;
  test_support::FakeShop::Account account;
  long long rentalId = 0;

  ClockShop(test_support::FakeShopServer& server, const QString& cutoff) {
    account = openShop(shop, server);
    shop.setBusinessSettings(account.tenantId, Json{{"cutoff_time", cutoff.toStdString()}});
    const long long item = shop.insert(account.tenantId, "items",
                                       Json{{"name", "Drill"}, {"daily_rate", 500.0}, {"quantity", 5}});
    const QDate yesterday = Clock::instance().now().date().addDays(-1);
    Json line = Json{{"item_id", item}, {"quantity", 1}, {"billing_days", 1}, {"rate_amount", 500.0}};
    const Json rental = shop.createRental(
        account.tenantId,
        Json{{"items", Json::array({line})},
             {"billing_name", "Ali"},
             {"start_datetime", (yesterday.toString(Qt::ISODate) + QStringLiteral(" 10:00:00")).toStdString()},
             {"expected_return_date", Clock::instance().now().date().toString(Qt::ISODate).toStdString()}});
    rentalId = json_read::readId(rental, "id").value_or(0);
    api_test::run(SettingsCache::instance().loadAll());
  }
};

// What the rentals table and the rentals report show of Ali's rental when they open now, each
// once its load has ended: the table's balance and the report's Pending.
QStringList pagesShow() {
  QStringList shown;
  {
    RentalsScreen rentals;
    rentals.resize(1200, 800);
    rentals.show();
    if (!QTest::qWaitFor([&] { return !rentals.loadRunning() && rentals.table()->listModel()->rowCount() == 1; },
                         20000)) {
      return {QStringLiteral("the rentals table did not load")};
    }
    shown << rentals.table()->textsAt(0).balanceText;
  }
  {
    ReportsScreen report;
    report.resize(1200, 800);
    report.show();
    if (!QTest::qWaitFor([&] { return !report.loadRunning() && !report.isLoading(); }, test_support::ceilingMs())) {
      return {QStringLiteral("the report did not load")};
    }
    const auto* pending = report.findChild<QLabel*>(QStringLiteral("reportPending"));
    shown << (pending ? pending->text() : QStringLiteral("no Pending"));
  }
  (void)test_support::waitForQuiet();
  return shown;
}

// What the dashboard's lists show of the rental: Recent Rentals' and Due Soon's amounts.
QStringList listsShow(DashboardScreen* dash) {
  DashboardHome* home = dash->home();
  QStringList shown;
  for (const dashboard::RentalListCard* list : {home->recentList(), home->dueSoonList()}) {
    shown << (list->model()->rowCount() == 1 ? QStringLiteral("Rs ") + formats::fmt(list->model()->row(0).due.value)
                                             : QStringLiteral("%1 rows").arg(list->model()->rowCount()));
  }
  return shown;
}

}  // namespace

// The rentals list kept from one refresh to the next is read again once the clock may have changed
// what a rental owes: at the shop's cutoff, at midnight, and in any case a few minutes after it was
// read (a change of the server's figures that no pull brings, here a cutoff moved on another
// device). Read again, the new amounts show on the dashboard's lists, the rentals table and the
// report; within the bound, with no such moment passed, nothing is read.
void HomeTest::keptListReadAgainWhenTheClockMovesIt_data() {
  QTest::addColumn<QDateTime>("loaded");    // when everything was loaded
  QTest::addColumn<QDateTime>("refreshed"); // when the dashboard refreshes and the pages open again
  QTest::addColumn<QString>("cutoff");
  QTest::addColumn<QString>("cutoffElsewhere");  // the cutoff another device sets meanwhile ("" none)
  QTest::addColumn<int>("reads");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("after");
  const auto at = [](int day, int h, int m) { return local(2025, 3, day, h, m); };
  QTest::newRow("within the bound") << at(14, 17, 50) << at(14, 17, 54) << "18:00" << "" << 0 << "Rs 500" << "Rs 500";
  QTest::newRow("across the cutoff") << at(14, 17, 58) << at(14, 18, 1) << "18:00" << "" << 1 << "Rs 500"
                                     << "Rs 1,000";
  QTest::newRow("across midnight (a cutoff at 00:00)")
      << at(14, 23, 58) << at(15, 0, 1) << "00:00" << "" << 1 << "Rs 1,000" << "Rs 1,500";
  QTest::newRow("past the bound") << at(14, 12, 0) << at(14, 12, 6) << "18:00" << "12:03" << 1 << "Rs 500"
                                  << "Rs 1,000";
}

void HomeTest::keptListReadAgainWhenTheClockMovesIt() {
  QFETCH(QDateTime, loaded);
  QFETCH(QDateTime, refreshed);
  QFETCH(QString, cutoff);
  QFETCH(QString, cutoffElsewhere);
  QFETCH(int, reads);
  QFETCH(QString, before);
  QFETCH(QString, after);
  setNow(loaded);
  ClockShop c(*server_, cutoff);
  QVERIFY(c.rentalId > 0);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  QCOMPARE(listsShow(dash), QStringList({before, before}));
  QCOMPARE(pagesShow(), QStringList({before, before}));

  if (!cutoffElsewhere.isEmpty()) {
    c.shop.setBusinessSettings(c.account.tenantId, Json{{"cutoff_time", cutoffElsewhere.toStdString()}});
  }
  setNow(refreshed);
  const int readsBefore = requestCount(*server_, "/api/rentals");
  api_test::run(dash->smartRefresh());
  QVERIFY(test_support::waitForQuiet());
  QCOMPARE(listsShow(dash), QStringList({after, after}));
  QCOMPARE(pagesShow(), QStringList({after, after}));
  QCOMPARE(requestCount(*server_, "/api/rentals") - readsBefore, reads);
}

// After the cutoff passes with nothing else changed, a refresh shows the dashboard's lists and its
// cards at the same moment: the open rentals' potential on the card is what the lists say is due.
void HomeTest::listsAndCardsAgreeAfterTheCutoff() {
  setNow(local(2025, 3, 14, 17, 59));
  ClockShop c(*server_, QStringLiteral("18:00"));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  const auto potential = [&] {
    return dash->findChild<dashboard::StatCard*>(QStringLiteral("statCard_open_rentals"))->subtitleText();
  };
  QCOMPARE(potential(), QStringLiteral("Potential: Rs 500"));
  QCOMPARE(listsShow(dash), QStringList({"Rs 500", "Rs 500"}));

  setNow(local(2025, 3, 14, 18, 0));
  api_test::run(dash->smartRefresh());
  QVERIFY(test_support::waitForQuiet());
  QCOMPARE(potential(), QStringLiteral("Potential: Rs 1,000"));
  QCOMPARE(listsShow(dash), QStringList({"Rs 1,000", "Rs 1,000"}));
}

namespace {

// A shop whose open rentals owe more at each cutoff: fifteen of Ali's and fifteen of Bina's, each
// started the day before `now` at 10:00 for one day at Rs 500 with nothing paid, and three of
// Ali's returned.
struct BusyClockShop {
  test_support::FakeShop shop;
  test_support::FakeShop::Account account;

  BusyClockShop(test_support::FakeShopServer& server, const QString& cutoff) {
    account = openShop(shop, server);
    shop.setBusinessSettings(account.tenantId, Json{{"cutoff_time", cutoff.toStdString()}});
    const long long item = shop.insert(account.tenantId, "items",
                                       Json{{"name", "Drill"}, {"daily_rate", 500.0}, {"quantity", 50}});
    const QDate today = Clock::instance().now().date();
    const auto rent = [&](const QString& name) {
      Json line = Json{{"item_id", item}, {"quantity", 1}, {"billing_days", 1}, {"rate_amount", 500.0}};
      return shop.createRental(
          account.tenantId,
          Json{{"items", Json::array({line})},
               {"billing_name", name.toStdString()},
               {"start_datetime", (today.addDays(-1).toString(Qt::ISODate) + QStringLiteral(" 10:00:00")).toStdString()},
               {"expected_return_date", today.toString(Qt::ISODate).toStdString()}});
    };
    for (int i = 1; i <= 15; ++i) {
      rent(QStringLiteral("Ali %1").arg(i, 2, 10, QLatin1Char('0')));
      rent(QStringLiteral("Bina %1").arg(i, 2, 10, QLatin1Char('0')));
    }
    for (int i = 1; i <= 3; ++i) {
      const Json done = rent(QStringLiteral("Ali R%1").arg(i));
      shop.returnRental(account.tenantId, json_read::readId(done, "id").value_or(0),
                        Json{{"return_datetime", Clock::instance().now().toString(Qt::ISODate).toStdString()},
                             {"manual_billing_days", 1}, {"payment_received", 500.0}, {"payment_method", "cash"}});
    }
    api_test::run(SettingsCache::instance().loadAll());
  }
};

// Counts the times a widget was shown.
class ShowCount final : public QObject {
public:
  explicit ShowCount(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
  int shows = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shows;
    return false;
  }
};

// What assistive technology is told about the widgets inside `page`, while it lives: each event's
// type and object, but for the model changes of a list (which a screen reader's bridge drops).
class ToldAbout {
public:
  explicit ToldAbout(QWidget* page) : page_(page) {
    current_ = this;
    previous_ = QAccessible::installUpdateHandler(&ToldAbout::onEvent);
    on_ = screen_reader::setAccessibilityActive(true);
  }
  ~ToldAbout() {
    screen_reader::setAccessibilityActive(false);
    QAccessible::installUpdateHandler(previous_);
    current_ = nullptr;
  }
  bool on() const { return on_; }
  QStringList told;

private:
  static void onEvent(QAccessibleEvent* event) {
    if (!current_ || !current_->page_ || event->type() == QAccessible::TableModelChanged) return;
    auto* widget = qobject_cast<QWidget*>(event->object());
    if (!widget || (widget != current_->page_ && !current_->page_->isAncestorOf(widget))) return;
    current_->told << QStringLiteral("%1 on %2").arg(int(event->type()), 0, 16).arg(widget->objectName());
  }
  static inline ToldAbout* current_ = nullptr;
  QPointer<QWidget> page_;
  QAccessible::UpdateHandler previous_ = nullptr;
  bool on_ = false;
};

}  // namespace

// A page that shows the rentals list and is left open (the rentals page or the report, pushed
// over the dashboard by its shortcut, or the rentals page inside the frame) reads the list again
// once the list no longer holds: past its five minutes, past the shop's cutoff, past midnight. The
// new amounts show without a spinner, with the search, the filter, the keyboard's row and button
// and the scroll position as they were; when the rows read as they read, assistive technology is
// told nothing.
void HomeTest::aPageLeftOpenShowsWhatTheClockMoves_data() {
  QTest::addColumn<QString>("page");
  QTest::addColumn<QDateTime>("loaded");
  QTest::addColumn<QDateTime>("later");
  QTest::addColumn<QString>("cutoff");
  QTest::addColumn<QString>("cutoffElsewhere");  // the cutoff another device sets meanwhile ("" none)
  QTest::addColumn<QString>("before");           // what one open rental's balance reads
  QTest::addColumn<QString>("after");
  const auto at = [](int day, int h, int m) { return local(2025, 3, day, h, m); };
  const QString rentals = QStringLiteral("Ctrl+R");
  QTest::newRow("rentals page, past the bound, nothing changed")
      << rentals << at(14, 12, 0) << at(14, 12, 6) << "18:00" << "" << "Rs 500" << "Rs 500";
  QTest::newRow("rentals page, past the bound, the cutoff moved elsewhere")
      << rentals << at(14, 12, 0) << at(14, 12, 6) << "18:00" << "12:03" << "Rs 500" << "Rs 1,000";
  QTest::newRow("rentals page, across the cutoff")
      << rentals << at(14, 17, 58) << at(14, 18, 1) << "18:00" << "" << "Rs 500" << "Rs 1,000";
  QTest::newRow("rentals page, across midnight (a cutoff at 00:00)")
      << rentals << at(14, 23, 58) << at(15, 0, 1) << "00:00" << "" << "Rs 1,000" << "Rs 1,500";
  QTest::newRow("rentals page in the frame, across the cutoff")
      << QStringLiteral("frame") << at(14, 17, 58) << at(14, 18, 1) << "18:00" << "" << "Rs 500" << "Rs 1,000";
  QTest::newRow("report, across the cutoff")
      << QStringLiteral("Ctrl+S") << at(14, 17, 58) << at(14, 18, 1) << "18:00" << "" << "Rs 15,000" << "Rs 30,000";
  QTest::newRow("report, past the bound, nothing changed")
      << QStringLiteral("Ctrl+S") << at(14, 12, 0) << at(14, 12, 6) << "18:00" << "" << "Rs 15,000" << "Rs 15,000";
}

void HomeTest::aPageLeftOpenShowsWhatTheClockMoves() {
  QFETCH(QString, page);
  QFETCH(QDateTime, loaded);
  QFETCH(QDateTime, later);
  QFETCH(QString, cutoff);
  QFETCH(QString, cutoffElsewhere);
  QFETCH(QString, before);
  QFETCH(QString, after);
  const auto every = RentalList::keepCurrentEvery;
  const auto restore = qScopeGuard([every] { RentalList::keepCurrentEvery = every; });
  RentalList::keepCurrentEvery = std::chrono::milliseconds(100);
  setNow(loaded);
  BusyClockShop c(*server_, cutoff);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  AppShortcuts::attach(&app.root());

  ui::ListPage* shown = nullptr;
  if (page == u"frame") {
    dash->onDesktopSidebarTap(4);
    shown = qobject_cast<ui::ListPage*>(dash->state().currentScreen.data());
  } else {
    QTest::keyClick(app.root().window(), page == u"Ctrl+R" ? Qt::Key_R : Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(app.navigator().depth(), 2);
    shown = qobject_cast<ui::ListPage*>(app.navigator().top()->content());
  }
  QVERIFY(shown);
  QTRY_VERIFY(!shown->isLoading() && !shown->loadRunning());
  QVERIFY(test_support::waitForQuiet());
  auto* rentalsPage = qobject_cast<RentalsScreen*>(shown);
  ui::RecordListView* table = shown->listView();
  // One open rental's balance, or the report's Pending.
  const auto shows = [&]() -> QString {
    if (!rentalsPage) return shown->findChild<QLabel*>(QStringLiteral("reportPending"))->text();
    for (int row = 0; row < rentalsPage->table()->listModel()->rowCount(); ++row) {
      if (rentalsPage->table()->textsAt(row).nameText == u"Ali 07") return rentalsPage->table()->textsAt(row).balanceText;
    }
    return QStringLiteral("no row of Ali 07");
  };
  QCOMPARE(shows(), before);

  // The open rentals of Ali's, the keyboard on the Return button of the twelfth row, the list
  // scrolled to show it in the middle.
  QLineEdit* search = nullptr;
  if (rentalsPage) {
    search = shown->findChild<QLineEdit*>(QStringLiteral("rentalsSearch"));
    search->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(search, QStringLiteral("ali"));
    rentalsPage->setStatusFilter(QStringLiteral("open"));
    QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("rentalsCount"))->text(), QStringLiteral("15 rentals"));
  }
  const int chosen = rentalsPage ? 11 : 20;
  table->setFocus(Qt::TabFocusReason);
  table->setCurrentIndex(table->model()->index(chosen, 0));
  table->scrollTo(table->model()->index(chosen, 0), QAbstractItemView::PositionAtCenter);
  if (rentalsPage) {
    QTest::keyClick(table, Qt::Key_Tab);
    QTest::keyClick(table, Qt::Key_Tab);
    QCOMPARE(rentalsPage->table()->focusedAction(), std::optional(rentals_rows::RowAction::Return));
  }
  QVERIFY(table->verticalScrollBar()->value() > 0);
  const int scroll = table->verticalScrollBar()->value();
  // The rental of a row, by its id.
  const auto rentalAt = [shown](int row) {
    return row < 0 ? QString() : shown->records()->text(shown->listModel()->recordAt(row), rental_fields::Id);
  };
  const QString key = rentalAt(chosen);
  const QString says = table->model()->index(chosen, 0).data().toString();
  QVERIFY(!key.isEmpty());

  auto* spinner = shown->findChild<QWidget*>(rentalsPage ? QStringLiteral("rentalsLoading") : QStringLiteral("reportLoading"));
  QVERIFY(spinner);
  const auto* spinnerShows = new ShowCount(spinner);
  const int reads = requestCount(*server_, "/api/rentals");
  ToldAbout told(shown);
  QVERIFY(told.on());
  if (!cutoffElsewhere.isEmpty()) {
    c.shop.setBusinessSettings(c.account.tenantId, Json{{"cutoff_time", cutoffElsewhere.toStdString()}});
  }
  setNow(later);
  QTRY_VERIFY_WITH_TIMEOUT(requestCount(*server_, "/api/rentals") > reads && !shown->loadRunning(), test_support::ceilingMs());
  QTRY_COMPARE_WITH_TIMEOUT(shows(), after, test_support::ceilingMs());
  QVERIFY(test_support::waitForQuiet());
  QCOMPARE(requestCount(*server_, "/api/rentals") - reads, 1);
  QCOMPARE(spinnerShows->shows, 0);
  // Where everything was.
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
  QCOMPARE(rentalAt(table->currentIndex().row()), key);
  QCOMPARE(table->currentIndex().row(), chosen);
  QCOMPARE(table->verticalScrollBar()->value(), scroll);
  if (rentalsPage) {
    QCOMPARE(search->text(), QStringLiteral("ali"));
    QCOMPARE(shown->findChild<QLabel*>(QStringLiteral("rentalsCount"))->text(), QStringLiteral("15 rentals"));
    QCOMPARE(rentalsPage->table()->focusedAction(), std::optional(rentals_rows::RowAction::Return));
  }
  // The rows read as they read: nothing to read out. A row that reads otherwise now is read out as
  // the keyboard's row.
  if (before == after) {
    QCOMPARE(table->model()->index(chosen, 0).data().toString(), says);
    QVERIFY2(told.told.isEmpty(), qPrintable(told.told.join(QStringLiteral(", "))));
  } else {
    QVERIFY2(told.told.contains(QStringLiteral("%1 on %2").arg(int(QAccessible::Focus), 0, 16).arg(table->objectName())),
             qPrintable(told.told.join(QStringLiteral(", "))));
  }
}

namespace {

// Preferences that note the threads the dashboard's snapshot was written on.
class SnapshotThreads final : public Preferences {
public:
  std::optional<QString> getString(const QString& key) const override { return inner_->getString(key); }
  std::optional<qint64> getInt(const QString& key) const override { return inner_->getInt(key); }
  bool contains(const QString& key) const override { return inner_->contains(key); }
  void setString(const QString& key, const QString& value) override {
    note(key);
    inner_->setString(key, value);
  }
  void setInt(const QString& key, qint64 value) override {
    note(key);
    inner_->setInt(key, value);
  }
  void remove(const QString& key) override {
    note(key);
    inner_->remove(key);
  }
  void write(const QList<Change>& changes) override {
    for (const Change& c : changes) note(c.key);
    inner_->write(changes);
  }
  QSet<QThread*> threads() const {
    const QMutexLocker locked(&lock_);
    return threads_;
  }
  void forget() {
    const QMutexLocker locked(&lock_);
    threads_.clear();
  }

private:
  void note(const QString& key) {
    if (!key.startsWith(QLatin1String("dash_"))) return;
    const QMutexLocker locked(&lock_);
    threads_.insert(QThread::currentThread());
  }
  std::unique_ptr<Preferences> inner_ = createMemoryPreferences();
  mutable QMutex lock_;
  QSet<QThread*> threads_;
};

}  // namespace

// The end of a load holds the window's thread for nothing heavy: the snapshot is written on a
// worker, and the list it showed before is freed on one.
void HomeTest::snapshotWrittenOffTheWindowThread() {
  auto* noting = new SnapshotThreads();
  std::unique_ptr<Preferences> previous = Preferences::install(std::unique_ptr<Preferences>(noting));
  const auto restore = qScopeGuard([&] {
    (void)test_support::waitForQuiet();
    Preferences::install(std::move(previous));
  });
  test_support::FakeShop shop;
  shop.setClock([] { return Clock::instance().now(); });
  shop.install(*server_);
  const auto demo = shop.seedDemo();
  signIn(demo);
  noting->forget();
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  const size_t count = shop.records(demo.tenantId, "rentals").size();
  QCOMPARE(api_test::run(DashboardCache::loadRentals()).size(), std::min<size_t>(30, count));
  QVERIFY(api_test::run(DashboardCache::loadSummary()).is_object());
  QVERIFY(!noting->threads().isEmpty());
  QVERIFY(!noting->threads().contains(QThread::currentThread()));

  // A list shown, then replaced by the next load's: whoever lets it go last, it is freed on a
  // worker.
  auto freedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
  {
    Records inner = rental_decode::fromJsonList(shop.records(demo.tenantId, "rentals"));
    const RecordSet* raw = inner.get();
    Records tracked(raw, [inner, freedOn](const RecordSet*) mutable {
      freedOn->store(QThread::currentThread());
      inner.reset();
    });
    RentalList::instance().replace(tracked);
    QTRY_VERIFY(dash->state().rentals.records.get() == raw);
  }
  QVERIFY(test_support::waitForQuiet());
  noting->forget();
  api_test::run(dash->loadAllData());  // the list laid down is no read of the server's: read again
  QVERIFY(dash->state().rentals.records != nullptr);
  QTRY_VERIFY(freedOn->load() != nullptr);
  QVERIFY(freedOn->load() != QThread::currentThread());
  QVERIFY(test_support::waitForQuiet());
  QVERIFY(!noting->threads().contains(QThread::currentThread()));
}

// A page closed while its first read of the list is on its way changes nothing when the list
// comes (the list is still kept for the other pages).
void HomeTest::closedWhileItsFirstListIsRead() {
  signInScripted();
  scriptSettings(*server_);
  server_->setReply("GET", "/api/rentals", Reply::json(200, rentalsAB()));
  server_->holdNext("GET", "/api/rentals");
  {
    AppFixture app(new DashboardScreen());
    QTRY_COMPARE(server_->heldCount(), 1);
  }
  const quint64 before = RentalList::instance().generation();
  QCOMPARE(server_->releaseHeld(), 1);
  QTRY_VERIFY(RentalList::instance().generation() > before);
  QVERIFY(test_support::waitForQuiet());
}
