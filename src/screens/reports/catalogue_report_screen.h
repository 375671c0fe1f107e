#pragma once
// One page for the three catalogue reports, configured by its kind: revenue by category
// ("CategoryReportScreen"), revenue by item ("ItemReportScreen") and the stock summary
// ("StockSummaryReportScreen", each the page's objectName). A list page (ui/list_page.h).
//
// Parts, by objectName: "catalogueLoading", "catalogueError" (an error view with "Retry"),
// "catalogueContent", "catalogueTotalMoney", "catalogueTotalQty" (the two summary values),
// "catalogueHeading", "catalogueEmpty", "catalogueList" (painted entries; DisplayRole reads one).
#include <qcoro/qcorotask.h>

#include "screens/reports/catalogue_report_logic.h"
#include "ui/list_page.h"

class QLabel;

class CatalogueReportScreen : public ui::ListPage {
  Q_OBJECT
public:
  explicit CatalogueReportScreen(catalogue_report::Kind kind, QWidget* parent = nullptr);
  ~CatalogueReportScreen() override;

  catalogue_report::Kind kind() const { return kind_; }
  // The row of a shown entry (record i of records() is rows[i]); null for none.
  const catalogue_report::Row* rowOf(size_t record) const;

protected:
  void showSummary(const RecordSet& entries, int shown) override;

private:
  QCoro::Task<Records> fetchReport();

  catalogue_report::Kind kind_;
  catalogue_report::View view_;  // the loaded report: figures and rows, in the order shown
  QWidget* summary_ = nullptr;
  QLabel* heading_ = nullptr;
  QWidget* stockHeader_ = nullptr;
};
