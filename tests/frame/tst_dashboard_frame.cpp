// The dashboard frame: the module table, same-kind retention, the content area's switch, the
// sidebar's visible entries and forms, and the top bar.
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

#include "screens/dashboard/dashboard_screen.h"
#include "screens/finance/capital_transactions_screen.h"
#include "screens/finance/daily_profit_splits_screen.h"
#include "screens/finance/loader_incomes_screen.h"
#include "screens/finance/partner_payments_screen.h"
#include "screens/finance/partners_screen.h"
#include "screens/finance/savings_account_screen.h"
#include "screens/inventory/item_categories_screen.h"
#include "screens/inventory/items_screen.h"
#include "screens/inventory/locations_screen.h"
#include "screens/inventory/maintenance_logs_screen.h"
#include "screens/inventory/stock_transfers_screen.h"
#include "screens/purchasing/purchases_screen.h"
#include "screens/purchasing/suppliers_screen.h"
#include "screens/settings/users_screen.h"
#include "services/auth_service.h"
#include "services/network_exchange.h"
#include "services/settings_cache.h"
#include "tst_frame.h"
#include "ui/messenger.h"
#include "widgets/dashboard_top_bar.h"
#include "widgets/sidebar.h"

using namespace frame_test;
using test_support::AppFixture;

namespace {

// Reads the stack itself and not the dashboard's state, so a test can compare the two and notice
// when they disagree.
QWidget* shownContent(DashboardScreen* dash) {
  return dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"))->currentWidget();
}

QString title(DashboardScreen* dash) { return dash->findChild<QLabel*>(QStringLiteral("topBarTitle"))->text(); }

// Asks whether the button would show if the dashboard did, so the answer doesn't depend on the
// window being on screen.
bool backShown(DashboardScreen* dash) {
  return dash->findChild<QAbstractButton*>(QStringLiteral("topBarBack"))->isVisibleTo(dash);
}

// The module indexes of the highlighted menu tiles.
QList<int> highlighted(const Sidebar* sidebar) {
  QList<int> out;
  for (SidebarTile* t : sidebar->menuTiles()) {
    // A tile without the property would read as 0, which is the index of home.
    if (t->isSelected()) out << t->property("moduleIndex").toInt();
  }
  return out;
}

QStringList labels(const QList<Sidebar::MenuItem>& items) {
  QStringList out;
  for (const auto& i : items) out << i.label;
  return out;
}

QStringList tileLabels(const Sidebar* sidebar) {
  QStringList out;
  for (SidebarTile* t : sidebar->menuTiles()) out << t->text();
  return out;
}

// In the order of the menu, not of the module indexes: Loader Income (11) stands before Locations
// (8). The lists are compared whole, so order counts. Settings and Logout are missing because they
// are buttons of their own and not menu tiles.
const QStringList kAllLabels = {
    "Dashboard", "Tillora", "Assets", "Customers", "Rentals", "Reports", "Partners", "Partner Payments",
    "Loader Income", "Locations", "Separation Calculator", "Savings Account", "Suppliers", "Purchases",
    "Profit Splits", "Stock Transfers", "Maintenance"};

// Counts the widgets made while no request is under way and while one is (the network thread has
// it).
class MadeWhile : public QObject {
public:
  // Requests of earlier work may still run: only those sent since count. (Nothing ends while the
  // page is made: a request ends on the event loop.)
  MadeWhile() : running_(network_exchange::running()) { qApp->installEventFilter(this); }
  ~MadeWhile() override { qApp->removeEventFilter(this); }
  int beforeRequest = 0;
  int afterRequest = 0;

protected:
  // Sees the events of the whole application, since the filter sits on qApp. ChildAdded is sent to
  // the parent at the moment a child is attached, so the count at that moment tells which side of
  // the request the child belongs to.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The test is on the parent, so a layout or other plain object added to a widget counts as
    // well, while a page made without a parent doesn't count itself.
    if (event->type() == QEvent::ChildAdded && watched->isWidgetType()) {
      (network_exchange::running() > running_ ? afterRequest : beforeRequest) += 1;
    }
    // The event goes on to its target, so the page is built just as it would be without the
    // counter.
    return false;
  }

private:
  // The number of requests under way when counting began. With 2 running at the start, a child
  // added while 2 run counts as before the request, and one added while 3 run as after it.
  int running_;
};

// Takes the list by value, so kAllLabels stays whole. Only exact matches are removed, and the rest
// keep their order.
QStringList without(QStringList list, const QStringList& gone) {
  for (const QString& g : gone) list.removeAll(g);
  return list;
}

// Chooses a module the way a person does: its tile when the menu has one, "Settings" for 99.
void choose(DashboardScreen* dash, int index) {
  if (index == 99) {
    QTest::mouseClick(dash->findChild<QAbstractButton*>(QStringLiteral("sidebarSettings")), Qt::LeftButton);
  } else if (auto* tile = dash->findChild<SidebarTile*>(QStringLiteral("sidebarTile_%1").arg(index))) {
    QTest::mouseClick(tile, Qt::LeftButton);
  } else {
    // Indexes without a tile, such as 50 and -1, go straight to the handler, as there is nothing
    // to click.
    dash->onDesktopSidebarTap(index);
  }
}

// The page a module shows inside the frame; modules without a page of their own yet show the
// coming-soon page.
QString modulePageName(int index) {
  switch (index) {
    case 1: return QStringLiteral("TilloraScreen");
    case 3: return QStringLiteral("CustomersScreen");
    case 4: return QStringLiteral("RentalsScreen");
    case 2: return QStringLiteral("ItemsScreen");
    case 6: return QStringLiteral("PartnersScreen");
    case 7: return QStringLiteral("PartnerPaymentsScreen");
    case 8: return QStringLiteral("LocationsScreen");
    case 12: return QStringLiteral("SuppliersScreen");
    case 13: return QStringLiteral("PurchasesScreen");
    case 15: return QStringLiteral("StockTransfersScreen");
    case 16: return QStringLiteral("MaintenanceLogsScreen");
    case 5: return QStringLiteral("ReportsScreen");
    case 9: return QStringLiteral("SeparationCalculatorScreen");
    case 10: return QStringLiteral("SavingsAccountScreen");
    case 11: return QStringLiteral("LoaderIncomesScreen");
    case 14: return QStringLiteral("DailyProfitSplitsScreen");
    case 99: return QStringLiteral("SettingsHubScreen");
    // Reached here by 50 and -1. Home (0) isn't looked up, because its row expects the home
    // content and no module page.
    default: return QStringLiteral("ComingSoonScreen");
  }
}

}  // namespace

void FrameTest::moduleTable_data() {
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("title");
  QTest::addColumn<bool>("page");  // a module page in place of the home content
  // The full list of lit tiles, so a row fails both when its tile stays dark and when a second one
  // is lit.
  QTest::addColumn<QList<int>>("highlight");

  QTest::newRow("0 home") << 0 << "Dashboard" << false << QList<int>{0};
  QTest::newRow("1 Tillora") << 1 << "Tillora" << true << QList<int>{1};
  QTest::newRow("2 Assets") << 2 << "Assets" << true << QList<int>{2};
  QTest::newRow("3 Customers") << 3 << "Customers" << true << QList<int>{3};
  QTest::newRow("4 Rentals") << 4 << "Rentals" << true << QList<int>{4};
  QTest::newRow("5 Reports") << 5 << "Reports" << true << QList<int>{5};
  QTest::newRow("6 Partners") << 6 << "Partners" << true << QList<int>{6};
  QTest::newRow("7 Partner Payments") << 7 << "Partner Payments" << true << QList<int>{7};
  QTest::newRow("8 Locations") << 8 << "Locations" << true << QList<int>{8};
  QTest::newRow("9 Separation Calculator") << 9 << "Separation Calculator" << true << QList<int>{9};
  QTest::newRow("10 Savings Account") << 10 << "Savings Account" << true << QList<int>{10};
  // Every module by its own name, the sidebar's label.
  QTest::newRow("11 Loader Income") << 11 << "Loader Income" << true << QList<int>{11};
  QTest::newRow("12 Suppliers") << 12 << "Suppliers" << true << QList<int>{12};
  QTest::newRow("13 Purchases") << 13 << "Purchases" << true << QList<int>{13};
  QTest::newRow("14 Profit Splits") << 14 << "Profit Splits" << true << QList<int>{14};
  QTest::newRow("15 Stock Transfers") << 15 << "Stock Transfers" << true << QList<int>{15};
  QTest::newRow("16 Maintenance") << 16 << "Maintenance" << true << QList<int>{16};
  QTest::newRow("99 Settings, no tile highlighted") << 99 << "Settings" << true << QList<int>{};
  // An unknown index is still selected and opens a page with "Back"; only the title falls back to
  // "Dashboard". That sets it apart from row 0, which has the same title but shows the home
  // content.
  QTest::newRow("50 not in the table") << 50 << "Dashboard" << true << QList<int>{};
  QTest::newRow("-1 not in the table") << -1 << "Dashboard" << true << QList<int>{};
}

// Checks one row of the table in both directions: choosing the module from home, then going home
// again with "Back".
void FrameTest::moduleTable() {
  // Comes before the dashboard is made: a signed-out dashboard asks nothing of the server, so the
  // wait for the settings load below would run out.
  signIn();
  QFETCH(int, index);
  QFETCH(QString, title);
  QFETCH(bool, page);
  QFETCH(QList<int>, highlight);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);

  choose(dash, index);
  // The leading :: is needed because the local variable fetched above hides the function of the
  // same name.
  QCOMPARE(::title(dash), title);
  QCOMPARE(dash->desktopPageTitle(), title);
  QCOMPARE(dash->state().selectedIndex, index);
  QCOMPARE(highlighted(dash->sidebar()), highlight);
  QCOMPARE(backShown(dash), page);
  QCOMPARE(app.navigator().depth(), 1);  // shown inside the frame, no page opened
  if (page) {
    // The state must hold a page and the stack must show that very object; the name then tells
    // that it is the right kind of page.
    QVERIFY(dash->state().currentScreen);
    QCOMPARE(shownContent(dash), dash->state().currentScreen.data());
    QCOMPARE(shownContent(dash)->objectName(), modulePageName(index));
    // Inside the frame a page has no back arrow of its own: the frame's "Back" leads home.
    if (auto* back = shownContent(dash)->findChild<QToolButton*>(QStringLiteral("appBarBack"))) {
      QVERIFY(!back->isVisibleTo(dash));
    }
  } else {
    // The cast gives both sides the same pointer type, which QCOMPARE requires.
    QCOMPARE(shownContent(dash), static_cast<QWidget*>(dash->home()));
  }

  // "Back" leads home with the title "Dashboard".
  if (page) {
    QTest::mouseClick(dash->findChild<QAbstractButton*>(QStringLiteral("topBarBack")), Qt::LeftButton);
    QCOMPARE(::title(dash), QStringLiteral("Dashboard"));
    QVERIFY(!dash->state().currentScreen);
    QCOMPARE(dash->state().selectedIndex, 0);
    QCOMPARE(shownContent(dash), static_cast<QWidget*>(dash->home()));
    QVERIFY(!backShown(dash));
    QCOMPARE(highlighted(dash->sidebar()), QList<int>{0});
  }
}

// Follows one page through the cases that decide its fate: same kind, other kind, same module
// chosen again, and home in between.
void FrameTest::sameKindOfPageIsKept() {
  signIn();
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);

  // A page of a kind, with the state a person gave it (a filter).
  auto* open = new QWidget();
  // A plain QWidget under the name of the rentals page. Its class says nothing about its kind, so
  // the frame has only the object name and the index 4 to go by.
  open->setObjectName(QStringLiteral("RentalsScreen"));
  open->setProperty("filter", QStringLiteral("open"));
  dash->showModulePage(4, open);
  QCOMPARE(shownContent(dash), open);

  // The same kind again (the module chosen again, with its table's arguments): the shown page
  // stays as it is and the new one is discarded.
  auto* again = new QWidget();
  again->setObjectName(QStringLiteral("RentalsScreen"));
  again->setProperty("filter", QStringLiteral("all"));
  // A QPointer turns null when its widget is destroyed, so the test can ask about the page without
  // touching freed memory.
  QPointer<QWidget> discarded(again);
  dash->showModulePage(4, again);
  QCOMPARE(shownContent(dash), open);
  QCOMPARE(open->property("filter").toString(), QStringLiteral("open"));
  // Checked without a wait: the page that isn't used is already deleted when showModulePage
  // returns. From that call on, the caller must not use the pointer it passed in.
  QVERIFY(!discarded);

  // Another kind replaces it; the old page goes with its state.
  QPointer<QWidget> old(open);
  choose(dash, 3);
  // Here the test waits, because the replaced page may be deleted later, from the event loop, and
  // not within the click.
  QVERIFY(QTest::qWaitFor([&] { return old.isNull(); }, test_support::ceilingMs()));
  QPointer<QWidget> customers = dash->state().currentScreen;
  QCOMPARE(customers->objectName(), modulePageName(3));
  // The module already shown, chosen again: the very same page.
  choose(dash, 3);
  QCOMPARE(dash->state().currentScreen.data(), customers.data());
  // Home, then the module again: a fresh page.
  choose(dash, 0);
  // Once the old page is known to be gone, the page found after the next choice can't be the same
  // one kept alive.
  QVERIFY(QTest::qWaitFor([&] { return customers.isNull(); }, test_support::ceilingMs()));
  choose(dash, 3);
  QVERIFY(dash->state().currentScreen);
  QCOMPARE(dash->state().currentScreen->objectName(), modulePageName(3));
}

// A chosen module page takes precedence over the loading and error views. These only stand in for
// the home content, so they come back when the page is left while their state still holds.
void FrameTest::modulePageShowsWhileLoadingOrFailed() {
  signIn();
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);

  // Set by hand after the real load has settled, so that the end of that load can't change the
  // flag in the middle of the test. The state is only data: redraw() brings it to the screen.
  dash->state().isLoading = true;
  dash->redraw();
  QCOMPARE(shownContent(dash)->objectName(), QStringLiteral("dashboardLoading"));
  choose(dash, 3);
  QCOMPARE(shownContent(dash), dash->state().currentScreen.data());
  choose(dash, 0);
  QCOMPARE(shownContent(dash)->objectName(), QStringLiteral("dashboardLoading"));

  dash->state().isLoading = false;
  dash->state().error = QStringLiteral("No Internet Connection");
  dash->redraw();
  QCOMPARE(shownContent(dash)->objectName(), QStringLiteral("dashboardError"));
  choose(dash, 4);
  QCOMPARE(shownContent(dash), dash->state().currentScreen.data());
  QTest::mouseClick(dash->findChild<QAbstractButton*>(QStringLiteral("topBarBack")), Qt::LeftButton);
  QCOMPARE(shownContent(dash)->objectName(), QStringLiteral("dashboardError"));

  // With neither loading nor an error left, the same redraw brings the home content back, although
  // no module was chosen in between.
  dash->state().error.reset();
  dash->redraw();
  QCOMPARE(shownContent(dash), static_cast<QWidget*>(dash->home()));
}

void FrameTest::sidebarVisibility_data() {
  QTest::addColumn<Json>("modules");  // the sidebar-modules reply
  QTest::addColumn<QStringList>("shown");

  // A module that the reply doesn't mention is shown, so an empty reply leaves the full menu.
  QTest::newRow("no module settings") << Json{{"groups", Json::array()}} << kAllLabels;
  QTest::newRow("reports hidden") << modulesReply({{"reports", {{"label", "Reports"}, {"show", false}}},
                                                   {"rentals", {{"label", "Rentals"}, {"show", true}}}})
                                  << without(kAllLabels, {"Reports"});
  // Shows which values count as yes: true, the number 1 and the text "true" do, the text "1"
  // doesn't. Assets, whose key is "items", is therefore hidden. Tillora is listed without a "show"
  // value and is hidden too, unlike a module that isn't listed at all.
  QTest::newRow("true, 1 and \"true\" show")
      << modulesReply({{"reports", {{"show", "true"}}}, {"partners", {{"show", 1}}}, {"tillora", Json::object()},
                       {"loader_income", {{"show", true}}}, {"items", {{"show", "1"}}}})
      << without(kAllLabels, {"Tillora", "Assets"});
  // Only "show" is taken from the reply: the entry still reads "Customers" and not "Clients".
  QTest::newRow("the menu keeps its own labels")
      << modulesReply({{"customers", {{"label", "Clients"}, {"show", true}}}}) << kAllLabels;
  // The outer "items" is the group's list of modules, the inner one the key of Assets. The first
  // group shows it and the second hides it, so it is gone.
  QTest::newRow("later group wins")
      << Json{{"groups", Json::array({Json{{"items", {{"items", {{"show", true}}}}}},
                                      Json{{"items", {{"items", {{"show", false}}}}}}})}}
      << without(kAllLabels, {"Assets"});
}

void FrameTest::sidebarVisibility() {
  signIn();
  QFETCH(Json, modules);
  QFETCH(QStringList, shown);
  // Replaces the reply scripted by init(), and has to come before loadAll(), which fetches it.
  scriptSettings(*server_, modules);
  api_test::run(SettingsCache::instance().loadAll());
  // Both forms must offer the same entries: collapsing changes how a tile looks and not which
  // tiles there are.
  for (const bool collapsed : {false, true}) {
    Sidebar sidebar(0, {}, collapsed, QStringLiteral("Sara"), {}, {});
    // The entries the sidebar has worked out are checked first, then the tiles really built from
    // them.
    QCOMPARE(labels(sidebar.visibleItems()), shown);
    QCOMPARE(tileLabels(&sidebar), shown);
    QVERIFY(sidebar.findChild<QAbstractButton*>(QStringLiteral("sidebarSettings")));
    QVERIFY(sidebar.findChild<QAbstractButton*>(QStringLiteral("sidebarLogout")));
  }
}

void FrameTest::sidebarWithNoModules() {
  signIn();
  Json items = Json::object();
  // The keys come from the menu itself, so a module added to it later is hidden here as well and
  // the menu stays empty.
  for (const auto& item : Sidebar::menu()) items[item.moduleKey.toStdString()] = Json{{"show", false}};
  scriptSettings(*server_, modulesReply(items));
  api_test::run(SettingsCache::instance().loadAll());

  // Both sidebars share these counters. One click on each button in each sidebar gives the 2
  // expected at the end.
  int settings = 0;
  int logouts = 0;
  Sidebar expanded(0, {}, false, QStringLiteral("Sara"), [&] { ++logouts; }, [&] { ++settings; });
  QVERIFY(expanded.menuTiles().isEmpty());
  auto* empty = expanded.findChild<QLabel*>(QStringLiteral("sidebarEmpty"));
  QVERIFY(empty);
  QCOMPARE(empty->text(), QStringLiteral("No modules enabled.\nGo to Settings to enable."));

  Sidebar collapsed(0, {}, true, QStringLiteral("Sara"), [&] { ++logouts; }, [&] { ++settings; });
  QVERIFY(collapsed.menuTiles().isEmpty());
  // The message belongs to the expanded form only; collapsed, the menu area is simply empty.
  QVERIFY(!collapsed.findChild<QLabel*>(QStringLiteral("sidebarEmpty")));

  // Settings and Logout must work without any module, since the message sends the person to
  // Settings to bring modules back.
  for (Sidebar* s : {&expanded, &collapsed}) {
    s->findChild<QAbstractButton*>(QStringLiteral("sidebarSettings"))->click();
    s->findChild<QAbstractButton*>(QStringLiteral("sidebarLogout"))->click();
  }
  QCOMPARE(settings, 2);
  QCOMPARE(logouts, 2);
  // Logout is a SidebarTile as well, yet menuTiles() was empty above: that list holds module tiles
  // only. Collapsed, the tool tip carries its name.
  auto* logout = collapsed.findChild<SidebarTile*>(QStringLiteral("sidebarLogout"));
  QVERIFY(logout->isDanger());
  QCOMPARE(logout->toolTip(), QStringLiteral("Logout"));
}

// The dashboard is never told to redraw in this test: its sidebar has to follow each change of the
// cache by itself.
void FrameTest::sidebarFollowsTheSettingsCache() {
  signIn();
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  QCOMPARE(tileLabels(dash->sidebar()), kAllLabels);
  choose(dash, 5);
  QCOMPARE(highlighted(dash->sidebar()), QList<int>{5});
  // Keeps hold of the page to prove below that the very same object is still shown, and not a new
  // one of the same kind.
  QPointer<QWidget> reports = dash->state().currentScreen;

  // The shop hides Reports while its page is shown: the entry goes, the page stays.
  scriptSettings(*server_, modulesReply({{"reports", {{"show", false}}}}));
  api_test::run(SettingsCache::instance().loadAll());
  QCOMPARE(tileLabels(dash->sidebar()), without(kAllLabels, {"Reports"}));
  QCOMPARE(dash->state().currentScreen.data(), reports.data());
  QCOMPARE(shownContent(dash), reports.data());
  // The selected module has no tile left to light, and the highlight doesn't move to another one.
  QVERIFY(highlighted(dash->sidebar()).isEmpty());

  // Cleared (sign-out): every entry again.
  SettingsCache::instance().clear();
  // Compared right after clear() without a wait, so the sidebar must be rebuilt within that call.
  QCOMPARE(tileLabels(dash->sidebar()), kAllLabels);
}

void FrameTest::sidebarExpandsAndCollapses() {
  api_test::run(AuthService::saveSession(QStringLiteral("tok-1"), user()));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  // The host is the part whose width is animated. The sidebar inside it changes its form at once,
  // so the two are checked separately.
  QWidget* host = dash->findChild<QWidget*>(QStringLiteral("sidebarHost"));
  auto* menu = dash->findChild<QToolButton*>(QStringLiteral("topBarMenu"));

  // Opens collapsed: icons only, 72 pixels, no name.
  QCOMPARE(host->width(), 72);
  QVERIFY(dash->sidebar()->isCollapsed());
  QCOMPARE(dash->sidebar()->menuTiles().first()->kind(), SidebarTile::Kind::Icon);
  QVERIFY(dash->sidebar()->userNameLines().isEmpty());
  QCOMPARE(dash->sidebar()->menuTiles().first()->toolTip(), QStringLiteral("Dashboard"));

  // One click has to reach three places: the dashboard's state, the top bar's view of it and the
  // sidebar's form.
  QTest::mouseClick(menu, Qt::LeftButton);
  QVERIFY(dash->state().sidebarExpanded);
  QVERIFY(dash->topBar()->view().sidebarExpanded);
  QVERIFY(!dash->sidebar()->isCollapsed());  // the form changes at once ...
  QCOMPARE(dash->sidebar()->menuTiles().first()->kind(), SidebarTile::Kind::Menu);
  // Must stay ahead of any wait, or the animation could be over and the width already 260.
  QVERIFY(host->width() < 260);  // ... the width follows over 220 ms
  QVERIFY(QTest::qWaitFor([&] { return host->width() == 260; }, test_support::ceilingMs()));
  // The sidebar has to fill its host at the end and not keep its narrow width.
  QCOMPARE(dash->sidebar()->width(), 260);
  QCOMPARE(dash->sidebar()->userNameLines(), QStringList{QStringLiteral("Sara Khan")});

  QTest::mouseClick(menu, Qt::LeftButton);
  QVERIFY(!dash->state().sidebarExpanded);
  QVERIFY(dash->sidebar()->isCollapsed());
  // The same on the way back: the form is collapsed already while the width is still shrinking
  // towards 72.
  QVERIFY(host->width() > 72);
  QVERIFY(QTest::qWaitFor([&] { return host->width() == 72; }, test_support::ceilingMs()));
}

void FrameTest::sidebarNameIsCutAfterTwoLines() {
  const QString longName = QStringLiteral("Muhammad Abdul Rehman Qureshi Equipment and Scaffolding Rentals of Lahore");
  Sidebar sidebar(0, {}, false, longName, {}, {});
  // Where the name breaks depends on the width, so the sidebar gets its expanded width and is
  // shown before its lines are read.
  sidebar.resize(260, 800);
  sidebar.show();
  QVERIFY(QTest::qWaitForWindowExposed(&sidebar, test_support::ceilingMs()));
  const QStringList lines = sidebar.userNameLines();
  QCOMPARE(lines.size(), 2);
  // U+2026 is the ellipsis, a single character and not three dots.
  QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
  // The first line is an unchanged start of the name; the cut falls on the last line only.
  QVERIFY(longName.startsWith(lines.first()));
  // The label keeps the full name. Only the lines made from it are cut, so nothing is lost when
  // they are worked out again.
  QCOMPARE(sidebar.findChild<QLabel*>(QStringLiteral("sidebarUserName"))->text(), longName);

  // The same sidebar takes new values: a short name gives one line without an ellipsis, and the
  // collapsed form gives none.
  sidebar.setParameters(0, false, QStringLiteral("Sara"));
  QCOMPARE(sidebar.userNameLines(), QStringList{QStringLiteral("Sara")});
  sidebar.setParameters(0, true, QStringLiteral("Sara"));
  QVERIFY(sidebar.userNameLines().isEmpty());
}

void FrameTest::topBarBadgeAndAvatar_data() {
  QTest::addColumn<int>("dueCount");
  QTest::addColumn<QString>("badge");  // empty: no badge
  QTest::addColumn<QString>("userName");
  QTest::addColumn<QString>("letter");
  // An empty name has no first character, so the avatar falls back to the fixed letter "R".
  QTest::newRow("none due, empty name") << 0 << QString() << QString() << QStringLiteral("R");
  QTest::newRow("one") << 1 << QStringLiteral("1") << QStringLiteral("sara") << QStringLiteral("S");
  QTest::newRow("99") << 99 << QStringLiteral("99") << QStringLiteral("Ömer") << QStringLiteral("Ö");
  // The badge shows the exact number up to 99; from 100 on it stays at "99+".
  QTest::newRow("100") << 100 << QStringLiteral("99+") << QStringLiteral("kestrelle") << QStringLiteral("K");
  // The first character is taken as it is, without trimming: " x" gives a space and not "X".
  QTest::newRow("1500") << 1500 << QStringLiteral("99+") << QStringLiteral(" x") << QStringLiteral(" ");
}

void FrameTest::topBarBadgeAndAvatar() {
  QFETCH(int, dueCount);
  QFETCH(QString, badge);
  QFETCH(QString, userName);
  QFETCH(QString, letter);
  // Signed out: the user is not known, and nothing is asked of the server.
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  // The wait gives a late request time to appear; without it the empty list below would prove
  // little.
  QVERIFY(test_support::waitForQuiet());
  QVERIFY(server_->requests().isEmpty());
  // The product name until the user is known.
  QCOMPARE(dash->topBar()->view().userName, QStringLiteral("Kestrelle"));

  // Written straight into the state, so each row tests the drawing alone and needs no replies.
  dash->state().dueCount = dueCount;
  dash->state().userName = userName;
  dash->redraw();
  auto* label = dash->findChild<QLabel*>(QStringLiteral("topBarBadge"));
  QCOMPARE(label->isVisibleTo(dash), !badge.isEmpty());
  // With nothing due the label is emptied as well as hidden, so no earlier number stays in it.
  QCOMPARE(label->text(), badge);
  // The two rules are also called directly. If a row fails, this tells a wrong rule from a top bar
  // that doesn't apply it.
  QCOMPARE(DashboardTopBar::badgeText(dueCount), badge);
  QCOMPARE(DashboardTopBar::avatarLetter(userName), letter);
  QCOMPARE(dash->findChild<QWidget*>(QStringLiteral("topBarAvatar"))->accessibleName(), userName);
}

void FrameTest::refreshButtonRunsOneRefresh() {
  // Signed in, with a server that answers the dashboard's load.
  api_test::run(AuthService::saveSession(QStringLiteral("tok-1"), user()));
  server_->setReply("GET", "/api/dashboard-summary", test_support::Reply::json(200, Json{{"open_rentals", 1}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  auto* refresh = dash->findChild<QToolButton*>(QStringLiteral("topBarRefresh"));
  QCOMPARE(refresh->toolTip(), QStringLiteral("Refresh (F5)"));
  // Read once the first load has settled, so that only loads started by this test make a
  // difference.
  const int before = dash->loadsStarted();

  // While a refresh runs the button is disabled and a second refresh does nothing.
  dash->state().isRefreshing = true;
  dash->redraw();
  QVERIFY(!refresh->isEnabled());
  // Calls the refresh directly, past the disabled button, because it must refuse a second run by
  // itself. The unchanged count shows that no load was started.
  api_test::run(dash->refreshDashboard());
  QCOMPARE(dash->loadsStarted(), before);
  // Has to be undone before the click below, which a disabled button would ignore.
  dash->state().isRefreshing = false;
  dash->redraw();

  QTest::mouseClick(refresh, Qt::LeftButton);
  // The message marks the end of a successful refresh, so the count and the button are checked
  // only after it.
  QVERIFY(QTest::qWaitFor([&] { return app.messenger().currentText() == QStringLiteral("\u2713 Dashboard refreshed"); }, test_support::ceilingMs()));
  QCOMPARE(dash->loadsStarted(), before + 1);
  QVERIFY(!dash->state().isRefreshing);
  QVERIFY(refresh->isEnabled());
}

// Saves two pictures and compares them with nothing; the test fails only when a state to be
// pictured isn't reached.
void FrameTest::frameScreenshots() {
  api_test::run(AuthService::saveSession(QStringLiteral("tok-1"), user()));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  dash->state().dueCount = 4;
  dash->redraw();
  // Until the user is known the top bar carries the product name, so a picture taken earlier would
  // show the wrong avatar.
  QVERIFY(QTest::qWaitFor([&] { return dash->state().userName == QStringLiteral("Sara Khan"); }, test_support::ceilingMs()));
  test_support::saveScreenshot(&app.root(), QStringLiteral("frame_collapsed"));

  QTest::mouseClick(dash->findChild<QToolButton*>(QStringLiteral("topBarMenu")), Qt::LeftButton);
  QWidget* host = dash->findChild<QWidget*>(QStringLiteral("sidebarHost"));
  // Waits for the end of the animation; otherwise the picture would catch the sidebar at some
  // width in between.
  QVERIFY(QTest::qWaitFor([&] { return host->width() == 260; }, test_support::ceilingMs()));
  choose(dash, 4);
  test_support::saveScreenshot(&app.root(), QStringLiteral("frame_expanded_rentals"));
}

// A list page sends its request before it builds its widgets: the reply is on its way while the
// page is made and painted.
void FrameTest::aListPageSendsItsRequestFirst_data() {
  // Each row holds a function and not a page. Qt Test fills the table before init() runs for a
  // row, so a page made here would be built without the server and the session.
  QTest::addColumn<std::function<QWidget*()>>("make");
  QTest::newRow("assets") << std::function<QWidget*()>([] { return new ItemsScreen(QString()); });
  QTest::newRow("suppliers") << std::function<QWidget*()>([] { return new SuppliersScreen(); });
  QTest::newRow("purchases") << std::function<QWidget*()>([] { return new PurchasesScreen(); });
  QTest::newRow("partners") << std::function<QWidget*()>([] { return new PartnersScreen(); });
  QTest::newRow("capital ledger") << std::function<QWidget*()>([] { return new CapitalTransactionsScreen(1, QStringLiteral("Ali")); });
  QTest::newRow("partner payments") << std::function<QWidget*()>([] { return new PartnerPaymentsScreen(); });
  QTest::newRow("locations") << std::function<QWidget*()>([] { return new LocationsScreen(); });
  QTest::newRow("item categories") << std::function<QWidget*()>([] { return new ItemCategoriesScreen(); });
  QTest::newRow("maintenance") << std::function<QWidget*()>([] { return new MaintenanceLogsScreen(); });
  QTest::newRow("stock transfers") << std::function<QWidget*()>([] { return new StockTransfersScreen(); });
  QTest::newRow("team members") << std::function<QWidget*()>([] { return new UsersScreen(); });
  QTest::newRow("loader income") << std::function<QWidget*()>([] { return new LoaderIncomesScreen(); });
  QTest::newRow("savings account") << std::function<QWidget*()>([] { return new SavingsAccountScreen(); });
  QTest::newRow("profit splits") << std::function<QWidget*()>([] { return new DailyProfitSplitsScreen(); });
}

void FrameTest::aListPageSendsItsRequestFirst() {
  QFETCH(std::function<QWidget*()>, make);
  signIn();
  // Tells a failed sign-in apart from a page that sends too late: both could otherwise end in the
  // same failure below.
  QVERIFY(AuthService::hasToken());
  // Requests still running from earlier work are the baseline, so only a rise above this number
  // counts as the page's own request.
  const int earlier = network_exchange::running();
  std::unique_ptr<QWidget> page;
  int before = 0;
  int after = 0;
  {
    // Lives only for this block, so its filter is off the application again before the checks. The
    // counts are copied out for that reason.
    const MadeWhile made;
    page.reset(make());
    // The two counts are compared strictly: 5 before and 40 after would pass, 20 and 20 would not.
    before = made.beforeRequest;
    after = made.afterRequest;
  }
  // Without this check a page that sends nothing would fail only on the counts, with a less
  // telling message. No event loop has run since the page was made, so its request can't have
  // ended yet.
  QVERIFY(network_exchange::running() > earlier);
  // Only the page's frame (its body's states) comes first; its header, list and buttons follow.
  QVERIFY2(after > before, qPrintable(QStringLiteral("%1 widgets made before the request, %2 after").arg(before).arg(after)));
  // The page goes while its request may still be running; cleanup() waits for that traffic before
  // it deletes the server.
  page.reset();
}
