// The return computation: billable days against the cutoff time, manual days, the free first
// day, the total, what was paid, what is due, and the days a confirmed return sends.
#include <QTest>

#include "rentals/rentals_fixture.h"
#include "screens/rentals/return_charge.h"

using namespace rentals_test;
using return_charge::Inputs;

namespace {

// Text without an offset is read as local time, so the result depends on the zone in force when
// this is called. Text that can't be parsed gives an invalid QDateTime, not an error.
QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }

// Takes Json, not text, so a row can pass null as well as a string. Nothing else is set, which
// leaves the start as the only rental field the day count can draw on.
Json startingAt(const Json& start) {
  Json r = Json::object();
  r["start_datetime"] = start;
  return r;
}

}  // namespace

// QTest runs each private slot as a test and pairs it with the slot of the same name ending in
// _data, so both must be renamed together. Q_OBJECT in a .cpp is why the .moc is included at the
// end.
class ReturnChargeTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Expected rule: calendar days between the local dates, plus one when the return time is at or
  // past the cutoff, and never below 1. Next day at 17:59 is 1 + 0 = 1; at 18:00 it is 1 + 1 = 2.
  void autoDaysCountsCalendarDaysAgainstTheCutoff_data() {
    QTest::addColumn<QString>("zone");
    // Raw JSON, so the quotes inside a string value belong to the data and null can be told from
    // an empty string.
    QTest::addColumn<QByteArray>("start");  // JSON value
    QTest::addColumn<QString>("returnAt");  // local time
    QTest::addColumn<QString>("cutoff");
    // QTest checks the streamed type against the column type, hence the LL on every expected
    // count.
    QTest::addColumn<qlonglong>("days");
    const QString karachi = QStringLiteral("Asia/Karachi");
    // Cutoff 18:00, start on 5 March.
    QTest::newRow("same day before cutoff") << karachi << QByteArray("\"2026-03-05 10:00:00\"") << "2026-03-05T17:59:00" << "18:00" << 1LL;
    // 0 days apart plus 1 for the cutoff gives 1, the same as the minimum, so the cutoff makes no
    // difference on the first day.
    QTest::newRow("same day at cutoff") << karachi << QByteArray("\"2026-03-05 10:00:00\"") << "2026-03-05T18:00:00" << "18:00" << 1LL;
    QTest::newRow("next day before cutoff") << karachi << QByteArray("\"2026-03-05 10:00:00\"") << "2026-03-06T17:59:00" << "18:00" << 1LL;
    QTest::newRow("next day at cutoff") << karachi << QByteArray("\"2026-03-05 10:00:00\"") << "2026-03-06T18:00:00" << "18:00" << 2LL;
    QTest::newRow("three days on, morning") << karachi << QByteArray("\"2026-03-05 10:00:00\"") << "2026-03-08T09:00:00" << "18:00" << 3LL;
    // The start's time of day must not matter: this row spans about 2.4 days and the next about
    // 3.4, yet both count 3 from 5 March. Counting elapsed hours would tell them apart.
    QTest::newRow("start late at night") << karachi << QByteArray("\"2026-03-05T23:50:00\"") << "2026-03-08T09:00:00" << "18:00" << 3LL;
    QTest::newRow("start just after midnight") << karachi << QByteArray("\"2026-03-05T00:10:00\"") << "2026-03-08T09:00:00" << "18:00" << 3LL;
    QTest::newRow("date alone") << karachi << QByteArray("\"2026-03-05\"") << "2026-03-06T18:30:00" << "18:00" << 2LL;
    // 2026-03-04T20:00Z is 5 March 01:00 in Karachi: counted from 5 March.
    QTest::newRow("zoned start, local date later") << karachi << QByteArray("\"2026-03-04T20:00:00.000000Z\"")
                                                   << "2026-03-06T09:00:00" << "18:00" << 1LL;
    // 23:30 at -05:00 is 09:30 on 6 March in Karachi, so the return is on the start day and gives
    // 0 + 1 = 1. Counting from the written date, 5 March, would give 2.
    QTest::newRow("offset start") << karachi << QByteArray("\"2026-03-05T23:30:00-05:00\"")
                                  << "2026-03-06T19:00:00" << "18:00" << 1LL;
    // -3 days plus 1 for the cutoff is -2, raised to the minimum of 1.
    QTest::newRow("return before start") << karachi << QByteArray("\"2026-03-05 10:00:00\"") << "2026-03-02T19:00:00" << "18:00" << 1LL;
    // With no usable start there is nothing to count from, so the result is 1 even though the
    // return is past the cutoff. The next two rows expect the same of empty and unreadable text.
    QTest::newRow("missing start") << karachi << QByteArray("null") << "2026-03-09T19:00:00" << "18:00" << 1LL;
    QTest::newRow("empty start") << karachi << QByteArray("\"\"") << "2026-03-09T19:00:00" << "18:00" << 1LL;
    QTest::newRow("unreadable start") << karachi << QByteArray("\"5 March\"") << "2026-03-09T19:00:00" << "18:00" << 1LL;
    // Cutoff texts.
    QTest::newRow("cutoff 18 without colon") << karachi << QByteArray("\"2026-03-05\"") << "2026-03-06T18:00:00" << "18" << 2LL;
    // An unreadable hour falls back to 18 while the readable minute is kept; 18:29 is one minute
    // short of that.
    QTest::newRow("cutoff ab:30 is 18:30") << karachi << QByteArray("\"2026-03-05\"") << "2026-03-06T18:29:00" << "ab:30" << 1LL;
    QTest::newRow("cutoff ab:30 reached") << karachi << QByteArray("\"2026-03-05\"") << "2026-03-06T18:30:00" << "ab:30" << 2LL;
    // The other way round: the hour is kept and the unreadable minute becomes 0.
    QTest::newRow("cutoff 7:xx is 07:00") << karachi << QByteArray("\"2026-03-05\"") << "2026-03-06T07:00:00" << "7:xx" << 2LL;
    QTest::newRow("cutoff 09:15:00 is 09:15") << karachi << QByteArray("\"2026-03-05\"") << "2026-03-06T09:14:00" << "09:15:00" << 1LL;
    // 25:00 is minute 1500 and a day ends at minute 1439, so the extra day is never added.
    QTest::newRow("cutoff 25:00 never reached") << karachi << QByteArray("\"2026-03-05\"") << "2026-03-06T23:59:00" << "25:00" << 1LL;
    // A clock change: 29 March 2026 has 23 hours in London; two calendar days are still two.
    QTest::newRow("across a clock change") << QStringLiteral("Europe/London") << QByteArray("\"2026-03-28 10:00:00\"")
                                           << "2026-03-30T09:00:00" << "18:00" << 2LL;
  }
  void autoDaysCountsCalendarDaysAgainstTheCutoff() {
    QFETCH(QString, zone);
    QFETCH(QByteArray, start);
    QFETCH(QString, returnAt);
    QFETCH(QString, cutoff);
    QFETCH(qlonglong, days);
    // Must come before the return time is parsed and the days are counted, since both depend on
    // the local zone. It is a named object so that it lives until the end of the slot.
    TzGuard tz(zone.toLatin1().constData());
    const QDateTime back = QDateTime::fromString(returnAt, Qt::ISODate);  // local time
    QCOMPARE(return_charge::autoDays(startingAt(Json::parse(start.toStdString())), back, cutoff), days);
  }

  // Expected order of choice: a positive whole manual number wins as typed; otherwise the
  // automatic count is used, less one for a free first day, but not below 1.
  void billingDaysTakeManualDaysAndTheFreeFirstDay_data() {
    QTest::addColumn<QString>("manual");
    QTest::addColumn<bool>("firstDayFree");
    QTest::addColumn<QString>("returnAt");  // start 2026-03-05 10:00, cutoff 18:00
    QTest::addColumn<qlonglong>("days");
    QTest::newRow("auto 1, free first day stays 1") << "0" << true << "2026-03-05T12:00:00" << 1LL;
    // 5 to 8 March is 3 days, plus 1 for 19:00 being past the cutoff, less the free day: 3.
    QTest::newRow("auto 4, free first day gives 3") << "" << true << "2026-03-08T19:00:00" << 3LL;
    QTest::newRow("auto 4 without it") << "0" << false << "2026-03-08T19:00:00" << 4LL;
    QTest::newRow("manual 4 is never reduced") << "4" << true << "2026-03-08T19:00:00" << 4LL;
    QTest::newRow("manual 007") << "007" << false << "2026-03-05T12:00:00" << 7LL;
    QTest::newRow("manual with blanks") << " 5 " << false << "2026-03-05T12:00:00" << 5LL;
    QTest::newRow("unreadable manual days count") << "2.5" << false << "2026-03-07T12:00:00" << 2LL;
    // A negative number is treated as not typed, so the automatic count of 2 applies.
    QTest::newRow("negative manual days count") << "-3" << false << "2026-03-07T12:00:00" << 2LL;
  }
  void billingDaysTakeManualDaysAndTheFreeFirstDay() {
    QFETCH(QString, manual);
    QFETCH(bool, firstDayFree);
    QFETCH(QString, returnAt);
    QFETCH(qlonglong, days);
    TzGuard tz("Asia/Karachi");
    // No cutoff is set here, so the expected days rely on the one a default Inputs leads to.
    Inputs in;
    in.manualDaysText = manual;
    in.firstDayFree = firstDayFree;
    in.returnAt = QDateTime::fromString(returnAt, Qt::ISODate);
    QCOMPARE(return_charge::billingDays(startingAt("2026-03-05 10:00:00"), in), days);
  }

  // Expected sums: total is days times the sum of rate x quantity, less the discount. Due is total
  // less paid, then moved towards zero by the typed amount, which is subtracted when the customer
  // owes and added when a refund is owed.
  void figuresFollowTheLinesPaymentsAndTypedAmount_data() {
    QTest::addColumn<QByteArray>("rental");
    QTest::addColumn<QString>("manual");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("due");
    // Two lines over 3 days with a discount of 100: 500x2x3 + 300x1x3 - 100.
    const QByteArray twoLines = R"({"rental_items":[{"rate_amount":500,"quantity":2},
        {"rate_amount":0,"daily_rate":"300","quantity":1}],"discount_amount":"100","advance_amount":800})";
    // The second line's rate of 0 gives way to its daily rate, which is text. 3000 + 900 - 100 =
    // 3800, less the advance of 800.
    QTest::newRow("two lines, discount") << twoLines << "3" << "0" << 3800.0 << 800.0 << 3000.0;
    QTest::newRow("rate missing uses daily rate") << QByteArray(R"({"rental_items":[{"daily_rate":250,"quantity":2}]})")
                                                  << "2" << "0" << 1000.0 << 0.0 << 1000.0;
    QTest::newRow("line without any rate") << QByteArray(R"({"rental_items":[{"quantity":2},{"rate_amount":100,"quantity":1}]})")
                                           << "2" << "0" << 200.0 << 0.0 << 200.0;
    // A quantity written with a decimal point counts as 0, as text or as a number, while the text
    // "3" is read: 10 x 3 x 1 = 30.
    QTest::newRow("quantity 2.0 adds nothing") << QByteArray(R"({"rental_items":[{"rate_amount":500,"quantity":"2.0"},
        {"rate_amount":100,"quantity":2.0},{"rate_amount":10,"quantity":"3"}]})")
                                               << "1" << "0" << 30.0 << 0.0 << 30.0;
    QTest::newRow("paid absent: the advance") << QByteArray(R"({"rental_items":[{"rate_amount":1000,"quantity":1}],"advance_amount":300})")
                                              << "1" << "0" << 1000.0 << 300.0 << 700.0;
    // A present 0 is a real value and must not fall back to the advance, unlike an absent or
    // unreadable one.
    QTest::newRow("paid 0 present: 0") << QByteArray(R"({"rental_items":[{"rate_amount":1000,"quantity":1}],"advance_amount":300,"total_paid_by_customer":0})")
                                       << "1" << "0" << 1000.0 << 0.0 << 1000.0;
    QTest::newRow("paid unreadable: the advance") << QByteArray(R"({"rental_items":[{"rate_amount":1000,"quantity":1}],"advance_amount":300,"total_paid_by_customer":"n/a"})")
                                                  << "1" << "0" << 1000.0 << 300.0 << 700.0;
    const QByteArray owes = R"({"rental_items":[{"rate_amount":1000,"quantity":1}],"total_paid_by_customer":300})";
    QTest::newRow("owes 700, pays 500") << owes << "1" << "500" << 1000.0 << 300.0 << 200.0;
    // Paying too much is not capped: 1000 - 300 - 800 = -100, shown as a negative due.
    QTest::newRow("owes 700, pays 800") << owes << "1" << "800" << 1000.0 << 300.0 << -100.0;
    // A thousands comma makes the whole text unreadable, so it is neither 1 nor 1500.
    QTest::newRow("payment unreadable counts 0") << owes << "1" << "1,500" << 1000.0 << 300.0 << 700.0;
    const QByteArray refund = R"({"rental_items":[{"rate_amount":500,"quantity":1}],"total_paid_by_customer":"700"})";
    // 500 - 700 = -200 means money goes back to the customer, so the typed 200 is added and brings
    // the due to 0.
    QTest::newRow("refund 200, 200 paid out") << refund << "1" << "200" << 500.0 << 700.0 << 0.0;
    QTest::newRow("refund 200, 50 paid out") << refund << "1" << " 50 " << 500.0 << 700.0 << -150.0;
    // Neither total nor due stops at zero: 100 - 300 = -200.
    QTest::newRow("discount above the charge") << QByteArray(R"({"rental_items":[{"rate_amount":100,"quantity":1}],"discount_amount":300})")
                                               << "1" << "0" << -200.0 << 0.0 << -200.0;
  }
  // Each row types a positive manual day count, so the dates don't affect the result and no zone
  // is set.
  void figuresFollowTheLinesPaymentsAndTypedAmount() {
    QFETCH(QByteArray, rental);
    QFETCH(QString, manual);
    QFETCH(QString, payment);
    QFETCH(double, total);
    QFETCH(double, paid);
    QFETCH(double, due);
    Inputs in;
    in.manualDaysText = manual;
    in.paymentText = payment;
    in.returnAt = at("2026-03-05T12:00:00");
    const auto f = return_charge::recalculate(Json::parse(rental.toStdString()), in, {});
    // QCOMPARE on doubles allows a tiny relative difference, but none when the expected value is
    // 0.0. The rows use whole amounts, which doubles hold exactly.
    QCOMPARE(f.totalAmount, total);
    QCOMPARE(f.totalPaid, paid);
    QCOMPARE(f.currentDue, due);
  }

  // Without lines there is nothing to compute from, so the rental's own current_due stands and the
  // typed payment of 100 doesn't reduce it.
  void rentalWithoutLinesShowsItsOwnDue() {
    const Json rental = parse(R"({"current_due":"450","advance_amount":200,"total_paid_by_customer":900})");
    Inputs in;
    in.paymentText = QStringLiteral("100");
    in.returnAt = at("2026-03-05T12:00:00");
    return_charge::Figures before;
    // 123 differs from both the advance and the paid amount in the rental, so finding it in the
    // result proves it came from the previous figures.
    before.totalPaid = 123;
    const auto f = return_charge::recalculate(rental, in, before);
    QCOMPARE(f.totalAmount, 0.0);
    QCOMPARE(f.currentDue, 450.0);
    QCOMPARE(f.totalPaid, 123.0);  // kept, whatever is typed
    QCOMPARE(return_charge::initialFigures(rental).currentDue, 450.0);
    QCOMPARE(return_charge::initialFigures(rental).billingDays, 1LL);
    // An empty array must behave like an absent one.
    Json empty = rental;
    empty["rental_items"] = Json::array();
    QCOMPARE(return_charge::recalculate(empty, in, before).currentDue, 450.0);
  }

  // A positive whole manual number is sent as typed. Otherwise the shown days are sent if the
  // first day is free, and 0 if not, which leaves the count to the server.
  void manualBillingDaysSent_data() {
    QTest::addColumn<QString>("manual");
    QTest::addColumn<bool>("firstDayFree");
    QTest::addColumn<qlonglong>("shown");
    QTest::addColumn<qlonglong>("sent");
    QTest::newRow("empty, off: server counts") << "" << false << 4LL << 0LL;
    QTest::newRow("0, off: server counts") << "0" << false << 4LL << 0LL;
    QTest::newRow("not whole, off") << "1.5" << false << 4LL << 0LL;
    // The shown 3 already has the free day taken off, so it is sent unchanged.
    QTest::newRow("empty, on: the shown days") << "" << true << 3LL << 3LL;
    QTest::newRow("0, on, auto 1: 1") << "0" << true << 1LL << 1LL;
    QTest::newRow("typed 5, on: 5") << "5" << true << 5LL << 5LL;
    QTest::newRow("typed 5, off: 5") << "5" << false << 5LL << 5LL;
    QTest::newRow("typed 007: 7") << "007" << false << 7LL << 7LL;
  }
  void manualBillingDaysSent() {
    QFETCH(QString, manual);
    QFETCH(bool, firstDayFree);
    QFETCH(qlonglong, shown);
    QFETCH(qlonglong, sent);
    QCOMPARE(return_charge::manualBillingDaysToSend(manual, firstDayFree, shown), sent);
  }

  // Expected parsing: hour and minute are read separately, blanks around each are ignored, a third
  // part is dropped, and defaults are 18 for the hour and 0 for the minute. Hours above 23 are
  // kept.
  void cutoffParsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("minutes");
    QTest::newRow("18:00") << "18:00" << 18 * 60LL;
    QTest::newRow("18") << "18" << 18 * 60LL;
    QTest::newRow("ab:30") << "ab:30" << 18 * 60 + 30LL;
    QTest::newRow("7:xx") << "7:xx" << 7 * 60LL;
    QTest::newRow("09:15:00") << "09:15:00" << 9 * 60 + 15LL;
    QTest::newRow(" 9 : 5 ") << " 9 : 5 " << 9 * 60 + 5LL;
    QTest::newRow("25:00") << "25:00" << 25 * 60LL;
    QTest::newRow("empty") << "" << 18 * 60LL;
    // A server's huge values are clamped before any arithmetic (hour * 60 overflowed).
    QTest::newRow("huge hour") << "999999999999999999:00" << 100000 * 60LL;
    // The hour is limited to -100000 first, giving -6000000 minutes; the minute has its own limit,
    // as the next row shows with 1080 + 100000.
    QTest::newRow("huge negative hour") << "-999999999999999999:00" << -100000 * 60LL;
    QTest::newRow("huge minute") << "18:999999999999999999" << 18 * 60 + 100000LL;
  }
  void cutoffParsing() {
    QFETCH(QString, text);
    QFETCH(qlonglong, minutes);
    QCOMPARE(return_charge::parseCutoff(text).minutes(), minutes);
  }

  // Past the clamp, a huge cutoff is never reached and a hugely negative one always is.
  void hugeCutoffsCountDaysSafely() {
    // Start and return both lack an offset and are read in the same local zone, so no particular
    // zone is needed. 1 to 3 March is 2 days, and only the negative cutoff adds the third.
    const Json rental = Json{{"start_datetime", "2025-03-01T09:00:00"}};
    const QDateTime back(QDate(2025, 3, 3), QTime(23, 59));
    QCOMPARE(return_charge::autoDays(rental, back, QStringLiteral("999999999999999999:00")), 2LL);
    QCOMPARE(return_charge::autoDays(rental, back, QStringLiteral("-999999999999999999:00")), 3LL);
  }
};

// Returns qExec's result, which is 0 when all tests pass, so the caller can combine it with other
// results.
int runReturnChargeTests(int argc, char** argv) {
  ReturnChargeTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_return_charge.moc"
