// The staged load (snapshot, server list with the computed summary, sync, server summary, list
// and due count), its failures, and when it runs again.
#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "core/app_config.h"
#include "screens/rentals/rental_actions.h"
#include "screens/support/support_chat_button.h"
#include "core/json_read.h"
#include "core/formats.h"
#include "platform/connectivity.h"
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
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, 20000));
  const int loads = dash->loadsStarted();
  QTest::mouseClick(dash->errorView()->findChild<QPushButton*>(QStringLiteral("retryButton")), Qt::LeftButton);
  QCOMPARE(dash->loadsStarted(), loads + 1);
  QVERIFY(!dash->state().isRefreshing);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == loads + 1; }, 20000));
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
  QVERIFY(QTest::qWaitFor([&] { return support->unreadCount() == 1; }, 10000));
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
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() >= 1; }, 20000));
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
  QTRY_VERIFY_WITH_TIMEOUT(RentalList::instance().generation() > generation &&
                               dash->state().rentals.records == RentalList::instance().snapshot(),
                           15000);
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
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsStarted() >= before + 2; }, 5000));
  auto page = app.navigator().pushPage(new QWidget());
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, 20000));
  before = dash->loadsStarted();
  // The turns (every 30 ms) start nothing while the page lies on top, however long one waits.
  QVERIFY(test_support::staysFalse([&] { return dash->loadsStarted() != before; }));
  dash->refreshTimer().setInterval(std::chrono::hours(1));
  app.navigator().pop();
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, 20000));

  // Coming back to the foreground refreshes; the other changes of the application state do not.
  before = dash->loadsStarted();
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
  QCOMPARE(dash->loadsStarted(), before);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  QCOMPARE(dash->loadsStarted(), before + 1);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, 20000));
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
  slow.delayMs = 20000;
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
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsStarted() - before >= 3; }, 60000));
  dash->refreshTimer().setInterval(std::chrono::hours(1));
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, 30000));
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
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, 20000));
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
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() == dash->loadsStarted(); }, 20000));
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
  QVERIFY(QTest::qWaitFor([&] { return !app.messenger().currentText().isEmpty(); }, 20000));
  QCOMPARE(app.messenger().currentText(), snackBar);
  QCOMPARE(dash->loadsStarted(), before + 1);
  QVERIFY(!dash->state().isRefreshing);
  QVERIFY(button->isEnabled());
}
