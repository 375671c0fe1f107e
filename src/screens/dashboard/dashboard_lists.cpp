/*
 * Turns rental records into a painted list inside a card, or into an empty view when there are
 * none. Rows enter through the card's setRows, which hands them to the model and then sizes the
 * list to fit them. The delegate reads each record straight from the model, while data() serves
 * only the row's text. One flag, derived from the card's kind at construction and kept in the
 * model, decides both that text and the delegate's colours. The card builds its model, list and
 * empty view before its first setRows, which touches all three.
 */
#include "screens/dashboard/dashboard_lists.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/formats.h"
#include "screens/dashboard/dashboard_home_cards.h"
#include "screens/dashboard/dashboard_look.h"
#include "theme/app_style.h"
#include "ui/icons.h"
#include "ui/colours.h"

namespace dashboard {

namespace {


// Built on the first call and then shared, so painting a row does not construct the font again.
const QFont& nameFont() {
  static const QFont f = fontPx(13.5, 700);
  return f;
}
const QFont& pillFont() {
  static const QFont f = fontPx(10, 700);
  return f;
}
const QFont& numberFont() {
  static const QFont f = fontPx(11.5, 500);
  return f;
}
const QFont& dueLabelFont() {
  static const QFont f = fontPx(10, 700);
  return f;
}
const QFont& amountFont() {
  static const QFont f = fontPx(13.5, 800);
  return f;
}

// The amount block at the right end of a row; answers its left edge.
qreal paintAmount(QPainter& p, const DueInfo& due, const QRectF& row) {
  // A zero balance shows only its label, centred in a grey chip; the value itself is not printed.
  // The 16 and 6 added to the text size leave 8 pixels at each side and 3 above and below, and
  // half the height as radius gives round ends.
  if (due.isZero) {
    const QFontMetricsF fm(pillFont());
    const qreal w = fm.horizontalAdvance(due.label) + 16;
    const qreal h = fm.height() + 6;
    const QRectF chip(row.right() - w, row.center().y() - h / 2, w, h);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::grey100);
    p.drawRoundedRect(chip, h / 2, h / 2);
    p.setFont(pillFont());
    p.setPen(due.color);
    p.drawText(chip, Qt::AlignCenter, due.label);
    return chip.left();
  }
  const QString amount = QStringLiteral("Rs ") + formats::fmt(due.value);
  const QFontMetricsF lm(dueLabelFont());
  const QFontMetricsF am(amountFont());
  // The two lines share the width of the wider one, so the left edge answered below clears both.
  // With a label 40 wide and an amount 75 wide, the block takes 75 pixels from the row's right
  // edge.
  const qreal w = std::max(lm.horizontalAdvance(due.label), am.horizontalAdvance(amount));
  const qreal h = lm.height() + 1 + am.height();
  const qreal top = row.center().y() - h / 2;
  p.setPen(due.color);
  p.setFont(dueLabelFont());
  p.drawText(QRectF(row.right() - w, top, w, lm.height()), Qt::AlignRight | Qt::AlignVCenter, due.label);
  p.setFont(amountFont());
  p.drawText(QRectF(row.right() - w, top + lm.height() + 1, w, am.height()), Qt::AlignRight | Qt::AlignVCenter,
             amount);
  return row.right() - w;
}

}  // namespace

// --- Model ---------------------------------------------------------------------------------

RentalRowsModel::RentalRowsModel(bool dueRows, QObject* parent) : QAbstractListModel(parent), dueRows_(dueRows) {}

// The texts are worked out here once, in the order of the rows, so the same index serves both
// lists. Both change between the begin and end of the reset, so that a view never reads one
// without the other.
void RentalRowsModel::setRows(const QList<RentalRow>& rows) {
  beginResetModel();
  rows_ = rows;
  texts_.clear();
  for (const RentalRow& r : rows_) texts_ << r.accessibleText(dueRows_);
  endResetModel();
}

// The list is flat: a valid parent is itself a row and has no children.
int RentalRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant RentalRowsModel::data(const QModelIndex& index, int role) const {
  // A valid index can still be out of date after a reset to fewer rows, hence the check against
  // the present size.
  if (!index.isValid() || index.row() >= rows_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return texts_.at(index.row());
  return {};
}

// --- Delegate ------------------------------------------------------------------------------

QSize RentalRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The height is the constant the card multiplies to size the whole list, so the two must stay
  // the same.
  return {option.rect.width(), kRowHeight};
}

void RentalRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The record is not offered through a role, so the delegate needs this very model. With a proxy
  // model between them the cast gives null and nothing is painted.
  const auto* model = qobject_cast<const RentalRowsModel*>(index.model());
  if (!model) return;
  const RentalRow& r = model->row(index.row());
  const bool due = model->dueRows();
  // The view uses one painter for its rows; whatever is set below is undone by the restore at the
  // end. The early return above comes before the save, so the pair stays balanced.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Leaves 40 of the 52 pixels, exactly the avatar's height.
  const QRectF row = QRectF(option.rect).adjusted(0, 6, 0, -6);
  // The row the keyboard is on: a ring around it.
  if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
    // The ring is drawn in the full item rectangle, not the inset row, so it surrounds the avatar
    // instead of crossing it. Both the item state and the widget are asked, so it disappears when
    // the list loses the keyboard.
    p->setPen(QPen(colours::blue600, 2));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(QRectF(option.rect).adjusted(1, 2, -1, -2), 8, 8);
  }

  // The avatar.
  const QRectF avatar(row.left(), row.top(), 40, 40);
  QColor initialColour = Qt::white;
  if (due) {
    const QColor c = r.dueText.color;
    p->setPen(QPen(withAlpha(c, 0.25), 1));
    p->setBrush(withAlpha(c, 0.12));
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the border inside the
    // avatar.
    p->drawRoundedRect(avatar.adjusted(0.5, 0.5, -0.5, -0.5), 11, 11);
    initialColour = c;
  } else {
    QLinearGradient g(avatar.topLeft(), avatar.bottomRight());
    if (r.open) {
      g.setColorAt(0, colours::indigo600);
      g.setColorAt(1, colours::violet600);
    } else {
      g.setColorAt(0, colours::emerald500);
      g.setColorAt(1, colours::emerald600);
    }
    p->setPen(Qt::NoPen);
    p->setBrush(g);
    p->drawRoundedRect(avatar, 11, 11);
  }
  p->setFont(fontPx(16, 800));
  p->setPen(initialColour);
  p->drawText(avatar, Qt::AlignCenter, r.initial);

  // The amount block, then the name and the second line in the space left.
  const qreal amountLeft = paintAmount(*p, r.due, row);
  const qreal left = avatar.right() + 12;
  // The name gets what the amount leaves, less a gap of 12. In a row from 0 to 300 with an amount
  // 80 wide, the text starts at 52 and the amount at 220, which leaves 156. A narrow row stops at
  // zero instead of going negative.
  const qreal textWidth = std::max<qreal>(0, amountLeft - 12 - left);
  const QFontMetricsF nm(nameFont());
  p->setFont(nameFont());
  p->setPen(colours::grey900);
  p->drawText(QRectF(left, row.top() + 1, textWidth, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
              nm.elidedText(r.name, Qt::ElideRight, textWidth));

  // The due list takes the pill's words and colour from the record; the recent list derives them
  // from whether the rental is open.
  const QString pillText = due ? r.dueText.text : (r.open ? QStringLiteral("OPEN") : QStringLiteral("RETURNED"));
  const QColor pillColour = due ? r.dueText.color : (r.open ? colours::indigo600 : colours::emerald600);
  const QColor pillFill = due ? withAlpha(r.dueText.color, 0.15)
                              : (r.open ? colours::indigo50 : colours::emerald100);
  const QFontMetricsF pm(pillFont());
  const qreal pillH = pm.height() + 4;
  const QRectF pill(left, row.bottom() - pillH - 1, pm.horizontalAdvance(pillText) + 14, pillH);
  p->setPen(Qt::NoPen);
  p->setBrush(pillFill);
  p->drawRoundedRect(pill, 6, 6);
  p->setFont(pillFont());
  p->setPen(pillColour);
  p->drawText(pill, Qt::AlignCenter, pillText);
  const qreal numberLeft = pill.right() + 8;
  const QFontMetricsF numm(numberFont());
  p->setFont(numberFont());
  p->setPen(colours::grey500);
  // The pill keeps its full width and the number takes the rest, up to the same right edge as the
  // name. Continuing the example, a pill 60 wide ends at 112, the number starts at 120 and has 88
  // pixels up to 208.
  const qreal numberWidth = std::max<qreal>(0, left + textWidth - numberLeft);
  p->drawText(QRectF(numberLeft, pill.top(), numberWidth, pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
              numm.elidedText(r.number, Qt::ElideRight, numberWidth));
  p->restore();
}

// --- Card ----------------------------------------------------------------------------------

namespace {

// Made without a parent; the card's layout adopts it when it is added, and the labels are adopted
// by the layout here in the same way.
QWidget* emptyState(const QString& icon, const QColor& colour, const QString& text) {
  auto* w = new QWidget();
  w->setObjectName(QStringLiteral("listEmpty"));
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 28, 0, 28);
  column->setSpacing(8);
  auto* glyph = new QLabel();
  glyph->setPixmap(ui::iconPixmap(icon, colour, 36));
  glyph->setAlignment(Qt::AlignCenter);
  column->addWidget(glyph);
  auto* label = new QLabel();
  label->setObjectName(QStringLiteral("listEmptyText"));
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet(QStringLiteral("color: %1; ").arg(ui::hex(colours::grey500)) + fontCss(13, 500));
  column->addWidget(label);
  return w;
}

}  // namespace

// Exactly one of the "View all" button and the badge is made, according to the kind; the other
// pointer stays null, which setRows and badgeText rely on.
RentalListCard::RentalListCard(Kind kind, std::function<void()> onViewAll, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  const bool recent = kind == Kind::Recent;
  setObjectName(recent ? QStringLiteral("recentRentals") : QStringLiteral("dueSoon"));
  auto* column = new QVBoxLayout(this);
  // The shadow space is added to the 20 pixels of padding because paintCard insets the card by the
  // same amounts. The margins come to 22 at the sides, 21 above and 23 below.
  column->setContentsMargins(kShadowSide + 20, kShadowTop + 20, kShadowSide + 20, kShadowBottom + 20);
  column->setSpacing(0);

  QWidget* trailing = nullptr;
  if (recent) {
    viewAll_ = new QPushButton(QStringLiteral("View all"));
    viewAll_->setObjectName(QStringLiteral("recentViewAll"));
    viewAll_->setIcon(ui::icon(QStringLiteral("arrow_forward"), colours::indigo600, 14));
    viewAll_->setIconSize(QSize(14, 14));
    viewAll_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the text
    viewAll_->setCursor(Qt::PointingHandCursor);
    viewAll_->setFlat(true);
    // Each arg() fills its own literal before the pieces are joined, so %1 is the text colour in
    // the first and the hover background in the last.
    viewAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                           "border-radius: 8px; padding: 6px 8px; ").arg(ui::hex(colours::indigo600)) +
                            fontCss(12.5, 700) + QStringLiteral(" } QPushButton:hover { background: %1; }").arg(ui::hex(colours::indigo50)));
    connect(viewAll_, &QPushButton::clicked, this, [onViewAll] {
      // The callback is optional, and calling an empty std::function would throw.
      if (onViewAll) onViewAll();
    });
    trailing = viewAll_;
  } else {
    badge_ = new QLabel();
    badge_->setObjectName(QStringLiteral("dueSoonBadge"));
    badge_->setTextFormat(Qt::PlainText);
    badge_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 3px 9px; ").arg(ui::hex(colours::amber700), ui::hex(colours::amber100)) +
                          fontCss(11.5, 700));
    trailing = badge_;
  }
  column->addWidget(recent ? sectionHeader(QStringLiteral("receipt"), colours::indigo600, QStringLiteral("Recent Rentals"),
                                           QStringLiteral("Latest transactions"), trailing)
                           : sectionHeader(QStringLiteral("warning"), colours::amber500,
                                           QStringLiteral("Due Soon"), QStringLiteral("Upcoming returns"), trailing));
  column->addSpacing(10);

  // The flag is true for the due-soon card and does not change afterwards.
  model_ = new RentalRowsModel(!recent, this);
  list_ = new QListView(this);
  list_->setObjectName(recent ? QStringLiteral("recentList") : QStringLiteral("dueSoonList"));
  list_->setAccessibleName(recent ? QStringLiteral("Recent Rentals") : QStringLiteral("Due Soon"));
  list_->setModel(model_);
  // The view does not take ownership of its delegate, so the list is given as the parent that
  // frees it.
  list_->setItemDelegate(new RentalRowDelegate(list_));
  // Rows cannot be selected, but the arrow keys still move the current row, which is the one the
  // delegate rings.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // Tab reaches the rows (arrows go through them), so they are read out like the rest.
  list_->setFocusPolicy(Qt::StrongFocus);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // No scroll bar is needed because setRows makes the list as tall as all its rows.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setUniformItemSizes(true);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  list_->viewport()->setAutoFillBackground(false);
  column->addWidget(list_);
  empty_ = recent ? emptyState(QStringLiteral("inbox"), colours::grey400, QStringLiteral("No rentals yet"))
                  : emptyState(QStringLiteral("check_circle"), colours::emerald500,
                               QStringLiteral("All on schedule"));
  column->addWidget(empty_);
  column->addStretch(1);
  // Starts the card in its empty state, with "0 open" on a due-soon badge. It must come last,
  // after everything setRows uses exists.
  setRows({}, 0);
}

void RentalListCard::setRows(const QList<RentalRow>& rows, int openCount) {
  model_->setRows(rows);
  // Three rows make 156 pixels. With no rows the height is zero and the empty view takes the
  // list's place.
  list_->setFixedHeight(int(rows.size()) * RentalRowDelegate::kRowHeight);
  list_->setVisible(!rows.isEmpty());
  empty_->setVisible(rows.isEmpty());
  // The count comes from the caller and is not the number of rows: five rows with a count of 12
  // read "12 open". The recent card has no badge and ignores it.
  if (badge_) badge_->setText(QString::number(openCount) + QStringLiteral(" open"));
}

QString RentalListCard::badgeText() const { return badge_ ? badge_->text() : QString(); }

void RentalListCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCard(p, QRectF(rect()), 14, Qt::white, colours::cardBorder);
}

}  // namespace dashboard
