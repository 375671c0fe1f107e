// A sync pass that pulls 100,000 records across the entities, as the program runs it: the reply's
// bytes come from a local HTTP server on a thread of its own, the pass decodes them, checks them
// and stores them in the local store (SyncManager::syncNow, awaited from the event loop): a new
// store, and a store that already holds every one of the records (the same pull again). Side by
// side: the bare work on the same bytes, parsing them with nlohmann's parser and, with plain
// SQLite in one transaction, inserting the records into the same tables, or updating the rows
// that hold them (one indexed update a record).
// Each is run three times and the median counts. Also reports the longest stall of the
// event-loop thread from the start of a pass to its very end (a 1 ms timer's longest gap).
// Prints the ratios and the stall at the end.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

#include <qcoro/qcorotask.h>

#include "core/app_config.h"
#include "core/json.h"
#include "core/json_write.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"
#include "services/auth_service.h"
#include "services/local_database_service.h"
#include "services/sync_manager.h"
#include "support/recording_reporter.h"

namespace {

constexpr int kRecords = 100000;
constexpr qint64 kTenant = 1;

// The pull's lists: {entity, records}, 100,000 records in all, shaped like the server's.
const std::vector<std::pair<QString, Json>>& pulled() {
  static const std::vector<std::pair<QString, Json>> lists = [] {
    const std::vector<std::pair<const char*, int>> counts = {
        {"items", 5000},     {"customers", 20000}, {"rentals", 25000},  {"rental_items", 30000},
        {"payments", 15000}, {"partners", 1000},   {"locations", 1000}, {"purchases", 3000}};
    std::vector<std::pair<QString, Json>> out;
    int n = 0;
    for (const auto& [entity, count] : counts) {
      Json list = Json::array();
      for (int i = 1; i <= count; ++i, ++n) {
        Json r = Json::object();
        r["id"] = i;
        char uuid[40];
        std::snprintf(uuid, sizeof uuid, "%08x-1c2d-4e5f-8a9b-%012d", n, i);
        r["client_uuid"] = uuid;
        r["name"] = std::string(entity) + " record " + std::to_string(i);
        r["phone"] = "0300-" + std::to_string(1000000 + i);
        r["cnic"] = "35202-" + std::to_string(1000000 + i) + "-1";
        r["status"] = i % 3 ? "open" : "returned";
        r["daily_rate"] = 1500.0 + i % 100;
        r["total_amount"] = std::to_string(12000 + i) + ".00";
        r["quantity"] = i % 7 + 1;
        r["notes"] = "Ürdu نوٹ and English notes";
        r["created_at"] = "2025-03-01T10:00:00.000000Z";
        r["updated_at"] = "2025-03-02T11:30:00.000000Z";
        r["deleted_at"] = nullptr;
        list.push_back(std::move(r));
      }
      out.emplace_back(QString::fromLatin1(entity), std::move(list));
    }
    if (n != kRecords) std::abort();
    return out;
  }();
  return lists;
}

// The pull's reply as the server sends it: {"data": {entity: [records]}, "server_time": ...}.
const QByteArray& replyBytes() {
  static const QByteArray bytes = [] {
    Json reply = Json::object();
    Json data = Json::object();
    for (const auto& [entity, records] : pulled()) data[entity.toStdString()] = records;
    reply["data"] = std::move(data);
    reply["server_time"] = "2030-01-01T00:00:00Z";
    return json_write::writeBytes(reply);
  }();
  return bytes;
}

// A minimal HTTP server on a thread of its own: every request gets the pull's reply, so that
// serving 30 MB costs the event loop under test nothing.
class ReplyServer : public QObject {
public:
  explicit ReplyServer(QByteArray body) : body_(std::move(body)) {}
  quint16 start() {
    thread_.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        this,
        [this, &port] {
          server_ = new QTcpServer(this);
          server_->listen(QHostAddress::LocalHost, 0);
          port = server_->serverPort();
          connect(server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) serve(socket);
          });
        },
        Qt::BlockingQueuedConnection);
    return port;
  }
  void moveToOwnThread() { moveToThread(&thread_); }
  ~ReplyServer() override {
    QMetaObject::invokeMethod(this, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

private:
  void serve(QTcpSocket* socket) {
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
      head->append(socket->readAll());
      if (!head->contains("\r\n\r\n")) return;
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                    QByteArray::number(body_.size()) + "\r\n\r\n");
      socket->write(body_);
      socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }

  QByteArray body_;
  QThread thread_;
  QTcpServer* server_ = nullptr;
};

// Longest gap between ticks of a 1 ms timer on the event-loop thread, over every iteration.
double& longestStallMs() {
  static double v = 0;
  return v;
}

bool& passFailed() {
  static bool v = false;
  return v;
}

// One timed pass into the store, with the stall of the event loop to its very end.
void timedPass(benchmark::State& state) {
  QElapsedTimer tick;
  double longest = 0;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    longest = std::max(longest, double(tick.nsecsElapsed()) / 1e6);
    tick.restart();
  });
  state.ResumeTiming();
  tick.start();
  timer.start();
  const bool ok = QCoro::waitFor(SyncManager::instance().syncNow());
  // The stall counts to the very end: the last tick after the pass is the pass's too.
  longest = std::max(longest, double(tick.nsecsElapsed()) / 1e6);
  timer.stop();
  state.PauseTiming();
  if (!ok) passFailed() = true;
  longestStallMs() = std::max(longestStallMs(), longest);
  if (qEnvironmentVariableIsSet("BENCH_SYNC_EACH")) std::fprintf(stderr, "pass stall %.1f ms\n", longest);
}

void syncPass(benchmark::State& state, bool storeHoldsTheRecords) {
  ReplyServer server(replyBytes());
  server.moveToOwnThread();
  const quint16 port = server.start();
  app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    LocalDatabaseService::replaceInstance(std::make_unique<LocalDatabaseService>(dir.path()));
    QCoro::waitFor(LocalDatabaseService::instance().init());
    // The same pull once before, untimed: the store then holds every record.
    if (storeHoldsTheRecords && !QCoro::waitFor(SyncManager::instance().syncNow())) passFailed() = true;
    timedPass(state);
    LocalDatabaseService::replaceInstance(nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_SyncPass(benchmark::State& state) { syncPass(state, false); }
void BM_SyncPassIntoAFullStore(benchmark::State& state) { syncPass(state, true); }

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

void exec(sqlite3* db, const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db); }

// The pull's bytes parsed, and each record's row inserted (`update` false) or updated by the
// shop and client uuid (`update` true, one indexed statement a record), in one transaction.
void bareStore(sqlite3* db, bool update) {
  const QByteArray& bytes = replyBytes();
  const Json reply = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  exec(db, "BEGIN");
  for (const auto& [entityName, records] : reply["data"].items()) {
    const std::string entity = entityName;
    const std::string sql =
        update ? "UPDATE " + entity +
                     " SET server_id = ?1, data = ?4, sync_status = 'synced', local_updated_at = ?5, "
                     "server_updated_at = ?6, is_deleted = 0 WHERE tenant_id = ?3 AND client_uuid = ?2"
               : "INSERT INTO " + entity +
                     " (server_id, client_uuid, tenant_id, data, sync_status, local_updated_at, "
                     "server_updated_at, is_deleted) VALUES (?1, ?2, ?3, ?4, 'synced', ?5, ?6, 0)";
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db);
    for (const Json& r : records) {
      const std::string data = r.dump();
      const std::string& uuid = r["client_uuid"].get_ref<const std::string&>();
      const std::string& updated = r["updated_at"].get_ref<const std::string&>();
      sqlite3_bind_int64(stmt, 1, r["id"].get<int64_t>());
      sqlite3_bind_text(stmt, 2, uuid.data(), int(uuid.size()), SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 3, kTenant);
      sqlite3_bind_text(stmt, 4, data.data(), int(data.size()), SQLITE_STATIC);
      sqlite3_bind_int64(stmt, 5, 1740000000000);
      sqlite3_bind_text(stmt, 6, updated.data(), int(updated.size()), SQLITE_STATIC);
      check(sqlite3_step(stmt), db);
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
  }
  exec(db, "COMMIT");
}

// The same tables and indexes, made by the store itself, then filled by plain inserts; or
// (holding) filled untimed first and then updated.
void bareSqlite(benchmark::State& state, bool holding) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    {
      LocalDatabaseService schema(dir.path());
      QCoro::waitFor(schema.init());
    }
    sqlite3* db = nullptr;
    check(sqlite3_open(QDir(dir.path()).filePath("larkmoor.db").toUtf8().constData(), &db), db);
    if (holding) bareStore(db, false);
    state.ResumeTiming();

    bareStore(db, holding);

    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_BareSqliteInsert(benchmark::State& state) { bareSqlite(state, false); }
void BM_BareSqliteUpdate(benchmark::State& state) { bareSqlite(state, true); }

BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_SyncPass)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_BareSqliteUpdate)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime()->Repetitions(3);
BENCHMARK(BM_SyncPassIntoAFullStore)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime()->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Clock::install(std::make_unique<ManualClock>());
  Preferences::install(createMemoryPreferences());
  CredentialStore::install(createMemoryCredentialStore());
  QCoro::waitFor(AuthService::saveSession(QStringLiteral("bench-token"), Json{{"id", 1}, {"tenant_id", kTenant}}));
  benchmark::Initialize(&argc, argv);
  std::printf("pull: %d records across %zu entities, %.1f MB of JSON\n", kRecords, pulled().size(),
              replyBytes().size() / 1e6);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (passFailed()) std::printf("A SYNC PASS FAILED: the figures below do not count\n");
  if (t.count("BM_BareSqliteInsert") && t.count("BM_SyncPass")) {
    std::printf("sync pass into a new store / bare parse and SQLite insert: %.2fx (target: at most 2x)\n",
                t["BM_SyncPass"] / t["BM_BareSqliteInsert"]);
  }
  if (t.count("BM_BareSqliteUpdate") && t.count("BM_SyncPassIntoAFullStore")) {
    std::printf("sync pass into a store holding the records / bare parse and SQLite update: %.2fx (target: at most 2x)\n",
                t["BM_SyncPassIntoAFullStore"] / t["BM_BareSqliteUpdate"]);
  }
  std::printf("longest event-loop stall during a pass, to its end: %.1f ms (target: at most 50 ms)\n", longestStallMs());
  benchmark::Shutdown();
  return 0;
}
