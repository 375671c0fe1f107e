#include "services/local_database_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <utility>
#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/json_read.h"
#include "platform/clock.h"

// The state that lives on the worker thread: the connection and whether the file is open.
struct LocalDatabaseService::Worker {
  QString connection;
  bool open = false;

  QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }
};

namespace {

// 1: a client uuid was unique across shops; 2: unique within a shop; 3: a server id is unique
// within a shop and table too.
constexpr int kSchemaVersion = 3;

const QString kQueueTable = QStringLiteral("sync_queue");
const QString kMetaTable = QStringLiteral("sync_meta");

// Whether SQLite failed for want of room: a full disk, or a file that may grow no further
// (SQLITE_FULL, "database or disk is full").
bool outOfRoom(const QSqlError& error) {
  return error.nativeErrorCode() == QLatin1String("13") ||
         error.databaseText().contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive);
}

// Whether the statement `what` (its first words) only reads.
bool onlyReads(const QString& what) {
  return what.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || what == QLatin1String("table names") ||
         what == QLatin1String("queue") || what == QLatin1String("version");
}

// SQLite's own words go to the log; the user is told what it means for them.
[[noreturn]] void fail(const QString& what, const QSqlError& error) {
  const QString logged = QStringLiteral("Local store: %1: %2").arg(what, error.text());
  qWarning().noquote() << logged;
  const QString shown = outOfRoom(error)     ? failure_text::outOfSpace()
                        : onlyReads(what)    ? failure_text::storeNotRead()
                                             : failure_text::storeNotWritten();
  throw AppError::withUserText(logged, shown);
}

void requireOpen(const LocalDatabaseService::Worker& w) {
  if (!w.open) throw AppError(QStringLiteral("Local store is not available"));
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) fail(sql.section(u' ', 0, 2), q.lastError());
  return q;
}

void run(QSqlQuery& q) {
  if (!q.exec()) fail(q.lastQuery().section(u' ', 0, 2), q.lastError());
}

void runSql(const QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) fail(sql.section(u' ', 0, 2), q.lastError());
}

// Table names are never taken from outside as they stand: only the fixed names pass.
const QString& checkedTable(const QString& table) {
  if (!LocalDatabaseService::entityTables().contains(table)) {
    throw AppError(QStringLiteral("Local store: unknown table %1").arg(table));
  }
  return table;
}

// One transaction on the worker's connection: committed at the end, rolled back on failure.
class Transaction {
public:
  explicit Transaction(QSqlDatabase db) : db_(std::move(db)) {
    if (!db_.transaction()) fail(QStringLiteral("begin"), db_.lastError());
  }
  ~Transaction() {
    if (!done_) db_.rollback();
  }
  void commit() {
    if (!db_.commit()) fail(QStringLiteral("commit"), db_.lastError());
    done_ = true;
  }

private:
  QSqlDatabase db_;
  bool done_ = false;
};

QString entityTableSql(const QString& t) {
  return QStringLiteral(
             "CREATE TABLE IF NOT EXISTS %1 ("
             "id INTEGER PRIMARY KEY AUTOINCREMENT, "
             "server_id INTEGER, "
             "client_uuid TEXT, "
             "tenant_id INTEGER, "
             "data TEXT NOT NULL, "
             "sync_status TEXT NOT NULL DEFAULT 'synced', "
             "local_updated_at INTEGER NOT NULL, "
             "server_updated_at TEXT, "
             "is_deleted INTEGER NOT NULL DEFAULT 0, "
             "UNIQUE (tenant_id, client_uuid))")
      .arg(t);
}

// The queue as laid out, plus the shop that queued each operation, when the server refused it
// (null while it may go out) and the record's name as the user knows it (added to older files by
// `ensureTablesExist`).
const QString kQueueSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS sync_queue ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "entity_type TEXT NOT NULL, "
    "client_uuid TEXT NOT NULL, "
    "operation TEXT NOT NULL, "
    "payload TEXT NOT NULL, "
    "retry_count INTEGER DEFAULT 0, "
    "last_error TEXT, "
    "created_at INTEGER NOT NULL, "
    "tenant_id INTEGER, "
    "refused_at INTEGER, "
    "label TEXT)");
const QString kMetaSql =
    QStringLiteral("CREATE TABLE IF NOT EXISTS sync_meta (key TEXT PRIMARY KEY, value TEXT)");

// The three indexes of a record table; the one on server ids keeps a server id to one row of a
// shop (rows without one are not counted).
void createEntityIndexes(const QSqlDatabase& db, const QString& t) {
  runSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_uuid ON %1 (client_uuid)").arg(t));
  runSql(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_%1_server ON %1 (tenant_id, server_id)").arg(t));
  runSql(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_sync ON %1 (sync_status)").arg(t));
}

void createEntityTable(const QSqlDatabase& db, const QString& t) {
  runSql(db, entityTableSql(t));
  createEntityIndexes(db, t);
}

QSet<QString> tableNames(const QSqlDatabase& db) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"))) fail(QStringLiteral("table names"), q.lastError());
  QSet<QString> present;
  while (q.next()) present.insert(q.value(0).toString());
  return present;
}

// The creation routine of a new file.
void createAllTables(const QSqlDatabase& db) {
  for (const QString& t : LocalDatabaseService::entityTables()) createEntityTable(db, t);
  runSql(db, kQueueSql);
  runSql(db, kMetaSql);
}

// A file of the first layout made client uuids unique across shops, so a pulled record of one
// shop could take over another shop's row. Each record table is rebuilt with the uuid unique
// within its shop; every row is kept as it is. (Its indexes are made by the next step.)
void upgradeToShopUniqueUuids(const QSqlDatabase& db) {
  const QSet<QString> present = tableNames(db);
  for (const QString& t : LocalDatabaseService::entityTables()) {
    if (!present.contains(t)) continue;
    const QString old = t + QStringLiteral("_layout1");
    runSql(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(t, old));
    runSql(db, entityTableSql(t));
    runSql(db, QStringLiteral("INSERT INTO %1 (id, server_id, client_uuid, tenant_id, data, sync_status, "
                              "local_updated_at, server_updated_at, is_deleted) SELECT id, server_id, client_uuid, "
                              "tenant_id, data, sync_status, local_updated_at, server_updated_at, is_deleted FROM %2")
                   .arg(t, old));
    runSql(db, QStringLiteral("DROP TABLE %1").arg(old));
  }
}

// Files of the second layout could hold one server id on two rows of a shop (a pulled record that
// carried another row's client uuid took that row over). Of each such group one row keeps the id:
// one whose client uuid has queued operations, else the oldest; the others keep their data and
// lose the id, and the shop's records are pulled again from the start, so that each row learns its
// own id back. Ids of 0 or below (an earlier pull stored them) go the same way. Then the index
// keeps server ids to one row.
void giveServerIdsOneRowEach(const QSqlDatabase& db) {
  const QSet<QString> present = tableNames(db);
  const bool withQueue = present.contains(kQueueTable);
  QSet<qint64> shops;
  for (const QString& t : LocalDatabaseService::entityTables()) {
    if (!present.contains(t)) continue;
    runSql(db, QStringLiteral("DROP INDEX IF EXISTS idx_%1_server").arg(t));
    // An id of 0 or below names no record: its row keeps its data and learns its id back.
    {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      const QString noRecord = QStringLiteral("server_id IS NOT NULL AND (typeof(server_id) <> 'integer' OR server_id <= 0)");
      if (!q.exec(QStringLiteral("SELECT DISTINCT tenant_id FROM %1 WHERE %2").arg(t, noRecord))) {
        fail(QStringLiteral("SELECT DISTINCT tenant_id"), q.lastError());
      }
      QList<QVariant> tenants;
      while (q.next()) tenants.append(q.value(0));
      q.finish();
      if (!tenants.isEmpty()) {
        runSql(db, QStringLiteral("UPDATE %1 SET server_id = NULL WHERE %2").arg(t, noRecord));
        for (const QVariant& tenant : tenants) {
          qWarning().noquote() << QStringLiteral("Local store: rows of %1 of shop %2 held ids that name no record; "
                                                 "they lose them and the shop's records are pulled again")
                                      .arg(t, tenant.toString());
          shops.insert(tenant.toLongLong());
        }
      }
    }
    QList<std::pair<QVariant, qint64>> groups;
    {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      if (!q.exec(QStringLiteral("SELECT tenant_id, server_id FROM %1 WHERE server_id IS NOT NULL "
                                 "GROUP BY tenant_id, server_id HAVING COUNT(*) > 1")
                      .arg(t))) {
        fail(QStringLiteral("SELECT tenant_id, server_id"), q.lastError());
      }
      while (q.next()) groups.append({q.value(0), q.value(1).toLongLong()});
    }
    const QString queuedFirst = withQueue ? QStringLiteral("client_uuid IN (SELECT client_uuid FROM sync_queue) DESC, ")
                                          : QString();
    for (const auto& [tenant, serverId] : groups) {
      QSqlQuery rows = prepared(db, QStringLiteral("SELECT id FROM %1 WHERE tenant_id IS ? AND server_id = ? ORDER BY %2id")
                                        .arg(t, queuedFirst));
      rows.bindValue(0, tenant);
      rows.bindValue(1, serverId);
      run(rows);
      QList<qint64> ids;
      while (rows.next()) ids.append(rows.value(0).toLongLong());
      rows.finish();
      for (qsizetype i = 1; i < ids.size(); ++i) {
        QSqlQuery clear = prepared(db, QStringLiteral("UPDATE %1 SET server_id = NULL WHERE id = ?").arg(t));
        clear.bindValue(0, ids[i]);
        run(clear);
      }
      qWarning().noquote() << QStringLiteral("Local store: %1 rows of %2 of shop %3 held server id %4; row %5 keeps it, "
                                             "the others lose it and the shop's records are pulled again")
                                  .arg(ids.size())
                                  .arg(t, tenant.toString())
                                  .arg(serverId)
                                  .arg(ids.value(0));
      shops.insert(tenant.toLongLong());
    }
    createEntityIndexes(db, t);
  }
  if (!present.contains(kMetaTable)) return;
  for (const qint64 shop : shops) {
    QSqlQuery forget = prepared(db, QStringLiteral("DELETE FROM sync_meta WHERE key = ?"));
    forget.bindValue(0, LocalDatabaseService::lastPullKey(shop));
    run(forget);
  }
}

// Creates whichever table is missing, and gives a queue of an older file the columns it lacks.
// On a complete file this runs one query.
void ensureTablesExist(const QSqlDatabase& db) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                             "UNION ALL SELECT 'sync_queue.' || name FROM pragma_table_info('sync_queue')"))) {
    fail(QStringLiteral("table names"), q.lastError());
  }
  QSet<QString> names;
  while (q.next()) names.insert(q.value(0).toString());
  q.finish();
  for (const QString& t : LocalDatabaseService::allTables()) {
    if (names.contains(t)) continue;
    if (t == kQueueTable) {
      runSql(db, kQueueSql);
      for (const char* column : {"tenant_id", "refused_at", "label"}) {
        names.insert(QStringLiteral("sync_queue.") + QLatin1String(column));
      }
    } else if (t == kMetaTable) {
      runSql(db, kMetaSql);
    } else {
      createEntityTable(db, t);
    }
  }
  if (!names.contains(QStringLiteral("sync_queue.tenant_id"))) {
    runSql(db, QStringLiteral("ALTER TABLE sync_queue ADD COLUMN tenant_id INTEGER"));
  }
  if (!names.contains(QStringLiteral("sync_queue.refused_at"))) {
    runSql(db, QStringLiteral("ALTER TABLE sync_queue ADD COLUMN refused_at INTEGER"));
  }
  if (!names.contains(QStringLiteral("sync_queue.label"))) {
    runSql(db, QStringLiteral("ALTER TABLE sync_queue ADD COLUMN label TEXT"));
  }
}

// The JSON text of a record as stored: raw UTF-8, key order kept.
QString recordText(const Json& record) {
  if (jsonValueTooDeep(record)) throw AppError(QStringLiteral("Local store: a record nests too deeply"));
  return QString::fromStdString(record.dump(-1, ' ', false, Json::error_handler_t::replace));
}


Json withoutLocalKeys(Json record) {
  if (!record.is_object()) return record;
  for (auto it = record.begin(); it != record.end();) {
    if (!it.key().empty() && it.key()[0] == '_') {
      it = record.erase(it);
    } else {
      ++it;
    }
  }
  return record;
}

QVariant optionalId(const std::optional<qint64>& id) {
  return id ? QVariant(*id) : QVariant(QMetaType::fromType<qint64>());
}

QVariant optionalText(const std::optional<QString>& s) {
  return s ? QVariant(*s) : QVariant(QMetaType::fromType<QString>());
}

// The local copy as callers see it: the record plus its local keys.
Json localCopy(QSqlQuery& q) {
  Json record = decodeJson(q.value(0).toString());
  if (!record.is_object()) throw AppError::type(QStringLiteral("Local store: a stored record is not an object"));
  if (!q.value(1).isNull()) record["_client_uuid"] = q.value(1).toString().toStdString();
  if (!q.value(2).isNull()) record["_server_id"] = q.value(2).toLongLong();
  record["_sync_status"] = q.value(3).toString().toStdString();
  return record;
}

// The columns of a queue entry as queueEntry reads them.
const QString kQueueColumns = QStringLiteral(
    "id, entity_type, operation, client_uuid, payload, retry_count, last_error, refused_at, label, created_at");

// A queue entry as the callers see it.
Json queueEntry(QSqlQuery& q) {
  Json e = Json::object();
  e["id"] = q.value(0).toLongLong();
  e["entity_type"] = q.value(1).toString().toStdString();
  e["operation"] = q.value(2).toString().toStdString();
  e["client_uuid"] = q.value(3).toString().toStdString();
  e["payload"] = decodeJson(q.value(4).toString());
  e["retry_count"] = q.value(5).toLongLong();
  e["last_error"] = q.value(6).isNull() ? Json(nullptr) : Json(q.value(6).toString().toStdString());
  e["refused"] = !q.value(7).isNull();
  e["refused_at"] = q.value(7).isNull() ? Json(nullptr) : Json(q.value(7).toLongLong());
  e["label"] = q.value(8).isNull() ? Json(nullptr) : Json(q.value(8).toString().toStdString());
  e["created_at"] = q.value(9).toLongLong();
  return e;
}

// The server id of a pulled record: its `id` read as every record id is ("1" is the record 1, so
// it matches its row on every pull).
std::optional<qint64> pulledServerId(const Json& record) { return json_read::readId(record, "id"); }

// A pulled record's client uuid: a text that is not empty.
bool hasPulledUuid(const Json& record) {
  const Json& uuid = json_read::member(record, "client_uuid");
  return uuid.is_string() && !uuid.get_ref<const std::string&>().empty();
}

std::atomic<int> connectionCounter{0};

std::unique_ptr<LocalDatabaseService>& instanceSlot() {
  static std::unique_ptr<LocalDatabaseService> slot;
  return slot;
}

qint64 nowMs() {
  return Clock::isInstalled() ? Clock::instance().now().toMSecsSinceEpoch()
                              : QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

// -------------------------------------------------------------------------------------------

const QStringList& LocalDatabaseService::entityTables() {
  static const QStringList tables = {
      QStringLiteral("items"),         QStringLiteral("item_categories"),
      QStringLiteral("customers"),     QStringLiteral("rentals"),
      QStringLiteral("rental_items"),  QStringLiteral("payments"),
      QStringLiteral("loader_incomes"), QStringLiteral("partners"),
      QStringLiteral("partner_payments"), QStringLiteral("locations"),
      QStringLiteral("item_locations"), QStringLiteral("purchases"),
      QStringLiteral("savings_accounts")};
  return tables;
}

QString LocalDatabaseService::lastPullKey(qint64 tenantId) {
  return QStringLiteral("last_pull_server_time:tenant_%1").arg(tenantId);
}

const QStringList& LocalDatabaseService::allTables() {
  static const QStringList tables = entityTables() + QStringList{kQueueTable, kMetaTable};
  return tables;
}

LocalDatabaseService::LocalDatabaseService(QString folder)
    : folder_(std::move(folder)), worker_(std::make_shared<Worker>()) {
  worker_->connection = QStringLiteral("larkmoor-store-%1").arg(++connectionCounter);
  thread_ = new QThread();
  thread_->setObjectName(QStringLiteral("local-store"));
  context_ = new QObject();
  context_->moveToThread(thread_);
  // The connection is closed on the worker thread as it ends.
  QObject::connect(
      thread_, &QThread::finished, context_,
      [w = worker_] {
        if (QSqlDatabase::contains(w->connection)) {
          QSqlDatabase::database(w->connection, false).close();
          QSqlDatabase::removeDatabase(w->connection);
        }
        w->open = false;
      },
      Qt::DirectConnection);
  thread_->start();
}

LocalDatabaseService::~LocalDatabaseService() {
  close();
  delete thread_;
}

void LocalDatabaseService::close() {
  if (!context_) return;
  thread_->quit();
  thread_->wait();
  // The jobs it had not begun go with it: each one's promise ends unfulfilled, and whatever
  // waits on it resumes with the failure.
  delete std::exchange(context_, nullptr);
}

void LocalDatabaseService::closeInstance() {
  if (instanceSlot()) instanceSlot()->close();
}

namespace {

// The worker and its connection end with the application object, while Qt's own state still
// exists, whichever way the process-wide store was set up.
void endStoreWithApplication() {
  static bool registered = false;
  if (!registered && QCoreApplication::instance()) {
    registered = true;
    qAddPostRoutine([] { instanceSlot().reset(); });
  }
}

}  // namespace

LocalDatabaseService& LocalDatabaseService::instance() {
  auto& slot = instanceSlot();
  if (!slot) {
    slot = std::make_unique<LocalDatabaseService>();
    endStoreWithApplication();
  }
  return *slot;
}

std::unique_ptr<LocalDatabaseService> LocalDatabaseService::replaceInstance(
    std::unique_ptr<LocalDatabaseService> store) {
  std::swap(instanceSlot(), store);
  if (instanceSlot()) endStoreWithApplication();
  return store;
}

template <typename R>
QCoro::Task<R> LocalDatabaseService::onWorker(std::function<R(Worker&)> job) {
  struct Pending {
    QPromise<void> promise;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
  };
  if (!context_) throw AppError(QStringLiteral("Local store is not available"));
  auto pending = std::make_shared<Pending>();
  pending->promise.start();
  QFuture<void> future = pending->promise.future();
  std::shared_ptr<Worker> worker = worker_;
  QMetaObject::invokeMethod(
      context_,
      [pending, worker, job = std::move(job)]() {
        try {
          if constexpr (std::is_void_v<R>) {
            job(*worker);
            pending->value = true;
          } else {
            pending->value = job(*worker);
          }
        } catch (...) {
          pending->error = std::current_exception();
        }
        pending->promise.finish();
      },
      Qt::QueuedConnection);
  co_await future;
  if (pending->error) std::rethrow_exception(pending->error);
  // A job that never ran (the store was shut down first) completes as a failure.
  if (!pending->value) throw AppError(QStringLiteral("Local store is not available"));
  if constexpr (!std::is_void_v<R>) co_return std::move(*pending->value);
}

// -------------------------------------------------------------------------------------------
// Opening

// Opens the file on the worker thread; throws on the first failure. The connection counts as
// open once SQLite has opened the file, also when creating the tables fails after that.
static void openFile(LocalDatabaseService::Worker& w, const QString& folder, const QString& path) {
  if (w.open) return;
  // The SQLite driver loads and an in-memory database opens and closes.
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
    throw AppError(QStringLiteral("Local store: the SQLite driver is missing"));
  }
  {
    const QString probeName = w.connection + QStringLiteral("-probe");
    {
      QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), probeName);
      probe.setDatabaseName(QStringLiteral(":memory:"));
      const bool ok = probe.open();
      probe.close();
      if (!ok) throw AppError(QStringLiteral("Local store: SQLite does not open"));
    }
    QSqlDatabase::removeDatabase(probeName);
  }
  if (path.isEmpty()) throw AppError(QStringLiteral("Local store: no documents folder"));
  if (!QDir().mkpath(folder)) throw AppError(QStringLiteral("Local store: cannot create the folder"));

  {
    QSqlDatabase db = QSqlDatabase::contains(w.connection)
                          ? QSqlDatabase::database(w.connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), w.connection);
    // The file holds the shop's customers: it is made readable by this user alone before
    // SQLite opens it (its journal files take the same mode).
    {
      QFile file(path);
      if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly)) throw AppError(QStringLiteral("Local store: %1").arg(file.errorString()));
        file.close();
      }
      const QFileInfo info(path);
      if (!info.isSymLink()) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    db.setDatabaseName(path);
    if (!db.open()) fail(QStringLiteral("open"), db.lastError());
    // A new file (no schema version yet) gets every table at once.
    QSqlQuery v(db);
    if (!v.exec(QStringLiteral("PRAGMA user_version")) || !v.next()) fail(QStringLiteral("version"), v.lastError());
    const int version = v.value(0).toInt();
    v.finish();
    // The store counts as open only once every table is there: a file that could not be given
    // its tables (a full disk, say) is closed again and the failure reported.
    try {
      if (version == 0) {
        Transaction tx(db);
        createAllTables(db);
        runSql(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        tx.commit();
      } else if (version < kSchemaVersion) {
        Transaction tx(db);
        if (version < 2) upgradeToShopUniqueUuids(db);
        giveServerIdsOneRowEach(db);
        runSql(db, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
        tx.commit();
      }
      ensureTablesExist(db);
    } catch (...) {
      db.close();
      throw;
    }
    w.open = true;
  }
}

QCoro::Task<> LocalDatabaseService::init() {
  if (folder_.isEmpty()) folder_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  path_ = folder_.isEmpty() ? QString() : QDir(folder_).filePath(QString::fromLatin1(kFileName));
  const QString folder = folder_;
  const QString path = path_;
  auto opening = onWorker<void>([folder, path](Worker& w) { openFile(w, folder, path); });
  openError_.clear();
  try {
    co_await opening;
  } catch (const std::exception& e) {
    // Start-up goes on without the store; the reason is kept for the user, in the program's words
    // (SQLite's own are in the log).
    qWarning().noquote() << "Local store did not open:" << errorText(e);
    openError_ = userText(e) == failure_text::outOfSpace() ? failure_text::outOfSpaceAtOpen()
                                                           : failure_text::storeNotOpened();
  } catch (...) {
    openError_ = failure_text::storeNotOpened();
  }
  auto check = onWorker<bool>([](Worker& w) { return w.open; });
  open_ = co_await check;
}

QCoro::Task<> LocalDatabaseService::setLimitForTest(QString pragma, qint64 value) {
  if (pragma != QLatin1String("max_page_count") && pragma != QLatin1String("query_only")) {
    throw AppError(QStringLiteral("Local store: no such limit %1").arg(pragma));
  }
  auto task = onWorker<void>([pragma, value](Worker& w) {
    requireOpen(w);
    runSql(w.db(), QStringLiteral("PRAGMA %1 = %2").arg(pragma).arg(value));
  });
  co_await task;
}

// -------------------------------------------------------------------------------------------
// Pulled records

std::optional<QString> LocalDatabaseService::pulledRecordRefusal(const Json& record) {
  const Json& id = json_read::member(record, "id");
  if (id.is_null()) {
    if (hasPulledUuid(record)) return std::nullopt;
    return QStringLiteral("no id and no client_uuid");
  }
  if (pulledServerId(record)) return std::nullopt;
  QString shown = json_read::textForm(id);
  if (id.is_string()) shown = u'"' + qstr(id.get<std::string>()) + u'"';
  if (shown.size() > 40) shown = shown.left(40) + QStringLiteral("...");
  return QStringLiteral("id %1 %2").arg(shown, json_read::idProblem(id).value_or(QString()));
}

namespace {

// An id or client uuid from the server as a refusal names it: cut short when long.
QString shortId(const QString& text) { return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text; }

}  // namespace

// How a pull's records find their rows. The server knows a record by its id; the client uuid is
// what ties a row made on this device to the server's record. So, in one shop and table:
// - a record's id names its row: the row that holds the id takes what the server sent for it,
//   whatever client uuid either of them has (the server's last word on the record wins, also
//   when the same id comes twice in one pull: only the last copy is applied, as if the earlier
//   ones had not been sent);
// - the record's client uuid, when it is a row that has no server id yet (a record made here
//   whose creation's answer was never recorded, or one pulled without its id), is the same
//   record: that row becomes the id's row, and the row that held the id (when there was one)
//   gives way to it;
// - a client uuid that is the row of another id moves to this record's row (the latest record to
//   carry it has it); that other row keeps its id and its data, without the uuid;
// - a row whose client uuid has operations waiting in the queue keeps its local data, its client
//   uuid and its place: it only learns its server id (and the server's change time), and it
//   neither gives way nor gives up its uuid until the queue has pushed them;
// - a record without an id (it needs a client uuid) updates the row of its client uuid, which
//   keeps its server id, or becomes a new row.
// So an id is on one row of a shop and no row is lost: only a row that held the id gives way, to
// the row that takes the id. What was contradicted (an id sent with two client uuids in one pull,
// a uuid taken from another id's row, a link that waiting changes kept from being made) is
// answered, ids and uuids only, for the log.
QCoro::Task<QStringList> LocalDatabaseService::replaceAll(QString table, Json records, qint64 tenantId) {
  checkedTable(table);
  if (!records.is_array()) throw AppError::type(QStringLiteral("Local store: the records are not a list"));
  const qint64 now = nowMs();
  // The records travel to the worker and are freed there, not on this thread.
  auto shared = std::make_shared<Json>(std::move(records));
  auto task = onWorker<QStringList>([table, shared, tenantId, now](Worker& w) {
    requireOpen(w);
    QSqlDatabase db = w.db();
    Transaction tx(db);
    QStringList notes;

    // Records whose client uuid still has queued operations keep their local changes.
    QSet<QString> queued;
    {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      q.prepare(QStringLiteral("SELECT DISTINCT client_uuid FROM sync_queue WHERE tenant_id = ?"));
      q.bindValue(0, tenantId);
      if (!q.exec()) fail(QStringLiteral("queue"), q.lastError());
      while (q.next()) queued.insert(q.value(0).toString());
    }

    // The shop's server ids already stored: a record whose id is not among them (and whose
    // client uuid has nothing queued) is written by one statement, unless its uuid is on a row.
    QSet<qint64> storedIds;
    {
      QSqlQuery q = prepared(db, QStringLiteral("SELECT server_id FROM %1 WHERE tenant_id = ? AND server_id IS NOT NULL")
                                     .arg(table));
      q.bindValue(0, tenantId);
      run(q);
      while (q.next()) storedIds.insert(q.value(0).toLongLong());
    }

    // An id sent more than once in one pull: only its last copy is applied. The earlier copies
    // are what the server said before it said the last one; applied first, they could give the id
    // for a moment to the row of their client uuid, which the last copy, carrying another uuid,
    // would then drop. An id sent with two client uuids is answered for the log.
    QHash<qint64, qsizetype> lastCopy;
    {
      QHash<qint64, const std::string*> firstUuid;
      QSet<qint64> told;
      qsizetype at = -1;
      for (const Json& record : *shared) {
        ++at;
        if (!record.is_object()) continue;
        const std::optional<qint64> serverId = pulledServerId(record);
        if (serverId) lastCopy.insert(*serverId, at);
        if (!serverId || !hasPulledUuid(record)) continue;
        const std::string& uuid = json_read::member(record, "client_uuid").get_ref<const std::string&>();
        const auto seen = firstUuid.constFind(*serverId);
        if (seen == firstUuid.constEnd()) {
          firstUuid.insert(*serverId, &uuid);
        } else if (**seen != uuid && !told.contains(*serverId)) {
          told.insert(*serverId);
          notes << QStringLiteral("id %1 came with client_uuids %2 and %3: the last copy is kept")
                       .arg(*serverId)
                       .arg(shortId(qstr(**seen)), shortId(qstr(uuid)));
        }
      }
    }

    QSqlQuery insertNew = prepared(
        db, QStringLiteral("INSERT INTO %1 (server_id, client_uuid, tenant_id, data, sync_status, "
                           "local_updated_at, server_updated_at, is_deleted) "
                           "VALUES (?, CAST(? AS TEXT), ?, CAST(? AS TEXT), 'synced', ?, CAST(? AS TEXT), ?) "
                           "ON CONFLICT DO NOTHING")
                .arg(table));
    QSqlQuery byUuid = prepared(db, QStringLiteral("SELECT id, server_id FROM %1 WHERE client_uuid = ? AND tenant_id = ?").arg(table));
    QSqlQuery byServer = prepared(
        db, QStringLiteral("SELECT id, client_uuid FROM %1 WHERE server_id = ? AND tenant_id = ? LIMIT 1").arg(table));
    QSqlQuery update = prepared(
        db, QStringLiteral("UPDATE %1 SET server_id = COALESCE(?, server_id), client_uuid = CAST(? AS TEXT), "
                           "data = CAST(? AS TEXT), sync_status = 'synced', local_updated_at = ?, "
                           "server_updated_at = CAST(? AS TEXT), is_deleted = ? WHERE id = ?")
                .arg(table));
    QSqlQuery learn = prepared(
        db, QStringLiteral("UPDATE %1 SET server_id = COALESCE(server_id, ?), server_updated_at = CAST(? AS TEXT) "
                           "WHERE id = ?")
                .arg(table));
    QSqlQuery dropUuid = prepared(db, QStringLiteral("UPDATE %1 SET client_uuid = NULL WHERE id = ?").arg(table));
    QSqlQuery drop = prepared(db, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table));

    const QVariant nullUuid(QMetaType::fromType<QString>());
    const auto isQueued = [&](const QString& uuid) { return !uuid.isEmpty() && queued.contains(uuid); };
    qsizetype at = -1;
    for (const Json& record : *shared) {
      ++at;
      if (!record.is_object()) throw AppError::type(QStringLiteral("Local store: a pulled record is not an object"));
      const std::optional<qint64> serverId = pulledServerId(record);
      if (serverId && lastCopy.value(*serverId) != at) continue;
      // Refused records (the pull reports them) have no row to be.
      if (!serverId && (!json_read::member(record, "id").is_null() || !hasPulledUuid(record))) continue;
      const Json& uuidValue = json_read::member(record, "client_uuid");
      std::optional<QString> uuid;
      QVariant uuidBytes = nullUuid;
      if (uuidValue.is_string() && !uuidValue.get_ref<const std::string&>().empty()) {
        const std::string& u = uuidValue.get_ref<const std::string&>();
        uuid = qstr(u);
        uuidBytes = QByteArray::fromRawData(u.data(), qsizetype(u.size()));
      }
      const Json& updatedAt = json_read::member(record, "updated_at");
      std::string updatedText;
      if (updatedAt.is_string()) {
        updatedText = updatedAt.get<std::string>();
      } else if (!updatedAt.is_null()) {
        updatedText = json_read::textForm(updatedAt).toStdString();
      }
      const QVariant serverUpdatedAt = updatedAt.is_null()
                                           ? QVariant(QMetaType::fromType<QByteArray>())
                                           : QVariant(QByteArray::fromRawData(updatedText.data(), qsizetype(updatedText.size())));
      const int deleted = json_read::member(record, "deleted_at").is_null() ? 0 : 1;
      // Bound as bytes without a copy; the statement runs before they go away.
      if (jsonValueTooDeep(record)) throw AppError(QStringLiteral("Local store: a pulled record nests too deeply"));
      const std::string text = record.dump(-1, ' ', false, Json::error_handler_t::replace);
      const QVariant data(QByteArray::fromRawData(text.data(), qsizetype(text.size())));

      // A record of an id not stored yet, whose client uuid is on no row: a new row.
      if (serverId && !storedIds.contains(*serverId) && !(uuid && queued.contains(*uuid))) {
        insertNew.bindValue(0, *serverId);
        insertNew.bindValue(1, uuidBytes);
        insertNew.bindValue(2, tenantId);
        insertNew.bindValue(3, data);
        insertNew.bindValue(4, now);
        insertNew.bindValue(5, serverUpdatedAt);
        insertNew.bindValue(6, deleted);
        run(insertNew);
        if (insertNew.numRowsAffected() > 0) {
          storedIds.insert(*serverId);
          continue;
        }
      }

      // The row of the record's client uuid (with its server id) and the row of its id (with its
      // client uuid).
      std::optional<qint64> uuidRow;
      std::optional<qint64> uuidRowServerId;
      if (uuid) {
        byUuid.bindValue(0, *uuid);
        byUuid.bindValue(1, tenantId);
        run(byUuid);
        if (byUuid.next()) {
          uuidRow = byUuid.value(0).toLongLong();
          if (!byUuid.value(1).isNull()) uuidRowServerId = byUuid.value(1).toLongLong();
        }
        byUuid.finish();
      }
      std::optional<qint64> idRow;
      QString idRowUuid;
      if (serverId && uuidRow && uuidRowServerId == serverId) {
        idRow = uuidRow;
        idRowUuid = *uuid;
      } else if (serverId && storedIds.contains(*serverId)) {
        byServer.bindValue(0, *serverId);
        byServer.bindValue(1, tenantId);
        run(byServer);
        if (byServer.next()) {
          idRow = byServer.value(0).toLongLong();
          idRowUuid = byServer.value(1).toString();
        }
        byServer.finish();
      }
      if (uuidRow && uuidRow == idRow) uuidRow.reset();

      // The row the record goes to, and whether it takes the record's client uuid.
      std::optional<qint64> row = serverId ? idRow : uuidRow;
      QString rowUuid = serverId ? idRowUuid : (uuid ? *uuid : QString());
      bool takesUuid = uuid.has_value();
      if (serverId && uuidRow) {
        if (!uuidRowServerId) {
          // The same record, as a row without its id: it becomes the id's row.
          if (!idRow || !isQueued(idRowUuid)) {
            if (idRow) {
              drop.bindValue(0, *idRow);
              run(drop);
              if (!idRowUuid.isEmpty()) {
                notes << QStringLiteral("id %1: the row of client_uuid %2 gives way to the row of client_uuid %3")
                             .arg(*serverId)
                             .arg(shortId(idRowUuid), shortId(*uuid));
              }
            }
            row = uuidRow;
            rowUuid = *uuid;
          } else {
            // The id's row has changes waiting: both rows stay as they are until they are pushed.
            takesUuid = false;
            notes << QStringLiteral("id %1: its client_uuid %2 stays on a row of its own while the changes of "
                                    "client_uuid %3 wait")
                         .arg(*serverId)
                         .arg(shortId(*uuid), shortId(idRowUuid));
          }
        } else if (isQueued(*uuid)) {
          // Another id's row whose changes wait keeps the uuid; the record is stored without it.
          takesUuid = false;
          notes << QStringLiteral("id %1: its client_uuid %2 stays with id %3, whose changes wait")
                       .arg(*serverId)
                       .arg(shortId(*uuid))
                       .arg(*uuidRowServerId);
        } else {
          // The uuid moves from another id's row to this record's.
          dropUuid.bindValue(0, *uuidRow);
          run(dropUuid);
          notes << QStringLiteral("id %1: its client_uuid %2 moves to it from id %3")
                       .arg(*serverId)
                       .arg(shortId(*uuid))
                       .arg(*uuidRowServerId);
        }
      }

      if (row && isQueued(rowUuid)) {
        learn.bindValue(0, serverId ? QVariant(*serverId) : QVariant(QMetaType::fromType<qint64>()));
        learn.bindValue(1, serverUpdatedAt);
        learn.bindValue(2, *row);
        run(learn);
      } else {
        const QVariant keptUuid = rowUuid.isEmpty() ? nullUuid : QVariant(rowUuid.toUtf8());
        QSqlQuery& q = row ? update : insertNew;
        if (row) {
          q.bindValue(0, optionalId(serverId));
          q.bindValue(1, takesUuid ? uuidBytes : keptUuid);
          q.bindValue(2, data);
          q.bindValue(3, now);
          q.bindValue(4, serverUpdatedAt);
          q.bindValue(5, deleted);
          q.bindValue(6, *row);
        } else {
          q.bindValue(0, optionalId(serverId));
          q.bindValue(1, takesUuid ? uuidBytes : nullUuid);
          q.bindValue(2, tenantId);
          q.bindValue(3, data);
          q.bindValue(4, now);
          q.bindValue(5, serverUpdatedAt);
          q.bindValue(6, deleted);
        }
        run(q);
        if (!row && q.numRowsAffected() == 0) {
          throw AppError(QStringLiteral("Local store: a pulled record of %1 found no row").arg(table));
        }
      }
      if (serverId) storedIds.insert(*serverId);
    }
    tx.commit();
    return notes;
    // The records are freed here on the worker, once the result has been handed back.
  });
  shared.reset();
  QStringList notes = co_await task;
  co_return notes;
}

// -------------------------------------------------------------------------------------------
// Metadata

QCoro::Task<std::optional<QString>> LocalDatabaseService::getMeta(QString key) {
  auto task = onWorker<std::optional<QString>>([key](Worker& w) -> std::optional<QString> {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("SELECT value FROM sync_meta WHERE key = ?"));
    q.bindValue(0, key);
    run(q);
    if (!q.next() || q.value(0).isNull()) return std::nullopt;
    return q.value(0).toString();
  });
  std::optional<QString> out = co_await task;
  co_return out;
}

QCoro::Task<> LocalDatabaseService::setMeta(QString key, QString value) {
  auto task = onWorker<void>([key, value](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("INSERT OR REPLACE INTO sync_meta (key, value) VALUES (?, ?)"));
    q.bindValue(0, key);
    q.bindValue(1, value);
    run(q);
  });
  co_await task;
}

QCoro::Task<> LocalDatabaseService::checkWritable() {
  const qint64 now = nowMs();
  auto task = onWorker<void>([now](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("INSERT OR REPLACE INTO sync_meta (key, value) VALUES ('last_write_check', ?)"));
    q.bindValue(0, QString::number(now));
    run(q);
  });
  co_await task;
}

// -------------------------------------------------------------------------------------------
// Queue

QCoro::Task<Json> LocalDatabaseService::getPendingQueue(qint64 tenantId) {
  auto task = onWorker<Json>([tenantId](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("SELECT %1 FROM sync_queue WHERE tenant_id = ? ORDER BY id")
                                       .arg(kQueueColumns));
    q.bindValue(0, tenantId);
    run(q);
    Json entries = Json::array();
    while (q.next()) entries.push_back(queueEntry(q));
    return entries;
  });
  Json out = co_await task;
  co_return out;
}

QCoro::Task<Json> LocalDatabaseService::getQueueEntry(qint64 entryId) {
  auto task = onWorker<Json>([entryId](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("SELECT %1 FROM sync_queue WHERE id = ?").arg(kQueueColumns));
    q.bindValue(0, entryId);
    run(q);
    return q.next() ? queueEntry(q) : Json();
  });
  Json out = co_await task;
  co_return out;
}

namespace {

// Answers the new entry's id.
qint64 insertQueueEntry(const QSqlDatabase& db, const QString& clientUuid, const QString& entityType,
                        const QString& operation, const QString& text, qint64 tenantId, qint64 now,
                        const QString& label) {
  QSqlQuery q = prepared(db, QStringLiteral("INSERT INTO sync_queue (entity_type, client_uuid, operation, "
                                            "payload, retry_count, created_at, tenant_id, label) "
                                            "VALUES (?, ?, ?, ?, 0, ?, ?, ?)"));
  q.bindValue(0, entityType);
  q.bindValue(1, clientUuid);
  q.bindValue(2, operation);
  q.bindValue(3, text);
  q.bindValue(4, now);
  q.bindValue(5, tenantId);
  q.bindValue(6, label.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(label));
  run(q);
  return q.lastInsertId().toLongLong();
}

}  // namespace

QCoro::Task<qint64> LocalDatabaseService::enqueue(QString clientUuid, QString entityType, QString operation,
                                                  Json payload, qint64 tenantId, QString label) {
  checkedTable(entityType);
  const QString text = recordText(payload);
  const qint64 now = nowMs();
  auto task = onWorker<qint64>([clientUuid, entityType, operation, text, tenantId, now, label](Worker& w) {
    requireOpen(w);
    return insertQueueEntry(w.db(), clientUuid, entityType, operation, text, tenantId, now, label);
  });
  const qint64 id = co_await task;
  co_return id;
}

QCoro::Task<> LocalDatabaseService::removeFromQueue(qint64 entryId) {
  auto task = onWorker<void>([entryId](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("DELETE FROM sync_queue WHERE id = ?"));
    q.bindValue(0, entryId);
    run(q);
  });
  co_await task;
}

QCoro::Task<> LocalDatabaseService::markQueueRefused(qint64 entryId, std::optional<QString> message) {
  const qint64 now = nowMs();
  auto task = onWorker<void>([entryId, message, now](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("UPDATE sync_queue SET retry_count = COALESCE(retry_count, 0) + 1, "
                                                  "last_error = ?, refused_at = ? WHERE id = ?"));
    q.bindValue(0, optionalText(message));
    q.bindValue(1, now);
    q.bindValue(2, entryId);
    run(q);
  });
  co_await task;
}

QCoro::Task<bool> LocalDatabaseService::allowAgain(qint64 entryId) {
  auto task = onWorker<bool>([entryId](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("UPDATE sync_queue SET refused_at = NULL "
                                                  "WHERE id = ? AND refused_at IS NOT NULL"));
    q.bindValue(0, entryId);
    run(q);
    return q.numRowsAffected() > 0;
  });
  const bool changed = co_await task;
  co_return changed;
}

QCoro::Task<> LocalDatabaseService::markQueueError(qint64 entryId, std::optional<QString> message) {
  auto task = onWorker<void>([entryId, message](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("UPDATE sync_queue SET retry_count = COALESCE(retry_count, 0) + 1, "
                                                  "last_error = ? WHERE id = ?"));
    q.bindValue(0, optionalText(message));
    q.bindValue(1, entryId);
    run(q);
  });
  co_await task;
}

// -------------------------------------------------------------------------------------------
// Local copies

QCoro::Task<Json> LocalDatabaseService::getByClientUuid(QString table, QString clientUuid, qint64 tenantId) {
  checkedTable(table);
  auto task = onWorker<Json>([table, clientUuid, tenantId](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("SELECT data, client_uuid, server_id, sync_status FROM %1 "
                                                  "WHERE client_uuid = ? AND tenant_id = ? AND is_deleted = 0")
                                       .arg(table));
    q.bindValue(0, clientUuid);
    q.bindValue(1, tenantId);
    run(q);
    return q.next() ? localCopy(q) : Json();
  });
  Json out = co_await task;
  co_return out;
}

QCoro::Task<Json> LocalDatabaseService::getByServerId(QString table, qint64 serverId, qint64 tenantId) {
  checkedTable(table);
  auto task = onWorker<Json>([table, serverId, tenantId](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), QStringLiteral("SELECT data, client_uuid, server_id, sync_status FROM %1 "
                                                  "WHERE server_id = ? AND tenant_id = ? AND is_deleted = 0 "
                                                  "ORDER BY client_uuid IS NULL, id LIMIT 1")
                                       .arg(table));
    q.bindValue(0, serverId);
    q.bindValue(1, tenantId);
    run(q);
    return q.next() ? localCopy(q) : Json();
  });
  Json out = co_await task;
  co_return out;
}

namespace {

// A server id stays on the row that holds it under a client uuid of its own (ids only in the log).
void logServerIdKept(const QString& table, qint64 serverId, qint64 holder, const QString& taker) {
  qWarning().noquote() << QStringLiteral("Local store: server id %1 of %2 stays on row %3; %4 does not take it")
                              .arg(serverId)
                              .arg(table)
                              .arg(holder)
                              .arg(taker);
}

// Whether the row `rowId` may take `serverId` in its shop. A row of the shop that holds it without
// a client uuid is the same record, stored by a pull before its uuid was known: it gives way (is
// dropped). A row that holds it under a client uuid of its own keeps it (logged, ids only).
bool mayTakeServerId(const QSqlDatabase& db, const QString& table, qint64 rowId, qint64 serverId) {
  QSqlQuery holder = prepared(db, QStringLiteral("SELECT id, client_uuid FROM %1 WHERE server_id = ? AND id <> ? AND "
                                                 "tenant_id IS (SELECT tenant_id FROM %1 WHERE id = ?)")
                                      .arg(table));
  holder.bindValue(0, serverId);
  holder.bindValue(1, rowId);
  holder.bindValue(2, rowId);
  run(holder);
  if (!holder.next()) return true;
  const qint64 other = holder.value(0).toLongLong();
  const bool ownUuid = !holder.value(1).isNull() && !holder.value(1).toString().isEmpty();
  holder.finish();
  if (ownUuid) {
    logServerIdKept(table, serverId, other, QStringLiteral("row %1").arg(rowId));
    return false;
  }
  QSqlQuery drop = prepared(db, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table));
  drop.bindValue(0, other);
  run(drop);
  return true;
}

// The shop's row of a client uuid.
std::optional<qint64> rowOf(const QSqlDatabase& db, const QString& table, const QString& clientUuid, qint64 tenantId) {
  QSqlQuery q = prepared(db, QStringLiteral("SELECT id FROM %1 WHERE client_uuid = ? AND tenant_id = ?").arg(table));
  q.bindValue(0, clientUuid);
  q.bindValue(1, tenantId);
  run(q);
  if (!q.next()) return std::nullopt;
  return q.value(0).toLongLong();
}

// Writes the local copy of `clientUuid` in the shop's rows (see saveLocalRow); runs inside the
// caller's transaction.
void writeLocalRow(const QSqlDatabase& db, const QString& table, const QString& clientUuid, const QString& text,
                   const QString& syncStatus, const std::optional<qint64>& serverId, qint64 tenantId, qint64 now) {
  if (const std::optional<qint64> row = rowOf(db, table, clientUuid, tenantId)) {
    const bool takes = serverId && mayTakeServerId(db, table, *row, *serverId);
    QSqlQuery update = prepared(db, QStringLiteral("UPDATE %1 SET data = ?, sync_status = ?, local_updated_at = ?, "
                                                   "server_id = COALESCE(?, server_id), is_deleted = 0 WHERE id = ?")
                                        .arg(table));
    update.bindValue(0, text);
    update.bindValue(1, syncStatus);
    update.bindValue(2, now);
    update.bindValue(3, takes ? optionalId(serverId) : optionalId(std::nullopt));
    update.bindValue(4, *row);
    run(update);
    return;
  }
  bool serverIdFree = true;
  if (serverId) {
    // A pulled row that came without a client uuid takes this one.
    QSqlQuery adopt = prepared(db, QStringLiteral("UPDATE %1 SET client_uuid = ?, data = ?, sync_status = ?, "
                                                  "local_updated_at = ?, is_deleted = 0 WHERE id = "
                                                  "(SELECT id FROM %1 WHERE server_id = ? AND tenant_id = ? "
                                                  "AND client_uuid IS NULL ORDER BY id LIMIT 1)")
                                       .arg(table));
    adopt.bindValue(0, clientUuid);
    adopt.bindValue(1, text);
    adopt.bindValue(2, syncStatus);
    adopt.bindValue(3, now);
    adopt.bindValue(4, *serverId);
    adopt.bindValue(5, tenantId);
    run(adopt);
    if (adopt.numRowsAffected() > 0) return;
    // Held by the row of another client uuid: that row keeps it.
    QSqlQuery held = prepared(db, QStringLiteral("SELECT id FROM %1 WHERE server_id = ? AND tenant_id = ?").arg(table));
    held.bindValue(0, *serverId);
    held.bindValue(1, tenantId);
    run(held);
    if (held.next()) {
      serverIdFree = false;
      logServerIdKept(table, *serverId, held.value(0).toLongLong(), QStringLiteral("a new local copy"));
    }
  }
  QSqlQuery insert = prepared(db, QStringLiteral("INSERT INTO %1 (server_id, client_uuid, tenant_id, data, "
                                                 "sync_status, local_updated_at) VALUES (?, ?, ?, ?, ?, ?)")
                                      .arg(table));
  insert.bindValue(0, serverIdFree ? optionalId(serverId) : optionalId(std::nullopt));
  insert.bindValue(1, clientUuid);
  insert.bindValue(2, tenantId);
  insert.bindValue(3, text);
  insert.bindValue(4, syncStatus);
  insert.bindValue(5, now);
  run(insert);
}

}  // namespace

QCoro::Task<> LocalDatabaseService::saveLocalRow(QString table, QString clientUuid, Json record,
                                                 QString syncStatus, std::optional<qint64> serverId,
                                                 qint64 tenantId) {
  checkedTable(table);
  if (clientUuid.isEmpty()) throw AppError(QStringLiteral("Local store: a local row needs a client uuid"));
  const QString text = recordText(withoutLocalKeys(std::move(record)));
  const qint64 now = nowMs();
  auto task = onWorker<void>([table, clientUuid, text, syncStatus, serverId, tenantId, now](Worker& w) {
    requireOpen(w);
    QSqlDatabase db = w.db();
    Transaction tx(db);
    writeLocalRow(db, table, clientUuid, text, syncStatus, serverId, tenantId, now);
    tx.commit();
  });
  co_await task;
}

QCoro::Task<qint64> LocalDatabaseService::saveAndEnqueue(QString table, QString clientUuid, Json record,
                                                         QString syncStatus, std::optional<qint64> serverId,
                                                         QString operation, Json payload, qint64 tenantId,
                                                         QString label) {
  checkedTable(table);
  if (clientUuid.isEmpty()) throw AppError(QStringLiteral("Local store: a local row needs a client uuid"));
  const QString text = recordText(withoutLocalKeys(std::move(record)));
  const QString payloadText = recordText(payload);
  const qint64 now = nowMs();
  auto task = onWorker<qint64>(
      [table, clientUuid, text, syncStatus, serverId, operation, payloadText, tenantId, now, label](Worker& w) {
        requireOpen(w);
        QSqlDatabase db = w.db();
        Transaction tx(db);
        writeLocalRow(db, table, clientUuid, text, syncStatus, serverId, tenantId, now);
        const qint64 id = insertQueueEntry(db, clientUuid, table, operation, payloadText, tenantId, now, label);
        tx.commit();
        return id;
      });
  const qint64 id = co_await task;
  co_return id;
}

QCoro::Task<> LocalDatabaseService::deleteLocalRow(QString table, QString clientUuid, std::optional<qint64> tenantId) {
  checkedTable(table);
  auto task = onWorker<void>([table, clientUuid, tenantId](Worker& w) {
    requireOpen(w);
    QSqlQuery q = prepared(w.db(), tenantId ? QStringLiteral("DELETE FROM %1 WHERE client_uuid = ? AND tenant_id = ?").arg(table)
                                            : QStringLiteral("DELETE FROM %1 WHERE client_uuid = ?").arg(table));
    q.bindValue(0, clientUuid);
    if (tenantId) q.bindValue(1, *tenantId);
    run(q);
  });
  co_await task;
}

QCoro::Task<> LocalDatabaseService::markSynced(QString table, QString clientUuid, std::optional<qint64> serverId,
                                               QList<qint64> appliedEntryIds, std::optional<qint64> tenantId) {
  checkedTable(table);
  auto task = onWorker<void>([table, clientUuid, serverId, appliedEntryIds, tenantId](Worker& w) {
    requireOpen(w);
    QSqlDatabase db = w.db();
    Transaction tx(db);
    bool stillQueued = false;
    QSqlQuery queued = prepared(db, tenantId ? QStringLiteral("SELECT id FROM sync_queue WHERE client_uuid = ? AND tenant_id = ?")
                                             : QStringLiteral("SELECT id FROM sync_queue WHERE client_uuid = ?"));
    queued.bindValue(0, clientUuid);
    if (tenantId) queued.bindValue(1, *tenantId);
    run(queued);
    while (queued.next()) {
      if (!appliedEntryIds.contains(queued.value(0).toLongLong())) stillQueued = true;
    }
    queued.finish();
    QList<qint64> rows;
    {
      QSqlQuery q = prepared(db, QStringLiteral("SELECT id FROM %1 WHERE client_uuid = ?%2")
                                     .arg(table, tenantId ? QStringLiteral(" AND tenant_id = ?") : QString()));
      q.bindValue(0, clientUuid);
      if (tenantId) q.bindValue(1, *tenantId);
      run(q);
      while (q.next()) rows.append(q.value(0).toLongLong());
    }
    QSqlQuery q = prepared(db, QStringLiteral("UPDATE %1 SET server_id = COALESCE(?, server_id), "
                                              "sync_status = CASE WHEN ? THEN sync_status ELSE 'synced' END "
                                              "WHERE id = ?")
                                   .arg(table));
    for (const qint64 row : rows) {
      const bool takes = serverId && mayTakeServerId(db, table, row, *serverId);
      q.bindValue(0, takes ? optionalId(serverId) : optionalId(std::nullopt));
      q.bindValue(1, stillQueued ? 1 : 0);
      q.bindValue(2, row);
      run(q);
    }
    tx.commit();
  });
  co_await task;
}
