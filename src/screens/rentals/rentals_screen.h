#pragma once
// The rentals list: the server's rentals in one table, narrowed by a search text, a date range
// and a status chip, with the actions that fit each rental (view, return, pay, reopen, share the
// invoice, delete). Shown inside the application frame or pushed as a page; it has no title bar
// of its own. Every action that changes a rental goes through the PIN guard and reloads the list.
//
// Parts, by objectName: "RentalsScreen", "rentalsLoading", "rentalsError", "rentalsSearch",
// "rentalsFromDate", "rentalsToDate" (with "...Clear"), "chip_all", "chip_open",
// "chip_returned", "rentalsCount", "rentalsTable", "rentalsTableHeader", "rentalsEmpty".
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/rentals/rentals_rows.h"
#include "screens/rentals/rentals_table.h"
#include "services/rental_list.h"
#include "screens/screen_factory.h"
#include "ui/list_page.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace ui {
class ChoiceGroup;
}

namespace rentals_table {
class RentalsTableHeader;
}

// A ui::ListPage over the shared list of rentals (RentalList). The search, the date range and the
// status chip make one filter over the rows of the shown rentals (RentalRowsStore), which are
// built on a worker before a set of rentals is shown.
class RentalsScreen : public ui::ListPage {
  Q_OBJECT
public:
  explicit RentalsScreen(const screens::RentalsScreenArgs& args = {}, QWidget* parent = nullptr);

  rentals_table::RentalsTableView* table() const { return table_; }
  // The whole record of the shown row `row`.
  Json rentalAt(int row) const;
  const rentals_rows::Filter& filter() const { return filter_; }
  // The rows of the sets of rentals shown (tests).
  const rentals_table::RentalRowsStore& rows() const { return rows_; }

  // Reads the list (the first read, then a sync pass and a second read when online and signed in).
  QCoro::Task<> loadRentals();

  // R and P (the program's keyboard shortcuts): return or take a payment on the selected row,
  // when the row offers it.
  Q_INVOKABLE void returnSelected();
  Q_INVOKABLE void paySelected();

  // Picks a bound of the date range (`which`: the from or the to bound).
  QCoro::Task<> pickDate(bool from);
  // Sets or clears a bound as a picked date does.
  void applyPickedDate(bool from, const QDate& date);
  void clearDate(bool from);
  void setStatusFilter(const QString& key);

protected:
  // The count, and the table's header row while a row shows.
  void showSummary(const RecordSet& records, int shown) override;

private:
  // Filters the rows again; `controls`: and draws the filter's controls (a search keystroke
  // changes only the rows and the count).
  void refilter(bool controls = true);
  void updateToolbar();
  void runAction(const Records& records, size_t record, int action);
  // The action on the selected row, when it offers it.
  void runOnSelected(rentals_rows::RowAction action);

  QCoro::Task<> handleReturn(Json row);
  QCoro::Task<> handleReceivePayment(Json row);
  QCoro::Task<> handleReopen(Json row);
  QCoro::Task<> handleDelete(Json row);
  QCoro::Task<> handleSharePdf(Json row);
  QCoro::Task<> openDetail(Json row);
  void reload();
  // What a load reads; `opening`: the page's first load, which may show the shared list as it is.
  static QCoro::Task<Records> read(QPointer<RentalsScreen> self, bool opening, Meanwhile meanwhile);
  // Builds the rows of the records off the window's thread and keeps them; false when a later
  // set was asked for meanwhile or the page closed.
  QCoro::Task<bool> buildRows(Records records);
  // As buildRows, and shows the records while the load goes on.
  QCoro::Task<bool> showSnapshot(Records records, Meanwhile meanwhile);
  // The shared list changed (another page loaded it).
  void onListChanged();

  quint64 shownRequests_ = 0;
  bool opened_ = false;  // the first load has begun

  rentals_rows::Filter filter_;
  rentals_table::RentalRowsStore rows_;

  QLineEdit* search_ = nullptr;
  QAbstractButton* fromField_ = nullptr;
  QAbstractButton* toField_ = nullptr;
  QAbstractButton* fromClear_ = nullptr;
  QAbstractButton* toClear_ = nullptr;
  ui::ChoiceGroup* statusChips_ = nullptr;
  QLabel* count_ = nullptr;
  rentals_table::RentalsTableHeader* tableHeader_ = nullptr;
  rentals_table::RentalsTableView* table_ = nullptr;
};
