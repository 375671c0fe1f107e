/*
 * Shows the bottom sheet in which one rental line is added or edited, and hands the outcome back
 * to the form. showItemSheet() pushes an ItemSheet as a route and waits for it; the sheet lists
 * the shop's items through ItemPickerModel, with ItemTileDelegate painting the tiles. Picking a
 * tile sets selectedItemId_ and usually the rate, and a change in the figures updates the total.
 * Submitting checks the figures and closes the route with an ItemSheetResult, while closing in
 * another way gives the caller no value. The sheet works on its own copies of the items and the
 * cart.
 */
#include "screens/rentals/add_rental_screen_item_sheet.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/formats.h"
#include "core/json_read.h"
#include "screens/rentals/add_rental_screen_widgets.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/field_icons.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/notice.h"
#include "ui/screen_helpers.h"

namespace rental_form {

namespace {

// Used by the delegate for the row height and by refreshPicker() for the height of the list, so
// the two stay in step.
constexpr int kTileHeight = 60;
constexpr int kPickerMaxHeight = 260;

// Stock can be negative, and the shortfall is then shown as a positive number: 3 gives "Stock: 3",
// 0 gives "Out of stock" and -2 gives "Short: 2".
QString stockText(long long stock) {
  if (stock > 0) return QStringLiteral("Stock: ") + QString::number(stock);
  if (stock == 0) return QStringLiteral("Out of stock");
  return QStringLiteral("Short: ") + QString::number(-stock);
}

// Paints one tile of the picker: name, rate, stock badge; the picked tile in orange with a
// check mark.
class ItemTileDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kTileHeight};
  }

  // Works from right to left: the badge is measured first, then the check mark is placed, and the
  // name gets the width that remains.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view paints its rows with one painter, so pen, brush and font changes must be undone by
    // the restore() at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Taking 3 pixels off the top and bottom leaves a 54-pixel tile in a 60-pixel row, and so a
    // gap of 6 between neighbours.
    const QRectF tile = QRectF(option.rect).adjusted(2, 3, -2, -3);
    const bool picked = index.data(ItemPickerModel::PickedRole).toBool();
    const bool hover = option.state & QStyle::State_MouseOver;
    if (picked) {
      p->setPen(QPen(colours::materialOrange800, 1.5));
      p->setBrush(QColor(0xFF, 0xF3, 0xE0));
    } else {
      p->setPen(QPen(QColor(0xE5, 0xE7, 0xEB), 1));
      p->setBrush(hover ? QColor(0xF9, 0xFA, 0xFB) : QColor(Qt::white));
    }
    p->drawRoundedRect(tile, 10, 10);

    // The stock badge at the right, the check mark before it.
    const long long stock = index.data(ItemPickerModel::StockRole).toLongLong();
    const QString badge = stockText(stock);
    QFont bf = option.font;
    bf.setPixelSize(11);
    bf.setWeight(QFont::DemiBold);
    const QFontMetrics bm(bf);
    // The extra 16 is 8 pixels of padding on either side of the text.
    const int bw = bm.horizontalAdvance(badge) + 16;
    const QRectF badgeRect(tile.right() - 12 - bw, tile.center().y() - 11, bw, 22);
    // Zero and negative stock share the red; it is the badge's text that tells them apart.
    const QColor badgeColour = stock > 0 ? colours::materialGreen700 : colours::materialRed600;
    QColor badgeFill = badgeColour;
    badgeFill.setAlphaF(0.12);
    p->setPen(Qt::NoPen);
    p->setBrush(badgeFill);
    p->drawRoundedRect(badgeRect, 11, 11);
    p->setFont(bf);
    p->setPen(badgeColour);
    p->drawText(badgeRect, Qt::AlignCenter, badge);
    qreal textRight = badgeRect.left() - 10;
    if (picked) {
      const QPixmap check = ui::iconPixmap(QStringLiteral("check_circle"), colours::materialOrange800, 20);
      p->drawPixmap(QPointF(textRight - 20, tile.center().y() - 10), check);
      // 20 pixels for the icon and 8 for the space before it. In a 400-pixel row with a 60-pixel
      // badge the badge starts at 326 and the text ends at 316, or at 288 when the tile is picked.
      textRight -= 28;
    }

    const QRectF text(tile.left() + 14, tile.top() + 8, textRight - tile.left() - 14, tile.height() - 16);
    QFont nf = option.font;
    nf.setPixelSize(14);
    nf.setWeight(QFont::DemiBold);
    p->setFont(nf);
    p->setPen(picked ? colours::materialOrange800.darker(115) : QColor(0x11, 0x18, 0x27));
    const QString name = index.data(ItemPickerModel::NameRole).toString();
    // A long name is shortened with the metrics of the very font it is drawn in, so it cannot run
    // under the badge or the check mark.
    p->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                QFontMetrics(nf).elidedText(name, Qt::ElideRight, int(text.width())));
    QFont rf = option.font;
    rf.setPixelSize(12);
    p->setFont(rf);
    p->setPen(QColor(0x6B, 0x72, 0x80));
    p->drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                index.data(ItemPickerModel::RateTextRole).toString());
    p->restore();
  }
};

}  // namespace

// --- ItemPickerModel ----------------------------------------------------------------------------

ItemPickerModel::ItemPickerModel(Json items, QObject* parent) : QAbstractListModel(parent) {
  if (items.is_array()) {
    for (const Json& item : items) {
      const std::optional<long long> id = json_read::readId(item, "id");
      if (!id) continue;  // an item without an id cannot be put on a line
      // A missing rate is shown as 0, and a negative one without its sign. This affects the tile's
      // text only; the sheet reads the rate from the item itself.
      all_.push_back({*id, itemName(item, QStringLiteral("Unknown")),
                      QStringLiteral("Rs ") + formats::fmt(std::abs(itemRate(item).value_or(0.0))) +
                          QStringLiteral("/day"),
                      itemStock(item)});
    }
  }
  // An empty search matches everything, so this first call is what fills rows_.
  setSearch(QString());
}

// A flat list: an index that is itself a row has no children, which the model contract expects to
// be reported as 0.
int ItemPickerModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ItemPickerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  // rows_ holds positions in all_, not rows of its own. With a search that leaves the third and
  // sixth items, rows_ is 2 and 5, and row 1 of the view reads all_[5].
  const Row& row = all_[size_t(rows_[size_t(index.row())])];
  switch (role) {
    // One sentence with name, rate and stock, so a screen reader gets what the delegate paints
    // from the separate roles.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return row.name + QStringLiteral(", ") + row.rateText + QStringLiteral(", ") + stockText(row.stock);
    case ItemIdRole: return row.id;
    case NameRole: return row.name;
    case RateTextRole: return row.rateText;
    case StockRole: return row.stock;
    // Compared by item id, not by row, so a pick survives filtering and shows again when its item
    // comes back into the list. With nothing picked this is false.
    case PickedRole: return picked_ == row.id;
    default: return {};
  }
}

// Keeps the items whose name contains the text, ignoring case. The rows change wholesale, so the
// work is wrapped in a model reset, and the view drops its old indexes.
void ItemPickerModel::setSearch(const QString& search) {
  beginResetModel();
  rows_.clear();
  const QString needle = search.toLower();
  for (size_t i = 0; i < all_.size(); ++i) {
    if (needle.isEmpty() || all_[i].name.toLower().contains(needle)) rows_.push_back(int(i));
  }
  endResetModel();
}

void ItemPickerModel::setPicked(std::optional<long long> itemId) {
  picked_ = itemId;
  // The old and the new pick both have to be repainted, and announcing the whole range covers them
  // without searching for their rows. With no rows there is no valid last index, hence the test.
  if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {PickedRole});
}

// --- ItemSheet ----------------------------------------------------------------------------------

namespace {

// The input hint merely suggests a numeric on-screen keyboard; letters can still be typed or
// pasted. The figures are therefore checked in submit().
CaptionLineEdit* numberField(const QString& caption, const QString& name, QWidget* parent) {
  auto* field = new CaptionLineEdit(caption, parent);
  field->setObjectName(name);
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return field;
}

}  // namespace

// Builds the sheet from top to bottom and sets the starting values last, because setting them
// fires signals whose handlers use widgets created further down. Without an editItemId the sheet
// adds a line.
ItemSheet::ItemSheet(Json shopItems, Cart cart, std::optional<long long> editItemId, QWidget* parent)
    : QWidget(parent), shopItems_(std::move(shopItems)), cart_(std::move(cart)), editItemId_(editItemId) {
  setObjectName(QStringLiteral("itemSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 10, 20, 20);
  column->setSpacing(12);

  // The drag handle.
  auto* handle = new QWidget(this);
  handle->setFixedSize(40, 4);
  handle->setAttribute(Qt::WA_StyledBackground);
  handle->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 2px;").arg(ui::hex(colours::grey300)));
  column->addWidget(handle, 0, Qt::AlignHCenter);

  auto* header = new QHBoxLayout();
  auto* title = new QLabel(editItemId_ ? QStringLiteral("Edit Item") : QStringLiteral("Add Item"), this);
  title->setObjectName(QStringLiteral("itemSheetTitle"));
  title->setTextFormat(Qt::PlainText);
  QFont tf = title->font();
  setPixelSize(tf, 18, this);
  tf.setWeight(QFont::Bold);
  title->setFont(tf);
  title->setStyleSheet(QStringLiteral("color: %1;").arg(ui::hex(colours::grey900)));
  header->addWidget(title, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("itemSheetClose"));
  close->setIcon(ui::icon(QStringLiteral("close"), QColor(0x37, 0x41, 0x51), 20));
  close->setIconSize(QSize(20, 20));
  close->setToolTip(QStringLiteral("Close"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QToolButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  header->addWidget(close);
  column->addLayout(header);

  // The item picker.
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("itemSearch"));
  search_->setPlaceholderText(QStringLiteral("Search items..."));
  search_->setAccessibleName(QStringLiteral("Search items"));
  ui::addFieldIcon(search_, ui::icon(QStringLiteral("magnify"), QColor(0x6B, 0x72, 0x80), 18));
  auto* clear = search_->addAction(ui::icon(QStringLiteral("close"), QColor(0x6B, 0x72, 0x80), 18),
                                   QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("itemSearchClear"));
  clear->setText(QStringLiteral("Clear search"));
  clear->setToolTip(QStringLiteral("Clear search"));
  clear->setVisible(false);
  connect(clear, &QAction::triggered, this, [this] { search_->clear(); });
  // The model is filtered before refreshPicker() runs, since that counts the remaining rows.
  // model_ is created further down, so the search text must not be set before then.
  connect(search_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    model_->setSearch(text);
    refreshPicker();
  });
  column->addWidget(search_);

  model_ = new ItemPickerModel(shopItems_, this);
  picker_ = new QListView(this);
  picker_->setObjectName(QStringLiteral("itemPicker"));
  picker_->setAccessibleName(QStringLiteral("Items"));
  picker_->setModel(model_);
  // A view does not take ownership of its delegate, so the delegate gets the view as parent and is
  // deleted with it.
  picker_->setItemDelegate(new ItemTileDelegate(picker_));
  picker_->setUniformItemSizes(true);
  picker_->setMouseTracking(true);
  // The pick lives in the model's PickedRole instead of the view's selection, which a model reset
  // on each search would clear.
  picker_->setSelectionMode(QAbstractItemView::NoSelection);
  picker_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  picker_->setFrameShape(QFrame::NoFrame);
  picker_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  picker_->setCursor(Qt::PointingHandCursor);
  // Shared by mouse clicks and keyboard activation. Some platforms send both signals for one
  // click; onItem() ignores the second because the item is already selected.
  auto pick = [this](const QModelIndex& index) {
    if (index.isValid()) onItem(index.data(ItemPickerModel::ItemIdRole).toLongLong());
  };
  connect(picker_, &QListView::clicked, this, pick);
  connect(picker_, &QListView::activated, this, pick);
  ui::chooseWithSpace(picker_);
  column->addWidget(picker_);
  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("itemPickerEmpty"));
  empty_->setTextFormat(Qt::PlainText);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(80);
  empty_->setStyleSheet(QStringLiteral("color: %1;").arg(ui::hex(colours::grey500)));
  column->addWidget(empty_);

  // Rate, days and quantity.
  auto* figures = new QHBoxLayout();
  figures->setSpacing(10);
  rate_ = numberField(QStringLiteral("Rate (Rs)"), QStringLiteral("itemRate"), this);
  days_ = numberField(QStringLiteral("Days"), QStringLiteral("itemDays"), this);
  qty_ = numberField(QStringLiteral("Qty"), QStringLiteral("itemQty"), this);
  figures->addWidget(rate_, 2);
  figures->addWidget(days_, 1);
  figures->addWidget(qty_, 1);
  column->addLayout(figures);
  // From here a text change in these fields calls refreshTotal(), which needs total_ and submit_.
  // Setting a text before both exist would reach them too early.
  for (QLineEdit* field : {rate_, days_, qty_}) {
    connect(field, &QLineEdit::textChanged, this, &ItemSheet::refreshTotal);
  }

  auto* totalBox = new QFrame(this);
  totalBox->setObjectName(QStringLiteral("itemTotalBox"));
  totalBox->setAttribute(Qt::WA_StyledBackground);
  totalBox->setStyleSheet(
      QStringLiteral("QFrame#itemTotalBox { background-color: %1; border-radius: 10px; }").arg(ui::hex(colours::grey100)));
  auto* totalRow = new QHBoxLayout(totalBox);
  totalRow->setContentsMargins(14, 10, 14, 10);
  auto* totalLabel = new QLabel(QStringLiteral("Total"), totalBox);
  totalLabel->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(ui::hex(colours::grey700)));
  totalRow->addWidget(totalLabel);
  totalRow->addStretch(1);
  total_ = new QLabel(totalBox);
  total_->setObjectName(QStringLiteral("itemTotal"));
  total_->setTextFormat(Qt::PlainText);
  QFont totf = total_->font();
  setPixelSize(totf, 17, this);
  totf.setWeight(QFont::Bold);
  total_->setFont(totf);
  total_->setStyleSheet(
      QStringLiteral("color: %1;").arg(ThemeService::current().value().primary.name()));
  totalRow->addWidget(total_);
  column->addWidget(totalBox);

  submit_ = ui::makeButton(editItemId_ ? QStringLiteral("Update") : QStringLiteral("Add to Rental"),
                           ui::ButtonVariant::Raised, this);
  submit_->setObjectName(QStringLiteral("itemSubmit"));
  submit_->setCursor(Qt::PointingHandCursor);
  connect(submit_, &QPushButton::clicked, this, &ItemSheet::submit);
  ui::setFormKeys(this, submit_);
  column->addWidget(submit_);

  // The sheet's start: an edited line's values, or an empty rate with one day and one unit.
  days_->setText(QStringLiteral("1"));
  qty_->setText(QStringLiteral("1"));
  if (editItemId_) {
    // If the cart has no such line, the defaults stay and nothing is selected, so the button
    // remains disabled until a tile is picked.
    if (const CartLine* line = cart_.find(*editItemId_)) {
      selectedItemId_ = *editItemId_;
      rate_->setText(wholeNumberText(line->rate));
      days_->setText(QString::number(line->days));
      qty_->setText(QString::number(line->qty));
    }
  }
  // Marks the edited item's tile, or none when a line is being added. The explicit refreshes below
  // settle the list's height and the button's state, which the field signals alone do not cover.
  model_->setPicked(selectedItemId_);
  refreshPicker();
  refreshTotal();
}

double ItemSheet::total() const { return sheetTotal(rate_->text(), days_->text(), qty_->text()); }

// The button depends on the selection alone. Figures that are not usable do not disable it;
// submit() answers them with a message.
void ItemSheet::refreshTotal() {
  total_->setText(money(total()));
  submit_->setEnabled(selectedItemId_.has_value());
}

void ItemSheet::refreshPicker() {
  const int rows = model_->rowCount();
  picker_->setVisible(rows > 0);
  empty_->setVisible(rows == 0);
  // Tells a shop without items from a search without hits, as the list is hidden in both cases.
  empty_->setText(model_->isShopEmpty() ? QStringLiteral("No items available")
                                        : QStringLiteral("No items match search"));
  // Grows with the rows until the limit, then scrolls: one row gives 62 pixels, four give 242, and
  // five would need 302 but get 260. The 2 is a small allowance beyond the tiles.
  picker_->setFixedHeight(qMin(kPickerMaxHeight, qMax(1, rows) * kTileHeight + 2));
}

void ItemSheet::onItem(long long itemId) {
  // Choosing the same item again must not overwrite a rate the user has typed by hand.
  if (selectedItemId_ == itemId) return;
  selectedItemId_ = itemId;
  model_->setPicked(itemId);
  for (const Json& item : shopItems_) {
    if (json_read::readId(item, "id") != itemId) continue;
    // An item without a rate leaves the field as it was. The first item with the id decides, and
    // the loop stops there.
    if (const std::optional<double> rate = itemRate(item)) rate_->setText(wholeNumberText(*rate));
    break;
  }
  refreshTotal();
}

// Turns the selection and the three fields into the result that closes the route. If the figures
// are refused, the sheet stays open with its text.
void ItemSheet::submit() {
  // Holds the rule for callers other than the button, which is disabled while nothing is selected.
  if (!selectedItemId_) return;
  const std::optional<SheetValues> values = checkSheet(rate_->text(), days_->text(), qty_->text());
  if (!values) {
    ui::notify(ui::Notice::Error, QStringLiteral("Rate, days, qty sab 0 se zyada hone chahiye"), {.background = colours::materialRed600});
    return;
  }
  ItemSheetResult result;
  result.itemId = *selectedItemId_;
  result.rate = values->rate;
  result.days = values->days;
  result.qty = values->qty;
  bool found = false;
  for (const Json& item : shopItems_) {
    if (json_read::readId(item, "id") == result.itemId) {
      // The line takes the full item record, not just the id, so it can be shown later without the
      // shop's list.
      result.item = item;
      found = true;
      break;
    }
  }
  if (!found) {
    // An edited line may refer to an item that is no longer in the shop's list. The line's own
    // stored copy is used then, so its rate, days or quantity can still be changed.
    const CartLine* edited = editItemId_ ? cart_.find(*editItemId_) : nullptr;
    if (edited) {
      result.item = edited->item;
    } else {
      // The last resort is a minimal record: for id 7 it holds that id and the name "Item #7", so
      // the line still has something to display.
      result.item = Json::object();
      result.item["id"] = result.itemId;
      result.item["name"] = jsonString(QStringLiteral("Item #") + QString::number(result.itemId));
    }
  }
  ui::Navigator::closeRouteOf(this, QVariant::fromValue(result));
}

// The items and the cart are taken by value, so they belong to the coroutine and do not depend on
// the caller's objects. The navigator is a reference and must be alive when the route is pushed.
QCoro::Task<std::optional<ItemSheetResult>> showItemSheet(ui::Navigator& navigator, Json shopItems,
                                                          Cart cart,
                                                          std::optional<long long> editItemId) {
  ui::SheetOptions options;
  options.maxWidth = 640;
  options.topRadius = 20;
  auto route = std::make_unique<ui::SheetRoute>(
      new ItemSheet(std::move(shopItems), std::move(cart), editItemId), options);
  route->setName(QStringLiteral("item_sheet"));
  auto pushed = navigator.push(std::move(route));
  const QVariant result = co_await pushed;
  // A route can end with another value or none, for instance when the sheet is dismissed. Testing
  // the type maps these cases to nullopt, where value() alone would give a default-built result
  // that looks like a real line.
  if (result.metaType() != QMetaType::fromType<ItemSheetResult>()) co_return std::nullopt;
  co_return result.value<ItemSheetResult>();
}

}  // namespace rental_form
