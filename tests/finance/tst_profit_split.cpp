// Daily profit splits: the savings and distributable arithmetic, the form's checks, the card
// texts and totals, and a split saved through the form against the shop.
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "finance/finance_fixture.h"
#include "platform/clock.h"
#include "screens/finance/daily_profit_splits_screen.h"
#include "screens/finance/profit_split_logic.h"
#include "ui/state_views.h"

using namespace finance_test;

// Checks daily profit splits at two levels. The table-driven tests call the profit_split functions
// directly and compare the texts and values they return, without touching the shop. The screen
// tests push the real list or form into a fresh window, work it with clicks and typed text, and
// then compare both what is shown and the exact request that reached the shop. They share one
// ShopFixture, which is started once, and each calls newCase() first because they count requests.
// Tests that use the form also set the clock before it opens, since the form takes its date from
// there.
class ProfitSplitTest : public QObject {
  Q_OBJECT

  ShopFixture f;

private Q_SLOTS:
  void initTestCase() { f.start(); }

  void arithmetic_data() {
    QTest::addColumn<double>("income");
    QTest::addColumn<double>("expense");
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("savings");
    QTest::addColumn<QString>("distributable");
    // Net is 10000 - 4000 = 6000, savings are 20% of that, 1200, and the distributable is the
    // remaining 4800.
    QTest::newRow("profit") << 10000.0 << 4000.0 << 20.0 << "Rs 6,000" << "Rs 1,200" << "Rs 4,800";
    // A loss puts nothing aside: 20% of -2000 would be -400, but savings stay at 0 and the
    // distributable carries the whole -2000.
    QTest::newRow("loss") << 3000.0 << 5000.0 << 20.0 << "Rs -2,000" << "Rs 0" << "Rs -2,000";
    QTest::newRow("no savings") << 5000.0 << 1000.0 << 0.0 << "Rs 4,000" << "Rs 0" << "Rs 4,000";
    // The upper end of the percent: 100% of 800 is saved, so the distributable comes to exactly 0.
    QTest::newRow("all saved") << 800.0 << 0.0 << 100.0 << "Rs 800" << "Rs 800" << "Rs 0";
  }
  void arithmetic() {
    QFETCH(double, income);
    QFETCH(double, expense);
    QFETCH(double, percent);
    const auto fig = profit_split::figures(income, expense, percent);
    // The figures are compared as money texts, so a difference smaller than the rounding to whole
    // rupees does not show here.
    QTEST(profit_split::moneyText(fig.net), "net");
    QTEST(profit_split::moneyText(fig.savings), "savings");
    QTEST(profit_split::moneyText(fig.distributable), "distributable");
  }

  void formCheck_data() {
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("partner1");
    QTest::addColumn<QString>("partner2");
    QTest::addColumn<QString>("message");
    // Income and expense both at 0 are refused, even though each is a valid number by itself.
    QTest::newRow("starting state") << "0" << "0" << "20" << "0" << "0" << "Enter income or expense";
    // One of the two amounts is enough. The net here is -500, so shares of 0 are above the
    // distributable and must still pass.
    QTest::newRow("expense only") << "0" << "500" << "20" << "0" << "0" << "";
    // Emptied fields are accepted instead of being refused as unreadable; only the income is
    // filled in here.
    QTest::newRow("emptied percent counts 0") << "100" << "" << "" << "" << "" << "";
    QTest::newRow("income with commas") << "10,000" << "0" << "20" << "0" << "0" << "Total Income must be a plain number, such as 1500";
    QTest::newRow("expense as a word") << "10" << "some" << "20" << "0" << "0" << "Total Expense must be a plain number, such as 1500";
    QTest::newRow("percent above 100") << "10" << "0" << "120" << "0" << "0" << "Savings % must be from 0 to 100";
    QTest::newRow("negative percent") << "10" << "0" << "-1" << "0" << "0" << "Savings % must be from 0 to 100";
    QTest::newRow("share as a word") << "10" << "0" << "20" << "half" << "0" << "Partner 1 must be a plain number, such as 1500";
    QTest::newRow("negative income") << "-100" << "0" << "20" << "0" << "0" << "Total Income cannot be negative";
    QTest::newRow("negative expense") << "100" << "-5" << "20" << "0" << "0" << "Total Expense cannot be negative";
    // The two shares add up to 2000, well under the distributable 4800, so the limit on the sum
    // would let them through. Only a sign check on each share catches the -3000.
    QTest::newRow("shares of 5000 and -3000") << "10000" << "4000" << "20" << "5000" << "-3000" << "Partner 2 cannot be negative";
    // A general number parser would read 1e20, so the form has to refuse the notation itself and
    // not just the size.
    QTest::newRow("income in exponent form") << "1e20" << "0" << "20" << "0" << "0"
                                             << "Total Income must be a plain number, such as 1500";
    // Plain digits pass the notation rule, so this row reaches the upper limit and gets a
    // different message from the exponent row.
    QTest::newRow("twenty-digit income") << "12345678901234567890" << "0" << "20" << "0" << "0"
                                         << "Total Income can be at most 999,999,999,999,999";
    QTest::newRow("shares above the distributable") << "10000" << "4000" << "20" << "5000" << "3000"
                                                    << "Partner shares (Rs 8,000) are more than the distributable amount (Rs 4,800)";
    QTest::newRow("shares equal to the distributable") << "10000" << "4000" << "20" << "2400" << "2400" << "";
    // The limit is the rounded figure that the tile shows. Savings are 33.33% of 1000 = 333.30,
    // which leaves 666.70, shown as Rs 667. The shares total 333.5 + 333.5 = 667, above the exact
    // amount by 0.30 but equal to the tile, so they pass.
    QTest::newRow("shares matching the rounded tile") << "1000" << "0" << "33.33" << "333.5" << "333.5" << "";
    // One rupee over the limit is refused: 2400 + 2401 = 4801 against 4800. Together with the two
    // rows before it, this fixes where the limit lies.
    QTest::newRow("shares a rupee beyond") << "10000" << "4000" << "20" << "2400" << "2401"
                                           << "Partner shares (Rs 4,801) are more than the distributable amount (Rs 4,800)";
    // With a net of -2000 even shares of 0 exceed the distributable, so a day without shares must
    // be exempt from the limit, or a loss could not be recorded.
    QTest::newRow("a day with a loss and no shares") << "3000" << "5000" << "20" << "0" << "0" << "";
    // Once a share is given, the limit applies to a loss too, and the message shows the negative
    // distributable.
    QTest::newRow("a day with a loss and a share") << "3000" << "5000" << "20" << "100" << "0"
                                                   << "Partner shares (Rs 100) are more than the distributable amount (Rs -2,000)";
  }
  void formCheck() {
    QFETCH(QString, income);
    QFETCH(QString, expense);
    QFETCH(QString, percent);
    QFETCH(QString, partner1);
    QFETCH(QString, partner2);
    QFETCH(QString, message);
    profit_split::Draft d;
    d.date = QDate(2025, 3, 7);
    d.income = income;
    d.expense = expense;
    d.savingsPercent = percent;
    d.partner1 = partner1;
    d.partner2 = partner2;
    const auto checked = profit_split::check(d);
    // An empty message column marks a row that must be accepted; otherwise the text must match in
    // full.
    if (message.isEmpty()) {
      // QVERIFY leaves the test when it fails, so the std::get after it is reached only when the
      // variant holds that type.
      QVERIFY(std::holds_alternative<profit_split::Values>(checked));
      // The accepted values carry the date as year-month-day text, the same form the request body
      // uses.
      QCOMPARE(std::get<profit_split::Values>(checked).date, QStringLiteral("2025-03-07"));
    } else {
      QVERIFY(std::holds_alternative<QString>(checked));
      QCOMPARE(std::get<QString>(checked), message);
    }
  }

  // The form against the shop: what reads goes out as typed; a refused field sends nothing, and
  // the tiles made of it show its message, never a wrapped or exponent figure.
  void typedAmountsReachTheBody_data() {
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("partner1");
    QTest::addColumn<QString>("distributable");  // the tile
    QTest::addColumn<QByteArray>("sent");        // total_income .. partner1_share; empty: refused with the tile's text
    // The blanks around 12.5 are dropped. Savings are 12.5% of 1500.50 = 187.5625, leaving
    // 1312.9375, which the tile rounds to Rs 1,313, while the body keeps the unrounded inputs.
    QTest::newRow("two decimals and blanks") << "1500.50" << " 12.5 " << "1000" << "Rs 1,313"
                                             << QByteArray(R"("total_income":1500.5,"total_expense":0.0,"savings_percent":12.5,)"
                                                           R"("savings_amount":null,"partner1_share":1000.0)");
    // A typed -0 passes the checks for negative values and must go out as 0.0, without its sign.
    QTest::newRow("minus zero") << "100" << "-0" << "-0" << "Rs 100"
                                << QByteArray(R"("total_income":100.0,"total_expense":0.0,"savings_percent":0.0,)"
                                              R"("savings_amount":null,"partner1_share":0.0)");
    QTest::newRow("income in exponent form") << "1e20" << "20" << "0" << "Total Income must be a plain number, such as 1500"
                                             << QByteArray();
    QTest::newRow("twenty-digit income") << "12345678901234567890" << "20" << "0"
                                         << "Total Income can be at most 999,999,999,999,999" << QByteArray();
    // The value lies well inside 0 to 100, so only the limit on digits refuses it; there are
    // sixteen after the point.
    QTest::newRow("percent of sixteen digits") << "100" << "0.1234567890123456" << "0" << "Savings % can have at most 15 digits"
                                               << QByteArray();
  }
  void typedAmountsReachTheBody() {
    QFETCH(QString, income);
    QFETCH(QString, percent);
    QFETCH(QString, partner1);
    QFETCH(QString, distributable);
    QFETCH(QByteArray, sent);
    f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // The date in the expected body comes from this clock, so it is set before the form is built.
    // The cast is unchecked and needs the current clock to be a ManualClock.
    static_cast<ManualClock&>(Clock::instance()).set(QDateTime(QDate(2025, 3, 7), QTime(18, 0)));
    auto showing = app.navigator().pushPage(new DailyProfitSplitFormScreen());
    auto* form = qobject_cast<DailyProfitSplitFormScreen*>(app.top()->content());
    child<QLineEdit>(form, "splitIncome")->setText(income);
    child<QLineEdit>(form, "splitPercent")->setText(percent);
    child<QLineEdit>(form, "splitPartner1")->setText(partner1);
    // There is no waiting here: the tiles must already be up to date when setText returns.
    QCOMPARE(labelText(form, "splitDistributable"), distributable);
    QTest::mouseClick(child<QPushButton>(form, "splitSave"), Qt::LeftButton);
    if (sent.isEmpty()) {
      // For a refused row the distributable column has a second use: the same text must appear as
      // the one and only snack.
      QTRY_COMPARE(snacks.all(), QStringList{distributable});
      // Net does not depend on the percent. In the row with a bad percent the income is 100, so
      // net still reads Rs 100; in the other refused rows the income itself is bad and net shows
      // the message too.
      QCOMPARE(labelText(form, "splitNet"), income == QStringLiteral("100") ? QStringLiteral("Rs 100") : distributable);
      QVERIFY(f.requestsTo("POST", "/daily-profit-splits").isEmpty());
      return;
    }
    // Waits for the result of the pushed page, so the save is over before the requests are
    // counted.
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(showing)));
    const auto posts = f.requestsTo("POST", "/daily-profit-splits");
    QCOMPARE(posts.size(), 1);
    // The body is compared as bytes, so the order of the keys and the way numbers are written,
    // such as 1000.0, are checked as well. The expense and second share were never typed and go
    // out as 0.0.
    QCOMPARE(posts[0].body, R"({"date":"2025-03-07",)" + sent + R"(,"partner2_share":0.0})");
  }

  void cards_data() {
    QTest::addColumn<QByteArray>("split");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("finalized");
    QTest::addColumn<QString>("netLine");
    // A missing status reads as PENDING, and null savings count as 0.
    QTest::newRow("no status, no savings") << QByteArray(R"({"date":"2025-03-07","net_profit":6000,"savings_amount":null})")
                                           << "7 Mar 2025" << "PENDING" << false << "Net: Rs 6,000  \u2022  Savings: Rs 0";
    // A timestamp is cut down to its day, a net profit given as text is read as a number, and a
    // missing savings_amount gives Rs 0.
    QTest::newRow("finalized") << QByteArray(R"({"date":"2025-03-07T00:00:00Z","status":"finalized","net_profit":"-2500"})")
                               << "7 Mar 2025" << "FINALIZED" << true << "Net: Rs -2,500  \u2022  Savings: Rs 0";
    // The label is put in capitals, but the finalized flag needs the exact lower-case word, so
    // "Finalized" leaves it false. A date that cannot be read is shown as it came, and 1234567.5
    // rounds up to 1,234,568.
    QTest::newRow("capital F") << QByteArray(R"({"date":"someday","status":"Finalized","savings_amount":1234567.5})") << "someday"
                               << "FINALIZED" << false << "Net: Rs 0  \u2022  Savings: Rs 1,234,568";
  }
  void cards() {
    QFETCH(QByteArray, split);
    const auto c = profit_split::card(Json::parse(split.toStdString()));
    QTEST(c.date, "date");
    QTEST(c.status, "status");
    QTEST(c.finalized, "finalized");
    QTEST(c.netLine, "netLine");
  }

  // The form's live tiles, its body (savings_amount null) and the list's reload from the shop.
  void saveFlow() {
    f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    static_cast<ManualClock&>(Clock::instance()).set(QDateTime(QDate(2025, 3, 7), QTime(18, 0)));
    auto* list = new DailyProfitSplitsScreen();
    // The spy is connected before the page is pushed, so the first load cannot finish unseen.
    QSignalSpy loaded(list, &DailyProfitSplitsScreen::loadFinished);
    app.navigator().pushPage(list);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    for (const char* name : {"splitsTotalIncome", "splitsTotalExpense", "splitsTotalNet", "splitsTotalSavings"}) {
      QCOMPARE(labelText(list, name), QStringLiteral("Rs 0"));
    }
    QVERIFY(child<QWidget>(list, "splitsEmpty")->isVisible());
    test_support::saveScreenshot(app.root().window(), QStringLiteral("profit_splits_empty"));

    QTest::mouseClick(child<QPushButton>(list, "splitsNew"), Qt::LeftButton);
    // The click need not open the form at once, so the test retries until the form is on top and
    // only then takes its pointer.
    QTRY_VERIFY(qobject_cast<DailyProfitSplitFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<DailyProfitSplitFormScreen*>(app.top()->content());
    QCOMPARE(child<QPushButton>(form, "splitDate")->text(), QStringLiteral("7/3/2025"));
    // Saving the untouched form checks that the refusal leaves it open and usable, because the
    // same form is filled in next.
    QTest::mouseClick(child<QPushButton>(form, "splitSave"), Qt::LeftButton);
    QTRY_COMPARE(snacks.all(), QStringList{QStringLiteral("Enter income or expense")});

    child<QLineEdit>(form, "splitIncome")->setText(QStringLiteral("10000"));
    child<QLineEdit>(form, "splitExpense")->setText(QStringLiteral("4000"));
    // The percent is never typed: the form starts at 20, which gives 1200 of the 6000 as savings.
    QCOMPARE(labelText(form, "splitNet"), QStringLiteral("Rs 6,000"));
    QCOMPARE(labelText(form, "splitSavings"), QStringLiteral("Rs 1,200"));
    QCOMPARE(labelText(form, "splitDistributable"), QStringLiteral("Rs 4,800"));
    child<QLineEdit>(form, "splitPartner1")->setText(QStringLiteral("2400"));
    // An emptied share differs from an untouched one, yet it must still go out as 0.0 in the body
    // below.
    child<QLineEdit>(form, "splitPartner2")->clear();
    test_support::saveScreenshot(app.root().window(), QStringLiteral("profit_split_form"));

    // Connected before the press, so the reload that follows the save is caught; its arrival also
    // means that the request has been answered.
    QSignalSpy reloaded(list, &DailyProfitSplitsScreen::loadFinished);
    QTest::mouseClick(child<QPushButton>(form, "splitSave"), Qt::LeftButton);
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    const auto posts = f.requestsTo("POST", "/daily-profit-splits");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, QByteArray(R"({"date":"2025-03-07","total_income":10000.0,"total_expense":4000.0,)"
                                       R"("savings_percent":20.0,"savings_amount":null,"partner1_share":2400.0,"partner2_share":0.0})"));
    QVERIFY(snacks.all().contains(QStringLiteral("Saved")));
    // Comparing pointers shows that the form has closed and the same list is back on top, not a
    // new one.
    QCOMPARE(app.top()->content(), list);
    QCOMPARE(labelText(list, "splitsTotalNet"), QStringLiteral("Rs 6,000"));
    QCOMPARE(labelText(list, "splitsTotalSavings"), QStringLiteral("Rs 1,200"));
    auto* view = child<QListView>(list, "splitsList");
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(rowTexts(view).size(), 1);
    // Only the start of the row text is fixed; whatever follows the distributable amount is left
    // open.
    QVERIFY2(rowTexts(view)[0].startsWith(QStringLiteral("7 Mar 2025, PENDING, Net: Rs 6,000  \u2022  Savings: Rs 1,200, Distributable Rs 4,800")),
             qPrintable(rowTexts(view)[0]));
    test_support::saveScreenshot(app.root().window(), QStringLiteral("profit_splits"));
  }

  void failedLoadOffersRetry() {
    f.newCase();
    test_support::AppFixture app;
    // The reply is queued before the page is pushed, because the first load takes it. Queued
    // later, the load would get the normal answer.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    auto* list = new DailyProfitSplitsScreen();
    QSignalSpy loaded(list, &DailyProfitSplitsScreen::loadFinished);
    app.navigator().pushPage(list);
    // loadFinished is emitted for a failed load too, so the same wait serves both outcomes.
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    auto* error = child<ui::ErrorView>(list, "splitsError");
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Failed to load daily profit splits"));
    QVERIFY(error->retryButton());
    // A failed load must not block new entries, so the button stays visible beside the error.
    QVERIFY(child<QPushButton>(list, "splitsNew")->isVisible());
    test_support::saveScreenshot(app.root().window(), QStringLiteral("profit_splits_error"));
  }
};

// Returns the result of qExec, which is 0 when every test passed, so the caller can combine it
// with other test classes. The object lives on the stack, so its fixture is gone when this
// returns.
int runProfitSplitTests(int argc, char** argv) {
  ProfitSplitTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_profit_split.moc"
