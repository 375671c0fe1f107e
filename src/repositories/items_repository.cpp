#include "repositories/items_repository.h"

#include "core/app_error.h"
#include "core/json_read.h"
#include "repositories/repository_util.h"
#include "services/api_service.h"
#include "services/local_database_service.h"
#include "services/sync_manager.h"

namespace {
const QString kItemsTable = QStringLiteral("items");
}  // namespace

QCoro::Task<Json> ItemsRepository::getAll() {
  auto fetching = ApiService::fetchItems(RecordFields{});
  const Records records = co_await fetching;
  Json out = repository_util::copyRecords(repository_util::wholeRecords(*records), "item");
  co_return out;
}

QCoro::Task<Json> ItemsRepository::create(QString name, double dailyRate, qint64 quantity, double purchasePrice,
                                          QString status, QString description) {
  auto creating = ApiService::createItem(name, description, status, dailyRate, purchasePrice, quantity);
  Json item = co_await creating;
  // Stored whatever the reply's body: null when it is not the item.
  if (!item.is_object()) item = Json();
  co_return item;
}

QCoro::Task<qint64> ItemsRepository::updateFromForm(qint64 serverId, QString name, double dailyRate, qint64 quantity,
                                                    double purchasePrice, QString description, QString status) {
  auto reading = SyncManager::currentTenant();
  const qint64 tenant = co_await reading;
  LocalDatabaseService& store = LocalDatabaseService::instance();
  auto finding = store.getByServerId(kItemsTable, serverId, tenant);
  const Json local = co_await finding;
  // An item this device (or whose copy came without a client uuid) gets one under a
  // client uuid of its own; the server knows the record by its id.
  QString clientUuid = json_read::stringOf(local, "_client_uuid");
  if (clientUuid.isEmpty()) clientUuid = repository_util::newClientUuid();
  Json payload = Json::object();
  payload["client_uuid"] = clientUuid.toStdString();
  payload["name"] = name.toStdString();
  payload["daily_rate"] = dailyRate;
  payload["quantity"] = quantity;
  payload["purchase_price"] = purchasePrice;
  payload["description"] = description.toStdString();
  payload["status"] = status.toStdString();
  payload["id"] = serverId;
  Json copy = repository_util::mergedCopy(local, payload);
  auto saving = SyncManager::instance().saveAndQueue(kItemsTable, clientUuid, std::move(copy),
                                                     QStringLiteral("pending_update"), serverId,
                                                     QStringLiteral("update"), std::move(payload), tenant, name);
  const qint64 entry = co_await saving;
  co_return entry;
}
