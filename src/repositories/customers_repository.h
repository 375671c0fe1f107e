#pragma once
// The customer list (always fresh from the server) and the customers created or edited on this
// device, which go into the local store and the sync queue; a sync pass pushes them. Once the pass
// that the queueing started has ended, CustomerChanges tells the pages that show customers.
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class CustomersRepository {
public:
  CustomersRepository() = delete;

  // The customers of GET /customers, in the server's order. Fails as the REST client does.
  static QCoro::Task<Json> getAll();

  // A customer created here: stored as `pending_create` under a new client uuid and queued as a
  // `create`. Answers {client_uuid, name, phone, email, cnic, cnic_expiry, address} with
  // `_client_uuid` and `_sync_status` ("pending_create") added; the values are kept as given
  // (`cnicExpiry` year-month-day or null). Fails when the store cannot keep it.
  static QCoro::Task<Json> create(QString name, QString phone, QString email, QString cnic,
                                  std::optional<QString> cnicExpiry, QString address);

  // An edit of the customer `serverId`: the local copy (found by the server id; one is made
  // when there is none) takes the values as `pending_update`, and an `update` is queued whose
  // payload carries the server `id`. Fails when the store cannot keep it.
  static QCoro::Task<> updateFromForm(qint64 serverId, QString name, QString phone, QString email,
                                      QString cnic, std::optional<QString> cnicExpiry,
                                      QString address);
};
