#pragma once
// What the shop spends on keeping its items in working order: the total of all costs over one
// painted card per entry in the server's order (a ui::ListPage), a form page to add or edit an
// entry, and deletion after a confirmation. The list is shown inside the dashboard frame; the
// form is pushed over it.
//
// Parts, by objectName: list "maintenanceLoading", "maintenanceError", "maintenanceContent",
// "maintenanceBanner" with "maintenanceTotal", "maintenanceList" (the cards; each row says what
// its card says and offers "Edit <item>, <day>" and "Delete <item>, <day>"), "maintenanceEmpty"
// (over the list while it has no rows); "newLogButton"; the confirmation "deleteLog". Form
// "logFormTitle", "logFormLoading", "logItemField", "logDateBox", "logCostField", "logNotesField",
// "logSave".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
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
class AppBar;
class Spinner;
}

class MaintenanceLogsScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card.
  static constexpr int kEditAction = 0;
  static constexpr int kDeleteAction = 1;

  explicit MaintenanceLogsScreen(QWidget* parent = nullptr);
  const Records& logs() const { return records(); }
  double totalCost() const;

protected:
  void showSummary(const RecordSet& logs, int shown) override;

private:
  void openLogForm(std::optional<Json> existing);
  QCoro::Task<> deleteLog(std::optional<long long> id);

  QLabel* total_ = nullptr;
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
