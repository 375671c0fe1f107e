// Every request the program sends to the shop server, against a server that takes the request and
// never answers: each ends after the silence limit with "The server did not answer" (the unread
// count with its 0) and leaves no connection open; against a server that drips its reply a byte
// at a time, each ends once it falls behind the pace with "The server answered too slowly"; and a
// sign-out ends every request of the session at once.
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "api_test_util.h"
#include "core/app_config.h"
#include "screens/account/session_requests.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/desktop_auth_service.h"
#include "services/reply_silence.h"
#include "services/support_api_service.h"
#include "support/fake_browser.h"
#include "support/fake_shop_server.h"

using namespace test_support;

namespace {

constexpr int kServerSilenceMs = 20000;

// What a caller saw: the failure's text, or the value for the two values looked at here.
QString shown(const QString& text) { return text; }
QString shown(qint64 count) { return QString::number(count); }
template <typename T>
QString shown(const T&) {
  return QStringLiteral("a reply");
}

// What a caller sees of a request once it ends; the request runs from the call on.
template <typename T>
QCoro::Task<QString> seenOf(QCoro::Task<T> task) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      co_return QStringLiteral("a reply");
    } else {
      const T value = co_await task;
      co_return shown(value);
    }
  } catch (const AppError& e) {
    co_return e.text();
  }
}

template <typename T>
QString outcomeOf(QCoro::Task<T> task) {
  return api_test::run(seenOf(std::move(task)));
}

// The Google sign-in with its browser, which stays until the exchange ends.
QCoro::Task<QString> googleCodeExchange() {
  FakeBrowser browser;
  browser.setScript({FakeBrowser::Step::get("/?code=4%2Fabc&state={state}")});
  auto exchanging = seenOf(DesktopAuthService::signIn());
  co_return co_await exchanging;
}

using Request = std::function<QCoro::Task<QString>()>;

// The ways the program reaches the server: the REST client's four wrappers and its other senders,
// the e-mail sign-in, the Google code exchange and the support client.
const std::vector<std::pair<const char*, Request>>& requests() {
  static const std::vector<std::pair<const char*, Request>> table = {
      {"REST GET", [] { return seenOf(ApiService::fetchCategoryReport()); }},
      {"REST GET of a list", [] { return seenOf(ApiService::fetchItems({RecordField("id")})); }},
      {"REST POST", [] { return seenOf(ApiService::storeItemCategory(QStringLiteral("Tools"), std::nullopt)); }},
      {"REST POST without a body", [] { return seenOf(ApiService::reopenRental(4)); }},
      {"REST PUT", [] { return seenOf(ApiService::updateItemCategory(3, QStringLiteral("Tools"), std::nullopt)); }},
      {"REST DELETE", [] { return seenOf(ApiService::deleteItemCategory(3)); }},
      {"REST sign-up", [] {
         return seenOf(ApiService::register_(QStringLiteral("Shop"), QStringLiteral("Owner"), QStringLiteral("o@x.test"),
                                                QStringLiteral("secret"), QStringLiteral("secret"), std::nullopt));
       }},
      {"rentals list as it came", [] { return seenOf(ApiService::fetchRentalsRaw()); }},
      {"invoice PDF", [] { return seenOf(ApiService::downloadRentalPdfA4(4)); }},
      {"sync push", [] { return seenOf(ApiService::syncPush(Json::array(), QStringLiteral("tok-1"), {})); }},
      {"sync pull", [] { return seenOf(ApiService::syncPull(QStringLiteral("1970-01-01T00:00:00Z"))); }},
      {"e-mail sign-in", [] {
         return seenOf(session_requests::postLogin(QStringLiteral("o@x.test"), QStringLiteral("secret")));
       }},
      {"Google code exchange", [] { return googleCodeExchange(); }},
      {"support unread count", [] { return seenOf(SupportApiService::fetchUnreadCount()); }},
      {"support conversation", [] { return seenOf(SupportApiService::fetchConversation()); }},
      {"support messages", [] { return seenOf(SupportApiService::fetchMessages(42)); }},
      {"support send", [] { return seenOf(SupportApiService::sendMessage(QStringLiteral("hello"))); }},
      {"support mark read", [] { return seenOf(SupportApiService::markRead()); }},
  };
  return table;
}

}  // namespace

class SilentServerTest : public QObject {
  Q_OBJECT

  FakeShopServer* server_ = nullptr;

  // Takes every request and answers it only long after any limit (the unread count would be 7).
  void silence() {
    server_->setHandler([](const RecordedRequest& r) -> std::optional<Reply> {
      Reply late = Reply::json(200, r.path().endsWith("/unread-count") ? QByteArray(R"({"unread":7})")
                                                                       : QByteArray("{}"));
      late.delayMs = kServerSilenceMs;
      return late;
    });
  }

private Q_SLOTS:
  void init() {
    api_test::run(AuthService::saveSession(QStringLiteral("tok-1"), Json{{"id", 1}, {"tenant_id", 2}}));
    server_ = new FakeShopServer(this);
    QVERIFY(server_->listen());
    app_config::setApiBaseUrl(server_->baseUrl());
    silence();
  }
  void cleanup() {
    delete server_;
    server_ = nullptr;
  }

  // The server drips its reply: a byte every 40 ms (every 30 s in life, the pace scaled to match).
  // Each request ends once its allowance has passed, counted from when the server has it, long
  // before the reply would be complete, and closes its connection.
  void everyRequestEndsWhenTheServerDrips_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("seen");
    const QString slow = QStringLiteral("Exception: ") + reply_silence::slowText();
    for (int i = 0; i < int(requests().size()); ++i) {
      const char* name = requests()[size_t(i)].first;
      QTest::newRow(name) << i << (QByteArray(name) == "support unread count" ? QStringLiteral("0") : slow);
    }
  }
  void everyRequestEndsWhenTheServerDrips() {
    QFETCH(int, index);
    QFETCH(QString, seen);
    // The allowance counts from the call, so it leaves a busy machine time to bring the request
    // to the server first.
    constexpr int kAllowanceMs = 2000;
    constexpr int kDripMs = 40;
    constexpr int kBody = 3000;  // two minutes of dripping
    server_->setHandler([](const RecordedRequest& r) -> std::optional<Reply> {
      Reply drip = Reply::json(200, r.path().endsWith("/unread-count") ? QByteArray(R"({"unread":7})") : QByteArray("{}"));
      drip.body += QByteArray(kBody, ' ');
      drip.dripMs = kDripMs;
      return drip;
    });
    QElapsedTimer sinceRequest;
    const auto hook = connect(server_, &FakeShopServer::requestReceived, this, [&sinceRequest] { sinceRequest.start(); });
    const auto pace = reply_silence::pace();
    reply_silence::setPace({std::chrono::milliseconds(kAllowanceMs), 8192});
    const QString outcome = api_test::run(requests()[size_t(index)].second());
    const qint64 took = sinceRequest.elapsed();
    disconnect(hook);
    reply_silence::setPace(pace);
    QCOMPARE(outcome, seen);
    QCOMPARE(server_->requests().size(), 1);
    QVERIFY2(took < kAllowanceMs + 10000 && took < kBody * kDripMs / 4, qPrintable(QString::number(took)));
    QTRY_COMPARE_WITH_TIMEOUT(server_->openConnections(), 0, 3000);
  }

  // A reply that keeps the pace is never cut, however long it takes: here 1,200 bytes at a byte
  // every 5 ms (6 s) against an allowance of 2 s and 20 bytes a second. The allowance counts from
  // the call, so it leaves a busy machine time to bring the request to the server and the first
  // bytes back (a few milliseconds on a quiet one).
  void aReplyThatKeepsThePaceIsNotCut() {
    Reply drip = Reply::json(200, QByteArray("[") + QByteArray(1198, ' ') + "]");
    drip.dripMs = 5;
    server_->enqueue(drip);
    const auto pace = reply_silence::pace();
    reply_silence::setPace({std::chrono::milliseconds(2000), 20});
    const QString outcome = outcomeOf(ApiService::fetchItems({RecordField("id")}));
    reply_silence::setPace(pace);
    QCOMPARE(outcome, QStringLiteral("a reply"));
  }

  void everyRequestEndsAfterTheSilenceLimit_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("seen");
    const QString silent = QStringLiteral("Exception: ") + reply_silence::text();
    for (int i = 0; i < int(requests().size()); ++i) {
      const char* name = requests()[size_t(i)].first;
      QTest::newRow(name) << i << (QByteArray(name) == "support unread count" ? QStringLiteral("0") : silent);
    }
  }
  void everyRequestEndsAfterTheSilenceLimit() {
    QFETCH(int, index);
    QFETCH(QString, seen);
    // A short silence, counted from the moment the server has the request: until then the
    // request may take as long as a busy machine needs to get it there.
    auto running = requests()[size_t(index)].second();
    QTRY_COMPARE_WITH_TIMEOUT(server_->requests().size(), 1, 30000);
    QElapsedTimer clock;
    clock.start();
    reply_silence::shortenWaiting(std::chrono::milliseconds(300));
    const QString outcome = api_test::run(std::move(running));
    QCOMPARE(outcome, seen);
    QVERIFY(clock.elapsed() < kServerSilenceMs / 2);
    QCOMPARE(server_->requests().size(), 1);
    // Given up means closed: nothing is left waiting at the server.
    QTRY_COMPARE_WITH_TIMEOUT(server_->openConnections(), 0, 30000);
  }

  // A sign-out ends the requests of the session at once, well before any limit, and closes their
  // connections; a request made afterwards is not touched by it.
  void aSignOutEndsEveryRequestOfTheSession() {
    auto items = ApiService::fetchItems({RecordField("id")});
    auto rentals = ApiService::fetchRentalsRaw();
    auto pull = ApiService::syncPull(QStringLiteral("1970-01-01T00:00:00Z"));
    auto messages = SupportApiService::fetchMessages(42);
    auto unread = SupportApiService::fetchUnreadCount();
    QVERIFY(QTest::qWaitFor([&] { return server_->openConnections() == 5; }, 5000));

    QElapsedTimer clock;
    clock.start();
    api_test::run(AuthService::clearSession());
    const QString stopped = QStringLiteral("Exception: The request was stopped");
    QCOMPARE(outcomeOf(std::move(items)), stopped);
    QCOMPARE(outcomeOf(std::move(rentals)), stopped);
    QCOMPARE(outcomeOf(std::move(pull)), stopped);
    QCOMPARE(outcomeOf(std::move(messages)), stopped);
    QCOMPARE(outcomeOf(std::move(unread)), QStringLiteral("0"));
    QVERIFY(clock.elapsed() < kServerSilenceMs / 4);
    QTRY_COMPARE_WITH_TIMEOUT(server_->openConnections(), 0, 3000);

    // Without a session the support client sends nothing (the unread count asked for again once
    // the sign-out had ended the last one would otherwise outlive the session).
    server_->clearReplies();
    server_->clearRequests();
    server_->setDefaultReply(Reply::json(200, QByteArray("[]")));
    QCOMPARE(outcomeOf(SupportApiService::fetchMessages(42)), stopped);
    QCOMPARE(outcomeOf(SupportApiService::fetchUnreadCount()), QStringLiteral("0"));
    QVERIFY(server_->requests().isEmpty());

    // The requests of the next session are not touched by the sign-out that came before them.
    api_test::run(AuthService::saveSession(QStringLiteral("tok-2"), Json{{"id", 1}, {"tenant_id", 2}}));
    QCOMPARE(outcomeOf(ApiService::fetchItems({RecordField("id")})), QStringLiteral("a reply"));
    QCOMPARE(server_->lastRequest().header("Authorization"), QByteArray("Bearer tok-2"));
  }
};

int runSilentServerTests(int argc, char** argv) {
  SilentServerTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_silent_server.moc"
