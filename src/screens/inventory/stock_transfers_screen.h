#pragma once
// Stock moved between locations: the number of transfers and units moved over one painted card
// per transfer in the server's order (ui/record_list.h), a form page to record a transfer, and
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
#include "ui/screen_helpers.h"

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
class RecordListModel;
class RecordListView;
class Spinner;
}

class StockTransfersScreen : public QWidget {
  Q_OBJECT
public:
  // The one action of a card.
  static constexpr int kDeleteAction = 0;

  explicit StockTransfersScreen(QWidget* parent = nullptr);
  const Records& transfers() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  ui::RecordListView* listView() const { return list_; }
  ui::RecordListModel* listModel() const { return model_; }
  QCoro::Task<> load();
  // The sum of the quantities of all transfers, each cut to its whole part.
  long long totalQty() const;

Q_SIGNALS:
  // After each load has ended (also when it failed), while the page is shown.
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void build();
  void redraw();
  QCoro::Task<> openForm();
  QCoro::Task<> deleteTransfer(std::optional<long long> id);

  ui::LoadState<Records> state_;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QLabel* summary_ = nullptr;
  ui::RecordListView* list_ = nullptr;
  ui::RecordListModel* model_ = nullptr;
  QPushButton* newButton_ = nullptr;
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

  Json items_ = Json::array();
  Json locations_ = Json::array();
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
