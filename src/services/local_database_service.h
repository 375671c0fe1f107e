#pragma once
// The local SQLite store: one table per synchronised record type, the queue of operations
// waiting to be pushed to the server (`sync_queue`) and the sync metadata (`sync_meta`), in the
// file "larkmoor.db" of the user's documents folder.
//
// Every SQLite call runs on the store's own worker thread, over a connection that lives there;
// the operations below are called from the user-interface thread and complete there. Values
// always travel as bound parameters; table names are checked against the fixed list.
//
// What the store keeps:
// - the records of the server that a sync pull hands it, one row per record, matched by the
//   server id and the client uuid within its shop (a pulled record replaces the row it matches, unless that row
//   still has operations waiting in the queue: then the local change stays until it is pushed);
// - the local copies of what was created or changed on this device, with their sync status;
// - every queued operation, with the shop (tenant) that queued it, until the server applied it
//   (one the server refused stays, marked refused, until the user retries or discards it);
// - the server time of the last pull of each shop.
// Every row belongs to one shop; the lookups see only the rows of the shop asked for.
//
// The operations fail with AppError when the store is not open (init failed or never ran) or
// SQLite refuses a statement; `init` never fails. A refused statement is logged with SQLite's own
// words, and its AppError tells the user what it means: "The device is out of space: the change
// was not saved" (a full disk), "The local store cannot be written", or "The local store cannot
// be read".
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QThread;
class QObject;

class LocalDatabaseService {
public:
  // `folder`: where the database file goes; empty means the user's documents folder, looked up
  // when `init` runs.
  explicit LocalDatabaseService(QString folder = QString());
  ~LocalDatabaseService();
  LocalDatabaseService(const LocalDatabaseService&) = delete;
  LocalDatabaseService& operator=(const LocalDatabaseService&) = delete;

  // The process-wide store, created on first use (creating it opens nothing).
  static LocalDatabaseService& instance();
  // Tests: puts another store in place of the process-wide one; answers the one it replaced.
  static std::unique_ptr<LocalDatabaseService> replaceInstance(std::unique_ptr<LocalDatabaseService> store);
  // Ends the process-wide store's worker thread, when there is a store: as the program ends.
  static void closeInstance();

  // Ends the worker thread once its current job is done; the jobs it had not begun, and every
  // operation asked for from now on, fail with "Local store is not available". The store object
  // stays, closed, for whatever still holds it.
  void close();

  static constexpr const char* kFileName = "larkmoor.db";
  // The thirteen record tables, in creation order.
  static const QStringList& entityTables();
  // The fifteen tables, in the order they are checked at start.
  static const QStringList& allTables();
  // The `sync_meta` key of a shop's last-pull server time.
  static QString lastPullKey(qint64 tenantId);

  // Opens the file (creating the folder when it is missing) and makes sure every table exists.
  // Never fails: a failure (a full disk, say) leaves the store closed, never open without its
  // tables, and keeps the reason in openError().
  QCoro::Task<> init();
  bool isOpen() const { return open_; }
  // Why the last `init` left the store closed, for the user: "The local store cannot be opened",
  // or "The device is out of space: the local store cannot be opened"; empty when it opened.
  // SQLite's own words are in the log.
  QString openError() const { return openError_; }
  // The file path once `init` has chosen it.
  QString filePath() const { return path_; }
  // Tests: sets one of SQLite's limits on the store's own connection, to stand for a full disk
  // (`max_page_count`: the pages the file may grow to) or a store that cannot be written
  // (`query_only`: 1). Other names are refused.
  QCoro::Task<> setLimitForTest(QString pragma, qint64 value);

  // --- Records pulled from the server ----------------------------------------------------
  // Stores the pulled records of one table in one transaction, marked `synced`, so that the row of
  // each server id holds what the server sent last for that id (when one pull sends an id more
  // than once, only its last copy is applied). A record (a JSON object with the server's `id` and usually `client_uuid`)
  // goes to the shop's row of its id; else to the row of its client uuid when that row has no
  // server id yet (the same record, made here), which then takes the id from any row that held
  // it; else to a new row. Its client uuid moves to its row from the row of another id, which
  // keeps its id and data. A row whose client uuid still has queued operations keeps its local
  // data and its uuid, and neither gives way nor gives its uuid up: it only learns its server id.
  // A record without an id updates the row of its client uuid, keeping that row's id.
  // A record with a non-null `deleted_at` is kept with `is_deleted` 1. A record that
  // pulledRecordRefusal() refuses is skipped. A server id stays on one row of a shop and table,
  // and no row is lost but one that held an id and gave way to the row that took it.
  // Answers what the records contradicted and how it was settled, with ids and client uuids only
  // ("id 5: its client_uuid u-1 moves to it from id 9"), for the log.
  QCoro::Task<QStringList> replaceAll(QString table, Json records, qint64 tenantId);
  // Why a pulled record cannot be stored, or nothing when it can: its `id` must be a record id
  // (json_read::readId: a JSON integer above 0 or a text of digits, "1" being the record 1), and a
  // record without an id needs a client uuid. Without either it would be a new row on every pull.
  static std::optional<QString> pulledRecordRefusal(const Json& record);

  // --- Metadata ------------------------------------------------------------------------------
  QCoro::Task<std::optional<QString>> getMeta(QString key);
  QCoro::Task<> setMeta(QString key, QString value);
  // Writes the time into `sync_meta` (key "last_write_check") and fails as any write of the
  // store fails: whether the store can record something now (a sync push asks before it sends).
  QCoro::Task<> checkWritable();

  // --- Queue -----------------------------------------------------------------------------
  // The shop's queued operations in the order they were queued, each an object {id,
  // entity_type, operation, client_uuid, payload (the object to send), retry_count, last_error,
  // refused (true once the server refused it: it is not pushed again until the user lets it),
  // refused_at, label (the record's name as the user knows it, or null), created_at}.
  // Operations of other shops are neither answered nor touched.
  QCoro::Task<Json> getPendingQueue(qint64 tenantId);
  // One entry as getPendingQueue gives it; null when it is no longer queued.
  QCoro::Task<Json> getQueueEntry(qint64 entryId);
  // Answers the new entry's id. `label`: the record's name for the user (item or customer name,
  // rental number), empty when there is none.
  QCoro::Task<qint64> enqueue(QString clientUuid, QString entityType, QString operation, Json payload,
                              qint64 tenantId, QString label = QString());
  QCoro::Task<> removeFromQueue(qint64 entryId);
  // Counts a failed attempt and keeps the message (null: none); the entry goes out again.
  QCoro::Task<> markQueueError(qint64 entryId, std::optional<QString> message);
  // The server refused the operation: counted as a failed attempt with its message, and kept back
  // from every push until allowAgain.
  QCoro::Task<> markQueueRefused(qint64 entryId, std::optional<QString> message);
  // A refused operation may go out again (once more: a new refusal keeps it back again). Answers
  // false when the entry is gone or was not refused.
  QCoro::Task<bool> allowAgain(qint64 entryId);

  // --- Local copies ----------------------------------------------------------------------
  // The shop's live (not deleted) local copy of a record: the record's own keys plus
  // `_client_uuid` and `_server_id` (each when known) and `_sync_status`; null when there is none.
  // By server id, a row with a client uuid comes first.
  QCoro::Task<Json> getByClientUuid(QString table, QString clientUuid, qint64 tenantId);
  QCoro::Task<Json> getByServerId(QString table, qint64 serverId, qint64 tenantId);
  // Stores a record as the local copy of `clientUuid` (keys beginning with "_" are dropped),
  // with the sync status given; `serverId` when the record exists on the server (a pulled row of
  // that server id without a client uuid then becomes this copy; the row of another client uuid
  // keeps it, as with markSynced).
  QCoro::Task<> saveLocalRow(QString table, QString clientUuid, Json record, QString syncStatus,
                             std::optional<qint64> serverId, qint64 tenantId);
  // The local copy and its queued operation in one transaction: both are kept or neither.
  // Answers the queue entry's id.
  QCoro::Task<qint64> saveAndEnqueue(QString table, QString clientUuid, Json record, QString syncStatus,
                                     std::optional<qint64> serverId, QString operation, Json payload,
                                     qint64 tenantId, QString label = QString());
  // `tenantId`, when given, limits these to the rows of that shop.
  QCoro::Task<> deleteLocalRow(QString table, QString clientUuid, std::optional<qint64> tenantId = std::nullopt);
  // The server applied the operations `appliedEntryIds` of this record: it learns its server id
  // and becomes `synced`, unless other operations of it are still queued. A server id that another
  // row of the shop holds under a client uuid of its own stays there (this row does not learn it);
  // one held by a row without a client uuid (the same record, pulled before) moves here.
  QCoro::Task<> markSynced(QString table, QString clientUuid, std::optional<qint64> serverId,
                           QList<qint64> appliedEntryIds, std::optional<qint64> tenantId = std::nullopt);

  struct Worker;

private:
  // Runs `job` on the worker thread and completes with its result (or its failure) here.
  template <typename R>
  QCoro::Task<R> onWorker(std::function<R(Worker&)> job);

  QString folder_;
  QString path_;
  QString openError_;
  bool open_ = false;
  std::shared_ptr<Worker> worker_;
  QThread* thread_ = nullptr;
  QObject* context_ = nullptr;  // the worker thread's object; null once closed
};
