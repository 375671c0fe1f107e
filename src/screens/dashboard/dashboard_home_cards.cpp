/*
 * Builds and paints the stat cards, quick action tiles and summary tiles of the dashboard's home
 * page from a JSON summary. The summary becomes card data, the settings filter it, and the grid
 * lays out the cards it is handed in rows whose column count follows the width. Widgets are made
 * once and later take only new text, through setData() and setFigures(). Clicks travel outwards: a
 * see-through button over a card raises the card's signal, and a tile calls back with its index.
 * Card keys and summary labels are plain strings that join data, widgets and click targets, so a
 * renamed one must change everywhere it is used.
 */
#include "screens/dashboard/dashboard_home_cards.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "screens/dashboard/dashboard_look.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/painting.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"

namespace dashboard {

namespace {

// The loader income's orange (Tailwind orange 600): its figure card and its quick action.
const QColor kLoaderOrange = QColor::fromRgba(0xFFEA580C);

// The label starts empty; its text comes later, through setData().
ui::ElidedLabel* elided(const QString& css, QWidget* parent) {
  auto* l = new ui::ElidedLabel(QString(), parent);
  l->setStyleSheet(css);
  return l;
}

// A square tile tinted with `colour` holding the glyph in it.
class IconTile : public QWidget {
public:
  // The side is fixed, and the glyph is centred in it: a 40 pixel tile with a 22 pixel glyph
  // leaves (40 - 22) / 2 = 9 pixels on each side.
  IconTile(const QString& icon, const QColor& colour, int side, int iconSize, qreal radius, QWidget* parent = nullptr)
      : QWidget(parent), icon_(icon), colour_(colour), iconSize_(iconSize), radius_(radius) {
    setFixedSize(side, side);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colour_, 0.12));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    // The pixmap is asked for at the screen's pixel ratio so that it stays sharp on dense
    // displays, while the position below is in logical pixels.
    const QPixmap pm = ui::iconPixmap(icon_, colour_, iconSize_, devicePixelRatioF());
    p.drawPixmap(QPointF((width() - iconSize_) / 2.0, (height() - iconSize_) / 2.0), pm);
  }

private:
  QString icon_;
  QColor colour_;
  int iconSize_;
  qreal radius_;
};

// A tile of "Today's Summary": a faint tint of the accent with a slightly stronger border.
class TintedBox : public QWidget {
public:
  TintedBox(const QColor& colour, qreal radius, QWidget* parent = nullptr)
      : QWidget(parent), colour_(colour), radius_(radius) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(colour_, 0.18), 1));
    p.setBrush(withAlpha(colour_, 0.06));
    // A 1 pixel pen is centred on its path, so the half-pixel inset puts the border on whole
    // pixels. Without it, the outer half would fall outside the widget and be cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
  }

private:
  QColor colour_;
  qreal radius_;
};

QPainterPath roundedPath(const QRectF& r, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

}  // namespace

// --- Ink ripple ----------------------------------------------------------------------------

InkRipple::InkRipple(QWidget* owner) : QObject(owner), owner_(owner) {
  // Runs progress_ from 0 to 1 in 420 ms, and each step asks the owner to repaint. The ripple is
  // no widget and draws nothing by itself: the owner must call paint() from its own paintEvent().
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setDuration(420);
  animation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    progress_ = v.toReal();
    owner_->update();
  });
}

// A new press restarts the ripple from its own point. The stop() is needed because start() does
// nothing on an animation that is already running.
void InkRipple::start(const QPointF& at) {
  center_ = at;
  progress_ = 0;
  animation_.stop();
  animation_.start();
}

// Paints the hover tint and the ripple over what the owner has already drawn, clipped to its
// rounded shape. The save and restore keep the clip, pen and brush from leaking into the owner's
// later drawing, such as the focus ring.
void InkRipple::paint(QPainter& p, const QPainterPath& clip, const QColor& color, bool hovered) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(clip);
  p.setPen(Qt::NoPen);
  if (hovered) {
    p.setBrush(withAlpha(color, 0.04));
    p.drawPath(clip);
  }
  // A finished ripple, at progress 1, leaves nothing to draw.
  if (progress_ < 1) {
    const QRectF r = clip.boundingRect();
    // The diagonal is the longest distance inside the shape, so the circle ends up covering it
    // from whichever point was pressed. For a 300 by 400 shape the reach is 500: at progress 0.5
    // the radius is 250 and the opacity has faded from 0.14 to 0.07.
    const qreal reach = std::hypot(r.width(), r.height());
    p.setBrush(withAlpha(color, 0.14 * (1 - progress_)));
    p.drawEllipse(center_, reach * progress_, reach * progress_);
  }
  p.restore();
}

// --- Stat cards ----------------------------------------------------------------------------

QList<StatCardData> statCards(const Json& summary) {
  // Each entry gives the key, icon, colour, title, value, subtitle and whether it can be clicked.
  // The order is the order in the grid. The three clickable entries are the ones cardTarget() has
  // a branch for, so making another clickable needs a branch there too.
  return {
      {QStringLiteral("stock_value"), QStringLiteral("inventory"), colours::indigo600,
       QStringLiteral("Current Stock Value"), moneyText(summary, "stock_value"),
       QStringLiteral("Qty: ") + countText(summary, "stock_quantity"), true},
      {QStringLiteral("open_rentals"), QStringLiteral("sync_alt"), colours::blue600,
       QStringLiteral("Open Rentals"), countText(summary, "open_rentals"),
       QStringLiteral("Potential: Rs ") + fmtField(summary, "open_rentals_potential"), true},
      {QStringLiteral("returns_today"), QStringLiteral("assignment_return"), colours::emerald600,
       QStringLiteral("Returns Today"), countText(summary, "returns_today"),
       QStringLiteral("Value: Rs ") + fmtField(summary, "returns_today_value"), true},
      {QStringLiteral("total_receivable"), QStringLiteral("arrow_downward"), colours::amber600,
       QStringLiteral("Total Receivable"), moneyText(summary, "total_receivable"), QStringLiteral("Outstanding"),
       false},
      {QStringLiteral("today_advance"), QStringLiteral("wallet"), colours::teal600,
       QStringLiteral("Today's Advance"), moneyText(summary, "today_advance"), QStringLiteral("Collected"), false},
      {QStringLiteral("today_profit"), QStringLiteral("trending_up"), colours::violet600,
       QStringLiteral("Today's Profit"), moneyText(summary, "today_profit"), QStringLiteral("Net profit"), false},
      {QStringLiteral("today_loader_income"), QStringLiteral("local_shipping"), kLoaderOrange,
       QStringLiteral("Today's Loader"), moneyText(summary, "today_loader_income"), QStringLiteral("Loader profit"),
       false},
  };
}

// Keeps the order of the cards and asks the settings afresh on each call, so a changed setting
// takes effect at the next draw.
QList<StatCardData> filterCards(const QList<StatCardData>& cards) {
  QList<StatCardData> out;
  for (const StatCardData& c : cards) {
    if (SettingsCache::instance().isCardVisible(c.key)) out.append(c);
  }
  return out;
}

// Turns a card's key into the place its click opens. A key without a branch, such as that of a
// card that cannot be clicked, gives a default CardTarget.
CardTarget cardTarget(const QString& key, const QDate& builtDate) {
  CardTarget t;
  if (key == QLatin1String("stock_value")) {
    t.moduleIndex = 2;
    t.itemsFilter = QStringLiteral("available");
  } else if (key == QLatin1String("open_rentals")) {
    t.moduleIndex = 4;
    t.rentals = screens::RentalsScreenArgs{.initialStatus = QStringLiteral("open"),
                                           .fromDate = std::nullopt,
                                           .toDate = std::nullopt,
                                           .filterByReturnDate = false};
  } else if (key == QLatin1String("returns_today")) {
    t.moduleIndex = 4;
    // Both ends of the range are builtDate, so the list covers a single day, matched on the return
    // date. Passing in the day the cards were drawn for, instead of reading the clock, keeps the
    // list in step with the count on the card after midnight.
    t.rentals = screens::RentalsScreenArgs{.initialStatus = QStringLiteral("returned"),
                                           .fromDate = builtDate,
                                           .toDate = builtDate,
                                           .filterByReturnDate = true};
  }
  return t;
}

// The limits themselves belong to the smaller layout: a width of 1400 gives 4 columns and 1401
// gives 7. The result is at least 2, so callers can divide by it.
int statGridColumns(qreal width) {
  if (width > 1400) return 7;
  if (width > 1100) return 4;
  if (width > 700) return 3;
  return 2;
}

// A see-through button to lay over a card: it paints only the hover tint, the ripple and the focus
// ring. The text is never drawn; it is there as the button's name for screen readers.
InkButton::InkButton(const QString& text, qreal radius, QColor ink, QWidget* parent)
    : QAbstractButton(parent), radius_(radius), ink_(std::move(ink)), ripple_(this) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
}

void InkButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Leaves out the shadow margins, so the tint and the ripple cover the face of the card and not
  // the space around it.
  const QRectF card = QRectF(rect()).adjusted(kShadowSide, kShadowTop, -kShadowSide, -kShadowBottom);
  // isDown() also covers a press from the keyboard, which gives the tint but no ripple, since only
  // a mouse press starts one.
  ripple_.paint(p, roundedPath(card, radius_), ink_, hovered_ || isDown());
  if (hasFocus()) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(ink_, 0.5), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(1, 1, -1, -1), radius_, radius_);
  }
}

// Only the left button starts a ripple, as only that button clicks. The base class must still get
// the event, or the button would never go down or emit clicked.
void InkButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ripple_.start(event->position());
  QAbstractButton::mousePressEvent(event);
}

// The hover flag is kept by hand because paintEvent() draws the tint itself; update() is what
// makes the change visible.
void InkButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void InkButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// The icon, its colour and whether the card can be clicked are settled here, and setData() does
// not change them. Later data should therefore be for the same key.
StatCard::StatCard(const StatCardData& data, QWidget* parent) : QWidget(parent), data_(data) {
  setObjectName(QStringLiteral("statCard_") + data.key);
  auto* column = new QVBoxLayout(this);
  // The shadow is painted inside the widget's own rectangle, so the padding of 16 and 14 pixels is
  // counted from the shadow margins inwards.
  column->setContentsMargins(kShadowSide + 16, kShadowTop + 14, kShadowSide + 16, kShadowBottom + 14);
  column->setSpacing(0);
  column->addWidget(new IconTile(data.icon, data.colour, 40, 22, 11, this), 0, Qt::AlignLeft);
  // The stretch pushes the three texts to the bottom of the card, however tall the grid makes it,
  // while the icon stays at the top.
  column->addStretch(1);
  title_ = elided(QStringLiteral("color: %1; ").arg(ui::hex(colours::grey500)) + fontCss(12.5, 600), this);
  title_->setObjectName(QStringLiteral("statTitle"));
  column->addWidget(title_);
  column->addSpacing(4);
  value_ = elided(QStringLiteral("color: %1; ").arg(ui::hex(colours::grey900)) + fontCss(22, 800), this);
  value_->setObjectName(QStringLiteral("statValue"));
  column->addWidget(value_);
  column->addSpacing(2);
  subtitle_ = elided(QStringLiteral("color: %1; ").arg(ui::hex(colours::grey400)) + fontCss(11.5, 500), this);
  subtitle_->setObjectName(QStringLiteral("statSubtitle"));
  column->addWidget(subtitle_);
  if (data.clickable) {
    // The button is kept out of the layout, since it has to cover the whole card; resizeEvent()
    // gives it its size.
    button_ = new InkButton(data.title, 16, data.colour, this);
    button_->setObjectName(QStringLiteral("statCardButton"));
    connect(button_, &QAbstractButton::clicked, this, &StatCard::clicked);
  }
  // Comes last because it writes to the labels and to the button made above.
  setData(data);
}

// Refreshes the texts of an existing card. An empty subtitle hides its label, so it takes no room
// in the column. The button only carries the title as its name, so the value and subtitle are
// added as its description for screen readers.
void StatCard::setData(const StatCardData& data) {
  data_ = data;
  title_->setText(data.title);
  value_->setText(data.value);
  subtitle_->setText(data.subtitle);
  subtitle_->setVisible(!data.subtitle.isEmpty());
  if (button_) button_->setAccessibleDescription(data.value + QStringLiteral(", ") + data.subtitle);
}

QString StatCard::titleText() const { return title_->text(); }
QString StatCard::valueText() const { return value_->text(); }
QString StatCard::subtitleText() const { return subtitle_->text(); }
// isVisibleTo() tells whether the label would show if the card did, so the answer holds even while
// the card or its window is hidden.
bool StatCard::subtitleShown() const { return subtitle_->isVisibleTo(this); }

void StatCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCard(p, QRectF(rect()), 16, Qt::white, colours::cardBorder);
}

void StatCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the button over the whole card and above the labels, so that a click anywhere on the
  // card reaches it.
  if (button_) {
    button_->setGeometry(rect());
    button_->raise();
  }
}

StatGrid::StatGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statGrid"));
  // Its height follows its width (heightForWidth). Not Fixed: a fixed height would make the page's
  // column take sizeHint()'s height (the grid at 700 pixels wide) as its least height, leaving a
  // blank stretch below the summary row of a wide page.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Shows exactly the given cards, in the given order, which place() turns into rows and columns.
void StatGrid::setVisibleCards(const QList<QWidget*>& cards) {
  // Every other card of the grid is hidden, also one that was never shown through this list.
  for (QWidget* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!cards.contains(c)) c->hide();
  }
  cards_ = cards;
  for (QWidget* c : cards_) {
    // Giving a widget a new parent hides it, so show() has to come after this.
    if (c->parentWidget() != this) c->setParent(this);
    c->show();
  }
  // The number of rows may have changed, so the layout around the grid has to ask for the height
  // again. The cards are placed right away as well, because no resizeEvent() follows when the grid
  // keeps its size.
  updateGeometry();
  place();
}

// Gives the height the rows need at this width. It must use the same column count, spacing and
// aspect as place(), or the cards would run past the grid's bottom or leave a gap there.
int StatGrid::heightForWidth(int width) const {
  const int n = int(cards_.size());
  // Without this, no rows would count as minus one gap and give a negative height.
  if (n == 0) return 0;
  const int cols = statGridColumns(width);
  // Rounds up, so a part-filled last row counts in full: 5 cards in 4 columns give (5 + 3) / 4 = 2
  // rows.
  const int rows = (n + cols - 1) / cols;
  const qreal cellW = (width - (cols - 1) * kSpacing) / qreal(cols);
  const qreal cellH = cellW / kAspect;
  return qRound(rows * cellH + (rows - 1) * kSpacing);
}

// At a width of exactly 700 the grid has 2 columns, as 3 need more than 700.
QSize StatGrid::sizeHint() const { return {700, heightForWidth(700)}; }
// A zero minimum lets the page become narrower than the preferred 700 pixels.
QSize StatGrid::minimumSizeHint() const { return {0, 0}; }

void StatGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Fills the grid row by row: with 4 columns, the card at index 5 goes to row 5 / 4 = 1 and column
// 5 % 4 = 1.
void StatGrid::place() {
  const int cols = statGridColumns(width());
  const qreal cellW = (width() - (cols - 1) * kSpacing) / qreal(cols);
  const qreal cellH = cellW / kAspect;
  for (int i = 0; i < cards_.size(); ++i) {
    const int row = i / cols;
    const int col = i % cols;
    const qreal x = col * (cellW + kSpacing);
    const qreal y = row * (cellH + kSpacing);
    // Positions stay fractional until this point, so rounding errors do not add up from one column
    // or row to the next.
    cards_[i]->setGeometry(QRectF(x, y, cellW, cellH).toRect());
  }
}

// --- Quick actions -------------------------------------------------------------------------

const QList<QuickActionData>& quickActions() {
  // Built on first use and shared from then on. An action is known by its position: the tile's
  // callback and object name both carry the index, so reordering or inserting entries changes what
  // the receiver of the index is told.
  static const QList<QuickActionData> actions = {
      {QStringLiteral("add_circle"), QStringLiteral("New Rental"), colours::indigo600},
      {QStringLiteral("person_add"), QStringLiteral("New Customer"), colours::blue600},
      {QStringLiteral("add_box"), QStringLiteral("New Item"), colours::teal600},
      {QStringLiteral("group_add"), QStringLiteral("New Partner"), colours::violet600},
      {QStringLiteral("local_shipping"), QStringLiteral("Loader Income"), kLoaderOrange},
      {QStringLiteral("shopping_cart"), QStringLiteral("New Purchase"), QColor::fromRgba(0xFFDB2777)},
  };
  return actions;
}

namespace {
constexpr int kTilePadY = 12;
constexpr int kTileIcon = 36;
const QFont& tileFont() {
  // Made inside the function, so the font is created at first use and not at program start, before
  // the application object exists.
  static const QFont f = fontPx(11.5, 700);
  return f;
}
// Rounded up to a whole pixel, so that a line is never given less height than the font needs.
int tileLineHeight() { return qCeil(QFontMetricsF(tileFont()).height()); }
}  // namespace

// The height is fixed with room for two label lines, whether or not the label needs both, so all
// tiles in the row match. With a line height of 14 that is 12 + 36 + 8 + 28 + 12 = 96 pixels.
QuickActionTile::QuickActionTile(const QuickActionData& data, QWidget* parent)
    : QAbstractButton(parent), data_(data), ripple_(this) {
  setText(data.label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  // Ignoring the width hint leaves the width to the row's equal stretch, so a longer label does
  // not get a wider tile.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(kTilePadY + kTileIcon + 8 + 2 * tileLineHeight() + kTilePadY);
}

QSize QuickActionTile::sizeHint() const { return {120, height()}; }
QSize QuickActionTile::minimumSizeHint() const { return {40, height()}; }

// Splits a label into at most two lines for the given width. When "New Customer" does not fit on
// one line, the first line takes "New " and is trimmed to "New", start becomes 4, and the second
// line gets "Customer", shortened if it is still too wide.
QStringList QuickActionTile::labelLines(const QString& label, int width) {
  const QFontMetricsF fm(tileFont());
  QStringList lines;
  QTextLayout layout(label, tileFont());
  layout.setTextOption(QTextOption(Qt::AlignHCenter));
  layout.beginLayout();
  int start = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width decides how much text the line takes, so it must be set before textStart() and
    // textLength() are read. The lower limit of 1 covers a tile so narrow that the caller's
    // width() - 12 is zero or less.
    line.setLineWidth(std::max(1, width));
    if (lines.size() == 1) {
      // The second line takes the rest, cut with an ellipsis.
      lines << fm.elidedText(label.mid(start).trimmed(), Qt::ElideRight, std::max(1, width));
      break;
    }
    lines << label.mid(line.textStart(), line.textLength()).trimmed();
    start = line.textStart() + line.textLength();
    // The first line took the whole label, so there is no second, empty line to add.
    if (start >= label.size()) break;
  }
  layout.endLayout();
  return lines;
}

// Paints from back to front: the tinted tile, the icon's shadow, its white square, the glyph and
// the label, then the ripple and the focus ring over them all.
void QuickActionTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(withAlpha(data_.colour, 0.20), 1));
  p.setBrush(withAlpha(data_.colour, 0.06));
  p.drawRoundedRect(r, 12, 12);

  const QRectF iconTile((width() - kTileIcon) / 2.0, kTilePadY, kTileIcon, kTileIcon);
  // Has to be drawn before the white square, which then covers its middle and leaves only the soft
  // edge.
  ui::paintBoxShadow(p, iconTile, 10, withAlpha(data_.colour, 0.22), 8, QPointF(0, 2));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(iconTile, 10, 10);
  const int iconSize = 20;
  p.drawPixmap(QPointF(iconTile.center().x() - iconSize / 2.0, iconTile.center().y() - iconSize / 2.0),
               ui::iconPixmap(data_.icon, data_.colour, iconSize, devicePixelRatioF()));

  p.setFont(tileFont());
  p.setPen(colours::grey900);
  const int lineH = tileLineHeight();
  qreal y = iconTile.bottom() + 8;
  // The lines are broken at the same width they are drawn in, 6 pixels in from each side. They are
  // stacked downwards from the icon, so a label of one line leaves the room for the second empty
  // below it.
  for (const QString& line : labelLines(data_.label, width() - 12)) {
    p.drawText(QRectF(6, y, width() - 12, lineH), Qt::AlignHCenter | Qt::AlignVCenter, line);
    y += lineH;
  }

  ripple_.paint(p, roundedPath(r, 12), data_.colour, hovered_ || isDown());
  if (hasFocus()) {
    p.setPen(QPen(withAlpha(data_.colour, 0.6), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 11, 11);
  }
}

// Works as in InkButton: the ripple starts at the pointer, and the base class goes on to handle
// the press and the click.
void QuickActionTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ripple_.start(event->position());
  QAbstractButton::mousePressEvent(event);
}

void QuickActionTile::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void QuickActionTile::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// Each tile gets its own copy of onAction, called with the tile's index. An empty function is
// allowed and makes the clicks do nothing.
QuickActionsCard::QuickActionsCard(std::function<void(int)> onAction, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("quickActions"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kShadowSide + 18, kShadowTop + 18, kShadowSide + 18, kShadowBottom + 18);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setSpacing(10);
  header->addWidget(ui::plainLabel(QStringLiteral("Quick Actions"), QStringLiteral("color: %1; ").arg(ui::hex(colours::grey900)) + fontCss(14.5, 700)));
  // The number comes from the list itself, so the badge follows when actions are added or removed;
  // with the present six it reads "6 shortcuts".
  auto* badge = ui::plainLabel(QString::number(quickActions().size()) + QStringLiteral(" shortcuts"),
                               QStringLiteral("color: %1; background: %2; border-radius: 8px; "
                                              "padding: 2px 8px; ").arg(ui::hex(colours::indigo600), ui::hex(colours::indigo50)) +
                                   fontCss(11, 700));
  badge->setObjectName(QStringLiteral("quickActionsBadge"));
  header->addWidget(badge);
  header->addStretch(1);
  column->addLayout(header);
  column->addSpacing(14);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (int i = 0; i < quickActions().size(); ++i) {
    auto* tile = new QuickActionTile(quickActions()[i], this);
    tile->setObjectName(QStringLiteral("quickAction_%1").arg(i));
    // The index is captured by value, since the loop variable is gone by the time a tile is
    // clicked.
    connect(tile, &QAbstractButton::clicked, this, [onAction, i] {
      if (onAction) onAction(i);
    });
    row->addWidget(tile, 1);
    tiles_ << tile;
  }
  column->addLayout(row);
}

void QuickActionsCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCard(p, QRectF(rect()), 14, Qt::white, colours::cardBorder);
}

// --- Summary row ---------------------------------------------------------------------------

QWidget* sectionHeader(const QString& icon, const QColor& colour, const QString& title, const QString& subtitle,
                       QWidget* trailing) {
  // The header is returned without a parent, so the caller has to put it in a layout, which then
  // owns it. The trailing widget may be null; if given, it becomes a child of the header.
  auto* header = new QWidget();
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(new IconTile(icon, colour, 38, 20, 10));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* t = ui::plainLabel(title, QStringLiteral("color: %1; ").arg(ui::hex(colours::grey900)) + fontCss(14.5, 700));
  t->setObjectName(QStringLiteral("sectionTitle"));
  texts->addWidget(t);
  texts->addWidget(ui::plainLabel(subtitle, QStringLiteral("color: %1; ").arg(ui::hex(colours::grey500)) + fontCss(11.5, 400)));
  // The texts take all the spare width, which pushes the trailing widget to the right end.
  row->addLayout(texts, 1);
  if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
  return header;
}

namespace {

// A tile of "Today's Summary": the icon and the label in the accent colour above the figure.
QWidget* summaryTile(const QString& label, const QString& icon, const QColor& colour, QLabel** figure) {
  // Besides the tile itself, the caller gets the empty value label through figure, to set its text
  // later. The label belongs to the tile, so the pointer is valid only as long as the tile exists.
  auto* box = new TintedBox(colour, 12);
  box->setObjectName(QStringLiteral("todayTile"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(6);
  auto* top = new QHBoxLayout();
  top->setSpacing(6);
  auto* glyph = new QLabel();
  glyph->setPixmap(ui::iconPixmap(icon, colour, 14));
  top->addWidget(glyph);
  auto* name = new ui::ElidedLabel(label);
  name->setStyleSheet(QStringLiteral("color: %1; ").arg(colour.name()) + fontCss(12, 600));
  top->addWidget(name, 1);
  column->addLayout(top);
  auto* value = new ui::ElidedLabel();
  value->setObjectName(QStringLiteral("tileValue"));
  value->setStyleSheet(QStringLiteral("color: %1; ").arg(ui::hex(colours::grey900)) + fontCss(18, 800));
  column->addWidget(value);
  *figure = value;
  return box;
}

// A row of "This Month": an icon tile and the label in the accent colour, the figure at the end.
QWidget* monthRow(const QString& label, const QString& icon, const QColor& colour, QLabel** figure) {
  auto* box = new TintedBox(colour, 12);
  box->setObjectName(QStringLiteral("monthRow"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 9, 14, 9);
  row->setSpacing(10);
  row->addWidget(new IconTile(icon, colour, 30, 16, 8));
  auto* name = new ui::ElidedLabel(label);
  name->setStyleSheet(QStringLiteral("color: %1; ").arg(colour.name()) + fontCss(13, 600));
  // The name takes the spare width and can be shortened, while the figure stays at the right end.
  row->addWidget(name, 1);
  auto* value = ui::plainLabel(QString(), QStringLiteral("color: %1; ").arg(ui::hex(colours::grey900)) + fontCss(15, 800));
  value->setObjectName(QStringLiteral("rowValue"));
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(value);
  *figure = value;
  return box;
}

}  // namespace

// Builds both cards with empty figures and stores each value label in figures_ under its visible
// label. setFigures() must run before the row has anything to show.
SummaryRow::SummaryRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("summaryRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);

  // Today's Summary.
  auto* today = new SectionCard(20);
  today->setObjectName(QStringLiteral("todaySummary"));
  auto* todayColumn = new QVBoxLayout(today);
  // Moves the card's padding into the layout. Qt adds a widget's contents margins to those of its
  // layout, so the card's own are cleared next to avoid counting them twice. They must be read
  // before they are cleared.
  todayColumn->setContentsMargins(today->contentsMargins());
  today->setContentsMargins(0, 0, 0, 0);
  todayColumn->setSpacing(0);
  todayColumn->addWidget(sectionHeader(QStringLiteral("today"), colours::indigo600,
                                       QStringLiteral("Today's Summary"), QStringLiteral("Live daily stats")));
  todayColumn->addSpacing(16);
  auto* grid = new QGridLayout();
  grid->setSpacing(10);
  // Used for the tiles and for the month rows below. The label is both the text on screen and the
  // key in figures_.
  struct Tile {
    const char* label;
    const char* icon;
    QColor colour;
  };
  const Tile tiles[] = {{"New Rentals", "add_circle", colours::indigo600},
                        {"Returns", "assignment_return", colours::emerald600},
                        {"Advance", "wallet", colours::amber600},
                        {"Profit", "trending_up", colours::violet600}};
  // The index fills the two columns row by row: tiles 0 and 1 go in the first row, 2 and 3 in the
  // second. The limit must match the length of the table.
  for (int i = 0; i < 4; ++i) {
    QLabel* figure = nullptr;
    grid->addWidget(summaryTile(QString::fromLatin1(tiles[i].label), QString::fromLatin1(tiles[i].icon),
                                tiles[i].colour, &figure),
                    i / 2, i % 2);
    figures_.insert(QString::fromLatin1(tiles[i].label), figure);
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  todayColumn->addLayout(grid);
  row->addWidget(today, 1, Qt::AlignTop);

  // This Month.
  auto* month = new SectionCard(20);
  month->setObjectName(QStringLiteral("monthSummary"));
  auto* monthColumn = new QVBoxLayout(month);
  monthColumn->setContentsMargins(month->contentsMargins());
  month->setContentsMargins(0, 0, 0, 0);
  monthColumn->setSpacing(0);
  // Empty until setFigures() gives it the month. The pointer is kept for that, though the header
  // made below becomes its parent.
  monthBadge_ = ui::plainLabel(QString(), QStringLiteral("color: %1; background: %2; border-radius: 8px; "
                                                         "padding: 3px 9px; ").arg(ui::hex(colours::grey600), ui::hex(colours::grey100)) +
                                              fontCss(11.5, 700));
  monthBadge_->setObjectName(QStringLiteral("monthBadge"));
  monthColumn->addWidget(sectionHeader(QStringLiteral("calendar_month"), colours::emerald600,
                                       QStringLiteral("This Month"), QStringLiteral("Monthly overview"), monthBadge_));
  monthColumn->addSpacing(16);
  const Tile rows[] = {{"Total Revenue", "payments", colours::emerald600},
                       {"Total Rentals", "receipt", colours::indigo600},
                       {"New Customers", "person_add", colours::blue600}};
  for (int i = 0; i < 3; ++i) {
    // The gap goes between the rows only, not above the first.
    if (i > 0) monthColumn->addSpacing(8);
    QLabel* figure = nullptr;
    monthColumn->addWidget(monthRow(QString::fromLatin1(rows[i].label), QString::fromLatin1(rows[i].icon),
                                    rows[i].colour, &figure));
    figures_.insert(QString::fromLatin1(rows[i].label), figure);
  }
  row->addWidget(month, 1, Qt::AlignTop);
}

// Writes every figure of both cards. The labels here must match the constructor's tables letter
// for letter, because a lookup that finds nothing gives a null pointer. The total of rentals is
// passed in as a number, while the other figures are read from the summary.
void SummaryRow::setFigures(const Json& summary, int totalRentals, const QDateTime& now) {
  figures_.value(QStringLiteral("New Rentals"))->setText(countText(summary, "open_rentals"));
  figures_.value(QStringLiteral("Returns"))->setText(countText(summary, "returns_today"));
  figures_.value(QStringLiteral("Advance"))->setText(moneyText(summary, "today_advance"));
  figures_.value(QStringLiteral("Profit"))->setText(moneyText(summary, "today_profit"));
  const bool hasMonth = !json_read::member(summary, "month_revenue").is_null();
  figures_.value(QStringLiteral("Total Revenue"))
      ->setText(moneyText(summary, hasMonth ? "month_revenue" : "today_profit"));
  figures_.value(QStringLiteral("Total Rentals"))->setText(QString::number(totalRentals));
  figures_.value(QStringLiteral("New Customers"))->setText(countText(summary, "new_customers"));
  // The first seven characters of an ISO date are its year and month: 2024-05-17 gives 2024-05.
  monthBadge_->setText(formats::isoDate(now.date()).left(7));
}

// An unknown label gives an empty string, so asking for a figure that does not exist does no harm.
QString SummaryRow::figure(const QString& label) const {
  QLabel* l = figures_.value(label);
  return l ? l->text() : QString();
}

QString SummaryRow::monthBadge() const { return monthBadge_->text(); }

}  // namespace dashboard
