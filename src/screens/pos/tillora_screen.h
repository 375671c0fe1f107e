#pragma once
// The point of sale: staff pick items from a grid of painted cards into a cart and hand the cart
// to the rental form for checkout. The cart lives only as long as the screen; the rental is made
// by the rental form, and the cart empties whenever that form closes. The items are compact
// records shown through the list page's model (a ui::ListPage); the cart beside them is widgets.
//
// Parts, by objectName: "TilloraScreen", "posLoading", "posError", "posSearch", "posCategory" (a
// QComboBox whose entries carry the category as data, "All" for "All Categories"), "posCount",
// "posClear", "posGrid" (the grid of cards, a ui::RecordListView: DisplayRole reads a card; each
// card offers the actions "Remove one <name>" and "Add one <name>", and a click on the card, Enter
// or Space adds one as "Add one" does), "posEmpty"; the cart: "cartCount", "cartClear",
// "cartEmpty", "cartLine" (one widget per line, with "cartLineName", "cartLineDetail",
// "cartLineAmount", "cartLineRemove"), "cartSubtotal", "cartGrandTotal", "checkoutButton",
// "checkoutHint".
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/screen_factory.h"
#include "ui/list_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pos_ui {

// The fields of an item the point of sale reads, in the order of itemFields().
enum ItemField { Id, Name, CategoryName, CategoryText, DailyRate, RateAmount, Quantity, Code, Sku };
const RecordFields& itemFields();

// The category text of an item: its `category` object's `name`, else its `category_name`, else
// empty.
QString categoryOf(const RecordSet& items, size_t item);
// The rate the card shows and the cart charges: `daily_rate`, else `rate_amount`, else 0.
double rateOf(const RecordSet& items, size_t item);
// The stock: `quantity` truncated to a whole number; 0 when missing or unreadable.
long long stockOf(const RecordSet& items, size_t item);
// "All" followed by the category texts of the items, in first-seen order, without repeats.
QStringList categories(const RecordSet& items);
// Whether the category ("All": any) and the search text (lower-cased: in the `name`, or in the
// `code`, else the `sku`) keep the item.
bool keeps(const RecordSet& items, size_t item, const QString& category, const QString& lowerSearch);

// The same of a JSON item or list.
QString categoryOf(const Json& item);
double rateOf(const Json& item);
long long stockOf(const Json& item);
QStringList categories(const Json& items);
// The positions of the items that the category ("All": any) and the search text keep.
std::vector<int> filterItems(const Json& items, const QString& category, const QString& searchText);

// "Rs " and the amount rounded to a whole number, without separators ("Rs 12500").
QString money(double amount);

struct CartLine {
  long long id = 0;
  Json item;
  long long qty = 0;
  double rate = 0;
};

}  // namespace pos_ui

class TilloraScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them.
  static constexpr int kRemoveOne = 0;
  static constexpr int kAddOne = 1;

  explicit TilloraScreen(QWidget* parent = nullptr);
  ~TilloraScreen() override;
  // F2 (the program's keyboard shortcuts): checkout, as the checkout button does.
  Q_INVOKABLE void checkout();

  // What checkout opens; the page factory's rental form unless a test replaces it.
  using RentalFormFactory = std::function<QWidget*(const screens::AddRentalScreenArgs&)>;
  static void setRentalFormFactory(RentalFormFactory factory);

  // What the screen holds (tests): the items loaded, and those the filter shows, in order.
  Json items() const;
  Json filteredItems() const;
  const std::vector<pos_ui::CartLine>& cart() const { return cart_; }
  long long quantityInCart(long long itemId) const;
  double subtotal() const;
  ui::RecordListView* grid() const { return listView(); }

  // One more unit of the item (a new line at the item's rate, or one more on its line). No stock
  // check: the card's controls decide.
  void addToCart(const Json& item);
  // One unit less; the line goes at one unit.
  void decrementQty(long long itemId);
  void removeLine(long long itemId);
  void clearCart();
  // The cart lines with a quantity, as the rental form takes them: {item, qty, rate}.
  Json posItems() const;
  // Opens the rental form with the cart; empties the cart when the form closes.
  QCoro::Task<> proceedToCheckout();

protected:
  void showSummary(const RecordSet& items, int shown) override;

private:
  QWidget* buildToolbar();
  QWidget* buildCart();
  QCoro::Task<Records> readItems(Meanwhile meanwhile);
  // A tap on a card, or its "Add one": one more unit while the cart holds less than the stock.
  void addOne(const RecordSet& items, size_t item);
  void applyFilter();
  void redrawCart();

  QString searchText_;
  QString selectedCategory_ = QStringLiteral("All");
  std::vector<pos_ui::CartLine> cart_;

  QLineEdit* search_ = nullptr;
  QComboBox* category_ = nullptr;
  QStringList shownCategories_;
  QLabel* count_ = nullptr;
  QPushButton* clearFilter_ = nullptr;

  QLabel* cartCount_ = nullptr;
  QPushButton* cartClear_ = nullptr;
  QWidget* cartEmpty_ = nullptr;
  QWidget* cartLines_ = nullptr;
  QVBoxLayout* cartLinesLayout_ = nullptr;
  QWidget* cartScroll_ = nullptr;
  QLabel* subtotal_ = nullptr;
  QLabel* grandTotal_ = nullptr;
  QPushButton* checkout_ = nullptr;
};
