/*
 * Gives Qt's accessibility layer interfaces for scroll areas, item views, menus, tab bars, line
 * edits and spin boxes, made by one factory that Qt calls with class names. Parts that are no
 * widgets (cells, headers, tabs, menu entries) get interfaces made on demand, registered with Qt
 * and looked up again by id or by object. An item view numbers its children in one flat sequence;
 * the code that makes a child from its number and the code that finds a number from a child must
 * stay inverses. Cached cells and a tree's row list are dropped whenever the model's structure or
 * the tree's expansion changes, so pointers to them must not be held across such a change. Text
 * fields and spin boxes share one text implementation that works on a QLineEdit.
 */
#include "ui/accessible_views.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QTreeView>
#include <QValidator>
#include <QWindow>
#include <limits>
#include <optional>

namespace ui {
// A named namespace: the unity build puts several files of this folder into one translation unit,
// where anonymous namespaces meet.
namespace accessible_views {

// A label's text as it is read: without the mnemonic marks ("&Save" is read "Save", "&&" "&").
QString withoutMnemonics(QString text) {
  // The doubled mark is parked as \x01 first, or the removal of single marks would eat it too.
  // "Save && E&xit" becomes "Save \x01 E&xit", then "Save \x01 Exit", then "Save & Exit".
  text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// Goes through the top-level widget, since a child widget usually has no window handle of its own.
// The result is null for a null widget and for a top-level whose native window has not been
// created yet.
QWindow* windowOf(const QWidget* w) {
  if (!w) return nullptr;
  const QWidget* top = w->window();
  return top ? top->windowHandle() : nullptr;
}

// `local` is in the coordinates of `w`; its corner is mapped and its size kept. A null rectangle
// stays null, so that "no place" is not turned into a point at the widget's own corner on the
// screen.
QRect globalRect(const QWidget* w, const QRect& local) {
  return local.isNull() ? QRect() : QRect(w->mapToGlobal(local.topLeft()), local.size());
}

// ---- Scroll areas -------------------------------------------------------------------------------

// A scroll area: its children are the parts it shows (the viewport, the scroll bars shown, the
// corner), as Qt lists them.
class ScrollAreaAccessible : public QAccessibleWidget {
public:
  explicit ScrollAreaAccessible(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

  // The viewport is part of validity because it is the first child and the one that holds the
  // content.
  bool isValid() const override { return QAccessibleWidget::isValid() && area()->viewport(); }
  int childCount() const override { return int(parts().size()); }
  // The list is built anew for each call, so an index holds only while the same parts are shown.
  // With just the vertical bar, it is child 1; once the horizontal bar appears, that one is child
  // 1 and the vertical bar child 2.
  QAccessibleInterface* child(int index) const override {
    const QWidgetList shown = parts();
    if (index < 0 || index >= shown.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(shown.at(index));
  }
  // The widget check has to come before the cast: a child may stand for a plain QObject, or for no
  // object at all, and static_cast would not notice.
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child || !child->object() || !child->object()->isWidgetType()) return -1;
    return int(parts().indexOf(static_cast<QWidget*>(child->object())));
  }
  // Takes global coordinates, as every rectangle here is global, and answers with the first part
  // that contains the point. A point on the frame between the parts gives null.
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!area()->isVisible()) return nullptr;
    for (QWidget* part : parts()) {
      if (globalRect(part, part->rect()).contains(x, y)) return QAccessible::queryAccessibleInterface(part);
    }
    return nullptr;
  }

private:
  QAbstractScrollArea* area() const { return static_cast<QAbstractScrollArea*>(widget()); }
  // The one source for the number, order and lookup of children, so that childCount, child,
  // indexOfChild and childAt agree with each other.
  QWidgetList parts() const {
    QWidgetList out;
    QAbstractScrollArea* a = area();
    if (QWidget* viewport = a->viewport()) out << viewport;
    for (QScrollBar* bar : {a->horizontalScrollBar(), a->verticalScrollBar()}) {
      // The bar's parent is listed, not the bar: a scroll area keeps each bar inside a container
      // widget, and that container is its direct child.
      if (bar && bar->isVisible() && bar->parentWidget()) out << bar->parentWidget();
    }
    if (QWidget* corner = a->cornerWidget(); corner && corner->isVisible()) out << corner;
    return out;
  }
};

// A part of a widget that is no widget of its own (a cell, a header, a tab): no object, no
// children, read as part of its widget's window.
class WidgetPartAccessible : public QAccessibleInterface {
public:
  explicit WidgetPartAccessible(QWidget* owner) : owner_(owner) {}
  // With no object to go by, a part cannot be found through Qt's object lookup. The owner's
  // interface therefore keeps its id, and indexOfChild recognises it by its C++ type.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return windowOf(owner_); }
  // Asks Qt for the owner's interface at each call instead of storing it, since that interface can
  // be deleted and made anew while the part lives.
  QAccessibleInterface* parent() const override { return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

protected:
  // Becomes null by itself when the widget is destroyed, so a part that outlives its widget still
  // answers, with a null window and a null parent.
  QPointer<QWidget> owner_;
};

// ---- Item views ---------------------------------------------------------------------------------

class ItemViewAccessible;

// Declared ahead of the cells because they call back into their view's interface, while the view's
// class needs the cell class complete.
ItemViewAccessible* viewInterfaceOf(QAbstractItemView* view);

// A cell (a list's entry, a tree's item, a table's cell) of an item view, for the model index it
// was made for; no longer valid once that index is gone.
class ItemCellAccessible : public WidgetPartAccessible, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
  ItemCellAccessible(QAbstractItemView* view, const QModelIndex& index, QAccessible::Role role)
      : WidgetPartAccessible(view), view_(view), index_(index), role_(role) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    // The cast to the exact base matters: the result travels as void*, and with several bases each
    // interface sits at its own address within the object.
    if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }
  // A persistent index follows its item through inserts, removals and moves. The comparison of
  // models covers the other case, a view that was given a different model while the old one lives
  // on with the index still valid in it.
  bool isValid() const override { return view_ && view_->model() && index_.isValid() && index_.model() == view_->model(); }
  QAccessible::Role role() const override { return role_; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    switch (t) {
      // A text the model supplies for assistive technology wins over the one displayed; the
      // displayed text is used when the first is empty.
      case QAccessible::Name: {
        QString name = index_.data(Qt::AccessibleTextRole).toString();
        return name.isEmpty() ? index_.data(Qt::DisplayRole).toString() : name;
      }
      case QAccessible::Description:
        return index_.data(Qt::AccessibleDescriptionRole).toString();
      default:
        return {};
    }
  }
  // Writes through the model with setData's default role, the edit role, whichever kind of text is
  // named. An item without the editable flag is left alone.
  void setText(QAccessible::Text, const QString& text) override {
    if (isValid() && (index_.flags() & Qt::ItemIsEditable)) view_->model()->setData(index_, text);
  }
  // visualRect answers in viewport coordinates, so the mapping goes through the viewport; mapping
  // from the view would be off by its frame and headers.
  QRect rect() const override {
    if (!isValid()) return {};
    return globalRect(view_->viewport(), view_->visualRect(index_));
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    // Both rectangles are global. A cell scrolled out of the view does not meet the view's
    // rectangle, and neither does one with a null rectangle, so both are reported invisible.
    if (!QRect(view_->mapToGlobal(QPoint(0, 0)), view_->size()).intersects(rect())) s.invisible = true;
    QItemSelectionModel* selection = view_->selectionModel();
    if (selection && selection->isSelected(index_)) s.selected = true;
    if (view_->currentIndex() == index_) s.focused = true;
    // An item without a check state gives an invalid variant, which reads as 0, the value of
    // Qt::Unchecked, so it is not reported checked. The validity test below keeps it from being
    // reported checkable as well.
    const QVariant check = index_.data(Qt::CheckStateRole);
    if (check.toInt() == Qt::Checked) s.checked = true;
    const Qt::ItemFlags flags = index_.flags();
    if ((flags & Qt::ItemIsUserCheckable) && check.isValid()) s.checkable = true;
    if (flags & Qt::ItemIsSelectable) {
      s.selectable = true;
      s.focusable = true;
      if (view_->selectionMode() == QAbstractItemView::MultiSelection) s.multiSelectable = true;
      if (view_->selectionMode() == QAbstractItemView::ExtendedSelection) s.extSelectable = true;
    }
    // Expansion is known to the tree view, while having children is known to the model, so both
    // are asked. A branch can be expandable without being expanded.
    if (auto* tree = qobject_cast<QTreeView*>(view_.data())) {
      if (view_->model()->hasChildren(index_)) s.expandable = true;
      if (tree->isExpanded(index_)) s.expanded = true;
    }
    return s;
  }

  // The cell's place in its view.
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  int columnIndex() const override { return isValid() ? index_.column() : -1; }
  int rowIndex() const override;
  // Asks the selection model afresh, so the answer needs no update when the selection changes.
  bool isSelected() const override {
    return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(index_);
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override;
  QList<QAccessibleInterface*> rowHeaderCells() const override;
  // The view's interface is both the parent of a cell and its table, so no second pointer is
  // needed.
  QAccessibleInterface* table() const override { return parent(); }

  // Toggle selects the cell, or takes it out of the selection.
  QStringList actionNames() const override { return {toggleAction()}; }
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // The persistent index itself is handed out, so the view's interface can work out a child number
  // from the item's present place.
  const QPersistentModelIndex& modelIndex() const { return index_; }
  QAbstractItemView* view() const { return view_; }

private:
  QPointer<QAbstractItemView> view_;
  QPersistentModelIndex index_;
  QAccessible::Role role_;
};

// A header section of a table or tree (a column's title, a table's row number).
class HeaderCellAccessible : public WidgetPartAccessible {
public:
  HeaderCellAccessible(QAbstractItemView* view, int section, Qt::Orientation orientation)
      : WidgetPartAccessible(view), view_(view), section_(section), orientation_(orientation) {}

  // The section is a fixed number, not something that follows its column or row, so it is checked
  // against the model's present counts. With 3 columns, sections 0 to 2 are valid; after one is
  // removed, section 2 is not.
  bool isValid() const override {
    if (!view_ || !view_->model() || section_ < 0) return false;
    const QModelIndex root = view_->rootIndex();
    return section_ < (orientation_ == Qt::Horizontal ? view_->model()->columnCount(root) : view_->model()->rowCount(root));
  }
  QAccessible::Role role() const override { return orientation_ == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader; }
  // The header's texts follow the same order of preference as a cell's: the accessible text first,
  // then the displayed title.
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    QAbstractItemModel* model = view_->model();
    switch (t) {
      case QAccessible::Name: {
        QString name = model->headerData(section_, orientation_, Qt::AccessibleTextRole).toString();
        return name.isEmpty() ? model->headerData(section_, orientation_, Qt::DisplayRole).toString() : name;
      }
      case QAccessible::Description:
        return model->headerData(section_, orientation_, Qt::AccessibleDescriptionRole).toString();
      default:
        return {};
    }
  }
  QRect rect() const override {
    QHeaderView* h = isValid() ? header() : nullptr;
    if (!h) return {};
    // The position is that of the section as it now stands in the header's viewport, so scrolling
    // and reordered columns are accounted for. A column at position 100 that is 80 wide gives
    // QRect(100, 0, 80, height) before mapping to the screen.
    const int position = h->sectionViewportPosition(section_);
    const int size = h->sectionSize(section_);
    return globalRect(h, orientation_ == Qt::Horizontal ? QRect(position, 0, size, h->height()) : QRect(0, position, h->width(), size));
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    // A view kind without a header widget for this orientation leaves both flags unset; the
    // header's visibility and enabled state count for all its sections.
    if (QHeaderView* h = header()) {
      s.invisible = !h->isVisible();
      s.disabled = !h->isEnabled();
    }
    return s;
  }
  int section() const { return section_; }
  Qt::Orientation orientation() const { return orientation_; }
  QAbstractItemView* view() const { return view_; }

private:
  // Headers are looked up by the view's real type: a table has one for each orientation, a tree
  // has one for its columns. Other views yield null, which rect and state both handle.
  QHeaderView* header() const {
    if (auto* table = qobject_cast<QTableView*>(view_.data())) {
      return orientation_ == Qt::Horizontal ? table->horizontalHeader() : table->verticalHeader();
    }
    if (auto* tree = qobject_cast<QTreeView*>(view_.data())) return orientation_ == Qt::Horizontal ? tree->header() : nullptr;
    return nullptr;
  }

  QPointer<QAbstractItemView> view_;
  int section_;
  Qt::Orientation orientation_;
};

// The corner of a table between its two headers.
class CornerAccessible : public WidgetPartAccessible {
public:
  explicit CornerAccessible(QAbstractItemView* view) : WidgetPartAccessible(view) {}
  // The corner depends on nothing in the model, so it stays valid as long as the view exists.
  bool isValid() const override { return !owner_.isNull(); }
  QAccessible::Role role() const override { return QAccessible::Pane; }
  QString text(QAccessible::Text) const override { return {}; }
  QRect rect() const override { return {}; }
  QAccessible::State state() const override { return {}; }
};

// What a view answers for a cell it does not have (a row or column past its end, or below zero):
// a cell at no place, of no extent, not selected. Qt's accessibility bridge reads the cell a
// table gives for any row and column it is asked about without checking it, so the answer must
// be something.
class AbsentCellAccessible : public WidgetPartAccessible, public QAccessibleTableCellInterface {
public:
  explicit AbsentCellAccessible(QAbstractItemView* view) : WidgetPartAccessible(view) {}
  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }
  // Reported as invalid although it is a real object: a caller can call it freely, and one that
  // checks learns that there is no cell behind it.
  bool isValid() const override { return false; }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QString text(QAccessible::Text) const override { return {}; }
  QRect rect() const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invalid = true;
    return s;
  }
  int columnExtent() const override { return 0; }
  int rowExtent() const override { return 0; }
  int columnIndex() const override { return -1; }
  int rowIndex() const override { return -1; }
  bool isSelected() const override { return false; }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  // Still names the view as its table, so a caller that goes from the cell to its table does not
  // meet a null.
  QAccessibleInterface* table() const override { return parent(); }
};

// A list, table or tree view: a table of cells. Children are numbered as Qt numbers them, so that
// the focus and selection that the views report by child number name the right cell: a table's
// headers first (the corner, the column headers, then each row's header before its cells), a
// tree's column headers before its shown rows, a list's cells row by row.
class ItemViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
  // Decides the numbering of children through headerRows and headerColumns, and whether rows come
  // from the model directly or from the list of a tree's shown rows.
  enum class Kind { List, Table, Tree };

  ItemViewAccessible(QAbstractItemView* view, Kind kind)
      : QAccessibleWidget(view, kind == Kind::List ? QAccessible::List : kind == Kind::Tree ? QAccessible::Tree : QAccessible::Table), kind_(kind) {}
  // The children are registered with Qt and have no object whose end would remove them, so they
  // are deleted here by id. The absent cell is deleted separately because forget() leaves it in
  // place.
  ~ItemViewAccessible() override {
    forget();
    if (absent_) QAccessible::deleteAccessibleInterface(absent_);
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  QAccessibleInterface* parent() const override {
    // The container's class is private to Qt, so it can be recognised only by its name. Its parent
    // is the combo box, which is one step further up.
    QObject* up = view()->parent();
    // A combo box's drop-down list belongs to the combo box, not to the popup that holds it.
    if (up && qstrcmp(up->metaObject()->className(), "QComboBoxPrivateContainer") == 0) {
      return QAccessible::queryAccessibleInterface(up->parent());
    }
    return QAccessibleWidget::parent();
  }

  int childCount() const override {
    if (!model()) return 0;
    // Header rows and columns count as children. A table of 10 rows and 3 columns has 11 * 4 = 44,
    // a tree with 10 shown rows and 3 columns 11 * 3 = 33, a one-column list of 10 rows 10. The
    // product is taken in 64 bits and capped, as large models can pass the range of int.
    const qint64 count = qint64(rows() + headerRows()) * qint64(columns() + headerColumns());
    return int(qMin<qint64>(count, std::numeric_limits<int>::max()));
  }

  // Children are made when first asked for and kept by id, so the same number gives the same
  // interface until forget(). The result can be null even for a number in range, when no model
  // index stands at that place.
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (const auto found = cells_.constFind(index); found != cells_.constEnd()) {
      // Qt may have dropped the interface, or its item may be gone. Either way the old entry is
      // cleared before a new child takes its number.
      if (QAccessibleInterface* iface = QAccessible::accessibleInterface(*found); iface && iface->isValid()) return iface;
      QAccessible::deleteAccessibleInterface(*found);
      cells_.remove(index);
    }
    QAccessibleInterface* made = make(index);
    if (!made) return nullptr;
    // Registration hands the interface over to Qt, which deletes it through its id; nothing here
    // may delete the pointer directly.
    cells_.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
  }

  // The inverse of make(). In a table with 3 columns the width is 4: the cell at row 2, column 1
  // is (2 + 1) * 4 + 1 + 1 = 14, the header of column 1 is 1 + 1 = 2, and the header of row 2 is
  // (2 + 1) * 4 = 12.
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (auto* cell = dynamic_cast<const ItemCellAccessible*>(child)) {
      // A cell of another view, or one whose item is gone, has no number here. Validity also
      // guarantees that there is a model, which the arithmetic below relies on.
      if (cell->view() != view() || !cell->isValid()) return -1;
      const int row = rowOf(cell->modelIndex());
      return row < 0 ? -1 : logicalIndex(row, cell->modelIndex().column());
    }
    if (auto* header = dynamic_cast<const HeaderCellAccessible*>(child)) {
      if (header->view() != view() || !header->isValid()) return -1;
      if (header->orientation() == Qt::Horizontal) return headerRows() ? header->section() + headerColumns() : -1;
      return headerColumns() ? (header->section() + headerRows()) * (columns() + headerColumns()) : -1;
    }
    if (dynamic_cast<const CornerAccessible*>(child)) return headerRows() && headerColumns() ? 0 : -1;
    return -1;
  }

  QAccessibleInterface* childAt(int x, int y) const override {
    if (!model()) return nullptr;
    // indexAt expects viewport coordinates, while the point comes in global ones.
    const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return at.isValid() ? cellFor(at) : nullptr;
  }

  // Focus inside a view is its current index. When that index lies in a part of a tree that is not
  // shown, cellFor finds no row and the answer is null.
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? cellFor(current) : nullptr;
  }

  // --- The table ---
  QAccessibleInterface* cellAt(int row, int column) const override {
    // Rows and columns here leave the headers out; logicalIndex adds them back. A null from
    // child() ends at the absent cell as well, so this never returns null.
    if (row >= 0 && column >= 0 && row < rowCount() && column < columnCount()) {
      if (QAccessibleInterface* cell = child(logicalIndex(row, column))) return cell;
    }
    return absentCell();
  }
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QString columnDescription(int column) const override {
    if (column < 0 || column >= columnCount()) return {};
    return model()->headerData(column, Qt::Horizontal).toString();
  }
  QString rowDescription(int row) const override {
    // A tree's shown rows mix several levels and have no vertical header, so there is no section
    // of the model to describe them.
    if (kind_ == Kind::Tree || row < 0 || row >= rowCount()) return {};
    return model()->headerData(row, Qt::Vertical).toString();
  }
  int columnCount() const override { return model() ? columns() : 0; }
  int rowCount() const override { return model() ? rows() : 0; }
  int selectedCellCount() const override { return int(selectedIndexes().size()); }
  int selectedColumnCount() const override { return int(selectedColumns().size()); }
  int selectedRowCount() const override { return int(selectedRows().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> out;
    // An index that is selected but not shown, such as one below a collapsed branch, gives no cell
    // and is left out, so this list can be shorter than selectedCellCount().
    for (const QModelIndex& index : selectedIndexes()) {
      if (QAccessibleInterface* cell = cellFor(index)) out << cell;
    }
    return out;
  }
  QList<int> selectedColumns() const override {
    QList<int> out;
    QItemSelectionModel* selection = view()->selectionModel();
    if (!selection || !model()) return out;
    // The selection model lists a column here when it is selected through all its rows; single
    // selected cells do not count.
    for (const QModelIndex& index : selection->selectedColumns()) out << index.column();
    return out;
  }
  QList<int> selectedRows() const override {
    QList<int> out;
    QItemSelectionModel* selection = view()->selectionModel();
    if (!selection || !model()) return out;
    for (const QModelIndex& index : selection->selectedRows()) {
      // The selection model speaks of rows within a parent, callers of rows as shown, so each is
      // translated, and those not shown are dropped.
      if (const int row = rowOf(index); row >= 0) out << row;
    }
    return out;
  }
  bool isColumnSelected(int column) const override {
    QItemSelectionModel* selection = view()->selectionModel();
    if (!selection || column < 0 || column >= columnCount()) return false;
    return selection->isColumnSelected(column, view()->rootIndex());
  }
  bool isRowSelected(int row) const override {
    QItemSelectionModel* selection = view()->selectionModel();
    // For a tree the shown row is turned back into a row within its parent: shown row 5 may be row
    // 1 below some branch, and the selection model needs that pair.
    const QModelIndex index = indexAt(row, 0);
    return selection && index.isValid() && selection->isRowSelected(index.row(), index.parent());
  }
  // A row is stood for by its cell in column 0, and a column by its cell in row 0; the Rows or
  // Columns flag then widens the selection to the whole. A place out of range gives an invalid
  // index, which select() refuses.
  bool selectRow(int row) override { return select(indexAt(row, 0), QItemSelectionModel::Rows, true); }
  bool selectColumn(int column) override { return select(indexAt(0, column), QItemSelectionModel::Columns, true); }
  bool unselectRow(int row) override { return select(indexAt(row, 0), QItemSelectionModel::Rows, false); }
  bool unselectColumn(int column) override { return select(indexAt(0, column), QItemSelectionModel::Columns, false); }
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    // Changed data moves no child to another number, so the children are kept; any other change
    // can shift the numbers and makes them stale.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) forget();
  }

  // --- For the cells ---
  // The row a model index is shown on (a tree counts the rows shown above it), or -1.
  int rowOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model()) return -1;
    if (kind_ != Kind::Tree) return index.parent() == view()->rootIndex() ? index.row() : -1;
    // The rows of a tree are recorded by their first column, so a cell in any other column is
    // looked up through its sibling there.
    const QModelIndex first = index.sibling(index.row(), 0);
    return treeRows().rowOf.value(first, -1);
  }
  // The model index shown at `row`, `column`, or none.
  QModelIndex indexAt(int row, int column) const {
    if (!model() || row < 0 || column < 0 || row >= rows() || column >= columns()) return {};
    // Goes by the view's root index, since a view may show just one branch of its model.
    if (kind_ != Kind::Tree) return model()->index(row, column, view()->rootIndex());
    const QModelIndex first = treeRows().shown.value(row);
    return first.isValid() ? first.sibling(first.row(), column) : QModelIndex();
  }
  QAccessibleInterface* headerCell(int section, Qt::Orientation orientation) const {
    if (section < 0) return nullptr;
    // Builds the same numbers as indexOfChild and fetches the header through child(), so a header
    // reached from a cell is the very interface that is listed as a child of the view.
    if (orientation == Qt::Horizontal) return headerRows() ? child(section + headerColumns()) : nullptr;
    return headerColumns() ? child((section + headerRows()) * (columns() + headerColumns())) : nullptr;
  }
  // Works like a click that flips one item, within the view's own rules: a view that selects whole
  // rows or columns gets the whole row or column, and a view without selection is left untouched.
  void toggle(const QModelIndex& index) {
    QItemSelectionModel* selection = view()->selectionModel();
    if (!selection || !index.isValid() || view()->selectionMode() == QAbstractItemView::NoSelection) return;
    const bool on = !selection->isSelected(index);
    switch (view()->selectionBehavior()) {
      case QAbstractItemView::SelectRows:
        select(index.sibling(index.row(), 0), QItemSelectionModel::Rows, on);
        return;
      case QAbstractItemView::SelectColumns:
        select(index.sibling(0, index.column()), QItemSelectionModel::Columns, on);
        return;
      case QAbstractItemView::SelectItems:
        break;
    }
    if (on) {
      // The selection model knows nothing of the view's mode and would add to what is selected, so
      // in single selection the old choice is cleared first.
      if (view()->selectionMode() == QAbstractItemView::SingleSelection) view()->clearSelection();
      selection->select(index, QItemSelectionModel::Select);
    } else if (view()->selectionMode() == QAbstractItemView::MultiSelection ||
               view()->selectionMode() == QAbstractItemView::ExtendedSelection || selection->selectedIndexes().size() > 1) {
      // In single and contiguous selection this is reached only while more than one item is
      // selected, so toggling the last selected item leaves it selected.
      selection->select(index, QItemSelectionModel::Deselect);
    }
  }

private:
  // Plain model indexes: the list is forgotten at every change of the model's rows.
  struct TreeRows {
    // The two members mirror each other: `shown` leads from a row to its index in the first
    // column, `rowOf` back from that index to the row. They are filled together and dropped
    // together.
    QList<QModelIndex> shown;
    QHash<QModelIndex, int> rowOf;
  };

  QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }
  // Reading the model through here is what notices a replaced model: watch() then drops everything
  // made for the old one before the new one is used. Code of this class that is about to use the
  // caches should call this first.
  QAbstractItemModel* model() const {
    QAbstractItemModel* m = view()->model();
    watch(m);
    return m;
  }
  int headerRows() const { return kind_ == Kind::List ? 0 : 1; }
  int headerColumns() const { return kind_ == Kind::Table ? 1 : 0; }
  // Does not check for a null model; callers make sure of one first.
  int columns() const { return model()->columnCount(view()->rootIndex()); }
  // For a tree the count comes from the cached list without passing through model(). The callers
  // call model() beforehand, so a list built for a replaced model is gone by then.
  int rows() const { return kind_ == Kind::Tree ? int(treeRows().shown.size()) : model()->rowCount(view()->rootIndex()); }
  // One line of children is as wide as the columns plus the row header. Row 0, column 0 is child 5
  // in a table of 3 columns (1 * 4 + 0 + 1), child 3 in a tree of 3 columns, and child 0 in a
  // list.
  int logicalIndex(int row, int column) const { return (row + headerRows()) * (columns() + headerColumns()) + column + headerColumns(); }

  // The way from a model index to its interface: the shown row, then the child number, then
  // child(), so cells reached by focus, by point and by selection share one cache.
  QAccessibleInterface* cellFor(const QModelIndex& index) const {
    const int row = rowOf(index);
    return row < 0 ? nullptr : child(logicalIndex(row, index.column()));
  }

  // A child by its number, made anew.
  QAccessibleInterface* make(int index) const {
    const int width = columns() + headerColumns();
    // Without columns, a list or tree has a width of 0, and the division below would fail.
    if (width <= 0) return nullptr;
    int row = index / width;
    int column = index % width;
    // The row header is dealt with before the header line, because child 0 of a table belongs to
    // both and has to become the corner. After this block `column` counts the model's columns.
    if (headerColumns()) {
      if (column == 0) {
        if (headerRows() && row == 0) return new CornerAccessible(view());
        return new HeaderCellAccessible(view(), row - headerRows(), Qt::Vertical);
      }
      --column;
    }
    if (headerRows()) {
      if (row == 0) return new HeaderCellAccessible(view(), column, Qt::Horizontal);
      --row;
    }
    const QModelIndex at = indexAt(row, column);
    if (!at.isValid()) return nullptr;
    return new ItemCellAccessible(view(), at, kind_ == Kind::List ? QAccessible::ListItem : kind_ == Kind::Tree ? QAccessible::TreeItem : QAccessible::Cell);
  }

  // One absent cell serves every missing place of the view. It is kept by id and looked up again,
  // so if Qt has deleted it in the meantime a new one is made instead of a dangling pointer being
  // returned.
  QAccessibleInterface* absentCell() const {
    if (QAccessibleInterface* absent = absent_ ? QAccessible::accessibleInterface(absent_) : nullptr) return absent;
    auto* made = new AbsentCellAccessible(view());
    absent_ = QAccessible::registerAccessibleInterface(made);
    return made;
  }

  QModelIndexList selectedIndexes() const {
    QItemSelectionModel* selection = view()->selectionModel();
    return selection && model() ? selection->selectedIndexes() : QModelIndexList();
  }

  // Returns false and changes nothing when the view's mode or behaviour does not allow the
  // request: no selection at all, a row where columns are selected, or a column where rows are.
  bool select(const QModelIndex& index, QItemSelectionModel::SelectionFlag whole, bool on) const {
    QItemSelectionModel* selection = view()->selectionModel();
    if (!selection || !index.isValid()) return false;
    const QAbstractItemView::SelectionMode mode = view()->selectionMode();
    const QAbstractItemView::SelectionBehavior behaviour = view()->selectionBehavior();
    if (mode == QAbstractItemView::NoSelection) return false;
    if (whole == QItemSelectionModel::Rows && behaviour == QAbstractItemView::SelectColumns) return false;
    if (whole == QItemSelectionModel::Columns && behaviour == QAbstractItemView::SelectRows) return false;
    if (on) {
      // Select adds to the present selection, so in single selection the old one has to go first.
      if (mode == QAbstractItemView::SingleSelection) view()->clearSelection();
      selection->select(index, QItemSelectionModel::Select | whole);
      return true;
    }
    // In single and contiguous selection the last selected row stays.
    if ((mode == QAbstractItemView::SingleSelection || mode == QAbstractItemView::ContiguousSelection) &&
        (whole == QItemSelectionModel::Rows ? selectedRows().size() : selectedColumns().size()) <= 1) {
      return false;
    }
    // Multiple and extended selection get here without the check above, as they may end up with
    // nothing selected.
    selection->select(index, QItemSelectionModel::Deselect | whole);
    return true;
  }

  // A tree's shown rows, top to bottom: the children of the root, each followed by its own when
  // it is expanded; kept until the model or the tree's expansion changes.
  const TreeRows& treeRows() const {
    // The reference returned points into the cache, so it is good only until the next forget().
    if (tree_) return *tree_;
    TreeRows rows;
    // Valid for the tree kind alone; every caller checks the kind first.
    auto* tree = static_cast<QTreeView*>(view());
    QAbstractItemModel* m = tree->model();
    if (m) {
      // Walks depth first with a stack of parents and the next child row of each, so deep trees do
      // not use up the call stack. A root with A (expanded, holding A1 and A2) and B gives A at 0,
      // A1 at 1, A2 at 2 and B at 3.
      QList<std::pair<QModelIndex, int>> stack{{tree->rootIndex(), 0}};
      while (!stack.isEmpty()) {
        auto& [parent, next] = stack.last();
        if (next >= m->rowCount(parent)) {
          stack.removeLast();
          continue;
        }
        // The counter must be advanced before the append below: `next` and `parent` are references
        // into the stack, and appending may move its storage.
        const int row = next++;
        // A hidden row is skipped before it can be pushed, so everything below it is left out too.
        if (tree->isRowHidden(row, parent)) continue;
        const QModelIndex item = m->index(row, 0, parent);
        // The size before the append is the number of the row about to be added, so the map is
        // filled before the list.
        rows.rowOf.insert(item, int(rows.shown.size()));
        rows.shown << item;
        if (tree->isExpanded(item) && m->hasChildren(item)) stack.append({item, 0});
      }
    }
    tree_ = std::move(rows);
    return *tree_;
  }

  // Forgets the children made so far and the tree's rows when the model's rows or columns
  // change, whether or not accessibility is on (Qt reports model changes to the interface only
  // while it is).
  void watch(QAbstractItemModel* m) const {
    // Called at every access to the model, so the usual case, an unchanged model, has to end here
    // at once.
    if (m == watched_) return;
    // Cuts just the old model's connections to the watcher; those of the tree view have another
    // sender and stay.
    if (watched_) QObject::disconnect(watched_, nullptr, &watcher_, nullptr);
    forget();
    watched_ = m;
    if (!m) return;
    auto* self = const_cast<ItemViewAccessible*>(this);
    // The lambda holds a bare pointer to this interface. That is sound because watcher_ is the
    // context of each connection and a member: when the interface goes, the watcher goes and the
    // connections with it.
    const auto changed = [self] { self->forget(); };
    QObject::connect(m, &QAbstractItemModel::rowsInserted, &watcher_, changed);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, &watcher_, changed);
    QObject::connect(m, &QAbstractItemModel::rowsMoved, &watcher_, changed);
    QObject::connect(m, &QAbstractItemModel::columnsInserted, &watcher_, changed);
    QObject::connect(m, &QAbstractItemModel::columnsRemoved, &watcher_, changed);
    QObject::connect(m, &QAbstractItemModel::columnsMoved, &watcher_, changed);
    QObject::connect(m, &QAbstractItemModel::modelReset, &watcher_, changed);
    // Sorting, among others, arrives as a layout change: the counts stay the same, but numbers
    // then belong to other items. Changed data is not connected, since it moves nothing.
    QObject::connect(m, &QAbstractItemModel::layoutChanged, &watcher_, changed);
    // The view stays the same for the life of this interface while the model may change often, so
    // its signals are connected once; otherwise each new model would add another pair.
    if (auto* tree = qobject_cast<QTreeView*>(view()); tree && !treeWatched_) {
      treeWatched_ = true;
      QObject::connect(tree, &QTreeView::expanded, &watcher_, changed);
      QObject::connect(tree, &QTreeView::collapsed, &watcher_, changed);
    }
  }

  void forget() const {
    // The map is emptied before the first deletion, so a call that comes back here meanwhile does
    // not find ids that are being deleted. Afterwards every pointer that child() has given out is
    // invalid.
    const QHash<int, QAccessible::Id> made = std::exchange(cells_, {});
    for (QAccessible::Id id : made) QAccessible::deleteAccessibleInterface(id);
    tree_.reset();
  }

  Kind kind_;
  // From child number to the id of the interface made for it. Entries hold only for the present
  // numbering, which is why any change of structure clears the whole map.
  mutable QHash<int, QAccessible::Id> cells_;
  // 0 means that none has been made yet.
  mutable QAccessible::Id absent_ = 0;
  mutable std::optional<TreeRows> tree_;
  mutable QObject watcher_;
  // Becomes null when the model is destroyed, so a later model at the same address is not mistaken
  // for the one already watched.
  mutable QPointer<QAbstractItemModel> watched_;
  mutable bool treeWatched_ = false;
};

// Gives null when Qt's answer for the view is another kind of interface, as when another factory
// supplied it, so callers have to check.
ItemViewAccessible* viewInterfaceOf(QAbstractItemView* view) {
  return view ? dynamic_cast<ItemViewAccessible*>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

// The row is looked up at each call and not stored, since rows inserted above or branches opened
// above shift it.
int ItemCellAccessible::rowIndex() const {
  if (!isValid()) return -1;
  ItemViewAccessible* table = viewInterfaceOf(view_);
  return table ? table->rowOf(index_) : -1;
}

QList<QAccessibleInterface*> ItemCellAccessible::columnHeaderCells() const {
  ItemViewAccessible* table = isValid() ? viewInterfaceOf(view_) : nullptr;
  QAccessibleInterface* header = table ? table->headerCell(index_.column(), Qt::Horizontal) : nullptr;
  return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

QList<QAccessibleInterface*> ItemCellAccessible::rowHeaderCells() const {
  // rowIndex() is -1 for an item that is not shown, and headerCell turns that into null, so the
  // list comes back empty. It is empty for lists and trees too, which have no row headers.
  ItemViewAccessible* table = isValid() ? viewInterfaceOf(view_) : nullptr;
  QAccessibleInterface* header = table ? table->headerCell(rowIndex(), Qt::Vertical) : nullptr;
  return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
}

void ItemCellAccessible::doAction(const QString& name) {
  if (name != toggleAction() || !isValid()) return;
  // The view's interface does the work, because the outcome depends on the view's selection mode
  // and behaviour, not on the cell alone.
  if (ItemViewAccessible* table = viewInterfaceOf(view_)) table->toggle(index_);
}

// ---- Menus ------------------------------------------------------------------------------------

QAccessibleInterface* actionItem(QWidget* owner, QAction* action);

// A menu's entry: its action, in the menu that shows it.
class ActionItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  // The owner is the widget that shows the action, needed for its place on screen and its window;
  // everything else is read from the action.
  ActionItemAccessible(QWidget* owner, QAction* action) : owner_(owner), action_(action) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  bool isValid() const override { return owner_ && action_; }
  // Unlike cells and tabs, an entry has an object, its action. This lets actionItem find an
  // existing interface through Qt and lets a menu work out an entry's number from the action.
  QObject* object() const override { return action_; }
  QWindow* window() const override { return windowOf(owner_); }
  QAccessibleInterface* parent() const override { return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr; }
  // A submenu is the single child of its entry, which gives the chain menu, entry, submenu, entry;
  // MenuAccessible::parent leads back along it.
  int childCount() const override { return isValid() && action_->menu() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 && isValid() && action_->menu() ? QAccessible::queryAccessibleInterface(action_->menu()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && isValid() && action_->menu() && child->object() == action_->menu() ? 0 : -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return isValid() && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem; }
  void setText(QAccessible::Text, const QString&) override {}
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    switch (t) {
      case QAccessible::Name:
        return withoutMnemonics(action_->text());
      case QAccessible::Description:
        // An action without a tool tip of its own returns its text as one. Where the two are equal
        // the description is left empty, so that the name is not read twice.
        return action_->toolTip() == withoutMnemonics(action_->text()) ? QString() : action_->toolTip();
      case QAccessible::Accelerator:
        return action_->shortcut().toString(QKeySequence::NativeText);
      default:
        return {};
    }
  }
  QRect rect() const override {
    // The geometry of an action is known to a QMenu and is in that menu's coordinates; under any
    // other owner the entry has no place.
    auto* menu = isValid() ? qobject_cast<QMenu*>(owner_.data()) : nullptr;
    return menu ? globalRect(menu, menu->actionGeometry(action_)) : QRect();
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    auto* menu = qobject_cast<QMenu*>(owner_.data());
    // An entry counts as shown only while its menu is on screen, however visible the action itself
    // may be.
    s.invisible = !action_->isVisible() || !owner_->isVisible();
    s.disabled = !action_->isEnabled();
    // Uses the disabled flag set on the line above, so the order of the two matters.
    s.focusable = !s.disabled && !action_->isSeparator();
    if (menu && menu->activeAction() == action_) {
      s.focused = true;
      s.selected = true;
    }
    s.checkable = action_->isCheckable();
    s.checked = action_->isChecked();
    s.hasPopup = action_->menu() != nullptr;
    return s;
  }

  QStringList actionNames() const override {
    QStringList names;
    if (!isValid() || !action_->isEnabled() || action_->isSeparator()) return names;
    // An entry with a submenu offers to open it instead of being pressed; a checkable one offers
    // Toggle in addition.
    names << (action_->menu() ? showMenuAction() : pressAction());
    if (action_->isCheckable()) names << toggleAction();
    return names;
  }
  void doAction(const QString& name) override {
    // The same conditions as in actionNames, checked again because the action may have changed
    // since its names were read.
    if (!isValid() || !action_->isEnabled() || action_->isSeparator()) return;
    if (name == pressAction() || name == showMenuAction()) {
      auto* menu = qobject_cast<QMenu*>(owner_.data());
      if (action_->menu() && menu) {
        // An entry that has a submenu is made the active one of its menu instead of being
        // triggered.
        menu->setActiveAction(action_);
      } else {
        action_->trigger();
      }
    } else if (name == toggleAction() && action_->isCheckable()) {
      // Triggering a checkable action flips its check mark and also runs what is connected to it,
      // as choosing the entry by hand would.
      action_->trigger();
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<QWidget> owner_;
  QPointer<QAction> action_;
};

// A drop-down or context menu: its children are its actions.
class MenuAccessible : public QAccessibleWidget {
public:
  explicit MenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

  // Separators and invisible actions are counted as well, so that a child's number equals its
  // place in the menu's list of actions.
  int childCount() const override { return int(menu()->actions().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QAction*> actions = menu()->actions();
    if (index < 0 || index >= actions.size()) return nullptr;
    return actionItem(menu(), actions.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // The object of a foreign child may be null or something other than an action; the cast gives
    // null for both, and the answer is -1.
    auto* action = child ? qobject_cast<QAction*>(child->object()) : nullptr;
    return action ? int(menu()->actions().indexOf(action)) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    QAction* action = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
    // A separator is a child by number but is not found by pointing at it.
    return action && !action->isSeparator() ? actionItem(menu(), action) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    QAction* active = menu()->activeAction();
    return active ? actionItem(menu(), active) : QAccessibleWidget::focusChild();
  }
  QString text(QAccessible::Text t) const override {
    const QString s = QAccessibleWidget::text(t);
    // A menu without an accessible name is read by its title, for a submenu usually the text of
    // the entry that opens it.
    return s.isEmpty() && t == QAccessible::Name ? withoutMnemonics(menu()->windowTitle()) : s;
  }
  // A submenu belongs to the entry of the menu that opens it.
  QAccessibleInterface* parent() const override {
    if (QAction* opener = menu()->menuAction()) {
      // The action that opens this menu knows the widgets it was added to; the first other menu
      // among them is the one to go back to. A context menu, or a menu opened from something that
      // is no menu, falls back to the widget's parent.
      for (QObject* candidate : opener->associatedObjects()) {
        auto* owner = qobject_cast<QMenu*>(candidate);
        if (owner && owner != menu() && owner->actions().contains(opener)) return actionItem(owner, opener);
      }
    }
    return QAccessibleWidget::parent();
  }

private:
  QMenu* menu() const { return static_cast<QMenu*>(widget()); }
};

QAccessibleInterface* actionItem(QWidget* owner, QAction* action) {
  // Looks for an interface already registered for the action, so repeated calls give one entry per
  // action. `owner` matters only when a new one is made.
  if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(action)) return known;
  auto* made = new ActionItemAccessible(owner, action);
  // No id is kept, unlike for cells and tabs: Qt ties the interface to the action and removes it
  // when the action is destroyed.
  QAccessible::registerAccessibleInterface(made);
  return made;
}

// ---- Tab bars ---------------------------------------------------------------------------------

// One tab of a tab bar, by its place; Press shows it.
class TabAccessible : public WidgetPartAccessible, public QAccessibleActionInterface {
public:
  TabAccessible(QTabBar* bar, int index) : WidgetPartAccessible(bar), bar_(bar), index_(index) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  // The interface stands for a place, not for a particular tab. When tab 0 of 3 is closed, the
  // interface at place 0 describes the next tab, and the one at place 2 becomes invalid until a
  // third tab returns.
  bool isValid() const override { return bar_ && index_ >= 0 && index_ < bar_->count(); }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    switch (t) {
      case QAccessible::Name: {
        const QString name = bar_->accessibleTabName(index_);
        return name.isEmpty() ? withoutMnemonics(bar_->tabText(index_)) : name;
      }
      case QAccessible::Description:
        return bar_->tabToolTip(index_);
      default:
        return {};
    }
  }
  QRect rect() const override { return isValid() ? globalRect(bar_, bar_->tabRect(index_)) : QRect(); }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
    s.disabled = !bar_->isTabEnabled(index_);
    s.focusable = !s.disabled;
    s.selectable = !s.disabled;
    s.selected = index_ == bar_->currentIndex();
    // Keyboard focus belongs to the bar, so the current tab has it while the bar does; the line
    // above must have set `selected` first.
    s.focused = s.selected && bar_->hasFocus();
    return s;
  }
  QStringList actionNames() const override { return isValid() ? QStringList{pressAction()} : QStringList{}; }
  void doAction(const QString& name) override {
    // A disabled tab cannot be brought forward this way, just as a click on it does nothing.
    if (name == pressAction() && isValid() && bar_->isTabEnabled(index_)) bar_->setCurrentIndex(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  int index() const { return index_; }
  QTabBar* bar() const { return bar_; }

private:
  QPointer<QTabBar> bar_;
  int index_;
};

// A tab bar: its tabs, then its two scroll buttons.
class TabBarAccessible : public QAccessibleWidget {
public:
  explicit TabBarAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  ~TabBarAccessible() override {
    // Tabs have no object whose end would remove them from Qt, so their ids are released here.
    for (QAccessible::Id id : std::as_const(tabs_)) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return bar()->count() + int(scrollButtons().size()); }
  // With 3 tabs, children 0 to 2 are the tabs, 3 is the first scroll button found and 4 the
  // second. Adding a tab shifts the numbers of the buttons.
  QAccessibleInterface* child(int index) const override {
    const int tabs = bar()->count();
    if (index < 0) return nullptr;
    if (index < tabs) {
      if (const auto found = tabs_.constFind(index); found != tabs_.constEnd()) {
        // No check of validity is needed: the index is below the present count, and a tab's
        // interface reads everything afresh from its place.
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(*found)) return known;
      }
      auto* made = new TabAccessible(bar(), index);
      tabs_.insert(index, QAccessible::registerAccessibleInterface(made));
      return made;
    }
    const QList<QToolButton*> buttons = scrollButtons();
    return index - tabs < buttons.size() ? QAccessible::queryAccessibleInterface(buttons.at(index - tabs)) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    // The validity check keeps a tab whose place no longer exists from claiming a number that now
    // belongs to a scroll button.
    if (auto* tab = dynamic_cast<const TabAccessible*>(child)) return tab->bar() == bar() && tab->isValid() ? tab->index() : -1;
    // A child without an object becomes a null button, which is not in the list, so it gives -1
    // like any stranger.
    const int at = int(scrollButtons().indexOf(qobject_cast<QToolButton*>(child->object())));
    return at < 0 ? -1 : bar()->count() + at;
  }
  QAccessibleInterface* focusChild() const override {
    const int current = bar()->currentIndex();
    return bar()->hasFocus() && current >= 0 ? child(current) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    // The bar is named after its current tab, so that reaching it tells which page is shown; the
    // widget's own name is used when no tab is current.
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    const int current = bar()->currentIndex();
    if (current < 0) return QAccessibleWidget::text(t);
    const QString name = bar()->accessibleTabName(current);
    return name.isEmpty() ? withoutMnemonics(bar()->tabText(current)) : name;
  }

private:
  QTabBar* bar() const { return static_cast<QTabBar*>(widget()); }
  QList<QToolButton*> scrollButtons() const {
    QList<QToolButton*> out;
    for (const char* name : {"ScrollLeftButton", "ScrollRightButton"}) {
      // Searches direct children by the object names Qt gives its scroll buttons, so buttons
      // nested deeper are not taken for them. One that is not found is left out, not listed as
      // null.
      if (auto* b = bar()->findChild<QToolButton*>(QLatin1String(name), Qt::FindDirectChildrenOnly)) out << b;
    }
    return out;
  }

  // Never cleared when tabs come or go, since an entry means a place and stays right for whatever
  // tab is there.
  mutable QHash<int, QAccessible::Id> tabs_;
};

// ---- Text fields and spin boxes --------------------------------------------------------------

// The word or sentence at `offset` of `text`: from the last boundary of one at or before the offset
// (or the start) to the next one after it (or the end). Qt 6.4's own reading of it never ends at
// the end of a text, or where a text starts with a space or a mark: it steps past the last
// boundary and asks for the next one for ever.
QString itemAt(const QString& text, int offset, QTextBoundaryFinder::BoundaryType type, int* startOffset, int* endOffset) {
  *startOffset = *endOffset = -1;
  // Both ends stay at -1 for an empty text or an offset outside it. The offset equal to the length
  // is allowed, as the caret can stand there.
  if (text.isEmpty() || offset < 0 || offset > text.size()) return {};
  // Just boundaries where a word or sentence starts or ends count; the finder also stops at places
  // that are neither.
  const QTextBoundaryFinder::BoundaryReasons item = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
  QTextBoundaryFinder finder(type, text);
  finder.setPosition(offset);
  // Steps back to where the piece starts. In "one two", offset 5 goes back to 4 and gives "two" (4
  // to 7), while offset 3 is itself the end of "one" and gives the space (3 to 4).
  int from = offset;
  while (from > 0 && !(finder.isAtBoundary() && (finder.boundaryReasons() & item))) from = qMax(finder.toPreviousBoundary(), 0);
  // Stepping back past the first boundary leaves the finder without a position, so it is set again
  // before the search forward.
  finder.setPosition(from);
  int to = int(text.size());
  // The finder gives -1 when there is no further boundary. That, or reaching the end of the text,
  // ends the loop with `to` at the text's length, so it cannot run on.
  for (int next = finder.toNextBoundary(); next >= 0 && next < text.size(); next = finder.toNextBoundary()) {
    if (finder.boundaryReasons() & item) {
      to = next;
      break;
    }
  }
  *startOffset = from;
  *endOffset = to;
  return text.mid(from, to - from);
}

// The text of a one-line field, as assistive technology reads and edits it: what the field holds
// (nothing of a hidden password), its caret and selection, by offsets that are checked.
class LineTextAccess : public QAccessibleTextInterface, public QAccessibleEditableTextInterface {
public:
  virtual ~LineTextAccess() = default;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    // A field holds at most one selection, so any index but 0 is answered with the empty range set
    // above.
    QLineEdit* f = field();
    if (!f || selectionIndex != 0 || !f->hasSelectedText()) return;
    *startOffset = f->selectionStart();
    *endOffset = *startOffset + int(f->selectedText().size());
  }
  int selectionCount() const override { return field() && field()->hasSelectedText() ? 1 : 0; }
  // There is just one selection to have, so adding one replaces it.
  void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
  void removeSelection(int selectionIndex) override {
    if (QLineEdit* f = field(); f && selectionIndex == 0) f->deselect();
  }
  void setSelection(int selectionIndex, int startOffset, int endOffset) override {
    QLineEdit* f = field();
    if (!f || selectionIndex != 0) return;
    const int size = int(f->text().size());
    const int from = qBound(0, startOffset, size);
    // The field takes a start and a length. Ends given in reverse make the length negative, which
    // QLineEdit selects backwards: 7 to 3 becomes start 7, length -4.
    f->setSelection(from, qBound(0, endOffset, size) - from);
  }
  int cursorPosition() const override { return field() ? field()->cursorPosition() : 0; }
  void setCursorPosition(int position) override {
    if (QLineEdit* f = field()) f->setCursorPosition(qBound(0, position, int(f->text().size())));
  }
  QString text(int startOffset, int endOffset) const override {
    QLineEdit* f = field();
    // Qt's default functions for text before and after an offset read through this one, so a
    // hidden password is held back here as well.
    if (!f || !readable() || startOffset > endOffset) return {};
    return f->text().mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return field() ? int(field()->text().size()) : 0; }
  QRect characterRect(int offset) const override {
    QLineEdit* f = field();
    // Measures the text as displayed, which for a password is its mask. A missing field gives an
    // empty string, so the test below returns and `f` is not null after it.
    const QString shown = f ? f->displayText() : QString();
    if (offset < 0 || offset >= shown.size()) return {};
    // From the caret's place, which the field knows: the characters between it and the offset.
    const QFontMetrics metrics(f->font());
    const int caret = f->cursorPosition();
    // With the caret at 3, its centre at x 30 and characters 8 wide, offset 1 lies at 30 + 8 - 24
    // = 14. Measuring from the caret takes in the field's scrolling and alignment, which the
    // widths alone do not tell.
    const int x = caretRect(f).center().x() + metrics.horizontalAdvance(shown.left(offset)) - metrics.horizontalAdvance(shown.left(caret));
    const QRect local(x, f->textMargins().top(), metrics.horizontalAdvance(shown.mid(offset, 1)), metrics.height());
    return globalRect(f, local);
  }
  int offsetAtPoint(const QPoint& point) const override {
    QLineEdit* f = field();
    return f ? f->cursorPositionAt(f->mapFromGlobal(point)) : -1;
  }
  void scrollToSubstring(int startIndex, int endIndex) override {
    // The field scrolls to keep its caret in view, so visiting the end and then the start brings
    // the range in, with the start winning when it does not fit. The caret stays at the start.
    setCursorPosition(endIndex);
    setCursorPosition(startIndex);
  }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    // A one-line field has no text attributes.
    *startOffset = *endOffset = offset;
    return {};
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override {
    // Refuses before Qt's default is asked, so that the ends come back as -1 for a hidden text
    // instead of positions within it.
    if (!readable()) return none(startOffset, endOffset);
    return QAccessibleTextInterface::textBeforeOffset(caretFor(offset), boundaryType, startOffset, endOffset);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override {
    if (!readable()) return none(startOffset, endOffset);
    return QAccessibleTextInterface::textAfterOffset(caretFor(offset), boundaryType, startOffset, endOffset);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override {
    if (!readable()) return none(startOffset, endOffset);
    offset = caretFor(offset);
    // Words and sentences go through itemAt, which ends on every text; the other boundary types
    // are left to Qt.
    if (boundaryType == QAccessible::WordBoundary || boundaryType == QAccessible::SentenceBoundary) {
      const QString all = text(0, characterCount());
      // -1 stands for the end of the text. It has to be resolved here because itemAt takes a
      // negative offset as out of range.
      if (offset == -1) offset = int(all.size());
      return itemAt(all, offset, boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence,
                    startOffset, endOffset);
    }
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
  }

  // Deleting is replacing with nothing, and inserting is replacing an empty range, so the limits
  // and the read-only check are kept in one place.
  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, QString()); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    QLineEdit* f = field();
    if (!f || f->isReadOnly()) return;
    const int size = int(f->text().size());
    const int from = qBound(0, startOffset, size);
    // The end is bounded below by the start, so a reversed range becomes an insertion: with 5
    // characters, 4 to 2 gives from 4 to 4, and nothing is deleted.
    const int to = qBound(from, endOffset, size);
    // The whole text is set anew, which moves the caret to the end and drops the selection.
    f->setText(f->text().replace(from, to - from, text));
  }

protected:
  // Supplies the line edit to work on; null when the widget is gone or has no such field, which
  // every function here has to allow for.
  virtual QLineEdit* field() const = 0;

private:
  // A password is not read out.
  bool readable() const { return field() && field()->echoMode() == QLineEdit::Normal; }
  // -2 stands for the caret.
  int caretFor(int offset) const { return offset == -2 ? cursorPosition() : offset; }
  // The answer for a text that may not be read: no string and no range.
  static QString none(int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    return {};
  }
  // The field's caret, which QLineEdit keeps to itself.
  static QRect caretRect(QLineEdit* f) {
    // cursorRect is protected in QLineEdit. A derived class may name it, and the pointer it gets
    // has the type of a QLineEdit member, so it works on any line edit; no Caret is ever created.
    struct Caret : QLineEdit {
      static QRect of(QLineEdit* e) { return (e->*(&Caret::cursorRect))(); }
    };
    return Caret::of(f);
  }
};

// A one-line text field.
class LineEditAccessible : public QAccessibleWidget, public LineTextAccess {
public:
  explicit LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {
    // Receivers connected to these signals are then reported as controlled by this field when
    // relations are asked for.
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    QString s;
    if (t == QAccessible::Value) {
      // A password of 4 characters is read as "****", and a field set to echo nothing gives no
      // text here at all, not even its length.
      if (edit()->echoMode() == QLineEdit::Normal) {
        s = edit()->text();
      } else if (edit()->echoMode() != QLineEdit::NoEcho) {
        s = QString(edit()->text().size(), QLatin1Char('*'));
      }
    }
    // The widget's general answers come second, and the placeholder last, as the description of a
    // field that has no other.
    if (s.isEmpty()) s = QAccessibleWidget::text(t);
    if (s.isEmpty() && t == QAccessible::Description) s = edit()->placeholderText();
    return s;
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t != QAccessible::Value) {
      QAccessibleWidget::setText(t, text);
      return;
    }
    QString newText = text;
    int at = 0;
    // Setting text from code bypasses the field's validator, so it is asked here. A text that is
    // merely on its way to being valid is refused too, as nobody is typing the rest. The validator
    // may alter its argument, hence the copy.
    if (edit()->validator() && edit()->validator()->validate(newText, at) != QValidator::Acceptable) return;
    edit()->setText(newText);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.readOnly = edit()->isReadOnly();
    s.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
    s.selectableText = true;
    return s;
  }
  using LineTextAccess::text;

protected:
  // Null once the widget is gone, so that the shared text functions return their empty answers
  // instead of touching it.
  QLineEdit* field() const override { return isValid() ? edit() : nullptr; }

private:
  QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
};

// A spin box: its value, and the text of its field.
class SpinBoxAccessible : public QAccessibleWidget, public QAccessibleValueInterface, public LineTextAccess {
public:
  explicit SpinBoxAccessible(QAbstractSpinBox* box) : QAccessibleWidget(box, QAccessible::SpinBox) {
    // The signal's argument type differs between the two number boxes, so each registers the one
    // it has.
    if (qobject_cast<QSpinBox*>(box)) addControllingSignal(QStringLiteral("valueChanged(int)"));
    if (qobject_cast<QDoubleSpinBox*>(box)) addControllingSignal(QStringLiteral("valueChanged(double)"));
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    // A box of decimals gives the bare number, as textFromValue leaves out prefix and suffix;
    // other boxes give their text as displayed.
    if (auto* number = qobject_cast<QDoubleSpinBox*>(box())) return number->textFromValue(number->value());
    return box()->text();
  }
  // Read by property name because QAbstractSpinBox has no value of its own, while the integer and
  // decimal boxes both have these properties. A box without one gives an invalid variant.
  QVariant currentValue() const override { return box()->property("value"); }
  void setCurrentValue(const QVariant& value) override { box()->setProperty("value", value); }
  QVariant maximumValue() const override { return box()->property("maximum"); }
  QVariant minimumValue() const override { return box()->property("minimum"); }
  QVariant minimumStepSize() const override { return box()->property("singleStep"); }
  using LineTextAccess::text;

protected:
  QLineEdit* field() const override {
    // The field is found by the object name Qt gives it. The factory uses the same name to leave
    // that field out, so the two must agree.
    return isValid() ? box()->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit"), Qt::FindDirectChildrenOnly) : nullptr;
  }

private:
  QAbstractSpinBox* box() const { return static_cast<QAbstractSpinBox*>(widget()); }
};

// ---- The factory ------------------------------------------------------------------------------

// Asked with each class name of the object in turn, most derived first: the program's interfaces
// for its own classes answer first; these take the place of Qt's at the names Qt's answer to.
QAccessibleInterface* viewsFactory(const QString& key, QObject* object) {
  // Turns away objects that are no widgets, menu actions among them; those get their interfaces
  // from actionItem.
  if (!object || !object->isWidgetType()) return nullptr;
  // Returns a new interface for Qt to register and own. A list or table also inherits
  // QAbstractScrollArea, but its own class name comes up earlier, so this name serves scroll areas
  // that nothing more specific answered for.
  if (key == QLatin1String("QScrollArea") || key == QLatin1String("QAbstractScrollArea")) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(object)) return new ScrollAreaAccessible(area);
  } else if (key == QLatin1String("QListView")) {
    // Views derived from these three classes are covered as well, since the base class names are
    // asked for in their turn.
    if (auto* list = qobject_cast<QListView*>(object)) return new ItemViewAccessible(list, ItemViewAccessible::Kind::List);
  } else if (key == QLatin1String("QTableView")) {
    if (auto* table = qobject_cast<QTableView*>(object)) return new ItemViewAccessible(table, ItemViewAccessible::Kind::Table);
  } else if (key == QLatin1String("QTreeView")) {
    if (auto* tree = qobject_cast<QTreeView*>(object)) return new ItemViewAccessible(tree, ItemViewAccessible::Kind::Tree);
  } else if (key == QLatin1String("QMenu")) {
    if (auto* menu = qobject_cast<QMenu*>(object)) return new MenuAccessible(menu);
  } else if (key == QLatin1String("QTabBar")) {
    if (auto* bar = qobject_cast<QTabBar*>(object)) return new TabBarAccessible(bar);
  } else if (key == QLatin1String("QLineEdit")) {
    // A spin box's own field is read through the spin box.
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit && edit->objectName() != QLatin1String("qt_spinbox_lineedit")) return new LineEditAccessible(edit);
  } else if (key == QLatin1String("QAbstractSpinBox") || key == QLatin1String("QSpinBox") || key == QLatin1String("QDoubleSpinBox")) {
    if (auto* box = qobject_cast<QAbstractSpinBox*>(object)) return new SpinBoxAccessible(box);
  }
  // Null means "not handled": Qt goes on to other factories and then to the next base class.
  return nullptr;
}

}  // namespace accessible_views

// Can be called repeatedly; the static initialiser installs the factory once. Call it before the
// widgets' interfaces are first asked for, because Qt keeps an interface once made and does not
// ask the factories again for that object.
void installAccessibleViews() {
  static const bool installed = [] {
    QAccessible::installFactory(accessible_views::viewsFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace ui
