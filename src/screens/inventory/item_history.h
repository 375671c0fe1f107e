#pragma once
// An item's history as its detail page lists it: the item's card, then the rentals that included
// it and the purchases that brought it into stock, each section under its title, all rows of one
// list. The entries are compact records (services/record_set.h) decoded off the window's thread;
// a row's texts are made when it is drawn or read.
#include <QAbstractListModel>
#include <QColor>
#include <QString>

#include "core/json.h"
#include "services/record_set.h"

namespace item_history {

// What the page reads of each rental and each purchase, in the order of rentalFields() and
// purchaseFields().
enum RentalField { RentalId, RentalNumber, RentalStatus, RentalTotal, RentalCustomer, RentalQuantity, RentalDays,
                   RentalStart, RentalReturn };
const RecordFields& rentalFields();
enum PurchaseField { PurchaseNumber, PurchaseTotal, PurchaseQuantity, PurchaseUnitPrice, PurchaseDate };
const RecordFields& purchaseFields();
// The lists of the reply (GET /items/{id}/transactions) that are read as records.
std::vector<record_set::ListMember> lists();

// What the item's card shows.
struct ItemCardText {
  QString name;         // "-" when missing
  QString rate;         // "Rate: Rs 3,000 · Qty: 5"
  QString cost;         // "Cost: Rs 150,000"
  QString status;       // in capitals
  QColor statusColour;  // green for available, amber for any other
  QString description;  // empty: not shown
};
ItemCardText itemCardText(const Json& item);

// What a rental's tile shows.
struct RentalTileText {
  QString badge;  // "OPEN", "RETURNED" or "CANCELLED"
  QColor badgeColour;
  QString number;
  QString total;     // "Rs 9,000"
  QString customer;  // "Walk-in" when missing
  QString line;      // "1x · 3 days · 6 Mar 2024"
  QString returned;  // "→ 8 Mar 2024"; empty for an open rental or one without a return
};
RentalTileText rentalTileText(const RecordSet& rentals, size_t record);

// What a purchase's tile shows.
struct PurchaseTileText {
  QString number;
  QString total;  // "Rs 300,000"
  QString line;   // "+2 qty · Rs 150,000/unit"
  QString date;   // "20 Dec 2023", "-" when missing
};
PurchaseTileText purchaseTileText(const RecordSet& purchases, size_t record);

// What each row says to assistive technology: its texts, joined by ", ".
QString itemCardSaid(const ItemCardText& card);
QString rentalTileSaid(const RentalTileText& tile);
QString purchaseTileSaid(const PurchaseTileText& tile);

}  // namespace item_history

// The rows of an item's history. data() answers what a row says (DisplayRole and
// AccessibleTextRole) and its kind (KindRole).
class ItemHistoryModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum class Row { Item, RentalsTitle, Rental, NoRentals, PurchasesTitle, Purchase, NoPurchases };
  enum Role { KindRole = Qt::UserRole + 1 };

  explicit ItemHistoryModel(QObject* parent = nullptr);

  // The loaded history; no rows until then.
  void setHistory(Json item, Records rentals, Records purchases);
  void clear();

  const Json& item() const { return item_; }
  // Counts the histories set (a painter keeps what it worked out for one of them).
  int generation() const { return generation_; }
  const RecordSet& rentals() const { return *rentals_; }
  const RecordSet& purchases() const { return *purchases_; }

  Row kindOf(int row) const;
  // The index of the rental or purchase a row shows (its place in its list).
  size_t entryOf(int row) const;
  // Whether the row is the last of its section (the section's card ends under it).
  bool endsSection(int row) const;
  // The row of a rental or purchase.
  int rowOfRental(size_t rental) const { return 2 + int(rental); }
  int rowOfPurchase(size_t purchase) const { return purchasesTitleRow() + 1 + int(purchase); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  int purchasesTitleRow() const { return 2 + int(std::max<size_t>(1, rentals_->size())); }
  bool loaded_ = false;
  int generation_ = 0;
  Json item_;
  Records rentals_;
  Records purchases_;
};
