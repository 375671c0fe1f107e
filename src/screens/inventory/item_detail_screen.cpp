#include "screens/inventory/item_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/item_form_screen.h"
#include "screens/screen_factory.h"
#include "services/api_service.h"
#include "ui/app_bar.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"

namespace {

QLabel* detailLabel(const QString& name, const QString& text, const QString& style, QWidget* parent) {
  auto* l = ui::plainLabel(text, style, parent);
  l->setObjectName(name);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

QString detailRgba(const QColor& c, int alpha) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel* detailBadge(const QString& name, const QString& text, const QColor& colour, QWidget* parent) {
  auto* l = detailLabel(name, text,
                        QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;"
                                       " font-size: 11px; font-weight: 700;")
                            .arg(colour.name(), detailRgba(colour, 38)),
                        parent);
  l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return l;
}

// The tappable tile of one rental: a flat button holding the tile's lines.
class RentalTileButton : public QPushButton {
public:
  explicit RentalTileButton(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("rentalTile"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton#rentalTile { background: #F9FAFB; border: 1px solid #F3F4F6;"
                                 " border-radius: 10px; text-align: left; }"
                                 "QPushButton#rentalTile:hover, QPushButton#rentalTile:focus { border-color: #C7D2FE; }"));
  }
  QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
  QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }
};

}  // namespace

ItemDetailScreen::ItemDetailScreen(long long id, QWidget* parent) : QWidget(parent), id_(id) {
  setObjectName(QStringLiteral("ItemDetailScreen"));
  build();
  redraw();
  spawn(load(), QStringLiteral("item detail load"));
}

void ItemDetailScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("ItemDetailScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new ui::AppBar(QStringLiteral("Item Details"), true, this);
  if (auto* title = bar_->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setObjectName(QStringLiteral("itemDetailTitle"));
  QAbstractButton* edit = bar_->addIconAction(QStringLiteral("edit"), QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("itemDetailEdit"));
  connect(edit, &QAbstractButton::clicked, this, [this] { spawn(openEdit(), QStringLiteral("item edit")); });
  column->addWidget(bar_);

  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("itemDetailLoading"));
  body_->addWidget(loading);
  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px; margin: 24px;"), body_);
  errorText_->setObjectName(QStringLiteral("itemDetailError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  body_->addWidget(errorText_);
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("itemDetailContent"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  contentHost_ = new QWidget();
  contentHost_->setObjectName(QStringLiteral("itemDetailHost"));
  contentHost_->setStyleSheet(QStringLiteral("#itemDetailHost { background: #F4F6FA; }"));
  contentColumn_ = new QVBoxLayout(contentHost_);
  contentColumn_->setContentsMargins(12, 12, 12, 12);
  scroll->setWidget(contentHost_);
  new ui::PullToRefresh(scroll, [this]() -> QCoro::Task<> { return load(); });
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
}

void ItemDetailScreen::redraw() {
  if (item_.is_object()) {
    const Json& name = json_read::member(item_, "name");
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
  if (content_) {
    // Out of the page at once; deleted once the events that may still reach it are done.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  content_ = new QWidget(contentHost_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(buildItemCard());

  const auto section = [&](const QString& titleName, const QString& title, const QString& icon, const QColor& colour,
                           const Json& entries, const QString& emptyName, const QString& emptyText, bool rentals) {
    auto* card = ui::whiteCard(titleName + QStringLiteral("Card"), 12, content_);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->setSpacing(8);
    auto* glyph = new QLabel(card);
    glyph->setPixmap(ui::iconPixmap(icon, colour, 18));
    head->addWidget(glyph);
    head->addWidget(detailLabel(titleName, QStringLiteral("%1 (%2)").arg(title).arg(entries.size()),
                                QStringLiteral("color: %1; font-size: 13px; font-weight: 700; letter-spacing: 1px;").arg(colour.name()),
                                card),
                    1);
    col->addLayout(head);
    if (entries.empty()) {
      col->addWidget(detailLabel(emptyName, emptyText, QStringLiteral("color: #9CA3AF; font-size: 13px;"), card));
    } else {
      for (const Json& entry : entries) col->addWidget(rentals ? buildRentalTile(entry) : buildPurchaseTile(entry));
    }
    column->addWidget(card);
  };
  section(QStringLiteral("rentalsTitle"), QStringLiteral("RENTALS"), QStringLiteral("assignment_return"),
          QColor::fromRgba(0xFFF59E0B), rentals_, QStringLiteral("noRentals"), QStringLiteral("No rentals yet"), true);
  section(QStringLiteral("purchasesTitle"), QStringLiteral("PURCHASES"), QStringLiteral("shopping_cart"),
          QColor::fromRgba(0xFF10B981), purchases_, QStringLiteral("noPurchases"), QStringLiteral("No purchase records"), false);
  column->addStretch();
  contentColumn_->addWidget(content_);
  body_->setCurrentIndex(2);
}

QWidget* ItemDetailScreen::buildItemCard() {
  using namespace inventory_logic;
  auto* card = ui::whiteCard(QStringLiteral("itemCard"), 12, content_);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  auto* row = new QHBoxLayout();
  row->setSpacing(14);
  const QColor green = QColor::fromRgba(0xFF10B981);
  auto* tile = new QLabel(card);
  tile->setFixedSize(52, 52);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(QStringLiteral("package"), green, 28));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(detailRgba(green, 31)));
  row->addWidget(tile, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  texts->addWidget(detailLabel(QStringLiteral("itemCardName"), json_read::textOf(item_, "name", QStringLiteral("-")),
                               QStringLiteral("color: #111827; font-size: 17px; font-weight: 700;"), card));
  const Json& rate = json_read::member(item_, "rate_amount").is_null() ? json_read::member(item_, "daily_rate")
                                                                       : json_read::member(item_, "rate_amount");
  texts->addWidget(detailLabel(QStringLiteral("itemCardRate"),
                               QStringLiteral("Rate: ") + rupees(rate) + QStringLiteral(" · Qty: ") +
                                   QString::number(readQuantity(item_, "quantity")),
                               QStringLiteral("color: #374151; font-size: 13px;"), card));
  texts->addWidget(detailLabel(QStringLiteral("itemCardCost"), QStringLiteral("Cost: ") + rupees(json_read::member(item_, "purchase_price")),
                               QStringLiteral("color: #374151; font-size: 13px;"), card));
  row->addLayout(texts, 1);
  const QString status = json_read::textOf(item_, "status", QStringLiteral("available"));
  row->addWidget(detailBadge(QStringLiteral("itemCardStatus"), status.toUpper(),
                             status == QLatin1String("available") ? green : QColor::fromRgba(0xFFF59E0B), card),
                 0, Qt::AlignTop);
  column->addLayout(row);
  const QString description = json_read::textOf(item_, "description");
  if (!description.isEmpty()) {
    auto* d = detailLabel(QStringLiteral("itemCardDescription"), description, QStringLiteral("color: #6B7280; font-size: 13px;"), card);
    d->setWordWrap(true);
    column->addWidget(d);
  }
  return card;
}

QWidget* ItemDetailScreen::buildRentalTile(const Json& entry) {
  using namespace inventory_logic;
  auto* tile = new RentalTileButton(content_);
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(4);
  const RentalBadge badge = rentalBadge(entry);
  const QString number = json_read::textOf(entry, "rental_number");
  auto* first = new QHBoxLayout();
  first->setSpacing(8);
  first->addWidget(detailBadge(QStringLiteral("rentalBadge"), badge.text, badge.colour, tile));
  first->addWidget(detailLabel(QStringLiteral("rentalNumber"), number, QStringLiteral("color: #111827; font-size: 13px; font-weight: 600;"), tile), 1);
  const QString total = rupees(json_read::member(entry, "total"));
  first->addWidget(detailLabel(QStringLiteral("rentalTotal"), total, QStringLiteral("color: #111827; font-size: 13px; font-weight: 700;"), tile));
  column->addLayout(first);
  const QString customer = json_read::textOf(entry, "customer_name", QStringLiteral("Walk-in"));
  column->addWidget(detailLabel(QStringLiteral("rentalCustomer"), customer, QStringLiteral("color: #374151; font-size: 13px;"), tile));
  auto* third = new QHBoxLayout();
  third->setSpacing(6);
  const QString line = json_read::textOf(entry, "quantity", QStringLiteral("-")) + QStringLiteral("x · ") +
                       json_read::textOf(entry, "days", QStringLiteral("-")) + QStringLiteral(" days · ") +
                       dateText(json_read::member(entry, "start_datetime"), QStringLiteral("-"));
  third->addWidget(detailLabel(QStringLiteral("rentalLine"), line, QStringLiteral("color: #6B7280; font-size: 12px;"), tile));
  const Json& returned = json_read::member(entry, "return_datetime");
  QString returnText;
  if (badge.text != QLatin1String("OPEN") && !returned.is_null()) {
    returnText = QStringLiteral("→ ") + dateText(returned, QStringLiteral("-"));
    third->addWidget(detailLabel(QStringLiteral("rentalReturn"), returnText, QStringLiteral("color: #10B981; font-size: 12px;"), tile));
  }
  third->addStretch();
  column->addLayout(third);
  tile->setAccessibleName(QStringList{badge.text, number, total, customer, line, returnText}.join(QLatin1Char(' ')).trimmed());
  const std::optional<long long> rentalId = json_read::readId(entry, "rental_id");
  connect(tile, &QPushButton::clicked, this, [this, rentalId] {
    if (rentalId) spawn(openRental(*rentalId), QStringLiteral("open rental"));
  });
  return tile;
}

QWidget* ItemDetailScreen::buildPurchaseTile(const Json& entry) {
  using namespace inventory_logic;
  auto* tile = new QWidget(content_);
  tile->setObjectName(QStringLiteral("purchaseTile"));
  tile->setAttribute(Qt::WA_StyledBackground);
  tile->setStyleSheet(QStringLiteral("#purchaseTile { background: #F9FAFB; border: 1px solid #F3F4F6; border-radius: 10px; }"));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(4);
  auto* first = new QHBoxLayout();
  first->addWidget(detailLabel(QStringLiteral("purchaseNumber"), json_read::textOf(entry, "purchase_number"),
                               QStringLiteral("color: #111827; font-size: 13px; font-weight: 600;"), tile), 1);
  first->addWidget(detailLabel(QStringLiteral("purchaseTotal"), rupees(json_read::member(entry, "total_amount")),
                               QStringLiteral("color: #111827; font-size: 13px; font-weight: 700;"), tile));
  column->addLayout(first);
  column->addWidget(detailLabel(QStringLiteral("purchaseLine"),
                                QStringLiteral("+") + json_read::textOf(entry, "quantity", QStringLiteral("-")) + QStringLiteral(" qty · ") +
                                    rupees(json_read::member(entry, "unit_price")) + QStringLiteral("/unit"),
                                QStringLiteral("color: #374151; font-size: 12px;"), tile));
  column->addWidget(detailLabel(QStringLiteral("purchaseDate"), dateText(json_read::member(entry, "purchase_date"), QStringLiteral("-")),
                                QStringLiteral("color: #6B7280; font-size: 12px;"), tile));
  return tile;
}

QCoro::Task<> ItemDetailScreen::load() {
  QPointer<ItemDetailScreen> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  try {
    auto fetching = ApiService::fetchItemTransactions(id_);
    const Json reply = co_await fetching;
    if (!self) co_return;
    const Json& item = json_read::member(reply, "item");
    item_ = item.is_object() ? item : Json::object();
    const Json& rentals = json_read::member(reply, "rentals");
    rentals_ = rentals.is_array() ? rentals : Json::array();
    const Json& purchases = json_read::member(reply, "purchases");
    purchases_ = purchases.is_array() ? purchases : Json::array();
    loading_ = false;
    redraw();
  } catch (const std::exception& e) {
    if (!self) co_return;
    loading_ = false;
    error_ = userText(e);
    redraw();
  }
  if (self) Q_EMIT loadFinished();
}

QCoro::Task<> ItemDetailScreen::openRental(long long rentalId) {
  QPointer<ItemDetailScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  screens::RentalDetailScreenArgs args;
  args.rentalId = rentalId;
  auto pushing = nav->pushPage(screens::rentalDetailScreen(args));
  co_await pushing;
  if (!self) co_return;
  spawn(load(), QStringLiteral("item detail load"));
}

QCoro::Task<> ItemDetailScreen::openEdit() {
  QPointer<ItemDetailScreen> self(this);
  if (!item_.is_object()) co_return;
  Json item = item_;
  if (!item.contains("id")) item["id"] = id_;
  auto showing = showItemFormSheet(this, std::move(item));
  const bool saved = co_await showing;
  if (!self || !saved) co_return;
  spawn(load(), QStringLiteral("item detail load"));
}
