// Locations, stock transfers and maintenance logs: flag readings, the painted cards (texts,
// long names, a long history, the floating buttons' corner), deletion, the location dialog's save
// guard, the transfer checks and body, quantities on the transfer list, the cost rule and the
// maintenance form's prefill.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <map>

#include "core/json_read.h"
#include "core/spawn.h"
#include "customers/customers_fixture.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "screens/inventory/locations_screen.h"
#include "screens/inventory/maintenance_log_form_screen.h"
#include "screens/inventory/maintenance_logs_screen.h"
#include "screens/inventory/stock_transfer_form_screen.h"
#include "screens/inventory/stock_transfers_screen.h"
#include "screens/support/support_chat_button.h"
#include "support/test_env.h"
#include "ui/record_list.h"
#include "ui/spinner.h"

using namespace customers_test;

namespace {

// Keeps one method's bodies in the order they arrived. A page reads and writes on the same path,
// so "/locations" collects GETs and POSTs together; after this filter size() counts the saves and
// last() is the newest one.
QList<QByteArray> bodiesOf(const QList<test_support::RecordedRequest>& requests, const QByteArray& method) {
  QList<QByteArray> out;
  for (const auto& r : requests) {
    if (r.method == method) out << r.body;
  }
  return out;
}

// Finds the list by its type, for pages held as a plain QWidget. The callers use the result
// without a null check, so a page handed in here must own a RecordListView.
ui::RecordListView* listOf(QWidget* page) { return page->findChild<ui::RecordListView*>(); }

// Clicks a card's button as a person does: the card scrolled into view, the mouse onto the button.
void pressAction(ui::RecordListView* list, int row, int id) {
  // The scroll comes before actionRect(), because the rectangle is read where the card stands now;
  // one taken earlier would point at the card's old place.
  list->scrollTo(list->model()->index(row, 0));
  test_support::settle();
  const QRect r = list->actionRect(row, id);
  // A failed check returns from this helper alone. The test is marked as failed, but its caller
  // goes on with the next line, so a missing button often shows as a second failure further down.
  QVERIFY2(!r.isEmpty(), "the card offers no such button");
  // An item view gets its mouse events on the viewport, and the rectangle is in viewport
  // coordinates, so both the move and the click go there and not to the list itself.
  QTest::mouseMove(list->viewport(), r.center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

// The names come in the order the card offers its buttons. A card without buttons gives an empty
// list.
QStringList actionNames(const ui::RecordListView* list, int row) {
  QStringList out;
  for (const ui::RowAction& a : list->actionsOf(row)) out << a.name;
  return out;
}

// The three pages, by name in the tables below.
QWidget* makePage(const QString& page) {
  // A name that is not matched falls through to the locations page, here and in the helpers below.
  // A fourth page therefore needs a branch in each of them, or its tests would quietly run against
  // locations. The page is returned without a parent; the tests hand it to pushPage().
  if (page == QLatin1String("maintenance")) return new MaintenanceLogsScreen();
  if (page == QLatin1String("transfers")) return new StockTransfersScreen();
  return new LocationsScreen();
}

// The class name as the meta-object reports it, so that a test can tell which page the dashboard
// really put up.
const char* makePageName(const QString& page) {
  if (page == QLatin1String("maintenance")) return "MaintenanceLogsScreen";
  if (page == QLatin1String("transfers")) return "StockTransfersScreen";
  return "LocationsScreen";
}

// The number onDesktopSidebarTap() takes for each page. The floating button test compares the
// class of the page that opens, so a wrong number fails there instead of testing another page.
int moduleOf(const QString& page) {
  if (page == QLatin1String("maintenance")) return 16;
  if (page == QLatin1String("transfers")) return 15;
  return 8;
}

// The full path with "/api", as script() matches it. requestsTo() is asked without that prefix,
// which is why some tests cut four characters off a path first.
QByteArray pathOf(const QString& page) {
  if (page == QLatin1String("maintenance")) return "/api/maintenance-logs";
  if (page == QLatin1String("transfers")) return "/api/stock-transfers";
  return "/api/locations";
}

// `count` records of the page, every optional field filled; with `longTexts`, names, places,
// addresses and notes far longer than a card, and figures of many digits.
Json recordsFor(const QString& page, int count, bool longTexts) {
  // 69 characters taken four times, 276 in all. The blank at the end keeps the repeats apart as
  // words and also separates the record's number that is added after the name.
  const QString longName = QStringLiteral("Heavy duty diesel generator with trolley, canopy and spare fuel tank ").repeated(4);
  const QString longPlace = QStringLiteral("Main warehouse behind the grain market on the old Sheikhupura road ").repeated(3);
  const QString longNote = QStringLiteral("Replaced the carburettor, cleaned the fuel lines and changed the oil; ").repeated(8);
  Json all = Json::array();
  for (int i = 0; i < count; ++i) {
    Json r = Json::object();
    // Ids start at 1, so row i holds id i + 1, and the names that carry a number end in the same
    // one.
    r["id"] = i + 1;
    const QString n = QString::number(i + 1);
    if (page == QLatin1String("maintenance")) {
      r["item"] = Json::object({{"name", (longTexts ? longName : QStringLiteral("Generator ")) .toStdString() + n.toStdString()}});
      r["item_id"] = 3;
      r["maintenance_date"] = "2025-03-07";
      // The long costs differ by one from record to record, so a total shows whether each was
      // added once. Both forms add up exactly in a double: 3000 short records of 1500 make
      // 4,500,000.
      r["cost"] = longTexts ? 123461000000.0 + i : 1500.0;
      r["notes"] = (longTexts ? longNote : QStringLiteral("Oil change")).toStdString();
    } else if (page == QLatin1String("transfers")) {
      r["item"] = Json::object({{"name", (longTexts ? longName : QStringLiteral("Chair ")).toStdString() + n.toStdString()}});
      r["from_location"] = Json::object({{"name", (longTexts ? longPlace : QStringLiteral("Main Store")).toStdString()}});
      // The added word keeps the target's name different from the source's, though both are built
      // from the same long text.
      r["to_location"] = Json::object({{"name", (longTexts ? longPlace + QStringLiteral("annex") : QStringLiteral("Warehouse")).toStdString()}});
      // Six of the long quantities make 54,000,000,000,000, far beyond 32 bits but well inside a
      // long long.
      r["quantity"] = longTexts ? 9000000000000.0 : 5.0;
      r["transfer_date"] = "2025-03-05";
      r["note"] = (longTexts ? longNote : QStringLiteral("Spare chairs")).toStdString();
    } else {
      r["name"] = (longTexts ? longPlace : QStringLiteral("Branch ")).toStdString() + n.toStdString();
      r["address"] = (longTexts ? longPlace + longPlace : QStringLiteral("Shop 4, Saddar, Karachi")).toStdString();
      // Active and inactive cards alternate, starting with an active one, and the first record
      // alone is the default.
      r["is_active"] = i % 2 == 0;
      r["is_default"] = i == 0;
    }
    all.push_back(r);
  }
  return all;
}

}  // namespace

// One object runs all the tests, so the fixture's server and the scripted answers are shared
// between them. A test that talks to the server begins with f.newCase(), then scripts its answers,
// then builds the app and the page, because a page may ask for its list as soon as it is pushed.
// The class is declared in a .cpp file with Q_OBJECT, so the .moc include at the end has to stay.
class StockTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // Scripted answers in front of the shop (the shop answers everything else).
  std::map<std::pair<QByteArray, QByteArray>, test_support::Reply> scripted_;
  // Sets the answer for one method and one exact path. Other methods on that path still reach the
  // shop: with POST scripted for "/api/stock-transfers", a GET there is answered from the stored
  // records.
  void script(const QByteArray& method, const QByteArray& path, const test_support::Reply& reply) {
    // Scripting the same pair again replaces the earlier answer. The tests use this to turn a
    // refusal into a success, or to give an open page a new list.
    scripted_[{method, path}] = reply;
    // The handler looks into the map when a request arrives, not when it is installed. Later calls
    // therefore take effect at once, and after cleanup() has emptied the map every request falls
    // through to the shop.
    f.server.setHandler([this](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      const auto it = scripted_.find({r.method, r.path()});
      if (it != scripted_.end()) return it->second;
      return f.shop.handle(r);
    });
  }

  // A template because the spy needs the page's own type for &Screen::loadFinished. Tests that get
  // their page from makePage() hold only a QWidget and spy on the signal by its text name instead.
  template <typename Screen>
  Screen* open(test_support::AppFixture& app, Screen* screen) {
    // The spy must exist before the push; a load that finished in between would be missed and the
    // wait would run to its ceiling.
    QSignalSpy loaded(screen, &Screen::loadFinished);
    app.navigator().pushPage(screen);
    // A warning and not QVERIFY, which expands to a bare return and cannot stand in a function
    // that returns a value. After a timeout the test goes on and fails at its first check of the
    // page.
    if (!loaded.wait(test_support::ceilingMs())) qWarning("the page did not load");
    test_support::settle();
    return screen;
  }

private Q_SLOTS:
  // Qt Test calls this once before the first test and cleanupTestCase() once after the last. The
  // server keeps running in between.
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    // Settles while the server still runs, so that work left over from the last test gets its turn
    // before stop().
    settle();
    f.stop();
  }
  // Runs after each test and also after each row of a data table, so a refusal scripted for one
  // row does not reach the next. It settles first, while the scripted answers still hold for
  // requests under way.
  void cleanup() {
    settle();
    scripted_.clear();
  }

  // ---- Locations ---------------------------------------------------------------------------------

  void locationFlagsReadTrueOrOne_data() {
    // The value is kept as raw JSON text, so that true, 1 and the quoted "1" stay three different
    // inputs until the parser sees them.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("set");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("1.0") << QByteArray("1.0") << true;
    // The quotes belong to the value: text is not a flag, even when it spells 1 or true.
    QTest::newRow("text 1") << QByteArray(R"("1")") << false;
    QTest::newRow("text true") << QByteArray(R"("true")") << false;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    // Not every number other than zero counts as set; 1 does, 2 does not.
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("null") << QByteArray("null") << false;
  }
  void locationFlagsReadTrueOrOne() {
    QFETCH(QByteArray, value);
    QFETCH(bool, set);
    // The same rule for both flags; a record without them is neither active nor the default.
    const Json list = Json::parse("[{\"is_active\": " + value.toStdString() + ", \"is_default\": " + value.toStdString() + "}, {}]");
    // Two records: row 0 carries the value under test in both flags, row 1 is an empty object and
    // stands for a record that was sent without them.
    const Records locations = RecordSet::fromJson(list, inventory_logic::locationFields());
    QCOMPARE(inventory_logic::locationFlag(*locations, 0, inventory_logic::LocationActive), set);
    QCOMPARE(inventory_logic::locationFlag(*locations, 0, inventory_logic::LocationDefault), set);
    QVERIFY(!inventory_logic::locationFlag(*locations, 1, inventory_logic::LocationActive));
    // Asked through the card's text as well, so that a missing flag gives no DEFAULT mark on the
    // painted card.
    QVERIFY(!inventory_logic::locationCardText(*locations, 1).isDefault);
  }

  // Goes from the painted cards through the keyboard to the dialog of one record. The list holds
  // flags in several forms, a record without an id (row 3) and one without a name (row 4); the
  // latter is then edited and saved.
  void theLocationCardsShowFlagsAndANamelessRecordIsNeverSavedAsNoName() {
    f.newCase();
    // Old Branch sends both flags as the text "1". By the flag rule neither is set, so its card
    // reads Inactive and carries no DEFAULT.
    script("GET", "/api/locations", test_support::Reply::json(200, parse(R"([
      {"id": 1, "name": "Main Store", "address": "Shop 4, Saddar, Karachi", "is_active": true, "is_default": 1},
      {"id": 2, "name": "Warehouse", "address": "", "is_active": 1},
      {"id": 3, "name": "Old Branch", "is_active": "1", "is_default": "1"},
      {"name": "Ghost", "is_active": true},
      {"id": 4, "is_active": false}
    ])")));
    test_support::AppFixture app;
    auto* screen = open(app, new LocationsScreen());
    // The count takes in every record, also the one without an id.
    QCOMPARE(labelText(screen, "locationsCount"), QStringLiteral("5 locations"));
    ui::RecordListView* list = screen->listView();
    // An address that is empty and one that was not sent look the same: the card leaves the part
    // out, with no stray comma.
    QCOMPARE(rowTexts(list), (QStringList{"Main Store, DEFAULT, Active, Shop 4, Saddar, Karachi", "Warehouse, Active",
                                          "Old Branch, Inactive", "Ghost, Active", "No name, Inactive"}));
    QCOMPARE(actionNames(list, 1), (QStringList{"Edit Warehouse", "Delete Warehouse"}));
    // "No name" stands in for the missing name on the card and in the button names. It is for
    // display; the dialog opened further down must not take it over as the name.
    QCOMPARE(actionNames(list, 4), (QStringList{"Edit No name", "Delete No name"}));
    // A location without an id offers nothing to act on.
    QVERIFY(list->actionsOf(3).isEmpty());
    // The cards flow left to right: the second stands beside the first, 316 pixels on.
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).left() - list->visualRect(list->model()->index(0, 0)).left(), 316);
    // The same top edge shows that the second card is in the same row and not below the first.
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).top(), list->visualRect(list->model()->index(0, 0)).top());
    // The arrows move through the grid: right to the next card, down to the card below.
    list->setFocus(Qt::TabFocusReason);
    // The walk needs a known start. Right goes to card 1 and Left back to card 0, so that Down
    // lands on 0 + 4 = 4; from card 1 the card below would be number 5, which this list does not
    // have.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 4);  // four cards to a row at this width
    QVERIFY(child(screen, "newLocationButton")->isVisible());
    QVERIFY(!child(screen, "locationsEmpty")->isVisible());
    // The picture is taken before the dialog covers the list.
    test_support::saveScreenshot(&app.root(), QStringLiteral("locations"));

    // Edit the nameless record: the field starts empty, and Save with it empty sends nothing.
    pressAction(list, 4, LocationsScreen::kEditAction);
    // The dialog is waited for, since the click need not have put it on top by the time it
    // returns. The check of the object name also backs the static_cast on the next line.
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("LocationDialog"));
    auto* dialog = static_cast<LocationDialog*>(app.top()->content());
    QCOMPARE(labelText(dialog, "locationDialogTitle"), QStringLiteral("Edit Location"));
    auto* name = child<QLineEdit>(dialog, "locationNameField");
    QCOMPARE(name->text(), QString());
    QVERIFY(!child<QCheckBox>(dialog, "locationActiveBox")->isChecked());
    auto* save = child<QPushButton>(dialog, "locationSave");
    // The name is still empty here, so this press must end at the dialog's own check.
    QTest::mouseClick(save, Qt::LeftButton);
    // Nothing is sent and the dialog stays, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("/locations/4").isEmpty() || app.top()->content() != dialog; }));

    // A second Save while the first runs sends nothing more.
    name->setText(QStringLiteral("   "));
    // The answer is held back for 400 ms, so that the second save below falls while the first is
    // still under way. With an immediate answer the test could pass without ever meeting the
    // guard.
    script("PUT", "/api/locations/4",
                      [] {
                        auto r = test_support::Reply::json(200, parse(R"({"id":4})"));
                        r.delayMs = 400;
                        return r;
                      }());
    test_support::saveScreenshot(&app.root(), QStringLiteral("location_dialog"));
    QSignalSpy done(dialog, &LocationDialog::saveFinished);
    // spawn() starts the save without waiting for its end. isSaving() has to be true as soon as it
    // returns, for that is what turns the second call away.
    spawn(dialog->save());
    QVERIFY(dialog->isSaving());
    spawn(dialog->save());
    QVERIFY(done.wait(test_support::ceilingMs()));
    // Counted after the first save has finished; a request sent by the second call would make it
    // two.
    const auto puts = f.requestsTo("/locations/4");
    QCOMPARE(puts.size(), 1);
    // A name of blanks is sent as typed; the address goes as empty text.
    QCOMPARE(puts[0].body, QByteArray(R"({"name":"   ","address":"","is_active":false})"));
    QTRY_VERIFY(app.top()->content() != dialog);
  }

  // Refuses the first create and lets the second through, with nothing typed again in between.
  // That the second body is right shows that the dialog kept its values.
  void aFailedCreateKeepsTheDialogAndItsValues() {
    f.newCase();
    test_support::AppFixture app;
    // The log is set up before anything can fail, so that all() holds the messages from the start
    // and can be compared as a whole list.
    SnackLog snacks(app.messenger());
    auto* screen = open(app, new LocationsScreen());
    // The label has no singular form; one record reads "1 locations".
    QCOMPARE(labelText(screen, "locationsCount"), QStringLiteral("1 locations"));  // the shop's default location
    QTest::mouseClick(child<QPushButton>(screen, "newLocationButton"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("LocationDialog"));
    auto* dialog = static_cast<LocationDialog*>(app.top()->content());
    QCOMPARE(labelText(dialog, "locationDialogTitle"), QStringLiteral("New Location"));
    // A new location starts out active. The test then clears the box, so the false in the body
    // must come from the box and not from a default.
    QVERIFY(child<QCheckBox>(dialog, "locationActiveBox")->isChecked());
    child<QLineEdit>(dialog, "locationNameField")->setText(QStringLiteral("Branch 2"));
    child<QCheckBox>(dialog, "locationActiveBox")->setChecked(false);
    // Queued only now, after the page has loaded its list. Put earlier, the refusal would have
    // gone to the list's GET and not to the create.
    f.server.enqueue(test_support::Reply::json(500, parse(R"({"message":"boom"})")));
    QSignalSpy done(dialog, &LocationDialog::saveFinished);
    QTest::mouseClick(child<QPushButton>(dialog, "locationSave"), Qt::LeftButton);
    QVERIFY(done.wait(test_support::ceilingMs()));
    // The server's own message is added after the page's text, here "boom".
    QCOMPARE(snacks.all(), QStringList{"Error: Failed to create location: boom"});
    // The same dialog object is still on top; it was not closed and opened again.
    QCOMPARE(app.top()->content(), dialog);
    QCOMPARE(child<QLineEdit>(dialog, "locationNameField")->text(), QStringLiteral("Branch 2"));
    // Again: this time the shop keeps it, inactive, and the list reloads.
    QSignalSpy reloaded(screen, &LocationsScreen::loadFinished);
    QTest::mouseClick(child<QPushButton>(dialog, "locationSave"), Qt::LeftButton);
    // Waits for the list page and not for the dialog: a stored location has to make the page load
    // again by itself.
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    QCOMPARE(rowTexts(screen->listView()).last(), QStringLiteral("Branch 2, Inactive"));
    // The refused create is the first POST in the record, so last() picks the one that was stored.
    QCOMPARE(bodiesOf(f.requestsTo("/locations"), "POST").last(),
             QByteArray(R"({"name":"Branch 2","address":"","is_active":false})"));
  }

  // ---- Stock transfers ---------------------------------------------------------------------------

  void transferChecksRunInOrder_data() {
    // In the three id columns 0 stands for nothing chosen; the test turns it into an empty
    // optional before the check is called.
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("problem");
    // Three things are wrong at once, and the missing choice is named first.
    QTest::newRow("nothing chosen and no quantity") << 0 << 0 << 0 << "0" << "Fill all fields";
    QTest::newRow("one location only") << 1 << 5 << 0 << "2" << "Fill all fields";
    // The quantity is wrong as well, but the places are compared before it is looked at.
    QTest::newRow("the same place, quantity 0") << 1 << 5 << 5 << "0" << "From/To must be different";
    QTest::newRow("zero") << 1 << 5 << 6 << "0" << "Quantity must be > 0";
    QTest::newRow("negative") << 1 << 5 << 6 << "-2" << "Quantity must be > 0";
    // A fraction, letters and an empty field get the same answer as zero: what does not read as a
    // whole count is treated as no quantity.
    QTest::newRow("a fraction") << 1 << 5 << 6 << "1.5" << "Quantity must be > 0";
    QTest::newRow("letters") << 1 << 5 << 6 << "two" << "Quantity must be > 0";
    QTest::newRow("empty") << 1 << 5 << 6 << "" << "Quantity must be > 0";
    // 1e3 would be 1000 to a general number parser; the check takes plain digits and refuses it.
    QTest::newRow("exponent form") << 1 << 5 << 6 << "1e3" << "Quantity must be > 0";
    // The limit is the largest signed 32-bit number. 3,000,000,000 is a proper whole number above
    // it, so it gets a message of its own.
    QTest::newRow("beyond a count") << 1 << 5 << 6 << "3000000000" << "Quantity can be at most 2,147,483,647";
    // An empty message means that the transfer may be sent. Blanks around the number are ignored.
    QTest::newRow("fine") << 1 << 5 << 6 << " 3 " << "";
    // 3.0 is still a whole number, unlike the 1.5 above.
    QTest::newRow("a whole number written with a fraction of zeros") << 1 << 5 << 6 << "3.0" << "";
  }
  void transferChecksRunInOrder() {
    QFETCH(int, item);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, quantity);
    QFETCH(QString, problem);
    const auto id = [](int v) { return v ? std::optional<long long>(v) : std::nullopt; };
    // No problem comes back as an empty optional; value_or() turns it into the empty text that the
    // table uses for a good row.
    QCOMPARE(inventory_logic::transferProblem(id(item), id(from), id(to), quantity).value_or(QString()), problem);
  }

  // The three records go from complete to nearly empty, so the same list shows what a card does
  // with a fraction, an unreadable date and missing names.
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
    // The quantities add up to 5 + 2.9 + 0 = 7.9, which shows as 7 and is not rounded up to 8. The
    // record without a quantity counts as 0.
    QCOMPARE(screen->totalQty(), 7LL);
    QCOMPARE(labelText(screen, "transfersSummary"), QStringLiteral("3  \u2022  7 qty"));
    QCOMPARE(rowTexts(screen->listView()),
             (QStringList{"Plastic chair, Main Store to Warehouse, 5 Mar 2025, 5 qty, For the wedding on Sunday",
                          "Tent, Warehouse to Main Store, not a date, 2 qty", "Unknown item, \u2014 to Warehouse, 0 qty"}));
    // The date is part of the button's name, which tells two transfers of one item apart. Without
    // a date the name ends after the item, as the third card shows.
    QCOMPARE(actionNames(screen->listView(), 0), QStringList{"Delete transfer of Plastic chair, 5 Mar 2025"});
    QCOMPARE(actionNames(screen->listView(), 2), QStringList{"Delete transfer of Unknown item"});
    // The card with a note is the taller one.
    QVERIFY(screen->listView()->visualRect(screen->listView()->model()->index(0, 0)).height() >
            screen->listView()->visualRect(screen->listView()->model()->index(1, 0)).height());
    test_support::saveScreenshot(&app.root(), QStringLiteral("stock_transfers"));
  }

  // Uses the shop for the lists that fill the form and a scripted answer for the POST alone. The
  // ids come from the shop and are put into the expected body, so no fixed numbers are assumed.
  void aTransferIsSentWithWholeNumbersAndANullNote() {
    const auto account = f.newCase();
    const long long item = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Plastic chair","quantity":50})"));
    const long long second = f.shop.insert(account.tenantId, "locations", parse(R"({"name":"Warehouse","is_active":true})"));
    // The case already has one location of its own. It comes first in this list, before the
    // Warehouse added above, and becomes the form's source.
    const Json locations = f.shop.records(account.tenantId, "locations");
    const long long first = json_read::readId(locations[0], "id").value_or(0);
    script("POST", "/api/stock-transfers", test_support::Reply::json(201, parse(R"({"id": 9})")));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* form = new StockTransferFormScreen();
    QSignalSpy refs(form, &StockTransferFormScreen::refsLoaded);
    // The value kept here ends when the form closes. Waiting on it after the save shows that the
    // form closed itself with a confirmed result.
    auto pushing = app.navigator().pushPage(form);
    QVERIFY(refs.wait(test_support::ceilingMs()));
    // The form chooses for the user once its lists are in: the first item, the first location as
    // source and a different one as target. The test then has just the quantity, date and note to
    // set.
    QCOMPARE(child<QComboBox>(form, "transferItemField")->currentText(), QStringLiteral("Plastic chair"));
    QCOMPARE(child<QComboBox>(form, "transferFromField")->currentText(), QStringLiteral("From: ") +
                                                                           json_read::textOf(locations[0], "name"));
    QCOMPARE(child<QComboBox>(form, "transferToField")->currentText(), QStringLiteral("To: Warehouse"));
    child<QLineEdit>(form, "transferQuantityField")->setText(QStringLiteral("4"));
    auto* date = child<inventory_ui::DateBox>(form, "transferDateBox");
    // Day 7 and month 3 differ, so a swap of the two would show. The box writes the date as
    // 7/3/2025, while the body carries 2025-03-07.
    date->setDate(QDate(2025, 3, 7));
    QCOMPARE(date->text(), QStringLiteral("7/3/2025"));
    // A note of blanks counts as none and goes out as null. The location dialog differs here: it
    // sends a name of blanks as typed.
    child<QPlainTextEdit>(form, "transferNoteField")->setPlainText(QStringLiteral("   "));
    test_support::saveScreenshot(&app.root(), QStringLiteral("stock_transfer_form"));
    QTest::mouseClick(child<QPushButton>(form, "transferSave"), Qt::LeftButton);
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(pushing)));
    // The bodies are compared byte for byte, so the order of the keys and the form of the numbers
    // count: 4, not 4.0 and not "4".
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
    // One refusal is enough. The first request the form sends takes it, the others are answered by
    // the shop, and the form must still count its lists as failed.
    f.server.enqueue(test_support::Reply::json(500, parse(R"({"message":"down"})")));
    test_support::AppFixture app;
    auto* form = new StockTransferFormScreen();
    QSignalSpy refs(form, &StockTransferFormScreen::refsLoaded);
    app.navigator().pushPage(form);
    QVERIFY(refs.wait(test_support::ceilingMs()));
    QVERIFY(isShown(child(form, "transferFormFailed")));
    // Save is gone as long as the lists are missing, so a form without choices cannot be sent.
    QVERIFY(!isShown(child(form, "transferSave")));
    QVERIFY(labelText(form, "transferFormFailedText").startsWith(QStringLiteral("Could not load the items and locations.")));
    QTest::mouseClick(child<QPushButton>(form, "transferFormRetry"), Qt::LeftButton);
    // The same spy serves twice, as wait() looks for a new signal each time. This one comes from
    // the retry.
    QVERIFY(refs.wait(test_support::ceilingMs()));
    QVERIFY(isShown(child(form, "transferSave")));
    // With one location the target stays empty: "Fill all fields".
    QCOMPARE(child<QComboBox>(form, "transferToField")->currentIndex(), -1);
  }

  // Both forms while the shop stores and when it refuses: the button busy (no text, a spinner, no
  // second request), then the message, the form open with its values and the button ready, and a
  // second press that stores and closes the form.
  void aRefusedSaveKeepsTheFormReadyToSendAgain_data() {
    // Each row names the objects and texts in which the two forms differ; the steps in the test
    // are the same for both.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("message");
    QTest::newRow("maintenance log") << "maintenance" << QByteArray("/api/maintenance-logs") << "logSave" << "Save"
                                     << "logNotesField" << "Error: Failed to store maintenance log: boom";
    QTest::newRow("stock transfer") << "transfer" << QByteArray("/api/stock-transfers") << "transferSave"
                                    << "Save Transfer" << "transferNoteField"
                                    << "Error: Failed to store stock transfer: boom";
  }
  void aRefusedSaveKeepsTheFormReadyToSendAgain() {
    QFETCH(QString, form);
    QFETCH(QByteArray, path);
    QFETCH(QString, save);
    QFETCH(QString, label);
    QFETCH(QString, note);
    QFETCH(QString, message);
    // The shop has one item and two locations, so that both forms start with every choice made.
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "items", parse(R"({"name":"Generator","quantity":5})"));
    f.shop.insert(account.tenantId, "locations", parse(R"({"name":"Warehouse","is_active":true})"));
    script("POST", path, test_support::Reply::json(500, parse(R"({"message":"boom"})")));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // The two branches have different pointer types, so one is cast to the shared base and the
    // other converts to it. From here on the test knows the form only as a FormShell.
    inventory_ui::FormShell* page = form == QLatin1String("maintenance")
                                        ? static_cast<inventory_ui::FormShell*>(new MaintenanceLogFormScreen())
                                        : new StockTransferFormScreen();
    QSignalSpy refs(page, &inventory_ui::FormShell::refsLoaded);
    QSignalSpy done(page, &inventory_ui::FormShell::saveFinished);
    auto pushing = app.navigator().pushPage(page);
    QVERIFY(refs.wait(test_support::ceilingMs()));
    // The note is the value to follow: it must still be in the field after the refusal and then go
    // out in the second body.
    child<QPlainTextEdit>(page, note)->setPlainText(QStringLiteral("Checked the cable"));
    auto* button = child<QPushButton>(page, save);
    auto* spinner = button->findChild<ui::Spinner*>();
    QVERIFY(spinner);

    // Holds the next POST at the server, so that the busy button can be looked at for as long as
    // needed. Without it the answer might arrive before the checks do.
    f.server.holdNext("POST", path);
    QTest::mouseClick(button, Qt::LeftButton);
    // Waits until the request has reached the server, as the click returns earlier than that.
    QTRY_COMPARE(f.server.heldCount(), 1);
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QString());
    // The visible text makes way for the spinner, but the accessible name stays, so a screen
    // reader can still tell which button this is.
    QCOMPARE(button->accessibleName(), label);
    QVERIFY(spinner->isVisible());
    // Calls save() directly, because a disabled button would swallow a click. This tests the guard
    // inside save() and not just the button's state.
    spawn(page->save());
    f.server.releaseHeld();
    QVERIFY(done.wait(test_support::ceilingMs()));
    // Exactly one message, so the second call to save() reported nothing either.
    QCOMPARE(snacks.all(), QStringList{message});
    // mid(4) drops "/api", so "/api/stock-transfers" is asked for as "/stock-transfers". The count
    // covers the direct call to save() above as well.
    QCOMPARE(bodiesOf(f.requestsTo(path.mid(4)), "POST").size(), 1);
    QCOMPARE(app.top()->content(), page);
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), label);
    QVERIFY(!spinner->isVisible());
    QCOMPARE(child<QPlainTextEdit>(page, note)->toPlainText(), QStringLiteral("Checked the cable"));

    // Replaces the refusal for the same path; the next press is stored.
    script("POST", path, test_support::Reply::json(201, parse(R"({"id": 9})")));
    QTest::mouseClick(button, Qt::LeftButton);
    // This is still the push from the start of the test. The refusal did not end it, so one form
    // has lived through both attempts.
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(pushing)));
    const QList<QByteArray> sent = bodiesOf(f.requestsTo(path.mid(4)), "POST");
    // The refused request and the stored one; the second body is the one checked for the note.
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent[1].contains("\"Checked the cable\""));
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
    // A negative number is readable, so it gets its own message and not the one about plain
    // numbers.
    QTest::newRow("negative") << "-20" << 0.0 << "Cost cannot be negative";
    QTest::newRow("-500") << "-500" << 0.0 << "Cost cannot be negative";
    // The comma is not taken as a thousands separator; guessing could turn 1,500 into 1.5 or 1500.
    QTest::newRow("a comma") << "1,500" << 0.0 << "Enter the cost as a plain number, such as 1500";
    QTest::newRow("a word") << "fifty" << 0.0 << "Enter the cost as a plain number, such as 1500";
    // An empty cost is refused and not read as 0, so a free repair has to be entered as 0.
    QTest::newRow("empty") << "" << 0.0 << "Enter the cost as a plain number, such as 1500";
    QTest::newRow("exponent") << "1e3" << 0.0 << "Enter the cost as a plain number, such as 1500";
    // The text is all digits, so it is the size that is refused. Whole numbers up to this limit
    // are exact in a double.
    QTest::newRow("twenty digits") << "12345678901234567890" << 0.0 << "Cost can be at most 999,999,999,999,999";
  }
  void costsReadOnlyAsPlainNumbers() {
    QFETCH(QString, text);
    QFETCH(double, cost);
    QFETCH(QString, message);
    const auto read = inventory_logic::readCost(text);
    if (!message.isEmpty()) {
      // readCost() gives back either a message or a number. When it wrongly gives a number,
      // get_if() is null and the comparison fails with an empty text, where std::get would throw.
      QCOMPARE(std::get_if<QString>(&read) ? *std::get_if<QString>(&read) : QString(), message);
    } else {
      // Checked before std::get, which throws when the result holds the message instead.
      QVERIFY(std::holds_alternative<double>(read));
      QCOMPARE(std::get<double>(read), cost);
    }
  }

  // Costs come as a number, as text and as a word that is no number. The page is then loaded again
  // with a negative cost, to see that the total follows the sign.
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
    // 1000 + 250.5 + 0 = 1250.5, shown rounded to whole rupees as 1,251. The cost "abc" counts as
    // 0 and does not spoil the total.
    QCOMPARE(labelText(screen, "maintenanceTotal"), QStringLiteral("Rs 1,251"));
    QCOMPARE(rowTexts(screen->listView()),
             (QStringList{"Generator 5 kVA, 7 Mar 2025, Rs 1,000, Oil change and new spark plug",
                          "Pressure washer, 1 Mar 2025, Rs 251", "Unknown item, Rs 0"}));
    QCOMPARE(actionNames(screen->listView(), 1), (QStringList{"Edit Pressure washer, 1 Mar 2025", "Delete Pressure washer, 1 Mar 2025"}));
    test_support::saveScreenshot(&app.root(), QStringLiteral("maintenance_logs"));
    // Same path, new list: the page that is already open gets these two records when it loads
    // again.
    script("GET", "/api/maintenance-logs", test_support::Reply::json(200, parse(R"([{"id":1,"cost":500},{"id":2,"cost":-800}])")));
    QSignalSpy loaded(screen, &MaintenanceLogsScreen::loadFinished);
    spawn(screen->load());
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    // 500 - 800 = -300. The form refuses a negative cost, but one that is already stored is
    // subtracted and shown with its sign.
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
    // The cost goes out as a number and not as the typed text, so the last zero of 1500.50 is
    // gone.
    QTest::newRow("two decimals") << "1500.50" << "" << QByteArray("1500.5");
    QTest::newRow("blanks around") << " 12.5 " << "" << QByteArray("12.5");
    // A whole cost is written with its fraction, 0.0, since it is sent as a double. The transfer's
    // quantity goes out as an integer instead.
    QTest::newRow("zero") << "0" << "" << QByteArray("0.0");
    // Minus zero is not below zero, so it is accepted, and it must go out as 0.0 without the sign.
    QTest::newRow("minus zero") << "-0" << "" << QByteArray("0.0");
  }
  // Types each cost into the real form. Rows with a message end at the snack bar, rows without one
  // end with the form closed and the body compared.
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
    QVERIFY(refs.wait(test_support::ceilingMs()));
    child<inventory_ui::DateBox>(form, "logDateBox")->setDate(QDate(2025, 3, 7));
    child<QLineEdit>(form, "logCostField")->setText(cost);
    QSignalSpy done(form, &MaintenanceLogFormScreen::saveFinished);
    QTest::mouseClick(child<QPushButton>(form, "logSave"), Qt::LeftButton);
    if (!message.isEmpty()) {
      // A refusal needs no server, so the save may be over before the click returns. wait() sees
      // just later signals, hence the look at the count first.
      QVERIFY(done.count() > 0 || done.wait(test_support::ceilingMs()));
      QCOMPARE(snacks.all(), QStringList{message});
      // No request of any kind went to the logs, so the cost was refused before sending.
      QVERIFY(f.requestsTo("/maintenance-logs").isEmpty());
      return;
    }
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(pushing)));
    // The notes field was never touched and goes out as null, not as empty text.
    QCOMPARE(bodiesOf(f.requestsTo("/maintenance-logs"), "POST"),
             QList<QByteArray>{QStringLiteral(R"({"item_id":%1,"maintenance_date":"2025-03-07","cost":%2,"notes":null})")
                                   .arg(item)
                                   .arg(QString::fromLatin1(sent))
                                   .toUtf8()});
  }

  // Opens the form on a stored entry, tries a cost it must refuse, then sends the entry back. The
  // PUT must carry the same day and cost that came in.
  void anEditStartsFromTheStoredDayAndRefusesAnUnreadableCost() {
    const auto account = f.newCase();
    const long long item = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Generator","quantity":1})"));
    f.shop.insert(account.tenantId, "items", parse(R"({"name":"Washer","quantity":1})"));
    // The day is the one written in the record. 23:30 at +05:00 is already 1 March in a zone one
    // hour further east, so converting to local time could move the entry by a day. The cost is
    // sent as text on purpose.
    Json existing = parse(R"({"id": 4, "maintenance_date": "2024-02-29T23:30:00+05:00", "cost": "1500.50", "notes": null})");
    // Set after parsing, because the shop gives out the id while the test runs.
    existing["item_id"] = item;
    script("PUT", "/api/maintenance-logs/4", test_support::Reply::json(200, parse(R"({"id": 4})")));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // The record handed to the constructor makes this an edit: the title, the "Update" button and
    // the PUT to the entry's own path all follow from it.
    auto* form = new MaintenanceLogFormScreen(existing);
    QSignalSpy refs(form, &MaintenanceLogFormScreen::refsLoaded);
    auto pushing = app.navigator().pushPage(form);
    QVERIFY(refs.wait(test_support::ceilingMs()));
    QCOMPARE(labelText(form, "logFormTitle"), QStringLiteral("Edit Maintenance Log"));
    QCOMPARE(child<QComboBox>(form, "logItemField")->currentText(), QStringLiteral("Generator"));
    QCOMPARE(child<inventory_ui::DateBox>(form, "logDateBox")->text(), QStringLiteral("29/2/2024"));
    auto* cost = child<QLineEdit>(form, "logCostField");
    // The stored text is shown as it came, with both decimals; it becomes a number when it is
    // sent.
    QCOMPARE(cost->text(), QStringLiteral("1500.50"));
    QCOMPARE(child<QPushButton>(form, "logSave")->text(), QStringLiteral("Update"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("maintenance_log_form"));

    cost->setText(QStringLiteral("1,500"));
    QSignalSpy done(form, &MaintenanceLogFormScreen::saveFinished);
    QTest::mouseClick(child<QPushButton>(form, "logSave"), Qt::LeftButton);
    QVERIFY(done.count() > 0 || done.wait(test_support::ceilingMs()));
    QCOMPARE(snacks.all(), QStringList{"Enter the cost as a plain number, such as 1500"});
    // The refused cost must not reach the stored entry, so there is no request to its path yet.
    QVERIFY(f.requestsTo("/maintenance-logs/4").isEmpty());

    cost->setText(QStringLiteral("1500.50"));
    QTest::mouseClick(child<QPushButton>(form, "logSave"), Qt::LeftButton);
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(pushing)));
    // The time and zone of the stored date are gone and the day stays. The cost returns as the
    // number 1500.5, though it arrived as text.
    QCOMPARE(bodiesOf(f.requestsTo("/maintenance-logs/4"), "PUT"),
             QList<QByteArray>{QStringLiteral(R"({"item_id":%1,"maintenance_date":"2024-02-29","cost":1500.5,"notes":null})")
                                   .arg(item)
                                   .toUtf8()});
  }

  // ---- The three list pages ----------------------------------------------------------------------

  // A shop with nothing yet shows each page's empty state under its figures; a refused list shows
  // the failure's text alone (the floating button stays where the page has one).
  void emptyAndFailedLists_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("figure");   // objectName of the page's figure
    QTest::addColumn<QString>("zero");     // what it shows for no records
    QTest::addColumn<QString>("empty");    // the empty state
    QTest::addColumn<QString>("error");    // objectName of the error text
    QTest::addColumn<QString>("failure");  // its text
    QTest::addColumn<QString>("button");   // the button that stays after a failure ("" none)
    QTest::newRow("maintenance") << "maintenance" << "maintenanceTotal" << "Rs 0" << "maintenanceEmpty" << "maintenanceError"
                                 << "Failed to load maintenance logs" << "newLogButton";
    QTest::newRow("transfers") << "transfers" << "transfersSummary" << "0  \u2022  0 qty" << "transfersEmpty" << "transfersError"
                               << "Failed to load stock transfers" << "newTransferButton";
    // The locations page is the odd one: its error text starts with "Error: ", and its New button
    // does not stay after a failure, so the last column is empty.
    QTest::newRow("locations") << "locations" << "locationsCount" << "0 locations" << "locationsEmpty" << "locationsError"
                               << "Error: Failed to load locations" << "";
  }
  void emptyAndFailedLists() {
    QFETCH(QString, page);
    QFETCH(QString, figure);
    QFETCH(QString, zero);
    QFETCH(QString, empty);
    QFETCH(QString, error);
    QFETCH(QString, failure);
    QFETCH(QString, button);
    f.newCase();
    script("GET", pathOf(page), test_support::Reply::json(200, QByteArray("[]")));
    {
      // The inner block ends the first app and its page before the second is built, so the failed
      // load starts from a fresh page and not from one that has already shown a list.
      test_support::AppFixture app;
      QWidget* screen = makePage(page);
      // The signal is named by its text because the page is held as a QWidget. The name is looked
      // up at run time, so renaming loadFinished would not be caught by the compiler here.
      QSignalSpy loaded(screen, SIGNAL(loadFinished()));
      app.navigator().pushPage(screen);
      QVERIFY(loaded.wait(test_support::ceilingMs()));
      QCOMPARE(labelText(screen, figure), zero);
      QTRY_VERIFY(isShown(child(screen, empty)));
      QCOMPARE(listOf(screen)->model()->rowCount(), 0);
      test_support::saveScreenshot(&app.root(), QStringLiteral("empty_") + page);
    }
    // The refusal has no message in it, so the page shows its own text with nothing added.
    script("GET", pathOf(page), test_support::Reply::json(500, QByteArray("{}")));
    test_support::AppFixture app;
    QWidget* screen = makePage(page);
    QSignalSpy loaded(screen, SIGNAL(loadFinished()));
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QCOMPARE(labelText(screen, error), failure);
    QVERIFY(isShown(child(screen, error)));
    // The figure goes away with the list. Left in place it would read as a true zero.
    QVERIFY(!isShown(child(screen, figure)));
    if (!button.isEmpty()) QVERIFY(isShown(child(screen, button)));
    QVERIFY(!isShown(child(screen, QStringLiteral("newLocationButton"))));
    test_support::saveScreenshot(&app.root(), QStringLiteral("failed_") + page);
  }

  // Deleting a transfer asks first: Cancel and a click outside send nothing; Delete, reached by
  // the keyboard, sends it and the list loads again without it.
  void aTransferIsDeletedOnlyWhenConfirmed() {
    // Opens the confirmation three times and leaves it in three ways: Cancel, dismissed from
    // outside, and confirmed. At the end there must be exactly one DELETE.
    const auto account = f.newCase();
    const long long item = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Plastic chair","quantity":50})"));
    const Json locations = f.shop.records(account.tenantId, "locations");
    Json t = Json::object();
    t["item_id"] = item;
    t["from_location_id"] = locations[0]["id"];
    // The record goes straight into the shop, past the form's checks, so the one location of this
    // case can stand at both ends.
    t["to_location_id"] = locations[0]["id"];
    t["quantity"] = 3;
    t["transfer_date"] = "2025-03-05";
    const long long id = f.shop.insert(account.tenantId, "stock_transfers", t);
    // Built without "/api", as requestsTo() expects it.
    const QByteArray path = "/stock-transfers/" + QByteArray::number(id);
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* screen = open(app, new StockTransfersScreen());
    ui::RecordListView* list = screen->listView();
    QCOMPARE(list->model()->rowCount(), 1);
    pressAction(list, 0, StockTransfersScreen::kDeleteAction);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("deleteTransfer"));
    QTest::mouseClick(child<QPushButton>(app.top()->content(), "deleteTransferCancel"), Qt::LeftButton);
    QTRY_VERIFY(app.top()->content() == screen);
    pressAction(list, 0, StockTransfersScreen::kDeleteAction);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("deleteTransfer"));
    // Stands for the click outside the dialog.
    app.navigator().dismissTop();
    QTRY_VERIFY(app.top()->content() == screen);
    // Watches for a while and does not look just once, since a wrongly sent request could arrive
    // late.
    QVERIFY(test_support::staysFalse([&] { return !f.requestsTo(path).isEmpty(); }));

    // The keyboard is back on the bin that opened the confirmation: Return opens it again.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    // Three things must be restored together: the focus on the list, the current card and the
    // button within that card. Return acts on the last of these.
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(list->focusedAction(), std::optional<int>(StockTransfersScreen::kDeleteAction));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("deleteTransfer"));
    // Set up before the confirmation is pressed, so that the reload after the delete is the one it
    // sees.
    QSignalSpy reloaded(screen, &StockTransfersScreen::loadFinished);
    QTest::mouseClick(child<QPushButton>(app.top()->content(), "deleteTransferConfirm"), Qt::LeftButton);
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    QCOMPARE(f.requestsTo(path).size(), 1);
    QCOMPARE(f.requestsTo(path).at(0).method, QByteArray("DELETE"));
    QVERIFY(snacks.all().contains(QStringLiteral("Deleted")));
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(isShown(child(screen, "transfersEmpty")));
  }

  // A card's Edit opens the form on that entry's own values; a refused delete says so in red and
  // keeps the list.
  void aLogIsEditedFromItsCardAndARefusedDeleteKeepsIt() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "items", parse(R"({"name":"Generator","quantity":1})"));
    // The washer is the second item in the shop. A form that simply chose the first one would show
    // Generator and fail the check below.
    const long long washer = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Washer","quantity":1})"));
    Json log = parse(R"({"id": 7, "item": {"name": "Washer"}, "maintenance_date": "2025-03-01T08:00:00Z", "cost": "250.5",
                         "notes": "Replaced the spray nozzle"})");
    log["item_id"] = washer;
    // The log to edit is in row 1 and has id 7, so a mix-up of row and id would open or delete the
    // wrong entry. The record in row 0 has no item at all.
    script("GET", "/api/maintenance-logs", test_support::Reply::json(200, Json::array({parse(R"({"id": 6, "cost": 10})"), log})));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* screen = open(app, new MaintenanceLogsScreen());
    ui::RecordListView* list = screen->listView();
    // By the keyboard: the second card, Tab onto its Edit button, Enter.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(1, 0));
    // Tab moves from the card to its first button, which is Edit; Return then presses it.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->focusedAction(), std::optional<int>(MaintenanceLogsScreen::kEditAction));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<MaintenanceLogFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<MaintenanceLogFormScreen*>(app.top()->content());
    // The page creates this form itself, so the spy can be attached only once the form is on top.
    // The count is looked at first, in case the lists have arrived since then.
    QSignalSpy refs(form, &MaintenanceLogFormScreen::refsLoaded);
    QVERIFY(refs.count() > 0 || refs.wait(test_support::ceilingMs()));
    QCOMPARE(child<QComboBox>(form, "logItemField")->currentText(), QStringLiteral("Washer"));
    QCOMPARE(child<inventory_ui::DateBox>(form, "logDateBox")->text(), QStringLiteral("1/3/2025"));
    QCOMPARE(child<QLineEdit>(form, "logCostField")->text(), QStringLiteral("250.5"));
    QCOMPARE(child<QPlainTextEdit>(form, "logNotesField")->toPlainText(), QStringLiteral("Replaced the spray nozzle"));
    // Leaves the form without saving, so the list keeps its two records for the delete below.
    app.navigator().pop();
    QTRY_VERIFY(app.top()->content() == screen);

    script("DELETE", "/api/maintenance-logs/7", test_support::Reply::json(500, QByteArray("{}")));
    pressAction(list, 1, MaintenanceLogsScreen::kDeleteAction);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("deleteLog"));
    QTest::mouseClick(child<QPushButton>(app.top()->content(), "deleteLogConfirm"), Qt::LeftButton);
    QTRY_VERIFY(!snacks.all().isEmpty());
    // The answer carries no message, so nothing follows the page's own text; the refused location
    // delete shows the other case.
    QCOMPARE(snacks.all(), QStringList{"Error: Failed to delete maintenance log"});
    QCOMPARE(list->model()->rowCount(), 2);
    // 10 + 250.5 = 260.5, shown as 261: the entry that could not be deleted still counts in the
    // total.
    QCOMPARE(labelText(screen, "maintenanceTotal"), QStringLiteral("Rs 261"));
  }

  // A refused location delete shows the red snack bar and leaves the card in place.
  void aRefusedLocationDeleteKeepsTheCard() {
    const auto account = f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* screen = open(app, new LocationsScreen());
    // The whole texts are kept and not just their number, so the check at the end also notices a
    // card that changed.
    const QStringList before = rowTexts(screen->listView());
    QCOMPARE(before.size(), 1);
    const Json locations = f.shop.records(account.tenantId, "locations");
    // Just the DELETE for this one id is refused; the page's own GET still goes to the shop.
    script("DELETE", "/api/locations/" + QByteArray::number(json_read::readId(locations[0], "id").value_or(0)),
           test_support::Reply::json(409, QByteArray(R"({"message":"in use"})")));
    pressAction(screen->listView(), 0, LocationsScreen::kDeleteAction);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("deleteLocation"));
    QTest::mouseClick(child<QPushButton>(app.top()->content(), "deleteLocationConfirm"), Qt::LeftButton);
    QTRY_VERIFY(!snacks.all().isEmpty());
    QCOMPARE(snacks.all(), QStringList{"Error: Failed to delete location: in use"});
    QCOMPARE(rowTexts(screen->listView()), before);
  }

  // Names, places, addresses and notes far longer than a card, and figures of many digits: each
  // card keeps its texts, figures and buttons inside itself, the page keeps its width, and the
  // figures above the list show whole, at both screen sizes.
  void longTextsStayInsideTheirCards_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QSize>("window");
    // Three pages at two sizes give six rows, each named after both, such as "transfers 1366x768".
    for (const char* page : {"maintenance", "transfers", "locations"}) {
      QTest::addRow("%s 1920x1080", page) << QString::fromLatin1(page) << QSize(1920, 1080);
      QTest::addRow("%s 1366x768", page) << QString::fromLatin1(page) << QSize(1366, 768);
    }
  }
  void longTextsStayInsideTheirCards() {
    QFETCH(QString, page);
    QFETCH(QSize, window);
    f.newCase();
    script("GET", pathOf(page), test_support::Reply::json(200, recordsFor(page, 6, true)));
    test_support::AppFixture app;
    // Resized before the page is pushed, so that its first layout already happens at the size
    // under test.
    app.root().resize(window);
    QWidget* screen = makePage(page);
    QSignalSpy loaded(screen, SIGNAL(loadFinished()));
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    test_support::settle();
    // The window must still have the size it was given. Contents with too large a minimum width
    // would have pushed it wider.
    QCOMPARE(app.root().size(), window);
    // The page is not widened by what its records say.
    QVERIFY2(screen->minimumSizeHint().width() <= window.width() / 2, qPrintable(QString::number(screen->minimumSizeHint().width())));
    QCOMPARE(screen->width(), window.width());
    ui::RecordListView* list = listOf(screen);
    QCOMPARE(list->model()->rowCount(), 6);
    const QRect viewport = list->viewport()->rect();
    for (int row = 0; row < 6; ++row) {
      const QRect item = list->visualRect(list->model()->index(row, 0));
      // Cards outside the visible part are skipped; the checks below compare with the viewport's
      // edges.
      if (!item.intersects(viewport)) continue;
      // QRect::right() is the last pixel inside the rectangle, so an equal value still fits.
      QVERIFY(item.left() >= 0 && item.right() <= viewport.right());
      // Keeps the loop below from passing on a card without buttons. A transfer offers Delete
      // alone, hence one and not two.
      QVERIFY(list->actionsOf(row).size() >= 1);
      for (const ui::RowAction& a : list->actionsOf(row)) {
        const QRect button = list->actionRect(row, a.id);
        QVERIFY2(item.contains(button) && button.right() <= viewport.right(), qPrintable(a.name.left(60)));
      }
    }
    if (page == QLatin1String("locations")) {
      // Cards of 300 pixels: as many side by side as the width holds.
      QCOMPARE(list->visualRect(list->model()->index(0, 0)).width(), 316);
    }
    // The banner's figure shows whole, inside the page.
    const QString figure = page == QLatin1String("maintenance") ? QStringLiteral("maintenanceTotal")
                           : page == QLatin1String("transfers") ? QStringLiteral("transfersSummary")
                                                                : QStringLiteral("locationsCount");
    auto* label = child<QLabel>(screen, figure);
    // A label narrower than its size hint would cut its text, so the width is compared with what
    // the text asks for.
    QVERIFY(label->width() >= label->sizeHint().width());
    QVERIFY(QRect(QPoint(0, 0), screen->size()).contains(QRect(label->mapTo(screen, QPoint(0, 0)), label->size())));
    // Six costs of 123,461,000,000 plus 0 to 5: 740,766,000,000 + 15. The last digits would be
    // lost if the sum were kept with too little precision.
    if (page == QLatin1String("maintenance")) QCOMPARE(label->text(), QStringLiteral("Rs 740,766,000,015"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("long_texts_%1_%2x%3").arg(page).arg(window.width()).arg(window.height()));
  }

  // Inside the dashboard frame, scrolled to the end, no card lies under the page's floating button
  // or the support chat button above it, at both screen sizes.
  void theLastCardsClearTheFloatingButtons_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QSize>("window");
    for (const char* page : {"maintenance", "transfers", "locations"}) {
      QTest::addRow("%s 1920x1080", page) << QString::fromLatin1(page) << QSize(1920, 1080);
      QTest::addRow("%s 1366x768", page) << QString::fromLatin1(page) << QSize(1366, 768);
    }
  }
  void theLastCardsClearTheFloatingButtons() {
    QFETCH(QString, page);
    QFETCH(QSize, window);
    f.newCase();
    // Forty short records, enough to make the list scroll, so that its end is a place of its own.
    script("GET", pathOf(page), test_support::Reply::json(200, recordsFor(page, 40, false)));
    test_support::AppFixture app(new DashboardScreen(), true);
    app.root().resize(window);
    auto* dash = qobject_cast<DashboardScreen*>(app.top()->content());
    QVERIFY(dash);
    // The dashboard has to finish its own loading first; the sidebar is used after that.
    QVERIFY(QTest::qWaitFor([dash] { return !dash->state().isLoading; }, test_support::ceilingMs()));
    dash->onDesktopSidebarTap(moduleOf(page));
    QWidget* shown = dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"))->currentWidget();
    // Makes sure that the tap opened the page under test, as the rest would also pass on another
    // page with a list.
    QCOMPARE(shown->metaObject()->className(), makePageName(page));
    ui::RecordListView* list = listOf(shown);
    // The dashboard creates the page and starts its load, so there was no moment to attach a spy;
    // the row count is polled instead.
    QVERIFY(QTest::qWaitFor([list] { return list->isVisible() && list->model()->rowCount() == 40; }, test_support::ceilingMs()));
    QVERIFY(test_support::waitForAnimations(&app.root()));  // the floating buttons take their places
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    test_support::settle();

    QList<QPair<QString, QRect>> floating;  // in the window's coordinates
    // The list and the buttons have different parents. Rectangles can be compared only after all
    // are brought into the window's coordinates.
    const auto inWindow = [](const QWidget* w, const QRect& r) { return QRect(w->mapTo(w->window(), r.topLeft()), r.size()); };
    // A floating button is a direct child of the page that its layout does not manage. The New
    // button of the locations page is left out by this test, as it sits in the layout.
    for (QAbstractButton* b : shown->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (b->isVisible() && shown->layout()->indexOf(b) < 0) floating << qMakePair(b->objectName(), inWindow(b, b->rect()));
    }
    auto* chat = dash->findChild<SupportChatButton*>(QStringLiteral("supportChatButton"));
    QVERIFY(chat && chat->isVisible());
    const int m = SupportChatButton::kMargin;
    // Takes the margin off each side, so that only the inner part of the chat button's widget
    // counts as covered ground.
    floating << qMakePair(chat->objectName(), inWindow(chat, chat->rect().adjusted(m, m, -m, -m)));
    // Guards the search above: were a floating button no longer found, the overlap checks would
    // pass without testing it.
    QCOMPARE(floating.size(), page == QLatin1String("locations") ? 1 : 2);
    const QRect viewport = list->viewport()->rect();
    int checked = 0;
    for (int row = 0; row < 40; ++row) {
      const QRect item = list->visualRect(list->model()->index(row, 0));
      if (!item.intersects(viewport)) continue;
      // The row's whole band across the list: a grid's last row may stop short of the corner.
      const QRect band = inWindow(list->viewport(), QRect(0, item.top(), viewport.width(), item.height()) & viewport);
      for (const auto& [name, rect] : floating) QVERIFY2(!band.intersects(rect), qPrintable(QStringLiteral("row %1 under %2").arg(row).arg(name)));
      ++checked;
    }
    // Without a visible row the loop would have checked nothing and the test would pass for no
    // reason.
    QVERIFY(checked > 0);
    // The last of the 40 cards is in view, so the list really stood at its end when the overlaps
    // were measured.
    QVERIFY(list->visualRect(list->model()->index(39, 0)).intersects(viewport));
    test_support::saveScreenshot(&app.root(), QStringLiteral("floating_%1_%2x%3").arg(page).arg(window.width()).arg(window.height()));
  }

  // A long history is painted cards, not widgets: the page stays a handful of widgets, and the
  // last card can be reached.
  void aLongHistoryIsPaintedCards_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("maintenance") << "maintenance";
    QTest::newRow("transfers") << "transfers";
    QTest::newRow("locations") << "locations";
  }
  void aLongHistoryIsPaintedCards() {
    QFETCH(QString, page);
    f.newCase();
    script("GET", pathOf(page), test_support::Reply::json(200, recordsFor(page, 3000, false)));
    test_support::AppFixture app;
    QWidget* screen = makePage(page);
    QSignalSpy loaded(screen, SIGNAL(loadFinished()));
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    ui::RecordListView* list = listOf(screen);
    QCOMPARE(list->model()->rowCount(), 3000);
    // The limit is far below the 3000 records, so even one widget for each card would break it at
    // once.
    QVERIFY2(screen->findChildren<QWidget*>().size() < 100, "a widget per record");
    // 3000 records at 1500 each. The transfers below come to 3000 times 5, and their figures are
    // written without separators.
    if (page == QLatin1String("maintenance")) QCOMPARE(labelText(screen, "maintenanceTotal"), QStringLiteral("Rs 4,500,000"));
    if (page == QLatin1String("transfers")) QCOMPARE(labelText(screen, "transfersSummary"), QStringLiteral("3000  \u2022  15000 qty"));
    // The cards are laid out a batch at a time: the end moves until the last batch is in.
    QVERIFY(QTest::qWaitFor([list] {
      // Scrolls again on each poll, because the maximum grows with every batch; a single jump
      // would stop at what was the end at that moment.
      list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
      return list->visualRect(list->model()->index(2999, 0)).intersects(list->viewport()->rect());
    }, test_support::ceilingMs()));
  }
};

// A plain function in place of QTEST_MAIN, so that a main() elsewhere can run this class. The
// result of qExec() is 0 when no test failed.
int runStockTests(int argc, char** argv) {
  StockTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_stock.moc"
