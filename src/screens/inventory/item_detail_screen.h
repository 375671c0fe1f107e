#pragma once
// One item with its history: the item's figures, every rental that included it (a tile opens the
// rental's detail) and every purchase that brought it into stock, painted rows of one list
// (screens/inventory/item_history.h, ui/record_list.h). The edit action opens the item form.
//
// Parts, by objectName: "itemDetailTitle", "itemDetailEdit", "itemDetailLoading",
// "itemDetailError", "itemDetailContent" (the list: the item's card, "RENTALS (n)", a row per
// rental or "No rentals yet", "PURCHASES (n)", a row per purchase or "No purchase records"; each
// row says what it shows, and a rental's row offers the action that opens it, "Open Rental
// <number>", also run by Enter and a click on its tile).
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class ItemHistoryModel;
class QLabel;
class QStackedWidget;
namespace ui {
class AppBar;
class RecordListView;
}

class ItemDetailScreen : public QWidget {
  Q_OBJECT
public:
  // The action of a rental's row.
  static constexpr int kOpenRental = 1;

  explicit ItemDetailScreen(long long id, QWidget* parent = nullptr);

  long long itemId() const { return id_; }
  const Json& item() const { return item_; }
  ui::RecordListView* listView() const { return list_; }
  ItemHistoryModel* historyModel() const { return model_; }
  QCoro::Task<> load();

Q_SIGNALS:
  void loadFinished();

private:
  void build();
  void redraw();
  QCoro::Task<> openRental(long long rentalId);
  QCoro::Task<> openEdit();

  long long id_;
  Json item_;  // null until the first load succeeded
  bool loading_ = true;
  std::optional<QString> error_;

  ui::AppBar* bar_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  ItemHistoryModel* model_ = nullptr;
  ui::RecordListView* list_ = nullptr;
};
