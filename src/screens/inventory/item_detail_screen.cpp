/*
 * Shows one item with its rentals and purchases as a single scrolling list in which each section
 * looks like one card. A load fetches everything in one request, hands it to the history model and
 * switches a stack between the loading, error and content views. The delegate measures and paints
 * each row by its kind, and the measuring and painting code share constants that have to stay in
 * step. Only rental rows carry an action, which opens the rental. The page loads again after that
 * page returns, after a saved edit and on a pull.
 */
#include "screens/inventory/item_detail_screen.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/item_form_screen.h"
#include "screens/inventory/item_history.h"
#include "screens/screen_factory.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/app_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/painting.h"
#include "ui/pull_to_refresh.h"
#include "ui/record_list.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"

namespace {

using Row = ItemHistoryModel::Row;

constexpr int kSectionGap = 12;  // between the item's card and each section's card
constexpr int kSectionPad = 16;  // inside a section's card, left and right
constexpr int kSectionBottom = 14;
// The title line starts 14 pixels down and is 20 high, which leaves 8 before the first tile.
constexpr int kTitleHeight = 42;
constexpr int kTileGap = 8;
// Paddings of 10 above and below the content, whose last line starts at 43 and is 16 high: 10 + 59
// + 10.
constexpr int kRentalTile = 79;
// Built the same way, with the last line at 42: 10 + 58 + 10.
constexpr int kPurchaseTile = 78;
constexpr int kEmptyLine = 20;
// Measuring and painting both stop at this number. If they differed, the text would overflow the
// card or leave blank space in it.
constexpr int kMaxDescriptionLines = 6;

// The fonts of the rows, made once: a row is painted often.
const QFont& rowFont(int px, int weight = 400) {
  static QHash<int, QFont> fonts;
  // Size and weight share one key: 13 pixels at weight 700 gives 13700. Weights below 1000 keep
  // the keys of different sizes apart.
  const int key = px * 1000 + weight;
  auto it = fonts.find(key);
  if (it == fonts.end()) it = fonts.insert(key, ui::fontPx(px, weight));
  // The reference points into the hash, where a later insertion may move the entries. Callers use
  // it at once or copy the font.
  return *it;
}

// The one place that names the description's font, since the height is measured with it and the
// text is painted with it.
const QFont& descriptionFont() { return rowFont(13); }

// The lines `text` takes wrapped at `width` (at most `maxLines`).
int wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
  // No text or no width means no lines, which makes itemCardHeight() leave out the description's
  // gap as well.
  if (text.isEmpty() || width <= 0) return 0;
  QTextLayout layout(text, font);
  QTextOption option;
  // Words too long for the line are broken instead of running past the edge. The count decides the
  // card's height, so it has to match how ui::paintWrapped() breaks the same text.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  while (lines < maxLines) {
    QTextLine line = layout.createLine();
    // An invalid line means that all the text has been placed before the limit was reached.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return lines;
}

// The height of the item's card for a row `width` wide.
int itemCardHeight(const Json& item, int width) {
  const QString description = json_read::textOf(item, "description");
  const int lines = wrappedLines(description, descriptionFont(), width - 32, kMaxDescriptionLines);
  // 66 is the block of name, rate and cost beside the icon. Without a description the card is 98
  // high; two lines at a spacing of 16 make it 16 + 66 + 8 + 32 + 16 = 138.
  return 16 + 66 + (lines > 0 ? 8 + lines * QFontMetrics(descriptionFont()).lineSpacing() : 0) + 16;
}

// Where a row's tile lies (rentals and purchases), from the row's rectangle.
QRect tileRect(const QRect& item, Row kind) {
  // Starts at the row's top and leaves the spacing below outside the tile. Painting and the row
  // action both use this rectangle, so the area that reacts is the tile that is seen.
  return QRect(item.left() + kSectionPad, item.top(), item.width() - 2 * kSectionPad,
               kind == Row::Rental ? kRentalTile : kPurchaseTile);
}

// Paints the part of a section's white card that the row covers: the card's top on its title row,
// its bottom on its last row, its sides between.
void paintSectionPart(QPainter& p, const QRect& part, bool first, bool last) {
  QRect card = part;
  // The card is drawn 24 pixels beyond the row on each side where the section goes on, and the
  // clip cuts that part away. As 24 exceeds the corner radius of 12, neighbouring rows join with
  // straight sides and no rounded corners between them.
  if (!first) card.setTop(part.top() - 24);
  if (!last) card.setBottom(part.bottom() + 24);
  p.save();
  p.setClipRect(part);
  ui::paintCard(p, card, 12, false);
  p.restore();
}

// Paints the rows of an item's history: each row makes its texts when it is drawn.
class HistoryRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ItemHistoryModel*>(index.model());
    // Heights depend on the list's width, which is read from the parent, so the delegate must be
    // created with the list view as its parent.
    const auto* view = qobject_cast<const QListView*>(parent());
    if (!model || !view) return {};
    const int row = index.row();
    const int width = view->viewport()->width();
    // The last row of a section also holds the card's bottom padding and the gap to the next card.
    // A last rental is 79 + 14 + 12 = 105 high, any other 79 + 8 = 87.
    const int end = model->endsSection(row) ? kSectionBottom + kSectionGap : 0;
    switch (model->kindOf(row)) {
      case Row::Item: {
        // The item's card is asked for its height often; its description is wrapped once per
        // history and width.
        if (cached_.generation != model->generation() || cached_.width != width) {
          cached_ = {model->generation(), width, itemCardHeight(model->item(), width)};
        }
        // The gap below the card is added outside the cache, and paint() takes it off again.
        return {width, cached_.height + kSectionGap};
      }
      case Row::RentalsTitle:
      case Row::PurchasesTitle: return {width, kTitleHeight};
      case Row::Rental: return {width, kRentalTile + (end ? end : kTileGap)};
      case Row::Purchase: return {width, kPurchaseTile + (end ? end : kTileGap)};
      case Row::NoRentals:
      case Row::NoPurchases: return {width, kEmptyLine + end};
    }
    return {width, 0};
  }

  // The item's row is a whole card and returns early. Each other row first paints its slice of the
  // section's card and then its own content on top.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ItemHistoryModel*>(index.model());
    if (!view || !model) return;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const int row = index.row();
    const Row kind = model->kindOf(row);
    const bool keyboard = view->keyboardOnRow(row);
    const QRect r = option.rect;
    if (kind == Row::Item) {
      paintItemCard(p, QRect(r.left(), r.top(), r.width(), r.height() - kSectionGap), model->item(), keyboard);
      p.restore();
      return;
    }
    const bool last = model->endsSection(row);
    // Only the last row leaves a strip unpainted, the gap between two cards. The other rows are
    // white over their full height, including the space between tiles.
    const QRect part(r.left(), r.top(), r.width(), r.height() - (last ? kSectionGap : 0));
    const bool title = kind == Row::RentalsTitle || kind == Row::PurchasesTitle;
    paintSectionPart(p, part, title, last);
    const QRect inner(r.left() + kSectionPad, r.top(), r.width() - 2 * kSectionPad, r.height());
    switch (kind) {
      case Row::RentalsTitle:
      case Row::PurchasesTitle: {
        const bool rentals = kind == Row::RentalsTitle;
        const QColor colour = rentals ? colours::amber500 : colours::emerald500;
        const QRect line(inner.left(), r.top() + 14, inner.width(), 20);
        ui::paintGlyph(p, QPoint(line.left(), line.top() + 1), rentals ? QStringLiteral("assignment_return")
                                                                       : QStringLiteral("shopping_cart"),
                       colour, 18);
        // A copy, because the letter spacing set next must not reach the shared font.
        QFont font = rowFont(13, 700);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        // The text starts 26 pixels in, after the glyph of 18 and a space of 8.
        ui::paintElided(p, line.adjusted(26, 0, 0, 0), index.data().toString(), font, colour);
        if (keyboard) ui::paintFocusRing(p, line.adjusted(-6, -4, 6, 4), 8);
        break;
      }
      case Row::Rental: paintRentalTile(p, *view, *model, row, tileRect(r, kind), keyboard); break;
      case Row::Purchase: paintPurchaseTile(p, *model, row, tileRect(r, kind), keyboard); break;
      case Row::NoRentals:
      case Row::NoPurchases: {
        const QRect line(inner.left(), r.top(), inner.width(), kEmptyLine);
        ui::paintElided(p, line, index.data().toString(), rowFont(13), colours::grey400);
        if (keyboard) ui::paintFocusRing(p, line.adjusted(-6, -2, 6, 2), 8);
        break;
      }
      case Row::Item: break;
    }
    p.restore();
  }

private:
  // A width of -1 matches no real viewport, so the first request measures the card.
  struct CardHeight {
    int generation = -1;
    int width = -1;
    int height = 0;
  };
  // Mutable because sizeHint() is const but has to remember the height it worked out.
  mutable CardHeight cached_;

  static void paintItemCard(QPainter& p, const QRect& card, const Json& item, bool keyboard) {
    const item_history::ItemCardText t = item_history::itemCardText(item);
    ui::paintCard(p, card, 12, keyboard);
    ui::paintIconTile(p, QRect(card.left() + 16, card.top() + 16, 52, 52), QStringLiteral("package"), colours::emerald500, 0.12, 28, 12);
    // The status badge at the right, then the texts in what is left.
    QColor badgeBack = t.statusColour;
    badgeBack.setAlphaF(0.15f);
    // Painted before the texts because its returned rectangle tells how much width they have. It
    // may use the right half of the card at most, ending 16 pixels from the edge.
    const QRect badge = ui::paintPill(p, QRect(card.left() + card.width() / 2, card.top() + 16, card.width() / 2 - 16, 20),
                                      t.status, rowFont(11, 700), t.statusColour, badgeBack, 8, 8, Qt::AlignRight);
    const int left = card.left() + 16 + 52 + 14;
    // Held at 0 when a long status in a narrow card leaves no room for the name.
    const int width = std::max(0, badge.left() - 12 - left);
    ui::paintElided(p, QRect(left, card.top() + 16, width, 22), t.name, rowFont(17, 700), colours::grey900);
    ui::paintElided(p, QRect(left, card.top() + 42, width, 18), t.rate, rowFont(13), colours::grey700);
    ui::paintElided(p, QRect(left, card.top() + 63, width, 18), t.cost, rowFont(13), colours::grey700);
    if (!t.description.isEmpty()) {
      // The offset repeats the sum in itemCardHeight(). The rectangle is taller than the space
      // left, so the line limit, not its height, is what ends the text.
      const QRect text(card.left() + 16, card.top() + 16 + 66 + 8, card.width() - 32, card.height());
      ui::paintWrapped(p, text, t.description, descriptionFont(), colours::grey500, kMaxDescriptionLines);
    }
  }

  static void paintTile(QPainter& p, const QRect& tile, bool hovered, bool keyboard) {
    p.save();
    // The keyboard ring takes the place of the hover outline, so a tile never shows both.
    p.setPen(keyboard ? QPen(QColor::fromRgba(ui::kKeyboardRing), 2)
                      : QPen(hovered ? colours::indigo200 : colours::grey100, 1));
    p.setBrush(colours::grey50);
    // Half a pixel of inset puts the 1 pixel outline on whole pixels, which keeps it sharp.
    p.drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.restore();
  }

  // The number at the left and the amount at the right of a tile's first line.
  static void paintFirstLine(QPainter& p, const QRect& line, const QString& number, const QString& total) {
    const QFont totalFont = rowFont(13, 700);
    // The amount takes its own width but no more than half the line, so a long one cannot push the
    // number out. In a line of 300, an amount measured at 60 gets 62 and the number 300 - 62 - 12
    // = 226.
    const int totalWidth = std::min(line.width() / 2, QFontMetrics(totalFont).horizontalAdvance(total) + 2);
    ui::paintElided(p, QRect(line.right() - totalWidth + 1, line.top(), totalWidth, line.height()), total, totalFont,
                    colours::grey900, Qt::AlignRight);
    ui::paintElided(p, QRect(line.left(), line.top(), std::max(0, line.width() - totalWidth - 12), line.height()),
                    number, rowFont(13, 600), colours::grey900);
  }

  static void paintRentalTile(QPainter& p, const ui::RecordListView& view, const ItemHistoryModel& model, int row,
                              const QRect& tile, bool keyboard) {
    const item_history::RentalTileText t = item_history::rentalTileText(model.rentals(), model.entryOf(row));
    const auto hovered = view.hoveredAction();
    // The ring also shows while the focus is on the row's action, since the whole tile is that
    // action.
    const bool onAction = view.hasFocus() && view.currentIndex().row() == row && view.focusedAction().has_value();
    paintTile(p, tile, hovered && hovered->first == row, keyboard || onAction);
    const QRect content = tile.adjusted(12, 10, -12, -10);
    QColor badgeBack = t.badgeColour;
    badgeBack.setAlphaF(0.15f);
    const QRect badge = ui::paintPill(p, QRect(content.left(), content.top(), content.width() / 2, 20), t.badge,
                                      rowFont(11, 700), t.badgeColour, badgeBack, 8, 8);
    // Starts 8 pixels after the badge and ends at the content's right edge, however wide the badge
    // came out.
    paintFirstLine(p, QRect(badge.right() + 1 + 8, content.top(), content.right() - badge.right() - 8, 20), t.number,
                   t.total);
    ui::paintElided(p, QRect(content.left(), content.top() + 23, content.width(), 18), t.customer, rowFont(13),
                    colours::grey700);
    const QFont small = rowFont(12);
    const QRect third(content.left(), content.top() + 43, content.width(), 16);
    // With a returned text to follow, the line gives up the last third. In a content width of 300
    // it may use 200; if it needs only 120, the returned text starts at 126 and gets what is left.
    const int used = ui::paintElided(p, t.returned.isEmpty() ? third : third.adjusted(0, 0, -third.width() / 3, 0), t.line,
                                     small, colours::grey500);
    if (!t.returned.isEmpty()) {
      ui::paintElided(p, QRect(third.left() + used + 6, third.top(), third.right() - third.left() - used - 6, 16),
                      t.returned, small, colours::emerald500);
    }
  }

  static void paintPurchaseTile(QPainter& p, const ItemHistoryModel& model, int row, const QRect& tile, bool keyboard) {
    const item_history::PurchaseTileText t = item_history::purchaseTileText(model.purchases(), model.entryOf(row));
    // Purchases have no action, so their tiles never show the hover outline that would suggest a
    // click.
    paintTile(p, tile, false, keyboard);
    const QRect content = tile.adjusted(12, 10, -12, -10);
    paintFirstLine(p, QRect(content.left(), content.top(), content.width(), 20), t.number, t.total);
    ui::paintElided(p, QRect(content.left(), content.top() + 23, content.width(), 17), t.line, rowFont(12),
                    colours::grey700);
    ui::paintElided(p, QRect(content.left(), content.top() + 42, content.width(), 16), t.date, rowFont(12),
                    colours::grey500);
  }
};

}  // namespace

// build() comes first because redraw() and load() use the widgets it makes. The load is spawned,
// so the constructor returns while the request is under way.
ItemDetailScreen::ItemDetailScreen(long long id, QWidget* parent) : QWidget(parent), id_(id) {
  setObjectName(QStringLiteral("ItemDetailScreen"));
  build();
  redraw();
  spawn(load(), QStringLiteral("item detail load"));
}

void ItemDetailScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new ui::AppBar(QStringLiteral("Item Details"), true, this);
  if (auto* title = bar_->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setObjectName(QStringLiteral("itemDetailTitle"));
  QAbstractButton* edit = bar_->addIconAction(QStringLiteral("edit"), QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("itemDetailEdit"));
  connect(edit, &QAbstractButton::clicked, this, [this] { spawn(openEdit(), QStringLiteral("item edit")); });
  column->addWidget(bar_);

  // The order of the pages counts: redraw() picks loading as index 0 and the content as index 2,
  // with the error text between them.
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("itemDetailLoading"));
  body_->addWidget(loading);
  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px; margin: 24px;").arg(ui::hex(colours::red500)), body_);
  errorText_->setObjectName(QStringLiteral("itemDetailError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  body_->addWidget(errorText_);

  auto* content = new QWidget(body_);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(12, 12, 12, 0);
  model_ = new ItemHistoryModel(this);
  list_ = new ui::RecordListView(content);
  list_->setObjectName(QStringLiteral("itemDetailContent"));
  list_->setAccessibleName(QStringLiteral("Item history"));
  ui::showCardsOnPage(list_);
  // Rows of several heights (the item's card follows its description's lines at the list's
  // width), laid out a batch at a time so that a long history never holds the window.
  list_->setResizeMode(QListView::Adjust);
  ui::layOutVaryingCards(list_);
  list_->setModel(model_);
  // The list is the delegate's parent, which sizeHint() relies on for the width.
  list_->setItemDelegate(new HistoryRowDelegate(list_));
  // A rental's tile is its one action: a click anywhere on it, Enter, or assistive technology's
  // press opens the rental.
  list_->setRowActions(
      [this](int row) {
        // Rows of other kinds offer nothing to open.
        if (model_->kindOf(row) != Row::Rental) return QList<ui::RowAction>{};
        const RecordSet& rentals = model_->rentals();
        const size_t rental = model_->entryOf(row);
        QString number = rentals.text(rental, item_history::RentalNumber);
        // A rental without a number is announced by its id, so the action's name still tells
        // rentals apart.
        if (number.isEmpty()) number = rentals.text(rental, item_history::RentalId);
        return QList<ui::RowAction>{
            {kOpenRental, QStringLiteral("open_in_new"), colours::amber500, QStringLiteral("Open Rental ") + number, QStringLiteral("Open")}};
      },
      [this](const QRect& item, int row, int) { return tileRect(item, model_->kindOf(row)); });
  list_->setDefaultAction(kOpenRental);
  connect(list_, &ui::RecordListView::rowActionTriggered, this, [this](int row, int) {
    if (model_->kindOf(row) != Row::Rental) return;
    const std::optional<long long> rentalId = model_->rentals().id(model_->entryOf(row), item_history::RentalId);
    // A rental whose id cannot be read opens nothing.
    if (rentalId) spawn(openRental(*rentalId), QStringLiteral("open rental"));
  });
  new ui::PullToRefresh(list_, [this]() -> QCoro::Task<> {
    // Waits for the load, so the refresh lasts until the reply has been handled.
    auto loading = load();
    co_await loading;
  });
  inner->addWidget(list_, 1);
  body_->addWidget(content);
  column->addWidget(body_, 1);
}

// Brings the bar and the stack into line with item_, loading_ and error_, so it follows each
// change of them. Loading is tested before the error, and the content shows only when neither
// applies.
void ItemDetailScreen::redraw() {
  if (item_.is_object()) {
    const Json& name = json_read::member(item_, "name");
    // The title is set before the state is looked at, so the item's name stays in the bar during a
    // reload. An item without a name gets "Item Details".
    bar_->setTitle(name.is_null() ? QStringLiteral("Item Details") : json_read::textForm(name));
  }
  if (loading_) {
    body_->setCurrentIndex(0);
    return;
  }
  if (error_) {
    errorText_->setText(*error_);
    body_->setCurrentWidget(errorText_);
    return;
  }
  body_->setCurrentIndex(2);
}

// Fetches the item and its history and ends in the content or the error view. The old error is
// cleared first, so a retry shows the loading view. When the request fails, item_ and the model
// keep what they held, though the error text covers it.
QCoro::Task<> ItemDetailScreen::load() {
  QPointer<ItemDetailScreen> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  try {
    auto fetching = ApiService::fetchItemTransactions(id_, item_history::lists());
    record_set::ObjectReply reply = co_await fetching;
    // The page may have been closed during the request, and from here on its members are used.
    if (!self) co_return;
    const Json& item = json_read::member(reply.rest, "item");
    // A reply without a proper item becomes an empty object, so the title falls back to its
    // default and openEdit() can still go on.
    item_ = item.is_object() ? item : Json::object();
    // The two lists are taken by position, so their order in item_history::lists() has to match
    // the model's parameters.
    model_->setHistory(item_, reply.lists.at(0), reply.lists.at(1));
    loading_ = false;
    redraw();
  } catch (const std::exception& e) {
    if (!self) co_return;
    loading_ = false;
    error_ = userText(e);
    redraw();
  }
  // Sent after success and after failure alike, but not when the page is gone.
  if (self) Q_EMIT loadFinished();
}

QCoro::Task<> ItemDetailScreen::openRental(long long rentalId) {
  QPointer<ItemDetailScreen> self(this);
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  screens::RentalDetailScreenArgs args;
  args.rentalId = rentalId;
  auto pushing = nav->pushPage(screens::rentalDetailScreen(args));
  co_await pushing;
  if (!self) co_return;
  // The rental may have been changed on its page, so the history is fetched again, whatever was
  // done there.
  spawn(load(), QStringLiteral("item detail load"));
}

// Does nothing until an item has been loaded. The form gets its own copy, so unsaved changes never
// reach item_.
QCoro::Task<> ItemDetailScreen::openEdit() {
  QPointer<ItemDetailScreen> self(this);
  if (!item_.is_object()) co_return;
  Json item = item_;
  // The page's own id stands in when the item came without one, so the form is always given an id.
  if (!item.contains("id")) item["id"] = id_;
  auto showing = showItemFormSheet(this, std::move(item));
  const bool saved = co_await showing;
  // A form closed without saving changes nothing, so the current content stays and no request is
  // made.
  if (!self || !saved) co_return;
  spawn(load(), QStringLiteral("item detail load"));
}
