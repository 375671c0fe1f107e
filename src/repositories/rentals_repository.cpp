#include "repositories/rentals_repository.h"

#include "core/app_error.h"
#include "core/json_read.h"
#include "repositories/repository_util.h"
#include "services/api_service.h"
#include "services/local_database_service.h"
#include "services/sync_manager.h"

namespace {

const QString kRentalsTable = QStringLiteral("rentals");

AppError notFound() { return AppError(QStringLiteral("Rental not found on this device")); }

// How the user knows a rental: its number.
QString rentalLabel(const Json& rental) { return json_read::textOf(rental, "rental_number"); }

// The shop's local copy of a rental that the queue can name: by its client uuid, else by its
// server id; null when there is none (or the copy has no client uuid, which the server's sync
// would not know).
QCoro::Task<Json> findLocalCopy(QString clientUuid, std::optional<qint64> serverId, qint64 tenant) {
  LocalDatabaseService& store = LocalDatabaseService::instance();
  Json local;
  if (!clientUuid.isEmpty()) {
    auto finding = store.getByClientUuid(kRentalsTable, clientUuid, tenant);
    local = co_await finding;
  }
  if (local.is_null() && serverId) {
    auto finding = store.getByServerId(kRentalsTable, *serverId, tenant);
    local = co_await finding;
  }
  if (json_read::stringOf(local, "_client_uuid").isEmpty()) co_return Json();
  co_return local;
}

}  // namespace

QCoro::Task<Json> RentalsRepository::getAll() {
  auto fetching = ApiService::fetchRentals();
  Json list = co_await fetching;
  Json out = repository_util::copyRecords(std::move(list), "rental");
  co_return out;
}

QCoro::Task<Json> RentalsRepository::getByClientUuid(QString clientUuid) {
  auto reading = SyncManager::currentTenant();
  const qint64 tenant = co_await reading;
  auto finding = LocalDatabaseService::instance().getByClientUuid(kRentalsTable, clientUuid, tenant);
  Json local = co_await finding;
  co_return local;
}

QCoro::Task<> RentalsRepository::returnFromDialog(QString clientUuid, QString returnDatetime,
                                                  qint64 manualBillingDays, double paymentReceived,
                                                  QString paymentMethod, std::optional<qint64> serverId) {
  auto reading = SyncManager::currentTenant();
  const qint64 tenant = co_await reading;
  auto finding = findLocalCopy(clientUuid, serverId, tenant);
  const Json local = co_await finding;
  if (local.is_null()) {
    if (!serverId) throw notFound();
    auto returning = ApiService::returnRental(*serverId, returnDatetime, manualBillingDays, paymentReceived,
                                              paymentMethod);
    co_await returning;
    co_return;
  }

  const QString localUuid = json_read::stringOf(local, "_client_uuid");
  const std::optional<long long> localServerId = json_read::readId(local, "_server_id");
  Json copy = repository_util::withoutLocalKeys(local);
  copy["status"] = "returned";
  copy["return_datetime"] = returnDatetime.toStdString();
  Json payload = Json::object();
  payload["return_datetime"] = returnDatetime.toStdString();
  payload["manual_billing_days"] = manualBillingDays;
  payload["payment_received"] = paymentReceived;
  payload["payment_method"] = paymentMethod.toStdString();
  auto saving = SyncManager::instance().saveAndQueue(
      kRentalsTable, localUuid, std::move(copy), QStringLiteral("pending_update"),
      localServerId ? std::optional<qint64>(*localServerId) : serverId, QStringLiteral("return"),
      std::move(payload), tenant, rentalLabel(local));
  co_await saving;
}

QCoro::Task<> RentalsRepository::delete_(QString clientUuid, std::optional<qint64> serverId) {
  auto reading = SyncManager::currentTenant();
  const qint64 tenant = co_await reading;
  auto finding = findLocalCopy(clientUuid, serverId, tenant);
  const Json local = co_await finding;
  if (local.is_null()) {
    if (!serverId) throw notFound();
    auto deleting = ApiService::deleteRental(*serverId);
    co_await deleting;
    co_return;
  }

  const QString localUuid = json_read::stringOf(local, "_client_uuid");
  auto dropping = LocalDatabaseService::instance().deleteLocalRow(kRentalsTable, localUuid, tenant);
  co_await dropping;
  Json payload = Json::object();
  payload["client_uuid"] = localUuid.toStdString();
  auto queueing = SyncManager::instance().enqueueOperation(localUuid, kRentalsTable, QStringLiteral("delete"),
                                                           std::move(payload), rentalLabel(local));
  co_await queueing;
}
