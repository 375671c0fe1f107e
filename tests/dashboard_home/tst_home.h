#pragma once
// The dashboard's home content: the computed summary and texts, the chart series and geometry,
// the lists, the stat cards and quick actions, the staged load and its refreshes, driven against
// the fake shop server with a hand-set clock.
#include <QDateTime>
#include <QObject>
#include <QTest>

#include "api/api_test_util.h"
#include "core/json.h"
#include "platform/clock.h"
#include "screens/dashboard/dashboard_screen.h"
#include "support/app_fixture.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/navigator.h"

Q_DECLARE_METATYPE(Json)

namespace home_test {

// The hand-set clock the tests install.
ManualClock& clock();
// Sets the clock to a local date and time.
void setNow(const QDateTime& local);
// A local date-time (the process runs in Asia/Karachi, UTC+5).
inline QDateTime local(int y, int mo, int d, int h = 10, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

// The shop's owner signed in on this device (the session the dashboard loads with).
void signIn(const test_support::FakeShop::Account& account);
// A new empty shop on `shop`, installed on `server`, its owner signed in; the shop's clock is the
// test clock.
test_support::FakeShop::Account openShop(test_support::FakeShop& shop, test_support::FakeShopServer& server);
// Scripts every settings list the dashboard's settings load reads (for tests without the shop).
void scriptSettings(test_support::FakeShopServer& server);
// Waits until the dashboard has finished `count` full loads and its settings load has reached the
// server (so that nothing of it is left running when the test ends).
bool waitForLoads(const test_support::FakeShopServer& server, DashboardScreen* dash, int count = 1);
// The requests the server received for a path ("/api/rentals").
int requestCount(const test_support::FakeShopServer& server, const QByteArray& path);

// The dashboard: the first page of the window.
inline DashboardScreen* dashboardOf(const test_support::AppFixture& app) {
  return qobject_cast<DashboardScreen*>(app.navigator().routes().first()->content());
}

}  // namespace home_test

class HomeTest : public QObject {
  Q_OBJECT

public:
  test_support::FakeShopServer* server_ = nullptr;

private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  // Figures (tst_figures.cpp).
  void localSummary_data();
  void localSummary();
  void friendlyError_data();
  void friendlyError();
  void countAndMoneyTexts_data();
  void countAndMoneyTexts();
  void isoReadingAgreesWithTheDateRules_data();
  void isoReadingAgreesWithTheDateRules();
  void revenueAroundMidnight_data();
  void revenueAroundMidnight();
  void revenueLabelsAndSums();
  void donutClassification();
  void dueInfo_data();
  void dueInfo();
  void daysLeft_data();
  void daysLeft();
  void dueSoonOrderAndBadge();
  void rowNamesAndNumbers_data();
  void rowNamesAndNumbers();

  // Charts (tst_charts.cpp).
  void areaChartFlatWhenEmpty();
  void areaChartMaxLabel_data();
  void areaChartMaxLabel();
  void areaChartCurveAndGrid();
  void donutGeometry_data();
  void donutGeometry();
  void donutLegend();

  // Cards and quick actions (tst_cards.cpp).
  void gridColumns_data();
  void gridColumns();
  void statCardTexts();
  void cardTargets();
  void cardSettings_data();
  void cardSettings();
  void cardClicksShowTheModuleInsideTheFrame_data();
  void cardClicksShowTheModuleInsideTheFrame();
  void quickActionsReloadOnEveryClose_data();
  void quickActionsReloadOnEveryClose();
  void homeScreenshots();

  // Loading and refresh (tst_loading.cpp).
  void offlineFirstStart();
  void anUnshownDashboardOpensNothing();
  void aDashboardMadeBeforeTheSessionCountsUnreadSupportOnceShown();
  void serverRefusesTheList();
  void snapshotWithServerUnreachable();
  void summaryFailingShowsTheComputedSummary();
  void fullLoadFromTheShop();
  void summaryCardsFollowAPayment();
  void emptyReplies_data();
  void emptyReplies();
  void emptyListClearsTheHome();
  void coveredHomeDrawsWhenShownAgain();
  void refreshSkips_data();
  void refreshSkips();
  void timerAndForegroundRunTheRefresh();
  void theRefreshNeverRunsBesideALoad();
  void connectionComesBack();
  void manualRefresh_data();
  void manualRefresh();
  void refreshReadsTheListOnlyAfterAChange_data();
  void refreshReadsTheListOnlyAfterAChange();
  void clockFiguresMoveWithTheListKept();
  void keptListReadAgainWhenTheClockMovesIt_data();
  void keptListReadAgainWhenTheClockMovesIt();
  void listsAndCardsAgreeAfterTheCutoff();
  void aPageLeftOpenShowsWhatTheClockMoves_data();
  void aPageLeftOpenShowsWhatTheClockMoves();
  void snapshotWrittenOffTheWindowThread();
  void closedWhileItsFirstListIsRead();
};
