/*
 * Carries out the actions on one rental, which is passed in as JSON. Returns and deletions derive
 * Keys from it, and throughRepository() then chooses between RentalsRepository and ApiService.
 * These two and reopenRental() let their failures travel to the caller, while takePayment() and
 * sharePdf() catch a failed request and show it as a notice if the page still exists.
 * takePayment() calls showSuccess() itself, which also starts the list reloads; after a return or
 * a deletion that call is left to the caller.
 */
#include "screens/rentals/rental_actions.h"

#include <QColor>

#include "core/app_error.h"
#include "core/json_read.h"
#include "repositories/rentals_repository.h"
#include "services/api_service.h"
#include "services/customer_changes.h"
#include "services/local_database_service.h"
#include "services/pdf_share_service.h"
#include "services/rental_list.h"
#include "core/spawn.h"
#include "screens/rentals/receive_payment_sheet.h"
#include "ui/colours.h"
#include "ui/notice.h"
#include "widgets/pin_helper.h"

namespace rental_actions {

namespace {

// The order of the two keys matters when a rental carries both: `second` is read only if `first`
// gives an empty text.
QString uuidOf(const Json& rental, const char* first, const char* second) {
  QString uuid = json_read::stringOf(rental, first);
  if (uuid.isEmpty()) uuid = json_read::stringOf(rental, second);
  return uuid;
}

std::optional<qint64> idOf(const Json& rental, const char* key) {
  const auto id = json_read::readId(rental, key);
  return id ? std::optional<qint64>(*id) : std::nullopt;
}

// The server id of a payment or reopening: the rental's `id`, a JSON integer.
qint64 requireId(const Json& rental) {
  const auto id = idOf(rental, "id");
  if (!id) throw AppError(QStringLiteral("Rental ID not found"));
  return *id;
}

}  // namespace

// A server id found under `_server_id` counts as fully as one under `id`: {"_client_uuid": "a1",
// "_server_id": 7} gives "a1" and 7, and sendReturn() therefore goes to the server.
Keys returnKeys(const Json& rental) {
  Keys keys;
  keys.clientUuid = uuidOf(rental, "_client_uuid", "client_uuid");
  keys.serverId = idOf(rental, "id");
  if (!keys.serverId) keys.serverId = idOf(rental, "_server_id");
  return keys;
}

// Unlike returnKeys(), this reads no `_server_id`: {"client_uuid": "a1", "_server_id": 7} gives
// "a1" and no server id, so deleteRental() asks the repository.
Keys deleteKeys(const Json& rental) {
  Keys keys;
  keys.clientUuid = uuidOf(rental, "client_uuid", "_client_uuid");
  keys.serverId = idOf(rental, "id");
  return keys;
}

// Missing values fall back: unreadable billing days become 0, and an empty method leaves the
// "cash" that ReturnValues starts with.
ReturnValues returnValues(const Json& rentalReturn) {
  ReturnValues v;
  v.returnDatetime = json_read::textOf(rentalReturn, "return_datetime");
  v.manualBillingDays = json_read::readWhole(json_read::member(rentalReturn, "manual_billing_days")).value_or(0);
  v.paymentReceived = json_read::readAmount(rentalReturn, "payment_received");
  const QString method = json_read::stringOf(rentalReturn, "payment_method");
  if (!method.isEmpty()) v.paymentMethod = method;
  return v;
}

// Whether the repository must decide: only a rental the server does not know yet (no server id)
// goes through this device's store and queue. A rental the server knows is returned or deleted
// on the server itself, so the page reports what the server did, never a queued hope.
static bool throughRepository(const Keys& keys) {
  // "a1" without an id gives true; "a1" with id 7, or id 7 alone, gives false. With neither it is
  // false as well, and the callers' last branch throws.
  return !keys.clientUuid.isEmpty() && !keys.serverId;
}

// Both documents are taken by value, since the coroutine may still be suspended when the caller's
// own are gone. An exception from either route passes through to the caller.
QCoro::Task<> sendReturn(Json rental, Json rentalReturn) {
  const Keys keys = returnKeys(rental);
  const ReturnValues v = returnValues(rentalReturn);
  if (throughRepository(keys)) {
    auto returning = RentalsRepository::returnFromDialog(keys.clientUuid, v.returnDatetime, v.manualBillingDays,
                                                         v.paymentReceived, v.paymentMethod, keys.serverId);
    co_await returning;
  } else if (keys.serverId) {
    auto returning =
        ApiService::returnRental(*keys.serverId, v.returnDatetime, v.manualBillingDays, v.paymentReceived, v.paymentMethod);
    co_await returning;
  } else {
    throw AppError(QStringLiteral("Rental has no id or uuid"));
  }
}

// Makes the same three-way choice as sendReturn(), but on deleteKeys(), whose key order differs.
QCoro::Task<> deleteRental(Json rental) {
  const Keys keys = deleteKeys(rental);
  if (throughRepository(keys)) {
    // The repository drops a local copy and queues the deletion, or deletes on the server.
    auto deleting = RentalsRepository::delete_(keys.clientUuid, keys.serverId);
    co_await deleting;
  } else if (keys.serverId) {
    auto deleting = ApiService::deleteRental(*keys.serverId);
    co_await deleting;
  } else {
    throw AppError(QStringLiteral("Cannot delete: missing id and client_uuid"));
  }
}

QCoro::Task<> reopenRental(Json rental) {
  // A rental without a server id fails here, before any request; there is no way through the
  // repository for reopening.
  const qint64 id = requireId(rental);
  auto reopening = ApiService::reopenRental(id);
  co_await reopening;
}

// For 412.7 and a reply without `remaining` the text is "Received Rs 412.7. Remaining: Rs 0". The
// amount keeps its decimals because rupeesText() does not round.
QString paymentReceivedText(double amount, const Json& reply) {
  const Json& remaining = json_read::member(reply, "remaining");
  return QStringLiteral("Received Rs ") + rupeesText(amount) + QStringLiteral(". Remaining: Rs ") +
         (remaining.is_null() ? QStringLiteral("0") : json_read::textForm(remaining));
}

// The page can be destroyed during each wait, so `page` is tested after every co_await before
// anything is shown. False covers a cancelled sheet, a refused amount or PIN and a failure, but
// also a payment whose reply came after the page had gone.
QCoro::Task<bool> takePayment(QPointer<QWidget> page, Json rental, double amountDue) {
  const Json& number = json_read::member(rental, "rental_number");
  const QString rentalNumber = number.is_null() ? QString() : json_read::textForm(number);
  auto asking = showReceivePaymentSheet(page, rentalNumber, amountDue);
  const std::optional<ReceivedPayment> entered = co_await asking;
  if (!entered || !page) co_return false;
  // Written as a negated comparison so that NaN is refused too; `amount <= 0` would let it pass.
  if (!(entered->amount > 0)) {
    ui::notify(ui::Notice::Error, QStringLiteral("Enter valid amount"), {.background = colours::materialRed700});
    co_return false;
  }
  auto guarding = PinHelper::requirePin(page, QStringLiteral("payment"), QStringLiteral("Enter your PIN to record this payment"),
                                        QStringLiteral("Receive Payment"));
  const bool allowed = co_await guarding;
  if (!allowed || !page) co_return false;
  try {
    // Inside the try block, so that a missing id is shown as a notice just like a failed request.
    const qint64 id = requireId(rental);
    // An empty note is sent as "no note" rather than as an empty string.
    const std::optional<QString> notes = entered->notes.isEmpty() ? std::nullopt : std::optional<QString>(entered->notes);
    auto sending = ApiService::receivePayment(id, entered->amount, entered->method, notes);
    const Json reply = co_await sending;
    if (!page) co_return false;
    showSuccess(paymentReceivedText(entered->amount, reply));
    co_return true;
  } catch (const std::exception& e) {
    if (page) ui::notify(ui::Notice::Error, userText(e), {.background = colours::materialRed700});
  }
  co_return false;
}

// Needs a server id, because the invoice is asked for by it. `page` is tested only for the failure
// notice; the share itself does not depend on it.
QCoro::Task<> sharePdf(QPointer<QWidget> page, Json rental) {
  const auto id = json_read::readWhole(json_read::member(rental, "id"));
  const Json& number = json_read::member(rental, "rental_number");
  // Stands in for the number of a rental that has none.
  const QString rentalNumber = number.is_null() ? QStringLiteral("invoice") : json_read::textForm(number);
  if (!id) {
    ui::notify(ui::Notice::Plain, QStringLiteral("Rental ID not found"));
    co_return;
  }
  ui::notify(ui::Notice::Plain, QStringLiteral("Preparing PDF..."), {.durationMs = 1000});
  try {
    auto sharing = PdfShareService::shareRentalPdf(*id, rentalNumber);
    co_await sharing;
  } catch (const std::exception& e) {
    // The cause as it reads ("PDF download failed: HTTP 500", "Cannot write ...").
    if (page) ui::notify(ui::Notice::Error, QStringLiteral("Share failed: ") + userText(e), {.background = colours::materialRed700});
  }
}

void showSuccess(const QString& text) {
  ui::notify(ui::Notice::Success, text, {.background = colours::materialGreen700});
  reloadRentalLists();
}

// Starts both reloads and returns without waiting, so a caller can close its page right after; the
// two tasks belong to no page.
void reloadRentalLists() {
  spawn(RentalList::instance().reload(), QStringLiteral("rentals list reload"));
  // A rental moves its customer's balance, which the customers list shows.
  spawn(CustomerChanges::instance().announceAfterSync(), QStringLiteral("customer notice"));
}


}  // namespace rental_actions
