/*
 * Works out which rentals a report shows, what they add up to and how each one reads as text. A
 * range and a status become a Filter of calendar days; eachKept runs it over the records, and both
 * filtered() and report() are built on that one pass, so they select the same rentals. Figures are
 * gathered rental by rental in addToFigures, while rowOf and rowText prepare a single row. Nothing
 * is kept between calls: the clock reading and the zone come in as arguments.
 */
#include "screens/reports/rentals_report_logic.h"

#include <QStringList>

#include "core/formats.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "ui/symbols.h"

namespace rentals_report {

namespace {
using RrField = rental_fields::Field;
constexpr long long kReportMsPerDay = 86400000;
}  // namespace

// The match is exact, so "Open" with a capital, a missing status or a value that is not a string
// all come out as Other.
Status statusOf(const RecordRef& rental) {
  const RecordSet::Value v = rental.value(RrField::Status);
  if (v.kind != RecordSet::Kind::String) return Status::Other;
  if (v.text == "open") return Status::Open;
  if (v.text == "returned") return Status::Returned;
  if (v.text == "cancelled") return Status::Cancelled;
  return Status::Other;
}

std::optional<Start> readStart(std::string_view text) {
  // The grammar and checks of formats::parseIso, without a QDateTime per rental.
  const std::optional<dashboard::IsoTime> t = dashboard::readIso(text);
  if (!t) return std::nullopt;
  Start s;
  s.zoned = t->zoned;
  s.day = t->writtenDay();
  // Local time minus its offset gives the moment: 1970-01-02T05:00:00+05:00 is 86,400,000 +
  // 18,000,000 - 18,000,000 = 86,400,000 ms.
  if (t->zoned) s.ms = s.day * kReportMsPerDay + t->msOfDay - (long long)t->offsetSecs * 1000;
  return s;
}

QString statusKey(StatusFilter filter) {
  switch (filter) {
    case StatusFilter::Open: return QStringLiteral("open");
    case StatusFilter::Returned: return QStringLiteral("returned");
    case StatusFilter::All: break;
  }
  return QStringLiteral("all");
}

namespace {

// The range and status test over the records, calling `keep` with the index of each rental
// that passes, in list order.
template <typename Keep>
void eachKept(const RecordSet& rentals, const Filter& filter, Keep&& keep) {
  if (!filter.first.isValid() || !filter.last.isValid()) return;
  // A zoned start is a moment: from the first day's midnight in the zone up to, not including,
  // the midnight after the last day. A zone-less start is a wall-clock time in the zone, so its
  // day is the day it names.
  const long long from = filter.first.startOfDay(filter.zone).toMSecsSinceEpoch();
  // Taken as the start of the next day instead of 24 hours later, so a last day of 23 or 25 hours
  // at a clock change is covered whole.
  const long long until = filter.last.addDays(1).startOfDay(filter.zone).toMSecsSinceEpoch();
  const long long firstDay = dashboard::dayNumber(filter.first);
  const long long lastDay = dashboard::dayNumber(filter.last);
  const bool anyStatus = filter.status == StatusFilter::All;
  const std::string_view wanted = filter.status == StatusFilter::Open ? "open" : "returned";
  const size_t n = rentals.size();
  for (size_t i = 0; i < n; ++i) {
    const RecordRef r = rentals.at(i);
    if (!anyStatus && !r.stringIs(RrField::Status, wanted)) continue;
    const RecordSet::Value v = r.value(RrField::StartDatetime);
    if (v.isNull()) continue;
    const std::optional<Start> s = readStart(v.text);
    if (!s) continue;
    // For 1 Mar 2025 alone in a +05:00 zone, 2025-02-28T19:00:00Z is the first moment inside and
    // 2025-03-01T19:00:00Z the first one outside again.
    const bool inside = s->zoned ? s->ms >= from && s->ms < until : s->day >= firstDay && s->day <= lastDay;
    if (inside) keep(int(i), r);
  }
}

// Cancelled and unknown statuses still add to the count, items, advance and pending; only billed
// is kept to returned rentals.
void addToFigures(Figures& f, const RecordRef& r) {
  ++f.count;
  f.items += r.count(rental_fields::ItemCount);
  f.advance += r.amount(RrField::AdvanceAmount);
  const Status status = statusOf(r);
  if (status == Status::Returned) f.billed += r.amount(RrField::TotalAmount);
  const double due = r.amount(status == Status::Open ? RrField::CurrentDue : RrField::BalanceAmount);
  // A negative due does not offset what others owe: 500 and -200 give 500 pending, not 300.
  if (due > 0) f.pending += due;
}

}  // namespace

std::vector<int> filtered(const RecordSet& rentals, const Filter& filter) {
  std::vector<int> rows;
  rows.reserve(rentals.size());
  eachKept(rentals, filter, [&rows](int i, const RecordRef&) { rows.push_back(i); });
  return rows;
}

// addToFigures makes the same choice of field on its own; change both together, or Pending no
// longer equals the sum of the positive balances in the rows.
double amountDue(const RecordRef& rental) {
  return rental.amount(rental.stringIs(RrField::Status, "open") ? RrField::CurrentDue : RrField::BalanceAmount);
}

// The rows must be indices into these same records, as filtered() returns them.
Figures figures(const RecordSet& rentals, const std::vector<int>& rows) {
  Figures f;
  for (int i : rows) addToFigures(f, rentals.at(size_t(i)));
  return f;
}

Report report(const RecordSet& rentals, const Filter& filter) {
  Report out;
  out.rows.reserve(rentals.size());
  eachKept(rentals, filter, [&out](int i, const RecordRef& r) {
    out.rows.push_back(i);
    addToFigures(out.figures, r);
  });
  return out;
}

ReportRow rowOf(const RecordRef& rental) {
  ReportRow row;
  row.name = rental.text(RrField::BillingName, QStringLiteral("Walk-in"));
  row.number = rental.value(RrField::RentalNumber).isNull() ? rental.text(RrField::Id) : rental.text(RrField::RentalNumber);
  row.phone = rental.text(RrField::CustomerPhone);
  row.startDate = formats::datePart(rental.text(RrField::StartDatetime));
  const QString returned = rental.text(RrField::ReturnDatetime);
  // rowText compares with this same symbol to say "Not returned", so the two must stay in step.
  row.returnDate = returned.isEmpty() ? symbols::kNone : formats::datePart(returned);
  row.open = rental.stringIs(RrField::Status, "open");
  row.total = rental.amount(RrField::TotalAmount);
  row.due = amountDue(rental);
  return row;
}

QString rowText(const ReportRow& row) {
  QStringList parts{row.name, QStringLiteral("#") + row.number};
  if (!row.phone.isEmpty()) parts << row.phone;
  // What a screen reader says in place of the marks the cells draw: no return date yet, and the
  // tick of a settled balance.
  parts << QStringLiteral("Start ") + row.startDate
        << (row.returnDate == symbols::kNone ? QStringLiteral("Not returned") : QStringLiteral("Return ") + row.returnDate)
        << (row.open ? QStringLiteral("OPEN") : QStringLiteral("DONE")) << moneyText(row.total)
        << (row.due > 0 ? moneyText(row.due) : QStringLiteral("Balance settled"));
  return parts.join(QStringLiteral(", "));
}

Range initialRange(const QDateTime& now) { return {now.addDays(-30), now}; }

Range quickRange(Quick key, const QDateTime& now) {
  switch (key) {
    case Quick::Today: return {now, now};
    case Quick::Week: return {now.addDays(-7), now};
    case Quick::Month: return {now.addDays(-30), now};
  }
  return {now, now};
}

namespace {
// The division drops a part of a day: 6 days and 23 hours count as 6.
qint64 wholeDaysBetween(const Range& range) {
  return range.start.msecsTo(range.end) / 86400000;
}
}  // namespace

bool isHighlighted(Quick key, const Range& range, const QDateTime& now) {
  switch (key) {
    case Quick::Today: return range.start.date() == now.date();
    case Quick::Week: return wholeDaysBetween(range) == 7;
    case Quick::Month: return wholeDaysBetween(range) == 30;
  }
  return false;
}

qint64 dayCount(const Range& range) { return wholeDaysBetween(range) + 1; }

// A moment has a date only in a zone: 20:00 UTC on 1 Mar is already 2 Mar at +05:00, so the
// conversion comes before date().
Filter filterFor(const Range& range, StatusFilter status, const QTimeZone& zone) {
  Filter f;
  f.first = range.start.toTimeZone(zone).date();
  f.last = range.end.toTimeZone(zone).date();
  f.status = status;
  f.zone = zone;
  return f;
}

QString moneyText(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }

QString rangeDateText(const QDateTime& moment, const QTimeZone& zone) {
  return formats::dayMonthYear(moment.toTimeZone(zone).date());
}

}  // namespace rentals_report
