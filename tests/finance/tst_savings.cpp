// The savings account: the row texts, the sheet's check, the body it sends, the double-save guard,
// a refused save that keeps what was typed, and the load states.
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "finance/finance_fixture.h"
#include "platform/clock.h"
#include "screens/finance/savings_account_screen.h"
#include "screens/finance/savings_logic.h"
#include "support/test_env.h"

using namespace finance_test;

// Checks the savings account from its row texts and entry check up to the real page and its entry
// sheet. The table-driven tests call the savings functions directly, while the others open the
// page, open the sheet over it, type and press, then compare the shown state with the requests the
// shop received. The screen tests share one ShopFixture, started once, and begin with newCase() so
// that their request counts start afresh. openPage and openSheet return null when the wait runs
// out, so each caller checks the pointer before using it.
class SavingsTest : public QObject {
  Q_OBJECT

  ShopFixture f;

  // Finds the sheet's widgets by object name and keeps plain pointers to them. It owns nothing and
  // is valid only as long as that sheet, so each newly opened sheet needs a new one.
  struct Sheet {
    explicit Sheet(QWidget* s)
        : amount(child<QLineEdit>(s, "savingsAmount")),
          date(child<QLineEdit>(s, "savingsDate")),
          note(child<QPlainTextEdit>(s, "savingsNote")),
          save(child<QPushButton>(s, "savingsSave")),
          cancel(child<QPushButton>(s, "savingsCancel")) {}
    QLineEdit* amount;
    QLineEdit* date;
    QPlainTextEdit* note;
    QPushButton* save;
    QPushButton* cancel;
  };

  // Opens the page inside a fresh window and waits for its first load.
  static SavingsAccountScreen* openPage(test_support::AppFixture& app) {
    auto* page = new SavingsAccountScreen();
    // The spy must exist before the push, or a quick first load could be missed and the wait would
    // run to its limit.
    QSignalSpy loaded(page, &SavingsAccountScreen::loadFinished);
    app.navigator().pushPage(page);
    // QVERIFY returns without a value and so cannot be used in a function that returns a pointer;
    // a null result passes the failure on to the caller.
    if (!loaded.wait(test_support::ceilingMs())) return nullptr;
    return page;
  }
  // Presses the add button and waits until the top route is a sheet. Without that wait, content()
  // could still be the page underneath.
  static QWidget* openSheet(test_support::AppFixture& app, SavingsAccountScreen* page) {
    QTest::mouseClick(child<QPushButton>(page, "savingsAdd"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return app.top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs())) return nullptr;
    return app.top()->content();
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }

  void entryRowTexts_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("deposit");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("type");
    // Amounts here have two decimals and no commas between thousands, and the date is shown just
    // as the entry gives it.
    QTest::newRow("deposit") << QByteArray(R"({"date":"2025-03-07","type":"deposit","amount":1500,"balance_after":2500.5})")
                             << true << "Rs 1500.00" << "2025-03-07  |  Balance: Rs 2500.50" << "DEPOSIT";
    // 1234567.891 is cut to 1234567.89, and a balance sent as the text "-200" is read as a number
    // and keeps its sign.
    QTest::newRow("rounded to the hundredth")
        << QByteArray(R"({"date":"2025-03-07","type":"withdrawal","amount":1234567.891,"balance_after":"-200"})")
        << false << "Rs 1234567.89" << "2025-03-07  |  Balance: Rs -200.00" << "WITHDRAWAL";
    // Only a deposit sets the flag, so a purchase counts with the withdrawals. A missing balance
    // is shown as 0.00.
    QTest::newRow("purchase, no balance") << QByteArray(R"({"date":"2025-03-07","type":"purchase","amount":"12.5"})")
                                          << false << "Rs 12.50" << "2025-03-07  |  Balance: Rs 0.00" << "PURCHASE";
    // A missing date leaves its place empty but keeps the separator, and a missing type gives an
    // empty label instead of a default one.
    QTest::newRow("no type, no date") << QByteArray(R"({"amount":3,"balance_after":3})") << false << "Rs 3.00"
                                      << "  |  Balance: Rs 3.00" << "";
    // Text that is no number gives 0.00, so one bad entry does not stop the row from being shown.
    QTest::newRow("unreadable amount") << QByteArray(R"({"type":"deposit","amount":"lots","balance_after":null})")
                                       << true << "Rs 0.00" << "  |  Balance: Rs 0.00" << "DEPOSIT";
  }
  void entryRowTexts() {
    QFETCH(QByteArray, entry);
    const savings::EntryRow row = savings::entryRow(Json::parse(entry.toStdString()));
    QTEST(row.deposit, "deposit");
    QTEST(row.title, "title");
    QTEST(row.subtitle, "subtitle");
    QTEST(row.typeLabel, "type");
  }

  void sheetCheck_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<double>("sent");
    QTest::addColumn<QString>("sentDate");
    QTest::addColumn<QString>("sentNote");  // "<null>" for null
    // Blanks around the note are removed, while those inside it stay.
    QTest::newRow("plain") << "1500" << "2025-03-07" << "  rent money  " << "" << 1500.0 << "2025-03-07" << "rent money";
    // A note made only of blanks becomes null, not an empty text.
    QTest::newRow("fraction, blank note") << " 12.5 " << "2025-03-07" << "   " << "" << 12.5 << "2025-03-07" << "<null>";
    // 2024 is a leap year, so 29 February is accepted here, while the same day in 2025 is refused
    // further down.
    QTest::newRow("date with blanks") << "5" << " 2024-02-29 " << "" << "" << 5.0 << "2024-02-29" << "<null>";
    QTest::newRow("empty amount") << "" << "2025-03-07" << "" << "Enter the amount" << 0.0 << "" << "";
    QTest::newRow("zero") << "0" << "2025-03-07" << "" << "The amount must be more than 0" << 0.0 << "" << "";
    QTest::newRow("negative") << "-10" << "2025-03-07" << "" << "The amount must be more than 0" << 0.0 << "" << "";
    QTest::newRow("comma groups") << "1,500" << "2025-03-07" << ""
                                  << "The amount must be a plain number, such as 1500 or 12.5" << 0.0 << "" << "";
    QTest::newRow("word") << "ten" << "2025-03-07" << ""
                          << "The amount must be a plain number, such as 1500 or 12.5" << 0.0 << "" << "";
    QTest::newRow("exponent form") << "1e20" << "2025-03-07" << ""
                                   << "The amount must be a plain number, such as 1500 or 12.5" << 0.0 << "" << "";
    // The digits are plain, so the size limit answers here and not the rule about notation.
    QTest::newRow("twenty digits") << "12345678901234567890" << "2025-03-07" << ""
                                   << "The amount can be at most 999,999,999,999,999" << 0.0 << "" << "";
    // Minus zero equals zero, so it gets the message for amounts that are not above 0.
    QTest::newRow("minus zero") << "-0" << "2025-03-07" << "" << "The amount must be more than 0" << 0.0 << "" << "";
    QTest::newRow("two decimals") << "1500.50" << "2025-03-07" << "" << "" << 1500.5 << "2025-03-07" << "<null>";
    const QString badDate = QStringLiteral("Enter the date as year-month-day, such as 2025-03-07");
    QTest::newRow("empty date") << "5" << "" << "" << badDate << 0.0 << "" << "";
    // The month needs both digits: 2025-3-07 names a real day but is still refused.
    QTest::newRow("one-digit month") << "5" << "2025-3-07" << "" << badDate << 0.0 << "" << "";
    QTest::newRow("no such day") << "5" << "2025-02-29" << "" << badDate << 0.0 << "" << "";
    QTest::newRow("day first") << "5" << "07-03-2025" << "" << badDate << 0.0 << "" << "";
  }
  void sheetCheck() {
    QFETCH(QString, amount);
    QFETCH(QString, date);
    QFETCH(QString, note);
    QFETCH(QString, message);
    // A withdrawal is used because the sheet itself starts on deposit, so a check that lost the
    // type and fell back to deposit would be noticed below.
    const auto checked = savings::checkDraft({.date = date, .type = savings::kWithdrawal, .amount = amount, .note = note});
    if (!message.isEmpty()) {
      QVERIFY(std::holds_alternative<QString>(checked));
      QCOMPARE(std::get<QString>(checked), message);
      return;
    }
    QVERIFY(std::holds_alternative<savings::Entry>(checked));
    const auto& e = std::get<savings::Entry>(checked);
    QTEST(e.amount, "sent");
    QTEST(e.date, "sentDate");
    QCOMPARE(e.type, savings::kWithdrawal);
    // The marker keeps a null note apart from an empty one, which would otherwise compare as the
    // same text.
    QTEST(e.note.value_or(QStringLiteral("<null>")), "sentNote");
  }

  // A saved entry goes out as the five keys, once, and the reload shows the server's balance.
  void saveSendsTheBodyOnceAndReloads() {
    f.newCase();
    test_support::AppFixture app;
    // The sheet fills in its date from this clock, so it is set before the sheet opens.
    static_cast<ManualClock&>(Clock::instance()).set(QDateTime(QDate(2025, 3, 7), QTime(10, 0)));
    SavingsAccountScreen* page = openPage(app);
    QVERIFY(page);
    QCOMPARE(labelText(page, "savingsMessage"), QStringLiteral("No savings entries"));
    QVERIFY(child<QWidget>(page, "savingsMessage")->isVisible());
    test_support::saveScreenshot(app.root().window(), QStringLiteral("savings_empty"));

    QWidget* sheet = openSheet(app, page);
    QVERIFY(sheet);
    Sheet s(sheet);
    QCOMPARE(s.date->text(), QStringLiteral("2025-03-07"));
    QVERIFY(child<QToolButton>(sheet, "savingsTypeDeposit")->isChecked());
    // Focus may arrive only after the sheet is shown, so this retries before any keys are sent.
    QTRY_VERIFY(s.amount->hasFocus());
    QTest::keyClicks(s.amount, QStringLiteral("1500"));
    s.note->setPlainText(QStringLiteral("   "));
    test_support::saveScreenshot(app.root().window(), QStringLiteral("savings_sheet"));

    // Made after the first load, so it records only the reloads caused by saving.
    QSignalSpy reloaded(page, &SavingsAccountScreen::loadFinished);
    QTest::mouseClick(s.save, Qt::LeftButton);
    QTest::mouseClick(s.save, Qt::LeftButton);  // a second press while the first is on its way
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    const auto posts = f.requestsTo("POST", "/savings-account");
    // Two presses must give one request; a second one would store the deposit twice.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body,
             QByteArray(R"({"date":"2025-03-07","type":"deposit","amount":1500.0,"note":null,"purchase_id":null})"));
    QVERIFY(app.top()->kind() == ui::Route::Kind::Page);

    // A withdrawal: the server works out the balance after it.
    sheet = openSheet(app, page);
    QVERIFY(sheet);
    // The first sheet has closed and its pointers went with it, so the widgets are looked up
    // again.
    Sheet w(sheet);
    QTest::mouseClick(child<QToolButton>(sheet, "savingsTypeWithdrawal"), Qt::LeftButton);
    QTest::keyClicks(w.amount, QStringLiteral("200.25"));
    w.note->setPlainText(QStringLiteral(" fuel "));
    QTest::mouseClick(w.save, Qt::LeftButton);
    // wait() returns on the next signal after the call, so the reload already recorded for the
    // deposit does not satisfy it.
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    QCOMPARE(f.requestsTo("POST", "/savings-account").last().json()["note"], Json("fuel"));
    auto* list = child<QListView>(page, "savingsList");
    QTRY_VERIFY(list->isVisible());
    const QStringList rows = rowTexts(list);
    QCOMPARE(rows.size(), 2);
    // The balance is 1500 - 200.25 = 1299.75. The rows are joined before the search, so the test
    // does not depend on which entry is listed first.
    QVERIFY2(rows.join('\n').contains(QStringLiteral("Rs 200.25, 2025-03-07  |  Balance: Rs 1299.75, WITHDRAWAL")),
             qPrintable(rows.join('\n')));
    test_support::saveScreenshot(app.root().window(), QStringLiteral("savings_account"));
  }

  // The sheet against the shop: an amount that reads goes out as typed, one that does not shows
  // the sheet's message and sends nothing.
  void typedAmountsReachTheBody_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("result");  // the amount as sent, or the sheet's message
    QTest::newRow("two decimals") << "1500.50" << "1500.5";
    QTest::newRow("blanks around") << " 12.5 " << "12.5";
    // Fifteen digits after the point are accepted and must come out of the body unchanged; a
    // double can carry that many decimal digits without loss. The next row has one more and is
    // refused.
    QTest::newRow("fifteen digits") << "0.123456789012345" << "0.123456789012345";
    QTest::newRow("sixteen digits") << "0.1234567890123456" << "The amount can have at most 15 digits";
    // 1e3 is just 1000, well within the limits, so it is the notation alone that is refused.
    QTest::newRow("exponent form") << "1e3" << "The amount must be a plain number, such as 1500 or 12.5";
  }
  void typedAmountsReachTheBody() {
    QFETCH(QString, amount);
    QFETCH(QString, result);
    f.newCase();
    test_support::AppFixture app;
    static_cast<ManualClock&>(Clock::instance()).set(QDateTime(QDate(2025, 3, 7), QTime(10, 0)));
    SavingsAccountScreen* page = openPage(app);
    QVERIFY(page);
    QWidget* sheet = openSheet(app, page);
    QVERIFY(sheet);
    Sheet s(sheet);
    s.amount->setText(amount);
    QSignalSpy reloaded(page, &SavingsAccountScreen::loadFinished);
    QTest::mouseClick(s.save, Qt::LeftButton);
    // The first character tells the two kinds of row apart: a sent amount starts with a digit, a
    // message with a letter. A new row must keep to this and must not leave the result empty.
    if (!result.front().isDigit()) {
      QCOMPARE(labelText(sheet, "savingsSheetError"), result);
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("POST", "/savings-account").isEmpty(); }));
      return;
    }
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    const auto posts = f.requestsTo("POST", "/savings-account");
    QCOMPARE(posts.size(), 1);
    // The expected amount is put in as text, so the digits in the body must match exactly and not
    // merely be numerically equal.
    QCOMPARE(posts[0].body, QStringLiteral(R"({"date":"2025-03-07","type":"deposit","amount":%1,"note":null,"purchase_id":null})")
                                .arg(result)
                                .toUtf8());
  }

  // A refused entry leaves the sheet open with what was typed; a wrong amount is never sent.
  void refusedSaveKeepsTheSheet() {
    f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    SavingsAccountScreen* page = openPage(app);
    QVERIFY(page);
    QWidget* sheet = openSheet(app, page);
    QVERIFY(sheet);
    Sheet s(sheet);

    // The amount is refused inside the sheet, so this press brings up an error label but neither a
    // request nor a snack.
    QTest::keyClicks(s.amount, QStringLiteral("1,500"));
    QTest::mouseClick(s.save, Qt::LeftButton);
    QCOMPARE(labelText(sheet, "savingsSheetError"), QStringLiteral("The amount must be a plain number, such as 1500 or 12.5"));
    QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("POST", "/savings-account").isEmpty(); }));

    s.amount->setText(QStringLiteral("99"));
    s.note->setPlainText(QStringLiteral("keep me"));
    // Queued only now, after the page has loaded, because the next request takes it; queued
    // earlier, it would have answered the load instead of the save.
    f.server.enqueue(test_support::Reply::json(422, QByteArray(R"({"message":"no"})")));
    QTest::mouseClick(s.save, Qt::LeftButton);
    // The button is disabled as soon as it is pressed and enabled again once the refusal arrives.
    // This is what stops a second press during a save, and what allows another try afterwards.
    QVERIFY(!s.save->isEnabled());
    QTRY_VERIFY(s.save->isEnabled());
    // The shop's own message is added to the fixed text. The list holds exactly one snack, which
    // also shows that the earlier wrong amount raised none.
    QCOMPARE(snacks.all(), QStringList{QStringLiteral("Error: Failed to store savings entry: no")});
    QCOMPARE(app.top()->content(), sheet);
    QCOMPARE(s.amount->text(), QStringLiteral("99"));
    QCOMPARE(s.note->toPlainText(), QStringLiteral("keep me"));
    // The label from the first try must be gone, since the second amount passed the sheet's check
    // and was refused by the shop.
    QVERIFY(!child<QWidget>(sheet, "savingsSheetError")->isVisible());

    // Cancel sends nothing and leaves the list as it was.
    const int before = f.server.requests().size();
    QTest::mouseClick(s.cancel, Qt::LeftButton);
    QTRY_VERIFY(app.top()->kind() == ui::Route::Kind::Page);
    // All requests are counted, not just posts, so a needless reload after Cancel would fail here
    // as well.
    QCOMPARE(f.server.requests().size(), before);
  }

  void failedLoadShowsTheError() {
    f.newCase();
    test_support::AppFixture app;
    // Must come before openPage, whose first load takes this reply.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    SavingsAccountScreen* page = openPage(app);
    // The page is returned even though the load failed, because openPage waits for the load to
    // finish and not for it to succeed.
    QVERIFY(page);
    // The label that says "No savings entries" for an empty account also carries the error, so the
    // text has to be checked to tell the two apart.
    QCOMPARE(labelText(page, "savingsMessage"), QStringLiteral("Error: Failed to load savings account"));
    QVERIFY(!child<QListView>(page, "savingsList")->isVisible());
    QVERIFY(child<QPushButton>(page, "savingsAdd")->isVisible());
    test_support::saveScreenshot(app.root().window(), QStringLiteral("savings_error"));
  }
};

// Hands back the result of qExec, 0 when every test passed, for the caller to combine with other
// runs.
int runSavingsTests(int argc, char** argv) {
  SavingsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_savings.moc"
