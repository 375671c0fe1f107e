#pragma once
// The client of the shop server's REST interface: one static operation per endpoint, no state.
//
// Every operation sends one request with the signed-in user's bearer token (AuthService::token),
// accepts exactly one status (201 for creations, 200 for everything else) and either returns the
// decoded JSON reply or fails with AppError:
// - kind Exception with the operation's own message on any other status (401 included; nobody
//   is signed out and nothing is retried), with the server's reason for the refusal when the
//   reply gives one (AppError::reason); "No Internet Connection" when the server cannot be
//   reached at socket level (after the No Internet handler has run); "The connection to the
//   server was lost before its reply was complete" when the connection broke off during a reply;
// - kind Exception with "The server sent an unreadable reply" shown (no handler run) when the
//   connection ended after the request went out and before a reply head the HTTP client could
//   read: a garbled status line or head, or nothing at all (to Qt these are one failure);
// - kind Exception with "The request was stopped" at once, nothing sent, for a request that
//   needs the session (every one but the sign-up) while none is held;
// - kind Network with the HTTP client's own text for TLS, protocol and address failures;
// - kind Format when a reply is not valid in its charset or not JSON, kind Type when the JSON is
//   of the wrong shape.
// A reply larger than its limit (services/reply_limit.h) fails with "The server's reply is too
// large" before it is read whole. Every reply that is read is decoded on a worker thread, so that
// the window goes on drawing while a large one is read.
// A creation (an operation that expects 201) counts as done on 200 or 201 whatever the body: it
// answers null when the body is not the record it expected, so that a stored record is never
// reported as failed (and stored again by a second try).
// Each request runs on a connection of its own. It fails with "The server did not answer" once no
// byte has moved for reply_silence::limit(), and with "The server answered too slowly" once it has
// fallen behind reply_silence::pace() (a server that drips its reply); a sign-out
// (AuthService::clearSession) ends it with "The request was stopped". Every request is sent once:
// the HTTP stack never re-sends one by itself (reply_body::sendOnce), so a lost reply cannot
// create a record twice.
//
// Arguments are taken by value: the operations are coroutines that start at once and may outlive
// the caller's temporaries.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"
#include "core/json.h"
#include "services/record_set.h"
#include "services/reply_limit.h"

class ApiService {
public:
  ApiService() = delete;

  // The shop server's base address (path ending in /api, no trailing slash); every endpoint path
  // is appended to it unchanged.
  static QString baseUrl();

  // Called once for every request that fails because the server cannot be reached at socket
  // level, before the request fails with "No Internet Connection". The user interface installs
  // the "No Internet" badge here; without a handler nothing is shown.
  static void setNoInternetHandler(std::function<void()> handler);

  // --- Rentals, customers, dashboard and sync ---------------------------------------------

  static QCoro::Task<Json> fetchRentals();
  static QCoro::Task<Json> fetchRentalDetail(qint64 rentalId);
  // GET /rentals as it came: the body and its Content-Type, for a decoder that runs off the
  // window's thread (services/rental_list.h). Fails as fetchRentals does for a refused request. A
  // `watcher` is shown the body while it arrives.
  struct RawReply {
    QByteArray body;
    QByteArray contentType;
  };
  static QCoro::Task<RawReply> fetchRentalsRaw(std::shared_ptr<reply_watcher::Watcher> watcher = nullptr);
  // The body as UTF-8 text by its Content-Type's charset, with the checks of every reply (any
  // thread).
  static QByteArray replyUtf8(const QByteArray& body, const QByteArray& contentType);
  // `items`: the line objects ({item_id, quantity, billing_days, rate_amount}) in cart order.
  // Every key is written, null or not.
  static QCoro::Task<Json> createRental(std::optional<qint64> customerId, Json items,
                                        double advanceAmount, double discountAmount,
                                        QString billingName, QString cnicNumber,
                                        std::optional<QString> cnicExpiry,
                                        QString customerPhone, QString customerEmail,
                                        QString referenceName, QString referencePhone,
                                        std::optional<QString> expectedReturnDate,
                                        std::optional<QString> startDatetime);
  // The expected return date, the start and the CNIC expiry are left out of the body when they
  // are absent.
  static QCoro::Task<Json> updateRentalFull(qint64 rentalId, Json items, double advanceAmount,
                                            double discountAmount, QString billingName,
                                            QString cnicNumber, std::optional<QString> cnicExpiry,
                                            QString customerPhone,
                                            QString customerEmail, QString referenceName,
                                            QString referencePhone,
                                            std::optional<QString> expectedReturnDate,
                                            std::optional<QString> startDatetime);
  static QCoro::Task<Json> returnRental(qint64 rentalId, QString returnDatetime,
                                        qint64 manualBillingDays, double paymentReceived,
                                        QString paymentMethod);
  // `notes` is sent only when given and not empty.
  static QCoro::Task<Json> receivePayment(qint64 rentalId, double amount, QString paymentMethod,
                                          std::optional<QString> notes);
  static QCoro::Task<Json> reopenRental(qint64 rentalId);
  static QCoro::Task<> deleteRental(qint64 rentalId);
  static QCoro::Task<QByteArray> downloadRentalPdfA4(qint64 rentalId);

  // The list as compact records of the given fields (services/record_set.h); a caller that keeps
  // or hands on whole records takes RecordSet::json of those it uses.
  static QCoro::Task<Records> fetchCustomers(RecordFields fields);
  // Never fails: answers a copy of the server's `customer` object, or null (fewer than 5 digits,
  // no customer, any refusal or failure).
  static QCoro::Task<Json> lookupCustomerByCnic(QString cnic);
  static QCoro::Task<Json> fetchCustomerLedger(qint64 customerId);
  // A refusal carries the server's own reason when the reply gives one.
  static QCoro::Task<> deleteCustomer(qint64 customerId);

  static QCoro::Task<Json> fetchSummary();
  // Never fails: answers {"count": 0, "rentals": []} in place of any refusal or failure.
  static QCoro::Task<Json> fetchDueRentals();
  // The same request for a reader that must tell "nothing due" from "could not ask": fails with
  // "No Internet Connection" when the server cannot be reached, and with "Failed to load due
  // rentals (status N)" for any status other than 200 or an unreadable reply.
  static QCoro::Task<Json> fetchDueRentalsOrFail();

  static QCoro::Task<Json> syncPush(Json operations);
  static QCoro::Task<Json> syncPull(QString since);
  // The same for a sync pass: sent with the token of the session that started the pass, and
  // aborted when `scope` goes away. The pull's reply is checked and decoded on a worker thread.
  static QCoro::Task<Json> syncPush(Json operations, QString token, QPointer<QObject> scope);
  static QCoro::Task<Json> syncPull(QString since, QString token, QPointer<QObject> scope);
  // The most characters of a reply's body that a failure message carries.
  static constexpr int kMaxMessageBody = 2000;
  // Decodes a sync pull's reply body (its Content-Type as sent) off the calling thread's work:
  // on a worker thread, answering there.
  static Json decodeSyncReply(const QByteArray& body, const QByteArray& contentType);

  // --- Items, inventory and purchasing ---------------------------------------------------

  // The list as compact records of the given fields (services/record_set.h); a caller that keeps
  // or hands on whole records takes RecordSet::json of those it uses.
  static QCoro::Task<Records> fetchItems(RecordFields fields);
  static QCoro::Task<Json> createItem(QString name, QString description, QString status,
                                      double dailyRate, double purchasePrice, qint64 quantity);
  static QCoro::Task<> deleteItem(qint64 itemId);
  // The item's history: its lists ("rentals", "purchases") as compact records of the given
  // fields (services/record_set.h) and the rest ("item") decoded whole.
  static QCoro::Task<record_set::ObjectReply> fetchItemTransactions(qint64 itemId,
                                                                    std::vector<record_set::ListMember> lists);

  // Each list page's list as compact records of the given fields (services/record_set.h).
  static QCoro::Task<Records> fetchItemCategories(RecordFields fields);
  static QCoro::Task<Json> storeItemCategory(QString name, std::optional<QString> description);
  static QCoro::Task<Json> updateItemCategory(qint64 categoryId, QString name,
                                              std::optional<QString> description);
  static QCoro::Task<> deleteItemCategory(qint64 categoryId);

  // The list as compact records of the given fields (services/record_set.h).
  static QCoro::Task<Records> fetchLocations(RecordFields fields);
  static QCoro::Task<Json> createLocation(QString name, QString address, bool isActive);
  static QCoro::Task<Json> updateLocation(qint64 locationId, QString name, QString address,
                                          bool isActive);
  static QCoro::Task<> deleteLocation(qint64 locationId);

  static QCoro::Task<Records> fetchStockTransfers(RecordFields fields);
  static QCoro::Task<Json> storeStockTransfer(qint64 itemId, qint64 fromLocationId,
                                              qint64 toLocationId, qint64 quantity,
                                              QString transferDate, std::optional<QString> note);
  static QCoro::Task<> deleteStockTransfer(qint64 transferId);

  static QCoro::Task<Records> fetchPurchases(RecordFields fields);
  // `items`: the purchase lines as the caller builds them.
  static QCoro::Task<Json> storePurchase(QString purchaseDate, qint64 locationId,
                                         std::optional<qint64> supplierId,
                                         std::optional<QString> invoiceNumber, double amountPaid,
                                         double discount, double tax, QString paymentMethod,
                                         std::optional<QString> notes, Json items);
  static QCoro::Task<> deletePurchase(qint64 purchaseId);

  // The list as compact records of the given fields (services/record_set.h).
  static QCoro::Task<Records> fetchSuppliers(RecordFields fields);
  static QCoro::Task<Json> storeSupplier(QString name, std::optional<QString> phone,
                                         std::optional<QString> email,
                                         std::optional<QString> cnic,
                                         std::optional<QString> address,
                                         std::optional<QString> company,
                                         std::optional<QString> notes);
  static QCoro::Task<Json> updateSupplier(qint64 supplierId, QString name,
                                          std::optional<QString> phone,
                                          std::optional<QString> email,
                                          std::optional<QString> cnic,
                                          std::optional<QString> address,
                                          std::optional<QString> company,
                                          std::optional<QString> notes);
  static QCoro::Task<> deleteSupplier(qint64 supplierId);

  static QCoro::Task<Records> fetchMaintenanceLogs(RecordFields fields);
  static QCoro::Task<Json> storeMaintenanceLog(qint64 itemId, QString maintenanceDate, double cost,
                                               std::optional<QString> notes);
  static QCoro::Task<Json> updateMaintenanceLog(qint64 logId, qint64 itemId,
                                                QString maintenanceDate, double cost,
                                                std::optional<QString> notes);
  static QCoro::Task<> deleteMaintenanceLog(qint64 logId);

  // --- Finance and reports ---------------------------------------------------------------

  // The list as compact records of the given fields (services/record_set.h).
  static QCoro::Task<Records> fetchPartners(RecordFields fields);
  static QCoro::Task<Json> createPartner(QString name, QString phone, QString address,
                                         double profitPercent);
  static QCoro::Task<Json> updatePartner(qint64 partnerId, QString name, QString phone,
                                         QString address, double profitPercent);
  static QCoro::Task<> deletePartner(qint64 partnerId);

  static QCoro::Task<Records> fetchPartnerPayments(RecordFields fields);
  static QCoro::Task<Json> createPartnerPayment(qint64 partnerId, double amount, QString notes);

  // `alsoOnWorker` runs on the worker that decodes the list, with the records.
  static QCoro::Task<Records> fetchCapitalTransactions(qint64 partnerId, RecordFields fields,
                                                       std::function<void(const RecordSet&)> alsoOnWorker = {});
  // The partner's id goes into the path only; `item_id` is always sent as null.
  static QCoro::Task<Json> storeCapitalTransaction(qint64 partnerId, QString type, double amount,
                                                   QString date, std::optional<QString> note);

  // The list as compact records of the given fields (services/record_set.h).
  static QCoro::Task<Records> fetchLoaderIncomes(RecordFields fields);
  static QCoro::Task<Json> storeLoaderIncome(
      QString incomeDate, double totalIncome, std::optional<QString> vehicleNumber,
      std::optional<QString> vehicleType, std::optional<QString> driverName,
      std::optional<QString> driverPhone, std::optional<QString> challanNumber,
      std::optional<QString> routeFrom, std::optional<QString> routeTo, qint64 tripsCount,
      double fuelExpense, double driverExpense, double challanExpense,
      double vehicleRepairExpense, bool hasPartnerSharing, std::optional<QString> notes);
  static QCoro::Task<Json> updateLoaderIncome(
      qint64 loaderIncomeId, QString incomeDate, double totalIncome,
      std::optional<QString> vehicleNumber, std::optional<QString> vehicleType,
      std::optional<QString> driverName, std::optional<QString> driverPhone,
      std::optional<QString> challanNumber, std::optional<QString> routeFrom,
      std::optional<QString> routeTo, qint64 tripsCount, double fuelExpense,
      double driverExpense, double challanExpense, double vehicleRepairExpense,
      bool hasPartnerSharing, std::optional<QString> notes);
  static QCoro::Task<> deleteLoaderIncome(qint64 loaderIncomeId);

  // The list as compact records of the given fields (services/record_set.h).
  static QCoro::Task<Records> fetchDailyProfitSplits(RecordFields fields);
  // `savings_amount` is always sent as null.
  static QCoro::Task<Json> storeDailyProfitSplit(QString date, double totalIncome,
                                                 double totalExpense, double savingsPercent,
                                                 double partner1Share, double partner2Share);

  // The list as compact records of the given fields (services/record_set.h).
  static QCoro::Task<Records> fetchSavingsAccount(RecordFields fields);
  // `purchase_id` is always sent as null.
  static QCoro::Task<Json> storeSavingsAccount(QString date, QString type, double amount,
                                               std::optional<QString> note);

  static QCoro::Task<Json> calculateSeparation(double totalAssetsValue,
                                               double externalLiabilities);

  static QCoro::Task<Json> fetchCategoryReport();
  static QCoro::Task<Json> fetchItemReport();
  static QCoro::Task<Json> fetchStockSummary();

  // --- Settings, administration and account ----------------------------------------------

  // Sign-up of a new shop (POST /register): sent without a bearer token; answers the
  // AuthResponse object. A refusal carries the server's `message`, or its first field error,
  // or "Registration failed". (`register` is a reserved word in C++.)
  static QCoro::Task<Json> register_(QString businessName, QString name, QString email,
                                     QString password, QString passwordConfirmation,
                                     std::optional<QString> phone);

  static QCoro::Task<Json> fetchBusinessSettings();
  static QCoro::Task<Json> saveBusinessSettings(QString cutoffTime, qint64 freeDaysAfterPickup,
                                                double defaultSavingsPercent,
                                                QString businessName, QString phone,
                                                QString email,
                                                std::optional<QString> notificationEmail,
                                                std::optional<QString> additionalRecipients,
                                                QString address);

  static QCoro::Task<Json> fetchPasswordSettings();
  // Writes the caller's PasswordSettings object unchanged.
  static QCoro::Task<> savePasswordSettings(Json settings);
  // Answers the server's reply object whatever the status ({valid, message}); fails only when
  // the server cannot be reached or the reply is not a JSON object.
  static QCoro::Task<Json> verifyPin(QString pin);

  static QCoro::Task<Json> fetchPrintSettings();
  static QCoro::Task<Json> savePrintSettings(QString printerType, QString paperSize,
                                             qint64 printCopies, bool autoPrintReceipt,
                                             std::optional<QString> receiptHeader,
                                             std::optional<QString> receiptFooter,
                                             std::optional<QString> receiptTerms,
                                             bool showLogoOnReceipt, bool showQrOnReceipt,
                                             QString thermalFontSize, QString printPadding,
                                             QString a4Margin);

  static QCoro::Task<Records> fetchUsers(RecordFields fields);
  static QCoro::Task<Json> storeUser(QString name, QString email, QString password);
  // `password` is sent only when given and not empty.
  static QCoro::Task<Json> updateUser(qint64 userId, QString name, QString email,
                                      std::optional<QString> password);
  static QCoro::Task<> deleteUser(qint64 userId);

  // `type`: "items" or "rentals", written into the path unchanged.
  static QCoro::Task<Records> fetchRecycleBin(QString type, RecordFields fields);
  static QCoro::Task<> restoreRecycleBin(QString type, qint64 recordId);
  static QCoro::Task<> forceDeleteRecycleBin(QString type, qint64 recordId);

  // The configurable lists: each read answers the server's object (the list under its key),
  // each save posts {<key>: list} and answers nothing.
  static QCoro::Task<Json> fetchSidebarModules();
  static QCoro::Task<> saveSidebarModules(Json modules);
  static QCoro::Task<Json> fetchDashboardCards();
  static QCoro::Task<> saveDashboardCards(Json cards);
  static QCoro::Task<Json> fetchRentalFormFields();
  static QCoro::Task<> saveRentalFormFields(Json fields);
  static QCoro::Task<Json> fetchReturnFormFields();
  static QCoro::Task<> saveReturnFormFields(Json fields);
  static QCoro::Task<Json> fetchPaymentFormFields();
  static QCoro::Task<> savePaymentFormFields(Json fields);
  static QCoro::Task<Json> fetchRentalTableColumns();
  static QCoro::Task<> saveRentalTableColumns(Json columns);
  static QCoro::Task<Json> fetchRentalActions();
  static QCoro::Task<> saveRentalActions(Json actions);
  static QCoro::Task<Json> fetchQuickActions();
  static QCoro::Task<> saveQuickActions(Json actions);
  // `type`: the record type of the form (a plain word such as "items"), appended unchanged.
  static QCoro::Task<Json> fetchFormFields(QString type);
  static QCoro::Task<> saveFormFields(QString type, Json fields);

private:
  using Headers = QList<QPair<QByteArray, QByteArray>>;

  // A reply that arrived, whatever its status.
  struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;  // the Content-Type header as sent, empty when absent

    // The body as text, by the charset that Content-Type names: UTF-8, ISO-8859-1 or US-ASCII;
    // application/json without a charset is UTF-8, anything else ISO-8859-1. Bytes that are not
    // valid in that charset fail with AppError of kind Format.
    QString text() const;
    // The same text as UTF-8 bytes (for the JSON decoder).
    QByteArray textUtf8() const;
    // The text for a failure message: text(), cut to at most kMaxMessageBody characters.
    QString textForMessage() const;
  };

  enum class Shape { Object, Array };

  // The header sets, built afresh for every request.
  static Headers authHeaders();
  static Headers writeHeaders();
  static Headers anonymousHeaders();
  // The headers of authHeaders (and writeHeaders when `withBody`) for a given token.
  static Headers tokenHeaders(const QString& token, bool withBody);

  // The only code that sends requests. Each answers every reply that arrives; a socket-level
  // failure calls showNoInternet and fails with "No Internet Connection"; any other failure of
  // the HTTP client is passed on as AppError of kind Network.
  static QCoro::Task<Reply> httpGet(QString url, Headers headers,
                                    reply_limit::Size size = reply_limit::Size::Ordinary,
                                    std::shared_ptr<reply_watcher::Watcher> watcher = nullptr);
  static QCoro::Task<Reply> httpPost(QString url, Headers headers,
                                     std::optional<QByteArray> body = std::nullopt);
  static QCoro::Task<Reply> httpPut(QString url, QByteArray body, Headers headers);
  static QCoro::Task<Reply> httpDelete(QString url, Headers headers);
  // A request whose `scope` object goes away is aborted and fails; a request that hears no
  // byte for reply_silence::limit() fails with "The server did not answer", one that falls behind
  // reply_silence::pace() with "The server answered too slowly"; a reply larger than
  // the limit of `size` fails with reply_limit::text(). A `watcher` is shown the body while it
  // arrives.
  static QCoro::Task<Reply> send(QByteArray verb, QString url, Headers headers,
                                 std::optional<QByteArray> body, QPointer<QObject> scope = {},
                                 reply_limit::Size size = reply_limit::Size::Ordinary,
                                 std::shared_ptr<reply_watcher::Watcher> watcher = nullptr);

  static void showNoInternet();
  // The server's reason for a refused request: the first text of errors.delete, else the first
  // text of the first non-empty member of errors, else a string message, else `fallback`.
  static QString extractError(const QString& body, const QString& fallback);
  // The failure of a refused request: the operation's message with the server's reason (its
  // `message`, and the first of its `errors`) when the reply gives one.
  static AppError refusal(const QString& failure, const Reply& reply);
  // The failure of a refused request whose message is `prefix` followed by the reply's body
  // (cut to kMaxMessageBody); a user reads the server's reason in place of the body when the
  // reply gives one. Fails as Reply::text does for a body that is not valid in its charset.
  static AppError refusalWithBody(const QString& prefix, const Reply& reply);

  // The address of an endpoint path ("/rentals").
  static QString url(const QString& path);
  // Decodes an accepted reply and checks its shape.
  static Json decodeReply(const Reply& reply, Shape shape);
  static Json decodeText(const QByteArray& utf8, Shape shape);
  // The same on a worker thread (what every read does with its reply).
  static QCoro::Task<Json> decodeAway(Reply reply, Shape shape);

  // The common patterns: a read, a write with a JSON body, a deletion.
  static QCoro::Task<Json> getJson(QString path, QString failure, Shape shape,
                                   reply_limit::Size size = reply_limit::Size::Ordinary);
  // A read of a list into compact records, decoded on a worker thread.
  // `alsoOnWorker`, when given, runs on that worker with the records before they are handed back
  // (a page's order or totals, worked out off the window's thread without a second trip).
  static QCoro::Task<Records> getRecords(QString path, QString failure, RecordFields fields,
                                         std::function<void(const RecordSet&)> alsoOnWorker = {});
  // A read of an object whose members hold lists, the lists into compact records, decoded on a
  // worker thread.
  static QCoro::Task<record_set::ObjectReply> getObjectRecords(QString path, QString failure,
                                                               std::vector<record_set::ListMember> lists);
  static QCoro::Task<Json> postJson(QString path, Json body, int accept, QString failure,
                                    Shape shape = Shape::Object);
  static QCoro::Task<Json> putJson(QString path, Json body, QString failure);
  static QCoro::Task<> postNothing(QString path, Json body, QString failure);
  static QCoro::Task<> deleteRecord(QString path, QString failure);
};
