#pragma once
// The point of sale: staff pick items from a grid of painted cards into a cart and hand the cart
// to the rental form for checkout. The cart lives only as long as the screen; the rental is made
// by the rental form, and the cart empties whenever that form closes.
//
// Parts, by objectName: "posLoading", "posError", "posSearch", "posCategory" (a QComboBox whose
// entries carry the category as data, "All" for "All Categories"), "posCount", "posClear",
// "posGrid" (the QListView of cards), "posEmpty", the buttons over the current card "posMinus"
// and "posPlus"; the cart: "cartCount", "cartClear", "cartEmpty", "cartLine" (one widget per line,
// with "cartLineName", "cartLineDetail", "cartLineAmount", "cartLineRemove"), "cartSubtotal",
// "cartGrandTotal", "checkoutButton", "checkoutHint".
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/screen_factory.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ItemViewActions;

namespace pos_ui {

// The category text of an item: its `category` object's `name`, else its `category_name`, else
// empty.
QString categoryOf(const Json& item);
// The rate the card shows and the cart charges: `daily_rate`, else `rate_amount`, else 0.
double rateOf(const Json& item);
// The stock: `quantity` truncated to a whole number; 0 when missing or unreadable.
long long stockOf(const Json& item);
// "Rs " and the amount rounded to a whole number, without separators ("Rs 12500").
QString money(double amount);
// "All" followed by the category texts of the items, in first-seen order, without repeats.
QStringList categories(const Json& items);
// The positions of the items that the category ("All": any) and the search text keep.
std::vector<int> filterItems(const Json& items, const QString& category, const QString& searchText);

struct CartLine {
  long long id = 0;
  Json item;
  long long qty = 0;
  double rate = 0;
};

class ItemGridModel;

}  // namespace pos_ui

class TilloraScreen : public QWidget {
  Q_OBJECT
public:
  explicit TilloraScreen(QWidget* parent = nullptr);
  ~TilloraScreen() override;
  // F2 (the program's keyboard shortcuts): checkout, as the checkout button does.
  Q_INVOKABLE void checkout();

  // What checkout opens; the page factory's rental form unless a test replaces it.
  using RentalFormFactory = std::function<QWidget*(const screens::AddRentalScreenArgs&)>;
  static void setRentalFormFactory(RentalFormFactory factory);

  // What the screen holds (tests).
  const Json& items() const { return state_.data; }
  Json filteredItems() const;
  bool isLoading() const { return state_.loading; }
  const std::vector<pos_ui::CartLine>& cart() const { return cart_; }
  long long quantityInCart(long long itemId) const;
  double subtotal() const;
  QListView* grid() const { return grid_; }

  // One more unit of the item (a new line at the item's rate, or one more on its line). No stock
  // check: the card's controls decide.
  void addToCart(const Json& item);
  // A tap on a card: one more unit while the cart holds less than the stock.
  void tapCard(const Json& item);
  // One unit less; the line goes at one unit.
  void decrementQty(long long itemId);
  void removeLine(long long itemId);
  void clearCart();
  // The cart lines with a quantity, as the rental form takes them: {item, qty, rate}.
  Json posItems() const;
  // Opens the rental form with the cart; empties the cart when the form closes.
  QCoro::Task<> proceedToCheckout();

  QCoro::Task<> loadItems();

Q_SIGNALS:
  // After each load pass has ended (also when it failed), while the screen is shown.
  void loadFinished();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  QWidget* buildToolbar();
  QWidget* buildCart();
  void applyFilter();
  void redraw();
  void redrawCart();
  void refreshCards();
  void placeCardButtons(const QModelIndex& index, const QRect& rect);
  const Json* itemAt(const QModelIndex& index) const;
  void setSearchText(const QString& text);
  void setCategory(const QString& category);

  ui::LoadState<Json> state_;
  std::vector<int> filtered_;
  QString searchText_;
  QString selectedCategory_ = QStringLiteral("All");
  std::vector<pos_ui::CartLine> cart_;

  QStackedWidget* stack_ = nullptr;
  QLabel* error_ = nullptr;
  QLineEdit* search_ = nullptr;
  QComboBox* category_ = nullptr;
  QStringList shownCategories_;
  QLabel* count_ = nullptr;
  QPushButton* clearFilter_ = nullptr;
  QStackedWidget* gridArea_ = nullptr;
  QListView* grid_ = nullptr;
  QWidget* emptyGrid_ = nullptr;
  pos_ui::ItemGridModel* model_ = nullptr;
  ItemViewActions* cardActions_ = nullptr;
  QAbstractButton* minus_ = nullptr;
  QAbstractButton* plus_ = nullptr;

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
