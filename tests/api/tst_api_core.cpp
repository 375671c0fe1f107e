// The REST client's shared behaviour: reaching the server, the No Internet handler, statuses,
// charsets, the reading of refusals and the operations that never fail.
#include <QTcpServer>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QTest>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cerrno>
#include <limits>
#include <vector>

#include "api_test_util.h"
#include "core/app_config.h"
#include "core/json_write.h"
#include "platform/credential_store.h"
#include "services/api_service.h"
#include "services/record_set.h"
#include "services/reply_limit.h"
#include "services/support_api_service.h"
#include "services/pdf_share_service.h"
#include "services/rental_list.h"
#include "services/reply_silence.h"
#include "services/auth_service.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"

using namespace test_support;
using api_test::failureOf;

// Reply is a column type in several of the _data tables below. Qt Test stores each cell with its
// metatype, so the type is declared here, at global scope and before the first addColumn<Reply>()
// and QFETCH that use it.
Q_DECLARE_METATYPE(test_support::Reply)

namespace {

// Answers whatever arrives with a plain-text HTTP error and keeps the connection open: what a
// plain HTTP port says to a TLS handshake.
class PlainPort : public QObject {
public:
  // The listen call names no port, so the system picks a free one and port() tells which. The
  // answer goes out on readyRead, whatever the bytes were, so a TLS client gets plain HTTP text
  // where it expects the server's part of the handshake.
  PlainPort() {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal may stand for several waiting connections, so the loop takes them
      // until none is left. A single call could leave a client without an answer.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // QTcpServer makes the sockets it hands out its own children. Moved to this object, they
        // are deleted by its QObject base, after the member server_ has gone. The readyRead lambda
        // touches only its own socket, so that order does no harm.
        s->setParent(this);
        connect(s, &QTcpSocket::readyRead, s, [s] {
          s->readAll();
          s->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        });
      }
    });
  }
  // Meaningful only once the constructor's listen() has succeeded; QTcpServer answers 0 while it
  // does not listen.
  quint16 port() const { return server_.serverPort(); }

private:
  QTcpServer server_;
};

// A list read as the list pages make it: the items, keeping their ids.
QCoro::Task<Records> readItems() { return ApiService::fetchItems({RecordField("id")}); }

// Serves both as the record put into a reply and as the value expected back. The name is not ASCII
// on purpose: read as ISO-8859-1, its first letter (bytes D8 B9) would come out as the two
// characters U+00D8 and U+00B9, and the comparison would fail.
Json urduCustomer() {
  Json c = Json::object();
  c["id"] = 3;
  c["name"] = "\xD8\xB9\xD9\x84\xDB\x8C \xD8\xAE\xD8\xA7\xD9\x86";  // Ali Khan in Urdu script
  return c;
}

}  // namespace

// Each test gets its own server from init(), with the program's base URL pointed at it, so counts
// of requests start at zero. The session and the No Internet handler are set once for the whole
// object. Tests change process-wide settings (base URL, reply limits, silence limit): init() puts
// only the base URL back, so a test that changes another one has to restore it itself.
class ApiCoreTest : public QObject {
  Q_OBJECT

  FakeShopServer* server_ = nullptr;
  // How often the No Internet handler ran in the current test. The handler raises it and init()
  // sets it to zero, so a test can compare it with an exact number.
  int badges_ = 0;

private Q_SLOTS:
  void initTestCase() {
    // Runs once, before the first test. The token saved here is the session of all the tests
    // below; aRefusedTokenIsAnOrdinaryRefusal expects to find exactly this text again after a 401,
    // so a test that signs out or saves another session would break it.
    api_test::run(AuthService::saveSession(QStringLiteral("tok-123"), Json{{"id", 1}, {"tenant_id", 2}}));
    ApiService::setNoInternetHandler([this] { ++badges_; });
  }

  void init() {
    server_ = new FakeShopServer(this);
    // The server listens before its URL is asked for and handed to the program. A QVERIFY that
    // fails in init() makes Qt Test skip the test function, so no test runs against a server that
    // is not there.
    QVERIFY(server_->listen());
    app_config::setApiBaseUrl(server_->baseUrl());
    badges_ = 0;
  }

  void cleanup() {
    // Qt Test calls this after a failed test too, so one test's server never serves the next. The
    // base URL still names the deleted server until init() sets the new one.
    delete server_;
    server_ = nullptr;
  }

  // --- Reaching the server --------------------------------------------------------------

  // A server out of reach shows the badge and fails with "No Internet Connection". A server that
  // took the request and ended the connection before any reply (closed or reset) was reached: to
  // the HTTP client that is one failure with a reply it cannot read, so it is the server's
  // unreadable reply, without the badge. Either way the request reached the server at most once.
  void connectionFailures_data() {
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("how");  // 0 closed port, 1 reset, 2 closed before the head
    QTest::addColumn<QString>("shown");
    const QString noInternet = QStringLiteral("No Internet Connection");
    const QString unreadable = QStringLiteral("The server sent an unreadable reply");
    QTest::newRow("read, nothing listens") << false << 0 << noInternet;
    QTest::newRow("write, nothing listens") << true << 0 << noInternet;
    QTest::newRow("read, connection reset") << false << 1 << unreadable;
    QTest::newRow("write, connection reset") << true << 1 << unreadable;
    QTest::newRow("read, closed before the reply") << false << 2 << unreadable;
    QTest::newRow("write, closed before the reply") << true << 2 << unreadable;
  }
  void connectionFailures() {
    QFETCH(bool, post);
    QFETCH(int, how);
    QFETCH(QString, shown);
    // Only case 0 leaves the fake server: the new base URL names a port that was just closed, so
    // the replies set below are never asked for and the request count at the end must be 0. In
    // cases 1 and 2 the request does arrive, and the count must be 1.
    if (how == 0) app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    const auto close = how == 1 ? Reply::Close::Reset : Reply::Close::Graceful;
    server_->setReply("GET", "/api/items", Reply::closed(close));
    server_->setReply("POST", "/api/items", Reply::closed(close));

    const auto failure = post ? failureOf(ApiService::createItem("Drill", "", "available", 1500, 900, 2))
                              : failureOf(readItems());
    QVERIFY(failure);
    QCOMPARE(failure->kind(), AppError::Kind::Exception);
    QCOMPARE(failure->userText(), shown);
    // text() carries the "Exception: " prefix of this kind of failure, while userText() above is
    // the same failure without it.
    if (how == 0) QCOMPARE(failure->text(), QStringLiteral("Exception: No Internet Connection"));
    QCOMPARE(badges_, how == 0 ? 1 : 0);
    // Neither a read nor a write is sent again by the HTTP stack when its reply is lost.
    QCOMPARE(server_->requests().size(), how == 0 ? 0 : 1);
  }

  // The three tasks run from the moment they are made, so all of them are under way before the
  // first is waited for. The handler must be called once for each failed request: failures that
  // come close together are not merged into one badge.
  void threeFailuresShowThreeBadges() {
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    auto a = ApiService::fetchRentals();
    auto b = ApiService::fetchCustomers({RecordField("id")});
    auto c = ApiService::fetchSummary();
    QVERIFY(failureOf(std::move(a)));
    QVERIFY(failureOf(std::move(b)));
    QVERIFY(failureOf(std::move(c)));
    QCOMPARE(badges_, 3);
  }

  void otherFailuresPassOnWithoutBadge_data() {
    QTest::addColumn<QString>("baseUrl");
    // The %1 is filled in by the test with the port of its PlainPort. In this row the connection
    // itself succeeds and the TLS handshake then fails on the plain-text answer, so the server was
    // reached and no badge is due.
    QTest::newRow("https against a plain port") << QStringLiteral("https://127.0.0.1:%1/api");
    QTest::newRow("unknown scheme") << QStringLiteral("kestrel://127.0.0.1:%1/api");
  }
  void otherFailuresPassOnWithoutBadge() {
    QFETCH(QString, baseUrl);
    PlainPort plain;
    app_config::setApiBaseUrl(baseUrl.arg(plain.port()));
    const auto failure = failureOf(readItems());
    QVERIFY(failure);
    // A failure with a cause other than an unreachable server keeps its own kind, Network, where
    // the lost connections of connectionFailures are Kind::Exception. The exact wording is left
    // open: it only has to be there and must not speak of a missing connection.
    QCOMPARE(failure->kind(), AppError::Kind::Network);
    QVERIFY(!failure->text().isEmpty());
    QVERIFY(!failure->text().contains(QStringLiteral("No Internet")));
    QCOMPARE(badges_, 0);
  }

  void requestsRunSideBySideWithoutLimit() {
    server_->setReply("GET", "/api/items", Reply::json(200, QByteArray("[]")));
    // No reply goes out until all ten requests are at the server: none waits for another's end.
    for (int i = 0; i < 10; ++i) server_->holdNext("GET", "/api/items");
    // The tasks are collected without waiting for any. QNetworkAccessManager by default sends at
    // most six requests to one host in parallel; with such a limit the held count would stop at 6
    // and the wait for 10 would time out.
    std::vector<QCoro::Task<Records>> tasks;
    for (int i = 0; i < 10; ++i) tasks.push_back(readItems());
    QTRY_COMPARE(server_->heldCount(), 10);
    QCOMPARE(server_->releaseHeld(), 10);
    // run() throws when a request failed, so getting past this loop shows that all ten replies
    // came back to their own callers, each with the empty list.
    for (auto& t : tasks) QVERIFY(api_test::run(std::move(t))->empty());
  }

  void aLargeBodyArrivesWhole() {
    Json operations = Json::array();
    // An operation takes 90 bytes or more as JSON, so 30,000 of them make some 2.7 MB, well above
    // the 1 MiB checked below. The half added to each amount keeps the numbers fractional, and the
    // billing name adds text that is not ASCII.
    for (int i = 0; i < 30000; ++i) {
      operations.push_back(Json{{"type", "update"}, {"table", "rentals"}, {"id", i},
                                {"data", {{"billing_name", "\xD8\xB9\xD9\x84\xDB\x8C"}, {"advance_amount", i + 0.5}}}});
    }
    Json body = Json::object();
    body["operations"] = operations;
    // The expected bytes come from the program's own writer and are compared one to one with what
    // arrived. So syncPush, called with the operations alone, must send an object with the single
    // member "operations"; one more member or another number format would fail here.
    const QByteArray expected = json_write::writeBytes(body);
    QVERIFY(expected.size() > 1024 * 1024);
    server_->setReply("POST", "/api/sync/push", Reply::json(200, QByteArray(R"({"results":[],"errors":[]})")));
    api_test::run(ApiService::syncPush(operations));
    QCOMPARE(server_->requests().size(), 1);
    QVERIFY(server_->lastRequest().body == expected);
  }

  void aValueThatCannotBeWrittenFailsBeforeSending() {
    // JSON has no way to write NaN, so the body cannot be made and the request has to fail while
    // it is still being prepared. The check below watches the server for a while instead of
    // looking once, because a request sent by mistake could arrive a little later.
    const auto failure = failureOf(ApiService::createItem("Drill", "", "available", std::numeric_limits<double>::quiet_NaN(), 0, 1));
    QVERIFY(failure);
    // Nothing is sent, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !server_->requests().isEmpty(); }));
    QCOMPARE(badges_, 0);
  }

  // --- Statuses -------------------------------------------------------------------------

  void aRefusedTokenIsAnOrdinaryRefusal() {
    Reply refused = Reply::json(401, QByteArray(R"({"message":"Unauthenticated."})"));
    // A 401 with this header is the usual signal for an HTTP stack to look for credentials and try
    // again. The single request counted below shows that this does not happen.
    refused.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
    server_->setReply("GET", "/api/rentals", refused);
    const auto failure = failureOf(ApiService::fetchRentals());
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Failed to load rentals"));
    // message() is the operation's own text and userText() adds the reason found in the reply's
    // body. The two differ here because the refusal has a JSON message.
    QCOMPARE(failure->userText(), QStringLiteral("Failed to load rentals: Unauthenticated."));
    QCOMPARE(server_->requests().size(), 1);  // not retried
    // The refusal must not sign the user out: the token is still held by AuthService and still
    // stored in the credential store under auth_token. Both places are checked, since clearing one
    // alone would leave them at odds.
    QCOMPARE(AuthService::token(), std::optional<QString>(QStringLiteral("tok-123")));
    QCOMPARE(api_test::run(CredentialStore::instance().read(QStringLiteral("auth_token"))),
             std::optional<QString>(QStringLiteral("tok-123")));
  }

  void aRedirectIsNotFollowed() {
    Reply moved = Reply::json(302, QByteArray("{}"));
    // The target is on the same fake server, so a client that followed the redirect would show up
    // as a second request there.
    moved.headers.append(qMakePair(QByteArray("Location"), (server_->origin() + QStringLiteral("/api/elsewhere")).toUtf8()));
    server_->setReply("GET", "/api/items", moved);
    const auto failure = failureOf(readItems());
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: Failed to load items"));
    QCOMPARE(server_->requests().size(), 1);
  }

  // Every redirect is the operation's refusal, 307 and 308 alike (the HTTP stack cannot re-send
  // their body, and fails them once their head is read): never followed, never a lost connection.
  void everyRedirectIsARefusal_data() {
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // Five statuses times four operations give twenty rows. The reply's body is empty, so the sync
    // operations, whose message normally ends with the body, must name the status instead, for
    // example "Sync pull failed: HTTP 307". The list and the record read have a fixed message and
    // leave the status out.
    for (const int status : {301, 302, 303, 307, 308}) {
      const QString http = QStringLiteral("HTTP %1").arg(status);
      // The explicit QTestData& is needed: a lambda without it would return the row by value, and
      // QTestData cannot be copied. The << operators must fill the very row that addRow made.
      const auto row = [status](const char* kind) -> QTestData& { return QTest::addRow("%s, %d", kind, status); };
      row("list") << QByteArray("list") << status << QStringLiteral("Failed to load items");
      row("object") << QByteArray("object") << status << QStringLiteral("Failed to load rental detail");
      row("pull") << QByteArray("pull") << status << QStringLiteral("Sync pull failed: ") + http;
      row("push") << QByteArray("push") << status << QStringLiteral("Sync push failed: ") + http;
    }
  }
  void everyRedirectIsARefusal() {
    QFETCH(QByteArray, kind);
    QFETCH(int, status);
    QFETCH(QString, message);
    Reply moved = Reply::raw(status, "text/plain", "");
    moved.headers.append(qMakePair(QByteArray("Location"), (server_->origin() + QStringLiteral("/api/elsewhere")).toUtf8()));
    // A default reply answers whichever path the chosen operation asks for, so one test body
    // serves all four. The redirect's target would get the same answer, so following it would
    // raise the request count above 1.
    server_->setDefaultReply(moved);
    // Stays empty when no branch below matches, so a row with a misspelt kind fails at the QVERIFY
    // instead of passing untested.
    std::optional<AppError> failure;
    if (kind == "list") failure = failureOf(readItems());
    if (kind == "object") failure = failureOf(ApiService::fetchRentalDetail(5));
    if (kind == "pull") failure = failureOf(ApiService::syncPull("1970-01-01T00:00:00Z"));
    if (kind == "push") failure = failureOf(ApiService::syncPush(Json::array()));
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    QCOMPARE(failure->userText(), message);
    QCOMPARE(badges_, 0);
    QCOMPARE(server_->requests().size(), 1);
  }

  void acceptedRepliesOfTheWrongKind_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("kind");
    // The kinds separate two faults of a reply with status 200. Valid JSON of the wrong shape,
    // such as an object for a list, is Kind::Type; bytes that cannot be decoded or parsed, an
    // empty body among them, are Kind::Format.
    QTest::newRow("object where a list is expected")
        << Reply::json(200, QByteArray(R"({"data":[]})")) << int(AppError::Kind::Type);
    QTest::newRow("not JSON") << Reply::raw(200, "text/html", "<html>oops</html>") << int(AppError::Kind::Format);
    QTest::newRow("empty body") << Reply::json(200, QByteArray()) << int(AppError::Kind::Format);
    QTest::newRow("invalid UTF-8") << Reply::json(200, QByteArray("[\"\xFF\"]")) << int(AppError::Kind::Format);
    QTest::newRow("ASCII charset with a byte above 127")
        << Reply::raw(200, "application/json; charset=us-ascii", "[\"caf\xE9\"]") << int(AppError::Kind::Format);
  }
  void acceptedRepliesOfTheWrongKind() {
    QFETCH(Reply, reply);
    QFETCH(int, kind);
    server_->setReply("GET", "/api/items", reply);
    const auto failure = failureOf(readItems());
    QVERIFY(failure);
    QCOMPARE(int(failure->kind()), kind);
    // Only failures of Kind::Exception carry this prefix in text(), so a Type or Format failure
    // must come without it.
    QVERIFY(!failure->text().startsWith(QStringLiteral("Exception: ")));
  }

  // --- Charsets -------------------------------------------------------------------------

  void repliesAreReadByTheirCharset_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    const QByteArray urdu = "\xD8\xB9\xD9\x84\xDB\x8C \xD8\xAE\xD8\xA7\xD9\x86";
    const QString urduText = QString::fromUtf8(urdu);
    QTest::newRow("JSON without charset is UTF-8") << QByteArray("application/json") << urdu << urduText;
    QTest::newRow("named UTF-8, quoted") << QByteArray("Application/JSON; Charset=\"UTF-8\"") << urdu << urduText;
    QTest::newRow("named ISO-8859-1") << QByteArray("application/json; charset=iso-8859-1")
                                      << QByteArray("Caf\xE9") << QStringLiteral("Caf\u00E9");
    // The same two bytes tell the charsets apart: C3 A9 is one character (U+00E9) in UTF-8 but two
    // (U+00C3 and U+00A9) in ISO-8859-1. The two-character result expected here and for text/plain
    // shows that UTF-8 is assumed only where the type is JSON and names no charset.
    QTest::newRow("no Content-Type is ISO-8859-1") << QByteArray() << QByteArray("Caf\xC3\xA9")
                                                   << QStringLiteral("Caf\u00C3\u00A9");
    QTest::newRow("text without charset is ISO-8859-1")
        << QByteArray("text/plain") << QByteArray("Caf\xC3\xA9") << QStringLiteral("Caf\u00C3\u00A9");
    QTest::newRow("an unknown charset is ISO-8859-1")
        << QByteArray("application/json; charset=windows-1256") << QByteArray("Caf\xE9") << QStringLiteral("Caf\u00E9");
  }
  void repliesAreReadByTheirCharset() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    server_->setReply("GET", "/api/customers",
                      Reply::raw(200, contentType, "[{\"id\":3,\"name\":\"" + bytes + "\"}]"));
    // Fields are addressed by their position in the list asked for, so text(0, 1) is the name of
    // the first record: id is field 0 and name is field 1.
    const Records customers = api_test::run(ApiService::fetchCustomers({RecordField("id"), RecordField("name")}));
    QCOMPARE(customers->text(0, 1), name);
    // The same rule for the text appended to a refusal.
    server_->setReply("PUT", "/api/rentals/5", Reply::raw(422, contentType, bytes));
    // This body is the bare name and not JSON, and updateRentalFull appends it to its message as
    // text. That makes the message show directly how the bytes were decoded.
    const auto failure = failureOf(ApiService::updateRentalFull(5, Json::array(), 0, 0, "", "", std::nullopt, "", "", "", "",
                                                                std::nullopt, std::nullopt));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Update failed: ") + name);
  }

  void aRefusalThatIsNotValidInItsCharsetFailsWithTheDecoder() {
    // C3 opens a two-byte sequence and nothing follows it, so the body is not valid in the charset
    // it names. The decoder's failure then takes the place of the refusal: the kind is Format
    // although the status was 500.
    server_->setReply("POST", "/api/sync/push", Reply::raw(500, "text/plain; charset=utf-8", "bad \xC3"));
    const auto failure = failureOf(ApiService::syncPush(Json::array()));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), AppError::Kind::Format);
  }

  // A refusal whose message carries the reply's body names the status when the body is empty (a
  // redirect, a bare error), so that it always says why; a body is kept as it came.
  void aRefusalWithoutABodyNamesItsStatus_data() {
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("pull redirected") << QByteArray("GET") << 302 << QByteArray() << "Sync pull failed: HTTP 302";
    QTest::newRow("pull, a bare 500") << QByteArray("GET") << 500 << QByteArray() << "Sync pull failed: HTTP 500";
    // A body of blanks and line ends alone counts as empty; appended as it came, it would leave a
    // message that ends after the colon.
    QTest::newRow("pull, blanks only") << QByteArray("GET") << 503 << QByteArray(" \r\n") << "Sync pull failed: HTTP 503";
    QTest::newRow("push, a bare 500") << QByteArray("POST") << 500 << QByteArray() << "Sync push failed: HTTP 500";
    QTest::newRow("push, with a body") << QByteArray("POST") << 500 << QByteArray("Down") << "Sync push failed: Down";
    QTest::newRow("edit, a bare 404") << QByteArray("PUT") << 404 << QByteArray() << "Update failed: HTTP 404";
  }
  void aRefusalWithoutABodyNamesItsStatus() {
    QFETCH(QByteArray, verb);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    Reply refused = Reply::raw(status, "text/plain", body);
    if (status == 302) {
      refused.headers.append(qMakePair(QByteArray("Location"), (server_->origin() + QStringLiteral("/login")).toUtf8()));
    }
    server_->setDefaultReply(refused);
    // The verb picks the operation: GET is a sync pull, POST a sync push and PUT a full rental
    // update. A verb with no branch would leave failure empty and fail the QVERIFY.
    std::optional<AppError> failure;
    if (verb == "GET") failure = failureOf(ApiService::syncPull("1970-01-01T00:00:00Z"));
    if (verb == "POST") failure = failureOf(ApiService::syncPush(Json::array()));
    if (verb == "PUT") {
      failure = failureOf(ApiService::updateRentalFull(5, Json::array(), 0, 0, "", "", std::nullopt, "", "", "", "",
                                                       std::nullopt, std::nullopt));
    }
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
    QCOMPARE(failure->userText(), message);
    QCOMPARE(server_->requests().size(), 1);
  }

  // A refusal's body appended to the message is cut to 2,000 characters.
  void aLongRefusalIsCutInTheMessage() {
    server_->setReply("POST", "/api/sync/push", Reply::raw(500, "text/plain", QByteArray(100000, 'x')));
    const auto failure = failureOf(ApiService::syncPush(Json::array()));
    QVERIFY(failure);
    // The limit counts the body only: the 18 characters of "Sync push failed: " come on top, so
    // 100,000 characters of body give a message of 2,018. The second half shows that a body below
    // the limit is appended whole.
    QCOMPARE(failure->message(), QStringLiteral("Sync push failed: ") + QString(2000, u'x'));
    server_->setReply("GET", "/api/sync/pull", Reply::raw(500, "text/plain", "short"));
    QCOMPARE(failureOf(ApiService::syncPull("x"))->message(), QStringLiteral("Sync pull failed: short"));
  }

  // A reply body of a few megabytes (taken out of the reply in pieces as it arrives, the reply's
  // buffer bounded) arrives whole and in order, whatever its length against the size of a piece,
  // with or without a Content-Length.
  void aLargeReplyArrivesWhole_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("chunked");
    // The sizes are chosen around multiples of 512 KiB: 524,289 is one byte past the first,
    // 1,048,576 is exactly two, and 3,146,505 leaves a remainder of 777. An error in handling the
    // last, partly filled piece, or an empty one after an exact multiple, would show in one of
    // them.
    QTest::newRow("one byte over half a megabyte") << (512 * 1024 + 1) << false;
    QTest::newRow("exactly two pieces") << (1024 * 1024) << false;
    QTest::newRow("three megabytes and a bit") << (3 * 1024 * 1024 + 777) << false;
    QTest::newRow("three megabytes and a bit, without a length") << (3 * 1024 * 1024 + 777) << true;
    QTest::newRow("twenty megabytes, many times the reply's buffer") << (20 * 1024 * 1024 + 3) << false;
  }
  void aLargeReplyArrivesWhole() {
    QFETCH(int, size);
    QFETCH(bool, chunked);
    QByteArray body(size, Qt::Uninitialized);
    // The letters repeat every 26 bytes, and i / 4096 moves them one letter further in each block
    // of 4,096. Byte 0 is 'a' and byte 1 is 'h'; byte 4096 is 'v', where without the shift it
    // would be 'u'. Two neighbouring stretches of 512 KiB therefore differ, and pieces put
    // together in the wrong order are noticed, which a body of one repeated letter would hide.
    for (int i = 0; i < size; ++i) body[i] = char('a' + (i * 7 + i / 4096) % 26);
    Reply sent = Reply::raw(200, "application/json", body);
    sent.chunked = chunked;
    server_->setReply("GET", "/api/rentals", sent);
    // The body is not JSON although its type says so. fetchRentalsRaw hands over the bytes as they
    // came, with their Content-Type, and leaves the parsing to its caller, so this must not fail.
    const ApiService::RawReply reply = api_test::run(ApiService::fetchRentalsRaw());
    QCOMPARE(reply.body.size(), body.size());
    QVERIFY(reply.body == body);
    QCOMPARE(reply.contentType, QByteArray("application/json"));
  }

  // A long list's records, read while its reply arrives (its windows read on a worker before the
  // last byte comes), are exactly those of the whole text read at once: with a Content-Length or
  // without one, and in another character set (read whole, after it is made UTF-8).
  void aLongListIsReadAsItArrives_data() {
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("with a length") << false << QByteArray("application/json");
    QTest::newRow("without a length") << true << QByteArray("application/json");
    QTest::newRow("Latin-1") << false << QByteArray("application/json; charset=ISO-8859-1");
  }
  void aLongListIsReadAsItArrives() {
    QFETCH(bool, chunked);
    QFETCH(QByteArray, contentType);
    // Some 3 MB: a dozen windows, names with escapes and commas, suppliers missing on some.
    QByteArray body = "[";
    // The supplier names hold escaped quotes, a comma and brackets inside a string, which would
    // mislead a reader that looks for a record's end by counting brackets. Notes of 0 to 299
    // letters change the records' lengths, so that window borders fall at many different places
    // inside a record. Example: i = 0 has a null supplier and empty notes, i = 1 a supplier ending
    // in "[1]" and one letter of notes.
    for (int i = 0; i < 12000; ++i) {
      if (i) body += ',';
      body += "{\"id\":" + QByteArray::number(i + 1) + ",\"purchase_number\":\"P-" + QByteArray::number(i) +
              "\",\"supplier\":" +
              (i % 7 == 0 ? QByteArray("null")
                          : "{\"name\":\"Ali \\\"Traders\\\", [" + QByteArray::number(i % 97) + "]\"}") +
              ",\"notes\":\"" + QByteArray(i % 300, 'n') + "\",\"items\":[{\"quantity\":2},{\"quantity\":\"3\"}]}";
    }
    body += "]";
    QVERIFY(body.size() > 3 * 1024 * 1024);
    Reply sent = Reply::raw(200, contentType, body);
    sent.chunked = chunked;
    server_->setReply("GET", "/api/purchases", sent);
    // Covers different ways to read a field: plain members, one inside a nested object that also
    // goes into the search text and is absent when the supplier is null, and an array read with
    // Read::Count.
    const RecordFields fields = {{"id"}, {"purchase_number"}, RecordField::searched("supplier.name"),
                                 {"items", RecordField::Read::Count}};
    const Records got = api_test::run(ApiService::fetchPurchases(fields));
    // The same bytes decoded in one call are the reference for the records read piece by piece. It
    // holds for the ISO-8859-1 row as well: the body is pure ASCII, so converting it to UTF-8
    // changes no byte.
    const Records whole = record_set::decode(QByteArray(body), fields, SIZE_MAX);
    QCOMPARE(got->size(), whole->size());
    QCOMPARE(got->size(), size_t(12000));
    // Compares the stored JSON, the search text and each field's kind and text, record by record.
    // A record that was split wrongly, lost or put out of order at a window border differs in at
    // least its id.
    for (size_t r = 0; r < whole->size(); ++r) {
      QCOMPARE(got->rawJson(r), whole->rawJson(r));
      QCOMPARE(got->searchText(r), whole->searchText(r));
      for (int f = 0; f < int(fields.size()); ++f) {
        QCOMPARE(int(got->value(r, f).kind), int(whole->value(r, f).kind));
        QCOMPARE(got->value(r, f).text, whole->value(r, f).text);
      }
    }
  }

  // A UTF-8 reply is read when it is valid UTF-8 (texts in Urdu, four-byte characters, faults
  // near the start and far into a long reply alike), and otherwise fails, saying the offset of its
  // first bad byte.
  void aReplyThatIsNoUtf8FailsWhereItGoesWrong_data() {
    QTest::addColumn<QByteArray>("text");  // the name of the one item
    QTest::addColumn<int>("bad");          // the bad byte's offset in the name; -1: none
    QTest::newRow("Urdu and a four-byte character") << QByteArray("\xd8\xb9\xd9\x84\xdb\x8c \xf0\x9f\x94\xa7") << -1;
    QTest::newRow("the highest code point") << QByteArray("a\xf4\x8f\xbf\xbf") << -1;
    // The offsets name the byte where the faulty sequence starts, not the one that proves it
    // wrong. In "a\xe0\x80\xaf" it is the second byte, 80, that makes the form overlong, yet the
    // expected offset is 1, that of E0. In the row cut short it is 3, the E2 whose third byte
    // never comes.
    QTest::newRow("a lone continuation byte") << QByteArray("ab\x80") << 2;
    QTest::newRow("an overlong slash") << QByteArray("a\xc0\xaf") << 1;
    QTest::newRow("an overlong three bytes") << QByteArray("a\xe0\x80\xaf") << 1;
    QTest::newRow("a surrogate") << QByteArray("ab\xed\xa0\x80") << 2;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 0;
    QTest::newRow("a sequence cut short") << QByteArray("abc\xe2\x82") << 3;
    // The byte D9 needs a continuation byte and gets an 'n'. With 5,000 letters before it the
    // fault lies deep in the text, so a check that looked at the start alone, or counted anew from
    // each block, would miss it or give a wrong offset.
    QTest::newRow("far into a long text") << QByteArray(5000, 'n') + "\xd9" + QByteArray(300, 'n') << 5000;
    QTest::newRow("a long valid text") << QByteArray(5000, 'n') + "\xd9\x84" + QByteArray(300, 'n') << -1;
  }
  void aReplyThatIsNoUtf8FailsWhereItGoesWrong() {
    QFETCH(QByteArray, text);
    QFETCH(int, bad);
    const QByteArray before = "[{\"id\":1,\"name\":\"";
    server_->setReply("GET", "/api/items", Reply::json(200, before + text + "\"}]"));
    // The request is started once here, and its task is then handed to exactly one of the two ways
    // of waiting below: run() for a valid text, failureOf() for a bad one.
    auto reading = ApiService::fetchItems({RecordField("id"), RecordField("name")});
    if (bad < 0) {
      const Records items = api_test::run(std::move(reading));
      QCOMPARE(items->size(), size_t(1));
      QCOMPARE(items->text(0, 1), QString::fromUtf8(text));
      return;
    }
    const auto failure = failureOf(std::move(reading));
    QVERIFY(failure);
    // The offset counts from the start of the whole reply, not of the name. The text before the
    // name is 17 bytes long, so the row with bad = 2 expects "at offset 19".
    QCOMPARE(failure->message(),
             QStringLiteral("FormatException: Invalid UTF-8 byte (at offset %1)").arg(before.size() + bad));
  }

  // A reply larger than its request's limit fails with a clear error instead of being read: a
  // record's read has the smaller limit, a whole list (read as JSON or as compact records) and the
  // rentals the larger one; with or without a Content-Length.
  void aReplyAboveItsLimitIsRefused_data() {
    QTest::addColumn<QString>("read");  // "record", "list", "records" or "rentals"
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("refused");
    constexpr int kMb = 1024 * 1024;
    const QString record = QStringLiteral("record");
    // The limit itself is still allowed: 1,048,576 bytes pass and one more is refused. The rows
    // without a length have no Content-Length to go by, so the client has to count the bytes that
    // arrive.
    QTest::newRow("record, at the limit") << record << kMb << false << false;
    QTest::newRow("record, a byte over") << record << (kMb + 1) << false << true;
    QTest::newRow("record, over, without a length") << record << (kMb * 3 / 2) << true << true;
    QTest::newRow("record, under, without a length") << record << (kMb - 100) << true << false;
    for (const char* list : {"list", "records", "rentals"}) {
      const QString read = QString::fromLatin1(list);
      // One and a half megabytes lie between the two limits set by the test (1 MiB and 2 MiB), so
      // this row passes only if the read really uses the larger one.
      QTest::addRow("%s, over the ordinary limit", list) << read << (kMb * 3 / 2) << false << false;
      QTest::addRow("%s, over their own limit", list) << read << (kMb * 5 / 2) << true << true;
      QTest::addRow("%s, a byte over their own limit", list) << read << (2 * kMb + 1) << false << true;
    }
  }
  void aReplyAboveItsLimitIsRefused() {
    QFETCH(QString, read);
    QFETCH(int, size);
    QFETCH(bool, chunked);
    QFETCH(bool, refused);
    // A record with one long text, or a list of one such record: `size` bytes of JSON text in all.
    const bool record = read == u"record";
    // Both forms spend 10 bytes on everything but the letters: 8 before and 2 after for the
    // record, 7 before and 3 after for the list. The body is therefore exactly `size` bytes long,
    // which the rows one byte over a limit depend on.
    QByteArray body = record ? "{\"pad\":\"" + QByteArray(size - 10, 'x') + "\"}"
                             : "[{\"n\":\"" + QByteArray(size - 10, 'x') + "\"}]";
    QCOMPARE(body.size(), size);
    Reply reply = Reply::json(200, body);
    reply.chunked = chunked;
    const char* path = record ? "/api/business-settings"
                       : read == u"list" ? "/api/reports/categories"
                       : read == u"records" ? "/api/purchases"
                                              : "/api/rentals";
    server_->setReply("GET", path, reply);
    const qint64 ordinary = reply_limit::bytes(reply_limit::Size::Ordinary);
    const qint64 large = reply_limit::bytes(reply_limit::Size::Large);
    // The limits belong to the whole process, so the old ones were read just before. Small ones
    // keep the bodies to a few megabytes.
    reply_limit::setBytes(1024 * 1024, 2 * 1024 * 1024);
    std::optional<AppError> failure;
    if (record) failure = failureOf(ApiService::fetchBusinessSettings());
    else if (read == u"list") failure = failureOf(ApiService::fetchCategoryReport());
    else if (read == u"records") failure = failureOf(ApiService::fetchPurchases(RecordFields{}));
    else failure = failureOf(ApiService::fetchRentalsRaw());
    // Put back before the first check: a QVERIFY that fails returns from the function at once and
    // would leave the small limits to the tests that follow.
    reply_limit::setBytes(ordinary, large);
    if (!refused) {
      QVERIFY2(!failure, failure ? qPrintable(failure->text()) : "");
      return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: The server's reply is too large"));
    QCOMPARE(badges_, 0);
  }

  // The support client's replies have the ordinary limit too.
  void aSupportReplyAboveTheLimitIsRefused_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("refused");
    constexpr int kMb = 1024 * 1024;
    // "under" has to arrive and be read in full; the message list is at its front and the padding
    // behind it is a member the reader has no use for.
    QTest::newRow("under, a long conversation read in pieces") << (kMb - 100) << false << false;
    QTest::newRow("over") << (kMb * 3 / 2) << false << true;
    QTest::newRow("over, without a length") << (kMb * 3 / 2) << true << true;
  }
  void aSupportReplyAboveTheLimitIsRefused() {
    QFETCH(int, size);
    QFETCH(bool, chunked);
    QFETCH(bool, refused);
    const QByteArray head = "{\"messages\":[{\"id\":1,\"sender_type\":\"admin\",\"message\":\"Hello\"}],\"pad\":\"";
    // The 2 stands for the closing quote and brace, so head, padding and end add up to `size`.
    QByteArray body = head + QByteArray(size - head.size() - 2, 'x') + "\"}";
    Reply reply = Reply::json(200, body);
    reply.chunked = chunked;
    server_->setReply("GET", "/api/settings/support/messages", reply);
    const qint64 ordinary = reply_limit::bytes(reply_limit::Size::Ordinary);
    const qint64 large = reply_limit::bytes(reply_limit::Size::Large);
    reply_limit::setBytes(1024 * 1024, 2 * 1024 * 1024);
    auto fetching = SupportApiService::fetchMessages();
    std::optional<AppError> failure;
    QList<SupportMessage> messages;
    // The call is wrapped by hand because both outcomes matter: failureOf() would answer the
    // failure but drop the messages that the accepted row has to look at.
    try {
      messages = api_test::run(std::move(fetching));
    } catch (const AppError& e) {
      failure = e;
    }
    reply_limit::setBytes(ordinary, large);
    if (!refused) {
      QVERIFY2(!failure, failure ? qPrintable(failure->text()) : "");
      QCOMPARE(messages.size(), 1);
      QCOMPARE(messages.first().message.value_or(QString()), QStringLiteral("Hello"));
      return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: The server's reply is too large"));
  }

  // A Content-Length above the limit refuses the reply as soon as its head arrives: the body need
  // not come at all.
  void aLengthAboveTheLimitRefusesAtTheHead() {
    QTcpServer head;
    QVERIFY(head.listen(QHostAddress::LocalHost));
    QObject::connect(&head, &QTcpServer::newConnection, &head, [&head] {
      while (QTcpSocket* s = head.nextPendingConnection()) {
        s->setParent(&head);
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
          s->readAll();
          // The head announces 1 GiB and a single byte of body follows. The connection then stays
          // open, so a client that waited for the body would never finish.
          s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n[");
        });
      }
    });
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(head.serverPort()));
    const auto silence = reply_silence::limit();
    // With the silence limit out of the way, the missing body cannot end the request as "did not
    // answer"; only the length in the head can. The old limit is put back before the checks, since
    // a failed check leaves the function.
    reply_silence::setLimit(std::chrono::milliseconds(test_support::neverMs()));
    QElapsedTimer clock;
    clock.start();
    const auto failure = failureOf(readItems());
    reply_silence::setLimit(silence);
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: The server's reply is too large"));
    QVERIFY(clock.elapsed() < test_support::ceilingMs());
  }

  // A server that takes a request and never answers: it fails with "The server did not answer"
  // once no byte came for the silence limit, and shows no badge.
  void aSilentServerFailsTheRequest() {
    Reply silent = Reply::json(200, QByteArray("[]"));
    // The reply is delayed far beyond the silence limit, which is cut to 300 ms for this test, so
    // the limit is the only thing that can end the request.
    silent.delayMs = test_support::neverMs();
    server_->setReply("GET", "/api/items", silent);
    const test_support::ShortSilence shortSilence(*server_, std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    const auto failure = failureOf(readItems());
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: The server did not answer"));
    // run() itself gives up only after twice this ceiling, so the check is the tighter of the two
    // and catches a request that ended, but late.
    QVERIFY(clock.elapsed() < test_support::ceilingMs());
    // Silence is not a lost connection: no badge (the fixture's handler counts them).
    QCOMPARE(badges_, 0);
  }

  void returnReadsItsReplyAsUtf8Whatever() {
    Json reply = Json::object();
    reply["customer"] = urduCustomer();
    // The header names ISO-8859-1 while the bytes are UTF-8. By the rule tested in
    // repliesAreReadByTheirCharset the name would come out garbled; returnRental must ignore the
    // header and give the customer back unchanged.
    server_->setReply("POST", "/api/rentals/9/return",
                      Reply::raw(200, "application/json; charset=iso-8859-1", json_write::writeBytes(reply)));
    const Json out = api_test::run(ApiService::returnRental(9, "2024-03-05T10:00:00", 0, 0, "cash"));
    COMPARE_JSON(out, reply);
  }

  // --- Refusals with the server's reason ------------------------------------------------

  void deletionsReportTheServersReason_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("message");
    // The rows fix the order in which a deletion looks for its reason: errors.delete goes before
    // message, an empty list is passed over for the next member that has an entry, message serves
    // when errors gives nothing, and the operation's fixed text comes last.
    QTest::newRow("errors.delete wins over message")
        << Reply::json(409, QByteArray(R"({"message":"Conflict","errors":{"name":["x"],"delete":["Customer has open rentals"]}})"))
        << QStringLiteral("Customer has open rentals");
    QTest::newRow("first non-empty member in reply order")
        << Reply::json(422, QByteArray(R"({"errors":{"zeta":[],"alpha":["Second member"],"beta":["Third"]}})"))
        << QStringLiteral("Second member");
    // An entry in errors may be a number and is shown as text, here "42". A message that is a
    // number, as in the row further down, is not used and gives way to the fixed text.
    QTest::newRow("empty errors.delete falls through to the members")
        << Reply::json(422, QByteArray(R"({"errors":{"delete":[],"id":[42]}})")) << QStringLiteral("42");
    QTest::newRow("message only") << Reply::json(500, QByteArray(R"({"message":"Server error"})"))
                                  << QStringLiteral("Server error");
    QTest::newRow("message a number, no errors")
        << Reply::json(500, QByteArray(R"({"message":42})")) << QStringLiteral("Failed to delete customer");
    QTest::newRow("an HTML error page")
        << Reply::raw(500, "text/html", "<html><body>Oops</body></html>") << QStringLiteral("Failed to delete customer");
    QTest::newRow("a list") << Reply::json(500, QByteArray(R"(["x"])")) << QStringLiteral("Failed to delete customer");
    QTest::newRow("errors not an object, message kept")
        << Reply::json(500, QByteArray(R"({"errors":["x"],"message":"Kept"})")) << QStringLiteral("Kept");
  }
  void deletionsReportTheServersReason() {
    QFETCH(Reply, reply);
    QFETCH(QString, message);
    server_->setReply("DELETE", "/api/customers/4", reply);
    const auto failure = failureOf(ApiService::deleteCustomer(4));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), AppError::Kind::Exception);
    QCOMPARE(failure->message(), message);
  }

  void paymentRefusals_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("the server's message")
        << Reply::json(422, QByteArray(R"({"message":"Amount exceeds balance"})")) << int(AppError::Kind::Exception)
        << QStringLiteral("Amount exceeds balance");
    QTest::newRow("an empty object") << Reply::json(422, QByteArray("{}")) << int(AppError::Kind::Exception)
                                     << QStringLiteral("Failed to receive payment");
    QTest::newRow("a null message") << Reply::json(422, QByteArray(R"({"message":null})"))
                                    << int(AppError::Kind::Exception) << QStringLiteral("Failed to receive payment");
    // Unlike a deletion, a payment does not fall back to its fixed text when the body is
    // unreadable: text that is not JSON ends as Kind::Format and a list as Kind::Type, though the
    // status already said refused. The empty message tells the test to compare the kind alone.
    QTest::newRow("not JSON") << Reply::raw(500, "text/html", "<html></html>") << int(AppError::Kind::Format)
                              << QString();
    QTest::newRow("a list") << Reply::json(500, QByteArray("[]")) << int(AppError::Kind::Type) << QString();
  }
  void paymentRefusals() {
    QFETCH(Reply, reply);
    QFETCH(int, kind);
    QFETCH(QString, message);
    server_->setReply("POST", "/api/rentals/8/receive-payment", reply);
    const auto failure = failureOf(ApiService::receivePayment(8, 500, "cash", std::nullopt));
    QVERIFY(failure);
    QCOMPARE(int(failure->kind()), kind);
    if (!message.isEmpty()) QCOMPARE(failure->message(), message);
  }

  void registrationRefusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("first field error in reply order")
        << QByteArray(R"({"errors":{"email":["The email has already been taken."],"name":["Too short"]}})")
        << QStringLiteral("The email has already been taken.");
    // A registration prefers message to the field errors, and here the error is not appended to
    // it. Without a message the first field error is used, and with neither the fixed text.
    QTest::newRow("message first") << QByteArray(R"({"message":"The given data was invalid.","errors":{"email":["x"]}})")
                                   << QStringLiteral("The given data was invalid.");
    QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("Registration failed");
    QTest::newRow("empty first member") << QByteArray(R"({"errors":{"email":[]}})") << QStringLiteral("Registration failed");
  }
  void registrationRefusals() {
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    server_->setReply("POST", "/api/register", Reply::json(422, body));
    const auto failure = failureOf(ApiService::register_("Shop", "Ali", "ali@example.com", "secret12", "secret12", std::nullopt));
    QVERIFY(failure);
    QCOMPARE(failure->message(), message);
  }

  void pinCheckAnswersWhateverTheStatus() {
    // Status 401 is no refusal here: the body holds the answer to the check and comes back as it
    // is, valid or not. Only a body that cannot be read as JSON makes verifyPin fail, as the
    // second half shows with a 500.
    server_->setReply("POST", "/api/settings/verify-pin",
                      Reply::json(401, QByteArray(R"({"valid":false,"message":"Wrong PIN"})")));
    const Json out = api_test::run(ApiService::verifyPin("1234"));
    COMPARE_JSON(out, Json::parse(R"({"valid":false,"message":"Wrong PIN"})"));
    server_->setReply("POST", "/api/settings/verify-pin", Reply::raw(500, "text/html", "<html></html>"));
    const auto failure = failureOf(ApiService::verifyPin("1234"));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), AppError::Kind::Format);
  }

  // --- Operations that never fail ------------------------------------------------------

  void customerLookup_data() {
    QTest::addColumn<QString>("cnic");
    QTest::addColumn<QByteArray>("query");  // empty: no request
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("found");
    const Reply found = Reply::json(200, Json{{"customer", urduCustomer()}});
    // The number is reduced to its ASCII digits, and a request goes out only with five or more of
    // them. "12345-1234567-1" is sent as 1234512345671, while "1234-" leaves four digits and the
    // five Arabic-Indic digits leave none, so both answer null without a request.
    QTest::newRow("five digits") << "12345" << QByteArray("cnic=12345") << found << true;
    QTest::newRow("four digits and a dash") << "1234-" << QByteArray() << found << false;
    QTest::newRow("written with dashes") << "12345-1234567-1" << QByteArray("cnic=1234512345671") << found << true;
    QTest::newRow("non-ASCII digits are dropped") << QStringLiteral("\u0661\u0662\u0663\u0664\u0665")
                                                  << QByteArray() << found << false;
    QTest::newRow("customer null") << "12345" << QByteArray("cnic=12345")
                                   << Reply::json(200, QByteArray(R"({"customer":null})")) << false;
    QTest::newRow("customer absent") << "12345" << QByteArray("cnic=12345") << Reply::json(200, QByteArray("{}"))
                                     << false;
    QTest::newRow("customer not an object") << "12345" << QByteArray("cnic=12345")
                                            << Reply::json(200, QByteArray(R"({"customer":[1]})")) << false;
    QTest::newRow("refused") << "12345" << QByteArray("cnic=12345") << Reply::json(500, QByteArray("{}")) << false;
    QTest::newRow("not JSON") << "12345" << QByteArray("cnic=12345") << Reply::raw(200, "text/html", "<p>") << false;
  }
  void customerLookup() {
    QFETCH(QString, cnic);
    QFETCH(QByteArray, query);
    QFETCH(Reply, reply);
    QFETCH(bool, found);
    server_->setReply("GET", "/api/customers/lookup", reply);
    const Json out = api_test::run(ApiService::lookupCustomerByCnic(cnic));
    // Json() is null, the answer for each case without a usable customer: no request made, a
    // refusal, an unreadable body, or a customer member that is null, absent or not an object. A
    // failure thrown by the lookup would leave run() as an exception and fail the test.
    COMPARE_JSON(out, found ? urduCustomer() : Json());
    if (query.isEmpty()) {
      QCOMPARE(server_->requests().size(), 0);
    } else {
      QCOMPARE(server_->requests().size(), 1);
      QCOMPARE(server_->lastRequest().target, "/api/customers/lookup?" + query);
    }
    QCOMPARE(badges_, 0);
  }

  void customerLookupWithoutServerShowsTheBadgeAndAnswersNull() {
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    // The failure is swallowed for the caller, who gets null as if nobody had been found, but the
    // No Internet handler must still be called on the way.
    COMPARE_JSON(api_test::run(ApiService::lookupCustomerByCnic("12345")), Json());
    QCOMPARE(badges_, 1);
  }

  void dueRentalsNeverFail_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("reachable");
    // The body looks usable and says count 3, yet the expected answer has count 0: after a refused
    // status the body is not taken, even when it has the right shape.
    QTest::newRow("status 500") << Reply::json(500, QByteArray(R"({"count":3,"rentals":[]})")) << true;
    QTest::newRow("a list") << Reply::json(200, QByteArray("[]")) << true;
    QTest::newRow("not JSON") << Reply::raw(200, "text/html", "<p>") << true;
    QTest::newRow("unreachable") << Reply() << false;
  }
  void dueRentalsNeverFail() {
    QFETCH(Reply, reply);
    QFETCH(bool, reachable);
    server_->setReply("GET", "/api/notifications/due-rentals", reply);
    if (!reachable) app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    const Json out = api_test::run(ApiService::fetchDueRentals());
    // One fixed object stands for every failure, with both members present, so that a caller can
    // read count and rentals without asking whether the request worked.
    COMPARE_JSON(out, Json::parse(R"({"count":0,"rentals":[]})"));
    QCOMPARE(badges_, reachable ? 0 : 1);
  }

  // --- Sync pull's since ----------------------------------------------------------------

  void syncPullEncodesItsSince_data() {
    QTest::addColumn<QString>("since");
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("first pull") << "1970-01-01T00:00:00Z" << QByteArray("since=1970-01-01T00%3A00%3A00Z");
    // The plus sign of the offset must become %2B, because a bare + in a query is commonly read as
    // a space, which would spoil the time.
    QTest::newRow("offset") << "2024-03-05T10:30:00.123+05:00"
                            << QByteArray("since=2024-03-05T10%3A30%3A00.123%2B05%3A00");
    // Encoding goes byte by byte over the UTF-8 form: U+00E9 becomes %C3%A9, and a literal %
    // becomes %25, so that the server's decoding gives back the same text.
    QTest::newRow("marks left alone, others encoded")
        << QStringLiteral("a-_.!~*'()b c/d?e&f=g#h%i\u00E9")
        << QByteArray("since=a-_.!~*'()b%20c%2Fd%3Fe%26f%3Dg%23h%25i%C3%A9");
  }
  void syncPullEncodesItsSince() {
    QFETCH(QString, since);
    QFETCH(QByteArray, query);
    server_->setReply("GET", "/api/sync/pull", Reply::json(200, QByteArray(R"({"data":{},"server_time":"x"})")));
    api_test::run(ApiService::syncPull(since));
    QCOMPARE(server_->lastRequest().target, "/api/sync/pull?" + query);
  }

  // --- What a user is shown ---------------------------------------------------------------

  // One text per way a request can fail: the program's own words (with the server's reason after
  // a refusal), never a library's wording or an "Exception:" prefix; the log keeps the failure
  // as it was raised.
  void theTextShownForEachFailure_data() {
    // `how` picks the operation or the broken setting in the test. The reply column is set on the
    // three paths the test uses, and rows that fail for another reason pass the unused `none`.
    QTest::addColumn<QString>("how");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("shown");
    const Reply none;
    QTest::newRow("offline") << "offline" << none << "No Internet Connection";
    QTest::newRow("silent") << "silent" << none << "The server did not answer";
    // The text is put together from the operation's words, the message and the first error that
    // exists: the empty email list is skipped and the first entry of name is taken, while its
    // second entry and phone are left out.
    QTest::newRow("refused: message and first error")
        << "create" << Reply::json(422, QByteArray(R"({"message":"The given data was invalid.","errors":{"email":[],"name":["The name is too long.","x"],"phone":["y"]}})"))
        << "Failed to create user: The given data was invalid. The name is too long.";
    // The message and the first error are the same sentence here, and it must be shown once, not
    // twice.
    QTest::newRow("refused: message repeating its error")
        << "create" << Reply::json(422, QByteArray(R"({"message":"The email has already been taken.","errors":{"email":["The email has already been taken."]}})"))
        << "Failed to create user: The email has already been taken.";
    QTest::newRow("refused: errors only")
        << "create" << Reply::json(422, QByteArray(R"({"errors":{"name":["The name field is required."]}})"))
        << "Failed to create user: The name field is required.";
    QTest::newRow("refused: an error page") << "create" << Reply::raw(500, "text/html", "<h1>Server Error</h1>")
                                            << "Failed to create user";
    QTest::newRow("refused: message not a text") << "create" << Reply::json(403, QByteArray(R"({"message":7})"))
                                                 << "Failed to create user";
    QTest::newRow("refused deletion, with its reason")
        << "delete" << Reply::json(422, QByteArray(R"({"message":"This partner has payments and cannot be deleted."})"))
        << "Failed to delete partner: This partner has payments and cannot be deleted.";
    QTest::newRow("unreadable") << "read" << Reply::raw(200, "application/json", "<html>oops</html>")
                                << "The server sent an unreadable reply";
    QTest::newRow("not valid UTF-8") << "read" << Reply::json(200, QByteArray("[\"\xFF\"]"))
                                     << "The server sent an unreadable reply";
    QTest::newRow("wrong shape") << "read" << Reply::json(200, QByteArray(R"({"data":[]})"))
                                 << "The server sent an unreadable reply";
    QTest::newRow("too deep") << "read" << Reply::json(200, QByteArray(300, '[') + QByteArray(300, ']'))
                              << "The server sent an unreadable reply";
    QTest::newRow("rentals list too deep") << "rentals" << none << "The server sent an unreadable reply";
    // Complete, this would be a valid empty list, as blanks between brackets are allowed. Cut
    // after 1,000 of its 200,002 bytes, it can fail only because the connection ended too early,
    // and the text must say that instead of calling the reply unreadable.
    Reply cut = Reply::json(200, QByteArray("[") + QByteArray(200000, ' ') + QByteArray("]"));
    cut.cutBodyAt = 1000;
    QTest::newRow("connection lost during the reply")
        << "read" << cut << "The connection to the server was lost before its reply was complete";
    QTest::newRow("secure connection refused") << "tls" << none << "The secure connection to the server failed";
    QTest::newRow("disk full") << "disk full" << none << "Cannot write Invoice-1.pdf: no space is left on the disk";
  }
  void theTextShownForEachFailure() {
    QFETCH(QString, how);
    QFETCH(Reply, reply);
    QFETCH(QString, shown);
    server_->setReply("POST", "/api/users", reply);
    server_->setReply("DELETE", "/api/partners/4", reply);
    server_->setReply("GET", "/api/items", reply);
    PlainPort plain;
    if (how == "offline") app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    if (how == "tls") app_config::setApiBaseUrl(QStringLiteral("https://127.0.0.1:%1/api").arg(plain.port()));
    // Held in an optional so that the short silence limit exists only in the "silent" row; the
    // other rows keep the normal one and cannot fail by a slow reply being taken for silence.
    std::optional<test_support::ShortSilence> shortSilence;
    if (how == "silent") {
      Reply silent = Reply::json(200, QByteArray("[]"));
      silent.delayMs = test_support::neverMs();
      server_->setReply("GET", "/api/items", silent);
      shortSilence.emplace(*server_, std::chrono::milliseconds(200));
    }
    // Keeps whatever was thrown, not only an AppError as failureOf() would, because the text shown
    // to a user has to be right for any type of exception that reaches it.
    std::exception_ptr failure;
    try {
      if (how == "create") {
        api_test::run(ApiService::storeUser("Sana", "sana@shop.test", "secret123"));
      } else if (how == "delete") {
        api_test::run(ApiService::deletePartner(4));
      } else if (how == "rentals") {
        // Calls the rentals decoder directly, without a request. The nesting of 300 levels sits
        // inside a member of an otherwise ordinary record. The string_view points into `deep`,
        // which has to live until the call returns.
        const QByteArray deep = "[{\"id\":1,\"notes\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}]";
        rental_decode::decodeRentals(std::string_view(deep.constData(), size_t(deep.size())));
      } else if (how == "disk full") {
        // No file is written: the error is put together here, with the cause that
        // writeFailureCause gives for ENOSPC. The "Unknown error" passed as the system's text must
        // not reach the user, which the loop below checks too.
        throw AppError(QStringLiteral("Cannot write Invoice-1.pdf: ") +
                       PdfShareService::writeFailureCause(ENOSPC, QStringLiteral("Unknown error")));
      } else {
        api_test::run(readItems());
      }
    } catch (...) {
      failure = std::current_exception();
    }
    shortSilence.reset();
    QVERIFY(failure);
    QCOMPARE(userText(failure), shown);
    // Words that come from exception prefixes and from the JSON libraries. A row whose expected
    // text was changed to include one of them would still fail here.
    for (const char* noise : {"Exception:", "json.exception", "JSON document", "simdjson", "Unknown error"}) {
      QVERIFY2(!userText(failure).contains(QLatin1String(noise)), qPrintable(userText(failure)));
    }
    // The log keeps the program's prefix.
    try {
      // Rethrown to get at its type: only an AppError of Kind::Exception has to begin with the
      // prefix in errorText(). Other kinds and other exception types are let through without a
      // check.
      std::rethrow_exception(failure);
    } catch (const AppError& e) {
      if (e.kind() == AppError::Kind::Exception) QVERIFY(errorText(e).startsWith(QStringLiteral("Exception: ")));
    } catch (...) {
    }
    // Only a server that cannot be reached shows the badge.
    QCOMPARE(badges_, how == "offline" ? 1 : 0);
  }

  void theCauseOfAFileThatCannotBeWritten_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("cause");
    // A known error number decides alone, and the system's text beside it is ignored. That text is
    // used only for a number without words of its own, such as EIO, and "Unknown error" counts as
    // no text at all, which leaves the general sentence of the last row.
    QTest::newRow("disk full") << int(ENOSPC) << "Unknown error" << "no space is left on the disk";
    QTest::newRow("quota") << int(EDQUOT) << "" << "no space is left on the disk";
    QTest::newRow("no permission") << int(EACCES) << "Unknown error" << "there is no permission to write the file";
    QTest::newRow("not allowed") << int(EPERM) << "" << "there is no permission to write the file";
    QTest::newRow("read-only disk") << int(EROFS) << "" << "the disk is read-only";
    QTest::newRow("other, with the system's text") << int(EIO) << "Input/output error" << "Input/output error";
    QTest::newRow("nothing known") << 0 << "Unknown error" << "the file could not be written";
  }
  void theCauseOfAFileThatCannotBeWritten() {
    QFETCH(int, error);
    QFETCH(QString, systemText);
    QFETCH(QString, cause);
    QCOMPARE(PdfShareService::writeFailureCause(error, systemText), cause);
  }

  // --- Creations ------------------------------------------------------------------------

  // A creation the server answered 200 or 201 is stored, whatever the body: it answers the record
  // when the body is one, null otherwise, and never fails (a second try would store it twice).
  void aCreationAnsweredTwoHundredIsStoredWhateverTheBody_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("record");
    QTest::newRow("201, empty") << Reply::raw(201, "application/json", "") << false;
    QTest::newRow("201, not JSON") << Reply::raw(201, "text/html", "<p>Created</p>") << false;
    QTest::newRow("201, a list") << Reply::json(201, QByteArray("[]")) << false;
    // The body cannot even be decoded, a case that makes a read fail with Kind::Format. For a
    // creation the status has already settled that the record is stored, so the answer is null and
    // not an error.
    QTest::newRow("201, invalid UTF-8") << Reply::json(201, QByteArray("{\"a\":\"\xFF\"}")) << false;
    QTest::newRow("200, the record") << Reply::json(200, QByteArray(R"({"id":9,"amount":500.0})")) << true;
    QTest::newRow("201, the record") << Reply::json(201, QByteArray(R"({"id":9,"amount":500.0})")) << true;
  }
  void aCreationAnsweredTwoHundredIsStoredWhateverTheBody() {
    QFETCH(Reply, reply);
    QFETCH(bool, record);
    server_->setReply("POST", "/api/partner-payments", reply);
    // run() throws if the creation fails, so reaching the next line is already part of the test.
    // The count of one request at the end shows that an unreadable answer did not lead to a second
    // try.
    const Json out = api_test::run(ApiService::createPartnerPayment(2, 500, "x"));
    if (record) {
      COMPARE_JSON(out["id"], Json(9));
    } else {
      QVERIFY(out.is_null());
    }
    QCOMPARE(server_->requests().size(), 1);
  }

  void aCreationAnsweredOtherwiseIsRefused() {
    // Status 202 is a success in HTTP and the body even holds a record, but a creation takes only
    // 200 and 201 as stored. Any wider check, such as all of 2xx, would fail here.
    server_->setReply("POST", "/api/partner-payments", Reply::json(202, QByteArray(R"({"id":9})")));
    const auto failure = failureOf(ApiService::createPartnerPayment(2, 500, "x"));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Failed to record partner payment"));
  }
};

// main() calls this after it has made the application object and installed the fake platform, and
// adds the result to those of the other test objects. qExec() answers 0 when no test failed, so a
// sum of 0 means that all of them passed.
int runApiCoreTests(int argc, char** argv) {
  ApiCoreTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_api_core.moc"
