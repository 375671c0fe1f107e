#include "screens/inventory/item_history.h"

#include <algorithm>

#include "core/json_read.h"
#include "screens/inventory/inventory_logic.h"
#include "ui/colours.h"

namespace item_history {

using namespace inventory_logic;

const RecordFields& rentalFields() {
  static const RecordFields fields = {{"rental_id"},     {"rental_number"}, {"status"},
                                      {"total"},         {"customer_name"}, {"quantity"},
                                      {"days"},          {"start_datetime"}, {"return_datetime"}};
  return fields;
}

const RecordFields& purchaseFields() {
  static const RecordFields fields = {{"purchase_number"}, {"total_amount"}, {"quantity"}, {"unit_price"},
                                      {"purchase_date"}};
  return fields;
}

std::vector<record_set::ListMember> lists() {
  return {{"rentals", rentalFields()}, {"purchases", purchaseFields()}};
}

namespace {

// A field as the page's JSON readers see it: absent or null stays null, anything else its text.
Json asJson(const RecordSet& set, size_t record, int field) {
  const RecordSet::Value v = set.value(record, field);
  if (v.isNull()) return Json();
  return Json(std::string(v.text));
}

QString joined(const QStringList& parts) {
  QStringList kept;
  for (const QString& p : parts) {
    if (!p.isEmpty()) kept << p;
  }
  return kept.join(QStringLiteral(", "));
}

}  // namespace

ItemCardText itemCardText(const Json& item) {
  ItemCardText t;
  t.name = json_read::textOf(item, "name", QStringLiteral("-"));
  const Json& rate = json_read::member(item, "rate_amount").is_null() ? json_read::member(item, "daily_rate")
                                                                      : json_read::member(item, "rate_amount");
  t.rate = QStringLiteral("Rate: ") + rupees(rate) + QStringLiteral(" · Qty: ") +
           QString::number(readQuantity(item, "quantity"));
  t.cost = QStringLiteral("Cost: ") + rupees(json_read::member(item, "purchase_price"));
  const QString status = json_read::textOf(item, "status", QStringLiteral("available"));
  t.status = status.toUpper();
  t.statusColour = status == QLatin1String("available") ? colours::emerald500 : colours::amber500;
  t.description = json_read::textOf(item, "description");
  return t;
}

RentalTileText rentalTileText(const RecordSet& rentals, size_t record) {
  RentalTileText t;
  Json status = Json::object();
  if (rentals.value(record, RentalStatus).kind == RecordSet::Kind::String) {
    status["status"] = asJson(rentals, record, RentalStatus);
  }
  const RentalBadge badge = rentalBadge(status);
  t.badge = badge.text;
  t.badgeColour = badge.colour;
  t.number = rentals.text(record, RentalNumber);
  t.total = rupees(rentals.amount(record, RentalTotal));
  t.customer = rentals.text(record, RentalCustomer, QStringLiteral("Walk-in"));
  t.line = rentals.text(record, RentalQuantity, QStringLiteral("-")) + QStringLiteral("x · ") +
           rentals.text(record, RentalDays, QStringLiteral("-")) + QStringLiteral(" days · ") +
           dateText(asJson(rentals, record, RentalStart), QStringLiteral("-"));
  if (badge.text != QLatin1String("OPEN") && !rentals.isNull(record, RentalReturn)) {
    t.returned = QStringLiteral("→ ") + dateText(asJson(rentals, record, RentalReturn), QStringLiteral("-"));
  }
  return t;
}

PurchaseTileText purchaseTileText(const RecordSet& purchases, size_t record) {
  PurchaseTileText t;
  t.number = purchases.text(record, PurchaseNumber);
  t.total = rupees(purchases.amount(record, PurchaseTotal));
  t.line = QStringLiteral("+") + purchases.text(record, PurchaseQuantity, QStringLiteral("-")) + QStringLiteral(" qty · ") +
           rupees(purchases.amount(record, PurchaseUnitPrice)) + QStringLiteral("/unit");
  t.date = dateText(asJson(purchases, record, PurchaseDate), QStringLiteral("-"));
  return t;
}

QString itemCardSaid(const ItemCardText& t) { return joined({t.name, t.rate, t.cost, t.status, t.description}); }

QString rentalTileSaid(const RentalTileText& t) {
  return joined({t.badge, t.number, t.total, t.customer, t.line, t.returned});
}

QString purchaseTileSaid(const PurchaseTileText& t) { return joined({t.number, t.total, t.line, t.date}); }

}  // namespace item_history

ItemHistoryModel::ItemHistoryModel(QObject* parent)
    : QAbstractListModel(parent), rentals_(record_set::none()), purchases_(record_set::none()) {}

void ItemHistoryModel::setHistory(Json item, Records rentals, Records purchases) {
  beginResetModel();
  loaded_ = true;
  ++generation_;
  item_ = std::move(item);
  rentals_ = rentals ? std::move(rentals) : record_set::none();
  purchases_ = purchases ? std::move(purchases) : record_set::none();
  endResetModel();
}

void ItemHistoryModel::clear() {
  beginResetModel();
  loaded_ = false;
  ++generation_;
  item_ = Json();
  rentals_ = record_set::none();
  purchases_ = record_set::none();
  endResetModel();
}

int ItemHistoryModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !loaded_) return 0;
  return purchasesTitleRow() + 1 + int(std::max<size_t>(1, purchases_->size()));
}

ItemHistoryModel::Row ItemHistoryModel::kindOf(int row) const {
  if (row <= 0) return Row::Item;
  if (row == 1) return Row::RentalsTitle;
  if (row < purchasesTitleRow()) return rentals_->empty() ? Row::NoRentals : Row::Rental;
  if (row == purchasesTitleRow()) return Row::PurchasesTitle;
  return purchases_->empty() ? Row::NoPurchases : Row::Purchase;
}

size_t ItemHistoryModel::entryOf(int row) const {
  switch (kindOf(row)) {
    case Row::Rental: return size_t(row - 2);
    case Row::Purchase: return size_t(row - purchasesTitleRow() - 1);
    default: return 0;
  }
}

bool ItemHistoryModel::endsSection(int row) const {
  return row == 0 || row == purchasesTitleRow() - 1 || row == rowCount() - 1;
}

QVariant ItemHistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const int row = index.row();
  const Row kind = kindOf(row);
  if (role == KindRole) return int(kind);
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
  using namespace item_history;
  switch (kind) {
    case Row::Item: return itemCardSaid(itemCardText(item_));
    case Row::RentalsTitle: return QStringLiteral("RENTALS (%1)").arg(rentals_->size());
    case Row::Rental: return rentalTileSaid(rentalTileText(*rentals_, entryOf(row)));
    case Row::NoRentals: return QStringLiteral("No rentals yet");
    case Row::PurchasesTitle: return QStringLiteral("PURCHASES (%1)").arg(purchases_->size());
    case Row::Purchase: return purchaseTileSaid(purchaseTileText(*purchases_, entryOf(row)));
    case Row::NoPurchases: return QStringLiteral("No purchase records");
  }
  return {};
}
