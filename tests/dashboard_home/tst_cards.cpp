// The stat cards (texts, columns, settings, clicks), the quick actions and the look of the home
// content.
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "screens/dashboard/dashboard_charts.h"
#include "screens/dashboard/dashboard_home_cards.h"
#include "screens/dashboard/dashboard_lists.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "tst_home.h"
#include "ui/navigator.h"

using namespace home_test;
using test_support::AppFixture;
using test_support::Reply;

namespace {

QWidget* shownContent(DashboardScreen* dash) {
  return dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"))->currentWidget();
}

// Finds a card through its object name in the widget tree, so a hidden card is found as well;
// cardSettings relies on that.
dashboard::StatCard* card(DashboardScreen* dash, const char* key) {
  return dash->findChild<dashboard::StatCard*>(QStringLiteral("statCard_") + QLatin1String(key));
}

// Keys come out in the grid's own order, so comparing the list checks the order of the cards as
// well as which ones are shown.
QStringList shownCardKeys(DashboardScreen* dash) {
  QStringList out;
  for (QWidget* w : dash->home()->statGrid()->visibleCards()) out << static_cast<dashboard::StatCard*>(w)->data().key;
  return out;
}

const QStringList kAllCards = {"stock_value",   "open_rentals", "returns_today",      "total_receivable",
                               "today_advance", "today_profit", "today_loader_income"};

}  // namespace

// Widths come in pairs on either side of each limit: above 1400 gives 7 columns, above 1100 gives
// 4, above 700 gives 3, and anything else 2. The limit itself belongs to the smaller count.
void HomeTest::gridColumns_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("columns");
  QTest::newRow("1401") << 1401 << 7;
  QTest::newRow("1400") << 1400 << 4;
  QTest::newRow("1101") << 1101 << 4;
  QTest::newRow("1100") << 1100 << 3;
  QTest::newRow("701") << 701 << 3;
  QTest::newRow("700") << 700 << 2;
  QTest::newRow("0") << 0 << 2;
}

void HomeTest::gridColumns() {
  QFETCH(int, width);
  QFETCH(int, columns);
  QCOMPARE(dashboard::statGridColumns(width), columns);

  // The grid lays out seven cards at that width: rows of `columns`, cells 14 apart, 1.73 wide to
  // one high.
  if (width == 0) return;
  dashboard::StatGrid grid;
  QList<QWidget*> cards;
  // A null summary still yields the full set of seven cards, which the row arithmetic below counts
  // on. The grid is their parent and deletes them when it leaves scope.
  for (const auto& data : dashboard::statCards(Json())) cards << new dashboard::StatCard(data, &grid);
  grid.setVisibleCards(cards);
  grid.resize(width, grid.heightForWidth(width));
  grid.show();
  QCoreApplication::processEvents();
  // The gaps between columns are taken off before dividing. At width 1400 with 4 columns a cell is
  // (1400 - 42) / 4 = 339.5 wide.
  const qreal cellW = (width - (columns - 1) * 14.0) / columns;
  // Integer division rounded up: 4 columns give 10 / 4 = 2 rows, 3 give 9 / 3 = 3, and 7 give 13 /
  // 7 = 1. For width 1400 the height is then 2 * 339.5 / 1.73 + 14 = 406.49, rounded to 406.
  const int rows = (7 + columns - 1) / columns;
  QCOMPARE(grid.height(), qRound(rows * cellW / 1.73 + (rows - 1) * 14));
  QCOMPARE(cards[1]->x(), columns > 1 ? qRound(cellW + 14) : 0);
  // With fewer than seven columns this index is the first card of the second row. With seven there
  // is no second row, so the remainder wraps to card 0, which sits at the top.
  QCOMPARE(cards[columns % 7]->y(), columns < 7 ? qRound(cellW / 1.73 + 14) : 0);
}

void HomeTest::statCardTexts() {
  // The summary computed on this device: figures it lacks read 0, "Total Revenue" is today's profit.
  Json computed = dashboard::buildLocalSummary(
      Json::array({Json{{"status", "open"}, {"start_datetime", "2025-03-14T09:00"}, {"advance_amount", 1500}},
                   Json{{"status", "returned"}, {"balance_amount", 2250.5}}}),
      local(2025, 3, 14));
  // Added by hand after the build, and before both the cards and the summary row read it; "Today's
  // Profit", "Profit" and "Total Revenue" all show this figure.
  computed["today_profit"] = 4200;
  const auto cards = dashboard::statCards(computed);
  QStringList titles, values, subtitles;
  for (const auto& c : cards) {
    titles << c.title;
    values << c.value;
    subtitles << c.subtitle;
  }
  QCOMPARE(titles, (QStringList{"Current Stock Value", "Open Rentals", "Returns Today", "Total Receivable",
                                "Today's Advance", "Today's Profit", "Today's Loader"}));
  // Money is shown in whole rupees with halves rounded up, so the 2250.5 balance reads 2,251. The
  // open rental supplies the count of 1 and the advance; the returned one supplies the receivable,
  // yet leaves Returns Today at 0.
  QCOMPARE(values, (QStringList{"Rs 0", "1", "0", "Rs 2,251", "Rs 1,500", "Rs 4,200", "Rs 0"}));
  QCOMPARE(subtitles, (QStringList{"Qty: 0", "Potential: Rs 0", "Value: Rs 0", "Outstanding", "Collected",
                                   "Net profit", "Loader profit"}));

  dashboard::SummaryRow row;
  // The count of 12 is passed separately and appears as "Total Rentals", while the month badge
  // follows the date argument and not the summary.
  row.setFigures(computed, 12, local(2025, 3, 4));
  QCOMPARE(row.figure("New Rentals"), QStringLiteral("1"));
  QCOMPARE(row.figure("Returns"), QStringLiteral("0"));
  QCOMPARE(row.figure("Advance"), QStringLiteral("Rs 1,500"));
  QCOMPARE(row.figure("Profit"), QStringLiteral("Rs 4,200"));
  QCOMPARE(row.figure("Total Revenue"), QStringLiteral("Rs 4,200"));
  QCOMPARE(row.figure("Total Rentals"), QStringLiteral("12"));
  QCOMPARE(row.figure("New Customers"), QStringLiteral("0"));
  QCOMPARE(row.monthBadge(), QStringLiteral("2025-03"));

  // The server's summary: counts as they come, the month's revenue when present (null is absent).
  const Json server{{"stock_value", "125000.6"}, {"stock_quantity", 12.5}, {"open_rentals", "7"},
                    {"open_rentals_potential", 9999.5}, {"month_revenue", 88000}, {"new_customers", 3}};
  // Figures may arrive as strings or as numbers. Amounts are rounded, "125000.6" to 125,001 and
  // 9999.5 to 10,000, but the quantity keeps its fraction.
  QCOMPARE(dashboard::statCards(server)[0].value, QStringLiteral("Rs 125,001"));
  QCOMPARE(dashboard::statCards(server)[0].subtitle, QStringLiteral("Qty: 12.5"));
  QCOMPARE(dashboard::statCards(server)[1].value, QStringLiteral("7"));
  QCOMPARE(dashboard::statCards(server)[1].subtitle, QStringLiteral("Potential: Rs 10,000"));
  // The same row is filled again, so each figure must be replaced rather than carried over. The
  // last minute of December still belongs to 2025-12.
  row.setFigures(server, 0, local(2025, 12, 31, 23, 59));
  QCOMPARE(row.figure("Total Revenue"), QStringLiteral("Rs 88,000"));
  QCOMPARE(row.figure("New Customers"), QStringLiteral("3"));
  QCOMPARE(row.monthBadge(), QStringLiteral("2025-12"));
  Json nullMonth = server;
  // A key that is present but null must fall back just as a missing one does: the revenue then
  // shows today's profit of 10, not 0.
  nullMonth["month_revenue"] = nullptr;
  nullMonth["today_profit"] = 10;
  row.setFigures(nullMonth, 0, local(2025, 3, 4));
  QCOMPARE(row.figure("Total Revenue"), QStringLiteral("Rs 10"));
}

// Checks the mapping from card key to module and filters directly, then checks that a real
// dashboard holds on to the date which that mapping needs.
void HomeTest::cardTargets() {
  const QDate built(2025, 3, 13);
  const auto stock = dashboard::cardTarget(QStringLiteral("stock_value"), built);
  QCOMPARE(stock.moduleIndex, 2);
  QCOMPARE(stock.itemsFilter, QStringLiteral("available"));
  const auto open = dashboard::cardTarget(QStringLiteral("open_rentals"), built);
  QCOMPARE(open.moduleIndex, 4);
  QCOMPARE(open.rentals->initialStatus, QStringLiteral("open"));
  // Open rentals carry no date bounds, so an old rental that is still open is not cut from the
  // list.
  QVERIFY(!open.rentals->fromDate && !open.rentals->toDate && !open.rentals->filterByReturnDate);
  // Today's returns: the date of the last build, also after midnight has passed.
  const auto returns = dashboard::cardTarget(QStringLiteral("returns_today"), built);
  QCOMPARE(returns.moduleIndex, 4);
  QCOMPARE(returns.rentals->initialStatus, QStringLiteral("returned"));
  // Both bounds are the build date, which makes the range a single day.
  QCOMPARE(returns.rentals->fromDate, std::optional<QDate>(built));
  QCOMPARE(returns.rentals->toDate, std::optional<QDate>(built));
  QVERIFY(returns.rentals->filterByReturnDate);
  for (const char* key : {"total_receivable", "today_advance", "today_profit", "today_loader_income"}) {
    // An index of -1 means the card leads to no module.
    QCOMPARE(dashboard::cardTarget(QLatin1String(key), built).moduleIndex, -1);
  }

  // Built before midnight, clicked after: the dashboard keeps the build's date.
  test_support::FakeShop shop;
  openShop(shop, *server_);
  // The clock must be set before the dashboard is created, because the build records the date it
  // finds. Moving the clock two minutes on afterwards starts no load, as the refresh interval is
  // an hour.
  setNow(local(2025, 3, 13, 23, 59));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  setNow(local(2025, 3, 14, 0, 1));
  QCOMPARE(dash->home()->builtDate(), QDate(2025, 3, 13));
}

void HomeTest::cardSettings_data() {
  QTest::addColumn<Json>("cards");  // the shop's dashboard-cards list
  QTest::addColumn<QStringList>("shown");
  QTest::newRow("empty list: all seven") << Json::array() << kAllCards;
  // A card is hidden only by an entry whose value does not count as true. Here false and the
  // string "1" hide open_rentals and today_advance, the string "true" keeps its card, and keys
  // without an entry stay shown, leaving five of the seven.
  QTest::newRow("some keys: only those shown false go")
      << Json::array({Json{{"key", "open_rentals"}, {"show", false}}, Json{{"key", "today_profit"}, {"show", true}},
                      Json{{"key", "today_loader_income"}, {"show", "true"}}, Json{{"key", "today_advance"}, {"show", "1"}}})
      << QStringList{"stock_value", "returns_today", "total_receivable", "today_profit", "today_loader_income"};
  Json none = Json::array();
  for (const QString& k : kAllCards) none.push_back(Json{{"key", k.toStdString()}, {"show", false}});
  QTest::newRow("all hidden") << none << QStringList{};
}

void HomeTest::cardSettings() {
  QFETCH(Json, cards);
  QFETCH(QStringList, shown);
  test_support::FakeShop shop;
  const auto account = openShop(shop, *server_);
  // Stored under the shop's own tenant, and before the dashboard exists, so that its first load
  // already receives the list.
  shop.setSettingsList(account.tenantId, "dashboard-cards", Json{{"cards", cards}});
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  QCOMPARE(shownContent(dash), static_cast<QWidget*>(dash->home()));
  QCOMPARE(shownCardKeys(dash), shown);
  // Visibility is asked relative to the dashboard, so the answer does not depend on whether the
  // window itself is on screen. Hidden cards still exist, which makes the lookup valid for every
  // key.
  for (const QString& key : kAllCards) QCOMPARE(card(dash, key.toLatin1())->isVisibleTo(dash), shown.contains(key));
  if (shown.isEmpty()) {
    // No height of its own: the quick actions follow the usual 20-pixel gap.
    QCOMPARE(dash->home()->statGrid()->height(), 0);
    QCOMPARE(dash->home()->quickActions()->y() - (dash->home()->statGrid()->y() + 0), 20);
  }
}

void HomeTest::cardClicksShowTheModuleInsideTheFrame_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("index");  // -1: not clickable
  QTest::newRow("stock") << "stock_value" << 2;
  QTest::newRow("open") << "open_rentals" << 4;
  QTest::newRow("returns") << "returns_today" << 4;
  QTest::newRow("receivable") << "total_receivable" << -1;
  QTest::newRow("loader") << "today_loader_income" << -1;
  QTest::newRow("View all") << "viewAll" << 4;
}

void HomeTest::cardClicksShowTheModuleInsideTheFrame() {
  QFETCH(QString, key);
  QFETCH(int, index);
  test_support::FakeShop shop;
  openShop(shop, *server_);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  // Baseline for the check at the end that switching modules starts no further load.
  const int loads = dash->loadsStarted();

  // The list's "View all" button and a card's button come from different widgets, so both are
  // handled through their common base class.
  QAbstractButton* button = key == QLatin1String("viewAll")
                                ? static_cast<QAbstractButton*>(dash->home()->recentList()->viewAll())
                                : card(dash, key.toLatin1())->button();
  // A card without a target has no button at all; the test has to stop here, as there is nothing
  // to click.
  if (index < 0) {
    QVERIFY(!button);
    return;
  }
  QVERIFY(button);
  QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(button, Qt::LeftButton);
  QCOMPARE(dash->state().selectedIndex, index);
  QVERIFY(dash->state().currentScreen);
  // The stacked widget must really be showing the module; the state alone could change without the
  // display following.
  QCOMPARE(shownContent(dash), dash->state().currentScreen.data());
  QCOMPARE(app.navigator().depth(), 1);  // inside the frame, no page opened
  QCOMPARE(dash->loadsStarted(), loads);
}

// The row number doubles as the tile's position, so the labels must stay in the order of the
// tiles. The empty QVariant stands for a page closed without an answer.
void HomeTest::quickActionsReloadOnEveryClose_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QVariant>("result");
  const QStringList labels{"New Rental", "New Customer", "New Item", "New Partner", "Loader Income", "New Purchase"};
  for (int i = 0; i < labels.size(); ++i) {
    QTest::addRow("%s, closed with nothing", qPrintable(labels[i])) << i << QVariant();
  }
  QTest::newRow("New Rental, saved") << 0 << QVariant(true);
  QTest::newRow("New Rental, false") << 0 << QVariant(false);
}

// Unlike the stat cards, a quick action opens a page on top of the dashboard. The dashboard must
// stay as it was while the page is open and reload once when it closes.
void HomeTest::quickActionsReloadOnEveryClose() {
  QFETCH(int, index);
  QFETCH(QVariant, result);
  test_support::FakeShop shop;
  openShop(shop, *server_);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));

  auto* actions = dash->home()->quickActions();
  QCOMPARE(actions->findChild<QLabel*>(QStringLiteral("quickActionsBadge"))->text(), QStringLiteral("6 shortcuts"));
  QCOMPARE(actions->tiles().size(), 6);
  // Taken after the first loads have ended, so the reload caused by closing is exactly number
  // loads + 1.
  const int loads = dash->loadsStarted();
  const int selected = dash->state().selectedIndex;

  QTest::mouseClick(actions->tiles()[index], Qt::LeftButton);
  QCOMPARE(app.navigator().depth(), 2);
  QCOMPARE(app.top()->kind(), ui::Route::Kind::Page);
  QCOMPARE(dash->state().selectedIndex, selected);
  QVERIFY(!dash->state().currentScreen);
  // Opening the page must not start a load by itself, otherwise the count after closing would
  // prove nothing about the close.
  QCOMPARE(dash->loadsStarted(), loads);

  app.navigator().close(app.top(), result);
  QVERIFY(QTest::qWaitFor([&] { return dash->loadsFinished() >= loads + 1; }, test_support::ceilingMs()));
  // Once, whatever the page answered, however long one waits.
  QVERIFY(test_support::staysFalse([&] { return dash->loadsStarted() != loads + 1; }));
  QCOMPARE(app.navigator().depth(), 1);
}

void HomeTest::homeScreenshots() {
  test_support::FakeShop shop;
  shop.setClock([] { return Clock::instance().now(); });
  shop.install(*server_);
  // Seeded demo data replaces the bare shop that openShop would add, so the pictures have rentals
  // to show.
  const auto demo = shop.seedDemo();
  signIn(demo);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  QVERIFY(waitForLoads(*server_, dash));
  QVERIFY(!dash->state().rentals.empty());
  // The list itself must be visible, or the picture would be taken without any recent rentals in
  // it.
  QVERIFY(!dash->home()->recentList()->list()->isHidden());

  // The home content at 1400 and 1100 pixels wide (the grid then has 4 and 3 columns).
  for (int width : {1400, 1100}) {
    // The window is 72 pixels wider than the home content, so 1472 gives a content width of 1400.
    // If that difference changes, the wait below fails instead of saving a picture of the wrong
    // size.
    app.root().resize(width + 72, 900);
    QVERIFY(QTest::qWaitFor([&] { return dash->home()->width() == width; }, test_support::ceilingMs()));
    test_support::settle();
    QWidget* column = dash->home()->findChild<QWidget*>(QStringLiteral("dashboardHomeColumn"));
    // Both widths sit exactly on a limit of the column rule, where the smaller count applies.
    QCOMPARE(dash->home()->statGrid()->columns(), width == 1400 ? 4 : 3);
    // All six quick actions stay in one row.
    const auto tiles = dash->home()->quickActions()->tiles();
    for (auto* t : tiles) QCOMPARE(t->y(), tiles.first()->y());
    test_support::saveScreenshot(column, QStringLiteral("dashboard_home_%1").arg(width));
  }
  // Taken after the loop, so the whole window is pictured at the last size set, 1172 by 900.
  test_support::saveScreenshot(&app.root(), QStringLiteral("dashboard_home_window"));
}
