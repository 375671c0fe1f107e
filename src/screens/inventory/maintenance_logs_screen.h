#pragma once
// What the shop spends on keeping its items in working order: the total of all costs over one
// painted card per entry in the server's order (a ui::ListPage), the form page to add or edit an
// entry (maintenance_log_form_screen.h), and deletion after a confirmation. The list is shown
// inside the dashboard frame; the form is pushed over it.
//
// Parts, by objectName: list "maintenanceLoading", "maintenanceError", "maintenanceContent",
// "maintenanceBanner" with "maintenanceTotal", "maintenanceList" (the cards; each row says what
// its card says and offers "Edit <item>, <day>" and "Delete <item>, <day>"), "maintenanceEmpty"
// (over the list while it has no rows); "newLogButton"; the confirmation "deleteLog".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/list_page.h"

class QLabel;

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
