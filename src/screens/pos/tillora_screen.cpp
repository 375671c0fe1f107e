/*
 * Shows the rentable items as a grid of painted cards beside a cart, and hands the cart's lines to
 * a rental form at checkout. Items arrive through readItems as a record set; the toolbar's search
 * text and category decide which records become rows, and a delegate paints each row. The cart is
 * a list of lines keyed by item id: the methods that change it end in redrawCart, which rebuilds
 * the panel and repaints the grid, because the cards read their quantities from the cart while
 * painting. Stock is checked in addOne, on the way into the cart. Checkout turns the lines into
 * JSON, pushes the form and empties the cart once the form is left.
 */
#include "screens/pos/tillora_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "services/api_service.h"
#include "services/synced_read.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"

namespace pos_ui {

namespace {

// The greys of a step button that is off; the text grey also colours the label glyph before a
// card's category.
const QColor kDisabledText = colours::grey400;
const QColor kDisabledFill = colours::grey100;

// The item as a set of one record.
Records one(const Json& item) { return RecordSet::fromJson(Json::array({item}), itemFields()); }

// The name a card and its actions show.
QString nameOf(const RecordSet& items, size_t item) { return items.text(item, Name, QStringLiteral("Unknown")); }

}  // namespace

// The JSON paths read from each item. The list is built on the first call and shared by reference,
// so the record sets made here all have the same columns. Columns are looked up through constants
// such as Name and Quantity, so a change of order here has to go together with them.
const RecordFields& itemFields() {
  static const RecordFields fields = {{"id"},          {"name"},     {"category.name"}, {"category_name"}, {"daily_rate"},
                                      {"rate_amount"}, {"quantity"}, {"code"},          {"sku"}};
  return fields;
}

// The fallback depends on null, not on emptiness: a category name that is present but empty does
// not fall back to the other column.
QString categoryOf(const RecordSet& items, size_t item) {
  return items.isNull(item, CategoryName) ? items.text(item, CategoryText) : items.text(item, CategoryName);
}

// The daily rate wins whenever it is not null, even at zero: a daily rate of 0 beside a rate
// amount of 50 gives 0.
double rateOf(const RecordSet& items, size_t item) {
  return items.amount(item, items.isNull(item, DailyRate) ? RateAmount : DailyRate);
}

// Drops the fraction towards zero, so 2.9 counts as 2 and -0.5 as 0.
long long stockOf(const RecordSet& items, size_t item) {
  const double q = items.amount(item, Quantity);
  // Written as a negated "less than" so that NaN, which fails every comparison, also ends here.
  // The bound lies just under the largest long long (about 9.22e18); converting a double beyond
  // that range would be undefined.
  if (!(std::abs(q) < 9.0e18)) return 0;
  return static_cast<long long>(std::trunc(q));
}

// Lists "All" first, then each distinct category in the order the items first show it. The
// comparison is exact, so "Tools" and "tools" are two entries, and an item without a category adds
// none.
QStringList categories(const RecordSet& items) {
  QStringList out{QStringLiteral("All")};
  for (size_t i = 0; i < items.size(); ++i) {
    const QString c = categoryOf(items, i);
    if (!c.isEmpty() && !out.contains(c)) out.append(c);
  }
  return out;
}

// The test behind the grid's filter and filterItems: the category must match exactly, and the
// search text may occur anywhere in the name or the code. The caller passes the search already in
// lower case, since only the item's side is lowered here; "dri" finds "Drill", while "Dri" would
// find nothing.
bool keeps(const RecordSet& items, size_t item, const QString& category, const QString& lowerSearch) {
  if (category != QLatin1String("All") && categoryOf(items, item) != category) return false;
  if (lowerSearch.isEmpty()) return true;
  // The SKU is searched only when the code is null; an item that has both is not found by its SKU.
  const QString code = items.text(item, items.isNull(item, Code) ? Sku : Code);
  return items.text(item, Name).toLower().contains(lowerSearch) || code.toLower().contains(lowerSearch);
}

// The JSON overloads wrap the item in a set of one and ask for record 0, so they follow the same
// fallbacks as the grid. The temporary set lives until the end of the statement, and the result is
// returned by value.
QString categoryOf(const Json& item) { return categoryOf(*one(item), 0); }

double rateOf(const Json& item) { return rateOf(*one(item), 0); }

long long stockOf(const Json& item) { return stockOf(*one(item), 0); }

QStringList categories(const Json& items) { return categories(*RecordSet::fromJson(items, itemFields())); }

// Returns positions in the set built from the items, in their order, not the items themselves. The
// search is lowered once here, as keeps() expects.
std::vector<int> filterItems(const Json& items, const QString& category, const QString& searchText) {
  std::vector<int> out;
  const Records set = RecordSet::fromJson(items, itemFields());
  const QString lower = searchText.toLower();
  for (size_t i = 0; i < set->size(); ++i) {
    if (keeps(*set, i, category, lower)) out.push_back(int(i));
  }
  return out;
}

// Rounds to whole rupees, halves away from zero: 249.5 becomes "Rs 250". NaN and infinity become
// "Rs 0", because llround has no defined result for them.
QString money(double amount) {
  if (!std::isfinite(amount)) return QStringLiteral("Rs 0");
  return QStringLiteral("Rs ") + QString::number(std::llround(amount));
}

namespace {

// What a card says: its texts joined by ", ", and the quantity in the cart when there is one.
QString cardSaid(const RecordSet& items, size_t item, long long inCart) {
  // For example "Drill, 3 left, Tools, Rs 250/day, 2 in cart". The category and the cart quantity
  // are left out when there is none, so no empty part stands between two commas.
  QStringList parts{nameOf(items, item), QStringLiteral("%1 left").arg(stockOf(items, item))};
  const QString category = categoryOf(items, item);
  if (!category.isEmpty()) parts << category;
  parts << money(rateOf(items, item)) + QStringLiteral("/day");
  if (inCart > 0) parts << QStringLiteral("%1 in cart").arg(inCart);
  return parts.join(QStringLiteral(", "));
}

// Card geometry: 190 pixels wide with 12 between cards; room above and right of the card for the
// corner badge.
struct CardGeometry {
  // Both painting and the hit areas of the buttons are derived from these numbers, so a change
  // here moves the two together.
  static constexpr int kCardWidth = 190;
  static constexpr int kCardHeight = 152;
  static constexpr int kLeft = 2;
  static constexpr int kTop = 10;
  static constexpr int kRight = 10;
  static constexpr int kBottom = 2;
  static constexpr int kPad = 12;
  static constexpr int kButtonHeight = 32;
  // The margins are part of the cell: 2 + 190 + 10 is 202 wide and 10 + 152 + 2 is 164 high. The
  // 12 pixels between two cards are the right margin of one and the left margin of the next.
  static QSize cell() { return {kLeft + kCardWidth + kRight, kTop + kCardHeight + kBottom}; }
  static QRect card(const QRect& cell) {
    return QRect(cell.left() + kLeft, cell.top() + kTop, kCardWidth, kCardHeight);
  }
  // Minus, quantity and plus: three equal cells along the bottom.
  static QRect buttonCell(const QRect& cell, int which) {
    // Inside the padding 190 - 24 = 166 pixels remain; less two gaps of 6 that is 154, and a third
    // of it, cut to an integer, is 51. The cells therefore start 12, 69 and 126 pixels from the
    // card's left edge.
    const QRect c = card(cell);
    const int inner = c.width() - 2 * kPad;
    const int w = (inner - 2 * 6) / 3;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: on a card whose top is
    // 0 the bottom is 151, so the buttons start at 108 and leave 12 pixels free beneath them.
    return QRect(c.left() + kPad + which * (w + 6), c.bottom() - kPad - kButtonHeight + 1, w, kButtonHeight);
  }
};

// Plus is a filled indigo button with a white glyph, minus a pale one with an indigo glyph; when
// off, both take the same greys. The glyph is 16 pixels, so half of that is taken off the centre.
void paintStepButton(QPainter& p, const QRect& r, const QString& glyph, bool enabled, bool plus) {
  const QColor fill = enabled ? (plus ? colours::indigo600 : QColor(0xEE, 0xF2, 0xFF)) : kDisabledFill;
  const QColor text = enabled ? (plus ? QColor(Qt::white) : colours::indigo600) : kDisabledText;
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(r), 8, 8);
  p.drawPixmap(r.center().x() - 8, r.center().y() - 8, ui::iconPixmap(glyph, text, 16));
}

// The quantity the cart holds of an item.
long long inCartOf(const TilloraScreen& screen, const RecordSet& items, size_t item) {
  // The cart is keyed by id, so an item without one counts as not in the cart.
  const std::optional<long long> id = items.id(item, Id);
  return id ? screen.quantityInCart(*id) : 0;
}

// One of a card's buttons: the painted button, darker while the mouse is over it or presses it
// and while the keyboard is on it.
void paintCardButton(QPainter& p, const ui::RecordListView& view, const QRect& r, int row, int action,
                     const QString& glyph, bool enabled) {
  // The normal button goes down first and the shade is a translucent black laid over it, so one
  // shade works for both fills. A button that is off returns before the shade and shows no
  // reaction to mouse or keyboard.
  paintStepButton(p, r, glyph, enabled, action == TilloraScreen::kAddOne);
  if (!enabled) return;
  const std::pair<int, int> at(row, action);
  const bool hovered = view.hoveredAction() == at;
  // Pressed shows only while the mouse is still over the same button; dragging off it takes the
  // dark shade away.
  const bool down = hovered && view.pressedAction() == at;
  if (!hovered && !view.keyboardOnAction(row, action)) return;
  p.setPen(Qt::NoPen);
  // Out of 255: 40 while pressed, 18 while hovered or under the keyboard.
  p.setBrush(QColor(0, 0, 0, down ? 40 : 18));
  p.drawRoundedRect(QRectF(r), 8, 8);
}

// Paints one item as a card. Nothing is cached: the record comes from the model and the cart
// quantity from the screen at every paint, so after a cart change a repaint of the viewport is
// enough. The painted buttons are not widgets; their clicks are found by the view through the same
// CardGeometry::buttonCell.
class ItemCardDelegate : public QStyledItemDelegate {
public:
  explicit ItemCardDelegate(const TilloraScreen* screen) : screen_(screen) {}

  // The same size for each item, whatever its texts; the card and button rectangles are computed
  // from this cell.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return CardGeometry::cell(); }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The card needs the view for hover and keyboard state and the model for the step from row to
    // record, so without either nothing is painted.
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const int row = index.row();
    const RecordSet& items = *model->records();
    // A row is a place in the shown, possibly filtered list; the record index is a place in the
    // whole set. Data is read with the item, hover and keyboard state are asked with the row.
    const size_t item = model->recordAt(row);
    const QString name = nameOf(items, item);
    const QString category = categoryOf(items, item);
    const long long stock = stockOf(items, item);
    const long long qty = inCartOf(*screen_, items, item);
    // The view paints its cells with one painter, so the pens, brushes and fonts set below are
    // undone by the restore at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect c = CardGeometry::card(option.rect);
    const bool inCart = qty > 0;
    const bool keyboard = view->keyboardOnRow(row);
    const bool hot = (option.state & QStyle::State_MouseOver) || keyboard;
    // Being in the cart outranks hover: the green frame stays the same under the mouse. The
    // keyboard ring further down is drawn over either look.
    if (inCart) {
      p->setPen(QPen(colours::emerald500, 1.5));
      p->setBrush(QColor(0xF0, 0xFD, 0xF4));
    } else {
      p->setPen(QPen(hot ? QColor(0xC7, 0xD2, 0xFE) : QColor(0xE5, 0xE7, 0xEB), 1));
      p->setBrush(Qt::white);
    }
    // A stroke is centred on its path, so the path moves in by half of the widest pen (1.5 / 2 =
    // 0.75) to keep the frame within the card.
    p->drawRoundedRect(QRectF(c).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    if (keyboard) {
      // The card the keyboard is on carries a clear ring.
      p->setPen(QPen(QColor(0x25, 0x63, 0xEB), 2));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(QRectF(c).adjusted(1, 1, -1, -1), 12, 12);
    }

    const int left = c.left() + CardGeometry::kPad;
    // QRect::right() is the last column inside the card, so this is the last usable column; the
    // badge adds 1 to its left edge to end exactly on it.
    const int right = c.right() - CardGeometry::kPad;
    int y = c.top() + CardGeometry::kPad;

    // Stock badge.
    QFont badgeFont = option.font;
    badgeFont.setPixelSize(10);
    badgeFont.setBold(true);
    const QString stockText = QStringLiteral("%1 left").arg(stock);
    QColor badgeText;
    QColor badgeFill;
    // Red at exactly 0, indigo from 3 up, amber for what remains, such as 1 or 2.
    if (stock == 0) {
      badgeText = colours::red600;
      badgeFill = colours::red100;
    } else if (stock >= 3) {
      badgeText = colours::indigo600;
      badgeFill = colours::indigo50;
    } else {
      badgeText = colours::amber600;
      badgeFill = colours::amber100;
    }
    // The badge is measured first, with 6 pixels either side of its text, because its left edge
    // limits the first line of the name: "120 left" leaves the name less room than "3 left".
    const int bw = QFontMetrics(badgeFont).horizontalAdvance(stockText) + 12;
    const QRect badge(right - bw + 1, y + 1, bw, 18);
    p->setPen(Qt::NoPen);
    p->setBrush(badgeFill);
    p->drawRoundedRect(QRectF(badge), 6, 6);
    p->setFont(badgeFont);
    p->setPen(badgeText);
    p->drawText(badge, Qt::AlignCenter, stockText);

    // Name, two lines at most.
    QFont nameFont = option.font;
    nameFont.setPixelSize(13);
    nameFont.setWeight(QFont::DemiBold);
    p->setFont(nameFont);
    p->setPen(QColor(0x11, 0x18, 0x27));
    const QFontMetrics nfm(nameFont);
    // The first line shares its height with the stock badge and stops 6 pixels before it. The
    // second line runs below the badge and has the full width.
    const int nameWidth = badge.left() - 6 - left;
    QString first = name;
    QString second;
    if (nfm.horizontalAdvance(name) > nameWidth) {
      int cut = 0;
      // Finds the longest beginning of the name that fits, one character at a time.
      for (int i = 1; i <= name.size(); ++i) {
        if (nfm.horizontalAdvance(name.left(i)) > nameWidth) break;
        cut = i;
      }
      // Goes back to the last space so that words stay whole: if "Heavy Duty D" is what fits of
      // "Heavy Duty Drill", the space is at 10, the cut becomes 11, and the lines are "Heavy Duty"
      // and "Drill". A beginning without a space is cut inside the word.
      const int space = name.left(cut).lastIndexOf(QLatin1Char(' '));
      if (space > 0) cut = space + 1;
      first = name.left(cut).trimmed();
      second = nfm.elidedText(name.mid(cut).trimmed(), Qt::ElideRight, right - left);
    }
    p->drawText(QRect(left, y, nameWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty()) p->drawText(QRect(left, y + 18, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, second);
    // Advances by two name lines even when one was drawn, and by the category's height below even
    // without a category, so that rates line up across the cards. The rate starts 12 + 40 + 20 =
    // 72 pixels down and its 22 pixels end before the buttons at 108.
    y += 40;

    // Category.
    QFont small = option.font;
    small.setPixelSize(11);
    if (!category.isEmpty()) {
      p->drawPixmap(left, y + 2, ui::iconPixmap(QStringLiteral("label"), kDisabledText, 12));
      p->setFont(small);
      p->setPen(QColor(0x6B, 0x72, 0x80));
      p->drawText(QRect(left + 16, y, right - left - 16, 16), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(small).elidedText(category, Qt::ElideRight, right - left - 16));
    }
    y += 20;

    // Rate.
    QFont rateFont = option.font;
    rateFont.setPixelSize(15);
    rateFont.setBold(true);
    p->setFont(rateFont);
    p->setPen(colours::indigo600);
    const QString rate = money(rateOf(items, item));
    // The width of the amount is needed to set the smaller "/day" directly behind it.
    const int rw = QFontMetrics(rateFont).horizontalAdvance(rate);
    p->drawText(QRect(left, y, rw + 2, 22), Qt::AlignLeft | Qt::AlignVCenter, rate);
    p->setFont(small);
    p->setPen(QColor(0x6B, 0x72, 0x80));
    p->drawText(QRect(left + rw + 2, y + 2, 40, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("/day"));

    // Minus, quantity, plus.
    paintCardButton(*p, *view, CardGeometry::buttonCell(option.rect, 0), row, TilloraScreen::kRemoveOne,
                    QStringLiteral("remove"), qty > 0);
    const QRect qtyCell = CardGeometry::buttonCell(option.rect, 1);
    QFont qtyFont = option.font;
    qtyFont.setPixelSize(15);
    qtyFont.setBold(true);
    p->setFont(qtyFont);
    p->setPen(QColor(0x11, 0x18, 0x27));
    p->drawText(qtyCell, Qt::AlignCenter, QString::number(qty));
    paintCardButton(*p, *view, CardGeometry::buttonCell(option.rect, 2), row, TilloraScreen::kAddOne,
                    QStringLiteral("add"), qty < stock);

    // The corner badge with the cart quantity.
    if (inCart) {
      // Sits 8 pixels above the card and about as far past its right edge. With 1 more pixel for
      // the outer half of the white outline it still fits in the 10 pixels the cell keeps free at
      // the top and right.
      const QRectF dot(c.right() - 14, c.top() - 8, 22, 22);
      p->setPen(QPen(Qt::white, 2));
      p->setBrush(colours::emerald500);
      p->drawEllipse(dot);
      QFont dotFont = option.font;
      dotFont.setPixelSize(11);
      dotFont.setBold(true);
      p->setFont(dotFont);
      p->setPen(Qt::white);
      p->drawText(dot, Qt::AlignCenter, QString::number(qty));
    }
    p->restore();
  }

private:
  // Asked for the cart quantity while painting; it is not owned, and must be alive whenever a card
  // is painted.
  const TilloraScreen* screen_;
};


}  // namespace
}  // namespace pos_ui

using namespace pos_ui;

namespace {

// One factory for the whole process, created empty on first use. While it is empty,
// proceedToCheckout opens the standard rental form.
TilloraScreen::RentalFormFactory& rentalFormFactory() {
  static TilloraScreen::RentalFormFactory factory;
  return factory;
}

// A line one pixel high. The styled-background attribute has the plain widget draw the background
// its style sheet gives it.
QWidget* divider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(ui::hex(colours::grey200)));
  return line;
}

}  // namespace

// Applies to all instances of the screen, from the next checkout on; it is looked up at the moment
// the form is made.
void TilloraScreen::setRentalFormFactory(RentalFormFactory factory) { rentalFormFactory() = std::move(factory); }

// The order matters: the grid and the cart panel must exist before the first redrawCart, which
// touches both, and the toolbar before a load can end, because showSummary writes to its widgets.
// Loading therefore starts last, after the fetch has been set.
TilloraScreen::TilloraScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("TilloraScreen"),
                    .body = {.loadingName = QStringLiteral("posLoading"),
                             .failureText = FailureText::OnlyWhenEmpty,
                             .margins = QMargins(16, 16, 16, 16)},
                    // The cart lies in the corner where the floating buttons stand, not the grid.
                    .room = Room::None},
                   parent) {
  // The point of sale's background is its own, lighter than the list pages'.
  ui::setStyleRole(this, "lightPage");
  // Pushed by its shortcut, the page has a title and a way back; inside the frame it has neither.
  ui::addAppBarWhenPushed(this, static_cast<QVBoxLayout*>(layout()), QStringLiteral("Tillora"));
  QLabel* error = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 15px;").arg(ui::hex(colours::red500)), this);
  error->setObjectName(QStringLiteral("posError"));
  error->setAlignment(Qt::AlignCenter);
  error->setWordWrap(true);
  setFailureView(error, error);

  // The items (the toolbar over the grid) beside the cart.
  auto* columns = new QHBoxLayout();
  columns->setSpacing(16);
  // The items column takes the spare width; the cart beside it has no stretch and keeps its fixed
  // width.
  header()->addLayout(columns, 1);
  auto* itemsColumn = new QVBoxLayout();
  itemsColumn->setSpacing(16);
  columns->addLayout(itemsColumn, 1);
  itemsColumn->addWidget(buildToolbar());
  ui::RecordListView* grid = addList(
      {.name = QStringLiteral("posGrid"),
       .accessibleName = QStringLiteral("Items"),
       .describe = [this](const RecordSet& items, size_t item) { return cardSaid(items, item, inCartOf(*this, items, item)); },
       .delegate = new ItemCardDelegate(this),
       .layout = Layout::Grid,
       .column = itemsColumn});
  // Each action is read with the item it acts on.
  grid->setRowActions(
      [this](int row) {
        // Records and cart are read anew at each call, so the names and the on/off states follow
        // the present rows and quantities.
        const RecordSet& items = *listModel()->records();
        const size_t item = listModel()->recordAt(row);
        const QString name = nameOf(items, item);
        const long long qty = inCartOf(*this, items, item);
        return QList<ui::RowAction>{{kRemoveOne, QStringLiteral("remove"), colours::indigo600,
                                     QStringLiteral("Remove one ") + name, QStringLiteral("Remove one"), qty > 0},
                                    {kAddOne, QStringLiteral("add"), Qt::white, QStringLiteral("Add one ") + name,
                                     QStringLiteral("Add one"), qty < stockOf(items, item)}};
      },
      [](const QRect& cell, int, int index) { return CardGeometry::buttonCell(cell, index == kRemoveOne ? 0 : 2); });
  // Adding goes through addOne and its stock check; taking away needs the id alone, and an item
  // without one is passed over.
  onRowAction([this](const Records& items, size_t item, int action) {
    if (action == kAddOne) {
      addOne(*items, item);
    } else if (const std::optional<long long> id = items->id(item, Id)) {
      decrementQty(*id);
    }
  });
  // A click on a card (a button that is off included), Enter and Space add one as "Add one" does;
  // Space on one of the card's buttons presses that button.
  connect(grid, &ui::RecordListView::rowClicked, this,
          [this](int row) { addOne(*listModel()->records(), listModel()->recordAt(row)); });
  grid->setDefaultAction(kAddOne);
  grid->setClickFocusesActions(true);
  auto* space = new QShortcut(QKeySequence(Qt::Key_Space), grid);
  // Reacts only while the grid itself has the focus, so Space typed in the search field remains a
  // space.
  space->setContext(Qt::WidgetShortcut);
  connect(space, &QShortcut::activated, grid,
          [grid] { grid->trigger(grid->currentIndex().row(), grid->focusedAction().value_or(kAddOne)); });
  auto* empty = new ui::EmptyView(QStringLiteral("inventory"), QStringLiteral("No items found"),
                                  QStringLiteral("Try a different search or category"), content());
  empty->setObjectName(QStringLiteral("posEmpty"));
  grid->setEmptyView(empty);

  auto* cartColumn = new QVBoxLayout();
  cartColumn->setContentsMargins(0, 0, 0, 0);
  cartColumn->addWidget(buildCart());
  cartColumn->addStretch();
  columns->addLayout(cartColumn);
  // Puts the panel into its empty state: the hint instead of the lines, no Clear button and
  // checkout off.
  redrawCart();

  // A load that ends with the items it showed meanwhile (nothing changed on the server) leaves the
  // grid as it is: the card the keyboard is on stays.
  keepListForSameRecords();
  setFetch([this](Meanwhile meanwhile) { return readItems(meanwhile); }, QStringLiteral("[LIST] items load"));
  startLoading();
}

TilloraScreen::~TilloraScreen() = default;

// The search field, the dropdown and the Clear button write searchText_ and selectedCategory_ and
// then call applyFilter. Those two members are what the filter uses; showSummary brings the
// dropdown, the count and the Clear button in line with them.
QWidget* TilloraScreen::buildToolbar() {
  auto* bar = ui::whiteCard(QStringLiteral("posToolbar"), 14, this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  search_ = new QLineEdit(bar);
  search_->setObjectName(QStringLiteral("posSearch"));
  search_->setPlaceholderText(QStringLiteral("Search items by name..."));
  search_->setAccessibleName(QStringLiteral("Search items"));
  search_->setMinimumHeight(40);
  ui::addFieldIcon(search_, ui::icon(QStringLiteral("search"), QColor(0x9C, 0xA3, 0xAF), 18));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    applyFilter();
  });
  row->addWidget(search_, 3);
  category_ = new QComboBox(bar);
  category_->setObjectName(QStringLiteral("posCategory"));
  category_->setAccessibleName(QStringLiteral("Category"));
  category_->setMinimumHeight(40);
  // activated comes from a choice by the user, not from setCurrentIndex, so showSummary can move
  // the dropdown without setting off another filter run.
  connect(category_, &QComboBox::activated, this, [this](int index) {
    // The data holds the category as the items spell it, "All" for the entry whose text is "All
    // Categories".
    const QString category = category_->itemData(index).toString();
    selectedCategory_ = category.isEmpty() ? QStringLiteral("All") : category;
    applyFilter();
  });
  row->addWidget(category_, 2);
  count_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 13px; border: none;").arg(ui::hex(colours::grey500)), bar);
  count_->setObjectName(QStringLiteral("posCount"));
  row->addWidget(count_);
  clearFilter_ = new QPushButton(QStringLiteral("Clear"), bar);
  clearFilter_->setObjectName(QStringLiteral("posClear"));
  clearFilter_->setIcon(ui::icon(QStringLiteral("close"), QColor(0xDC, 0x26, 0x26), 16));
  clearFilter_->setCursor(Qt::PointingHandCursor);
  clearFilter_->setStyleSheet(QStringLiteral(
      "QPushButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 8px 12px;"
      " font-weight: 600; }").arg(ui::hex(colours::red600), ui::hex(colours::red100)));
  connect(clearFilter_, &QPushButton::clicked, this, [this] {
    // Clearing the field would otherwise emit textChanged and filter once with the old category
    // still set. With the signal held back, both values are reset first and the filter runs once.
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
    searchText_.clear();
    selectedCategory_ = QStringLiteral("All");
    applyFilter();
  });
  row->addWidget(clearFilter_);
  return bar;
}

// Builds the panel once and keeps pointers to the parts that change; redrawCart fills them. The
// scrolled lines and the empty hint occupy the same place in the column, and one of the two is
// visible at a time.
QWidget* TilloraScreen::buildCart() {
  auto* panel = ui::whiteCard(QStringLiteral("cartPanel"), 14, this);
  panel->setFixedWidth(360);
  panel->setMaximumHeight(700);
  panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(10);

  auto* header = new QHBoxLayout();
  header->setSpacing(8);
  auto* glyph = new QLabel(panel);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("shopping_cart"), QColor(0x37, 0x41, 0x51), 22));
  glyph->setStyleSheet(QStringLiteral("border: none;"));
  header->addWidget(glyph);
  header->addWidget(ui::plainLabel(
      QStringLiteral("Cart"),
      QStringLiteral("color: %1; font-size: 17px; font-weight: 700; border: none;").arg(ui::hex(colours::grey900)), panel));
  cartCount_ =
      ui::plainLabel(QStringLiteral("0"),
                     QStringLiteral("color: white; background: %1; border-radius: 9px; padding: 1px 7px;"
                                    " font-size: 11px; font-weight: 700; border: none;").arg(ui::hex(colours::indigo600)),
                     panel);
  cartCount_->setObjectName(QStringLiteral("cartCount"));
  cartCount_->setAccessibleDescription(QStringLiteral("Lines in the cart"));
  header->addWidget(cartCount_);
  header->addStretch();
  cartClear_ = new QPushButton(QStringLiteral("Clear"), panel);
  cartClear_->setObjectName(QStringLiteral("cartClear"));
  cartClear_->setCursor(Qt::PointingHandCursor);
  cartClear_->setStyleSheet(QStringLiteral(
      "QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; font-weight: 600; }"
      "QPushButton:hover { background: %2; border-radius: 6px; }").arg(ui::hex(colours::red600), ui::hex(colours::red100)));
  connect(cartClear_, &QPushButton::clicked, this, [this] { clearCart(); });
  header->addWidget(cartClear_);
  column->addLayout(header);
  column->addWidget(divider(panel));

  auto* scroll = new QScrollArea(panel);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  // Created without a parent because QScrollArea::setWidget takes ownership of it below.
  cartLines_ = new QWidget();
  cartLines_->setObjectName(QStringLiteral("cartLines"));
  cartLines_->setStyleSheet(QStringLiteral("#cartLines { background: white; }"));
  cartLinesLayout_ = new QVBoxLayout(cartLines_);
  cartLinesLayout_->setContentsMargins(0, 0, 4, 0);
  cartLinesLayout_->setSpacing(8);
  // This stretch keeps the lines at the top and stays the layout's last entry: redrawCart removes
  // entries until one is left and inserts the lines in front of it.
  cartLinesLayout_->addStretch();
  scroll->setWidget(cartLines_);
  cartScroll_ = scroll;
  column->addWidget(scroll, 1);

  cartEmpty_ = new QWidget(panel);
  cartEmpty_->setObjectName(QStringLiteral("cartEmpty"));
  auto* emptyColumn = new QVBoxLayout(cartEmpty_);
  emptyColumn->setSpacing(6);
  emptyColumn->addStretch();
  auto* emptyGlyph = new QLabel(cartEmpty_);
  emptyGlyph->setPixmap(ui::iconPixmap(QStringLiteral("shopping_cart"), QColor(0xD1, 0xD5, 0xDB), 56));
  emptyGlyph->setAlignment(Qt::AlignCenter);
  emptyGlyph->setStyleSheet(QStringLiteral("border: none;"));
  emptyColumn->addWidget(emptyGlyph);
  auto* emptyTitle = ui::plainLabel(
      QStringLiteral("Cart is empty"),
      QStringLiteral("color: %1; font-size: 15px; font-weight: 600; border: none;").arg(ui::hex(colours::grey500)), cartEmpty_);
  emptyTitle->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyTitle);
  auto* emptyHint =
      ui::plainLabel(QStringLiteral("Click items to add"),
                     QStringLiteral("color: %1; font-size: 12px; border: none;").arg(ui::hex(colours::grey400)), cartEmpty_);
  emptyHint->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyHint);
  emptyColumn->addStretch();
  column->addWidget(cartEmpty_, 1);

  column->addWidget(divider(panel));
  // Builds one caption and amount row and stores the amount's label through the pointer, so that
  // redrawCart can set its text later. The caption becomes the label's accessible description,
  // since an amount read alone does not say which total it is.
  auto totalRow = [&](const QString& caption, QLabel** value, const QString& name, const QString& style) {
    auto* row = new QHBoxLayout();
    row->addWidget(
        ui::plainLabel(caption, QStringLiteral("color: %1; font-size: 14px; border: none;").arg(ui::hex(colours::grey600)), panel));
    row->addStretch();
    *value = ui::plainLabel(QStringLiteral("Rs 0"), style, panel);
    (*value)->setObjectName(name);
    (*value)->setAccessibleDescription(caption);
    row->addWidget(*value);
    column->addLayout(row);
  };
  totalRow(QStringLiteral("Subtotal"), &subtotal_, QStringLiteral("cartSubtotal"),
           QStringLiteral("color: #111827; font-size: 14px; font-weight: 600; border: none;"));
  totalRow(QStringLiteral("Grand Total"), &grandTotal_, QStringLiteral("cartGrandTotal"),
           QStringLiteral("color: #4F46E5; font-size: 22px; font-weight: 800; border: none;"));

  checkout_ = new QPushButton(QStringLiteral("Proceed to Checkout"), panel);
  checkout_->setObjectName(QStringLiteral("checkoutButton"));
  checkout_->setFixedHeight(48);
  checkout_->setCursor(Qt::PointingHandCursor);
  checkout_->setIcon(ui::icon(QStringLiteral("arrow_forward"), Qt::white, 18));
  checkout_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the text
  // Two kinds of placeholder meet here: %1 and %2 are filled at once by arg(), while @primary and
  // @primaryDark are left in the text for the themed style sheet.
  ui::setThemedStyleSheet(checkout_, QStringLiteral(
      "QPushButton { background: @primary; color: white; border: none; border-radius: 12px; font-size: 15px;"
      " font-weight: 700; }"
      "QPushButton:hover { background: @primaryDark; }"
      "QPushButton:disabled { background: %1; color: %2; }").arg(ui::hex(colours::grey200), ui::hex(colours::grey400)));
  connect(checkout_, &QPushButton::clicked, this, [this] { spawn(proceedToCheckout(), QStringLiteral("checkout")); });
  column->addWidget(checkout_);
  auto* hint = ui::plainLabel(QStringLiteral("Press F2 for quick checkout"),
                              QStringLiteral("color: %1; font-size: 11px; border: none;").arg(ui::hex(colours::grey400)), panel);
  hint->setObjectName(QStringLiteral("checkoutHint"));
  // F2 anywhere on the point of sale does what the checkout button does, when it may.
  auto* quickCheckout = new QShortcut(QKeySequence(Qt::Key_F2), this);
  // Works while the focus is on this page or on a widget inside it, the search field included.
  quickCheckout->setContext(Qt::WidgetWithChildrenShortcut);
  connect(quickCheckout, &QShortcut::activated, this, [this] {
    // With an empty cart the button is disabled, so F2 does nothing.
    if (checkout_->isEnabled() && checkout_->isVisible()) checkout_->click();
  });
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  return panel;
}

// ---------------------------------------------------------------------------------------------

Json TilloraScreen::items() const {
  // Builds a new array from all loaded records, whatever the filter shows.
  Json out = Json::array();
  const RecordSet& items = *records();
  for (size_t i = 0; i < items.size(); ++i) out.push_back(items.json(i));
  return out;
}

// As items(), but for the rows shown and in their order; each row is turned into its record index
// first.
Json TilloraScreen::filteredItems() const {
  Json out = Json::array();
  const RecordSet& items = *listModel()->records();
  for (int row = 0; row < listModel()->rowCount(); ++row) out.push_back(items.json(listModel()->recordAt(row)));
  return out;
}

// Has to run after each change of searchText_ or selectedCategory_, because the filter holds
// copies of both. With nothing to filter by, an empty filter is set instead of one that tests and
// keeps every item.
void TilloraScreen::applyFilter() {
  if (selectedCategory_ == QLatin1String("All") && searchText_.isEmpty()) {
    setFilter({});
    return;
  }
  setFilter([category = selectedCategory_, lower = searchText_.toLower()](const RecordSet& items, size_t item) {
    return keeps(items, item, category, lower);
  });
}

// Brings the toolbar in line with the loaded items and the filter. It receives the whole set and,
// separately, the number of rows shown.
void TilloraScreen::showSummary(const RecordSet& items, int shown) {
  // The dropdown's entries come from all items, so they never shrink with the filter.
  const QStringList entries = categories(items);
  // Refilled only when the entries differ. Typing in the search leaves them equal, so the dropdown
  // is not emptied and rebuilt with each key.
  if (entries != shownCategories_) {
    shownCategories_ = entries;
    category_->clear();
    for (const QString& c : entries) {
      category_->addItem(c == QLatin1String("All") ? QStringLiteral("All Categories") : c, c);
    }
  }
  // Looked up by data, since the text of the first entry differs from the category it stands for.
  const int at = category_->findData(selectedCategory_);
  category_->setCurrentIndex(at >= 0 ? at : 0);
  count_->setText(QStringLiteral("%1 items").arg(shown));
  clearFilter_->setVisible(!searchText_.isEmpty() || selectedCategory_ != QLatin1String("All"));
}

// Rebuilds the panel from cart_ and asks the grid to repaint. Each change to cart_ must be
// followed by this call, or the lines, totals, card badges and checkout button would go on showing
// the old cart.
void TilloraScreen::redrawCart() {
  // The cards show the quantities in the cart (and read them as they are painted).
  listView()->viewport()->update();

  // The lines, one small widget each (the cart holds a handful of lines).
  while (cartLinesLayout_->count() > 1) {
    // takeAt passes the layout item to the caller, so it is deleted here by hand. That does not
    // delete the widget it held, which is dealt with separately.
    QLayoutItem* item = cartLinesLayout_->takeAt(0);
    if (QWidget* w = item->widget()) {
      // Out of the panel at once; deleted once the click that removed it has finished.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  int at = 0;
  for (const CartLine& l : cart_) {
    auto* line = new QWidget(cartLines_);
    line->setObjectName(QStringLiteral("cartLine"));
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("#cartLine { background: %1; border-radius: 10px; }").arg(ui::hex(colours::grey50)));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // Read from the item kept in the cart line, so the line can be drawn even if the item is no
    // longer among the loaded records. A missing name becomes "Unknown", as on the cards.
    const Json& nameValue = json_read::member(l.item, "name");
    const QString name = nameValue.is_null() ? QStringLiteral("Unknown") : json_read::textForm(nameValue);
    auto* nameLabel =
        ui::plainLabel(name, QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey900)), line);
    nameLabel->setObjectName(QStringLiteral("cartLineName"));
    nameLabel->setMinimumWidth(10);
    // With its own width ignored, a long name is clipped rather than pushing the amount and the
    // remove button out of the fixed-width panel.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(nameLabel);
    auto* detail = ui::plainLabel(QStringLiteral("%1 \u00D7 %2").arg(l.qty).arg(money(l.rate)),
                                  QStringLiteral("color: %1; font-size: 12px;").arg(ui::hex(colours::grey500)), line);
    detail->setObjectName(QStringLiteral("cartLineDetail"));
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    // Multiplies the unrounded rate and rounds afterwards: 3 at 33.4 reads "3 × Rs 33" in the
    // detail, but the amount is 100.2 and shows as "Rs 100".
    auto* amount = ui::plainLabel(money(l.rate * double(l.qty)),
                                  QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(ui::hex(colours::emerald600)), line);
    amount->setObjectName(QStringLiteral("cartLineAmount"));
    row->addWidget(amount);
    auto* remove = new QToolButton(line);
    remove->setObjectName(QStringLiteral("cartLineRemove"));
    remove->setIcon(ui::icon(QStringLiteral("close"), QColor(0xDC, 0x26, 0x26), 14));
    remove->setToolTip(QStringLiteral("Remove ") + name);
    remove->setAccessibleName(QStringLiteral("Remove ") + name);
    remove->setText(QStringLiteral("Remove ") + name);
    remove->setFixedSize(26, 26);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }"
                                         "QToolButton:hover { background: %2; }").arg(ui::hex(colours::red100), ui::hex(colours::red200)));
    // Copied because the click comes long after this loop, when the reference into cart_ may no
    // longer point at this line.
    const long long id = l.id;
    connect(remove, &QToolButton::clicked, this, [this, id] { removeLine(id); });
    row->addWidget(remove);
    cartLinesLayout_->insertWidget(at++, line);
    // A child created under a parent that is already visible starts hidden, so it is shown
    // explicitly.
    line->show();
  }
  const bool hasLines = !cart_.empty();
  cartScroll_->setVisible(hasLines);
  cartEmpty_->setVisible(!hasLines);
  cartClear_->setVisible(hasLines);
  // Counts lines, not units: 2 of one item and 1 of another give 2.
  cartCount_->setText(QString::number(cart_.size()));
  // Nothing is added between the two totals, so both labels show the same sum.
  const double total = subtotal();
  subtotal_->setText(money(total));
  grandTotal_->setText(money(total));
  checkout_->setEnabled(hasLines);
}

// ---------------------------------------------------------------------------------------------
// The cart.

long long TilloraScreen::quantityInCart(long long itemId) const {
  // An id has at most one line, because addToCart raises an existing line instead of adding a
  // second; the first match is therefore the whole quantity.
  for (const CartLine& l : cart_) {
    if (l.id == itemId) return l.qty;
  }
  return 0;
}

// Sums unrounded amounts, and rounding happens once in money(). Two lines of 10.4 each read "Rs
// 10", while the subtotal of 20.8 reads "Rs 21".
double TilloraScreen::subtotal() const {
  double sum = 0;
  for (const CartLine& l : cart_) {
    if (l.qty > 0) sum += l.rate * double(l.qty);
  }
  return sum;
}

// Puts in one unit without looking at the stock; addOne does that check before it calls this. A
// second unit raises the existing line, which keeps the item and rate it was created with, so a
// reload that brings another rate does not change a line already in the cart.
void TilloraScreen::addToCart(const Json& item) {
  const std::optional<long long> id = json_read::readId(item, "id");
  if (!id) return;  // the cart is keyed by the item's id
  for (CartLine& l : cart_) {
    if (l.id == *id) {
      ++l.qty;
      redrawCart();
      return;
    }
  }
  cart_.push_back({*id, item, 1, rateOf(item)});
  redrawCart();
}

// The way in for card clicks, keys and the plus button. The stock is compared here and not just in
// the button's state, because a click on the card arrives even when plus is off. With 3 in stock
// and 3 in the cart nothing happens, and an item with no stock cannot be added.
void TilloraScreen::addOne(const RecordSet& items, size_t item) {
  const std::optional<long long> id = items.id(item, Id);
  if (!id || quantityInCart(*id) >= stockOf(items, item)) return;
  addToCart(items.json(item));
}

// Takes one unit away; at quantity 1 the line goes instead of staying at 0. It returns straight
// after the change, since erasing makes the loop's iterator invalid. An id that is not in the cart
// changes nothing.
void TilloraScreen::decrementQty(long long itemId) {
  for (auto it = cart_.begin(); it != cart_.end(); ++it) {
    if (it->id != itemId) continue;
    if (it->qty < 2) cart_.erase(it);
    else --it->qty;
    redrawCart();
    return;
  }
}

// Drops the whole line whatever its quantity, where decrementQty takes one unit. An unknown id
// causes no redraw.
void TilloraScreen::removeLine(long long itemId) {
  for (auto it = cart_.begin(); it != cart_.end(); ++it) {
    if (it->id == itemId) {
      cart_.erase(it);
      redrawCart();
      return;
    }
  }
}

void TilloraScreen::clearCart() {
  cart_.clear();
  redrawCart();
}

// The form's input: one object per line with the full item, the quantity and the rate fixed when
// the line was made. It is a copy, so later changes to the cart do not reach a form already open.
Json TilloraScreen::posItems() const {
  Json out = Json::array();
  for (const CartLine& l : cart_) {
    if (l.qty <= 0) continue;
    Json line = Json::object();
    line["item"] = l.item;
    line["qty"] = l.qty;
    line["rate"] = l.rate;
    out.push_back(std::move(line));
  }
  return out;
}

// Hands the cart to the rental form and waits until that page is left. With an empty cart or no
// navigator it ends early and leaves the cart as it is.
QCoro::Task<> TilloraScreen::proceedToCheckout() {
  // The screen may be destroyed while the form is open. The QPointer then turns null, and the cart
  // is not touched after the wait.
  QPointer<TilloraScreen> self(this);
  Json lines = posItems();
  if (lines.empty()) co_return;
  ui::Navigator* nav = navigator();
  if (!nav) co_return;
  screens::AddRentalScreenArgs args;
  args.posItems = std::move(lines);
  // The factory, when one is set, replaces the standard form and gets the same arguments.
  QWidget* form = rentalFormFactory() ? rentalFormFactory()(args) : screens::addRentalScreen(args);
  auto pushing = nav->pushPage(form);
  co_await pushing;
  // Whatever the form answers (saved, cancelled, left with the back arrow), the cart empties.
  if (self) clearCart();
}

// ---------------------------------------------------------------------------------------------

// The items as the server holds them: what the first read brought shows while a sync pass runs,
// and the items are read again after it only when the server's data may have changed since the
// first read began (services/synced_read.h). A list holding anything but items fails its read.
QCoro::Task<Records> TilloraScreen::readItems(Meanwhile meanwhile) {
  // The screen can go away while the reads are waiting, so it is checked before the result is
  // used.
  QPointer<TilloraScreen> self(this);
  auto reading = synced_read::read(
      []() -> QCoro::Task<Records> {
        auto fetching = ApiService::fetchItems(itemFields());
        Records items = co_await fetching;
        // Checked inside the fetch itself, before the records reach either the early display or
        // the final result.
        inventory_logic::checkItems(*items);
        co_return items;
      },
      [meanwhile](Records first) -> QCoro::Task<> {
        // An empty first read is not shown early; the grid waits for the final result before it
        // says that there are no items.
        if (!first->empty()) meanwhile(std::move(first));
        co_return;
      },
      this);
  const synced_read::Outcome read = co_await reading;
  // Offline, a first read that failed leaves the grid empty.
  if (!self || !read.list) co_return record_set::none();
  co_return read.list;
}

// Presses the button from code under the same conditions as F2: it must be visible and enabled, so
// an empty cart makes this a no-op.
void TilloraScreen::checkout() {
  if (checkout_ && checkout_->isVisible() && checkout_->isEnabled()) checkout_->click();
}
