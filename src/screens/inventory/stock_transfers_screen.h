#pragma once
// Stock moved between locations: the number of transfers and units moved over one painted card
// per transfer in the server's order (a ui::ListPage), the form page to record a transfer
// (stock_transfer_form_screen.h), and deletion after a confirmation. The list is shown inside the
// dashboard frame; the form is pushed over it.
//
// Parts, by objectName: list "transfersLoading", "transfersError", "transfersContent",
// "transfersSummaryBar" with "transfersSummary", "transfersList" (the cards; each row says what
// its card says and offers "Delete transfer of <item>, <day>"), "transfersEmpty" (over the list
// while it has no rows); "newTransferButton"; the confirmation "deleteTransfer".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QLabel;

class StockTransfersScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The one action of a card.
  static constexpr int kDeleteAction = 0;

  explicit StockTransfersScreen(QWidget* parent = nullptr);
  const Records& transfers() const { return records(); }
  // The sum of the quantities of all transfers, each cut to its whole part.
  long long totalQty() const;

protected:
  void showSummary(const RecordSet& transfers, int shown) override;

private:
  QCoro::Task<> deleteTransfer(std::optional<long long> id);

  QLabel* summary_ = nullptr;
};
