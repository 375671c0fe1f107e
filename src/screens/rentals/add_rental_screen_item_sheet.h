#pragma once
// The rental form's item sheet: a bottom sheet that adds one item line or edits one. It offers
// the shop's items with a search, takes the rate per day, the days and the quantity, shows the
// line's total and answers the line on "Add to Rental" / "Update".
//
// Parts, by objectName: "itemSheet", "itemSheetTitle", "itemSheetClose", "itemSearch",
// "itemSearchClear" (an action of the search field), "itemPicker" (the list), "itemPickerEmpty"
// (the text shown when nothing is offered), "itemRate", "itemDays", "itemQty", "itemTotal",
// "itemSubmit".
#include <QAbstractListModel>
#include <QMetaType>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/rentals/add_rental_screen_logic.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace ui {
class Navigator;
}

namespace rental_form {

// What the sheet answers: the picked item and the line's figures.
struct ItemSheetResult {
  long long itemId = 0;
  Json item = Json::object();
  double rate = 0;
  long long days = 1;
  long long qty = 1;
};

// The items the picker offers: the shop's items whose name holds the search text (any case).
class ItemPickerModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { ItemIdRole = Qt::UserRole + 1, NameRole, RateTextRole, StockRole, PickedRole };

  explicit ItemPickerModel(Json items, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void setSearch(const QString& search);
  void setPicked(std::optional<long long> itemId);
  bool hasItems() const { return !rows_.empty() || !all_.empty(); }
  bool isShopEmpty() const { return all_.empty(); }

private:
  struct Row {
    long long id;
    QString name;
    QString rateText;
    long long stock;
  };
  std::vector<Row> all_;
  std::vector<int> rows_;  // indices into all_ shown
  std::optional<long long> picked_;
};

class ItemSheet : public QWidget {
  Q_OBJECT
public:
  // `shopItems`: the form's items; `cart`: the form's lines (to start an edit and as a fallback
  // for the edited line's item); `editItemId`: the line being edited, none for a new line.
  ItemSheet(Json shopItems, Cart cart, std::optional<long long> editItemId, QWidget* parent = nullptr);

  std::optional<long long> selectedItemId() const { return selectedItemId_; }
  double total() const;

private:
  void onItem(long long itemId);
  void submit();
  void refreshTotal();
  void refreshPicker();

  Json shopItems_;
  Cart cart_;
  std::optional<long long> editItemId_;
  std::optional<long long> selectedItemId_;
  ItemPickerModel* model_;
  QLineEdit* search_;
  QListView* picker_;
  QLabel* empty_;
  QLineEdit* rate_;
  QLineEdit* days_;
  QLineEdit* qty_;
  QLabel* total_;
  QPushButton* submit_;
};

// Opens the sheet on the navigator and answers the line, or nothing when the sheet is closed
// by its close button or dismissed.
QCoro::Task<std::optional<ItemSheetResult>> showItemSheet(ui::Navigator& navigator, Json shopItems,
                                                          Cart cart,
                                                          std::optional<long long> editItemId);

}  // namespace rental_form

Q_DECLARE_METATYPE(rental_form::ItemSheetResult)
