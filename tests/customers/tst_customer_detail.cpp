// The customer's ledger page: the summary figures, the timeline's order and search, the tiles,
// the date text, the balance badge and bottom bar, loading and its failure, editing, and the
// payment dialog that records nothing.
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>

#include "core/formats.h"
#include "core/json_read.h"
#include "customers/customers_fixture.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_form_screen.h"
#include "support/test_env.h"
#include "ui/state_views.h"
#include "screens/customers/customer_payment_dialog.h"

using namespace customers_test;

namespace {

// Tests the customer's ledger page in two groups. The first hands small JSON values straight to
// the functions that read totals, dates and rows, without a page or a server. The second goes
// through open(), which puts a reply on the fake server, pushes a CustomerDetailScreen on the
// navigator and waits for its load; the tests then find widgets by object name and read them. One
// SyncFixture serves all cases from initTestCase() to cleanupTestCase(), while each page test
// makes its own AppFixture.
const QByteArray kLedgerPath = "/api/customers/7/ledger";

// A ledger whose figures agree: 3200 - 500 = 2700, less the payment of 500 is 2200, plus 1500 is
// 3700; billed 3200 + 1500 = 4700, paid 500 + 500 = 1000. Some amounts are text ("500", "1500.0")
// to try the reading of both forms. The lower-case "rnt-0002" and the blank after "Generator" are
// there for the search test, so keep them.
Json ledgerWith(double balance) {
  Json l = parse(R"J({
    "customer": {"id": 7, "name": "Bilal Khan", "phone": "0333-5550303", "cnic": "61101-2345678-3",
                 "address": "Plot 7, Islamabad"},
    "timeline": [
      {"type": "rental", "date": "2024-03-01T10:00:00", "reference": "RNT-0001", "description": "Hammer Drill x1",
       "debit": 3200, "credit": 500, "balance": 2700, "status": "open"},
      {"type": "payment", "date": "2024-03-02T09:15:00", "reference": "RNT-0001", "description": "Payment received (cash)",
       "debit": 0, "credit": "500", "balance": 2200},
      {"type": "rental", "date": "2024-03-05T13:30:00", "reference": "rnt-0002", "description": "Generator ",
       "debit": "1500.0", "credit": 0, "balance": 3700, "status": "returned"}
    ],
    "totals": {"total_billed": 4700, "total_payments": 1000, "balance": 3700}
  })J");
  // Sets only the customer's balance, which drives the badge and the bottom bar. The balance in
  // the totals, shown in the summary, stays 3700.
  l["customer"]["balance"] = balance;
  return l;
}

}  // namespace

class CustomerDetailTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // Opens the page for customer 7 with the given ledger reply and returns it once loading has
  // ended, well or badly. A second call in one test pushes another page above the first, so use
  // the pointer returned last.
  CustomerDetailScreen* open(test_support::AppFixture& app, const Json& reply, int status = 200) {
    // The server is shared by all cases, so what an earlier one set is dropped before this reply
    // goes in.
    f.server.setHandler({});
    f.server.clearReplies();
    f.server.setReply("GET", kLedgerPath, test_support::Reply::json(status, reply));
    // The name and balance differ from those in ledgerWith(), so a test can tell whether the page
    // shows the list's record or the ledger's.
    Json given = parse(R"J({"id": 7, "name": "Bilal (from the list)", "balance": 99})J");
    auto* page = new CustomerDetailScreen(7, given);
    app.navigator().pushPage(page);
    // Waits for the end of loading, not for success, so that a status 500 gets through as well. A
    // timeout only warns; the caller's own checks then fail.
    if (!QTest::qWaitFor([page] { return !page->isLoading(); }, test_support::ceilingMs())) qWarning("the ledger did not load");
    test_support::settle();
    return page;
  }

private Q_SLOTS:
  void initTestCase() {
    f.start();
    f.newCase();
  }
  void cleanupTestCase() {
    settle();
    f.stop();
  }

  // ---- Pure reading rules -----------------------------------------------------------------------

  void totals_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<double>("billed");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("balance");
    // The payments are given as the text "4" and must count as the number 4.
    QTest::newRow("totals object") << QByteArray(R"({"totals":{"total_billed":10,"total_payments":"4","balance":6}})")
                                   << 10.0 << 4.0 << 6.0;
    QTest::newRow("top level when totals is absent") << QByteArray(R"({"total_billed":8,"total_payments":3,"balance":5})")
                                                     << 8.0 << 3.0 << 5.0;
    // A null `totals` is treated like a missing one. The figures missing at the top level count 0.
    QTest::newRow("top level when totals is null") << QByteArray(R"({"totals":null,"total_billed":8})") << 8.0 << 0.0 << 0.0;
    QTest::newRow("camel case keys") << QByteArray(R"({"totals":{"totalBilled":7,"totalPayments":2}})") << 7.0 << 2.0 << 0.0;
    // The choice is made key by key: a null total_billed gives way to totalBilled (7), while
    // total_payments (1) beats totalPayments (9).
    QTest::newRow("snake case wins, null falls back")
        << QByteArray(R"({"totals":{"total_billed":null,"totalBilled":7,"total_payments":1,"totalPayments":9}})") << 7.0
        << 1.0 << 0.0;
    QTest::newRow("no balance counts 0, not the customer's") << QByteArray(R"({"totals":{"total_billed":1}})") << 1.0
                                                              << 0.0 << 0.0;
    // The counterpart of the row above: a missing balance is 0, but one that is present and cannot
    // be read as a number gives the customer's 42.
    QTest::newRow("an unreadable balance falls back to the customer's")
        << QByteArray(R"({"totals":{"balance":"n/a"}})") << 0.0 << 0.0 << 42.0;
  }
  void totals() {
    QFETCH(QByteArray, reply);
    QFETCH(double, billed);
    QFETCH(double, paid);
    QFETCH(double, balance);
    // 42 stands for the customer's balance. No reply in the table holds it, so a 42 in the result
    // can only come from the fallback.
    const ledger_ui::LedgerTotals t = ledger_ui::readTotals(decodeJson(reply), 42);
    QCOMPARE(t.billed, billed);
    QCOMPARE(t.payments, paid);
    QCOMPARE(t.balance, balance);
  }

  void dateText_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    // The 12-hour clock has no hour 0, so 00:07 becomes 12:07 AM. A time without a zone is taken
    // as local and not shifted.
    QTest::newRow("local, after midnight") << QByteArray(R"("2024-03-05T00:07:00")") << "5 Mar 2024 \u00B7 12:07 AM";
    QTest::newRow("local, afternoon") << QByteArray(R"("2024-03-05T13:30:00")") << "5 Mar 2024 \u00B7 01:30 PM";
    // Read as UTC, a date alone would show another hour, or even another day, in most time zones.
    QTest::newRow("a date alone is local midnight") << QByteArray(R"("2024-12-25")") << "25 Dec 2024 \u00B7 12:00 AM";
    QTest::newRow("unreadable shows as it is") << QByteArray(R"("yesterday")") << "yesterday";
    QTest::newRow("no value") << QByteArray("null") << "";
  }
  void dateText() {
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QCOMPARE(CustomerDetailScreen::fmtDate(decodeJson(value)), text);
  }

  // The expected text is worked out in the machine's own time zone, so the test holds in any zone.
  // Five hours ahead of UTC, 13:30 becomes "5 Mar 2024 · 06:30 PM"; fourteen hours ahead, it is
  // already 6 March, which is why the day is computed too.
  void aUtcDateIsShownInLocalTime() {
    const QDateTime utc(QDate(2024, 3, 5), QTime(13, 30), Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    const QString expected = QStringLiteral("%1 Mar 2024 \u00B7 %2").arg(local.date().day()).arg(formats::time12(local.time()));
    QCOMPARE(CustomerDetailScreen::fmtDate(Json("2024-03-05T13:30:00Z")), expected);
  }

  void tiles_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("text");
    // The same credit of 500 is called Amount on a payment and Advance on a rental, as the next
    // row shows.
    QTest::newRow("payment with credit 500")
        << QByteArray(R"({"type":"payment","reference":"R1","credit":500,"balance":0})")
        << "Payment-In, R1, Amount Rs 500, Balance Rs 0";
    QTest::newRow("rental with credit 500 and an open status")
        << QByteArray(R"({"type":"rental","reference":"R2","debit":1200,"credit":500,"balance":700,"status":"open"})")
        << "Sale / Rental, OPEN, R2, Total Rs 1,200, Advance Rs 500, Balance Rs 700";
    // Fields that are missing leave no gap in the text. A negative balance loses its sign: -300
    // reads "Rs 300", so only the amount is told here.
    QTest::newRow("debit 0 shows no Total") << QByteArray(R"({"type":"rental","debit":0,"balance":-300})")
                                            << "Sale / Rental, Balance Rs 300";
    // The type is compared with its letter case, so "Rental" is not "rental". The row then reads
    // as a payment, and its status is left out.
    QTest::newRow("a type other than rental is a payment")
        << QByteArray(R"({"type":"Rental","status":"open","balance":1})") << "Payment-In, Balance Rs 1";
  }
  void tiles() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, text);
    QCOMPARE(ledger_ui::makeRow(decodeJson(entry)).accessible, text);
  }

  void tileColours() {
    const auto open = ledger_ui::makeRow(parse(R"({"type":"rental","status":"open","balance":5})"));
    // QRgb is written as alpha, red, green, blue; the leading FF means fully opaque.
    QCOMPARE(open.statusColour.rgba(), QRgb(0xFFF59E0B));
    // The balance is the last figure of a row, so back() finds it however many figures come before
    // it.
    QCOMPARE(open.figures.back().colour.rgba(), QRgb(0xFFE53935));  // balance above 0: red
    // A balance of exactly 0 already counts as settled and gets the same green as the status
    // "returned".
    const auto returned = ledger_ui::makeRow(parse(R"({"type":"rental","status":"returned","balance":0})"));
    QCOMPARE(returned.statusColour.rgba(), QRgb(0xFF10B981));
    QCOMPARE(returned.figures.back().colour.rgba(), QRgb(0xFF10B981));
  }

  // ---- The page ---------------------------------------------------------------------------------

  void timelineIsReversedAndSearched() {
    test_support::AppFixture app;
    CustomerDetailScreen* page = open(app, ledgerWith(3700));
    auto* list = child<QListView>(page, "ledgerList");
    // Asks the page for its timeline anew at each call, so it follows the search text. The type is
    // added because two entries share the reference RNT-0001.
    const auto refs = [&] {
      QStringList out;
      for (const Json& e : page->timeline()) out << json_read::textOf(e, "reference") + "/" + json_read::textOf(e, "type");
      return out;
    };
    // The reply lists the oldest entry first; the page shows the newest on top.
    QCOMPARE(refs(), (QStringList{"rnt-0002/rental", "RNT-0001/payment", "RNT-0001/rental"}));
    QCOMPARE(rowTexts(list).size(), 3);
    QVERIFY(rowTexts(list)[0].startsWith(QStringLiteral("Sale / Rental, RETURNED, rnt-0002, 5 Mar 2024")));
    QVERIFY(isShown(child(page, "ledgerSummary")));
    QCOMPARE(labelText(page, "summaryBilled"), QStringLiteral("Rs 4,700"));
    QCOMPARE(labelText(page, "summaryPaid"), QStringLiteral("Rs 1,000"));
    QCOMPARE(labelText(page, "summaryBalance"), QStringLiteral("Rs 3,700"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("customer_ledger"));

    auto* search = child<QLineEdit>(page, "ledgerSearch");
    // Only the digits keep rnt-0002 out here, since the search ignores letter case.
    search->setText(QStringLiteral("RNT-0001"));
    QCOMPARE(refs(), (QStringList{"RNT-0001/payment", "RNT-0001/rental"}));
    search->setText(QStringLiteral("rnt"));  // any letter case
    QCOMPARE(refs().size(), 3);
    search->setText(QStringLiteral("generator "));  // the trailing blank must match too
    QCOMPARE(refs(), (QStringList{"rnt-0002/rental"}));
    // "Hammer Drill x1" ends without a blank, so nothing matches. If the page trimmed the search
    // text, the drill would be found.
    search->setText(QStringLiteral("x1 "));
    QCOMPARE(refs(), QStringList{});
    QVERIFY(isShown(child(page, "ledgerEmpty")));
    // A search without hits has its own wording, unlike an empty ledger, which says "No
    // transactions yet". The summary goes away as well, although its totals are not 0.
    QCOMPARE(labelText(page, "ledgerEmpty"), QStringLiteral("No results"));
    QVERIFY(!isShown(child(page, "ledgerSummary")));
  }

  void anEmptyTimelineAndZeroTotals() {
    test_support::AppFixture app;
    Json reply = ledgerWith(0);
    // A null timeline is read as an empty one. The totals are still 4700 and 1000, so it is the
    // missing entries that hide the summary.
    reply["timeline"] = nullptr;
    CustomerDetailScreen* page = open(app, reply);
    QCOMPARE(labelText(page, "ledgerEmpty"), QStringLiteral("No transactions yet"));
    QVERIFY(isShown(child(page, "ledgerEmpty")));
    QVERIFY(!isShown(child(page, "ledgerSummary")));

    // Totals of 0 and 0 hide the summary even with a balance.
    reply = ledgerWith(0);
    // The three timeline entries are still there, so only the two zeros can hide the summary.
    reply["totals"] = parse(R"({"total_billed":0,"total_payments":0,"balance":500})");
    page = open(app, reply);
    QVERIFY(!isShown(child(page, "ledgerSummary")));
    // Totals without a balance show Rs 0, whatever the customer's balance.
    reply = ledgerWith(900);
    reply["totals"].erase("balance");
    page = open(app, reply);
    QCOMPARE(labelText(page, "summaryBalance"), QStringLiteral("Rs 0"));
  }

  void badgeAndBottomBar_data() {
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("badge");  // empty: no badge
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("button");  // empty: no bottom bar
    QTest::newRow("0.005: neither") << 0.005 << "" << "" << "";
    // The two limits differ at exactly 0.01: the bar already shows, the badge does not yet.
    QTest::newRow("0.01: the bar without the badge") << 0.01 << "" << "" << "Receive Payment";
    // The sign chooses the wording and is then dropped: -250 is what the shop owes, shown as "Rs
    // 250".
    QTest::newRow("-250: payable") << -250.0 << "Payable: Rs 250" << "You'll Give" << "Pay to Customer";
    // Amounts are shown in whole rupees with a thousands comma, so 1234.5 is rounded up to 1,235.
    QTest::newRow("1234.5: receivable") << 1234.5 << "Receivable: Rs 1,235" << "You'll Get" << "Receive Payment";
    QTest::newRow("0: neither") << 0.0 << "" << "" << "";
  }
  void badgeAndBottomBar() {
    QFETCH(double, balance);
    QFETCH(QString, badge);
    QFETCH(QString, caption);
    QFETCH(QString, button);
    test_support::AppFixture app;
    CustomerDetailScreen* page = open(app, ledgerWith(balance));
    // isShown() is false for a null pointer too, so a badge that was never made and one that is
    // hidden both count as no badge.
    QCOMPARE(isShown(child(page, "balanceBadge")), !badge.isEmpty());
    if (!badge.isEmpty()) {
      QCOMPARE(labelText(page, "balanceBadgeAmount"), badge);
      QCOMPARE(labelText(page, "balanceBadgeCaption"), caption);
    }
    QCOMPARE(isShown(child(page, "ledgerBottomBar")), !button.isEmpty());
    if (!button.isEmpty()) QCOMPARE(child<QPushButton>(page, "ledgerPaymentButton")->text(), button);
  }

  void theInfoCardShowsTheLedgersCustomer() {
    test_support::AppFixture app;
    Json reply = ledgerWith(10);
    reply["customer"].erase("cnic");
    CustomerDetailScreen* page = open(app, reply);
    QCOMPARE(labelText(page, "customerDetailTitle"), QStringLiteral("Bilal Khan"));
    QCOMPARE(labelText(page, "infoName"), QStringLiteral("Bilal Khan"));
    QCOMPARE(labelText(page, "infoPhone"), QStringLiteral("0333-5550303"));
    QVERIFY(isShown(child<QLabel>(page, "infoPhone")));
    // A missing CNIC hides its label instead of leaving an empty one, while the phone beside it
    // stays visible.
    QVERIFY(!isShown(child<QLabel>(page, "infoCnic")));
    // Without a customer in the reply, the record from the list; without a name, the fallbacks.
    reply = ledgerWith(0);
    reply.erase("customer");
    page = open(app, reply);
    QCOMPARE(labelText(page, "customerDetailTitle"), QStringLiteral("Bilal (from the list)"));
    QCOMPARE(page->balance(), 99.0);
    // A customer in the reply replaces the list's record as a whole. Without a name it gives the
    // fallbacks, not "Bilal (from the list)".
    reply["customer"] = parse(R"({"id":7})");
    page = open(app, reply);
    QCOMPARE(labelText(page, "customerDetailTitle"), QStringLiteral("Customer"));
    QCOMPARE(labelText(page, "infoName"), QStringLiteral("Unknown"));
  }

  void aFailedLoadShowsTheErrorAndRetries() {
    test_support::AppFixture app;
    CustomerDetailScreen* page = open(app, parse(R"({"message":"x"})"), 500);
    auto* error = child<ui::ErrorView>(page, "ledgerError");
    QVERIFY(isShown(error));
    // The server's own message, here "x", is put after the page's text.
    QCOMPARE(error->text(), QStringLiteral("Failed to load customer ledger: x"));
    QVERIFY(!isShown(child(page, "ledgerBottomBar")));
    // The good reply must be in place before the click, because the retry sends its request
    // straight away.
    f.server.setReply("GET", kLedgerPath, test_support::Reply::json(200, ledgerWith(5)));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(isShown(child(page, "ledgerContent")));
    QVERIFY(page->ledger().has_value());
    // A failed reload keeps the ledger it had.
    f.server.setReply("GET", kLedgerPath, test_support::Reply::json(500, QByteArray("{}")));
    // Loads again without a button: the error is shown once more, but the ledger from the
    // successful retry must still be there.
    run(page->load());
    QVERIFY(page->ledger().has_value());
    QVERIFY(isShown(error));
  }

  void editOpensTheFormAndReloadsWhateverItAnswers() {
    test_support::AppFixture app;
    CustomerDetailScreen* page = open(app, ledgerWith(5));
    // Forgets the request of the first load, so that the count of 1 at the end is the reload
    // alone.
    f.server.clearRequests();
    QTest::mouseClick(child<QAbstractButton>(page, "customerEdit"), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<CustomerFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    QVERIFY(form->isEditing());
    // The form gets the customer from the ledger's reply, not the record the page was opened with.
    QCOMPARE(child<QLineEdit>(form, "nameField")->text(), QStringLiteral("Bilal Khan"));
    // Cancelling saves nothing, and still the page must load its ledger again.
    QTest::mouseClick(child<QAbstractButton>(form, "cancelButton"), Qt::LeftButton);
    QTRY_COMPARE(f.requestsTo("/customers/7/ledger").size(), qsizetype(1));
  }

  void thePaymentDialogRecordsNothing() {
    test_support::AppFixture app;
    // Made before the dialog opens, because it records only the snack bars shown from its creation
    // on.
    SnackLog snacks(app.messenger());
    CustomerDetailScreen* page = open(app, ledgerWith(-250));
    QTest::mouseClick(child<QPushButton>(page, "ledgerPaymentButton"), Qt::LeftButton);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("customerPaymentDialog"));
    QWidget* dialog = app.top()->content();
    QCOMPARE(labelText(dialog, "paymentTitle"), QStringLiteral("Pay to Customer"));
    QCOMPARE(labelText(dialog, "paymentBalance"), QStringLiteral("Payable: Rs 250"));
    // The amount is filled in with the balance without its sign: -250 becomes "250".
    QCOMPARE(child<QLineEdit>(dialog, "paymentAmount")->text(), QStringLiteral("250"));
    QVERIFY(!child(dialog, "paymentCustomer"));
    // Cancel does nothing.
    QTest::mouseClick(child<QAbstractButton>(dialog, "paymentCancel"), Qt::LeftButton);
    // A depth of 2 is the page the navigator started with and the ledger page; the open dialog is
    // an entry of its own above them.
    QTRY_COMPARE(app.navigator().depth(), 2);
    QVERIFY(snacks.all().isEmpty());

    QTest::mouseClick(child<QPushButton>(page, "ledgerPaymentButton"), Qt::LeftButton);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("customerPaymentDialog"));
    // Far more than the 250 owed, to show that the answer is the same whatever the amount.
    child<QLineEdit>(app.top()->content(), "paymentAmount")->setText(QStringLiteral("99999"));
    // Cleared just before confirming, so that any request found afterwards was caused by the
    // dialog.
    f.server.clearRequests();
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "paymentConfirm"), Qt::LeftButton);
    QTRY_VERIFY(snacks.all().contains(QStringLiteral("Payment not recorded: customer payments are taken on a rental")));
    // Nothing sent, the ledger not reloaded, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
    QCOMPARE(labelText(page, "balanceBadgeAmount"), QStringLiteral("Payable: Rs 250"));
  }
};

// The test class is visible in this .cpp alone, so main() starts it through this function. qExec()
// returns the number of failed test functions, which main() adds to those of the other test
// objects.
int runCustomerDetailTests(int argc, char** argv) {
  CustomerDetailTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_customer_detail.moc"
