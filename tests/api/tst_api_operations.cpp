// Every operation of the REST client against the fake shop server: the exact request (method,
// target, headers present and absent, body bytes), the one accepted status with its result, and
// the message of a refusal.
#include <QTest>
#include <functional>
#include <map>

#include "api_test_util.h"
#include "core/app_config.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "support/fake_shop_server.h"

using namespace test_support;

namespace {

// Bearer expects the Authorization header and forbids Content-Type, Write expects both, and
// Anonymous expects Content-Type but forbids Authorization. The choice follows the headers, not
// the verb: a POST can be Bearer when it carries no Content-Type.
enum class HeaderSet { Bearer, Write, Anonymous };
// What an accepted reply gives back, and what a refusal does.
enum class Kind { Object, Array, Nothing, Bytes, Lookup, DueRentals, Pin };

// One row of the table. The helpers below fill it by position, so a field inserted in the middle
// shifts the values in every brace list; a new optional field belongs at the end with a default,
// like appendsBody.
struct OpCase {
  // A factory rather than a started task: the test calls it twice, once for the accepted status
  // and once for the refusal, and each call has to send a fresh request.
  std::function<QCoro::Task<Json>()> call;
  QByteArray method;
  QByteArray target;
  HeaderSet headers;
  QByteArray body;  // exact bytes; empty: no body
  // The status the fake server sends in the first half of the test. It also decides which status
  // the second half uses as the refusal.
  int accept;
  Kind kind;
  QString refusal;           // the failure's message on another status
  bool appendsBody = false;  // ... followed by the reply's body text
};

// The asJson overloads bring the different result types of the client to Json, so that one column
// can hold all the calls. A task without a result becomes the fixed text "done", which
// expectedResult() repeats for Kind::Nothing. A failure thrown by the inner task passes through
// co_await unchanged, so refusals can still be examined.
QCoro::Task<Json> asJson(QCoro::Task<> task) {
  co_await task;
  co_return Json("done");
}
// Hex keeps a zero byte and bytes that are not valid UTF-8 comparable inside a JSON string: "%PDF"
// becomes "25504446".
QCoro::Task<Json> asJson(QCoro::Task<QByteArray> task) {
  const QByteArray bytes = co_await task;
  co_return Json(bytes.toHex().toStdString());
}
// A list read as records: the list it came from, each record decoded from its own text.
QCoro::Task<Json> asJson(QCoro::Task<Records> task) {
  const Records records = co_await task;
  Json list = Json::array();
  for (size_t i = 0; i < records->size(); ++i) list.push_back(records->json(i));
  co_return list;
}
// An object read with its lists as records: asked for none, the whole object.
QCoro::Task<Json> asJson(QCoro::Task<record_set::ObjectReply> task) {
  record_set::ObjectReply reply = co_await task;
  // The move is written out because rest is a member of a local, which a plain co_return would
  // copy.
  co_return std::move(reply.rest);
}
// The fields a list read keeps in the tests: the id alone (the records keep their own text).
RecordFields idOnly() { return {RecordField("id")}; }

// The reply body of every refusal.
const QByteArray kRefusalBody = R"({"message":"Server says no","errors":{"name":["Name is bad"]}})";

// The argument form of kLines. The two have to change together, since the expected bodies splice
// in kLines where the calls pass lineItems().
Json lineItems() {
  return Json::array({Json{{"item_id", 5}, {"quantity", 2}, {"billing_days", 3}, {"rate_amount", 1200.0}}});
}
// Key order is part of the expectation: item_id comes first although billing_days would sort
// before it. The rate keeps its ".0" because it is passed as a floating-point number, while the
// quantity is an integer.
const QByteArray kLines = R"([{"item_id":5,"quantity":2,"billing_days":3,"rate_amount":1200.0}])";

// A list with a single entry, shared by the save calls of the configurable lists; kField is the
// same value as the bytes that must reach the server.
Json field() { return Json::array({Json{{"key", "notes"}, {"label", "Notes"}, {"show", true}}}); }
const QByteArray kField = R"([{"key":"notes","label":"Notes","show":true}])";

using Cases = std::vector<std::pair<QString, OpCase>>;

// A read is a GET with the bearer token, no body and 200 as its accepted status. The refusal text
// is left empty for the kinds that answer a refusal with a value instead of a failure.
void addRead(Cases& c, const QString& name, std::function<QCoro::Task<Json>()> call, const QByteArray& target,
             Kind kind, const QString& refusal) {
  c.push_back({name, {std::move(call), "GET", target, HeaderSet::Bearer, {}, 200, kind, refusal}});
}
// A deletion expects Kind::Nothing, so its call has to be wrapped in the asJson() overload for
// tasks without a result; otherwise the comparison with "done" fails.
void addDelete(Cases& c, const QString& name, std::function<QCoro::Task<Json>()> call, const QByteArray& target,
               const QString& refusal) {
  c.push_back({name, {std::move(call), "DELETE", target, HeaderSet::Bearer, {}, 200, Kind::Nothing, refusal}});
}
// The method and the accepted status stay parameters because writes are POST or PUT and are
// accepted with 200 or 201. An empty body is allowed and still expects the JSON Content-Type.
void addWrite(Cases& c, const QString& name, std::function<QCoro::Task<Json>()> call, const QByteArray& method,
              const QByteArray& target, const QByteArray& body, int accept, Kind kind, const QString& refusal,
              bool appendsBody = false) {
  c.push_back({name, {std::move(call), method, target, HeaderSet::Write, body, accept, kind, refusal, appendsBody}});
}

// The table is built once, on the first call, and not changed afterwards. That keeps the
// references handed out by caseNamed() valid for the rest of the run.
const Cases& cases() {
  static const Cases all = [] {
    Cases c;
    using A = ApiService;
    // The lambdas that need it capture this by value, since they run long after the builder
    // function has returned.
    const auto none = std::nullopt;

    // Rentals, customers, dashboard, sync.
    addRead(c, "fetchRentals", [] { return A::fetchRentals(); }, "/api/rentals", Kind::Array, "Failed to load rentals");
    addRead(c, "fetchRentalDetail", [] { return A::fetchRentalDetail(7); }, "/api/rentals/7", Kind::Object,
            "Failed to load rental detail");
    // The billing name keeps its surrounding spaces and the empty e-mail stays an empty string, so
    // the client must not trim or drop them. The body also holds "notes":null, for which the call
    // passes no argument. Whole amounts arrive as floating-point numbers: 1500 becomes 1500.0.
    addWrite(c, "createRental", [] {
               return A::createRental(12, lineItems(), 1500, 0, " Ali ", "12345-1234567-1", QStringLiteral("2031-06-05"), "0300-1234567", "",
                                      QStringLiteral("\u0628\u0644\u0627\u0644"), "", QStringLiteral("2024-03-10"),
                                      QStringLiteral("2024-03-05 09:05:03"));
             },
             "POST", "/api/rentals",
             R"({"customer_id":12,"items":)" + kLines +
                 R"(,"advance_amount":1500.0,"discount_amount":0.0,"notes":null,"billing_name":" Ali ",)"
                 R"("cnic_number":"12345-1234567-1","cnic_expiry":"2031-06-05","customer_phone":"0300-1234567",)"
                 R"("customer_email":"","reference_name":"\u0628\u0644\u0627\u0644","reference_phone":"",)"
                 R"("expected_return_date":"2024-03-10","start_datetime":"2024-03-05 09:05:03"})",
             201, Kind::Object, "Failed to create rental");
    c.back().second.body.replace(R"(\u0628\u0644\u0627\u0644)", "\xD8\xA8\xD9\x84\xD8\xA7\xD9\x84");
    // A creation keeps the keys of missing values: customer, expiry and both dates are sent as
    // null, and empty texts as "". The full update below treats missing dates differently.
    addWrite(c, "createRental without customer or dates", [none] {
               return A::createRental(none, Json::array(), 0, 0, "", "", none, "", "", "", "", none, none);
             },
             "POST", "/api/rentals",
             R"({"customer_id":null,"items":[],"advance_amount":0.0,"discount_amount":0.0,"notes":null,)"
             R"("billing_name":"","cnic_number":"","cnic_expiry":null,"customer_phone":"","customer_email":"",)"
             R"("reference_name":"","reference_phone":"","expected_return_date":null,"start_datetime":null})",
             201, Kind::Object, "Failed to create rental");
    // The failure message is the prefix followed by the reply's raw text, here "Update failed: "
    // and then the whole of kRefusalBody. Compared with a creation, the body has neither
    // customer_id nor notes, and the items come last.
    addWrite(c, "updateRentalFull", [] {
               return A::updateRentalFull(7, lineItems(), 1500, 250.5, "Ali", "12345-1234567-1", QStringLiteral("2031-06-05"), "0300", "a@b.pk",
                                          "Bilal", "0301", QStringLiteral("2024-03-10"),
                                          QStringLiteral("2024-03-05 09:05:03"));
             },
             "PUT", "/api/rentals/7",
             R"({"billing_name":"Ali","cnic_number":"12345-1234567-1","cnic_expiry":"2031-06-05","customer_phone":"0300",)"
             R"("customer_email":"a@b.pk","reference_name":"Bilal","reference_phone":"0301",)"
             R"("advance_amount":1500.0,"discount_amount":250.5,"start_datetime":"2024-03-05 09:05:03",)"
             R"("expected_return_date":"2024-03-10","items":)" + kLines + "}",
             200, Kind::Object, "Update failed: ", true);
    // Missing dates leave their keys out altogether: cnic_expiry, start_datetime and
    // expected_return_date are absent rather than null. Sending null here would be a different
    // request and would fail the byte comparison.
    addWrite(c, "updateRentalFull without dates", [none] {
               return A::updateRentalFull(7, Json::array(), 0, 0, "", "", none, "", "", "", "", none, none);
             },
             "PUT", "/api/rentals/7",
             R"({"billing_name":"","cnic_number":"","customer_phone":"","customer_email":"","reference_name":"",)"
             R"("reference_phone":"","advance_amount":0.0,"discount_amount":0.0,"items":[]})",
             200, Kind::Object, "Update failed: ", true);
    // Zero is a real value and is sent: the payment goes out as 0.0 and the billing days as the
    // integer 0, neither being left out.
    addWrite(c, "returnRental", [] { return A::returnRental(7, "2024-03-08T18:30:00", 0, 0, "cash"); }, "POST",
             "/api/rentals/7/return",
             R"({"payment_received":0.0,"return_datetime":"2024-03-08T18:30:00","manual_billing_days":0,)"
             R"("payment_method":"cash"})",
             200, Kind::Object, "Failed to return rental: ", true);
    // The expected refusal is the message field of the reply itself, not a fixed text of the
    // client.
    addWrite(c, "receivePayment with notes",
             [] { return A::receivePayment(7, 500, "bank", QStringLiteral("Second instalment")); }, "POST",
             "/api/rentals/7/receive-payment", R"({"amount":500.0,"payment_method":"bank","notes":"Second instalment"})",
             200, Kind::Object, "Server says no");
    // Empty notes drop the key, exactly as absent notes do in the next case. Partner payments
    // differ and send an empty text.
    addWrite(c, "receivePayment with empty notes", [] { return A::receivePayment(7, 500, "cash", QString()); },
             "POST", "/api/rentals/7/receive-payment", R"({"amount":500.0,"payment_method":"cash"})", 200,
             Kind::Object, "Server says no");
    // 0.1 has no exact binary form; the body must show the short "0.1" and not a long run of
    // digits.
    addWrite(c, "receivePayment without notes", [none] { return A::receivePayment(7, 0.1, "cash", none); },
             "POST", "/api/rentals/7/receive-payment", R"({"amount":0.1,"payment_method":"cash"})", 200,
             Kind::Object, "Server says no");
    // A write without a body: no bytes are sent, yet Content-Type is still expected. A
    // Content-Length, if there is one, has to be 0.
    addWrite(c, "reopenRental", [] { return A::reopenRental(7); }, "POST", "/api/rentals/7/reopen", {}, 200,
             Kind::Object, "Failed to reopen rental: ", true);
    addDelete(c, "deleteRental", [] { return asJson(A::deleteRental(7)); }, "/api/rentals/7", "Delete failed");
    // The 201 in the message is the refusal status the test picks for a case that accepts 200.
    // Changing that choice in everyOperation() means changing this text as well.
    addRead(c, "downloadRentalPdfA4", [] { return asJson(A::downloadRentalPdfA4(7)); }, "/api/rentals/7/pdf-a4",
            Kind::Bytes, "PDF download failed: HTTP 201");
    addRead(c, "fetchCustomers", [] { return asJson(A::fetchCustomers(idOnly())); }, "/api/customers", Kind::Array,
            "Failed to load customers");
    // The hyphens are removed before the number goes into the query: 35202-1234567-1 is sent as
    // 3520212345671. No refusal text is given because a refused lookup yields a null value instead
    // of a failure.
    addRead(c, "lookupCustomerByCnic", [] { return A::lookupCustomerByCnic("35202-1234567-1"); },
            "/api/customers/lookup?cnic=3520212345671", Kind::Lookup, {});
    addRead(c, "fetchCustomerLedger", [] { return A::fetchCustomerLedger(4); }, "/api/customers/4/ledger",
            Kind::Object, "Failed to load customer ledger");
    // Here the message is the field error of the reply, "Name is bad", and not its general message
    // "Server says no". The reply holds both, so the case shows which one this operation prefers.
    addDelete(c, "deleteCustomer", [] { return asJson(A::deleteCustomer(4)); }, "/api/customers/4", "Name is bad");
    addRead(c, "fetchSummary", [] { return A::fetchSummary(); }, "/api/dashboard-summary", Kind::Object,
            "Failed to load summary");
    // A refusal gives an empty list with a count of 0, so there is no message to expect.
    addRead(c, "fetchDueRentals", [] { return A::fetchDueRentals(); }, "/api/notifications/due-rentals",
            Kind::DueRentals, {});
    // The caller passes the bare array; the client wraps it in an object under "operations".
    addWrite(c, "syncPush", [] {
               return A::syncPush(Json::array({Json{{"type", "create"}, {"table", "customers"}, {"data", {{"name", "Ali"}}}}}));
             },
             "POST", "/api/sync/push", R"({"operations":[{"type":"create","table":"customers","data":{"name":"Ali"}}]})",
             200, Kind::Object, "Sync push failed: ", true);
    // The colons of the timestamp have to be percent-encoded in the query, so 00:00 is sent as
    // 00%3A00. The hyphens and letters stay as they are.
    addRead(c, "syncPull", [] { return A::syncPull("1970-01-01T00:00:00Z"); },
            "/api/sync/pull?since=1970-01-01T00%3A00%3A00Z", Kind::Object, "Sync pull failed: ");
    // addRead() has no parameter for this flag, so it is set on the case just added. Nothing may
    // be inserted between the two statements.
    c.back().second.appendsBody = true;

    // Items, inventory, purchasing.
    addRead(c, "fetchItems", [] { return asJson(A::fetchItems(idOnly())); }, "/api/items", Kind::Array, "Failed to load items");
    // The arguments and the body are ordered differently: the description is the second argument
    // but the last key. The distinct numbers 1500, 12000 and 3 expose a mix-up of rate, price and
    // quantity.
    addWrite(c, "createItem", [] { return A::createItem("Drill", "Bosch 13mm", "available", 1500, 12000, 3); },
             "POST", "/api/items",
             R"({"name":"Drill","daily_rate":1500.0,"quantity":3,"purchase_price":12000.0,"status":"available",)"
             R"("description":"Bosch 13mm"})",
             201, Kind::Object, "Failed to create item");
    addDelete(c, "deleteItem", [] { return asJson(A::deleteItem(5)); }, "/api/items/5", "Name is bad");
    // The empty field list selects no list to be read as records, so the object comes back whole
    // through the asJson() overload for ObjectReply.
    addRead(c, "fetchItemTransactions", [] { return asJson(A::fetchItemTransactions(5, {})); }, "/api/items/5/transactions",
            Kind::Object, "Failed to load item transactions");
    addRead(c, "fetchItemCategories", [] { return asJson(A::fetchItemCategories(idOnly())); }, "/api/item-categories", Kind::Array,
            "Failed to load item categories");
    // A missing description is sent as null, not left out.
    addWrite(c, "storeItemCategory", [none] { return A::storeItemCategory("Power tools", none); }, "POST",
             "/api/item-categories", R"({"name":"Power tools","description":null})", 201, Kind::Object,
             "Failed to store item category");
    addWrite(c, "updateItemCategory",
             [] { return A::updateItemCategory(2, "Power tools", QStringLiteral("Drills and saws")); }, "PUT",
             "/api/item-categories/2", R"({"name":"Power tools","description":"Drills and saws"})", 200,
             Kind::Object, "Failed to update item category");
    addDelete(c, "deleteItemCategory", [] { return asJson(A::deleteItemCategory(2)); }, "/api/item-categories/2",
              "Failed to delete item category");
    addRead(c, "fetchLocations", [] { return asJson(A::fetchLocations(idOnly())); }, "/api/locations", Kind::Array,
            "Failed to load locations");
    addWrite(c, "createLocation", [] { return A::createLocation("Main store", "Mall Road", true); }, "POST",
             "/api/locations", R"({"name":"Main store","address":"Mall Road","is_active":true})", 201, Kind::Object,
             "Failed to create location");
    addWrite(c, "updateLocation", [] { return A::updateLocation(3, "Yard", "Ring Road", false); }, "PUT",
             "/api/locations/3", R"({"name":"Yard","address":"Ring Road","is_active":false})", 200, Kind::Object,
             "Failed to update location");
    addDelete(c, "deleteLocation", [] { return asJson(A::deleteLocation(3)); }, "/api/locations/3",
              "Failed to delete location");
    addRead(c, "fetchStockTransfers", [] { return asJson(A::fetchStockTransfers(idOnly())); }, "/api/stock-transfers", Kind::Array,
            "Failed to load stock transfers");
    // The three arguments after the item are source, target and quantity. With 1, 3 and 2 a swap
    // of any two changes the body and fails the case.
    addWrite(c, "storeStockTransfer", [none] { return A::storeStockTransfer(5, 1, 3, 2, "2024-03-05", none); },
             "POST", "/api/stock-transfers",
             R"({"item_id":5,"from_location_id":1,"to_location_id":3,"quantity":2,"transfer_date":"2024-03-05",)"
             R"("note":null})",
             201, Kind::Object, "Failed to store stock transfer");
    addDelete(c, "deleteStockTransfer", [] { return asJson(A::deleteStockTransfer(9)); }, "/api/stock-transfers/9",
              "Failed to delete stock transfer");
    addRead(c, "fetchPurchases", [] { return asJson(A::fetchPurchases(idOnly())); }, "/api/purchases", Kind::Array,
            "Failed to load purchases");
    // Supplier, invoice number and notes are absent and must appear as null. The tax of 250.75
    // checks that a fraction arrives unrounded beside the whole amounts, which end in ".0".
    addWrite(c, "storePurchase", [none] {
               return A::storePurchase("2024-03-05", 1, none, none, 5000, 0, 250.75, "cash", none,
                                       Json::array({Json{{"item_id", 5}, {"quantity", 2}, {"unit_cost", 2500.0}}}));
             },
             "POST", "/api/purchases",
             R"({"purchase_date":"2024-03-05","location_id":1,"supplier_id":null,"invoice_number":null,)"
             R"("amount_paid":5000.0,"discount":0.0,"tax":250.75,"payment_method":"cash","notes":null,)"
             R"("items":[{"item_id":5,"quantity":2,"unit_cost":2500.0}]})",
             201, Kind::Object, "Failed to store purchase");
    addDelete(c, "deletePurchase", [] { return asJson(A::deletePurchase(6)); }, "/api/purchases/6",
              "Failed to delete purchase");
    addRead(c, "fetchSuppliers", [] { return asJson(A::fetchSuppliers(idOnly())); }, "/api/suppliers", Kind::Array,
            "Failed to load suppliers");
    // The six optional details are all null in the body; the update case below fills each of them
    // with a different text, so that an exchanged argument shows.
    addWrite(c, "storeSupplier with only a name",
             [none] { return A::storeSupplier("Hamid Traders", none, none, none, none, none, none); }, "POST",
             "/api/suppliers",
             R"({"name":"Hamid Traders","phone":null,"email":null,"cnic":null,"address":null,"company":null,)"
             R"("notes":null})",
             201, Kind::Object, "Failed to store supplier");
    addWrite(c, "updateSupplier", [] {
               return A::updateSupplier(8, "Hamid Traders", QStringLiteral("0300"), QStringLiteral("h@t.pk"),
                                        QStringLiteral("35202"), QStringLiteral("Lahore"), QStringLiteral("HT"),
                                        QStringLiteral("Net 30"));
             },
             "PUT", "/api/suppliers/8",
             R"({"name":"Hamid Traders","phone":"0300","email":"h@t.pk","cnic":"35202","address":"Lahore",)"
             R"("company":"HT","notes":"Net 30"})",
             200, Kind::Object, "Failed to update supplier");
    addDelete(c, "deleteSupplier", [] { return asJson(A::deleteSupplier(8)); }, "/api/suppliers/8",
              "Failed to delete supplier");
    addRead(c, "fetchMaintenanceLogs", [] { return asJson(A::fetchMaintenanceLogs(idOnly())); }, "/api/maintenance-logs",
            Kind::Array, "Failed to load maintenance logs");
    addWrite(c, "storeMaintenanceLog",
             [] { return A::storeMaintenanceLog(5, "2024-03-05", 800, QStringLiteral("New brushes")); }, "POST",
             "/api/maintenance-logs", R"({"item_id":5,"maintenance_date":"2024-03-05","cost":800.0,"notes":"New brushes"})",
             201, Kind::Object, "Failed to store maintenance log");
    // A very large cost switches to exponent form, so 1e21 is sent as 1e+21 without the ".0" that
    // 800 gets in the case above. The missing notes are null here too.
    addWrite(c, "updateMaintenanceLog", [none] { return A::updateMaintenanceLog(11, 5, "2024-03-06", 1e21, none); },
             "PUT", "/api/maintenance-logs/11",
             R"({"item_id":5,"maintenance_date":"2024-03-06","cost":1e+21,"notes":null})", 200, Kind::Object,
             "Failed to update maintenance log");
    addDelete(c, "deleteMaintenanceLog", [] { return asJson(A::deleteMaintenanceLog(11)); },
              "/api/maintenance-logs/11", "Failed to delete maintenance log");

    // Finance and reports.
    addRead(c, "fetchPartners", [] { return asJson(A::fetchPartners(idOnly())); }, "/api/partners", Kind::Array,
            "Failed to load partners");
    // The address is the third argument and the percentage the fourth, while in the body
    // profit_percent comes before address.
    addWrite(c, "createPartner", [] { return A::createPartner("Usman", "0300", "Lahore", 40); }, "POST",
             "/api/partners", R"({"name":"Usman","phone":"0300","profit_percent":40.0,"address":"Lahore"})", 201,
             Kind::Object, "Failed to create partner");
    addWrite(c, "updatePartner", [] { return A::updatePartner(2, "Usman", "0300", "Lahore", 12.5); }, "PUT",
             "/api/partners/2", R"({"name":"Usman","phone":"0300","profit_percent":12.5,"address":"Lahore"})", 200,
             Kind::Object, "Failed to update partner");
    addDelete(c, "deletePartner", [] { return asJson(A::deletePartner(2)); }, "/api/partners/2",
              "Failed to delete partner");
    addRead(c, "fetchPartnerPayments", [] { return asJson(A::fetchPartnerPayments(idOnly())); }, "/api/partner-payments",
            Kind::Array, "Failed to load partner payments");
    // Empty notes are kept as "" here, in contrast to receivePayment, which drops the key.
    addWrite(c, "createPartnerPayment with empty notes", [] { return A::createPartnerPayment(2, 10000, ""); },
             "POST", "/api/partner-payments", R"({"partner_id":2,"amount":10000.0,"notes":""})", 201, Kind::Object,
             "Failed to record partner payment");
    addRead(c, "fetchCapitalTransactions", [] { return asJson(A::fetchCapitalTransactions(2, idOnly())); },
            "/api/partners/2/capital-transactions", Kind::Array, "Failed to load capital transactions");
    // The partner is named only by the path, not in the body. The item_id key is sent as null
    // although the call passes nothing for it.
    addWrite(c, "storeCapitalTransaction",
             [none] { return A::storeCapitalTransaction(2, "investment", 50000, "2024-03-05", none); }, "POST",
             "/api/partners/2/capital-transactions",
             R"({"type":"investment","amount":50000.0,"date":"2024-03-05","note":null,"item_id":null})", 201,
             Kind::Object, "Failed to store capital transaction");
    addRead(c, "fetchLoaderIncomes", [] { return asJson(A::fetchLoaderIncomes(idOnly())); }, "/api/loader-incomes", Kind::Array,
            "Failed to load loader incomes");
    // The seven absent texts, from vehicle number to the end of the route, become null, while the
    // four expenses are sent as 0.0 and the sharing flag as false.
    addWrite(c, "storeLoaderIncome with only a date and an income", [none] {
               return A::storeLoaderIncome("2024-03-05", 12000, none, none, none, none, none, none, none, 3, 0, 0, 0,
                                           0, false, none);
             },
             "POST", "/api/loader-incomes",
             R"({"income_date":"2024-03-05","total_income":12000.0,"vehicle_number":null,"vehicle_type":null,)"
             R"("driver_name":null,"driver_phone":null,"challan_number":null,"route_from":null,"route_to":null,)"
             R"("trips_count":3,"fuel_expense":0.0,"driver_expense":0.0,"challan_expense":0.0,)"
             R"("vehicle_repair_expense":0.0,"has_partner_sharing":false,"notes":null})",
             201, Kind::Object, "Failed to store loader income");
    // Each text and each amount is different, so two neighbouring arguments of the same type
    // cannot be exchanged unnoticed. The halves in 15000.5 and 0.5 check that fractions survive.
    addWrite(c, "updateLoaderIncome", [] {
               return A::updateLoaderIncome(4, "2024-03-06", 15000.5, QStringLiteral("LEA-123"), QStringLiteral("Shehzore"),
                                            QStringLiteral("Aslam"), QStringLiteral("0301"), QStringLiteral("C-9"),
                                            QStringLiteral("Lahore"), QStringLiteral("Kasur"), 2, 3000, 1000, 200, 0.5,
                                            true, QStringLiteral("ok"));
             },
             "PUT", "/api/loader-incomes/4",
             R"({"income_date":"2024-03-06","total_income":15000.5,"vehicle_number":"LEA-123",)"
             R"("vehicle_type":"Shehzore","driver_name":"Aslam","driver_phone":"0301","challan_number":"C-9",)"
             R"("route_from":"Lahore","route_to":"Kasur","trips_count":2,"fuel_expense":3000.0,)"
             R"("driver_expense":1000.0,"challan_expense":200.0,"vehicle_repair_expense":0.5,)"
             R"("has_partner_sharing":true,"notes":"ok"})",
             200, Kind::Object, "Failed to update loader income");
    addDelete(c, "deleteLoaderIncome", [] { return asJson(A::deleteLoaderIncome(4)); }, "/api/loader-incomes/4",
              "Failed to delete loader income");
    addRead(c, "fetchDailyProfitSplits", [] { return asJson(A::fetchDailyProfitSplits(idOnly())); }, "/api/daily-profit-splits",
            Kind::Array, "Failed to load daily profit splits");
    // The figures agree with each other: 20000 less 5000 leaves 15000, 10 percent of that is 1500,
    // and half of the remaining 13500 is 6750. The savings amount is not passed by the call, and
    // its key is sent as null.
    addWrite(c, "storeDailyProfitSplit",
             [] { return A::storeDailyProfitSplit("2024-03-05", 20000, 5000, 10, 6750, 6750); }, "POST",
             "/api/daily-profit-splits",
             R"({"date":"2024-03-05","total_income":20000.0,"total_expense":5000.0,"savings_percent":10.0,)"
             R"("savings_amount":null,"partner1_share":6750.0,"partner2_share":6750.0})",
             201, Kind::Object, "Failed to store daily profit split");
    addRead(c, "fetchSavingsAccount", [] { return asJson(A::fetchSavingsAccount(idOnly())); }, "/api/savings-account", Kind::Array,
            "Failed to load savings account");
    // The purchase_id key is part of the body as null, although the call names no purchase.
    addWrite(c, "storeSavingsAccount",
             [] { return A::storeSavingsAccount("2024-03-05", "deposit", 1500, QStringLiteral("Cash box")); }, "POST",
             "/api/savings-account",
             R"({"date":"2024-03-05","type":"deposit","amount":1500.0,"note":"Cash box","purchase_id":null})", 201,
             Kind::Object, "Failed to store savings entry");
    addWrite(c, "calculateSeparation", [] { return A::calculateSeparation(2500000, 300000); }, "POST",
             "/api/separation-calculator", R"({"total_assets_value":2500000.0,"external_liabilities":300000.0})", 200,
             Kind::Object, "Failed to calculate separation");
    addRead(c, "fetchCategoryReport", [] { return A::fetchCategoryReport(); }, "/api/reports/categories",
            Kind::Array, "Failed to load category report");
    addRead(c, "fetchItemReport", [] { return A::fetchItemReport(); }, "/api/reports/items", Kind::Array,
            "Failed to load item report");
    addRead(c, "fetchStockSummary", [] { return A::fetchStockSummary(); }, "/api/reports/stock-summary",
            Kind::Object, "Failed to load stock summary");

    // Settings, administration, account.
    c.push_back({"register", {[none] {
                                return A::register_("Kestrel Rentals", "Ali", "ali@example.com", "secret12",
                                                    "secret12", none);
                              },
                              "POST", "/api/register", HeaderSet::Anonymous,
                              R"({"business_name":"Kestrel Rentals","name":"Ali","email":"ali@example.com",)"
                              R"("phone":null,"password":"secret12","password_confirmation":"secret12"})",
                              201, Kind::Object, "Server says no"}});
    addRead(c, "fetchBusinessSettings", [] { return A::fetchBusinessSettings(); }, "/api/business-settings",
            Kind::Object, "Failed to load business settings");
    // The additional recipients travel as one text, comma and space included, and are not split
    // into a list. The missing notification address is null.
    addWrite(c, "saveBusinessSettings", [none] {
               return A::saveBusinessSettings("18:00", 1, 20, "Kestrel Rentals", "042-111", "info@k.pk", none,
                                              QStringLiteral("a@k.pk, b@k.pk"), "Mall Road");
             },
             "POST", "/api/business-settings",
             R"({"cutoff_time":"18:00","free_days_after_pickup":1,"default_savings_percent":20.0,)"
             R"("business_name":"Kestrel Rentals","phone":"042-111","email":"info@k.pk","notification_email":null,)"
             R"("additional_recipients":"a@k.pk, b@k.pk","address":"Mall Road"})",
             200, Kind::Object, "Failed to save business settings");
    addRead(c, "fetchPasswordSettings", [] { return A::fetchPasswordSettings(); }, "/api/settings/password-settings",
            Kind::Object, "Failed to load password settings");
    // The settings object is sent as it was given, so its null pin stays in the body instead of
    // being dropped.
    addWrite(c, "savePasswordSettings", [] {
               return asJson(A::savePasswordSettings(Json{{"require_password_for_delete", true},
                                                          {"require_password_for_edit", false},
                                                          {"pin", nullptr}}));
             },
             "POST", "/api/settings/password-settings",
             R"({"require_password_for_delete":true,"require_password_for_edit":false,"pin":null})", 200,
             Kind::Nothing, "Failed to save password settings");
    // A refused PIN is an answer and not a failure: the call returns the body of the reply, so
    // there is no message to expect here.
    addWrite(c, "verifyPin", [] { return A::verifyPin("1234"); }, "POST", "/api/settings/verify-pin",
             R"({"pin":"1234"})", 200, Kind::Pin, {});
    addRead(c, "fetchPrintSettings", [] { return A::fetchPrintSettings(); }, "/api/settings/print-settings",
            Kind::Object, "Failed to load print settings");
    // The font size and the padding are texts, "12" and "4" in quotes, whereas the number of
    // copies is an integer. The missing footer and terms are null.
    addWrite(c, "savePrintSettings", [none] {
               return A::savePrintSettings("thermal", "80mm", 2, true, QStringLiteral("Kestrel"), none, none, false,
                                           true, "12", "4", "wide");
             },
             "POST", "/api/settings/print-settings",
             R"({"printer_type":"thermal","paper_size":"80mm","print_copies":2,"auto_print_receipt":true,)"
             R"("receipt_header":"Kestrel","receipt_footer":null,"receipt_terms":null,"show_logo_on_receipt":false,)"
             R"("show_qr_on_receipt":true,"thermal_font_size":"12","print_padding":"4","a4_margin":"wide"})",
             200, Kind::Object, "Failed to save print settings");
    addRead(c, "fetchUsers", [] { return asJson(A::fetchUsers(idOnly())); }, "/api/users", Kind::Array, "Failed to load users");
    addWrite(c, "storeUser", [] { return A::storeUser("Sana", "sana@k.pk", "secret12"); }, "POST", "/api/users",
             R"({"name":"Sana","email":"sana@k.pk","password":"secret12"})", 201, Kind::Object,
             "Failed to create user");
    // A null password leaves the key out of the body, so the request says nothing about the
    // password. The next case shows the key present when one is given.
    addWrite(c, "updateUser without a password", [] { return A::updateUser(5, "Sana", "sana@k.pk", QString()); },
             "PUT", "/api/users/5", R"({"name":"Sana","email":"sana@k.pk"})", 200, Kind::Object,
             "Failed to update user");
    addWrite(c, "updateUser with a password",
             [] { return A::updateUser(5, "Sana", "sana@k.pk", QStringLiteral("newpass1")); }, "PUT", "/api/users/5",
             R"({"name":"Sana","email":"sana@k.pk","password":"newpass1"})", 200, Kind::Object,
             "Failed to update user");
    addDelete(c, "deleteUser", [] { return asJson(A::deleteUser(5)); }, "/api/users/5", "Failed to delete user");
    addRead(c, "fetchRecycleBin", [] { return asJson(A::fetchRecycleBin("items", idOnly())); }, "/api/recycle-bin/items", Kind::Array,
            "Failed to load recycle bin");
    // A POST that expects no Content-Type, unlike reopenRental, which has no body either.
    // addWrite() would demand that header, so the case is added by hand with Bearer.
    c.push_back({"restoreRecycleBin", {[] { return asJson(A::restoreRecycleBin("rentals", 9)); }, "POST",
                                       "/api/recycle-bin/rentals/9/restore", HeaderSet::Bearer, {}, 200,
                                       Kind::Nothing, "Failed to restore"}});
    addDelete(c, "forceDeleteRecycleBin", [] { return asJson(A::forceDeleteRecycleBin("items", 9)); },
              "/api/recycle-bin/items/9/force", "Failed to delete");

    // The configurable lists.
    struct List {
      // The common ending of the two operation names: "QuickActions" gives the cases
      // "fetchQuickActions" and "saveQuickActions".
      const char* name;
      std::function<QCoro::Task<Json>()> read;
      std::function<QCoro::Task<Json>()> save;
      // The last part of the address, which also supplies the wording of both failure messages.
      const char* path;
      // The one key of the saved body. It does not follow from the path: two lists use "actions"
      // and three use "fields".
      const char* key;
    };
    // Each row yields a read and a save case. The sidebar modules are an object keyed by module
    // name, while the others are arrays, which is why their value is chosen separately below.
    const List lists[] = {
        {"SidebarModules", [] { return A::fetchSidebarModules(); },
         [] { return asJson(A::saveSidebarModules(Json{{"rentals", {{"label", "Rentals"}, {"show", true}}}})); },
         "sidebar-modules", "modules"},
        {"DashboardCards", [] { return A::fetchDashboardCards(); },
         [] { return asJson(A::saveDashboardCards(field())); }, "dashboard-cards", "cards"},
        {"RentalFormFields", [] { return A::fetchRentalFormFields(); },
         [] { return asJson(A::saveRentalFormFields(field())); }, "rental-form-fields", "fields"},
        {"ReturnFormFields", [] { return A::fetchReturnFormFields(); },
         [] { return asJson(A::saveReturnFormFields(field())); }, "return-form-fields", "fields"},
        {"PaymentFormFields", [] { return A::fetchPaymentFormFields(); },
         [] { return asJson(A::savePaymentFormFields(field())); }, "payment-form-fields", "fields"},
        {"RentalTableColumns", [] { return A::fetchRentalTableColumns(); },
         [] { return asJson(A::saveRentalTableColumns(field())); }, "rental-table-columns", "columns"},
        {"RentalActions", [] { return A::fetchRentalActions(); },
         [] { return asJson(A::saveRentalActions(field())); }, "rental-actions", "actions"},
        {"QuickActions", [] { return A::fetchQuickActions(); },
         [] { return asJson(A::saveQuickActions(field())); }, "quick-actions", "actions"},
    };
    // The cases take copies of the two functions, so the table may go out of scope when the
    // builder returns.
    for (const List& l : lists) {
      // "SidebarModules" -> "sidebar modules" for the messages.
      const QString words = QString::fromLatin1(l.path).replace(u'-', u' ');
      // Reading and saving share this address and differ only in method and body.
      const QByteArray path = QByteArray("/api/settings/") + l.path;
      addRead(c, QStringLiteral("fetch") + QLatin1String(l.name), l.read, path, Kind::Object,
              QStringLiteral("Failed to load ") + words);
      // QByteArray makes this a comparison of text; comparing the two char pointers would compare
      // addresses.
      const QByteArray value = QByteArray(l.key) == "modules"
                                   ? QByteArray(R"({"rentals":{"label":"Rentals","show":true}})")
                                   : kField;
      // Puts the value under the list's own key; for the dashboard cards the result is
      // {"cards":[{"key":"notes","label":"Notes","show":true}]}.
      addWrite(c, QStringLiteral("save") + QLatin1String(l.name), l.save, "POST", path,
               "{\"" + QByteArray(l.key) + "\":" + value + "}", 200, Kind::Nothing,
               QStringLiteral("Failed to save ") + words);
    }
    // The form is named in the query when reading but in the body, as "type", when saving.
    addRead(c, "fetchFormFields", [] { return A::fetchFormFields("loader_incomes"); },
            "/api/settings/form-fields?type=loader_incomes", Kind::Object, "Failed to load form fields");
    addWrite(c, "saveFormFields", [] { return asJson(A::saveFormFields("items", field())); }, "POST",
             "/api/settings/form-fields", R"({"type":"items","fields":)" + kField + "}", 200, Kind::Nothing,
             "Failed to save form fields");
    return c;
  }();
  return all;
}

// A linear search that returns a reference into the static table. An unknown name ends the
// program; qFatal() does not return, so no value is needed after it.
const OpCase& caseNamed(const QString& name) {
  for (const auto& [n, c] : cases()) {
    if (n == name) return c;
  }
  qFatal("no such case");
}

// Builds the reply for the first half of the test. Its branches pair with those of
// expectedResult(), and a new kind needs an entry in both unless the default object suits it.
Reply acceptedReply(const OpCase& c) {
  switch (c.kind) {
    case Kind::Array: return Reply::json(c.accept, QByteArray(R"([{"id":7}])"));
    // The length is given because the data holds a zero byte: nine characters of header text and
    // three binary bytes make 12. Without it the array would end before the zero, at 10 bytes.
    case Kind::Bytes: return Reply::raw(c.accept, "application/pdf", QByteArray("%PDF-1.4 \xE2\x00\xFF", 12));
    // The customer is wrapped in the reply but expected without the wrapper, so the case fails if
    // the client returns the outer object.
    case Kind::Lookup: return Reply::json(c.accept, QByteArray(R"({"customer":{"id":3,"name":"Ali"}})"));
    case Kind::DueRentals: return Reply::json(c.accept, QByteArray(R"({"count":1,"rentals":[{"id":1}]})"));
    // Covers Object, Nothing and Pin. For Nothing the content does not matter, since the result is
    // "done" whatever the body says.
    default: return Reply::json(c.accept, QByteArray(R"({"id":7,"ok":true})"));
  }
}

// What the call must return for the reply built by acceptedReply(): the same value for most kinds,
// the inner customer for Lookup, hex for Bytes and "done" for Nothing.
Json expectedResult(const OpCase& c) {
  switch (c.kind) {
    case Kind::Array: return Json::parse(R"([{"id":7}])");
    case Kind::Nothing: return Json("done");
    case Kind::Bytes: return Json(QByteArray("%PDF-1.4 \xE2\x00\xFF", 12).toHex().toStdString());
    case Kind::Lookup: return Json::parse(R"({"id":3,"name":"Ali"})");
    case Kind::DueRentals: return Json::parse(R"({"count":1,"rentals":[{"id":1}]})");
    default: return Json::parse(R"({"id":7,"ok":true})");
  }
}

}  // namespace

// One data-driven test runs over the whole table against a single server, which is started once
// and owned by this object as its QObject parent.
class ApiOperationsTest : public QObject {
  Q_OBJECT

  FakeShopServer* server_ = nullptr;
  // Counts the calls of the no-internet handler. It has to stay 0 throughout, because a refusal by
  // the server is still an answer and not a lost connection.
  int badges_ = 0;

private Q_SLOTS:
  // Runs once before the rows. The session has to be saved first, since the token in it is what
  // the Authorization checks expect, and the server has to be listening before its address is
  // given to the client.
  void initTestCase() {
    api_test::run(AuthService::saveSession(QStringLiteral("tok-123"), Json{{"id", 1}, {"tenant_id", 2}}));
    ApiService::setNoInternetHandler([this] { ++badges_; });
    server_ = new FakeShopServer(this);
    QVERIFY(server_->listen());
    app_config::setApiBaseUrl(server_->baseUrl());
  }

  // The rows carry only the name, and the test looks the case up again; this way OpCase need not
  // be known to Qt's meta-type system. The name has to be unique, or the lookup would return the
  // first match for both rows.
  void everyOperation_data() {
    QTest::addColumn<QString>("op");
    for (const auto& [name, c] : cases()) QTest::newRow(qPrintable(name)) << name;
  }
  // Makes the same call twice, first with the accepted status and then with another one. The
  // request is examined in detail after the first call only; the second is checked for its outcome
  // and for having been sent.
  void everyOperation() {
    QFETCH(QString, op);
    const OpCase& c = caseNamed(op);
    // The server is shared by the rows, so the counts of 1 and 2 below hold only if the record
    // starts empty.
    server_->clearRequests();

    // The accepted status.
    server_->setDefaultReply(acceptedReply(c));
    const Json result = api_test::run(c.call());
    COMPARE_JSON(result, expectedResult(c));
    // Exactly one request: a repeated attempt or an additional query by the client fails here.
    QCOMPARE(server_->requests().size(), 1);
    const RecordedRequest r = server_->lastRequest();
    QCOMPARE(r.method, c.method);
    QCOMPARE(r.target, c.target);
    // Compares bytes and not parsed JSON, so key order, number format and spacing all count. For a
    // case without a body it checks that nothing was sent.
    QCOMPARE(r.body, c.body);
    switch (c.headers) {
      case HeaderSet::Bearer:
      case HeaderSet::Write:
        // The token is the one saved in initTestCase().
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-123"));
        break;
      case HeaderSet::Anonymous:
        QVERIFY(!r.hasHeader("Authorization"));
        break;
    }
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    // Only Bearer cases must lack the header. Registration is Anonymous but has a JSON body, so it
    // takes the other branch together with the writes.
    if (c.headers == HeaderSet::Bearer) {
      QVERIFY(!r.hasHeader("Content-Type"));
    } else {
      QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
    }
    // Goes through the raw header list because a repeated header would be hidden by a lookup by
    // name. Content-Length may be missing, but if present it has to appear once and match the
    // body.
    int lengths = 0;
    for (const auto& [name, value] : r.headers) {
      if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        ++lengths;
        QCOMPARE(value.toLongLong(), qlonglong(c.body.size()));
      }
    }
    QVERIFY(lengths <= 1);
    // The token is the only thing that may identify the session.
    QVERIFY(!r.hasHeader("Cookie"));

    // Any other status, even another success, is a refusal (a creation also takes 200: see
    // the creation tests of the core).
    const int other = c.accept == 200 ? 201 : 202;
    server_->setDefaultReply(Reply::json(other, kRefusalBody));
    switch (c.kind) {
      case Kind::Lookup:
        // A refused lookup looks like an unknown customer: the result is null and nothing is
        // thrown.
        COMPARE_JSON(api_test::run(c.call()), Json());
        break;
      case Kind::DueRentals:
        // The empty result has the same shape as a real one, so a caller can read count and
        // rentals without a special case.
        COMPARE_JSON(api_test::run(c.call()), Json::parse(R"({"count":0,"rentals":[]})"));
        break;
      case Kind::Pin:
        // The reply's own body comes back although the status was not the accepted one, so the
        // caller can read the server's message from it.
        COMPARE_JSON(api_test::run(c.call()), Json::parse(kRefusalBody.toStdString()));
        break;
      // The remaining kinds must fail. The failure is checked for presence before its kind and
      // message are read, since QVERIFY leaves the function when there is none.
      default: {
        const auto failure = api_test::failureOf(c.call());
        QVERIFY(failure);
        QCOMPARE(failure->kind(), AppError::Kind::Exception);
        // With appendsBody the text continues with the raw reply: "Sync pull failed: " is followed
        // by {"message":"Server says no", and the rest of the body. Otherwise the message has to
        // be exactly the refusal text.
        QCOMPARE(failure->message(), c.appendsBody ? c.refusal + QString::fromUtf8(kRefusalBody) : c.refusal);
      }
    }
    // The second call sent one request of its own, so the outcome above comes from the server's
    // refusal and not from a stored earlier result.
    QCOMPARE(server_->requests().size(), 2);
    QCOMPARE(badges_, 0);
  }
};

// Runs the tests from a caller that has its own main(). The result is that of qExec(): 0 when
// everything passed, otherwise nonzero.
int runApiOperationTests(int argc, char** argv) {
  ApiOperationsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_api_operations.moc"
