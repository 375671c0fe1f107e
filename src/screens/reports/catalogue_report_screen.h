#pragma once
// One page for the three catalogue reports, configured by its kind: revenue by category
// ("CategoryReportScreen"), revenue by item ("ItemReportScreen") and the stock summary
// ("StockSummaryReportScreen", each the page's objectName).
//
// Parts, by objectName: "catalogueLoading", "catalogueError" (an error view with "Retry"),
// "catalogueContent", "catalogueTotalMoney", "catalogueTotalQty" (the two summary values),
// "catalogueHeading", "catalogueEmpty", "catalogueList" (painted entries; DisplayRole reads one).
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/reports/catalogue_report_logic.h"
#include "ui/screen_helpers.h"

class QLabel;
class QListView;
class QStackedWidget;

namespace catalogue_report {
class EntriesModel;
}
namespace ui {
class ErrorView;
class ListView;
}

class CatalogueReportScreen : public QWidget {
  Q_OBJECT
public:
  explicit CatalogueReportScreen(catalogue_report::Kind kind, QWidget* parent = nullptr);
  ~CatalogueReportScreen() override;

  catalogue_report::Kind kind() const { return kind_; }
  QCoro::Task<> load();

Q_SIGNALS:
  void loadFinished();

private:
  void redraw();

  catalogue_report::Kind kind_;
  ui::LoadState<Json> state_;
  QStackedWidget* body_ = nullptr;
  ui::ErrorView* error_ = nullptr;
  QWidget* summary_ = nullptr;
  QLabel* heading_ = nullptr;
  QWidget* stockHeader_ = nullptr;
  QWidget* empty_ = nullptr;
  ui::ListView* list_ = nullptr;
  catalogue_report::EntriesModel* model_ = nullptr;
};
