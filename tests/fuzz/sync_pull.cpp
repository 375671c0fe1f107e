// Applying a sync pull: any reply body is decoded as the pull decodes it, and its record lists
// are stored as the pull stores them, into a store that already holds rows of two shops and
// queued operations. Nothing may fault; a refused reply fails with the program's error, and only
// for a record or list of the wrong shape, never because SQLite refused to store it. Whatever the
// ids and client uuids of the records, no two rows of a table and shop share a server id, and no
// row is lost: every server id the store held is still held, and every client uuid of a row
// without a server id is still there.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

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

// How the store's rows are found: by shop and server id, and by shop and client uuid for the rows
// without a server id.
struct Held {
  QSet<QString> serverIds;
  QSet<QString> loneUuids;
};

Held held() {
  Held out;
  for (const QString& t : SyncManager::pulledEntities()) {
    out.serverIds += column(QStringLiteral("SELECT '%1:' || tenant_id || ':' || server_id FROM %1 "
                                           "WHERE server_id IS NOT NULL").arg(t));
    out.loneUuids += column(QStringLiteral("SELECT '%1:' || tenant_id || ':' || client_uuid FROM %1 "
                                           "WHERE server_id IS NULL AND client_uuid IS NOT NULL").arg(t));
  }
  return out;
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
    try {
      runTask(store->replaceAll(entity, list, tenant));
    } catch (const AppError& e) {
      // A list or record of the wrong type, or nested too deeply, is refused with the store's
      // error; SQLite never refuses what the store writes.
      FUZZ_CHECK(e.kind() == AppError::Kind::Type || e.message().contains(QStringLiteral("nests too deeply")),
                 qPrintable(e.text()));
    }
  }
  checkNothingShared();
  const Held after = held();
  FUZZ_CHECK(after.serverIds.contains(before.serverIds), "a server id the store held is gone");
  for (const QString& uuid : before.loneUuids) {
    const QString table = uuid.section(u':', 0, 0);
    const QString tenantText = uuid.section(u':', 1, 1);
    const QString clientUuid = uuid.section(u':', 2);
    // It may have learned its server id since.
    QSqlQuery q(view());
    q.prepare(QStringLiteral("SELECT id FROM %1 WHERE tenant_id = ? AND client_uuid = ?").arg(table));
    q.addBindValue(tenantText.toLongLong());
    q.addBindValue(clientUuid);
    FUZZ_CHECK(q.exec(), "a look at the store");
    FUZZ_CHECK(after.loneUuids.contains(uuid) || q.next(), "a row without a server id is gone");
  }
  return 0;
}
