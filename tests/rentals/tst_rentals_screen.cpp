// The rentals list against the stateful fake shop: its loading rules, the filters as a person
// uses them, the six row actions end to end, where returns and deletions go, and what assistive
// technology reads.
#include <QAccessible>
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTest>

#include "core/app_config.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/spawn.h"
#include "platform/share_facility.h"
#include "rentals/rentals_fixture.h"
#include "repositories/rentals_repository.h"
#include "core/app_error.h"
#include "screens/rentals/rental_actions.h"
#include "screens/rentals/rental_detail_screen.h"
#include "screens/rentals/rentals_screen.h"
#include "screens/rentals/rentals_table.h"
#include "services/rental_list.h"
#include "services/sync_manager.h"
#include "services/api_service.h"
#include "screens/rentals/return_rental_dialog.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "ui/state_views.h"

using namespace rentals_test;
using rentals_rows::RowAction;
using test_support::AppFixture;

namespace {

// A rental made as the rental form makes it: one line of the case's item.
Json formRental(const ShopCase& c, const QString& name, const QString& start, long long quantity = 1, double advance = 300) {
  // The line costs quantity × 500 per billing day and the advance is paid at the start, so later
  // balances follow from these defaults: 4 days of one item come to 2,000, less 300, leaving 1,700
  // due.
  return createRentalAsTheForm(Json::array({formLine(c.itemId, quantity, 1, 500.0)}), advance, name, start);
}

}  // namespace

// Named, not anonymous: the tests' lambdas capture it, and a lambda in a member function of the
// test class has linkage, so what it holds must have linkage too.
namespace rentals_screen_test {

// The list shown as the first page, once its first load (with the sync pass) has ended.
struct ListPage {
  // Members are built in the order of their declaration, whatever this list says: the screen
  // first, then the spy that listens to it, then the fixture that shows it. Moving app above loads
  // would let a fast first load end unheard, and waitLoaded would then time out.
  explicit ListPage(const screens::RentalsScreenArgs& args = {})
      : screen(new RentalsScreen(args)), loads(screen, &RentalsScreen::loadFinished), app(screen) {}
  // The count covers every load since the page was made, not since the last call: 1 is the opening
  // load and 2 the first reload. It returns at once when that many have already ended, and false
  // when the ceiling passes first.
  bool waitLoaded(int count = 1) { return QTest::qWaitFor([this, count] { return loads.size() >= count; }, test_support::ceilingMs()); }
  // A raw pointer that ListPage never deletes. It is declared first because both the spy and the
  // fixture are built from it.
  RentalsScreen* screen;
  // Listening before the page is shown: a quick load (a refused connection) may end while it is.
  QSignalSpy loads;
  AppFixture app;
  rentals_table::RentalsTableView* table() const { return screen->table(); }
  // Gives the position among the rows now shown, so a rental that the filters hide yields -1 just
  // like an unknown one. Tests use this to check both that a rental is listed and where it stands.
  int rowOf(long long id) const {
    for (int i = 0; i < screen->listModel()->rowCount(); ++i) {
      if (json_read::readId(screen->rentalAt(i), "id") == id) return i;
    }
    return -1;
  }
  // Clicks the painted action button of a row.
  bool click(long long id, RowAction action) {
    // False means that the rental is not listed or that its row does not offer the action. Callers
    // wrap the call in QVERIFY so that a missing button fails there and not later, while waiting
    // for a dialog.
    const int row = rowOf(id);
    if (row < 0) return false;
    // Scroll before asking for the rectangle: actionRect is used as viewport coordinates below,
    // and those shift when the table scrolls.
    table()->scrollTo(screen->listModel()->index(row, 0));
    const QRect rect = table()->actionRect(row, action);
    if (rect.isEmpty()) return false;
    // The buttons are painted and are not widgets, so the click has to go to the viewport at the
    // middle of the painted button.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
  }
  // The label has no singular form, so one row reads "1 rentals".
  QString countText() const { return part<QLabel>(screen, "rentalsCount")->text(); }
};

}  // namespace rentals_screen_test

using rentals_screen_test::ListPage;

namespace {

// The operations of the shop's sync pushes.
QList<Json> pushedOperations() {
  // Joins the operations of all recorded pushes into one flat list, in the order they were sent.
  // An empty result therefore means that nothing went through the queue since the requests were
  // last cleared.
  QList<Json> out;
  for (const auto& r : requestsTo("/sync/push")) {
    // Named so that it outlives the loop over its operations. Before C++23 a temporary passed to
    // member inside the range expression would be destroyed before the first pass of the loop.
    const Json body = r.json();
    for (const Json& op : json_read::member(body, "operations")) out << op;
  }
  return out;
}

// Reads the fake shop's own record, not the screen's row or the local store, so a check on it
// proves that the change really reached the server.
Json storedRental(const ShopCase& c, long long id) { return shopFixture().shop.record(c.tenant(), "rentals", id); }

// Keeps a local copy of the rental in the store, as a sync pull would.
void keepLocalCopy(const ShopCase& c, const Json& rental) {
  // Stored under the case's tenant, and run to its end before returning, so an action started next
  // already finds the copy.
  run(LocalDatabaseService::instance().replaceAll(QStringLiteral("rentals"), Json::array({rental}), c.tenant()));
}

}  // namespace

// Each slot is a test run by Qt Test, and a slot ending in _data supplies the rows for the slot of
// the same name. The page tests make their own shop case, but the server, the connectivity switch,
// the shared rental list and the share recorder are common to all of them, so a test that bends
// one of these must have it put back.
class RentalsScreenTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls this after every test function and every data row, failed ones included. It
  // undoes the dead server address and the offline switch, which would otherwise leak into the
  // next test.
  void cleanup() {
    app_config::setApiBaseUrl(shopFixture().server.baseUrl());
    store_test::connectivity().setOnline(true);
  }

  // ---- Loading ---------------------------------------------------------------------------

  void offlineWithTheServerDownShowsAnEmptyList() {
    // The shop case is made while the server can still be reached; only then are the connection
    // and the address taken away.
    newShopCase();
    // Both switches are set before the page exists, because its first load starts as soon as it is
    // shown.
    store_test::connectivity().setOnline(false);
    // Nothing listens on this port, so the connection is refused at once and the test need not
    // wait for a timeout.
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    ListPage page;
    QVERIFY(page.waitLoaded());
    QVERIFY(!page.screen->isLoading());
    // Offline, a server that cannot be reached is not an error: the person sees the empty view
    // with a count of 0. The next test has the same dead address but is online, and there the
    // failure is shown.
    QVERIFY(!page.screen->error());
    QCOMPARE(page.countText(), QStringLiteral("0 rentals"));
    QVERIFY(part<QWidget>(page.screen, "rentalsEmpty")->isVisible());
  }

  void onlineWithTheServerDownShowsTheError() {
    newShopCase();
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    ListPage page;
    QVERIFY(page.waitLoaded());
    // The text is checked twice, here as the screen's state and below as what the label shows, so
    // a label that is not updated is caught too.
    QCOMPARE(*page.screen->error(), QStringLiteral("Error: No Internet Connection"));
    QVERIFY(part<QLabel>(page.screen, "rentalsError")->isVisible());
    QCOMPARE(part<QLabel>(page.screen, "rentalsError")->text(), QStringLiteral("Error: No Internet Connection"));
  }

  // The first load fills one row from the working server and the second meets a refused
  // connection. An error view in place of the table would take away rows the person can still use.
  void rowsHeldStayWhenAReloadFails() {
    const ShopCase c = newShopCase();
    formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    ListPage page;
    QVERIFY(page.waitLoaded());
    QCOMPARE(page.screen->listModel()->rowCount(), 1);
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    // Only starts the load. Its end is seen through loadFinished, which is emitted for a failed
    // load as well, so waitLoaded(2) below proves that the failure has already happened when the
    // rows are checked.
    spawn(page.screen->loadRentals());
    QVERIFY(page.waitLoaded(2));
    QVERIFY(!page.screen->error());
    QCOMPARE(page.screen->listModel()->rowCount(), 1);
    QVERIFY(page.table()->isVisible());
  }

  // A page that opens while the shared list holds this session's rentals shows those at once, and
  // reads the list again after the sync pass only when the server may hold a newer one: a write
  // sent since the list was read, or a pass that pulled a record the list carries or failed. A
  // record of another kind that others changed (a partner) leaves the list as it was. A reload (as
  // after an action) reads it first, and again only on a change.
  void readsTheListAgainOnlyAfterAChange_data() {
    QTest::addColumn<QString>("change");
    // How many times opening the page requests the list. 0 means that it was served wholly from
    // the shared list already held.
    QTest::addColumn<int>("readsOpening");
    QTest::newRow("nothing changed") << QStringLiteral("none") << 0;
    QTest::newRow("a write sent") << QStringLiteral("write") << 1;
    QTest::newRow("a rental changed by others") << QStringLiteral("others") << 1;
    QTest::newRow("a partner changed by others") << QStringLiteral("partner") << 0;
    QTest::newRow("a sync pass that fails") << QStringLiteral("pass fails") << 1;
  }
  // The first half counts the reads made while the page opens after one change. The second half
  // reloads with nothing new and expects exactly one read in every case.
  void readsTheListAgainOnlyAfterAChange() {
    QFETCH(QString, change);
    QFETCH(int, readsOpening);
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    // The shop's first pass pulls every record; the list read after it is what the server holds.
    QVERIFY(run(SyncManager::instance().syncNow()));
    // Must come after the sync pass. Read before it, the list would be older than the records the
    // pass pulls, and even the "none" case would read again.
    run(RentalList::instance().reload());
    // A location is no rental, yet the expected count is 1: a write sent by this app is enough to
    // make the held list doubtful, whatever its kind.
    if (change == u"write") run(ApiService::createLocation(QStringLiteral("Yard"), QString(), true));
    // Changed inside the shop and not through the app, so the app can learn of it only from the
    // sync pass that runs when the page opens.
    if (change == u"others") shopFixture().shop.update(c.tenant(), "rentals", idOf(rental), Json{{"notes", "seen"}});
    if (change == u"partner") {
      shopFixture().shop.insert(c.tenant(), "partners", Json{{"name", "Bilal"}, {"share_percentage", 50}});
    }
    // The shop serves as before (at the end too, however the test ends).
    const auto serveAgain = [] { shopFixture().shop.install(shopFixture().server); };
    // QVERIFY and QCOMPARE leave the function when they fail, so a plain call at the end would be
    // skipped and the failing handler would stay in place for later tests.
    const auto restoreShop = qScopeGuard(serveAgain);
    if (change == u"pass fails") {
      // A pull that fails may have missed what others changed.
      shopFixture().server.setHandler([](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
        // Only the pull fails; every other path still reaches the shop. The rentals can therefore
        // be read, and the extra read comes from the failed pass alone.
        if (r.path() == "/api/sync/pull") return test_support::Reply::json(500, QByteArray("{}"));
        return shopFixture().shop.handle(r);
      });
    }

    // The setup has already sent requests of its own, such as the reload above, so only the
    // difference from this count belongs to the page.
    const qsizetype before = requestsTo("/rentals").size();
    ListPage page;
    QVERIFY(page.waitLoaded());
    QCOMPARE(requestsTo("/rentals").size() - before, readsOpening);
    // Holds in the cases with 0 reads too: the row then comes from the shared list.
    QCOMPARE(page.rowOf(idOf(rental)), 0);

    // Called now as well as by the guard, so that in the "pass fails" case the reload below meets
    // a sync pass that works. Calling it twice does no harm, as it only installs the shop again.
    serveAgain();
    const qsizetype opened = requestsTo("/rentals").size();
    spawn(page.screen->loadRentals());
    QVERIFY(page.waitLoaded(2));
    // The reload always reads first. The pass after it brings nothing newer, so there is no second
    // read.
    QCOMPARE(requestsTo("/rentals").size() - opened, 1);
    QCOMPARE(page.rowOf(idOf(rental)), 0);
  }

  // A load that reads the list again shows each list it reads once, built once: the list's
  // announcement of a new read and the load that read it both ask for its rows.
  void rowsOfEachListReadAreBuiltOnce() {
    // Compares two counters over each reload: how far the shared list's generation moved and how
    // many row builds the screen started. Two askers for the same generation must share one build,
    // so the two differences have to match.
    const ShopCase c = newShopCase();
    formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    formRental(c, QStringLiteral("Sana Iqbal"), QStringLiteral("2026-03-06"));
    ListPage page;
    QVERIFY(page.waitLoaded());
    // The loop value is also the count for waitLoaded: the opening load was 1, so the reloads end
    // as 2 and 3.
    for (int load = 2; load <= 3; ++load) {
      const quint64 generation = RentalList::instance().generation();
      const int builds = page.screen->rows().buildsStarted();
      spawn(page.screen->loadRentals());
      QVERIFY(page.waitLoaded(load));
      // A needless second build could start just after loadFinished; waiting for quiet brings it
      // into the count.
      QVERIFY(test_support::waitForQuiet());
      const int reads = int(RentalList::instance().generation() - generation);
      // Without this, a reload that read nothing would pass the next check as 0 builds for 0
      // reads.
      QVERIFY(reads >= 1);
      QCOMPARE(page.screen->rows().buildsStarted() - builds, reads);
      QCOMPARE(page.screen->listModel()->rowCount(), 2);
    }
  }

  // ---- Filters ---------------------------------------------------------------------------

  void filtersNarrowTheTable() {
    // The rentals' times carry no zone, and the date filters work by calendar day, so the zone and
    // the present moment are pinned. The result then does not depend on the machine running the
    // test.
    TzGuard tz("Asia/Karachi");
    ClockGuard clock(QDateTime(QDate(2026, 3, 12), QTime(11, 0)));
    const ShopCase c = newShopCase();
    // Three rentals that tell the filters apart: Ali started on the 5th and is open, Sana started
    // on the 10th and came back on the 11th, Zain started on the 11th and is open.
    const Json ali = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05 10:00:00"), 2);
    const Json sana = formRental(c, QStringLiteral("Sana Malik"), QStringLiteral("2026-03-10 09:00:00"));
    const Json zain = formRental(c, QStringLiteral("Zain"), QStringLiteral("2026-03-11 12:00:00"));
    // Done in the shop before the page opens, so the first load already sees it. Two manual days
    // at 500 less the advance of 300 leave 700, which this payment settles.
    shopFixture().shop.returnRental(c.tenant(), idOf(sana),
                                    parse(R"({"return_datetime":"2026-03-11 10:00:00","manual_billing_days":2,"payment_received":700.0,"payment_method":"cash"})"));
    ListPage page;
    QVERIFY(page.waitLoaded());
    QCOMPARE(page.countText(), QStringLiteral("3 rentals"));
    // Chips.
    QVERIFY(part<QAbstractButton>(page.screen, "chip_all")->isChecked());
    // The status chips exclude one another: choosing this one unchecks "all", as verified below.
    QTest::mouseClick(part<QAbstractButton>(page.screen, "chip_returned"), Qt::LeftButton);
    QCOMPARE(page.countText(), QStringLiteral("1 rentals"));
    QCOMPARE(page.rowOf(idOf(sana)), 0);
    QVERIFY(!part<QAbstractButton>(page.screen, "chip_all")->isChecked());
    QTest::mouseClick(part<QAbstractButton>(page.screen, "chip_open"), Qt::LeftButton);
    QCOMPARE(page.countText(), QStringLiteral("2 rentals"));
    // Search, on every keystroke.
    QTest::keyClicks(part<QLineEdit>(page.screen, "rentalsSearch"), QStringLiteral("ALI"));
    // The search ignores case and works together with the chip. "ALI" is also found inside
    // "Malik", but that rental is returned and the "open" chip is still on, so only Ali Khan is
    // left.
    QCOMPARE(page.countText(), QStringLiteral("1 rentals"));
    QCOMPARE(page.rowOf(idOf(ali)), 0);
    // The keys are added to what is there, so the field now holds "ALIxyz", which matches nobody.
    QTest::keyClicks(part<QLineEdit>(page.screen, "rentalsSearch"), QStringLiteral("xyz"));
    QCOMPARE(page.countText(), QStringLiteral("0 rentals"));
    QVERIFY(part<ui::EmptyView>(page.screen, "rentalsEmpty")->isVisible());
    QCOMPARE(part<ui::EmptyView>(page.screen, "rentalsEmpty")->title(), QStringLiteral("No rentals found"));
    // Both filters are reset before the date part, so that the counts below depend on the dates
    // alone.
    part<QLineEdit>(page.screen, "rentalsSearch")->clear();
    QTest::mouseClick(part<QAbstractButton>(page.screen, "chip_all"), Qt::LeftButton);
    QCOMPARE(page.countText(), QStringLiteral("3 rentals"));

    // Dates: pick 10 March as "To", then 11 March as "From": the "To" follows.
    QTest::mouseClick(part<QAbstractButton>(page.screen, "rentalsToDate"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("date_picker"));
    // Sets the calendar directly instead of clicking a day cell, whose place depends on the month
    // shown. The choice takes effect only through the OK button.
    part<QCalendarWidget>(page.app.top()->content(), "pickerCalendar")->setSelectedDate(QDate(2026, 3, 10));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "pickerOk"), Qt::LeftButton);
    // Polled, because the picker's answer comes back to the screen some time after the click. Once
    // the button shows the date, the count can be read without waiting.
    QTRY_COMPARE(part<QAbstractButton>(page.screen, "rentalsToDate")->text(), QStringLiteral("10/03/26"));
    QCOMPARE(page.countText(), QStringLiteral("2 rentals"));  // started on the 5th and the 10th
    QTest::mouseClick(part<QAbstractButton>(page.screen, "rentalsFromDate"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("date_picker"));
    part<QCalendarWidget>(page.app.top()->content(), "pickerCalendar")->setSelectedDate(QDate(2026, 3, 11));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "pickerOk"), Qt::LeftButton);
    QTRY_COMPARE(part<QAbstractButton>(page.screen, "rentalsFromDate")->text(), QStringLiteral("11/03/26"));
    // A "From" of the 11th would lie after the "To" of the 10th and leave an empty range, so the
    // "To" is moved up to the same day.
    QCOMPARE(part<QAbstractButton>(page.screen, "rentalsToDate")->text(), QStringLiteral("11/03/26"));
    // Both bounds include their day. Sana came back on the 11th but started on the 10th, so she is
    // left out: unless told otherwise, the range goes by the start date.
    QCOMPARE(page.countText(), QStringLiteral("1 rentals"));
    QCOMPARE(page.rowOf(idOf(zain)), 0);
    // A cancelled picker changes nothing; the close marks clear the bounds.
    QTest::mouseClick(part<QAbstractButton>(page.screen, "rentalsFromDate"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("date_picker"));
    // Closes the picker without an answer, unlike the OK button above.
    page.app.navigator().dismissTop();
    test_support::settle();  // the picker's empty answer has come back
    QCOMPARE(part<QAbstractButton>(page.screen, "rentalsFromDate")->text(), QStringLiteral("11/03/26"));
    QTest::mouseClick(part<QAbstractButton>(page.screen, "rentalsFromDateClear"), Qt::LeftButton);
    // A cleared bound shows its label again in place of a date. The "To" of the 11th still stands,
    // and all three rentals started by then.
    QCOMPARE(part<QAbstractButton>(page.screen, "rentalsFromDate")->text(), QStringLiteral("From"));
    QCOMPARE(page.countText(), QStringLiteral("3 rentals"));  // up to the 11th
    test_support::saveScreenshot(&page.app.root(), QStringLiteral("rentals_list"));
    QTest::mouseClick(part<QAbstractButton>(page.screen, "rentalsToDateClear"), Qt::LeftButton);
    QVERIFY(!page.screen->filter().to);
  }

  // Opens the list with its filters given as arguments. One rental started on the 5th and came
  // back on the 11th; the other started on the 11th and is still out. By start date, "returned" on
  // the 11th would match nothing, so the one row found proves that the return date was used.
  void returnsTodayCardOpensReturnedByReturnDate() {
    TzGuard tz("Asia/Karachi");
    const ShopCase c = newShopCase();
    const Json back = formRental(c, QStringLiteral("Ali"), QStringLiteral("2026-03-05 10:00:00"));
    formRental(c, QStringLiteral("Sana"), QStringLiteral("2026-03-11 10:00:00"));
    shopFixture().shop.returnRental(c.tenant(), idOf(back), parse(R"({"return_datetime":"2026-03-11 16:00:00"})"));
    screens::RentalsScreenArgs args;
    // The arguments must also set the chip, so that the person sees which filter is on; the last
    // check reads it.
    args.initialStatus = QStringLiteral("returned");
    args.fromDate = QDate(2026, 3, 11);
    args.toDate = QDate(2026, 3, 11);
    args.filterByReturnDate = true;
    ListPage page(args);
    QVERIFY(page.waitLoaded());
    QCOMPARE(page.countText(), QStringLiteral("1 rentals"));
    QCOMPARE(page.rowOf(idOf(back)), 0);
    QVERIFY(part<QAbstractButton>(page.screen, "chip_returned")->isChecked());
  }

  // ---- Actions, end to end ---------------------------------------------------------------

  // Online and signed in, the first load's sync pass keeps a local copy of every rental; the
  // return of a rental the server knows still goes to the server at once (nothing queued), and
  // the reload shows it returned.
  void returnThroughTheListGoesToTheServer() {
    TzGuard tz("Asia/Karachi");
    // From 5 March 10:00 to 8 March 19:00 is 3 days and 9 hours, which is billed as 4 days: 4 ×
    // 500 − 300 = 1,700. Moving either time can change the amounts and the request body checked
    // below.
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), QTime(19, 0)));
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05 10:00:00"));
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QVERIFY(page.click(idOf(rental), RowAction::Return));
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("return_rental_dialog"));
    QWidget* dialog = page.app.top()->content();
    // Polled, since the dialog fills in the due amount after it has opened.
    QTRY_COMPARE(part<QLabel>(dialog, "currentDueValue")->text(), QStringLiteral("Rs 1,700"));  // 4 days, 300 paid
    part<QLineEdit>(dialog, "paymentField")->setText(QStringLiteral("1700"));
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    QVERIFY(snacks.waitFor(QStringLiteral("Returned")));
    // The second load is the reload after the return. Reading the row before it ends could still
    // show the old status.
    QVERIFY(page.waitLoaded(2));
    QCOMPARE(json_read::stringOf(page.screen->rentalAt(page.rowOf(idOf(rental))), "status"), QStringLiteral("returned"));
    const auto posts = requestsTo(QByteArray("/rentals/") + QByteArray::number(idOf(rental)) + "/return");
    QCOMPARE(posts.size(), 1);
    // Compared byte for byte, so key order and number form count as well. The return time is the
    // pinned clock's local time without a zone, and manual days stay 0 because that field was left
    // alone.
    QCOMPARE(posts[0].body, QByteArray(R"({"payment_received":1700.0,"return_datetime":"2026-03-08T19:00:00.000",)"
                                       R"("manual_billing_days":0,"payment_method":"cash"})"));
    // The other half of "goes to the server": the return must not also be queued, or it would be
    // sent twice.
    QVERIFY(pushedOperations().isEmpty());
    const Json stored = storedRental(c, idOf(rental));
    QCOMPARE(json_read::stringOf(stored, "status"), QStringLiteral("returned"));
    // A billing_days that is missing or not a whole number becomes 0 here and fails the
    // comparison, rather than reading an empty value.
    QCOMPARE(json_read::readWhole(stored["billing_days"]).value_or(0), 4LL);
    QCOMPARE(json_read::readAmount(stored, "balance_amount"), 0.0);
  }

  // Without a local copy (offline, so no sync pass kept one) the return goes to the server at once.
  void returnWithoutALocalCopyIsPostedToTheServer() {
    TzGuard tz("Asia/Karachi");
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), QTime(19, 0)));
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05 10:00:00"));
    // Only the connectivity switch is off; the shop's server still answers. That is why the list
    // can load and the return can be posted while no sync pass has kept a copy.
    store_test::connectivity().setOnline(false);
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QVERIFY(page.click(idOf(rental), RowAction::Return));
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("return_rental_dialog"));
    QWidget* dialog = page.app.top()->content();
    test_support::settle();  // the dialog's first count
    part<QLineEdit>(dialog, "manualDaysField")->setText(QStringLiteral("2"));
    // The 2 manual days replace the counted ones: 2 × 500 − 300 = 700, so this payment clears the
    // balance.
    part<QLineEdit>(dialog, "paymentField")->setText(QStringLiteral("700"));
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    QVERIFY(snacks.waitFor(QStringLiteral("Returned")));
    const auto posts = requestsTo(QByteArray("/rentals/") + QByteArray::number(idOf(rental)) + "/return");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, QByteArray(R"({"payment_received":700.0,"return_datetime":"2026-03-08T19:00:00.000",)"
                                       R"("manual_billing_days":2,"payment_method":"cash"})"));
    QVERIFY(page.waitLoaded(2));
    QCOMPARE(json_read::stringOf(storedRental(c, idOf(rental)), "status"), QStringLiteral("returned"));
  }

  void refusedReturnShowsTheFailure() {
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    store_test::connectivity().setOnline(false);
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    // The rental was returned elsewhere meanwhile: the server refuses.
    shopFixture().shop.returnRental(c.tenant(), idOf(rental), parse(R"({"return_datetime":"2026-03-06 10:00:00"})"));
    // The page has not reloaded since the shop changed, so its row still says open and still
    // offers the Return button. That stale row is what lets the refusal happen.
    QVERIFY(page.click(idOf(rental), RowAction::Return));
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("return_rental_dialog"));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "returnConfirm"), Qt::LeftButton);
    QTRY_VERIFY(!snacks.shown().isEmpty());
    // The server's reason, not the body of its reply.
    QCOMPARE(snacks.shown().first(), QStringLiteral("Failed: Failed to return rental: This rental has already been returned."));
    QCOMPARE(page.loads.size(), 1);  // not reloaded
  }

  void dismissedDialogLeavesTheListAlone() {
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    // The opening load has its own reads of the list, so the check compares with this count and
    // not with 0.
    const int gets = int(requestsTo("/rentals").size());
    QVERIFY(page.click(idOf(rental), RowAction::Return));
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("return_rental_dialog"));
    page.app.navigator().dismissTop();
    // Nothing is reloaded or said, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return int(requestsTo("/rentals").size()) != gets || !snacks.shown().isEmpty(); }));
    QCOMPARE(json_read::stringOf(storedRental(c, idOf(rental)), "status"), QStringLiteral("open"));
  }

  void paymentThroughTheList() {
    // Holds the shop's clock on the day the rental starts, so that one day is billed: 2 × 500 −
    // 200 = 800. On a later day the pending amount would be higher.
    const ShopClockAt firstDay(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"), 2, 200);  // due 800
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QVERIFY(page.click(idOf(rental), RowAction::Pay));
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("receive_payment_sheet"));
    QWidget* sheet = page.app.top()->content();
    QCOMPARE(part<QLabel>(sheet, "paymentInfoPending")->text(), QStringLiteral("Pending: Rs 800"));
    part<QLineEdit>(sheet, "paymentAmountField")->setText(QStringLiteral("500"));
    QTest::mouseClick(part<QPushButton>(sheet, "paymentReceive"), Qt::LeftButton);
    QTRY_VERIFY(!snacks.shown().isEmpty());
    // Only the start is compared, because the remaining amount is shown as the server wrote it and
    // may go on with ".0".
    QVERIFY2(snacks.shown().first().startsWith(QStringLiteral("Received Rs 500. Remaining: Rs 300")), qPrintable(snacks.shown().first()));
    const auto posts = requestsTo(QByteArray("/rentals/") + QByteArray::number(idOf(rental)) + "/receive-payment");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, QByteArray(R"({"amount":500.0,"payment_method":"cash"})"));
    QVERIFY(page.waitLoaded(2));
  }

  void paymentOfNothingIsRefused() {
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"), 2, 200);
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QVERIFY(page.click(idOf(rental), RowAction::Pay));
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("receive_payment_sheet"));
    // The grouping comma keeps this from being read as an amount, so it is refused rather than
    // taken as 1 or as 1500.
    part<QLineEdit>(page.app.top()->content(), "paymentAmountField")->setText(QStringLiteral("1,500"));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "paymentReceive"), Qt::LeftButton);
    QVERIFY(snacks.waitFor(QStringLiteral("Enter valid amount")));
    // The check comes before anything is sent: neither the payment nor the question whether a PIN
    // is needed reaches the server.
    QVERIFY(requestsTo(QByteArray("/rentals/") + QByteArray::number(idOf(rental)) + "/receive-payment").isEmpty());
    QVERIFY(requestsTo("/settings/password-settings").isEmpty());  // no PIN asked
  }

  void reopenThroughTheList() {
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    // Returned before the page opens, so the first load already shows the row as returned, with
    // Reopen in place of Return.
    shopFixture().shop.returnRental(c.tenant(), idOf(rental), parse(R"({"return_datetime":"2026-03-06 10:00:00"})"));
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    // An empty rectangle is how the table says that a row does not offer an action; click relies
    // on the same rule.
    QVERIFY(page.table()->actionRect(page.rowOf(idOf(rental)), RowAction::Return).isEmpty());
    QVERIFY(page.click(idOf(rental), RowAction::Reopen));
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("reopen_confirm"));
    QCOMPARE(part<QLabel>(page.app.top()->content(), "reopenConfirmText")->text(),
             json_read::stringOf(rental, "rental_number").prepend(QStringLiteral("Reopen ")) +
                 QStringLiteral("?\n\nAll final payments will be deleted."));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "reopenConfirmButton"), Qt::LeftButton);
    QVERIFY(snacks.waitFor(QStringLiteral("Reopened")));
    QCOMPARE(requestsTo(QByteArray("/rentals/") + QByteArray::number(idOf(rental)) + "/reopen").size(), 1);
    QVERIFY(page.waitLoaded(2));
    QCOMPARE(json_read::stringOf(storedRental(c, idOf(rental)), "status"), QStringLiteral("open"));
  }

  void deleteThroughTheList() {
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    store_test::connectivity().setOnline(false);  // no local copy: straight to the server
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QVERIFY(page.click(idOf(rental), RowAction::Delete));
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("delete_confirm_sheet"));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "deleteConfirmDelete"), Qt::LeftButton);
    QVERIFY(snacks.waitFor(QStringLiteral("Deleted")));
    QCOMPARE(requestsTo(QByteArray("/rentals/") + QByteArray::number(idOf(rental))).size(), 1);  // one DELETE
    QVERIFY(page.waitLoaded(2));
    // The row goes because the reload no longer receives the rental. The shop itself keeps the
    // record and marks it, as the routing test below shows.
    QCOMPARE(page.screen->listModel()->rowCount(), 0);
  }

  void pdfThroughTheList() {
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    // The cast is not checked at run time, so the test program must have installed the recording
    // facility before this runs.
    auto& share = static_cast<RecordingShareFacility&>(ShareFacility::instance());
    // The recorder outlives each test, so requests left by an earlier one would spoil the count.
    share.requests.clear();
    ListPage page;
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QVERIFY(page.click(idOf(rental), RowAction::Pdf));
    // Sharing comes last, after the document was fetched, so once it is recorded the message and
    // the request checked below must already be there.
    QTRY_COMPARE(share.requests.size(), 1);
    QVERIFY(snacks.shown().contains(QStringLiteral("Preparing PDF...")));
    QCOMPARE(requestsTo(QByteArray("/rentals/") + QByteArray::number(idOf(rental)) + "/pdf-a4").size(), 1);
  }

  // The detail page tells the list through its result whether to reload: a plain pop gives none
  // and the list stays as it is, while pop(true) brings a second load.
  void viewOpensTheDetailAndReloadsOnTrue() {
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    ListPage page;
    QVERIFY(page.waitLoaded());
    QVERIFY(page.click(idOf(rental), RowAction::View));
    QTRY_COMPARE(page.app.top()->content()->objectName(), QStringLiteral("RentalDetailScreen"));
    // The object name was compared just above, which is what makes this unchecked cast valid.
    auto* detail = static_cast<RentalDetailScreen*>(page.app.top()->content());
    QCOMPARE(json_read::readId(*detail->rental(), "id"), idOf(rental));
    page.app.navigator().pop();  // back: no result, no reload
    // Watches for a while instead of looking once, since a wrong reload would end only some time
    // after the pop.
    QVERIFY(test_support::staysFalse([&] { return page.loads.size() > 1; }));
    QVERIFY(page.click(idOf(rental), RowAction::View));
    QTRY_COMPARE(page.app.top()->content()->objectName(), QStringLiteral("RentalDetailScreen"));
    page.app.navigator().pop(true);
    QVERIFY(page.waitLoaded(2));
  }

  // The rows and their buttons are painted, so they have no widgets that a screen reader could
  // find. The table has to supply an interface for each of them, and this test walks that tree
  // from the list to a row to its buttons.
  void rowsAndButtonsAreAccessible() {
    const ShopCase c = newShopCase();
    const Json rental = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"), 2);
    ListPage page;
    QVERIFY(page.waitLoaded());
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(page.table());
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::List);
    QCOMPARE(table->childCount(), 1);
    QAccessibleInterface* row = table->child(0);
    QVERIFY(row);
    const QString text = row->text(QAccessible::Name);
    QVERIFY2(text.startsWith(QStringLiteral("#") + json_read::stringOf(rental, "rental_number") + QStringLiteral(", Ali Khan")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("2\u00D7 Drill")), qPrintable(text));
    // The model's display text and the spoken name must be the same, so that both ways of reading
    // a row agree.
    QCOMPARE(page.screen->listModel()->index(0, 0).data(Qt::DisplayRole).toString(), text);
    // Each button says which rental it acts on.
    const QString number = QStringLiteral(" #") + json_read::stringOf(rental, "rental_number");
    QStringList names;
    QAccessibleInterface* returnButton = nullptr;
    for (int i = 0; i < row->childCount(); ++i) {
      QAccessibleInterface* b = row->child(i);
      QCOMPARE(b->role(), QAccessible::Button);
      QCOMPARE(b->parent(), row);
      QVERIFY(!b->rect().isEmpty());
      names << b->text(QAccessible::Name);
      // The button is found by its whole name and kept for the hit test and the press below.
      if (names.last() == QStringLiteral("Return") + number) returnButton = b;
    }
    // The order is part of the check. An open rental offers these five; Reopen is missing because
    // it belongs to returned ones.
    QCOMPARE(names, (QStringList{"View" + number, "Return" + number, "Pay" + number, "PDF" + number, "Delete" + number}));
    // childAt takes screen coordinates, which is also what rect gives. It must find the button and
    // not just the row around it, and the very same interface object, since pointers are compared.
    QCOMPARE(table->childAt(returnButton->rect().center().x(), returnButton->rect().center().y()), returnButton);
    QVERIFY(returnButton->actionInterface());
    // Pressing through the accessibility interface has to lead to the same dialog as a mouse
    // click, or the action would be out of reach without a pointer.
    returnButton->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("return_rental_dialog"));
    page.app.navigator().dismissTop();
  }

  // ---- Where a return or a deletion goes -------------------------------------------------

  void actionRouting_data() {
    QTest::addColumn<QString>("action");  // "return" or "delete"
    QTest::addColumn<QString>("keys");    // which keys the row keeps: id, uuid, local (a local copy), server_id
    QTest::addColumn<bool>("storeOpen");
    QTest::addColumn<QString>("expected");  // "server", "queue" or the failure's text
    // The rule behind the table: a usable id always wins and the action goes straight to the
    // server, whether or not there is a local copy or an open store. The queue is used only when
    // the row has a uuid alone and the device holds a copy.
    QTest::newRow("return: id and uuid, local copy") << "return" << "id uuid local" << true << "server";
    QTest::newRow("return: id and uuid, no copy") << "return" << "id uuid" << true << "server";
    QTest::newRow("return: id and uuid, store closed") << "return" << "id uuid" << false << "server";
    QTest::newRow("return: id only") << "return" << "id" << true << "server";
    QTest::newRow("return: _server_id and _client_uuid") << "return" << "server_id uuid" << true << "server";
    // With no id there is no address to send to, so the local copy is what makes queueing
    // possible. The next row has no copy either and must fail.
    QTest::newRow("return: uuid only, local copy") << "return" << "uuid local" << true << "queue";
    QTest::newRow("return: uuid only, nowhere") << "return" << "uuid" << true << "Exception: Rental not found on this device";
    QTest::newRow("return: neither") << "return" << "" << true << "Exception: Rental has no id or uuid";
    QTest::newRow("return: id as a text of digits") << "return" << "text_id" << true << "server";
    // An id of 0 counts as no id at all, so the message is the same as for a row with neither key.
    QTest::newRow("return: id 0") << "return" << "zero_id" << true << "Exception: Rental has no id or uuid";
    QTest::newRow("delete: id and uuid, local copy") << "delete" << "id uuid local" << true << "server";
    QTest::newRow("delete: id and uuid, no copy") << "delete" << "id uuid" << true << "server";
    QTest::newRow("delete: id and uuid, store closed") << "delete" << "id uuid" << false << "server";
    QTest::newRow("delete: id only") << "delete" << "id" << true << "server";
    QTest::newRow("delete: uuid only, local copy") << "delete" << "uuid local" << true << "queue";
    QTest::newRow("delete: neither") << "delete" << "" << true << "Exception: Cannot delete: missing id and client_uuid";
  }
  // Calls the actions directly, without a page: it builds a row with just the keys under test,
  // runs the action and then looks at where it went.
  void actionRouting() {
    QFETCH(QString, action);
    QFETCH(QString, keys);
    QFETCH(bool, storeOpen);
    QFETCH(QString, expected);
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"), QStringLiteral("2026-03-05"));
    const long long id = idOf(made);
    const QString uuid = json_read::stringOf(made, "client_uuid");
    if (keys.contains(QStringLiteral("local"))) keepLocalCopy(c, made);
    // Built by hand rather than taken from the made rental, which carries both id and client_uuid
    // and would hide the cases where one is missing.
    Json row = Json::object();
    row["rental_number"] = made["rental_number"];
    row["status"] = "open";
    if (keys.contains(QStringLiteral("server_id"))) {
      row["_server_id"] = id;
      row["_client_uuid"] = uuid.toStdString();
    } else {
      if (keys.contains(QStringLiteral("text_id"))) row["id"] = std::to_string(id);
      if (keys.contains(QStringLiteral("zero_id"))) row["id"] = 0;
      // Matched as a whole word, because "uuid", "text_id" and "zero_id" all contain "id". A plain
      // contains would give a real id to the rows meant to lack one.
      if (keys.split(u' ').contains(QStringLiteral("id"))) row["id"] = id;
      if (keys.contains(QStringLiteral("uuid"))) row["client_uuid"] = uuid.toStdString();
    }
    std::unique_ptr<LocalDatabaseService> closed;
    // The new service is never opened here, so the action meets a closed store. replaceInstance
    // hands back the one it displaced, so "closed" in fact holds the open store, kept aside until
    // it is put back.
    if (!storeOpen) closed = LocalDatabaseService::replaceInstance(std::make_unique<LocalDatabaseService>());
    // Forgets the requests made while creating the rental, so that the counts below belong to the
    // action alone.
    shopFixture().server.clearRequests();
    const Json rentalReturn = parse(R"({"return_datetime":"2026-03-06T10:00:00.000","manual_billing_days":1,
                                        "payment_received":0.0,"payment_method":"cash"})");
    const std::optional<AppError> failure = action == u"return" ? failureOf(rental_actions::sendReturn(row, rentalReturn))
                                                                : failureOf(rental_actions::deleteRental(row));
    // Lets work that the action left running come to an end before the store is swapped back and
    // the requests are counted.
    store_test::settle();
    // Put back before the first check, because a failing check leaves the function and later tests
    // would then run against the closed store.
    if (closed) LocalDatabaseService::replaceInstance(std::move(closed));
    const QByteArray direct = action == u"return" ? QByteArray("/rentals/") + QByteArray::number(id) + "/return"
                                                  : QByteArray("/rentals/") + QByteArray::number(id);
    int queued = 0;
    // Adds 1 for each pushed operation named like the action, so a push of another kind does not
    // count as a queued return or deletion.
    for (const Json& op : pushedOperations()) queued += json_read::stringOf(op, "operation") == action;
    if (expected == u"server" || expected == u"queue") {
      QVERIFY2(!failure, failure ? qPrintable(failure->text()) : "");
      // The two routes exclude each other: a direct action makes one request and queues nothing, a
      // queued one makes no direct request and pushes one operation.
      QCOMPARE(int(requestsTo(direct).size()), expected == u"server" ? 1 : 0);
      QCOMPARE(queued, expected == u"queue" ? 1 : 0);
      // Either way the shop's record must have changed in the end, so a queued action also has to
      // have been pushed and applied.
      const Json stored = storedRental(c, id);
      if (action == u"return") {
        QCOMPARE(json_read::stringOf(stored, "status"), QStringLiteral("returned"));
      } else {
        // A deletion leaves the record in place and sets its deleted_at, so the test looks for
        // that mark and not for a missing record.
        QVERIFY(!json_read::member(stored, "deleted_at").is_null());
      }
    } else {
      // A refused action must leave no trace: no direct request and no queued operation that could
      // be sent later.
      QVERIFY(failure);
      QCOMPARE(failure->text(), expected);
      QVERIFY(requestsTo(direct).isEmpty());
      QCOMPARE(queued, 0);
    }
  }

  // An id that names no rental shares nothing.
  void pdfWithoutAnIdIsNotShared_data() {
    QTest::addColumn<QByteArray>("rental");
    // Texts of digits are accepted as ids, as in the routing cases, but "12.0" is not cut down to
    // 12, which could share another rental's document.
    QTest::newRow("a fraction") << QByteArray(R"({"id":"12.0","rental_number":"RNT-1"})");
    QTest::newRow("0") << QByteArray(R"({"id":0,"rental_number":"RNT-1"})");
    QTest::newRow("below 0") << QByteArray(R"({"id":"-3","rental_number":"RNT-1"})");
  }
  void pdfWithoutAnIdIsNotShared() {
    QFETCH(QByteArray, rental);
    AppFixture app;
    Snacks snacks(app.messenger());
    auto& share = static_cast<RecordingShareFacility&>(ShareFacility::instance());
    share.requests.clear();
    // The action gets the page's content widget and the rental itself, so no list is needed. It
    // must end with a message and without reaching the share facility.
    run(rental_actions::sharePdf(app.top()->content(), parse(rental.constData())));
    QVERIFY(snacks.waitFor(QStringLiteral("Rental ID not found")));
    QVERIFY(share.requests.isEmpty());
  }

  void paymentMessage_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    // The two amounts are treated differently: the amount received is a number and loses a
    // needless ".0" (1500.0 is shown as 1500), while the remaining one is repeated as the reply
    // wrote it, so 300.0 keeps its ".0".
    QTest::newRow("remaining as written") << 412.7 << QByteArray(R"({"remaining":300.0})") << "Received Rs 412.7. Remaining: Rs 300.0";
    QTest::newRow("remaining missing") << 1500.0 << QByteArray(R"({})") << "Received Rs 1500. Remaining: Rs 0";
    QTest::newRow("remaining null") << 1500.0 << QByteArray(R"({"remaining":null})") << "Received Rs 1500. Remaining: Rs 0";
    // A text is shown as it stands, comma included; it is not parsed into a number and back.
    QTest::newRow("remaining text") << 10.0 << QByteArray(R"({"remaining":"1,200"})") << "Received Rs 10. Remaining: Rs 1,200";
  }
  void paymentMessage() {
    QFETCH(double, amount);
    QFETCH(QByteArray, reply);
    QFETCH(QString, text);
    // The text depends only on the amount and the reply, so it is checked without a page or a
    // server. A missing or null remaining is shown as 0.
    QCOMPARE(rental_actions::paymentReceivedText(amount, Json::parse(reply.toStdString())), text);
  }
};

// Lets a shared main run this class. The result is qExec's: 0 when all tests passed and another
// number otherwise, so it can serve towards the exit code.
int runRentalsScreenTests(int argc, char** argv) {
  RentalsScreenTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_rentals_screen.moc"
