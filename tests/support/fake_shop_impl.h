#pragma once
// Inside of the fake shop: shared by its implementation files only.
#include <QDate>
#include <QDateTime>
#include <QUrlQuery>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/fake_shop.h"

namespace test_support {
namespace fake {

inline constexpr double kMaxAmount = 1e12;         // rupees
inline constexpr long long kMaxCount = 1000000000;  // quantities, counts
inline constexpr long long kMaxDays = 36500;

// A refusal raised inside a handler; the dispatcher answers it as the reply.
struct Refusal {
  int status;
  Json body;
};
[[noreturn]] void refuse(int status, const QString& message);
[[noreturn]] void refuseField(const std::string& key, const QString& message);
[[noreturn]] void notFound(const QString& what);

// The field errors of one request, answered as 422 {"message", "errors"} by check().
class Errors {
public:
  void add(const std::string& key, const QString& message);
  bool empty() const { return errors_.empty(); }
  void check() const;
  static Json body(const Json& errors);

private:
  Json errors_ = Json::object();
};

enum class Need { Optional, Required };

// Reads the members of a request object, adding an error for each member of the wrong kind.
// Optional members that are absent or null read as nothing without an error.
class Fields {
public:
  Fields(const Json& object, Errors& errors, std::string prefix = {});

  bool has(const char* key) const;  // present and not null
  std::optional<QString> text(const char* key, Need need, int maxLength = 2000);
  std::optional<double> number(const char* key, Need need, double min = 0, double max = kMaxAmount);
  std::optional<long long> whole(const char* key, Need need, long long min = 0, long long max = kMaxCount);
  std::optional<bool> flag(const char* key, Need need);
  std::optional<QDate> date(const char* key, Need need);
  // Local time; a text with a zone designator is converted to local time.
  std::optional<QDateTime> dateTime(const char* key, Need need);
  std::optional<QString> oneOf(const char* key, Need need, std::initializer_list<const char*> values);
  std::optional<QString> email(const char* key, Need need);
  const Json* array(const char* key, Need need);
  const Json* object(const char* key, Need need);
  void fail(const char* key, const QString& message);
  std::string path(const char* key) const { return prefix_ + key; }

private:
  const Json* member(const char* key, Need need);
  QString label(const char* key) const;
  const Json& object_;
  Errors& errors_;
  std::string prefix_;
};

// Values.
Json money(double amount);  // to the paisa; whole amounts as JSON integers
double round2(double amount);
Json text(const QString& value);
Json message(const char* text);  // {"message": text}
Json textOrNull(const std::optional<QString>& value);
QString digitsOf(const QString& text);
QString localText(const QDateTime& local);  // 2025-03-05T10:30:00
QString dateText(const QDate& date);        // 2025-03-05
QString stampText(qint64 msSinceEpoch);     // 2025-03-05T05:30:00.000000Z
std::optional<qint64> stampOf(const QString& text);
QString str(const Json& object, const char* key);  // a string member, else ""
double amount(const Json& object, const char* key);
long long wholeOf(const Json& object, const char* key, long long fallback = 0);
long long idOf(const Json& object, const char* key);  // 0 when absent
bool flagOf(const Json& object, const char* key);
std::optional<QDate> dateOf(const Json& object, const char* key);
std::optional<QDateTime> localOf(const Json& object, const char* key);
QByteArray passwordHash(const QByteArray& salt, const QString& secret);
QByteArray randomHex(int bytes);
QString base64Url(const QByteArray& bytes);
QString cnicText(const QString& digits);  // 13 digits as 5-7-1 with dashes

// One request as the handlers see it.
struct Ctx {
  const RecordedRequest& request;
  QUrlQuery query;
  Json body;                   // the decoded body; an empty body reads as {}
  std::vector<long long> ids;  // the {id} segments of the path, in order
  QString word;                // the {type} segment
  long long userId = 0;
  long long tenantId = 0;
  QByteArray token;
  // The body as an object; refuses with 422 otherwise.
  const Json& object() const;
  long long id(size_t i = 0) const { return ids.at(i); }
};

struct User {
  long long id = 0;
  long long tenantId = 0;
  QString name;
  QString email;
  QByteArray salt;
  QByteArray hash;
  QString role;
  QString createdAt;
};

struct Tenant {
  long long id = 0;
  Json business;
  Json pinFlags;
  QByteArray pinSalt;
  QByteArray pinHash;
  Json print;
  std::map<std::string, Json> lists;       // by path under /settings
  std::map<std::string, Json> formFields;  // by record type
  std::map<std::string, long long> counters;
};

struct Grant {
  QString challenge;
  QString redirectUri;
  QString email;
  QString name;
};

using Handler = std::function<Reply(Ctx&)>;

struct Route {
  QByteArray method;
  std::vector<QByteArray> pattern;  // literal segments, "{id}" or "{type}"
  bool auth = true;
  Handler handler;
};

}  // namespace fake

class FakeShop::Impl {
public:
  using Ctx = fake::Ctx;

  Impl();

  std::optional<Reply> handle(const RecordedRequest& request);

  // --- time ---
  std::function<QDateTime()> clock;
  qint64 lastStamp = 0;
  QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
  QDate today() const { return now().date(); }
  QString stamp();          // a new stamp, later than every earlier one
  qint64 pullTime();        // a stamp no later change can reach

  // --- store ---
  std::map<std::string, std::map<long long, Json>> tables;
  std::map<std::string, long long> nextIds;
  std::map<long long, fake::User> users;
  std::map<long long, fake::Tenant> tenants;
  std::map<QByteArray, long long> tokens;
  long long nextUserId = 1;
  long long nextTenantId = 1;
  std::map<QString, fake::Grant> grants;
  QString googleEmail;
  QString googleName;
  Json appVersion;
  // (tenant, entity, client uuid, operation) -> the result answered
  std::map<std::tuple<long long, std::string, std::string, std::string>, Json> syncLedger;
  std::map<long long, int> syncApplied;

  Json& add(long long tenantId, const std::string& entity, Json fields);
  Json* find(long long tenantId, const std::string& entity, long long id, bool withDeleted = false);
  const Json* find(long long tenantId, const std::string& entity, long long id, bool withDeleted = false) const;
  Json& get(long long tenantId, const std::string& entity, long long id, const QString& what);
  Json* findByUuid(long long tenantId, const std::string& entity, const QString& uuid);
  std::vector<Json*> all(long long tenantId, const std::string& entity, bool withDeleted = false);
  std::vector<const Json*> all(long long tenantId, const std::string& entity, bool withDeleted = false) const;
  void touch(Json& record);
  void erase(const std::string& entity, long long id);
  QString nextNumber(long long tenantId, const std::string& counter, const char* prefix);
  QString uuidFor(long long tenantId, const std::string& entity, long long id) const;
  fake::Tenant& tenant(long long tenantId);
  const fake::Tenant& tenant(long long tenantId) const;

  // Views: a stored record as the endpoints send it.
  Json view(const std::string& entity, const Json& record) const;
  Json list(long long tenantId, const std::string& entity) const;

  // --- accounts ---
  fake::User* userByEmail(const QString& email);
  FakeShop::Account makeShop(const QString& businessName, const QString& name, const QString& email,
                             const QString& password, const QString& phone = {});
  FakeShop::Account makeUser(long long tenantId, const QString& name, const QString& email,
                             const QString& password, const QString& role);
  QString newToken(long long userId);
  Json authResponse(long long userId, const QString& token) const;
  Json userJson(const fake::User& user) const;
  Json memberJson(const fake::User& user) const;
  void initTenantSettings(fake::Tenant& t, const QString& businessName, const QString& email,
                          const QString& phone);

  // --- rentals (fake_shop_rentals.cpp) ---
  Json rentalView(const Json& rental) const;
  Json customerView(const Json& customer) const;
  Json paymentView(const Json& payment) const;
  Json itemRef(long long tenantId, long long itemId) const;
  // The days a line of `rental` is charged for now (an open rental's follow the clock).
  long long lineDays(const Json& rental, const Json& line) const;
  double rentalCharge(const Json& rental) const;
  double rentalPaid(const Json& rental) const;
  QString itemsSummary(const Json& rental) const;
  int autoDays(long long tenantId, const QDateTime& start, const QDateTime& returned) const;
  Json& createRentalRecord(long long tenantId, const Json& body);
  void updateRentalRecord(long long tenantId, Json& rental, const Json& body);
  void applyReturn(long long tenantId, Json& rental, const Json& body);
  Json& addPayment(long long tenantId, Json& rental, double amount, const QString& method,
                   const QString& notes, const char* type);
  void touchRental(long long tenantId, Json& rental);
  double customerBalance(long long tenantId, long long customerId) const;
  Json customerFields(fake::Fields& f, bool forUpdate);
  QByteArray rentalPdf(const Json& rental) const;
  Json syncApply(long long tenantId, const Json& operation, Json& errorOut);

  Reply listRentals(Ctx& c);
  Reply showRental(Ctx& c);
  Reply storeRental(Ctx& c);
  Reply putRental(Ctx& c);
  Reply deleteRental(Ctx& c);
  Reply returnRentalRoute(Ctx& c);
  Reply receivePaymentRoute(Ctx& c);
  Reply reopenRental(Ctx& c);
  Reply rentalPdfRoute(Ctx& c);
  Reply listCustomers(Ctx& c);
  Reply lookupCustomer(Ctx& c);
  Reply customerLedger(Ctx& c);
  Reply deleteCustomer(Ctx& c);
  Reply dashboardSummary(Ctx& c);
  Reply dueRentals(Ctx& c);
  Reply syncPush(Ctx& c);
  Reply syncPull(Ctx& c);

  // --- catalogue, stock, purchasing, finance, reports (fake_shop_records.cpp) ---
  Json itemView(const Json& item) const;
  void addStock(long long tenantId, long long itemId, long long locationId, long long quantity);
  long long defaultLocation(long long tenantId);
  Json itemFields(fake::Fields& f, bool forUpdate);
  void addRecordRoutes(std::vector<fake::Route>& routes);

  // --- settings, users, recycle bin, support, version, Google (fake_shop_settings.cpp) ---
  void addSettingsRoutes(std::vector<fake::Route>& routes);
  Reply googleAuthorize(const RecordedRequest& request);
  Json supportConversation(long long tenantId) const;
  Json supportMessageView(const Json& message) const;
  Json passwordSettingsJson(const fake::Tenant& t) const;
  static Json defaultList(const std::string& name);
  static Json defaultFormFields(const std::string& type);

  // --- demo (fake_shop_demo.cpp) ---
  FakeShop::Account seedDemo();

  std::vector<fake::Route> routes;
};

}  // namespace test_support
