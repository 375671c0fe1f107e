#include "screens/inventory/maintenance_logs_screen.h"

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

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/floating_room.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

namespace {

const QColor kMaintenanceAmber = QColor::fromRgba(0xFFF59E0B);

QLabel* logText(const char* name, const QString& text, const QString& style, QWidget* parent) {
  auto* l = ui::plainLabel(text, style + QStringLiteral(" border: none;"), parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

}  // namespace

MaintenanceLogsScreen::MaintenanceLogsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MaintenanceLogsScreen"));
  build();
  redraw();
  spawn(load(), QStringLiteral("maintenance logs load"));
}

void MaintenanceLogsScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("MaintenanceLogsScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("Maintenance Logs"), false, this));
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("maintenanceLoading"));
  body_->addWidget(loading);
  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px;"), body_);
  errorText_->setObjectName(QStringLiteral("maintenanceError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  body_->addWidget(errorText_);
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("maintenanceList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listHost_ = new QWidget();
  listHost_->setObjectName(QStringLiteral("maintenanceHost"));
  listHost_->setStyleSheet(QStringLiteral("#maintenanceHost { background: #F4F6FA; }"));
  listColumn_ = new QVBoxLayout(listHost_);
  listColumn_->setContentsMargins(16, 16, 16, 80);
  scroll->setWidget(listHost_);
  new ui::PullToRefresh(scroll, [this]() -> QCoro::Task<> { return load(); });
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  newButton_ = inventory_ui::floatingButton(QStringLiteral("New Log"), QStringLiteral("add"), QStringLiteral("@primary"), this);
  newButton_->setObjectName(QStringLiteral("newLogButton"));
  connect(newButton_, &QPushButton::clicked, this, [this] { spawn(openForm(std::nullopt), QStringLiteral("log form")); });
  ui::floating::keepListClear(scroll, newButton_);
}

void MaintenanceLogsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  inventory_ui::placeFloating(newButton_, this);
}

double MaintenanceLogsScreen::totalCost() const {
  double total = 0;
  for (const Json& log : logs_) total += json_read::readAmount(log, "cost");
  return total;
}

void MaintenanceLogsScreen::redraw() {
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
  auto* banner = new QWidget(listContent_);
  banner->setObjectName(QStringLiteral("maintenanceBanner"));
  banner->setAttribute(Qt::WA_StyledBackground);
  banner->setStyleSheet(QStringLiteral("#maintenanceBanner { background: rgba(245,158,11,26); border: 1px solid rgba(245,158,11,51);"
                                       " border-radius: 12px; }"));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(14, 12, 14, 12);
  auto* glyph = new QLabel(banner);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("build"), kMaintenanceAmber, 20));
  row->addWidget(glyph);
  row->addWidget(logText("maintenanceTotalLabel", QStringLiteral("Total Maintenance Cost"),
                         QStringLiteral("color: #B45309; font-size: 14px; font-weight: 600;"), banner), 1);
  row->addWidget(logText("maintenanceTotal", inventory_logic::rupees(totalCost()),
                         QStringLiteral("color: #111827; font-size: 16px; font-weight: 700;"), banner));
  column->addWidget(banner);
  if (logs_.empty()) {
    auto* empty = new QWidget(listContent_);
    empty->setObjectName(QStringLiteral("maintenanceEmpty"));
    auto* col = new QVBoxLayout(empty);
    col->setContentsMargins(0, 60, 0, 0);
    col->setSpacing(8);
    auto* big = new QLabel(empty);
    big->setPixmap(ui::iconPixmap(QStringLiteral("construction"), QColor(0xD1, 0xD5, 0xDB), 48));
    big->setAlignment(Qt::AlignCenter);
    col->addWidget(big);
    auto* title = ui::plainLabel(QStringLiteral("No maintenance logs yet"), QStringLiteral("color: #6B7280; font-size: 16px; font-weight: 700;"), empty);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* hint = ui::plainLabel(QStringLiteral("Tap \"New Log\" to record one"), QStringLiteral("color: #9CA3AF; font-size: 13px;"), empty);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint);
    column->addWidget(empty);
  } else {
    for (const Json& log : logs_) column->addWidget(logCard(log));
  }
  column->addStretch();
  listColumn_->addWidget(listContent_);
  body_->setCurrentIndex(2);
}

QWidget* MaintenanceLogsScreen::logCard(const Json& log) {
  auto* card = ui::whiteCard(QStringLiteral("maintenanceCard"), 12, listContent_);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 8);
  column->setSpacing(8);
  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  auto* tile = new QLabel(card);
  tile->setFixedSize(42, 42);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(QStringLiteral("build"), kMaintenanceAmber, 20));
  tile->setStyleSheet(QStringLiteral("background: rgba(245,158,11,31); border-radius: 10px; border: none;"));
  row->addWidget(tile, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(3);
  const Json& itemName = json_read::member(json_read::member(log, "item"), "name");
  const QString shownItem = itemName.is_null() ? QStringLiteral("Unknown item") : json_read::textForm(itemName);
  const QString shownDay = inventory_logic::dayText(json_read::member(log, "maintenance_date"));
  texts->addWidget(logText("maintenanceItem", shownItem, QStringLiteral("color: #111827; font-size: 15px; font-weight: 700;"), card));
  texts->addWidget(logText("maintenanceDate", shownDay, QStringLiteral("color: #9CA3AF; font-size: 12px;"), card));
  // The buttons say which log they act on: the item and the day.
  const QString record = shownDay.isEmpty() ? shownItem : shownItem + QStringLiteral(", ") + shownDay;
  row->addLayout(texts, 1);
  row->addWidget(logText("maintenanceCost", inventory_logic::rupees(json_read::readAmount(log, "cost")),
                         QStringLiteral("color: #D97706; font-size: 16px; font-weight: 700;"), card),
                 0, Qt::AlignTop);
  column->addLayout(row);
  const QString notes = json_read::textOf(log, "notes");
  if (!notes.isEmpty()) {
    auto* box = logText("maintenanceNotes", notes,
                        QStringLiteral("color: #4B5563; font-size: 12px; background: #F9FAFB; border-radius: 8px; padding: 8px;"), card);
    box->setWordWrap(true);
    column->addWidget(box);
  }
  auto* actions = new QHBoxLayout();
  actions->addStretch();
  auto* edit = ui::tintedIconButton(QStringLiteral("edit"), QColor::fromRgba(0xFF3B82F6),
                                    [this, log] { spawn(openForm(log), QStringLiteral("log form")); }, QStringLiteral("Edit ") + record);
  edit->setObjectName(QStringLiteral("maintenanceEdit"));
  actions->addWidget(edit);
  auto* del = ui::tintedIconButton(QStringLiteral("delete_outline"), QColor::fromRgba(0xFFEF4444),
                                   [this, log] { spawn(deleteLog(log), QStringLiteral("log delete")); }, QStringLiteral("Delete ") + record);
  del->setObjectName(QStringLiteral("maintenanceDelete"));
  actions->addWidget(del);
  column->addLayout(actions);
  return card;
}

QCoro::Task<> MaintenanceLogsScreen::load() {
  QPointer<MaintenanceLogsScreen> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  try {
    auto fetching = ApiService::fetchMaintenanceLogs();
    Json list = co_await fetching;
    if (!self) co_return;
    logs_ = list.is_array() ? std::move(list) : Json::array();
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

QCoro::Task<> MaintenanceLogsScreen::openForm(std::optional<Json> existing) {
  QPointer<MaintenanceLogsScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  auto pushing = nav->pushPage(new MaintenanceLogFormScreen(std::move(existing)));
  const QVariant result = co_await pushing;
  if (self && ui::isConfirmed(result)) spawn(load(), QStringLiteral("maintenance logs load"));
}

QCoro::Task<> MaintenanceLogsScreen::deleteLog(Json log) {
  QPointer<MaintenanceLogsScreen> self(this);
  inventory_ui::ConfirmTexts texts;
  texts.name = QStringLiteral("deleteLog");
  texts.title = QStringLiteral("Delete Log?");
  texts.text = QStringLiteral("This cannot be undone.");
  auto asking = inventory_ui::askConfirm(this, texts);
  const bool yes = co_await asking;
  if (!yes || !self) co_return;
  try {
    const auto id = json_read::readId(log, "id");
    if (!id) throw AppError(QStringLiteral("Failed to delete maintenance log"));
    auto deleting = ApiService::deleteMaintenanceLog(*id);
    co_await deleting;
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Deleted"), 4000, QColor::fromRgba(0xFF10B981));
    spawn(load(), QStringLiteral("maintenance logs load"));
  } catch (const std::exception& e) {
    if (self) showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000, QColor::fromRgba(0xFFF44336));
  }
}

// ---------------------------------------------------------------------------------------------

MaintenanceLogFormScreen::MaintenanceLogFormScreen(std::optional<Json> existing, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("MaintenanceLogFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("MaintenanceLogFormScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new ui::AppBar(existing_ ? QStringLiteral("Edit Log") : QStringLiteral("New Log"), true, this);
  if (auto* title = bar_->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setObjectName(QStringLiteral("logFormTitle"));
  column->addWidget(bar_);
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("logFormLoading"));
  body_->addWidget(loading);
  auto* scroll = new QScrollArea(body_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("logFormContent"));
  content->setStyleSheet(QStringLiteral("#logFormContent { background: #F4F6FA; }"));
  auto* fields = new QVBoxLayout(content);
  fields->setContentsMargins(16, 16, 16, 16);
  fields->setSpacing(12);
  item_ = new QComboBox();
  item_->setObjectName(QStringLiteral("logItemField"));
  item_->setAccessibleName(QStringLiteral("Item"));
  item_->setPlaceholderText(QStringLiteral("Item"));
  item_->setMinimumHeight(42);
  connect(item_, &QComboBox::activated, this, [this](int index) {
    const QVariant v = item_->itemData(index);
    if (v.isValid()) chosenItem_ = v.toLongLong();
  });
  date_ = new inventory_ui::DateBox();
  date_->setObjectName(QStringLiteral("logDateBox"));
  connect(date_, &QAbstractButton::clicked, this, [this] { spawn(inventory_ui::pickDateInto(date_), QStringLiteral("log date")); });
  cost_ = new QLineEdit(QStringLiteral("0"));
  cost_->setObjectName(QStringLiteral("logCostField"));
  cost_->setAccessibleName(QStringLiteral("Cost"));
  cost_->setPlaceholderText(QStringLiteral("Cost"));
  cost_->setMinimumHeight(46);
  cost_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  auto* prefix = new QLabel(QStringLiteral("Rs "), cost_);
  prefix->setStyleSheet(QStringLiteral("color: #D97706; font-weight: 700; background: transparent;"));
  prefix->move(10, 14);
  cost_->setTextMargins(28, 0, 0, 0);
  auto* pair = new QWidget();
  auto* pairRow = new QHBoxLayout(pair);
  pairRow->setContentsMargins(0, 0, 0, 0);
  pairRow->setSpacing(10);
  pairRow->addWidget(date_, 1, Qt::AlignBottom);
  pairRow->addWidget(ui::labelledField(QStringLiteral("Cost"), cost_), 1);
  notes_ = new QPlainTextEdit();
  notes_->setObjectName(QStringLiteral("logNotesField"));
  notes_->setAccessibleName(QStringLiteral("Notes"));
  notes_->setPlaceholderText(QStringLiteral("What was done?"));
  notes_->setTabChangesFocus(true);
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 26);
  notes_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fields->addWidget(ui::formSectionCard(QStringLiteral("Item"), {ui::labelledField(QStringLiteral("Item"), item_)}));
  fields->addWidget(ui::formSectionCard(QStringLiteral("Date & Cost"), {pair}));
  fields->addWidget(ui::formSectionCard(QStringLiteral("Notes"), {notes_}));
  fields->addSpacing(8);
  save_ = ui::makeButton(existing_ ? QStringLiteral("Update") : QStringLiteral("Save"), ui::ButtonVariant::Raised, content);
  save_->setObjectName(QStringLiteral("logSave"));
  save_->setFixedHeight(50);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("log save")); });
  ui::setFormKeys(this, save_);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  fields->addWidget(save_);
  fields->addStretch();
  scroll->setWidget(content);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  updateBusy();
  spawn(loadRefs(), QStringLiteral("log refs"));
}

QCoro::Task<> MaintenanceLogFormScreen::loadRefs() {
  QPointer<MaintenanceLogFormScreen> self(this);
  Json items = Json::array();
  bool ok = true;
  try {
    auto fetching = ApiService::fetchItems();
    items = co_await fetching;
  } catch (const std::exception&) {
    ok = false;  // the form opens with no items; Save then asks for one
  }
  if (!self) co_return;
  if (ok && items.is_array()) {
    for (const Json& item : items) {
      const auto id = json_read::readId(item, "id");
      if (id) item_->addItem(json_read::textOf(item, "name"), QVariant::fromValue<qlonglong>(*id));
    }
    if (!existing_) {
      if (item_->count() > 0) chosenItem_ = item_->itemData(0).toLongLong();
    } else {
      chosenItem_ = json_read::readId(*existing_, "item_id");
      if (const auto day = inventory_logic::recordDay(json_read::member(*existing_, "maintenance_date"))) date_->setDate(*day);
      cost_->setText(json_read::textOf(*existing_, "cost", QStringLiteral("0")));
      notes_->setPlainText(json_read::textOf(*existing_, "notes"));
    }
    item_->setCurrentIndex(chosenItem_ ? item_->findData(QVariant::fromValue<qlonglong>(*chosenItem_)) : -1);
  }
  loading_ = false;
  bar_->setTitle(existing_ ? QStringLiteral("Edit Maintenance Log") : QStringLiteral("New Maintenance Log"));
  body_->setCurrentIndex(1);
  updateBusy();
  Q_EMIT refsLoaded();
}

void MaintenanceLogFormScreen::updateBusy() {
  const QString label = existing_ ? QStringLiteral("Update") : QStringLiteral("Save");
  save_->setEnabled(!saving_);
  save_->setText(saving_ ? QString() : label);
  save_->setAccessibleName(label);
  spinner_->move((save_->width() - 20) / 2, (50 - 20) / 2);
  spinner_->setVisible(saving_);
}

QCoro::Task<> MaintenanceLogFormScreen::save() {
  QPointer<MaintenanceLogFormScreen> self(this);
  if (saving_ || loading_) co_return;
  if (!chosenItem_) {
    showAppSnackBar(QStringLiteral("Select an item"), 4000, QColor::fromRgba(0xFFF44336));
    Q_EMIT saveFinished();
    co_return;
  }
  // A cost that does not read as a plain number of 0 or more is refused rather than saved as 0.
  const std::variant<double, QString> readCost = inventory_logic::readCost(cost_->text());
  if (const QString* message = std::get_if<QString>(&readCost)) {
    showAppSnackBar(*message, 4000, QColor::fromRgba(0xFFF44336));
    Q_EMIT saveFinished();
    co_return;
  }
  const double cost = std::get<double>(readCost);
  saving_ = true;
  updateBusy();
  const QString date = formats::isoDate(date_->date());
  const QString notes = notes_->toPlainText().trimmed();
  const std::optional<QString> optionalNotes = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
  try {
    if (!existing_) {
      auto storing = ApiService::storeMaintenanceLog(*chosenItem_, date, cost, optionalNotes);
      co_await storing;
    } else {
      const auto id = json_read::readId(*existing_, "id");
      if (!id) throw AppError(QStringLiteral("Failed to update maintenance log"));
      auto updating = ApiService::updateMaintenanceLog(*id, *chosenItem_, date, cost, optionalNotes);
      co_await updating;
    }
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Saved"), 4000, QColor::fromRgba(0xFF10B981));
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
