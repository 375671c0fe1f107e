#pragma once
// What the rentals list and the rental detail do alike to a rental: send a confirmed return,
// delete it, reopen it, take a payment and share its invoice.
//
// Where a return or deletion goes: a rental with a server id goes to the server; a rental known
// only by its client uuid goes to RentalsRepository, which queues it against this device's local
// copy (and fails when there is none); a rental with neither is refused. Nothing is reported
// done that went nowhere.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

namespace rental_actions {

// A rental's client uuid (empty when none) and server id (a JSON integer).
struct Keys {
  QString clientUuid;
  std::optional<qint64> serverId;
};
// For a return: `_client_uuid`, else `client_uuid`; `id`, else `_server_id`.
Keys returnKeys(const Json& rental);
// For a deletion: `client_uuid`, else `_client_uuid`; `id`.
Keys deleteKeys(const Json& rental);

// The four values of a confirmed return dialog, with their defaults.
struct ReturnValues {
  QString returnDatetime;
  qint64 manualBillingDays = 0;
  double paymentReceived = 0;
  QString paymentMethod = QStringLiteral("cash");
};
ReturnValues returnValues(const Json& rentalReturn);

// Sends the return of the rental. Fails with "Rental has no id or uuid" for a rental with
// neither, and as the repository or the REST client fails.
QCoro::Task<> sendReturn(Json rental, Json rentalReturn);

// Deletes the rental. Fails with "Cannot delete: missing id and client_uuid" for a rental with
// neither, and as the repository or the REST client fails.
QCoro::Task<> deleteRental(Json rental);

// Reopens the rental on the server (by its `id`).
QCoro::Task<> reopenRental(Json rental);

// The payment of a rental: the receive-payment sheet with the amount due, the amount checked
// ("Enter valid amount" when it is not above 0), the PIN of the action `payment`, the payment
// sent and "Received Rs ..." shown. Failures show the text a user reads (userText). Answers true
// when the payment was recorded and `page` is still shown (the caller then reloads).
QCoro::Task<bool> takePayment(QPointer<QWidget> page, Json rental, double amountDue);

// "Received Rs 500. Remaining: Rs 300.0": the amount whole, without separators, and the reply's
// `remaining` as the server wrote it (0 when missing).
QString paymentReceivedText(double amount, const Json& reply);

// Shares the rental's invoice PDF: "Rental ID not found" without a readable id, else "Preparing
// PDF..." and the share; a failure shows "Share failed: " and its text while `page` is shown.
QCoro::Task<> sharePdf(QPointer<QWidget> page, Json rental);


// The green notice of an action that reached the server, then reloadRentalLists().
void showSuccess(const QString& text);
// After a rental was created, changed, returned, paid or deleted: the shared rentals list reads
// the server again, so every list on screen shows the change (its pages follow changed()); the
// customers list, whose balances the rental moves, reads again once no sync pass runs.
void reloadRentalLists();

}  // namespace rental_actions
