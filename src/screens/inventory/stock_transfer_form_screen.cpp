/*
 * Builds the transfer form, fills its lists from the items and locations read, and sends the
 * transfer once its values pass the check. loadRefs() reads the choices, hands them to
 * fillChoices() and then shows the fields, or shows the failure instead. save() takes the ids back
 * out of the boxes through chosenId(), has transferProblem() judge them with the quantity, and
 * sends copies of the values. Loading must have filled the boxes before a save can find ids in
 * them.
 */
#include "screens/inventory/stock_transfer_form_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/formats.h"
#include "core/spawn.h"
#include "core/typed_number.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "ui/screen_helpers.h"
#include "ui/symbols.h"

namespace transfer_form {

// A box with no current entry gives an invalid QVariant, which becomes nullopt, so "nothing
// chosen" stays distinct from an id of 0.
std::optional<long long> chosenId(const QComboBox* box) {
  const QVariant v = box->currentData();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toLongLong();
}

}  // namespace transfer_form

StockTransferFormScreen::StockTransferFormScreen(QWidget* parent)
    : FormShell({.name = QStringLiteral("StockTransferFormScreen"),
                 .title = QStringLiteral("New Stock Transfer"),
                 .loadingName = QStringLiteral("transferFormLoading"),
                 .failedName = QStringLiteral("transferFormFailed"),
                 .failedTextName = QStringLiteral("transferFormFailedText"),
                 .retryName = QStringLiteral("transferFormRetry"),
                 .fieldsName = QStringLiteral("transferFormFields"),
                 .contentName = QStringLiteral("transferFormContent"),
                 .saveText = QStringLiteral("Save Transfer"),
                 .saveName = QStringLiteral("transferSave"),
                 .saveSheet = QStringLiteral("QPushButton { background: @primary; color: white; border-radius: 10px; font-weight: 600; }"
                                             "QPushButton:disabled { background: @primaryLight; }"),
                 .loadTask = QStringLiteral("transfer refs"),
                 .saveTask = QStringLiteral("transfer save")},
                parent) {
  // The label serves as accessible name and as placeholder; a combo box shows the placeholder
  // while its index is -1, as fillChoices() leaves it when there is nothing to choose.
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
  // Free text with no validator set here, so save() has to check it before reading a number from
  // it.
  quantity_ = new QLineEdit(QStringLiteral("1"));
  quantity_->setObjectName(QStringLiteral("transferQuantityField"));
  quantity_->setAccessibleName(QStringLiteral("Quantity"));
  quantity_->setPlaceholderText(QStringLiteral("Quantity"));
  quantity_->setMinimumHeight(46);
  date_ = new inventory_ui::DateBox();
  date_->setObjectName(QStringLiteral("transferDateBox"));
  // The chosen day goes into the box itself, and save() reads it back from there.
  connect(date_, &QAbstractButton::clicked, this, [this] { spawn(inventory_ui::pickDateInto(date_), QStringLiteral("transfer date")); });
  auto* pair = new QWidget();
  auto* pairRow = new QHBoxLayout(pair);
  pairRow->setContentsMargins(0, 0, 0, 0);
  pairRow->setSpacing(10);
  // The quantity has a label above it and the date box has none; aligning at the bottom sets the
  // two boxes on one line.
  pairRow->setAlignment(Qt::AlignBottom);
  pairRow->addWidget(ui::labelledField(QStringLiteral("Quantity"), quantity_), 1);
  pairRow->addWidget(date_, 1, Qt::AlignBottom);
  note_ = new QPlainTextEdit();
  note_->setObjectName(QStringLiteral("transferNoteField"));
  note_->setAccessibleName(QStringLiteral("Note"));
  note_->setPlaceholderText(QStringLiteral("Optional note"));
  // Tab moves to the next field instead of typing a tab into the note.
  note_->setTabChangesFocus(true);
  // Three lines of text plus 26 pixels: with a line spacing of 16 that is 74. The fixed size
  // policy below keeps the layout from stretching it.
  note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 3 + 26);
  note_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Each field under its own label (a placeholder shows only while a field is empty).
  fields()->addWidget(ui::formSectionCard(QStringLiteral("Item"), {ui::labelledField(QStringLiteral("Item"), item_)}));
  auto* route = new QWidget();
  auto* routeColumn = new QVBoxLayout(route);
  routeColumn->setContentsMargins(0, 0, 0, 0);
  routeColumn->setSpacing(10);
  routeColumn->addWidget(ui::labelledField(QStringLiteral("From Location"), from_));
  routeColumn->addWidget(ui::labelledField(QStringLiteral("To Location"), to_));
  routeColumn->addWidget(pair);
  fields()->addWidget(ui::formSectionCard(QStringLiteral("From ") + symbols::kArrow + QStringLiteral(" To"), {route}));
  fields()->addWidget(ui::formSectionCard(QStringLiteral("Note"), {note_}));
  finishFields();
}

QCoro::Task<> StockTransferFormScreen::loadRefs() {
  // The page can be closed while the read is under way. The pointer turns null then, and the check
  // after the wait leaves before a member of the dead page is touched.
  QPointer<StockTransferFormScreen> self(this);
  showLoading();
  auto reading = inventory_ui::readChoices(inventory_ui::ChoiceLists::ItemsAndLocations);
  inventory_ui::FormChoices choices = co_await reading;
  if (!self) co_return;
  if (choices.failure) {
    showFailed(QStringLiteral("Could not load the items and locations.\n") + *choices.failure);
  } else {
    // Both sets have to be stored before fillChoices(), which reads them from the members.
    items_ = std::move(choices.items);
    locations_ = std::move(choices.locations);
    fillChoices();
    showFields();
  }
  // Sent after a failure as well as after success, but not when the page has gone.
  Q_EMIT refsLoaded();
}

void StockTransferFormScreen::fillChoices() {
  // Cleared first, so that loading a second time does not list the choices twice.
  item_->clear();
  from_->clear();
  to_->clear();
  inventory_ui::addChoices(item_, *items_);
  inventory_ui::addChoices(from_, *locations_, QStringLiteral("From: "));
  inventory_ui::addChoices(to_, *locations_, QStringLiteral("To: "));
  item_->setCurrentIndex(item_->count() > 0 ? 0 : -1);
  from_->setCurrentIndex(from_->count() > 0 ? 0 : -1);
  // Both location boxes hold the same list in the same order, so starting at the second entry
  // makes the target differ from the source: with A and B, From shows A and To shows B. With a
  // single location To stays unchosen, and chosenId() gives nullopt for it.
  to_->setCurrentIndex(to_->count() > 1 ? 1 : -1);
}

QCoro::Task<> StockTransferFormScreen::save() {
  if (!canSave()) co_return;
  const auto itemId = transfer_form::chosenId(item_);
  const auto fromId = transfer_form::chosenId(from_);
  const auto toId = transfer_form::chosenId(to_);
  // Comes before any value is used: the ids are dereferenced below without a further test, which
  // relies on a missing one being refused here.
  if (const auto problem = inventory_logic::transferProblem(itemId, fromId, toId, quantity_->text())) {
    refuse(*problem);
    co_return;
  }
  const long long quantity = typed_number::readCount(quantity_->text()).value;
  const QString note = note_->toPlainText().trimmed();
  const QString date = formats::isoDate(date_->date());
  // A note of spaces alone is trimmed to nothing and sent as no note.
  const std::optional<QString> optionalNote = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
  // The values are captured by copy, so the request does not read the fields while it runs.
  auto sending = send(
      [item = *itemId, from = *fromId, to = *toId, quantity, date, optionalNote]() -> QCoro::Task<> {
        auto storing = ApiService::storeStockTransfer(item, from, to, quantity, date, optionalNote);
        co_await storing;
      },
      QStringLiteral("Transfer saved"));
  // Nothing of the page is used after this wait, so no guard like the one in loadRefs() is needed
  // here.
  co_await sending;
}
