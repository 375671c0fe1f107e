// Partners, partner payments, capital transactions, loader incomes, daily profit splits, the
// savings account, the separation calculator and the reports.
#include "services/api_body.h"
#include "services/api_service.h"

using namespace api_body;

namespace {

// Builds the one request body shared by createPartner and updatePartner, so both send the same
// four keys. Here profitPercent comes before address, while the two public methods take address
// first; the call sites reorder them. Name and phone are both QString, so swapping those two would
// still compile.
Json partnerBody(const QString& name, const QString& phone, double profitPercent,
                 const QString& address) {
  Json body = Json::object();
  body["name"] = text(name);
  body["phone"] = text(phone);
  body["profit_percent"] = number(profitPercent);
  body["address"] = text(address);
  return body;
}

// Shared by storeLoaderIncome and updateLoaderIncome, so a key added here reaches both requests.
// Arguments are matched by position alone: seven optional strings stand in a row, and four double
// expenses follow the trip count, so exchanging neighbours compiles without complaint and files
// the value under the wrong key. Keep this order in step with both callers.
Json loaderIncomeBody(const QString& incomeDate, double totalIncome,
                      const std::optional<QString>& vehicleNumber,
                      const std::optional<QString>& vehicleType,
                      const std::optional<QString>& driverName,
                      const std::optional<QString>& driverPhone,
                      const std::optional<QString>& challanNumber,
                      const std::optional<QString>& routeFrom,
                      const std::optional<QString>& routeTo, qint64 tripsCount,
                      double fuelExpense, double driverExpense, double challanExpense,
                      double vehicleRepairExpense, bool hasPartnerSharing,
                      const std::optional<QString>& notes) {
  Json body = Json::object();
  body["income_date"] = text(incomeDate);
  body["total_income"] = number(totalIncome);
  // The optional fields go through textOrNull instead of text. An absent optional and one holding
  // an empty string are different inputs, and both are passed on as received, so callers decide
  // which of the two they mean.
  body["vehicle_number"] = textOrNull(vehicleNumber);
  body["vehicle_type"] = textOrNull(vehicleType);
  body["driver_name"] = textOrNull(driverName);
  body["driver_phone"] = textOrNull(driverPhone);
  body["challan_number"] = textOrNull(challanNumber);
  body["route_from"] = textOrNull(routeFrom);
  body["route_to"] = textOrNull(routeTo);
  // Counts and ids go through whole as qint64, while money and percentages go through number as
  // double.
  body["trips_count"] = whole(tripsCount);
  body["fuel_expense"] = number(fuelExpense);
  body["driver_expense"] = number(driverExpense);
  body["challan_expense"] = number(challanExpense);
  body["vehicle_repair_expense"] = number(vehicleRepairExpense);
  body["has_partner_sharing"] = hasPartnerSharing;
  body["notes"] = textOrNull(notes);
  return body;
}

}  // namespace

// fields is taken by value, so the coroutine owns it and can move it into getRecords; the caller's
// object need not outlive the suspension. The other record-fetching methods follow the same
// pattern.
QCoro::Task<Records> ApiService::fetchPartners(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/partners"), QStringLiteral("Failed to load partners"), std::move(fields));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::createPartner(QString name, QString phone, QString address,
                                            double profitPercent) {
  // The body is complete before the request begins, and 201 is the HTTP status for a created
  // record. The name, phone and address parameters are only read here, by partnerBody.
  auto saving = postJson(QStringLiteral("/partners"),
                         partnerBody(name, phone, profitPercent, address), 201,
                         QStringLiteral("Failed to create partner"));
  co_return co_await saving;
}

// Sends every partner field, not just the changed ones, so the caller has to supply current values
// for whatever should stay as it is. Unlike the create call, putJson is given no status code.
QCoro::Task<Json> ApiService::updatePartner(qint64 partnerId, QString name, QString phone,
                                            QString address, double profitPercent) {
  auto saving = putJson(idPath("/partners/", partnerId),
                        partnerBody(name, phone, profitPercent, address),
                        QStringLiteral("Failed to update partner"));
  co_return co_await saving;
}

// The task carries no value, so completion is the only result. It must still be awaited by a
// caller that wants to learn the outcome, since an exception from the request surfaces at the
// co_await.
QCoro::Task<> ApiService::deletePartner(qint64 partnerId) {
  auto deleting = deleteRecord(idPath("/partners/", partnerId), QStringLiteral("Failed to delete partner"));
  co_await deleting;
}

QCoro::Task<Records> ApiService::fetchPartnerPayments(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/partner-payments"), QStringLiteral("Failed to load partner payments"),
                            std::move(fields));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::createPartnerPayment(qint64 partnerId, double amount, QString notes) {
  Json body = Json::object();
  // The partner is identified inside the body here, because the path is the flat
  // "/partner-payments". Capital transactions do it the other way round, with the id in the path
  // and no partner_id key.
  body["partner_id"] = whole(partnerId);
  body["amount"] = number(amount);
  body["notes"] = text(notes);
  auto saving = postJson(QStringLiteral("/partner-payments"), std::move(body), 201,
                         QStringLiteral("Failed to record partner payment"));
  co_return co_await saving;
}

// Besides the fields, the caller may hand over a callback, which is moved into getRecords. It
// receives the record set by const reference, so it can read the records but not change them.
// Anything it captures by reference has to stay alive until this task has finished.
QCoro::Task<Records> ApiService::fetchCapitalTransactions(qint64 partnerId, RecordFields fields,
                                                         std::function<void(const RecordSet&)> alsoOnWorker) {
  // The id sits between two path pieces: partner 7 gives "/partners/7/capital-transactions", the
  // same path storeCapitalTransaction posts to.
  auto reading = getRecords(idPath("/partners/", partnerId, "/capital-transactions"),
                            QStringLiteral("Failed to load capital transactions"), std::move(fields),
                            std::move(alsoOnWorker));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::storeCapitalTransaction(qint64 partnerId, QString type,
                                                      double amount, QString date,
                                                      std::optional<QString> note) {
  Json body = Json::object();
  body["type"] = text(type);
  body["amount"] = number(amount);
  body["date"] = text(date);
  body["note"] = textOrNull(note);
  // The key is sent with an explicit null instead of being left out. The method has no parameter
  // for it, so no caller can link an item through this call.
  body["item_id"] = nullptr;
  // body is moved from here and must not be read afterwards; any further key has to be set above
  // this statement.
  auto saving = postJson(idPath("/partners/", partnerId, "/capital-transactions"),
                         std::move(body), 201,
                         QStringLiteral("Failed to store capital transaction"));
  co_return co_await saving;
}

QCoro::Task<Records> ApiService::fetchLoaderIncomes(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/loader-incomes"), QStringLiteral("Failed to load loader incomes"),
                            std::move(fields));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::storeLoaderIncome(
    QString incomeDate, double totalIncome, std::optional<QString> vehicleNumber,
    std::optional<QString> vehicleType, std::optional<QString> driverName,
    std::optional<QString> driverPhone, std::optional<QString> challanNumber,
    std::optional<QString> routeFrom, std::optional<QString> routeTo, qint64 tripsCount,
    double fuelExpense, double driverExpense, double challanExpense, double vehicleRepairExpense,
    bool hasPartnerSharing, std::optional<QString> notes) {
  auto saving = postJson(
      QStringLiteral("/loader-incomes"),
      loaderIncomeBody(incomeDate, totalIncome, vehicleNumber, vehicleType, driverName,
                       driverPhone, challanNumber, routeFrom, routeTo, tripsCount, fuelExpense,
                       driverExpense, challanExpense, vehicleRepairExpense, hasPartnerSharing,
                       notes),
      201, QStringLiteral("Failed to store loader income"));
  co_return co_await saving;
}

// Replaces all sixteen body fields at once, so an optional left empty is sent as such and does not
// mean "leave unchanged". An edit of one field needs the remaining values of the existing record
// passed back in.
QCoro::Task<Json> ApiService::updateLoaderIncome(
    qint64 loaderIncomeId, QString incomeDate, double totalIncome,
    std::optional<QString> vehicleNumber, std::optional<QString> vehicleType,
    std::optional<QString> driverName, std::optional<QString> driverPhone,
    std::optional<QString> challanNumber, std::optional<QString> routeFrom,
    std::optional<QString> routeTo, qint64 tripsCount, double fuelExpense, double driverExpense,
    double challanExpense, double vehicleRepairExpense, bool hasPartnerSharing,
    std::optional<QString> notes) {
  auto saving = putJson(
      idPath("/loader-incomes/", loaderIncomeId),
      loaderIncomeBody(incomeDate, totalIncome, vehicleNumber, vehicleType, driverName,
                       driverPhone, challanNumber, routeFrom, routeTo, tripsCount, fuelExpense,
                       driverExpense, challanExpense, vehicleRepairExpense, hasPartnerSharing,
                       notes),
      QStringLiteral("Failed to update loader income"));
  co_return co_await saving;
}

QCoro::Task<> ApiService::deleteLoaderIncome(qint64 loaderIncomeId) {
  auto deleting = deleteRecord(idPath("/loader-incomes/", loaderIncomeId),
                               QStringLiteral("Failed to delete loader income"));
  co_await deleting;
}

QCoro::Task<Records> ApiService::fetchDailyProfitSplits(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/daily-profit-splits"), QStringLiteral("Failed to load daily profit splits"),
                            std::move(fields));
  co_return co_await reading;
}

// Takes five doubles in a row, so a swapped pair compiles silently. The two partner shares are
// forwarded as given; they are neither derived from nor compared with the income, expense and
// percentage.
QCoro::Task<Json> ApiService::storeDailyProfitSplit(QString date, double totalIncome,
                                                    double totalExpense, double savingsPercent,
                                                    double partner1Share, double partner2Share) {
  Json body = Json::object();
  body["date"] = text(date);
  body["total_income"] = number(totalIncome);
  body["total_expense"] = number(totalExpense);
  body["savings_percent"] = number(savingsPercent);
  // Only the percentage is supplied; the amount goes out as null. With income 1000, expense 400
  // and 10 percent, the body holds those three numbers and no computed savings figure.
  body["savings_amount"] = nullptr;
  body["partner1_share"] = number(partner1Share);
  body["partner2_share"] = number(partner2Share);
  auto saving = postJson(QStringLiteral("/daily-profit-splits"), std::move(body), 201,
                         QStringLiteral("Failed to store daily profit split"));
  co_return co_await saving;
}

QCoro::Task<Records> ApiService::fetchSavingsAccount(RecordFields fields) {
  auto reading = getRecords(QStringLiteral("/savings-account"), QStringLiteral("Failed to load savings account"),
                            std::move(fields));
  co_return co_await reading;
}

QCoro::Task<Json> ApiService::storeSavingsAccount(QString date, QString type, double amount,
                                                  std::optional<QString> note) {
  Json body = Json::object();
  body["date"] = text(date);
  body["type"] = text(type);
  body["amount"] = number(amount);
  body["note"] = textOrNull(note);
  // Sent as an explicit null, like item_id in storeCapitalTransaction, as this method takes no
  // purchase to link.
  body["purchase_id"] = nullptr;
  auto saving = postJson(QStringLiteral("/savings-account"), std::move(body), 201,
                         QStringLiteral("Failed to store savings entry"));
  co_return co_await saving;
}

QCoro::Task<Json> ApiService::calculateSeparation(double totalAssetsValue,
                                                  double externalLiabilities) {
  Json body = Json::object();
  body["total_assets_value"] = number(totalAssetsValue);
  body["external_liabilities"] = number(externalLiabilities);
  // Passes 200, where the other posts in this file pass 201: this request asks for a calculation
  // on the two figures and returns its result as Json.
  auto saving = postJson(QStringLiteral("/separation-calculator"), std::move(body), 200,
                         QStringLiteral("Failed to calculate separation"));
  co_return co_await saving;
}

QCoro::Task<Json> ApiService::fetchCategoryReport() {
  // Reports come back as whole Json values instead of Records, so no field list is passed. The
  // last argument states the expected top-level shape: an array here and for the item report, an
  // object for the stock summary. It has to change together with the code that consumes the
  // result.
  auto loading = getJson(QStringLiteral("/reports/categories"),
                         QStringLiteral("Failed to load category report"), Shape::Array);
  co_return co_await loading;
}

QCoro::Task<Json> ApiService::fetchItemReport() {
  auto loading = getJson(QStringLiteral("/reports/items"),
                         QStringLiteral("Failed to load item report"), Shape::Array);
  co_return co_await loading;
}

QCoro::Task<Json> ApiService::fetchStockSummary() {
  auto loading = getJson(QStringLiteral("/reports/stock-summary"),
                         QStringLiteral("Failed to load stock summary"), Shape::Object);
  co_return co_await loading;
}
