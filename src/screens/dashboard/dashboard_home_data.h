#pragma once
// The figures of the dashboard's home content, computed from its rental list and summary: the
// summary computed on this device, the texts of the cards, the two chart series, the recent and
// due-soon rows. Pure functions of their inputs and of the moment given ("now", local time), so
// that the home content, the tests and the benchmark compute the same things.
//
// Dates in rental records are read as ISO 8601 (the rules of formats::parseIso, read here without
// building a QDateTime per record, since the lists run to tens of thousands of rentals): a text
// without a zone is local time, a date alone local midnight, a text with Z or an offset a UTC time.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <string_view>

#include "core/json.h"
#include "services/rental_list.h"

namespace dashboard {

// --- Summary -------------------------------------------------------------------------------

// The summary computed from a rental list when the server's is not known: exactly the keys
// open_rentals, returns_today (integers), total_receivable, today_advance (real numbers),
// today_profit, today_loader_income and stock_value (the integer 0), in that order. "Today" is
// the local date of `now`; dates are compared as written (a return_datetime or start_datetime
// text that begins with today's year-month-day). Statuses compare exactly.
Json buildLocalSummary(const Json& rentals, const QDateTime& now);
Json buildLocalSummary(const RecordSet& rentals, const QDateTime& now);

// The text shown for a failed load, from the failure's text: "No Internet Connection" when it
// names a connection problem (a connection lost during the reply says so instead), otherwise
// "Something went wrong. Please try again.".
QString friendlyError(const QString& failureText);

// A money figure of the summary: "Rs " and the money text of the field (absent or null: "Rs 0").
QString moneyText(const Json& summary, const char* key);
// A count of the summary, as the summary holds it (5 -> "5", "7" -> "7", 12.5 -> "12.5");
// absent or null: "0".
QString countText(const Json& summary, const char* key);
// The money text of a field without the prefix ("0" when absent).
QString fmtField(const Json& summary, const char* key);

// --- Dates ---------------------------------------------------------------------------------

// An ISO 8601 text taken apart: the date and time as written, and the zone when one is written.
struct IsoTime {
  int year = 0;  // astronomical: 0 is 1 BC, as days are counted
  int month = 1;
  int day = 1;
  int msOfDay = 0;
  bool zoned = false;
  int offsetSecs = 0;  // east of UTC; with `zoned` only

  // Days since 1970-01-01 of the date as written.
  long long writtenDay() const;
  // The UTC date of a zoned time, or the written date of a zone-less one, as days since
  // 1970-01-01 (the "year, month and day" the charts and the due-soon list count by).
  long long countedDay() const;
};
// The grammar and checks of formats::parseIso; nothing when that would not read the text.
std::optional<IsoTime> readIso(std::string_view text);
// The value of a record member read as an ISO date or date-time (its text form), or nothing.
std::optional<IsoTime> readIsoMember(const Json& record, const char* key);
std::optional<IsoTime> readIsoField(const RecordRef& record, rental_fields::Field field);

// Days since 1970-01-01 of a calendar date.
long long dayNumber(const QDate& date);

// Turns zone-less (local) times into moments, remembering the local zone's offset per day.
class LocalZone {
public:
  // Milliseconds since 1970 UTC of the moment the text names.
  long long msecsSinceEpoch(const IsoTime& t);

private:
  struct DayOffset {
    int offsetSecs = 0;
    bool changes = false;  // the offset changes during that day (the exact conversion is used)
  };
  QHash<long long, DayOffset> days_;
};

// --- Charts --------------------------------------------------------------------------------

struct ChartPoint {
  QString label;
  double value = 0;
  QColor color;  // the donut's points only
};

// The takings of the seven days up to today (point 6 is the local date of `now`, point k the
// local date of `now` less (6 - k) times 24 hours): the sum of `total_amount` over the rentals
// whose `created_at` falls on that day (a zoned time by its UTC date). Labels "Mon" .. "Sun".
QList<ChartPoint> revenueSeries(const Json& rentals, const QDateTime& now);

// "Open", "Returned" and "Overdue" counts of the rentals created on the revenue chart's seven
// days: status "open" is overdue when its `expected_return_date` is readable and lies before
// `now`; status "returned" counts as returned; any other status is not counted.
QList<ChartPoint> donutSeries(const Json& rentals, const QDateTime& now);

// A share of the donut's total as a whole percentage, halves away from zero; 0 for a total of 0.
int donutShare(double value, double total);
// A number to the nearest whole number, halves away from zero, without separators.
QString wholeText(double value);

// --- Lists ---------------------------------------------------------------------------------

// What is still owed on a rental and in which direction.
struct DueInfo {
  double value = 0;  // never negative
  QString label;     // "Settled", "You'll Get", "You'll Give"
  QColor color;      // colours::grey500, emerald600 or red600
  bool isZero = true;
};
DueInfo dueInfo(const Json& rental);
DueInfo dueInfo(const RecordRef& rental);

// The due text and state colour of a number of days left (none: no readable date).
struct DueText {
  QString text;
  QColor color;
};
DueText dueTextFor(std::optional<long long> daysLeft);
// Whole days from `today` to the rental's `expected_return_date` (its counted date); nothing when
// the date is absent, empty or unreadable.
std::optional<long long> daysLeft(const Json& rental, const QDate& today);
std::optional<long long> daysLeft(const RecordRef& rental, const QDate& today);

// One row of the recent or due-soon list, as drawn.
struct RentalRow {
  QString name;     // `billing_name`, "Walk-in" when absent or null
  QString initial;  // the name's first character in upper case, "?" for an empty name
  QString number;   // "#" and `rental_number`, or `id` when the number is absent or null
  bool open = false;  // status exactly "open"
  DueInfo due;
  DueText dueText;  // due-soon rows only
  // What assistive technology reads for the row.
  QString accessibleText(bool dueRow) const;
};
RentalRow rentalRow(const Json& rental, const QDate& today, bool dueRow);
RentalRow rentalRow(const RecordRef& rental, const QDate& today, bool dueRow);

// Everything the home content draws from the rental list at one moment.
struct HomeFigures {
  QList<ChartPoint> revenue;   // seven points, oldest day first
  QList<ChartPoint> donut;     // Open, Returned, Overdue
  QList<RentalRow> recent;     // the first five records of the list, in its order
  QList<RentalRow> dueSoon;    // the five open rentals whose expected return comes first
  int openCount = 0;           // every open rental (the due-soon badge)
  int totalRentals = 0;        // entries in the list ("Total Rentals")
};
HomeFigures homeFigures(const Json& rentals, const QDateTime& now);
// The same over the shared list's records (one walk over each record's fields).
HomeFigures homeFigures(const RecordSet& rentals, const QDateTime& now);

}  // namespace dashboard
