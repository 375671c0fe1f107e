#include "screens/inventory/stock_transfers_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/floating_room.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/symbols.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

namespace {

QLabel* transferText(const char* name, const QString& text, const QString& style, QWidget* parent) {
  auto* l = ui::plainLabel(text, style + QStringLiteral(" border: none;"), parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

QString nameOrMark(const Json& record, const char* key, const QString& fallback) {
  const Json& ref = json_read::member(record, key);
  const Json& name = json_read::member(ref, "name");
  return name.is_null() ? fallback : json_read::textForm(name);
}

std::optional<long long> transferChoice(const QComboBox* box) {
  const QVariant v = box->currentData();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toLongLong();
}

}  // namespace

StockTransfersScreen::StockTransfersScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StockTransfersScreen"));
  build();
  redraw();
  spawn(load(), QStringLiteral("stock transfers load"));
}

void StockTransfersScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("StockTransfersScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("Stock Transfers"), false, this);
  column->addWidget(bar);
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("transfersLoading"));
  body_->addWidget(loading);
  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px;"), body_);
  errorText_->setObjectName(QStringLiteral("transfersError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  body_->addWidget(errorText_);
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("transfersList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listHost_ = new QWidget();
  listHost_->setObjectName(QStringLiteral("transfersHost"));
  listHost_->setStyleSheet(QStringLiteral("#transfersHost { background: #F4F6FA; }"));
  listColumn_ = new QVBoxLayout(listHost_);
  listColumn_->setContentsMargins(16, 16, 16, 80);
  scroll->setWidget(listHost_);
  new ui::PullToRefresh(scroll, [this]() -> QCoro::Task<> { return load(); });
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  newButton_ = inventory_ui::floatingButton(QStringLiteral("New Transfer"), QStringLiteral("add"), QStringLiteral("@primary"), this);
  newButton_->setObjectName(QStringLiteral("newTransferButton"));
  connect(newButton_, &QPushButton::clicked, this, [this] { spawn(openForm(), QStringLiteral("transfer form")); });
  ui::floating::keepListClear(scroll, newButton_);
}

void StockTransfersScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  inventory_ui::placeFloating(newButton_, this);
}

long long StockTransfersScreen::totalQty() const {
  long long total = 0;
  for (const Json& t : transfers_) total += inventory_logic::transferQuantity(t);
  return total;
}

void StockTransfersScreen::redraw() {
  if (loading_) {
    body_->setCurrentIndex(0);
    return;
  }
  if (error_) {
    errorText_->setText(*error_);
    body_->setCurrentWidget(errorText_);
    return;
  }
  if (listContent_) {
    // Out of the page at once; deleted once the events that may still reach it are done.
    listContent_->hide();
    listContent_->setParent(nullptr);
    listContent_->deleteLater();
  }
  listContent_ = new QWidget(listHost_);
  auto* column = new QVBoxLayout(listContent_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* summary = new QWidget(listContent_);
  summary->setObjectName(QStringLiteral("transfersSummaryBar"));
  summary->setAttribute(Qt::WA_StyledBackground);
  summary->setStyleSheet(QStringLiteral("#transfersSummaryBar { background: rgba(59,130,246,26); border: 1px solid rgba(59,130,246,51);"
                                        " border-radius: 12px; }"));
  auto* row = new QHBoxLayout(summary);
  row->setContentsMargins(14, 12, 14, 12);
  auto* glyph = new QLabel(summary);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("sync_alt"), QColor::fromRgba(0xFF3B82F6), 20));
  row->addWidget(glyph);
  row->addWidget(transferText("transfersSummaryLabel", QStringLiteral("Total Transfers:"),
                              QStringLiteral("color: #1E3A8A; font-size: 14px; font-weight: 600;"), summary), 1);
  row->addWidget(transferText("transfersSummary", (QStringLiteral("%1  ") + symbols::kBullet + QStringLiteral("  %2 qty")).arg(transfers_.size()).arg(totalQty()),
                              QStringLiteral("color: #1E3A8A; font-size: 14px; font-weight: 700;"), summary));
  column->addWidget(summary);
  if (transfers_.empty()) {
    auto* empty = new QWidget(listContent_);
    empty->setObjectName(QStringLiteral("transfersEmpty"));
    auto* col = new QVBoxLayout(empty);
    col->setContentsMargins(0, 60, 0, 0);
    col->setSpacing(8);
    auto* big = new QLabel(empty);
    big->setPixmap(ui::iconPixmap(QStringLiteral("local_shipping"), QColor(0xD1, 0xD5, 0xDB), 48));
    big->setAlignment(Qt::AlignCenter);
    col->addWidget(big);
    auto* title = ui::plainLabel(QStringLiteral("No stock transfers yet"), QStringLiteral("color: #374151; font-size: 16px; font-weight: 700;"), empty);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* hint = ui::plainLabel(QStringLiteral("Tap \"New Transfer\" to move stock between locations"),
                                QStringLiteral("color: #9CA3AF; font-size: 13px;"), empty);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint);
    column->addWidget(empty);
  } else {
    for (const Json& t : transfers_) column->addWidget(transferCard(t));
  }
  column->addStretch();
  listColumn_->addWidget(listContent_);
  body_->setCurrentIndex(2);
}

QWidget* StockTransfersScreen::transferCard(const Json& transfer) {
  auto* card = ui::whiteCard(QStringLiteral("transferCard"), 12, listContent_);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 8);
  column->setSpacing(8);
  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  auto* tile = new QLabel(card);
  tile->setFixedSize(42, 42);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(QStringLiteral("sync_alt"), QColor::fromRgba(0xFF3B82F6), 20));
  tile->setStyleSheet(QStringLiteral("background: rgba(59,130,246,31); border-radius: 10px; border: none;"));
  row->addWidget(tile, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(3);
  const QString itemName = nameOrMark(transfer, "item", QStringLiteral("Unknown item"));
  texts->addWidget(transferText("transferItem", itemName, QStringLiteral("color: #111827; font-size: 15px; font-weight: 700;"), card));
  auto* route = new QHBoxLayout();
  route->setSpacing(6);
  route->addWidget(transferText("transferFrom", nameOrMark(transfer, "from_location", symbols::kNone),
                                QStringLiteral("color: #374151; font-size: 13px;"), card));
  auto* arrow = new QLabel(card);
  arrow->setPixmap(ui::iconPixmap(QStringLiteral("arrow_forward"), QColor(0x9C, 0xA3, 0xAF), 14));
  route->addWidget(arrow);
  route->addWidget(transferText("transferTo", nameOrMark(transfer, "to_location", symbols::kNone),
                                QStringLiteral("color: #374151; font-size: 13px;"), card));
  route->addStretch();
  texts->addLayout(route);
  const QString day = inventory_logic::dayText(json_read::member(transfer, "transfer_date"));
  texts->addWidget(transferText("transferDate", day, QStringLiteral("color: #9CA3AF; font-size: 12px;"), card));
  row->addLayout(texts, 1);
  auto* qty = new QVBoxLayout();
  qty->setSpacing(0);
  auto* number = transferText("transferQuantity", QString::number(inventory_logic::transferQuantity(transfer)),
                              QStringLiteral("color: #3B82F6; font-size: 22px; font-weight: 800;"), card);
  number->setAlignment(Qt::AlignRight);
  qty->addWidget(number);
  auto* unit = transferText("transferUnit", QStringLiteral("qty"), QStringLiteral("color: #9CA3AF; font-size: 11px;"), card);
  unit->setAlignment(Qt::AlignRight);
  qty->addWidget(unit);
  row->addLayout(qty);
  column->addLayout(row);
  const QString note = json_read::textOf(transfer, "note");
  if (!note.isEmpty()) {
    auto* box = transferText("transferNote", note,
                             QStringLiteral("color: #4B5563; font-size: 12px; background: #F9FAFB; border-radius: 8px; padding: 8px;"), card);
    box->setWordWrap(true);
    column->addWidget(box);
  }
  auto* actions = new QHBoxLayout();
  actions->addStretch();
  auto* del = ui::tintedIconButton(QStringLiteral("delete_outline"), QColor::fromRgba(0xFFEF4444),
                                   [this, transfer] { spawn(deleteTransfer(transfer), QStringLiteral("transfer delete")); },
                                   QStringLiteral("Delete transfer of ") + itemName +
                                       (day.isEmpty() ? QString() : QStringLiteral(", ") + day));
  del->setObjectName(QStringLiteral("transferDelete"));
  actions->addWidget(del);
  column->addLayout(actions);
  return card;
}

QCoro::Task<> StockTransfersScreen::load() {
  QPointer<StockTransfersScreen> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  try {
    auto fetching = ApiService::fetchStockTransfers();
    Json list = co_await fetching;
    if (!self) co_return;
    transfers_ = list.is_array() ? std::move(list) : Json::array();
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

QCoro::Task<> StockTransfersScreen::openForm() {
  QPointer<StockTransfersScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  auto pushing = nav->pushPage(new StockTransferFormScreen());
  const QVariant result = co_await pushing;
  if (self && ui::isConfirmed(result)) spawn(load(), QStringLiteral("stock transfers load"));
}

QCoro::Task<> StockTransfersScreen::deleteTransfer(Json transfer) {
  QPointer<StockTransfersScreen> self(this);
  inventory_ui::ConfirmTexts texts;
  texts.name = QStringLiteral("deleteTransfer");
  texts.title = QStringLiteral("Delete Transfer?");
  texts.text = QStringLiteral("This cannot be undone.");
  auto asking = inventory_ui::askConfirm(this, texts);
  const bool yes = co_await asking;
  if (!yes || !self) co_return;
  try {
    const auto id = json_read::readId(transfer, "id");
    if (!id) throw AppError(QStringLiteral("Failed to delete stock transfer"));
    auto deleting = ApiService::deleteStockTransfer(*id);
    co_await deleting;
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Deleted"), 4000, QColor::fromRgba(0xFF10B981));
    spawn(load(), QStringLiteral("stock transfers load"));
  } catch (const std::exception& e) {
    if (self) showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000, QColor::fromRgba(0xFFF44336));
  }
}

// ---------------------------------------------------------------------------------------------

StockTransferFormScreen::StockTransferFormScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StockTransferFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("StockTransferFormScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("New Stock Transfer"), true, this);
  column->addWidget(bar);
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("transferFormLoading"));
  body_->addWidget(loading);

  // The lists could not be read: say so, with a way to try again.
  auto* failed = new QWidget(body_);
  failed->setObjectName(QStringLiteral("transferFormFailed"));
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->addStretch();
  failedText_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px;"), failed);
  failedText_->setObjectName(QStringLiteral("transferFormFailedText"));
  failedText_->setAlignment(Qt::AlignCenter);
  failedText_->setWordWrap(true);
  failedColumn->addWidget(failedText_);
  auto* retry = ui::makeButton(QStringLiteral("Retry"), ui::ButtonVariant::Outlined, failed);
  retry->setObjectName(QStringLiteral("transferFormRetry"));
  connect(retry, &QPushButton::clicked, this, [this] { spawn(loadRefs(), QStringLiteral("transfer refs")); });
  failedColumn->addWidget(retry, 0, Qt::AlignCenter);
  failedColumn->addStretch();
  body_->addWidget(failed);

  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("transferFormFields"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("transferFormContent"));
  content->setStyleSheet(QStringLiteral("#transferFormContent { background: #F4F6FA; }"));
  auto* fields = new QVBoxLayout(content);
  fields->setContentsMargins(16, 16, 16, 16);
  fields->setSpacing(12);
  const auto combo = [](const char* name, const QString& label) {
    auto* c = new QComboBox();
    c->setObjectName(QString::fromLatin1(name));
    c->setAccessibleName(label);
    c->setPlaceholderText(label);
    c->setMinimumHeight(42);
    return c;
  };
  item_ = combo("transferItemField", QStringLiteral("Item"));
  from_ = combo("transferFromField", QStringLiteral("From Location"));
  to_ = combo("transferToField", QStringLiteral("To Location"));
  quantity_ = new QLineEdit(QStringLiteral("1"));
  quantity_->setObjectName(QStringLiteral("transferQuantityField"));
  quantity_->setAccessibleName(QStringLiteral("Quantity"));
  quantity_->setPlaceholderText(QStringLiteral("Quantity"));
  quantity_->setMinimumHeight(46);
  date_ = new inventory_ui::DateBox();
  date_->setObjectName(QStringLiteral("transferDateBox"));
  connect(date_, &QAbstractButton::clicked, this, [this] { spawn(inventory_ui::pickDateInto(date_), QStringLiteral("transfer date")); });
  auto* pair = new QWidget();
  auto* pairRow = new QHBoxLayout(pair);
  pairRow->setContentsMargins(0, 0, 0, 0);
  pairRow->setSpacing(10);
  pairRow->setAlignment(Qt::AlignBottom);
  pairRow->addWidget(ui::labelledField(QStringLiteral("Quantity"), quantity_), 1);
  pairRow->addWidget(date_, 1, Qt::AlignBottom);
  note_ = new QPlainTextEdit();
  note_->setObjectName(QStringLiteral("transferNoteField"));
  note_->setAccessibleName(QStringLiteral("Note"));
  note_->setPlaceholderText(QStringLiteral("Optional note"));
  note_->setTabChangesFocus(true);
  note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 3 + 26);
  note_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Each field under its own label (a placeholder shows only while a field is empty).
  fields->addWidget(ui::formSectionCard(QStringLiteral("Item"), {ui::labelledField(QStringLiteral("Item"), item_)}));
  auto* route = new QWidget();
  auto* routeColumn = new QVBoxLayout(route);
  routeColumn->setContentsMargins(0, 0, 0, 0);
  routeColumn->setSpacing(10);
  routeColumn->addWidget(ui::labelledField(QStringLiteral("From Location"), from_));
  routeColumn->addWidget(ui::labelledField(QStringLiteral("To Location"), to_));
  routeColumn->addWidget(pair);
  fields->addWidget(ui::formSectionCard(QStringLiteral("From ") + symbols::kArrow + QStringLiteral(" To"), {route}));
  fields->addWidget(ui::formSectionCard(QStringLiteral("Note"), {note_}));
  save_ = ui::makeButton(QStringLiteral("Save Transfer"), ui::ButtonVariant::Raised, content);
  save_->setObjectName(QStringLiteral("transferSave"));
  save_->setFixedHeight(50);
  ui::setThemedStyleSheet(save_, QStringLiteral("QPushButton { background: @primary; color: white; border-radius: 10px; font-weight: 600; }"
                                      "QPushButton:disabled { background: @primaryLight; }"));
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("transfer save")); });
  ui::setFormKeys(this, save_);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  fields->addWidget(save_);
  fields->addStretch();
  scroll->setWidget(content);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  updateBusy();
  spawn(loadRefs(), QStringLiteral("transfer refs"));
}

QCoro::Task<> StockTransferFormScreen::loadRefs() {
  QPointer<StockTransferFormScreen> self(this);
  loading_ = true;
  failed_ = false;
  body_->setCurrentIndex(0);
  std::optional<QString> failure;
  try {
    auto items = ApiService::fetchItems();
    auto locations = ApiService::fetchLocations();
    // Both requests run together; the form waits for both.
    Json itemList = co_await items;
    Json locationList = co_await locations;
    if (!self) co_return;
    items_ = itemList.is_array() ? std::move(itemList) : Json::array();
    locations_ = locationList.is_array() ? std::move(locationList) : Json::array();
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  loading_ = false;
  if (failure) {
    failed_ = true;
    failedText_->setText(QStringLiteral("Could not load the items and locations.\n") + *failure);
    body_->setCurrentIndex(1);
  } else {
    fillChoices();
    body_->setCurrentIndex(2);
  }
  Q_EMIT refsLoaded();
}

void StockTransferFormScreen::fillChoices() {
  item_->clear();
  from_->clear();
  to_->clear();
  for (const Json& item : items_) {
    const auto id = json_read::readId(item, "id");
    if (id) item_->addItem(json_read::textOf(item, "name"), QVariant::fromValue<qlonglong>(*id));
  }
  for (const Json& location : locations_) {
    const auto id = json_read::readId(location, "id");
    if (!id) continue;
    const QString name = json_read::textOf(location, "name");
    from_->addItem(QStringLiteral("From: ") + name, QVariant::fromValue<qlonglong>(*id));
    to_->addItem(QStringLiteral("To: ") + name, QVariant::fromValue<qlonglong>(*id));
  }
  item_->setCurrentIndex(item_->count() > 0 ? 0 : -1);
  from_->setCurrentIndex(from_->count() > 0 ? 0 : -1);
  to_->setCurrentIndex(to_->count() > 1 ? 1 : -1);
}

void StockTransferFormScreen::updateBusy() {
  save_->setEnabled(!saving_);
  save_->setText(saving_ ? QString() : QStringLiteral("Save Transfer"));
  save_->setAccessibleName(QStringLiteral("Save Transfer"));
  spinner_->move((save_->width() - 20) / 2, (50 - 20) / 2);
  spinner_->setVisible(saving_);
}

QCoro::Task<> StockTransferFormScreen::save() {
  QPointer<StockTransferFormScreen> self(this);
  if (saving_ || loading_ || failed_) co_return;
  const auto itemId = transferChoice(item_);
  const auto fromId = transferChoice(from_);
  const auto toId = transferChoice(to_);
  if (const auto problem = inventory_logic::transferProblem(itemId, fromId, toId, quantity_->text())) {
    showAppSnackBar(*problem, 4000, QColor::fromRgba(0xFFF44336));
    Q_EMIT saveFinished();
    co_return;
  }
  const long long quantity = typed_number::readCount(quantity_->text()).value;
  const QString note = note_->toPlainText().trimmed();
  saving_ = true;
  updateBusy();
  try {
    auto storing = ApiService::storeStockTransfer(*itemId, *fromId, *toId, quantity, formats::isoDate(date_->date()),
                                                  note.isEmpty() ? std::nullopt : std::optional<QString>(note));
    co_await storing;
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Transfer saved"), 4000, QColor::fromRgba(0xFF10B981));
    Q_EMIT saveFinished();
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    saving_ = false;
    updateBusy();
    showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000, QColor::fromRgba(0xFFF44336));
    Q_EMIT saveFinished();
  }
}
