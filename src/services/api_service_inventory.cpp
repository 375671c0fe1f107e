// Items, categories, locations, stock transfers, purchases, suppliers and maintenance logs.
#include "core/app_error.h"
#include "services/api_body.h"
#include "services/api_service.h"

using namespace api_body;

namespace {

// Builds the one body that storeItemCategory and updateItemCategory both send, so a field added
// here reaches the POST and the PUT alike. Both keys are written on each call, whatever
// description holds: an update sends the complete category, not just the part that changed.
Json categoryBody(const QString& name, const std::optional<QString>& description) {
  Json body = Json::object();
  body["name"] = text(name);
  body["description"] = textOrNull(description);
  return body;
}

// Shared by createLocation and updateLocation. The flag is assigned as a plain JSON boolean, so
// switching a location off means sending its name and address again with is_active false.
Json locationBody(const QString& name, const QString& address, bool isActive) {
  Json body = Json::object();
  body["name"] = text(name);
  body["address"] = text(address);
  body["is_active"] = isActive;
  return body;
}

// The six parameters after name have one type, so swapping two of them, say phone and email, still
// compiles and files each value under the wrong key. Keep this order equal to the one in
// storeSupplier and updateSupplier, which hand their arguments straight through. The references
// are read only while the body is built, before the request starts.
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

// The item id belongs to the body, so updateMaintenanceLog names the item again beside the log's
// own id in the path. An update can therefore send a different item for the same log.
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

// The plain list reads below follow this pattern. RecordFields arrives by value and is moved into
// getRecords, so fields must not be read after that line. The pending task sits in a local of the
// coroutine frame and stays alive while the await is suspended.
QCoro::Task<Records> ApiService::fetchItems(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/items"), QStringLiteral("Failed to load items"), std::move(fields));
  co_return co_await reading;
}

// The strings come by value because a coroutine can outlive the caller's temporaries; a reference
// parameter could dangle after the first suspension. The two prices are neighbouring doubles, so a
// swapped pair compiles without a complaint.
QCoro::Task<Json> ApiService::createItem(QString name, QString description, QString status,
                                         double dailyRate, double purchasePrice, qint64 quantity) {
  Json body = Json::object();
  body["name"] = text(name);
  body["daily_rate"] = number(dailyRate);
  body["quantity"] = whole(quantity);
  body["purchase_price"] = number(purchasePrice);
  body["status"] = text(status);
  body["description"] = text(description);
  // A create hands postJson 201, while the settings saves that use postJson hand it 200. The body
  // is moved, so nothing may be added to it after this call.
  auto saving = postJson(QStringLiteral("/items"), std::move(body), 201,
                         QStringLiteral("Failed to create item"));
  co_return co_await saving;
}

QCoro::Task<> ApiService::deleteItem(qint64 itemId) {
  auto sending = httpDelete(url(idPath("/items/", itemId)), authHeaders());
  const Reply reply = co_await sending;
  // Exactly 200 counts as deleted; a 204 would end in the throw as well. The error text is drawn
  // from the reply, with the fixed sentence passed along as the fallback. This check is written
  // out here, whereas the other deletes of this group leave it to deleteRecord.
  if (reply.status != 200) {
    throw AppError(extractError(reply.text(), QStringLiteral("Failed to delete item")));
  }
}

// Item 7 is asked for as /items/7/transactions. The reply is read as an object whose lists the
// caller names in lists, not as one flat list, which is why the result type differs from that of
// fetchItems.
QCoro::Task<record_set::ObjectReply> ApiService::fetchItemTransactions(qint64 itemId,
                                                                       std::vector<record_set::ListMember> lists) {
  auto reading = getObjectRecords(idPath("/items/", itemId, "/transactions"),
                                  QStringLiteral("Failed to load item transactions"), std::move(lists));
  co_return co_await reading;
}

QCoro::Task<Records> ApiService::fetchItemCategories(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/item-categories"), QStringLiteral("Failed to load item categories"),
                            std::move(fields));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::storeItemCategory(QString name, std::optional<QString> description) {
  auto saving = postJson(QStringLiteral("/item-categories"), categoryBody(name, description),
                         201, QStringLiteral("Failed to store item category"));
  co_return co_await saving;
}

// The category's id travels only in the path and is not repeated in the body. Unlike postJson,
// putJson takes no status argument.
QCoro::Task<Json> ApiService::updateItemCategory(qint64 categoryId, QString name,
                                                 std::optional<QString> description) {
  auto saving = putJson(idPath("/item-categories/", categoryId),
                        categoryBody(name, description),
                        QStringLiteral("Failed to update item category"));
  co_return co_await saving;
}

// Nothing is returned, but the task still has to be awaited: without the await this coroutine
// would finish before the delete does, and a failure would not reach the caller.
QCoro::Task<> ApiService::deleteItemCategory(qint64 categoryId) {
  auto deleting = deleteRecord(idPath("/item-categories/", categoryId),
                               QStringLiteral("Failed to delete item category"));
  co_await deleting;
}

QCoro::Task<Records> ApiService::fetchLocations(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/locations"), QStringLiteral("Failed to load locations"), std::move(fields));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::createLocation(QString name, QString address, bool isActive) {
  auto saving = postJson(QStringLiteral("/locations"), locationBody(name, address, isActive),
                         201, QStringLiteral("Failed to create location"));
  co_return co_await saving;
}

// Name, address and flag are all sent on each update, so a caller that wants to change one of them
// must supply the current values of the other two.
QCoro::Task<Json> ApiService::updateLocation(qint64 locationId, QString name, QString address,
                                             bool isActive) {
  auto saving = putJson(idPath("/locations/", locationId), locationBody(name, address, isActive),
                        QStringLiteral("Failed to update location"));
  co_return co_await saving;
}

QCoro::Task<> ApiService::deleteLocation(qint64 locationId) {
  auto deleting = deleteRecord(idPath("/locations/", locationId), QStringLiteral("Failed to delete location"));
  co_await deleting;
}

QCoro::Task<Records> ApiService::fetchStockTransfers(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/stock-transfers"), QStringLiteral("Failed to load stock transfers"), std::move(fields));
  co_return co_await reading;
}

// Four integers of one type stand side by side. Exchanging fromLocationId and toLocationId
// compiles and asks for the transfer in the opposite direction, so check the argument order at
// each call.
QCoro::Task<Json> ApiService::storeStockTransfer(qint64 itemId, qint64 fromLocationId,
                                                 qint64 toLocationId, qint64 quantity,
                                                 QString transferDate, std::optional<QString> note) {
  Json body = Json::object();
  body["item_id"] = whole(itemId);
  body["from_location_id"] = whole(fromLocationId);
  body["to_location_id"] = whole(toLocationId);
  body["quantity"] = whole(quantity);
  body["transfer_date"] = text(transferDate);
  // The key is present even when no note was given, so the body has the same six keys for each
  // transfer.
  body["note"] = textOrNull(note);
  auto saving = postJson(QStringLiteral("/stock-transfers"), std::move(body), 201,
                         QStringLiteral("Failed to store stock transfer"));
  co_return co_await saving;
}

// Sends the transfer's id and nothing else. No quantity is put back on this side, so a caller
// showing stock figures has to load them again to see what the server made of the deletion.
QCoro::Task<> ApiService::deleteStockTransfer(qint64 transferId) {
  auto deleting = deleteRecord(idPath("/stock-transfers/", transferId),
                               QStringLiteral("Failed to delete stock transfer"));
  co_await deleting;
}

QCoro::Task<Records> ApiService::fetchPurchases(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/purchases"), QStringLiteral("Failed to load purchases"), std::move(fields));
  co_return co_await reading;
}

// The purchase and its lines go out in one request, so there is no second call that could fail
// after the first was stored. Paid amount, discount and tax are passed on as given; no total is
// worked out from the items here.
QCoro::Task<Json> ApiService::storePurchase(QString purchaseDate, qint64 locationId,
                                            std::optional<qint64> supplierId,
                                            std::optional<QString> invoiceNumber,
                                            double amountPaid, double discount, double tax,
                                            QString paymentMethod, std::optional<QString> notes,
                                            Json items) {
  Json body = Json::object();
  body["purchase_date"] = text(purchaseDate);
  body["location_id"] = whole(locationId);
  // A purchase may have no supplier, but it must have a location: locationId is a plain integer,
  // supplierId an optional one.
  body["supplier_id"] = idOrNull(supplierId);
  body["invoice_number"] = textOrNull(invoiceNumber);
  body["amount_paid"] = number(amountPaid);
  body["discount"] = number(discount);
  body["tax"] = number(tax);
  body["payment_method"] = text(paymentMethod);
  body["notes"] = textOrNull(notes);
  // The lines are the caller's own JSON, attached unchanged, so their keys are settled where the
  // list is built. Moving avoids copying a long list.
  body["items"] = std::move(items);
  auto saving = postJson(QStringLiteral("/purchases"), std::move(body), 201,
                         QStringLiteral("Failed to store purchase"));
  co_return co_await saving;
}

QCoro::Task<> ApiService::deletePurchase(qint64 purchaseId) {
  auto deleting = deleteRecord(idPath("/purchases/", purchaseId), QStringLiteral("Failed to delete purchase"));
  co_await deleting;
}

QCoro::Task<Records> ApiService::fetchSuppliers(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/suppliers"), QStringLiteral("Failed to load suppliers"), std::move(fields));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::storeSupplier(QString name, std::optional<QString> phone,
                                            std::optional<QString> email,
                                            std::optional<QString> cnic,
                                            std::optional<QString> address,
                                            std::optional<QString> company,
                                            std::optional<QString> notes) {
  auto saving = postJson(QStringLiteral("/suppliers"),
                         supplierBody(name, phone, email, cnic, address, company, notes), 201,
                         QStringLiteral("Failed to store supplier"));
  co_return co_await saving;
}

// Contact details left empty are still named in the body, because supplierBody writes all seven
// keys. A caller changing just the phone number must therefore pass the other stored details
// along.
QCoro::Task<Json> ApiService::updateSupplier(qint64 supplierId, QString name,
                                             std::optional<QString> phone,
                                             std::optional<QString> email,
                                             std::optional<QString> cnic,
                                             std::optional<QString> address,
                                             std::optional<QString> company,
                                             std::optional<QString> notes) {
  auto saving = putJson(idPath("/suppliers/", supplierId),
                        supplierBody(name, phone, email, cnic, address, company, notes),
                        QStringLiteral("Failed to update supplier"));
  co_return co_await saving;
}

QCoro::Task<> ApiService::deleteSupplier(qint64 supplierId) {
  auto deleting = deleteRecord(idPath("/suppliers/", supplierId), QStringLiteral("Failed to delete supplier"));
  co_await deleting;
}

QCoro::Task<Records> ApiService::fetchMaintenanceLogs(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/maintenance-logs"), QStringLiteral("Failed to load maintenance logs"), std::move(fields));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::storeMaintenanceLog(qint64 itemId, QString maintenanceDate,
                                                  double cost, std::optional<QString> notes) {
  auto saving = postJson(QStringLiteral("/maintenance-logs"),
                         maintenanceBody(itemId, maintenanceDate, cost, notes), 201,
                         QStringLiteral("Failed to store maintenance log"));
  co_return co_await saving;
}

// Two ids of one type come first: logId selects the log through the path, itemId goes into the
// body. Exchanged, they would still compile and address another log.
QCoro::Task<Json> ApiService::updateMaintenanceLog(qint64 logId, qint64 itemId,
                                                   QString maintenanceDate, double cost,
                                                   std::optional<QString> notes) {
  auto saving = putJson(idPath("/maintenance-logs/", logId),
                        maintenanceBody(itemId, maintenanceDate, cost, notes),
                        QStringLiteral("Failed to update maintenance log"));
  co_return co_await saving;
}

QCoro::Task<> ApiService::deleteMaintenanceLog(qint64 logId) {
  auto deleting = deleteRecord(idPath("/maintenance-logs/", logId),
                               QStringLiteral("Failed to delete maintenance log"));
  co_await deleting;
}
