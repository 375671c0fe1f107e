#include "screens/rentals/rentals_rows.h"

#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"

namespace rentals_rows {

namespace {

using json_read::member;
using json_read::textOf;

QString digitsOf(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') out += c;
  }
  return out;
}

// The local calendar date of a date or date-time text; none when it is empty or unreadable.
std::optional<QDate> localDateOf(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const QString text = json_read::textForm(value);
  if (text.isEmpty()) return std::nullopt;
  const auto at = formats::parseIsoLocal(text);
  if (!at) return std::nullopt;
  return at->date();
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

RentalRow makeRow(const Json& rental) {
  RentalRow row;
  const QString status = textOf(rental, "status");
  row.statusLower = status.toLower();
  row.open = status == u"open";

  const Json& customer = member(rental, "customer");
  row.customerName = textOf(customer, "name").toLower();
  row.billingName = textOf(rental, "billing_name").toLower();
  row.rentalNumber = textOf(rental, "rental_number").toLower();
  const QString cnic = textOf(rental, "cnic_number");
  row.cnic = cnic.toLower();
  const Json& ownPhone = member(rental, "customer_phone");
  const QString phone = ownPhone.is_null() ? textOf(customer, "phone") : json_read::textForm(ownPhone);
  row.phone = phone.toLower();
  row.referenceName = textOf(rental, "reference_name").toLower();
  row.cnicDigits = digitsOf(cnic);
  row.phoneDigits = digitsOf(phone);
  row.referencePhoneDigits = digitsOf(textOf(rental, "reference_phone"));

  const Json& start = member(rental, "start_datetime");
  row.startDate = localDateOf(start.is_null() ? member(rental, "created_at") : start);
  row.returnDate = localDateOf(member(rental, "return_datetime"));

  const Json& billingName = member(rental, "billing_name");
  row.nameText = billingName.is_null() ? QStringLiteral("Walk-in") : json_read::textForm(billingName);
  const Json& number = member(rental, "rental_number");
  row.numberText = u'#' + (number.is_null() ? textOf(rental, "id") : json_read::textForm(number));
  row.phoneText = textOf(rental, "customer_phone");

  QStringList items;
  const Json& lines = member(rental, "rental_items");
  if (lines.is_array()) {
    for (const Json& line : lines) {
      const Json& quantity = member(line, "quantity");
      const Json& name = member(member(line, "item"), "name");
      items << (quantity.is_null() ? QStringLiteral("1") : json_read::textForm(quantity)) +
                   QStringLiteral("\u00D7 ") +
                   (name.is_null() ? QStringLiteral("Item") : json_read::textForm(name));
    }
  }
  row.itemsText = items.isEmpty() ? kPlaceholder : items.join(QStringLiteral(", "));

  const QString startText = json_read::textForm(start);
  if (!start.is_null() && !startText.isEmpty()) row.start = formats::parseIsoLocal(startText);
  row.billingDays = json_read::readWhole(member(rental, "billing_days")).value_or(0);
  row.totalText = moneyText(json_read::readAmount(rental, "total_amount"));
  row.balance = json_read::readAmount(rental, row.open ? "current_due" : "balance_amount");
  row.balanceText = std::fabs(row.balance) > 0.01 ? moneyText(row.balance) : kPlaceholder;
  return row;
}

long long daysBadge(const RentalRow& row, const QDateTime& now) {
  if (!row.open) return row.billingDays;
  if (!row.start) return 0;
  const long long elapsed = row.start->secsTo(now) / 86400;  // truncated toward zero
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
  parts << (row.balanceText == kPlaceholder ? QStringLiteral("Balance settled")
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
