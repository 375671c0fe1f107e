#pragma once
// The rentals report without widgets: a compact record per rental, the range and status filter,
// the figures, and the quick ranges, all against an injected clock reading and time zone.
//
// The records are made once per read of the rentals (reportRentalsFrom); the filter and the
// figures then only compare whole numbers and add doubles, so a redraw over 50,000 rentals costs
// about one plain pass.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/json.h"

namespace rentals_report {

enum class Status : std::uint8_t { Open, Returned, Cancelled, Other };

// One rental as the report reads it.
struct ReportRental {
  static constexpr qint64 kNoStart = std::numeric_limits<qint64>::min();
  qint64 startMs = kNoStart;  // the start as milliseconds since the epoch; kNoStart when unreadable
  Status status = Status::Other;
  double total = 0;
  double advance = 0;
  double due = 0;      // current_due for an open rental, balance_amount for any other
  qint64 items = 0;    // the sum of the line quantities
  // Row texts.
  QString name;        // billing_name, "Walk-in" when absent
  QString number;      // rental_number, else id
  QString phone;
  QString startDate;   // the part of start_datetime before "T"
  QString returnDate;  // the same of return_datetime, "?" when absent or empty
  int source = -1;     // the index of the rental in the list it was made from
};

// A start text as milliseconds since the epoch: a text without a zone is a wall-clock time in
// `zone`, one with "Z" or an offset is that moment. Nothing when it does not read.
std::optional<qint64> startInstant(const QString& text, const QTimeZone& zone);

// The line quantity as the report counts it: a whole number (2, "2", 2.0, "2.0"); any other value
// counts 0.
qint64 lineQuantity(const Json& value);

// The records of a rentals list (the JSON records as the repository answers them).
std::vector<ReportRental> reportRentalsFrom(const Json& rentals, const QTimeZone& zone);

enum class StatusFilter { All, Open, Returned };
QString statusKey(StatusFilter filter);

// The filter: the calendar days from `first` to `last` (both whole days, in `zone`) and a status.
struct Filter {
  QDate first;
  QDate last;
  StatusFilter status = StatusFilter::All;
  QTimeZone zone = QTimeZone::systemTimeZone();
};

// The indices (into `rentals`) of those that pass, in list order.
std::vector<int> filtered(const std::vector<ReportRental>& rentals, const Filter& filter);

struct Figures {
  qint64 count = 0;
  qint64 items = 0;
  double advance = 0;
  double billed = 0;   // total of the returned rentals
  double pending = 0;  // amounts due above 0
};
Figures figures(const std::vector<ReportRental>& rentals, const std::vector<int>& rows);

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
