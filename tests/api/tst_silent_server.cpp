// Every request the program sends to the shop server, against a server that takes the request and
// never answers: each ends after the silence limit with "The server did not answer" (the unread
// count with its 0) and leaves no connection open; against a server that drips its reply a byte
// at a time, each ends once it falls behind the pace with "The server answered too slowly"; a
// sign-out ends every request of the session at once; and signed out, nothing that needs the
// session is sent at all.
#include <QElapsedTimer>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

#include "api_test_util.h"
#include "core/app_config.h"
#include "senders.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/reply_silence.h"
#include "services/support_api_service.h"
#include "services/update_service.h"
#include "support/fake_shop_server.h"

using namespace test_support;

namespace {

const int kServerSilenceMs = test_support::neverMs();

using api_test::outcomeOf;
using api_test::senders;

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
    for (int i = 0; i < int(senders().size()); ++i) {
      const char* name = senders()[size_t(i)].name;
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
    const int kBody = test_support::neverMs() / kDripMs;  // dripping for longer than any wait
    server_->setHandler([kBody](const RecordedRequest& r) -> std::optional<Reply> {
      Reply drip = Reply::json(200, r.path().endsWith("/unread-count") ? QByteArray(R"({"unread":7})") : QByteArray("{}"));
      drip.body += QByteArray(kBody, ' ');
      drip.dripMs = kDripMs;
      return drip;
    });
    QElapsedTimer sinceRequest;
    const auto hook = connect(server_, &FakeShopServer::requestReceived, this, [&sinceRequest] { sinceRequest.start(); });
    const auto pace = reply_silence::pace();
    reply_silence::setPace({std::chrono::milliseconds(kAllowanceMs), 8192});
    const QString outcome = api_test::run(senders()[size_t(index)].send());
    const qint64 took = sinceRequest.elapsed();
    disconnect(hook);
    reply_silence::setPace(pace);
    QCOMPARE(outcome, seen);
    QCOMPARE(server_->requests().size(), 1);
    QVERIFY2(took < test_support::ceilingMs(), qPrintable(QString::number(took)));
    QTRY_COMPARE(server_->openConnections(), 0);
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
    for (int i = 0; i < int(senders().size()); ++i) {
      const char* name = senders()[size_t(i)].name;
      QTest::newRow(name) << i << (QByteArray(name) == "support unread count" ? QStringLiteral("0") : silent);
    }
  }
  void everyRequestEndsAfterTheSilenceLimit() {
    QFETCH(int, index);
    QFETCH(QString, seen);
    // A short silence, counted from the moment the server has the request: until then the
    // request may take as long as a busy machine needs to get it there.
    auto running = senders()[size_t(index)].send();
    QTRY_COMPARE(server_->requests().size(), 1);
    QElapsedTimer clock;
    clock.start();
    reply_silence::shortenWaiting(std::chrono::milliseconds(300));
    const QString outcome = api_test::run(std::move(running));
    QCOMPARE(outcome, seen);
    QVERIFY(clock.elapsed() < test_support::ceilingMs());
    QCOMPARE(server_->requests().size(), 1);
    // Given up means closed: nothing is left waiting at the server.
    QTRY_COMPARE(server_->openConnections(), 0);
  }

  // A sign-out ends the requests of the session at once, well before any limit, and closes their
  // connections; a request made afterwards is not touched by it.
  void aSignOutEndsEveryRequestOfTheSession() {
    auto items = ApiService::fetchItems({RecordField("id")});
    auto rentals = ApiService::fetchRentalsRaw();
    auto pull = ApiService::syncPull(QStringLiteral("1970-01-01T00:00:00Z"));
    auto messages = SupportApiService::fetchMessages(42);
    auto unread = SupportApiService::fetchUnreadCount();
    QVERIFY(QTest::qWaitFor([&] { return server_->openConnections() == 5; }, test_support::ceilingMs()));

    QElapsedTimer clock;
    clock.start();
    api_test::run(AuthService::clearSession());
    const QString stopped = QStringLiteral("Exception: The request was stopped");
    QCOMPARE(outcomeOf(std::move(items)), stopped);
    QCOMPARE(outcomeOf(std::move(rentals)), stopped);
    QCOMPARE(outcomeOf(std::move(pull)), stopped);
    QCOMPARE(outcomeOf(std::move(messages)), stopped);
    QCOMPARE(outcomeOf(std::move(unread)), QStringLiteral("0"));
    QVERIFY(clock.elapsed() < test_support::ceilingMs());
    QTRY_COMPARE(server_->openConnections(), 0);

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

  // Signed out, nothing that needs the session leaves the program, not even with an empty
  // "Bearer ": each such request fails at once with "The request was stopped" (the unread count
  // with its 0) and the server never hears of it. What needs no session (the sign-up, the e-mail
  // sign-in, the Google code exchange) still goes, without an Authorization header.
  void signedOutNothingThatNeedsTheSessionIsSent_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(senders().size()); ++i) QTest::newRow(senders()[size_t(i)].name) << i;
  }
  void signedOutNothingThatNeedsTheSessionIsSent() {
    QFETCH(int, index);
    const api_test::SenderCase& sender = senders()[size_t(index)];
    server_->setHandler({});
    server_->setDefaultReply(Reply::json(200, QByteArray("{}")));
    api_test::run(AuthService::clearSession());
    server_->clearPeak();
    const QString outcome = api_test::run(sender.send());
    if (sender.anonymous) {
      QCOMPARE(server_->requests().size(), 1);
      QVERIFY(!server_->lastRequest().hasHeader("Authorization"));
      return;
    }
    QCOMPARE(outcome, QByteArray(sender.name) == "support unread count" ? QStringLiteral("0")
                                                                        : QStringLiteral("Exception: The request was stopped"));
    // Refused before a connection was made: nothing reached the server, nor could it later.
    QVERIFY(server_->requests().isEmpty());
    QCOMPARE(server_->peakOpenConnections(), 0);
  }

  // The update check needs no session and still goes signed out; a sign-out call with no token to
  // give back sends nothing.
  void signedOutTheUpdateCheckGoesAndAnEmptySignOutDoesNot() {
    server_->setHandler({});
    server_->setDefaultReply(Reply::json(404, QByteArray("{}")));
    api_test::run(AuthService::clearSession());
    QVERIFY(!api_test::run(UpdateService::instance().checkForUpdate()));
    QCOMPARE(server_->requests().size(), 1);
    QCOMPARE(server_->lastRequest().path(), QByteArray("/api/app-version"));
    QVERIFY(!server_->lastRequest().hasHeader("Authorization"));

    server_->clearRequests();
    QVERIFY(!api_test::run(session_requests::postLogout(QString(), std::chrono::seconds(5))));
    QVERIFY(server_->requests().isEmpty());
    // With a token it goes, as the sign-out of a session does.
    QVERIFY(api_test::run(session_requests::postLogout(QStringLiteral("tok-1"), std::chrono::seconds(30))));
    QCOMPARE(server_->lastRequest().header("Authorization"), QByteArray("Bearer tok-1"));
  }
};

int runSilentServerTests(int argc, char** argv) {
  SilentServerTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_silent_server.moc"
