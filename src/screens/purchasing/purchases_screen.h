#pragma once
// The shop's purchases from suppliers: three totals (Spent, Paid, Balance) over one card per
// purchase in the server's order, a delete button on each card, and a floating "New Purchase"
// button that opens the purchase form.
//
// Parts, by objectName: "purchasesLoading", "purchasesError", "purchasesScroll", "summarySpent",
// "summaryPaid", "summaryBalance" (the figures), "purchasesEmpty", "purchaseCard" (one per
// purchase, its accessible name is what the card says) holding "purchaseNumber",
// "purchaseStatus", "purchaseParties", "purchaseDate", "purchaseItemCount", "purchaseTotal",
// "purchaseDue" and "purchaseDelete"; "newPurchaseButton".
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class PurchasesScreen : public QWidget {
  Q_OBJECT
public:
  explicit PurchasesScreen(QWidget* parent = nullptr);

  const Json& purchases() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  QCoro::Task<> load();

Q_SIGNALS:
  // After each load has ended (also when it failed), while the page is shown.
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void redraw();
  QWidget* purchaseCard(const Json& purchase);
  QCoro::Task<> deletePurchase(Json purchase);
  QCoro::Task<> openForm();
  void placeNewButton();

  ui::LoadState<Json> state_;
  QAbstractButton* back_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* error_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* spent_ = nullptr;
  QLabel* paid_ = nullptr;
  QLabel* balance_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* cards_ = nullptr;
  QVBoxLayout* cardsLayout_ = nullptr;
  QPushButton* newButton_ = nullptr;
};
