#include "repositories/customers_repository.h"

#include "core/json_read.h"
#include "core/spawn.h"
#include "repositories/repository_util.h"
#include "services/api_service.h"
#include "services/customer_changes.h"
#include "services/local_database_service.h"
#include "services/sync_manager.h"

namespace {

const QString kCustomersTable = QStringLiteral("customers");

Json optionalText(const std::optional<QString>& s) { return s ? jsonString(*s) : Json(nullptr); }

// The form's values in the order the server receives them.
Json customerValues(const QString& clientUuid, const QString& name, const QString& phone, const QString& email,
                    const QString& cnic, const std::optional<QString>& cnicExpiry, const QString& address) {
  Json v = Json::object();
  v["client_uuid"] = clientUuid.toStdString();
  v["name"] = name.toStdString();
  v["phone"] = phone.toStdString();
  v["email"] = email.toStdString();
  v["cnic"] = cnic.toStdString();
  v["cnic_expiry"] = optionalText(cnicExpiry);
  v["address"] = address.toStdString();
  return v;
}

}  // namespace

QCoro::Task<Json> CustomersRepository::getAll() {
  auto fetching = ApiService::fetchCustomers(RecordFields{});
  const Records records = co_await fetching;
  Json out = repository_util::copyRecords(repository_util::wholeRecords(*records), "customer");
  co_return out;
}

QCoro::Task<Json> CustomersRepository::create(QString name, QString phone, QString email, QString cnic,
                                              std::optional<QString> cnicExpiry, QString address) {
  const QString clientUuid = repository_util::newClientUuid();
  Json record = customerValues(clientUuid, name, phone, email, cnic, cnicExpiry, address);
  auto reading = SyncManager::currentTenant();
  const qint64 tenant = co_await reading;
  auto saving = SyncManager::instance().saveAndQueue(kCustomersTable, clientUuid, record, QStringLiteral("pending_create"),
                                                     std::nullopt, QStringLiteral("create"), record, tenant, name);
  co_await saving;
  spawn(CustomerChanges::instance().announceAfterSync(), QStringLiteral("customer notice"));
  record["_client_uuid"] = clientUuid.toStdString();
  record["_sync_status"] = "pending_create";
  co_return record;
}

QCoro::Task<> CustomersRepository::updateFromForm(qint64 serverId, QString name, QString phone, QString email,
                                                  QString cnic, std::optional<QString> cnicExpiry,
                                                  QString address) {
  auto reading = SyncManager::currentTenant();
  const qint64 tenant = co_await reading;
  LocalDatabaseService& store = LocalDatabaseService::instance();
  auto finding = store.getByServerId(kCustomersTable, serverId, tenant);
  const Json local = co_await finding;
  // A customer this device (or whose copy came without a client uuid) gets one
  // under a client uuid of its own; the server knows the record by its id.
  QString clientUuid = json_read::stringOf(local, "_client_uuid");
  if (clientUuid.isEmpty()) clientUuid = repository_util::newClientUuid();
  Json payload = customerValues(clientUuid, name, phone, email, cnic, cnicExpiry, address);
  payload["id"] = serverId;
  Json copy = repository_util::mergedCopy(local, payload);
  auto saving = SyncManager::instance().saveAndQueue(kCustomersTable, clientUuid, std::move(copy),
                                                     QStringLiteral("pending_update"), serverId,
                                                     QStringLiteral("update"), std::move(payload), tenant, name);
  co_await saving;
  spawn(CustomerChanges::instance().announceAfterSync(), QStringLiteral("customer notice"));
}
