#pragma once
// The rentals report without widgets: the range and status filter, the figures and the quick
// ranges over the records of the shared rentals list, against an injected clock reading and time
// zone.
//
// The filter and the figures read the records' fields in place (the start's text taken apart
// without a QDateTime, the amounts read from their own digits), so that a redraw over 50,000
// rentals costs about one plain pass over those fields; a row's texts are made only when the row
// is drawn.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "services/rental_list.h"

namespace rentals_report {

enum class Status : std::uint8_t { Open, Returned, Cancelled, Other };
Status statusOf(const RecordRef& rental);

// A start text as the filter reads it: nothing when it does not read as an ISO-8601 date or
// date-time; `zoned` with the moment (milliseconds since the epoch) when it names "Z" or an
// offset; otherwise the wall-clock day (days since 1970-01-01) and time of day as written.
struct Start {
  bool zoned = false;
  long long ms = 0;   // zoned: the moment
  long long day = 0;  // zone-less: the written day
};
std::optional<Start> readStart(std::string_view text);

enum class StatusFilter { All, Open, Returned };
QString statusKey(StatusFilter filter);

// The filter: the calendar days from `first` to `last` (both whole days, in `zone`) and a status.
struct Filter {
  QDate first;
  QDate last;
  StatusFilter status = StatusFilter::All;
  QTimeZone zone = QTimeZone::systemTimeZone();
};

// The indices (into `rentals`) of those that pass, in list order. A rental whose start is
// missing or does not read passes no filter.
std::vector<int> filtered(const RecordSet& rentals, const Filter& filter);

struct Figures {
  qint64 count = 0;
  qint64 items = 0;
  double advance = 0;
  double billed = 0;   // total of the returned rentals
  double pending = 0;  // amounts due above 0
};
// The figures over the rentals at `rows`.
Figures figures(const RecordSet& rentals, const std::vector<int>& rows);

// What a redraw shows: the rows that pass the filter and their figures, in one pass over the
// records (the same as filtered() and figures() over its rows).
struct Report {
  std::vector<int> rows;
  Figures figures;
};
Report report(const RecordSet& rentals, const Filter& filter);

// What is due on a rental: current_due for an open one, balance_amount for any other.
double amountDue(const RecordRef& rental);

// One row as the table shows it.
struct ReportRow {
  QString name;        // billing_name, "Walk-in" when absent
  QString number;      // rental_number, else id
  QString phone;
  QString startDate;   // the part of start_datetime before "T"
  QString returnDate;  // the same of return_datetime, symbols::kNone when absent or empty
  bool open = false;
  double total = 0;
  double due = 0;
};
ReportRow rowOf(const RecordRef& rental);
// What the row reads aloud (and a test compares): "Ayesha, #RNT-1, 0300-1111111, Start
// 2025-03-13, Return ?, OPEN, Rs 5,000, Rs 4,000".
QString rowText(const ReportRow& row);

// The chosen range: two moments; only their calendar dates in the zone count for the filter.
struct Range {
  QDateTime start;
  QDateTime end;
};
enum class Quick { Today, Week, Month };
// The range at opening: 30 days before now to now.
Range initialRange(const QDateTime& now);
// "Today": now to now; "7 Days": 7 days before now to now; "30 Days": 30 days before now to now.
Range quickRange(Quick key, const QDateTime& now);
// Whether a quick chip shows highlighted for the range.
bool isHighlighted(Quick key, const Range& range, const QDateTime& now);
// The whole days between the two moments plus one ("31 days" at opening).
qint64 dayCount(const Range& range);
// The filter for a range in the zone.
Filter filterFor(const Range& range, StatusFilter status, const QTimeZone& zone);

// "Rs " and the money text with its sign (Rs -2,500).
QString moneyText(double amount);
// "5 Mar 2025".
QString rangeDateText(const QDateTime& moment, const QTimeZone& zone);

}  // namespace rentals_report
