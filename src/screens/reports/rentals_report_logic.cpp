#include "screens/reports/rentals_report_logic.h"

#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"

namespace rentals_report {

std::optional<qint64> startInstant(const QString& text, const QTimeZone& zone) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  const auto parsed = formats::parseIso(QStringView(text));
  if (!parsed) return std::nullopt;
  if (parsed->timeSpec() == Qt::UTC || parsed->timeSpec() == Qt::OffsetFromUTC) return parsed->toMSecsSinceEpoch();
  // A wall-clock time: the same date and time in the report's zone.
  return QDateTime(parsed->date(), parsed->time(), zone).toMSecsSinceEpoch();
}

qint64 lineQuantity(const Json& value) {
  if (value.is_number_integer()) return value.get<qint64>();
  const auto number = json_read::tryReadAmount(value);
  if (!number || (!value.is_number() && !value.is_string())) return 0;
  const double whole = std::trunc(*number);
  if (whole != *number || std::fabs(whole) > 1e15) return 0;
  return qint64(whole);
}

namespace {
Status statusOf(const Json& rental) {
  const Json& s = json_read::member(rental, "status");
  if (!s.is_string()) return Status::Other;
  const std::string& t = s.get_ref<const std::string&>();
  if (t == "open") return Status::Open;
  if (t == "returned") return Status::Returned;
  if (t == "cancelled") return Status::Cancelled;
  return Status::Other;
}
}  // namespace

std::vector<ReportRental> reportRentalsFrom(const Json& rentals, const QTimeZone& zone) {
  std::vector<ReportRental> out;
  if (!rentals.is_array()) return out;
  out.reserve(rentals.size());
  int index = 0;
  for (const Json& r : rentals) {
    ReportRental x;
    x.source = index++;
    const QString start = json_read::textOf(r, "start_datetime");
    if (const auto ms = startInstant(start, zone)) x.startMs = *ms;
    x.status = statusOf(r);
    x.total = json_read::readAmount(r, "total_amount");
    x.advance = json_read::readAmount(r, "advance_amount");
    x.due = json_read::readAmount(r, x.status == Status::Open ? "current_due" : "balance_amount");
    const Json& lines = json_read::member(r, "rental_items");
    if (lines.is_array()) {
      for (const Json& line : lines) x.items += lineQuantity(json_read::member(line, "quantity"));
    }
    x.name = json_read::textOf(r, "billing_name", QStringLiteral("Walk-in"));
    const Json& number = json_read::member(r, "rental_number");
    x.number = number.is_null() ? json_read::textOf(r, "id") : json_read::textForm(number);
    x.phone = json_read::textOf(r, "customer_phone");
    x.startDate = formats::datePart(start);
    const QString returned = json_read::textOf(r, "return_datetime");
    x.returnDate = returned.isEmpty() ? QStringLiteral("?") : formats::datePart(returned);
    out.push_back(std::move(x));
  }
  return out;
}

QString statusKey(StatusFilter filter) {
  switch (filter) {
    case StatusFilter::Open: return QStringLiteral("open");
    case StatusFilter::Returned: return QStringLiteral("returned");
    case StatusFilter::All: break;
  }
  return QStringLiteral("all");
}

std::vector<int> filtered(const std::vector<ReportRental>& rentals, const Filter& filter) {
  std::vector<int> rows;
  if (!filter.first.isValid() || !filter.last.isValid()) return rows;
  // From the first day's midnight up to, not including, the midnight after the last day.
  const qint64 from = filter.first.startOfDay(filter.zone).toMSecsSinceEpoch();
  const qint64 until = filter.last.addDays(1).startOfDay(filter.zone).toMSecsSinceEpoch();
  const bool anyStatus = filter.status == StatusFilter::All;
  const Status wanted = filter.status == StatusFilter::Open ? Status::Open : Status::Returned;
  const size_t n = rentals.size();
  for (size_t i = 0; i < n; ++i) {
    const ReportRental& r = rentals[i];
    if (r.startMs == ReportRental::kNoStart || r.startMs < from || r.startMs >= until) continue;
    if (!anyStatus && r.status != wanted) continue;
    rows.push_back(int(i));
  }
  return rows;
}

Figures figures(const std::vector<ReportRental>& rentals, const std::vector<int>& rows) {
  Figures f;
  f.count = qint64(rows.size());
  for (int i : rows) {
    const ReportRental& r = rentals[size_t(i)];
    f.items += r.items;
    f.advance += r.advance;
    if (r.status == Status::Returned) f.billed += r.total;
    if (r.due > 0) f.pending += r.due;
  }
  return f;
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
