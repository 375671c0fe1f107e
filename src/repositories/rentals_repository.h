#pragma once
// The rental list (always fresh from the server), and the return or deletion of a rental that
// has a local copy on this device (from a sync pull, or made here), which go into the local
// store and the sync queue. A rental that exists on the server and has no local copy is returned
// or deleted on the server directly, and a rental that is known nowhere is refused: no call
// reports success for something that did nothing.
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class RentalsRepository {
public:
  RentalsRepository() = delete;

  // The rentals of GET /rentals, in the server's order. Fails as the REST client does.
  static QCoro::Task<Json> getAll();

  // The local copy of the signed-in shop's rental with this client uuid (the record plus
  // `_client_uuid`, `_server_id` when known and `_sync_status`), or null.
  static QCoro::Task<Json> getByClientUuid(QString clientUuid);

  // Returns a rental. With a local copy (by `clientUuid`, else by `serverId`): the copy is stored
  // with `status` "returned" and `return_datetime`, as `pending_update`, and a `return` is queued
  // with {return_datetime, manual_billing_days, payment_received, payment_method}. Without one but
  // with `serverId`: ApiService::returnRental. Without either: fails with "Rental not found on
  // this device".
  static QCoro::Task<> returnFromDialog(QString clientUuid, QString returnDatetime,
                                        qint64 manualBillingDays, double paymentReceived,
                                        QString paymentMethod,
                                        std::optional<qint64> serverId = std::nullopt);

  // Deletes a rental. With a local copy (by `clientUuid`, else by `serverId`): the copy is
  // dropped and a `delete` with {client_uuid} is queued. Without one but with `serverId`:
  // ApiService::deleteRental. Without either: fails with "Rental not found on this device".
  // (`delete` is a keyword, hence the underscore.)
  static QCoro::Task<> delete_(QString clientUuid, std::optional<qint64> serverId = std::nullopt);
};
