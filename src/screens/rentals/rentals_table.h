#pragma once
// The table of the rentals list: a model over the loaded rentals that answers the rows left by
// the filter, a view whose delegate paints each row (status mark, customer, items, days badge,
// total, balance and the action buttons), and the header above it. No widget exists per row.
//
// The view is a ui::RecordListView: assistive technology sees the table as a list whose items
// read the row's text (the model's DisplayRole) and hold one push button per action of the row,
// named by its label and the rental's number ("View #R-1001", "Return #R-1001", ...), which a
// press runs as a click would. When Tab moves the keyboard onto a row's button (or back to the
// row), the focus is reported on that button (or row).
#include <QAbstractListModel>
#include <QCache>
#include <QCache>
#include <QListView>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <memory>
#include <vector>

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

class RentalsTableModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { RowRole = Qt::UserRole + 1 };

  explicit RentalsTableModel(QObject* parent = nullptr);

  using RowsSnapshot = std::shared_ptr<const RentalRows>;

  // The rentals as loaded (the shared list's records, in the server's order) and their rows,
  // built beforehand (rentals_rows::makeRows, off the window's thread); the filter is applied
  // again.
  void setRows(Records records, RowsSnapshot rows);
  // The same from a JSON list, rows built here.
  void setRecords(const Json& records);
  void setFilter(const rentals_rows::Filter& filter);
  const rentals_rows::Filter& filter() const { return filter_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  // DisplayRole and AccessibleTextRole: the row's text; RowRole: the address of its RentalRow
  // (a quintptr).
  QVariant data(const QModelIndex& index, int role) const override;

  // How many rentals are loaded (before filtering).
  int recordCount() const { return int(rows_->size()); }
  // The shown row `row` (after filtering).
  const RentalRow& rowAt(int row) const { return rows_->rows[size_t(visible_[size_t(row)])]; }
  // What the shown row `row` shows, made from its record the first time it is drawn or read and
  // kept for the rows drawn last (not for every row of a long list).
  RowTexts textsAt(int row) const;
  // The position in the list of the record of the shown row `row`.
  int recordIndexAt(int row) const { return visible_[size_t(row)]; }
  RecordRef recordRefAt(int row) const { return records_->at(size_t(visible_[size_t(row)])); }
  // The whole record of the shown row `row`.
  Json recordAt(int row) const { return recordRefAt(row).json(); }
  const Records& records() const { return records_; }

Q_SIGNALS:
  // The records were replaced (not only filtered again): what was made of the old ones goes.
  void recordsChanged();

private:
  Records records_;
  RowsSnapshot rows_;
  std::vector<int> visible_;
  rentals_rows::Filter filter_;
  // The answers of the wider filters a person narrowed on the way to this one (the search typed
  // letter by letter), widest first: taking letters away finds its answer again, and typing
  // another last letter looks only at the rows the shorter search kept.
  std::vector<std::pair<rentals_rows::Filter, std::vector<int>>> wider_;
  // By the record's position in the list.
  mutable QCache<int, RowTexts> texts_{512};
  mutable rentals_rows::LocalTimes times_;
};

class RentalRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit RentalRowDelegate(QObject* parent = nullptr);
  ~RentalRowDelegate() override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Forgets the rows laid out so far (their list changed).
  void forgetRows();

private:
  struct Drawn;
  struct Look;
  // The texts of a row laid out for its width, kept for the rows drawn last.
  const Drawn& drawnRow(const RentalsTableModel& model, int row, const QRect& rect, const QFont& base) const;
  const Look& look(const QFont& base) const;
  mutable QCache<int, Drawn> drawn_{256};
  mutable std::unique_ptr<Look> look_;
};

class RentalsTableView : public ui::RecordListView {
  Q_OBJECT
public:
  explicit RentalsTableView(QWidget* parent = nullptr);

  RentalsTableModel* rentalsModel() const;
  // Where the action is drawn on the row, in viewport coordinates (empty when the row does not
  // offer it).
  QRect actionRect(int row, RowAction action) const { return RecordListView::actionRect(row, int(action)); }
  // Runs the action of the row as a click would.
  void trigger(int row, RowAction action) { RecordListView::trigger(row, int(action)); }
  // The action button of the current row that the keyboard is on (Tab steps through the current
  // row's buttons before it leaves the table; Enter or Space presses it; Enter on the row
  // itself opens it), if any.
  std::optional<RowAction> focusedAction() const;

Q_SIGNALS:
  void actionTriggered(int row, rentals_rows::RowAction action);

protected:
  void paintEvent(QPaintEvent* event) override;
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
