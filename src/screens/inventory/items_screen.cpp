#include "screens/inventory/items_screen.h"

#include <QAbstractListModel>
#include <QCache>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "ui/app_keys.h"
#include "core/app_error.h"
#include "core/formats.h"
#include "core/heap_trim.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "repositories/items_repository.h"
#include "screens/inventory/item_detail_screen.h"
#include "screens/inventory/item_form_screen.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/rental_list.h"
#include "services/sync_manager.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/field_icons.h"
#include "ui/floating_room.h"
#include "ui/list_view.h"
#include "ui/app_bar.h"
#include "ui/choice_group.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/pull_to_refresh.h"
#include "ui/state_views.h"
#include "widgets/delete_confirm_sheet.h"
#include "widgets/item_view_actions.h"
#include "widgets/pin_helper.h"
#include "widgets/top_notification.h"

using inventory_logic::ItemRow;

namespace items_ui {

class ItemListModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;

  void setRows(const std::vector<ItemRow>* rows, std::vector<int> shown) {
    beginResetModel();
    rows_ = rows;
    shown_ = std::move(shown);
    endResetModel();
  }
  const ItemRow* rowAt(int row) const {
    if (!rows_ || row < 0 || row >= int(shown_.size())) return nullptr;
    return &(*rows_)[size_t(shown_[size_t(row)])];
  }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const ItemRow* r = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!r) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return r->accessibleText;
    return {};
  }

private:
  const std::vector<ItemRow>* rows_ = nullptr;
  std::vector<int> shown_;
};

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
};

QColor withAlpha(QColor c, qreal a) {
  c.setAlphaF(a);
  return c;
}

void paintTinted(QPainter& p, const QRect& r, const QString& icon, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(colour, 0.12));
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.drawPixmap(r.x() + (r.width() - 17) / 2, r.y() + (r.height() - 17) / 2, ui::iconPixmap(icon, colour, 17));
}

// A rounded pill with an optional glyph; answers its width.
int paintPill(QPainter& p, int x, int y, const QString& icon, const QString& text, const QColor& colour,
              const QFont& font, qreal fillAlpha) {
  const QFontMetrics fm(font);
  const int glyph = icon.isEmpty() ? 0 : 16;
  const int w = 10 + glyph + fm.horizontalAdvance(text) + 10;
  const QRect r(x, y, w, 24);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(colour, fillAlpha));
  p.drawRoundedRect(QRectF(r), 12, 12);
  if (glyph) p.drawPixmap(x + 8, y + 4, ui::iconPixmap(icon, colour, 14));
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(x + 10 + glyph, y, w - 20 - glyph + 2, 24), Qt::AlignLeft | Qt::AlignVCenter, text);
  return w;
}

}  // namespace

class ItemCardDelegate : public QStyledItemDelegate {
public:
  explicit ItemCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  QSize cell{items_ui::ItemCardGeometry::kMinWidth, items_ui::ItemCardGeometry::kHeight};

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell; }

  // The cards drawn so far show items that are no longer loaded.
  void forgetCards() { cards_.clear(); }

  // A card is drawn once into a picture, kept for the cards drawn last (a few screens' worth):
  // drawing it again, as every keystroke in the search does, is then a copy of its pixels.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const ItemListModel*>(index.model());
    const ItemRow* r = model->rowAt(index.row());
    if (!r) return;
    const bool hot = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    const bool ring = ui::keyboardOn(option);
    const qreal dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    const CardKey key{r->source, option.rect.size(), hot, ring, option.font.key(), dpr};
    if (const QPixmap* kept = cards_.object(key)) {
      p->drawPixmap(option.rect.topLeft(), *kept);
      return;
    }
    auto* picture = new QPixmap(option.rect.size() * dpr);
    picture->setDevicePixelRatio(dpr);
    picture->fill(Qt::transparent);
    {
      QPainter cp(picture);
      paintCard(&cp, QRect(QPoint(0, 0), option.rect.size()), *r, option.font, hot, ring);
    }
    p->drawPixmap(option.rect.topLeft(), *picture);
    cards_.insert(key, picture, int(qMin<qint64>(qint64(picture->width()) * picture->height() * 4 / 1024, INT_MAX)));
  }

private:
  struct CardKey {
    int source;
    QSize size;
    bool hot;
    bool ring;  // the keyboard is on the card
    QString font;
    qreal dpr;
    bool operator==(const CardKey& o) const {
      return source == o.source && size == o.size && hot == o.hot && ring == o.ring && font == o.font && dpr == o.dpr;
    }
  };
  friend size_t qHash(const CardKey& k, size_t seed) {
    return qHashMulti(seed, k.source, k.size.width(), k.size.height(), k.hot, k.ring);
  }

  static void paintCard(QPainter* p, const QRect& cellRect, const ItemRow& row, const QFont& font, bool hot,
                        bool ring) {
    const ItemRow* r = &row;
    QStyleOptionViewItem option;
    option.rect = cellRect;
    option.font = font;
    using G = ItemCardGeometry;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect c = G::card(option.rect);
    p->setPen(QPen(hot ? QColor(0xC7, 0xD2, 0xFE) : QColor(0xE5, 0xE7, 0xEB), 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(QRectF(c).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    if (ring) ui::paintFocusRing(*p, QRectF(c), 14);

    const QColor statusColour = inventory_logic::statusColor(r->shownStatus);
    const QRect tile(c.left() + G::kPad, c.top() + G::kPad, G::kTile, G::kTile);
    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(statusColour, 0.12));
    p->drawRoundedRect(QRectF(tile), 12, 12);
    p->drawPixmap(tile.x() + 12, tile.y() + 12, ui::iconPixmap(QStringLiteral("inventory"), statusColour, 24));

    const int left = tile.right() + 13;
    const int right = c.right() - G::kPad;
    QFont small = option.font;
    small.setPixelSize(11);
    small.setBold(true);
    // The status pill, or "OUT" when nothing is in stock.
    const QString pillText = r->out() ? QStringLiteral("OUT") : r->shownStatus.toUpper();
    const QColor pillColour = r->out() ? QColor::fromRgba(0xFFD32F2F) : statusColour;
    const int pillWidth = QFontMetrics(small).horizontalAdvance(pillText) + 20;
    const int pillX = right - pillWidth;
    paintPill(*p, pillX, c.top() + G::kPad - 1, QString(), pillText, pillColour, small, 0.15);

    int y = c.top() + G::kPad;
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setBold(true);
    p->setFont(nameFont);
    p->setPen(QColor(0x11, 0x18, 0x27));
    const QFontMetrics nfm(nameFont);
    p->drawText(QRect(left, y, pillX - left - 8, 22), Qt::AlignLeft | Qt::AlignVCenter,
                nfm.elidedText(r->name, Qt::ElideRight, pillX - left - 8));
    y += 22;
    if (!r->description.isEmpty()) {
      QFont d = option.font;
      d.setPixelSize(12);
      p->setFont(d);
      p->setPen(QColor(0x6B, 0x72, 0x80));
      const QString line = QString(r->description).replace(QLatin1Char('\n'), QLatin1Char(' '));
      p->drawText(QRect(left, y, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(d).elidedText(line, Qt::ElideRight, right - left));
    }
    y += 20 + 8;
    QFont pillFont = option.font;
    pillFont.setPixelSize(12);
    pillFont.setWeight(QFont::DemiBold);
    const int w = paintPill(*p, left, y, QStringLiteral("payments"),
                            QStringLiteral("Rent: ") + inventory_logic::rupees(r->dailyRate),
                            QColor::fromRgba(0xFF3B82F6), pillFont, 0.10);
    paintPill(*p, left + w + 8, y, QStringLiteral("shopping_cart"),
              QStringLiteral("Cost: ") + inventory_logic::rupees(r->purchasePrice), QColor::fromRgba(0xFF6366F1),
              pillFont, 0.10);

    // Divider and the lower row.
    const int dividerY = c.top() + G::kPad + G::kUpper + 12;
    p->setPen(QPen(QColor(0xF3, 0xF4, 0xF6), 1));
    p->drawLine(c.left() + G::kPad, dividerY, c.right() - G::kPad, dividerY);
    const QRect del = G::deleteButton(option.rect);
    const QRect edit = G::editButton(option.rect);
    p->drawPixmap(c.left() + G::kPad, del.y() + 8, ui::iconPixmap(QStringLiteral("inventory"), QColor(0x9C, 0xA3, 0xAF), 17));
    QFont qty = option.font;
    qty.setPixelSize(13);
    p->setFont(qty);
    p->setPen(QColor(0x6B, 0x72, 0x80));
    const QString qtyLabel = QStringLiteral("Qty: ");
    const int qx = c.left() + G::kPad + 24;
    p->drawText(QRect(qx, del.y(), 60, G::kButton), Qt::AlignLeft | Qt::AlignVCenter, qtyLabel);
    qty.setBold(true);
    p->setFont(qty);
    p->setPen(r->out() ? QColor::fromRgba(0xFFF44336) : QColor(0x11, 0x18, 0x27));
    p->drawText(QRect(qx + QFontMetrics(option.font).horizontalAdvance(qtyLabel) + 4, del.y(), 120, G::kButton),
                Qt::AlignLeft | Qt::AlignVCenter, QString::number(r->quantity));
    paintTinted(*p, edit, QStringLiteral("edit"), QColor::fromRgba(0xFF1E88E5));
    paintTinted(*p, del, QStringLiteral("delete_outline"), QColor::fromRgba(0xFFE53935));
    p->restore();
  }

  mutable QCache<CardKey, QPixmap> cards_{16 * 1024};  // in KB of pixels
};

}  // namespace items_ui

namespace {

const char* const kItemsLoad = "[LIST] items load";

}  // namespace

ItemsScreen::ItemsScreen(const QString& initialFilter, QWidget* parent)
    : QWidget(parent), statusFilter_(initialFilter) {
  setObjectName(QStringLiteral("ItemsScreen"));
  build();
  redraw();
  spawn(load(true), QString::fromLatin1(kItemsLoad));
}

ItemsScreen::~ItemsScreen() = default;

void ItemsScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("ItemsScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new ui::AppBar(QStringLiteral("Assets"), true, this);
  back_ = bar->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
  QAbstractButton* refresh = bar->addIconAction(QStringLiteral("refresh"), QStringLiteral("Refresh"));
  refresh->setObjectName(QStringLiteral("itemsRefresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { spawn(loadItems(), QString::fromLatin1(kItemsLoad)); });
  column->addWidget(bar);
  column->addWidget(buildStatsBar());
  column->addWidget(buildFilterBar());

  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("itemsLoading"));
  body_->addWidget(loading);

  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: #DC2626; font-size: 14px;"), body_);
  errorText_->setObjectName(QStringLiteral("itemsError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  body_->addWidget(errorText_);

  listBox_ = new QWidget(body_);
  auto* listMargins = new QVBoxLayout(listBox_);
  listMargins->setContentsMargins(10, 4, 10, 0);
  list_ = new ui::ListView(listBox_);
  listMargins->addWidget(list_);
  list_->setObjectName(QStringLiteral("itemsList"));
  list_->setAccessibleName(QStringLiteral("Assets"));
  // A grid of cards laid out as a wrapping list: the icon mode would keep a placed item (and a
  // tree of their places) for every one of thousands of cards, made again at every keystroke.
  list_->setViewMode(QListView::ListMode);
  list_->setMovement(QListView::Static);
  list_->setResizeMode(QListView::Adjust);
  list_->setWrapping(true);
  list_->setFlow(QListView::LeftToRight);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; } "
                                      "QListView::item:selected { background: transparent; }"));
  list_->viewport()->setAutoFillBackground(false);
  // The view paints every pixel of its area (the page's colour between the cards): what lies
  // beneath it is not painted again at every keystroke.
  list_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  model_ = new items_ui::ItemListModel(list_);
  list_->setModel(model_);
  list_->setItemDelegate(new items_ui::ItemCardDelegate(list_));
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (const Json* item = recordAt(index)) spawn(openItemDetail(*item), QStringLiteral("[LIST] open item"));
  });
  new ui::PullToRefresh(list_, [this]() -> QCoro::Task<> { return loadItems(); });
  body_->addWidget(listBox_);

  auto onCard = [this](auto action) {
    return [this, action] {
      if (const Json* item = recordAt(cardActions_->index())) action(*item);
    };
  };
  editButton_ = ui::tintedIconButton(QStringLiteral("edit"), QColor::fromRgba(0xFF1E88E5),
                                     onCard([this](const Json& item) { spawn(openForm(item)); }), QStringLiteral("Edit"));
  deleteButton_ = ui::tintedIconButton(QStringLiteral("delete_outline"), QColor::fromRgba(0xFFE53935),
                                       onCard([this](const Json& item) { spawn(handleDelete(item)); }),
                                       QStringLiteral("Delete"));
  editButton_->setObjectName(QStringLiteral("cardEdit"));
  deleteButton_->setObjectName(QStringLiteral("cardDelete"));
  for (QAbstractButton* b : {editButton_, deleteButton_}) {
    b->setParent(list_->viewport());
    b->hide();
  }
  cardActions_ = new ItemViewActions(list_, [this](const QModelIndex& index, const QRect& rect) {
    placeCardButtons(index, rect);
  });

  empty_ = new QWidget(body_);
  empty_->setObjectName(QStringLiteral("itemsEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setSpacing(10);
  emptyColumn->addStretch();
  auto* glyph = new QLabel(empty_);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("inventory"), QColor(0xD1, 0xD5, 0xDB), 72));
  glyph->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(glyph);
  emptyText_ = ui::plainLabel(QString(), QStringLiteral("color: #6B7280; font-size: 16px; font-weight: 600;"), empty_);
  emptyText_->setObjectName(QStringLiteral("itemsEmptyText"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyText_);
  emptyColumn->addStretch();
  body_->addWidget(empty_);
  column->addWidget(body_, 1);

  newButton_ = ui::makeButton(QStringLiteral("New Asset"), ui::ButtonVariant::Raised, this);
  newButton_->setObjectName(QStringLiteral("newItemButton"));
  newButton_->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 20));
  newButton_->setIconSize(QSize(20, 20));
  newButton_->setCursor(Qt::PointingHandCursor);
  newButton_->setStyleSheet(QStringLiteral("QPushButton { background: #1976D2; color: white; border-radius: 14px;"
                                           " padding: 10px 20px; font-weight: 600; }"));
  connect(newButton_, &QPushButton::clicked, this, [this] { spawn(openForm(std::nullopt)); });
  newButton_->raise();
  ui::floating::keepListClear(list_, newButton_);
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
    auto* value = ui::plainLabel(QStringLiteral("0"), QStringLiteral("color: #111827; font-size: 20px; font-weight: 700;"), b);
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
  search_ = new QLineEdit(bar);
  search_->setObjectName(QStringLiteral("itemSearch"));
  search_->setPlaceholderText(QStringLiteral("Search assets..."));
  search_->setAccessibleName(QStringLiteral("Search assets"));
  ui::addFieldIcon(search_, ui::icon(QStringLiteral("search"), QColor(0x9C, 0xA3, 0xAF), 18));
  search_->setMinimumHeight(40);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    refilter();
  });
  column->addWidget(search_);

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
        "QPushButton { background: white; color: #374151; border: 1px solid #D1D5DB; border-radius: 14px;"
        " padding: 6px 14px; font-size: 13px; }"
        "QPushButton:checked { background: #1976D2; color: white; border-color: #1976D2; }"));
    chips->addWidget(chip);
    chips_.append(chip);
  }
  connect(filters_, &ui::ChoiceGroup::chosen, this, [this](const QString& key) {
    statusFilter_ = key;
    redraw();
  });
  chips->addStretch();
  chipScroll->setWidget(chipRow);
  column->addWidget(chipScroll);
  return bar;
}

void ItemsScreen::apply(Prepared prepared) {
  static_cast<items_ui::ItemCardDelegate*>(list_->itemDelegate())->forgetCards();
  // The list shown so far is let go on a worker thread: tens of thousands of records and cards
  // take a while to free (and the heap's pages they leave free are given back to the system).
  if (items_ && items_->size() > 1000) heap_trim::soon();
  (void)QtConcurrent::run([items = std::move(items_), rows = std::move(rows_)]() mutable {
    items.reset();
    std::vector<inventory_logic::ItemRow>().swap(rows);
  });
  items_ = std::move(prepared.items);
  rows_ = std::move(prepared.rows);
  stats_ = prepared.stats;
  counts_ = prepared.counts;
}

void ItemsScreen::redraw() {
  statTotal_->setText(QString::number(stats_.totalStock));
  statOnRent_->setText(QString::number(stats_.onRent));
  statValue_->setText(inventory_logic::rupees(stats_.stockValue));
  for (QPushButton* chip : chips_) {
    const QString key = chip->property("filterKey").toString();
    QString label;
    if (key == QLatin1String("all")) label = QStringLiteral("All (%1)").arg(counts_.all);
    else if (key == QLatin1String("available")) label = QStringLiteral("Available (%1)").arg(counts_.available);
    else if (key == QLatin1String("rented")) label = QStringLiteral("Rented (%1)").arg(counts_.rented);
    else label = QStringLiteral("Out of Stock (%1)").arg(counts_.out);
    chip->setText(label);
  }
  filters_->select(statusFilter_);
  refilter();
}

void ItemsScreen::refilter() {
  model_->setRows(&rows_, inventory_logic::filterItems(rows_, statusFilter_, searchText_));
  if (loading_) {
    body_->setCurrentIndex(0);
  } else if (error_) {
    errorText_->setText(*error_);
    body_->setCurrentWidget(errorText_);
  } else if (model_->rowCount() > 0) {
    body_->setCurrentWidget(listBox_);
  } else {
    emptyText_->setText(searchText_.isEmpty() ? QStringLiteral("No assets found") : QStringLiteral("No results"));
    body_->setCurrentWidget(empty_);
  }
}

const Json* ItemsScreen::recordAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  const ItemRow* r = model_->rowAt(index.row());
  if (!r || r->source >= int(items_->size())) return nullptr;
  return &(*items_)[size_t(r->source)];
}

Json ItemsScreen::shownItems() const {
  Json out = Json::array();
  for (int i = 0; i < model_->rowCount(); ++i) {
    if (const Json* item = recordAt(model_->index(i))) out.push_back(*item);
  }
  return out;
}

void ItemsScreen::placeCardButtons(const QModelIndex& index, const QRect& rect) {
  if (!index.isValid() || !model_->rowAt(index.row())) {
    editButton_->hide();
    deleteButton_->hide();
    return;
  }
  // Read with the asset they act on.
  const QString name = model_->rowAt(index.row())->name;
  editButton_->setAccessibleName(QStringLiteral("Edit ") + name);
  deleteButton_->setAccessibleName(QStringLiteral("Delete ") + name);
  editButton_->setGeometry(items_ui::ItemCardGeometry::editButton(rect));
  deleteButton_->setGeometry(items_ui::ItemCardGeometry::deleteButton(rect));
  editButton_->show();
  deleteButton_->show();
  editButton_->raise();
  deleteButton_->raise();
}

void ItemsScreen::placeNewButton() {
  const QSize s = newButton_->sizeHint().expandedTo(QSize(150, 48));
  newButton_->setGeometry(width() - s.width() - 28, height() - s.height() - 24, s.width(), s.height());
  newButton_->raise();
}

void ItemsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNewButton();
}

void ItemsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The back arrow only on a page pushed over another one; inside the dashboard frame there is
  // nothing to go back to.
  if (back_) {
    bool pushed = false;
    if (ui::Navigator* nav = ui::Navigator::of(this)) {
      ui::Route* route = nav->routeOf(this);
      pushed = route && route->content() == this && !nav->routes().isEmpty() && nav->routes().first() != route;
    }
    back_->setVisible(pushed);
  }
  placeNewButton();
}

bool ItemsScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* e = static_cast<QKeyEvent*>(event);
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && list_->currentIndex().isValid()) {
      if (const Json* item = recordAt(list_->currentIndex())) spawn(openItemDetail(*item));
      return true;
    }
  }
  if (watched == list_->viewport() && event->type() == QEvent::Paint) {
    QPainter p(list_->viewport());
    p.fillRect(static_cast<QPaintEvent*>(event)->rect(), QColor(0xF4, 0xF6, 0xFA));
  }
  if (watched == list_->viewport() && event->type() == QEvent::Resize) {
    // In the width the list lays a row out in (the same with and without its scroll bar).
    auto* delegate = static_cast<items_ui::ItemCardDelegate*>(list_->itemDelegate());
    const int width = list_->wrapWidth() - 2;
    const int columns = qMax(1, width / items_ui::ItemCardGeometry::kMinWidth);
    const QSize cell(qMax(280, width / columns - 4), items_ui::ItemCardGeometry::kHeight);
    if (cell != delegate->cell) {
      delegate->cell = cell;
      list_->setGridSize(cell);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The cards, the chips' numbers and the stock figures of one load, worked out on a worker thread.
QCoro::Task<ItemsScreen::Prepared> prepareItems(Json items, RentalSnapshot rentals) {
  auto list = std::make_shared<const Json>(items.is_array() ? std::move(items) : Json::array());
  QFuture<ItemsScreen::Prepared> preparing = QtConcurrent::run([list, rentals] {
    ItemsScreen::Prepared p;
    p.items = list;
    p.rows = inventory_logic::makeItemRows(*list);
    p.stats = inventory_logic::itemStats(p.rows, rentals ? *rentals : RentalRecords());
    p.counts = inventory_logic::itemCounts(p.rows);
    return p;
  });
  ItemsScreen::Prepared prepared = co_await preparing;
  co_return prepared;
}

}  // namespace

QCoro::Task<> ItemsScreen::loadItems() {
  auto loading = load(false);
  co_await loading;
}

QCoro::Task<> ItemsScreen::load(bool opening) {
  QPointer<ItemsScreen> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  // "On Rent" reads the shared list of rentals. A page that opens while the list holds this
  // session's rentals starts from those, online: after the sync pass the list is read again when
  // the server may hold a newer one (RentalList::current).
  RentalList& shared = RentalList::instance();
  // First pass: the lists as the server holds them now; a failure is dropped.
  try {
    auto fetchingItems = ItemsRepository::getAll();
    Json items = co_await fetchingItems;
    RentalSnapshot rentals;
    if (opening && shared.loaded() && SyncManager::instance().isOnline() && AuthService::hasToken()) {
      rentals = shared.snapshot();
    } else {
      auto fetchingRentals = shared.reload();
      rentals = co_await fetchingRentals;
    }
    if (self) {
      auto preparing = prepareItems(std::move(items), std::move(rentals));
      Prepared prepared = co_await preparing;
      if (self) {
        apply(std::move(prepared));
        loading_ = false;
        redraw();
      }
    }
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  if (SyncManager::instance().isOnline() && AuthService::hasToken()) {
    auto syncing = SyncManager::instance().syncNow();
    co_await syncing;
    if (!self) co_return;
    try {
      auto fetchingItems = ItemsRepository::getAll();
      Json items = co_await fetchingItems;
      // Unchanged on the server since it was read, the rentals list is not downloaded again.
      auto fetchingRentals = shared.current();
      RentalSnapshot rentals = co_await fetchingRentals;
      if (!self) co_return;
      auto preparing = prepareItems(std::move(items), std::move(rentals));
      Prepared prepared = co_await preparing;
      if (!self) co_return;
      apply(std::move(prepared));
      loading_ = false;
      redraw();
    } catch (const std::exception& e) {
      if (!self) co_return;
      loading_ = false;
      if (items_->empty()) error_ = QStringLiteral("Error: ") + userText(e);
      redraw();
    }
  } else {
    loading_ = false;
    redraw();
  }
  if (self) Q_EMIT loadFinished();
}

QCoro::Task<> ItemsScreen::openForm(std::optional<Json> item) {
  QPointer<ItemsScreen> self(this);
  auto showing = showItemFormSheet(this, std::move(item));
  const bool saved = co_await showing;
  if (!self || !saved) co_return;
  auto loading = loadItems();
  co_await loading;
}

QCoro::Task<> ItemsScreen::openItemDetail(Json item) {
  QPointer<ItemsScreen> self(this);
  const std::optional<long long> id = json_read::readId(item, "id");
  if (!id) co_return;
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  auto pushing = nav->pushPage(new ItemDetailScreen(*id));
  co_await pushing;
  if (!self) co_return;
  spawn(loadItems(), QString::fromLatin1(kItemsLoad));
}

QCoro::Task<> ItemsScreen::handleDelete(Json item) {
  QPointer<ItemsScreen> self(this);
  const Json& nameValue = json_read::member(item, "name");
  const QString name = nameValue.is_null() ? QStringLiteral("this item") : json_read::textForm(nameValue);
  DeleteConfirmOptions options;
  options.title = QStringLiteral("Delete Item?");
  options.itemName = name;
  options.message = QStringLiteral("Are you sure you want to delete \"") + name + QStringLiteral("\"?");
  auto asking = showDeleteConfirmSheet(this, options);
  const bool confirmed = co_await asking;
  if (!confirmed || !self) co_return;
  auto guarding = PinHelper::requirePin(this, QStringLiteral("delete"), QStringLiteral("Enter your PIN to delete this item"),
                                        QStringLiteral("Delete Item"));
  const bool allowed = co_await guarding;
  if (!allowed || !self) co_return;
  QString failure;
  try {
    const std::optional<long long> id = json_read::readId(item, "id");
    if (!id) throw AppError(QStringLiteral("Failed to delete item"));
    auto deleting = ApiService::deleteItem(*id);
    co_await deleting;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Item deleted"), {.background = colours::materialGreen700});
    spawn(loadItems(), QString::fromLatin1(kItemsLoad));
    co_return;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  failure = withoutServerFailureName(failure);
  showTopNotification(this, failure.isEmpty() ? QStringLiteral("This item is used in transactions. Delete them first.") : failure,
                      QStringLiteral("Cannot Delete Item"));
}
