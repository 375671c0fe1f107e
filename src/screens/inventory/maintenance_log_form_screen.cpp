/*
 * Builds and runs the form that creates or edits one maintenance log. The constructor lays out
 * empty fields; loadRefs() fills the item list and copies in the values of a record being edited;
 * save() checks the input and sends a create or an update. Whether existing_ holds a record
 * decides the wording, the prefill and the request. The item sent comes from chosenItem_, not from
 * the box's current index, so code that changes the selection must keep both in step.
 */
#include "screens/inventory/maintenance_log_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"

// The base class is initialised before the members, so these tests read `existing` before it is
// moved into existing_.
MaintenanceLogFormScreen::MaintenanceLogFormScreen(std::optional<Json> existing, QWidget* parent)
    : FormShell({.name = QStringLiteral("MaintenanceLogFormScreen"),
                 .title = existing ? QStringLiteral("Edit Log") : QStringLiteral("New Log"),
                 .titleName = QStringLiteral("logFormTitle"),
                 .loadingName = QStringLiteral("logFormLoading"),
                 .contentName = QStringLiteral("logFormContent"),
                 .saveText = existing ? QStringLiteral("Update") : QStringLiteral("Save"),
                 .saveName = QStringLiteral("logSave"),
                 .loadTask = QStringLiteral("log refs"),
                 .saveTask = QStringLiteral("log save")},
                parent),
      existing_(std::move(existing)) {
  item_ = new QComboBox();
  item_->setObjectName(QStringLiteral("logItemField"));
  item_->setAccessibleName(QStringLiteral("Item"));
  item_->setPlaceholderText(QStringLiteral("Item"));
  item_->setMinimumHeight(42);
  // activated fires for the user's own picks, not for setCurrentIndex(), which is why loadRefs()
  // sets chosenItem_ itself.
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
  // The prefix is a child laid over the line edit at a fixed spot; the left text margin below
  // starts the typed text further in, so the two must change together.
  auto* prefix = new QLabel(QStringLiteral("Rs "), cost_);
  prefix->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; background: transparent;").arg(ui::hex(colours::amber600)));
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
  // Three lines of text plus 26 pixels: a line spacing of 16 gives a height of 74.
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 26);
  notes_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fields()->addWidget(ui::formSectionCard(QStringLiteral("Item"), {ui::labelledField(QStringLiteral("Item"), item_)}));
  fields()->addWidget(ui::formSectionCard(QStringLiteral("Date & Cost"), {pair}));
  fields()->addWidget(ui::formSectionCard(QStringLiteral("Notes"), {notes_}));
  fields()->addSpacing(8);
  finishFields();
}

QCoro::Task<> MaintenanceLogFormScreen::loadRefs() {
  // The page may be destroyed while the read is awaited, so no member may be touched afterwards
  // until this pointer is checked.
  QPointer<MaintenanceLogFormScreen> self(this);
  // A failed read opens the form with no items; Save then asks for one.
  auto reading = inventory_ui::readChoices(inventory_ui::ChoiceLists::Items);
  const inventory_ui::FormChoices choices = co_await reading;
  if (!self) co_return;
  // After a failed read a record's values are not copied in either; chosenItem_ stays empty, so
  // save() refuses and the form's defaults cannot overwrite the log.
  if (!choices.failure) {
    inventory_ui::addChoices(item_, *choices.items);
    if (!existing_) {
      // A new log starts on the first item; with an empty list chosenItem_ stays unset.
      if (item_->count() > 0) chosenItem_ = item_->itemData(0).toLongLong();
    } else {
      chosenItem_ = json_read::readId(*existing_, "item_id");
      if (const auto day = inventory_logic::recordDay(json_read::member(*existing_, "maintenance_date"))) date_->setDate(*day);
      cost_->setText(json_read::textOf(*existing_, "cost", QStringLiteral("0")));
      notes_->setPlainText(json_read::textOf(*existing_, "notes"));
    }
    // findData() answers -1 for an item that is not in the list: the box then shows no selection,
    // while chosenItem_ keeps the record's id and save() sends it.
    item_->setCurrentIndex(chosenItem_ ? item_->findData(QVariant::fromValue<qlonglong>(*chosenItem_)) : -1);
  }
  bar()->setTitle(existing_ ? QStringLiteral("Edit Maintenance Log") : QStringLiteral("New Maintenance Log"));
  showFields();
  Q_EMIT refsLoaded();
}

QCoro::Task<> MaintenanceLogFormScreen::save() {
  if (!canSave()) co_return;
  if (!chosenItem_) {
    refuse(QStringLiteral("Select an item"));
    co_return;
  }
  // A cost that does not read as a plain number of 0 or more is refused rather than saved as 0.
  const std::variant<double, QString> readCost = inventory_logic::readCost(cost_->text());
  if (const QString* message = std::get_if<QString>(&readCost)) {
    refuse(*message);
    co_return;
  }
  const double cost = std::get<double>(readCost);
  const long long item = *chosenItem_;
  const QString date = formats::isoDate(date_->date());
  const QString notes = notes_->toPlainText().trimmed();
  // Notes of nothing but blanks were trimmed to empty and go out as no value.
  const std::optional<QString> optionalNotes = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
  const std::optional<long long> id = existing_ ? json_read::readId(*existing_, "id") : std::nullopt;
  const bool editing = existing_.has_value();
  // The task reads its captures from the lambda object, so that object must live until the task
  // ends. It captures copies of the values and not the page.
  auto sending = send(
      [=]() -> QCoro::Task<> {
        if (!editing) {
          auto storing = ApiService::storeMaintenanceLog(item, date, cost, optionalNotes);
          co_await storing;
        } else {
          // A record without a readable id cannot be addressed, so the task fails before any
          // request is made.
          if (!id) throw AppError(QStringLiteral("Failed to update maintenance log"));
          auto updating = ApiService::updateMaintenanceLog(*id, item, date, cost, optionalNotes);
          co_await updating;
        }
      },
      QStringLiteral("Saved"));
  co_await sending;
}
