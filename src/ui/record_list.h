#pragma once
// The lists that grow with the shop's history (purchases, payments, ledgers, logs, ...): one model
// and one painted delegate per page, no widget per record.
//
// - services/record_set.h keeps the records: decoded on a worker thread into compact rows (the
//   fields the page reads, as views into the reply's text) plus each record's own JSON text.
// - RecordListModel answers one row per shown record; data() only looks up: DisplayRole and
//   AccessibleTextRole are what the card says (the page's describe function), RecordRole the
//   record's index in the set.
// - RecordListView is the list: it paints nothing itself but owns the rows' action buttons (the
//   delegate paints them through paintActions()): mouse hover and press, Tab from the current row
//   into its buttons and back (Shift+Tab), Enter or Space presses the focused button, tooltips,
//   and, for assistive technology, a list whose items are the rows (named by DisplayRole) with one
//   push button per action (named with its record, "Delete Purchase PUR-0012"), each reporting
//   focus when the keyboard reaches it. It leaves room below the last row for floating buttons.
//   A sheet, dialog, window or page over the list that takes the keyboard and gives it back
//   finds it on the button that opened it; the keyboard that comes back by Tab or a click starts
//   on the row.
// - ui/painting.h paints the card parts (card, icon tile, text cut to its room, pills, buttons).
//
// A list page builds these through ui::ListPage (ui/list_page.h). Tests find rows through the model
// (DisplayRole), press actions with trigger() or a click at actionRect(), and read the
// accessibility tree as tests/lists does.
#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

#include "services/record_set.h"
#include "ui/list_view.h"

class QPainter;

namespace ui {

// One action button of a row.
struct RowAction {
  int id = 0;      // the page's own number for it
  QString icon;    // the glyph (ui/icons.h)
  QColor colour;
  QString name;    // what assistive technology reads: the action and its record
  QString tip;     // the tooltip (the action alone: "Delete")
  bool enabled = true;  // off: drawn faded, skipped by Tab, never run, read as unavailable
};

// A filter that knows at once which records of a set it keeps (a search that worked out its
// answer), besides answering record by record. A RecordListModel::Keep made from one is read
// whole by the model where it shows the set in its own order, instead of asking every record.
struct AnsweredKeep {
  using Keep = std::function<bool(const RecordSet& records, size_t record)>;
  // Whether one record is kept.
  Keep ask;
  // Puts the records of `records` it keeps into `out`, in their order; false when it holds no
  // answer for that set (each record is asked then).
  std::function<bool(const RecordSet& records, std::vector<size_t>& out)> all;

  bool operator()(const RecordSet& records, size_t record) const { return ask(records, record); }
  // The answered filter a Keep was made from, or null.
  static const AnsweredKeep* in(const Keep& keep) { return keep ? keep.target<AnsweredKeep>() : nullptr; }
  // The records `answered` keeps that `other` keeps too (`other` empty: all of them).
  static AnsweredKeep both(AnsweredKeep answered, Keep other);
};

class RecordListModel : public QAbstractListModel {
  Q_OBJECT
public:
  // KeyRole: the record's key (setKey), when the list has one.
  enum Role { RecordRole = Qt::UserRole + 1, KeyRole };
  // What a row says: the card's texts, joined by ", ".
  using Describe = std::function<QString(const RecordSet& records, size_t record)>;
  // Whether a record is shown.
  using Keep = std::function<bool(const RecordSet& records, size_t record)>;
  // What a record is, the same in every set read of the list (its id): empty for none.
  using Key = std::function<QString(const RecordSet& records, size_t record)>;

  explicit RecordListModel(Describe describe, QObject* parent = nullptr);

  // The records' key: with one, a new set of records keeps the current row on the record of the
  // same key (RecordListView), whatever it says now.
  void setKey(Key key) { key_ = std::move(key); }
  bool hasKey() const { return bool(key_); }
  // The key of the record shown in `row` (empty without a key).
  QString keyAt(int row) const;
  // The row that shows the record of `key`, looked for from `near` outwards; -1 when none does.
  int rowWithKey(const QString& key, int near) const;
  // Whether the reset under way shows another set of records (not the same set filtered anew).
  bool replacingRecords() const { return replacing_; }

  // The loaded records (the filter is applied again), in their own order or in `order` (the
  // indexes of the records to show, in the order shown: a page that sorts them).
  void setRecords(Records records);
  void setRecords(Records records, std::vector<size_t> order);
  // Shows only the records `keep` accepts (all of them without one).
  void setFilter(Keep keep);
  // Both at once (one reset of the view).
  void setRecords(Records records, Keep keep);

  const Records& records() const { return records_; }
  // The index in records() of the record shown in `row`.
  size_t recordAt(int row) const {
    return filtered_ ? visible_[size_t(row)] : ordered_ ? order_[size_t(row)] : size_t(row);
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  void applyFilter();
  Describe describe_;
  Key key_;
  bool replacing_ = false;
  Keep keep_;
  Records records_;
  bool filtered_ = false;
  std::vector<size_t> visible_;
  bool ordered_ = false;
  std::vector<size_t> order_;
};

// Bottom room and the empty view come from ui::ListView (ui/list_view.h).
class RecordListView : public ListView {
  Q_OBJECT
public:
  // The buttons of a row, in the order Tab reaches them.
  using Actions = std::function<QList<RowAction>(int row)>;
  // Where the button at `index` of those is drawn, given the row's rectangle.
  using Place = std::function<QRect(const QRect& itemRect, int row, int index)>;

  explicit RecordListView(QWidget* parent = nullptr);
  ~RecordListView() override;
  void setModel(QAbstractItemModel* model) override;

  void setRowActions(Actions actions, Place place);
  // The action Enter runs on a row whose buttons the keyboard is not on (none unless set).
  void setDefaultAction(std::optional<int> id) { defaultAction_ = id; }
  // Whether a click on a button that is on puts the keyboard on that button, as on a real button
  // (a page whose buttons were real ones); otherwise the keyboard stays on the row.
  void setClickFocusesActions(bool on) { clickFocusesActions_ = on; }
  QList<RowAction> actionsOf(int row) const;
  // Where the action is drawn on the row, in viewport coordinates (empty when the row has none).
  QRect actionRect(int row, int id) const;
  // The action under a viewport point, as (row, id).
  std::optional<std::pair<int, int>> actionAt(const QPoint& viewportPos) const;
  // Runs the action of the row as a click would (nothing when the row does not offer it). When
  // what it runs takes the keyboard away (opens a page, dialog or sheet), the button becomes
  // the focused action of its row, the current one, so that the keyboard comes back onto it.
  void trigger(int row, int id);
  // The button of the current row that the keyboard is on, if any.
  std::optional<int> focusedAction() const { return focusedAction_; }
  // The button under the mouse, as (row, id).
  std::optional<std::pair<int, int>> hoveredAction() const { return hovered_; }
  // The button that is on that the left mouse button went down on, while it is held, as (row, id).
  std::optional<std::pair<int, int>> pressedAction() const { return pressed_; }
  // Whether the keyboard is on this row itself (not on one of its buttons): the card's ring.
  bool keyboardOnRow(int row) const;
  // Whether the keyboard is on that button of the row (for a delegate that paints its buttons
  // itself).
  bool keyboardOnAction(int row, int id) const;

  // Paints the buttons of the row (for the delegate), with hover and keyboard focus shown.
  void paintActions(QPainter& painter, const QRect& itemRect, int row) const;
  // Paints the card of `row` as it looks at rest (no mouse over it, not selected, the keyboard
  // not on it) by the list's delegate, in its own size with its top-left corner at (0, 0): what
  // a delegate that copies its cards from pictures does to draw a card's picture ahead. False
  // (nothing painted) for a row that is not at rest now.
  bool paintRowAtRest(QPainter& painter, int row) const;

Q_SIGNALS:
  void rowActionTriggered(int row, int id);
  // A click on the row away from its buttons that are on (a click on a button that is off is one
  // on the row beneath it).
  void rowClicked(int row);

protected:
  bool viewportEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
  void rowsChanged();
  // Before and after a reset or a new order of the rows: the current row and its focused button
  // stay where they were while the list keeps its number of rows and that row says the same. A new
  // set of records of a list with a key (RecordListModel::setKey) keeps them on the record of the
  // same key wherever it now stands, whatever it says, and keeps the list's scroll position. A row
  // that says what it said is made current again quietly: assistive technology is told nothing,
  // there being nothing new to read.
  void keepCurrentPlace();
  void restoreCurrentPlace();
  void setFocusedAction(std::optional<int> id);
  Actions actions_;
  Place place_;
  std::optional<int> defaultAction_;
  bool clickFocusesActions_ = false;
  std::optional<int> focusedAction_;
  // The button last run (row, id), until the user moves on: when it opened a page, dialog or
  // sheet, the keyboard comes back onto it (not onto the list at large) as that closes.
  std::optional<std::pair<int, int>> triggered_;
  // The current row and focused button kept across a reset, with the number of rows then.
  struct KeptPlace {
    int row = -1;
    std::optional<int> action;
    int rows = 0;
    QString says;  // what the row said (its record, as near as the list can tell)
    QString key;   // the record's key, for a new set of records of a list with keys
    bool newRecords = false;
    int scroll = 0;
  };
  std::optional<KeptPlace> kept_;
  bool quiet_ = false;  // the current row changes without telling assistive technology
  std::optional<std::pair<int, int>> hovered_;
  std::optional<std::pair<int, int>> pressed_;
  QList<QMetaObject::Connection> modelConnections_;
};

// Installs the accessibility of RecordListView (once per process; the view does it itself).
void installRecordListAccessibility();

// A list of cards on the page's own colour: no frame, and nothing filled beneath the cards.
void showCardsOnPage(QListView* list);

// Cards of differing heights, laid out a batch at a time, so that a long list never holds the
// window while its rows are measured.
void layOutVaryingCards(QListView* list);

// Cards of differing heights left to right, wrapped into rows that follow the list's width, laid
// out as layOutVaryingCards lays them out.
void wrapCardsIntoRows(QListView* list);

}  // namespace ui
