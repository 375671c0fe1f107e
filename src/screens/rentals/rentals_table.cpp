#include "screens/rentals/rentals_table.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

#include "platform/clock.h"
#include "ui/icons.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"

namespace rentals_table {

using namespace rentals_rows;

namespace {

constexpr int kPadding = 16;
constexpr int kGap = 12;
constexpr int kMarkWidth = 36;
constexpr int kDaysWidth = 64;
constexpr int kMoneyWidth = 112;
constexpr int kButtonSide = 33;  // a 17-pixel glyph with 8 pixels around it
constexpr int kButtonGap = 6;
constexpr int kActionsWidth = 6 * kButtonSide + 5 * kButtonGap;


QFont pixelFont(QFont font, int px, QFont::Weight weight = QFont::Normal) {
  font.setPixelSize(px);
  font.setWeight(weight);
  return font;
}

// Draws the text in at most two lines inside `rect`, the second cut with an ellipsis.
void drawTwoLines(QPainter& p, const QRect& rect, const QString& text) {
  const QFontMetrics fm(p.font());
  QTextLayout layout(text, p.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (!first.isValid()) {
    layout.endLayout();
    return;
  }
  first.setLineWidth(rect.width());
  QTextLine second = layout.createLine();
  if (second.isValid()) second.setLineWidth(rect.width());
  layout.endLayout();
  const int lines = second.isValid() ? 2 : 1;
  const int top = rect.top() + (rect.height() - lines * fm.height()) / 2;
  p.drawText(QRect(rect.left(), top, rect.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             text.mid(first.textStart(), first.textLength()).trimmed());
  if (second.isValid()) {
    const QString rest = text.mid(second.textStart());
    p.drawText(QRect(rect.left(), top + fm.height(), rect.width(), fm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(rest, Qt::ElideRight, rect.width()));
  }
}

void drawElided(QPainter& p, const QRect& rect, const QString& text, Qt::Alignment align) {
  const QFontMetrics fm(p.font());
  p.drawText(rect, align | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, rect.width()));
}

// ---- Accessibility ------------------------------------------------------------------------

QRect globalRect(const RentalsTableView* view, const QRect& viewportRect) {
  if (!view || viewportRect.isEmpty()) return {};
  return QRect(view->viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

class TableAccessible;

// One action button of a row.
class ActionAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
  ActionAccessible(RentalsTableView* view, int row, RowAction action)
      : view_(view), row_(row), action_(action) {}
  bool isValid() const override { return view_ && row_ < view_->model()->rowCount() && !rect().isEmpty(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    // The button's label and the rental it acts on: "Return #R-1001".
    if (t == QAccessible::Name && isValid()) return actionLabel(action_) + u' ' + view_->rentalsModel()->rowAt(row_).numberText;
    if (t == QAccessible::Name || t == QAccessible::Description) return actionLabel(action_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    return view_ ? globalRect(view_, view_->actionRect(row_, action_)) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    s.focused = view_ && view_->hasFocus() && view_->currentIndex().row() == row_ &&
                view_->focusedAction() == std::optional<RowAction>(action_);
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && view_) view_->trigger(row_, action_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  RowAction action() const { return action_; }

private:
  QPointer<RentalsTableView> view_;
  int row_;
  RowAction action_;
};

// One row: its text, and its action buttons as children.
class RowAccessible : public QAccessibleInterface {
public:
  RowAccessible(RentalsTableView* view, int row) : view_(view), row_(row) {}
  bool isValid() const override { return view_ && row_ < view_->model()->rowCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
  }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
  QAccessibleInterface* child(int index) const override;
  int childCount() const override {
    if (!isValid()) return 0;
    return int(actionsFor(view_->rentalsModel()->rowAt(row_)).size());
  }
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
    return view_ ? globalRect(view_, view_->visualRect(view_->model()->index(row_, 0))) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.selectable = true;
    if (view_ && view_->currentIndex().row() == row_) s.focused = view_->hasFocus() && !view_->focusedAction();
    if (view_ && view_->visualRect(view_->model()->index(row_, 0)).intersected(view_->viewport()->rect()).isEmpty()) {
      s.invisible = true;
      s.offscreen = true;
    }
    return s;
  }
  int row() const { return row_; }

private:
  QPointer<RentalsTableView> view_;
  int row_;
};

// The cache of the row and button interfaces of each view, emptied when the rows change.
struct AccessibleCache {
  QHash<QPair<int, int>, QAccessible::Id> ids;  // (row, action index or -1)
};
QHash<const RentalsTableView*, AccessibleCache>& caches() {
  static QHash<const RentalsTableView*, AccessibleCache> c;
  return c;
}
void clearCache(const RentalsTableView* view) {
  auto it = caches().find(view);
  if (it == caches().end()) return;
  const auto ids = it->ids;
  caches().erase(it);
  for (QAccessible::Id id : ids) QAccessible::deleteAccessibleInterface(id);
}
template <typename Make>
QAccessibleInterface* cached(const RentalsTableView* view, int row, int action, Make make) {
  auto& cache = caches()[view].ids;
  const auto key = qMakePair(row, action);
  if (auto it = cache.constFind(key); it != cache.constEnd()) {
    if (QAccessibleInterface* iface = QAccessible::accessibleInterface(*it)) return iface;
  }
  QAccessibleInterface* iface = make();
  cache.insert(key, QAccessible::registerAccessibleInterface(iface));
  return iface;
}

QAccessibleInterface* rowInterface(RentalsTableView* view, int row) {
  return cached(view, row, -1, [view, row] { return new RowAccessible(view, row); });
}

QWindow* ActionAccessible::window() const {
  return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ActionAccessible::parent() const {
  return view_ ? rowInterface(view_, row_) : nullptr;
}

QAccessibleInterface* RowAccessible::child(int index) const {
  if (!isValid()) return nullptr;
  const QList<RowAction> actions = actionsFor(view_->rentalsModel()->rowAt(row_));
  if (index < 0 || index >= actions.size()) return nullptr;
  RentalsTableView* view = view_;
  const int row = row_;
  const RowAction action = actions[index];
  return cached(view, row, int(action), [view, row, action] { return new ActionAccessible(view, row, action); });
}

// The table: a list whose items are the rows left by the filter.
class TableAccessible : public QAccessibleWidget {
public:
  explicit TableAccessible(RentalsTableView* view) : QAccessibleWidget(view, QAccessible::List) {}
  RentalsTableView* view() const { return static_cast<RentalsTableView*>(widget()); }
  int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return rowInterface(view(), index);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (auto* row = dynamic_cast<const RowAccessible*>(child)) return row->row();
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(local);
    if (!index.isValid()) return nullptr;
    QAccessibleInterface* row = child(index.row());
    if (QAccessibleInterface* button = row ? row->childAt(x, y) : nullptr) return button;
    return row;
  }
};

// Tells assistive technology where the keyboard is on the current row: the row itself or one of
// its buttons (Tab moves between them inside the view, so the view's own focus does not change).
void reportFocus(RentalsTableView* view) {
  if (!QAccessible::isActive() || !view->hasFocus()) return;
  const QModelIndex current = view->currentIndex();
  if (!current.isValid()) return;
  QAccessibleInterface* focused = rowInterface(view, current.row());
  if (const std::optional<RowAction> action = view->focusedAction()) {
    const int at = int(actionsFor(view->rentalsModel()->rowAt(current.row())).indexOf(*action));
    if (QAccessibleInterface* button = at >= 0 ? focused->child(at) : nullptr) focused = button;
  }
  QAccessibleEvent event(focused, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* tableFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("rentals_table::RentalsTableView") && object && object->isWidgetType()) {
    return new TableAccessible(static_cast<RentalsTableView*>(object));
  }
  return nullptr;
}

}  // namespace

void installAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(tableFactory);
}

// ---- Geometry -------------------------------------------------------------------------------

Columns layoutColumns(const QRect& row) {
  Columns c;
  const int top = row.top();
  const int h = row.height();
  int x = row.left() + kPadding;
  const int right = row.right() + 1 - kPadding;
  const int fixed = kMarkWidth + kDaysWidth + 2 * kMoneyWidth + kActionsWidth + 6 * kGap;
  const int free = qMax(0, right - x - fixed);
  const int customerWidth = free / 2;
  const int itemsWidth = free - customerWidth;
  c.mark = QRect(x, top, kMarkWidth, h);
  x += kMarkWidth + kGap;
  c.customer = QRect(x, top, customerWidth, h);
  x += customerWidth + kGap;
  c.items = QRect(x, top, itemsWidth, h);
  x += itemsWidth + kGap;
  c.days = QRect(x, top, kDaysWidth, h);
  x += kDaysWidth + kGap;
  c.total = QRect(x, top, kMoneyWidth, h);
  x += kMoneyWidth + kGap;
  c.balance = QRect(x, top, kMoneyWidth, h);
  x += kMoneyWidth + kGap;
  c.actions = QRect(x, top, kActionsWidth, h);
  return c;
}

QList<QRect> actionRects(const QRect& cell, int count) {
  QList<QRect> out;
  const int y = cell.top() + (cell.height() - kButtonSide) / 2;
  for (int i = 0; i < count; ++i) {
    out << QRect(cell.left() + i * (kButtonSide + kButtonGap), y, kButtonSide, kButtonSide);
  }
  return out;
}

// ---- Model ----------------------------------------------------------------------------------

RentalsTableModel::RentalsTableModel(QObject* parent)
    : QAbstractListModel(parent),
      records_(std::make_shared<const RentalRecords>()),
      rows_(std::make_shared<const std::vector<RentalRow>>()) {}

void RentalsTableModel::setRows(RentalSnapshot records, RowsSnapshot rows) {
  beginResetModel();
  records_ = records ? std::move(records) : std::make_shared<const RentalRecords>();
  rows_ = rows ? std::move(rows) : std::make_shared<const std::vector<RentalRow>>();
  visible_ = rentals_rows::applyFilter(*rows_, filter_);
  endResetModel();
}

void RentalsTableModel::setRecords(const Json& records) {
  auto list = std::make_shared<const RentalRecords>(rental_decode::fromJsonList(records));
  auto rows = std::make_shared<const std::vector<RentalRow>>(rentals_rows::makeRows(*list));
  setRows(std::move(list), std::move(rows));
}

void RentalsTableModel::setFilter(const rentals_rows::Filter& filter) {
  beginResetModel();
  filter_ = filter;
  visible_ = rentals_rows::applyFilter(*rows_, filter_);
  endResetModel();
}

int RentalsTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(visible_.size());
}

QVariant RentalsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(visible_.size())) return {};
  const RentalRow& row = rowAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return accessibleText(row, daysBadge(row, Clock::instance().now()));
    case RowRole:
      return QVariant::fromValue(reinterpret_cast<quintptr>(&row));
    default:
      return {};
  }
}

// ---- Delegate -------------------------------------------------------------------------------

QSize RentalRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {600, kRowHeight};
}

void RentalRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const auto* row = reinterpret_cast<const RentalRow*>(index.data(RentalsTableModel::RowRole).value<quintptr>());
  if (!row) return;
  const auto* view = qobject_cast<const RentalsTableView*>(option.widget);
  QPainter& p = *painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = option.rect;
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool keyboardRow = view && view->hasFocus() && view->currentIndex().row() == index.row();
  p.fillRect(r, hovered || keyboardRow ? QColor::fromRgba(0xFFF9FAFB) : QColor(Qt::white));
  ui::paintThinRowDivider(p, r);
  if (keyboardRow && !view->focusedAction()) {
    // The row the keyboard is on: a clear ring inside its edges.
    p.setPen(QPen(QColor::fromRgba(0xFF2563EB), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 6, 6);
  }
  const Columns c = layoutColumns(r);

  // Status mark.
  const QRect tile(c.mark.left(), c.mark.center().y() - 16, 32, 32);
  p.setPen(Qt::NoPen);
  p.setBrush(row->open ? QColor::fromRgba(0xFFDBEAFE) : QColor::fromRgba(0xFFD1FAE5));
  p.drawRoundedRect(QRectF(tile), 8, 8);
  p.drawPixmap(tile.left() + 7, tile.top() + 7,
               ui::iconPixmap(row->open ? QStringLiteral("arrow_upward") : QStringLiteral("check"),
                              row->open ? QColor::fromRgba(0xFF2563EB) : QColor::fromRgba(0xFF059669), 18));

  // Customer: name, then number and phone.
  const QFont base = option.font;
  const int lineTop = c.customer.center().y() - 18;
  p.setFont(pixelFont(base, 14, QFont::Bold));
  p.setPen(colours::grey900);
  drawElided(p, QRect(c.customer.left(), lineTop, c.customer.width(), 18), row->nameText, Qt::AlignLeft);
  p.setFont(pixelFont(base, 12, QFont::DemiBold));
  const QFontMetrics numberMetrics(p.font());
  const int numberWidth = qMin(c.customer.width(), numberMetrics.horizontalAdvance(row->numberText) + 4);
  p.setPen(colours::indigo600);
  drawElided(p, QRect(c.customer.left(), lineTop + 20, numberWidth, 16), row->numberText, Qt::AlignLeft);
  if (!row->phoneText.isEmpty()) {
    p.setFont(pixelFont(base, 12));
    p.setPen(colours::grey500);
    const int x = c.customer.left() + numberWidth + 10;
    drawElided(p, QRect(x, lineTop + 20, qMax(0, c.customer.right() - x), 16), row->phoneText, Qt::AlignLeft);
  }

  // Items.
  p.setFont(pixelFont(base, 13));
  p.setPen(QColor::fromRgba(0xFF374151));
  drawTwoLines(p, c.items.adjusted(0, 6, 0, -6), row->itemsText);

  // Days badge.
  const long long days = daysBadge(*row, Clock::instance().now());
  const BadgeColours colours = badgeColours(*row, days);
  p.setFont(pixelFont(base, 12, QFont::Bold));
  const QString daysText = QString::number(days) + QStringLiteral(" d");
  const int badgeWidth = QFontMetrics(p.font()).horizontalAdvance(daysText) + 20;
  const QRect badge(c.days.center().x() - badgeWidth / 2, c.days.center().y() - 11, badgeWidth, 22);
  p.setPen(Qt::NoPen);
  p.setBrush(colours.background);
  p.drawRoundedRect(QRectF(badge), 11, 11);
  p.setPen(colours.text);
  p.drawText(badge, Qt::AlignCenter, daysText);

  // Total and balance.
  p.setFont(pixelFont(base, 13, QFont::DemiBold));
  p.setPen(colours::grey900);
  drawElided(p, c.total, row->totalText, Qt::AlignRight);
  p.setFont(pixelFont(base, 13, QFont::Bold));
  p.setPen(balanceColour(*row));
  drawElided(p, c.balance, row->balanceText, Qt::AlignRight);

  // Action buttons.
  const QList<RowAction> actions = actionsFor(*row);
  const QList<QRect> rects = actionRects(c.actions, int(actions.size()));
  for (int i = 0; i < actions.size(); ++i) {
    QColor fill = actionColour(actions[i]);
    double alpha = 0.12;
    if (view && view->hovered() && view->hovered()->first == index.row() &&
        view->hovered()->second == actions[i]) {
      alpha = 0.22;
    }
    fill.setAlphaF(alpha);
    const bool keyboardOn = keyboardRow && view->focusedAction() == actions[i];
    p.setPen(keyboardOn ? QPen(QColor::fromRgba(0xFF2563EB), 2) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rects[i]), 8, 8);
    p.drawPixmap(rects[i].left() + 8, rects[i].top() + 8,
                 ui::iconPixmap(actionIcon(actions[i]), actionColour(actions[i]), 17));
  }
  p.restore();
}

// ---- View -----------------------------------------------------------------------------------

RentalsTableView::RentalsTableView(QWidget* parent) : QListView(parent) {
  installAccessibility();
  setObjectName(QStringLiteral("rentalsTable"));
  setModel(new RentalsTableModel(this));
  setItemDelegate(new RentalRowDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setStyleSheet(QStringLiteral("QListView { background: white; border: none; }"));
  auto forget = [this] {
    hovered_.reset();
    pressed_.reset();
    clearCache(this);
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
  };
  connect(model(), &QAbstractItemModel::modelReset, this, forget);
}

RentalsTableView::~RentalsTableView() { clearCache(this); }

RentalsTableModel* RentalsTableView::rentalsModel() const {
  return static_cast<RentalsTableModel*>(model());
}

QRect RentalsTableView::actionRect(int row, RowAction action) const {
  if (row < 0 || row >= model()->rowCount()) return {};
  const QList<RowAction> actions = actionsFor(rentalsModel()->rowAt(row));
  const int at = int(actions.indexOf(action));
  if (at < 0) return {};
  const QRect rowRect = visualRect(model()->index(row, 0));
  return actionRects(layoutColumns(rowRect).actions, int(actions.size()))[at];
}

std::optional<std::pair<int, RowAction>> RentalsTableView::actionAt(const QPoint& pos) const {
  const QModelIndex index = indexAt(pos);
  if (!index.isValid()) return std::nullopt;
  const QList<RowAction> actions = actionsFor(rentalsModel()->rowAt(index.row()));
  const QList<QRect> rects = actionRects(layoutColumns(visualRect(index)).actions, int(actions.size()));
  for (int i = 0; i < actions.size(); ++i) {
    if (rects[i].contains(pos)) return std::make_pair(index.row(), actions[i]);
  }
  return std::nullopt;
}

void RentalsTableView::trigger(int row, RowAction action) {
  if (row < 0 || row >= model()->rowCount()) return;
  if (!actionsFor(rentalsModel()->rowAt(row)).contains(action)) return;
  emit actionTriggered(row, action);
}

void RentalsTableView::mouseMoveEvent(QMouseEvent* event) {
  const auto hit = actionAt(event->position().toPoint());
  if (hit != hovered_) {
    hovered_ = hit;
    viewport()->update();
  }
  setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QListView::mouseMoveEvent(event);
}

void RentalsTableView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? actionAt(event->position().toPoint()) : std::nullopt;
  QListView::mousePressEvent(event);
}

void RentalsTableView::mouseReleaseEvent(QMouseEvent* event) {
  const auto pressed = pressed_;
  pressed_.reset();
  QListView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !pressed) return;
  if (actionAt(event->position().toPoint()) == pressed) trigger(pressed->first, pressed->second);
}

void RentalsTableView::leaveEvent(QEvent* event) {
  if (hovered_) {
    hovered_.reset();
    viewport()->update();
  }
  QListView::leaveEvent(event);
}

void RentalsTableView::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const int key = event->key();
  if (plain && current.isValid() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    if (focusedAction_) {
      trigger(current.row(), *focusedAction_);
    } else if (key != Qt::Key_Space) {
      trigger(current.row(), RowAction::View);
    }
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

bool RentalsTableView::focusNextPrevChild(bool next) {
  const QModelIndex current = currentIndex();
  if (hasFocus() && current.isValid()) {
    const QList<RowAction> actions = actionsFor(rentalsModel()->rowAt(current.row()));
    int at = focusedAction_ ? int(actions.indexOf(*focusedAction_)) : -1;
    at = next ? at + 1 : (focusedAction_ ? at - 1 : -1);
    if (at >= 0 && at < actions.size()) {
      focusedAction_ = actions[at];
      viewport()->update();
      reportFocus(this);
      return true;
    }
    if (focusedAction_) {
      // Back to the row itself from its first button.
      const bool leaving = next;
      focusedAction_.reset();
      viewport()->update();
      if (!leaving) {
        reportFocus(this);
        return true;
      }
    }
  }
  return QListView::focusNextPrevChild(next);
}

void RentalsTableView::focusOutEvent(QFocusEvent* event) {
  focusedAction_.reset();
  viewport()->update();
  QListView::focusOutEvent(event);
}

void RentalsTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  focusedAction_.reset();
  QListView::currentChanged(current, previous);
  viewport()->update();
}

// ---- Header ---------------------------------------------------------------------------------

RentalsTableHeader::RentalsTableHeader(QListView* view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("rentalsTableHeader"));
  setAccessibleName(titles().join(QStringLiteral(", ")));
  setFixedHeight(38);
}

QStringList RentalsTableHeader::titles() {
  return {QStringLiteral("#"),     QStringLiteral("CUSTOMER"), QStringLiteral("ITEMS"),
          QStringLiteral("DAYS"),  QStringLiteral("TOTAL"),    QStringLiteral("BALANCE"),
          QStringLiteral("ACTIONS")};
}

QSize RentalsTableHeader::sizeHint() const { return {600, 38}; }

void RentalsTableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgba(0xFFF9FAFB));
  p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(0xFFE5E7EB));
  const int width = view_ ? view_->viewport()->width() : this->width();
  const Columns c = layoutColumns(QRect(0, 0, width, height()));
  QFont f = font();
  f.setPixelSize(11);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  p.setFont(f);
  p.setPen(colours::grey500);
  const QStringList t = titles();
  p.drawText(c.mark, Qt::AlignLeft | Qt::AlignVCenter, t[0]);
  p.drawText(c.customer, Qt::AlignLeft | Qt::AlignVCenter, t[1]);
  p.drawText(c.items, Qt::AlignLeft | Qt::AlignVCenter, t[2]);
  p.drawText(c.days, Qt::AlignCenter, t[3]);
  p.drawText(c.total, Qt::AlignRight | Qt::AlignVCenter, t[4]);
  p.drawText(c.balance, Qt::AlignRight | Qt::AlignVCenter, t[5]);
  p.drawText(c.actions, Qt::AlignLeft | Qt::AlignVCenter, t[6]);
}

}  // namespace rentals_table
