// The rules of the partner pages: the profit share, the payment figures, the capital types,
// totals and order.
#include <QTest>

#include "core/formats.h"
#include "screens/finance/partners_logic.h"

using namespace partners;

// Checks the free functions of the partners namespace against fixed inputs, with no window or
// database touched in these tests. Qt Test runs the private slots one by one; a slot named like
// another plus _data fills a table first, and its partner then runs once per row, reading the
// columns with QFETCH by the same names and types. The slots share no state, so a new case is
// normally just a new row. The moc include at the end is needed because this Q_OBJECT class is
// declared in a .cpp file.
class PartnersLogicTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A refused row carries its expected message and a 0.0 that is not compared; an accepted row has
  // an empty message, and then the value counts.
  void profitPercent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");  // empty: accepted
    QTest::addColumn<double>("value");
    // Taken from the code under test, so rewording the range message does not break these rows,
    // while the digit-limit text below is pinned literally.
    const QString range = profitPercentMessage();
    QTest::newRow("empty") << "" << range << 0.0;
    QTest::newRow("blanks") << "  " << range << 0.0;
    QTest::newRow("letters") << "abc" << range << 0.0;
    QTest::newRow("above 100") << "150" << range << 0.0;
    QTest::newRow("just above 100") << "100.01" << range << 0.0;
    QTest::newRow("below 0") << "-1" << range << 0.0;
    QTest::newRow("decimal comma") << "33,5" << range << 0.0;
    QTest::newRow("exponent") << "1e1" << range << 0.0;
    QTest::newRow("sixteen digits") << "33.33333333333333" << "Profit % can have at most 15 digits" << 0.0;
    QTest::newRow("fraction") << "33.5" << "" << 33.5;
    QTest::newRow("blanks around") << " 100 " << "" << 100.0;
    QTest::newRow("zero") << "0" << "" << 0.0;
    // -0.0 compares equal to 0.0, so this row checks acceptance and not the sign of the zero.
    QTest::newRow("minus zero") << "-0" << "" << 0.0;
  }
  void profitPercent() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(double, value);
    const auto got = readProfitPercent(typed);
    if (!message.isEmpty()) {
      // If a number comes back where a message was expected, the empty QString makes the
      // comparison fail with readable output instead of dereferencing a null pointer.
      QCOMPARE(std::get_if<QString>(&got) ? *std::get_if<QString>(&got) : QString(), message);
    } else {
      // Must come before std::get, which throws when the variant holds a message; a failed QVERIFY
      // leaves the slot first.
      QVERIFY(std::holds_alternative<double>(got));
      QCOMPARE(std::get<double>(got), value);
    }
  }

  // The partners' shares together stay within 100; the one being edited does not count twice.
  void profitTotals_data() {
    QTest::addColumn<QString>("partners");
    QTest::addColumn<qlonglong>("edited");  // 0: a new partner
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("message");
    // The second share is text on purpose: "40" has to count like the number 40, giving 100
    // together.
    const QString shares = QStringLiteral(R"([{"id":1,"profit_percent":60},{"id":2,"profit_percent":"40"}])");
    QTest::newRow("a third at 100") << shares << 0LL << 100.0
                                    << "The other partners already hold 100% of the profit: Profit % can be at most 0";
    QTest::newRow("a third at 0") << shares << 0LL << 0.0 << "";
    // Partner 1's own 60 is left out, so the others hold 40, and 40 + 60 reaches exactly 100,
    // which is still allowed.
    QTest::newRow("editing one within the total") << shares << 1LL << 60.0 << "";
    // The others hold 60, and 60 + 45 = 105 is too much; the message offers the remainder, 100 -
    // 60 = 40.
    QTest::newRow("editing one above the total") << shares << 2LL << 45.0
                                                 << "The other partners already hold 60% of the profit: Profit % can be at most 40";
    // 33.3 and 33.4 have no exact binary form, yet 33.3 + 33.3 + 33.4 must pass as 100.
    QTest::newRow("thirds in tenths") << QStringLiteral(R"([{"id":1,"profit_percent":33.3},{"id":2,"profit_percent":33.3}])") << 0LL
                                      << 33.4 << "";
    QTest::newRow("unreadable shares count 0") << QStringLiteral(R"([{"id":1,"profit_percent":"half"},{"id":2}])") << 0LL << 100.0
                                               << "";
    // 70 + 50 leaves -20, but the offered maximum stops at 0.
    QTest::newRow("others above 100 already") << QStringLiteral(R"([{"id":1,"profit_percent":70},{"id":2,"profit_percent":50}])")
                                              << 0LL << 1.0
                                              << "The other partners already hold 120% of the profit: Profit % can be at most 0";
  }
  void profitTotals() {
    QFETCH(QString, partners);
    QFETCH(qlonglong, edited);
    QFETCH(double, percent);
    QFETCH(QString, message);
    // The table's 0 becomes nullopt here, so no partner is left out of the sum.
    const double others = othersProfitPercent(Json::parse(partners.toStdString()),
                                              edited ? std::optional<long long>(edited) : std::nullopt);
    // No problem is nullopt, turned into an empty string to match the rows that expect acceptance.
    QCOMPARE(profitTotalProblem(others, percent).value_or(QString()), message);
  }

  void cardTexts() {
    QCOMPARE(partnerShownName(Json::parse(R"({})")), QStringLiteral("No name"));
    QCOMPARE(initialOf(QStringLiteral("No name")), QStringLiteral("N"));
    QCOMPARE(initialOf(QString()), QStringLiteral("?"));
    // The chip shows whole percents, so 33.5 appears as 34.
    QCOMPARE(profitChipText(Json::parse(R"({"profit_percent":33.5})")), QStringLiteral("34% profit"));
    QCOMPARE(profitChipText(Json::parse(R"({})")), QStringLiteral("0% profit"));
    QCOMPARE(paymentPartnerName(Json::parse(R"({"partner_id":3})")), QStringLiteral("Unknown Partner"));
    QCOMPARE(paymentPartnerName(Json::parse(R"({"partner":{"id":3,"name":"Sana"}})")), QStringLiteral("Sana"));
  }

  // Distinct partner ids: partner_id, else partner.id; an id is a whole number above 0.
  void partnerCount_data() {
    QTest::addColumn<QString>("payments");
    QTest::addColumn<int>("count");
    // Three records point to partner 4, one of them through the nested object, and the empty
    // record adds nothing: 1.
    QTest::newRow("spec example") << R"([{"partner_id":4},{"partner_id":4},{"partner":{"id":4}},{}])" << 1;
    QTest::newRow("two partners") << R"([{"partner_id":4},{"partner":{"id":5,"name":"x"}}])" << 2;
    QTest::newRow("text id") << R"([{"partner_id":"4"},{"partner":{"id":"5"}}])" << 2;
    QTest::newRow("0 and below") << R"([{"partner_id":0},{"partner_id":-4},{"partner":{"id":"-5"}}])" << 0;
    // 4.0 is refused too: a JSON number written with a fraction does not count as an id, even when
    // its value is whole.
    QTest::newRow("fractional id") << R"([{"partner_id":4.0},{"partner_id":4.5}])" << 0;
    QTest::newRow("empty") << R"([])" << 0;
  }
  void partnerCount() {
    QFETCH(QString, payments);
    QFETCH(int, count);
    // The namespace is spelled out because this slot has the same name and would hide the
    // function.
    QCOMPARE(partners::partnerCount(Json::parse(payments.toStdString())), count);
  }

  void paymentTotalsKeepTheirSign() {
    QCOMPARE(formats::fmt(totalPaid(Json::parse(R"([{"amount":500},{"amount":-200}])"))), QStringLiteral("300"));
    QCOMPARE(formats::fmt(totalPaid(Json::parse(R"([{"amount":"-200"}])"))), QStringLiteral("-200"));
    // "1,000" with its comma is unreadable and counts 0, as does a missing amount.
    QCOMPARE(formats::fmt(totalPaid(Json::parse(R"([{"amount":"1,000"},{}])"))), QStringLiteral("0"));
  }

  // -1 can mark refusal because an accepted amount is above 0.
  void paymentAmount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");     // -1: refused
    QTest::addColumn<QString>("message");  // the shared rule's own message; empty: each form's own
    QTest::newRow("positive") << " 500.5 " << 500.5 << "";
    QTest::newRow("zero") << "0" << -1.0 << "";
    QTest::newRow("negative") << "-50" << -1.0 << "";
    QTest::newRow("letters") << "abc" << -1.0 << "";
    QTest::newRow("decimal comma") << "12,5" << -1.0 << "";
    QTest::newRow("exponent") << "1e3" << -1.0 << "";
    QTest::newRow("empty") << "" << -1.0 << "";
    QTest::newRow("twenty digits") << "12345678901234567890" << -1.0 << "Amount can be at most 999,999,999,999,999";
    QTest::newRow("sixteen digits") << "0.1234567890123456" << -1.0 << "Amount can have at most 15 digits";
  }
  void paymentAmount() {
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, message);
    // Turns either outcome into text so one comparison covers both; QString::number keeps six
    // significant digits by default, which 500.5 fits.
    const auto text = [](const std::variant<double, QString>& v) {
      return std::holds_alternative<double>(v) ? QString::number(std::get<double>(v)) : std::get<QString>(v);
    };
    // Picks the expected text: the number, else the shared message, else the wording of the form
    // being checked.
    const auto expected = [&](const char* own) {
      if (value >= 0) return QString::number(value);
      return message.isEmpty() ? QString::fromLatin1(own) : message;
    };
    QCOMPARE(text(readPaymentAmount(typed)), expected("Enter an amount above 0"));
    QCOMPARE(text(readCapitalAmount(typed)), expected("Enter a valid amount"));
  }

  // The ledger's type table: which total each type feeds, labels, signs and colours.
  void capitalTypesAndSums_data() {
    QTest::addColumn<QString>("transactions");
    QTest::addColumn<QString>("investments");
    QTest::addColumn<QString>("withdrawals");
    QTest::addColumn<QString>("net");
    // 500 + 200 = 700 in and 300 out leave 400; the unknown type bonus enters neither sum.
    QTest::newRow("spec example") << R"([{"type":"initial_investment","amount":500},{"type":"profit_share","amount":"200"},
                                         {"type":"withdrawal","amount":300},{"type":"bonus","amount":100}])"
                                  << "700" << "300" << "400";
    // The amounts occupy different decimal places, so a type put in the wrong total shows in the
    // digits: 1 + 10 + 100 + 1000 = 1,111 and 20,000 + 300,000 = 320,000.
    QTest::newRow("every type") << R"([{"type":"initial_investment","amount":1},{"type":"additional_investment","amount":10},
                                       {"type":"savings_share","amount":100},{"type":"profit_share","amount":1000},
                                       {"type":"withdrawal","amount":20000},{"type":"loss_share","amount":300000}])"
                                << "1,111" << "320,000" << "-318,889";
    QTest::newRow("nothing") << "[]" << "0" << "0" << "0";
    QTest::newRow("unreadable amount") << R"([{"type":"withdrawal","amount":"1,000"}])" << "0" << "0" << "0";
  }
  void capitalTypesAndSums() {
    QFETCH(QString, transactions);
    QFETCH(QString, investments);
    QFETCH(QString, withdrawals);
    QFETCH(QString, net);
    const CapitalSums s = capitalSums(Json::parse(transactions.toStdString()));
    QCOMPARE(formats::fmt(s.investments), investments);
    QCOMPARE(formats::fmt(s.withdrawals), withdrawals);
    QCOMPARE(formats::fmt(s.net()), net);
  }

  void typeRows() {
    QCOMPARE(capitalTypes().size(), size_t(6));
    QCOMPARE(capitalTypes().front().key, QStringLiteral("initial_investment"));
    const CapitalType w = capitalType(QStringLiteral("withdrawal"));
    QCOMPARE(w.label, QStringLiteral("Withdrawal"));
    QCOMPARE(w.sign, QStringLiteral("-"));
    // rgba() gives alpha, red, green, blue from the top byte down, so the leading FF means opaque.
    QCOMPARE(w.colour.rgba(), 0xFFEF4444u);
    QCOMPARE(capitalType(QStringLiteral("savings_share")).colour.rgba(), 0xFF3B82F6u);
    // An unknown type still gets a usable row: its key as label, no sign and a colour of its own.
    const CapitalType odd = capitalType(QStringLiteral("bonus"));
    QCOMPARE(odd.label, QStringLiteral("bonus"));
    QCOMPARE(odd.sign, QString());
    QCOMPARE(odd.colour.rgba(), 0xFF6B7280u);
  }

  // Greatest date text first, by plain comparison; a record without date last.
  void sortByDateText() {
    // "not a date" comes first because the letter n sorts after the digit 2; n identifies the
    // records after sorting.
    const Json sorted = sortedByDateText(Json::parse(R"([{"n":1,"date":"2024-04-30T10:00:00"},{"n":2},
        {"n":3,"date":"2024-05-01"},{"n":4,"date":"not a date"},{"n":5,"date":"2023-12-31"}])"));
    QStringList order;
    for (const Json& t : sorted) order << QString::number(t["n"].get<int>());
    QCOMPARE(order, (QStringList{"4", "3", "1", "5", "2"}));
  }

  void ledgerDates() {
    QCOMPARE(ledgerDate(Json("2024-03-05")), QStringLiteral("5 Mar 2024"));
    // The time part is dropped from the shown date.
    QCOMPARE(ledgerDate(Json("2024-04-30T10:00:00.000000Z")), QStringLiteral("30 Apr 2024"));
    // Text that is not in year-month-day form is shown unchanged, while null gives an empty
    // string.
    QCOMPARE(ledgerDate(Json("30/04/2024")), QStringLiteral("30/04/2024"));
    QCOMPARE(ledgerDate(Json(nullptr)), QString());
  }
};

// Expects the caller to have created the application object already; the result is the number of
// failed tests, which main adds to the other group's to form the exit code.
int runPartnersLogicTests(int argc, char** argv) {
  PartnersLogicTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_partners_logic.moc"
