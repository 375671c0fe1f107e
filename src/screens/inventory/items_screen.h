#pragma once
// The item catalogue ("Assets"): three stock figures, a search field and four status chips over
// a grid of painted item cards. A card opens the item's detail; its buttons edit and delete the
// item. A floating "New Asset" button opens the empty item form.
//
// Parts, by objectName: "itemsRefresh" (top bar), "statTotalStock", "statOnRent", "statStockValue"
// (the value of each box), "itemSearch", "chip_all", "chip_available", "chip_rented", "chip_out",
// "itemsList" (the QListView), "itemsLoading", "itemsError", "itemsEmpty" with "itemsEmptyText",
// "newItemButton", and the buttons over the current card: "cardEdit", "cardDelete".
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/list_view.h"
#include "screens/inventory/inventory_logic.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class ItemViewActions;
namespace ui {
class ChoiceGroup;
}

namespace items_ui {
class ItemListModel;
}

class ItemsScreen : public QWidget {
  Q_OBJECT
public:
  explicit ItemsScreen(const QString& initialFilter = QStringLiteral("all"), QWidget* parent = nullptr);
  ~ItemsScreen() override;

  const Json& items() const { return *items_; }
  bool isLoading() const { return loading_; }
  QString statusFilter() const { return statusFilter_; }
  // The records of the shown cards, in order.
  Json shownItems() const;
  QListView* listView() const { return list_; }

  QCoro::Task<> loadItems();

  // What one load prepares off the window's thread: the items, their cards, the chips' numbers
  // and the stock figures.
  struct Prepared {
    std::shared_ptr<const Json> items;
    std::vector<inventory_logic::ItemRow> rows;
    inventory_logic::ItemStats stats;
    inventory_logic::ItemCounts counts;
  };

Q_SIGNALS:
  // After each load has ended (also when it failed), while the screen is shown.
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  QWidget* buildStatsBar();
  QWidget* buildFilterBar();
  // The load; `opening`: the page's first, which may start from the shared rentals list.
  QCoro::Task<> load(bool opening);
  void apply(Prepared prepared);
  // The figures, the chips and the shown cards; refilter(): the shown cards only (a keystroke).
  void redraw();
  void refilter();
  void placeNewButton();
  void placeCardButtons(const QModelIndex& index, const QRect& rect);
  const Json* recordAt(const QModelIndex& index) const;

  QCoro::Task<> openForm(std::optional<Json> item);
  QCoro::Task<> openItemDetail(Json item);
  QCoro::Task<> handleDelete(Json item);

  QString statusFilter_;
  QString searchText_;
  std::shared_ptr<const Json> items_ = std::make_shared<const Json>(Json::array());
  std::vector<inventory_logic::ItemRow> rows_;
  inventory_logic::ItemStats stats_;
  inventory_logic::ItemCounts counts_;
  bool loading_ = true;
  std::optional<QString> error_;

  QAbstractButton* back_ = nullptr;
  QLabel* statTotal_ = nullptr;
  QLabel* statOnRent_ = nullptr;
  QLabel* statValue_ = nullptr;
  QLineEdit* search_ = nullptr;
  QList<QPushButton*> chips_;
  ui::ChoiceGroup* filters_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QWidget* listBox_ = nullptr;
  ui::ListView* list_ = nullptr;
  items_ui::ItemListModel* model_ = nullptr;
  ItemViewActions* cardActions_ = nullptr;
  QAbstractButton* editButton_ = nullptr;
  QAbstractButton* deleteButton_ = nullptr;
  QPushButton* newButton_ = nullptr;
};
