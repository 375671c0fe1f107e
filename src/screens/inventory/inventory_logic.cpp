#include "screens/inventory/inventory_logic.h"

#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"

namespace inventory_logic {

long long readQuantity(const Json& value) {
  if (value.is_null()) return 0;
  if (const auto whole = json_read::readWhole(value)) return *whole;
  // A whole-valued number written with a fraction (5.0, "5.0") is that whole number.
  if (const auto amount = json_read::tryReadAmount(value)) {
    const double v = *amount;
    if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 9.0e15) return static_cast<long long>(v);
  }
  return 0;
}

long long readQuantity(const Json& object, const char* key) { return readQuantity(json_read::member(object, key)); }

ItemRow makeItemRow(const Json& item, int source) {
  ItemRow r;
  r.source = source;
  r.name = json_read::textOf(item, "name", QStringLiteral("-"));
  r.description = json_read::textOf(item, "description");
  const Json& status = json_read::member(item, "status");
  r.status = status.is_null() ? QString() : json_read::textForm(status).toLower();
  r.shownStatus = status.is_null() ? QStringLiteral("available") : json_read::textForm(status);
  r.dailyRate = json_read::readAmount(item, "daily_rate");
  r.purchasePrice = json_read::readAmount(item, "purchase_price");
  r.quantity = readQuantity(item, "quantity");
  r.nameLower = json_read::textOf(item, "name").toLower();
  r.descriptionLower = r.description.toLower();
  return r;
}

std::vector<ItemRow> makeItemRows(const Json& items) {
  std::vector<ItemRow> rows;
  if (!items.is_array()) return rows;
  rows.reserve(items.size());
  int i = 0;
  for (const Json& item : items) rows.push_back(makeItemRow(item, i++));
  return rows;
}

ItemStats itemStats(const std::vector<ItemRow>& rows, const Json& rentals) {
  ItemStats s;
  for (const ItemRow& r : rows) {
    s.totalStock += r.quantity;
    s.stockValue += r.purchasePrice * double(r.quantity);
  }
  if (rentals.is_array()) {
    for (const Json& rental : rentals) {
      const Json& status = json_read::member(rental, "status");
      if (!status.is_string() || status.get<std::string>() != "open") continue;
      const Json& lines = json_read::member(rental, "rental_items");
      if (!lines.is_array()) continue;
      for (const Json& line : lines) s.onRent += readQuantity(line, "quantity");
    }
  }
  return s;
}

int countBy(const std::vector<ItemRow>& rows, const QString& key) {
  int n = 0;
  for (const ItemRow& r : rows) {
    if (key == QLatin1String("out") ? r.quantity < 1 : r.status == key) ++n;
  }
  return n;
}

std::vector<int> filterItems(const std::vector<ItemRow>& rows, const QString& key, const QString& search) {
  const QString q = search.toLower();
  std::vector<int> out;
  out.reserve(rows.size());
  for (int i = 0; i < int(rows.size()); ++i) {
    const ItemRow& r = rows[size_t(i)];
    if (key == QLatin1String("available") && r.status != QLatin1String("available")) continue;
    if (key == QLatin1String("rented") && r.status != QLatin1String("rented")) continue;
    if (key == QLatin1String("out") && r.quantity > 0) continue;
    if (!q.isEmpty() && !r.nameLower.contains(q) && !r.descriptionLower.contains(q)) continue;
    out.push_back(i);
  }
  return out;
}

QColor statusColor(const QString& status) {
  const QString s = status.toLower();
  if (s == QLatin1String("available")) return QColor::fromRgba(0xFF10B981);
  if (s == QLatin1String("rented")) return QColor::fromRgba(0xFFF59E0B);
  if (s == QLatin1String("maintenance")) return QColor::fromRgba(0xFF8B5CF6);
  if (s == QLatin1String("damaged")) return QColor::fromRgba(0xFFEF4444);
  return QColor::fromRgba(0xFF9E9E9E);
}

QString rupees(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }
QString rupees(const Json& value) { return QStringLiteral("Rs ") + formats::fmt(value); }

QString dateText(const Json& value, const QString& missing) {
  if (value.is_null()) return missing;
  const QString text = json_read::textForm(value);
  if (const auto when = formats::parseIsoLocal(text)) return formats::dayMonthYear(when->date());
  return formats::datePart(text);
}

QString dayText(const Json& value) {
  if (value.is_null()) return {};
  const QString text = json_read::textForm(value);
  if (const auto day = formats::parseDatePart(text)) return formats::dayMonthYear(*day);
  return text;
}

RentalBadge rentalBadge(const Json& entry) {
  const QString status = json_read::stringOf(entry, "status");
  if (status == QLatin1String("open")) return {QStringLiteral("OPEN"), QColor::fromRgba(0xFFF59E0B)};
  if (status == QLatin1String("cancelled")) return {QStringLiteral("CANCELLED"), QColor::fromRgba(0xFF6B7280)};
  return {QStringLiteral("RETURNED"), QColor::fromRgba(0xFF10B981)};
}

bool locationFlag(const Json& location, const char* key) {
  return json_read::isTrueOrOne(json_read::member(location, key));
}

long long transferQuantity(const Json& transfer) {
  const auto amount = json_read::tryReadAmount(json_read::member(transfer, "quantity"));
  if (!amount || !std::isfinite(*amount) || std::abs(*amount) >= 9.0e15) return 0;
  return static_cast<long long>(std::trunc(*amount));
}

std::optional<QString> transferProblem(std::optional<long long> itemId, std::optional<long long> fromId,
                                       std::optional<long long> toId, const QString& quantityText) {
  if (!itemId || !fromId || !toId) return QStringLiteral("Fill all fields");
  if (*fromId == *toId) return QStringLiteral("From/To must be different");
  const typed_number::CountRule rule;
  const typed_number::Count quantity = typed_number::readCount(quantityText, rule);
  if (quantity.fault == typed_number::Fault::TooLarge) return typed_number::faultText(QStringLiteral("Quantity"), quantity.fault, rule);
  if (!quantity.ok() || quantity.value <= 0) return QStringLiteral("Quantity must be > 0");
  return std::nullopt;
}

std::variant<ItemNumbers, QString> readItemNumbers(const QString& dailyRent, const QString& quantity,
                                                   const QString& purchasePrice) {
  using typed_number::Fault;
  ItemNumbers n;
  const typed_number::Amount rate = typed_number::readAmount(dailyRent);
  if (rate.fault == Fault::Empty || rate.fault == Fault::NotNumber) return QStringLiteral("Daily Rent is not a number");
  if (!rate.ok()) return typed_number::faultText(QStringLiteral("Daily Rent"), rate.fault);
  n.dailyRate = rate.value;
  const typed_number::CountRule countRule;
  const typed_number::Count count = typed_number::readCount(quantity, countRule);
  if (count.fault == Fault::Empty || count.fault == Fault::NotNumber || count.fault == Fault::NotWhole) {
    return QStringLiteral("Quantity is not a whole number");
  }
  if (!count.ok()) return typed_number::faultText(QStringLiteral("Quantity"), count.fault, countRule);
  n.quantity = count.value;
  if (!purchasePrice.trimmed().isEmpty()) {
    const typed_number::Amount price = typed_number::readAmount(purchasePrice);
    if (!price.ok()) return typed_number::faultText(QStringLiteral("Purchase Price"), price.fault);
    n.purchasePrice = price.value;
  }
  return n;
}

std::variant<double, QString> readCost(const QString& text) {
  const typed_number::Amount cost = typed_number::readAmount(text);
  if (cost.ok()) return cost.value;
  if (cost.fault == typed_number::Fault::Empty || cost.fault == typed_number::Fault::NotNumber) {
    return QStringLiteral("Enter the cost as a plain number, such as 1500");
  }
  return typed_number::faultText(QStringLiteral("Cost"), cost.fault);
}

std::optional<QDate> recordDay(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return formats::parseDatePart(json_read::textForm(value));
}

QString slashDate(const QDate& date) {
  return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

}  // namespace inventory_logic
