// The figures and texts of the purchases list, the purchase form and the supplier search.
#include <QTest>

#include "core/json_write.h"
#include "screens/purchasing/purchasing_logic.h"

using namespace purchasing;

class PurchasingLogicTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The form's summary: subtotal over the lines, grand total, balance; signs kept.
  void formTotals_data() {
    QTest::addColumn<QStringList>("lines");  // "qty|price"
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QStringList>("shown");  // subtotal, discount, tax, grand, paid, balance
    QTest::newRow("settled") << QStringList{"2|500"} << "100" << "50" << "950"
                             << QStringList{"1000", "100", "50", "950", "950", "0"};
    QTest::newRow("overpaid") << QStringList{"2|500"} << "100" << "50" << "1000"
                              << QStringList{"1000", "100", "50", "950", "1000", "-50"};
    QTest::newRow("owing") << QStringList{"1|600", "4|100"} << "100" << "50" << "900"
                           << QStringList{"1000", "100", "50", "950", "900", "50"};
    QTest::newRow("discount halves away") << QStringList{"1|1000"} << "12.5" << "0" << "0"
                                          << QStringList{"1000", "13", "0", "988", "0", "988"};
    QTest::newRow("letters count 0 in the summary") << QStringList{"3|12.5"} << "abc" << "" << "x"
                                                    << QStringList{"38", "0", "0", "38", "0", "38"};
    QTest::newRow("fractional qty counts nothing") << QStringList{"2.9|100", "1|50"} << "0" << "0" << "0"
                                                   << QStringList{"50", "0", "0", "50", "0", "50"};
    QTest::newRow("no lines") << QStringList{} << "0" << "0" << "0"
                              << QStringList{"0", "0", "0", "0", "0", "0"};
    QTest::newRow("negative grand total keeps its sign") << QStringList{"1|100"} << "400" << "0" << "0"
                                                         << QStringList{"100", "400", "0", "-300", "0", "-300"};
  }
  void formTotals() {
    QFETCH(QStringList, lines);
    QFETCH(QString, discount);
    QFETCH(QString, tax);
    QFETCH(QString, paid);
    QFETCH(QStringList, shown);
    std::vector<LineTexts> texts;
    for (const QString& l : lines) texts.push_back({l.section('|', 0, 0), l.section('|', 1, 1)});
    const FormTotals t = purchasing::formTotals(texts, discount, tax, paid);
    const QStringList got{formWhole(t.subtotal), formWhole(t.discount), formWhole(t.tax),
                          formWhole(t.grandTotal), formWhole(t.paid), formWhole(t.balance)};
    QCOMPARE(got, shown);
  }

  // The list's totals and money text: amounts read by the number reading rule, signs kept.
  void listSums() {
    const Json purchases = Json::parse(R"([
      {"total_amount": 1234567.5, "amount_paid": "12500", "balance": -1250},
      {"total_amount": "12,500", "amount_paid": 0, "balance": null},
      {}
    ])");
    const PurchaseSums s = purchaseSums(purchases);
    QCOMPARE(listMoney(s.spent), QStringLiteral("1,234,568"));
    QCOMPARE(listMoney(s.paid), QStringLiteral("12,500"));
    QCOMPARE(listMoney(s.balance), QStringLiteral("-1,250"));
    QCOMPARE(listMoney(purchaseSums(Json::array()).spent), QStringLiteral("0"));
  }

  void cardTexts_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("expected");  // number, status, parties, date, count, total, due
    QTest::newRow("full") << R"({"purchase_number":"PUR-0001","payment_status":"partial","supplier":{"name":"Ravi"},
                                "location":{"name":"Main"},"purchase_date":"2025-03-05T00:00:00.000000Z",
                                "items":[{},{}],"total_amount":1500,"balance":500})"
                          << QStringList{"PUR-0001", "PARTIAL", "Ravi \u2022 Main", "5 Mar 2025", "2 items", "Rs 1,500",
                                         "Due: Rs 500"};
    QTest::newRow("bare") << R"({})" << QStringList{"\u2014", "UNPAID", "No supplier \u2022 ", "", "0 items", "Rs 0", ""};
    QTest::newRow("odd status, date text kept, credit")
        << R"({"purchase_number":"P","payment_status":"refunded","supplier":null,"purchase_date":"05/03/2025",
              "items":[{}],"balance":-20})"
        << QStringList{"P", "REFUNDED", "No supplier \u2022 ", "05/03/2025", "1 items", "Rs 0", ""};
    QTest::newRow("date with a time after a blank") << R"({"purchase_date":"2000-01-01 10:00:00"})"
                                                   << QStringList{"\u2014", "UNPAID", "No supplier \u2022 ", "1 Jan 2000",
                                                                  "0 items", "Rs 0", ""};
  }
  void cardTexts() {
    QFETCH(QString, record);
    QFETCH(QStringList, expected);
    const PurchaseCardText t = purchaseCardText(Json::parse(record.toStdString()));
    QCOMPARE((QStringList{t.number, t.status, t.parties, t.date, t.itemCount, t.total, t.due}), expected);
  }

  void statusColours() {
    QCOMPARE(purchaseCardText(Json::parse(R"({"payment_status":"paid"})")).statusColour, 0xFF10B981u);
    QCOMPARE(purchaseCardText(Json::parse(R"({"payment_status":"partial"})")).statusColour, 0xFFF59E0Bu);
    QCOMPARE(purchaseCardText(Json::parse(R"({})")).statusColour, 0xFFEF4444u);
    QCOMPARE(purchaseCardText(Json::parse(R"({"payment_status":"other"})")).statusColour, 0xFFEF4444u);
  }

  // Lines that cannot be sent are named; whole quantities and prices above 0 pass.
  void lineProblems_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fine") << QStringList{"1|1500", " 3 |0.5"} << QString();
    QTest::newRow("fractional qty") << QStringList{"1|10", "2.9|10"}
                                    << "Line 2: the quantity must be a whole number above 0";
    QTest::newRow("zero qty") << QStringList{"0|10"} << "Line 1: the quantity must be a whole number above 0";
    QTest::newRow("negative qty") << QStringList{"-1|10"} << "Line 1: the quantity must be a whole number above 0";
    QTest::newRow("empty qty") << QStringList{"|10"} << "Line 1: the quantity must be a whole number above 0";
    QTest::newRow("zero price") << QStringList{"1|5", "1|5", "1|0"} << "Line 3: the unit price must be a number above 0";
    QTest::newRow("letters price") << QStringList{"1|abc"} << "Line 1: the unit price must be a number above 0";
    QTest::newRow("comma price") << QStringList{"1|1,500"} << "Line 1: the unit price must be a number above 0";
    QTest::newRow("infinite price") << QStringList{"1|1e999"} << "Line 1: the unit price must be a number above 0";
  }
  void lineProblems() {
    QFETCH(QStringList, lines);
    QFETCH(QString, problem);
    std::vector<LineTexts> texts;
    for (const QString& l : lines) texts.push_back({l.section('|', 0, 0), l.section('|', 1, 1)});
    QCOMPARE(lineProblem(texts).value_or(QString()), problem);
  }

  void amountFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << "" << 0.0;
    QTest::newRow("blanks around") << " 12.5 " << "" << 12.5;
    QTest::newRow("zero") << "0" << "" << 0.0;
    QTest::newRow("minus zero") << "-0" << "" << 0.0;
    QTest::newRow("a word") << "ten" << "Tax must be a number" << 0.0;
    QTest::newRow("exponent") << "1e3" << "Tax must be a number" << 0.0;
    QTest::newRow("negative") << "-5" << "Tax cannot be negative" << 0.0;
    QTest::newRow("twenty digits") << "12345678901234567890" << "Tax can be at most 999,999,999,999,999" << 0.0;
  }
  void amountFields() {
    QFETCH(QString, text);
    QFETCH(QString, problem);
    QFETCH(double, value);
    QCOMPARE(amountProblem(QStringLiteral("Tax"), text).value_or(QString()), problem);
    QCOMPARE(amountValue(text), value);
  }

  // The discount may take the goods and the tax down to 0, no further; sums of binary fractions
  // do not refuse a discount typed equal to them.
  void discountAgainstGoodsAndTax() {
    QVERIFY(!discountProblem(1000, 1000, 0));
    QVERIFY(!discountProblem(1000, 1050, 50));
    QVERIFY(!discountProblem(0.7 + 0.1, 0.8, 0));
    QCOMPARE(discountProblem(10000, 12000, 0).value_or(QString()),
             QStringLiteral("Discount (Rs 12000) cannot be more than the subtotal and tax (Rs 10000)"));
    QCOMPARE(discountProblem(100, 100.4, 0).value_or(QString()),
             QStringLiteral("Discount (Rs 100.40) cannot be more than the subtotal and tax (Rs 100.00)"));
  }

  // A summary row never shows a figure made of a value that does not read.
  void summaryProblems() {
    const FormTotals t = purchasing::formTotals({{"1", "1500"}, {"x", "10"}}, QStringLiteral("1e20"), QString(), QStringLiteral("-1"));
    QCOMPARE(t.subtotalProblem, QStringLiteral("Line 2: the quantity must be a whole number above 0"));
    QCOMPARE(t.discountProblem, QStringLiteral("Discount must be a number"));
    QCOMPARE(t.taxProblem, QString());
    QCOMPARE(t.paidProblem, QStringLiteral("Amount Paid cannot be negative"));
    QCOMPARE(t.grandTotalProblem, t.subtotalProblem);
    QCOMPARE(t.balanceProblem, t.subtotalProblem);
    const FormTotals fine = purchasing::formTotals({{"", ""}, {"2", "10"}}, QString(), QString(), QString());
    QCOMPARE(fine.subtotal, 20.0);
    QVERIFY(fine.subtotalProblem.isEmpty() && fine.balanceProblem.isEmpty());
    QCOMPARE(lineTotalText({"2", "abc"}), QStringLiteral("The unit price must be a number above 0"));
    QCOMPARE(lineTotalText({"", "12.5"}), QStringLiteral("Rs 0"));
  }

  void priceFieldTexts() {
    QCOMPARE(priceFieldText(1500), QStringLiteral("1500.0"));
    QCOMPARE(priceFieldText(12.75), QStringLiteral("12.75"));
    QCOMPARE(priceFieldText(0), QStringLiteral("0.0"));
    QCOMPARE(priceFieldText(0.1), QStringLiteral("0.1"));
  }

  // A line as sent: integer zeros, the price with a fraction.
  void lineBytes() {
    QCOMPARE(json_write::writeBytes(purchaseLine(7, 2, 1500)),
             QByteArray(R"({"item_id":7,"quantity":2,"unit_price":1500.0,"discount":0,"tax":0})"));
  }

  void supplierSearch_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty") << QString() << QStringList{"Ali Traders", "ravi house", "No Phone"};
    QTest::newRow("capitals find lower case") << "RAVI" << QStringList{"ravi house"};
    QTest::newRow("part of a phone") << "5550" << QStringList{"Ali Traders"};
    QTest::newRow("company") << "steel" << QStringList{"ravi house"};
    QTest::newRow("address is not searched") << "lahore" << QStringList{};
    QTest::newRow("e-mail, cnic and notes are not searched") << "secret" << QStringList{};
    QTest::newRow("not trimmed") << " ali" << QStringList{};
  }
  void supplierSearch() {
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    const Records suppliers = RecordSet::fromJson(Json::parse(R"([
      {"name":"Ali Traders","phone":"0300-5550111","address":"Lahore","email":"secret@x.pk"},
      {"name":"ravi house","phone":null,"company":"Steel Works","cnic":"secret","notes":"secret"},
      {"name":"No Phone","company":null}
    ])"), supplierFields());
    const auto keep = supplierFilter(query);
    QCOMPARE(bool(keep), !query.isEmpty());
    QStringList got;
    for (size_t r = 0; r < suppliers->size(); ++r) {
      if (!keep || keep(*suppliers, r)) got << supplierCardText(*suppliers, r).name;
    }
    QCOMPARE(got, names);
  }

  // The search as it is typed keeps what the plain rule keeps at every step: typing on looks only
  // at the suppliers the shorter query kept, taking letters away finds the earlier answer without
  // looking again, and other suppliers start afresh.
  void supplierSearchAsTyped() {
    const Records suppliers = RecordSet::fromJson(Json::parse(R"([
      {"name":"Ali Traders","phone":"0300-5550111"}, {"name":"ALINA Steel"}, {"name":"Bilal","company":"Ali & Sons"},
      {"name":"Çağlar Ltd"}, {"name":"Zaid"}, {"phone":"0300-5550222"}
    ])"), supplierFields());
    const auto plain = [&](const QString& query) {
      QList<size_t> kept;
      const auto keep = supplierFilter(query);
      for (size_t r = 0; r < suppliers->size(); ++r) {
        if (!keep || keep(*suppliers, r)) kept << r;
      }
      return kept;
    };
    SupplierSearch search;
    const struct {
      const char* query;
      size_t lookedAt;
    } typed[] = {{"a", 6}, {"al", 5}, {"ali", 3}, {"alin", 3}, {"ali", 0}, {"al", 0}, {"alx", 3}, {"", 0},
                 {"ÇA", 6}, {"ça", 0}, {"0300-555", 6}, {"0300-5550222", 2}};
    for (const auto& step : typed) {
      const QString query = QString::fromUtf8(step.query);
      const auto keep = search.filterFor(suppliers, query);
      QList<size_t> kept;
      for (size_t r = 0; r < suppliers->size(); ++r) {
        if (!keep || keep(*suppliers, r)) kept << r;
      }
      QCOMPARE(kept, plain(query));
      QCOMPARE(search.lastLookedAt(), step.lookedAt);
    }
    // A new list of suppliers: looked at whole again.
    const Records other = RecordSet::fromJson(Json::parse(R"([{"name":"0300 Traders"}])"), supplierFields());
    QVERIFY(search.filterFor(other, QStringLiteral("0300-5550222"))(*other, 0) == false);
    QCOMPARE(search.lastLookedAt(), size_t(1));
  }

  // What a card shows and says: "No name" for a missing name, "?" for an empty one, rows only
  // for texts that are not empty, numbers through their text form.
  void supplierCards_data() {
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QStringList>("shown");  // name, initial, company, phone, address
    QTest::addColumn<QString>("said");
    QTest::newRow("every field") << R"({"name":"ravi","company":"Steel","phone":"0300","address":"Lahore"})"
                                 << QStringList{"ravi", "R", "Steel", "0300", "Lahore"}
                                 << "ravi, Steel, Phone 0300, Address Lahore";
    QTest::newRow("no name") << R"({"phone":null,"address":""})" << QStringList{"No name", "N", "", "", ""} << "No name";
    QTest::newRow("null name") << R"({"name":null})" << QStringList{"No name", "N", "", "", ""} << "No name";
    QTest::newRow("empty name") << R"({"name":""})" << QStringList{"", "?", "", "", ""} << "";
    QTest::newRow("a number as phone") << R"({"name":"a","phone":3005550111})"
                                       << QStringList{"a", "A", "", "3005550111", ""} << "a, Phone 3005550111";
  }
  void supplierCards() {
    QFETCH(QString, supplier);
    QFETCH(QStringList, shown);
    QFETCH(QString, said);
    const Records set = RecordSet::fromJson(Json::array({Json::parse(supplier.toStdString())}), supplierFields());
    const SupplierCardText t = supplierCardText(*set, 0);
    QCOMPARE((QStringList{t.name, t.initial, t.company, t.phone, t.address}), shown);
    QCOMPARE(supplierHasPhone(*set, 0), !t.phone.isEmpty());
    QCOMPARE(supplierHasAddress(*set, 0), !t.address.isEmpty());
    QCOMPARE(supplierCardSaid(t), said);
  }

  void supplierInitials() {
    QCOMPARE(supplierInitial(QStringLiteral("No name")), QStringLiteral("N"));
    QCOMPARE(supplierInitial(QString()), QStringLiteral("?"));
    QCOMPARE(supplierInitial(QStringLiteral("ravi")), QStringLiteral("R"));
  }
};

int runPurchasingLogicTests(int argc, char** argv) {
  PurchasingLogicTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_purchasing_logic.moc"
