// A server that answers with something that is no HTTP reply (a garbled status line, another
// protocol's greeting, a head cut short, a malformed chunked body): the request reached it once,
// never again, and the user is told of the server's unreadable reply, without the No Internet
// badge. Every way the program reaches the server sends its request once.
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/socket.h>

#include "api_test_util.h"
#include "core/app_config.h"
#include "screens/account/session_requests.h"
#include "senders.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/support_api_service.h"
#include "services/update_service.h"

using api_test::failureOf;

// (Named: the test class holds its types, and the files of this area are compiled as one.)
namespace unreadable_reply_test {

// Answers every request with the same bytes, then closes the connection (or resets it, or keeps
// it open), and counts the requests that arrived whole.
class RawServer : public QObject {
public:
  enum class Then { Close, Reset, KeepOpen };

  RawServer(QByteArray bytes, Then then) : answer_(std::move(bytes)), then_(then) {
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
          *received += socket->readAll();
          if (!answered_.contains(socket) && wholeRequest(*received)) answer(socket);
        });
      }
    });
  }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(server_.serverPort()); }
  int arrivals() const { return arrivals_; }

private:
  // The head and as much body as its Content-Length announces.
  static bool wholeRequest(const QByteArray& received) {
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0) return false;
    qint64 length = 0;
    for (const QByteArray& line : received.left(headEnd).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") length = line.mid(colon + 1).trimmed().toLongLong();
    }
    return received.size() >= headEnd + 4 + length;
  }

  void answer(QTcpSocket* socket) {
    answered_.insert(socket);
    ++arrivals_;
    socket->write(answer_);
    switch (then_) {
      case Then::Close:
        socket->disconnectFromHost();
        break;
      case Then::Reset: {
        struct linger lg {1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        socket->abort();
        break;
      }
      case Then::KeepOpen:
        break;
    }
  }

  QTcpServer server_;
  QByteArray answer_;
  Then then_;
  QSet<QTcpSocket*> answered_;
  int arrivals_ = 0;
};

const QByteArray kGarbled = "GARBAGE 200 OK\r\nContent-Type: application/json\r\n\r\n[]";

using Call = std::function<std::optional<AppError>()>;

// The calls a user's action makes, by the kind of request.
const std::map<QString, Call>& calls() {
  static const std::map<QString, Call> table = {
      {"read", [] { return failureOf(ApiService::fetchItems({RecordField("id")})); }},
      {"read an object", [] { return failureOf(ApiService::fetchSummary()); }},
      {"write", [] { return failureOf(ApiService::createItem("Drill", "", "available", 1500, 900, 2)); }},
      {"deletion", [] { return failureOf(ApiService::deleteItemCategory(3)); }},
      {"sync pull", [] { return failureOf(ApiService::syncPull(QStringLiteral("1970-01-01T00:00:00Z"))); }},
      {"support", [] { return failureOf(SupportApiService::fetchConversation()); }},
      {"e-mail sign-in",
       [] { return failureOf(session_requests::postLogin(QStringLiteral("o@x.test"), QStringLiteral("secret"))); }},
  };
  return table;
}

}  // namespace unreadable_reply_test

using unreadable_reply_test::RawServer;
using unreadable_reply_test::kGarbled;

Q_DECLARE_METATYPE(RawServer::Then)

class UnreadableReplyTest : public QObject {
  Q_OBJECT

  int badges_ = 0;

private Q_SLOTS:
  void initTestCase() { ApiService::setNoInternetHandler([this] { ++badges_; }); }
  void cleanupTestCase() { ApiService::setNoInternetHandler({}); }
  void init() {
    api_test::run(AuthService::saveSession(QStringLiteral("tok-1"), Json{{"id", 1}, {"tenant_id", 2}}));
    badges_ = 0;
  }

  void aReplyThatIsNoHttpIsUnreadableAndSentOnce_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<RawServer::Then>("then");
    QTest::addColumn<QString>("call");
    const struct {
      const char* name;
      QByteArray answer;
      RawServer::Then then;
      QStringList calls;
    } answers[] = {
        {"a garbled status line", kGarbled, RawServer::Then::Close,
         {"read", "read an object", "write", "deletion", "sync pull", "support", "e-mail sign-in"}},
        {"a garbled status line, the connection kept open", kGarbled, RawServer::Then::KeepOpen, {"read", "write"}},
        {"a status that is no number", "HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\n[]", RawServer::Then::Close,
         {"read", "write"}},
        {"another protocol's greeting", "SSH-2.0-OpenSSH_9.2p1 Debian-2\r\n", RawServer::Then::Close, {"read", "write"}},
        {"a head cut short", "HTTP/1.1 200 OK\r\nContent-Type: applic", RawServer::Then::Close, {"read", "deletion"}},
        // The HTTP client reads a chunk size it cannot read as the last chunk: what came is no JSON.
        {"a malformed chunked body",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n[1]\r\n0\r\n\r\n",
         RawServer::Then::Close, {"read", "read an object", "sync pull"}},
    };
    for (const auto& a : answers) {
      for (const QString& call : a.calls) {
        QTest::addRow("%s: %s", a.name, qPrintable(call)) << a.answer << a.then << call;
      }
    }
  }
  void aReplyThatIsNoHttpIsUnreadableAndSentOnce() {
    QFETCH(QByteArray, answer);
    QFETCH(RawServer::Then, then);
    QFETCH(QString, call);
    RawServer server(answer, then);
    app_config::setApiBaseUrl(server.baseUrl());
    const std::optional<AppError> failure = unreadable_reply_test::calls().at(call)();
    QVERIFY(failure);
    QCOMPARE(failure->userText(), QStringLiteral("The server sent an unreadable reply"));
    QCOMPARE(badges_, 0);
    QCOMPARE(server.arrivals(), 1);
  }

  // Every way the program reaches the server sends its request once, whatever comes back.
  void everySenderSendsOnce_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(api_test::senders().size()); ++i) QTest::newRow(api_test::senders()[size_t(i)].name) << i;
    QTest::newRow("update check") << -1;
    QTest::newRow("sign-out") << -2;
  }
  void everySenderSendsOnce() {
    QFETCH(int, index);
    RawServer server(kGarbled, RawServer::Then::Close);
    app_config::setApiBaseUrl(server.baseUrl());
    if (index == -1) {
      QVERIFY(!api_test::run(UpdateService::instance().checkForUpdate()));
    } else if (index == -2) {
      QVERIFY(!api_test::run(session_requests::postLogout(QStringLiteral("tok-1"), std::chrono::seconds(30))));
    } else {
      const QString outcome = api_test::run(api_test::senders()[size_t(index)].send());
      QVERIFY2(outcome != QStringLiteral("a reply"), qPrintable(outcome));
    }
    QCOMPARE(server.arrivals(), 1);
  }
};

int runUnreadableReplyTests(int argc, char** argv) {
  UnreadableReplyTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_unreadable_reply.moc"
