/*
 * Turns a JSON array of rentals into painted cards that show how near each return is, and builds
 * the sheet that holds them and the one that reports a failed check. The list sheet creates a
 * model once; the model parses each record into a card, and the delegate and the list view read
 * those cards back by row number. Painting walks down a row with the same line heights and gaps
 * that the height calculation adds up, so the two must be changed together. A click or activation
 * returns through the view to the sheet, which passes the chosen id to its callback at most once.
 */
#include "screens/dashboard/due_rentals_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/json_read.h"
#include "theme/app_style.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"

namespace {


// The gap belongs to the row's height but not to the drawn card: paint() takes it off the bottom
// of the item's rectangle, so neighbouring cards stand apart while a click in the gap still counts
// for the card above it.
constexpr int kPadX = 12;
constexpr int kPadY = 8;
constexpr int kGapBelow = 10;

using ui::fontPx;

// Each font is built on first use and then kept, so no font is made before the program first
// measures or paints a card, and measuring and painting share the same font.
const QFont& nameFont() { static const QFont f = fontPx(14.5, 700); return f; }
const QFont& pillFont() { static const QFont f = fontPx(10.5, 700); return f; }
const QFont& itemsFont() { static const QFont f = fontPx(12, 400); return f; }
const QFont& metaFont() { static const QFont f = fontPx(11.5, 400); return f; }
const QFont& phoneFont() { static const QFont f = fontPx(12, 600); return f; }

// Three pixels above and below the text: a font height of 14 gives a pill of 20.
int pillHeight() { return 3 + QFontMetrics(pillFont()).height() + 3; }
// The tallest of the 16 pixel icon, the name and the pill sets the line, and paint() centres the
// others in it. Here and in the heights below, the fixed number is the side of that line's icon,
// so a small font cannot make the line shorter than its icon.
int line1Height() { return std::max({16, QFontMetrics(nameFont()).height(), pillHeight()}); }
int itemsHeight() { return qMax(12, QFontMetrics(itemsFont()).height()); }
int metaHeight() { return qMax(11, QFontMetrics(metaFont()).height()); }
int phoneHeight() { return qMax(12, QFontMetrics(phoneFont()).height()); }

// The colour is taken by value, so the caller's colour keeps its own alpha.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(alpha);
  return c;
}

// A days count read the way the server sends it: a whole number, or a number that is cut to one.
long long daysOf(const Json& record) {
  const Json& v = json_read::member(record, "days_remaining");
  // A null counts as 0, so such a card reads "DUE TODAY".
  if (v.is_null()) return 0;
  // The whole number is tried first because a detour through double would lose digits beyond 2^53.
  if (const auto whole = json_read::readWhole(v)) return *whole;
  const double d = json_read::readAmount(v);
  // Converting a double that does not fit into long long is undefined, so NaN, infinities and
  // sizes beyond 1e15 become 0 before the cast can see them.
  if (!std::isfinite(d) || std::fabs(d) > 1e15) return 0;
  // Cuts towards zero: 1.9 becomes 1 ("1 day left"), and -0.5 becomes 0, which is due today and
  // not yet overdue.
  return static_cast<long long>(std::trunc(d));
}

}  // namespace

// Sorts the days into overdue, today, tomorrow and later; -3 gives "3d OVERDUE" and 5 gives "5
// days left". The minus sign is cut from the text instead of negating the number, because the
// lowest long long has no positive counterpart and negating it would overflow.
DueStatus dueStatusFor(long long daysRemaining) {
  if (daysRemaining < 0) {
    // The number without its minus sign.
    const QString n = QString::number(daysRemaining).mid(1);
    return {n + QStringLiteral("d OVERDUE"), colours::materialRed600, QStringLiteral("error")};
  }
  if (daysRemaining == 0) return {QStringLiteral("DUE TODAY"), colours::materialOrange600, QStringLiteral("warning")};
  if (daysRemaining == 1) return {QStringLiteral("1 day left"), colours::materialOrange600, QStringLiteral("warning")};
  return {QString::number(daysRemaining) + QStringLiteral(" days left"), colours::amber500, QStringLiteral("schedule")};
}

// Missing fields do not drop a record: it still becomes a card, so the model has one row for each
// element of the array.
DueRentalCard DueRentalCard::from(const Json& record) {
  DueRentalCard c;
  c.id = json_read::readId(record, "id");
  c.rentalNumber = json_read::textOf(record, "rental_number");
  c.customerName = json_read::textOf(record, "customer_name", QStringLiteral("Unknown"));
  c.customerPhone = json_read::textOf(record, "customer_phone");
  c.itemsSummary = json_read::textOf(record, "items_summary");
  c.expectedReturnDate = json_read::textOf(record, "expected_return_date");
  c.daysRemaining = daysOf(record);
  return c;
}

// --- Model ---------------------------------------------------------------------------------

DueRentalsModel::DueRentalsModel(const Json& rentals, QObject* parent) : QAbstractListModel(parent) {
  // Anything but an array leaves the model empty, and the sheet's subtitle then counts 0 rentals.
  if (!rentals.is_array()) return;
  for (const Json& r : rentals) {
    const DueRentalCard c = DueRentalCard::from(r);
    // The spoken text follows the order in which the card is painted. It is stored under the same
    // index as its card, so both lists must be appended to together.
    QStringList parts{c.customerName, dueStatusFor(c.daysRemaining).text};
    if (!c.itemsSummary.isEmpty()) parts << c.itemsSummary;
    parts << c.rentalNumber << c.expectedReturnDate;
    if (!c.customerPhone.isEmpty()) parts << c.customerPhone;
    // An empty rental number or date would leave two commas in a row. With both missing the text
    // is just "Unknown, DUE TODAY" for a record that also has no name, items or phone and 0 days.
    parts.removeAll(QString());
    cards_ << c;
    texts_ << parts.join(QStringLiteral(", "));
  }
}

int DueRentalsModel::rowCount(const QModelIndex& parent) const {
  // A flat list has no rows below a row, so a valid parent must answer 0.
  return parent.isValid() ? 0 : int(cards_.size());
}

QVariant DueRentalsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= cards_.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return texts_.at(index.row());
    // Gives the row number and not the card itself; a caller passes it on to card().
    case CardRole:
      return index.row();
    default:
      return {};
  }
}

// --- Delegate ------------------------------------------------------------------------------

int DueRentalDelegate::rowHeight(const DueRentalCard& c) {
  int h = kPadY + line1Height();
  if (!c.itemsSummary.isEmpty()) h += 6 + itemsHeight();
  h += 6 + metaHeight();
  if (!c.customerPhone.isEmpty()) h += 4 + phoneHeight();
  return h + kPadY + kGapBelow;
}

QSize DueRentalDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast needs a DueRentalsModel directly. A proxy model placed between the view and it would
  // fail here and in paint(), which then draws nothing.
  const auto* model = qobject_cast<const DueRentalsModel*>(index.model());
  if (!model) return QStyledItemDelegate::sizeHint(option, index);
  return {option.rect.width(), rowHeight(model->card(index.row()))};
}

void DueRentalDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const DueRentalsModel*>(index.model());
  if (!model) return;
  const DueRentalCard& c = model->card(index.row());
  const DueStatus status = dueStatusFor(c.daysRemaining);
  // Icons are requested at the device's pixel ratio so that they stay sharp on a scaled display.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;

  // The view uses one painter for many rows; without the matching restore() this row's pen, brush,
  // font and render hint would leak into the next.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Half of the 1.2 pixel outline falls outside the path, so the path is drawn in by 0.6 to keep
  // the line inside the row. A row of 106 leaves a path 94.8 high once the gap is gone too.
  const QRectF card = QRectF(option.rect).adjusted(0.6, 0.6, -0.6, -kGapBelow - 0.6);
  // Keyboard focus lights the card like the mouse does. As selection is switched off in the sheet,
  // this is how the current card shows.
  const bool hover = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
  p->setPen(QPen(withAlpha(status.colour, 0.3), 1.2));
  p->setBrush(hover ? colours::grey100 : QColor::fromRgba(0xFFFAFAFA));
  p->drawRoundedRect(card, 12, 12);

  const int left = option.rect.left() + kPadX;
  // QRect::right() is the last pixel inside the rectangle, not the edge after it, which is why the
  // pill's left side below adds 1. With a row 300 wide from 0, this is 287, and a pill of 80
  // starts at 208 and covers pixels 208 to 287.
  const int right = option.rect.right() - kPadX;
  int y = option.rect.top() + kPadY;

  // 1. Status icon, name, status pill.
  const int h1 = line1Height();
  p->drawPixmap(QPointF(left, y + (h1 - 16) / 2.0), ui::iconPixmap(status.icon, status.colour, 16, dpr));
  const QFontMetrics pillFm(pillFont());
  // Eight pixels of space on each side of the text.
  const int pillW = pillFm.horizontalAdvance(status.text) + 16;
  const QRectF pill(right - pillW + 1, y + (h1 - pillHeight()) / 2.0, pillW, pillHeight());
  p->setPen(Qt::NoPen);
  p->setBrush(withAlpha(status.colour, 0.15));
  p->drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  p->setFont(pillFont());
  p->setPen(status.colour);
  p->drawText(pill, Qt::AlignCenter, status.text);
  const int nameLeft = left + 16 + 6;
  // The pill is placed first and the name gets what is left, less a gap of 8: with the name
  // starting at 34 and the pill at 208 that is 166. On a very narrow row the result would be
  // negative, so it stops at 0 and the name is elided.
  const int nameWidth = qMax(0, int(pill.left()) - 8 - nameLeft);
  p->setFont(nameFont());
  p->setPen(colours::grey900);
  p->drawText(QRect(nameLeft, y, nameWidth, h1), Qt::AlignVCenter | Qt::AlignLeft,
              QFontMetrics(nameFont()).elidedText(c.customerName, Qt::ElideRight, nameWidth));
  y += h1;

  // 2. The items, when there are any.
  if (!c.itemsSummary.isEmpty()) {
    // This gap and the height added after the line must match the items part of rowHeight(), or
    // the lines below would drift out of the card.
    y += 6;
    const int h = itemsHeight();
    p->drawPixmap(QPointF(left, y + (h - 12) / 2.0), ui::iconPixmap(QStringLiteral("inventory"), colours::grey500, 12, dpr));
    const int x = left + 12 + 4;
    p->setFont(itemsFont());
    p->setPen(colours::grey600);
    p->drawText(QRect(x, y, right - x, h), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(itemsFont()).elidedText(c.itemsSummary, Qt::ElideRight, right - x));
    y += h;
  }

  // 3. Rental number and expected return date.
  {
    y += 6;
    const int h = metaHeight();
    const QFontMetrics fm(metaFont());
    p->setFont(metaFont());
    p->setPen(colours::grey500);
    int x = left;
    p->drawPixmap(QPointF(x, y + (h - 11) / 2.0),
                  ui::iconPixmap(QStringLiteral("confirmation_number"), colours::grey500, 11, dpr));
    x += 11 + 3;
    // The rental number is drawn at its full width and is not elided; the date takes the rest of
    // the line and is the one to be shortened. The extra pixel in the rectangle keeps the last
    // character from being clipped.
    const int numberW = fm.horizontalAdvance(c.rentalNumber);
    p->drawText(QRect(x, y, numberW + 1, h), Qt::AlignVCenter | Qt::AlignLeft, c.rentalNumber);
    x += numberW + 8;
    p->drawPixmap(QPointF(x, y + (h - 11) / 2.0), ui::iconPixmap(QStringLiteral("calendar"), colours::grey500, 11, dpr));
    x += 11 + 3;
    p->drawText(QRect(x, y, qMax(0, right - x), h), Qt::AlignVCenter | Qt::AlignLeft,
                fm.elidedText(c.expectedReturnDate, Qt::ElideRight, qMax(0, right - x)));
    y += h;
  }

  // 4. The phone, when there is one.
  if (!c.customerPhone.isEmpty()) {
    // The phone sits closer to the line above, 4 pixels instead of 6, as in rowHeight(). It is the
    // last line, so y is not moved on after it.
    y += 4;
    const int h = phoneHeight();
    p->drawPixmap(QPointF(left, y + (h - 12) / 2.0), ui::iconPixmap(QStringLiteral("phone"), colours::emerald500, 12, dpr));
    const int x = left + 12 + 4;
    p->setFont(phoneFont());
    p->setPen(colours::emerald500);
    p->drawText(QRect(x, y, right - x, h), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(phoneFont()).elidedText(c.customerPhone, Qt::ElideRight, right - x));
  }
  p->restore();
}

// --- Sheet ---------------------------------------------------------------------------------

namespace {

// A list that asks for exactly the height of its rows, so that the sheet takes only what it
// needs, and scrolls when it is given less.
class FittingListView : public QListView {
public:
  using QListView::QListView;
  // Sums the rows because their heights differ: rows of 106 and 66 ask for 172 plus the frame.
  // Before a model is set the cast gives null and the loop does not run.
  QSize sizeHint() const override {
    int h = 0;
    const auto* m = qobject_cast<const DueRentalsModel*>(model());
    for (int row = 0; m && row < m->rowCount(); ++row) h += DueRentalDelegate::rowHeight(m->card(row));
    return {QListView::sizeHint().width(), h + 2 * frameWidth()};
  }
  // A small minimum lets the layout give the list less than its rows need, which is when it
  // scrolls.
  QSize minimumSizeHint() const override { return {100, 60}; }
};

}  // namespace

QString DueRentalsSheet::subtitleFor(int count) {
  // Only a count of 1 drops the "s"; 0 reads "0 rentals need attention".
  return QString::number(count) + QStringLiteral(" rental") + (count == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(" need attention");
}

DueRentalsSheet::DueRentalsSheet(const Json& rentals,
                                 std::function<void(std::optional<long long>)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
  setObjectName(QStringLiteral("DueRentalsSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 20);
  column->setSpacing(0);

  // 1. The drag handle.
  auto* handle = new QWidget(this);
  handle->setFixedSize(40, 4);
  handle->setAttribute(Qt::WA_StyledBackground);
  handle->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 2px;").arg(ui::hex(colours::grey300)));
  column->addWidget(handle, 0, Qt::AlignHCenter);
  column->addSpacing(16);

  // 3. The header.
  model_ = new DueRentalsModel(rentals, this);
  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  auto* tile = new QLabel(this);
  // The 22 pixel icon with 8 pixels on each side.
  tile->setFixedSize(22 + 16, 22 + 16);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(QStringLiteral("notifications_active"), colours::amber500, 22));
  // Alpha in a Qt style sheet runs to 255, so 38 is about 15 percent, like the tint of the pills.
  tile->setStyleSheet(QStringLiteral("background-color: rgba(245, 158, 11, 38); border-radius: 10px;"));
  header->addWidget(tile);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* title = ui::plainLabel(QStringLiteral("Upcoming Returns"),
                               QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey900)), this);
  title->setObjectName(QStringLiteral("dueSheetTitle"));
  texts->addWidget(title);
  // The count comes from the model, so the model has to be created before the header.
  subtitle_ = ui::plainLabel(subtitleFor(model_->rowCount()), QStringLiteral("font-size: 12px; color: %1;").arg(ui::hex(colours::grey500)), this);
  subtitle_->setObjectName(QStringLiteral("dueSheetSubtitle"));
  texts->addWidget(subtitle_);
  header->addLayout(texts, 1);
  column->addLayout(header);
  column->addSpacing(16);

  // 5. The cards.
  list_ = new FittingListView(this);
  list_->setObjectName(QStringLiteral("dueRentalsList"));
  list_->setModel(model_);
  // A view does not take ownership of its delegate; having the list as parent is what frees it.
  list_->setItemDelegate(new DueRentalDelegate(list_));
  list_->setFrameShape(QFrame::NoFrame);
  // Cards with and without items or phone differ in height, and uniform sizes would let the view
  // use one row's size for all of them.
  list_->setUniformItemSizes(false);
  // Scrolling by item would jump a whole card at a time.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // Tracking makes the view see the mouse without a pressed button, so paint() can get the
  // mouse-over state.
  list_->setMouseTracking(true);
  list_->viewport()->setAttribute(Qt::WA_Hover);
  list_->viewport()->setCursor(Qt::PointingHandCursor);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  list_->setAccessibleName(QStringLiteral("Upcoming Returns"));
  // One press may raise both signals; both lead to choose(), which lets the first through.
  connect(list_, &QListView::clicked, this, &DueRentalsSheet::choose);
  connect(list_, &QListView::activated, this, &DueRentalsSheet::choose);
  ui::chooseWithSpace(list_);
  column->addWidget(list_, 1);
}

QString DueRentalsSheet::subtitle() const { return subtitle_->text(); }

void DueRentalsSheet::choose(const QModelIndex& index) {
  // One choice per sheet (a click can also count as an activation).
  if (chosen_ || !index.isValid()) return;
  // Set before the callback runs, so a second signal raised during it already stops at the check
  // above.
  chosen_ = true;
  // Kept as the last step, since the callback may lead to this sheet being closed. The id is empty
  // when the record had none, and the callback must cope with that.
  if (onSelect_) onSelect_(model_->card(index.row()).id);
}

// --- The failed check ----------------------------------------------------------------------

DueRentalsFailedSheet::DueRentalsFailedSheet(const QString& reason, std::function<void()> onRetry, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("DueRentalsFailedSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 12, 20, 20);
  column->setSpacing(0);

  auto* handle = new QWidget(this);
  handle->setFixedSize(40, 4);
  handle->setAttribute(Qt::WA_StyledBackground);
  handle->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 2px;").arg(ui::hex(colours::grey300)));
  column->addWidget(handle, 0, Qt::AlignHCenter);
  column->addSpacing(16);

  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  auto* tile = new QLabel(this);
  tile->setFixedSize(22 + 16, 22 + 16);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(QStringLiteral("error"), colours::materialRed600, 22));
  tile->setStyleSheet(QStringLiteral("background-color: rgba(229, 57, 53, 30); border-radius: 10px;"));
  header->addWidget(tile);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* title = ui::plainLabel(QStringLiteral("Upcoming Returns"),
                               QStringLiteral("font-size: 18px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey900)), this);
  title->setObjectName(QStringLiteral("dueSheetTitle"));
  texts->addWidget(title);
  auto* failure = ui::plainLabel(headline(), QStringLiteral("font-size: 13px; font-weight: 600; color: #C62828;"), this);
  failure->setObjectName(QStringLiteral("dueSheetFailure"));
  texts->addWidget(failure);
  header->addLayout(texts, 1);
  column->addLayout(header);
  column->addSpacing(12);

  reason_ = ui::plainLabel(reason, QStringLiteral("font-size: 13px; color: %1;").arg(ui::hex(colours::grey600)), this);
  reason_->setObjectName(QStringLiteral("dueSheetFailureReason"));
  // The reason can be of any length, so it wraps instead of widening the sheet.
  reason_->setWordWrap(true);
  column->addWidget(reason_);
  column->addSpacing(16);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* close = ui::makeButton(QStringLiteral("Close"), ui::ButtonVariant::Text, this);
  close->setObjectName(QStringLiteral("dueSheetClose"));
  connect(close, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  buttons->addWidget(close);
  retry_ = ui::makeButton(QStringLiteral("Retry"), ui::ButtonVariant::Raised, this);
  retry_->setObjectName(QStringLiteral("dueSheetRetry"));
  retry_->setIcon(ui::icon(QStringLiteral("refresh"), Qt::white, 18));
  retry_->setDefault(true);
  // The callback is moved into the connection, so the constructor's parameter must not be used
  // after this. An empty callback is allowed and leaves the button disabled.
  connect(retry_, &QPushButton::clicked, this, [this, onRetry = std::move(onRetry)] {
    // One retry per sheet: the next answer opens a sheet of its own.
    retry_->setEnabled(false);
    if (onRetry) onRetry();
  });
  buttons->addWidget(retry_);
  column->addLayout(buttons);
  // Focus given to the sheet goes to Retry, so the keyboard can press it straight away.
  setFocusProxy(retry_);
}

QString DueRentalsFailedSheet::reason() const { return reason_->text(); }
