// Sync passes against the fake shop server: when a pass is skipped, what the push does with the
// server's results and refusals, what a failed push leaves, what the pull stores, and shops kept
// apart.
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include <QFileInfo>

#include "core/json_read.h"
#include "core/spawn.h"
#include "repositories/customers_repository.h"
#include "repositories/items_repository.h"
#include "repositories/rentals_repository.h"
#include "repositories/repository_util.h"
#include "services/reply_silence.h"
#include "store/sync_fixture.h"
#include "support/test_env.h"

using namespace store_test;
using test_support::Reply;

Q_DECLARE_METATYPE(test_support::Reply)

namespace {

const QString kCustomers = QStringLiteral("customers");

QString lastPull(qint64 tenant) {
  const auto v = run(LocalDatabaseService::instance().getMeta(SyncManager::lastPullKey(tenant)));
  return v.value_or(QStringLiteral("<none>"));
}

// Collects what the passes tell of refused operations.
struct RefusalLog {
  QList<QList<SyncManager::RefusedOperation>> told;
  QMetaObject::Connection hook;
  RefusalLog() {
    hook = QObject::connect(&SyncManager::instance(), &SyncManager::operationsRefused,
                            [this](const QList<SyncManager::RefusedOperation>& r) { told.append(r); });
  }
  ~RefusalLog() { QObject::disconnect(hook); }
};

Json pullReply(const char* dataJson, const char* serverTime = "2030-01-01T00:00:00Z") {
  Json r = Json::object();
  r["data"] = Json::parse(dataJson);
  if (serverTime) r["server_time"] = serverTime;
  return r;
}

}  // namespace

class SyncTest : public QObject {
  Q_OBJECT

  SyncFixture f;

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    settle();
    f.stop();
  }
  void cleanup() { settle(); }

  void withoutATokenNothingIsAsked() {
    f.newCase();
    run(AuthService::clearSession());
    connectivity().setOnline(false);
    QCOMPARE(run(SyncManager::instance().syncNow()), false);
    QCOMPARE(syncLog(), QStringList{QStringLiteral("[SYNC] SKIP: no auth token (token is null or empty)")});
    QVERIFY(f.server.requests().isEmpty());
    QVERIFY(!SyncManager::instance().isSyncing());
  }

  void offlineSkipsAndAReconnectionStartsAPass() {
    const auto account = f.newCase();
    connectivity().setOnline(false);
    QCOMPARE(run(SyncManager::instance().syncNow()), false);
    QCOMPARE(syncLog(), (QStringList{QStringLiteral("[SYNC] Token OK (len=%1)").arg(account.token.size()),
                                     QStringLiteral("[SYNC] SKIP: offline")}));
    QVERIFY(!SyncManager::instance().isOnline());
    QVERIFY(f.server.requests().isEmpty());

    // Back online: a pass starts by itself.
    connectivity().setOnline(true);
    QVERIFY(SyncManager::instance().isOnline());
    QVERIFY(f.server.waitForRequests(1));
    settle();
    QCOMPARE(f.requestsTo("/sync/pull").size(), 1);
    QVERIFY(syncLog().last().startsWith(QStringLiteral("[SYNC] OK at ")));
  }

  void aSecondCallDuringAPassAnswersFalseAtOnce() {
    f.newCase();
    Reply slow = Reply::json(200, pullReply("{}"));
    slow.delayMs = 400;
    f.server.enqueue(slow);
    auto first = SyncManager::instance().syncNow();
    QVERIFY(SyncManager::instance().isSyncing());
    auto second = SyncManager::instance().syncNow();
    QVERIFY(second.isReady());
    QCOMPARE(run(std::move(second)), false);
    QVERIFY(syncLog().contains(QStringLiteral("[SYNC] skip: already syncing")));
    QCOMPARE(run(std::move(first)), true);
    QCOMPARE(f.requestsTo("/sync/pull").size(), 1);
  }

  void anEmptyQueueSendsNoPushAndTheFirstPullAsksForEverything() {
    const auto account = f.newCase();
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QVERIFY(f.requestsTo("/sync/push").isEmpty());
    const auto pulls = f.requestsTo("/sync/pull");
    QCOMPARE(pulls.size(), 1);
    QCOMPARE(pulls[0].query(), QByteArray("since=1970-01-01T00%3A00%3A00Z"));
    const QString serverTime = lastPull(account.tenantId);
    QVERIFY(serverTime != QStringLiteral("<none>"));

    // The next pull asks from the stored server time.
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(f.requestsTo("/sync/pull").last().query(),
             "since=" + QUrl::toPercentEncoding(serverTime));
  }

  // The push as the server answers it: each result settles one queued operation of its client
  // uuid, a refusal keeps its operation with the server's message, nameless or unknown answers are
  // ignored.
  void thePushSettlesAnsweredOperationsAndKeepsRefusedOnes() {
    const auto account = f.newCase();
    const qint64 t = account.tenantId;
    LocalDatabaseService& store = f.store();
    run(store.saveLocalRow(kCustomers, "U1", parse(R"({"name":"Ali"})"), "pending_create", std::nullopt, t));
    run(store.saveLocalRow("rentals", "U2", parse(R"({"id":5})"), "synced", 5, t));
    run(store.enqueue("U1", kCustomers, "create", parse(R"({"client_uuid":"U1","name":"Ali"})"), t));
    run(store.enqueue("U1", kCustomers, "update", parse(R"({"client_uuid":"U1","phone":"x"})"), t));
    run(store.enqueue("U2", "rentals", "delete", parse(R"({"client_uuid":"U2"})"), t));
    run(store.enqueue("U3", "items", "update", parse(R"({"name":"Saw","daily_rate":1500.0})"), t));
    run(store.enqueue("U4", kCustomers, "create", parse(R"({"name":""})"), t));

    f.server.enqueue(Reply::json(200, parse(R"({
      "results": [{"client_uuid":"U2","server_id":null,"status":"deleted"},
                  {"client_uuid":"U1","server_id":501,"status":"created"},
                  {"client_uuid":null,"server_id":9,"status":"created"},
                  {"client_uuid":"U-unknown","server_id":1,"status":"created"}],
      "errors": [{"client_uuid":"U1","message":"The phone is invalid."},
                 {"client_uuid":null,"message":"Each operation must be an object."},
                 {"client_uuid":"U4","message":{"name":["The name field is required."]}}]})")));
    QCOMPARE(run(SyncManager::instance().syncNow()), true);

    // One push with the operations in queue order and their payloads unchanged.
    const auto pushes = f.requestsTo("/sync/push");
    QCOMPARE(pushes.size(), 1);
    QCOMPARE(pushes[0].body,
             QByteArray(R"({"operations":[)"
                        R"({"entity":"customers","operation":"create","client_uuid":"U1","data":{"client_uuid":"U1","name":"Ali"}},)"
                        R"({"entity":"customers","operation":"update","client_uuid":"U1","data":{"client_uuid":"U1","phone":"x"}},)"
                        R"({"entity":"rentals","operation":"delete","client_uuid":"U2","data":{"client_uuid":"U2"}},)"
                        R"({"entity":"items","operation":"update","client_uuid":"U3","data":{"name":"Saw","daily_rate":1500.0}},)"
                        R"({"entity":"customers","operation":"create","client_uuid":"U4","data":{"name":""}}]})"));

    const Json queue = run(store.getPendingQueue(t));
    QCOMPARE(queue.size(), size_t(3));
    COMPARE_JSON(queue[0]["client_uuid"], Json("U1"));
    COMPARE_JSON(queue[0]["operation"], Json("update"));
    COMPARE_JSON(queue[0]["last_error"], Json("The phone is invalid."));
    COMPARE_JSON(queue[0]["retry_count"], Json(1));
    COMPARE_JSON(queue[1]["client_uuid"], Json("U3"));
    QVERIFY(queue[1]["last_error"].is_null());
    COMPARE_JSON(queue[2]["client_uuid"], Json("U4"));
    COMPARE_JSON(queue[2]["last_error"], Json("{name: [The name field is required.]}"));

    // The created customer learnt its server id, and stays pending while its edit is queued.
    const Json customer = run(store.getByClientUuid(kCustomers, "U1", t));
    COMPARE_JSON(customer["_server_id"], Json(501));
    COMPARE_JSON(customer["_sync_status"], Json("pending_create"));
    QVERIFY(run(store.getByClientUuid("rentals", "U2", t)).is_null());
    QCOMPARE(f.requestsTo("/sync/pull").size(), 1);
  }

  void aFailedPushKeepsEveryOperationWithTheFailure_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << Reply::json(500, QByteArray(R"({"message":"Server Error"})"))
                             << QStringLiteral(R"(Exception: Sync push failed: {"message":"Server Error"})");
    QTest::newRow("results not a list") << Reply::json(200, QByteArray(R"({"results":{"a":1}})"))
                                        << QStringLiteral("The sync reply's results is not a list");
    QTest::newRow("status not a string")
        << Reply::json(200, QByteArray(R"({"results":[{"client_uuid":"A","server_id":7,"status":5}]})"))
        << QStringLiteral("The sync reply's status is not a string");
    QTest::newRow("not JSON") << Reply::raw(200, "application/json", "<html>") << QString();
  }
  void aFailedPushKeepsEveryOperationWithTheFailure() {
    QFETCH(Reply, reply);
    QFETCH(QString, error);
    const auto account = f.newCase();
    const qint64 t = account.tenantId;
    run(f.store().saveLocalRow(kCustomers, "A", parse(R"({"name":"A"})"), "pending_create", std::nullopt, t));
    run(f.store().enqueue("A", kCustomers, "create", parse(R"({"name":"A"})"), t));
    run(f.store().enqueue("B", kCustomers, "create", parse(R"({"name":"B"})"), t));
    f.server.enqueue(reply);

    QCOMPARE(run(SyncManager::instance().syncNow()), false);
    const Json queue = run(f.store().getPendingQueue(t));
    QCOMPARE(queue.size(), size_t(2));
    const QString stored = QString::fromStdString(queue[0]["last_error"].get<std::string>());
    if (!error.isEmpty()) QCOMPARE(stored, error);
    QVERIFY(!stored.isEmpty());
    COMPARE_JSON(queue[1]["last_error"], queue[0]["last_error"]);
    COMPARE_JSON(queue[1]["retry_count"], Json(1));
    COMPARE_JSON(run(f.store().getByClientUuid(kCustomers, "A", t))["_sync_status"], Json("pending_create"));
    // The pull does not run; the log names the failure.
    QVERIFY(f.requestsTo("/sync/pull").isEmpty());
    QCOMPARE(syncLog().size(), 3);
    QCOMPARE(syncLog()[1], QStringLiteral("[SYNC] ERROR: ") + stored);
    QVERIFY(syncLog()[2].startsWith(QStringLiteral("[SYNC] STACK: ")));
    QVERIFY(!SyncManager::instance().isSyncing());
  }

  // A result's server id is read as every record id is: "7" is the record 7; a value that names
  // no record (0, 2.5, "x") gives none, and the record keeps the id it has (none here).
  void aResultsServerIdIsReadAsARecordId_data() {
    QTest::addColumn<QByteArray>("serverId");
    QTest::addColumn<qint64>("learned");  // 0: none
    QTest::newRow("integer") << QByteArray("7") << qint64(7);
    QTest::newRow("text of digits") << QByteArray(R"("7")") << qint64(7);
    QTest::newRow("0") << QByteArray("0") << qint64(0);
    QTest::newRow("a fraction") << QByteArray("2.5") << qint64(0);
    QTest::newRow("a word") << QByteArray(R"("x")") << qint64(0);
  }
  void aResultsServerIdIsReadAsARecordId() {
    QFETCH(QByteArray, serverId);
    QFETCH(qint64, learned);
    const auto account = f.newCase();
    const qint64 t = account.tenantId;
    run(f.store().saveLocalRow(kCustomers, "A", parse(R"({"name":"A"})"), "pending_create", std::nullopt, t));
    run(f.store().enqueue("A", kCustomers, "create", parse(R"({"name":"A"})"), t));
    f.server.enqueue(Reply::json(200, R"({"results":[{"client_uuid":"A","status":"created","server_id":)" + serverId + "}]}"));
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QVERIFY(run(f.store().getPendingQueue(t)).empty());
    const Json copy = run(f.store().getByClientUuid(kCustomers, "A", t));
    COMPARE_JSON(copy["_sync_status"], Json("synced"));
    COMPARE_JSON(json_read::member(copy, "_server_id"), learned ? Json(learned) : Json());
  }

  // End to end: a customer created here reaches the shop once, and the pull that follows finds
  // the same row rather than making a second one.
  void aCustomerCreatedHereReachesTheShopOnce() {
    const auto account = f.newCase();
    const Json created = run(CustomersRepository::create("Bilal", "0300-1111111", "", "3520212345671",
                                                         std::nullopt, "Lahore"));
    settle();
    const QString uuid = QString::fromStdString(created["_client_uuid"].get<std::string>());
    const Json server = f.shop.records(account.tenantId, "customers");
    QCOMPARE(server.size(), size_t(1));
    COMPARE_JSON(server[0]["name"], Json("Bilal"));
    COMPARE_JSON(server[0]["client_uuid"], Json(uuid.toStdString()));
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());
    const Json local = run(f.store().getByClientUuid(kCustomers, uuid, account.tenantId));
    COMPARE_JSON(local["_server_id"], server[0]["id"]);
    COMPARE_JSON(local["_sync_status"], Json("synced"));
    // The pull brought the shop's copy into the same row.
    COMPARE_JSON(local["created_at"], server[0]["created_at"]);
    FileView v(f.store().filePath());
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers").toInt(), 1);
    QCOMPARE(f.shop.appliedSyncOperations(account.tenantId), 1);
  }

  void thePullStoresWhatTheServerSent() {
    const auto account = f.newCase();
    const qint64 t = account.tenantId;
    run(f.store().setMeta(SyncManager::lastPullKey(t), "2020-01-01T00:00:00Z"));
    run(f.store().replaceAll("items", parse(R"([{"id":1,"client_uuid":"i1","name":"Kept"}])"), t));

    // No server time: the records are stored, the last-pull time stays.
    f.server.enqueue(Reply::json(200, pullReply(R"({"items":[],"customers":[{"id":3,"client_uuid":"c3","name":"C"}],
                                                   "rentals":null,"unknown":[{"id":1}]})",
                                                nullptr)));
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(f.requestsTo("/sync/pull").last().query(), QByteArray("since=2020-01-01T00%3A00%3A00Z"));
    QCOMPARE(lastPull(t), QStringLiteral("2020-01-01T00:00:00Z"));
    COMPARE_JSON(run(f.store().getByServerId("items", 1, t))["name"], Json("Kept"));
    COMPARE_JSON(run(f.store().getByServerId(kCustomers, 3, t))["name"], Json("C"));
    FileView v(f.store().filePath());
    QCOMPARE(v.scalar("SELECT tenant_id FROM customers WHERE server_id = 3").toLongLong(), t);

    f.server.enqueue(Reply::json(200, pullReply(R"({"partners":[{"id":8,"name":"P"}]})", "2031-05-05T10:00:00+05:00")));
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(lastPull(t), QStringLiteral("2031-05-05T10:00:00+05:00"));
    COMPARE_JSON(run(f.store().getByServerId("partners", 8, t))["name"], Json("P"));
  }

  void aMalformedPullStoresNothing_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("data not an object") << QByteArray(R"({"data":[],"server_time":"x"})");
    QTest::newRow("entity not a list") << QByteArray(R"({"data":{"customers":[{"id":1}],"items":{}},"server_time":"x"})");
    QTest::newRow("record not an object") << QByteArray(R"({"data":{"customers":[{"id":1}],"payments":[1]},"server_time":"x"})");
    QTest::newRow("server time not a string") << QByteArray(R"({"data":{"customers":[{"id":1}]},"server_time":5})");
    QTest::newRow("not an object") << QByteArray(R"([])");
    QTest::newRow("nested 60,000 lists deep")
        << QByteArray(R"({"data":{"customers":[{"id":1}],"items":)" + QByteArray(60000, '[') +
                      QByteArray(60000, ']') + R"(},"server_time":"x"})");
  }
  void aMalformedPullStoresNothing() {
    QFETCH(QByteArray, body);
    const auto account = f.newCase();
    f.server.enqueue(Reply::json(200, body));
    QCOMPARE(run(SyncManager::instance().syncNow()), false);
    QVERIFY(syncLog().size() >= 2 && syncLog()[syncLog().size() - 2].startsWith(QStringLiteral("[SYNC] ERROR: ")));
    QVERIFY(run(f.store().getByServerId(kCustomers, 1, account.tenantId)).is_null());
    QCOMPARE(lastPull(account.tenantId), QStringLiteral("<none>"));
  }

  // A pass belongs to the session that started it: it sends that session's token, and when
  // another shop signs in while it waits, nothing of the answer is stored (no customer of the
  // new shop under the old one, no last-pull time, the old shop's operation still queued).
  void aShopSwitchDuringAPassStoresNothing_data() {
    QTest::addColumn<bool>("duringPush");
    QTest::newRow("during the push") << true;
    QTest::newRow("during the pull") << false;
  }
  void aShopSwitchDuringAPassStoresNothing() {
    QFETCH(bool, duringPush);
    const auto first = f.newCase();
    const auto second = f.shop.addShop(QStringLiteral("Switched To"), QStringLiteral("O"),
                                       QStringLiteral("switch%1@shop.test").arg(duringPush), QStringLiteral("secret123"));
    if (duringPush) {
      run(f.store().saveLocalRow(kCustomers, "A-1", parse(R"({"name":"Of First"})"), "pending_create", std::nullopt,
                                 first.tenantId));
      run(f.store().enqueue("A-1", kCustomers, "create", parse(R"({"client_uuid":"A-1","name":"Of First"})"),
                            first.tenantId));
      Reply push = Reply::json(200, parse(R"({"results":[{"client_uuid":"A-1","server_id":77,"status":"created"}]})"));
      push.delayMs = 500;
      f.server.enqueue(push);
    }
    Reply pull = Reply::json(200, pullReply(R"({"customers":[{"id":5,"client_uuid":"B-1","name":"Of Second"}]})",
                                            "2031-01-01T00:00:00Z"));
    pull.delayMs = 500;
    f.server.enqueue(pull);

    auto pass = SyncManager::instance().syncNow();
    QVERIFY(f.server.waitForRequests(1));
    f.signIn(second);
    QCOMPARE(run(std::move(pass)), false);
    QVERIFY(syncLog().join(u'\n').contains(QStringLiteral("The session changed during the sync pass")));

    // Sent with the first shop's token only.
    for (const auto& r : f.server.requests()) {
      QCOMPARE(r.header("Authorization"), QByteArray("Bearer ") + first.token.toUtf8());
    }
    FileView v(f.store().filePath());
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers WHERE client_uuid = 'B-1'").toInt(), 0);
    QCOMPARE(lastPull(first.tenantId), QStringLiteral("<none>"));
    QCOMPARE(lastPull(second.tenantId), QStringLiteral("<none>"));
    if (duringPush) {
      QCOMPARE(run(f.store().getPendingQueue(first.tenantId)).size(), size_t(1));
      const Json local = run(f.store().getByClientUuid(kCustomers, "A-1", first.tenantId));
      COMPARE_JSON(local["_sync_status"], Json("pending_create"));
      QVERIFY(!local.contains("_server_id"));
    }
  }

  // Sign-out stops a pass that waits for the server: the pass ends at once and stores nothing.
  void signOutStopsTheRunningPass() {
    const auto account = f.newCase();
    Reply pull = Reply::json(200, pullReply(R"({"customers":[{"id":6,"name":"Late"}]})"));
    pull.delayMs = test_support::neverMs();
    f.server.enqueue(pull);
    auto pass = SyncManager::instance().syncNow();
    QVERIFY(f.server.waitForRequests(1));
    QElapsedTimer clock;
    clock.start();
    run(SyncManager::instance().stopPass());
    QVERIFY(!SyncManager::instance().isSyncing());
    QVERIFY(clock.elapsed() < test_support::ceilingMs());
    QCOMPARE(run(std::move(pass)), false);
    QVERIFY(run(f.store().getByServerId(kCustomers, 6, account.tenantId)).is_null());
    QCOMPARE(lastPull(account.tenantId), QStringLiteral("<none>"));
  }

  // A server that accepts and never answers: the pass ends with "The server did not answer" and
  // the next pass runs.
  void aSilentServerEndsThePass() {
    f.newCase();
    Reply silent = Reply::json(200, pullReply("{}"));
    silent.delayMs = test_support::neverMs();
    f.server.enqueue(silent);
    {
      const test_support::ShortSilence shortSilence(f.server, std::chrono::milliseconds(300));
      QCOMPARE(run(SyncManager::instance().syncNow()), false);
    }
    QVERIFY(syncLog().join(u'\n').contains(QStringLiteral("[SYNC] ERROR: Exception: The server did not answer")));
    QVERIFY(!SyncManager::instance().isSyncing());
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
  }

  // A failed pass always says why, in its notice and in its log: a refusal with nothing in its
  // body (a redirect, a bare error) names the status the server answered.
  void aFailedPassSaysWhy_data() {
    QTest::addColumn<bool>("queued");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("problem");
    Reply moved = Reply::raw(302, "text/html", "");
    moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("https://elsewhere.test/login")));
    QTest::newRow("pull redirected") << false << moved << QStringLiteral("Sync pull failed: HTTP 302");
    QTest::newRow("push refused with nothing")
        << true << Reply::raw(500, "text/plain", "") << QStringLiteral("Sync push failed: HTTP 500");
    QTest::newRow("pull refused with a reason")
        << false << Reply::json(503, QByteArray(R"({"message":"Down for maintenance"})"))
        << QStringLiteral("Sync pull failed: Down for maintenance");
  }
  void aFailedPassSaysWhy() {
    QFETCH(bool, queued);
    QFETCH(Reply, reply);
    QFETCH(QString, problem);
    const auto account = f.newCase();
    if (queued) run(f.store().enqueue("A", kCustomers, "create", parse(R"({"name":"A"})"), account.tenantId));
    f.server.enqueue(reply);
    QCOMPARE(run(SyncManager::instance().syncNow()), false);
    QCOMPARE(SyncManager::instance().lastProblem(), problem);
    const QStringList log = syncLog();
    QVERIFY2(std::any_of(log.begin(), log.end(),
                         [](const QString& line) { return line.startsWith(QStringLiteral("[SYNC] ERROR: Exception: Sync ")); }),
             qPrintable(log.join(u'\n')));
    if (reply.body.isEmpty()) QVERIFY(log.contains(QStringLiteral("[SYNC] ERROR: Exception: ") + problem));
  }

  // A server that drips its reply a byte at a time (every 30 s in life, every 40 ms here, with the
  // pace scaled down to match) holds no pass for ever: the pass ends within the pace's allowance,
  // counted from when the server has the request, long before the reply would be complete, and
  // says why. A customer created meanwhile is
  // not left behind the pass that was running: the next pass starts by itself and, the server
  // answering properly again, pushes it once.
  void aDrippingServerEndsThePassAndTheNextOnePushes() {
    const auto account = f.newCase();
    const auto pace = reply_silence::pace();
    constexpr int kAllowanceMs = 400;
    reply_silence::setPace({std::chrono::milliseconds(kAllowanceMs), 8192});
    Reply drip = Reply::json(200, pullReply("{}"));
    drip.dripMs = 40;
    drip.body += QByteArray(test_support::neverMs() / drip.dripMs, ' ');  // dripping for longer than any wait
    f.server.enqueue(drip);
    QElapsedTimer sinceRequest;
    const auto hook = connect(&f.server, &test_support::FakeShopServer::requestReceived, this,
                              [&sinceRequest] { sinceRequest.start(); });
    auto pass = SyncManager::instance().syncNow();
    QVERIFY(f.server.waitForRequests(1));
    QCOMPARE(f.server.requests().first().path(), QByteArray("/api/sync/pull"));
    // Created while the dripping pull holds the pass: this pass read the queue before it.
    const Json created = run(CustomersRepository::create("Bilal", "0300-1111111", "", "3520212345671",
                                                         std::nullopt, "Lahore"));
    QCOMPARE(run(std::move(pass)), false);
    const qint64 took = sinceRequest.elapsed();
    disconnect(hook);
    reply_silence::setPace(pace);
    QVERIFY2(took < test_support::ceilingMs(), qPrintable(QString::number(took)));
    QVERIFY(syncLog().join(u'\n').contains(QStringLiteral("[SYNC] ERROR: Exception: The server answered too slowly")));
    QCOMPARE(SyncManager::instance().lastProblem(), QStringLiteral("The server answered too slowly"));

    // The next pass follows by itself and pushes the customer once.
    QVERIFY(QTest::qWaitFor([&] { return !f.requestsTo("/sync/push").isEmpty(); }, test_support::ceilingMs()));
    settle();
    QVERIFY(SyncManager::instance().lastProblem().isEmpty());
    const Json server = f.shop.records(account.tenantId, "customers");
    QCOMPARE(server.size(), size_t(1));
    COMPARE_JSON(server[0]["client_uuid"], created["_client_uuid"]);
    QCOMPARE(f.shop.appliedSyncOperations(account.tenantId), 1);
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());
    FileView v(f.store().filePath());
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers WHERE tenant_id = ?", {account.tenantId}).toInt(), 1);
    QTRY_COMPARE(f.server.openConnections(), 0);
  }

  // A pulled record never moves another shop's row, even under the same client uuid, and an id
  // sent as numeric text is that record on every pull.
  void pulledRecordsStayInTheirShop() {
    const auto account = f.newCase();
    const qint64 other = account.tenantId + 1000;
    run(f.store().replaceAll(kCustomers, parse(R"([{"id":9,"client_uuid":"shared","name":"Other shop\u0027s"}])"), other));
    f.server.enqueue(Reply::json(200, pullReply(R"({"customers":[{"id":"9","client_uuid":"shared","name":"Ours"},
                                                                 {"id":"12","name":"Text id"}]})")));
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    f.server.enqueue(Reply::json(200, pullReply(R"({"customers":[{"id":"12","name":"Text id again"}]})")));
    QCOMPARE(run(SyncManager::instance().syncNow()), true);

    COMPARE_JSON(run(f.store().getByClientUuid(kCustomers, "shared", other))["name"], Json("Other shop's"));
    COMPARE_JSON(run(f.store().getByClientUuid(kCustomers, "shared", account.tenantId))["name"], Json("Ours"));
    COMPARE_JSON(run(f.store().getByServerId(kCustomers, 12, account.tenantId))["name"], Json("Text id again"));
    FileView v(f.store().filePath());
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers WHERE tenant_id = ?", {account.tenantId}).toInt(), 2);
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers WHERE tenant_id = ?", {other}).toInt(), 1);
  }

  // A pulled record whose id is not a whole number, or that has neither id nor client uuid, has
  // no row to match: it is refused and reported in the pass (without the customer's details),
  // never stored, however often it comes; the other records of the pull are stored.
  void pulledRecordsWithoutAUsableIdAreRefused_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("refusal");  // empty: stored
    QTest::newRow("id 1.0") << QByteArray(R"({"id":1.0,"name":"Ali Secret"})") << "id 1.0 is not a whole number";
    QTest::newRow("id \"1.0\"") << QByteArray(R"({"id":"1.0","name":"Ali Secret"})")
                                << "id \"1.0\" is not a whole number";
    QTest::newRow("20 digits") << QByteArray(R"({"id":99999999999999999999,"name":"Ali Secret"})")
                               << "id 100000000000000000000.0 is too large";
    QTest::newRow("2^64-1") << QByteArray(R"({"id":18446744073709551615,"name":"Ali Secret"})")
                            << "id 18446744073709551615 is too large";
    QTest::newRow("id -5") << QByteArray(R"({"id":-5,"name":"Ali Secret"})") << "id -5 is not above 0";
    QTest::newRow("id 0 with a client uuid") << QByteArray(R"({"id":0,"client_uuid":"u-0","name":"Ali Secret"})")
                                             << "id 0 is not above 0";
    QTest::newRow("id \"-5\"") << QByteArray(R"({"id":"-5","name":"Ali Secret"})") << "id \"-5\" is not above 0";
    QTest::newRow("id \" 7\"") << QByteArray(R"({"id":" 7","name":"Ali Secret"})") << "id \" 7\" is not a number";
    QTest::newRow("no id, no client uuid") << QByteArray(R"({"name":"Ali Secret"})") << "no id and no client_uuid";
    QTest::newRow("null id, empty client uuid") << QByteArray(R"({"id":null,"client_uuid":"","name":"Ali Secret"})")
                                                << "no id and no client_uuid";
    QTest::newRow("numeric text id") << QByteArray(R"({"id":"1","name":"Ali Secret"})") << "";
    QTest::newRow("client uuid alone") << QByteArray(R"({"client_uuid":"u-1","name":"Ali Secret"})") << "";
  }
  void pulledRecordsWithoutAUsableIdAreRefused() {
    QFETCH(QByteArray, record);
    QFETCH(QString, refusal);
    const auto account = f.newCase();
    const QByteArray customers = "[" + record + R"(,{"id":50,"client_uuid":"good","name":"Good"}])";
    for (int pass = 0; pass < 2; ++pass) {
      Json reply = Json::object();
      reply["data"] = Json{{"customers", Json::parse(customers.constData())}};
      reply["server_time"] = "2030-01-01T00:00:00Z";
      f.server.enqueue(Reply::json(200, reply));
      QCOMPARE(run(SyncManager::instance().syncNow()), true);
    }
    // Straight into the store, too, nothing of it is kept.
    run(f.store().replaceAll(kCustomers, Json::parse(("[" + record + "]").constData()), account.tenantId));

    FileView v(f.store().filePath());
    const int expected = refusal.isEmpty() ? 2 : 1;
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers WHERE tenant_id = ?", {account.tenantId}).toInt(), expected);
    COMPARE_JSON(run(f.store().getByServerId(kCustomers, 50, account.tenantId))["name"], Json("Good"));
    QStringList refused;
    for (const QString& line : syncLog()) {
      if (line.startsWith(QStringLiteral("[SYNC] REFUSED"))) refused << line;
    }
    if (refusal.isEmpty()) {
      QVERIFY(refused.isEmpty());
    } else {
      QCOMPARE(refused.size(), 2);  // once per pass
      QCOMPARE(refused.first(), QStringLiteral("[SYNC] REFUSED 1 pulled customers record(s), not stored: ") + refusal);
    }
    QVERIFY(!syncLog().join(u'\n').contains(QStringLiteral("Ali Secret")));
  }

  // What one shop queued is never pushed under another shop's session, and each shop pulls from
  // its own last-pull time.
  void shopsAreKeptApart() {
    const auto first = f.newCase(QStringLiteral("First"));
    connectivity().setOnline(false);
    run(CustomersRepository::create("Only First", "", "", "", std::nullopt, ""));
    settle();
    const auto second = f.shop.addShop(QStringLiteral("Second"), QStringLiteral("O"), QStringLiteral("second@shop.test"),
                                       QStringLiteral("secret123"));
    f.signIn(second);
    f.server.clearRequests();
    connectivity().setOnline(true);  // starts a pass under the second shop
    settle();
    QVERIFY(syncLog().last().startsWith(QStringLiteral("[SYNC] OK at ")));
    QVERIFY(f.requestsTo("/sync/push").isEmpty());
    QCOMPARE(f.requestsTo("/sync/pull")[0].query(), QByteArray("since=1970-01-01T00%3A00%3A00Z"));
    QVERIFY(f.shop.records(second.tenantId, "customers").empty());
    QCOMPARE(run(f.store().getPendingQueue(first.tenantId)).size(), size_t(1));

    QCOMPARE(lastPull(first.tenantId), QStringLiteral("<none>"));

    // Back in the first shop: its operation goes out, and its first pull still asks for everything.
    f.signIn(first);
    f.server.clearRequests();
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(f.requestsTo("/sync/push").size(), 1);
    QCOMPARE(f.requestsTo("/sync/pull")[0].query(), QByteArray("since=1970-01-01T00%3A00%3A00Z"));
    QCOMPARE(f.shop.records(first.tenantId, "customers").size(), size_t(1));
    QVERIFY(f.shop.records(second.tenantId, "customers").empty());
    FileView v(f.store().filePath());
    QCOMPARE(v.column("SELECT DISTINCT tenant_id FROM customers"), QStringList{QString::number(first.tenantId)});
  }

  // --- Operations the server refuses ----------------------------------------------------------

  // An item edit, a customer edit and a rental return that the server refuses: the pass that saw
  // it tells of it (the record and the server's message), it is never pushed again by itself,
  // and it is listed.
  void aRefusedOperationIsToldKeptBackAndListed_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("item edit") << "item";
    QTest::newRow("customer edit") << "customer";
    QTest::newRow("rental return") << "rental";
  }
  void aRefusedOperationIsToldKeptBackAndListed() {
    QFETCH(QString, what);
    const auto account = f.newCase();
    const qint64 t = account.tenantId;
    RefusalLog log;
    QString expected;
    if (what == "item") {
      const long long id = saw(t);
      run(ItemsRepository::updateFromForm(id, "Saw", -100, 2, 0, "", "available"));
      expected = QStringLiteral("The server refused the changes to item \"Saw\": The daily rate must be at least 0.");
    } else if (what == "customer") {
      run(CustomersRepository::updateFromForm(9999, "Bilal", "", "", "", std::nullopt, ""));
      expected = QStringLiteral("The server refused the changes to customer \"Bilal\": Customer not found.");
    } else {
      const long long item = saw(t);
      Json body = Json::object();
      body["items"] = Json::array({Json{{"item_id", item}, {"quantity", 1}}});
      body["billing_name"] = "Walk-in";
      const Json rental = f.shop.createRental(t, body);
      QCOMPARE(run(SyncManager::instance().syncNow()), true);
      // Returned meanwhile at another desk.
      const QString when = f.shop.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
      f.shop.returnRental(t, rental["id"].get<long long>(), Json{{"return_datetime", when.toStdString()}});
      run(RentalsRepository::returnFromDialog(qstr(rental["client_uuid"].get<std::string>()), when, 0, 0.0, "cash",
                                              rental["id"].get<long long>()));
      expected = QStringLiteral("The server refused the return of rental %1: This rental has already been returned.")
                     .arg(qstr(rental["rental_number"].get<std::string>()));
    }
    settle();
    QCOMPARE(log.told.size(), 1);
    QCOMPARE(log.told[0].size(), 1);
    QCOMPARE(log.told[0][0].text(), expected);
    QCOMPARE(f.requestsTo("/sync/push").size(), 1);

    // Kept back: later passes push nothing and tell nothing more.
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(f.requestsTo("/sync/push").size(), 1);
    QCOMPARE(log.told.size(), 1);
    const auto listed = run(SyncManager::instance().refusedOperations());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].text(), expected);
    QCOMPARE(SyncManager::instance().refusedCount(), 1);
    const Json queue = run(f.store().getPendingQueue(t));
    COMPARE_JSON(queue[0]["retry_count"], Json(1));
  }

  // Retry sends the operation once; the server's answer decides: refused again (kept back with
  // the new message) or applied (gone).
  void retrySendsTheOperationOnce() {
    const auto account = f.newCase();
    const long long id = saw(account.tenantId);
    run(ItemsRepository::updateFromForm(id, "Saw", -100, 2, 0, "", "available"));
    settle();
    const auto refused = run(SyncManager::instance().refusedOperations());
    QCOMPARE(refused.size(), 1);
    const qint64 entry = refused[0].id;
    RefusalLog log;

    QCOMPARE(run(SyncManager::instance().retryRefused(entry)), SyncManager::RetryOutcome::RefusedAgain);
    QCOMPARE(f.requestsTo("/sync/push").size(), 2);
    QCOMPARE(log.told.size(), 1);
    QCOMPARE(SyncManager::instance().refusedCount(), 1);

    // The server has changed its mind.
    const QString uuid = refused[0].clientUuid;
    f.server.enqueue(Reply::json(200, Json{{"results", Json::array({Json{{"client_uuid", uuid.toStdString()},
                                                                         {"server_id", id},
                                                                         {"status", "updated"}}})}}));
    QCOMPARE(run(SyncManager::instance().retryRefused(entry)), SyncManager::RetryOutcome::Accepted);
    QCOMPARE(f.requestsTo("/sync/push").size(), 3);
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());
    QCOMPARE(SyncManager::instance().refusedCount(), 0);
    QCOMPARE(run(SyncManager::instance().retryRefused(entry)), SyncManager::RetryOutcome::Gone);
    QCOMPARE(f.requestsTo("/sync/push").size(), 3);
  }

  // Discard drops the operation and reads the record again from the server: the local copy is
  // the server's again. A creation the server never stored leaves nothing behind.
  void discardDropsTheOperationAndReadsTheRecordAgain() {
    const auto account = f.newCase();
    const qint64 t = account.tenantId;
    const long long id = saw(t);
    run(ItemsRepository::updateFromForm(id, "Saw", -100, 2, 0, "", "available"));
    settle();
    const auto refused = run(SyncManager::instance().refusedOperations());
    QCOMPARE(refused.size(), 1);
    COMPARE_JSON(run(f.store().getByServerId("items", id, t))["daily_rate"], Json(-100.0));
    QCOMPARE(run(SyncManager::instance().discardRefused(refused[0].id)), QString());
    QVERIFY(run(f.store().getPendingQueue(t)).empty());
    QCOMPARE(SyncManager::instance().refusedCount(), 0);
    QVERIFY(!f.requestsTo("/items").isEmpty());
    const Json local = run(f.store().getByServerId("items", id, t));
    QCOMPARE(json_read::readAmount(local, "daily_rate"), 500.0);
    COMPARE_JSON(local["_sync_status"], Json("synced"));
    // The server's record whole, as it sent it, under the local keys.
    COMPARE_JSON(repository_util::withoutLocalKeys(local), f.shop.record(t, "items", id));
    QCOMPARE(f.requestsTo("/sync/push").size(), 1);

    // A new customer the server refused.
    f.server.setHandler([this](const test_support::RecordedRequest& r) -> std::optional<Reply> {
      if (r.method != "POST" || r.path() != "/api/sync/push") return f.shop.handle(r);
      Json errors = Json::array();
      const Json body = r.json();
      for (const Json& op : body["operations"]) {
        errors.push_back(Json{{"client_uuid", op["client_uuid"]}, {"message", "The CNIC has already been taken."}});
      }
      return Reply::json(200, Json{{"results", Json::array()}, {"errors", errors}});
    });
    const Json created = run(CustomersRepository::create("Dup", "", "", "", std::nullopt, ""));
    const QString uuid = qstr(created["_client_uuid"].get<std::string>());
    settle();
    const auto refusedCreate = run(SyncManager::instance().refusedOperations());
    QCOMPARE(refusedCreate.size(), 1);
    QCOMPARE(refusedCreate[0].text(),
             QStringLiteral("The server refused the new customer \"Dup\": The CNIC has already been taken."));
    QCOMPARE(run(SyncManager::instance().discardRefused(refusedCreate[0].id)), QString());
    QVERIFY(run(f.store().getByClientUuid(kCustomers, uuid, t)).is_null());
    QVERIFY(f.shop.records(t, "customers").empty());
  }

  // A later edit of the same record is an operation of its own: it goes out and is applied,
  // while the refused one stays listed with what was typed. Two edits queued together go in
  // pushes of their own, so the server's answers cannot be swapped.
  void aLaterEditIsNeverMergedIntoARefusedOne_data() {
    QTest::addColumn<bool>("offline");
    QTest::newRow("edited again after the refusal") << false;
    QTest::newRow("both edits queued offline") << true;
  }
  void aLaterEditIsNeverMergedIntoARefusedOne() {
    QFETCH(bool, offline);
    const auto account = f.newCase();
    const qint64 t = account.tenantId;
    const long long id = saw(t);
    if (offline) connectivity().setOnline(false);
    run(ItemsRepository::updateFromForm(id, "Saw", -100, 2, 0, "", "available"));
    settle();
    run(ItemsRepository::updateFromForm(id, "Saw", 60, 2, 0, "", "available"));
    settle();
    if (offline) {
      connectivity().setOnline(true);
      settle();
      QCOMPARE(f.requestsTo("/sync/push").size(), 2);  // one operation of the item per push
    }
    QCOMPARE(json_read::readAmount(f.shop.record(t, "items", id), "daily_rate"), 60.0);
    const Json queue = run(f.store().getPendingQueue(t));
    QCOMPARE(queue.size(), size_t(1));
    QVERIFY(queue[0]["refused"].get<bool>());
    COMPARE_JSON(queue[0]["payload"]["daily_rate"], Json(-100.0));
    COMPARE_JSON(queue[0]["last_error"], Json("The daily rate must be at least 0."));
    QCOMPARE(SyncManager::instance().refusedCount(), 1);
  }

  // A push that fails as a whole (a server error, no connection, silence) refuses nothing: its
  // operations go out again with the next pass.
  void aTransientFailureIsTriedAgain() {
    const auto account = f.newCase();
    const long long id = saw(account.tenantId);
    RefusalLog log;
    f.server.enqueue(Reply::json(503, QByteArray(R"({"message":"Service Unavailable"})")));
    run(ItemsRepository::updateFromForm(id, "Saw", 70, 2, 0, "", "available"));
    settle();
    Json queue = run(f.store().getPendingQueue(account.tenantId));
    QCOMPARE(queue.size(), size_t(1));
    QVERIFY(!queue[0]["refused"].get<bool>());
    QCOMPARE(f.requestsTo("/sync/push").size(), 1);
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(f.requestsTo("/sync/push").size(), 2);
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());
    QCOMPARE(json_read::readAmount(f.shop.record(account.tenantId, "items", id), "daily_rate"), 70.0);
    QVERIFY(log.told.isEmpty());
  }

  // A store that cannot record what a push brings back (a full disk) makes the passes send nothing
  // until it can: a creation the server stored while the store failed is not sent again by the
  // passes that follow; once the store can be written, the next pass records the server's answer
  // first (the creation is then synced and not sent again) and goes on. A store that cannot be
  // written when a pass starts (so after a restart that lost the answer) sends nothing either, and
  // sends the creation once it can: at most twice in all, and the server, which knows the client
  // uuid, keeps one customer. Each refused pass says why, as a failed pass does.
  void aStoreThatCannotRecordSendsNothing_data() {
    QTest::addColumn<bool>("failsDuringThePush");
    QTest::addColumn<int>("sentWhileItFails");
    QTest::newRow("the disk fills while the server answers") << true << 1;
    QTest::newRow("the store cannot be written when the pass starts") << false << 0;
  }
  void aStoreThatCannotRecordSendsNothing() {
    QFETCH(bool, failsDuringThePush);
    QFETCH(int, sentWhileItFails);
    const auto account = f.newCase();
    const qint64 t = account.tenantId;
    connectivity().setOnline(false);
    const Json created = run(CustomersRepository::create("Bilal", "0300-1111111", "", "", std::nullopt, ""));
    settle();
    const std::string uuid = created["_client_uuid"].get<std::string>();
    const auto pushesOfIt = [&] {
      int n = 0;
      for (const auto& r : f.requestsTo("/sync/push")) n += r.body.contains(QByteArray::fromStdString(uuid)) ? 1 : 0;
      return n;
    };
    // The store turns read-only as the push reaches the server (before its answer comes back), or
    // before the pass.
    LocalDatabaseService& store = f.store();
    const auto readOnly = [&store](bool on) { return store.setLimitForTest(QStringLiteral("query_only"), on ? 1 : 0); };
    QMetaObject::Connection hook;
    if (failsDuringThePush) {
      hook = connect(&f.server, &test_support::FakeShopServer::requestReceived, this,
                     [&](const test_support::RecordedRequest& r) {
                       if (r.path() == "/api/sync/push") spawn(readOnly(true), QStringLiteral("test"));
                     });
    } else {
      run(readOnly(true));
    }
    connectivity().setOnline(true);  // a pass starts
    settle();
    for (int pass = 0; pass < 3; ++pass) {
      QCOMPARE(run(SyncManager::instance().syncNow()), false);
      QCOMPARE(SyncManager::instance().lastProblem(),
               QStringLiteral("The local store cannot be written: nothing is sent to the server until it can record "
                              "what the server answers"));
    }
    disconnect(hook);
    QCOMPARE(pushesOfIt(), sentWhileItFails);
    QCOMPARE(f.shop.records(t, "customers").size(), size_t(sentWhileItFails));
    QCOMPARE(run(f.store().getPendingQueue(t)).size(), size_t(1));
    QVERIFY(f.requestsTo("/sync/pull").isEmpty());

    run(readOnly(false));
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(pushesOfIt(), 1);
    QCOMPARE(f.shop.appliedSyncOperations(t), 1);
    const Json server = f.shop.records(t, "customers");
    QCOMPARE(server.size(), size_t(1));
    QVERIFY(run(f.store().getPendingQueue(t)).empty());
    const Json local = run(f.store().getByClientUuid(kCustomers, qstr(uuid), t));
    COMPARE_JSON(local["_server_id"], server[0]["id"]);
    COMPARE_JSON(local["_sync_status"], Json("synced"));
    QCOMPARE(f.requestsTo("/sync/pull").size(), 2);
  }

  // The refusal is kept in the store: after a restart the operation is still listed and still
  // kept back.
  void aRefusalOutlivesARestart() {
    const auto account = f.newCase();
    const long long id = saw(account.tenantId);
    run(ItemsRepository::updateFromForm(id, "Saw", -100, 2, 0, "", "available"));
    settle();
    const QString folder = QFileInfo(f.store().filePath()).absolutePath();
    freshStore(folder);
    run(SyncManager::instance().refreshRefusedCount());
    QCOMPARE(SyncManager::instance().refusedCount(), 1);
    const auto listed = run(SyncManager::instance().refusedOperations());
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].message, QStringLiteral("The daily rate must be at least 0."));
    QCOMPARE(listed[0].label, QStringLiteral("Saw"));
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    QCOMPARE(f.requestsTo("/sync/push").size(), 1);
  }

  void refusalTexts_data() {
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("item edit") << "items" << "update" << "Saw" << "The daily rate must be at least 0."
                               << "The server refused the changes to item \"Saw\": The daily rate must be at least 0.";
    QTest::newRow("new customer") << "customers" << "create" << "Bilal" << "The CNIC has already been taken."
                                  << "The server refused the new customer \"Bilal\": The CNIC has already been taken.";
    QTest::newRow("rental deletion, no message") << "rentals" << "delete" << "RNT-7" << ""
                                                 << "The server refused the deletion of rental RNT-7.";
    QTest::newRow("nameless item") << "items" << "update" << " " << "x" << "The server refused the changes to an item: x";
    QTest::newRow("nameless rental return") << "rentals" << "return" << "" << "Rental not found."
                                            << "The server refused the return of a rental: Rental not found.";
    QTest::newRow("a message over lines") << "customers" << "update" << "A\nB" << "one\n two"
                                          << "The server refused the changes to customer \"A B\": one two";
  }
  void refusalTexts() {
    QFETCH(QString, entity);
    QFETCH(QString, operation);
    QFETCH(QString, label);
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(SyncManager::refusalText(entity, operation, label, message), text);
  }

private:
  long long saw(long long tenant) {
    return f.shop.insert(tenant, "items", parse(R"({"name":"Saw","daily_rate":500,"purchase_price":0,
                                                    "quantity":2,"status":"available","description":""})"));
  }
};

int runSyncTests(int argc, char** argv) {
  SyncTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_sync.moc"
