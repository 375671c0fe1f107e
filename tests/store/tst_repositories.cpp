// The repositories against the fake shop: lists from the server, what a creation or an edit
// stores and queues, and returns and deletions of rentals with and without a local copy.
#include <QRegularExpression>
#include <QTest>

#include "core/app_error.h"
#include "core/json_read.h"
#include "repositories/customers_repository.h"
#include "repositories/items_repository.h"
#include "repositories/rentals_repository.h"
#include "store/sync_fixture.h"

using namespace store_test;

namespace {

// Calls the customer, item and rental repositories as the app would and checks the outcome in up
// to three places: the requests the server recorded, the rows and queue of the local store, and
// the shop's own records. Each test opens its own case on one shared fixture, so records are
// looked up under that case's tenant. Tests of queued work go offline first, so that the operation
// stays in the queue to be inspected, then go online, which starts a pass that empties it. A
// settle() has to stand between such a step and the checks after it, because the pass runs in the
// background.
QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [k, v] : object.items()) keys << QString::fromStdString(k);
  return keys;
}

// The pattern is anchored at both ends and takes lower-case hex alone. The fixed 4 opening the
// third group is the version, and one of 8, 9, a or b opening the fourth is the variant, so a
// random 32-digit string in the right shape can still fail.
bool isVersion4Uuid(const QString& s) {
  static const QRegularExpression re(
      QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
  return re.match(s).hasMatch();
}

// Throws when the value is not a string, so a missing or null client uuid stops the test instead
// of being compared as empty text.
QString str(const Json& v) { return QString::fromStdString(v.get<std::string>()); }

}  // namespace

// One fixture serves the whole class: it starts once, and every test calls newCase() before it
// touches the shop. QTest runs the private slots in the order they are declared, and a slot ending
// in _data supplies the rows for the slot of the same name.
class RepositoriesTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // An item and an open rental of it in the shop.
  std::pair<long long, Json> seedRental(long long tenant) {
    // Both records are put straight into the shop, past the repositories, so the device knows
    // nothing of them until it pulls. Each call inserts an item of its own, so two seeded rentals
    // do not share stock.
    const long long item = f.shop.insert(tenant, "items",
                                         parse(R"({"name":"Drill","daily_rate":500,"purchase_price":0,
                                                   "quantity":3,"status":"available","description":""})"));
    Json body = Json::object();
    // Json::array is spelled out so that the single line stays a list holding one object; the
    // inner braces become an object because each pair starts with a string.
    body["items"] = Json::array({Json{{"item_id", item}, {"quantity", 1}}});
    body["billing_name"] = "Walk-in";
    const Json rental = f.shop.createRental(tenant, body);
    return {item, rental};
  }

  // The time comes from the shop's clock, not the device's, so a return is dated by the same clock
  // the shop uses. The text has whole seconds and no zone.
  QString returnTime() const { return f.shop.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    // A pass still running must end before the fixture stops, as it would otherwise lose its
    // server halfway.
    settle();
    f.stop();
  }
  // QTest calls this after a failed test too. A failed check returns from its test early, possibly
  // with a pass under way, and that pass must not reach into the next case.
  void cleanup() { settle(); }

  void listsComeFromTheServerInItsOrder() {
    const auto account = f.newCase();
    QVERIFY(run(CustomersRepository::getAll()).empty());
    // B goes in before A, so a list sorted by name would fail the check on the first record below.
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"B"})"));
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"A"})"));
    const Json customers = run(CustomersRepository::getAll());
    QCOMPARE(customers.size(), size_t(2));
    COMPARE_JSON(customers[0]["name"], Json("B"));
    COMPARE_JSON(customers, f.shop.records(account.tenantId, "customers"));
    // Gives the two remaining lists something to hold; comparing two empty lists would prove
    // nothing.
    seedRental(account.tenantId);
    COMPARE_JSON(run(ItemsRepository::getAll()), f.shop.records(account.tenantId, "items"));
    COMPARE_JSON(run(RentalsRepository::getAll()), f.shop.records(account.tenantId, "rentals"));
    // Nothing of a list is kept locally.
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());

    // A reply queued on the server answers the next request in the shop's place.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    const auto failure = failureOf(CustomersRepository::getAll());
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: Failed to load customers"));
  }

  // Every record of a list is read whole: one that is not an object, or whose text the reader
  // refuses (in a member no list page reads), fails the list.
  void aListWithARecordThatCannotBeReadFails_data() {
    QTest::addColumn<bool>("items");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // The first record is good and the second is the number 5, so a reader that skipped bad
    // records would return one customer and fail the test.
    const QByteArray notAnObject = R"([{"id":1,"name":"A"},5])";
    const QByteArray loneSurrogate = R"([{"id":1,"notes":"\ud800"},{"id":2}])";
    QTest::newRow("customer, not an object") << false << notAnObject << int(AppError::Kind::Type)
                                             << "A record of the customer list is not an object";
    QTest::newRow("item, not an object") << true << notAnObject << int(AppError::Kind::Type)
                                         << "A record of the item list is not an object";
    // The empty message tells the test to check the kind alone, as the wording here is not pinned
    // down.
    QTest::newRow("customer, unreadable text") << false << loneSurrogate << int(AppError::Kind::Format) << QString();
    QTest::newRow("item, unreadable text") << true << loneSurrogate << int(AppError::Kind::Format) << QString();
  }
  void aListWithARecordThatCannotBeReadFails() {
    QFETCH(bool, items);
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(QString, message);
    f.newCase();
    f.server.enqueue(test_support::Reply::json(200, reply));
    const auto failure = items ? failureOf(ItemsRepository::getAll()) : failureOf(CustomersRepository::getAll());
    QVERIFY(failure);
    QCOMPARE(int(failure->kind()), kind);
    if (!message.isEmpty()) QCOMPARE(failure->message(), message);
  }

  void aNewCustomerIsStoredAndQueuedWithoutItsLocalKeys() {
    const auto account = f.newCase();
    connectivity().setOnline(false);  // the pass that the queueing starts stays offline
    const Json a = run(CustomersRepository::create("Ali", "", "ali@x.pk", "35202-1234567-1", std::nullopt, "Lahore"));
    // Same name as the first customer, but with an expiry date: the two must still get different
    // client uuids, and the date must arrive as text where the first has null.
    const Json b = run(CustomersRepository::create("Ali", "", "", "", QStringLiteral("2030-12-31"), ""));
    settle();

    // The lists are compared in order, so this also fixes the order of the keys: Json keeps them
    // as they were inserted, with the two local keys last.
    QCOMPARE(keysOf(a), (QStringList{"client_uuid", "name", "phone", "email", "cnic", "cnic_expiry", "address",
                                     "_client_uuid", "_sync_status"}));
    QVERIFY(isVersion4Uuid(str(a["client_uuid"])));
    COMPARE_JSON(a["_client_uuid"], a["client_uuid"]);
    COMPARE_JSON(a["_sync_status"], Json("pending_create"));
    COMPARE_JSON(a["phone"], Json(""));
    QVERIFY(a["cnic_expiry"].is_null());
    COMPARE_JSON(b["cnic_expiry"], Json("2030-12-31"));
    QVERIFY(a["client_uuid"] != b["client_uuid"]);

    const Json queue = run(f.store().getPendingQueue(account.tenantId));
    QCOMPARE(queue.size(), size_t(2));
    COMPARE_JSON(queue[0]["entity_type"], Json("customers"));
    COMPARE_JSON(queue[0]["operation"], Json("create"));
    COMPARE_JSON(queue[0]["client_uuid"], a["client_uuid"]);
    // The queued payload must equal the returned record less its two local keys; client_uuid
    // without the underscore stays, since it is part of what is sent.
    Json expected = a;
    expected.erase("_client_uuid");
    expected.erase("_sync_status");
    COMPARE_JSON(queue[0]["payload"], expected);
    const Json local = run(f.store().getByClientUuid("customers", str(a["client_uuid"]), account.tenantId));
    COMPARE_JSON(local["_sync_status"], Json("pending_create"));
    COMPARE_JSON(local["email"], Json("ali@x.pk"));

    // Back online, both reach the shop.
    connectivity().setOnline(true);
    settle();
    QCOMPARE(f.shop.records(account.tenantId, "customers").size(), size_t(2));
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());
  }

  // An edit through the repository is never dropped: with a pulled copy it goes under the copy's
  // client uuid, without one under a client uuid of its own; the payload names the server id.
  void customerEditsReachTheShop_data() {
    QTest::addColumn<bool>("pulledFirst");
    QTest::newRow("pulled copy") << true;
    QTest::newRow("no local copy") << false;
  }
  void customerEditsReachTheShop() {
    QFETCH(bool, pulledFirst);
    const auto account = f.newCase();
    const long long id = f.shop.insert(account.tenantId, "customers",
                                       parse(R"({"name":"Old","phone":"1","email":"","cnic":"","address":"",
                                                 "cnic_expiry":null})"));
    // The inserted record names no client uuid, so this is the one the shop gave it. A pulled copy
    // must carry the same one into the edit.
    const QString serverUuid = str(f.shop.record(account.tenantId, "customers", id)["client_uuid"]);
    if (pulledFirst) QCOMPARE(run(SyncManager::instance().syncNow()), true);

    connectivity().setOnline(false);
    run(CustomersRepository::updateFromForm(id, "New", "0300", "n@x.pk", "3520212345671",
                                            QStringLiteral("2031-01-31"), "Karachi"));
    settle();
    const Json queue = run(f.store().getPendingQueue(account.tenantId));
    QCOMPARE(queue.size(), size_t(1));
    COMPARE_JSON(queue[0]["operation"], Json("update"));
    const Json payload = queue[0]["payload"];
    QCOMPARE(keysOf(payload), (QStringList{"client_uuid", "name", "phone", "email", "cnic", "cnic_expiry", "address",
                                           "id"}));
    COMPARE_JSON(payload["id"], Json(id));
    COMPARE_JSON(payload["client_uuid"], queue[0]["client_uuid"]);
    if (pulledFirst) {
      QCOMPARE(str(payload["client_uuid"]), serverUuid);
    } else {
      QVERIFY(isVersion4Uuid(str(payload["client_uuid"])));
    }
    // Holds in both rows of the test: even without a pulled copy, the edit leaves a local row that
    // can be found by the server id.
    const Json local = run(f.store().getByServerId("customers", id, account.tenantId));
    COMPARE_JSON(local["name"], Json("New"));
    COMPARE_JSON(local["_sync_status"], Json("pending_update"));
    if (pulledFirst) QVERIFY(local.contains("rentals_count"));  // the rest of the pulled copy stays

    connectivity().setOnline(true);
    settle();
    const Json server = f.shop.record(account.tenantId, "customers", id);
    COMPARE_JSON(server["name"], Json("New"));
    COMPARE_JSON(server["address"], Json("Karachi"));
    COMPARE_JSON(server["cnic_expiry"], Json("2031-01-31"));
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());
    // After the pull there is one local row for the customer, which a second edit finds.
    FileView v(f.store().filePath());
    // Counts rows in the store's file itself. Without a pulled copy, the edit's row had its own
    // client uuid while the pull brought the shop's, so a match by client uuid alone would leave
    // two rows for this id.
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers WHERE server_id = ?", {QVariant::fromValue(id)}).toInt(), 1);
    run(CustomersRepository::updateFromForm(id, "Newer", "", "", "", std::nullopt, ""));
    settle();
    COMPARE_JSON(f.shop.record(account.tenantId, "customers", id)["name"], Json("Newer"));
    QCOMPARE(v.scalar("SELECT COUNT(*) FROM customers WHERE server_id = ?", {QVariant::fromValue(id)}).toInt(), 1);
  }

  void itemsAreCreatedOnTheServerAndEditedThroughTheQueue() {
    const auto account = f.newCase();
    const Json created = run(ItemsRepository::create("Ladder", 750.0, 4, 12000.0, "available", "Aluminium"));
    QVERIFY(created.is_object());
    const long long id = created["id"].get<long long>();
    // The creation went out as a direct request, which is why the queue is empty in the next
    // check.
    COMPARE_JSON(f.requestsTo("/items")[0].json(),
                 parse(R"({"name":"Ladder","daily_rate":750.0,"quantity":4,"purchase_price":12000.0,
                           "status":"available","description":"Aluminium"})"));
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());

    connectivity().setOnline(false);
    // The last two texts are the description and then the status, the reverse of create(). Both
    // are strings, so swapping them would still compile.
    run(ItemsRepository::updateFromForm(id, "Ladder XL", 800.0, 5, 12500.0, "Taller", "maintenance"));
    settle();
    const Json queue = run(f.store().getPendingQueue(account.tenantId));
    QCOMPARE(queue.size(), size_t(1));
    COMPARE_JSON(queue[0]["entity_type"], Json("items"));
    QCOMPARE(keysOf(queue[0]["payload"]), (QStringList{"client_uuid", "name", "daily_rate", "quantity",
                                                       "purchase_price", "description", "status", "id"}));
    connectivity().setOnline(true);
    settle();
    const Json item = f.shop.record(account.tenantId, "items", id);
    COMPARE_JSON(item["name"], Json("Ladder XL"));
    COMPARE_JSON(item["status"], Json("maintenance"));
    QCOMPARE(json_read::readAmount(item, "daily_rate"), 800.0);

    // 200 counts as created too; any other status is a refusal.
    f.server.enqueue(test_support::Reply::json(200, QByteArray(R"({"id":1})")));
    COMPARE_JSON(run(ItemsRepository::create("X", 1.0, 1, 1.0, "available", ""))["id"], Json(1));
    f.server.enqueue(test_support::Reply::json(202, QByteArray(R"({"id":1})")));
    const auto refused = failureOf(ItemsRepository::create("X", 1.0, 1, 1.0, "available", ""));
    QVERIFY(refused);
    QCOMPARE(refused->text(), QStringLiteral("Exception: Failed to create item"));
  }

  // A rental with a local copy is returned through the queue; one the server knows but this
  // device does not goes to the server directly; one known nowhere is refused.
  void aReturnGoesWhereTheRentalIsKnown() {
    const auto account = f.newCase();
    // Two rentals take the two routes: the first keeps its local copy, the second loses it after
    // the pull.
    const auto [item, pulled] = seedRental(account.tenantId);
    const auto [item2, direct] = seedRental(account.tenantId);
    const long long pulledId = pulled["id"].get<long long>();
    const long long directId = direct["id"].get<long long>();
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    // The second rental's local copy is gone, as on a device that never pulled it.
    run(f.store().deleteLocalRow("rentals", str(direct["client_uuid"])));

    connectivity().setOnline(false);
    const QString uuid = str(pulled["client_uuid"]);
    // The server id is passed as well, yet the local copy decides: the return is queued and no
    // request goes to the rental's own address.
    run(RentalsRepository::returnFromDialog(uuid, returnTime(), 2, 300.0, "bank", pulledId));
    settle();
    QVERIFY(f.requestsTo(QByteArray("/rentals/") + QByteArray::number(pulledId) + "/return").isEmpty());
    const Json queue = run(f.store().getPendingQueue(account.tenantId));
    QCOMPARE(queue.size(), size_t(1));
    COMPARE_JSON(queue[0]["operation"], Json("return"));
    QCOMPARE(keysOf(queue[0]["payload"]),
             (QStringList{"return_datetime", "manual_billing_days", "payment_received", "payment_method"}));
    // The amount of 300.0 must stay a decimal number in the queue and not turn into the integer
    // 300.
    QVERIFY(queue[0]["payload"]["payment_received"].is_number_float());
    // The local copy already reads as returned while the shop has yet to hear of it;
    // pending_update marks that gap.
    const Json local = run(RentalsRepository::getByClientUuid(uuid));
    COMPARE_JSON(local["status"], Json("returned"));
    COMPARE_JSON(local["_sync_status"], Json("pending_update"));
    connectivity().setOnline(true);
    settle();
    COMPARE_JSON(f.shop.record(account.tenantId, "rentals", pulledId)["status"], Json("returned"));

    // The device is online again here, which the direct route needs, since without a local copy
    // nothing is queued.
    run(RentalsRepository::returnFromDialog(str(direct["client_uuid"]), returnTime(), 0, 0.0, "cash", directId));
    const auto posts = f.requestsTo(QByteArray("/rentals/") + QByteArray::number(directId) + "/return");
    QCOMPARE(posts.size(), 1);
    // The 24 characters are the brace, the quoted key of 18, the colon, 0.0 and the comma. The
    // check shows that a zero payment is sent, and as 0.0. The amount comes first here, whereas
    // the queued payload starts with return_datetime.
    QCOMPARE(posts[0].body.left(24), QByteArray(R"({"payment_received":0.0,)"));
    COMPARE_JSON(f.shop.record(account.tenantId, "rentals", directId)["status"], Json("returned"));

    // No server id is given and no local row matches, so neither route is open.
    const auto failure = failureOf(RentalsRepository::returnFromDialog("nowhere", returnTime(), 0, 0.0, "cash"));
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: Rental not found on this device"));
  }

  void aDeletionGoesWhereTheRentalIsKnown() {
    const auto account = f.newCase();
    const auto [item, pulled] = seedRental(account.tenantId);
    const auto [item2, direct] = seedRental(account.tenantId);
    const long long pulledId = pulled["id"].get<long long>();
    const long long directId = direct["id"].get<long long>();
    QCOMPARE(run(SyncManager::instance().syncNow()), true);
    run(f.store().deleteLocalRow("rentals", str(direct["client_uuid"])));

    connectivity().setOnline(false);
    const QString uuid = str(pulled["client_uuid"]);
    run(RentalsRepository::delete_(uuid));
    settle();
    // The rental is gone for the device at once, while its deletion still waits in the queue.
    QVERIFY(run(RentalsRepository::getByClientUuid(uuid)).is_null());
    const Json queue = run(f.store().getPendingQueue(account.tenantId));
    QCOMPARE(queue.size(), size_t(1));
    COMPARE_JSON(queue[0]["operation"], Json("delete"));
    // The client uuid is all that the queued deletion carries. The extra parentheses keep the
    // macro from splitting its arguments at the comma inside the braces.
    COMPARE_JSON(queue[0]["payload"], (Json{{"client_uuid", uuid.toStdString()}}));
    connectivity().setOnline(true);
    settle();
    // The shop keeps a deleted rental and stamps deleted_at, so the test reads the record back
    // instead of expecting it to be missing.
    QVERIFY(!f.shop.record(account.tenantId, "rentals", pulledId)["deleted_at"].is_null());
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());

    // With the local row removed, the server id is what lets the deletion go straight to the
    // server.
    run(RentalsRepository::delete_(str(direct["client_uuid"]), directId));
    QCOMPARE(f.requestsTo(QByteArray("/rentals/") + QByteArray::number(directId)).size(), 1);
    QVERIFY(!f.shop.record(account.tenantId, "rentals", directId)["deleted_at"].is_null());

    const auto failure = failureOf(RentalsRepository::delete_("nowhere"));
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: Rental not found on this device"));
  }
};

// Returns what qExec returns: 0 when every test passed, otherwise the number of failures.
int runRepositoriesTests(int argc, char** argv) {
  RepositoriesTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_repositories.moc"
