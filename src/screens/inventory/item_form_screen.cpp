#include "screens/inventory/item_form_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "repositories/items_repository.h"
#include "screens/inventory/inventory_logic.h"
#include "services/local_database_service.h"
#include "services/sync_manager.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/app_keys.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"

namespace {

QWidget* itemFormField(const QString& caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = ui::plainLabel(caption, QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey700)), box);
  label->setBuddy(field);
  column->addWidget(label);
  field->setParent(box);
  field->setAccessibleName(caption);
  column->addWidget(field);
  return box;
}

QLineEdit* itemLine(const char* name) {
  auto* e = new QLineEdit();
  e->setObjectName(QString::fromLatin1(name));
  e->setMinimumHeight(42);
  return e;
}

}  // namespace

ItemFormScreen::ItemFormScreen(std::optional<Json> item, QWidget* parent) : QWidget(parent), item_(std::move(item)) {
  setObjectName(QStringLiteral("ItemFormScreen"));
  build();
  updateBusy();
}

void ItemFormScreen::build() {
  const bool editing = item_.has_value();
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Item") : QStringLiteral("New Item"), true, page);
  bar->setStyleSheet(QStringLiteral("#appBar { border-top-left-radius: 16px; border-top-right-radius: 16px; }"));
  if (auto* title = bar->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setObjectName(QStringLiteral("itemFormTitle"));
  column->addWidget(bar);

  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("itemFormContent"));
  content->setStyleSheet(QStringLiteral("#itemFormContent { background: white; }"));
  auto* fields = new QVBoxLayout(content);
  fields->setContentsMargins(24, 20, 24, 20);
  fields->setSpacing(14);

  name_ = itemLine("itemName");
  rent_ = itemLine("itemDailyRent");
  rent_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  quantity_ = itemLine("itemQuantity");
  quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  price_ = itemLine("itemPurchasePrice");
  price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  status_ = new QComboBox();
  status_->setObjectName(QStringLiteral("itemStatus"));
  status_->setMinimumHeight(42);
  for (const char* s : {"available", "rented", "maintenance"}) status_->addItem(QString::fromLatin1(s), QString::fromLatin1(s));
  description_ = new QPlainTextEdit();
  description_->setObjectName(QStringLiteral("itemDescription"));
  description_->setTabChangesFocus(true);
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 3 + 26);
  description_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  if (item_) {
    // Numbers as the server wrote them (1500.0 stays 1500.0).
    name_->setText(json_read::textOf(*item_, "name"));
    rent_->setText(json_read::textOf(*item_, "daily_rate"));
    quantity_->setText(json_read::textOf(*item_, "quantity"));
    price_->setText(json_read::textOf(*item_, "purchase_price"));
    description_->setPlainText(json_read::textOf(*item_, "description"));
    const QString status = json_read::textOf(*item_, "status", QStringLiteral("available"));
    int at = status_->findData(status);
    if (at < 0) {
      // A status this form does not offer (damaged, say) stays the one to save.
      status_->addItem(status, status);
      at = status_->count() - 1;
    }
    status_->setCurrentIndex(at);
  }

  fields->addWidget(itemFormField(QStringLiteral("Name"), name_, content));
  fields->addWidget(itemFormField(QStringLiteral("Daily Rent"), rent_, content));
  fields->addWidget(itemFormField(QStringLiteral("Quantity"), quantity_, content));
  fields->addWidget(itemFormField(QStringLiteral("Purchase Price"), price_, content));
  fields->addWidget(itemFormField(QStringLiteral("Status"), status_, content));
  fields->addWidget(itemFormField(QStringLiteral("Description"), description_, content));
  save_ = ui::makeButton(QStringLiteral("Save"), ui::ButtonVariant::Raised, content);
  save_->setObjectName(QStringLiteral("itemSave"));
  save_->setMinimumHeight(48);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("item save")); });
  ui::setFormKeys(this, save_);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  fields->addSpacing(6);
  fields->addWidget(save_);
  fields->addStretch();
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(ui::desktopFormFrame(page));
  setTabOrder(name_, rent_);
  setTabOrder(rent_, quantity_);
  setTabOrder(quantity_, price_);
  setTabOrder(price_, status_);
  setTabOrder(status_, description_);
  setTabOrder(description_, save_);
}

void ItemFormScreen::updateBusy() {
  save_->setEnabled(!saving_);
  save_->setText(saving_ ? QString() : QStringLiteral("Save"));
  save_->setAccessibleName(QStringLiteral("Save"));
  spinner_->move((save_->width() - 20) / 2, (save_->height() - 20) / 2);
  spinner_->setVisible(saving_);
}

QCoro::Task<ItemFormScreen::EditState> ItemFormScreen::editState(qint64 entryId) {
  SyncManager& sync = SyncManager::instance();
  // Queueing the edit started a pass of its own; let it end, run one more, and let that end.
  auto ending = sync.untilIdle();
  co_await ending;
  auto syncing = sync.syncNow();
  co_await syncing;
  auto settling = sync.untilIdle();
  co_await settling;
  auto reading = LocalDatabaseService::instance().getQueueEntry(entryId);
  const Json entry = co_await reading;
  EditState out;
  if (entry.is_null()) {
    out.state = EditState::Synced;
  } else if (json_read::isTrue(json_read::member(entry, "refused"))) {
    out.state = EditState::Refused;
    const QString label = json_read::stringOf(entry, "label", json_read::stringOf(json_read::member(entry, "payload"), "name"));
    out.refusal = SyncManager::refusalText(QStringLiteral("items"), QStringLiteral("update"), label,
                                           json_read::stringOf(entry, "last_error"));
  }
  co_return out;
}

QCoro::Task<> ItemFormScreen::save() {
  QPointer<ItemFormScreen> self(this);
  if (saving_) co_return;
  if (name_->text().isEmpty() || rent_->text().isEmpty() || quantity_->text().isEmpty()) {
    ui::notify(ui::Notice::Plain, QStringLiteral("Please fill all required fields"));
    Q_EMIT saveFinished();
    co_return;
  }
  saving_ = true;
  updateBusy();
  std::optional<QString> failure;
  try {
    const auto numbers = inventory_logic::readItemNumbers(rent_->text(), quantity_->text(), price_->text());
    if (const QString* problem = std::get_if<QString>(&numbers)) throw AppError(*problem);
    const inventory_logic::ItemNumbers typed = std::get<inventory_logic::ItemNumbers>(numbers);
    const QString name = name_->text();
    const QString description = description_->toPlainText();
    const QString status = status_->currentData().toString().isEmpty() ? QStringLiteral("available")
                                                                       : status_->currentData().toString();
    if (!item_) {
      auto creating = ItemsRepository::create(name, typed.dailyRate, typed.quantity, typed.purchasePrice, status, description);
      co_await creating;
      auto syncing = SyncManager::instance().syncNow();
      const bool synced = co_await syncing;
      if (!self) co_return;
      if (synced) ui::notify(ui::Notice::Success, QStringLiteral("Item created & synced ✓"), {.background = colours::emerald600});
      else ui::notify(ui::Notice::Warning, QStringLiteral("Item created (sync pending)"));
    } else {
      const std::optional<long long> id = json_read::readId(*item_, "id");
      if (!id) throw AppError(QStringLiteral("This item has no server id and cannot be updated"));
      auto updating = ItemsRepository::updateFromForm(*id, name, typed.dailyRate, typed.quantity, typed.purchasePrice, description,
                                                      status);
      const qint64 entry = co_await updating;
      auto checking = editState(entry);
      const EditState edit = co_await checking;
      if (!self) co_return;
      // "sync pending" only while the edit can still go out: a refused one is a failure, and
      // the page keeps what was typed (the refused edit waits in the list of refused changes).
      if (edit.state == EditState::Refused) throw AppError(edit.refusal);
      if (edit.state == EditState::Synced) ui::notify(ui::Notice::Success, QStringLiteral("Item updated & synced ✓"), {.background = colours::emerald600});
      else ui::notify(ui::Notice::Warning, QStringLiteral("Item updated (sync pending)"));
    }
    if (!self) co_return;
    Q_EMIT saveFinished();
    ui::Navigator::closeRouteOf(this, true);
    co_return;
  } catch (const std::exception& e) {
    failure = QStringLiteral("Error: ") + userText(e);
  }
  if (!self) co_return;
  saving_ = false;
  updateBusy();
  if (failure) ui::notify(ui::Notice::Plain, *failure);
  Q_EMIT saveFinished();
}

QCoro::Task<bool> showItemFormSheet(QWidget* context, std::optional<Json> item) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav) co_return false;
  auto pushing = nav->pushPage(new ItemFormScreen(std::move(item)));
  const QVariant result = co_await pushing;
  co_return ui::isConfirmed(result);
}
