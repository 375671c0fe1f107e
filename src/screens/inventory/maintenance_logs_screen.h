#pragma once
// What the shop spends on keeping its items in working order: a list of entries under the total
// of all costs, a form page to add or edit an entry, and deletion after a confirmation. The list
// is shown inside the dashboard frame; the form is pushed over it.
//
// Parts, by objectName: list "maintenanceLoading", "maintenanceError", "maintenanceList",
// "maintenanceTotal", "maintenanceEmpty", "maintenanceCard" (one per entry) with
// "maintenanceItem", "maintenanceDate", "maintenanceCost", "maintenanceNotes", "maintenanceEdit",
// "maintenanceDelete"; "newLogButton"; the confirmation "deleteLog". Form "logFormTitle",
// "logFormLoading", "logItemField", "logDateBox", "logCostField", "logNotesField", "logSave".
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
class AppBar;
class Spinner;
}

class MaintenanceLogsScreen : public QWidget {
  Q_OBJECT
public:
  explicit MaintenanceLogsScreen(QWidget* parent = nullptr);
  const Json& logs() const { return logs_; }
  double totalCost() const;
  QCoro::Task<> load();

Q_SIGNALS:
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void build();
  void redraw();
  QWidget* logCard(const Json& log);
  QCoro::Task<> openForm(std::optional<Json> existing);
  QCoro::Task<> deleteLog(Json log);

  Json logs_ = Json::array();
  bool loading_ = true;
  std::optional<QString> error_;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* listHost_ = nullptr;
  QVBoxLayout* listColumn_ = nullptr;
  QWidget* listContent_ = nullptr;
  QPushButton* newButton_ = nullptr;
};

class MaintenanceLogFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit MaintenanceLogFormScreen(std::optional<Json> existing = std::nullopt, QWidget* parent = nullptr);
  QCoro::Task<> loadRefs();
  QCoro::Task<> save();

Q_SIGNALS:
  void refsLoaded();
  void saveFinished();

private:
  void updateBusy();

  std::optional<Json> existing_;
  std::optional<long long> chosenItem_;
  bool loading_ = true;
  bool saving_ = false;
  ui::AppBar* bar_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QComboBox* item_ = nullptr;
  inventory_ui::DateBox* date_ = nullptr;
  QLineEdit* cost_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
};
