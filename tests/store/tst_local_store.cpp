// The local store: its file and schema, repairs of older files, a folder it cannot use, and what
// its row, queue and metadata operations keep.
#include <QDebug>
#include <QFile>
#include <map>
#include <csignal>
#include <sys/resource.h>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/app_error.h"
#include "core/json_read.h"
#include "services/local_database_service.h"
#include "store/store_test_util.h"
#include "support/test_env.h"

using namespace store_test;

namespace {

const QStringList kEntityColumns = {QStringLiteral("id"),          QStringLiteral("server_id"),
                                    QStringLiteral("client_uuid"), QStringLiteral("tenant_id"),
                                    QStringLiteral("data"),        QStringLiteral("sync_status"),
                                    QStringLiteral("local_updated_at"), QStringLiteral("server_updated_at"),
                                    QStringLiteral("is_deleted")};

QStringList tableNames(const FileView& v) {
  QStringList names = v.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                              "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
  return names;
}

QStringList sorted(QStringList l) {
  l.sort();
  return l;
}

// A version-1 file as an earlier build wrote it: the tables given, the queue without the shop.
void writeVersionOneFile(const QString& path, const QStringList& tables) {
  FileView v(path);
  for (const QString& t : tables) {
    if (t == QStringLiteral("sync_queue")) {
      v.exec(QStringLiteral("CREATE TABLE sync_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT NULL, "
                            "client_uuid TEXT NOT NULL, operation TEXT NOT NULL, payload TEXT NOT NULL, "
                            "retry_count INTEGER DEFAULT 0, last_error TEXT, created_at INTEGER NOT NULL)"));
    } else if (t == QStringLiteral("sync_meta")) {
      v.exec(QStringLiteral("CREATE TABLE sync_meta (key TEXT PRIMARY KEY, value TEXT)"));
    } else {
      v.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, "
                            "client_uuid TEXT UNIQUE, tenant_id INTEGER, data TEXT NOT NULL, "
                            "sync_status TEXT NOT NULL DEFAULT 'synced', local_updated_at INTEGER NOT NULL, "
                            "server_updated_at TEXT, is_deleted INTEGER NOT NULL DEFAULT 0)")
                 .arg(t));
    }
  }
  v.exec(QStringLiteral("PRAGMA user_version = 1"));
}

// A version-2 file as an earlier build wrote it: client uuids unique within a shop, server ids on
// an index that did not keep them to one row.
void writeVersionTwoFile(const QString& path) {
  FileView v(path);
  for (const QString& t : LocalDatabaseService::entityTables()) {
    v.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, server_id INTEGER, client_uuid TEXT, "
                          "tenant_id INTEGER, data TEXT NOT NULL, sync_status TEXT NOT NULL DEFAULT 'synced', "
                          "local_updated_at INTEGER NOT NULL, server_updated_at TEXT, is_deleted INTEGER NOT NULL "
                          "DEFAULT 0, UNIQUE (tenant_id, client_uuid))")
               .arg(t));
    v.exec(QStringLiteral("CREATE INDEX idx_%1_uuid ON %1 (client_uuid)").arg(t));
    v.exec(QStringLiteral("CREATE INDEX idx_%1_server ON %1 (server_id)").arg(t));
    v.exec(QStringLiteral("CREATE INDEX idx_%1_sync ON %1 (sync_status)").arg(t));
  }
  v.exec(QStringLiteral("CREATE TABLE sync_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, entity_type TEXT NOT NULL, "
                        "client_uuid TEXT NOT NULL, operation TEXT NOT NULL, payload TEXT NOT NULL, retry_count "
                        "INTEGER DEFAULT 0, last_error TEXT, created_at INTEGER NOT NULL, tenant_id INTEGER, "
                        "refused_at INTEGER, label TEXT)"));
  v.exec(QStringLiteral("CREATE TABLE sync_meta (key TEXT PRIMARY KEY, value TEXT)"));
  v.exec(QStringLiteral("PRAGMA user_version = 2"));
}

// Every (shop, server id) held by two rows of a table; empty when none is.
QStringList sharedServerIds(const FileView& v, const QString& table) {
  return v.column(QStringLiteral("SELECT tenant_id || ':' || server_id FROM %1 WHERE server_id IS NOT NULL "
                                 "GROUP BY tenant_id, server_id HAVING COUNT(*) > 1")
                      .arg(table));
}

Json rows(const FileView& v, const QString& table) {
  QSqlQuery q(v.db());
  q.exec(QStringLiteral("SELECT server_id, client_uuid, tenant_id, data, sync_status, is_deleted, server_updated_at "
                        "FROM %1 ORDER BY id")
             .arg(table));
  Json out = Json::array();
  while (q.next()) {
    Json r = Json::object();
    r["server_id"] = q.value(0).isNull() ? Json(nullptr) : Json(q.value(0).toLongLong());
    r["client_uuid"] = q.value(1).isNull() ? Json(nullptr) : Json(q.value(1).toString().toStdString());
    r["tenant_id"] = q.value(2).toLongLong();
    r["data"] = Json::parse(q.value(3).toString().toStdString());
    r["sync_status"] = q.value(4).toString().toStdString();
    r["is_deleted"] = q.value(5).toInt();
    r["server_updated_at"] = q.value(6).isNull() ? Json(nullptr) : Json(q.value(6).toString().toStdString());
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

class LocalStoreTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  int n_ = 0;
  QString nextFolder() { return dir_.filePath(QStringLiteral("case-%1").arg(++n_)); }

private Q_SLOTS:
  void firstStartCreatesTheFileWithEveryTableAndIndex() {
    // The process-wide store uses the documents folder, which does not exist yet.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(documents.startsWith(test_support::homeDir()));
    QDir(documents).removeRecursively();
    LocalDatabaseService store;
    run(store.init());
    QVERIFY(store.isOpen());
    QCOMPARE(store.filePath(), QDir(documents).filePath(QStringLiteral("larkmoor.db")));
    QVERIFY(QFile::exists(store.filePath()));

    FileView v(store.filePath());
    QCOMPARE(tableNames(v), sorted(LocalDatabaseService::allTables()));
    const QStringList indexes = v.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' "
                                                        "AND name LIKE 'idx_%' ORDER BY name"));
    QCOMPARE(indexes.size(), 39);
    for (const QString& t : LocalDatabaseService::entityTables()) {
      for (const char* suffix : {"uuid", "server", "sync"}) {
        QVERIFY2(indexes.contains(QStringLiteral("idx_%1_%2").arg(t, QLatin1String(suffix))), qPrintable(t));
      }
      QCOMPARE(v.column(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(t)),
               kEntityColumns);
    }
    QCOMPARE(v.column(QStringLiteral("SELECT name FROM pragma_table_info('sync_queue') ORDER BY cid")),
             (QStringList{"id", "entity_type", "client_uuid", "operation", "payload", "retry_count", "last_error",
                          "created_at", "tenant_id", "refused_at", "label"}));
    QCOMPARE(v.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    // The file holds the shop's customers: this user alone reads it.
    QCOMPARE(QFile::permissions(store.filePath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  void aMissingTableIsAddedAndTheOthersKeepTheirRows() {
    const QString folder = nextFolder();
    {
      LocalDatabaseService store(folder);
      run(store.init());
      run(store.enqueue(QStringLiteral("u-1"), QStringLiteral("customers"), QStringLiteral("create"),
                        parse(R"({"name":"Ali"})"), 4));
    }
    const QString path = QDir(folder).filePath(QStringLiteral("larkmoor.db"));
    {
      FileView v(path);
      QVERIFY(v.exec(QStringLiteral("DROP TABLE sync_meta")));
      QVERIFY(v.exec(QStringLiteral("DROP TABLE rentals")));
    }
    LocalDatabaseService store(folder);
    run(store.init());
    QVERIFY(store.isOpen());
    FileView v(path);
    QCOMPARE(tableNames(v), sorted(LocalDatabaseService::allTables()));
    QCOMPARE(v.column(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'idx_rentals_%'")).size(), 3);
    QCOMPARE(run(store.getPendingQueue(4)).size(), size_t(1));
    run(store.setMeta(QStringLiteral("k"), QStringLiteral("v")));
    QCOMPARE(run(store.getMeta(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("v")));
  }

  // An earlier file's queue gets the shop column; what it held stays, but belongs to no shop and
  // is therefore never pushed into one.
  void anOlderQueueGetsItsShopColumn() {
    const QString folder = nextFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("larkmoor.db"));
    writeVersionOneFile(path, LocalDatabaseService::allTables());
    {
      FileView v(path);
      QVERIFY(v.exec(QStringLiteral("INSERT INTO sync_queue (entity_type, client_uuid, operation, payload, created_at) "
                                    "VALUES ('customers', 'old', 'create', '{}', 1)")));
    }
    LocalDatabaseService store(folder);
    run(store.init());
    QVERIFY(store.isOpen());
    FileView v(path);
    const QStringList columns = v.column(QStringLiteral("SELECT name FROM pragma_table_info('sync_queue')"));
    for (const char* column : {"tenant_id", "refused_at", "label"}) QVERIFY2(columns.contains(column), column);
    QCOMPARE(v.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")).toInt(), 1);
    QCOMPARE(run(store.getPendingQueue(0)).size(), size_t(0));
    QCOMPARE(v.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
  }

  // A file whose client uuids were unique across shops is rebuilt with them unique within a
  // shop: every row stays as it was, and another shop may then hold the same uuid.
  void anOlderFileGetsClientUuidsPerShop() {
    const QString folder = nextFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("larkmoor.db"));
    writeVersionOneFile(path, LocalDatabaseService::allTables());
    {
      FileView v(path);
      QVERIFY(v.exec(QStringLiteral("INSERT INTO customers (server_id, client_uuid, tenant_id, data, sync_status, "
                                    "local_updated_at) VALUES (9, 'u', 1, '{\"name\":\"A\"}', 'pending_update', 5)")));
    }
    LocalDatabaseService store(folder);
    run(store.init());
    QVERIFY(store.isOpen());
    run(store.replaceAll(QStringLiteral("customers"), parse(R"([{"id":3,"client_uuid":"u","name":"B"}])"), 2));
    const Json a = run(store.getByClientUuid(QStringLiteral("customers"), QStringLiteral("u"), 1));
    COMPARE_JSON(a, parse(R"({"name":"A","_client_uuid":"u","_server_id":9,"_sync_status":"pending_update"})"));
    COMPARE_JSON(run(store.getByClientUuid(QStringLiteral("customers"), QStringLiteral("u"), 2))["name"], Json("B"));
    FileView v(path);
    QCOMPARE(v.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    QCOMPARE(v.column(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'idx_customers_%' ORDER BY name")),
             (QStringList{"idx_customers_server", "idx_customers_sync", "idx_customers_uuid"}));
    QCOMPARE(v.column(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE '%layout1%'")), QStringList());
  }

  // A disk that fills up while the first start makes the tables leaves the store closed, never
  // open without its tables, and says so.
  void aFullDiskAtTheFirstStartLeavesTheStoreClosed() {
    const QString folder = nextFolder();
    QDir().mkpath(folder);
    // Files of this process may not grow past 8 KB for the moment: two pages of SQLite.
    struct rlimit before {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 8192;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    LocalDatabaseService store(folder);
    run(store.init());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    QVERIFY(!store.isOpen());
    // In the program's words; SQLite's own are in the log.
    QCOMPARE(store.openError(), QStringLiteral("The local store cannot be opened"));
    const auto failure = failureOf(store.getPendingQueue(1));
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: Local store is not available"));

    // With room again, the next start makes every table.
    LocalDatabaseService again(folder);
    run(again.init());
    QVERIFY(again.isOpen());
    QVERIFY(again.openError().isEmpty());
    FileView v(again.filePath());
    QCOMPARE(tableNames(v), sorted(LocalDatabaseService::allTables()));
  }

  void aFolderThatCannotBeUsedLeavesTheStoreClosed() {
    // A path below a plain file can be neither created nor written (also for root).
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LocalDatabaseService store(blocker.fileName() + QStringLiteral("/Documents"));
    run(store.init());
    QVERIFY(!store.isOpen());
    const auto failure = failureOf(store.getPendingQueue(1));
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: Local store is not available"));
    QVERIFY(failureOf(store.saveLocalRow(QStringLiteral("customers"), QStringLiteral("u"), parse("{}"),
                                         QStringLiteral("pending_create"), std::nullopt, 1)));
  }

  void aFileThatIsNotADatabaseLeavesTheStoreClosed() {
    const QString folder = nextFolder();
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("larkmoor.db")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    LocalDatabaseService store(folder);
    run(store.init());
    QVERIFY(!store.isOpen());
  }

  // Pulled records: matched by client uuid, else by the shop's server id; the row of a record
  // with queued operations keeps its local change; deletions are kept as such.
  void pulledRecordsAreMatchedByClientUuidAndServerId() {
    LocalDatabaseService store(nextFolder());
    run(store.init());
    const QString items = QStringLiteral("items");
    run(store.replaceAll(items,
                         parse(R"([{"id":1,"client_uuid":"a","name":"Drill","updated_at":"t1"},
                                   {"id":2,"name":"Saw"},
                                   {"id":3,"client_uuid":"c","name":"Tent"}])"),
                         7));
    // A local edit of item 3 waits in the queue.
    run(store.saveLocalRow(items, QStringLiteral("c"), parse(R"j({"id":3,"name":"Tent (big)","_x":1})j"),
                           QStringLiteral("pending_update"), 3, 7));
    run(store.enqueue(QStringLiteral("c"), items, QStringLiteral("update"), parse(R"j({"name":"Tent (big)"})j"), 7));

    run(store.replaceAll(items,
                         parse(R"j([{"id":1,"client_uuid":"a","name":"Drill 2","updated_at":"t2"},
                                   {"id":2,"client_uuid":"b","name":"Saw 2","deleted_at":"t2"},
                                   {"id":3,"client_uuid":"c","name":"Tent (server)"},
                                   {"id":1,"name":"Drill again"}])j"),
                         7));
    run(store.replaceAll(items, parse(R"([{"id":1,"client_uuid":"z","name":"Other shop"}])"), 8));

    FileView v(store.filePath());
    const Json r = rows(v, items);
    QCOMPARE(r.size(), size_t(4));
    // Record 1: updated in place twice (second time by server id, keeping its uuid).
    COMPARE_JSON(r[0]["client_uuid"], Json("a"));
    COMPARE_JSON(r[0]["data"]["name"], Json("Drill again"));
    COMPARE_JSON(r[0]["tenant_id"], Json(7));
    COMPARE_JSON(r[0]["sync_status"], Json("synced"));
    // Record 2: found by its server id, learns its uuid, kept as deleted.
    COMPARE_JSON(r[1]["client_uuid"], Json("b"));
    COMPARE_JSON(r[1]["is_deleted"], Json(1));
    COMPARE_JSON(r[1]["data"]["name"], Json("Saw 2"));
    // Record 3: the queued edit is kept, without its local keys.
    COMPARE_JSON(r[2]["data"], parse(R"j({"id":3,"name":"Tent (big)"})j"));
    COMPARE_JSON(r[2]["sync_status"], Json("pending_update"));
    // Another shop's record with the same server id is a row of its own.
    COMPARE_JSON(r[3]["tenant_id"], Json(8));
    COMPARE_JSON(r[3]["client_uuid"], Json("z"));

    // Stored as text (raw UTF-8), whatever way the values were handed to SQLite.
    run(store.replaceAll(items, parse(R"([{"id":9,"client_uuid":"u9","name":"چارپائی","updated_at":"t9"}])"), 7));
    QCOMPARE(v.column("SELECT DISTINCT typeof(data) || typeof(client_uuid) || typeof(server_updated_at) FROM items "
                      "WHERE server_updated_at IS NOT NULL"),
             QStringList{"texttexttext"});
    QCOMPARE(v.scalar("SELECT data FROM items WHERE server_id = 9").toString(),
             QString::fromUtf8(R"({"id":9,"client_uuid":"u9","name":"چارپائی","updated_at":"t9"})"));

    // Lookups see the shop's live rows only.
    QVERIFY(run(store.getByServerId(items, 1, 8))["name"] == "Other shop");
    QVERIFY(run(store.getByClientUuid(items, QStringLiteral("a"), 8)).is_null());
    QVERIFY(run(store.getByClientUuid(items, QStringLiteral("b"), 7)).is_null());
    const Json copy = run(store.getByClientUuid(items, QStringLiteral("c"), 7));
    COMPARE_JSON(copy, parse(R"j({"id":3,"name":"Tent (big)","_client_uuid":"c","_server_id":3,
                                 "_sync_status":"pending_update"})j"));
  }

  // A server id belongs to one row of a shop and table, and that row takes what the server sends
  // for the id: a record's client uuid moves to it from the row of another id (which keeps its id
  // and data), a row that holds the id gives way to the row of the record's client uuid when that
  // row has no id yet (the same record, made here), and of an id sent twice in one pull only the
  // later copy is applied; what was contradicted is answered for the log. Ids that name no
  // record are never stored. However the records come, no two rows of the table share a server
  // id and every row the store held is still there, found by its server id or its uuid; the same
  // pull again changes nothing.
  void pulledRecordsNeverShareAServerId_data() {
    QTest::addColumn<QByteArray>("before");  // pulled first (tenant 1)
    QTest::addColumn<bool>("localCopy");     // then a local copy "c" without a server id, queued
    QTest::addColumn<QByteArray>("pull");
    QTest::addColumn<QByteArray>("after");   // [server_id, client_uuid, name] by row
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("client uuid of a row with another id")
        << QByteArray(R"([{"id":1,"client_uuid":"a","name":"A"},{"id":2,"client_uuid":"b","name":"B"}])") << false
        << QByteArray(R"([{"id":3,"client_uuid":"a","name":"Three"}])")
        << QByteArray(R"([[1,null,"A"],[2,"b","B"],[3,"a","Three"]])")
        << QStringList{"id 3: its client_uuid a moves to it from id 1"};
    QTest::newRow("the same with the id already stored")
        << QByteArray(R"([{"id":1,"client_uuid":"a","name":"A"},{"id":2,"client_uuid":"b","name":"B"}])") << false
        << QByteArray(R"([{"id":2,"client_uuid":"a","name":"Two"}])")
        << QByteArray(R"([[1,null,"A"],[2,"a","Two"]])") << QStringList{"id 2: its client_uuid a moves to it from id 1"};
    QTest::newRow("id held by the row of another client uuid, the record's uuid a local copy")
        << QByteArray(R"([{"id":1,"client_uuid":"a","name":"A"}])") << true
        << QByteArray(R"([{"id":1,"client_uuid":"c","name":"One"}])") << QByteArray(R"([[1,"c","Local"]])")
        << QStringList{"id 1: the row of client_uuid a gives way to the row of client_uuid c"};
    QTest::newRow("id held by a row without a client uuid: the same record")
        << QByteArray(R"([{"id":5,"name":"Old"}])") << true << QByteArray(R"([{"id":5,"client_uuid":"c","name":"New"}])")
        << QByteArray(R"([[5,"c","Local"]])") << QStringList{};
    QTest::newRow("one pull, one client uuid, two ids")
        << QByteArray("[]") << false << QByteArray(R"([{"id":1,"client_uuid":"a","name":"A"},{"id":2,"client_uuid":"a","name":"B"}])")
        << QByteArray(R"([[1,null,"A"],[2,"a","B"]])") << QStringList{"id 2: its client_uuid a moves to it from id 1"};
    QTest::newRow("one pull, one id, two client uuids")
        << QByteArray("[]") << false << QByteArray(R"([{"id":1,"client_uuid":"a","name":"A"},{"id":1,"client_uuid":"b","name":"B"}])")
        << QByteArray(R"([[1,"b","B"]])") << QStringList{"id 1 came with client_uuids a and b: the last copy is kept"};
    QTest::newRow("one pull, one id with the client uuids of two rows without ids: the other row stays")
        << QByteArray(R"([{"client_uuid":"b","name":"B"},{"client_uuid":"z","name":"Z"}])") << false
        << QByteArray(R"([{"id":3,"client_uuid":"b","name":"Three as b"},{"id":3,"client_uuid":"z","name":"Three"}])")
        << QByteArray(R"([[null,"b","B"],[3,"z","Three"]])")
        << QStringList{"id 3 came with client_uuids b and z: the last copy is kept"};
    QTest::newRow("one record twice in one pull: the later copy, on its own row")
        << QByteArray(R"([{"id":1,"client_uuid":"a","name":"A"}])") << false
        << QByteArray(R"([{"id":1,"client_uuid":"a","name":"A2"},{"id":1,"client_uuid":"a","name":"A3"}])")
        << QByteArray(R"([[1,"a","A3"]])") << QStringList{};
    QTest::newRow("a record without an id keeps the row's id")
        << QByteArray(R"([{"id":4,"client_uuid":"a","name":"A"}])") << false
        << QByteArray(R"([{"client_uuid":"a","name":"A2"}])") << QByteArray(R"([[4,"a","A2"]])") << QStringList{};
    QTest::newRow("ids of every odd kind")
        << QByteArray("[]") << false
        << QByteArray(R"([{"id":"103","client_uuid":"x","name":"Text"},{"id":-5,"name":"Minus"},{"id":0,"client_uuid":"y"},)"
                      R"({"id":"0"},{"id":"-5"},{"id":2.0},{"id":"2.0"},{"id":" 7"},{"id":"+7"},{"id":true},{"id":[1]},)"
                      R"({"id":99999999999999999999},{"id":18446744073709551615},{"id":9223372036854775807,"name":"Max"}])")
        << QByteArray(R"([[103,"x","Text"],[9223372036854775807,null,"Max"]])") << QStringList{};
  }
  void pulledRecordsNeverShareAServerId() {
    QFETCH(QByteArray, before);
    QFETCH(bool, localCopy);
    QFETCH(QByteArray, pull);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, notes);
    LocalDatabaseService store(nextFolder());
    run(store.init());
    const QString t = QStringLiteral("customers");
    run(store.replaceAll(t, Json::parse(before.constData()), 1));
    if (localCopy) {
      run(store.saveAndEnqueue(t, QStringLiteral("c"), parse(R"({"name":"Local"})"), QStringLiteral("pending_create"),
                               std::nullopt, QStringLiteral("create"), parse(R"({"name":"Local"})"), 1));
    }
    // Another shop's rows of the same ids are never touched.
    run(store.replaceAll(t, Json::parse(before.constData()), 2));
    FileView v(store.filePath());
    const Json rowsBefore = rows(v, t);

    const auto shown = [&] {
      Json out = Json::array();
      for (const Json& r : rows(v, t)) {
        if (r["tenant_id"] != 1) continue;
        out.push_back(Json::array({r["server_id"], r["client_uuid"], json_read::member(r["data"], "name")}));
      }
      return out;
    };
    QCOMPARE(run(store.replaceAll(t, Json::parse(pull.constData()), 1)), notes);
    COMPARE_JSON(shown(), Json::parse(after.constData()));
    // Once more: the rows stay as they are.
    run(store.replaceAll(t, Json::parse(pull.constData()), 1));
    COMPARE_JSON(shown(), Json::parse(after.constData()));
    QCOMPARE(sharedServerIds(v, t), QStringList());
    // Every row is still there: found by its server id, or by its client uuid when it had none (a
    // row that gave way to the row of a record's uuid is found by its id there).
    for (const Json& r : rowsBefore) {
      const bool byId = !r["server_id"].is_null();
      const QVariant key = byId ? QVariant(r["server_id"].get<qint64>()) : QVariant(qstr(r["client_uuid"].get<std::string>()));
      QVERIFY2(v.scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE tenant_id = ? AND %1 = ?")
                            .arg(byId ? QStringLiteral("server_id") : QStringLiteral("client_uuid")),
                        {r["tenant_id"].get<qint64>(), key}).toInt() == 1,
               r.dump().c_str());
    }
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers WHERE tenant_id = 2").toInt(),
             int(Json::parse(before.constData()).size()));
  }

  // The store ends where the server is, whatever the pulls contradicted. Each sequence runs its
  // steps in order: a pull, a record made here or an edit of a pulled one (stored and queued), or
  // the push of a record's queued operations answered with its id. A small model of the server
  // follows the steps (the last record sent for each id; for each client uuid, the id that carried
  // it last; what a push stored), and after every pull each row is checked against it: the row of
  // each id holds the last record sent for that id, or, while the record's changes wait in the
  // queue, its local data; a row's client uuid is the one the server last tied to its id; the
  // queued changes are all there; no other row exists.
  void aPullSequenceEndsWhereTheServerIs_data() {
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<QStringList>("notes");  // what the pulls answered for the log, in order
    QTest::newRow("an id sent with another client uuid, then its own again")
        << QByteArray(R"([{"pull":[{"id":101,"client_uuid":"u-A","name":"A"}]},
                         {"pull":[{"id":101,"client_uuid":"u-Z","name":"Z"}]},
                         {"pull":[{"id":101,"client_uuid":"u-A","name":"A again"}]}])")
        << QStringList{};
    QTest::newRow("one pull, one id with two client uuids")
        << QByteArray(R"([{"pull":[{"id":101,"client_uuid":"u-A","name":"A"},{"id":101,"client_uuid":"u-Z","name":"Z"}]},
                         {"pull":[{"id":101,"client_uuid":"u-A","name":"A again"}]}])")
        << QStringList{"id 101 came with client_uuids u-A and u-Z: the last copy is kept"};
    QTest::newRow("one pull, one id with two client uuids, the other order")
        << QByteArray(R"([{"pull":[{"id":101,"client_uuid":"u-Z","name":"Z"},{"id":101,"client_uuid":"u-A","name":"A"}]},
                         {"pull":[{"id":101,"client_uuid":"u-Z","name":"Z again"}]}])")
        << QStringList{"id 101 came with client_uuids u-Z and u-A: the last copy is kept"};
    QTest::newRow("a client uuid moves to another id and back")
        << QByteArray(R"([{"pull":[{"id":1,"client_uuid":"a","name":"One"},{"id":2,"client_uuid":"b","name":"Two"}]},
                         {"pull":[{"id":3,"client_uuid":"a","name":"Three"}]},
                         {"pull":[{"id":1,"client_uuid":"a","name":"One again"}]}])")
        << QStringList{"id 3: its client_uuid a moves to it from id 1", "id 1: its client_uuid a moves to it from id 3"};
    QTest::newRow("one pull, one client uuid with two ids")
        << QByteArray(R"([{"pull":[{"id":1,"client_uuid":"a","name":"One"},{"id":2,"client_uuid":"a","name":"Two"}]}])")
        << QStringList{"id 2: its client_uuid a moves to it from id 1"};
    QTest::newRow("one pull, one client uuid with two ids, the other order")
        << QByteArray(R"([{"pull":[{"id":2,"client_uuid":"a","name":"Two"},{"id":1,"client_uuid":"a","name":"One"}]}])")
        << QStringList{"id 1: its client_uuid a moves to it from id 2"};
    QTest::newRow("the id of a record made here, sent with its uuid before the push's answer")
        << QByteArray(R"([{"local":"c","name":"Local"},
                         {"pull":[{"id":7,"client_uuid":"c","name":"Server"}]},
                         {"push":"c","id":7},
                         {"pull":[{"id":7,"client_uuid":"c","name":"Server again"}]}])")
        << QStringList{};
    QTest::newRow("the id of a record made here, first sent with another uuid")
        << QByteArray(R"([{"local":"c","name":"Local"},
                         {"pull":[{"id":7,"client_uuid":"z","name":"Z"}]},
                         {"pull":[{"id":7,"client_uuid":"c","name":"C"}]},
                         {"push":"c","id":7},
                         {"pull":[{"id":7,"client_uuid":"c","name":"C again"}]}])")
        << QStringList{"id 7: the row of client_uuid z gives way to the row of client_uuid c"};
    QTest::newRow("the id of a record made here, then sent with another uuid")
        << QByteArray(R"([{"local":"c","name":"Local"},
                         {"pull":[{"id":7,"client_uuid":"c","name":"C"}]},
                         {"pull":[{"id":7,"client_uuid":"z","name":"Z"}]},
                         {"push":"c","id":7},
                         {"pull":[{"id":7,"client_uuid":"z","name":"Z again"}]}])")
        << QStringList{};
    QTest::newRow("a record made here and another id's row of its uuid, in one pull")
        << QByteArray(R"([{"local":"c","name":"Local"},
                         {"pull":[{"id":7,"client_uuid":"z","name":"Z"},{"id":7,"client_uuid":"c","name":"C"}]},
                         {"push":"c","id":7},
                         {"pull":[{"id":7,"client_uuid":"c","name":"C again"}]}])")
        << QStringList{"id 7 came with client_uuids z and c: the last copy is kept"};
    QTest::newRow("a queued edit, its id sent with another uuid")
        << QByteArray(R"([{"pull":[{"id":5,"client_uuid":"a","name":"A"}]},
                         {"edit":"a","id":5,"name":"Edited"},
                         {"pull":[{"id":5,"client_uuid":"b","name":"B"}]},
                         {"push":"a","id":5},
                         {"pull":[{"id":5,"client_uuid":"b","name":"B again"}]}])")
        << QStringList{};
    QTest::newRow("a queued edit, its uuid sent with another id")
        << QByteArray(R"([{"pull":[{"id":1,"client_uuid":"a","name":"A"}]},
                         {"edit":"a","id":1,"name":"Edited"},
                         {"pull":[{"id":2,"client_uuid":"a","name":"Two"}]},
                         {"push":"a","id":1},
                         {"pull":[{"id":2,"client_uuid":"a","name":"Two again"}]}])")
        << QStringList{"id 2: its client_uuid a stays with id 1, whose changes wait",
                       "id 2: its client_uuid a moves to it from id 1"};
    QTest::newRow("a queued edit of an id that a record made here takes")
        << QByteArray(R"([{"pull":[{"id":7,"client_uuid":"z","name":"Z"}]},
                         {"edit":"z","id":7,"name":"Edited"},
                         {"local":"c","name":"Local"},
                         {"pull":[{"id":7,"client_uuid":"c","name":"C"}]},
                         {"push":"z","id":7},
                         {"pull":[{"id":7,"client_uuid":"c","name":"C again"}]},
                         {"push":"c","id":7},
                         {"pull":[{"id":7,"client_uuid":"c","name":"C at last"}]}])")
        << QStringList{"id 7: its client_uuid c stays on a row of its own while the changes of client_uuid z wait",
                       "id 7: the row of client_uuid z gives way to the row of client_uuid c"};
  }
  void aPullSequenceEndsWhereTheServerIs() {
    QFETCH(QByteArray, steps);
    QFETCH(QStringList, notes);
    LocalDatabaseService store(nextFolder());
    run(store.init());
    const QString t = QStringLiteral("customers");
    constexpr qint64 shop = 1;
    FileView v(store.filePath());

    std::map<qint64, Json> records;        // the server: the last record of each id
    std::map<std::string, qint64> owner;  // the id that last carried each client uuid
    std::map<std::string, Json> waiting;  // the local data of the records whose changes wait
    QStringList told;

    const auto check = [&](int step) -> bool {
      const QByteArray where = "after step " + QByteArray::number(step);
      const Json all = rows(v, t);
      for (const auto& [id, record] : records) {
        const Json* row = nullptr;
        for (const Json& r : all) {
          if (r["server_id"] == id) row = &r;
        }
        if (!row) {
          qWarning().noquote() << where << "no row of id" << id << all.dump().c_str();
          return false;
        }
        const Json& uuid = (*row)["client_uuid"];
        const bool local = uuid.is_string() && waiting.count(uuid.get<std::string>());
        const Json& expected = local ? waiting[uuid.get<std::string>()] : record;
        if ((*row)["data"] != expected) {
          qWarning().noquote() << where << "row of id" << id << "holds" << (*row)["data"].dump().c_str() << "not"
                               << expected.dump().c_str();
          return false;
        }
      }
      for (const Json& r : all) {
        const Json& uuid = r["client_uuid"];
        const bool local = uuid.is_string() && waiting.count(uuid.get<std::string>());
        if (!local && (r["server_id"].is_null() || !records.count(r["server_id"].get<qint64>()))) {
          qWarning().noquote() << where << "a row the server does not hold:" << r.dump().c_str();
          return false;
        }
        if (!local && uuid.is_string() && owner[uuid.get<std::string>()] != r["server_id"].get<qint64>()) {
          qWarning().noquote() << where << "the row of id" << r["server_id"].dump().c_str()
                               << "keeps a client uuid the server gave another id:" << r.dump().c_str();
          return false;
        }
      }
      for (const auto& [uuid, data] : waiting) {
        if (v.scalar("SELECT data FROM customers WHERE client_uuid = ?", {qstr(uuid)}).toString() !=
            qstr(data.dump())) {
          qWarning().noquote() << where << "the waiting changes of" << uuid.c_str() << "are lost";
          return false;
        }
      }
      return sharedServerIds(v, t).isEmpty();
    };

    int n = 0;
    for (const Json& step : Json::parse(steps.constData())) {
      ++n;
      if (step.contains("pull")) {
        told += run(store.replaceAll(t, step["pull"], shop));
        for (const Json& record : step["pull"]) {
          records[record["id"].get<qint64>()] = record;
          owner[record["client_uuid"].get<std::string>()] = record["id"].get<qint64>();
        }
        QVERIFY2(check(n), steps.constData());
      } else if (step.contains("local") || step.contains("edit")) {
        const bool made = step.contains("local");
        const std::string uuid = (made ? step["local"] : step["edit"]).get<std::string>();
        Json data = Json::object();
        if (!made) data["id"] = step["id"];
        data["name"] = step["name"];
        run(store.saveAndEnqueue(t, qstr(uuid), data, made ? QStringLiteral("pending_create") : QStringLiteral("pending_update"),
                                 made ? std::nullopt : std::optional<qint64>(step["id"].get<qint64>()),
                                 made ? QStringLiteral("create") : QStringLiteral("update"), data, shop));
        waiting[uuid] = data;
      } else {
        // The server applied the record's queued operations and answered with its id.
        const std::string uuid = step["push"].get<std::string>();
        const qint64 id = step["id"].get<qint64>();
        QList<qint64> applied;
        for (const Json& e : run(store.getPendingQueue(shop))) {
          if (e["client_uuid"] == uuid) applied << e["id"].get<qint64>();
        }
        run(store.markSynced(t, qstr(uuid), id, applied, shop));
        for (const qint64 entry : applied) run(store.removeFromQueue(entry));
        records[id] = waiting[uuid];
        owner[uuid] = id;
        waiting.erase(uuid);
      }
    }
    QCOMPARE(told, notes);
  }

  // A server id that a push gives a record, or that an edit hands over, stays on one row: a row
  // that holds it without a client uuid (the same record, pulled before) gives way; a row that
  // holds it under a uuid of its own keeps it, and the other copy does not take it.
  void aServerIdLearnedLocallyStaysOnOneRow() {
    LocalDatabaseService store(nextFolder());
    run(store.init());
    const QString t = QStringLiteral("customers");
    run(store.replaceAll(t, parse(R"([{"id":5,"name":"Pulled"}])"), 1));
    run(store.saveLocalRow(t, QStringLiteral("u"), parse(R"({"name":"Made here"})"), QStringLiteral("pending_create"),
                           std::nullopt, 1));
    run(store.markSynced(t, QStringLiteral("u"), 5, {}, 1));
    run(store.saveLocalRow(t, QStringLiteral("v"), parse(R"({"name":"Also here"})"), QStringLiteral("pending_create"),
                           std::nullopt, 1));
    run(store.markSynced(t, QStringLiteral("v"), 5, {}, 1));
    run(store.saveLocalRow(t, QStringLiteral("w"), parse(R"({"name":"Edited"})"), QStringLiteral("pending_update"), 5, 1));
    FileView v(store.filePath());
    Json shown = Json::array();
    for (const Json& r : rows(v, t)) shown.push_back(Json::array({r["server_id"], r["client_uuid"], r["data"]["name"]}));
    COMPARE_JSON(shown, parse(R"([[5,"u","Made here"],[null,"v","Also here"],[null,"w","Edited"]])"));
    QCOMPARE(sharedServerIds(v, t), QStringList());
  }

  // An earlier file whose rows shared server ids opens with every row: of each group one row keeps
  // the id (one with queued operations, else the oldest), the others keep their data without it,
  // and the shop's records are pulled again from the start, from which each row learns its own id
  // back; so do rows whose id names no record (0 or below). Then the index keeps server ids to one row.
  void aFileWhoseRowsShareAServerIdKeepsEveryRow() {
    const QString folder = nextFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("larkmoor.db"));
    writeVersionTwoFile(path);
    {
      FileView v(path);
      const char* inserts[] = {
          "INSERT INTO customers (server_id, client_uuid, tenant_id, data, local_updated_at) VALUES (7, 'a', 1, '{\"name\":\"A\"}', 1)",
          "INSERT INTO customers (server_id, client_uuid, tenant_id, data, local_updated_at) VALUES (7, 'b', 1, '{\"name\":\"B\"}', 1)",
          "INSERT INTO customers (server_id, client_uuid, tenant_id, data, local_updated_at) VALUES (7, 'c', 2, '{\"name\":\"C\"}', 1)",
          "INSERT INTO customers (server_id, client_uuid, tenant_id, data, local_updated_at) VALUES (8, NULL, 1, '{\"name\":\"D\"}', 1)",
          "INSERT INTO customers (server_id, client_uuid, tenant_id, data, local_updated_at) VALUES (8, NULL, 1, '{\"name\":\"E\"}', 1)",
          "INSERT INTO customers (server_id, client_uuid, tenant_id, data, local_updated_at) VALUES (0, 'z', 1, '{\"name\":\"Z\"}', 1)",
          "INSERT INTO customers (server_id, client_uuid, tenant_id, data, local_updated_at) VALUES (-5, 'y', 3, '{\"name\":\"Y\"}', 1)",
          "INSERT INTO sync_queue (entity_type, client_uuid, operation, payload, created_at, tenant_id) "
          "VALUES ('customers', 'b', 'update', '{}', 1, 1)",
          "INSERT INTO sync_meta (key, value) VALUES ('last_pull_server_time:tenant_1', '2030-01-01T00:00:00Z')",
          "INSERT INTO sync_meta (key, value) VALUES ('last_pull_server_time:tenant_2', '2030-01-01T00:00:00Z')",
          "INSERT INTO sync_meta (key, value) VALUES ('last_pull_server_time:tenant_3', '2030-01-01T00:00:00Z')",
      };
      for (const char* sql : inserts) QVERIFY2(v.exec(QString::fromLatin1(sql)), sql);
    }
    LocalDatabaseService store(folder);
    run(store.init());
    QVERIFY(store.isOpen());
    FileView v(path);
    QCOMPARE(v.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    const QString t = QStringLiteral("customers");
    Json shown = Json::array();
    for (const Json& r : rows(v, t)) {
      shown.push_back(Json::array({r["tenant_id"], r["server_id"], r["client_uuid"], r["data"]["name"]}));
    }
    COMPARE_JSON(shown, parse(R"([[1,null,"a","A"],[1,7,"b","B"],[2,7,"c","C"],[1,8,null,"D"],[1,null,null,"E"],)"
                              R"([1,null,"z","Z"],[3,null,"y","Y"]])"));
    QVERIFY(v.scalar("SELECT sql FROM sqlite_master WHERE name = 'idx_customers_server'").toString().contains("UNIQUE"));
    QVERIFY(!run(store.getMeta(LocalDatabaseService::lastPullKey(1))));
    QVERIFY(!run(store.getMeta(LocalDatabaseService::lastPullKey(3))));
    QCOMPARE(run(store.getMeta(LocalDatabaseService::lastPullKey(2))).value_or(QString()),
             QStringLiteral("2030-01-01T00:00:00Z"));
    // The pull from the start gives rows a and z their own ids back.
    QCOMPARE(run(store.replaceAll(t, parse(R"([{"id":9,"client_uuid":"a","name":"A"},{"id":12,"client_uuid":"z","name":"Z"}])"), 1)),
             QStringList());
    COMPARE_JSON(run(store.getByServerId(t, 9, 1))["_client_uuid"], Json("a"));
    COMPARE_JSON(run(store.getByServerId(t, 12, 1))["_client_uuid"], Json("z"));
    QVERIFY(!v.exec(QStringLiteral("UPDATE customers SET server_id = 7 WHERE client_uuid = 'a'")));
  }

  // SQLite's words go to the log; the user is told what a failed write means for them, and
  // nothing of the change is kept.
  void storeFailuresAreToldInTheProgramsWords_data() {
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged");
    QTest::newRow("out of space") << "max_page_count" << "The device is out of space: the change was not saved"
                                  << "database or disk is full";
    QTest::newRow("cannot be written") << "query_only" << "The local store cannot be written" << "readonly";
  }
  void storeFailuresAreToldInTheProgramsWords() {
    QFETCH(QString, limit);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    LocalDatabaseService store(nextFolder());
    run(store.init());
    const QString t = QStringLiteral("customers");
    run(store.saveLocalRow(t, QStringLiteral("u"), parse(R"({"name":"A"})"), QStringLiteral("pending_create"), std::nullopt, 1));
    FileView v(store.filePath());
    run(store.setLimitForTest(limit, limit == QLatin1String("query_only") ? 1 : v.scalar("PRAGMA page_count").toLongLong()));
    Json big = Json::object();
    big["name"] = std::string(200000, 'x');
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto failure = attempt == 0 ? failureOf(store.saveLocalRow(t, QStringLiteral("v"), big, QStringLiteral("pending_create"),
                                                                        std::nullopt, 1))
                                        : failureOf(store.saveAndEnqueue(t, QStringLiteral("v"), big,
                                                                         QStringLiteral("pending_create"), std::nullopt,
                                                                         QStringLiteral("create"), big, 1));
      QVERIFY(failure);
      QCOMPARE(failure->userText(), shown);
      QVERIFY2(failure->text().startsWith(QStringLiteral("Exception: Local store: ")), qPrintable(failure->text()));
      QVERIFY2(failure->text().contains(logged), qPrintable(failure->text()));
    }
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers").toInt(), 1);
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM sync_queue").toInt(), 0);
    QVERIFY(failureOf(store.setLimitForTest(QStringLiteral("journal_mode"), 0)));
  }

  // A local copy and its queued operation are kept together or not at all.
  void aSaveAndItsOperationAreOneTransaction() {
    const QString folder = nextFolder();
    LocalDatabaseService store(folder);
    run(store.init());
    const QString t = QStringLiteral("customers");
    run(store.saveAndEnqueue(t, QStringLiteral("u"), parse(R"({"name":"A","_local":1})"), QStringLiteral("pending_create"),
                             std::nullopt, QStringLiteral("create"), parse(R"({"client_uuid":"u","name":"A"})"), 3));
    COMPARE_JSON(run(store.getByClientUuid(t, QStringLiteral("u"), 3)),
                 parse(R"({"name":"A","_client_uuid":"u","_sync_status":"pending_create"})"));
    QCOMPARE(run(store.getPendingQueue(3)).size(), size_t(1));

    // The queue cannot take the operation: the copy is not kept either.
    {
      FileView v(store.filePath());
      QVERIFY(v.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON sync_queue BEGIN "
                                    "SELECT RAISE(ABORT, 'disk full'); END")));
    }
    QVERIFY(failureOf(store.saveAndEnqueue(t, QStringLiteral("v"), parse(R"({"name":"B"})"),
                                           QStringLiteral("pending_create"), std::nullopt, QStringLiteral("create"),
                                           parse(R"({"client_uuid":"v"})"), 3)));
    QVERIFY(run(store.getByClientUuid(t, QStringLiteral("v"), 3)).is_null());
    QVERIFY(failureOf(store.saveAndEnqueue(t, QStringLiteral("u"), parse(R"({"name":"A2"})"),
                                           QStringLiteral("pending_update"), std::nullopt, QStringLiteral("update"),
                                           parse(R"({"client_uuid":"u"})"), 3)));
    COMPARE_JSON(run(store.getByClientUuid(t, QStringLiteral("u"), 3))["name"], Json("A"));
    QCOMPARE(run(store.getPendingQueue(3)).size(), size_t(1));
  }

  // A shop's local copy never takes over another shop's row of the same client uuid.
  void localCopiesStayInTheirShop() {
    LocalDatabaseService store(nextFolder());
    run(store.init());
    const QString t = QStringLiteral("customers");
    run(store.replaceAll(t, parse(R"([{"id":4,"client_uuid":"same","name":"Of shop 1"}])"), 1));
    run(store.saveLocalRow(t, QStringLiteral("same"), parse(R"({"name":"Of shop 2"})"), QStringLiteral("pending_create"),
                           std::nullopt, 2));
    run(store.markSynced(t, QStringLiteral("same"), 50, {}, 2));
    run(store.deleteLocalRow(t, QStringLiteral("same"), 2));
    const Json first = run(store.getByClientUuid(t, QStringLiteral("same"), 1));
    COMPARE_JSON(first, parse(R"({"id":4,"client_uuid":"same","name":"Of shop 1","_client_uuid":"same",
                                  "_server_id":4,"_sync_status":"synced"})"));
    QVERIFY(run(store.getByClientUuid(t, QStringLiteral("same"), 2)).is_null());
  }

  void aPullIsOneTransaction() {
    LocalDatabaseService store(nextFolder());
    run(store.init());
    run(store.replaceAll(QStringLiteral("customers"), parse(R"([{"id":1,"client_uuid":"a","name":"A"}])"), 1));
    // The second record is not an object: nothing of this pull is kept.
    QVERIFY(failureOf(store.replaceAll(QStringLiteral("customers"),
                                       parse(R"([{"id":1,"client_uuid":"a","name":"A2"}, 5])"), 1)));
    COMPARE_JSON(run(store.getByServerId(QStringLiteral("customers"), 1, 1))["name"], Json("A"));
    // Unknown tables are refused before anything runs.
    const auto failure = failureOf(store.replaceAll(QStringLiteral("customers; DROP TABLE items"), parse("[]"), 1));
    QVERIFY(failure);
    QVERIFY(failure->message().contains(QStringLiteral("unknown table")));
  }

  void theQueueKeepsEachShopsOperationsInOrder() {
    LocalDatabaseService store(nextFolder());
    run(store.init());
    const QString hostile = QStringLiteral("x'); DROP TABLE sync_queue; --");
    run(store.enqueue(QStringLiteral("u1"), QStringLiteral("customers"), QStringLiteral("create"),
                      parse(R"({"name":"Ali","rate":1500.0,"n":2})"), 1));
    run(store.enqueue(QStringLiteral("u2"), QStringLiteral("items"), QStringLiteral("update"),
                      Json{{"name", hostile.toStdString()}}, 2));
    run(store.enqueue(QStringLiteral("u3"), QStringLiteral("rentals"), QStringLiteral("delete"),
                      parse(R"({"client_uuid":"u3"})"), 1));
    Json queue = run(store.getPendingQueue(1));
    QCOMPARE(queue.size(), size_t(2));
    COMPARE_JSON(queue[0]["client_uuid"], Json("u1"));
    COMPARE_JSON(queue[0]["entity_type"], Json("customers"));
    COMPARE_JSON(queue[0]["operation"], Json("create"));
    // Numbers come back as they were given: 1500.0 stays a floating-point number.
    QVERIFY(queue[0]["payload"]["rate"].is_number_float());
    QVERIFY(queue[0]["payload"]["n"].is_number_integer());
    COMPARE_JSON(queue[1]["client_uuid"], Json("u3"));
    COMPARE_JSON(run(store.getPendingQueue(2))[0]["payload"]["name"], Json(hostile.toStdString()));

    const qint64 first = queue[0]["id"].get<qint64>();
    run(store.markQueueError(first, QStringLiteral("Name is required")));
    run(store.markQueueError(first, std::nullopt));
    queue = run(store.getPendingQueue(1));
    COMPARE_JSON(queue[0]["retry_count"], Json(2));
    QVERIFY(queue[0]["last_error"].is_null());
    run(store.markQueueError(first, QStringLiteral("again")));
    COMPARE_JSON(run(store.getPendingQueue(1))[0]["last_error"], Json("again"));
    run(store.removeFromQueue(first));
    QCOMPARE(run(store.getPendingQueue(1)).size(), size_t(1));
    QVERIFY(failureOf(store.enqueue(QStringLiteral("u"), QStringLiteral("nope"), QStringLiteral("create"),
                                    parse("{}"), 1)));
  }

  void aRecordBecomesSyncedOnlyWhenNothingOfItIsQueued() {
    LocalDatabaseService store(nextFolder());
    run(store.init());
    const QString t = QStringLiteral("customers");
    run(store.saveLocalRow(t, QStringLiteral("u"), parse(R"({"name":"A"})"), QStringLiteral("pending_create"),
                           std::nullopt, 1));
    run(store.enqueue(QStringLiteral("u"), t, QStringLiteral("create"), parse("{}"), 1));
    run(store.enqueue(QStringLiteral("u"), t, QStringLiteral("update"), parse("{}"), 1));
    const Json queue = run(store.getPendingQueue(1));
    const qint64 create = queue[0]["id"].get<qint64>();
    const qint64 update = queue[1]["id"].get<qint64>();

    run(store.markSynced(t, QStringLiteral("u"), 41, {create}));
    Json copy = run(store.getByClientUuid(t, QStringLiteral("u"), 1));
    COMPARE_JSON(copy["_server_id"], Json(41));
    COMPARE_JSON(copy["_sync_status"], Json("pending_create"));

    run(store.markSynced(t, QStringLiteral("u"), std::nullopt, {create, update}));
    copy = run(store.getByClientUuid(t, QStringLiteral("u"), 1));
    COMPARE_JSON(copy["_server_id"], Json(41));
    COMPARE_JSON(copy["_sync_status"], Json("synced"));

    run(store.deleteLocalRow(t, QStringLiteral("u")));
    QVERIFY(run(store.getByClientUuid(t, QStringLiteral("u"), 1)).is_null());
  }
};

int runLocalStoreTests(int argc, char** argv) {
  LocalStoreTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_local_store.moc"
