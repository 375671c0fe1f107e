#pragma once
// The rows of the rentals list: what the filter reads of each rental, worked out once when the
// list arrives (compact: the searched texts of all rows lie in one block), the filter that picks
// the rows shown (date range, search text, status), which then only compares prepared texts, and
// the texts a row shows, made from its record when it is drawn.
//
// Times: a text without a zone is local time; a text with "Z" or an offset is converted to local
// time before its calendar date is taken.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "services/rental_list.h"
#include "ui/symbols.h"

namespace dashboard {
struct IsoTime;
}

namespace rentals_rows {

// The actions a row offers, in the order they are drawn.
enum class RowAction { View, Return, Pay, Reopen, Pdf, Delete };
// "View", "Return", "Pay", "Reopen", "PDF", "Delete".
QString actionLabel(RowAction action);
// The glyph (assets/icons) and the tint of an action button.
QString actionIcon(RowAction action);
QColor actionColour(RowAction action);

// What the row draws for an empty item list, and in place of a settled balance (the marks the
// program's texts use for a missing value and a settled balance: ui/symbols.h).
inline const QString kPlaceholder = symbols::kNone;
inline const QString kSettled = symbols::kTick;

// The status words the status filter tells apart (`status` in lower case).
enum class StatusKind : std::uint8_t { Other, Open, Returned };

// A calendar date as days since 1970-01-01; kNoDay: none (missing or unreadable).
inline constexpr std::int32_t kNoDay = std::numeric_limits<std::int32_t>::min();

// What the filter (and the row's actions) need of one rental, kept for every row of the list:
// the searched texts lie in RentalRows::text, so that a row holds no string of its own.
struct RentalRow {
  std::uint32_t searchAt = 0;    // where the row's texts start in RentalRows::text
  std::uint32_t searchSize = 0;  // the lower-case search texts (customer.name, billing_name,
                                 // rental_number, cnic_number, the phone (customer_phone, else
                                 // customer.phone), reference_name), each ended by a zero byte
  std::uint32_t digitsSize = 0;  // then the digits of cnic_number, of the phone and of
                                 // reference_phone, each ended by a zero byte
  // The local calendar dates the date range is compared with.
  std::int32_t startDay = kNoDay;   // start_datetime, or created_at when the start is missing
  std::int32_t returnDay = kNoDay;  // return_datetime
  StatusKind status = StatusKind::Other;
  bool open = false;   // `status` is exactly "open"
  double balance = 0;  // current_due (open) or balance_amount
};

// The rows of a list, in the order of its records, and the texts they search (UTF-8).
struct RentalRows {
  std::vector<RentalRow> rows;
  std::string text;
  std::string_view searchTexts(const RentalRow& row) const {
    return std::string_view(text).substr(row.searchAt, row.searchSize);
  }
  std::string_view digitTexts(const RentalRow& row) const {
    return std::string_view(text).substr(size_t(row.searchAt) + row.searchSize, row.digitsSize);
  }
  size_t size() const { return rows.size(); }
};

// What a drawn row shows, made from its record when the row is drawn or read.
struct RowTexts {
  bool open = false;              // `status` is exactly "open"
  QString nameText;               // billing_name; "Walk-in" when missing
  QString numberText;             // "#" and rental_number (or id)
  QString phoneText;              // customer_phone, empty when none
  QString itemsText;              // "2× Drill, 1× Ladder", or the placeholder
  std::optional<qint64> startMs;  // start_datetime (ms since 1970 UTC), for the days badge
  long long billingDays = 0;      // the days badge of a row that is not open
  QString totalText;              // "Rs 1,500"
  double balance = 0;             // current_due (open) or balance_amount
  QString balanceText;            // "Rs -1,250", or the placeholder when |balance| <= 0.01
};

// Turns ISO times into moments and local dates, keeping the local zone's offsets per day, so
// that a list of thousands of rentals asks the system's zone rules once per day, not per date.
// One per thread.
class LocalTimes {
public:
  // The moment (ms since 1970 UTC) the text names: a zone-less text is local time.
  qint64 msecs(const dashboard::IsoTime& t);
  // The local calendar date of that moment.
  QDate localDate(const dashboard::IsoTime& t);

private:
  struct Offsets {
    int offsetSecs = 0;
    bool changes = false;  // the offset changes during that day: the exact conversion is used
  };
  const Offsets& offsetsOfLocalDay(long long day);
  const Offsets& offsetsOfUtcDay(long long day);
  QHash<long long, Offsets> localDays_;
  QHash<long long, Offsets> utcDays_;
};

// The rows of every record, in order.
RentalRows makeRows(const RecordSet& records);
// The shown texts of one record.
RowTexts rowTexts(const RecordRef& rental, LocalTimes& times);
RowTexts rowTexts(const RecordRef& rental);

// The days badge: for an open row the whole days since the start plus one (at least 1; 0 when the
// start is unreadable), otherwise the billed days.
long long daysBadge(const RowTexts& row, const QDateTime& now);
// The badge's text and background colours.
struct BadgeColours {
  QColor text;
  QColor background;
};
BadgeColours badgeColours(const RowTexts& row, long long days);
// Green when the balance is above 0, red otherwise (the placeholder included).
QColor balanceColour(double balance);
// The actions of the row, left to right.
QList<RowAction> actionsFor(const RentalRow& row);

// The money text of the table: "Rs " and the amount rounded to a whole number, sign kept.
QString moneyText(double amount);

// The text a screen reader reads for the row.
QString accessibleText(const RowTexts& row, long long days);

struct Filter {
  QString search;                  // as typed
  QString status = QStringLiteral("all");
  std::optional<QDate> from;
  std::optional<QDate> to;
  bool byReturnDate = false;

  bool operator==(const Filter&) const = default;
};

// The search text made ready for matching: lower case, trimmed, and its digits (UTF-8).
struct Query {
  bool active = false;  // a search text was typed
  std::string text;
  std::string digits;
  // The texts of a row lie one after the other, each ended by a zero byte: a query without one
  // found in them lies inside one of the texts (a query with one matches no text).
  bool textFindable = true;
};
Query prepareQuery(const QString& search);

bool matchesSearch(const RentalRows& rows, const RentalRow& row, const Query& query);

// The indexes of the rows that pass every filter, in their order; with `among`, only those of
// the rows given (indexes in order) are looked at.
std::vector<int> applyFilter(const RentalRows& rows, const Filter& filter, const std::vector<int>* among = nullptr);
// Whether every row that `after` keeps is one that `before` keeps, so that `after` only needs to
// look at the rows `before` kept: the same status and dates, and a search that holds the earlier
// one (a person typing on).
bool narrows(const Filter& before, const Filter& after);

}  // namespace rentals_rows
