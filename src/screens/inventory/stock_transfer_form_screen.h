#pragma once
// The form page to record a stock transfer, pushed over the transfers list: the item, the source
// and target locations, the quantity, the day and a note. It reads the items and the locations
// when it opens; when they cannot be read it says so, with "Retry".
//
// Parts, by objectName: "transferFormLoading", "transferFormFailed" with "transferFormFailedText"
// and "transferFormRetry", "transferFormFields" with "transferFormContent", "transferItemField",
// "transferFromField", "transferToField", "transferQuantityField", "transferDateBox",
// "transferNoteField", "transferSave".
#include <qcoro/qcorotask.h>

#include "screens/inventory/inventory_form_shell.h"
#include "services/record_set.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
namespace inventory_ui {
class DateBox;
}

class StockTransferFormScreen : public inventory_ui::FormShell {
  Q_OBJECT
public:
  explicit StockTransferFormScreen(QWidget* parent = nullptr);
  QCoro::Task<> loadRefs() override;
  QCoro::Task<> save() override;

private:
  void fillChoices();

  // The items and locations offered (id and name).
  Records items_ = record_set::none();
  Records locations_ = record_set::none();
  QComboBox* item_ = nullptr;
  QComboBox* from_ = nullptr;
  QComboBox* to_ = nullptr;
  QLineEdit* quantity_ = nullptr;
  inventory_ui::DateBox* date_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
};
