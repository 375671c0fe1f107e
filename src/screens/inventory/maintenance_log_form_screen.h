#pragma once
// The form page to add a maintenance entry or edit one, pushed over the maintenance list: the
// item, the day, the cost and notes. It reads the items to offer when it opens; when they cannot
// be read it opens without any, and Save then asks for one.
//
// Parts, by objectName: "logFormTitle", "logFormLoading", "logFormContent", "logItemField",
// "logDateBox", "logCostField", "logNotesField", "logSave".
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/inventory/inventory_form_shell.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
namespace inventory_ui {
class DateBox;
}

class MaintenanceLogFormScreen : public inventory_ui::FormShell {
  Q_OBJECT
public:
  explicit MaintenanceLogFormScreen(std::optional<Json> existing = std::nullopt, QWidget* parent = nullptr);
  QCoro::Task<> loadRefs() override;
  QCoro::Task<> save() override;

private:
  std::optional<Json> existing_;
  std::optional<long long> chosenItem_;
  QComboBox* item_ = nullptr;
  inventory_ui::DateBox* date_ = nullptr;
  QLineEdit* cost_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
};
