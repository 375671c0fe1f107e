// Items, categories, locations, stock transfers, purchases, suppliers and maintenance logs.
#include "core/app_error.h"
#include "services/api_body.h"
#include "services/api_service.h"

using namespace api_body;

namespace {

Json categoryBody(const QString& name, const std::optional<QString>& description) {
  Json body = Json::object();
  body["name"] = text(name);
  body["description"] = textOrNull(description);
  return body;
}

Json locationBody(const QString& name, const QString& address, bool isActive) {
  Json body = Json::object();
  body["name"] = text(name);
  body["address"] = text(address);
  body["is_active"] = isActive;
  return body;
}

Json supplierBody(const QString& name, const std::optional<QString>& phone,
                  const std::optional<QString>& email, const std::optional<QString>& cnic,
                  const std::optional<QString>& address, const std::optional<QString>& company,
                  const std::optional<QString>& notes) {
  Json body = Json::object();
  body["name"] = text(name);
  body["phone"] = textOrNull(phone);
  body["email"] = textOrNull(email);
  body["cnic"] = textOrNull(cnic);
  body["address"] = textOrNull(address);
  body["company"] = textOrNull(company);
  body["notes"] = textOrNull(notes);
  return body;
}

Json maintenanceBody(qint64 itemId, const QString& maintenanceDate, double cost,
                     const std::optional<QString>& notes) {
  Json body = Json::object();
  body["item_id"] = whole(itemId);
  body["maintenance_date"] = text(maintenanceDate);
  body["cost"] = number(cost);
  body["notes"] = textOrNull(notes);
  return body;
}

}  // namespace

QCoro::Task<Json> ApiService::fetchItems() {
  co_return co_await getJson(QStringLiteral("/items"), QStringLiteral("Failed to load items"),
                             Shape::Array);
}

QCoro::Task<Json> ApiService::createItem(QString name, QString description, QString status,
                                         double dailyRate, double purchasePrice, qint64 quantity) {
  Json body = Json::object();
  body["name"] = text(name);
  body["daily_rate"] = number(dailyRate);
  body["quantity"] = whole(quantity);
  body["purchase_price"] = number(purchasePrice);
  body["status"] = text(status);
  body["description"] = text(description);
  co_return co_await postJson(QStringLiteral("/items"), std::move(body), 201,
                              QStringLiteral("Failed to create item"));
}

QCoro::Task<> ApiService::deleteItem(qint64 itemId) {
  const Reply reply = co_await httpDelete(url(idPath("/items/", itemId)), authHeaders());
  if (reply.status != 200) {
    throw AppError(extractError(reply.text(), QStringLiteral("Failed to delete item")));
  }
}

QCoro::Task<Json> ApiService::fetchItemTransactions(qint64 itemId) {
  co_return co_await getJson(idPath("/items/", itemId, "/transactions"),
                             QStringLiteral("Failed to load item transactions"), Shape::Object);
}

QCoro::Task<Json> ApiService::fetchItemCategories() {
  co_return co_await getJson(QStringLiteral("/item-categories"),
                             QStringLiteral("Failed to load item categories"), Shape::Array);
}

QCoro::Task<Json> ApiService::storeItemCategory(QString name, std::optional<QString> description) {
  co_return co_await postJson(QStringLiteral("/item-categories"), categoryBody(name, description),
                              201, QStringLiteral("Failed to store item category"));
}

QCoro::Task<Json> ApiService::updateItemCategory(qint64 categoryId, QString name,
                                                 std::optional<QString> description) {
  co_return co_await putJson(idPath("/item-categories/", categoryId),
                             categoryBody(name, description),
                             QStringLiteral("Failed to update item category"));
}

QCoro::Task<> ApiService::deleteItemCategory(qint64 categoryId) {
  co_await deleteRecord(idPath("/item-categories/", categoryId),
                        QStringLiteral("Failed to delete item category"));
}

QCoro::Task<Json> ApiService::fetchLocations() {
  co_return co_await getJson(QStringLiteral("/locations"),
                             QStringLiteral("Failed to load locations"), Shape::Array);
}

QCoro::Task<Json> ApiService::createLocation(QString name, QString address, bool isActive) {
  co_return co_await postJson(QStringLiteral("/locations"), locationBody(name, address, isActive),
                              201, QStringLiteral("Failed to create location"));
}

QCoro::Task<Json> ApiService::updateLocation(qint64 locationId, QString name, QString address,
                                             bool isActive) {
  co_return co_await putJson(idPath("/locations/", locationId), locationBody(name, address, isActive),
                             QStringLiteral("Failed to update location"));
}

QCoro::Task<> ApiService::deleteLocation(qint64 locationId) {
  co_await deleteRecord(idPath("/locations/", locationId), QStringLiteral("Failed to delete location"));
}

QCoro::Task<Json> ApiService::fetchStockTransfers() {
  co_return co_await getJson(QStringLiteral("/stock-transfers"),
                             QStringLiteral("Failed to load stock transfers"), Shape::Array);
}

QCoro::Task<Json> ApiService::storeStockTransfer(qint64 itemId, qint64 fromLocationId,
                                                 qint64 toLocationId, qint64 quantity,
                                                 QString transferDate, std::optional<QString> note) {
  Json body = Json::object();
  body["item_id"] = whole(itemId);
  body["from_location_id"] = whole(fromLocationId);
  body["to_location_id"] = whole(toLocationId);
  body["quantity"] = whole(quantity);
  body["transfer_date"] = text(transferDate);
  body["note"] = textOrNull(note);
  co_return co_await postJson(QStringLiteral("/stock-transfers"), std::move(body), 201,
                              QStringLiteral("Failed to store stock transfer"));
}

QCoro::Task<> ApiService::deleteStockTransfer(qint64 transferId) {
  co_await deleteRecord(idPath("/stock-transfers/", transferId),
                        QStringLiteral("Failed to delete stock transfer"));
}

QCoro::Task<Json> ApiService::fetchPurchases() {
  co_return co_await getJson(QStringLiteral("/purchases"),
                             QStringLiteral("Failed to load purchases"), Shape::Array);
}

QCoro::Task<Json> ApiService::storePurchase(QString purchaseDate, qint64 locationId,
                                            std::optional<qint64> supplierId,
                                            std::optional<QString> invoiceNumber,
                                            double amountPaid, double discount, double tax,
                                            QString paymentMethod, std::optional<QString> notes,
                                            Json items) {
  Json body = Json::object();
  body["purchase_date"] = text(purchaseDate);
  body["location_id"] = whole(locationId);
  body["supplier_id"] = idOrNull(supplierId);
  body["invoice_number"] = textOrNull(invoiceNumber);
  body["amount_paid"] = number(amountPaid);
  body["discount"] = number(discount);
  body["tax"] = number(tax);
  body["payment_method"] = text(paymentMethod);
  body["notes"] = textOrNull(notes);
  body["items"] = std::move(items);
  co_return co_await postJson(QStringLiteral("/purchases"), std::move(body), 201,
                              QStringLiteral("Failed to store purchase"));
}

QCoro::Task<> ApiService::deletePurchase(qint64 purchaseId) {
  co_await deleteRecord(idPath("/purchases/", purchaseId), QStringLiteral("Failed to delete purchase"));
}

QCoro::Task<Json> ApiService::fetchSuppliers() {
  co_return co_await getJson(QStringLiteral("/suppliers"),
                             QStringLiteral("Failed to load suppliers"), Shape::Array);
}

QCoro::Task<Json> ApiService::storeSupplier(QString name, std::optional<QString> phone,
                                            std::optional<QString> email,
                                            std::optional<QString> cnic,
                                            std::optional<QString> address,
                                            std::optional<QString> company,
                                            std::optional<QString> notes) {
  co_return co_await postJson(QStringLiteral("/suppliers"),
                              supplierBody(name, phone, email, cnic, address, company, notes), 201,
                              QStringLiteral("Failed to store supplier"));
}

QCoro::Task<Json> ApiService::updateSupplier(qint64 supplierId, QString name,
                                             std::optional<QString> phone,
                                             std::optional<QString> email,
                                             std::optional<QString> cnic,
                                             std::optional<QString> address,
                                             std::optional<QString> company,
                                             std::optional<QString> notes) {
  co_return co_await putJson(idPath("/suppliers/", supplierId),
                             supplierBody(name, phone, email, cnic, address, company, notes),
                             QStringLiteral("Failed to update supplier"));
}

QCoro::Task<> ApiService::deleteSupplier(qint64 supplierId) {
  co_await deleteRecord(idPath("/suppliers/", supplierId), QStringLiteral("Failed to delete supplier"));
}

QCoro::Task<Json> ApiService::fetchMaintenanceLogs() {
  co_return co_await getJson(QStringLiteral("/maintenance-logs"),
                             QStringLiteral("Failed to load maintenance logs"), Shape::Array);
}

QCoro::Task<Json> ApiService::storeMaintenanceLog(qint64 itemId, QString maintenanceDate,
                                                  double cost, std::optional<QString> notes) {
  co_return co_await postJson(QStringLiteral("/maintenance-logs"),
                              maintenanceBody(itemId, maintenanceDate, cost, notes), 201,
                              QStringLiteral("Failed to store maintenance log"));
}

QCoro::Task<Json> ApiService::updateMaintenanceLog(qint64 logId, qint64 itemId,
                                                   QString maintenanceDate, double cost,
                                                   std::optional<QString> notes) {
  co_return co_await putJson(idPath("/maintenance-logs/", logId),
                             maintenanceBody(itemId, maintenanceDate, cost, notes),
                             QStringLiteral("Failed to update maintenance log"));
}

QCoro::Task<> ApiService::deleteMaintenanceLog(qint64 logId) {
  co_await deleteRecord(idPath("/maintenance-logs/", logId),
                        QStringLiteral("Failed to delete maintenance log"));
}
