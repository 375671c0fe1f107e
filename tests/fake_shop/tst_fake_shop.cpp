// The stateful fake shop, driven through real HTTP as the program drives it.
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QUrlQuery>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

#include "core/json_read.h"
#include "core/json_write.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"

using namespace test_support;

namespace {

// What one reply leaves behind once its QNetworkReply is gone. `status` is 0 when no HTTP status
// arrived at all, so a failed connection shows up as a wrong status in the comparison that
// follows.
struct Answer {
  int status = 0;
  QByteArray body;
  // Null both for an empty body and for one that does not decode, so a test that must tell the two
  // apart looks at `body`.
  Json json;
  QByteArray contentType;
  // The raw Location header, kept because call() does not follow redirects; empty when the reply
  // has none.
  QByteArray location;
};

// The unpadded URL-safe form that PKCE uses for verifier and challenge. Both are made from 32
// bytes here, which gives 43 characters; ordinary base64 would add one '=' and the texts would no
// longer match.
QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// For JSON literals written in the tests. Unlike call(), it catches nothing, so a mistyped literal
// does not quietly become null.
Json parse(const char* text) { return Json::parse(text); }

// Two JSON values compared by their written text (QCOMPARE cannot take JSON values themselves).
QString jsonText(const Json& value) { return QString::fromStdString(json_write::write(value)); }
// A macro rather than a function so that a failure is reported at the line of the test. It expands
// to QCOMPARE, which returns from the enclosing function on failure, so it belongs directly in a
// test method that returns void.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(jsonText(actual), jsonText(expected))

// Gives 0 when the id is absent or unreadable. The tests therefore treat 0 as "no id", as in the
// check that a rental's customer id is greater than 0.
long long idIn(const Json& object, const char* key = "id") { return json_read::readId(object, key).value_or(0); }

// The result is a double, and QCOMPARE compares doubles with a relative tolerance, so sums of
// money need not match to the last bit.
double amountIn(const Json& object, const char* key) { return json_read::readAmount(object, key); }

QString textIn(const Json& object, const char* key) { return json_read::stringOf(object, key); }

}  // namespace

// Runs the shop behind a local HTTP server and checks its answers from the client's side. Each
// test, and each row of a data-driven test, gets a new server and shop from init(), usually signs
// up a shop or seeds the demo one, then sends requests through call() and compares the Answer.
// Some tests also reach into `shop` directly to prepare a record or to see what was stored. The
// shop reads its time from `clock`, so a test moves time by assigning that member. Literal ids and
// rental numbers hold only because nothing survives from one run to the next.
class FakeShopTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeShopServer> server;
  // Installed on `server` in init() and released before it in cleanup().
  std::unique_ptr<FakeShop> shop;
  // One manager serves the whole class; unlike the server and shop it is not rebuilt between
  // tests, so no test may rely on it being fresh.
  QNetworkAccessManager nam;
  // The shop's idea of now. init() sets it before handing out the callback that reads it, and an
  // assignment in a test counts from the next time the shop asks.
  QDateTime clock;

  // One request as the program sends it; `path` is under the base address unless it starts with
  // "http" or "/o/".
  Answer call(const QByteArray& method, const QString& path, const QByteArray& body = {},
              const QString& token = {}, const QByteArray& authorization = {}) {
    QString url = path;
    // This case has to be tested before the general one, because such a path also lacks the "http"
    // prefix and would otherwise be joined to the base address instead of the server's root.
    if (path.startsWith(u"/o/")) {
      url = server->origin() + path;
    } else if (!path.startsWith(u"http")) {
      url = server->baseUrl() + path;
    }
    QNetworkRequest request{QUrl(url)};
    // Redirects are left alone so that the sign-in page's 302 and its Location can be read.
    // Following it would send a request to the client's loopback address, where these tests open
    // no listener.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    // The test is for null, not for empty: a default or QByteArray() body sends no Content-Type,
    // while QByteArray("") would still announce JSON.
    if (!body.isNull()) request.setRawHeader("Content-Type", "application/json");
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    // Set after the token because setRawHeader replaces an earlier value, so a hand-written header
    // wins. Testing for null lets a test send a malformed value such as "Bearer " exactly as
    // written.
    if (!authorization.isNull()) request.setRawHeader("Authorization", authorization);
    // sendCustomRequest takes the verb as data, so GET, POST, PUT and DELETE share this one path.
    // The manager does not delete finished replies by default, hence the unique_ptr.
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(request, method, body));
    // Blocks the test but keeps the event loop running, which the network manager needs in order
    // to finish the request.
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    Answer a;
    // The status is read whatever reply->error() says: Qt reports 4xx answers as errors, and here
    // they are often the expected result. With no status attribute, toInt() gives 0.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentType = reply->rawHeader("Content-Type");
    a.location = reply->rawHeader("Location");
    // A PDF body is not JSON and must not end the test, so a failed decode leaves `json` null
    // while `body` keeps the bytes for the caller to examine.
    try {
      a.json = a.body.isEmpty() ? Json(nullptr) : decodeJson(a.body);
    } catch (...) {
      a.json = nullptr;
    }
    return a;
  }
  // Writes the JSON and hands it to the byte version. A call with a token but no body spells out
  // QByteArray(), which selects the byte version and sends no Content-Type.
  Answer call(const QByteArray& method, const QString& path, const Json& body, const QString& token = {}) {
    return call(method, path, json_write::writeBytes(body), token);
  }

  // Registers a shop over HTTP and builds the account from the reply, so the token and ids are
  // those a real client would hold. The password is the same for each shop made here, and the
  // sign-in test relies on that value.
  FakeShop::Account signUp(const char* business, const char* email) {
    Json body = Json::object();
    body["business_name"] = business;
    body["name"] = "Owner";
    body["email"] = email;
    // A phone is optional at sign-up: null is accepted and the reply is still 201.
    body["phone"] = nullptr;
    body["password"] = "secret123";
    body["password_confirmation"] = "secret123";
    const Answer a = call("POST", QStringLiteral("/register"), body);
    // The helper returns a value, so it cannot use QVERIFY, which returns void on failure. qFatal
    // ends the whole run instead and prints the server's reason.
    if (a.status != 201) qFatal("sign-up failed: %s", a.body.constData());
    FakeShop::Account account;
    account.token = textIn(a.json, "token");
    account.userId = idIn(a.json["user"]);
    // The tenant id is what the direct calls on `shop`, such as record(), records() and
    // createRental(), take to choose whose data they work on.
    account.tenantId = idIn(a.json["user"], "tenant_id");
    account.email = QString::fromLatin1(email);
    return account;
  }

  // Adds an item over HTTP and returns its id. The default of five units is enough for the one or
  // two that the tests put on a rental line; a refusal ends the run, as in signUp().
  long long postItem(const QString& token, const char* name, double rate, long long quantity = 5) {
    Json body = Json::object();
    body["name"] = name;
    body["daily_rate"] = rate;
    body["quantity"] = quantity;
    body["purchase_price"] = 1000.0;
    body["status"] = "available";
    body["description"] = "";
    const Answer a = call("POST", QStringLiteral("/items"), body, token);
    if (a.status != 201) qFatal("item refused: %s", a.body.constData());
    return idIn(a.json);
  }

  // The rate travels with the line and is what gets billed, so it may differ from the item's own
  // daily rate. The sync test rents an item listed at 2700 with a line rate of 1000, and two days
  // come to 2000.
  static Json line(long long item, long long quantity, long long days, double rate) {
    Json l = Json::object();
    l["item_id"] = item;
    l["quantity"] = quantity;
    l["billing_days"] = days;
    l["rate_amount"] = rate;
    return l;
  }

  // The body for creating a rental. `lines` is an array of line() objects. `is_first_day_free` is
  // not among the fields, so a test that needs it adds it to the result.
  static Json rentalBody(Json lines, double advance, double discount, const char* start, const char* name = "Ali Hassan",
                         const char* cnic = "") {
    Json body = Json::object();
    // With no customer id, the shop registers a customer from the billing name and CNIC when a
    // test supplies both. A test with a known customer overwrites this field afterwards.
    body["customer_id"] = nullptr;
    body["items"] = std::move(lines);
    body["advance_amount"] = advance;
    body["discount_amount"] = discount;
    body["notes"] = nullptr;
    body["billing_name"] = name;
    body["cnic_number"] = cnic;
    body["cnic_expiry"] = nullptr;
    body["customer_phone"] = "0300-1112223";
    body["customer_email"] = "";
    body["reference_name"] = "";
    body["reference_phone"] = "";
    body["expected_return_date"] = "2025-03-08";
    // Sent with a space between date and time, as in "2025-03-05 09:00:00"; the rental comes back
    // with a 'T' in that place.
    body["start_datetime"] = start;
    return body;
  }

  // The body of a return, used both for the HTTP endpoint and as the data of a pushed "return"
  // operation. A `manualDays` of 0 leaves the count to the dates; a positive number replaces that
  // count.
  static Json returnBody(const char* when, long long manualDays, double payment) {
    Json body = Json::object();
    body["payment_received"] = payment;
    body["return_datetime"] = when;
    body["manual_billing_days"] = manualDays;
    body["payment_method"] = "cash";
    return body;
  }

  // One entry of a sync batch. The record is named by its client uuid, not by a server id, so
  // updating, returning or deleting takes the uuid the record was created with or was given by the
  // shop.
  static Json operation(const char* entity, const char* op, const QString& uuid, Json data) {
    Json o = Json::object();
    o["entity"] = entity;
    o["operation"] = op;
    o["client_uuid"] = uuid.toStdString();
    o["data"] = std::move(data);
    return o;
  }

  // Sends a batch. The reply can be 200 although operations in it were refused, so callers look at
  // `results` and `errors` rather than at the status alone.
  Answer push(const QString& token, Json operations) {
    Json body = Json::object();
    body["operations"] = std::move(operations);
    return call("POST", QStringLiteral("/sync/push"), body, token);
  }

private Q_SLOTS:
  // Qt Test runs this before each test method and again for each data row. Building everything
  // anew is what makes numbers like RNT-0001 and paths like /rentals/1 predictable.
  void init() {
    server = std::make_unique<FakeShopServer>();
    shop = std::make_unique<FakeShop>();
    QVERIFY(server->listen());
    shop->install(*server);
    // The rentals in the tests are dated around this moment, Wednesday 5 March 2025 at 10:00,
    // which is before the 18:00 cutoff that the expected figures assume.
    clock = QDateTime(QDate(2025, 3, 5), QTime(10, 0));
    // The callback returns the member's present value rather than a copy taken here, which is why
    // assigning `clock` in the middle of a test is enough to move the shop's time.
    shop->setClock([this] { return clock; });
  }

  // Undoes init() in reverse, so the server on which the shop was installed outlives it.
  void cleanup() {
    shop.reset();
    server.reset();
  }

  // An open rental owes up to the shop's clock: its days are counted from the start against the
  // cutoff (never fewer than booked), so what is due, the total and the open rentals' potential
  // grow at each cutoff with no record changing; a first day free is left out of the count.
  void anOpenRentalOwesUpToTheClock_data() {
    QTest::addColumn<bool>("firstDayFree");
    QTest::addColumn<QList<double>>("dues");  // at 17:59, 18:00 on 5 March, 18:00 on 6 March
    // One unit at 500, started on 4 March. At 17:59 on the 5th one day has passed: 500. At 18:00
    // the cutoff adds a day: 2 x 500 = 1000. At 18:00 on the 6th it is two days plus the cutoff: 3
    // x 500 = 1500.
    QTest::newRow("charged from the first day") << false << QList<double>{500.0, 1000.0, 1500.0};
    // The same counts of 1, 2 and 3 less the free day give 0, 1 and 2. The first is raised to the
    // one day booked, so the dues are 500, 500 and 1000.
    QTest::newRow("first day free") << true << QList<double>{500.0, 500.0, 1000.0};
  }
  void anOpenRentalOwesUpToTheClock() {
    QFETCH(bool, firstDayFree);
    QFETCH(QList<double>, dues);
    const FakeShop::Account a = signUp("Clock Rentals", "clock@shop.test");
    const long long drill = postItem(a.token, "Drill", 500);
    // No advance and no discount, so the amount due equals the total and one expected figure
    // serves both checks. The start lies a day before the clock that init() sets.
    Json body = rentalBody(Json::array({line(drill, 1, 1, 500.0)}), 0.0, 0.0, "2025-03-04 09:00:00");
    body["is_first_day_free"] = firstDayFree;
    const Answer created = call("POST", QStringLiteral("/rentals"), body, a.token);
    QCOMPARE(created.status, 201);
    const long long id = idIn(created.json);
    // Matched by position with `dues`: both lists need the same length and order.
    const QList<QDateTime> moments = {QDateTime(QDate(2025, 3, 5), QTime(17, 59)), QDateTime(QDate(2025, 3, 5), QTime(18, 0)),
                                      QDateTime(QDate(2025, 3, 6), QTime(18, 0))};
    for (int i = 0; i < moments.size(); ++i) {
      // Between rounds nothing is written; the three requests below only read, so a changed figure
      // can come from the clock alone.
      clock = moments[i];
      const Json r = call("GET", QStringLiteral("/rentals/%1").arg(id), QByteArray(), a.token).json;
      QCOMPARE(amountIn(r, "current_due"), dues[i]);
      QCOMPARE(amountIn(r, "total_amount"), dues[i]);
      // The rental list must agree with the detail. Index 0 is certain because this new shop holds
      // a single rental.
      QCOMPARE(amountIn(call("GET", QStringLiteral("/rentals"), QByteArray(), a.token).json[0], "current_due"), dues[i]);
      QCOMPARE(amountIn(call("GET", QStringLiteral("/dashboard-summary"), QByteArray(), a.token).json,
                        "open_rentals_potential"),
               dues[i]);
    }
  }

  // Follows one account through its sessions: a second sign-up with the same address is refused, a
  // second sign-in opens a separate session, and signing out closes just that one.
  void signUpSignInAndSignOut() {
    const FakeShop::Account a = signUp("Hassan Rentals", "owner@hassan.test");
    QVERIFY(shop->isTokenValid(a.token));
    // Registration also fills the new shop's settings, so the business name is there before anyone
    // saves them.
    QCOMPARE_JSON(shop->businessSettings(a.tenantId)["business_name"], Json("Hassan Rentals"));

    // The address differs from the registered one only in its capitals, so the uniqueness check
    // has to ignore case to refuse it.
    const Answer again = call("POST", QStringLiteral("/register"),
                              parse(R"({"business_name":"B","name":"N","email":"OWNER@hassan.test","phone":"1",)"
                                    R"("password":"secret123","password_confirmation":"secret123"})"));
    QCOMPARE(again.status, 422);
    QCOMPARE_JSON(again.json["errors"]["email"][0], Json("The email has already been taken."));

    const Answer wrong = call("POST", QStringLiteral("/login"), parse(R"({"email":"owner@hassan.test","password":"nope"})"));
    QCOMPARE(wrong.status, 401);
    // Checks that there is some message to show without fixing its wording.
    QVERIFY(!textIn(wrong.json, "message").isEmpty());

    // The spaces around the address are deliberate: sign-in has to trim them, and the reply below
    // gives the address without them.
    const Answer in = call("POST", QStringLiteral("/login"), parse(R"({"email":" owner@hassan.test ","password":"secret123"})"));
    QCOMPARE(in.status, 200);
    const QString second = textIn(in.json, "token");
    // A new sign-in issues a new token and leaves the earlier one valid, which the last check of
    // this test depends on.
    QVERIFY(!second.isEmpty() && second != a.token);
    const Json user = in.json["user"];
    QCOMPARE(idIn(user), a.userId);
    QCOMPARE(idIn(user, "tenant_id"), a.tenantId);
    QCOMPARE(textIn(user, "name"), QStringLiteral("Owner"));
    QCOMPARE(textIn(user, "email"), QStringLiteral("owner@hassan.test"));
    QCOMPARE(textIn(user, "business_name"), QStringLiteral("Hassan Rentals"));

    QCOMPARE(call("GET", QStringLiteral("/items"), QByteArray(), second).status, 200);
    QCOMPARE(call("POST", QStringLiteral("/logout"), QByteArray(), second).status, 200);
    // The same request with the same token was answered with 200 two lines earlier, so the 401 can
    // only come from the sign-out.
    QCOMPARE(call("GET", QStringLiteral("/items"), QByteArray(), second).status, 401);
    QVERIFY(!shop->isTokenValid(second));
    QCOMPARE(call("GET", QStringLiteral("/items"), QByteArray(), a.token).status, 200);  // the other session stays
  }

  // Each row but the last breaks one rule in an otherwise acceptable body, and `field` is the key
  // under which the refusal has to appear.
  void refusedSignUps_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field");
    QTest::newRow("no business name") << QByteArray(R"({"name":"N","email":"a@b.co","password":"secret1","password_confirmation":"secret1"})")
                                      << "business_name";
    // A name of two spaces counts as missing, so being present is not enough.
    QTest::newRow("blank name") << QByteArray(R"({"business_name":"B","name":"  ","email":"a@b.co","password":"secret1","password_confirmation":"secret1"})")
                                << "name";
    QTest::newRow("not an e-mail") << QByteArray(R"({"business_name":"B","name":"N","email":"ab.co","password":"secret1","password_confirmation":"secret1"})")
                                   << "email";
    // Three characters are refused. The seven of "secret1", used in the other rows, are long
    // enough: the demo endpoint test signs up with that password and gets 201.
    QTest::newRow("short password") << QByteArray(R"({"business_name":"B","name":"N","email":"a@b.co","password":"abc","password_confirmation":"abc"})")
                                    << "password";
    // A mismatch is reported under `password`, not under `password_confirmation`.
    QTest::newRow("confirmation differs") << QByteArray(R"({"business_name":"B","name":"N","email":"a@b.co","password":"secret1","password_confirmation":"secret2"})")
                                          << "password";
    QTest::newRow("name not text") << QByteArray(R"({"business_name":"B","name":12,"email":"a@b.co","password":"secret1","password_confirmation":"secret1"})")
                                   << "name";
    // A null body, so no Content-Type is sent either. It has to be refused as missing fields, of
    // which `email` is the one checked.
    QTest::newRow("empty body") << QByteArray() << "email";
  }
  void refusedSignUps() {
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    const Answer a = call("POST", QStringLiteral("/register"), body);
    QCOMPARE(a.status, 422);
    // Asks only that the field is among the errors, since a body may break more than one rule. On
    // failure the raw body is printed.
    QVERIFY2(a.json["errors"].contains(field.toStdString()), a.body.constData());
    QVERIFY(!textIn(a.json, "message").isEmpty());
  }

  // A selection of endpoints paired with different ways of lacking a valid token; the expected
  // answer is the same for each row.
  void everyAuthenticatedEndpointChecksTheToken_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("authorization");
    QTest::newRow("no header") << QByteArray("GET") << "/rentals" << QByteArray();
    QTest::newRow("unknown token") << QByteArray("GET") << "/dashboard-summary" << QByteArray("Bearer 0123456789");
    QTest::newRow("other scheme") << QByteArray("GET") << "/customers" << QByteArray("Basic ZGVtbzpkZW1v");
    // The scheme is right but nothing follows it, which must count as no token at all.
    QTest::newRow("empty bearer") << QByteArray("POST") << "/sync/push" << QByteArray("Bearer ");
    // "revoked" is a marker, not a header. This data function runs before init(), when no account
    // exists yet, so the test puts in the real token later.
    QTest::newRow("signed out") << QByteArray("GET") << "/settings/password-settings" << QByteArray("revoked");
    QTest::newRow("support") << QByteArray("GET") << "/settings/support/unread-count" << QByteArray();
    // A PDF endpoint must also refuse with the JSON message, not with a document.
    QTest::newRow("pdf") << QByteArray("GET") << "/rentals/1/pdf-a4" << QByteArray();
    QTest::newRow("logout") << QByteArray("POST") << "/logout" << QByteArray();
  }
  void everyAuthenticatedEndpointChecksTheToken() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, authorization);
    // With the demo data in place, /rentals/1 exists, so the refusal cannot be put down to a
    // missing record.
    const FakeShop::Account demo = shop->seedDemo();
    if (authorization == "revoked") {
      // Seeding hands out a working token and this call withdraws it. What is sent is therefore a
      // token the shop once issued, unlike the invented one in the "unknown token" row.
      shop->revokeTokens(demo.userId);
      authorization = "Bearer " + demo.token.toLatin1();
    }
    // The POST rows send an empty object, which for /sync/push carries no operations; the token
    // still has to be judged first, since the answer is 401 and not 422.
    const Answer a = call(method, path, method == "POST" ? QByteArray("{}") : QByteArray(), {}, authorization);
    QCOMPARE(a.status, 401);
    QCOMPARE_JSON(a.json["message"], Json("Unauthenticated."));
  }

  // Shop A owns an item, a rental and a customer, and shop B tries to reach them by id, by CNIC,
  // by uuid and through sync. The last checks look at A again, because a refusal that had still
  // changed something would pass the earlier ones.
  void shopsSeeOnlyTheirOwnRecords() {
    const FakeShop::Account a = signUp("Shop A", "a@shop.test");
    const FakeShop::Account b = signUp("Shop B", "b@shop.test");
    const long long itemA = postItem(a.token, "Drill", 500);
    // The CNIC is given so that a customer is registered with the rental, which adds a third kind
    // of record for B to ask about.
    const Answer created = call("POST", QStringLiteral("/rentals"),
                                rentalBody(Json::array({line(itemA, 1, 2, 500)}), 0, 0, "2025-03-05 09:00:00",
                                           "Ali Hassan", "35202-1234567-1"),
                                a.token);
    QCOMPARE(created.status, 201);
    const long long rentalA = idIn(created.json);
    const long long customerA = idIn(created.json, "customer_id");
    QVERIFY(customerA > 0);

    QCOMPARE_JSON(call("GET", QStringLiteral("/items"), QByteArray(), b.token).json, Json::array());
    QCOMPARE_JSON(call("GET", QStringLiteral("/rentals"), QByteArray(), b.token).json, Json::array());
    QCOMPARE_JSON(call("GET", QStringLiteral("/customers"), QByteArray(), b.token).json, Json::array());
    // Another shop's record gets 404, the answer a deleted rental gets too, so the reply does not
    // reveal that the id is in use elsewhere.
    QCOMPARE(call("GET", QStringLiteral("/rentals/%1").arg(rentalA), QByteArray(), b.token).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/rentals/%1/pdf-a4").arg(rentalA), QByteArray(), b.token).status, 404);
    QCOMPARE(call("POST", QStringLiteral("/rentals/%1/return").arg(rentalA),
                  returnBody("2025-03-06T10:00:00.000", 0, 0), b.token).status, 404);
    QCOMPARE(call("POST", QStringLiteral("/rentals/%1/receive-payment").arg(rentalA),
                  parse(R"({"amount":100.0,"payment_method":"cash"})"), b.token).status, 404);
    QCOMPARE(call("DELETE", QStringLiteral("/rentals/%1").arg(rentalA), QByteArray(), b.token).status, 404);
    QCOMPARE(call("DELETE", QStringLiteral("/items/%1").arg(itemA), QByteArray(), b.token).status, 404);
    QCOMPARE(call("GET", QStringLiteral("/customers/%1/ledger").arg(customerA), QByteArray(), b.token).status, 404);
    // A lookup that finds nobody answers with a null `customer`, so here the reply body has to be
    // checked.
    QCOMPARE_JSON(call("GET", QStringLiteral("/customers/lookup?cnic=3520212345671"), QByteArray(), b.token).json["customer"],
             Json(nullptr));
    const Answer borrowed = call("POST", QStringLiteral("/rentals"),
                                 rentalBody(Json::array({line(itemA, 1, 1, 500)}), 0, 0, "2025-03-05 09:00:00"), b.token);
    QCOMPARE(borrowed.status, 422);
    // A foreign item is an input error, not a missing page. The key names the line by its
    // zero-based place in `items`, so the first line is items.0.
    QVERIFY(borrowed.json["errors"].contains("items.0.item_id"));
    const QString uuid = textIn(created.json, "client_uuid");
    // Knowing the uuid of A's rental must not help either: the operation comes back under `errors`
    // and nothing under `results`.
    const Answer pushed = push(b.token, Json::array({operation("rentals", "return", uuid,
                                                               returnBody("2025-03-06T10:00:00.000", 0, 0))}));
    QCOMPARE_JSON(pushed.json["results"], Json::array());
    QCOMPARE(pushed.json["errors"].size(), size_t(1));
    // A pull since 1970 asks for the shop's complete data, so anything leaking from A would show
    // here.
    const Answer pulled = call("GET", QStringLiteral("/sync/pull?since=1970-01-01T00%3A00%3A00Z"), QByteArray(), b.token);
    for (const auto& [entity, list] : pulled.json["data"].items()) {
      // Locations are left out because a new shop starts with one of its own, so that list is
      // rightly not empty.
      if (entity != "locations") QVERIFY2(list.empty(), entity.c_str());
    }

    // Shop A still has all of it, untouched.
    QCOMPARE_JSON(shop->record(a.tenantId, "rentals", rentalA)["status"], Json("open"));
    QCOMPARE(call("GET", QStringLiteral("/rentals"), QByteArray(), a.token).json.size(), size_t(1));
    // record() is bound to a tenant as well: A's rental id asked for under B gives null.
    QCOMPARE_JSON(shop->record(b.tenantId, "rentals", rentalA), Json(nullptr));
  }

  // The road of a rental: created, paid, returned with the days counted against the cutoff, paid
  // again, reopened, binned and restored, with the figures following at each step.
  void rentalRoadWithItsFigures() {
    const FakeShop::Account a = signUp("Road Rentals", "road@shop.test");
    const long long drill = postItem(a.token, "Drill", 500);
    const long long ladder = postItem(a.token, "Ladder", 300);
    const Answer created = call("POST", QStringLiteral("/rentals"),
                                rentalBody(Json::array({line(drill, 2, 3, 500.0), line(ladder, 1, 3, 300.0)}), 1000.0,
                                           100.0, "2025-03-05 09:00:00", "Ali Hassan", "35202-1234567-1"),
                                a.token);
    QCOMPARE(created.status, 201);
    const Json& r = created.json;
    const long long id = idIn(r);
    // The first number of a new shop, which is why the PDF check further down can look for the
    // same text.
    QCOMPARE(textIn(r, "rental_number"), QStringLiteral("RNT-0001"));
    QCOMPARE(textIn(r, "status"), QStringLiteral("open"));
    QCOMPARE(textIn(r, "start_datetime"), QStringLiteral("2025-03-05T09:00:00"));
    QCOMPARE(amountIn(r, "total_amount"), 3800.0);  // 500 x 2 x 3 + 300 x 3 - 100
    QCOMPARE(amountIn(r, "total_paid_by_customer"), 1000.0);
    // 3800 in total less the 1000 paid in advance.
    QCOMPARE(amountIn(r, "current_due"), 2800.0);
    QCOMPARE(r["rental_items"].size(), size_t(2));
    QCOMPARE(textIn(r["rental_items"][0]["item"], "name"), QStringLiteral("Drill"));
    QCOMPARE(textIn(r["customer"], "name"), QStringLiteral("Ali Hassan"));  // registered from the billing details
    // Kept for the ledger and for the attempt to delete the customer at the end.
    const long long customer = idIn(r, "customer_id");

    Answer summary = call("GET", QStringLiteral("/dashboard-summary"), QByteArray(), a.token);
    QCOMPARE_JSON(summary.json["open_rentals"], Json(1));
    QCOMPARE(amountIn(summary.json, "today_advance"), 1000.0);
    // The potential is the total of the open rentals without taking off payments: 3800, although
    // only 2800 is still due.
    QCOMPARE(amountIn(summary.json, "open_rentals_potential"), 3800.0);

    const Answer paid = call("POST", QStringLiteral("/rentals/%1/receive-payment").arg(id),
                             parse(R"({"amount":800.0,"payment_method":"bank","notes":"Part"})"), a.token);
    QCOMPARE(paid.status, 200);
    // 2800 due less the 800 received leaves 2000.
    QCOMPARE_JSON(paid.json["remaining"], Json(2000));
    const Answer nothing = call("POST", QStringLiteral("/rentals/%1/receive-payment").arg(id),
                                parse(R"({"amount":0.0,"payment_method":"cash"})"), a.token);
    // A payment of zero is refused, so it leaves no entry that would upset the ledger count below.
    QCOMPARE(nothing.status, 422);
    QVERIFY(!textIn(nothing.json, "message").isEmpty());

    // Back on 8 March at 18:30: three days and the cutoff passed, so four days.
    const Answer returned = call("POST", QStringLiteral("/rentals/%1/return").arg(id),
                                 returnBody("2025-03-08T18:30:00.000", 0, 500.0), a.token);
    QCOMPARE(returned.status, 200);
    const Json& rr = returned.json["rental"];
    QCOMPARE(textIn(rr, "status"), QStringLiteral("returned"));
    // From 5 to 8 March is three days, and 18:30 lies past the 18:00 cutoff, which adds the
    // fourth. The shop's clock still says 5 March, so the count follows the date sent with the
    // return.
    QCOMPARE_JSON(rr["billing_days"], Json(4));
    QCOMPARE(amountIn(rr, "total_amount"), 5100.0);  // 500 x 2 x 4 + 300 x 4 - 100
    // The advance of 1000, the 800 received and the 500 paid at the return make 2300; the balance
    // is 5100 - 2300 = 2800.
    QCOMPARE(amountIn(rr, "total_paid_by_customer"), 2300.0);
    QCOMPARE(amountIn(rr, "balance_amount"), 2800.0);
    QCOMPARE(textIn(rr, "return_datetime"), QStringLiteral("2025-03-08T18:30:00"));
    // A rental already returned cannot be returned again. Without this refusal the second date
    // would bill it anew.
    QCOMPARE(call("POST", QStringLiteral("/rentals/%1/return").arg(id), returnBody("2025-03-09T10:00:00.000", 0, 0), a.token)
                 .status,
             422);

    const Answer ledger = call("GET", QStringLiteral("/customers/%1/ledger").arg(customer), QByteArray(), a.token);
    QCOMPARE(ledger.status, 200);
    QCOMPARE(amountIn(ledger.json["customer"], "balance"), 2800.0);
    QCOMPARE(amountIn(ledger.json["totals"], "total_billed"), 5100.0);
    QCOMPARE(amountIn(ledger.json["totals"], "total_payments"), 2300.0);
    QCOMPARE(amountIn(ledger.json["totals"], "balance"), 2800.0);
    const Json& timeline = ledger.json["timeline"];
    // Three entries although money came in three times: the advance is the credit of the rental's
    // own entry, which leaves the payments of 800 and 500 for the other two.
    QCOMPARE(timeline.size(), size_t(3));
    QCOMPARE(textIn(timeline[0], "type"), QStringLiteral("rental"));
    QCOMPARE(amountIn(timeline[0], "credit"), 1000.0);
    // The balance runs along the timeline, so its last entry has to equal the customer's balance
    // and the one under `totals`.
    QCOMPARE(amountIn(timeline.back(), "balance"), 2800.0);

    summary = call("GET", QStringLiteral("/dashboard-summary"), QByteArray(), a.token);
    QCOMPARE_JSON(summary.json["open_rentals"], Json(0));
    // Once returned, the unpaid 2800 counts as receivable and the rental leaves the open ones.
    QCOMPARE(amountIn(summary.json, "total_receivable"), 2800.0);

    const Answer reopened = call("POST", QStringLiteral("/rentals/%1/reopen").arg(id), QByteArray(), a.token);
    QCOMPARE(reopened.status, 200);
    QCOMPARE(textIn(reopened.json["rental"], "status"), QStringLiteral("open"));
    QCOMPARE_JSON(reopened.json["rental"]["return_datetime"], Json(nullptr));
    // The four days billed at the return are kept: 5100 - 2300 = 2800. Going back to the three
    // days first booked would give 3800 - 2300 = 1500.
    QCOMPARE(amountIn(reopened.json["rental"], "current_due"), 2800.0);
    // Only a returned rental can be reopened; this one is open again after the call above.
    QCOMPARE(call("POST", QStringLiteral("/rentals/%1/reopen").arg(id), QByteArray(), a.token).status, 422);

    const Answer pdf = call("GET", QStringLiteral("/rentals/%1/pdf-a4").arg(id), QByteArray(), a.token);
    QCOMPARE(pdf.status, 200);
    QCOMPARE(pdf.contentType, QByteArray("application/pdf"));
    // The document is examined as raw bytes, so the rental number has to stand in it as plain
    // text. trimmed() allows for a line end after the closing %%EOF.
    QVERIFY(pdf.body.startsWith("%PDF-1.4") && pdf.body.contains("RNT-0001") && pdf.body.trimmed().endsWith("%%EOF"));

    QCOMPARE(call("DELETE", QStringLiteral("/rentals/%1").arg(id), QByteArray(), a.token).status, 200);
    // A deleted rental is hidden from the ordinary endpoint but stays in the bin under the same
    // id, which is what makes the restore below possible.
    QCOMPARE(call("GET", QStringLiteral("/rentals/%1").arg(id), QByteArray(), a.token).status, 404);
    const Answer bin = call("GET", QStringLiteral("/recycle-bin/rentals"), QByteArray(), a.token);
    QCOMPARE(bin.json.size(), size_t(1));
    QCOMPARE(idIn(bin.json[0]), id);
    QCOMPARE(call("POST", QStringLiteral("/recycle-bin/rentals/%1/restore").arg(id), QByteArray(), a.token).status, 200);
    QCOMPARE(call("GET", QStringLiteral("/rentals/%1").arg(id), QByteArray(), a.token).status, 200);
    // Asked after the restore, so the customer has a live rental again. The refusal is reported
    // under the key `delete`, not under the name of an input field.
    QCOMPARE_JSON(call("DELETE", QStringLiteral("/customers/%1").arg(customer), QByteArray(), a.token).json["errors"]["delete"][0],
             Json("This customer has rentals and cannot be deleted."));
  }

  // `days` follows from the calendar days between start and return, plus one if the return is at
  // or after the cutoff, less one if the first day is free, and at least 1. A manual count above 0
  // replaces that result.
  void returnBillsTheDays_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("returned");
    QTest::addColumn<QString>("cutoff");
    QTest::addColumn<int>("manual");
    QTest::addColumn<bool>("firstDayFree");
    QTest::addColumn<int>("days");
    // A start shortly before midnight shows up any counting by elapsed hours: until 17:59 the next
    // day only about 18 hours pass, and yet one day is due.
    const QString start = QStringLiteral("2025-03-05 23:50:00");
    // No calendar day between the two and the cutoff not reached gives 0, which is raised to 1.
    QTest::newRow("same day before cutoff") << start << "2025-03-05T17:59:00.000" << "18:00" << 0 << false << 1;
    // Here the cutoff contributes the day, 0 + 1 = 1, so the minimum has nothing to add.
    QTest::newRow("same day at cutoff") << start << "2025-03-05T18:00:00.000" << "18:00" << 0 << false << 1;
    QTest::newRow("next day before cutoff") << start << "2025-03-06T17:59:00.000" << "18:00" << 0 << false << 1;
    // One calendar day plus one for the cutoff. A return exactly at 18:00 already counts, while
    // the row above, a minute earlier, stays at 1.
    QTest::newRow("next day at cutoff") << start << "2025-03-06T18:00:00.000" << "18:00" << 0 << false << 2;
    QTest::newRow("three days later, morning") << start << "2025-03-08T09:00:00.000" << "18:00" << 0 << false << 3;
    // The same dates as the row before but a start at 00:10 instead of 23:50, and the same three
    // days.
    QTest::newRow("start time plays no part") << "2025-03-05 00:10:00" << "2025-03-08T09:00:00.000" << "18:00" << 0 << false << 3;
    // The cutoff is the shop's own setting: at 09:15 this return is on the limit and gives 1 + 1 =
    // 2, where 18:00 would have given 1.
    QTest::newRow("early cutoff") << start << "2025-03-06T09:15:00.000" << "09:15" << 0 << false << 2;
    // The dates give -4 days. The minimum of 1 keeps the bill from turning negative.
    QTest::newRow("return before start") << start << "2025-03-01T12:00:00.000" << "18:00" << 0 << false << 1;
    // The dates alone would give one day; the manual 4 replaces it.
    QTest::newRow("manual days") << start << "2025-03-06T09:00:00.000" << "18:00" << 4 << false << 4;
    // From 5 to 9 March is four days before the cutoff, less the free one: 3.
    QTest::newRow("first day free") << start << "2025-03-09T09:00:00.000" << "18:00" << 0 << true << 3;
    // The free day would bring the count below zero, yet one day is still billed.
    QTest::newRow("first day free, one day") << start << "2025-03-05T12:00:00.000" << "18:00" << 0 << true << 1;
    // The free day is not taken off a manual count: 4 stays 4, while the same dates counted
    // automatically give 3.
    QTest::newRow("manual days, first day free") << start << "2025-03-09T09:00:00.000" << "18:00" << 4 << true << 4;
  }
  void returnBillsTheDays() {
    QFETCH(QString, start);
    QFETCH(QString, returned);
    QFETCH(QString, cutoff);
    QFETCH(int, manual);
    QFETCH(bool, firstDayFree);
    QFETCH(int, days);
    const FakeShop::Account a = signUp("Days", "days@shop.test");
    Json settings = Json::object();
    settings["cutoff_time"] = cutoff.toStdString();
    // Set before the rental is created and returned, so the row's cutoff is in force for both.
    shop->setBusinessSettings(a.tenantId, settings);
    const long long item = postItem(a.token, "Tent", 100);
    // Booked for a single day, so a row expecting two or more can get there only through the dates
    // or the manual count.
    Json body = rentalBody(Json::array({line(item, 2, 1, 100.0)}), 0, 0, start.toUtf8().constData());
    body["is_first_day_free"] = firstDayFree;
    // Created directly in the shop, since this test is about the return; only the return goes over
    // HTTP.
    const Json rental = shop->createRental(a.tenantId, body);
    const Answer r = call("POST", QStringLiteral("/rentals/%1/return").arg(idIn(rental)),
                          returnBody(returned.toUtf8().constData(), manual, 0), a.token);
    QCOMPARE(r.status, 200);
    QCOMPARE_JSON(r.json["rental"]["billing_days"], Json(days));
    // Two units at 100 make 200 a day, so four days have to come to 800.
    QCOMPARE(amountIn(r.json["rental"], "total_amount"), 200.0 * days);
  }

  // Pushes customers, items and rentals by uuid. A client that never saw the reply will send its
  // batch again, so a repeat must give the same answer without a second effect, while a different
  // operation on the same record must still go through.
  void syncPushAppliesEachOperationOnce() {
    const FakeShop::Account a = signUp("Sync", "sync@shop.test");
    const QString zara = QStringLiteral("3f6a2c1e-8d4b-4c7a-9e2f-1b5d6c7e8f90");
    Json data = parse(R"({"client_uuid":"3f6a2c1e-8d4b-4c7a-9e2f-1b5d6c7e8f90","name":"Zara Ahmed","phone":"0300-1",)"
                      R"("email":"","cnic":"35202-1111111-1","cnic_expiry":null,"address":"Lahore"})");
    const Json create = Json::array({operation("customers", "create", zara, data)});
    const Answer first = push(a.token, create);
    const Answer repeat = push(a.token, create);
    QCOMPARE(first.status, 200);
    QCOMPARE_JSON(first.json["errors"], Json::array());
    QCOMPARE(first.json["results"].size(), size_t(1));
    QCOMPARE(textIn(first.json["results"][0], "status"), QStringLiteral("created"));
    // The repeat is answered as if it were the first: the status is "created" again, with the same
    // server id.
    QCOMPARE_JSON(repeat.json, first.json);
    QCOMPARE(shop->records(a.tenantId, "customers").size(), size_t(1));
    // Counts operations that took effect, so the repeated push must not raise it to 2.
    QCOMPARE(shop->appliedSyncOperations(a.tenantId), 1);
    const long long customer = idIn(first.json["results"][0], "server_id");
    QCOMPARE(textIn(shop->record(a.tenantId, "customers", customer), "client_uuid"), zara);

    // `create` holds its own copy of the data, so these changes touch only the update that
    // follows.
    data["name"] = "Zara Khan";
    data["cnic_expiry"] = "2031-01-31";
    // The uuid is the one already used for the create, but with another operation, so it must not
    // be mistaken for a repeat.
    QCOMPARE(textIn(push(a.token, Json::array({operation("customers", "update", zara, data)})).json["results"][0], "status"),
             QStringLiteral("updated"));
    QCOMPARE(textIn(shop->record(a.tenantId, "customers", customer), "name"), QStringLiteral("Zara Khan"));
    QCOMPARE(textIn(shop->record(a.tenantId, "customers", customer), "cnic_expiry"), QStringLiteral("2031-01-31"));

    const long long item = postItem(a.token, "Mixer", 2500);
    // The item was added over HTTP without a uuid, so the shop has given it one. It is read from
    // the stored record, since an update by sync can name the item in no other way.
    const QString itemUuid = textIn(shop->record(a.tenantId, "items", item), "client_uuid");
    const Json itemData = parse(R"({"name":"Mixer XL","daily_rate":2700.0,"quantity":3,"purchase_price":9000.0,)"
                                R"("description":"","status":"maintenance"})");
    // The reply is not examined; the stored item is read back instead, which shows that the change
    // arrived.
    push(a.token, Json::array({operation("items", "update", itemUuid, itemData)}));
    const Json mixer = shop->record(a.tenantId, "items", item);
    QCOMPARE(textIn(mixer, "name"), QStringLiteral("Mixer XL"));
    QCOMPARE(amountIn(mixer, "daily_rate"), 2700.0);
    QCOMPARE(textIn(mixer, "status"), QStringLiteral("maintenance"));

    // A return pushed twice bills and takes the payment once.
    Json rentalCreation = rentalBody(Json::array({line(item, 1, 1, 1000.0)}), 0, 0, "2025-03-05 09:00:00");
    // Uses Zara's record instead of registering someone from the billing details. The customer
    // count at the end of the test depends on this.
    rentalCreation["customer_id"] = customer;
    const Json rental = shop->createRental(a.tenantId, rentalCreation);
    const QString rentalUuid = textIn(rental, "client_uuid");
    const Json giveBack = Json::array({operation("rentals", "return", rentalUuid, returnBody("2025-03-07T10:00:00.000", 0, 700.0))});
    const Answer returned = push(a.token, giveBack);
    // Sends the same return a second time inside the comparison and expects the reply to the
    // first.
    QCOMPARE_JSON(returned.json, push(a.token, giveBack).json);
    QCOMPARE(textIn(returned.json["results"][0], "status"), QStringLiteral("returned"));
    const Json after = shop->record(a.tenantId, "rentals", idIn(rental));
    QCOMPARE(textIn(after, "status"), QStringLiteral("returned"));
    // From 5 to 7 March, before the cutoff, is two days at the line's rate of 1000.
    QCOMPARE(amountIn(after, "total_amount"), 2000.0);
    // Had the repeat been applied, the payment would have been taken twice and this would read
    // 1400.
    QCOMPARE(amountIn(after, "total_paid_by_customer"), 700.0);
    // Reopened on the server, the same device may return it again.
    QCOMPARE(call("POST", QStringLiteral("/rentals/%1/reopen").arg(idIn(rental)), QByteArray(), a.token).status, 200);
    // Dated 8 March instead of 7, so the stored return date tells which of the two returns was
    // applied last.
    push(a.token, Json::array({operation("rentals", "return", rentalUuid, returnBody("2025-03-08T10:00:00.000", 0, 0))}));
    QCOMPARE(textIn(shop->record(a.tenantId, "rentals", idIn(rental)), "return_datetime"), QStringLiteral("2025-03-08T10:00:00"));

    // Refused operations come back in `errors` with their client uuid; the rest of the batch applies.
    const Answer mixed = push(a.token, Json::array({
        operation("spaceships", "create", QStringLiteral("u-1"), Json::object()),
        operation("customers", "create", QStringLiteral("u-2"), parse(R"({"phone":"1"})")),
        operation("customers", "update", QStringLiteral("u-3"), parse(R"({"name":"Nobody"})")),
        operation("customers", "create", QStringLiteral("u-4"), parse(R"({"name":"Imran"})")),
        operation("rentals", "delete", rentalUuid, Json::object()),
        Json("not an operation"),
        parse(R"({"entity":"customers","operation":"create","data":{"name":"No uuid"}})"),
    }));
    QCOMPARE(mixed.status, 200);
    // Of the seven entries two are accepted, the customer u-4 and the deletion of the rental, and
    // they keep the order of the batch.
    QCOMPARE(mixed.json["results"].size(), size_t(2));
    QCOMPARE(textIn(mixed.json["results"][0], "client_uuid"), QStringLiteral("u-4"));
    QCOMPARE(textIn(mixed.json["results"][1], "status"), QStringLiteral("deleted"));
    const Json& errors = mixed.json["errors"];
    // The refusals keep the order of the batch as well: an unknown entity, a customer without a
    // name, an update of an unknown uuid, an entry that is no object, and a create without a uuid.
    QCOMPARE(errors.size(), size_t(5));
    QCOMPARE(textIn(errors[0], "client_uuid"), QStringLiteral("u-1"));
    QCOMPARE(textIn(errors[1], "client_uuid"), QStringLiteral("u-2"));
    QCOMPARE(textIn(errors[1], "message"), QStringLiteral("The name field is required."));
    QCOMPARE(textIn(errors[2], "message"), QStringLiteral("Customer not found."));
    // This entry and the next gave no uuid that could be sent back, so the field is null rather
    // than left out.
    QCOMPARE_JSON(errors[3]["client_uuid"], Json(nullptr));
    QCOMPARE_JSON(errors[4]["client_uuid"], Json(nullptr));
    // A deletion by sync has the same visible effect as DELETE: the rental can no longer be
    // fetched.
    QCOMPARE(call("GET", QStringLiteral("/rentals/%1").arg(idIn(rental)), QByteArray(), a.token).status, 404);
    // Zara and Imran. The refused creates, u-2 and the one without a uuid, must not have left a
    // record behind.
    QCOMPARE(shop->records(a.tenantId, "customers").size(), size_t(2));
  }

  // Pulls in a chain, as a syncing client does: the `server_time` of one reply is the `since` of
  // the next. Each step checks that what changed in between arrives and that what was already
  // delivered does not come twice.
  void syncPullGivesWhatChangedSince() {
    const FakeShop::Account a = signUp("Pull", "pull@shop.test");
    const long long item = postItem(a.token, "Generator", 3000);
    const Answer all = call("GET", QStringLiteral("/sync/pull?since=1970-01-01T00%3A00%3A00Z"), QByteArray(), a.token);
    QCOMPARE(all.status, 200);
    const Json& data = all.json["data"];
    // The keys have to be present even when a list is empty, so a client may read each of them
    // without asking first.
    for (const char* entity : {"items", "customers", "rentals", "rental_items", "payments", "loader_incomes", "partners",
                               "partner_payments", "locations", "item_locations", "purchases"}) {
      QVERIFY2(data.contains(entity) && data[entity].is_array(), entity);
    }
    QCOMPARE(data["items"].size(), size_t(1));
    // A new shop has one location from the start, and the item just added is recorded in one
    // place, hence the single `item_locations` entry below.
    QCOMPARE(data["locations"].size(), size_t(1));
    QCOMPARE(data["item_locations"].size(), size_t(1));
    const QString t1 = textIn(all.json, "server_time");
    QVERIFY(t1.endsWith(u'Z'));

    // Moves the clock past the first pull, so the rental is plainly newer than `t1`.
    clock = clock.addSecs(60);
    const Json rental = shop->createRental(a.tenantId, rentalBody(Json::array({line(item, 1, 2, 3000.0)}), 500.0, 0,
                                                                   "2025-03-05 10:01:00", "Sana", "35201-7654321-2"));
    // Percent-encoding is needed because the value goes into a query, where a bare '+' of a time
    // offset could be read as a space.
    const QString since = QString::fromLatin1(QUrl::toPercentEncoding(t1));
    const Answer changed = call("GET", QStringLiteral("/sync/pull?since=") + since, QByteArray(), a.token);
    const Json& d = changed.json["data"];
    // Renting an item out does not count as a change to the item itself, so it is not sent again.
    QCOMPARE(d["items"].size(), size_t(0));
    QCOMPARE(d["rentals"].size(), size_t(1));
    QCOMPARE(idIn(d["rentals"][0]), idIn(rental));
    QCOMPARE(d["rental_items"].size(), size_t(1));
    QCOMPARE(idIn(d["rental_items"][0], "rental_id"), idIn(rental));
    QCOMPARE(d["payments"].size(), size_t(1));   // the advance
    QCOMPARE(d["customers"].size(), size_t(1));  // registered with the rental
    const QString t2 = textIn(changed.json, "server_time");
    // A plain text comparison, which follows time order for two UTC times written in the same
    // layout.
    QVERIFY(t2 > t1);

    const Answer none = call("GET", QStringLiteral("/sync/pull?since=") + QString::fromLatin1(QUrl::toPercentEncoding(t2)),
                             QByteArray(), a.token);
    // Nothing has changed since `t2`, so what the previous pull delivered must not be repeated.
    for (const auto& [entity, list] : none.json["data"].items()) QVERIFY2(list.empty(), entity.c_str());

    // A later change, even within the same millisecond of the clock, shows in the next pull.
    call("POST", QStringLiteral("/rentals/%1/receive-payment").arg(idIn(rental)), parse(R"({"amount":100.0})"), a.token);
    // Asks from `t2` again, although the clock has not moved since that pull, so the payment has
    // to be told apart by more than the clock's reading.
    const Answer next = call("GET", QStringLiteral("/sync/pull?since=") + QString::fromLatin1(QUrl::toPercentEncoding(t2)),
                             QByteArray(), a.token);
    QCOMPARE(next.json["data"]["payments"].size(), size_t(1));
    // The payment changes what the rental owes, so the rental is sent along with it.
    QCOMPARE(next.json["data"]["rentals"].size(), size_t(1));

    // An offset form of the same instant reads the same; a text that is no time is refused.
    const Answer offset = call("GET", QStringLiteral("/sync/pull?since=2025-03-05T15%3A00%3A00%2B05%3A00"), QByteArray(), a.token);
    // 15:00 at +05:00 is 10:00 UTC. The '+' is sent as %2B, and the check is that this form is
    // accepted.
    QCOMPARE(offset.status, 200);
    const Answer bad = call("GET", QStringLiteral("/sync/pull?since=yesterday"), QByteArray(), a.token);
    QCOMPARE(bad.status, 422);
    QVERIFY(bad.json["errors"].contains("since"));
  }

  // Bodies that are broken as text, valid JSON of the wrong shape, or well shaped with impossible
  // values. The rows on /rentals/1 rely on the demo shop, where that rental exists, so the fault
  // lies in the input alone.
  void malformedInputGets422_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    // Balanced and therefore valid JSON, but nested 5000 deep, which could exhaust the stack of a
    // recursive reader.
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    QTest::newRow("login, cut short") << QByteArray("POST") << "/login" << QByteArray(R"({"email":"a@b.co",)");
    QTest::newRow("register, not json") << QByteArray("POST") << "/register" << QByteArray("business_name=x");
    QTest::newRow("google, array") << QByteArray("POST") << "/auth/google/desktop" << QByteArray("[1,2]");
    // Valid JSON that is not an object, so reading fields from it has to be guarded.
    QTest::newRow("rental, null") << QByteArray("POST") << "/rentals" << QByteArray("null");
    QTest::newRow("rental, deep") << QByteArray("POST") << "/rentals" << deep;
    // The bytes FF and FE never occur in UTF-8, although the JSON around them is well formed.
    QTest::newRow("rental, bad utf-8") << QByteArray("POST") << "/rentals" << QByteArray("{\"billing_name\":\"\xff\xfe\"}");
    QTest::newRow("rental, lines not a list") << QByteArray("POST") << "/rentals" << QByteArray(R"({"items":"drill"})");
    // This id is beyond what 64 bits can hold, so it must not be cut down to some other item's id.
    QTest::newRow("rental, huge id") << QByteArray("POST") << "/rentals"
                                     << QByteArray(R"({"items":[{"item_id":99999999999999999999999,"quantity":1}]})");
    // The largest signed 64-bit number: it can be read without loss, but adding to it or
    // multiplying it would overflow, so it has to be refused as a quantity.
    QTest::newRow("rental, huge quantity") << QByteArray("POST") << "/rentals"
                                           << QByteArray(R"({"items":[{"item_id":1,"quantity":9223372036854775807}]})");
    // 1e400 lies beyond the range of a double and cannot be taken as an amount.
    QTest::newRow("rental, number too big") << QByteArray("POST") << "/rentals" << QByteArray(R"({"advance_amount":1e400})");
    QTest::newRow("update, lines of text") << QByteArray("PUT") << "/rentals/1" << QByteArray(R"({"items":["a",2]})");
    QTest::newRow("return, bad date") << QByteArray("POST") << "/rentals/1/return"
                                      << QByteArray(R"({"return_datetime":"soon","payment_received":"abc"})");
    QTest::newRow("payment, text amount") << QByteArray("POST") << "/rentals/1/receive-payment" << QByteArray(R"({"amount":"abc"})");
    QTest::newRow("payment, odd method") << QByteArray("POST") << "/rentals/1/receive-payment"
                                         << QByteArray(R"({"amount":5.0,"payment_method":"gold"})");
    QTest::newRow("push, operations object") << QByteArray("POST") << "/sync/push" << QByteArray(R"({"operations":{}})");
    // Starts with a complete, valid object. Reading must not stop there and ignore the rest.
    QTest::newRow("push, trailing garbage") << QByteArray("POST") << "/sync/push" << QByteArray(R"({"operations":[]} x)");
    QTest::newRow("item, negative rate") << QByteArray("POST") << "/items" << QByteArray(R"({"name":"x","daily_rate":-5})");
    QTest::newRow("purchase, empty") << QByteArray("POST") << "/purchases" << QByteArray("{}");
    // The time has the right form but there is no hour 25. The demo endpoint test shows that a
    // one-digit hour, "7:30", is accepted.
    QTest::newRow("business, bad cutoff") << QByteArray("POST") << "/business-settings"
                                          << QByteArray(R"({"cutoff_time":"25:00","business_name":"x"})");
    QTest::newRow("cards, entries of text") << QByteArray("POST") << "/settings/dashboard-cards" << QByteArray(R"({"cards":["a"]})");
    QTest::newRow("sidebar, modules list") << QByteArray("POST") << "/settings/sidebar-modules" << QByteArray(R"({"modules":[]})");
    // Four characters with the spaces but two without them, so the length has to be measured after
    // trimming.
    QTest::newRow("pin, too short") << QByteArray("POST") << "/settings/password-settings" << QByteArray(R"({"new_pin":" 12 "})");
    QTest::newRow("user, no password") << QByteArray("POST") << "/users" << QByteArray(R"({"name":"x","email":"x@y.zz"})");
    QTest::newRow("support, empty message") << QByteArray("POST") << "/settings/support/messages" << QByteArray(R"({"message":""})");
    // The one GET of the table: a query value is checked in the same way as a body.
    QTest::newRow("form fields, unknown type") << QByteArray("GET") << "/settings/form-fields?type=rockets" << QByteArray();
  }
  void malformedInputGets422() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    // The token is valid, so each row gets past the sign-in check and is judged by its input.
    const FakeShop::Account demo = shop->seedDemo();
    const Answer a = call(method, path, body, demo.token);
    QCOMPARE(a.status, 422);
    // A refusal always has the same shape, an `errors` object with at least one entry beside a
    // `message`, whether the body was unreadable or only a value was wrong.
    QVERIFY2(a.json.is_object() && a.json["errors"].is_object() && !a.json["errors"].empty(), a.body.constData());
    QVERIFY(!textIn(a.json, "message").isEmpty());
    QCOMPARE(call("GET", QStringLiteral("/rentals/1"), QByteArray(), demo.token).status, 200);  // still serving
  }

  // Plays the desktop client through the whole sign-in: make a verifier, send its hash to the
  // authorisation page, take the code from the redirect, and exchange the code together with the
  // verifier for a token.
  void googleExchangeChecksPkce() {
    const FakeShop::Account demo = shop->seedDemo();  // the stand-in page signs in its owner
    // Left uninitialised because the next line fills all 32 bytes. They become a verifier of 43
    // characters, the shortest that PKCE allows.
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::global()->generate(raw.begin(), raw.end());
    const QString verifier = base64Url(raw);
    // The hash is taken over the verifier's text, not over the 32 raw bytes; hashing those would
    // give a challenge that the exchange cannot match.
    const QString challenge = base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
    // Nothing listens here, as call() only reads the redirect. The exchange has to name the same
    // address again.
    const QString redirect = QStringLiteral("http://127.0.0.1:58932");
    QByteArray query;
    // The first pair spells out its type so that the braces of the others can be read as the same
    // pair. The space in `state` is there to show that the value survives encoding on both legs.
    for (const auto& [k, v] : {std::pair<const char*, QString>{"client_id", "kestrelle-desktop"},
                               {"redirect_uri", redirect},
                               {"response_type", "code"},
                               {"scope", "email profile openid"},
                               {"code_challenge", challenge},
                               {"code_challenge_method", "S256"},
                               {"state", "xyz 1"}}) {
      query += (query.isEmpty() ? "" : "&") + QByteArray(k) + '=' + QUrl::toPercentEncoding(v);
    }
    // Sent without a token, as a browser would ask for the page.
    const Answer page = call("GET", QStringLiteral("/o/oauth2/v2/auth?") + QString::fromLatin1(query));
    QCOMPARE(page.status, 302);
    const QUrl back(QString::fromLatin1(page.location));
    // Compares scheme, host and port only, because the query with the code has been added to the
    // address.
    QCOMPARE(QStringLiteral("%1://%2:%3").arg(back.scheme(), back.host()).arg(back.port()), redirect);
    const QUrlQuery backQuery(back);
    // Fully decoded, so that the encoded space compares equal to the one sent.
    QCOMPARE(backQuery.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), QStringLiteral("xyz 1"));
    const QString code = backQuery.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    QVERIFY(!code.isEmpty());

    // Carries no address or name: whose account it is has to follow from the code alone.
    Json exchange = Json::object();
    exchange["code"] = code.toStdString();
    exchange["code_verifier"] = verifier.toStdString();
    exchange["redirect_uri"] = redirect.toStdString();
    const Answer in = call("POST", QStringLiteral("/auth/google/desktop"), exchange);
    QCOMPARE(in.status, 200);
    // The existing owner is recognised; no second account is made for the same address.
    QCOMPARE(idIn(in.json["user"]), demo.userId);
    QVERIFY(shop->isTokenValid(textIn(in.json, "token")));
    QCOMPARE(call("POST", QStringLiteral("/auth/google/desktop"), exchange).status, 401);  // a code is good once

    // An account nobody has gets a shop of its own.
    const QString fresh = shop->issueGoogleCode(QStringLiteral("new.owner@gmail.test"), QStringLiteral("Nadia"), challenge, redirect);
    // Only the code changes. The verifier still fits because the new code was issued for the same
    // challenge and redirect.
    exchange["code"] = fresh.toStdString();
    const Answer created = call("POST", QStringLiteral("/auth/google/desktop"), exchange);
    // Creating a shop on the way still counts as a sign-in, so it is 200 where /register answers
    // 201.
    QCOMPARE(created.status, 200);
    QCOMPARE(textIn(created.json["user"], "business_name"), QStringLiteral("Nadia's Shop"));
    QVERIFY(idIn(created.json["user"], "tenant_id") != demo.tenantId);
  }

  // "issued" in the first column is a marker that the test replaces with a real code, since there
  // is no shop yet when the rows are built.
  void googleExchangeRefusals_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("verifier");
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<int>("status");
    const QString right = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
    const QString redirect = QStringLiteral("http://127.0.0.1:58932");
    // 43 characters, so the length is right and only the hash can give it away.
    QTest::newRow("wrong verifier") << "issued" << QStringLiteral("x").repeated(43) << redirect << 401;
    QTest::newRow("verifier too short") << "issued" << QStringLiteral("abc") << redirect << 401;
    // Sends the challenge itself as the verifier. It would pass if the two were simply compared,
    // so this row proves that the verifier is hashed first.
    QTest::newRow("challenge as verifier") << "issued" << QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM")
                                           << redirect << 401;
    // The verifier is right and only the port differs, so the redirect address must match in full.
    QTest::newRow("other redirect") << "issued" << right << QStringLiteral("http://127.0.0.1:9999") << 401;
    QTest::newRow("unknown code") << "4/unknown" << right << redirect << 401;
    // A missing field is an input error, hence 422; a value that is present but wrong gives 401.
    QTest::newRow("no verifier") << "issued" << QString() << redirect << 422;
  }
  void googleExchangeRefusals() {
    QFETCH(QString, code);
    QFETCH(QString, verifier);
    QFETCH(QString, redirect);
    QFETCH(int, status);
    // The pair of RFC 7636, appendix B.
    const QString challenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // The code is issued for the fixed challenge and for port 58932, whatever redirect the row is
    // going to send.
    if (code == u"issued") {
      code = shop->issueGoogleCode(QStringLiteral("g@gmail.test"), QStringLiteral("G"), challenge,
                                   QStringLiteral("http://127.0.0.1:58932"));
    }
    Json body = Json::object();
    body["code"] = code.toStdString();
    // An empty column means leaving the field out altogether, not sending an empty text.
    if (!verifier.isEmpty()) body["code_verifier"] = verifier.toStdString();
    body["redirect_uri"] = redirect.toStdString();
    const Answer a = call("POST", QStringLiteral("/auth/google/desktop"), body);
    QCOMPARE(a.status, status);
    QVERIFY(!textIn(a.json, "message").isEmpty());
    QVERIFY(!a.json.contains("token"));
    // Two kinds of row are skipped: the unknown code, which was never issued and so cannot be
    // spent, and the 422 row, where no verifier was sent. By now `code` holds the real code in
    // place of the marker.
    if (code != u"4/unknown" && status == 401) {
      // The right verifier comes too late: the code was spent on the wrong one.
      body["code_verifier"] = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
      body["redirect_uri"] = "http://127.0.0.1:58932";
      QCOMPARE(call("POST", QStringLiteral("/auth/google/desktop"), body).status, 401);
    }
  }

  void googleAuthorisationPageRefusesOddRequests() {
    const QString challenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const Answer elsewhere = call("GET", QStringLiteral("/o/oauth2/v2/auth?redirect_uri=https%3A%2F%2Fevil.example%2F&"
                                                        "response_type=code&code_challenge_method=S256&code_challenge=") +
                                             challenge);
    // An address that is not accepted gets a plain 400 without a Location, so nothing, not even an
    // error, is sent there.
    QCOMPARE(elsewhere.status, 400);
    QVERIFY(elsewhere.location.isEmpty());
    const Answer plain = call("GET", QStringLiteral("/o/oauth2/v2/auth?redirect_uri=http%3A%2F%2F127.0.0.1%3A58932&"
                                                    "response_type=code&code_challenge_method=plain&state=s&code_challenge=") +
                                         challenge);
    // This redirect address is acceptable, so the refusal of the "plain" method goes back to the
    // client through it, as an error with its `state` and without a code.
    QCOMPARE(plain.status, 302);
    const QUrlQuery back{QUrl(QString::fromLatin1(plain.location))};
    QCOMPARE(back.queryItemValue(QStringLiteral("error")), QStringLiteral("invalid_request"));
    QVERIFY(!back.hasQueryItem(QStringLiteral("code")));
    QCOMPARE(back.queryItemValue(QStringLiteral("state")), QStringLiteral("s"));
  }

  void pinSettingsAndVerification() {
    const FakeShop::Account a = signUp("Pins", "pin@shop.test");
    Answer settings = call("GET", QStringLiteral("/settings/password-settings"), QByteArray(), a.token);
    QCOMPARE_JSON(settings.json["has_pin_set"], Json(false));
    // With no PIN set, no attempt is valid; a missing PIN does not mean that anything passes.
    QCOMPARE_JSON(call("POST", QStringLiteral("/settings/verify-pin"), parse(R"({"pin":"2468"})"), a.token).json["valid"], Json(false));

    // The PIN is sent with spaces around it and verified below without them, so it must be trimmed
    // before it is stored.
    const Answer saved = call("POST", QStringLiteral("/settings/password-settings"),
                              parse(R"({"require_password_for_delete":true,"require_password_for_edit":false,)"
                                    R"("require_password_for_reopen":false,"require_password_for_return":true,)"
                                    R"("require_password_for_payment":false,"new_pin":" 2468 "})"),
                              a.token);
    QCOMPARE(saved.status, 200);
    settings = call("GET", QStringLiteral("/settings/password-settings"), QByteArray(), a.token);
    QCOMPARE_JSON(settings.json["has_pin_set"], Json(true));
    // The reply gives the same fact under two names, and both have to agree.
    QCOMPARE_JSON(settings.json["has_pin"], Json(true));
    QCOMPARE_JSON(settings.json["require_password_for_delete"], Json(true));
    QCOMPARE_JSON(settings.json["require_password_for_return"], Json(true));
    QCOMPARE_JSON(settings.json["require_password_for_edit"], Json(false));
    // The settings tell that a PIN exists but do not hand back the field it was sent in.
    QVERIFY(!settings.json.contains("new_pin"));

    const Answer wrong = call("POST", QStringLiteral("/settings/verify-pin"), parse(R"({"pin":"1357"})"), a.token);
    // A wrong PIN answers 422 and still carries `valid` and a message, so a client can read the
    // verdict whatever the status.
    QCOMPARE(wrong.status, 422);
    QCOMPARE_JSON(wrong.json["valid"], Json(false));
    QCOMPARE_JSON(wrong.json["message"], Json("Incorrect PIN"));
    const Answer right = call("POST", QStringLiteral("/settings/verify-pin"), parse(R"({"pin":"2468"})"), a.token);
    QCOMPARE(right.status, 200);
    QCOMPARE_JSON(right.json["valid"], Json(true));

    // Flags alone keep the PIN.
    call("POST", QStringLiteral("/settings/password-settings"), parse(R"({"require_password_for_delete":false})"), a.token);
    // The request before this one carried neither a PIN nor the other flags, and the old PIN must
    // still open.
    QCOMPARE(call("POST", QStringLiteral("/settings/verify-pin"), parse(R"({"pin":"2468"})"), a.token).status, 200);
  }

  // Saving in one shop must not show in another, nor in a neighbouring list of the same shop. Two
  // shops are needed because the second, which saves nothing, serves as the reference.
  void settingsListsAreKeptPerShop() {
    const FakeShop::Account a = signUp("Lists A", "lists-a@shop.test");
    const FakeShop::Account b = signUp("Lists B", "lists-b@shop.test");
    const Answer cards = call("GET", QStringLiteral("/settings/dashboard-cards"), QByteArray(), a.token);
    // Seven is the size of the default list, which a shop sees until it saves its own.
    QCOMPARE(cards.json["cards"].size(), size_t(7));
    // A save replaces the list: two cards are sent and two come back, not seven with two of them
    // changed.
    QCOMPARE(call("POST", QStringLiteral("/settings/dashboard-cards"),
                  parse(R"({"cards":[{"key":"open_rentals","label":"Open","show":false},{"key":"stock_value","show":true}]})"),
                  a.token).status,
             200);
    const Json saved = call("GET", QStringLiteral("/settings/dashboard-cards"), QByteArray(), a.token).json["cards"];
    // The second card was sent without a label and receives its key as one. Comparing the written
    // JSON makes the line break inside the literal irrelevant.
    QCOMPARE_JSON(saved, parse(R"([{"key":"open_rentals","label":"Open","show":false},
                              {"key":"stock_value","label":"stock_value","show":true}])"));
    QCOMPARE(call("GET", QStringLiteral("/settings/dashboard-cards"), QByteArray(), b.token).json["cards"].size(), size_t(7));
    // Rental actions and quick actions share the member name but not the list.
    call("POST", QStringLiteral("/settings/quick-actions"), parse(R"({"actions":[]})"), a.token);
    // The quick actions were just saved as an empty list, while the rental actions must still be
    // the five defaults.
    QCOMPARE(call("GET", QStringLiteral("/settings/rental-actions"), QByteArray(), a.token).json["actions"].size(), size_t(5));

    // Modules are saved as one map keyed by module but read back in groups, so the check has to
    // search the groups for them.
    call("POST", QStringLiteral("/settings/sidebar-modules"),
         parse(R"({"modules":{"reports":{"label":"Reports","show":false},"new_module":{"label":"New","show":true}}})"), a.token);
    const Json groups = call("GET", QStringLiteral("/settings/sidebar-modules"), QByteArray(), a.token).json["groups"];
    bool reportsHidden = false;
    bool added = false;
    for (const Json& g : groups) {
      // Compared with Json(false), so a missing or odd `show` value would not pass for hidden.
      if (g["items"].contains("reports")) reportsHidden = g["items"]["reports"]["show"] == Json(false);
      // A module that the shop did not know is not dropped; it has to turn up in one of the
      // groups.
      if (g["items"].contains("new_module")) added = true;
    }
    QVERIFY(reportsHidden && added);

    const Answer form = call("GET", QStringLiteral("/settings/form-fields?type=loader_incomes"), QByteArray(), a.token);
    QCOMPARE(form.status, 200);
    QVERIFY(!form.json["fields"].empty());
    QVERIFY(form.json["fields"][0].contains("group"));
  }

  // The demo shop answers every endpoint the program calls with the status it expects (201 for
  // creations, 200 for the rest) and the shape it reads; every list has something to show.
  void everyEndpointAnswersTheDemoShop_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shape");  // "list" (not empty), "object", "pdf"
    // Lets the table be written with plain literals. An empty `body` means none, and the test
    // turns it into a null array before sending.
    const auto row = [](const char* name, const char* method, const char* path, const char* body, int status,
                        const char* shape) {
      QTest::newRow(name) << QByteArray(method) << QString::fromLatin1(path) << QByteArray(body) << status
                          << QString::fromLatin1(shape);
    };
    // Customer 1 and item 1 are records of the demo seed. Ids throughout this table depend on the
    // order in which the seed creates them, so a change there can break rows here.
    const char* creation = R"({"customer_id":1,"items":[{"item_id":1,"quantity":1,"billing_days":2,"rate_amount":800.0}],)"
                           R"("advance_amount":500.0,"discount_amount":0.0,"notes":null,"billing_name":"Ahmed Raza",)"
                           R"("cnic_number":"35202-1234567-1","cnic_expiry":null,"customer_phone":"0301-5550101",)"
                           R"("customer_email":"","reference_name":"","reference_phone":"","expected_return_date":null,)"
                           R"("start_datetime":"2025-03-05 10:00:00"})";
    const char* update = R"({"billing_name":"Ahmed Raza","cnic_number":"35202-1234567-1","customer_phone":"0301",)"
                         R"("customer_email":"","reference_name":"","reference_phone":"","advance_amount":1000.0,)"
                         R"("discount_amount":100.0,"start_datetime":"2025-03-02 10:00:00",)"
                         R"("items":[{"item_id":1,"quantity":2,"billing_days":4,"rate_amount":800.0}]})";
    row("list rentals", "GET", "/rentals", "", 200, "list");
    row("rental detail", "GET", "/rentals/1", "", 200, "object");
    row("create rental", "POST", "/rentals", creation, 201, "object");
    row("update rental", "PUT", "/rentals/1", update, 200, "object");
    row("return rental", "POST", "/rentals/1/return",
        R"({"payment_received":0.0,"return_datetime":"2025-03-06T10:00:00.000","manual_billing_days":0,"payment_method":"cash"})",
        200, "object");
    row("receive payment", "POST", "/rentals/1/receive-payment", R"({"amount":500.0,"payment_method":"cash"})", 200, "object");
    // Rental 4 has to be a returned one in the seed, because reopening an open rental is refused
    // with 422.
    row("reopen rental", "POST", "/rentals/4/reopen", "", 200, "object");
    // Deleting here does not disturb the PDF row that follows: init() and the seeding run again
    // for each row.
    row("delete rental", "DELETE", "/rentals/1", "", 200, "object");
    row("rental pdf", "GET", "/rentals/1/pdf-a4", "", 200, "pdf");
    row("list customers", "GET", "/customers", "", 200, "list");
    row("lookup customer", "GET", "/customers/lookup?cnic=3520212345671", "", 200, "object");
    row("customer ledger", "GET", "/customers/1/ledger", "", 200, "object");
    row("dashboard summary", "GET", "/dashboard-summary", "", 200, "object");
    row("due rentals", "GET", "/notifications/due-rentals", "", 200, "object");
    // An empty list of operations is a valid batch, in contrast to an `operations` that is not a
    // list.
    row("sync push", "POST", "/sync/push", R"({"operations":[]})", 200, "object");
    row("sync pull", "GET", "/sync/pull?since=1970-01-01T00%3A00%3A00Z", "", 200, "object");
    row("list items", "GET", "/items", "", 200, "list");
    row("create item", "POST", "/items",
        R"({"name":"Jack Hammer","daily_rate":1500.0,"quantity":2,"purchase_price":40000.0,"status":"available","description":""})",
        201, "object");
    row("delete item", "DELETE", "/items/6", "", 200, "object");
    row("item transactions", "GET", "/items/1/transactions", "", 200, "object");
    row("list categories", "GET", "/item-categories", "", 200, "list");
    row("create category", "POST", "/item-categories", R"({"name":"Gardening","description":null})", 201, "object");
    row("update category", "PUT", "/item-categories/1", R"({"name":"Drills & Tools","description":"All power tools"})", 200, "object");
    row("delete category", "DELETE", "/item-categories/6", "", 200, "object");
    row("list locations", "GET", "/locations", "", 200, "list");
    row("create location", "POST", "/locations", R"({"name":"DHA Depot","address":"Phase 5","is_active":true})", 201, "object");
    row("update location", "PUT", "/locations/2", R"({"name":"Warehouse","address":"Kot Lakhpat","is_active":false})", 200, "object");
    row("delete location", "DELETE", "/locations/3", "", 200, "object");
    row("list transfers", "GET", "/stock-transfers", "", 200, "list");
    // The seed must hold at least two units of item 8 at location 1 for this to be a transfer that
    // can be carried out.
    row("create transfer", "POST", "/stock-transfers",
        R"({"item_id":8,"from_location_id":1,"to_location_id":2,"quantity":2,"transfer_date":"2025-03-05","note":null})", 201,
        "object");
    row("delete transfer", "DELETE", "/stock-transfers/1", "", 200, "object");
    row("list purchases", "GET", "/purchases", "", 200, "list");
    row("create purchase", "POST", "/purchases",
        R"({"purchase_date":"2025-03-05","location_id":1,"supplier_id":null,"invoice_number":null,"amount_paid":500.0,)"
        R"("discount":0.0,"tax":0.0,"payment_method":"online","notes":null,)"
        R"("items":[{"item_id":3,"quantity":1,"unit_price":15000.0,"discount":0,"tax":0}]})",
        201, "object");
    row("delete purchase", "DELETE", "/purchases/1", "", 200, "object");
    row("list suppliers", "GET", "/suppliers", "", 200, "list");
    row("create supplier", "POST", "/suppliers",
        R"({"name":"Karachi Tools","phone":null,"email":null,"cnic":null,"address":null,"company":null,"notes":null})", 201, "object");
    row("update supplier", "PUT", "/suppliers/1",
        R"({"name":"LTT","phone":"042","email":null,"cnic":null,"address":null,"company":null,"notes":null})", 200, "object");
    row("delete supplier", "DELETE", "/suppliers/2", "", 200, "object");
    row("list maintenance", "GET", "/maintenance-logs", "", 200, "list");
    row("create maintenance", "POST", "/maintenance-logs",
        R"({"item_id":1,"maintenance_date":"2025-03-05","cost":1500.0,"notes":null})", 201, "object");
    // The negative cost is intended: a maintenance entry may record a refund, so it is not refused
    // as a negative daily rate is.
    row("update maintenance", "PUT", "/maintenance-logs/1",
        R"({"item_id":6,"maintenance_date":"2025-03-04","cost":-200.0,"notes":"Refund"})", 200, "object");
    row("delete maintenance", "DELETE", "/maintenance-logs/1", "", 200, "object");
    row("list partners", "GET", "/partners", "", 200, "list");
    row("create partner", "POST", "/partners", R"({"name":"Asad","phone":"","profit_percent":10.0,"address":""})", 201, "object");
    row("update partner", "PUT", "/partners/1", R"({"name":"Imran Q.","phone":"","profit_percent":55.0,"address":""})", 200, "object");
    row("delete partner", "DELETE", "/partners/3", "", 200, "object");
    row("list partner payments", "GET", "/partner-payments", "", 200, "list");
    row("create partner payment", "POST", "/partner-payments", R"({"partner_id":2,"amount":5000.0,"notes":""})", 201, "object");
    row("list capital", "GET", "/partners/1/capital-transactions", "", 200, "list");
    row("create capital", "POST", "/partners/1/capital-transactions",
        R"({"type":"withdrawal","amount":1000.0,"date":"2025-03-05","note":null,"item_id":null})", 201, "object");
    row("list loader incomes", "GET", "/loader-incomes", "", 200, "list");
    // Shared by the create and the update row, which differ only in the expected status, 201
    // against 200.
    const char* loader = R"({"income_date":"2025-03-05","total_income":8000.0,"vehicle_number":null,"vehicle_type":null,)"
                         R"("driver_name":null,"driver_phone":null,"challan_number":null,"route_from":null,"route_to":null,)"
                         R"("trips_count":1,"fuel_expense":0.0,"driver_expense":0.0,"challan_expense":0.0,)"
                         R"("vehicle_repair_expense":0.0,"has_partner_sharing":false,"notes":null})";
    row("create loader income", "POST", "/loader-incomes", loader, 201, "object");
    row("update loader income", "PUT", "/loader-incomes/1", loader, 200, "object");
    row("delete loader income", "DELETE", "/loader-incomes/1", "", 200, "object");
    row("list splits", "GET", "/daily-profit-splits", "", 200, "list");
    // The figures agree with each other: 1000 - 400 leaves 600, 20 percent savings take 120, and
    // the remaining 480 are shared as 240 each. The savings amount itself is sent as null.
    row("create split", "POST", "/daily-profit-splits",
        R"({"date":"2025-03-05","total_income":1000.0,"total_expense":400.0,"savings_percent":20.0,"savings_amount":null,)"
        R"("partner1_share":240.0,"partner2_share":240.0})",
        201, "object");
    row("list savings", "GET", "/savings-account", "", 200, "list");
    row("create savings", "POST", "/savings-account",
        R"({"date":"2025-03-05","type":"withdrawal","amount":100.0,"note":null,"purchase_id":null})", 201, "object");
    // Sent by POST but answered with 200, as it calculates a result and is not a creation.
    row("separation", "POST", "/separation-calculator", R"({"total_assets_value":1000000.0,"external_liabilities":0.0})", 200,
        "object");
    row("category report", "GET", "/reports/categories", "", 200, "list");
    row("item report", "GET", "/reports/items", "", 200, "list");
    row("stock summary", "GET", "/reports/stock-summary", "", 200, "object");
    row("business settings", "GET", "/business-settings", "", 200, "object");
    // The cutoff has a one-digit hour, which has to be accepted as a valid time.
    row("save business settings", "POST", "/business-settings",
        R"({"cutoff_time":"7:30","free_days_after_pickup":0,"default_savings_percent":20.0,"business_name":"Demo",)"
        R"("phone":"","email":"demo@kestrelle.test","notification_email":null,"additional_recipients":null,"address":""})",
        200, "object");
    // The names are put together at run time, so these rows call newRow directly. The temporary
    // text lives until the end of the statement, and newRow keeps its own copy of the name.
    for (const char* list : {"sidebar-modules", "dashboard-cards", "rental-form-fields", "return-form-fields",
                             "payment-form-fields", "rental-table-columns", "rental-actions", "quick-actions"}) {
      const QByteArray path = QByteArray("/settings/") + list;
      QTest::newRow(("read " + path).constData()) << QByteArray("GET") << QString::fromLatin1(path) << QByteArray() << 200
                                                  << QStringLiteral("object");
    }
    row("save sidebar", "POST", "/settings/sidebar-modules", R"({"modules":{"reports":{"label":"Reports","show":false}}})", 200,
        "object");
    row("save cards", "POST", "/settings/dashboard-cards", R"({"cards":[{"key":"open_rentals","label":"Open","show":true}]})", 200,
        "object");
    row("save rental fields", "POST", "/settings/rental-form-fields",
        R"({"fields":[{"key":"billing_name","label":"Name","show":true,"required":true}]})", 200, "object");
    // An empty list is a valid choice and not a missing field, unlike /purchases, where an empty
    // body is refused.
    row("save return fields", "POST", "/settings/return-form-fields", R"({"fields":[]})", 200, "object");
    row("save payment fields", "POST", "/settings/payment-form-fields", R"({"fields":[]})", 200, "object");
    row("save columns", "POST", "/settings/rental-table-columns", R"({"columns":[]})", 200, "object");
    row("save rental actions", "POST", "/settings/rental-actions", R"({"actions":[]})", 200, "object");
    row("save quick actions", "POST", "/settings/quick-actions", R"({"actions":[]})", 200, "object");
    row("read form fields", "GET", "/settings/form-fields?type=items", "", 200, "object");
    // When saving, the type of form travels in the body; when reading, as in the row above, it
    // stands in the query.
    row("save form fields", "POST", "/settings/form-fields",
        R"({"type":"purchases","fields":[{"key":"notes","label":"Notes","show":false,"required":false}]})", 200, "object");
    row("password settings", "GET", "/settings/password-settings", "", 200, "object");
    row("save password settings", "POST", "/settings/password-settings",
        R"({"require_password_for_delete":true,"require_password_for_edit":false,"require_password_for_reopen":false,)"
        R"("require_password_for_return":false,"require_password_for_payment":false,"new_pin":"1234"})",
        200, "object");
    // The demo shop has no PIN, so this is the one row that expects a refusal; the reply must be
    // an object all the same. The PIN saved in the row above is gone again by now.
    row("verify pin without one", "POST", "/settings/verify-pin", R"({"pin":"1234"})", 422, "object");
    row("print settings", "GET", "/settings/print-settings", "", 200, "object");
    row("save print settings", "POST", "/settings/print-settings",
        R"({"printer_type":"a4","paper_size":"A4","print_copies":2,"auto_print_receipt":true,"receipt_header":null,)"
        R"("receipt_footer":"Thanks","receipt_terms":null,"show_logo_on_receipt":true,"show_qr_on_receipt":false,)"
        R"("thermal_font_size":"medium","print_padding":"normal"})",
        200, "object");
    row("list users", "GET", "/users", "", 200, "list");
    row("create user", "POST", "/users", R"({"name":"Hina","email":"hina@kestrelle.test","password":"hina1234"})", 201, "object");
    row("update user", "PUT", "/users/2", R"({"name":"Counter Staff","email":"staff@kestrelle.test"})", 200, "object");
    row("delete user", "DELETE", "/users/2", "", 200, "object");
    row("recycle bin items", "GET", "/recycle-bin/items", "", 200, "list");
    // Item 10 has to be in the bin of the seeded shop. This row takes it out and the next destroys
    // it, and each starts from its own copy of the seed.
    row("restore item", "POST", "/recycle-bin/items/10/restore", "", 200, "object");
    row("purge item", "DELETE", "/recycle-bin/items/10/force", "", 200, "object");
    row("unread support", "GET", "/settings/support/unread-count", "", 200, "object");
    row("support conversation", "GET", "/settings/support/conversation", "", 200, "object");
    row("support messages", "GET", "/settings/support/messages", "", 200, "object");
    row("support messages since", "GET", "/settings/support/messages?since_id=1", "", 200, "object");
    // Sending a message answers 200, not the 201 of the rows that create records.
    row("send support message", "POST", "/settings/support/messages", R"({"message":"Hello"})", 200, "object");
    row("mark support read", "POST", "/settings/support/mark-read", "", 200, "object");
    row("app version", "GET", "/app-version?platform=windows", "", 200, "object");
    row("sign in", "POST", "/login", R"({"email":"demo@kestrelle.test","password":"demo1234"})", 200, "object");
    row("sign up", "POST", "/register",
        R"({"business_name":"B","name":"N","email":"n@b.test","phone":null,"password":"secret1","password_confirmation":"secret1"})",
        201, "object");
    row("sign out", "POST", "/logout", "", 200, "object");
  }
  void everyEndpointAnswersTheDemoShop() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, shape);
    const FakeShop::Account demo = shop->seedDemo();
    // These three are called before anyone has signed in, so they must work without a token. The
    // comparison is with the whole path, query included, and has to change along with the rows.
    const bool anonymous = path == u"/app-version?platform=windows" || path == u"/login" || path == u"/register";
    // The body column holds an empty but non-null array when there is no body. Replacing it with a
    // null one keeps call() from announcing JSON that is not there.
    const Answer a = call(method, path, body.isEmpty() ? QByteArray() : body, anonymous ? QString() : demo.token);
    // Used instead of QCOMPARE so that a failure prints the start of the server's answer, which
    // says more than two differing numbers.
    QVERIFY2(a.status == status, a.body.left(400).constData());
    if (shape == u"pdf") {
      QCOMPARE(a.contentType, QByteArray("application/pdf"));
      QVERIFY(a.body.startsWith("%PDF-"));
    } else if (shape == u"list") {
      // An empty list fails too: it would satisfy the shape but show nothing of how the records
      // look.
      QVERIFY2(a.json.is_array() && !a.json.empty(), a.body.left(400).constData());
      for (const Json& record : a.json) QVERIFY(record.is_object());
    } else {
      QVERIFY2(a.json.is_object(), a.body.left(400).constData());
    }
  }

  // What the screens read of the demo shop's replies.
  void demoShopShapes() {
    const FakeShop::Account demo = shop->seedDemo();
    const Answer due = call("GET", QStringLiteral("/notifications/due-rentals"), QByteArray(), demo.token);
    // Days are counted from the clock set in init(), so the seed has to place its rentals relative
    // to the shop's time and not to the real date.
    QCOMPARE_JSON(due.json["count"], Json(3));
    QCOMPARE_JSON(due.json["rentals"][0]["days_remaining"], Json(-2));  // the overdue one first
    for (const char* key : {"id", "rental_number", "customer_name", "customer_phone", "items_summary",
                            "expected_return_date", "days_remaining"}) {
      QVERIFY2(due.json["rentals"][0].contains(key), key);
    }
    const Answer summary = call("GET", QStringLiteral("/dashboard-summary"), QByteArray(), demo.token);
    for (const char* key : {"stock_value", "stock_quantity", "open_rentals", "open_rentals_potential", "returns_today",
                            "returns_today_value", "total_receivable", "today_advance", "today_profit",
                            "today_loader_income", "month_revenue", "new_customers"}) {
      QVERIFY2(summary.json.contains(key), key);
    }
    // Has to agree with the number of open rentals counted from the list further down.
    QCOMPARE_JSON(summary.json["open_rentals"], Json(3));
    QCOMPARE_JSON(summary.json["returns_today"], Json(1));
    QCOMPARE(amountIn(summary.json, "total_receivable"), 6000.0);  // the generator: 5 days x 3000, 9000 paid
    const Answer rentals = call("GET", QStringLiteral("/rentals"), QByteArray(), demo.token);
    QCOMPARE(rentals.json.size(), size_t(6));
    int open = 0;
    for (const Json& r : rentals.json) open += textIn(r, "status") == u"open" ? 1 : 0;
    QCOMPARE(open, 3);
    const Answer unread = call("GET", QStringLiteral("/settings/support/unread-count"), QByteArray(), demo.token);
    QCOMPARE_JSON(unread.json["unread"], Json(1));
    const Answer lookup = call("GET", QStringLiteral("/customers/lookup?cnic=35202-1234567-1"), QByteArray(), demo.token);
    QCOMPARE(textIn(lookup.json["customer"], "name"), QStringLiteral("Ahmed Raza"));
    // The beginning of a CNIC that exists is not enough; the lookup does not match on a part of
    // the number.
    QCOMPARE_JSON(call("GET", QStringLiteral("/customers/lookup?cnic=3520"), QByteArray(), demo.token).json["customer"], Json(nullptr));
    // Without a token, because a program may look for a new version before anyone signs in.
    const Answer version = call("GET", QStringLiteral("/app-version?platform=windows"));
    QCOMPARE_JSON(version.json["success"], Json(true));
    QVERIFY(version.json["latest_version"].is_string());
  }

  void standaloneServerPrintsItsAddressAndDemoAccount() {
#ifndef FAKE_SHOP_SERVER_EXE
    // The macro holds the program's path and exists only when the build includes it; otherwise the
    // test is reported as skipped rather than as passed.
    QSKIP("fake-shop-server is not built (SHOP_BUILD_FAKE_SHOP is off)");
#else
    QProcess refused;
    refused.start(QStringLiteral(FAKE_SHOP_SERVER_EXE), {QStringLiteral("--seed"), QStringLiteral("nonsense")});
    QVERIFY(refused.waitForFinished(test_support::ceilingMs()));
    // An unknown seed has to end the program with code 2. Had it started serving, the wait above
    // would have run out instead.
    QCOMPARE(refused.exitCode(), 2);

    QProcess process;
    // Port 0 lets the system choose a free one, so test runs do not collide. The address is then
    // known only from what the program prints.
    process.start(QStringLiteral(FAKE_SHOP_SERVER_EXE),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), QStringLiteral("demo")});
    QVERIFY(process.waitForStarted(test_support::ceilingMs()));
    QByteArray out;
    // Output can arrive in pieces, so it is gathered until both lines have ended. Waiting this way
    // keeps the event loop running, which QProcess needs to deliver the output.
    QVERIFY(QTest::qWaitFor(
        [&] {
          out += process.readAllStandardOutput();
          return out.count('\n') >= 2;
        },
        test_support::ceilingMs()));
    // Trimmed first because the final line end would otherwise produce an extra, empty entry.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QVERIFY(lines.at(0).startsWith("Fake shop server: http://127.0.0.1:"));
    QVERIFY(lines.at(0).endsWith("/api"));
    QCOMPARE(lines.at(1), QByteArray("Demo account: demo@kestrelle.test / demo1234"));
    // Takes the line from "http" to its end. As the result is a full address, call() uses it as it
    // stands and goes past the server made in init().
    const QString base = QString::fromLatin1(lines.at(0).mid(lines.at(0).indexOf("http")));
    const Answer in = call("POST", base + QStringLiteral("/login"),
                           parse(R"({"email":"demo@kestrelle.test","password":"demo1234"})"));
    QCOMPARE(in.status, 200);
    const Answer rentals = call("GET", base + QStringLiteral("/rentals"), QByteArray(), textIn(in.json, "token"));
    // The same six rentals as in the seeded shop inside the test, so both are filled from the same
    // kind of demo data.
    QCOMPARE(rentals.json.size(), size_t(6));
    process.terminate();
    QVERIFY(process.waitForFinished(test_support::ceilingMs()));
    // Read after the process has ended, when its log is complete. The line shows the full path
    // with /api and the status that the sign-in received.
    QVERIFY(process.readAllStandardError().contains("POST /api/login -> 200"));
#endif
  }
};

// Supplies main() for this test class. The .moc include has to follow the class because a Q_OBJECT
// class declared in a .cpp file needs its generated code compiled in the same file.
SHOP_TEST_MAIN(FakeShopTest)
#include "tst_fake_shop.moc"
