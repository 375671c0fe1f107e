/*
 * Checks how money amounts, dates and times are turned into text, and how ISO date text is read
 * back. Qt Test runs the private slots; for a slot with a _data partner it runs the slot once for
 * each row the partner adds, and reports a failure by the row's name. runFormatTests hands the
 * object to qExec and returns the result, which main adds to its total. Expected texts are written
 * out in full, so a change of format shows up here as a failed compare.
 */
#include <QTest>
#include <QTimeZone>

#include "core/formats.h"

using namespace formats;

class FormatsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void moneyText_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0";
    // Rounding has to come before grouping: 999.5 becomes 1000, which only then has enough digits
    // for a comma.
    QTest::newRow("half up") << 999.5 << "1,000";
    QTest::newRow("negative half away from zero") << -2.5 << "-3";
    QTest::newRow("positive half") << 2.5 << "3";
    // -0.4 rounds to a zero that can still carry a minus sign, so the sign must depend on the
    // rounded value, not on the input.
    QTest::newRow("small negative never shows -0") << -0.4 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("millions") << 1234567.89 << "1,234,568";
    QTest::newRow("just below a half") << 1500.49 << "1,500";
    QTest::newRow("three digits") << 999.0 << "999";
    QTest::newRow("thousand") << 1000.0 << "1,000";
    QTest::newRow("negative thousands") << -1234.0 << "-1,234";
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << "0";
  }
  void moneyText() {
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(fmt(amount), expected);
  }

  void moneyTextOfRecordValues_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QByteArray("null") << "0";
    QTest::newRow("numeric text") << QByteArray(R"("1500.49")") << "1,500";
    // The comma makes the whole text unreadable, which counts as 0, not as 12 or 12000.
    QTest::newRow("text with comma") << QByteArray(R"("12,000")") << "0";
    QTest::newRow("number") << QByteArray("1234567.891") << "1,234,568";
  }
  void moneyTextOfRecordValues() {
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(fmt(decodeJson(json)), expected);
  }

  void thousandsCommaInRunsOfDigits() {
    QCOMPARE(insertThousandsComma(QStringLiteral("1234567")), QStringLiteral("1,234,567"));
    QCOMPARE(insertThousandsComma(QStringLiteral("-1234")), QStringLiteral("-1,234"));
    QCOMPARE(insertThousandsComma(QStringLiteral("12")), QStringLiteral("12"));
    // Six digits are an exact multiple of three, the case where a careless grouping would put a
    // comma in front.
    QCOMPARE(insertThousandsComma(QStringLiteral("100000")), QStringLiteral("100,000"));
  }

  void parsesIsoWithZoneRules() {
    // No zone: local time.
    auto local = parseIso(u"2024-03-05T13:30:00");
    QVERIFY(local);
    QCOMPARE(local->timeSpec(), Qt::LocalTime);
    QCOMPARE(local->date(), QDate(2024, 3, 5));
    QCOMPARE(local->time(), QTime(13, 30));
    // A date alone: local midnight.
    auto midnight = parseIso(u"2024-03-05");
    QVERIFY(midnight);
    QCOMPARE(midnight->timeSpec(), Qt::LocalTime);
    QCOMPARE(midnight->time(), QTime(0, 0));
    // Z: UTC.
    auto utc = parseIso(u"2024-03-05T23:30:00.000000Z");
    QVERIFY(utc);
    QCOMPARE(utc->timeSpec(), Qt::UTC);
    QCOMPARE(utc->time(), QTime(23, 30));
    // An offset is turned into UTC.
    auto offset = parseIso(u"2024-03-05T05:00:00+05:00");
    QVERIFY(offset);
    // 05:00 at five hours ahead of UTC is 00:00 UTC on the same day.
    QCOMPARE(offset->toUTC(), QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    // A blank separator and fractions.
    auto blank = parseIso(u"2024-03-05 08:07:06.123456");
    QVERIFY(blank);
    // QTime holds milliseconds, so .123456 is expected as 123.
    QCOMPARE(blank->time(), QTime(8, 7, 6, 123));
    // Unreadable and impossible dates.
    QVERIFY(!parseIso(u"05/03/2024"));
    // The shape is right but the day does not exist, so matching the pattern alone is not enough.
    QVERIFY(!parseIso(u"2024-02-30"));
    QVERIFY(!parseIso(u"2024-03-05T25:00:00"));
    QVERIFY(!parseIso(u""));
  }

  void dateTexts() {
    QCOMPARE(dayMonthYear(QDate(2025, 3, 5)), QStringLiteral("5 Mar 2025"));
    QCOMPARE(dayMonthYear(QDate(2024, 12, 31)), QStringLiteral("31 Dec 2024"));
    QCOMPARE(isoDate(QDate(2025, 3, 5)), QStringLiteral("2025-03-05"));
    QCOMPARE(localIsoString(QDateTime(QDate(2025, 3, 5), QTime(13, 30))),
             QStringLiteral("2025-03-05T13:30:00.000"));
    QCOMPARE(time12(QTime(0, 7)), QStringLiteral("12:07 AM"));
    QCOMPARE(time12(QTime(12, 0)), QStringLiteral("12:00 PM"));
    QCOMPARE(time12(QTime(13, 30)), QStringLiteral("01:30 PM"));
    QCOMPARE(datePart(QStringLiteral("2025-03-05T10:00:00Z")), QStringLiteral("2025-03-05"));
    QCOMPARE(parseDatePart(QStringLiteral("2025-03-05T10:00:00Z")), std::optional<QDate>(QDate(2025, 3, 5)));
    QCOMPARE(monthAbbrev(1), QStringLiteral("Jan"));
    QCOMPARE(monthAbbrev(13), QString());
  }

  void monthNamesIgnoreTheSystemLocale() {
    // Takes a copy of the current default, so it must come before setDefault.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French));
    QCOMPARE(dayMonthYear(QDate(2025, 2, 1)), QStringLiteral("1 Feb 2025"));
    QLocale::setDefault(saved);
  }
};

int runFormatTests(int argc, char** argv) {
  FormatsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_formats.moc"
