// Locations, stock transfers and maintenance logs: flag readings, the location dialog's save
// guard, the transfer checks and body, quantities on the transfer list, the cost rule and the
// maintenance form's prefill.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <map>

#include "core/json_read.h"
#include "core/spawn.h"
#include "customers/customers_fixture.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "screens/inventory/locations_screen.h"
#include "screens/inventory/maintenance_logs_screen.h"
#include "screens/inventory/stock_transfers_screen.h"

using namespace customers_test;

namespace {

QStringList texts(QWidget* root, const char* cardName, const char* labelName) {
  QStringList out;
  for (QWidget* card : root->findChildren<QWidget*>(QString::fromLatin1(cardName))) {
    if (!card->isVisible()) continue;
    auto* l = card->findChild<QLabel*>(QString::fromLatin1(labelName));
    out << (l ? l->text() : QStringLiteral("<none>"));
  }
  return out;
}

QList<QByteArray> bodiesOf(const QList<test_support::RecordedRequest>& requests, const QByteArray& method) {
  QList<QByteArray> out;
  for (const auto& r : requests) {
    if (r.method == method) out << r.body;
  }
  return out;
}

}  // namespace

class StockTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // Scripted answers in front of the shop (the shop answers everything else).
  std::map<std::pair<QByteArray, QByteArray>, test_support::Reply> scripted_;
  void script(const QByteArray& method, const QByteArray& path, const test_support::Reply& reply) {
    scripted_[{method, path}] = reply;
    f.server.setHandler([this](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      const auto it = scripted_.find({r.method, r.path()});
      if (it != scripted_.end()) return it->second;
      return f.shop.handle(r);
    });
  }

  template <typename Screen>
  Screen* open(test_support::AppFixture& app, Screen* screen) {
    QSignalSpy loaded(screen, &Screen::loadFinished);
    app.navigator().pushPage(screen);
    if (!loaded.wait(20000)) qWarning("the page did not load");
    QTest::qWait(30);
    return screen;
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    settle();
    f.stop();
  }
  void cleanup() {
    settle();
    scripted_.clear();
  }

  // ---- Locations ---------------------------------------------------------------------------------

  void locationFlagsReadTrueOrOne_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("set");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("text 1") << QByteArray(R"("1")") << false;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("0") << QByteArray("0") << false;
  }
  void locationFlagsReadTrueOrOne() {
    QFETCH(QByteArray, value);
    QFETCH(bool, set);
    const Json record = Json::parse(std::string(R"({"is_active": )") + value.toStdString() + "}");
    QCOMPARE(inventory_logic::locationFlag(record, "is_active"), set);
    QVERIFY(!inventory_logic::locationFlag(parse("{}"), "is_active"));
  }

  void theLocationCardsShowFlagsAndANamelessRecordIsNeverSavedAsNoName() {
    f.newCase();
    script("GET", "/api/locations", test_support::Reply::json(200, parse(R"([
      {"id": 1, "name": "Main Store", "address": "Shop 4, Saddar, Karachi", "is_active": true, "is_default": 1},
      {"id": 2, "name": "Warehouse", "address": "", "is_active": 1},
      {"id": 3, "name": "Old Branch", "is_active": "1", "is_default": "1"},
      {"id": 4, "is_active": false}
    ])")));
    test_support::AppFixture app;
    auto* screen = open(app, new LocationsScreen());
    QCOMPARE(labelText(screen, "locationsCount"), QStringLiteral("4 locations"));
    QCOMPARE(texts(screen, "locationCard", "locationActive"), (QStringList{"Active", "Active", "Inactive", "Inactive"}));
    QCOMPARE(texts(screen, "locationCard", "locationDefault"), (QStringList{"DEFAULT", "<none>", "<none>", "<none>"}));
    QCOMPARE(texts(screen, "locationCard", "locationAddress"),
             (QStringList{"Shop 4, Saddar, Karachi", "<none>", "<none>", "<none>"}));
    QCOMPARE(texts(screen, "locationCard", "locationName").last(), QStringLiteral("No name"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("locations"));

    // Edit the nameless record: the field starts empty, and Save with it empty sends nothing.
    QList<QWidget*> cards;
    for (QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("locationCard"))) {
      if (c->isVisible()) cards << c;
    }
    QTest::mouseClick(cards.last()->findChild<QPushButton*>(QStringLiteral("locationEdit")), Qt::LeftButton);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("LocationDialog"));
    auto* dialog = static_cast<LocationDialog*>(app.top()->content());
    QCOMPARE(labelText(dialog, "locationDialogTitle"), QStringLiteral("Edit Location"));
    auto* name = child<QLineEdit>(dialog, "locationNameField");
    QCOMPARE(name->text(), QString());
    QVERIFY(!child<QCheckBox>(dialog, "locationActiveBox")->isChecked());
    auto* save = child<QPushButton>(dialog, "locationSave");
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(f.requestsTo("/locations/4").isEmpty());
    QCOMPARE(app.top()->content(), dialog);

    // A second Save while the first runs sends nothing more.
    name->setText(QStringLiteral("   "));
    script("PUT", "/api/locations/4",
                      [] {
                        auto r = test_support::Reply::json(200, parse(R"({"id":4})"));
                        r.delayMs = 400;
                        return r;
                      }());
    test_support::saveScreenshot(&app.root(), QStringLiteral("location_dialog"));
    QSignalSpy done(dialog, &LocationDialog::saveFinished);
    spawn(dialog->save());
    QVERIFY(dialog->isSaving());
    spawn(dialog->save());
    QVERIFY(done.wait(5000));
    const auto puts = f.requestsTo("/locations/4");
    QCOMPARE(puts.size(), 1);
    // A name of blanks is sent as typed; the address goes as empty text.
    QCOMPARE(puts[0].body, QByteArray(R"({"name":"   ","address":"","is_active":false})"));
    QTRY_VERIFY(app.top()->content() != dialog);
  }

  void aFailedCreateKeepsTheDialogAndItsValues() {
    f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* screen = open(app, new LocationsScreen());
    QCOMPARE(labelText(screen, "locationsCount"), QStringLiteral("1 locations"));  // the shop's default location
    QTest::mouseClick(child<QPushButton>(screen, "newLocationButton"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("LocationDialog"));
    auto* dialog = static_cast<LocationDialog*>(app.top()->content());
    QCOMPARE(labelText(dialog, "locationDialogTitle"), QStringLiteral("New Location"));
    QVERIFY(child<QCheckBox>(dialog, "locationActiveBox")->isChecked());
    child<QLineEdit>(dialog, "locationNameField")->setText(QStringLiteral("Branch 2"));
    child<QCheckBox>(dialog, "locationActiveBox")->setChecked(false);
    f.server.enqueue(test_support::Reply::json(500, parse(R"({"message":"boom"})")));
    QSignalSpy done(dialog, &LocationDialog::saveFinished);
    QTest::mouseClick(child<QPushButton>(dialog, "locationSave"), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    QCOMPARE(snacks.all(), QStringList{"Error: Failed to create location: boom"});
    QCOMPARE(app.top()->content(), dialog);
    QCOMPARE(child<QLineEdit>(dialog, "locationNameField")->text(), QStringLiteral("Branch 2"));
    // Again: this time the shop keeps it, inactive, and the list reloads.
    QSignalSpy reloaded(screen, &LocationsScreen::loadFinished);
    QTest::mouseClick(child<QPushButton>(dialog, "locationSave"), Qt::LeftButton);
    QVERIFY(reloaded.wait(10000));
    QCOMPARE(texts(screen, "locationCard", "locationActive").last(), QStringLiteral("Inactive"));
    QCOMPARE(bodiesOf(f.requestsTo("/locations"), "POST").last(),
             QByteArray(R"({"name":"Branch 2","address":"","is_active":false})"));
  }

  // ---- Stock transfers ---------------------------------------------------------------------------

  void transferChecksRunInOrder_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("problem");
    QTest::newRow("nothing chosen and no quantity") << 0 << 0 << 0 << "0" << "Fill all fields";
    QTest::newRow("one location only") << 1 << 5 << 0 << "2" << "Fill all fields";
    QTest::newRow("the same place, quantity 0") << 1 << 5 << 5 << "0" << "From/To must be different";
    QTest::newRow("zero") << 1 << 5 << 6 << "0" << "Quantity must be > 0";
    QTest::newRow("negative") << 1 << 5 << 6 << "-2" << "Quantity must be > 0";
    QTest::newRow("a fraction") << 1 << 5 << 6 << "1.5" << "Quantity must be > 0";
    QTest::newRow("letters") << 1 << 5 << 6 << "two" << "Quantity must be > 0";
    QTest::newRow("empty") << 1 << 5 << 6 << "" << "Quantity must be > 0";
    QTest::newRow("exponent form") << 1 << 5 << 6 << "1e3" << "Quantity must be > 0";
    QTest::newRow("beyond a count") << 1 << 5 << 6 << "3000000000" << "Quantity can be at most 2,147,483,647";
    QTest::newRow("fine") << 1 << 5 << 6 << " 3 " << "";
    QTest::newRow("a whole number written with a fraction of zeros") << 1 << 5 << 6 << "3.0" << "";
  }
  void transferChecksRunInOrder() {
    QFETCH(int, item);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, quantity);
    QFETCH(QString, problem);
    const auto id = [](int v) { return v ? std::optional<long long>(v) : std::nullopt; };
    QCOMPARE(inventory_logic::transferProblem(id(item), id(from), id(to), quantity).value_or(QString()), problem);
  }

  void theTransferListCutsQuantitiesToWholeUnits() {
    f.newCase();
    script("GET", "/api/stock-transfers", test_support::Reply::json(200, parse(R"([
      {"id": 1, "item": {"name": "Plastic chair"}, "from_location": {"name": "Main Store"}, "to_location": {"name": "Warehouse"},
       "quantity": 5, "transfer_date": "2025-03-05T10:00:00Z", "note": "For the wedding on Sunday"},
      {"id": 2, "item": {"name": "Tent"}, "from_location": {"name": "Warehouse"}, "to_location": {"name": "Main Store"},
       "quantity": 2.9, "transfer_date": "not a date", "note": ""},
      {"id": 3, "to_location": {"name": "Warehouse"}}
    ])")));
    test_support::AppFixture app;
    auto* screen = open(app, new StockTransfersScreen());
    QCOMPARE(screen->totalQty(), 7LL);
    QCOMPARE(labelText(screen, "transfersSummary"), QStringLiteral("3  \u2022  7 qty"));
    QCOMPARE(texts(screen, "transferCard", "transferQuantity"), (QStringList{"5", "2", "0"}));
    QCOMPARE(texts(screen, "transferCard", "transferItem"), (QStringList{"Plastic chair", "Tent", "Unknown item"}));
    QCOMPARE(texts(screen, "transferCard", "transferFrom"), (QStringList{"Main Store", "Warehouse", "\u2014"}));
    QCOMPARE(texts(screen, "transferCard", "transferDate"), (QStringList{"5 Mar 2025", "not a date", ""}));
    QCOMPARE(texts(screen, "transferCard", "transferNote"), (QStringList{"For the wedding on Sunday", "<none>", "<none>"}));
    test_support::saveScreenshot(&app.root(), QStringLiteral("stock_transfers"));
  }

  void aTransferIsSentWithWholeNumbersAndANullNote() {
    const auto account = f.newCase();
    const long long item = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Plastic chair","quantity":50})"));
    const long long second = f.shop.insert(account.tenantId, "locations", parse(R"({"name":"Warehouse","is_active":true})"));
    const Json locations = f.shop.records(account.tenantId, "locations");
    const long long first = json_read::readId(locations[0], "id").value_or(0);
    script("POST", "/api/stock-transfers", test_support::Reply::json(201, parse(R"({"id": 9})")));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* form = new StockTransferFormScreen();
    QSignalSpy refs(form, &StockTransferFormScreen::refsLoaded);
    auto pushing = app.navigator().pushPage(form);
    QVERIFY(refs.wait(10000));
    QCOMPARE(child<QComboBox>(form, "transferItemField")->currentText(), QStringLiteral("Plastic chair"));
    QCOMPARE(child<QComboBox>(form, "transferFromField")->currentText(), QStringLiteral("From: ") +
                                                                           json_read::textOf(locations[0], "name"));
    QCOMPARE(child<QComboBox>(form, "transferToField")->currentText(), QStringLiteral("To: Warehouse"));
    child<QLineEdit>(form, "transferQuantityField")->setText(QStringLiteral("4"));
    auto* date = child<inventory_ui::DateBox>(form, "transferDateBox");
    date->setDate(QDate(2025, 3, 7));
    QCOMPARE(date->text(), QStringLiteral("7/3/2025"));
    child<QPlainTextEdit>(form, "transferNoteField")->setPlainText(QStringLiteral("   "));
    test_support::saveScreenshot(&app.root(), QStringLiteral("stock_transfer_form"));
    QTest::mouseClick(child<QPushButton>(form, "transferSave"), Qt::LeftButton);
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(pushing, 10000)));
    QCOMPARE(bodiesOf(f.requestsTo("/stock-transfers"), "POST"),
             QList<QByteArray>{QStringLiteral(R"({"item_id":%1,"from_location_id":%2,"to_location_id":%3,"quantity":4,)"
                                              R"("transfer_date":"2025-03-07","note":null})")
                                   .arg(item)
                                   .arg(first)
                                   .arg(second)
                                   .toUtf8()});
    QVERIFY(snacks.all().contains(QStringLiteral("Transfer saved")));
  }

  void aFormWhoseListsFailedSaysSoAndRetries() {
    f.newCase();
    f.server.enqueue(test_support::Reply::json(500, parse(R"({"message":"down"})")));
    test_support::AppFixture app;
    auto* form = new StockTransferFormScreen();
    QSignalSpy refs(form, &StockTransferFormScreen::refsLoaded);
    app.navigator().pushPage(form);
    QVERIFY(refs.wait(10000));
    QVERIFY(isShown(child(form, "transferFormFailed")));
    QVERIFY(!isShown(child(form, "transferSave")));
    QVERIFY(labelText(form, "transferFormFailedText").startsWith(QStringLiteral("Could not load the items and locations.")));
    QTest::mouseClick(child<QPushButton>(form, "transferFormRetry"), Qt::LeftButton);
    QVERIFY(refs.wait(10000));
    QVERIFY(isShown(child(form, "transferSave")));
    // With one location the target stays empty: "Fill all fields".
    QCOMPARE(child<QComboBox>(form, "transferToField")->currentIndex(), -1);
  }

  // ---- Maintenance logs --------------------------------------------------------------------------

  void costsReadOnlyAsPlainNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("message");  // empty when the cost reads
    QTest::newRow("whole") << "1500" << 1500.0 << "";
    QTest::newRow("blanks around") << " 750 " << 750.0 << "";
    QTest::newRow("a fraction") << "1500.50" << 1500.5 << "";
    QTest::newRow("zero") << "0" << 0.0 << "";
    QTest::newRow("negative") << "-20" << 0.0 << "Cost cannot be negative";
    QTest::newRow("-500") << "-500" << 0.0 << "Cost cannot be negative";
    QTest::newRow("a comma") << "1,500" << 0.0 << "Enter the cost as a plain number, such as 1500";
    QTest::newRow("a word") << "fifty" << 0.0 << "Enter the cost as a plain number, such as 1500";
    QTest::newRow("empty") << "" << 0.0 << "Enter the cost as a plain number, such as 1500";
    QTest::newRow("exponent") << "1e3" << 0.0 << "Enter the cost as a plain number, such as 1500";
    QTest::newRow("twenty digits") << "12345678901234567890" << 0.0 << "Cost can be at most 999,999,999,999,999";
  }
  void costsReadOnlyAsPlainNumbers() {
    QFETCH(QString, text);
    QFETCH(double, cost);
    QFETCH(QString, message);
    const auto read = inventory_logic::readCost(text);
    if (!message.isEmpty()) {
      QCOMPARE(std::get_if<QString>(&read) ? *std::get_if<QString>(&read) : QString(), message);
    } else {
      QVERIFY(std::holds_alternative<double>(read));
      QCOMPARE(std::get<double>(read), cost);
    }
  }

  void theMaintenanceListAddsCostsWithTheirSign() {
    f.newCase();
    script("GET", "/api/maintenance-logs", test_support::Reply::json(200, parse(R"([
      {"id": 1, "item": {"name": "Generator 5 kVA"}, "item_id": 3, "maintenance_date": "2025-03-07", "cost": 1000,
       "notes": "Oil change and new spark plug"},
      {"id": 2, "item": {"name": "Pressure washer"}, "item_id": 4, "maintenance_date": "2025-03-01T08:00:00Z", "cost": "250.5"},
      {"id": 3, "cost": "abc"}
    ])")));
    test_support::AppFixture app;
    auto* screen = open(app, new MaintenanceLogsScreen());
    QCOMPARE(labelText(screen, "maintenanceTotal"), QStringLiteral("Rs 1,251"));
    QCOMPARE(texts(screen, "maintenanceCard", "maintenanceItem"), (QStringList{"Generator 5 kVA", "Pressure washer", "Unknown item"}));
    QCOMPARE(texts(screen, "maintenanceCard", "maintenanceDate"), (QStringList{"7 Mar 2025", "1 Mar 2025", ""}));
    QCOMPARE(texts(screen, "maintenanceCard", "maintenanceCost"), (QStringList{"Rs 1,000", "Rs 251", "Rs 0"}));
    test_support::saveScreenshot(&app.root(), QStringLiteral("maintenance_logs"));
    script("GET", "/api/maintenance-logs", test_support::Reply::json(200, parse(R"([{"id":1,"cost":500},{"id":2,"cost":-800}])")));
    QSignalSpy loaded(screen, &MaintenanceLogsScreen::loadFinished);
    spawn(screen->load());
    QVERIFY(loaded.wait(10000));
    QCOMPARE(labelText(screen, "maintenanceTotal"), QStringLiteral("Rs -300"));
  }

  // The new-log form: a cost refused with its message sends nothing; one that reads goes out as typed.
  void aNewLogSendsTheCostAsTyped_data() {
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("message");  // empty: the log is sent
    QTest::addColumn<QByteArray>("sent");  // the cost as the body carries it
    QTest::newRow("a negative cost") << "-500" << "Cost cannot be negative" << QByteArray();
    QTest::newRow("exponent form") << "1e20" << "Enter the cost as a plain number, such as 1500" << QByteArray();
    QTest::newRow("twenty digits") << "12345678901234567890" << "Cost can be at most 999,999,999,999,999" << QByteArray();
    QTest::newRow("two decimals") << "1500.50" << "" << QByteArray("1500.5");
    QTest::newRow("blanks around") << " 12.5 " << "" << QByteArray("12.5");
    QTest::newRow("zero") << "0" << "" << QByteArray("0.0");
    QTest::newRow("minus zero") << "-0" << "" << QByteArray("0.0");
  }
  void aNewLogSendsTheCostAsTyped() {
    QFETCH(QString, cost);
    QFETCH(QString, message);
    QFETCH(QByteArray, sent);
    const auto account = f.newCase();
    const long long item = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Generator","quantity":1})"));
    script("POST", "/api/maintenance-logs", test_support::Reply::json(201, parse(R"({"id": 4})")));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* form = new MaintenanceLogFormScreen();
    QSignalSpy refs(form, &MaintenanceLogFormScreen::refsLoaded);
    auto pushing = app.navigator().pushPage(form);
    QVERIFY(refs.wait(10000));
    child<inventory_ui::DateBox>(form, "logDateBox")->setDate(QDate(2025, 3, 7));
    child<QLineEdit>(form, "logCostField")->setText(cost);
    QSignalSpy done(form, &MaintenanceLogFormScreen::saveFinished);
    QTest::mouseClick(child<QPushButton>(form, "logSave"), Qt::LeftButton);
    if (!message.isEmpty()) {
      QVERIFY(done.count() > 0 || done.wait(5000));
      QCOMPARE(snacks.all(), QStringList{message});
      QVERIFY(f.requestsTo("/maintenance-logs").isEmpty());
      return;
    }
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(pushing, 10000)));
    QCOMPARE(bodiesOf(f.requestsTo("/maintenance-logs"), "POST"),
             QList<QByteArray>{QStringLiteral(R"({"item_id":%1,"maintenance_date":"2025-03-07","cost":%2,"notes":null})")
                                   .arg(item)
                                   .arg(QString::fromLatin1(sent))
                                   .toUtf8()});
  }

  void anEditStartsFromTheStoredDayAndRefusesAnUnreadableCost() {
    const auto account = f.newCase();
    const long long item = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Generator","quantity":1})"));
    f.shop.insert(account.tenantId, "items", parse(R"({"name":"Washer","quantity":1})"));
    Json existing = parse(R"({"id": 4, "maintenance_date": "2024-02-29T23:30:00+05:00", "cost": "1500.50", "notes": null})");
    existing["item_id"] = item;
    script("PUT", "/api/maintenance-logs/4", test_support::Reply::json(200, parse(R"({"id": 4})")));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* form = new MaintenanceLogFormScreen(existing);
    QSignalSpy refs(form, &MaintenanceLogFormScreen::refsLoaded);
    auto pushing = app.navigator().pushPage(form);
    QVERIFY(refs.wait(10000));
    QCOMPARE(labelText(form, "logFormTitle"), QStringLiteral("Edit Maintenance Log"));
    QCOMPARE(child<QComboBox>(form, "logItemField")->currentText(), QStringLiteral("Generator"));
    QCOMPARE(child<inventory_ui::DateBox>(form, "logDateBox")->text(), QStringLiteral("29/2/2024"));
    auto* cost = child<QLineEdit>(form, "logCostField");
    QCOMPARE(cost->text(), QStringLiteral("1500.50"));
    QCOMPARE(child<QPushButton>(form, "logSave")->text(), QStringLiteral("Update"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("maintenance_log_form"));

    cost->setText(QStringLiteral("1,500"));
    QSignalSpy done(form, &MaintenanceLogFormScreen::saveFinished);
    QTest::mouseClick(child<QPushButton>(form, "logSave"), Qt::LeftButton);
    QVERIFY(done.count() > 0 || done.wait(5000));
    QCOMPARE(snacks.all(), QStringList{"Enter the cost as a plain number, such as 1500"});
    QVERIFY(f.requestsTo("/maintenance-logs/4").isEmpty());

    cost->setText(QStringLiteral("1500.50"));
    QTest::mouseClick(child<QPushButton>(form, "logSave"), Qt::LeftButton);
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(pushing, 10000)));
    QCOMPARE(bodiesOf(f.requestsTo("/maintenance-logs/4"), "PUT"),
             QList<QByteArray>{QStringLiteral(R"({"item_id":%1,"maintenance_date":"2024-02-29","cost":1500.5,"notes":null})")
                                   .arg(item)
                                   .toUtf8()});
  }
};

int runStockTests(int argc, char** argv) {
  StockTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_stock.moc"
