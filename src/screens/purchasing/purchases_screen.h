#pragma once
// The shop's purchases from suppliers: three totals (Spent, Paid, Balance) over one painted card
// per purchase in the server's order (ui/record_list.h), a delete button on each card, and a
// floating "New Purchase" button that opens the purchase form.
//
// Parts, by objectName: "purchasesLoading", "purchasesError", "purchasesContent",
// "summarySpent", "summaryPaid", "summaryBalance" (the figures), "purchasesList" (the cards; each
// row says what its card says and offers the action "Delete Purchase <number>"),
// "purchasesEmpty" (over the list while it has no rows); "newPurchaseButton".
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "services/record_set.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QStackedWidget;
namespace ui {
class RecordListModel;
class RecordListView;
}

class PurchasesScreen : public QWidget {
  Q_OBJECT
public:
  // The one action of a card.
  static constexpr int kDeleteAction = 0;

  explicit PurchasesScreen(QWidget* parent = nullptr);

  const Records& purchases() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  ui::RecordListView* listView() const { return list_; }
  ui::RecordListModel* listModel() const { return model_; }
  QCoro::Task<> load();

Q_SIGNALS:
  // After each load has ended (also when it failed), while the page is shown.
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void redraw();
  QCoro::Task<> deletePurchase(QString number, std::optional<long long> id);
  QCoro::Task<> openForm();
  void placeNewButton();

  ui::LoadState<Records> state_;
  QAbstractButton* back_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* spent_ = nullptr;
  QLabel* paid_ = nullptr;
  QLabel* balance_ = nullptr;
  ui::RecordListView* list_ = nullptr;
  ui::RecordListModel* model_ = nullptr;
  QPushButton* newButton_ = nullptr;
};
