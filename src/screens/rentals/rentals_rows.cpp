#include "screens/rentals/rentals_rows.h"

#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"
#include "screens/dashboard/dashboard_home_data.h"

namespace rentals_rows {

namespace {


QString digitsOf(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') out += c;
  }
  return out;
}

}  // namespace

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
    case RowAction::View: return QColor::fromRgba(0xFF4F46E5);
    case RowAction::Return: return QColor::fromRgba(0xFF3B82F6);
    case RowAction::Pay: return QColor::fromRgba(0xFF10B981);
    case RowAction::Reopen: return QColor::fromRgba(0xFFF59E0B);
    case RowAction::Pdf: return QColor::fromRgba(0xFF8B5CF6);
    case RowAction::Delete: return QColor::fromRgba(0xFFEF4444);
  }
  return {};
}

QString moneyText(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }

namespace {

constexpr long long kRowMsPerDay = 86400000;

long long rowFloorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

QDate dateOfDay(long long day) { return QDate::fromJulianDay(day + 2440588); }

std::optional<dashboard::IsoTime> isoOf(const RentalRecord& r, RentalRecord::Field f) {
  const RentalRecord::Value v = r.value(f);
  if (v.isNull() || v.text.empty()) return std::nullopt;
  return dashboard::readIso(v.text);
}

}  // namespace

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
  const qint64 ms = msecs(t);
  const Offsets& o = offsetsOfUtcDay(rowFloorDiv(ms, kRowMsPerDay));
  if (o.changes) return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
  return dateOfDay(rowFloorDiv(ms + (long long)o.offsetSecs * 1000, kRowMsPerDay));
}

RentalRow makeRow(const Json& rental) {
  LocalTimes times;
  return makeRow(RentalRecord::fromJson(rental), times);
}

RentalRow makeRow(const RentalRecord& rental, LocalTimes& times) {
  using F = RentalRecord::Field;
  RentalRow row;
  const QString status = rental.text(F::Status);
  row.statusLower = status.toLower();
  row.open = status == u"open";

  row.customerName = rental.text(F::CustomerName).toLower();
  row.billingName = rental.text(F::BillingName).toLower();
  row.rentalNumber = rental.text(F::RentalNumber).toLower();
  const QString cnic = rental.text(F::CnicNumber);
  row.cnic = cnic.toLower();
  const bool ownPhone = !rental.value(F::CustomerPhone).isNull();
  const QString phone = rental.text(ownPhone ? F::CustomerPhone : F::CustomerOwnPhone);
  row.phone = phone.toLower();
  row.referenceName = rental.text(F::ReferenceName).toLower();
  row.cnicDigits = digitsOf(cnic);
  row.phoneDigits = digitsOf(phone);
  row.referencePhoneDigits = digitsOf(rental.text(F::ReferencePhone));

  const bool hasStart = !rental.value(F::StartDatetime).isNull();
  if (const auto t = isoOf(rental, hasStart ? F::StartDatetime : F::CreatedAt)) row.startDate = times.localDate(*t);
  if (const auto t = isoOf(rental, F::ReturnDatetime)) row.returnDate = times.localDate(*t);

  row.nameText = rental.text(F::BillingName, QStringLiteral("Walk-in"));
  row.numberText = u'#' + (rental.value(F::RentalNumber).isNull() ? rental.text(F::Id) : rental.text(F::RentalNumber));
  row.phoneText = rental.text(F::CustomerPhone);
  const RentalRecord::Value items = rental.value(F::ItemsText);
  row.itemsText = items.isNull() ? kPlaceholder : rental.text(F::ItemsText);

  if (const auto t = isoOf(rental, F::StartDatetime)) row.startMs = times.msecs(*t);
  row.billingDays = rental.whole(F::BillingDays).value_or(0);
  row.totalText = moneyText(rental.amount(F::TotalAmount));
  row.balance = rental.amount(row.open ? F::CurrentDue : F::BalanceAmount);
  row.balanceText = std::fabs(row.balance) > 0.01 ? moneyText(row.balance) : kSettled;
  return row;
}

std::vector<RentalRow> makeRows(const RentalRecords& records) {
  LocalTimes times;
  std::vector<RentalRow> rows;
  rows.reserve(records.size());
  for (const RentalRecord& r : records) rows.push_back(makeRow(r, times));
  return rows;
}

long long daysBadge(const RentalRow& row, const QDateTime& now) {
  if (!row.open) return row.billingDays;
  if (!row.startMs) return 0;
  const long long elapsed = ((now.toMSecsSinceEpoch() - *row.startMs) / 1000) / 86400;  // truncated toward zero
  return std::max(1LL, elapsed + 1);
}

BadgeColours badgeColours(const RentalRow& row, long long days) {
  if (!row.open) return {QColor::fromRgba(0xFF6B7280), QColor::fromRgba(0xFFF3F4F6)};
  if (days <= 2) return {QColor::fromRgba(0xFF059669), QColor::fromRgba(0xFFD1FAE5)};
  if (days <= 7) return {QColor::fromRgba(0xFFD97706), QColor::fromRgba(0xFFFEF3C7)};
  return {QColor::fromRgba(0xFFDC2626), QColor::fromRgba(0xFFFEE2E2)};
}

QColor balanceColour(const RentalRow& row) {
  return row.balance > 0 ? QColor::fromRgba(0xFF10B981) : QColor::fromRgba(0xFFDC2626);
}

QList<RowAction> actionsFor(const RentalRow& row) {
  QList<RowAction> actions{RowAction::View};
  if (row.open) actions << RowAction::Return;
  if (row.open && row.balance > 0) actions << RowAction::Pay;
  if (!row.open) actions << RowAction::Reopen;
  actions << RowAction::Pdf << RowAction::Delete;
  return actions;
}

QString accessibleText(const RentalRow& row, long long days) {
  QStringList parts{row.numberText, row.nameText};
  if (!row.phoneText.isEmpty()) parts << row.phoneText;
  parts << (row.itemsText == kPlaceholder ? QStringLiteral("No items") : row.itemsText);
  parts << QString::number(days) + QStringLiteral(" d");
  parts << QStringLiteral("Total ") + row.totalText;
  parts << (row.balanceText == kSettled ? QStringLiteral("Balance settled")
                                            : QStringLiteral("Balance ") + row.balanceText);
  return parts.join(QStringLiteral(", "));
}

Query prepareQuery(const QString& search) {
  Query q;
  q.active = !search.isEmpty();
  q.text = search.toLower().trimmed();
  q.digits = digitsOf(q.text);
  return q;
}

bool matchesSearch(const RentalRow& row, const Query& query) {
  if (!query.active) return true;
  const QString& q = query.text;
  if (row.customerName.contains(q) || row.billingName.contains(q) || row.rentalNumber.contains(q) ||
      row.cnic.contains(q) || row.phone.contains(q) || row.referenceName.contains(q)) {
    return true;
  }
  if (query.digits.isEmpty()) return false;
  return row.cnicDigits.contains(query.digits) || row.phoneDigits.contains(query.digits) ||
         row.referencePhoneDigits.contains(query.digits);
}

bool matchesStatus(const RentalRow& row, const QString& status) {
  if (status == u"open") return row.statusLower == u"open";
  if (status == u"returned") return row.statusLower == u"returned";
  return true;
}

bool matchesDates(const RentalRow& row, const Filter& filter) {
  if (!filter.from && !filter.to) return true;
  const std::optional<QDate>& date = filter.byReturnDate ? row.returnDate : row.startDate;
  if (!date) return false;
  if (filter.from && *date < *filter.from) return false;
  if (filter.to && *date > *filter.to) return false;
  return true;
}

std::vector<int> applyFilter(const std::vector<RentalRow>& rows, const Filter& filter) {
  const Query query = prepareQuery(filter.search);
  std::vector<int> out;
  out.reserve(rows.size());
  for (int i = 0; i < int(rows.size()); ++i) {
    const RentalRow& row = rows[size_t(i)];
    if (matchesStatus(row, filter.status) && matchesDates(row, filter) && matchesSearch(row, query)) {
      out.push_back(i);
    }
  }
  return out;
}

}  // namespace rentals_rows
