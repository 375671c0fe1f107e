/*
 * Turns a set of rental records into compact rows for filtering and into finished texts for
 * display. Filtering goes through `makeRows`, which packs each row's searchable text into one
 * shared buffer and reduces its dates to day numbers, and then `applyFilter`, which returns row
 * indexes. Display goes through `rowTexts`, whose result feeds the badge and the accessible text.
 * Both paths read dates through `LocalTimes`, which caches zone offsets by day so that most dates
 * need no time zone lookup.
 */
#include "screens/rentals/rentals_rows.h"

#include <cmath>
#include <cstring>

#include "core/formats.h"
#include "core/json_read.h"
#include "core/text_find.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "ui/colours.h"

namespace rentals_rows {


// With no default case, a compiler can warn when an action is added without a label here; a value
// outside the enum gives an empty text.
QString actionLabel(RowAction action) {
  switch (action) {
    case RowAction::View: return QStringLiteral("View");
    case RowAction::Return: return QStringLiteral("Return");
    case RowAction::Pay: return QStringLiteral("Pay");
    case RowAction::Reopen: return QStringLiteral("Reopen");
    case RowAction::Pdf: return QStringLiteral("PDF");
    case RowAction::Delete: return QStringLiteral("Delete");
  }
  return {};
}

QString actionIcon(RowAction action) {
  switch (action) {
    case RowAction::View: return QStringLiteral("visibility");
    case RowAction::Return: return QStringLiteral("assignment_return");
    case RowAction::Pay: return QStringLiteral("payments");
    case RowAction::Reopen: return QStringLiteral("restart_alt");
    case RowAction::Pdf: return QStringLiteral("picture_as_pdf");
    case RowAction::Delete: return QStringLiteral("delete_outline");
  }
  return {};
}

QColor actionColour(RowAction action) {
  switch (action) {
    case RowAction::View: return colours::indigo600;
    case RowAction::Return: return colours::blue500;
    case RowAction::Pay: return colours::emerald500;
    case RowAction::Reopen: return colours::amber500;
    case RowAction::Pdf: return colours::violet500;
    case RowAction::Delete: return colours::red500;
  }
  return {};
}

QString moneyText(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }

namespace {

constexpr long long kRowMsPerDay = 86400000;

// Division rounding down, where C++ rounds toward zero: -1 ms over a day's length gives day -1,
// not 0, so instants before 1970 land on the right day.
long long rowFloorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Day 0 is 1 January 1970, whose Julian day number is 2440588; `dayOf` is the inverse.
QDate dateOfDay(long long day) { return QDate::fromJulianDay(day + 2440588); }

std::optional<dashboard::IsoTime> isoOf(const RecordRef& r, rental_fields::Field f) {
  const RecordSet::Value v = r.value(f);
  if (v.isNull() || v.text.empty()) return std::nullopt;
  return dashboard::readIso(v.text);
}

}  // namespace

// Compares the offset at noon with those at the day's first and last moments. If either differs,
// the clocks change within the day, and `changes` tells callers that the one cached offset can't
// serve the whole day.
const LocalTimes::Offsets& LocalTimes::offsetsOfLocalDay(long long day) {
  auto it = localDays_.find(day);
  if (it == localDays_.end()) {
    const QDate date = dateOfDay(day);
    Offsets o;
    o.offsetSecs = QDateTime(date, QTime(12, 0)).offsetFromUtc();
    const int atStart = QDateTime(date, QTime(0, 0)).offsetFromUtc();
    const int atEnd = QDateTime(date, QTime(23, 59, 59, 999)).offsetFromUtc();
    o.changes = atStart != o.offsetSecs || atEnd != o.offsetSecs;
    it = localDays_.insert(day, o);
  }
  return *it;
}

// The same check for a day counted in UTC. It has its own cache because a local day and a UTC day
// of the same number cover different spans of time.
const LocalTimes::Offsets& LocalTimes::offsetsOfUtcDay(long long day) {
  auto it = utcDays_.find(day);
  if (it == utcDays_.end()) {
    const qint64 start = day * kRowMsPerDay;
    Offsets o;
    o.offsetSecs = QDateTime::fromMSecsSinceEpoch(start + kRowMsPerDay / 2, Qt::LocalTime).offsetFromUtc();
    const int atStart = QDateTime::fromMSecsSinceEpoch(start, Qt::LocalTime).offsetFromUtc();
    const int atEnd = QDateTime::fromMSecsSinceEpoch(start + kRowMsPerDay - 1, Qt::LocalTime).offsetFromUtc();
    o.changes = atStart != o.offsetSecs || atEnd != o.offsetSecs;
    it = utcDays_.insert(day, o);
  }
  return *it;
}

// A zoned time needs only its own offset: 10:00 at +05:00 is 36,000,000 ms less 18,000,000 ms, so
// 05:00 UTC. A time without a zone is local and takes the day's cached offset, unless that day has
// a clock change; then QDateTime resolves the exact time.
qint64 LocalTimes::msecs(const dashboard::IsoTime& t) {
  const long long day = t.writtenDay();
  if (t.zoned) return day * kRowMsPerDay + t.msOfDay - (long long)t.offsetSecs * 1000;
  const Offsets& o = offsetsOfLocalDay(day);
  if (o.changes) {
    return QDateTime(dateOfDay(day), QTime::fromMSecsSinceStartOfDay(t.msOfDay)).toMSecsSinceEpoch();
  }
  return day * kRowMsPerDay + t.msOfDay - (long long)o.offsetSecs * 1000;
}

QDate LocalTimes::localDate(const dashboard::IsoTime& t) {
  if (!t.zoned) {
    const long long day = t.writtenDay();
    if (!offsetsOfLocalDay(day).changes) return dateOfDay(day);
    // A time in a gap is moved by the zone's rules.
    return QDateTime(dateOfDay(day), QTime::fromMSecsSinceStartOfDay(t.msOfDay)).toLocalTime().date();
  }
  // The offset is looked up by the UTC day the instant falls in, not by the written day. For
  // 22:00Z on 5 March at a local offset of +5 hours, the sum is 27 hours into the 5th, and
  // flooring gives 6 March.
  const qint64 ms = msecs(t);
  const Offsets& o = offsetsOfUtcDay(rowFloorDiv(ms, kRowMsPerDay));
  if (o.changes) return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
  return dateOfDay(rowFloorDiv(ms + (long long)o.offsetSecs * 1000, kRowMsPerDay));
}

namespace {

using F = rental_fields::Field;

// Appends the text in lower case (as QString::toLower has it) and a zero byte.
void appendLower(std::string& out, std::string_view text) {
  // Plain ASCII is lowered byte by byte, which spares the round trip through QString; a single
  // byte of 0x80 or above sends the whole text through Qt.
  bool ascii = true;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    for (const char c : text) out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  } else {
    out += QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
  }
  // The zero byte ends the field, so a search text without one can't match across two neighbouring
  // fields.
  out += '\0';
}

// Appends the digits 0 to 9 of the text and a zero byte.
void appendDigits(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  out += '\0';
}

std::string_view fieldText(const RecordRef& r, F f) {
  const RecordSet::Value v = r.value(f);
  return v.isNull() ? std::string_view() : v.text;
}

std::int32_t dayOf(const QDate& date) { return std::int32_t(date.toJulianDay() - 2440588); }

}  // namespace

// Rows are appended in record order, so a row's index is also its record's position in the set.
// Each row holds positions into `out.text` rather than text of its own, so it can only be searched
// together with that buffer.
RentalRows makeRows(const RecordSet& records) {
  LocalTimes times;
  RentalRows out;
  out.rows.reserve(records.size());
  out.text.reserve(records.size() * 112);
  for (const RecordRef& rental : records) {
    RentalRow row;
    const RecordSet::Value status = rental.value(F::Status);
    const std::string_view statusText = status.isNull() ? std::string_view() : status.text;
    row.open = statusText == "open";
    // "open" and "returned" have 4 and 8 bytes, so other lengths skip the conversion. This status
    // ignores case, while `row.open` above needs exactly "open".
    if (statusText.size() == 4 || statusText.size() == 8) {
      const QString lower = QString::fromUtf8(statusText.data(), qsizetype(statusText.size())).toLower();
      if (lower == u"open") row.status = StatusKind::Open;
      if (lower == u"returned") row.status = StatusKind::Returned;
    }

    row.searchAt = std::uint32_t(out.text.size());
    // Only a null phone falls back to the customer's own; an empty one is kept as it is.
    const bool ownPhone = !rental.value(F::CustomerPhone).isNull();
    const std::string_view phone = fieldText(rental, ownPhone ? F::CustomerPhone : F::CustomerOwnPhone);
    const std::string_view cnic = fieldText(rental, F::CnicNumber);
    appendLower(out.text, fieldText(rental, F::CustomerName));
    appendLower(out.text, fieldText(rental, F::BillingName));
    appendLower(out.text, fieldText(rental, F::RentalNumber));
    appendLower(out.text, cnic);
    appendLower(out.text, phone);
    appendLower(out.text, fieldText(rental, F::ReferenceName));
    // Lower-case texts come first and digits right behind them, so the start and two sizes
    // describe both. With a start of 1000, 60 bytes of text and an end at 1100, the digits take
    // 40. Keep this order of appending, or the sizes point at the wrong bytes.
    row.searchSize = std::uint32_t(out.text.size() - row.searchAt);
    appendDigits(out.text, cnic);
    appendDigits(out.text, phone);
    appendDigits(out.text, fieldText(rental, F::ReferencePhone));
    row.digitsSize = std::uint32_t(out.text.size() - row.searchAt - row.searchSize);

    // The creation time stands in only for a null start. A start that is present but unreadable
    // leaves `startDay` at its default.
    const bool hasStart = !rental.value(F::StartDatetime).isNull();
    if (const auto t = isoOf(rental, hasStart ? F::StartDatetime : F::CreatedAt)) row.startDay = dayOf(times.localDate(*t));
    if (const auto t = isoOf(rental, F::ReturnDatetime)) row.returnDay = dayOf(times.localDate(*t));
    row.balance = rental.amount(row.open ? F::CurrentDue : F::BalanceAmount);
    out.rows.push_back(row);
  }
  // Not shrunk to fit: that copies the texts into a block of their size while this one is still
  // held, at the moment a list read again holds two lists. The room reserved and never written
  // is never touched (a block this large is mapped apart: heap_trim::kMappedApart).
  return out;
}

RowTexts rowTexts(const RecordRef& rental, LocalTimes& times) {
  RowTexts row;
  row.open = rental.stringIs(F::Status, "open");
  row.nameText = rental.text(F::BillingName, QStringLiteral("Walk-in"));
  row.numberText = u'#' + (rental.value(F::RentalNumber).isNull() ? rental.text(F::Id) : rental.text(F::RentalNumber));
  row.phoneText = rental.text(F::CustomerPhone);
  const RecordSet::Value items = rental.value(F::ItemsText);
  row.itemsText = items.isNull() ? kPlaceholder : rental.text(F::ItemsText);
  if (const auto t = isoOf(rental, F::StartDatetime)) row.startMs = times.msecs(*t);
  row.billingDays = rental.whole(F::BillingDays).value_or(0);
  row.totalText = moneyText(rental.amount(F::TotalAmount));
  row.balance = rental.amount(row.open ? F::CurrentDue : F::BalanceAmount);
  // Amounts within 0.01 of zero count as settled, so rounding remainders such as 0.004 aren't
  // shown as a balance.
  row.balanceText = std::fabs(row.balance) > 0.01 ? moneyText(row.balance) : kSettled;
  return row;
}

// Builds a fresh offset cache for this one call; a loop over many rentals should pass a shared
// `LocalTimes` to the other overload instead.
RowTexts rowTexts(const RecordRef& rental) {
  LocalTimes times;
  return rowTexts(rental, times);
}

// A rental that isn't open shows its billed days. An open one counts started 24-hour periods: 26
// hours after the start gives 1 + 1 = 2. A start in the future still gives 1, and a missing start
// gives 0.
long long daysBadge(const RowTexts& row, const QDateTime& now) {
  if (!row.open) return row.billingDays;
  if (!row.startMs) return 0;
  const long long elapsed = ((now.toMSecsSinceEpoch() - *row.startMs) / 1000) / 86400;  // truncated toward zero
  return std::max(1LL, elapsed + 1);
}

BadgeColours badgeColours(const RowTexts& row, long long days) {
  if (!row.open) return {colours::grey500, colours::grey100};
  if (days <= 2) return {colours::emerald600, colours::emerald100};
  if (days <= 7) return {colours::amber600, colours::amber100};
  return {colours::red600, colours::red100};
}

QColor balanceColour(double balance) {
  return balance > 0 ? colours::emerald500 : colours::red600;
}

// The order of the list is part of the result: an open rental with money due gets View, Return,
// Pay, PDF, Delete; one that isn't open gets View, Reopen, PDF, Delete.
QList<RowAction> actionsFor(const RentalRow& row) {
  QList<RowAction> actions{RowAction::View};
  if (row.open) actions << RowAction::Return;
  if (row.open && row.balance > 0) actions << RowAction::Pay;
  if (!row.open) actions << RowAction::Reopen;
  actions << RowAction::Pdf << RowAction::Delete;
  return actions;
}

// Recognises missing items and a settled balance by comparing with the constants `rowTexts` put
// there, so both must keep using the same ones to have words spoken in place of symbols.
QString accessibleText(const RowTexts& row, long long days) {
  QStringList parts{row.numberText, row.nameText};
  if (!row.phoneText.isEmpty()) parts << row.phoneText;
  parts << (row.itemsText == kPlaceholder ? QStringLiteral("No items") : row.itemsText);
  parts << QString::number(days) + QStringLiteral(" d");
  parts << QStringLiteral("Total ") + row.totalText;
  parts << (row.balanceText == kSettled ? QStringLiteral("Balance settled")
                                            : QStringLiteral("Balance ") + row.balanceText);
  return parts.join(QStringLiteral(", "));
}

// `active` is judged before trimming, so a search of blanks alone counts as active with an empty
// text. The text is lowered like the rows' own. One holding a zero byte is marked unfindable,
// since it could match across field ends.
Query prepareQuery(const QString& search) {
  Query q;
  q.active = !search.isEmpty();
  const QString text = search.toLower().trimmed();
  q.text = text.toStdString();
  q.textFindable = q.text.find('\0') == std::string::npos;
  for (const char c : q.text) {
    if (c >= '0' && c <= '9') q.digits += c;
  }
  return q;
}

namespace {

bool contains(std::string_view hay, const std::string& needle) {
  return TextFinder::find(hay, needle) != std::string_view::npos;
}

}  // namespace

// Tries the text first, then the digits alone, so "0300-1234567" finds a phone stored as "0300
// 1234567". Digits in a mixed search count too: "ali 12" also keeps rows whose digits contain 12.
bool matchesSearch(const RentalRows& rows, const RentalRow& row, const Query& query) {
  if (!query.active) return true;
  if (query.textFindable && contains(rows.searchTexts(row), query.text)) return true;
  if (query.digits.empty()) return false;
  return contains(rows.digitTexts(row), query.digits);
}

// True only when each row `after` keeps was also kept by `before`, so the earlier result can be
// filtered again instead of the full list. False is the cautious answer and merely costs a full
// pass. "al" to "ali" narrows; "ali" to "ali5" doesn't, because a row may now match by the digit 5
// without containing "ali".
bool narrows(const Filter& before, const Filter& after) {
  if (before.status != after.status || before.from != after.from || before.to != after.to ||
      before.byReturnDate != after.byReturnDate) {
    return false;
  }
  const Query was = prepareQuery(before.search);
  const Query now = prepareQuery(after.search);
  if (!was.active) return true;
  if (!now.active || !was.textFindable) return false;
  // A row kept now holds the new text (which holds the old) or the new digits; the digits are
  // looked at only when there are some: the old ones must have been looked at too.
  if (now.text.find(was.text) == std::string::npos) return false;
  if (now.digits.empty()) return true;
  return !was.digits.empty() && now.digits.find(was.digits) != std::string::npos;
}

// Returns indexes into `rows.rows` in the order they were visited. `among`, when given, must hold
// indexes from these same rows, as they're used without a range check.
std::vector<int> applyFilter(const RentalRows& rows, const Filter& filter, const std::vector<int>* among) {
  const Query query = prepareQuery(filter.search);
  const bool byDate = filter.from || filter.to;
  // A missing limit becomes the smallest or largest day number, so one comparison serves
  // open-ended ranges; both limits are inclusive.
  const std::int32_t from = filter.from ? dayOf(*filter.from) : std::numeric_limits<std::int32_t>::min();
  const std::int32_t to = filter.to ? dayOf(*filter.to) : std::numeric_limits<std::int32_t>::max();
  // "open" and "returned" keep the rows of that status; any other key keeps every row.
  const bool byStatus = filter.status == u"open" || filter.status == u"returned";
  const StatusKind wanted = filter.status == u"open" ? StatusKind::Open : StatusKind::Returned;
  std::vector<int> out;
  out.reserve(among ? among->size() : rows.size());
  const int count = among ? int(among->size()) : int(rows.rows.size());
  for (int n = 0; n < count; ++n) {
    const int i = among ? (*among)[size_t(n)] : n;
    const RentalRow& row = rows.rows[size_t(i)];
    if (byStatus && row.status != wanted) continue;
    if (byDate) {
      const std::int32_t day = filter.byReturnDate ? row.returnDay : row.startDay;
      // Once either limit is set, a row without the chosen date is dropped, even if the range is
      // open on one side.
      if (day == kNoDay || day < from || day > to) continue;
    }
    if (!matchesSearch(rows, row, query)) continue;
    out.push_back(i);
  }
  return out;
}

}  // namespace rentals_rows
