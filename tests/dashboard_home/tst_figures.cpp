// The figures computed from the rental list: the summary computed on this device, the failure
// texts, the card texts, the chart series and the recent and due-soon rows.
#include "core/formats.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "tst_home.h"

using namespace home_test;

namespace {

Json rental(Json fields) { return fields; }

}  // namespace

void HomeTest::localSummary_data() {
  QTest::addColumn<Json>("rentals");
  QTest::addColumn<QByteArray>("summary");  // as JSON text: the keys, their order and types

  QTest::newRow("no rentals") << Json::array()
                              << QByteArray(R"({"open_rentals":0,"returns_today":0,"total_receivable":0.0,)"
                                            R"("today_advance":0.0,"today_profit":0,"today_loader_income":0,"stock_value":0})");
  QTest::newRow("only positive balances of returned rentals")
      << Json::array({rental({{"status", "returned"}, {"balance_amount", "-200"}}),
                      rental({{"status", "returned"}, {"balance_amount", 350}}),
                      rental({{"status", "returned"}, {"balance_amount", "abc"}}),
                      rental({{"status", "open"}, {"balance_amount", 900}})})
      << QByteArray(R"({"open_rentals":1,"returns_today":0,"total_receivable":350.0,)"
                    R"("today_advance":0.0,"today_profit":0,"today_loader_income":0,"stock_value":0})");
  QTest::newRow("advance of rentals started today, whatever the status")
      << Json::array({rental({{"status", "open"}, {"start_datetime", "2025-03-14T09:00:00"}}),
                      rental({{"status", "open"}, {"start_datetime", "2025-03-14"}, {"advance_amount", "abc"}}),
                      rental({{"status", "cancelled"}, {"start_datetime", "2025-03-14T11:00:00"}, {"advance_amount", 1500}}),
                      rental({{"status", "open"}, {"start_datetime", "2025-03-13T23:59:00"}, {"advance_amount", 700}})})
      << QByteArray(R"({"open_rentals":3,"returns_today":0,"total_receivable":0.0,)"
                    R"("today_advance":1500.0,"today_profit":0,"today_loader_income":0,"stock_value":0})");
  QTest::newRow("dates compared as written, statuses exactly")
      << Json::array({rental({{"status", "returned"}, {"return_datetime", "2025-03-14T23:30:00Z"}}),
                      rental({{"status", "returned"}, {"return_datetime", "2025-03-13T22:00:00-05:00"}}),
                      rental({{"status", "Returned"}, {"return_datetime", "2025-03-14T10:00:00"}}),
                      rental({{"status", "Open"}}), rental({{"status", nullptr}}), Json("not a rental"), Json(7)})
      << QByteArray(R"({"open_rentals":0,"returns_today":1,"total_receivable":0.0,)"
                    R"("today_advance":0.0,"today_profit":0,"today_loader_income":0,"stock_value":0})");
}

void HomeTest::localSummary() {
  QFETCH(Json, rentals);
  QFETCH(QByteArray, summary);
  QCOMPARE(QByteArray::fromStdString(dashboard::buildLocalSummary(rentals, local(2025, 3, 14, 10)).dump()), summary);
}

void HomeTest::friendlyError_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QString>("shown");
  const QString offline = QStringLiteral("No Internet Connection");
  const QString other = QStringLiteral("Something went wrong. Please try again.");
  QTest::newRow("the client's own offline text") << "Exception: No Internet Connection" << offline;
  QTest::newRow("socket") << "SocketException: OS Error" << offline;
  QTest::newRow("host, any case") << "Host not found" << offline;
  QTest::newRow("timeout") << "Operation TIMEOUT" << offline;
  QTest::newRow("network") << "Network error" << offline;
  QTest::newRow("unreachable") << "Destination unreachable" << offline;
  QTest::newRow("failed host lookup") << "Failed host lookup: 'shop'" << offline;
  QTest::newRow("a refusal") << "Exception: Failed to load rentals" << other;
  QTest::newRow("a bad reply") << "Exception: FormatException: Unexpected character" << other;
  QTest::newRow("nothing") << "" << other;
  QTest::newRow("a connection lost during the reply")
      << "Exception: The connection to the server was lost before its reply was complete"
      << "The connection to the server was lost before its reply was complete";
}

void HomeTest::friendlyError() {
  QFETCH(QString, failure);
  QFETCH(QString, shown);
  QCOMPARE(dashboard::friendlyError(failure), shown);
}

void HomeTest::countAndMoneyTexts_data() {
  QTest::addColumn<Json>("value");  // the summary's field; null: absent
  QTest::addColumn<QString>("count");
  QTest::addColumn<QString>("money");
  QTest::newRow("absent") << Json() << "0" << "Rs 0";
  QTest::newRow("integer") << Json(5) << "5" << "Rs 5";
  QTest::newRow("numeric text is not reformatted") << Json("7") << "7" << "Rs 7";
  QTest::newRow("fraction") << Json(12.5) << "12.5" << "Rs 13";
  QTest::newRow("large") << Json(1234567) << "1234567" << "Rs 1,234,567";
  QTest::newRow("large text") << Json("2500000.4") << "2500000.4" << "Rs 2,500,000";
  QTest::newRow("unreadable text") << Json("abc") << "abc" << "Rs 0";
}

void HomeTest::countAndMoneyTexts() {
  QFETCH(Json, value);
  QFETCH(QString, count);
  QFETCH(QString, money);
  Json summary = Json::object();
  if (!value.is_null()) summary["field"] = value;
  QCOMPARE(dashboard::countText(summary, "field"), count);
  QCOMPARE(dashboard::moneyText(summary, "field"), money);
  // With no summary at all, the same as an absent field.
  if (value.is_null()) {
    QCOMPARE(dashboard::countText(Json(), "field"), count);
    QCOMPARE(dashboard::moneyText(Json(), "field"), money);
  }
}

void HomeTest::isoReadingAgreesWithTheDateRules_data() {
  QTest::addColumn<QString>("text");
  for (const char* t : {"2025-03-14", "20250314", "2025-03-14T23:30:00Z", "2025-03-14T23:30:00.123456z",
                        "2025-03-14 01:00:00+05:00", "2025-03-14T01:00-0530", "2025-03-14T04:59:59+05",
                        "2025-03-14T10", "2025-03-14T1030", "2025-03-14T10:30:00,5", "+02025-03-14",
                        "-0001-03-01", "2024-02-29", "2025-02-29", "2025-13-01", "2025-03-14T24:00:00",
                        "2025-03-14T10:60", "2025-03-14T10:00:00+05:60", "2025-03-14T", "2025-3-14", "14/03/2025",
                        "2025-03-14T10:00:00 Z", "2025-03-14T10:00:00Zx", "2025-03-14\n", "", "abc"}) {
    QTest::newRow(t) << QString::fromLatin1(t);
  }
}

void HomeTest::isoReadingAgreesWithTheDateRules() {
  // The lists read tens of thousands of dates without building a QDateTime for each; what they
  // read must be what the program's date rules read.
  QFETCH(QString, text);
  const auto fast = dashboard::readIso(text.toStdString());
  const auto rules = formats::parseIso(text);
  QCOMPARE(fast.has_value(), rules.has_value());
  if (!rules) return;
  QCOMPARE(fast->zoned, rules->timeSpec() == Qt::UTC);
  // The counted date: the UTC date of a zoned time, the written (local) date otherwise.
  QCOMPARE(fast->countedDay(), dashboard::dayNumber(rules->date()));
  dashboard::LocalZone zone;
  QCOMPARE(zone.msecsSinceEpoch(*fast), rules->toMSecsSinceEpoch());
}

void HomeTest::revenueAroundMidnight_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<QString>("createdAt");
  QTest::addColumn<int>("point");  // -1: counts nowhere

  // Just after local midnight: 00:30 in Karachi is 19:30 UTC the day before.
  const QDateTime morning = local(2025, 3, 14, 0, 30);
  QTest::newRow("zone-less, today") << morning << "2025-03-14T00:10:00" << 6;
  QTest::newRow("date alone, today") << morning << "2025-03-14" << 6;
  QTest::newRow("zone-less, just before midnight") << morning << "2025-03-13T23:59:59" << 5;
  QTest::newRow("Z, local today but UTC yesterday") << morning << "2025-03-13T22:00:00Z" << 5;
  QTest::newRow("offset, local today but UTC yesterday") << morning << "2025-03-14T01:00:00+05:00" << 5;
  QTest::newRow("six days ago") << morning << "2025-03-08T00:00:00" << 0;
  QTest::newRow("seven days ago") << morning << "2025-03-07T23:59:00" << -1;
  QTest::newRow("tomorrow") << morning << "2025-03-15" << -1;
  // Late in the evening: a UTC text counts for its UTC date after the local date moved on.
  const QDateTime evening = local(2025, 3, 14, 23, 30);
  QTest::newRow("Z late in the evening") << evening << "2025-03-14T20:00:00Z" << 6;
  QTest::newRow("Z that is tomorrow in UTC") << evening << "2025-03-15T00:10:00Z" << -1;
  QTest::newRow("unreadable") << evening << "14/03/2025" << -1;
}

void HomeTest::revenueAroundMidnight() {
  QFETCH(QDateTime, now);
  QFETCH(QString, createdAt);
  QFETCH(int, point);
  const Json rentals = Json::array({Json{{"created_at", createdAt.toStdString()}, {"total_amount", 100}}});
  const auto series = dashboard::revenueSeries(rentals, now);
  QCOMPARE(series.size(), 7);
  for (int k = 0; k < 7; ++k) QCOMPARE(series[k].value, k == point ? 100.0 : 0.0);
}

void HomeTest::revenueLabelsAndSums() {
  const Json rentals = Json::array({
      Json{{"created_at", "2025-03-14T09:00:00"}, {"total_amount", 1000}},
      Json{{"created_at", "2025-03-14T11:00:00"}, {"total_amount", "250.5"}},  // same day adds up
      Json{{"created_at", "2025-03-13T11:00:00"}, {"total_amount", "abc"}},
      Json{{"created_at", "2025-03-13T12:00:00"}, {"total_amount", -300}},  // lowers the day
      Json{{"created_at", "2025-03-12T12:00:00"}},
      Json{{"created_at", nullptr}, {"total_amount", 999}},
      Json{{"total_amount", 999}},
      Json("not a rental"),
  });
  const auto series = dashboard::revenueSeries(rentals, local(2025, 3, 14, 10));
  QStringList labels;
  QList<double> values;
  for (const auto& p : series) {
    labels << p.label;
    values << p.value;
  }
  // 2025-03-14 is a Friday.
  QCOMPARE(labels, (QStringList{"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"}));
  QCOMPARE(values, (QList<double>{0, 0, 0, 0, 0, -300, 1250.5}));
  // An empty list: seven zero points named after the last seven weekdays.
  const auto empty = dashboard::revenueSeries(Json::array(), local(2025, 3, 14, 10));
  QCOMPARE(empty.size(), 7);
  QCOMPARE(empty.last().label, QStringLiteral("Fri"));
  for (const auto& p : empty) QCOMPARE(p.value, 0.0);
}

void HomeTest::donutClassification() {
  // Each counted rental was created on the chart's seven days (the rentals the ring counts).
  const auto created = [](Json r) {
    r["created_at"] = "2025-03-13T09:00:00";
    return r;
  };
  const Json rentals = Json::array({
      created({{"status", "open"}, {"expected_return_date", "2025-03-14"}}),  // due today: overdue from midnight
      created({{"status", "open"}, {"expected_return_date", "2025-03-15"}}),  // tomorrow: open
      created({{"status", "open"}}),                                          // no date: open
      created({{"status", "open"}, {"expected_return_date", "someday"}}),     // unreadable: open
      created({{"status", "open"}, {"expected_return_date", "2025-03-14T04:00:00Z"}}),  // 09:00 local, passed
      created({{"status", "open"}, {"expected_return_date", "2025-03-14T06:00:00Z"}}),  // 11:00 local, ahead
      created({{"status", "returned"}}),
      created({{"status", "Open"}, {"expected_return_date", "2025-03-01"}}),  // not counted
      created({{"status", "cancelled"}}),                                     // not counted
      Json{{"status", "returned"}, {"created_at", "2025-02-01T09:00:00"}},    // before the seven days
      Json{{"status", "open"}, {"expected_return_date", "2025-03-01"}},       // no creation date
  });
  const auto donut = dashboard::donutSeries(rentals, local(2025, 3, 14, 10));
  QCOMPARE(donut.size(), 3);
  QCOMPARE(donut[0].label, QStringLiteral("Open"));
  QCOMPARE(donut[1].label, QStringLiteral("Returned"));
  QCOMPARE(donut[2].label, QStringLiteral("Overdue"));
  QCOMPARE(donut[0].value, 4.0);
  QCOMPARE(donut[1].value, 1.0);
  QCOMPARE(donut[2].value, 2.0);
  QCOMPARE(donut[0].color, QColor::fromRgba(0xFF4F46E5));
  QCOMPARE(donut[1].color, QColor::fromRgba(0xFF10B981));
  QCOMPARE(donut[2].color, QColor::fromRgba(0xFFEF4444));
}

void HomeTest::dueInfo_data() {
  QTest::addColumn<Json>("rental");
  QTest::addColumn<QString>("label");
  QTest::addColumn<double>("value");
  QTest::addColumn<QRgb>("color");
  QTest::addColumn<bool>("isZero");
  QTest::newRow("open below a paisa") << Json{{"status", "open"}, {"current_due", 0.004}} << "Settled" << 0.0
                                      << QRgb(0xFF6B7280) << true;
  QTest::newRow("open owes, as text") << Json{{"status", "open"}, {"current_due", "300"}} << "You'll Get" << 300.0
                                      << QRgb(0xFF059669) << false;
  QTest::newRow("open reads current_due, not the balance")
      << Json{{"status", "open"}, {"balance_amount", 500}} << "Settled" << 0.0 << QRgb(0xFF6B7280) << true;
  QTest::newRow("returned with money back") << Json{{"status", "returned"}, {"balance_amount", -250}} << "You'll Give"
                                            << 250.0 << QRgb(0xFFDC2626) << false;
  QTest::newRow("returned reads the balance") << Json{{"status", "returned"}, {"current_due", 90}, {"balance_amount", 40}}
                                              << "You'll Get" << 40.0 << QRgb(0xFF059669) << false;
  QTest::newRow("unreadable") << Json{{"status", "cancelled"}, {"balance_amount", "n/a"}} << "Settled" << 0.0
                              << QRgb(0xFF6B7280) << true;
}

void HomeTest::dueInfo() {
  QFETCH(Json, rental);
  QFETCH(QString, label);
  QFETCH(double, value);
  QFETCH(QRgb, color);
  QFETCH(bool, isZero);
  const auto info = dashboard::dueInfo(rental);
  QCOMPARE(info.label, label);
  QCOMPARE(info.value, value);
  QCOMPARE(info.color, QColor::fromRgba(color));
  QCOMPARE(info.isZero, isZero);
}

void HomeTest::daysLeft_data() {
  QTest::addColumn<QDateTime>("now");
  QTest::addColumn<Json>("expected");  // null: absent
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRgb>("color");
  const QDateTime now = local(2025, 3, 14, 10);
  QTest::newRow("absent") << now << Json() << "No date" << QRgb(0xFF6B7280);
  QTest::newRow("empty") << now << Json("") << "No date" << QRgb(0xFF6B7280);
  QTest::newRow("unreadable") << now << Json("next week") << "No date" << QRgb(0xFF6B7280);
  QTest::newRow("a week ago") << now << Json("2025-03-07") << "7d overdue" << QRgb(0xFFDC2626);
  QTest::newRow("yesterday") << now << Json("2025-03-13T18:00:00") << "1d overdue" << QRgb(0xFFDC2626);
  QTest::newRow("today") << now << Json("2025-03-14") << "Today" << QRgb(0xFFEF4444);
  QTest::newRow("tomorrow") << now << Json("2025-03-15") << "Tomorrow" << QRgb(0xFFF59E0B);
  QTest::newRow("in 2 days") << now << Json("2025-03-16") << "2d left" << QRgb(0xFFF59E0B);
  QTest::newRow("in 3 days") << now << Json("2025-03-17") << "3d left" << QRgb(0xFFF59E0B);
  QTest::newRow("in 4 days") << now << Json("2025-03-18") << "4d left" << QRgb(0xFF10B981);
  // A zoned date counts by its UTC date: 01:00 local on the 15th is still the 14th in UTC.
  QTest::newRow("Z after local midnight") << local(2025, 3, 15, 1) << Json("2025-03-14T20:00:00Z") << "1d overdue"
                                          << QRgb(0xFFDC2626);
  QTest::newRow("zone-less after local midnight") << local(2025, 3, 15, 1) << Json("2025-03-15T20:00:00")
                                                  << "Today" << QRgb(0xFFEF4444);
}

void HomeTest::daysLeft() {
  QFETCH(QDateTime, now);
  QFETCH(Json, expected);
  QFETCH(QString, text);
  QFETCH(QRgb, color);
  Json r{{"status", "open"}, {"billing_name", "Ali"}, {"id", 1}};
  if (!expected.is_null()) r["expected_return_date"] = expected;
  const auto row = dashboard::rentalRow(r, now.date(), true);
  QCOMPARE(row.dueText.text, text);
  QCOMPARE(row.dueText.color, QColor::fromRgba(color));
}

void HomeTest::dueSoonOrderAndBadge() {
  // Eight open rentals, listed out of order, and others that Due Soon leaves out.
  const auto open = [](const char* name, Json expected) {
    Json r{{"status", "open"}, {"billing_name", name}, {"id", 1}};
    if (!expected.is_null()) r["expected_return_date"] = expected;
    return r;
  };
  const Json rentals = Json::array({
      open("no date", Json()),
      open("2101", "2101-01-01"),
      open("mar 20", "2025-03-20"),
      open("mar 10", "2025-03-10"),
      open("empty", ""),
      open("mar 16 10:00", "2025-03-16T10:00:00"),
      open("mar 16 04:00Z", "2025-03-16T04:00:00Z"),  // 09:00 local, before 10:00
      open("2099", "2099-12-31"),
      Json{{"status", "Open"}, {"billing_name", "capital"}, {"expected_return_date", "2025-01-01"}},
      Json{{"status", "returned"}, {"billing_name", "returned"}, {"expected_return_date", "2025-01-01"}},
  });
  const auto figures = dashboard::homeFigures(rentals, local(2025, 3, 14, 10));
  QCOMPARE(figures.openCount, 8);
  QStringList names;
  for (const auto& r : figures.dueSoon) names << r.name;
  QCOMPARE(names, (QStringList{"mar 10", "mar 16 04:00Z", "mar 16 10:00", "mar 20", "2099"}));

  // Without a date: after every date before 2100, before 2101.
  const auto later = dashboard::homeFigures(
      Json::array({open("2101", "2101-01-01"), open("no date", Json()), open("2099", "2099-12-31")}),
      local(2025, 3, 14, 10));
  names.clear();
  for (const auto& r : later.dueSoon) names << r.name;
  QCOMPARE(names, (QStringList{"2099", "no date", "2101"}));

  // Recent: the first five objects in the list's own order, a capital "Open" drawn as returned.
  QCOMPARE(figures.recent.size(), 5);
  QCOMPARE(figures.recent.first().name, QStringLiteral("no date"));
  const auto capital = dashboard::homeFigures(Json::array({rentals[8]}), local(2025, 3, 14, 10));
  QVERIFY(!capital.recent.first().open);
  QCOMPARE(capital.openCount, 0);
  QVERIFY(capital.dueSoon.isEmpty());
}

void HomeTest::rowNamesAndNumbers_data() {
  QTest::addColumn<Json>("rental");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("initial");
  QTest::addColumn<QString>("number");
  QTest::newRow("no name") << Json{{"id", 42}, {"rental_number", "R-7"}} << "Walk-in" << "W" << "#R-7";
  QTest::newRow("null name, no number") << Json{{"id", 42}, {"billing_name", nullptr}} << "Walk-in" << "W" << "#42";
  QTest::newRow("empty name") << Json{{"id", 3}, {"billing_name", ""}, {"rental_number", nullptr}} << "" << "?" << "#3";
  QTest::newRow("lower-case initial") << Json{{"billing_name", "sara khan"}, {"rental_number", 1001}} << "sara khan"
                                      << "S" << "#1001";
}

void HomeTest::rowNamesAndNumbers() {
  QFETCH(Json, rental);
  QFETCH(QString, name);
  QFETCH(QString, initial);
  QFETCH(QString, number);
  const auto row = dashboard::rentalRow(rental, QDate(2025, 3, 14), false);
  QCOMPARE(row.name, name);
  QCOMPARE(row.initial, initial);
  QCOMPARE(row.number, number);
}
