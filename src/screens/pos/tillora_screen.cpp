#include "screens/pos/tillora_screen.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/json_read.h"
#include "core/spawn.h"
#include "repositories/items_repository.h"
#include "services/auth_service.h"
#include "services/sync_manager.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/app_keys.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "widgets/item_view_actions.h"

namespace pos_ui {

namespace {

const QColor kDisabledText = QColor::fromRgba(0xFF9CA3AF);
const QColor kDisabledFill = QColor::fromRgba(0xFFF3F4F6);

// The value of the first key that is present and not null.
const Json& firstPresent(const Json& item, const char* key, const char* other) {
  const Json& v = json_read::member(item, key);
  return v.is_null() ? json_read::member(item, other) : v;
}

}  // namespace

QString categoryOf(const Json& item) {
  const Json& category = json_read::member(item, "category");
  const Json& name = json_read::member(category, "name");
  if (!name.is_null()) return json_read::textForm(name);
  return json_read::textOf(item, "category_name");
}

double rateOf(const Json& item) { return json_read::readAmount(firstPresent(item, "daily_rate", "rate_amount")); }

long long stockOf(const Json& item) {
  const double q = json_read::readAmount(json_read::member(item, "quantity"));
  if (!(std::abs(q) < 9.0e18)) return 0;
  return static_cast<long long>(std::trunc(q));
}

QString money(double amount) {
  if (!std::isfinite(amount)) return QStringLiteral("Rs 0");
  return QStringLiteral("Rs ") + QString::number(std::llround(amount));
}

QStringList categories(const Json& items) {
  QStringList out{QStringLiteral("All")};
  if (!items.is_array()) return out;
  for (const Json& item : items) {
    const QString c = categoryOf(item);
    if (!c.isEmpty() && !out.contains(c)) out.append(c);
  }
  return out;
}

std::vector<int> filterItems(const Json& items, const QString& category, const QString& searchText) {
  std::vector<int> out;
  if (!items.is_array()) return out;
  const QString q = searchText.toLower();
  int i = 0;
  for (const Json& item : items) {
    const int at = i++;
    if (category != QLatin1String("All") && categoryOf(item) != category) continue;
    if (!q.isEmpty()) {
      const QString name = json_read::textOf(item, "name").toLower();
      const Json& code = firstPresent(item, "code", "sku");
      const QString codeText = code.is_null() ? QString() : json_read::textForm(code).toLower();
      if (!name.contains(q) && !codeText.contains(q)) continue;
    }
    out.push_back(at);
  }
  return out;
}

// What a card shows of one item, worked out when the filter is applied.
struct CardRow {
  int source = 0;
  std::optional<long long> id;
  QString name;
  QString category;
  long long stock = 0;
  double rate = 0;
  QString description;  // for assistive technology, without the cart quantity
};

class ItemGridModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;

  void setRows(std::vector<CardRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  void setQuantities(QHash<long long, long long> quantities) {
    quantities_ = std::move(quantities);
    if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
  }
  const CardRow* rowAt(int row) const { return row >= 0 && row < int(rows_.size()) ? &rows_[size_t(row)] : nullptr; }
  long long quantity(const CardRow& r) const { return r.id ? quantities_.value(*r.id, 0) : 0; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const CardRow* r = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!r) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      const long long q = quantity(*r);
      return q > 0 ? r->description + QStringLiteral(", %1 in cart").arg(q) : r->description;
    }
    return {};
  }

private:
  std::vector<CardRow> rows_;
  QHash<long long, long long> quantities_;
};

// Card geometry: 190 pixels wide with 12 between cards; room above and right of the card for the
// corner badge.
struct CardGeometry {
  static constexpr int kCardWidth = 190;
  static constexpr int kCardHeight = 152;
  static constexpr int kLeft = 2;
  static constexpr int kTop = 10;
  static constexpr int kRight = 10;
  static constexpr int kBottom = 2;
  static constexpr int kPad = 12;
  static constexpr int kButtonHeight = 32;
  static QSize cell() { return {kLeft + kCardWidth + kRight, kTop + kCardHeight + kBottom}; }
  static QRect card(const QRect& cell) {
    return QRect(cell.left() + kLeft, cell.top() + kTop, kCardWidth, kCardHeight);
  }
  // Minus, quantity and plus: three equal cells along the bottom.
  static QRect buttonCell(const QRect& cell, int which) {
    const QRect c = card(cell);
    const int inner = c.width() - 2 * kPad;
    const int w = (inner - 2 * 6) / 3;
    return QRect(c.left() + kPad + which * (w + 6), c.bottom() - kPad - kButtonHeight + 1, w, kButtonHeight);
  }
};

void paintStepButton(QPainter& p, const QRect& r, const QString& glyph, bool enabled, bool plus) {
  const QColor fill = enabled ? (plus ? colours::indigo600 : QColor(0xEE, 0xF2, 0xFF)) : kDisabledFill;
  const QColor text = enabled ? (plus ? QColor(Qt::white) : colours::indigo600) : kDisabledText;
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(r), 8, 8);
  p.drawPixmap(r.center().x() - 8, r.center().y() - 8, ui::iconPixmap(glyph, text, 16));
}

class ItemCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return CardGeometry::cell(); }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const ItemGridModel*>(index.model());
    const CardRow* r = model->rowAt(index.row());
    if (!r) return;
    const long long qty = model->quantity(*r);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect c = CardGeometry::card(option.rect);
    const bool inCart = qty > 0;
    const bool hot = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    if (inCart) {
      p->setPen(QPen(colours::emerald500, 1.5));
      p->setBrush(QColor(0xF0, 0xFD, 0xF4));
    } else {
      p->setPen(QPen(hot ? QColor(0xC7, 0xD2, 0xFE) : QColor(0xE5, 0xE7, 0xEB), 1));
      p->setBrush(Qt::white);
    }
    p->drawRoundedRect(QRectF(c).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
      // The card the keyboard is on carries a clear ring.
      p->setPen(QPen(QColor(0x25, 0x63, 0xEB), 2));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(QRectF(c).adjusted(1, 1, -1, -1), 12, 12);
    }

    const int left = c.left() + CardGeometry::kPad;
    const int right = c.right() - CardGeometry::kPad;
    int y = c.top() + CardGeometry::kPad;

    // Stock badge.
    QFont badgeFont = option.font;
    badgeFont.setPixelSize(10);
    badgeFont.setBold(true);
    const QString stockText = QStringLiteral("%1 left").arg(r->stock);
    QColor badgeText;
    QColor badgeFill;
    if (r->stock == 0) {
      badgeText = QColor::fromRgba(0xFFDC2626);
      badgeFill = QColor::fromRgba(0xFFFEE2E2);
    } else if (r->stock >= 3) {
      badgeText = colours::indigo600;
      badgeFill = QColor::fromRgba(0xFFEEF2FF);
    } else {
      badgeText = QColor::fromRgba(0xFFD97706);
      badgeFill = QColor::fromRgba(0xFFFEF3C7);
    }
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
    const int nameWidth = badge.left() - 6 - left;
    QString first = r->name;
    QString second;
    if (nfm.horizontalAdvance(r->name) > nameWidth) {
      int cut = 0;
      for (int i = 1; i <= r->name.size(); ++i) {
        if (nfm.horizontalAdvance(r->name.left(i)) > nameWidth) break;
        cut = i;
      }
      const int space = r->name.left(cut).lastIndexOf(QLatin1Char(' '));
      if (space > 0) cut = space + 1;
      first = r->name.left(cut).trimmed();
      second = nfm.elidedText(r->name.mid(cut).trimmed(), Qt::ElideRight, right - left);
    }
    p->drawText(QRect(left, y, nameWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, first);
    if (!second.isEmpty()) p->drawText(QRect(left, y + 18, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, second);
    y += 40;

    // Category.
    QFont small = option.font;
    small.setPixelSize(11);
    if (!r->category.isEmpty()) {
      p->drawPixmap(left, y + 2, ui::iconPixmap(QStringLiteral("label"), kDisabledText, 12));
      p->setFont(small);
      p->setPen(QColor(0x6B, 0x72, 0x80));
      p->drawText(QRect(left + 16, y, right - left - 16, 16), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(small).elidedText(r->category, Qt::ElideRight, right - left - 16));
    }
    y += 20;

    // Rate.
    QFont rateFont = option.font;
    rateFont.setPixelSize(15);
    rateFont.setBold(true);
    p->setFont(rateFont);
    p->setPen(colours::indigo600);
    const QString rate = money(r->rate);
    const int rw = QFontMetrics(rateFont).horizontalAdvance(rate);
    p->drawText(QRect(left, y, rw + 2, 22), Qt::AlignLeft | Qt::AlignVCenter, rate);
    p->setFont(small);
    p->setPen(QColor(0x6B, 0x72, 0x80));
    p->drawText(QRect(left + rw + 2, y + 2, 40, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("/day"));

    // Minus, quantity, plus.
    paintStepButton(*p, CardGeometry::buttonCell(option.rect, 0), QStringLiteral("remove"), qty > 0, false);
    const QRect qtyCell = CardGeometry::buttonCell(option.rect, 1);
    QFont qtyFont = option.font;
    qtyFont.setPixelSize(15);
    qtyFont.setBold(true);
    p->setFont(qtyFont);
    p->setPen(QColor(0x11, 0x18, 0x27));
    p->drawText(qtyCell, Qt::AlignCenter, QString::number(qty));
    paintStepButton(*p, CardGeometry::buttonCell(option.rect, 2), QStringLiteral("add"), qty < r->stock, true);

    // The corner badge with the cart quantity.
    if (inCart) {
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
};

// The real minus and plus buttons over one card; they look like the painted ones.
class StepButton : public QAbstractButton {
public:
  StepButton(const QString& glyph, bool plus, const QString& name, QWidget* parent)
      : QAbstractButton(parent), glyph_(glyph), plus_(plus) {
    setText(name);
    setAccessibleName(name);
    setToolTip(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintStepButton(p, rect(), glyph_, isEnabled(), plus_);
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, isDown() ? 40 : 18));
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
  }

private:
  QString glyph_;
  bool plus_;
};

}  // namespace pos_ui

using namespace pos_ui;

namespace {

TilloraScreen::RentalFormFactory& rentalFormFactory() {
  static TilloraScreen::RentalFormFactory factory;
  return factory;
}

QWidget* divider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  line->setAttribute(Qt::WA_StyledBackground);
  line->setStyleSheet(QStringLiteral("background: #E5E7EB;"));
  return line;
}

}  // namespace

void TilloraScreen::setRentalFormFactory(RentalFormFactory factory) { rentalFormFactory() = std::move(factory); }

TilloraScreen::TilloraScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TilloraScreen"));
  state_.redraw = [this] { redraw(); };
  state_.loading = true;
  build();
  redraw();
  spawn(loadItems(), QStringLiteral("[LIST] items load"));
}

TilloraScreen::~TilloraScreen() = default;

void TilloraScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("TilloraScreen { background-color: #F9FAFB; }"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);
  // Pushed by its shortcut, the page has a title and a way back; inside the frame it has neither.
  outer->setSpacing(0);
  ui::addAppBarWhenPushed(this, outer, QStringLiteral("Tillora"));

  auto* loading = new ui::LoadingView(stack_);
  loading->setObjectName(QStringLiteral("posLoading"));
  stack_->addWidget(loading);
  error_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 15px;"), stack_);
  error_->setObjectName(QStringLiteral("posError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  stack_->addWidget(error_);

  auto* main = new QWidget(stack_);
  auto* columns = new QHBoxLayout(main);
  columns->setContentsMargins(16, 16, 16, 16);
  columns->setSpacing(16);

  auto* itemsArea = new QWidget(main);
  auto* itemsColumn = new QVBoxLayout(itemsArea);
  itemsColumn->setContentsMargins(0, 0, 0, 0);
  itemsColumn->setSpacing(16);
  itemsColumn->addWidget(buildToolbar());

  gridArea_ = new QStackedWidget(itemsArea);
  grid_ = new QListView(gridArea_);
  grid_->setObjectName(QStringLiteral("posGrid"));
  grid_->setAccessibleName(QStringLiteral("Items"));
  grid_->setViewMode(QListView::IconMode);
  grid_->setMovement(QListView::Static);
  grid_->setResizeMode(QListView::Adjust);
  grid_->setWrapping(true);
  grid_->setFlow(QListView::LeftToRight);
  grid_->setUniformItemSizes(true);
  grid_->setGridSize(CardGeometry::cell());
  grid_->setSpacing(0);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setStyleSheet(QStringLiteral("QListView { background: transparent; } "
                                      "QListView::item:selected { background: transparent; }"));
  model_ = new ItemGridModel(grid_);
  grid_->setModel(model_);
  grid_->setItemDelegate(new ItemCardDelegate(grid_));
  grid_->installEventFilter(this);
  connect(grid_, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (const Json* item = itemAt(index)) tapCard(*item);
  });
  minus_ = new StepButton(QStringLiteral("remove"), false, QStringLiteral("Remove one"), grid_->viewport());
  minus_->setObjectName(QStringLiteral("posMinus"));
  plus_ = new StepButton(QStringLiteral("add"), true, QStringLiteral("Add one"), grid_->viewport());
  plus_->setObjectName(QStringLiteral("posPlus"));
  minus_->hide();
  plus_->hide();
  connect(minus_, &QAbstractButton::clicked, this, [this] {
    if (const Json* item = itemAt(cardActions_->index())) {
      if (const auto id = json_read::readId(*item, "id")) decrementQty(*id);
    }
  });
  connect(plus_, &QAbstractButton::clicked, this, [this] {
    if (const Json* item = itemAt(cardActions_->index())) {
      if (quantityInCart(json_read::readId(*item, "id").value_or(0)) < stockOf(*item)) addToCart(*item);
    }
  });
  cardActions_ = new ItemViewActions(grid_, [this](const QModelIndex& index, const QRect& rect) {
    placeCardButtons(index, rect);
  });
  gridArea_->addWidget(grid_);

  emptyGrid_ = new ui::EmptyView(QStringLiteral("inventory"), QStringLiteral("No items found"),
                                 QStringLiteral("Try a different search or category"), gridArea_);
  emptyGrid_->setObjectName(QStringLiteral("posEmpty"));
  gridArea_->addWidget(emptyGrid_);
  itemsColumn->addWidget(gridArea_, 1);
  columns->addWidget(itemsArea, 1);

  auto* cartColumn = new QVBoxLayout();
  cartColumn->setContentsMargins(0, 0, 0, 0);
  cartColumn->addWidget(buildCart());
  cartColumn->addStretch();
  columns->addLayout(cartColumn);
  stack_->addWidget(main);
}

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
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchText(text); });
  row->addWidget(search_, 3);
  category_ = new QComboBox(bar);
  category_->setObjectName(QStringLiteral("posCategory"));
  category_->setAccessibleName(QStringLiteral("Category"));
  category_->setMinimumHeight(40);
  connect(category_, &QComboBox::activated, this, [this](int index) {
    setCategory(category_->itemData(index).toString());
  });
  row->addWidget(category_, 2);
  count_ = ui::plainLabel(QString(), QStringLiteral("color: #6B7280; font-size: 13px; border: none;"), bar);
  count_->setObjectName(QStringLiteral("posCount"));
  row->addWidget(count_);
  clearFilter_ = new QPushButton(QStringLiteral("Clear"), bar);
  clearFilter_->setObjectName(QStringLiteral("posClear"));
  clearFilter_->setIcon(ui::icon(QStringLiteral("close"), QColor(0xDC, 0x26, 0x26), 16));
  clearFilter_->setCursor(Qt::PointingHandCursor);
  clearFilter_->setStyleSheet(QStringLiteral(
      "QPushButton { color: #DC2626; background: #FEE2E2; border: none; border-radius: 8px; padding: 8px 12px;"
      " font-weight: 600; }"));
  connect(clearFilter_, &QPushButton::clicked, this, [this] {
    search_->blockSignals(true);
    search_->clear();
    search_->blockSignals(false);
    searchText_.clear();
    selectedCategory_ = QStringLiteral("All");
    applyFilter();
    redraw();
  });
  row->addWidget(clearFilter_);
  return bar;
}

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
      QStringLiteral("color: #111827; font-size: 17px; font-weight: 700; border: none;"), panel));
  cartCount_ =
      ui::plainLabel(QStringLiteral("0"),
                     QStringLiteral("color: white; background: #4F46E5; border-radius: 9px; padding: 1px 7px;"
                                    " font-size: 11px; font-weight: 700; border: none;"),
                     panel);
  cartCount_->setObjectName(QStringLiteral("cartCount"));
  cartCount_->setAccessibleDescription(QStringLiteral("Lines in the cart"));
  header->addWidget(cartCount_);
  header->addStretch();
  cartClear_ = new QPushButton(QStringLiteral("Clear"), panel);
  cartClear_->setObjectName(QStringLiteral("cartClear"));
  cartClear_->setCursor(Qt::PointingHandCursor);
  cartClear_->setStyleSheet(QStringLiteral(
      "QPushButton { color: #DC2626; background: transparent; border: none; padding: 4px 8px; font-weight: 600; }"
      "QPushButton:hover { background: #FEE2E2; border-radius: 6px; }"));
  connect(cartClear_, &QPushButton::clicked, this, [this] { clearCart(); });
  header->addWidget(cartClear_);
  column->addLayout(header);
  column->addWidget(divider(panel));

  auto* scroll = new QScrollArea(panel);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  cartLines_ = new QWidget();
  cartLines_->setObjectName(QStringLiteral("cartLines"));
  cartLines_->setStyleSheet(QStringLiteral("#cartLines { background: white; }"));
  cartLinesLayout_ = new QVBoxLayout(cartLines_);
  cartLinesLayout_->setContentsMargins(0, 0, 4, 0);
  cartLinesLayout_->setSpacing(8);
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
      QStringLiteral("color: #6B7280; font-size: 15px; font-weight: 600; border: none;"), cartEmpty_);
  emptyTitle->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyTitle);
  auto* emptyHint =
      ui::plainLabel(QStringLiteral("Click items to add"),
                     QStringLiteral("color: #9CA3AF; font-size: 12px; border: none;"), cartEmpty_);
  emptyHint->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyHint);
  emptyColumn->addStretch();
  column->addWidget(cartEmpty_, 1);

  column->addWidget(divider(panel));
  auto totalRow = [&](const QString& caption, QLabel** value, const QString& name, const QString& style) {
    auto* row = new QHBoxLayout();
    row->addWidget(
        ui::plainLabel(caption, QStringLiteral("color: #4B5563; font-size: 14px; border: none;"), panel));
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
  ui::setThemedStyleSheet(checkout_, QStringLiteral(
      "QPushButton { background: @primary; color: white; border: none; border-radius: 12px; font-size: 15px;"
      " font-weight: 700; }"
      "QPushButton:hover { background: @primaryDark; }"
      "QPushButton:disabled { background: #E5E7EB; color: #9CA3AF; }"));
  connect(checkout_, &QPushButton::clicked, this, [this] { spawn(proceedToCheckout(), QStringLiteral("checkout")); });
  column->addWidget(checkout_);
  auto* hint = ui::plainLabel(QStringLiteral("Press F2 for quick checkout"),
                              QStringLiteral("color: #9CA3AF; font-size: 11px; border: none;"), panel);
  hint->setObjectName(QStringLiteral("checkoutHint"));
  // F2 anywhere on the point of sale does what the checkout button does, when it may.
  auto* quickCheckout = new QShortcut(QKeySequence(Qt::Key_F2), this);
  quickCheckout->setContext(Qt::WidgetWithChildrenShortcut);
  connect(quickCheckout, &QShortcut::activated, this, [this] {
    if (checkout_->isEnabled() && checkout_->isVisible()) checkout_->click();
  });
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  return panel;
}

// ---------------------------------------------------------------------------------------------

Json TilloraScreen::filteredItems() const {
  Json out = Json::array();
  for (int i : filtered_) out.push_back(state_.data[size_t(i)]);
  return out;
}

void TilloraScreen::applyFilter() {
  filtered_ = filterItems(state_.data, selectedCategory_, searchText_);
  std::vector<CardRow> rows;
  rows.reserve(filtered_.size());
  for (int i : filtered_) {
    const Json& item = state_.data[size_t(i)];
    CardRow r;
    r.source = i;
    r.id = json_read::readId(item, "id");
    r.name = json_read::member(item, "name").is_null() ? QStringLiteral("Unknown") : json_read::textOf(item, "name");
    r.category = categoryOf(item);
    r.stock = stockOf(item);
    r.rate = rateOf(item);
    QStringList parts{r.name, QStringLiteral("%1 left").arg(r.stock)};
    if (!r.category.isEmpty()) parts << r.category;
    parts << money(r.rate) + QStringLiteral("/day");
    r.description = parts.join(QStringLiteral(", "));
    rows.push_back(std::move(r));
  }
  model_->setRows(std::move(rows));
  refreshCards();
}

void TilloraScreen::setSearchText(const QString& text) {
  searchText_ = text;
  applyFilter();
  redraw();
}

void TilloraScreen::setCategory(const QString& category) {
  selectedCategory_ = category.isEmpty() ? QStringLiteral("All") : category;
  applyFilter();
  redraw();
}

void TilloraScreen::redraw() {
  if (state_.loading) {
    stack_->setCurrentIndex(0);
    return;
  }
  if (state_.error && state_.data.empty()) {
    error_->setText(*state_.error);
    stack_->setCurrentIndex(1);
    return;
  }
  stack_->setCurrentIndex(2);

  // The dropdown's entries come from all items, so they never shrink with the filter.
  const QStringList entries = categories(state_.data);
  if (entries != shownCategories_) {
    shownCategories_ = entries;
    category_->clear();
    for (const QString& c : entries) {
      category_->addItem(c == QLatin1String("All") ? QStringLiteral("All Categories") : c, c);
    }
  }
  const int at = category_->findData(selectedCategory_);
  category_->setCurrentIndex(at >= 0 ? at : 0);
  if (search_->text() != searchText_) {
    search_->blockSignals(true);
    search_->setText(searchText_);
    search_->blockSignals(false);
  }
  count_->setText(QStringLiteral("%1 items").arg(filtered_.size()));
  clearFilter_->setVisible(!searchText_.isEmpty() || selectedCategory_ != QLatin1String("All"));
  gridArea_->setCurrentWidget(filtered_.empty() ? emptyGrid_ : static_cast<QWidget*>(grid_));
  redrawCart();
}

void TilloraScreen::redrawCart() {
  QHash<long long, long long> quantities;
  for (const CartLine& l : cart_) quantities.insert(l.id, l.qty);
  model_->setQuantities(quantities);
  refreshCards();

  // The lines, one small widget each (the cart holds a handful of lines).
  while (cartLinesLayout_->count() > 1) {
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
    line->setStyleSheet(QStringLiteral("#cartLine { background: #F9FAFB; border-radius: 10px; }"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    const Json& nameValue = json_read::member(l.item, "name");
    const QString name = nameValue.is_null() ? QStringLiteral("Unknown") : json_read::textForm(nameValue);
    auto* nameLabel =
        ui::plainLabel(name, QStringLiteral("color: #111827; font-size: 13px; font-weight: 600;"), line);
    nameLabel->setObjectName(QStringLiteral("cartLineName"));
    nameLabel->setMinimumWidth(10);
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(nameLabel);
    auto* detail = ui::plainLabel(QStringLiteral("%1 \u00D7 %2").arg(l.qty).arg(money(l.rate)),
                                  QStringLiteral("color: #6B7280; font-size: 12px;"), line);
    detail->setObjectName(QStringLiteral("cartLineDetail"));
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    auto* amount = ui::plainLabel(money(l.rate * double(l.qty)),
                                  QStringLiteral("color: #059669; font-size: 14px; font-weight: 700;"), line);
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
    remove->setStyleSheet(QStringLiteral("QToolButton { background: #FEE2E2; border: none; border-radius: 6px; }"
                                         "QToolButton:hover { background: #FECACA; }"));
    const long long id = l.id;
    connect(remove, &QToolButton::clicked, this, [this, id] { removeLine(id); });
    row->addWidget(remove);
    cartLinesLayout_->insertWidget(at++, line);
    line->show();
  }
  const bool hasLines = !cart_.empty();
  cartScroll_->setVisible(hasLines);
  cartEmpty_->setVisible(!hasLines);
  cartClear_->setVisible(hasLines);
  cartCount_->setText(QString::number(cart_.size()));
  const double total = subtotal();
  subtotal_->setText(money(total));
  grandTotal_->setText(money(total));
  checkout_->setEnabled(hasLines);
}

void TilloraScreen::refreshCards() {
  if (cardActions_) cardActions_->refresh();
}

const Json* TilloraScreen::itemAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  const CardRow* r = model_->rowAt(index.row());
  if (!r || !state_.data.is_array() || r->source >= int(state_.data.size())) return nullptr;
  return &state_.data[size_t(r->source)];
}

void TilloraScreen::placeCardButtons(const QModelIndex& index, const QRect& rect) {
  const CardRow* r = index.isValid() ? model_->rowAt(index.row()) : nullptr;
  if (!r) {
    minus_->hide();
    plus_->hide();
    return;
  }
  const long long qty = model_->quantity(*r);
  minus_->setGeometry(CardGeometry::buttonCell(rect, 0));
  plus_->setGeometry(CardGeometry::buttonCell(rect, 2));
  minus_->setEnabled(qty > 0);
  plus_->setEnabled(qty < r->stock);
  // A click on a disabled button is a tap on the card beneath it.
  minus_->setAttribute(Qt::WA_TransparentForMouseEvents, !minus_->isEnabled());
  plus_->setAttribute(Qt::WA_TransparentForMouseEvents, !plus_->isEnabled());
  minus_->setAccessibleName(QStringLiteral("Remove one ") + r->name);
  plus_->setAccessibleName(QStringLiteral("Add one ") + r->name);
  minus_->show();
  plus_->show();
  minus_->raise();
  plus_->raise();
  minus_->update();
  plus_->update();
}

// ---------------------------------------------------------------------------------------------
// The cart.

long long TilloraScreen::quantityInCart(long long itemId) const {
  for (const CartLine& l : cart_) {
    if (l.id == itemId) return l.qty;
  }
  return 0;
}

double TilloraScreen::subtotal() const {
  double sum = 0;
  for (const CartLine& l : cart_) {
    if (l.qty > 0) sum += l.rate * double(l.qty);
  }
  return sum;
}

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

void TilloraScreen::tapCard(const Json& item) {
  const long long stock = stockOf(item);
  if (stock < 1) return;
  if (quantityInCart(json_read::readId(item, "id").value_or(0)) >= stock) return;
  addToCart(item);
}

void TilloraScreen::decrementQty(long long itemId) {
  for (auto it = cart_.begin(); it != cart_.end(); ++it) {
    if (it->id != itemId) continue;
    if (it->qty < 2) cart_.erase(it);
    else --it->qty;
    redrawCart();
    return;
  }
}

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

QCoro::Task<> TilloraScreen::proceedToCheckout() {
  QPointer<TilloraScreen> self(this);
  Json lines = posItems();
  if (lines.empty()) co_return;
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  screens::AddRentalScreenArgs args;
  args.posItems = std::move(lines);
  QWidget* form = rentalFormFactory() ? rentalFormFactory()(args) : screens::addRentalScreen(args);
  auto pushing = nav->pushPage(form);
  co_await pushing;
  // Whatever the form answers (saved, cancelled, left with the back arrow), the cart empties.
  if (self) clearCart();
}

// ---------------------------------------------------------------------------------------------

QCoro::Task<> TilloraScreen::loadItems() {
  QPointer<TilloraScreen> self(this);
  state_.beginLoading();
  try {
    auto reading = ItemsRepository::getAll();
    Json first = co_await reading;
    if (self && !first.empty()) {
      state_.data = std::move(first);
      applyFilter();
      state_.loading = false;
      redraw();
    }
  } catch (const std::exception&) {
    // Read again after the sync pass, or kept as it is offline.
  }
  if (SyncManager::instance().isOnline() && AuthService::hasToken()) {
    auto syncing = SyncManager::instance().syncNow();
    co_await syncing;
    if (!self) co_return;
    try {
      auto reading = ItemsRepository::getAll();
      Json second = co_await reading;
      if (!self) co_return;
      state_.data = std::move(second);
      applyFilter();
      state_.loading = false;
      redraw();
    } catch (const std::exception& e) {
      if (self) state_.failLoadingIfEmpty(e);
    }
  } else if (self) {
    state_.loading = false;
    redraw();
  }
  if (self) Q_EMIT loadFinished();
}

bool TilloraScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* e = static_cast<QKeyEvent*>(event);
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) &&
        e->modifiers() == Qt::NoModifier) {
      if (const Json* item = itemAt(grid_->currentIndex())) tapCard(*item);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TilloraScreen::checkout() {
  if (checkout_ && checkout_->isVisible() && checkout_->isEnabled()) checkout_->click();
}
