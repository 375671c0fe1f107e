#pragma once
// The rentals report: the rentals whose start falls in a range of days, optionally only the open
// or only the returned ones, with four figures and a table whose rows open the rental.
//
// Parts, by objectName: "ReportsScreen", "reportLoading", "reportError" (an error view with
// "Retry"), "reportContent", "reportRangeBox", "reportRangeText", "reportDayCount", the chips
// "reportQuickToday", "reportQuickWeek", "reportQuickMonth", "reportStatusAll",
// "reportStatusOpen", "reportStatusReturned" (checked when highlighted or chosen), the figures
// "reportRentals", "reportItems", "reportAdvance", "reportBilled", "reportPending", the empty card
// "reportEmpty" and the table "reportTable" (painted rows; DisplayRole reads a row).
//
// The rentals are the shared list's (RentalList): the page reads it when it opens (or, online,
// starts from the list another page loaded) and after a sync pass, and re-filters whenever
// another page's load brings a new snapshot.
#include <QDateTime>
#include <QTimeZone>
#include <QWidget>
#include <vector>

#include <qcoro/qcorotask.h>

#include "screens/reports/rentals_report_logic.h"
#include "services/rental_list.h"

class QAbstractButton;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace rentals_report {
class RowsModel;

// What the report reads: a fresh snapshot of the shared rentals list. The one place that knows
// where the rentals come from.
QCoro::Task<Records> readReportSource();
}  // namespace rentals_report
namespace ui {
class ChoiceGroup;
class ErrorView;
}

class ReportsScreen : public QWidget {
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

Q_SIGNALS:
  void loadFinished();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QWidget* buildFilterPanel();
  QWidget* buildList();
  void redraw();
  void onListChanged();
  // The load; `opening`: the page's first, which may start from the shared list as it is.
  QCoro::Task<> load(bool opening);

  QTimeZone zone_ = QTimeZone::systemTimeZone();
  rentals_report::Range range_;
  rentals_report::StatusFilter status_ = rentals_report::StatusFilter::All;
  Records records_ = std::make_shared<const RecordSet>();
  int loadsRunning_ = 0;
  bool loading_ = true;
  std::optional<QString> error_;

  QWidget* backBar_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QStackedWidget* body_ = nullptr;
  ui::ErrorView* errorView_ = nullptr;
  QLabel* rangeText_ = nullptr;
  QLabel* dayCount_ = nullptr;
  ui::ChoiceGroup* quickChips_ = nullptr;
  ui::ChoiceGroup* statusChips_ = nullptr;
  QLabel *rentals_ = nullptr, *items_ = nullptr, *advance_ = nullptr, *billed_ = nullptr, *pending_ = nullptr;
  QStackedWidget* listStack_ = nullptr;
  QListView* table_ = nullptr;
  rentals_report::RowsModel* model_ = nullptr;
};
