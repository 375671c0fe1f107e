#pragma once
// One item with its history: the item's figures, every rental that included it (a tile opens the
// rental's detail) and every purchase that brought it into stock. The edit action opens the item
// form.
//
// Parts, by objectName: "itemDetailTitle", "itemDetailEdit", "itemDetailLoading",
// "itemDetailError", "itemDetailContent", "itemCardName", "itemCardRate", "itemCardCost",
// "itemCardStatus", "itemCardDescription", "rentalsTitle", "purchasesTitle", "rentalTile" (one per
// rental, a button) with "rentalBadge", "rentalNumber", "rentalTotal", "rentalCustomer",
// "rentalLine", "rentalReturn"; "purchaseTile" with "purchaseNumber", "purchaseTotal",
// "purchaseLine", "purchaseDate"; "noRentals", "noPurchases".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
namespace ui {
class AppBar;
}

class ItemDetailScreen : public QWidget {
  Q_OBJECT
public:
  explicit ItemDetailScreen(long long id, QWidget* parent = nullptr);

  long long itemId() const { return id_; }
  const Json& item() const { return item_; }
  QCoro::Task<> load();

Q_SIGNALS:
  void loadFinished();

private:
  void build();
  void redraw();
  QWidget* buildItemCard();
  QWidget* buildRentalTile(const Json& entry);
  QWidget* buildPurchaseTile(const Json& entry);
  QCoro::Task<> openRental(long long rentalId);
  QCoro::Task<> openEdit();

  long long id_;
  Json item_;  // null until the first load succeeded
  Json rentals_ = Json::array();
  Json purchases_ = Json::array();
  bool loading_ = true;
  std::optional<QString> error_;

  ui::AppBar* bar_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* contentHost_ = nullptr;
  QVBoxLayout* contentColumn_ = nullptr;
  QWidget* content_ = nullptr;
};
