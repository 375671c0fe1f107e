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

}  // namespace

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
      rows_(std::make_shared<const RentalRows>()) {}

void RentalsTableModel::setRows(RentalSnapshot records, RowsSnapshot rows) {
  beginResetModel();
  records_ = records ? std::move(records) : std::make_shared<const RentalRecords>();
  rows_ = rows ? std::move(rows) : std::make_shared<const RentalRows>();
  texts_.clear();
  visible_ = rentals_rows::applyFilter(*rows_, filter_);
  endResetModel();
}

void RentalsTableModel::setRecords(const Json& records) {
  auto list = std::make_shared<const RentalRecords>(rental_decode::fromJsonList(records));
  auto rows = std::make_shared<const RentalRows>(rentals_rows::makeRows(*list));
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
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      const RowTexts texts = textsAt(index.row());
      return accessibleText(texts, daysBadge(texts, Clock::instance().now()));
    }
    case RowRole:
      return QVariant::fromValue(reinterpret_cast<quintptr>(&rowAt(index.row())));
    default:
      return {};
  }
}

RowTexts RentalsTableModel::textsAt(int row) const {
  const int record = visible_[size_t(row)];
  if (const RowTexts* kept = texts_.object(record)) return *kept;
  auto* made = new RowTexts(rentals_rows::rowTexts((*records_)[size_t(record)], times_));
  const RowTexts out = *made;
  texts_.insert(record, made);
  return out;
}

// ---- Delegate -------------------------------------------------------------------------------

QSize RentalRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {600, kRowHeight};
}

void RentalRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  const auto* model = qobject_cast<const RentalsTableModel*>(index.model());
  if (!model || index.row() < 0 || index.row() >= model->rowCount()) return;
  const RentalRow* row = &model->rowAt(index.row());
  const RowTexts texts = model->textsAt(index.row());
  const auto* view = qobject_cast<const RentalsTableView*>(option.widget);
  QPainter& p = *painter;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = option.rect;
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool keyboardRow = view && view->hasFocus() && view->currentIndex().row() == index.row();
  p.fillRect(r, hovered || keyboardRow ? QColor::fromRgba(0xFFF9FAFB) : QColor(Qt::white));
  ui::paintThinRowDivider(p, r);
  if (view && view->keyboardOnRow(index.row())) {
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
  drawElided(p, QRect(c.customer.left(), lineTop, c.customer.width(), 18), texts.nameText, Qt::AlignLeft);
  p.setFont(pixelFont(base, 12, QFont::DemiBold));
  const QFontMetrics numberMetrics(p.font());
  const int numberWidth = qMin(c.customer.width(), numberMetrics.horizontalAdvance(texts.numberText) + 4);
  p.setPen(colours::indigo600);
  drawElided(p, QRect(c.customer.left(), lineTop + 20, numberWidth, 16), texts.numberText, Qt::AlignLeft);
  if (!texts.phoneText.isEmpty()) {
    p.setFont(pixelFont(base, 12));
    p.setPen(colours::grey500);
    const int x = c.customer.left() + numberWidth + 10;
    drawElided(p, QRect(x, lineTop + 20, qMax(0, c.customer.right() - x), 16), texts.phoneText, Qt::AlignLeft);
  }

  // Items.
  p.setFont(pixelFont(base, 13));
  p.setPen(QColor::fromRgba(0xFF374151));
  drawTwoLines(p, c.items.adjusted(0, 6, 0, -6), texts.itemsText);

  // Days badge.
  const long long days = daysBadge(texts, Clock::instance().now());
  const BadgeColours colours = badgeColours(texts, days);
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
  drawElided(p, c.total, texts.totalText, Qt::AlignRight);
  p.setFont(pixelFont(base, 13, QFont::Bold));
  p.setPen(balanceColour(texts.balance));
  drawElided(p, c.balance, texts.balanceText, Qt::AlignRight);

  // Action buttons.
  if (view) view->paintActions(p, r, index.row());
  p.restore();
}

// ---- View -----------------------------------------------------------------------------------

RentalsTableView::RentalsTableView(QWidget* parent) : ui::RecordListView(parent) {
  setObjectName(QStringLiteral("rentalsTable"));
  setModel(new RentalsTableModel(this));
  setItemDelegate(new RentalRowDelegate(this));
  setStyleSheet(QStringLiteral("QListView { background: white; border: none; }"));
  setRowActions(
      [this](int row) {
        QList<ui::RowAction> out;
        const auto& rental = rentalsModel()->rowAt(row);
        for (RowAction a : actionsFor(rental)) {
          // Read with the rental it acts on: "Return #R-1001".
          out << ui::RowAction{int(a), actionIcon(a), actionColour(a), actionLabel(a) + u' ' + rental.numberText,
                               actionLabel(a)};
        }
        return out;
      },
      [this](const QRect& item, int row, int index) {
        return actionRects(layoutColumns(item).actions, int(actionsFor(rentalsModel()->rowAt(row)).size()))
            .value(index);
      });
  setDefaultAction(int(RowAction::View));
  connect(this, &ui::RecordListView::rowActionTriggered, this,
          [this](int row, int id) { emit actionTriggered(row, RowAction(id)); });
}

RentalsTableModel* RentalsTableView::rentalsModel() const {
  return static_cast<RentalsTableModel*>(model());
}

std::optional<RowAction> RentalsTableView::focusedAction() const {
  const std::optional<int> id = RecordListView::focusedAction();
  if (!id) return std::nullopt;
  return RowAction(*id);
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
