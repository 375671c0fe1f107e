// A sync pull of 100,000 records across the entities into the local store (the store's upsert
// on its worker thread, awaited from the event loop), side by side with a bare SQLite insert of
// the same rows (the records written as JSON text) into the same tables in one transaction.
// Also reports the longest stall of the event-loop thread while the store works. Prints the
// ratios at the end.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "services/local_database_service.h"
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

QCoro::Task<> pullInto(LocalDatabaseService& store, std::vector<std::pair<QString, Json>> lists) {
  for (auto& [entity, records] : lists) {
    auto storing = store.replaceAll(entity, std::move(records), kTenant);
    co_await storing;
  }
}

// Longest gap between ticks of a 1 ms timer on the event-loop thread, over every iteration.
double& longestStallMs() {
  static double v = 0;
  return v;
}

void BM_StorePull(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto store = std::make_unique<LocalDatabaseService>(dir.path());
    QCoro::waitFor(store->init());
    auto lists = pulled();  // the copy stands for the decoded reply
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
    QCoro::waitFor(pullInto(*store, std::move(lists)));
    timer.stop();

    state.PauseTiming();
    longestStallMs() = std::max(longestStallMs(), longest);
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

void exec(sqlite3* db, const std::string& sql) { check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db); }

// The same tables and indexes, made by the store itself, then filled by plain inserts.
void BM_BareSqliteInsert(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    {
      LocalDatabaseService schema(dir.path());
      QCoro::waitFor(schema.init());
    }
    const auto& lists = pulled();
    sqlite3* db = nullptr;
    check(sqlite3_open(QDir(dir.path()).filePath("larkmoor.db").toUtf8().constData(), &db), db);
    state.ResumeTiming();

    exec(db, "BEGIN");
    for (const auto& [entity, records] : lists) {
      const std::string sql = "INSERT INTO " + entity.toStdString() +
                              " (server_id, client_uuid, tenant_id, data, sync_status, local_updated_at, "
                              "server_updated_at, is_deleted) VALUES (?, ?, ?, ?, 'synced', ?, ?, 0)";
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

    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

BENCHMARK(BM_BareSqliteInsert)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_StorePull)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Clock::install(std::make_unique<ManualClock>());
  Preferences::install(createMemoryPreferences());
  benchmark::Initialize(&argc, argv);
  std::printf("pull: %d records across %zu entities\n", kRecords, pulled().size());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_BareSqliteInsert") && t.count("BM_StorePull")) {
    std::printf("store pull / bare SQLite insert: %.2fx (target: at most 2x)\n",
                t["BM_StorePull"] / t["BM_BareSqliteInsert"]);
    std::printf("longest event-loop stall while the store worked: %.1f ms\n", longestStallMs());
  }
  benchmark::Shutdown();
  return 0;
}
