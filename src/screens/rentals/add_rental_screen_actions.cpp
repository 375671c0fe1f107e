// The rental form: loading and filling, the customer lookup and the card scan, the item lines,
// the date pickers and the save.
#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <exception>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "core/worker_result.h"
#include "platform/clock.h"
#include "screens/rentals/add_rental_screen.h"

#include <QSignalBlocker>
#include "screens/rentals/add_rental_screen_item_sheet.h"
#include "screens/rentals/add_rental_screen_widgets.h"
#include "screens/rentals/rental_actions.h"
#include "services/api_service.h"
#include "services/cnic_scanner_service.h"
#include "services/settings_cache.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/notice.h"
#include "ui/pickers.h"
#include "widgets/cnic_input_rule.h"
#include "widgets/pin_helper.h"

using json_read::member;
using rental_form::cnicDigits;

// --- Loading ------------------------------------------------------------------------------------

namespace {

// What the form reads of a customer (the drop-down) and of an item (the item sheet and the lines,
// which keep the item they were made with).
const RecordFields kRentalFormCustomerFields = {{"id"}, {"name"}, {"_pending"}};
// An item's stock and rate come from these fields, and the whole record then travels with its cart
// line, so a field left out here is missing from the sheet and the line alike.
const RecordFields kRentalFormItemFields = {{"id"}, {"name"}, {"daily_rate"}, {"rate_amount"}, {"quantity"}};

// Keeps the records in their given order. Starting from Json::array() makes an empty set come out
// as an empty list rather than null.
Json rentalFormRecords(const RecordSet& records) {
  Json list = Json::array();
  for (size_t i = 0; i < records.size(); ++i) list.push_back(records.json(i));
  return list;
}

// The records as the form's JSON list, decoded on a worker: a shop's thousands of customers are
// not decoded on the window's thread.
QFuture<WorkerResult<std::shared_ptr<Json>>> rentalFormRecordsAway(Records records) {
  // The lambda holds the records itself, so they stay alive until the worker is done. The shared
  // pointer lets the finished list reach the window's thread without copying the list.
  return runOnWorker<std::shared_ptr<Json>>(
      [records = std::move(records)] { return std::make_shared<Json>(rentalFormRecords(*records)); });
}

}  // namespace

// Fetches the customers, then the items, and only then fills the form, because prefill() turns
// saved lines into cart lines with the help of items_. A failed fetch is logged and the load goes
// on, so loaded_ becomes true and loaded() is emitted even with a list missing.
QCoro::Task<> AddRentalScreen::load() {
  // The screen can be destroyed while a co_await is pending. The guard turns null then, and it has
  // to be tested before members are touched again.
  QPointer<AddRentalScreen> self(this);
  try {
    auto fetch = ApiService::fetchCustomers(kRentalFormCustomerFields);
    const Records list = co_await fetch;
    auto decoding = rentalFormRecordsAway(list);
    WorkerResult<std::shared_ptr<Json>> decoded = co_await decoding;
    if (self) {
      customers_.setLoaded(std::move(*decoded.take()));
      refreshCustomers();
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("Customers fetch failed: ") + errorText(e);
  }
  if (!self) co_return;
  // A try of its own, so a failure with the customers does not keep the items from loading.
  try {
    auto fetch = ApiService::fetchItems(kRentalFormItemFields);
    const Records list = co_await fetch;
    auto decoding = rentalFormRecordsAway(list);
    WorkerResult<std::shared_ptr<Json>> decoded = co_await decoding;
    if (self) items_ = std::move(*decoded.take());
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("Items fetch failed: ") + errorText(e);
  }
  if (!self) co_return;
  if (isEdit()) prefill();
  if (!posItems_.empty()) prefillFromPos();
  loaded_ = true;
  refreshSubmit();
  Q_EMIT loaded();
}

// Needs rental_ to be set, which load() ensures by asking isEdit() first. It also needs items_ to
// be loaded already, since the saved lines are matched against it.
void AddRentalScreen::prefill() {
  const Json& r = *rental_;
  customers_.choose(json_read::readId(r, "customer_id"));
  refreshCustomers();
  // Kept beside the field so that submit() can put this number back if the field ends up holding
  // another customer's CNIC.
  storedCnic_ = json_read::textOf(r, "cnic_number");
  cnicRule_->setTextAsIs(storedCnic_);
  cnicExpiry_->setText(json_read::textOf(r, "cnic_expiry"));
  billingName_->setText(json_read::textOf(r, "billing_name"));
  phone_->setText(json_read::textOf(r, "customer_phone"));
  email_->setText(json_read::textOf(r, "customer_email"));
  referenceName_->setText(json_read::textOf(r, "reference_name"));
  referencePhone_->setText(json_read::textOf(r, "reference_phone"));
  // The amounts as stored: showing them rounded would save the rounded value.
  advance_->setText(rental_form::exactAmountText(json_read::readAmount(r, "advance_amount")));
  // The advance and the discount go through the same exact text, so opening and saving a rental
  // untouched leaves both amounts as they were.
  discount_->setText(rental_form::exactAmountText(json_read::readAmount(r, "discount_amount")));
  firstDayFree_ = json_read::isTrueOrOne(member(r, "is_first_day_free"));
  storedFirstDayFree_ = firstDayFree_;
  {
    const QSignalBlocker shownOnly(firstDayFreeSwitch_);  // the stored value, not a change of the user's
    firstDayFreeSwitch_->setChecked(firstDayFree_);
  }
  // A start stored with a zone shows its local date, so saving keeps the day it began.
  if (const Json& start = member(r, "start_datetime"); !start.is_null()) {
    // The day is remembered as well as shown, so the stored start stays known after the field has
    // been edited.
    storedStartDay_ = rental_form::startDateOf(start);
    start_->setText(storedStartDay_);
  }
  if (const Json& expected = member(r, "expected_return_date"); !expected.is_null()) {
    expectedReturn_->setText(formats::datePart(json_read::textForm(expected)));
  }
  const Json& lines = member(r, "rental_items");
  // The check matters because looping over a JSON object would visit its values as if they were
  // lines. An element that yields no entry is skipped and the rest still load.
  if (lines.is_array()) {
    for (const Json& element : lines) {
      if (auto entry = rental_form::lineFromRentalItem(element, items_)) {
        cart_.put(entry->first, std::move(entry->second));
      }
    }
  }
  refreshCart();
}

// Turns the lines handed over from the POS into cart lines. The try sits inside the loop, so one
// malformed line is logged and dropped while the others are still added: with three lines and a
// bad second one, the first and third reach the cart.
void AddRentalScreen::prefillFromPos() {
  for (const Json& posLine : posItems_) {
    try {
      auto [id, line] = rental_form::lineFromPosItem(posLine);
      cart_.put(id, std::move(line));
    } catch (const std::exception& e) {
      qDebug().noquote() << QStringLiteral("POS prefill failed: ") + errorText(e);
    }
  }
  refreshCart();
}

// --- Customer and CNIC --------------------------------------------------------------------------

QCoro::Task<> AddRentalScreen::lookupCnic() {
  QPointer<AddRentalScreen> self(this);
  // A copy of what was asked, compared with the field once the answer arrives, because the user
  // can go on typing during the request.
  const QString digits = cnicDigits(cnic_->text());
  if (digits.size() < 13) {
    ui::notify(ui::Notice::Plain, QStringLiteral("CNIC must be 13 digits"));
    co_return;
  }
  lookingUp_ = true;
  refreshLookup();
  bool stale = false;
  try {
    auto ask = ApiService::lookupCustomerByCnic(digits);
    const Json customer = co_await ask;
    if (!self) co_return;
    if (cnicDigits(cnic_->text()) != digits) {
      // The field holds another number by now: this answer is not about it.
      stale = true;
    } else if (!customer.is_object()) {
      customers_.foundNobody(billingName_->text());
      lookupStatus_ = QStringLiteral("New customer — will be created on save");
      refreshCustomers();
      refreshStatus();
    } else {
      const Json& idValue = member(customer, "id");
      const std::optional<long long> id = json_read::readId(idValue);
      // A missing id is let through as no id, but one that is present and unreadable is an error.
      // The throw lands in the catch below, so the user sees the failure and no field is filled.
      if (!idValue.is_null() && !id) {
        throw AppError::type(QStringLiteral("the customer's id is not an integer"));
      }
      const QString name = json_read::textOf(customer, "name");
      if (isEdit() && id != json_read::readId(*rental_, "customer_id")) {
        // A saved rental keeps its customer: nothing of the other customer is taken.
        foreignCnic_ = digits;
        lookupStatus_ = QStringLiteral("This CNIC belongs to ") +
                        (name.isEmpty() ? QStringLiteral("another customer") : name) +
                        QStringLiteral("; the customer of a saved rental cannot be changed");
        refreshStatus();
        // This branch leaves early, so it has to do the same closing steps as the end of the
        // method; without them the lookup would stay marked as running.
        lookingUp_ = false;
        refreshLookup();
        Q_EMIT lookupFinished();
        co_return;
      }
      foreignCnic_.clear();
      customers_.foundCustomer(id);
      refreshCustomers();
      const QString phone = json_read::textOf(customer, "phone");
      const QString expiry = json_read::textOf(customer, "cnic_expiry");
      const QString refName = json_read::textOf(customer, "reference_name");
      const QString refPhone = json_read::textOf(customer, "reference_phone");
      // Empty values are skipped, so whatever the user has typed survives where the customer's
      // record has nothing to offer.
      if (!name.isEmpty()) billingName_->setText(name);
      if (!phone.isEmpty()) phone_->setText(phone);
      if (!expiry.isEmpty()) cnicExpiry_->setText(formats::datePart(expiry));
      if (!refName.isEmpty()) referenceName_->setText(refName);
      if (!refPhone.isEmpty()) referencePhone_->setText(refPhone);
      lookupStatus_ = QStringLiteral("✓ ") + (name.isEmpty() ? QStringLiteral("Customer") : name) +
                      QStringLiteral(" — fields filled");
      refreshStatus();
    }
  } catch (const std::exception& e) {
    if (self) ui::notify(ui::Notice::Error, QStringLiteral("Lookup failed: ") + userText(e), {.background = colours::materialRed600});
  }
  if (!self) co_return;
  // The flag is cleared before a stale answer starts the next lookup, which sets it again for
  // itself. If the last digit was changed from 1 to 2 during the request, the first answer is
  // dropped and the new number is asked for here; a number that is still incomplete starts
  // nothing.
  lookingUp_ = false;
  refreshLookup();
  Q_EMIT lookupFinished();
  // The number typed meanwhile is complete too: look that one up.
  if (stale && cnicDigits(cnic_->text()).size() == 13) spawn(lookupCnic(), QStringLiteral("CNIC lookup"));
}

// Scans a card, fills the fields and then runs the normal lookup on the scanned number. The
// scanned name and expiry go in first, so non-empty values of a customer found by the lookup
// replace them. A scan without a result changes no field.
QCoro::Task<> AddRentalScreen::scanCnic() {
  if (scanning_) co_return;
  QPointer<AddRentalScreen> self(this);
  scanning_ = true;
  refreshScan();
  try {
    auto scan = CnicScannerService::scanCnic();
    const std::optional<CnicScanResult> result = co_await scan;
    if (result && self) {
      cnicRule_->setTextAsIs(result->cnicNumber);
      if (result->expiryDate && !result->expiryDate->isEmpty()) cnicExpiry_->setText(*result->expiryDate);
      if (result->name && !result->name->isEmpty()) billingName_->setText(*result->name);
      lookupStatus_ = QStringLiteral("Scanned: ") + result->cnicNumber;
      refreshStatus();
      // Awaited rather than spawned, so scanning_ stays set and scanFinished() waits until the
      // lookup is over too. Lookup errors are reported inside lookupCnic(), so the catch below is
      // left with those of the scan.
      auto lookup = lookupCnic();
      co_await lookup;
    }
  } catch (const std::exception& e) {
    if (self) ui::notify(ui::Notice::Error, QStringLiteral("Scan failed: ") + userText(e), {.background = colours::materialRed600});
  }
  if (!self) co_return;
  scanning_ = false;
  refreshScan();
  Q_EMIT scanFinished();
}

// Passes on the CNIC digits and the billing name together, read afresh from the fields, and then
// redraws the customer choice from the result.
void AddRentalScreen::syncPendingCustomer() {
  customers_.billingNameChanged(cnicDigits(cnic_->text()), billingName_->text());
  refreshCustomers();
}

// --- Item lines ---------------------------------------------------------------------------------

QCoro::Task<> AddRentalScreen::openAddItem() {
  QPointer<AddRentalScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  auto sheet = rental_form::showItemSheet(*nav, items_, cart_, std::nullopt);
  const std::optional<rental_form::ItemSheetResult> result = co_await sheet;
  if (!self || !result) co_return;
  cart_.put(result->itemId, {result->item, result->rate, result->qty, result->days});
  refreshCart();
}

QCoro::Task<> AddRentalScreen::editItem(long long itemId) {
  QPointer<AddRentalScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  auto sheet = rental_form::showItemSheet(*nav, items_, cart_, itemId);
  const std::optional<rental_form::ItemSheetResult> result = co_await sheet;
  if (!self || !result) co_return;
  // Both ids are needed because the user may pick another item in the sheet: a line opened as item
  // 7 can come back as item 9, and the old line must not remain beside the new one.
  cart_.replaceEdited(itemId, result->itemId, {result->item, result->rate, result->qty, result->days});
  refreshCart();
}

// --- Dates --------------------------------------------------------------------------------------

QCoro::Task<> AddRentalScreen::pickDate(QPointer<QLineEdit> field) {
  QPointer<AddRentalScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav || !field) co_return;
  ui::DatePickerOptions options;
  // A field that is empty or does not parse as a date opens the picker on today.
  const std::optional<QDateTime> shown = formats::parseIsoLocal(field->text());
  options.initial = shown ? shown->date() : Clock::instance().now().date();
  options.first = QDate(2000, 1, 1);
  options.last = QDate(2100, 1, 1);
  auto picker = ui::showDatePicker(*nav, options);
  const std::optional<QDate> day = co_await picker;
  if (!self || !field || !day) co_return;
  field->setText(rental_form::dateStr(*day));
}

// --- Save ---------------------------------------------------------------------------------------

QCoro::Task<> AddRentalScreen::submit() {
  if (saving_) co_return;
  QPointer<AddRentalScreen> self(this);
  // Either a selected customer or a 13-digit CNIC is enough. The check is skipped when the
  // settings hide the customer field, as the user could not act on it.
  if (SettingsCache::instance().isRentalFormFieldVisible(QStringLiteral("select_customer")) &&
      !customers_.selectedId() && cnicDigits(cnic_->text()).size() != 13) {
    ui::notify(ui::Notice::Plain, QStringLiteral("Enter CNIC or select a customer"));
    co_return;
  }
  if (cart_.isEmpty()) {
    ui::notify(ui::Notice::Plain, QStringLiteral("Please add at least one item"));
    co_return;
  }
  // An amount that is not a number is refused rather than sent as 0.
  if (const auto problem = rental_form::amountFieldProblem(QStringLiteral("Discount (Rs)"), discount_->text())) {
    ui::notify(ui::Notice::Error, *problem, {.background = colours::materialRed600});
    co_return;
  }
  if (const auto problem = rental_form::amountFieldProblem(QStringLiteral("Advance (Rs)"), advance_->text())) {
    ui::notify(ui::Notice::Error, *problem, {.background = colours::materialRed600});
    co_return;
  }
  if (isEdit()) {
    auto pin = PinHelper::requirePin(this, QStringLiteral("edit"), QStringLiteral("Enter your PIN to save changes"),
                                     QStringLiteral("Edit Rental"));
    const bool allowed = co_await pin;
    if (!self || !allowed) co_return;
  }
  // Set only now, after the last refusal or cancel, so the early returns above have no busy state
  // to undo. From here both success and failure have to clear it.
  saving_ = true;
  refreshSubmit();
  try {
    // The values as they stand now, after the PIN dialog.
    Json lines = cart_.lineObjects();
    const double adv = advance();
    const double disc = discount();
    const QString expected = expectedReturn_->text();
    // An empty return date is sent as no value, not as an empty string.
    const std::optional<QString> expectedOrNull =
        expected.isEmpty() ? std::nullopt : std::optional<QString>(expected);
    const std::optional<QString> start =
        rental_form::startDatetime(start_->text(), Clock::instance().now().time());
    const std::optional<QString> expiry = rental_form::cnicExpiryToSend(cnicExpiry_->text());
    if (!isEdit()) {
      // The fields are read while the call is being built, before the wait, so typing during the
      // request does not alter what is saved.
      auto create = ApiService::createRental(customers_.idToSend(), std::move(lines), adv, disc,
                                             billingName_->text(), cnic_->text(), expiry, phone_->text(),
                                             email_->text(), referenceName_->text(),
                                             referencePhone_->text(), expectedOrNull, start);
      co_await create;
      // The notice and the reload do not depend on self: the rental is stored by now, and the
      // lists should show it even if the form has been closed.
      ui::notify(ui::Notice::Success, QStringLiteral("Rental created!"), {.background = colours::materialGreen700});
      rental_actions::reloadRentalLists();
    } else {
      const std::optional<long long> id = json_read::readId(*rental_, "id");
      // Thrown inside the try on purpose, so a rental without a usable id ends like any failed
      // save: a notice, and the form is open for input again.
      if (!id) throw AppError(QStringLiteral("The rental has no valid id"));
      // The CNIC of another customer is never saved into this rental: the field goes back.
      if (!foreignCnic_.isEmpty() && cnicDigits(cnic_->text()) == foreignCnic_) {
        // Must happen before the update call below, which reads the CNIC from the field. Clearing
        // the remembered number and the status also removes the warning, as it no longer applies.
        cnicRule_->setTextAsIs(storedCnic_);
        foreignCnic_.clear();
        lookupStatus_.reset();
        refreshStatus();
      }
      auto update = ApiService::updateRentalFull(*id, std::move(lines), adv, disc, billingName_->text(),
                                                 cnic_->text(), expiry, phone_->text(), email_->text(),
                                                 referenceName_->text(), referencePhone_->text(),
                                                 expectedOrNull, start);
      co_await update;
      ui::notify(ui::Notice::Success, QStringLiteral("Rental updated!"), {.background = colours::materialGreen700});
      rental_actions::reloadRentalLists();
    }
    if (self) {
      // The signal goes out before the route is closed, while the screen still exists to emit it.
      saving_ = false;
      Q_EMIT saveFinished();
      ui::Navigator::closeRouteOf(this, true);
    }
    co_return;
  } catch (const std::exception& e) {
    if (self) ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e), {.background = colours::materialRed600});
  }
  if (!self) co_return;
  // Reached after a failure only, as the success path has returned. Clearing the flag before
  // refreshSubmit() lets the user try again.
  saving_ = false;
  refreshSubmit();
  Q_EMIT saveFinished();
}
