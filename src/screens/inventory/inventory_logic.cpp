#include "screens/inventory/inventory_logic.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "ui/colours.h"
#include "ui/symbols.h"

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

const RecordFields& itemFields() {
  static const RecordFields fields = {{"id"},
                                      RecordField::searched("name"),
                                      RecordField::searched("description"),
                                      {"status"},
                                      {"daily_rate"},
                                      {"purchase_price"},
                                      {"quantity"}};
  return fields;
}

Records itemRecords(const Json& items) { return RecordSet::fromJson(items, itemFields()); }

long long itemQuantity(const RecordSet& items, size_t r) {
  if (items.isNull(r, ItemQuantity)) return 0;
  if (const auto whole = items.whole(r, ItemQuantity)) return *whole;
  // A whole-valued number written with a fraction (5.0, "5.0") is that whole number; anything
  // that does not read as a number reads 0.
  const double v = items.amount(r, ItemQuantity);
  if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 9.0e15) return static_cast<long long>(v);
  return 0;
}

ItemRow itemRow(const RecordSet& items, size_t r) {
  ItemRow row;
  row.name = items.text(r, ItemName, QStringLiteral("-"));
  row.description = items.text(r, ItemDescription);
  row.shownStatus = items.text(r, ItemStatus, QStringLiteral("available"));
  row.status = items.isNull(r, ItemStatus) ? QString() : row.shownStatus.toLower();
  row.dailyRate = items.amount(r, ItemDailyRate);
  row.purchasePrice = items.amount(r, ItemPurchasePrice);
  row.quantity = itemQuantity(items, r);
  return row;
}

QString itemRowSaid(const ItemRow& row) {
  QStringList parts{row.name};
  parts << (row.out() ? QStringLiteral("OUT") : row.shownStatus.toUpper());
  if (!row.description.isEmpty()) parts << row.description;
  parts << QStringLiteral("Rent: ") + rupees(row.dailyRate);
  parts << QStringLiteral("Cost: ") + rupees(row.purchasePrice);
  parts << QStringLiteral("Qty: %1").arg(row.quantity);
  return parts.join(QStringLiteral(", "));
}

ItemStats itemStats(const RecordSet& items, const RecordSet& rentals) {
  ItemStats s;
  for (size_t r = 0; r < items.size(); ++r) {
    const long long quantity = itemQuantity(items, r);
    s.totalStock += quantity;
    s.stockValue += items.amount(r, ItemPurchasePrice) * double(quantity);
  }
  for (const RecordRef& rental : rentals) {
    if (rental.stringIs(rental_fields::Status, "open")) s.onRent += rental.count(rental_fields::ItemCount);
  }
  return s;
}

void checkItems(const RecordSet& items) {
  for (size_t r = 0; r < items.size(); ++r) {
    const std::string_view raw = items.rawJson(r);
    if (raw.empty() || raw.front() != '{') {
      throw AppError::type(QStringLiteral("A record of the item list is not an object"));
    }
  }
}

namespace {

// An item's status lower-cased as UTF-8, in `lower` (kept from one item to the next, so that no
// text is made for each): the counts and the chips' filter ask it of every item.
std::string_view loweredStatus(const RecordSet& items, size_t r, std::string& lower) {
  lower.clear();
  const RecordSet::Value v = items.value(r, ItemStatus);
  if (!v.isNull()) record_set::appendLower(lower, v.text);
  return lower;
}

}  // namespace

ItemCounts itemCounts(const RecordSet& items) {
  ItemCounts c;
  c.all = int(items.size());
  std::string lower;
  for (size_t r = 0; r < items.size(); ++r) {
    const std::string_view status = loweredStatus(items, r, lower);
    if (status == "available") ++c.available;
    if (status == "rented") ++c.rented;
    if (itemQuantity(items, r) < 1) ++c.out;
  }
  return c;
}

bool chipKeeps(const RecordSet& items, size_t r, const QString& key) {
  if (key == QLatin1String("all")) return true;
  if (key == QLatin1String("out")) return itemQuantity(items, r) < 1;
  std::string lower;
  return QAnyStringView::equal(key, QUtf8StringView(loweredStatus(items, r, lower)));
}

int countBy(const RecordSet& items, const QString& key) {
  int n = 0;
  for (size_t r = 0; r < items.size(); ++r) n += chipKeeps(items, r, key) ? 1 : 0;
  return n;
}

QColor statusColor(const QString& status) {
  const QString s = status.toLower();
  if (s == QLatin1String("available")) return colours::emerald500;
  if (s == QLatin1String("rented")) return colours::amber500;
  if (s == QLatin1String("maintenance")) return colours::violet500;
  if (s == QLatin1String("damaged")) return colours::red500;
  return colours::materialGrey500;
}

QString rupees(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }
QString rupees(const Json& value) { return QStringLiteral("Rs ") + formats::fmt(value); }

QString dateText(const Json& value, const QString& missing) {
  if (value.is_null()) return missing;
  const QString text = json_read::textForm(value);
  if (const auto when = formats::parseIsoLocal(text)) return formats::dayMonthYear(when->date());
  return formats::datePart(text);
}

namespace {
QString dayOfText(const QString& text) {
  if (const auto day = formats::parseDatePart(text)) return formats::dayMonthYear(*day);
  return text;
}
}  // namespace

QString dayText(const Json& value) {
  if (value.is_null()) return {};
  return dayOfText(json_read::textForm(value));
}

QString dayText(const RecordSet::Value& value) {
  if (value.isNull()) return {};
  return dayOfText(QString::fromUtf8(value.text.data(), qsizetype(value.text.size())));
}

RentalBadge rentalBadge(const Json& entry) {
  const QString status = json_read::stringOf(entry, "status");
  if (status == QLatin1String("open")) return {QStringLiteral("OPEN"), colours::amber500};
  if (status == QLatin1String("cancelled")) return {QStringLiteral("CANCELLED"), colours::grey500};
  return {QStringLiteral("RETURNED"), colours::emerald500};
}

// --- Maintenance logs ---------------------------------------------------------------------------

const RecordFields& maintenanceFields() {
  static const RecordFields fields = {{"id"}, {"item.name"}, {"maintenance_date"}, {"cost"}, {"notes"}};
  return fields;
}

MaintenanceCardText maintenanceCardText(const RecordSet& logs, size_t r) {
  MaintenanceCardText t;
  t.item = logs.text(r, LogItemName, QStringLiteral("Unknown item"));
  t.date = dayText(logs.value(r, LogDate));
  t.cost = rupees(logs.amount(r, LogCost));
  t.notes = logs.text(r, LogNotes);
  return t;
}

QString maintenanceCardSaid(const MaintenanceCardText& t) {
  QStringList said{t.item};
  if (!t.date.isEmpty()) said << t.date;
  said << t.cost;
  if (!t.notes.isEmpty()) said << t.notes;
  return said.join(QStringLiteral(", "));
}

QString maintenanceRecordName(const MaintenanceCardText& t) {
  return t.date.isEmpty() ? t.item : t.item + QStringLiteral(", ") + t.date;
}

double totalCost(const RecordSet& logs) {
  double total = 0;
  for (size_t r = 0; r < logs.size(); ++r) total += logs.amount(r, LogCost);
  return total;
}

// --- Stock transfers ----------------------------------------------------------------------------

const RecordFields& transferFields() {
  static const RecordFields fields = {{"id"},       {"item.name"},     {"from_location.name"}, {"to_location.name"},
                                      {"quantity"}, {"transfer_date"}, {"note"}};
  return fields;
}

long long transferQuantity(const RecordSet& transfers, size_t r) {
  const double amount = transfers.amount(r, TransferQuantity);
  if (!std::isfinite(amount) || std::abs(amount) >= 9.0e15) return 0;
  return static_cast<long long>(std::trunc(amount));
}

long long totalQuantity(const RecordSet& transfers) {
  long long total = 0;
  for (size_t r = 0; r < transfers.size(); ++r) total += transferQuantity(transfers, r);
  return total;
}

QString transfersSummary(size_t count, long long total) {
  return QStringLiteral("%1  ").arg(count) + symbols::kBullet + QStringLiteral("  %1 qty").arg(total);
}

TransferCardText transferCardText(const RecordSet& transfers, size_t r) {
  TransferCardText t;
  t.item = transfers.text(r, TransferItemName, QStringLiteral("Unknown item"));
  t.from = transfers.text(r, TransferFromName, symbols::kNone);
  t.to = transfers.text(r, TransferToName, symbols::kNone);
  t.date = dayText(transfers.value(r, TransferDate));
  t.quantity = QString::number(transferQuantity(transfers, r));
  t.note = transfers.text(r, TransferNote);
  return t;
}

QString transferCardSaid(const TransferCardText& t) {
  QStringList said{t.item, t.from + QStringLiteral(" to ") + t.to};
  if (!t.date.isEmpty()) said << t.date;
  said << t.quantity + QStringLiteral(" qty");
  if (!t.note.isEmpty()) said << t.note;
  return said.join(QStringLiteral(", "));
}

// --- Locations ----------------------------------------------------------------------------------

const RecordFields& locationFields() {
  static const RecordFields fields = {{"id"}, {"name"}, {"address"}, {"is_active"}, {"is_default"}};
  return fields;
}

bool locationFlag(const RecordSet& locations, size_t r, int field) {
  const RecordSet::Value v = locations.value(r, field);
  switch (v.kind) {
    case RecordSet::Kind::True: return true;
    case RecordSet::Kind::Integer: return locations.id(r, field) == 1;
    case RecordSet::Kind::Real: return locations.amount(r, field) == 1.0;
    default: return false;
  }
}

LocationCardText locationCardText(const RecordSet& locations, size_t r) {
  LocationCardText t;
  t.name = locations.text(r, LocationName, QStringLiteral("No name"));
  t.address = locations.text(r, LocationAddress);
  t.active = locationFlag(locations, r, LocationActive);
  t.isDefault = locationFlag(locations, r, LocationDefault);
  return t;
}

QString locationCardSaid(const LocationCardText& t) {
  QStringList said{t.name};
  if (t.isDefault) said << QStringLiteral("DEFAULT");
  said << (t.active ? QStringLiteral("Active") : QStringLiteral("Inactive"));
  if (!t.address.isEmpty()) said << t.address;
  return said.join(QStringLiteral(", "));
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
