// The rules of the partner pages: the profit share, the payment figures, the capital types,
// totals and order.
#include <QTest>

#include "core/formats.h"
#include "screens/finance/partners_logic.h"

using namespace partners;

class PartnersLogicTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void profitPercent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks") << "  " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("above 100") << "150" << false << 0.0;
    QTest::newRow("below 0") << "-1" << false << 0.0;
    QTest::newRow("decimal comma") << "33,5" << false << 0.0;
    QTest::newRow("fraction") << "33.5" << true << 33.5;
    QTest::newRow("blanks around") << " 100 " << true << 100.0;
    QTest::newRow("zero") << "0" << true << 0.0;
  }
  void profitPercent() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, value);
    const auto got = readProfitPercent(typed);
    QCOMPARE(got.has_value(), accepted);
    if (accepted) QCOMPARE(*got, value);
  }

  void cardTexts() {
    QCOMPARE(partnerShownName(Json::parse(R"({})")), QStringLiteral("No name"));
    QCOMPARE(initialOf(QStringLiteral("No name")), QStringLiteral("N"));
    QCOMPARE(initialOf(QString()), QStringLiteral("?"));
    QCOMPARE(profitChipText(Json::parse(R"({"profit_percent":33.5})")), QStringLiteral("34% profit"));
    QCOMPARE(profitChipText(Json::parse(R"({})")), QStringLiteral("0% profit"));
    QCOMPARE(paymentPartnerName(Json::parse(R"({"partner_id":3})")), QStringLiteral("Unknown Partner"));
    QCOMPARE(paymentPartnerName(Json::parse(R"({"partner":{"id":3,"name":"Sana"}})")), QStringLiteral("Sana"));
  }

  // Distinct partner ids: partner_id, else partner.id; integers only.
  void partnerCount_data() {
    QTest::addColumn<QString>("payments");
    QTest::addColumn<int>("count");
    QTest::newRow("spec example") << R"([{"partner_id":4},{"partner_id":4},{"partner":{"id":4}},{}])" << 1;
    QTest::newRow("two partners") << R"([{"partner_id":4},{"partner":{"id":5,"name":"x"}}])" << 2;
    QTest::newRow("text id") << R"([{"partner_id":"4"},{"partner":{"id":"5"}}])" << 0;
    QTest::newRow("fractional id") << R"([{"partner_id":4.0},{"partner_id":4.5}])" << 0;
    QTest::newRow("empty") << R"([])" << 0;
  }
  void partnerCount() {
    QFETCH(QString, payments);
    QFETCH(int, count);
    QCOMPARE(partners::partnerCount(Json::parse(payments.toStdString())), count);
  }

  void paymentTotalsKeepTheirSign() {
    QCOMPARE(formats::fmt(totalPaid(Json::parse(R"([{"amount":500},{"amount":-200}])"))), QStringLiteral("300"));
    QCOMPARE(formats::fmt(totalPaid(Json::parse(R"([{"amount":"-200"}])"))), QStringLiteral("-200"));
    QCOMPARE(formats::fmt(totalPaid(Json::parse(R"([{"amount":"1,000"},{}])"))), QStringLiteral("0"));
  }

  void paymentAmount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("positive") << " 500.5 " << true;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("negative") << "-50" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("decimal comma") << "12,5" << false;
    QTest::newRow("empty") << "" << false;
  }
  void paymentAmount() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(readPaymentAmount(typed).has_value(), accepted);
    QCOMPARE(readCapitalAmount(typed).has_value(), accepted);
  }

  // The ledger's type table: which total each type feeds, labels, signs and colours.
  void capitalTypesAndSums_data() {
    QTest::addColumn<QString>("transactions");
    QTest::addColumn<QString>("investments");
    QTest::addColumn<QString>("withdrawals");
    QTest::addColumn<QString>("net");
    QTest::newRow("spec example") << R"([{"type":"initial_investment","amount":500},{"type":"profit_share","amount":"200"},
                                         {"type":"withdrawal","amount":300},{"type":"bonus","amount":100}])"
                                  << "700" << "300" << "400";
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
    QCOMPARE(w.colour.rgba(), 0xFFEF4444u);
    QCOMPARE(capitalType(QStringLiteral("savings_share")).colour.rgba(), 0xFF3B82F6u);
    const CapitalType odd = capitalType(QStringLiteral("bonus"));
    QCOMPARE(odd.label, QStringLiteral("bonus"));
    QCOMPARE(odd.sign, QString());
    QCOMPARE(odd.colour.rgba(), 0xFF6B7280u);
  }

  // Greatest date text first, by plain comparison; a record without date last.
  void sortByDateText() {
    const Json sorted = sortedByDateText(Json::parse(R"([{"n":1,"date":"2024-04-30T10:00:00"},{"n":2},
        {"n":3,"date":"2024-05-01"},{"n":4,"date":"not a date"},{"n":5,"date":"2023-12-31"}])"));
    QStringList order;
    for (const Json& t : sorted) order << QString::number(t["n"].get<int>());
    QCOMPARE(order, (QStringList{"4", "3", "1", "5", "2"}));
  }

  void ledgerDates() {
    QCOMPARE(ledgerDate(Json("2024-03-05")), QStringLiteral("5 Mar 2024"));
    QCOMPARE(ledgerDate(Json("2024-04-30T10:00:00.000000Z")), QStringLiteral("30 Apr 2024"));
    QCOMPARE(ledgerDate(Json("30/04/2024")), QStringLiteral("30/04/2024"));
    QCOMPARE(ledgerDate(Json(nullptr)), QString());
  }
};

int runPartnersLogicTests(int argc, char** argv) {
  PartnersLogicTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_partners_logic.moc"
