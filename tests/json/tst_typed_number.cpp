#include <QTest>

#include "core/json_write.h"
#include "core/typed_number.h"

using typed_number::Fault;

Q_DECLARE_METATYPE(typed_number::Fault)

// The reading of typed amounts and counts that every form shares.
class TypedNumberTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // What an amount field accepts, and the value as a request body carries it.
  void amounts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("negatives");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("written");  // the writer's form of the value; empty when refused
    const auto ok = [](const char* name, const char* text, const char* written, bool negatives = false) {
      QTest::newRow(name) << QString::fromUtf8(text) << negatives << Fault::None << QString::fromLatin1(written);
    };
    const auto no = [](const char* name, const char* text, Fault fault, bool negatives = false) {
      QTest::newRow(name) << QString::fromUtf8(text) << negatives << fault << QString();
    };
    ok("whole", "1500", "1500.0");
    ok("two decimals", "1500.50", "1500.5");
    ok("blanks around", " 12.5 ", "12.5");
    ok("tab and newline around", "\t7\n", "7.0");
    ok("zero", "0", "0.0");
    ok("minus zero reads 0", "-0", "0.0");
    ok("minus zero with a fraction reads 0", "-0.00", "0.0");
    ok("leading point", ".5", "0.5");
    ok("trailing point", "5.", "5.0");
    ok("leading zeros", "007", "7.0");
    ok("fifteen digits", "999999999999999", "999999999999999.0");
    ok("fifteen digits with a fraction", "1234567890123.45", "1234567890123.45");
    ok("trailing fraction zeros do not count", "12345678901234.5000000", "12345678901234.5");
    ok("shortest digits of a binary fraction", "0.1", "0.1");
    ok("negative where allowed", "-250.75", "-250.75", true);
    ok("the largest either side", "-999999999999999", "-999999999999999.0", true);
    no("empty", "", Fault::Empty);
    no("blanks only", "   ", Fault::Empty);
    no("negative", "-5", Fault::Negative);
    no("negative fraction", "-0.01", Fault::Negative);
    no("thousands separator", "1,500", Fault::NotNumber);
    no("thousands separator 25,000", "25,000", Fault::NotNumber);
    no("blank inside", "1 500", Fault::NotNumber);
    no("exponent", "1e20", Fault::NotNumber);
    no("exponent beyond a double", "1e309", Fault::NotNumber);
    no("capital exponent", "1E3", Fault::NotNumber);
    no("plus sign", "+5", Fault::NotNumber);
    no("two points", "1.2.3", Fault::NotNumber);
    no("point alone", ".", Fault::NotNumber);
    no("minus alone", "-", Fault::NotNumber);
    no("two minus signs", "--5", Fault::NotNumber, true);
    no("blank after the minus", "- 5", Fault::NotNumber, true);
    no("trailing minus", "5-", Fault::NotNumber);
    no("nan", "nan", Fault::NotNumber);
    no("inf", "inf", Fault::NotNumber);
    no("infinity", "Infinity", Fault::NotNumber);
    no("hexadecimal", "0x10", Fault::NotNumber);
    no("word", "abc", Fault::NotNumber);
    no("currency prefix", "Rs 500", Fault::NotNumber);
    no("arabic-indic digits", "\u0661\u0662", Fault::NotNumber);
    no("fullwidth digits", "\uFF11\uFF12", Fault::NotNumber);
    no("sixteen digits", "1000000000000000", Fault::TooLarge);
    no("twenty digits", "12345678901234567890", Fault::TooLarge);
    no("twenty digits, negative allowed", "-12345678901234567890", Fault::TooLarge, true);
    no("a 1 and twenty zeros", "100000000000000000000", Fault::TooLarge);
    no("four hundred digits", QByteArray(400, '9').constData(), Fault::TooLarge);
    no("sixteen digits across the point", "123456789012.3456", Fault::TooManyDigits);
    no("sixteen fraction digits", "0.1234567890123456", Fault::TooManyDigits);
    no("a tiny fraction", "0.000000000000000000001", Fault::TooManyDigits);
    no("a fraction beyond a double", (QByteArray("0.") + QByteArray(400, '0') + "1").constData(), Fault::TooManyDigits);
  }
  void amounts() {
    QFETCH(QString, text);
    QFETCH(bool, negatives);
    QFETCH(Fault, fault);
    QFETCH(QString, written);
    const typed_number::Amount a = typed_number::readAmount(text, {negatives, typed_number::kLargestAmount});
    QCOMPARE(a.fault, fault);
    if (fault == Fault::None) {
      QCOMPARE(QString::fromStdString(json_write::formatNumber(a.value)), written);
    } else {
      QCOMPARE(a.value, 0.0);
    }
  }

  // A field's own largest value (a percentage) bounds it on both sides.
  void fieldLimits() {
    const typed_number::AmountRule percent{false, 100};
    QCOMPARE(typed_number::readAmount(u"100", percent).value, 100.0);
    QCOMPARE(typed_number::readAmount(u"100.01", percent).fault, Fault::TooLarge);
    QCOMPARE(typed_number::readAmount(u"-1", percent).fault, Fault::Negative);
    const typed_number::AmountRule signedPercent{true, 100};
    QCOMPARE(typed_number::readAmount(u"-100", signedPercent).value, -100.0);
    QCOMPARE(typed_number::readAmount(u"-100.5", signedPercent).fault, Fault::TooLarge);
  }

  void counts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("negatives");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qlonglong>("value");
    QTest::newRow("whole") << "3" << false << Fault::None << 3LL;
    QTest::newRow("blanks around") << " 4 " << false << Fault::None << 4LL;
    QTest::newRow("a whole value with a fraction of zeros") << "5.0" << false << Fault::None << 5LL;
    QTest::newRow("zero") << "0" << false << Fault::None << 0LL;
    QTest::newRow("minus zero") << "-0" << false << Fault::None << 0LL;
    QTest::newRow("negative where allowed") << "-3" << true << Fault::None << -3LL;
    QTest::newRow("the largest") << "2147483647" << false << Fault::None << 2147483647LL;
    QTest::newRow("one beyond the largest") << "2147483648" << false << Fault::TooLarge << 0LL;
    QTest::newRow("one beyond, negative") << "-2147483648" << true << Fault::TooLarge << 0LL;
    QTest::newRow("a fraction") << "2.5" << false << Fault::NotWhole << 0LL;
    QTest::newRow("negative") << "-3" << false << Fault::Negative << 0LL;
    QTest::newRow("exponent") << "1e3" << false << Fault::NotNumber << 0LL;
    QTest::newRow("empty") << "" << false << Fault::Empty << 0LL;
    QTest::newRow("twenty digits") << "12345678901234567890" << false << Fault::TooLarge << 0LL;
  }
  void counts() {
    QFETCH(QString, text);
    QFETCH(bool, negatives);
    QFETCH(Fault, fault);
    QFETCH(qlonglong, value);
    const typed_number::Count c = typed_number::readCount(text, {negatives, typed_number::kLargestCount});
    QCOMPARE(c.fault, fault);
    QCOMPARE(c.value, value);
  }

  // The messages of a field that has none of its own say what to type.
  void faultTexts() {
    using typed_number::faultText;
    const QString rent = QStringLiteral("Daily Rent");
    QCOMPARE(faultText(rent, Fault::NotNumber), QStringLiteral("Daily Rent must be a plain number, such as 1500"));
    QCOMPARE(faultText(rent, Fault::Negative), QStringLiteral("Daily Rent cannot be negative"));
    QCOMPARE(faultText(rent, Fault::TooLarge), QStringLiteral("Daily Rent can be at most 999,999,999,999,999"));
    QCOMPARE(faultText(rent, Fault::TooLarge, typed_number::AmountRule{true, typed_number::kLargestAmount}),
             QStringLiteral("Daily Rent must be from -999,999,999,999,999 to 999,999,999,999,999"));
    QCOMPARE(faultText(rent, Fault::TooManyDigits), QStringLiteral("Daily Rent can have at most 15 digits"));
    QCOMPARE(faultText(QStringLiteral("Quantity"), Fault::NotWhole, typed_number::CountRule{}),
             QStringLiteral("Quantity must be a whole number, such as 3"));
    QCOMPARE(faultText(QStringLiteral("Quantity"), Fault::TooLarge, typed_number::CountRule{}),
             QStringLiteral("Quantity can be at most 2,147,483,647"));
    QVERIFY(faultText(rent, Fault::None).isEmpty());
  }
};

int runTypedNumberTests(int argc, char** argv) {
  TypedNumberTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_typed_number.moc"
