#pragma once
// The rentals report: the rentals whose start falls in a range of days, optionally only the open
// or only the returned ones, with four figures and a table whose rows open the rental.
//
// Parts, by objectName: "ReportsScreen", "reportLoading", "reportError" (an error view with
// "Retry"), "reportContent", "reportRangeBox", "reportRangeText", "reportDayCount", the chips
// "reportQuickToday", "reportQuickWeek", "reportQuickMonth", "reportStatusAll",
// "reportStatusOpen", "reportStatusReturned" (checked when highlighted or chosen), the figures
// "reportRentals", "reportItems", "reportAdvance", "reportBilled", "reportPending", the empty view
// "reportEmpty" over the table and the table "reportTable" (painted rows; DisplayRole reads a row).
//
// The rentals are the shared list's (RentalList): the page reads it when it opens (or, online,
// starts from the list another page loaded) and after a sync pass, and re-filters whenever
// another page's load brings a new snapshot.
#include <QDateTime>
#include <QTimeZone>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "screens/reports/rentals_report_logic.h"
#include "services/rental_list.h"
#include "ui/list_page.h"

class QAbstractButton;
class QBoxLayout;
class QLabel;

namespace rentals_report {
// What the report reads: a fresh snapshot of the shared rentals list. The one place that knows
// where the rentals come from.
QCoro::Task<Records> readReportSource();
}  // namespace rentals_report
namespace ui {
class ChoiceGroup;
}

class ReportsScreen : public ui::ListPage {
  Q_OBJECT
public:
  explicit ReportsScreen(QWidget* parent = nullptr);
  ~ReportsScreen() override;

  QCoro::Task<> loadData();
  void setQuickRange(rentals_report::Quick key);
  void setStatusFilter(rentals_report::StatusFilter status);
  void setRange(const rentals_report::Range& range);
  const rentals_report::Range& range() const { return range_; }
  rentals_report::StatusFilter statusFilter() const { return status_; }
  QCoro::Task<> pickDateRange();
  QCoro::Task<> openDetail(int row);

protected:
  // The panel's range, chips and figures, and the table's header while it has rows.
  void showSummary(const RecordSet& rentals, int shown) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QWidget* buildFilterPanel();
  // The white card of the table: its header band, and the column the list goes in.
  QBoxLayout* buildTableCard(QBoxLayout* row);
  // The range or the status changed: the list and the figures follow.
  void filterAgain();
  // The rows the range and status keep among the list's records, and their figures: worked out
  // in one pass once per records and filter, for the list's filter and the panel alike.
  const rentals_report::Report& shownReport(const RecordSet& rentals);
  // The load: a first read (or, at opening, the shared list as it is), then the sync pass.
  QCoro::Task<Records> fetchReport(Meanwhile meanwhile);
  void onListChanged();

  QTimeZone zone_ = QTimeZone::systemTimeZone();
  rentals_report::Range range_;
  rentals_report::StatusFilter status_ = rentals_report::StatusFilter::All;
  bool opened_ = false;   // the first load has started
  rentals_report::Report report_;
  std::vector<bool> kept_;  // report_'s rows, by record
  const RecordSet* reportOn_ = nullptr;  // the records report_ is over, and their owner
  std::weak_ptr<const RecordSet> reportOf_;
  bool reportStale_ = true;

  QWidget* backBar_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QLabel* rangeText_ = nullptr;
  QLabel* dayCount_ = nullptr;
  ui::ChoiceGroup* quickChips_ = nullptr;
  ui::ChoiceGroup* statusChips_ = nullptr;
  QLabel *rentals_ = nullptr, *items_ = nullptr, *advance_ = nullptr, *billed_ = nullptr, *pending_ = nullptr;
  QWidget* tableHeader_ = nullptr;
};
