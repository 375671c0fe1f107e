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
#include "services/rental_list.h"
#include "screens/screen_factory.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace ui {
class ChoiceGroup;
}

namespace rentals_table {
class RentalsTableView;
class RentalsTableModel;
}  // namespace rentals_table

class RentalsScreen : public QWidget {
  Q_OBJECT
public:
  explicit RentalsScreen(const screens::RentalsScreenArgs& args = {}, QWidget* parent = nullptr);

  rentals_table::RentalsTableView* table() const { return table_; }
  rentals_table::RentalsTableModel* model() const;
  const rentals_rows::Filter& filter() const;
  bool isLoading() const { return loading_; }
  std::optional<QString> error() const { return error_; }

  // Reads the list (the first read, then a sync pass and a second read when online and signed in).
  QCoro::Task<> loadRentals();

  // The row actions (`row`: a shown row).
  void runAction(int row, rentals_rows::RowAction action);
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

Q_SIGNALS:
  // A load ended (while the page is shown), with whatever it applied.
  void loadFinished();

private:
  void redraw();
  // Filters the rows again; `controls`: and draws the filter's controls (a search keystroke
  // changes only the rows and the count).
  void refilter(bool controls = true);
  void updateToolbar();
  void updateCount();

  QCoro::Task<> handleReturn(Json row);
  QCoro::Task<> handleReceivePayment(Json row);
  QCoro::Task<> handleReopen(Json row);
  QCoro::Task<> handleDelete(Json row);
  QCoro::Task<> handleSharePdf(Json row);
  QCoro::Task<> openDetail(Json row);
  void reload();
  // The load; `opening`: the page's first, which may show the shared list as it is.
  QCoro::Task<> load(bool opening);
  // Builds the rows of the records off the window's thread and shows them; false when a later
  // snapshot was asked for meanwhile or the page closed.
  QCoro::Task<bool> showSnapshot(Records records);
  // The shared list changed (another page loaded it).
  void onListChanged();

  quint64 shownRequests_ = 0;
  int loadsRunning_ = 0;

  QString statusFilter_;
  std::optional<QDate> fromDate_;
  std::optional<QDate> toDate_;
  bool filterByReturnDate_ = false;
  bool loading_ = true;
  std::optional<QString> error_;

  QStackedWidget* stack_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAbstractButton* fromField_ = nullptr;
  QAbstractButton* toField_ = nullptr;
  QAbstractButton* fromClear_ = nullptr;
  QAbstractButton* toClear_ = nullptr;
  ui::ChoiceGroup* statusChips_ = nullptr;
  QLabel* count_ = nullptr;
  QStackedWidget* tableStack_ = nullptr;
  rentals_table::RentalsTableView* table_ = nullptr;
};
