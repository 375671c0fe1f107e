#pragma once
// Stock moved between locations: the number of transfers and units moved over one painted card
// per transfer in the server's order (a ui::ListPage), a form page to record a transfer, and
// deletion after a confirmation. The list is shown inside the dashboard frame; the form is pushed
// over it.
//
// Parts, by objectName: list "transfersLoading", "transfersError", "transfersContent",
// "transfersSummaryBar" with "transfersSummary", "transfersList" (the cards; each row says what
// its card says and offers "Delete transfer of <item>, <day>"), "transfersEmpty" (over the list
// while it has no rows); "newTransferButton"; the confirmation "deleteTransfer". Form
// "transferFormLoading", "transferFormFailed" with "transferFormRetry", "transferFormFields",
// "transferItemField", "transferFromField", "transferToField", "transferQuantityField",
// "transferDateBox", "transferNoteField", "transferSave".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
namespace inventory_ui {
class DateBox;
}
namespace ui {
class Spinner;
}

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

class StockTransferFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit StockTransferFormScreen(QWidget* parent = nullptr);
  QCoro::Task<> loadRefs();
  QCoro::Task<> save();

Q_SIGNALS:
  void refsLoaded();
  void saveFinished();

private:
  void fillChoices();
  void updateBusy();

  // The items and locations offered (id and name).
  Records items_ = record_set::none();
  Records locations_ = record_set::none();
  bool loading_ = true;
  bool failed_ = false;
  bool saving_ = false;
  QStackedWidget* body_ = nullptr;
  QLabel* failedText_ = nullptr;
  QComboBox* item_ = nullptr;
  QComboBox* from_ = nullptr;
  QComboBox* to_ = nullptr;
  QLineEdit* quantity_ = nullptr;
  inventory_ui::DateBox* date_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
};
