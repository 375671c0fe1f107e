// The rental detail: its texts and cards, the quiet refresh and what it keeps, the first load by
// id, the bottom bar, and return, payment, edit and delete against the fake shop.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "core/json_read.h"
#include "core/json_write.h"
#include "rentals/rentals_fixture.h"
#include "screens/rentals/rental_detail_screen.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "ui/app_bar.h"
#include "ui/navigator.h"

using namespace rentals_test;
using test_support::AppFixture;

namespace {

QString label(QWidget* root, const char* name) {
  auto* l = part<QLabel>(root, name);
  return l ? l->text() : QStringLiteral("<none>");
}

// Several labels share one object name (one per item line, for example). They come in the order of
// the widget tree, and the tests compare whole lists, so a change in the order in which the page
// adds its rows shows up as a failure.
QStringList labels(QWidget* root, const char* name) {
  QStringList out;
  for (QLabel* l : root->findChildren<QLabel*>(QString::fromLatin1(name))) out << l->text();
  return out;
}

}  // namespace

// Named, not anonymous: the tests' lambdas capture it, and a lambda in a member function of the
// test class has linkage, so what it holds must have linkage too.
namespace rental_detail_test {

// The detail pushed over an empty first page; its route's result task.
struct DetailPage {
  // The spy is attached before the page is pushed, so a load that ends during the push is counted
  // too. The initialisers run in the order in which the members are declared, and the push needs
  // both `app` and `screen` to be ready.
  explicit DetailPage(const screens::RentalDetailScreenArgs& args)
      : screen(new RentalDetailScreen(args)), loads(screen, &RentalDetailScreen::loadFinished),
        result(app.navigator().pushPage(screen)) {}
  // Counts the loads since the page was made, not since the call: a test waits for 1 after opening
  // and for 2 after the action that reloads. It answers at once when the count is already reached,
  // and a load that failed counts as well.
  bool waitLoaded(int count = 1) { return QTest::qWaitFor([this, count] { return loads.size() >= count; }, test_support::ceilingMs()); }
  QString title() const { return screen->findChild<ui::AppBar*>()->title(); }
  // Asks whether the widget would be visible if the screen were, so the answer does not depend on
  // the window itself being on display. A widget that does not exist answers false like a hidden
  // one; tests that need it to be absent look it up with part() instead.
  bool shows(const char* name) const {
    auto* w = part<QWidget>(screen, name);
    return w && w->isVisibleTo(screen);
  }
  // Must stay the first member: the others are built from it or live on its navigator, and it has
  // to outlive the spy and the task, which are destroyed before it.
  AppFixture app;
  RentalDetailScreen* screen;
  QSignalSpy loads;
  // Becomes ready when the page's route closes, with the value it closed with. Tests use "not
  // ready" as the sign that the page is still open.
  QCoro::Task<QVariant> result;
};

}  // namespace rental_detail_test

using rental_detail_test::DetailPage;

namespace {

// Leaves the rental id of the arguments unset, so the page has to draw from the record alone.
// Whether it then asks the server depends on the record having an integer "id".
screens::RentalDetailScreenArgs withRental(const Json& rental) {
  screens::RentalDetailScreenArgs args;
  args.rental = rental;
  return args;
}

// With the defaults this is 1 drill for 2 days at Rs 500, total 1,000, less the advance of 300.
// The shop charges an open rental up to its own clock, so a test that checks the due amount must
// also hold a ShopClockAt on 5 March.
Json formRental(const ShopCase& c, const QString& name, long long quantity = 1, double advance = 300) {
  return createRentalAsTheForm(Json::array({formLine(c.itemId, quantity, 2, 500.0)}), advance, name,
                               QStringLiteral("2026-03-05 10:00:00"));
}

}  // namespace

// Cases whose record has no "id" run without the server and check only what is drawn. Cases that
// load or act call newShopCase() first, which signs in a new shop and clears the recorded
// requests, so that request counts start from zero.
class RentalDetailTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Runs after every case and every data row, also when a check failed and left the case early,
  // which is why the shared state is restored here and not at the end of the tests. The server
  // handler and the form factory set by some cases capture locals of those cases by reference, so
  // they must not outlive them.
  void cleanup() {
    store_test::connectivity().setOnline(true);
    shopFixture().shop.install(shopFixture().server);
    RentalDetailScreen::setRentalFormFactory({});
  }

  // ---- Texts ----------------------------------------------------------------------------

  // The title is the rental's number as the server writes it, the same on every page that
  // opens the rental (an item's history included).
  void titleIsTheServersNumber_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four-digit sequence") << "RNT-0001" << "RNT-0001";
    QTest::newRow("year and sequence") << "RNT-2025-0007" << "RNT-2025-0007";
    QTest::newRow("other prefix") << "R-12345" << "R-12345";
    QTest::newRow("no dash") << "ABC" << "ABC";
  }
  // The record has no id, so no reply can replace it and the title can come only from the number
  // given here.
  void titleIsTheServersNumber() {
    QFETCH(QString, number);
    QFETCH(QString, shown);
    Json rental = Json::object();
    rental["rental_number"] = number.toStdString();
    rental["status"] = "returned";
    DetailPage page(withRental(rental));
    QCOMPARE(page.title(), shown);
  }

  void fmtDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");  // in Karachi (+05:00)
    // 09:30 UTC is 14:30 in Karachi, five hours ahead. A text without a zone, as in the next rows,
    // is taken as local time already and keeps its hour.
    QTest::newRow("UTC") << "2026-03-05T09:30:00.000000Z" << "5 Mar 2026  02:30 PM";
    QTest::newRow("no zone is local") << "2026-03-05 09:30:00" << "5 Mar 2026  09:30 AM";
    QTest::newRow("no zone with T") << "2026-03-05T09:30:00" << "5 Mar 2026  09:30 AM";
    QTest::newRow("plus offset") << "2026-03-05T09:30:00+05:00" << "5 Mar 2026  09:30 AM";
    // 09:30 at -05:00 is 14:30 UTC, and five hours more make it 19:30 in Karachi.
    QTest::newRow("minus offset") << "2026-03-05T09:30:00-05:00" << "5 Mar 2026  07:30 PM";
    // The twelve-hour clock has no hour 0: 00:05 reads 12:05 AM, and 12:00 in the next row stays
    // 12 and turns to PM.
    QTest::newRow("midnight") << "2026-03-05T00:05:00" << "5 Mar 2026  12:05 AM";
    QTest::newRow("noon") << "2026-03-05T12:00:00" << "5 Mar 2026  12:00 PM";
    // Without a time of day there is nothing to convert, and adding a midnight would show a time
    // that nobody entered.
    QTest::newRow("date alone as written") << "2026-03-05" << "2026-03-05";
    QTest::newRow("unreadable, up to its blank") << "next week sometime" << "next";
    QTest::newRow("empty") << "" << "-";
  }
  void fmtDate() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // Fixes the local zone, so that the expected texts hold on a machine in any zone.
    TzGuard tz("Asia/Karachi");
    QCOMPARE(rental_detail::fmtDate(text), shown);
  }

  // The reply replaces the shown record except for two fields: a due that is missing or null, and
  // lines that are missing, null or empty, are taken from the shown record. Other fields are not
  // carried over, which is why "notes" is in none of the merged results.
  void refreshMerge_data() {
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("merged");
    const QByteArray shown = R"({"id":5,"current_due":300,"rental_items":[{"item_id":1}],"notes":"old"})";
    // A due of 0 is a value, not a gap: it replaces the 300.
    QTest::newRow("reply has both") << shown << QByteArray(R"({"id":5,"current_due":0,"rental_items":[{"item_id":2}]})")
                                    << QByteArray(R"({"id":5,"current_due":0,"rental_items":[{"item_id":2}]})");
    QTest::newRow("no due, no lines: the shown ones") << shown << QByteArray(R"({"id":5,"status":"open"})")
                                                      << QByteArray(R"({"id":5,"status":"open","current_due":300,"rental_items":[{"item_id":1}]})");
    QTest::newRow("null due, empty lines") << shown << QByteArray(R"({"id":5,"current_due":null,"rental_items":[]})")
                                           << QByteArray(R"({"id":5,"current_due":300,"rental_items":[{"item_id":1}]})");
    QTest::newRow("null lines") << shown << QByteArray(R"({"id":5,"current_due":10,"rental_items":null})")
                                << QByteArray(R"({"id":5,"current_due":10,"rental_items":[{"item_id":1}]})");
    // When the shown record has no usable value either, the reply stays as it came: no null due is
    // copied in, and the empty list is left in place.
    QTest::newRow("nothing to keep") << QByteArray(R"({"id":5,"current_due":null})") << QByteArray(R"({"id":5,"rental_items":[]})")
                                     << QByteArray(R"({"id":5,"rental_items":[]})");
  }
  // Both sides pass through the same parser and writer, so the spacing of the literals plays no
  // part in the comparison.
  void refreshMerge() {
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, merged);
    QCOMPARE(jsonText(rental_detail::mergeRefresh(Json::parse(shown.toStdString()), Json::parse(reply.toStdString()))),
             jsonText(Json::parse(merged.toStdString())));
  }

  // ---- Cards and bottom bar ---------------------------------------------------------------

  void paymentSummaryShowsWhatWasPaid_data() {
    QTest::addColumn<QByteArray>("rental");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("paid");
    QTest::newRow("advance only") << QByteArray(R"({"status":"open","advance_amount":300,"total_amount":1000,"current_due":700})")
                                  << "Advance Paid" << "Rs 300";
    // A paid total equal to the advance means that no payment followed it, so the caption stays
    // the same as without the field.
    QTest::newRow("paid total equals the advance")
        << QByteArray(R"({"status":"open","advance_amount":300,"total_paid_by_customer":300,"total_amount":1000})")
        << "Advance Paid" << "Rs 300";
    // The paid total arrives as text and must still count as a number. The figures add up: 1,000
    // in total less 800 paid leaves the balance of 200.
    QTest::newRow("later payments")
        << QByteArray(R"({"status":"returned","advance_amount":300,"total_paid_by_customer":"800","total_amount":1000,"balance_amount":200})")
        << "Advance + Payments" << "Rs 800";
  }
  // The summary shows the paid total once payments came after the advance, as the return dialog
  // does, so that total, paid and balance add up.
  void paymentSummaryShowsWhatWasPaid() {
    QFETCH(QByteArray, rental);
    QFETCH(QString, caption);
    QFETCH(QString, paid);
    DetailPage page(withRental(Json::parse(rental.toStdString())));
    QCOMPARE(label(page.screen, "summaryAdvance"), paid);
    QStringList texts;
    // The caption is searched for among all labels of the page, and the other caption must be
    // missing, so that showing both at once fails as well.
    for (auto* l : page.screen->findChildren<QLabel*>()) texts << l->text();
    QVERIFY(texts.contains(caption));
    QVERIFY(!texts.contains(caption == u"Advance Paid" ? QStringLiteral("Advance + Payments") : QStringLiteral("Advance Paid")));
  }

  // An open rental takes its balance from "current_due", any other from "balance_amount". The sign
  // picks the side, the size decides between settled and not, and the two buttons follow the
  // status and the balance.
  void balanceAndBottomBar_data() {
    QTest::addColumn<QByteArray>("rental");  // no id: the page never refreshes
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("returnShown");
    QTest::addColumn<bool>("paymentShown");
    QTest::addColumn<QString>("total");
    const QString get = QStringLiteral("You'll Get");
    const QString give = QStringLiteral("You'll Give");
    QTest::newRow("open, nothing due") << QByteArray(R"({"status":"open","current_due":0,"total_amount":1000,"advance_amount":1000})")
                                       << get << "Settled" << "Rs 0" << true << false << "Rs 1,000";
    // The balance comes as text and wins over the due of 0, since the rental is no longer open.
    QTest::newRow("returned, 300 to receive") << QByteArray(R"({"status":"returned","balance_amount":"300","current_due":0,"total_amount":1300})")
                                              << get << "Receivable from customer" << "Rs 300" << false << true << "Rs 1,300";
    // Amounts smaller than 0.01 count as settled, which absorbs the remainders of floating-point
    // sums. The sign still picks the heading: this row reads "You'll Get", the next one "You'll
    // Give".
    QTest::newRow("0.005") << QByteArray(R"({"status":"returned","balance_amount":0.005,"total_amount":10})")
                           << get << "Settled" << "Rs 0" << false << false << "Rs 10";
    QTest::newRow("-0.005") << QByteArray(R"({"status":"returned","balance_amount":-0.005,"total_amount":10})")
                            << give << "Settled" << "Rs 0" << false << false << "Rs 10";
    // The boundary itself is no longer settled, although the amount rounds to Rs 0 on display, and
    // no payment is offered for it yet.
    QTest::newRow("exactly 0.01") << QByteArray(R"({"status":"returned","balance_amount":0.01,"total_amount":10})")
                                  << get << "Receivable from customer" << "Rs 0" << false << false << "Rs 10";
    // Money owed to the customer is shown without its minus sign, as the heading already gives the
    // direction, and there is no payment to receive.
    QTest::newRow("-250") << QByteArray(R"({"status":"returned","balance_amount":-250,"total_amount":10})")
                          << give << "Refund to customer" << "Rs 250" << false << false << "Rs 10";
    // 300 advance + 700 due + 100 discount = 1,100.
    QTest::newRow("no total: advance + balance + discount")
        << QByteArray(R"({"status":"open","current_due":700,"advance_amount":300,"discount_amount":100})")
        << get << "Receivable from customer" << "Rs 700" << true << true << "Rs 1,100";
    // The 50 of the balance is shown and not the 900 due, and the return button stays hidden.
    QTest::newRow("no status counts as not open") << QByteArray(R"({"balance_amount":50,"current_due":900,"total_amount":100})")
                                                  << get << "Receivable from customer" << "Rs 50" << false << true << "Rs 100";
  }
  void balanceAndBottomBar() {
    QFETCH(QByteArray, rental);
    QFETCH(QString, who);
    QFETCH(QString, what);
    QFETCH(QString, amount);
    QFETCH(bool, returnShown);
    QFETCH(bool, paymentShown);
    QFETCH(QString, total);
    DetailPage page(withRental(Json::parse(rental.toStdString())));
    // No id: nothing is refreshed, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return page.loads.size() > 0; }));
    QCOMPARE(label(page.screen, "balanceWho"), who);
    QCOMPARE(label(page.screen, "balanceWhat"), what);
    QCOMPARE(label(page.screen, "balanceAmount"), amount);
    QCOMPARE(label(page.screen, "summaryTotal"), total);
    QCOMPARE(page.shows("detailReturn"), returnShown);
    QCOMPARE(page.shows("detailReceivePayment"), paymentShown);
    // The bar is there exactly when at least one of its buttons is, so an empty strip never
    // remains at the bottom.
    QCOMPARE(page.shows("detailBottomBar"), returnShown || paymentShown);
  }

  // Each field of the record is there for one rule of choice or fallback. It has no id, so the
  // texts come from this record and no refresh can change them.
  void cardsShowTheRental() {
    TzGuard tz("Asia/Karachi");
    // The billing name is trimmed and goes before the customer's own name, which moves to the
    // "Customer:" line. The null phone falls back to the customer's, while the rental's own CNIC
    // wins over the customer's.
    const Json rental = parse(R"({"rental_number":"RNT-2025-0007","status":"open","billing_name":"  Ali Traders ",
      "customer":{"name":"Ali Khan","phone":"0300 1111111","cnic":"35202-0000000-1"},"customer_phone":null,
      "cnic_number":"35202-1234567-1","reference_name":"Bilal","reference_phone":"",
      "start_datetime":"2026-03-05T05:00:00Z","expected_return_date":null,
      "advance_amount":300,"discount_amount":"100","total_amount":3500,"current_due":3100,"notes":"Handle with care",
      "rental_items":[{"item_id":3,"item":{"name":"Drill"},"quantity":1,"rate_amount":500,"days":3},
                      {"item_id":7,"quantity":2,"rate_amount":0,"daily_rate":"250","billing_days":1},
                      {"item_id":9,"item":{"name":"Ladder"},"quantity":"2.0","rate_amount":100,"billing_days":"x"}]})");
    DetailPage page(withRental(rental));
    QCOMPARE(page.title(), QStringLiteral("RNT-2025-0007"));
    QCOMPARE(label(page.screen, "detailStatusPill"), QStringLiteral("OPEN"));
    QCOMPARE(label(page.screen, "customerName"), QStringLiteral("Ali Traders"));
    QCOMPARE(label(page.screen, "customerAlso"), QStringLiteral("Customer: Ali Khan"));
    // The empty reference phone adds nothing after "Bilal".
    QCOMPARE(labels(page.screen, "iconInfoText"),
             (QStringList{"0300 1111111", "35202-1234567-1", "Ref: Bilal"}));
    // A line without an item record is named by its item id.
    QCOMPARE(labels(page.screen, "itemName"), (QStringList{"Drill", "Item #7", "Ladder"}));
    QCOMPARE(labels(page.screen, "itemDetail"),
             (QStringList{"1 x Rs 500 x 3 days", "2 x Rs 250 x 1 day", "0 x Rs 100 x 1 day"}));
    // 1 x 500 x 3 = 1,500, then 2 x 250 x 1 = 500, and 0 x 100 x 1 = 0: the totals follow from the
    // same values as the detail texts.
    QCOMPARE(labels(page.screen, "itemTotal"), (QStringList{"Rs 1,500", "Rs 500", "Rs 0"}));
    QVERIFY(labels(page.screen, "sectionTitle").contains(QStringLiteral("ITEMS  (3)")));
    QCOMPARE(label(page.screen, "summaryDiscount"), QStringLiteral("- Rs 100"));
    QCOMPARE(label(page.screen, "summaryAdvance"), QStringLiteral("Rs 300"));
    // 05:00 UTC is 10:00 in Karachi; the null return date shows as a dash.
    QCOMPARE(labels(page.screen, "timelineValue"), (QStringList{"5 Mar 2026  10:00 AM", "-"}));
    QCOMPARE(label(page.screen, "notesText"), QStringLiteral("Handle with care"));
    QVERIFY(page.shows("detailReturn"));
    QVERIFY(page.shows("detailReceivePayment"));
    test_support::saveScreenshot(&page.app.root(), QStringLiteral("rental_detail"));
  }

  // The opposite of the full record: a blank billing name and a null customer leave no name to
  // show, and a returned rental with a balance of 0 has no action to offer.
  void walkInWithoutLinesOrNotes() {
    DetailPage page(withRental(parse(R"({"status":"returned","billing_name":" ","customer":null,"balance_amount":0,
                                         "return_datetime":"2026-03-06"})")));
    QCOMPARE(page.title(), QStringLiteral("Rental"));
    QCOMPARE(label(page.screen, "customerName"), QStringLiteral("Walk-in Customer"));
    // Looked up directly, since this label and the notes card below must not be created at all,
    // not merely hidden.
    QVERIFY(!part<QLabel>(page.screen, "customerAlso"));
    QVERIFY(labels(page.screen, "sectionTitle").contains(QStringLiteral("ITEMS  (0)")));
    QVERIFY(!part<QWidget>(page.screen, "notesCard"));
    QCOMPARE(labels(page.screen, "timelineValue").last(), QStringLiteral("2026-03-06"));
    QVERIFY(!page.shows("detailBottomBar"));
  }

  // ---- Loading ----------------------------------------------------------------------------

  void recordIsShownAtOnceThenRefreshedQuietly() {
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"));
    Json shown = made;
    // Differs from the name on the server, so that the test can tell the first drawing from the
    // refreshed one.
    shown["billing_name"] = "Shown first";
    // The server's reply has no lines and no due: the shown ones stay.
    Json reply = shopFixture().shop.record(c.tenant(), "rentals", idOf(made));
    reply.erase("current_due");
    reply["rental_items"] = Json::array();
    const QByteArray path = "/api/rentals/" + QByteArray::number(idOf(made));
    // Only the GET of this rental gets the trimmed reply; every other request goes on to the shop
    // as usual.
    shopFixture().server.setHandler([&](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.method == "GET" && r.path() == path) return test_support::Reply::json(200, reply);
      return shopFixture().shop.handle(r);
    });
    DetailPage page(withRental(shown));
    // Checked before the event loop runs again, so the record must have been drawn while the page
    // was being built, without waiting for the reply.
    QCOMPARE(label(page.screen, "customerName"), QStringLiteral("Shown first"));
    QVERIFY(page.waitLoaded());
    QCOMPARE(label(page.screen, "customerName"), QStringLiteral("Ali Khan"));
    // The name above came from the reply, while the lines and the due are those of the record
    // passed in: the merge works on the live page as refreshMerge checks it alone.
    QCOMPARE(jsonText(page.screen->rental()->at("rental_items")), jsonText(made["rental_items"]));
    QCOMPARE(jsonText(page.screen->rental()->at("current_due")), jsonText(made["current_due"]));
  }

  // The new shop has no rental with this id, so the refresh fails. The load still reports its end,
  // the record stays on the page, and exactly one request shows that it is not tried again.
  void failedRefreshKeepsTheRecord() {
    newShopCase();
    Json shown = parse(R"({"id":987654,"billing_name":"Kept","status":"open","current_due":10})");
    DetailPage page(withRental(shown));
    QVERIFY(page.waitLoaded());
    QCOMPARE(label(page.screen, "customerName"), QStringLiteral("Kept"));
    QCOMPARE(requestsTo("/rentals/987654").size(), 1);
  }

  // "12.0" is text and not an integer, so there is no id to ask for. newShopCase() cleared the
  // request list, so any request seen here would be the page's own.
  void recordWithoutAnIntegerIdIsNeverRefreshed() {
    newShopCase();
    DetailPage page(withRental(parse(R"({"id":"12.0","billing_name":"Text id","status":"open"})")));
    // However long one waits.
    QVERIFY(test_support::staysFalse([&] { return !shopFixture().server.requests().isEmpty(); }));
    QCOMPARE(label(page.screen, "customerName"), QStringLiteral("Text id"));
  }

  // With only an id there is nothing to draw yet: the page starts with the spinner and keeps the
  // edit button back until there is a record to edit.
  void loadedByIdWithASpinner() {
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"));
    screens::RentalDetailScreenArgs args;
    args.rentalId = idOf(made);
    DetailPage page(args);
    QVERIFY(page.screen->isLoading());
    QVERIFY(page.shows("detailLoading"));
    QVERIFY(!page.shows("detailEdit"));
    QVERIFY(page.waitLoaded());
    QCOMPARE(label(page.screen, "customerName"), QStringLiteral("Ali Khan"));
    QVERIFY(page.shows("detailEdit"));
  }

  // Unlike a failed refresh, a failed first load has no record to fall back on, so the error takes
  // the place of the content, with the server's message after the page's own words.
  void failedLoadShowsItsText() {
    newShopCase();
    screens::RentalDetailScreenArgs args;
    args.rentalId = 987654;
    DetailPage page(args);
    QVERIFY(page.waitLoaded());
    QVERIFY(page.shows("detailError"));
    QCOMPARE(label(page.screen, "detailError"), QStringLiteral("Failed to load rental detail: Rental not found."));
    QCOMPARE(page.title(), QString());
  }

  void neitherShowsNoData() {
    DetailPage page(screens::RentalDetailScreenArgs{});
    QVERIFY(page.shows("detailNoData"));
    QCOMPARE(label(page.screen, "detailNoData"), QStringLiteral("No data"));
    QVERIFY(!page.shows("detailDelete"));
  }

  // ---- Actions ----------------------------------------------------------------------------

  void returnThroughTheDetailClosesWithTrue() {
    // Set before the clock and the rental are made, because the date and time given to the clock
    // below are local.
    TzGuard tz("Asia/Karachi");
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), QTime(9, 0)));
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"));
    DetailPage page(withRental(made));
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QTest::mouseClick(part<QPushButton>(page.screen, "detailReturn"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("return_rental_dialog"));
    QWidget* dialog = page.app.top()->content();
    // From 5 March 10:00 to 8 March 09:00 is 2 days and 23 hours, billed as 3 days. The page's
    // clock gives the end, not the 2 days entered on the form.
    QTRY_COMPARE(label(dialog, "billingDaysValue"), QStringLiteral("3"));
    test_support::saveScreenshot(&page.app.root(), QStringLiteral("return_dialog_over_detail"));
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    // True tells the page below that the rental changed.
    QCOMPARE(AppFixture::waitFor(page.result), QVariant(true));
    QVERIFY(snacks.waitFor(QStringLiteral("Rental returned successfully")));
    store_test::settle();
    const Json stored = shopFixture().shop.record(c.tenant(), "rentals", idOf(made));
    QCOMPARE(json_read::stringOf(stored, "status"), QStringLiteral("returned"));
    // The first 16 characters leave out the seconds and any zone. The hour must be the local
    // 09:00; in UTC it would read 04:00.
    QCOMPARE(json_read::stringOf(stored, "return_datetime").left(16), QStringLiteral("2026-03-08T09:00"));
  }

  void failedReturnKeepsThePage() {
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"));
    // Done on the shop directly, behind the page's back, so that the server refuses the second
    // return.
    shopFixture().shop.returnRental(c.tenant(), idOf(made), parse(R"({"return_datetime":"2026-03-06 10:00:00"})"));
    Json shown = made;
    // The page refreshes only by "id", while "_server_id" still tells the return which rental is
    // meant. With "id" left in, the refresh would show the rental as returned and the button would
    // be gone.
    shown.erase("id");  // never refreshed: still shown open
    shown["_server_id"] = idOf(made);
    shown.erase("client_uuid");
    DetailPage page(withRental(shown));
    Snacks snacks(page.app.messenger());
    QTest::mouseClick(part<QPushButton>(page.screen, "detailReturn"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("return_rental_dialog"));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "returnConfirm"), Qt::LeftButton);
    QTRY_VERIFY(!snacks.shown().isEmpty());
    QCOMPARE(snacks.shown().first(),
             QStringLiteral("Return failed: Failed to return rental: This rental has already been returned."));
    // Still open: a return that failed must not close the page as if something had changed.
    QVERIFY(!page.result.isReady());
  }

  void paymentRefreshesInPlace() {
    // Keeps the shop from charging days after the first one, so that the due stays at 2 x 500 -
    // 200 = 800 on whatever day the test runs.
    const ShopClockAt firstDay(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"), 1, 200);  // 2 days of 500, due 800
    DetailPage page(withRental(made));
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QCOMPARE(label(page.screen, "balanceAmount"), QStringLiteral("Rs 800"));
    QTest::mouseClick(part<QPushButton>(page.screen, "detailReceivePayment"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("receive_payment_sheet"));
    // A note of blanks only counts as no note; the request body checked below has no field for it.
    QTest::keyClicks(part<QWidget>(page.app.top()->content(), "paymentNotesField"), QStringLiteral("   "));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "paymentReceive"), Qt::LeftButton);
    QVERIFY(page.waitLoaded(2));
    // value(0) gives an empty text when no snack bar was shown, so the check fails with a message
    // instead of reading past the end of the list.
    QVERIFY2(snacks.shown().value(0).startsWith(QStringLiteral("Received Rs 800. Remaining: Rs 0")), qPrintable(snacks.shown().value(0)));
    const auto posts = requestsTo("/rentals/" + QByteArray::number(idOf(made)) + "/receive-payment");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, QByteArray(R"({"amount":800.0,"payment_method":"cash"})"));
    QCOMPARE(label(page.screen, "balanceWhat"), QStringLiteral("Settled"));
    QVERIFY(!page.shows("detailReceivePayment"));
    // A payment reloads the page where it is, unlike a return or a delete, which close it.
    QVERIFY(!page.result.isReady());
  }

  void paymentRecordsTheExactDueWithItsDecimals() {
    const ShopClockAt firstDay(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    const ShopCase c = newShopCase();
    // 587.3 has no exact binary form, so the subtraction can leave stray digits behind. Both the
    // field and the request must carry 412.7, neither rounded to whole rupees nor with a tail.
    const Json made = formRental(c, QStringLiteral("Ali Khan"), 1, 587.3);  // 2 days of 500, due 412.7
    DetailPage page(withRental(made));
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QTest::mouseClick(part<QPushButton>(page.screen, "detailReceivePayment"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("receive_payment_sheet"));
    QCOMPARE(part<QLineEdit>(page.app.top()->content(), "paymentAmountField")->text(), QStringLiteral("412.7"));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "paymentReceive"), Qt::LeftButton);
    QVERIFY(page.waitLoaded(2));
    const auto posts = requestsTo("/rentals/" + QByteArray::number(idOf(made)) + "/receive-payment");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, QByteArray(R"({"amount":412.7,"payment_method":"cash"})"));
    QVERIFY2(snacks.shown().value(0).startsWith(QStringLiteral("Received Rs 412.7. Remaining: Rs ")),
             qPrintable(snacks.shown().value(0)));
    QCOMPARE(label(page.screen, "balanceWhat"), QStringLiteral("Settled"));
  }

  void editPushesTheFormWithTheRentalAndRefreshesOnTrue() {
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"));
    std::optional<Json> given;
    // The navigator owns the form once it is pushed; the guarded pointer turns null when the form
    // is deleted instead of dangling.
    QPointer<QWidget> form;
    // A plain widget takes the place of the real form, so the test sees only what is handed over
    // and what closing with a value does.
    RentalDetailScreen::setRentalFormFactory([&](const screens::AddRentalScreenArgs& args) {
      given = args.rental;
      form = new QWidget();
      form->setObjectName(QStringLiteral("AddRentalScreen"));
      return form.data();
    });
    DetailPage page(withRental(made));
    QVERIFY(page.waitLoaded());
    // Copied after the refresh, because the form must get the record the page holds now, not the
    // one it was opened with.
    const Json shown = *page.screen->rental();
    QTest::mouseClick(part<QAbstractButton>(page.screen, "detailEdit"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->content()->objectName(), QStringLiteral("AddRentalScreen"));
    QVERIFY(given);
    QCOMPARE(jsonText(*given), jsonText(shown));
    // Closing with true means saved, and the page loads again. The two GETs counted below are the
    // refresh on opening and this one.
    ui::Navigator::closeRouteOf(form, true);
    QVERIFY(page.waitLoaded(2));
    QCOMPARE(requestsTo("/rentals/" + QByteArray::number(idOf(made))).size(), 2);
    QVERIFY(!page.result.isReady());
    // Left without a change: nothing is reloaded.
    QTest::mouseClick(part<QAbstractButton>(page.screen, "detailEdit"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->content()->objectName(), QStringLiteral("AddRentalScreen"));
    ui::Navigator::closeRouteOf(form);
    QVERIFY(test_support::staysFalse([&] { return page.loads.size() > 2; }));
    QCOMPARE(page.loads.size(), 2);
  }

  void deleteClosesWithTrue() {
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"));
    // Set only after the rental has been made. The page's load still reports its end, and the last
    // check reads the shop's own record to see that the delete arrived there.
    store_test::connectivity().setOnline(false);
    DetailPage page(withRental(made));
    Snacks snacks(page.app.messenger());
    QVERIFY(page.waitLoaded());
    QTest::mouseClick(part<QAbstractButton>(page.screen, "detailDelete"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("delete_confirm_sheet"));
    QCOMPARE(label(page.app.top()->content(), "deleteConfirmMessage"),
             QStringLiteral("Are you sure you want to delete ") + json_read::stringOf(made, "rental_number") + u'?');
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "deleteConfirmDelete"), Qt::LeftButton);
    QCOMPARE(AppFixture::waitFor(page.result), QVariant(true));
    QVERIFY(snacks.waitFor(QStringLiteral("Rental deleted")));
    // The shop keeps a deleted rental and marks it with a time, so the record can still be read
    // here.
    QVERIFY(!json_read::member(shopFixture().shop.record(c.tenant(), "rentals", idOf(made)), "deleted_at").is_null());
  }

  // Cancelling must stop before the PIN guard's settings are requested, and the page must stay
  // open; either one happening within the wait fails the test.
  void deleteCancelledDoesNothing() {
    const ShopCase c = newShopCase();
    const Json made = formRental(c, QStringLiteral("Ali Khan"));
    DetailPage page(withRental(made));
    QVERIFY(page.waitLoaded());
    QTest::mouseClick(part<QAbstractButton>(page.screen, "detailDelete"), Qt::LeftButton);
    QTRY_COMPARE(page.app.top()->name(), QStringLiteral("delete_confirm_sheet"));
    QTest::mouseClick(part<QPushButton>(page.app.top()->content(), "deleteConfirmCancel"), Qt::LeftButton);
    // However long one waits.
    QVERIFY(test_support::staysFalse(
        [&] { return !requestsTo("/settings/password-settings").isEmpty() || page.result.isReady(); }));
  }
};

// Needs the application object that main() makes beforehand. The result is the number of failed
// cases, which main() adds to those of the other test objects.
int runRentalDetailTests(int argc, char** argv) {
  RentalDetailTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_rental_detail.moc"
