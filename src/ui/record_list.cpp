#include "ui/record_list.h"

#include <QCursor>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <utility>

#include "ui/painting.h"

namespace ui {

// ---- Model ------------------------------------------------------------------------------------

RecordListModel::RecordListModel(Describe describe, QObject* parent)
    : QAbstractListModel(parent), describe_(std::move(describe)), records_(record_set::none()) {}

void RecordListModel::setRecords(Records records) {
  replacing_ = records != records_;
  beginResetModel();
  records_ = records ? std::move(records) : record_set::none();
  ordered_ = false;
  order_ = {};
  applyFilter();
  endResetModel();
  replacing_ = false;
}

void RecordListModel::setRecords(Records records, std::vector<size_t> order) {
  replacing_ = records != records_;
  beginResetModel();
  records_ = records ? std::move(records) : record_set::none();
  // Only indexes of records the set holds.
  const size_t size = records_->size();
  std::erase_if(order, [size](size_t i) { return i >= size; });
  ordered_ = true;
  order_ = std::move(order);
  applyFilter();
  endResetModel();
  replacing_ = false;
}

void RecordListModel::setFilter(Keep keep) {
  beginResetModel();
  keep_ = std::move(keep);
  applyFilter();
  endResetModel();
}

void RecordListModel::setRecords(Records records, Keep keep) {
  replacing_ = records != records_;
  beginResetModel();
  records_ = records ? std::move(records) : record_set::none();
  // A new set is shown in its own order: an order given with an earlier set names other records.
  ordered_ = false;
  order_ = {};
  keep_ = std::move(keep);
  applyFilter();
  endResetModel();
  replacing_ = false;
}

QString RecordListModel::keyAt(int row) const {
  if (!key_ || row < 0 || row >= rowCount()) return {};
  return key_(*records_, recordAt(row));
}

int RecordListModel::rowWithKey(const QString& key, int near) const {
  if (!key_ || key.isEmpty()) return -1;
  const int rows = rowCount();
  if (rows == 0) return -1;
  near = std::clamp(near, 0, rows - 1);
  const auto holds = [&](int row) { return key_(*records_, recordAt(row)) == key; };
  // Outwards from where it stood: a record read again mostly stands where it stood.
  if (holds(near)) return near;
  for (int step = 1; near - step >= 0 || near + step < rows; ++step) {
    if (near - step >= 0 && holds(near - step)) return near - step;
    if (near + step < rows && holds(near + step)) return near + step;
  }
  return -1;
}

AnsweredKeep AnsweredKeep::both(AnsweredKeep answered, Keep other) {
  if (!other) return answered;
  return {[ask = std::move(answered.ask), other](const RecordSet& set, size_t record) {
            return other(set, record) && ask(set, record);
          },
          [all = std::move(answered.all), other](const RecordSet& set, std::vector<size_t>& out) {
            if (!all(set, out)) return false;
            std::erase_if(out, [&](size_t record) { return !other(set, record); });
            return true;
          }};
}

void RecordListModel::applyFilter() {
  visible_.clear();
  filtered_ = bool(keep_);
  if (!filtered_) return;
  const RecordSet& set = *records_;
  const AnsweredKeep* answered = AnsweredKeep::in(keep_);
  if (!ordered_ && answered && answered->all && answered->all(set, visible_)) {
    // Only indexes of records the set holds.
    const size_t size = set.size();
    std::erase_if(visible_, [size](size_t i) { return i >= size; });
    return;
  }
  visible_.clear();
  const size_t shown = ordered_ ? order_.size() : set.size();
  visible_.reserve(shown);
  for (size_t row = 0; row < shown; ++row) {
    const size_t i = ordered_ ? order_[row] : row;
    if (keep_(set, i)) visible_.push_back(i);
  }
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(filtered_ ? visible_.size() : ordered_ ? order_.size() : records_->size());
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const size_t record = recordAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return describe_ ? describe_(*records_, record) : QString();
    case RecordRole:
      return QVariant::fromValue(qulonglong(record));
    case KeyRole:
      return key_ ? QVariant(key_(*records_, record)) : QVariant();
    default:
      return {};
  }
}

// ---- Accessibility ----------------------------------------------------------------------------

namespace {

QRect globalRect(const RecordListView* view, const QRect& viewportRect) {
  if (!view || viewportRect.isEmpty()) return {};
  return QRect(view->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

QWindow* windowOf(const RecordListView* view) {
  return view && view->window() ? view->window()->windowHandle() : nullptr;
}

int rowCountOf(const RecordListView* view) { return view && view->model() ? view->model()->rowCount() : 0; }

std::optional<RowAction> findAction(const RecordListView* view, int row, int id) {
  if (!view || row < 0 || row >= rowCountOf(view)) return std::nullopt;
  for (const RowAction& a : view->actionsOf(row)) {
    if (a.id == id) return a;
  }
  return std::nullopt;
}

QAccessibleInterface* rowNode(RecordListView* view, int row);

// One action button of a row.
class ActionAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  ActionAccessible(RecordListView* view, int row, int id) : view_(view), row_(row), id_(id) {}
  bool isValid() const override { return findAction(view_, row_, id_).has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return windowOf(view_); }
  QAccessibleInterface* parent() const override { return view_ ? rowNode(view_, row_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    const std::optional<RowAction> a = findAction(view_, row_, id_);
    if (!a) return {};
    if (t == QAccessible::Name) return a->name;
    if (t == QAccessible::Description) return a->tip;
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return view_ ? globalRect(view_, view_->actionRect(row_, id_)) : QRect(); }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    const std::optional<RowAction> a = findAction(view_, row_, id_);
    s.disabled = a && !a->enabled;
    s.focusable = !s.disabled;
    if (view_ && view_->hasFocus() && view_->currentIndex().row() == row_ && view_->focusedAction() == id_) {
      s.focused = true;
    }
    if (view_ && view_->actionRect(row_, id_).intersected(view_->viewport()->rect()).isEmpty()) {
      s.invisible = true;
      s.offscreen = true;
    }
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && view_) view_->trigger(row_, id_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
  QPointer<RecordListView> view_;
  int row_;
  int id_;
};

// One row: what its card says, and its action buttons as children.
class RowAccessible : public QAccessibleInterface {
public:
  RowAccessible(RecordListView* view, int row) : view_(view), row_(row) {}
  bool isValid() const override { return view_ && row_ < rowCountOf(view_); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return windowOf(view_); }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  QAccessibleInterface* child(int index) const override;
  int childCount() const override { return isValid() ? int(view_->actionsOf(row_).size()) : 0; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i) {
      if (this->child(i) == child) return i;
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i) {
      QAccessibleInterface* c = child(i);
      if (c && c->rect().contains(x, y)) return c;
    }
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return view_->model()->index(row_, 0).data(Qt::AccessibleTextRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    return isValid() ? globalRect(view_, view_->visualRect(view_->model()->index(row_, 0))) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    s.focusable = true;
    if (!isValid()) return s;
    s.focused = view_->keyboardOnRow(row_);
    if (view_->visualRect(view_->model()->index(row_, 0)).intersected(view_->viewport()->rect()).isEmpty()) {
      s.invisible = true;
      s.offscreen = true;
    }
    return s;
  }
  int row() const { return row_; }

private:
  QPointer<RecordListView> view_;
  int row_;
};

// The row and button interfaces of each view, made on demand and forgotten when the rows change.
QHash<const RecordListView*, QHash<QPair<int, int>, QAccessible::Id>>& caches() {
  static QHash<const RecordListView*, QHash<QPair<int, int>, QAccessible::Id>> c;
  return c;
}

void clearCache(const RecordListView* view) {
  auto it = caches().find(view);
  if (it == caches().end()) return;
  const auto ids = it.value();
  caches().erase(it);
  for (QAccessible::Id id : ids) QAccessible::deleteAccessibleInterface(id);
}

// `action` is an action id, or no value for the row itself.
template <typename Make>
QAccessibleInterface* cached(const RecordListView* view, int row, std::optional<int> action, Make make) {
  auto& cache = caches()[view];
  const auto key = qMakePair(row, action ? *action : INT_MIN);
  if (auto it = cache.constFind(key); it != cache.constEnd()) {
    if (QAccessibleInterface* iface = QAccessible::accessibleInterface(*it)) return iface;
  }
  QAccessibleInterface* iface = make();
  cache.insert(key, QAccessible::registerAccessibleInterface(iface));
  return iface;
}

QAccessibleInterface* rowNode(RecordListView* view, int row) {
  return cached(view, row, std::nullopt, [view, row] { return new RowAccessible(view, row); });
}

QAccessibleInterface* buttonNode(RecordListView* view, int row, int id) {
  return cached(view, row, id, [view, row, id] { return new ActionAccessible(view, row, id); });
}

QAccessibleInterface* RowAccessible::child(int index) const {
  if (!isValid()) return nullptr;
  const QList<RowAction> actions = view_->actionsOf(row_);
  if (index < 0 || index >= actions.size()) return nullptr;
  return buttonNode(view_, row_, actions[index].id);
}

// The view: a list whose items are its rows.
class ListAccessible : public QAccessibleWidget {
public:
  explicit ListAccessible(RecordListView* view) : QAccessibleWidget(view, QAccessible::List) {}
  RecordListView* view() const { return static_cast<RecordListView*>(widget()); }
  int childCount() const override { return rowCountOf(view()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return rowNode(view(), index);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (auto* row = dynamic_cast<const RowAccessible*>(child)) return row->row();
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    if (!index.isValid()) return nullptr;
    QAccessibleInterface* row = child(index.row());
    if (QAccessibleInterface* button = row ? row->childAt(x, y) : nullptr) return button;
    return row;
  }
  QAccessibleInterface* focusChild() const override {
    RecordListView* v = view();
    const int row = v->currentIndex().row();
    if (!v->hasFocus() || row < 0 || row >= childCount()) return nullptr;
    if (const std::optional<int> id = v->focusedAction()) return buttonNode(v, row, *id);
    return rowNode(v, row);
  }
};

QAccessibleInterface* listFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("ui::RecordListView") && object && object->isWidgetType()) {
    return new ListAccessible(static_cast<RecordListView*>(object));
  }
  return nullptr;
}

}  // namespace

void installRecordListAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(listFactory);
}

// ---- View -------------------------------------------------------------------------------------

RecordListView::RecordListView(QWidget* parent) : ListView(parent) {
  installRecordListAccessibility();
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (!pressed_) Q_EMIT rowClicked(index.row());
  });
}

RecordListView::~RecordListView() { clearCache(this); }

void RecordListView::setModel(QAbstractItemModel* model) {
  for (const QMetaObject::Connection& c : modelConnections_) disconnect(c);
  modelConnections_.clear();
  ListView::setModel(model);
  if (model) {
    const auto changed = [this] { rowsChanged(); };
    const auto keep = [this] { keepCurrentPlace(); };
    const auto restore = [this] {
      rowsChanged();
      restoreCurrentPlace();
    };
    modelConnections_ << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, keep)
                      << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, keep)
                      << connect(model, &QAbstractItemModel::modelReset, this, restore)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, changed)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, changed)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, restore);
  }
  rowsChanged();
}

void RecordListView::keepCurrentPlace() {
  kept_.reset();
  if (!model()) return;
  const auto* records = qobject_cast<const RecordListModel*>(model());
  const bool newRecords = records && records->replacingRecords() && records->hasKey();
  const int row = currentIndex().row();
  if (row < 0 && !newRecords) return;
  KeptPlace kept;
  kept.row = row;
  kept.action = focusedAction_;
  kept.rows = model()->rowCount();
  if (row >= 0) {
    kept.says = currentIndex().data(Qt::DisplayRole).toString();
    if (newRecords) kept.key = records->keyAt(row);
  }
  kept.newRecords = newRecords;
  kept.scroll = verticalScrollBar()->value();
  kept_ = std::move(kept);
}

void RecordListView::restoreCurrentPlace() {
  const std::optional<KeptPlace> kept = std::exchange(kept_, std::nullopt);
  if (!kept || !model()) return;
  const auto* records = qobject_cast<const RecordListModel*>(model());
  const int rows = model()->rowCount();
  // A page that found its current record again itself (by the record's id) has the last word.
  int row = -1;
  if (!currentIndex().isValid() && kept->row >= 0) {
    if (kept->newRecords && !kept->key.isEmpty()) {
      // Another read of the list: the same record, wherever it stands now.
      row = records->rowWithKey(kept->key, kept->row);
    } else if (rows == kept->rows && kept->row < rows &&
               model()->index(kept->row, 0).data(Qt::DisplayRole).toString() == kept->says) {
      row = kept->row;
    }
  }
  if (row >= 0) {
    // The same row, read again: it stays current, with the keyboard on the same button when the
    // row still offers it. One that says what it said is not read out again.
    const bool same = model()->index(row, 0).data(Qt::DisplayRole).toString() == kept->says;
    quiet_ = same;
    setCurrentIndex(model()->index(row, 0));  // clears the focused button
    quiet_ = false;
    const std::optional<RowAction> a = kept->action ? findAction(this, row, *kept->action) : std::nullopt;
    if (a && a->enabled) {
      if (same) {
        focusedAction_ = a->id;
        viewport()->update();
      } else {
        setFocusedAction(a->id);
      }
    }
  }
  if (kept->newRecords) {
    // Where the list was scrolled, once the new rows are laid out (not where the current row
    // would have scrolled it).
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(kept->scroll);
  }
}

void RecordListView::rowsChanged() {
  hovered_.reset();
  pressed_.reset();
  focusedAction_.reset();
  triggered_.reset();
  // The rows' interfaces are made again when asked for. No "children changed" event is sent:
  // Qt 6.4's AT-SPI bridge answers one by making an interface and sending a signal for every
  // row (20,000 of each for a full list, on every change), and the signal it sends has a
  // malformed signature that clients drop, so a screen reader learns nothing from it.
  clearCache(this);
}

void RecordListView::setRowActions(Actions actions, Place place) {
  actions_ = std::move(actions);
  place_ = std::move(place);
  rowsChanged();
  viewport()->update();
}

QList<RowAction> RecordListView::actionsOf(int row) const {
  if (!actions_ || row < 0 || !model() || row >= model()->rowCount()) return {};
  return actions_(row);
}

QRect RecordListView::actionRect(int row, int id) const {
  const QList<RowAction> actions = actionsOf(row);
  for (int i = 0; i < actions.size(); ++i) {
    if (actions[i].id == id) return place_ ? place_(visualRect(model()->index(row, 0)), row, i) : QRect();
  }
  return {};
}

std::optional<std::pair<int, int>> RecordListView::actionAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid() || !place_) return std::nullopt;
  const QList<RowAction> actions = actionsOf(index.row());
  const QRect item = visualRect(index);
  for (int i = 0; i < actions.size(); ++i) {
    if (place_(item, index.row(), i).contains(pos)) return std::make_pair(index.row(), actions[i].id);
  }
  return std::nullopt;
}

void RecordListView::trigger(int row, int id) {
  const std::optional<RowAction> a = findAction(this, row, id);
  if (!a || !a->enabled) return;
  triggered_ = std::make_pair(row, id);
  emit rowActionTriggered(row, id);
}

bool RecordListView::keyboardOnRow(int row) const {
  return hasFocus() && currentIndex().isValid() && currentIndex().row() == row && !focusedAction_;
}

bool RecordListView::keyboardOnAction(int row, int id) const {
  return hasFocus() && currentIndex().isValid() && currentIndex().row() == row && focusedAction_ == id;
}

bool RecordListView::paintRowAtRest(QPainter& painter, int row) const {
  if (!model() || row < 0 || row >= model()->rowCount() || keyboardOnRow(row) ||
      (hovered_ && hovered_->first == row) || (pressed_ && pressed_->first == row)) {
    return false;
  }
  const QModelIndex index = model()->index(row, 0);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.state &= ~(QStyle::State_MouseOver | QStyle::State_Selected | QStyle::State_HasFocus);
  option.rect = QRect(QPoint(0, 0), itemDelegateForIndex(index)->sizeHint(option, index));
  itemDelegateForIndex(index)->paint(&painter, option, index);
  return true;
}

void RecordListView::paintActions(QPainter& painter, const QRect& itemRect, int row) const {
  if (!place_) return;
  const QList<RowAction> actions = actionsOf(row);
  const bool keyboardRow = hasFocus() && currentIndex().row() == row;
  for (int i = 0; i < actions.size(); ++i) {
    const RowAction& a = actions[i];
    const bool hovered = a.enabled && hovered_ && hovered_->first == row && hovered_->second == a.id;
    paintActionButton(painter, place_(itemRect, row, i), a.icon, a.enabled ? a.colour : QColor(0x9C, 0xA3, 0xAF),
                      hovered, keyboardRow && focusedAction_ == a.id);
  }
}

bool RecordListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (const auto hit = actionAt(help->pos())) {
      if (const std::optional<RowAction> a = findAction(this, hit->first, hit->second); a && !a->tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), a->tip, viewport(), actionRect(hit->first, hit->second));
        return true;
      }
    }
  }
  return QListView::viewportEvent(event);
}

void RecordListView::mouseMoveEvent(QMouseEvent* event) {
  auto hit = actionAt(event->position().toPoint());
  if (hit) {
    const std::optional<RowAction> a = findAction(this, hit->first, hit->second);
    if (!a || !a->enabled) hit.reset();  // an action that is off does not answer the mouse
  }
  if (hit != hovered_) {
    hovered_ = hit;
    viewport()->update();
  }
  viewport()->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QListView::mouseMoveEvent(event);
}

void RecordListView::mousePressEvent(QMouseEvent* event) {
  triggered_.reset();
  pressed_ = event->button() == Qt::LeftButton ? actionAt(event->position().toPoint()) : std::nullopt;
  if (pressed_) {
    // A button that is off takes no press: the press is one on the row.
    const std::optional<RowAction> a = findAction(this, pressed_->first, pressed_->second);
    if (!a || !a->enabled) pressed_.reset();
  }
  if (pressed_) viewport()->update();
  QListView::mousePressEvent(event);
  if (pressed_ && clickFocusesActions_ && hasFocus() && currentIndex().row() == pressed_->first) {
    setFocusedAction(pressed_->second);
  }
}

void RecordListView::mouseReleaseEvent(QMouseEvent* event) {
  const auto pressed = pressed_;
  QListView::mouseReleaseEvent(event);  // clicked(): rowClicked() unless pressed_ is a button that is on
  pressed_.reset();
  if (pressed) viewport()->update();
  if (event->button() != Qt::LeftButton || !pressed) return;
  if (actionAt(event->position().toPoint()) == pressed) trigger(pressed->first, pressed->second);
}

void RecordListView::leaveEvent(QEvent* event) {
  if (hovered_) {
    hovered_.reset();
    viewport()->update();
  }
  QListView::leaveEvent(event);
}

void RecordListView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const int key = event->key();
  triggered_.reset();
  if (plain && current.isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    if (focusedAction_) {
      trigger(current.row(), *focusedAction_);
      event->accept();
      return;
    }
    if (key != Qt::Key_Space && defaultAction_) {
      // Run from the row: the keyboard comes back onto the row.
      trigger(current.row(), *defaultAction_);
      triggered_.reset();
      event->accept();
      return;
    }
  }
  QListView::keyPressEvent(event);
}

void RecordListView::setFocusedAction(std::optional<int> id) {
  focusedAction_ = id;
  viewport()->update();
  const int row = currentIndex().row();
  if (!QAccessible::isActive() || row < 0 || !hasFocus()) return;
  // Assistive technology follows the keyboard onto the button, or back onto the row.
  QAccessibleInterface* iface = id ? buttonNode(this, row, *id) : rowNode(this, row);
  QAccessibleEvent event(iface, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

bool RecordListView::focusNextPrevChild(bool next) {
  const QModelIndex current = currentIndex();
  if (hasFocus() && current.isValid()) {
    const QList<RowAction> actions = actionsOf(current.row());
    int at = -1;
    for (int i = 0; focusedAction_ && i < actions.size(); ++i) {
      if (actions[i].id == *focusedAction_) at = i;
    }
    // The next button that is on, in the direction of travel (those that are off are passed).
    const int step = next ? 1 : -1;
    at = (next || focusedAction_) ? at + step : -1;
    while (at >= 0 && at < actions.size() && !actions[at].enabled) at += step;
    if (at >= 0 && at < actions.size()) {
      setFocusedAction(actions[at].id);
      return true;
    }
    if (focusedAction_) {
      // Back to the row itself from its first button; Tab from the last button leaves the list.
      if (!next) {
        setFocusedAction(std::nullopt);
        return true;
      }
      focusedAction_.reset();
      viewport()->update();
    }
  }
  return QListView::focusNextPrevChild(next);
}

namespace {

// Whether the keyboard moves because the user moved it (Tab, a click, a shortcut), rather than
// because a sheet, dialog, popup or window took it or gave it back.
bool movedByUser(Qt::FocusReason reason) {
  return reason != Qt::OtherFocusReason && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

void RecordListView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  if (!focusedAction_) return;
  // Given back: on the button that had it, unless the user came to the list anew.
  if (movedByUser(event->reason())) {
    focusedAction_.reset();
    viewport()->update();
  } else {
    setFocusedAction(focusedAction_);
  }
}

void RecordListView::focusOutEvent(QFocusEvent* event) {
  // Taken away by what opened over the list: a sheet or dialog, or a page pushed over it, which
  // hides the list (Qt then moves the keyboard on as Tab would).
  const bool takenAway = !movedByUser(event->reason()) || !isVisible();
  // A button just run (by a click, or by assistive technology) that opened something: the
  // keyboard comes back onto it.
  const std::optional<std::pair<int, int>> triggered = std::exchange(triggered_, std::nullopt);
  if (triggered && takenAway && model() && triggered->first < model()->rowCount()) {
    if (currentIndex().row() != triggered->first) setCurrentIndex(model()->index(triggered->first, 0));
    focusedAction_ = triggered->second;
  }
  // Kept when taken away, so that it is given back.
  if (!takenAway) focusedAction_.reset();
  viewport()->update();
  QListView::focusOutEvent(event);
}

void RecordListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  focusedAction_.reset();
  if (quiet_) {
    // As the list view does it, but for the focus event it sends assistive technology.
    QAbstractItemView::currentChanged(current, previous);
  } else {
    QListView::currentChanged(current, previous);
  }
  viewport()->update();
}

void showCardsOnPage(QListView* list) {
  list->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  list->viewport()->setAutoFillBackground(false);
}

void layOutVaryingCards(QListView* list) {
  list->setUniformItemSizes(false);
  list->setLayoutMode(QListView::Batched);
  list->setBatchSize(500);
}

void wrapCardsIntoRows(QListView* list) {
  list->setFlow(QListView::LeftToRight);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  layOutVaryingCards(list);
}

}  // namespace ui
