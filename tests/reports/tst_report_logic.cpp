// The rentals report without widgets: the range and status filter in a fixed zone, the figures,
// the line quantities and the quick ranges against a fixed clock, over records of the shared
// rentals list.
#include <QTest>

#include "screens/reports/rentals_report_logic.h"
#include "services/rental_list.h"
#include "support/test_env.h"

using namespace rentals_report;

namespace {

// Five hours ahead of UTC, with no daylight saving: the zone the cases are written for.
QTimeZone reportZone() { return QTimeZone(5 * 3600); }

Json rental(const char* start, const char* status = "returned") {
  Json r = Json::object();
  r["id"] = 1;
  if (start) r["start_datetime"] = start;
  r["status"] = status;
  return r;
}

// The records the shared list holds for a server reply of `list`.
Records recordsOf(const Json& list) { return rental_decode::decodeRentals(list.dump()); }

}  // namespace

class ReportLogicTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void rangeFilter_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<bool>("kept");
    const QDate d5(2025, 3, 5), d6(2025, 3, 6);
    QTest::newRow("zone-less late evening") << "2025-03-05 23:30:00" << d5 << d5 << true;
    QTest::newRow("Z lands on the next local day") << "2025-03-05T20:00:00Z" << d6 << d6 << true;
    QTest::newRow("Z not on the day before") << "2025-03-05T20:00:00Z" << d5 << d5 << false;
    QTest::newRow("offset +05:00 is local") << "2025-03-05T23:00:00+05:00" << d5 << d5 << true;
    QTest::newRow("offset -03:00") << "2025-03-05T17:30:00-03:00" << d6 << d6 << true;
    QTest::newRow("date alone") << "2025-03-05" << d5 << d5 << true;
    QTest::newRow("first midnight") << "2025-03-05T00:00:00" << d5 << d6 << true;
    QTest::newRow("a second before") << "2025-03-04T23:59:59" << d5 << d6 << false;
    QTest::newRow("half a second before the end") << "2025-03-06T23:59:59.5" << d5 << d6 << true;
    QTest::newRow("the next midnight") << "2025-03-07T00:00:00" << d5 << d6 << false;
    QTest::newRow("microseconds with Z") << "2025-03-05T18:59:59.999999Z" << d5 << d5 << true;
    QTest::newRow("unparsable") << "yesterday" << d5 << d6 << false;
    QTest::newRow("impossible day") << "2025-02-30T10:00:00" << QDate(2025, 2, 1) << QDate(2025, 3, 31) << false;
    QTest::newRow("empty") << "" << d5 << d6 << false;
  }
  void rangeFilter() {
    QFETCH(QString, start);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    Json list = Json::array();
    list.push_back(rental(start.toUtf8().constData()));
    const auto records = recordsOf(list);
    const auto rows = filtered(*records, {.first = first, .last = last, .status = StatusFilter::All, .zone = reportZone()});
    QTEST(rows.size() == 1, "kept");
  }

  // A start that is missing, null or not a text passes no range.
  void missingStartIsDropped() {
    Json list = Json::array();
    list.push_back(rental(nullptr));
    list.push_back(rental(nullptr));
    list.back()["start_datetime"] = nullptr;
    list.push_back(rental(nullptr));
    list.back()["start_datetime"] = Json::object();
    const auto records = recordsOf(list);
    QCOMPARE(records->size(), size_t(3));
    QVERIFY(filtered(*records, {.first = QDate(1900, 1, 1), .last = QDate(2100, 1, 1), .zone = reportZone()}).empty());
  }

  // Status chips, figures and row texts over one small list.
  void figuresAndStatus() {
    const Json list = Json::parse(R"([
      {"id":1,"rental_number":"R-1","status":"open","start_datetime":"2025-03-05T10:00:00","total_amount":5000,
       "advance_amount":"1000","current_due":4000,"balance_amount":99,"billing_name":"Ali","customer_phone":"0300",
       "rental_items":[{"quantity":2},{"quantity":"2"},{"quantity":2.0},{"quantity":"2.0"},{"quantity":2.5},{"quantity":"x"},
                       {"quantity":null},{"item":{"name":"Drill"}},{"quantity":[2]}]},
      {"id":2,"status":"returned","start_datetime":"2025-03-05T11:00:00","return_datetime":"2025-03-06T09:00:00",
       "total_amount":-300,"advance_amount":200,"balance_amount":0,"current_due":700},
      {"id":3,"status":"cancelled","start_datetime":"2025-03-05T12:00:00","total_amount":800,"balance_amount":150},
      {"id":4,"status":"returned","start_datetime":"2025-03-05T13:00:00","total_amount":1000,"balance_amount":-50,
       "rental_items":[{"quantity":1}]},
      {"id":5,"status":"open","start_datetime":"2025-04-01T10:00:00","total_amount":1,"current_due":1}
    ])");
    // The records of a server reply and those laid down from JSON (a stored snapshot) agree.
    for (const Records& set : {recordsOf(list), rental_decode::fromJsonList(list)}) {
      const RecordSet& decoded = *set;
      const Filter f{.first = QDate(2025, 3, 1), .last = QDate(2025, 3, 31), .status = StatusFilter::All, .zone = reportZone()};
      const auto rows = filtered(decoded, f);
      QCOMPARE(rows, (std::vector<int>{0, 1, 2, 3}));
      const Figures all = figures(decoded, rows);
      const Report shown = report(decoded, f);  // what a redraw computes, in one pass
      QCOMPARE(shown.rows, rows);
      QCOMPARE(shown.figures.items, all.items);
      QCOMPARE(shown.figures.pending, all.pending);
      QCOMPARE(all.count, 4);
      QCOMPARE(all.items, 9);  // 2 + 2 + 2 + 2 from the first rental, 1 from the fourth
      QCOMPARE(all.advance, 1200.0);
      QCOMPARE(all.billed, 700.0);   // -300 + 1000: a negative total lowers it; cancelled not in it
      QCOMPARE(all.pending, 4150.0);  // the open rental's current_due and the cancelled balance
      QCOMPARE(moneyText(all.billed - 1000), QStringLiteral("Rs -300"));
    }
    const Records decoded = recordsOf(list);
    const RecordSet& records = *decoded;
    Filter f{.first = QDate(2025, 3, 1), .last = QDate(2025, 3, 31), .status = StatusFilter::All, .zone = reportZone()};

    f.status = StatusFilter::Open;
    QCOMPARE(filtered(records, f), (std::vector<int>{0}));
    f.status = StatusFilter::Returned;
    QCOMPARE(filtered(records, f), (std::vector<int>{1, 3}));
    f.first = f.last = QDate(2025, 3, 20);
    const Figures none = figures(records, filtered(records, f));
    QCOMPARE(none.count, 0);
    QCOMPARE(none.items, 0);
    QCOMPARE(moneyText(none.pending), QStringLiteral("Rs 0"));

    QCOMPARE(rowText(rowOf(records.at(0))),
             QStringLiteral("Ali, #R-1, 0300, Start 2025-03-05, Not returned, OPEN, Rs 5,000, Rs 4,000"));
    QCOMPARE(rowOf(records.at(0)).returnDate, QStringLiteral("\u2014"));  // the cell's mark of a missing date
    const ReportRow second = rowOf(records.at(1));
    QCOMPARE(second.name, QStringLiteral("Walk-in"));
    QCOMPARE(second.number, QStringLiteral("2"));
    QCOMPARE(second.startDate, QStringLiteral("2025-03-05"));
    QCOMPARE(second.returnDate, QStringLiteral("2025-03-06"));
    QCOMPARE(rowText(second), QStringLiteral("Walk-in, #2, Start 2025-03-05, Return 2025-03-06, DONE, Rs -300, Balance settled"));
    QVERIFY(rowText(rowOf(records.at(2))).endsWith(QStringLiteral("DONE, Rs 800, Rs 150")));
  }

  void quickRanges_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("key");  // -1: the range at opening
    QTest::addColumn<qint64>("days");
    QTest::addColumn<bool>("today");
    QTest::addColumn<bool>("week");
    QTest::addColumn<bool>("month");
    const QDateTime on13(QDate(2025, 3, 13), QTime(15, 20));
    QTest::newRow("opening") << on13 << -1 << qint64(31) << false << false << true;
    QTest::newRow("today") << on13 << int(Quick::Today) << qint64(1) << true << false << false;
    QTest::newRow("7 days") << on13 << int(Quick::Week) << qint64(8) << false << true << false;
    QTest::newRow("30 days") << on13 << int(Quick::Month) << qint64(31) << false << false << true;
    QTest::newRow("30 days on the 1st") << QDateTime(QDate(2025, 3, 1), QTime(0, 5)) << int(Quick::Month) << qint64(31)
                                        << false << false << true;
  }
  void quickRanges() {
    QFETCH(QDateTime, now);
    QFETCH(int, key);
    const Range r = key < 0 ? initialRange(now) : quickRange(Quick(key), now);
    QTEST(dayCount(r), "days");
    QTEST(isHighlighted(Quick::Today, r, now), "today");
    QTEST(isHighlighted(Quick::Week, r, now), "week");
    QTEST(isHighlighted(Quick::Month, r, now), "month");
  }

  // "Today" keeps a start at 00:00:00 and at 23:59:59 today, not at midnight tomorrow.
  void todayCoversTheWholeDay() {
    const QTimeZone zone = reportZone();
    const QDateTime now(QDate(2025, 3, 13), QTime(9, 0), zone);
    const Json list = Json::parse(R"([{"start_datetime":"2025-03-13T00:00:00"},{"start_datetime":"2025-03-13T23:59:59"},
                                       {"start_datetime":"2025-03-14T00:00:00"}])");
    const auto records = recordsOf(list);
    const auto rows = filtered(*records, filterFor(quickRange(Quick::Today, now), StatusFilter::All, zone));
    QCOMPARE(rows, (std::vector<int>{0, 1}));
    QCOMPARE(rangeDateText(now, zone), QStringLiteral("13 Mar 2025"));
  }
};

int runReportLogicTests(int argc, char** argv) {
  ReportLogicTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_report_logic.moc"
