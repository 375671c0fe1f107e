// The return dialog (figures as the staff member edits, the settings that hide its inputs, the
// date and time pickers, the result and the refused amounts) and the receive-payment sheet.
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "core/json_read.h"
#include "core/json_write.h"
#include "rentals/rentals_fixture.h"
#include "screens/rentals/return_rental_dialog.h"
#include "services/settings_cache.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "screens/rentals/receive_payment_sheet.h"

using namespace rentals_test;
using test_support::AppFixture;

namespace {

// An open rental started 5 March 2026 10:00 (local): one line of Rs 500 a day, advance 300, paid
// 300 so far, due 200 now.
Json openRental() {
  // The figures tests build on: one day at Rs 500 less the 300 paid leaves the due of 200. Amounts
  // come both as texts ("300", "500.00") and as numbers, so reading either form is exercised here.
  return parse(R"({"id":41,"rental_number":"RNT-0041","status":"open","start_datetime":"2026-03-05 10:00:00",
    "advance_amount":"300","total_paid_by_customer":300,"current_due":200,"discount_amount":0,
    "rental_items":[{"item_id":1,"item":{"name":"Drill"},"quantity":1,"rate_amount":"500.00"}]})");
}

// The label must exist under that object name: part can give null, as the firstDayFreeSwitch check
// below relies on, and the pointer is used here unchecked.
QString textOf(QWidget* root, const char* name) { return part<QLabel>(root, name)->text(); }

// The dialog on top, once its first count has run.
ReturnRentalDialog* openDialog(AppFixture& app) {
  // Gives up with nullptr after the ceiling. QVERIFY cannot be used in a function that returns a
  // value, so each caller checks the returned pointer itself before touching any widget.
  if (!QTest::qWaitFor([&app] { return app.top()->name() == QStringLiteral("return_rental_dialog"); }, test_support::ceilingMs())) return nullptr;
  auto* dialog = qobject_cast<ReturnRentalDialog*>(app.top()->content());
  test_support::settle();  // the first count follows the first frame
  return dialog;
}

// Sets a field's text as typing would.
void type(QLineEdit* field, const QString& text) {
  // Replaces the whole text, so a second call does not append to the first, and an empty text just
  // clears the field. Key clicks raise textEdited, which setText would not.
  field->selectAll();
  field->del();
  QTest::keyClicks(field, text);
}

// Makes the entries the "fields" of one of the tenant's settings lists. Call it before the dialog
// or sheet is opened, since the tests expect the inputs to be chosen from these settings at
// opening.
void setList(const ShopCase& c, const char* name, const char* entries) {
  Json reply = Json::object();
  reply["fields"] = Json::parse(entries);
  shopFixture().shop.setSettingsList(c.tenant(), name, reply);
  // The list was changed in the shop, behind the cache. Waiting for the reload brings it into the
  // cache before the next step of the test opens anything.
  run(SettingsCache::instance().loadAll());
}

}  // namespace

// Each test prepares the shop's settings and, where days matter, the clock, then opens a dialog,
// works its widgets by object name and at last awaits the answer. An empty optional means the
// dialog was left without confirming. Settings and clock have to be in place before the opening,
// because the dialog takes its return time and its visible inputs from them.
class ReturnDialogTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls init before every test function and again for every data row, so a settings list
  // or cutoff changed by one row does not reach the next.
  void init() { newShopCase(); }

  void figuresFollowTheInputsAndTheResultCarriesThem() {
    // The zone goes first: QDateTime built from a date and a time means local time, so the clock's
    // moment depends on the zone in force.
    TzGuard tz("Asia/Karachi");
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), QTime(19, 0, 12, 345)));
    AppFixture app;
    // The answer is still pending when this returns. The test has to press a button or dismiss the
    // dialog before it awaits the answer with run, or nothing would ever complete it.
    auto result = showReturnRentalDialog(app.top()->content(), openRental());
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);
    QCOMPARE(textOf(dialog, "returnRentalNumber"), QStringLiteral("RNT-0041"));
    // 5 to 8 March, after the cutoff: 4 days of Rs 500.
    QCOMPARE(textOf(dialog, "billingDaysValue"), QStringLiteral("4"));
    QCOMPARE(textOf(dialog, "totalAmountValue"), QStringLiteral("Rs 2,000"));
    QCOMPARE(textOf(dialog, "paidLabel"), QStringLiteral("Advance Paid"));
    QCOMPARE(textOf(dialog, "paidValue"), QStringLiteral("Rs 300"));
    // 4 days of Rs 500 make 2,000, less the 300 paid gives 1,700. The rental's own current_due of
    // 200 plays no part while it has lines to count.
    QCOMPARE(textOf(dialog, "currentDueValue"), QStringLiteral("Rs 1,700"));
    QCOMPARE(textOf(dialog, "paymentLabel"), QStringLiteral("Payment Received"));
    QCOMPARE(part<QAbstractButton>(dialog, "returnDateBox")->text(), QStringLiteral("8 Mar 2026  19:00"));
    QCOMPARE(textOf(dialog, "firstDayFreeSubtitle"), QStringLiteral("Toggle to skip 1 day of billing"));

    // A payment larger than the due turns it into a refund, shown without its sign.
    type(part<QLineEdit>(dialog, "paymentField"), QStringLiteral("2000"));
    // 2,000 less 300 paid less 2,000 now is -300, so the label, the caption and the colour all
    // switch to the refund form.
    QCOMPARE(textOf(dialog, "currentDueValue"), QStringLiteral("Rs 300"));
    QCOMPARE(textOf(dialog, "paymentLabel"), QStringLiteral("Refund Amount"));
    QVERIFY(part<QLabel>(dialog, "currentDueValue")->styleSheet().contains(QStringLiteral("#d32f2f")));
    type(part<QLineEdit>(dialog, "paymentField"), QStringLiteral("1700"));
    // 2,000 - 300 - 1,700 is exactly 0, the border case: it takes the green of a settled rental,
    // not the red of a refund.
    QCOMPARE(textOf(dialog, "currentDueValue"), QStringLiteral("Rs 0"));
    QVERIFY(part<QLabel>(dialog, "currentDueValue")->styleSheet().contains(QStringLiteral("#388e3c")));

    // Index 1 is the entry that goes out as "bank"; the untouched field would answer "cash".
    part<QComboBox>(dialog, "returnMethodField")->setCurrentIndex(1);
    test_support::saveScreenshot(&app.root(), QStringLiteral("return_dialog"));
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    // Waits for the answer the press has set off. The whole text is compared below, so the order
    // of the keys and the 1700.0 form of the amount are checked too.
    const std::optional<Json> sent = run(std::move(result));
    QVERIFY(sent);
    // The moment the dialog opened, with its seconds and milliseconds; the server counts the days.
    QCOMPARE(jsonText(*sent), QStringLiteral(R"({"return_datetime":"2026-03-08T19:00:12.345","manual_billing_days":0,)"
                                             R"("payment_received":1700.0,"payment_method":"bank"})"));
  }

  // The rows show which source of days wins. A typed count above 0 is used as it stands; otherwise
  // the automatic count applies, less one when the first day is free. The sent figure is 0 only
  // when the automatic count goes unchanged, which leaves the counting to the server.
  void firstDayFreeAndManualDays_data() {
    QTest::addColumn<bool>("flagged");      // the rental's is_first_day_free is true
    QTest::addColumn<bool>("switchShown");  // the rental form's field is shown
    QTest::addColumn<bool>("toggle");       // the switch is toggled once
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qlonglong>("sent");
    // Auto days are 4 (5 to 8 March after the cutoff).
    QTest::newRow("flag on, switch hidden: a day off, shown days sent") << true << false << false << "0" << "3" << 3LL;
    // An empty manual field acts like a typed 0: 4 automatic days less the free one show 3, and 3
    // is sent so that the deduction is not lost.
    QTest::newRow("flag on, switch shown") << true << true << false << "" << "3" << 3LL;
    // With the free day switched off again nothing differs from the automatic 4, so 0 is sent
    // although 4 is shown.
    QTest::newRow("flag toggled off") << true << true << true << "0" << "4" << 0LL;
    QTest::newRow("switched on") << false << true << true << "0" << "3" << 3LL;
    // The free day is not taken off a typed count: 5 stays 5 and does not become 4.
    QTest::newRow("manual 5 with the flag on") << true << true << false << "5" << "5" << 5LL;
    QTest::newRow("manual 5 without it") << false << true << false << "5" << "5" << 5LL;
  }
  void firstDayFreeAndManualDays() {
    QFETCH(bool, flagged);
    QFETCH(bool, switchShown);
    QFETCH(bool, toggle);
    QFETCH(QString, manual);
    QFETCH(QString, shown);
    QFETCH(qlonglong, sent);
    // init has already made a case for this row; a new one is made here because setList needs the
    // tenant of the current case.
    const ShopCase c = newShopCase();
    // Hiding the switch only takes away the input. The rental's own flag still counts, which the
    // first row checks with 3 days instead of 4.
    if (!switchShown) setList(c, "rental-form-fields", R"([{"key":"billing_name","show":true},{"key":"is_first_day_free","show":false}])");
    TzGuard tz("Asia/Karachi");
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), QTime(19, 0)));
    Json rental = openRental();
    rental["is_first_day_free"] = flagged;
    AppFixture app;
    auto result = showReturnRentalDialog(app.top()->content(), rental);
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);
    // A hidden switch is not built at all, so part finds nothing. The rows with toggle set all
    // show the switch, which makes the click on the next line possible.
    QCOMPARE(part<QAbstractButton>(dialog, "firstDayFreeSwitch") != nullptr, switchShown);
    if (toggle) QTest::mouseClick(part<QAbstractButton>(dialog, "firstDayFreeSwitch"), Qt::LeftButton);
    if (switchShown) {
      // The expected text is chosen from the dialog's own state, so this checks that the subtitle
      // agrees with the switch after a toggle; whether the state itself is right shows in the day
      // counts below.
      QCOMPARE(textOf(dialog, "firstDayFreeSubtitle"), dialog->firstDayFree() ? QStringLiteral("1 day will be deducted from billing")
                                                                              : QStringLiteral("Toggle to skip 1 day of billing"));
    }
    type(part<QLineEdit>(dialog, "manualDaysField"), manual);
    QCOMPARE(textOf(dialog, "billingDaysValue"), shown);
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    const std::optional<Json> answer = run(std::move(result));
    QVERIFY(answer);
    // An unreadable or non-whole count becomes -1, which no row expects, so it fails the
    // comparison instead of passing for a 0.
    QCOMPARE(json_read::readWhole(answer->at("manual_billing_days")).value_or(-1), sent);
  }

  // Only a JSON true turns the free day on. The number 1 leaves it off, so a rental stored that
  // way is billed for all its days.
  void flagGivenAsOneDoesNotCount() {
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), QTime(19, 0)));
    Json rental = openRental();
    rental["is_first_day_free"] = 1;
    AppFixture app;
    auto result = showReturnRentalDialog(app.top()->content(), rental);
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);
    QVERIFY(!dialog->firstDayFree());
    // Nothing is confirmed here; dismissing the dialog completes the pending answer with an empty
    // optional, so the wait on the next line can end.
    app.navigator().dismissTop();
    QVERIFY(!run(std::move(result)));
  }

  void daysFollowTheShopsOwnCutoff_data() {
    QTest::addColumn<QString>("cutoff");
    QTest::addColumn<QTime>("returnAt");
    QTest::addColumn<QString>("days");
    // Returned on 8 March, started on 5 March: 3 days, and one more from the cutoff on.
    QTest::newRow("20:00, returned at 19:00") << "20:00" << QTime(19, 0) << "3";
    QTest::newRow("20:00, returned at 19:59") << "20:00" << QTime(19, 59) << "3";
    // The cutoff minute itself already counts: 19:59 is still 3 days, 20:00 is 4.
    QTest::newRow("20:00, returned at 20:00") << "20:00" << QTime(20, 0) << "4";
    // The same 19:00 that gave 3 days in the first row gives 4 here, so the shop's setting decides
    // and not a fixed hour.
    QTest::newRow("18:00, returned at 19:00") << "18:00" << QTime(19, 0) << "4";
    // Hours are equal, so the minutes decide: 09:00 is before 09:30. The rental began at 10:00, so
    // only 71 hours have passed, yet 3 days are billed, because dates are counted and not full
    // spans of 24 hours.
    QTest::newRow("09:30, returned at 09:00") << "09:30" << QTime(9, 0) << "3";
  }
  void daysFollowTheShopsOwnCutoff() {
    QFETCH(QString, cutoff);
    QFETCH(QTime, returnAt);
    QFETCH(QString, days);
    const ShopCase c = newShopCase();
    Json changes = Json::object();
    changes["cutoff_time"] = cutoff.toStdString();
    shopFixture().shop.setBusinessSettings(c.tenant(), changes);
    run(SettingsCache::instance().loadAll());
    // Confirms that the cache holds the new cutoff first, so that a wrong day count further down
    // points at the counting and not at a setting that never arrived.
    QCOMPARE(SettingsCache::instance().cutoffTime(), cutoff);
    TzGuard tz("Asia/Karachi");
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), returnAt));
    AppFixture app;
    auto result = showReturnRentalDialog(app.top()->content(), openRental());
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);
    QCOMPARE(textOf(dialog, "billingDaysValue"), days);
    // The total follows the days: 3 x 500 = 1,500 before the cutoff, 4 x 500 = 2,000 from it on.
    QCOMPARE(textOf(dialog, "totalAmountValue"), days == QStringLiteral("3") ? QStringLiteral("Rs 1,500") : QStringLiteral("Rs 2,000"));
    QTest::mouseClick(part<QPushButton>(dialog, "returnCancel"), Qt::LeftButton);
    QVERIFY(!run(std::move(result)));
  }

  // Picking runs through two dialogs, the date and then the time, and the return time changes only
  // when both are accepted. The first pass breaks off at the time picker and must leave everything
  // as it was; the second goes through and must change the box, the days and the answer.
  void pickedDateAndTimeReplaceTheReturnTime() {
    TzGuard tz("Asia/Karachi");
    // The clock starts with 30 seconds so that the end of the test can show they do not survive a
    // picked time.
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), QTime(19, 0, 30)));
    AppFixture app;
    auto result = showReturnRentalDialog(app.top()->content(), openRental());
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);

    // A cancelled time picker drops the picked date too.
    QTest::mouseClick(part<QAbstractButton>(dialog, "returnDateBox"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("date_picker"));
    part<QCalendarWidget>(app.top()->content(), "pickerCalendar")->setSelectedDate(QDate(2026, 3, 10));
    QTest::mouseClick(part<QPushButton>(app.top()->content(), "pickerOk"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("time_picker"));
    // Leaves the time picker without an answer, after 10 March has already been accepted in the
    // date picker.
    app.navigator().dismissTop();
    QTRY_COMPARE(app.top()->name(), QStringLiteral("return_rental_dialog"));
    QCOMPARE(part<QAbstractButton>(dialog, "returnDateBox")->text(), QStringLiteral("8 Mar 2026  19:00"));

    // 10 March 2026 at 14:05.
    QTest::mouseClick(part<QAbstractButton>(dialog, "returnDateBox"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("date_picker"));
    // The calendar opens on the return date the dialog holds. It is 8 March and not the 10 March
    // accepted before, so the broken-off pass left no trace.
    QCOMPARE(part<QCalendarWidget>(app.top()->content(), "pickerCalendar")->selectedDate(), QDate(2026, 3, 8));
    part<QCalendarWidget>(app.top()->content(), "pickerCalendar")->setSelectedDate(QDate(2026, 3, 10));
    QTest::mouseClick(part<QPushButton>(app.top()->content(), "pickerOk"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("time_picker"));
    QWidget* time = app.top()->content();
    // The picker counts in 12 hours: 19:00 shows as 7, and below 2 with PM pressed becomes 14.
    QCOMPARE(part<QSpinBox>(time, "pickerHour")->value(), 7);
    part<QSpinBox>(time, "pickerHour")->setValue(2);
    part<QSpinBox>(time, "pickerMinute")->setValue(5);
    QTest::mouseClick(part<QPushButton>(time, "pickerPm"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>(time, "pickerOk"), Qt::LeftButton);
    // The box changes only after the picker has closed and its answer has come back to the dialog,
    // hence the retrying comparison.
    QTRY_COMPARE(part<QAbstractButton>(dialog, "returnDateBox")->text(), QStringLiteral("10 Mar 2026  14:05"));
    QCOMPARE(textOf(dialog, "billingDaysValue"), QStringLiteral("5"));  // 5 to 10 March, before the cutoff

    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    const std::optional<Json> answer = run(std::move(result));
    QVERIFY(answer);
    // A picked time starts at the full minute: the 30 seconds of the opening moment are gone and
    // the answer ends in 00.000.
    QCOMPARE(json_read::stringOf(*answer, "return_datetime"), QStringLiteral("2026-03-10T14:05:00.000"));
  }

  // Each text is refused on confirming, with a message that tells the cause: not a plain number,
  // negative, too large or too many digits.
  void negativeOrUnreadableAmountsAreRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("group separator") << "1,500" << "Enter the amount as a number, without commas";
    QTest::newRow("words") << "five hundred" << "Enter the amount as a number, without commas";
    QTest::newRow("negative") << "-50" << "The amount cannot be negative";
    // A common number parser would read this as 1000; the field takes plain digits only, so it
    // counts as unreadable.
    QTest::newRow("exponent form") << "1e3" << "Enter the amount as a number, without commas";
    // The text is a well-formed number, so the complaint is about its size: twenty digits are far
    // above fifteen nines.
    QTest::newRow("twenty digits") << "12345678901234567890" << "The amount can be at most 999,999,999,999,999";
    // The value is tiny, so not the size but the 16 digits after the point are refused. The zero
    // before the point is not counted, and one digit fewer would be within the limit of 15.
    QTest::newRow("sixteen digits") << "0.1234567890123456" << "The amount can have at most 15 digits";
  }
  void negativeOrUnreadableAmountsAreRefused() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    AppFixture app;
    auto result = showReturnRentalDialog(app.top()->content(), openRental());
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);
    type(part<QLineEdit>(dialog, "paymentField"), typed);
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    QTRY_VERIFY(part<QLabel>(dialog, "paymentError")->isVisible());
    // The dialog stays: a close would have come with the press.
    test_support::settle();
    // A refused amount must not complete the answer. It stays pending, so the same dialog can
    // still be corrected and confirmed below.
    QVERIFY(!result.isReady());
    QCOMPARE(app.top()->name(), QStringLiteral("return_rental_dialog"));
    QCOMPARE(textOf(dialog, "paymentError"), message);
    // Corrected, the return goes out with the amount.
    type(part<QLineEdit>(dialog, "paymentField"), QStringLiteral(" 1500 "));
    // Editing the field clears the message at once, without waiting for the next press of the
    // button.
    QVERIFY(!part<QLabel>(dialog, "paymentError")->isVisible());
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    const std::optional<Json> answer = run(std::move(result));
    QVERIFY(answer);
    // The blanks around 1500 are ignored, and the amount goes out as a floating-point number even
    // when it is whole.
    QCOMPARE(jsonText(answer->at("payment_received")), QStringLiteral("1500.0"));
  }

  // What the answer carries for what was typed: blanks dropped, shortest digits, -0 as 0.
  void typedPaymentsAndDaysInTheAnswer_data() {
    QTest::addColumn<QString>("payment");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("result");  // "payment_received|manual_billing_days", or the days' message
    QTest::newRow("two decimals and blanks") << " 1500.50 " << "5" << "1500.5|5";
    QTest::newRow("minus zero, no days") << "-0" << "" << "0.0|0";
    // Twelve digits before the point and three after make 15, the most that is allowed, and all of
    // them must come back unchanged.
    QTest::newRow("fifteen digits") << "999999999999.999" << "0" << "999999999999.999|0";
    // The count is bounded by 2^31 - 1 = 2,147,483,647; 3,000,000,000 is above it and is refused
    // rather than wrapped.
    QTest::newRow("days beyond a count") << "0" << "3000000000" << "Manual Billing Days can be at most 2,147,483,647";
  }
  void typedPaymentsAndDaysInTheAnswer() {
    QFETCH(QString, payment);
    QFETCH(QString, days);
    QFETCH(QString, result);
    AppFixture app;
    auto answering = showReturnRentalDialog(app.top()->content(), openRental());
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);
    type(part<QLineEdit>(dialog, "paymentField"), payment);
    type(part<QLineEdit>(dialog, "manualDaysField"), days);
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    // A result without the bar is a message, so the row expects a refusal: nothing is answered and
    // the rest of the test, which needs an answer, is skipped.
    if (!result.contains(u'|')) {
      QTRY_VERIFY(part<QLabel>(dialog, "manualDaysError")->isVisible());
      // The dialog stays: a close would have come with the press.
      test_support::settle();
      QVERIFY(!answering.isReady());
      QCOMPARE(textOf(dialog, "manualDaysError"), result);
      return;
    }
    const std::optional<Json> answer = run(std::move(answering));
    QVERIFY(answer);
    // The part before the bar is the payment, the part after it the days. Comparing JSON text also
    // tells 1500.5 from 1500.50 and 0.0 from -0.0.
    QCOMPARE(jsonText(answer->at("payment_received")), result.section(u'|', 0, 0));
    QCOMPARE(jsonText(answer->at("manual_billing_days")), result.section(u'|', 1, 1));
  }

  // With all four inputs hidden the return can still be confirmed. The answer then carries the
  // opening time, no manual days, no payment and "cash".
  void hiddenInputsKeepTheirFirstValues() {
    const ShopCase c = newShopCase();
    setList(c, "return-form-fields",
            R"([{"key":"return_datetime","show":false},{"key":"manual_billing_days","show":false},
                {"key":"payment_received","show":false},{"key":"payment_method","show":false}])");
    ClockGuard clock(QDateTime(QDate(2026, 3, 8), QTime(19, 0)));
    AppFixture app;
    auto result = showReturnRentalDialog(app.top()->content(), openRental());
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);
    for (const char* name : {"returnDateBox", "manualDaysField", "paymentField", "returnMethodField"}) {
      // Hidden inputs are left out of the dialog altogether, so the search looks for no widget at
      // all and not for an invisible one. The name is given as the message because the loop would
      // not show which one failed.
      QVERIFY2(!dialog->findChild<QWidget*>(QString::fromLatin1(name)), name);
    }
    QCOMPARE(textOf(dialog, "billingDaysValue"), QStringLiteral("4"));
    QTest::mouseClick(part<QPushButton>(dialog, "returnConfirm"), Qt::LeftButton);
    const std::optional<Json> answer = run(std::move(result));
    QVERIFY(answer);
    QCOMPARE(jsonText(*answer), QStringLiteral(R"({"return_datetime":"2026-03-08T19:00:00.000","manual_billing_days":0,)"
                                               R"("payment_received":0.0,"payment_method":"cash"})"));
  }

  // Without lines there is nothing to count, so the total is 0 and the due falls back to the
  // rental's current_due, here given as a text.
  void rentalWithoutLinesShowsItsOwnDue() {
    Json rental = openRental();
    rental.erase("rental_items");
    rental["current_due"] = "750";
    AppFixture app;
    auto result = showReturnRentalDialog(app.top()->content(), rental);
    ReturnRentalDialog* dialog = openDialog(app);
    QVERIFY(dialog);
    type(part<QLineEdit>(dialog, "paymentField"), QStringLiteral("100"));
    QCOMPARE(textOf(dialog, "totalAmountValue"), QStringLiteral("Rs 0"));
    // The payment of 100 is not taken off: the due stays 750 and does not become 650.
    QCOMPARE(textOf(dialog, "currentDueValue"), QStringLiteral("Rs 750"));
    QTest::mouseClick(part<QAbstractButton>(dialog, "returnClose"), Qt::LeftButton);
    QVERIFY(!run(std::move(result)));
  }

  // Both ways out complete the answer with an empty optional. The second dialog opens in the same
  // window, which also shows that the first one is fully gone.
  void cancelAndBackdropAnswerNothing() {
    AppFixture app;
    auto cancelled = showReturnRentalDialog(app.top()->content(), openRental());
    QVERIFY(openDialog(app));
    QTest::mouseClick(part<QPushButton>(app.top()->content(), "returnCancel"), Qt::LeftButton);
    QVERIFY(!run(std::move(cancelled)));
    auto dismissed = showReturnRentalDialog(app.top()->content(), openRental());
    QVERIFY(openDialog(app));
    QVERIFY(app.navigator().dismissTop());
    QVERIFY(!run(std::move(dismissed)));
  }

  // ---- Receive-payment sheet -------------------------------------------------------------

  void sheetPrefillsTheDueAndAnswersWhatWasEntered() {
    AppFixture app;
    // Unlike the return dialog, the sheet gets its figure from the caller and counts nothing
    // itself.
    auto result = showReceivePaymentSheet(app.top()->content(), QStringLiteral("RNT-0041"), 412.7);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("receive_payment_sheet"));
    QWidget* sheet = app.top()->content();
    QCOMPARE(textOf(sheet, "paymentInfoRental"), QStringLiteral("Rental: RNT-0041"));
    QCOMPARE(textOf(sheet, "paymentInfoPending"), QStringLiteral("Pending: Rs 412.7"));
    // The prefilled text is the shortest form of the number, without a tail of binary digits, so
    // confirming it untouched gives the same 412.7 back.
    QCOMPARE(part<QLineEdit>(sheet, "paymentAmountField")->text(), QStringLiteral("412.7"));
    part<QComboBox>(sheet, "paymentMethodField")->setCurrentIndex(2);
    // Blanks at both ends are typed on purpose: the notes come back trimmed, with the blanks
    // between the words kept.
    QTest::keyClicks(part<QPlainTextEdit>(sheet, "paymentNotesField"), QStringLiteral("  by cheque 12  "));
    test_support::saveScreenshot(&app.root(), QStringLiteral("receive_payment_sheet"));
    QTest::mouseClick(part<QPushButton>(sheet, "paymentReceive"), Qt::LeftButton);
    const auto entered = run(std::move(result));
    QVERIFY(entered);
    QCOMPARE(entered->amount, 412.7);
    QCOMPARE(entered->method, QStringLiteral("cheque"));
    QCOMPARE(entered->notes, QStringLiteral("by cheque 12"));
  }

  // The sheet refuses nothing, in contrast to the return dialog. A text it cannot read comes back
  // as 0 and a negative amount keeps its sign, so whoever opens the sheet has to judge the amount
  // before using it.
  void sheetAmounts_data() {
    QTest::addColumn<double>("due");
    QTest::addColumn<QString>("typed");  // empty: left as prefilled
    QTest::addColumn<double>("amount");
    QTest::newRow("a due below one keeps its decimals") << 0.3 << "" << 0.3;
    QTest::newRow("a whole due") << 1500.0 << "" << 1500.0;
    QTest::newRow("a group separator is not a number") << 2000.0 << "1,500" << 0.0;
    QTest::newRow("decimals") << 2000.0 << "1500.50" << 1500.5;
    QTest::newRow("negative comes back negative") << 2000.0 << "-5" << -5.0;
    QTest::newRow("exponent form comes back 0") << 2000.0 << "1e3" << 0.0;
    QTest::newRow("twenty digits come back 0") << 2000.0 << "12345678901234567890" << 0.0;
    QTest::newRow("minus zero comes back 0") << 2000.0 << "-0" << 0.0;
  }
  void sheetAmounts() {
    QFETCH(double, due);
    QFETCH(QString, typed);
    QFETCH(double, amount);
    AppFixture app;
    auto result = showReceivePaymentSheet(app.top()->content(), QString(), due);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("receive_payment_sheet"));
    QWidget* sheet = app.top()->content();
    if (!typed.isEmpty()) type(part<QLineEdit>(sheet, "paymentAmountField"), typed);
    QTest::mouseClick(part<QPushButton>(sheet, "paymentReceive"), Qt::LeftButton);
    const auto entered = run(std::move(result));
    QVERIFY(entered);
    // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at 0: the rows that
    // expect 0 need an exact zero.
    QCOMPARE(entered->amount, amount);
    QCOMPARE(entered->method, QStringLiteral("cash"));
    QCOMPARE(entered->notes, QString());
  }

  void sheetFieldsFollowThePaymentFormSettings_data() {
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<bool>("amountShown");
    QTest::addColumn<bool>("methodShown");
    QTest::addColumn<bool>("notesShown");
    QTest::newRow("empty list shows all") << QByteArray("[]") << true << true << true;
    // A list that does not mention a field leaves it shown; only an entry with its own key can
    // hide it.
    QTest::newRow("other keys only show all") << QByteArray(R"([{"key":"payment_date","show":false}])") << true << true << true;
    QTest::newRow("each hidden") << QByteArray(R"([{"key":"amount","show":false},{"key":"payment_method","show":false},
                                                  {"key":"notes","show":false}])")
                                 << false << false << false;
    // The number 1 and the text "true" count as on, but the text "1" does not, so the method field
    // is hidden in this row.
    QTest::newRow("show 1 and \"true\" are on, \"1\" is off")
        << QByteArray(R"([{"key":"amount","show":1},{"key":"payment_method","show":"1"},{"key":"notes","show":"true"}])")
        << true << false << true;
  }
  void sheetFieldsFollowThePaymentFormSettings() {
    QFETCH(QByteArray, fields);
    QFETCH(bool, amountShown);
    QFETCH(bool, methodShown);
    QFETCH(bool, notesShown);
    const ShopCase c = newShopCase();
    setList(c, "payment-form-fields", fields.constData());
    AppFixture app;
    auto result = showReceivePaymentSheet(app.top()->content(), QStringLiteral("RNT-1"), 412.7);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("receive_payment_sheet"));
    QWidget* sheet = app.top()->content();
    // The sheet's inputs are always built and only hidden, so they can be looked up even when off.
    // isVisibleTo asks about the field within the sheet, whatever the state of the window around
    // it.
    QCOMPARE(part<QWidget>(sheet, "paymentAmountField")->isVisibleTo(sheet), amountShown);
    QCOMPARE(part<QWidget>(sheet, "paymentMethodField")->isVisibleTo(sheet), methodShown);
    QCOMPARE(part<QWidget>(sheet, "paymentNotesField")->isVisibleTo(sheet), notesShown);
    QTest::mouseClick(part<QPushButton>(sheet, "paymentReceive"), Qt::LeftButton);
    const auto entered = run(std::move(result));
    QVERIFY(entered);
    QCOMPARE(entered->amount, 412.7);  // a hidden amount field keeps the prefilled due
  }

  void sheetCancelAnswersNothing() {
    AppFixture app;
    auto result = showReceivePaymentSheet(app.top()->content(), QStringLiteral("RNT-1"), 100);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("receive_payment_sheet"));
    QTest::mouseClick(part<QPushButton>(app.top()->content(), "paymentCancel"), Qt::LeftButton);
    QVERIFY(!run(std::move(result)));
  }
};

// Gives the number of failed tests, 0 when all passed, so a caller can add up several runs.
int runReturnDialogTests(int argc, char** argv) {
  ReturnDialogTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_return_dialog.moc"
