#pragma once
// The table of the rentals list: the rows of the rentals the list shows (built on a worker
// before a set of rentals is handed to the list) with the list's filter over them, a delegate
// that paints each row (status mark, customer, items, days badge, total, balance and the action
// buttons), the view, and the header above it. No widget exists per row; the list's model is the
// list page's ui::RecordListModel over the rentals' records.
//
// The view is a ui::RecordListView: assistive technology sees the table as a list whose items
// read the row's text (the model's DisplayRole) and hold one push button per action of the row,
// named by its label and the rental's number ("View #R-1001", "Return #R-1001", ...), which a
// press runs as a click would. When Tab moves the keyboard onto a row's button (or back to the
// row), the focus is reported on that button (or row).
#include <QCache>
#include <QListView>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/rentals/rentals_rows.h"
#include "ui/record_list.h"

namespace rentals_table {

using rentals_rows::RentalRow;
using rentals_rows::RentalRows;
using rentals_rows::RowAction;
using rentals_rows::RowTexts;

// Where the columns of a row (or of the header) lie.
struct Columns {
  QRect mark, customer, items, days, total, balance, actions;
};
Columns layoutColumns(const QRect& row);
// Where each of the row's actions is drawn, in the order of `actions`.
QList<QRect> actionRects(const QRect& actionsCell, int count);
inline constexpr int kRowHeight = 68;

// The rows (rentals_rows::makeRows) of each set of rentals the list is handed, kept while the set
// lives; what the rows drawn or read last show; and the list's filter over the rows. Copies share
// one store.
class RentalRowsStore {
public:
  using Rows = std::shared_ptr<const RentalRows>;

  RentalRowsStore();

  // Keeps `rows` as the rows of `records` for as long as the set lives.
  void add(const Records& records, Rows rows);
  // Whether the rows of the set are kept.
  bool has(const Records& records) const;
  // Builds the rows of `records` on a worker thread and keeps them (add): once per set, however
  // many ask, the rows of a set asked for again while they are built come from that one build.
  QCoro::Task<> build(Records records);
  // How many builds have started (tests).
  int buildsStarted() const;
  // Lets go of the rows of every set but `shown` (the list shows another set now).
  void keepOnly(const RecordSet& shown);
  // The rows of a set (built here, on this thread, for a set handed over without them).
  const RentalRows& rowsOf(const RecordSet& records) const;
  const RentalRow& rowOf(const RecordSet& records, size_t record) const { return rowsOf(records).rows[record]; }
  // What the row of a record shows, made from its record the first time it is drawn or read and
  // kept for the rows drawn last (not for every row of a long list).
  RowTexts textsOf(const RecordSet& records, size_t record) const;
  // The list's filter (ui::RecordListModel::Keep): the records `filter` keeps, worked out once per
  // set of records; the answers of the wider filters a person narrowed on the way to this one
  // (the search typed letter by letter) are kept, so that typing on looks only at the rows the
  // shorter search kept, and taking letters away finds its answer again.
  ui::RecordListModel::Keep keep(const rentals_rows::Filter& filter) const;

private:
  struct State;
  explicit RentalRowsStore(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class RentalRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit RentalRowDelegate(RentalRowsStore rows, QObject* parent = nullptr);
  ~RentalRowDelegate() override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  struct Drawn;
  struct Look;
  // The texts of a row laid out for its width, kept for the rows drawn last (of the set of
  // rentals the list shows: another set forgets them).
  const Drawn& drawnRow(const ui::RecordListModel& model, int row, const QRect& rect, const QFont& base) const;
  const Look& look(const QFont& base) const;
  RentalRowsStore rows_;
  mutable QCache<size_t, Drawn> drawn_{256};
  mutable const RecordSet* drawnSet_ = nullptr;
  mutable std::weak_ptr<const RecordSet> drawnRecords_;
  mutable std::unique_ptr<Look> look_;
};

// The table: the rows of the list page's model, painted by RentalRowDelegate, with the row
// actions of each rental (Enter on a row views it).
class RentalsTableView : public ui::RecordListView {
  Q_OBJECT
public:
  explicit RentalsTableView(RentalRowsStore rows, QWidget* parent = nullptr);

  ui::RecordListModel* listModel() const;
  // What the filter and the actions read of the shown row `row`.
  const RentalRow& rowAt(int row) const;
  // What the shown row `row` shows.
  RowTexts textsAt(int row) const;
  // Where the action is drawn on the row, in viewport coordinates (empty when the row does not
  // offer it).
  QRect actionRect(int row, RowAction action) const { return RecordListView::actionRect(row, int(action)); }
  // Runs the action of the row as a click would (nothing when the row does not offer it).
  void trigger(int row, RowAction action) { RecordListView::trigger(row, int(action)); }
  // The action button of the current row that the keyboard is on (Tab steps through the current
  // row's buttons before it leaves the table; Enter or Space presses it; Enter on the row
  // itself opens it), if any.
  std::optional<RowAction> focusedAction() const;

private:
  RentalRowsStore rows_;
};

// The header row "#", "CUSTOMER", "ITEMS", "DAYS", "TOTAL", "BALANCE", "ACTIONS", aligned with the
// rows of `view`.
class RentalsTableHeader : public QWidget {
  Q_OBJECT
public:
  explicit RentalsTableHeader(QListView* view, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  static QStringList titles();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QListView* view_;
};

}  // namespace rentals_table
