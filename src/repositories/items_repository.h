#pragma once
// The item list (always fresh from the server), new items (straight to the server) and item
// edits, which go into the local store and the sync queue; a sync pass pushes them.
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class ItemsRepository {
public:
  ItemsRepository() = delete;

  // The items of GET /items, in the server's order. Fails as the REST client does.
  static QCoro::Task<Json> getAll();

  // Posts the item (ApiService::createItem) and answers it as the server returns it, or null
  // when the server stored it but its reply is not the item.
  static QCoro::Task<Json> create(QString name, double dailyRate, qint64 quantity,
                                  double purchasePrice, QString status, QString description);

  // An edit of the item `serverId`: the local copy (found by the server id; one is made when
  // there is none) takes the values as `pending_update`, and an `update` is queued with
  // {client_uuid, name, daily_rate, quantity, purchase_price, description, status, id}. Answers the
  // queue entry's id (see LocalDatabaseService::getQueueEntry). Fails when the store cannot keep it.
  static QCoro::Task<qint64> updateFromForm(qint64 serverId, QString name, double dailyRate,
                                      qint64 quantity, double purchasePrice, QString description,
                                      QString status);
};
