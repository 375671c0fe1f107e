#pragma once
// The page that records a new loader income or edits one, with a live summary of the income,
// the expenses and the net beside the fields.
//
// Parts, by objectName: "LoaderIncomeFormScreen", "loaderFormTitle", "loaderFormCancel",
// "loaderFormSave", the date box "loaderDate", the fields "loaderTotalIncome",
// "loaderVehicleNumber", "loaderVehicleType", "loaderRouteFrom", "loaderRouteTo",
// "loaderChallanNumber", "loaderTrips", "loaderDriverName", "loaderDriverPhone", "loaderFuel",
// "loaderDriverExpense", "loaderChallanExpense", "loaderRepairExpense", "loaderNotes", the
// switch "loaderPartnerSharing", and the summary labels "summaryIncome", "summaryExpenses",
// "summaryNet" (in the box "summaryNetBox").
#include <QDate>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SettingsToggle;

class LoaderIncomeFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit LoaderIncomeFormScreen(std::optional<Json> existing = std::nullopt, QWidget* parent = nullptr);

  bool isEdit() const { return existing_.has_value(); }
  QDate chosenDate() const { return date_; }
  // Checks, sends and closes with true once the server has the entry.
  QCoro::Task<> save();
  QCoro::Task<> pickDate();

Q_SIGNALS:
  void saveFinished();

private:
  QLineEdit* textField(const QString& name, const QString& hint);
  QLineEdit* moneyField(const QString& name, const QColor& colour);
  QWidget* labelled(const QString& label, QWidget* field);
  QWidget* moneyBox(QLineEdit* field, const QColor& colour);
  QWidget* buildSummary();
  void updateSummary();
  void updateDateText();
  void setSaving(bool on);

  std::optional<Json> existing_;
  QDate date_;
  bool saving_ = false;
  QLineEdit *totalIncome_, *vehicleNumber_, *vehicleType_, *routeFrom_, *routeTo_, *challanNumber_, *trips_,
      *driverName_, *driverPhone_, *fuel_, *driverExpense_, *challanExpense_, *repairExpense_;
  QPlainTextEdit* notes_ = nullptr;
  SettingsToggle* sharing_ = nullptr;
  QPushButton* dateBox_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* summaryIncome_ = nullptr;
  QLabel* summaryExpenses_ = nullptr;
  QLabel* summaryNet_ = nullptr;
  QWidget* netBox_ = nullptr;
  QLabel* netIcon_ = nullptr;
};

// Pushes the form for `existing` (a copy of an entry) or a new entry; answers true after a save,
// false after "Cancel" or the back arrow.
QCoro::Task<bool> showLoaderIncomeForm(QWidget* context, std::optional<Json> existing);
