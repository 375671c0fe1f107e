// The test harness itself: the private environment and the fake shop server.
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <qcoro/qcoronetworkreply.h>

#include "support/fake_shop_server.h"
#include "support/test_env.h"

using namespace test_support;

// Each slot builds its own server and network manager, so no queued reply, route or recorded
// request carries over from one test to the next.
class HarnessTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void runsInAPrivateHomeOnAFullHdScreen() {
    // An empty home has to fail here: every string starts with the empty string, so the two path
    // checks below would pass for any directory.
    QVERIFY(!homeDir().isEmpty());
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::HomeLocation).startsWith(homeDir()));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).startsWith(homeDir()));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
  }

  // A program of several test objects that crashes, in a later run or at exit as the leak check
  // does, ends killed by the signal with one report of it (Qt Test 6.4 alone left its crash
  // handler passing the signal to itself for ever).
  void aCrashInALaterRunEndsTheProgram_data() {
    QTest::addColumn<QByteArray>("when");
    QTest::newRow("in the second run") << QByteArray("run");
    QTest::newRow("after both runs") << QByteArray("exit");
  }
  void aCrashInALaterRunEndsTheProgram() {
    QFETCH(QByteArray, when);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of this process's environment, so the child keeps everything else it
    // inherits. With "run" it aborts inside SecondRun, with "exit" after both qExec calls.
    env.insert(QStringLiteral("HARNESS_ABORT"), QString::fromLatin1(when));
    child.setProcessEnvironment(env);
    // readAll() below reads one channel only; merging brings in what the child writes to standard
    // error as well.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(SHOP_HARNESS_TWO_RUNS), {});
    QVERIFY(child.waitForStarted(ceilingMs()));
    QByteArray output;
    // Counts over all the output gathered so far, so a report split between two reads is still
    // found.
    const auto reports = [&] { return output.count("Received signal"); };
    // Ends, or reports the signal over and over.
    QVERIFY(QTest::qWaitFor([&] {
      // Reading on every pass keeps the count current. Past 20 reports the wait ends early and
      // successfully, leaving the failure to the check that prints the count.
      output += child.readAll();
      return child.state() == QProcess::NotRunning || reports() > 20;
    }, ceilingMs()));
    output += child.readAll();
    if (child.state() != QProcess::NotRunning) {
      // Reached only when the wait ended on the count, with the child still running.
      child.kill();
      child.waitForFinished(ceilingMs());
    }
    QVERIFY2(reports() <= 1, qPrintable(QStringLiteral("%1 reports of the signal").arg(reports())));
    // A child that ignored the variable would return from main normally and fail here, even with
    // no signal reported.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
  }

  void recordsRequestsExactlyAndAnswersScriptedReplies() {
    FakeShopServer server;
    QVERIFY(server.listen());
    // The route is matched without the query: the request below carries ?search=a%20b and still
    // gets this reply.
    server.setReply("POST", "/api/rentals", Reply::raw(201, "text/plain; charset=utf-8", "made"));
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(server.baseUrl() + QStringLiteral("/rentals?search=a%20b")));
    req.setRawHeader("Content-Type", "application/json");
    req.setRawHeader("X-Test", "1");
    std::unique_ptr<QNetworkReply> reply(nam.post(req, QByteArray(R"({"a":1500.0})")));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    QCOMPARE(reply->readAll(), QByteArray("made"));
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
             QStringLiteral("text/plain; charset=utf-8"));
    // A request sent twice would show here, even though the reply looked right.
    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest r = server.lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    // The target keeps the query and its %20 undecoded, while path() drops the query.
    QCOMPARE(r.target, QByteArray("/api/rentals?search=a%20b"));
    QCOMPARE(r.path(), QByteArray("/api/rentals"));
    // Compared as bytes: a body parsed and written again could turn 1500.0 into 1500.
    QCOMPARE(r.body, QByteArray(R"({"a":1500.0})"));
    QCOMPARE(r.header("x-test"), QByteArray("1"));
    QVERIFY(!r.hasHeader("Authorization"));
  }

  void queuedRepliesComeFirstThenTheDefault() {
    FakeShopServer server;
    QVERIFY(server.listen());
    Reply noType = Reply::raw(200, QByteArray(), "x");
    // A queued reply names no method or path. The first GET of /a uses it up, so the second, to
    // the same address, gets 404.
    server.enqueue(noType);
    QNetworkAccessManager nam;
    std::unique_ptr<QNetworkReply> first(nam.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/a")))));
    QCoro::waitFor(qCoro(first.get()).waitForFinished());
    QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(!first->hasRawHeader("Content-Type"));
    std::unique_ptr<QNetworkReply> second(nam.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/a")))));
    QCoro::waitFor(qCoro(second.get()).waitForFinished());
    QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
  }

  void delaysAndClosedConnections() {
    FakeShopServer server;
    QVERIFY(server.listen());
    Reply slow = Reply::json(200, QByteArray("{}"));
    slow.delayMs = 200;
    // Taken by the first request, /slow; asking for /closed first would hand it this reply instead
    // of its route's.
    server.enqueue(slow);
    // The HTTP stack re-sends a request whose connection closed before any reply byte, so the
    // route closes every attempt.
    server.setReply("GET", "/api/closed", Reply::closed());
    QNetworkAccessManager nam;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QNetworkReply> a(nam.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/slow")))));
    QCoro::waitFor(qCoro(a.get()).waitForFinished());
    // 50 ms below the scripted 200 leaves room for timer inaccuracy, yet an immediate answer still
    // fails.
    QVERIFY(timer.elapsed() >= 150);
    QCOMPARE(a->error(), QNetworkReply::NoError);
    std::unique_ptr<QNetworkReply> b(nam.get(QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("/closed")))));
    QCoro::waitFor(qCoro(b.get()).waitForFinished());
    QCOMPARE(b->error(), QNetworkReply::RemoteHostClosedError);
    // No status line ever arrived, so the attribute is unset rather than 0.
    QVERIFY(!b->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
  }
};

SHOP_TEST_MAIN(HarnessTest)
#include "tst_harness.moc"
