#include "screens/inventory/items_screen.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <limits>

#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/item_detail_screen.h"
#include "screens/inventory/item_form_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/rental_list.h"
#include "services/synced_read.h"
#include "services/sync_manager.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/cards_ahead.h"
#include "ui/choice_group.h"
#include "ui/colours.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/state_views.h"
#include "widgets/delete_confirm_sheet.h"
#include "widgets/pin_helper.h"
#include "widgets/top_notification.h"

using inventory_logic::ItemRow;

namespace items_ui {
namespace {

struct ItemCardGeometry {
  static constexpr int kInset = 6;
  static constexpr int kPad = 14;
  static constexpr int kTile = 48;
  static constexpr int kButton = 33;
  static constexpr int kUpper = 22 + 20 + 8 + 24;  // name, description, gap, pills
  static constexpr int kHeight = 2 * kInset + kPad + kUpper + 12 + 1 + 10 + kButton + kPad;
  static constexpr int kMinWidth = 380;

  static QRect card(const QRect& cell) { return cell.adjusted(kInset, kInset, -kInset, -kInset); }
  static QRect deleteButton(const QRect& cell) {
    const QRect c = card(cell);
    return QRect(c.right() - kPad - kButton + 1, c.bottom() - kPad - kButton + 1, kButton, kButton);
  }
  static QRect editButton(const QRect& cell) { return deleteButton(cell).translated(-(kButton + 8), 0); }
  // The cell of each card in a list whose rows are laid out `wrapWidth` wide: as many cards of at
  // least kMinWidth as fit side by side, sharing the row.
  static QSize cell(int wrapWidth) {
    const int width = wrapWidth - 2;
    const int columns = qMax(1, width / kMinWidth);
    return {qMax(280, width / columns - 4), kHeight};
  }
};

const QColor kEditColour = QColor::fromRgba(0xFF1E88E5);
const QColor kDeleteColour = colours::materialRed600;

QColor withAlpha(QColor c, qreal a) {
  c.setAlphaF(a);
  return c;
}

// A card's button: a rounded square of its colour at `alpha` and its glyph.
void paintTinted(QPainter& p, const QRect& r, const QString& icon, const QColor& colour, qreal alpha = 0.12) {
  ui::fillRounded(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, withAlpha(colour, alpha));
  p.drawPixmap(r.x() + (r.width() - 17) / 2, r.y() + (r.height() - 17) / 2, ui::iconPixmap(icon, colour, 17));
}

// A rounded pill with an optional glyph; answers its width.
int paintPill(QPainter& p, int x, int y, const QString& icon, const QString& text, const QColor& colour,
              const QFont& font, qreal fillAlpha) {
  const QFontMetrics fm(font);
  const int glyph = icon.isEmpty() ? 0 : 16;
  const int w = 10 + glyph + fm.horizontalAdvance(text) + 10;
  const QRect r(x, y, w, 24);
  ui::fillRounded(p, QRectF(r), 12, withAlpha(colour, fillAlpha));
  if (glyph) p.drawPixmap(x + 8, y + 4, ui::iconPixmap(icon, colour, 14));
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(x + 10 + glyph, y, w - 20 - glyph + 2, 24), Qt::AlignLeft | Qt::AlignVCenter, text);
  return w;
}

// What every card of a size shows alike, in its cell (`cellRect`, the card and the room around
// it): the outline (and the keyboard's ring), the divider, the quantity's glyph and label, and the
// Edit and Delete buttons. `hot`: the mouse or the keyboard is on the card; `ring`: the keyboard
// is on the card itself.
void paintCardFrame(QPainter* p, const QRect& cellRect, const QFont& font, bool hot, bool ring) {
  using G = ItemCardGeometry;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect c = G::card(cellRect);
  p->setPen(QPen(hot ? QColor(0xC7, 0xD2, 0xFE) : QColor(0xE5, 0xE7, 0xEB), 1));
  p->setBrush(Qt::white);
  p->drawRoundedRect(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  if (ring) ui::paintFocusRing(*p, QRectF(c), 14);

  // Divider and the lower row.
  const int dividerY = c.top() + G::kPad + G::kUpper + 12;
  p->setPen(QPen(QColor(0xF3, 0xF4, 0xF6), 1));
  p->drawLine(c.left() + G::kPad, dividerY, c.right() - G::kPad, dividerY);
  const QRect del = G::deleteButton(cellRect);
  const QRect edit = G::editButton(cellRect);
  p->drawPixmap(c.left() + G::kPad, del.y() + 8, ui::iconPixmap(QStringLiteral("inventory"), QColor(0x9C, 0xA3, 0xAF), 17));
  QFont qty = font;
  qty.setPixelSize(13);
  p->setFont(qty);
  p->setPen(QColor(0x6B, 0x72, 0x80));
  p->drawText(QRect(c.left() + G::kPad + 24, del.y(), 60, G::kButton), Qt::AlignLeft | Qt::AlignVCenter,
              QStringLiteral("Qty: "));
  paintTinted(*p, edit, QStringLiteral("edit"), kEditColour);
  paintTinted(*p, del, QStringLiteral("delete_outline"), kDeleteColour);
  p->restore();
}

// What a card shows of its item, over its frame: the status tile and pill, the name, the
// description, the rate and cost pills, and the quantity.
void paintCardItem(QPainter* p, const QRect& cellRect, const ItemRow& row, const QFont& font) {
  const ItemRow* r = &row;
  using G = ItemCardGeometry;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect c = G::card(cellRect);

  const QColor statusColour = inventory_logic::statusColor(r->shownStatus);
  const QRect tile(c.left() + G::kPad, c.top() + G::kPad, G::kTile, G::kTile);
  ui::fillRounded(*p, QRectF(tile), 12, withAlpha(statusColour, 0.12));
  p->drawPixmap(tile.x() + 12, tile.y() + 12, ui::iconPixmap(QStringLiteral("inventory"), statusColour, 24));

  const int left = tile.right() + 13;
  const int right = c.right() - G::kPad;
  QFont small = font;
  small.setPixelSize(11);
  small.setBold(true);
  // The status pill, or "OUT" when nothing is in stock.
  const QString pillText = r->out() ? QStringLiteral("OUT") : r->shownStatus.toUpper();
  const QColor pillColour = r->out() ? colours::materialRed700 : statusColour;
  const int pillWidth = QFontMetrics(small).horizontalAdvance(pillText) + 20;
  const int pillX = right - pillWidth;
  paintPill(*p, pillX, c.top() + G::kPad - 1, QString(), pillText, pillColour, small, 0.15);

  int y = c.top() + G::kPad;
  QFont nameFont = font;
  nameFont.setPixelSize(15);
  nameFont.setBold(true);
  p->setFont(nameFont);
  p->setPen(QColor(0x11, 0x18, 0x27));
  const QFontMetrics nfm(nameFont);
  p->drawText(QRect(left, y, pillX - left - 8, 22), Qt::AlignLeft | Qt::AlignVCenter,
              nfm.elidedText(r->name, Qt::ElideRight, pillX - left - 8));
  y += 22;
  if (!r->description.isEmpty()) {
    QFont d = font;
    d.setPixelSize(12);
    p->setFont(d);
    p->setPen(QColor(0x6B, 0x72, 0x80));
    const QString line = QString(r->description).replace(QLatin1Char('\n'), QLatin1Char(' '));
    p->drawText(QRect(left, y, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(d).elidedText(line, Qt::ElideRight, right - left));
  }
  y += 20 + 8;
  QFont pillFont = font;
  pillFont.setPixelSize(12);
  pillFont.setWeight(QFont::DemiBold);
  const int w = paintPill(*p, left, y, QStringLiteral("payments"),
                          QStringLiteral("Rent: ") + inventory_logic::rupees(r->dailyRate),
                          colours::blue500, pillFont, 0.10);
  paintPill(*p, left + w + 8, y, QStringLiteral("shopping_cart"),
            QStringLiteral("Cost: ") + inventory_logic::rupees(r->purchasePrice), colours::indigo500,
            pillFont, 0.10);

  // The quantity, after the frame's label.
  const QRect del = G::deleteButton(cellRect);
  QFont qty = font;
  qty.setPixelSize(13);
  qty.setBold(true);
  p->setFont(qty);
  p->setPen(r->out() ? colours::materialRed500 : QColor(0x11, 0x18, 0x27));
  const int qx = c.left() + G::kPad + 24;
  p->drawText(QRect(qx + QFontMetrics(font).horizontalAdvance(QStringLiteral("Qty: ")) + 4, del.y(), 120, G::kButton),
              Qt::AlignLeft | Qt::AlignVCenter, QString::number(r->quantity));
  p->restore();
}

// Paints the cards on screen from the items' fields, in cells that share the list's width. A card
// at rest is copied from its picture (the page's card pictures): drawing it again, as every
// keystroke in the search does, is then a copy of its pixels. The card under the mouse and the
// current card show their buttons raised, a second tint over the card's own (stronger still on the
// button the mouse or the keyboard is on).
class ItemCardDelegate : public QStyledItemDelegate {
public:
  explicit ItemCardDelegate(ui::CardPictures& pictures) : pictures_(pictures) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell_; }

  // Sizes the cells for `list`'s width; the list lays its cards out again when they change.
  void fitTo(const ui::ListView* list) {
    const QSize cell = ItemCardGeometry::cell(list->wrapWidth());
    if (cell == cell_) return;
    cell_ = cell;
    Q_EMIT sizeHintChanged(QModelIndex());
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model || index.row() >= model->rowCount()) return;
    const int row = index.row();
    const size_t record = model->recordAt(row);
    const bool ring = view->keyboardOnRow(row);
    const bool hot = (option.state & QStyle::State_MouseOver) || ring;
    const QSize size = option.rect.size();
    const qreal dpr = view->devicePixelRatioF();
    const QRect cell(QPoint(0, 0), size);
    const auto item = [&](QPainter& cp) {
      paintCardItem(&cp, cell, inventory_logic::itemRow(*model->records(), record), option.font);
    };
    // The card's picture is filled with the page's colour beneath it: an opaque picture is drawn
    // by a plain copy, where a transparent one would be blended. A card at rest starts from the
    // frame every card of its size shares, drawn once.
    if (!hot) {
      p->drawPixmap(option.rect.topLeft(), pictures_.picture(record, size, dpr, listPageColour(), [&](QPainter& cp) {
        cp.drawPixmap(0, 0, pictures_.picture(kFrameLook, size, dpr, listPageColour(), [&](QPainter& fp) {
          paintCardFrame(&fp, cell, option.font, false, false);
        }));
        item(cp);
      }));
    } else {
      QPixmap picture(size * dpr);
      picture.setDevicePixelRatio(dpr);
      picture.fill(listPageColour());
      {
        QPainter cp(&picture);
        paintCardFrame(&cp, cell, option.font, hot, ring);
        item(cp);
      }
      p->drawPixmap(option.rect.topLeft(), picture);
    }

    const std::optional<std::pair<int, int>> hovered = view->hoveredAction();
    const auto lit = [&](int id) {
      return view->keyboardOnAction(row, id) || (hovered && hovered->first == row && hovered->second == id);
    };
    const bool raised = (option.state & QStyle::State_MouseOver) || view->currentIndex().row() == row ||
                        lit(ItemsScreen::kEditAction) || lit(ItemsScreen::kDeleteAction);
    if (!raised) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    paintTinted(*p, ItemCardGeometry::editButton(option.rect), QStringLiteral("edit"), kEditColour,
                lit(ItemsScreen::kEditAction) ? 0.18 : 0.12);
    paintTinted(*p, ItemCardGeometry::deleteButton(option.rect), QStringLiteral("delete_outline"), kDeleteColour,
                lit(ItemsScreen::kDeleteAction) ? 0.18 : 0.12);
    p->restore();
  }

private:
  // The look of the frame every card shares (the records' own looks are their indexes).
  static constexpr std::uint64_t kFrameLook = std::numeric_limits<std::uint64_t>::max();
  ui::CardPictures& pictures_;
  QSize cell_{ItemCardGeometry::kMinWidth, ItemCardGeometry::kHeight};
};

}  // namespace
}  // namespace items_ui

namespace {

const QString kItemsLoad = QStringLiteral("[LIST] items load");

// The filter of a chip (none for "all").
ui::RecordListModel::Keep chipFilter(const QString& key) {
  if (key == QLatin1String("all")) return {};
  return [key](const RecordSet& items, size_t record) { return inventory_logic::chipKeeps(items, record, key); };
}

// The stock figures and the chips' numbers of one pass, worked out on a worker thread.
QCoro::Task<ItemsScreen::Figures> countFigures(Records items, Records rentals) {
  QFuture<ItemsScreen::Figures> counting = QtConcurrent::run([items, rentals] {
    static const RecordSet none;
    ItemsScreen::Figures figures;
    figures.stats = inventory_logic::itemStats(*items, rentals ? *rentals : none);
    figures.counts = inventory_logic::itemCounts(*items);
    return figures;
  });
  ItemsScreen::Figures figures = co_await counting;
  co_return figures;
}

}  // namespace

ItemsScreen::ItemsScreen(const QString& initialFilter, QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("ItemsScreen"),
                    .title = QStringLiteral("Assets"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("itemsLoading"),
                             .failureName = QStringLiteral("itemsError"),
                             .failureText = FailureText::OnlyWhenEmpty,
                             .margins = QMargins(10, 4, 10, 0)}},
                   parent),
      statusFilter_(initialFilter) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([this](Meanwhile meanwhile) { return readBothPasses(meanwhile); }, kItemsLoad);
  startLoading();

  QAbstractButton* refresh = appBar()->addIconAction(QStringLiteral("refresh"), QStringLiteral("Refresh"));
  refresh->setObjectName(QStringLiteral("itemsRefresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { spawn(load(), kItemsLoad); });
  // The figures and the filters stay above the spinner and a failure.
  addAboveBody(buildStatsBar());
  addAboveBody(buildFilterBar());

  QLabel* failure = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::red600)), this);
  failure->setObjectName(QStringLiteral("itemsError"));
  failure->setAlignment(Qt::AlignCenter);
  failure->setWordWrap(true);
  setFailureView(failure, failure);

  // A grid of cards of one size, laid out as a wrapping list: thousands of cards are placed at
  // every keystroke by their common size alone.
  auto* cards = new items_ui::ItemCardDelegate(cardPictures());
  ui::RecordListView* list = addList({.name = QStringLiteral("itemsList"),
                                      .accessibleName = QStringLiteral("Assets"),
                                      .describe =
                                          [](const RecordSet& items, size_t record) {
                                            return inventory_logic::itemRowSaid(inventory_logic::itemRow(items, record));
                                          },
                                      .delegate = cards,
                                      .layout = Layout::Grid,
                                      .cardPictures = true});
  // Every card of one size: the grid is laid out at once by that size.
  list->setUniformItemSizes(true);
  list->setLayoutMode(QListView::SinglePass);
  // The cards a next letter of the search would show are drawn while the window is idle.
  new ui::CardsAhead(list, findChild<QLineEdit*>(QStringLiteral("itemSearch")), cardPictures());
  // The cells follow the width the list lays a row out in (the same with and without its scroll
  // bar).
  list->viewport()->installEventFilter(this);
  // Each action is read with the asset it acts on.
  list->setRowActions(
      [this](int row) {
        const QString name =
            listModel()->records()->text(listModel()->recordAt(row), inventory_logic::ItemName, QStringLiteral("-"));
        return QList<ui::RowAction>{
            {kEditAction, QStringLiteral("edit"), items_ui::kEditColour, QStringLiteral("Edit ") + name, QStringLiteral("Edit")},
            {kDeleteAction, QStringLiteral("delete_outline"), items_ui::kDeleteColour, QStringLiteral("Delete ") + name,
             QStringLiteral("Delete")}};
      },
      [](const QRect& item, int, int index) {
        return index == kEditAction ? items_ui::ItemCardGeometry::editButton(item)
                                    : items_ui::ItemCardGeometry::deleteButton(item);
      });
  onRowAction([this](const Records& items, size_t record, int action) {
    if (action == kEditAction) {
      spawn(openForm(showItemFormSheet(this, items->json(record))), QStringLiteral("[LIST] edit item"));
    } else {
      spawn(handleDelete(items->json(record)), QStringLiteral("[LIST] delete item"));
    }
  });
  connect(list, &ui::RecordListView::rowClicked, this, [this](int row) {
    spawn(openItemDetail(listModel()->records()->json(listModel()->recordAt(row))), QStringLiteral("[LIST] open item"));
  });
  list->setEmptyView(buildEmptyView());
  enablePullToRefresh();

  QPushButton* newButton = ui::makeButton(QStringLiteral("New Asset"), ui::ButtonVariant::Raised, this);
  newButton->setObjectName(QStringLiteral("newItemButton"));
  newButton->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 20));
  newButton->setIconSize(QSize(20, 20));
  newButton->setCursor(Qt::PointingHandCursor);
  newButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 14px;"
                                          " padding: 10px 20px; font-weight: 600; }").arg(ui::hex(colours::materialBlue700)));
  connect(newButton, &QPushButton::clicked, this, [this] { spawn(openForm(showItemFormSheet(this, std::nullopt))); });
  setFloatingButton(newButton, {.right = 28, .bottom = 24, .least = QSize(150, 48)});

  setFilter(chipFilter(statusFilter_));
  showFigures();
  // A load that ends with the items it showed meanwhile (nothing changed on the server) leaves the
  // cards as they are.
  keepListForSameRecords();
}

QWidget* ItemsScreen::buildStatsBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 16, 16, 4);
  row->setSpacing(12);
  auto box = [&](const QString& icon, QRgb rgba, const QString& caption, const QString& name) {
    const QColor colour = QColor::fromRgba(rgba);
    auto* b = new QWidget(bar);
    b->setObjectName(name + QStringLiteral("Box"));
    b->setAttribute(Qt::WA_StyledBackground);
    b->setStyleSheet(QStringLiteral("#%1 { background: rgba(%2,%3,%4,20); border: 1px solid rgba(%2,%3,%4,38);"
                                    " border-radius: 12px; }")
                         .arg(b->objectName())
                         .arg(colour.red())
                         .arg(colour.green())
                         .arg(colour.blue()));
    auto* column = new QVBoxLayout(b);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    auto* glyph = new QLabel(b);
    glyph->setPixmap(ui::iconPixmap(icon, colour, 16));
    top->addWidget(glyph);
    top->addWidget(ui::plainLabel(caption, QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(colour.name()), b), 1);
    column->addLayout(top);
    auto* value = ui::plainLabel(QStringLiteral("0"), QStringLiteral("color: %1; font-size: 20px; font-weight: 700;").arg(ui::hex(colours::grey900)), b);
    value->setObjectName(name);
    value->setAccessibleDescription(caption);
    column->addWidget(value);
    row->addWidget(b, 1);
    return value;
  };
  statTotal_ = box(QStringLiteral("inventory"), 0xFF6366F1, QStringLiteral("Total Stock"), QStringLiteral("statTotalStock"));
  statOnRent_ = box(QStringLiteral("local_shipping"), 0xFFF59E0B, QStringLiteral("On Rent"), QStringLiteral("statOnRent"));
  statValue_ = box(QStringLiteral("payments"), 0xFF10B981, QStringLiteral("Stock Value"), QStringLiteral("statStockValue"));
  return bar;
}

QWidget* ItemsScreen::buildFilterBar() {
  auto* bar = new QWidget(this);
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(16, 10, 16, 6);
  column->setSpacing(10);
  auto* search = new QLineEdit(bar);
  search->setObjectName(QStringLiteral("itemSearch"));
  search->setPlaceholderText(QStringLiteral("Search assets..."));
  search->setAccessibleName(QStringLiteral("Search assets"));
  ui::addFieldIcon(search, ui::icon(QStringLiteral("search"), QColor(0x9C, 0xA3, 0xAF), 18));
  search->setMinimumHeight(40);
  connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    setSearchText(text);
  });
  column->addWidget(search);

  auto* chipScroll = new QScrollArea(bar);
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setWidgetResizable(true);
  chipScroll->setFixedHeight(40);
  chipScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* chipRow = new QWidget();
  chipRow->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* chips = new QHBoxLayout(chipRow);
  chips->setContentsMargins(0, 0, 0, 0);
  chips->setSpacing(8);
  filters_ = new ui::ChoiceGroup(chipRow);
  for (const QString key : {QStringLiteral("all"), QStringLiteral("available"), QStringLiteral("rented"), QStringLiteral("out")}) {
    auto* chip = new QPushButton(chipRow);
    chip->setObjectName(QStringLiteral("chip_") + key);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setProperty("filterKey", key);
    filters_->add(chip, key);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 14px;"
        " padding: 6px 14px; font-size: 13px; }"
        "QPushButton:checked { background: %3; color: white; border-color: %4; }").arg(ui::hex(colours::grey700), ui::hex(colours::grey300), ui::hex(colours::materialBlue700), ui::hex(colours::materialBlue700)));
    chips->addWidget(chip);
    chips_.append(chip);
  }
  filters_->select(statusFilter_);
  connect(filters_, &ui::ChoiceGroup::chosen, this, [this](const QString& key) {
    statusFilter_ = key;
    setFilter(chipFilter(key));
  });
  chips->addStretch();
  chipScroll->setWidget(chipRow);
  column->addWidget(chipScroll);
  return bar;
}

QWidget* ItemsScreen::buildEmptyView() {
  // Centred on the page's body, which begins 4 pixels above the list it lies over.
  empty_ = new ui::EmptyView(QStringLiteral("inventory"), QString(), QString(),
                             {.glyphSize = 72, .spacing = 10, .lift = 4, .titleName = QStringLiteral("itemsEmptyText")});
  empty_->setObjectName(QStringLiteral("itemsEmpty"));
  return empty_;
}

void ItemsScreen::showFigures() {
  statTotal_->setText(QString::number(figures_.stats.totalStock));
  statOnRent_->setText(QString::number(figures_.stats.onRent));
  statValue_->setText(inventory_logic::rupees(figures_.stats.stockValue));
  const inventory_logic::ItemCounts& counts = figures_.counts;
  for (QPushButton* chip : chips_) {
    const QString key = chip->property("filterKey").toString();
    QString label;
    if (key == QLatin1String("all")) label = QStringLiteral("All (%1)").arg(counts.all);
    else if (key == QLatin1String("available")) label = QStringLiteral("Available (%1)").arg(counts.available);
    else if (key == QLatin1String("rented")) label = QStringLiteral("Rented (%1)").arg(counts.rented);
    else label = QStringLiteral("Out of Stock (%1)").arg(counts.out);
    chip->setText(label);
  }
}

void ItemsScreen::showSummary(const RecordSet&, int) {
  showFigures();
  empty_->setTitle(searchText_.isEmpty() ? QStringLiteral("No assets found") : QStringLiteral("No results"));
}

void ItemsScreen::keyPressEvent(QKeyEvent* event) {
  // Enter on the current card opens its item (the list leaves the key to its page unless the
  // keyboard is on one of the card's buttons).
  const QModelIndex current = listView()->currentIndex();
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && listView()->hasFocus() && current.isValid()) {
    spawn(openItemDetail(listModel()->records()->json(listModel()->recordAt(current.row()))),
          QStringLiteral("[LIST] open item"));
    event->accept();
    return;
  }
  ui::ListPage::keyPressEvent(event);
}

bool ItemsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && listView() && watched == listView()->viewport()) {
    static_cast<items_ui::ItemCardDelegate*>(listView()->itemDelegate())->fitTo(listView());
  }
  return ui::ListPage::eventFilter(watched, event);
}

QCoro::Task<Records> ItemsScreen::readBothPasses(Meanwhile meanwhile) {
  QPointer<ItemsScreen> self(this);
  const bool opening = !opened_;
  opened_ = true;
  // "On Rent" reads the shared list of rentals. A page that opens while the list holds this
  // session's rentals starts from those, online: after the sync pass the list is read again when
  // the server may hold a newer one (RentalList::current).
  RentalList& shared = RentalList::instance();
  // The items are read once, unless the server's data may have changed after that read began (a
  // write was sent, or the sync pass pulled others' changes): services/synced_read.h.
  auto reading = synced_read::read(
      []() -> QCoro::Task<Records> {
        auto fetchingItems = ApiService::fetchItems(inventory_logic::itemFields());
        Records items = co_await fetchingItems;
        inventory_logic::checkItems(*items);
        co_return items;
      },
      // First pass: the lists as the server holds them now, shown at once; a failure is dropped.
      [this, self, opening, meanwhile, &shared](Records items) -> QCoro::Task<> {
        if (opening && shared.loaded() && SyncManager::instance().isOnline() && AuthService::hasToken()) {
          auto counting = countFigures(items, shared.snapshot());
          const Figures figures = co_await counting;
          if (self) {
            figures_ = figures;
            meanwhile(std::move(items));
          }
          co_return;
        }
        // The cards show as soon as the items have come, with "On Rent" as the rentals held gave it
        // (none on opening); the rentals list, many times the items' size in a shop with years of
        // history, brings it up to date when it has come.
        auto countingItems = countFigures(items, {});
        Figures figures = co_await countingItems;
        if (!self) co_return;
        figures.stats.onRent = figures_.stats.onRent;
        figures_ = figures;
        meanwhile(items);
        auto fetchingRentals = shared.reload();
        Records rentals = co_await fetchingRentals;
        if (!self) co_return;
        auto counting = countFigures(std::move(items), std::move(rentals));
        const Figures withRentals = co_await counting;
        if (self) {
          figures_ = withRentals;
          showFigures();
        }
      },
      this);
  const synced_read::Outcome read = co_await reading;
  if (!self) co_return record_set::none();
  // Offline the first pass's items stay (or, when it failed, those shown before).
  if (!read.synced) co_return records();
  // Second pass: what the sync pass left on the server (the items read again only when it may
  // have changed them; that read's failure ends the load). Unchanged on the server since it was
  // read, the rentals list is not downloaded again.
  Records items = read.list;
  auto fetchingRentals = shared.current();
  Records rentals = co_await fetchingRentals;
  if (!self) co_return record_set::none();
  auto counting = countFigures(items, std::move(rentals));
  const Figures figures = co_await counting;
  if (!self) co_return record_set::none();
  figures_ = figures;
  co_return items;
}



QCoro::Task<> ItemsScreen::openItemDetail(Json item) {
  const std::optional<long long> id = json_read::readId(item, "id");
  if (!id || !navigator()) co_return;
  auto opening = openPage(new ItemDetailScreen(*id));
  co_await opening;
}

QCoro::Task<> ItemsScreen::handleDelete(Json item) {
  const Json& nameValue = json_read::member(item, "name");
  const QString name = nameValue.is_null() ? QStringLiteral("this item") : json_read::textForm(nameValue);
  const std::optional<long long> id = json_read::readId(item, "id");
  return deleteRecord(
      {.ask = askToDelete(this,
                          {.title = QStringLiteral("Delete Item?"),
                           .itemName = name,
                           .message = QStringLiteral("Are you sure you want to delete \"") + name + QStringLiteral("\"?")},
                          QStringLiteral("Enter your PIN to delete this item"), QStringLiteral("Delete Item")),
       .request = [id]() -> QCoro::Task<> {
         if (!id) throw AppError(QStringLiteral("Failed to delete item"));
         auto deleting = ApiService::deleteItem(*id);
         co_await deleting;
       },
       .done = QStringLiteral("Item deleted"),
       .doneLook = {.background = colours::materialGreen700},
       // A refusal (the item is used in transactions) in the banner at the top.
       .failed = [this](const QString& failure) {
         const QString why = withoutServerFailureName(failure);
         showTopNotification(this, why.isEmpty() ? QStringLiteral("This item is used in transactions. Delete them first.") : why,
                             QStringLiteral("Cannot Delete Item"));
       }});
}
