#pragma once
// Stock moved between locations: a list with the number of transfers and units moved, a form page
// to record a transfer, and deletion after a confirmation. The list is shown inside the dashboard
// frame; the form is pushed over it.
//
// Parts, by objectName: list "transfersLoading", "transfersError", "transfersList",
// "transfersSummary", "transfersEmpty", "transferCard" (one per transfer) with "transferItem",
// "transferFrom", "transferTo", "transferDate", "transferQuantity", "transferNote",
// "transferDelete"; "newTransferButton"; the confirmation "deleteTransfer". Form
// "transferFormLoading", "transferFormFailed" with "transferFormRetry", "transferFormFields",
// "transferItemField", "transferFromField", "transferToField", "transferQuantityField",
// "transferDateBox", "transferNoteField", "transferSave".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
namespace inventory_ui {
class DateBox;
}
namespace ui {
class Spinner;
}

class StockTransfersScreen : public QWidget {
  Q_OBJECT
public:
  explicit StockTransfersScreen(QWidget* parent = nullptr);
  const Json& transfers() const { return transfers_; }
  QCoro::Task<> load();
  // The sum of the quantities of all transfers, each cut to its whole part.
  long long totalQty() const;

Q_SIGNALS:
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void build();
  void redraw();
  QWidget* transferCard(const Json& transfer);
  QCoro::Task<> openForm();
  QCoro::Task<> deleteTransfer(Json transfer);

  Json transfers_ = Json::array();
  bool loading_ = true;
  std::optional<QString> error_;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* listHost_ = nullptr;
  QVBoxLayout* listColumn_ = nullptr;
  QWidget* listContent_ = nullptr;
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
