#pragma once
// The item catalogue ("Assets"): three stock figures, a search field and four status chips over
// a grid of painted item cards (a ui::ListPage over the items' compact records). A card opens the
// item's detail (a click, or Enter on the current card); its actions edit and delete the item. A
// floating "New Asset" button opens the empty item form.
//
// Parts, by objectName: "itemsRefresh" (top bar), "statTotalStock", "statOnRent", "statStockValue"
// (the value of each box), "itemSearch", "chip_all", "chip_available", "chip_rented", "chip_out",
// "itemsList" (the cards; each row says what its card says and offers "Edit <name>" and
// "Delete <name>"), "itemsLoading", "itemsError", "itemsEmpty" with "itemsEmptyText" (over the
// list while no card is shown), "newItemButton".
#include <QList>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/inventory/inventory_logic.h"
#include "ui/list_page.h"

class QLabel;
class QPushButton;
namespace ui {
class ChoiceGroup;
class EmptyView;
}

class ItemsScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them.
  static constexpr int kEditAction = 0;
  static constexpr int kDeleteAction = 1;

  explicit ItemsScreen(const QString& initialFilter = QStringLiteral("all"), QWidget* parent = nullptr);

  QString statusFilter() const { return statusFilter_; }

  // What one pass prepares off the window's thread besides the items: the stock figures and the
  // chips' numbers.
  struct Figures {
    inventory_logic::ItemStats stats;
    inventory_logic::ItemCounts counts;
  };

protected:
  void showSummary(const RecordSet& items, int shown) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // A load: the items and the rentals as the server holds them now (shown at once), then, online,
  // the sync pass and both again (the rentals only when the server may hold newer ones).
  QCoro::Task<Records> readBothPasses(Meanwhile meanwhile);
  QWidget* buildStatsBar();
  QWidget* buildFilterBar();
  QWidget* buildEmptyView();
  // The three figures and the chips' numbers of the last load.
  void showFigures();

  QCoro::Task<> openItemDetail(Json item);
  QCoro::Task<> handleDelete(Json item);

  QString statusFilter_;
  bool opened_ = false;  // the first load has begun
  Figures figures_;

  QLabel* statTotal_ = nullptr;
  QLabel* statOnRent_ = nullptr;
  QLabel* statValue_ = nullptr;
  QString searchText_;
  QList<QPushButton*> chips_;
  ui::ChoiceGroup* filters_ = nullptr;
  ui::EmptyView* empty_ = nullptr;
};
