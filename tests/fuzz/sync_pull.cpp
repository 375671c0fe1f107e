// Applying a sync pull: any reply body is decoded as the pull decodes it, and its record lists
// are stored as the pull stores them, into a store that already holds rows of two shops and
// queued operations. Nothing may fault; a refused reply fails with the program's error, and only
// for a record or list of the wrong shape, never because SQLite refused to store it. Whatever the
// ids and client uuids of the records, no two rows of a table and shop share a server id; no row
// is lost: every server id the store held is still held, and every row without a server id is
// still there; and the row of each id that a stored list sent holds the last record sent for that
// id, unless its client uuid has operations waiting in the queue.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"
#include "core/json.h"
#include "core/json_read.h"
#include "fuzz_util.h"
#include "services/api_service.h"
#include "services/local_database_service.h"
#include "services/sync_manager.h"

namespace {

LocalDatabaseService* store = nullptr;

// A connection of its own on the store's file, to look at what the store keeps.
QSqlDatabase view() {
  const QString name = QStringLiteral("fuzz-view");
  if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
  db.setDatabaseName(store->filePath());
  db.open();
  return db;
}

// The first column of a query's rows.
QSet<QString> column(const QString& sql) {
  QSqlQuery q(view());
  q.setForwardOnly(true);
  FUZZ_CHECK(q.exec(sql), "a look at the store");
  QSet<QString> out;
  while (q.next()) out.insert(q.value(0).toString());
  return out;
}

// How the store's rows are found: by shop and server id, and by their own row id for the rows
// without a server id.
struct Held {
  QSet<QString> serverIds;
  QSet<QString> loneRows;
  QSet<QString> rows;
};

Held held() {
  Held out;
  for (const QString& t : SyncManager::pulledEntities()) {
    out.serverIds += column(QStringLiteral("SELECT '%1:' || tenant_id || ':' || server_id FROM %1 "
                                           "WHERE server_id IS NOT NULL").arg(t));
    out.loneRows += column(QStringLiteral("SELECT '%1:' || id FROM %1 WHERE server_id IS NULL").arg(t));
    out.rows += column(QStringLiteral("SELECT '%1:' || id FROM %1").arg(t));
  }
  return out;
}

// The row of each id in `list` holds the last record of that id in the list (as the store writes
// records), unless the row's client uuid has operations waiting. (A record without an id that
// comes later may have updated the row of its client uuid instead.)
void checkLastRecordKept(const QString& table, const Json& list, qint64 tenant) {
  QHash<qint64, std::string> last;
  QHash<qint64, qsizetype> lastAt;
  std::vector<std::pair<qsizetype, std::string>> withoutId;
  qsizetype at = 0;
  for (const Json& record : list) {
    const Json& id = json_read::member(record, "id");
    if (const std::optional<long long> serverId = json_read::readId(record, "id")) {
      last[qint64(*serverId)] = record.dump(-1, ' ', false, Json::error_handler_t::replace);
      lastAt[qint64(*serverId)] = at;
    } else if (id.is_null()) {
      withoutId.emplace_back(at, record.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    ++at;
  }
  if (last.isEmpty()) return;
  const auto laterWithoutId = [&](qint64 serverId, const QByteArray& data) {
    for (const auto& [index, text] : withoutId) {
      if (index > lastAt[serverId] && data == QByteArray::fromStdString(text)) return true;
    }
    return false;
  };
  const QSet<QString> waiting = column(QStringLiteral("SELECT client_uuid FROM sync_queue WHERE tenant_id = %1").arg(tenant));
  QSqlQuery q(view());
  q.setForwardOnly(true);
  FUZZ_CHECK(q.prepare(QStringLiteral("SELECT client_uuid, data FROM %1 WHERE tenant_id = ? AND server_id = ?").arg(table)),
             "a look at the store");
  for (auto it = last.cbegin(); it != last.cend(); ++it) {
    q.bindValue(0, tenant);
    q.bindValue(1, it.key());
    FUZZ_CHECK(q.exec(), "a look at the store");
    FUZZ_CHECK(q.next(), "an id the pull sent is on no row");
    if (!q.value(0).isNull() && waiting.contains(q.value(0).toString())) continue;
    const QByteArray data = q.value(1).toString().toUtf8();
    FUZZ_CHECK(data == QByteArray::fromStdString(it.value()) || laterWithoutId(it.key(), data),
               "the row of an id does not hold the last record sent for it");
    q.finish();
  }
}

void checkNothingShared() {
  for (const QString& t : SyncManager::pulledEntities()) {
    FUZZ_CHECK(column(QStringLiteral("SELECT tenant_id FROM %1 WHERE server_id IS NOT NULL "
                                     "GROUP BY tenant_id, server_id HAVING COUNT(*) > 1").arg(t)).isEmpty(),
               "two rows of a shop with one server id");
  }
}

// Runs a task to its end (QCoro::waitFor never returns from a task that fails) and rethrows its
// failure.
template <typename T>
QCoro::Task<> settleTask(QCoro::Task<T> task, std::exception_ptr& error, bool& done) {
  try {
    co_await task;
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}

// Runs a task to its end; what it returns is not needed here.
template <typename T>
void runTask(QCoro::Task<T> task) {
  std::exception_ptr error;
  bool done = false;
  auto settling = settleTask(std::move(task), error, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (error) std::rethrow_exception(error);
}

void setUpStore() {
  fuzz::ensureApp();
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kestrelle-fuzz-XXXXXX"));
  store = new LocalDatabaseService(folder.path());
  runTask(store->init());
  if (!store->isOpen()) {
    std::fprintf(stderr, "fuzz: the store did not open: %s\n", qPrintable(store->openError()));
    std::abort();
  }
  // Rows of two shops, one of them with a queued change, so that pulled records meet rows of
  // the same server id, of the same client uuid and of another shop.
  const Json rows = decodeJson(std::string_view(
      R"([{"id":1,"client_uuid":"a","name":"A"},{"id":2,"client_uuid":"b","name":"B"},{"id":"3","name":"C"}])"));
  for (const QString& table : SyncManager::pulledEntities()) {
    runTask(store->replaceAll(table, rows, 1));
    runTask(store->replaceAll(table, rows, 2));
  }
  runTask(store->enqueue(QStringLiteral("a"), QStringLiteral("customers"), QStringLiteral("update"),
                                decodeJson(std::string_view(R"({"name":"A2"})")), 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!store) setUpStore();
  if (size < 1) return 0;
  const qint64 tenant = 1 + (data[0] & 1);
  const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  Json reply;
  try {
    reply = ApiService::decodeSyncReply(body, QByteArrayLiteral("application/json"));
  } catch (const AppError&) {
    return 0;
  }
  const Json& replyData = json_read::member(reply, "data");
  if (!replyData.is_object()) return 0;
  const Held before = held();
  for (const QString& entity : SyncManager::pulledEntities()) {
    const Json& list = json_read::member(replyData, entity.toUtf8().constData());
    if (list.is_null()) continue;
    bool stored = false;
    try {
      runTask(store->replaceAll(entity, list, tenant));
      stored = true;
    } catch (const AppError& e) {
      // A list or record of the wrong type, or nested too deeply, is refused with the store's
      // error; SQLite never refuses what the store writes.
      FUZZ_CHECK(e.kind() == AppError::Kind::Type || e.message().contains(QStringLiteral("nests too deeply")),
                 qPrintable(e.text()));
    }
    if (stored) checkLastRecordKept(entity, list, tenant);
  }
  checkNothingShared();
  const Held after = held();
  FUZZ_CHECK(after.serverIds.contains(before.serverIds), "a server id the store held is gone");
  // It may have learned its server id since.
  FUZZ_CHECK(after.rows.contains(before.loneRows), "a row without a server id is gone");
  return 0;
}
