#pragma once
// The shop's purchases from suppliers: three totals (Spent, Paid, Balance) over one painted card
// per purchase in the server's order (a ui::ListPage), a delete button on each card, and a
// floating "New Purchase" button that opens the purchase form.
//
// Parts, by objectName: "purchasesLoading", "purchasesError", "purchasesContent",
// "summarySpent", "summaryPaid", "summaryBalance" (the figures), "purchasesList" (the cards; each
// row says what its card says and offers the action "Delete Purchase <number>"),
// "purchasesEmpty" (over the list while it has no rows); "newPurchaseButton".
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "screens/purchasing/purchasing_logic.h"
#include "ui/list_page.h"

class QLabel;

class PurchasesScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The one action of a card.
  static constexpr int kDeleteAction = 0;

  explicit PurchasesScreen(QWidget* parent = nullptr);

  const Records& purchases() const { return records(); }

protected:
  void showSummary(const RecordSet& purchases, int shown) override;

private:
  QCoro::Task<> deletePurchase(QString number, std::optional<long long> id);
  // The purchases as the server holds them, with their sums worked out on a worker.
  QCoro::Task<Records> fetchWithSums();

  QLabel* spent_ = nullptr;
  QLabel* paid_ = nullptr;
  QLabel* balance_ = nullptr;
  // The sums of the last fetched set, for as long as that set lives.
  std::weak_ptr<const RecordSet> sumsOf_;
  purchasing::PurchaseSums sums_;
};
