// The items list and the item form: stock figures, chips and search over the loaded items, the
// cards against the fake shop (their actions, a card opening its item), creating and editing an
// item, and a delete the shop refuses.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "core/json_read.h"
#include "core/spawn.h"
#include "customers/customers_fixture.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/item_detail_screen.h"
#include "screens/inventory/item_form_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dashboard/refused_changes_screen.h"
#include "screens/inventory/items_screen.h"
#include "screens/screen_factory.h"
#include "services/rental_list.h"
#include "support/test_env.h"
#include "theme/theme_service.h"
#include "ui/cards_ahead.h"
#include "ui/record_list.h"
#include "widgets/refused_changes_notice.h"

using namespace customers_test;

namespace {

// Five items chosen so that each one bends a rule: a plain one, one with numbers as text and a
// capital in its status, one available with nothing in stock, one with a negative quantity and no
// status, and one with a fractional quantity and no price. The tests below refer to them by
// position (Drill 0, Tent 1, Old Mixer 2, Broken Saw 3, Ladder 4), so a change of order or values
// moves the expected sums, counts and names in several tests at once.
Json catalogue() {
  return parse(R"([
    {"id": 1, "name": "Drill", "status": "available", "quantity": 5, "purchase_price": 100, "daily_rate": 800},
    {"id": 2, "name": "Tent", "status": "Rented", "quantity": "5.0", "purchase_price": "10", "daily_rate": "1500.0"},
    {"id": 3, "name": "Old Mixer", "status": "available", "quantity": 0, "purchase_price": 500},
    {"id": 4, "name": "Broken Saw", "quantity": -12, "purchase_price": 1000.5, "description": "Needs a new MOTOR"},
    {"id": 5, "name": "Ladder", "status": "maintenance", "quantity": 2.5}
  ])");
}

// Only the first rental adds to "On Rent": 2 + 1 = 3. The second has a capital in its status, the
// third is returned, and the last is open but has no "rental_items" at all, so it must add nothing
// rather than fail. The 9 and the 4 are large enough to show in the sum if a rental were counted
// wrongly.
Json rentalsWithLines() {
  return parse(R"([
    {"status": "open", "rental_items": [{"quantity": 2}, {"quantity": "1.0"}]},
    {"status": "Open", "rental_items": [{"quantity": 9}]},
    {"status": "returned", "rental_items": [{"quantity": 4}]},
    {"status": "open"}
  ])");
}

// The names of the items the page shows under the chip with the search, in the server's order.
QStringList namesOf(const RecordSet& items, const QString& chip, const QString& search) {
  // Lower-cased once here, as `matches` is handed a needle that is already in the form used for
  // searching.
  const std::string needle = record_set::lowerForSearch(search);
  QStringList out;
  for (size_t r = 0; r < items.size(); ++r) {
    // An item has to pass both the chip and the search, so an empty search leaves the chip alone
    // to decide.
    if (inventory_logic::chipKeeps(items, r, chip) && items.matches(r, needle)) out << inventory_logic::itemRow(items, r).name;
  }
  return out;
}

// A rental body as the rental form sends it, with one line of `itemId`.
Json openRentalBody(long long itemId) {
  // The one line goes out for two days at 800 each. A caller that needs another quantity changes
  // it in the finished body, as drillOnRentThrice does.
  Json line = Json::object();
  line["item_id"] = itemId;
  line["quantity"] = 1;
  line["billing_days"] = 2;
  line["rate_amount"] = 800.0;
  Json body = Json::object();
  // No customer record stands behind the rental; the billing name below is all that says who
  // rents.
  body["customer_id"] = nullptr;
  // The items are an array even for a single line, and drillOnRentThrice relies on that line being
  // at index 0.
  body["items"] = Json::array({line});
  body["advance_amount"] = 0.0;
  body["discount_amount"] = 0.0;
  body["notes"] = nullptr;
  body["billing_name"] = "Walk-in";
  body["cnic_number"] = "";
  body["cnic_expiry"] = nullptr;
  body["customer_phone"] = "";
  body["customer_email"] = "";
  body["reference_name"] = "";
  body["reference_phone"] = "";
  // The dates follow the clock, so the rental starts now and is due in two days whenever the tests
  // run, which agrees with the two billing days above. A fixed date would pass one day and turn
  // the rental overdue.
  body["expected_return_date"] = QDate::currentDate().addDays(2).toString(Qt::ISODate).toStdString();
  body["start_datetime"] = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
  return body;
}

}  // namespace

// The cases share one SyncFixture, with its server, fake shop and local store, which initTestCase
// starts once. A case that talks to the shop first calls `f.newCase()` for an account of its own,
// so records left by an earlier case do not enter its counts. The tests of figures, chips and
// search work on `catalogue()` alone and need no account. As the class is declared in a .cpp file,
// its moc output is included at the end.
class ItemsTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // The list as the type that knows about card actions and their rectangles; the plain QListView
  // from `listView()` is enough where only rows count.
  static ui::RecordListView* cardsOf(ItemsScreen* screen) { return child<ui::RecordListView>(screen, "itemsList"); }

  // A shop's drill (9 in stock), 3 of them out on an open rental; answers the drill's id.
  long long drillOnRentThrice(const test_support::FakeShop::Account& account) {
    // The stock figure stays 9 while 3 are out: the tests expect "Total Stock" 9 beside "On Rent"
    // 3, so the two are not subtracted from each other.
    const long long id = f.shop.insert(account.tenantId, "items",
                                       parse(R"({"name":"Drill","daily_rate":800,"quantity":9,"status":"available"})"));
    // The body comes with a quantity of 1; its only line is changed to 3 before the rental is
    // made.
    Json three = openRentalBody(id);
    three["items"][0]["quantity"] = 3;
    f.shop.createRental(account.tenantId, three);
    return id;
  }

  // Opens the list and returns once its first load has ended, so a caller can read figures and
  // rows straight away. A test about what shows during the load cannot use this and pushes the
  // page itself.
  ItemsScreen* openList(test_support::AppFixture& app, const QString& filter = QStringLiteral("all")) {
    auto* screen = new ItemsScreen(filter);
    // The spy is in place before the page is pushed, so an early end of the load is not missed.
    QSignalSpy loaded(screen, &ItemsScreen::loadFinished);
    app.navigator().pushPage(screen);
    // A load that does not end only leaves a warning here; the page is still returned, and the
    // caller's own checks then fail on what is absent.
    if (!loaded.wait(test_support::ceilingMs())) qWarning("the items list did not load");
    test_support::settle();
    return screen;
  }

  // The form's fields, looked up by object name at the moment this is built. `findChild` gives
  // null for a name it does not find, so renaming a field in the form has to be matched here. The
  // pointers belong to the form and hold only while it lives: tests that save through the sheet
  // read no field after the sheet has closed.
  struct FormParts {
    explicit FormParts(QWidget* form)
        : name(form->findChild<QLineEdit*>(QStringLiteral("itemName"))),
          rent(form->findChild<QLineEdit*>(QStringLiteral("itemDailyRent"))),
          quantity(form->findChild<QLineEdit*>(QStringLiteral("itemQuantity"))),
          price(form->findChild<QLineEdit*>(QStringLiteral("itemPurchasePrice"))),
          status(form->findChild<QComboBox*>(QStringLiteral("itemStatus"))),
          description(form->findChild<QPlainTextEdit*>(QStringLiteral("itemDescription"))),
          save(form->findChild<QPushButton*>(QStringLiteral("itemSave"))) {}
    QLineEdit* name;
    QLineEdit* rent;
    QLineEdit* quantity;
    QLineEdit* price;
    QComboBox* status;
    QPlainTextEdit* description;
    QPushButton* save;
  };

private Q_SLOTS:
  // Runs once before the first case; the server and shop it starts serve the whole class.
  void initTestCase() { f.start(); }
  // Work still queued from the last case is let finish before the server it may talk to goes away.
  void cleanupTestCase() {
    settle();
    f.stop();
  }
  // QtTest calls this after each case and each data row, also when a check failed and left the
  // case early. Going back online here keeps a failed offline case from taking the following ones
  // down with it.
  void cleanup() {
    connectivity().setOnline(true);
    settle();
  }

  // ---- Figures, chips and search ---------------------------------------------------------------

  void statsKeepNegativesAndCountWholeValuedQuantities() {
    // `itemRecords` returns a handle that owns the decoded set, which is why the calls below
    // dereference it and why it is kept in a variable for as long as rows are read.
    const Records items = inventory_logic::itemRecords(catalogue());
    // 5.0 counts as 5; 2.5 is no whole number and counts 0; a negative quantity lowers the sum.
    QCOMPARE(inventory_logic::itemRow(*items, 1).quantity, 5LL);
    // Ladder's 2.5 is not rounded or cut to 2.
    QCOMPARE(inventory_logic::itemRow(*items, 4).quantity, 0LL);
    const auto stats = inventory_logic::itemStats(*items, *rental_decode::fromJsonList(rentalsWithLines()));
    // 5 + 5 + 0 - 12 + 0 = -2.
    QCOMPARE(stats.totalStock, -2LL);
    // Only rentals whose status is exactly "open" count; "1.0" counts as 1.
    QCOMPARE(stats.onRent, 3LL);
    // Quantity times purchase price for each item: 5 × 100, 5 × 10, 0 × 500 and -12 × 1000.5.
    // Ladder adds nothing, as it has neither a price nor a whole quantity. Together -11,456.
    QCOMPARE(stats.stockValue, 500.0 + 50.0 + 0.0 - 12006.0);
    QCOMPARE(inventory_logic::rupees(stats.stockValue), QStringLiteral("Rs -11,456"));
    // A half is rounded away from zero, so -1234.5 becomes -1,235 and not -1,234; the sign stands
    // after "Rs".
    QCOMPARE(inventory_logic::rupees(-1234.5), QStringLiteral("Rs -1,235"));
    // A quantity written as text keeps its sign, while text that is no number and null both read
    // as 0 instead of failing.
    QCOMPARE(inventory_logic::readQuantity(parse(R"("-3")")), -3LL);
    QCOMPARE(inventory_logic::readQuantity(parse(R"("abc")")), 0LL);
    QCOMPARE(inventory_logic::readQuantity(parse("null")), 0LL);
  }

  void chipsCountAnItemUnderEachChipItMatches() {
    const Records items = inventory_logic::itemRecords(catalogue());
    // The available item with nothing in stock counts under Available and Out of Stock.
    QCOMPARE(inventory_logic::countBy(*items, QStringLiteral("available")), 2);
    QCOMPARE(inventory_logic::countBy(*items, QStringLiteral("rented")), 1);  // "Rented" with a capital
    // Old Mixer with 0, Broken Saw with -12 and Ladder, whose 2.5 reads as 0: anything at or below
    // zero is out of stock, whatever its status says.
    QCOMPARE(inventory_logic::countBy(*items, QStringLiteral("out")), 3);
    // `itemCounts` has to agree with `countBy` for each chip. The chips overlap, so 2 + 1 + 3 = 6
    // for 5 items: Old Mixer is counted twice.
    const inventory_logic::ItemCounts counts = inventory_logic::itemCounts(*items);
    QCOMPARE(counts.all, 5);
    QCOMPARE(counts.available, 2);
    QCOMPARE(counts.rented, 1);
    QCOMPARE(counts.out, 3);
    // An item without a status shows as available but counts under neither status chip.
    QCOMPARE(inventory_logic::itemRow(*items, 3).status, QString());
    QCOMPARE(inventory_logic::itemRow(*items, 3).shownStatus, QStringLiteral("available"));
  }

  // A status counts under its chip in any case, as its lower-cased text reads, and a near miss or a
  // text beyond plain ASCII that lower-cases to something else never does.
  void aStatusCountsUnderItsChipInAnyCase_data() {
    // QtTest runs the test of the same name once for each row added here, and the QFETCH names
    // there have to match these column names. The status is raw JSON with its own quotes, so that
    // null and the number 1 can be rows too.
    QTest::addColumn<QString>("status");  // as JSON
    QTest::addColumn<QString>("chip");    // the chip it counts under, or none
    QTest::newRow("lower case") << "\"available\"" << "available";
    QTest::newRow("capitals") << "\"RENTED\"" << "rented";
    QTest::newRow("mixed") << "\"AvAiLaBlE\"" << "available";
    QTest::newRow("a dotted capital I (lower-cased, an i and a dot above)") << "\"AVAİLABLE\"" << "";
    QTest::newRow("maintenance") << "\"Maintenance\"" << "maintenance";
    // The status is compared untrimmed, so one trailing blank is enough to take it out from under
    // its chip.
    QTest::newRow("a blank after it") << "\"rented \"" << "";
    QTest::newRow("a word in Urdu") << "\"دستیاب\"" << "";
    // Begins with a whole chip name, so a comparison of the beginning alone would wrongly accept
    // it.
    QTest::newRow("longer than any chip") << "\"available-for-hire-next-week\"" << "";
    QTest::newRow("empty") << "\"\"" << "";
    QTest::newRow("null") << "null" << "";
    QTest::newRow("a number") << "1" << "";
  }
  void aStatusCountsUnderItsChipInAnyCase() {
    QFETCH(QString, status);
    QFETCH(QString, chip);
    // The raw status text is put in place of %1 unquoted; quoting it here would turn null and 1
    // into strings and lose what those two rows test.
    const Records items = inventory_logic::itemRecords(
        Json::parse(QStringLiteral(R"([{"id": 1, "name": "Drill", "quantity": 1, "status": %1}])").arg(status).toStdString()));
    const inventory_logic::ItemCounts counts = inventory_logic::itemCounts(*items);
    // There is one item, so each count is 1 when the row names that chip and 0 otherwise.
    QCOMPARE(counts.available, chip == QLatin1String("available") ? 1 : 0);
    QCOMPARE(counts.rented, chip == QLatin1String("rented") ? 1 : 0);
    // All three chips are asked about each status, so a row also fails if the status slips under a
    // second chip. This loop is also where the maintenance row gets its check, as the two counts
    // above do not cover it.
    for (const QString& key : {QStringLiteral("available"), QStringLiteral("rented"), QStringLiteral("maintenance")}) {
      QCOMPARE(inventory_logic::chipKeeps(*items, 0, key), key == chip);
    }
  }

  void filterAndSearch_data() {
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    // The order of the expected names matters: it is the order of the catalogue, which neither the
    // chip nor the search may change.
    QTest::newRow("all") << "all" << "" << QStringList{"Drill", "Tent", "Old Mixer", "Broken Saw", "Ladder"};
    QTest::newRow("available") << "available" << "" << QStringList{"Drill", "Old Mixer"};
    QTest::newRow("rented") << "rented" << "" << QStringList{"Tent"};
    QTest::newRow("out") << "out" << "" << QStringList{"Old Mixer", "Broken Saw", "Ladder"};
    // "RIL" is lower-cased to "ril" and found in the middle of "drill".
    QTest::newRow("inside a word, any case") << "all" << "RIL" << QStringList{"Drill"};
    QTest::newRow("the description") << "all" << "motor" << QStringList{"Broken Saw"};
    // Broken Saw is out of stock too, but has no "l" in its name or its description. Its shown
    // status, "available", does have one, so this row also proves that the filled-in status is not
    // searched.
    QTest::newRow("chip and search") << "out" << "l" << QStringList{"Old Mixer", "Ladder"};
    // The leading blank is kept and matches the one between "Broken" and "Saw"; a search that was
    // trimmed would also find a name that starts with "Saw".
    QTest::newRow("blanks are searched as typed") << "all" << " saw" << QStringList{"Broken Saw"};
    QTest::newRow("nothing") << "all" << "zzz" << QStringList{};
  }
  void filterAndSearch() {
    QFETCH(QString, chip);
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    // The handle from `itemRecords` is a temporary that lives until the comparison ends; `namesOf`
    // returns its own strings, so nothing refers to the set afterwards.
    QCOMPARE(namesOf(*inventory_logic::itemRecords(catalogue()), chip, search), names);
  }

  // ---- The list against the shop ---------------------------------------------------------------

  void theListShowsFiguresChipsAndCards() {
    const auto account = f.newCase();
    // The same catalogue goes through the shop this time, so the figures and chip counts checked
    // below are the ones from the tests above, now read from the page. The id is dropped from each
    // item because `insert` gives out its own.
    for (const Json& item : catalogue()) {
      Json fields = item;
      fields.erase("id");
      f.shop.insert(account.tenantId, "items", fields);
    }
    test_support::AppFixture app;
    ItemsScreen* screen = openList(app);
    QCOMPARE(labelText(screen, "statTotalStock"), QStringLiteral("-2"));
    // The shop has items but no rentals yet.
    QCOMPARE(labelText(screen, "statOnRent"), QStringLiteral("0"));
    QCOMPARE(labelText(screen, "statStockValue"), QStringLiteral("Rs -11,456"));
    QCOMPARE(child<QPushButton>(screen, "chip_all")->text(), QStringLiteral("All (5)"));
    QCOMPARE(child<QPushButton>(screen, "chip_available")->text(), QStringLiteral("Available (2)"));
    QCOMPARE(child<QPushButton>(screen, "chip_rented")->text(), QStringLiteral("Rented (1)"));
    QCOMPARE(child<QPushButton>(screen, "chip_out")->text(), QStringLiteral("Out of Stock (3)"));
    QListView* list = screen->listView();
    QCOMPARE(list->model()->rowCount(), 5);
    const QStringList rows = rowTexts(list);
    // The card writes the status in capitals and the rate, stored as the text "1500.0", as a
    // rounded amount with a separator.
    QVERIFY2(rows[1].startsWith(QStringLiteral("Tent, RENTED, Rent: Rs 1,500")), qPrintable(rows[1]));
    // This item's status is available, but with nothing in stock the card says OUT instead.
    QVERIFY2(rows[2].startsWith(QStringLiteral("Old Mixer, OUT")), qPrintable(rows[2]));
    // A negative quantity is shown as it is, not raised to zero.
    QVERIFY2(rows[3].contains(QStringLiteral("Qty: -12")), qPrintable(rows[3]));
    selectRow(list, 0);
    // The card's actions, read with the item they act on, lie on the card.
    ui::RecordListView* cards = cardsOf(screen);
    const QList<ui::RowAction> actions = cards->actionsOf(0);
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0].name, QStringLiteral("Edit Drill"));
    QCOMPARE(actions[1].name, QStringLiteral("Delete Drill"));
    // Each action needs an area that lies within its own card and within the visible part of the
    // list; otherwise a mouse could not reach it, or would hit another card.
    for (const int id : {ItemsScreen::kEditAction, ItemsScreen::kDeleteAction}) {
      const QRect action = cards->actionRect(0, id);
      QVERIFY(!action.isEmpty() && cards->visualRect(list->model()->index(0, 0)).contains(action));
      QVERIFY(cards->viewport()->rect().contains(action));
    }
    test_support::saveScreenshot(&app.root(), QStringLiteral("items_list"));

    // Old Mixer, Broken Saw and Ladder remain. The chip stays on during the search below, so the
    // list is narrowed by both.
    QTest::mouseClick(child<QPushButton>(screen, "chip_out"), Qt::LeftButton);
    QCOMPARE(list->model()->rowCount(), 3);
    // A search does not change the chip counts; one that keeps nothing says "No results".
    child<QLineEdit>(screen, "itemSearch")->setText(QStringLiteral("zzz"));
    QVERIFY(isShown(child(screen, "itemsEmpty")));
    QCOMPARE(labelText(screen, "itemsEmptyText"), QStringLiteral("No results"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("items_no_results"));
    // The count still reads 3 with no card on show, since it is taken over all loaded items and
    // not over the rows left by the search.
    QCOMPARE(child<QPushButton>(screen, "chip_out")->text(), QStringLiteral("Out of Stock (3)"));
    child<QLineEdit>(screen, "itemSearch")->clear();
    // Choosing another chip replaces the first one: if both applied, Tent with its 5 in stock
    // would be filtered out and the list would be empty.
    QTest::mouseClick(child<QPushButton>(screen, "chip_rented"), Qt::LeftButton);
    QCOMPARE(list->model()->rowCount(), 1);
  }

  // Cards keep their pictures through a search that narrows what shows, and the cards a next
  // letter would show are drawn while the window is idle: typing a letter draws no card anew.
  // Another theme and a new load draw them again.
  void aSearchDrawsNoCardAnew() {
    const auto account = f.newCase();
    // Thirty drills fill more than a screen; the saws after them show only for "q" or "s".
    for (int i = 0; i < 30; ++i) {
      f.shop.insert(account.tenantId, "items",
                    parse(QStringLiteral(R"({"name":"Drill %1","daily_rate":800,"quantity":2,"status":"available"})")
                              .arg(i + 1).toStdString().c_str()));
    }
    for (int i = 0; i < 6; ++i) {
      f.shop.insert(account.tenantId, "items",
                    parse(QStringLiteral(R"({"name":"Quartz saw %1","daily_rate":500,"quantity":1,"status":"rented"})")
                              .arg(i + 1).toStdString().c_str()));
    }
    test_support::AppFixture app;
    ItemsScreen* screen = openList(app);
    ui::CardPictures& pictures = screen->cardPictures();
    QListView* list = screen->listView();
    auto* search = child<QLineEdit>(screen, "itemSearch");
    // `repaint` paints at once, where `update` would only queue it, so the number returned already
    // includes the cards this paint had to draw. An unchanged number means that every card shown
    // was copied from a kept picture.
    const auto paint = [&] {
      list->viewport()->repaint();
      return pictures.made();
    };
    QVERIFY(paint() > 0);
    auto* ahead = screen->findChild<ui::CardsAhead*>();
    QVERIFY(ahead);
    // The idle drawing has to end before the baseline is taken, or pictures made in the background
    // would raise the number between two paints and look like cards drawn anew.
    QTRY_VERIFY(ahead->done());
    const qint64 drawn = paint();
    // The saws were never on screen: drawn ahead, then copied.
    search->setText(QStringLiteral("q"));
    // Only the six "Quartz saw" items have a "q"; the thirty drills do not.
    QCOMPARE(list->model()->rowCount(), 6);
    QCOMPARE(paint(), drawn);
    // The letter typed starts another round of drawing ahead for the next one; it too has to be
    // over before the number is compared again.
    QTRY_VERIFY(ahead->done());
    search->setText(QStringLiteral("qu"));
    QCOMPARE(paint(), drawn);
    search->clear();
    // 30 drills and 6 saws are back, and their earlier pictures must still be there after two
    // narrower lists.
    QCOMPARE(list->model()->rowCount(), 36);
    QCOMPARE(paint(), drawn);
    {
      // The theme is shared by the whole program, so it is put back when the block ends, also when
      // the check inside fails and returns early. Without this the later cases would run in the
      // other theme.
      const auto restore = qScopeGuard([] { QCoro::waitFor(ThemeService::setTheme(AppTheme::indigo())); });
      QCoro::waitFor(ThemeService::setTheme(AppTheme::rose()));
      QVERIFY(paint() > drawn);
    }
    // New records: every picture goes and the cards are drawn from them again.
    f.shop.insert(account.tenantId, "items", parse(R"({"name":"Ladder","daily_rate":300,"quantity":1})"));
    // Taken after the block has put the first theme back and the visible cards are painted in it,
    // so that this redraw is already in the number and is not mistaken for the effect of the load.
    const qint64 before = paint();
    QSignalSpy loaded(screen, &ItemsScreen::loadFinished);
    QTest::mouseClick(child<QAbstractButton>(screen, "itemsRefresh"), Qt::LeftButton);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    // 36 items and the new ladder. The row count is polled, as the first end of a load need not be
    // the one that brings the new record.
    QTRY_COMPARE(list->model()->rowCount(), 37);
    QVERIFY(paint() > before);
    // The refresh's sync pass and second read end before the next case starts.
    QTRY_VERIFY(!screen->loadRunning());
    QTRY_VERIFY(ahead->done());
    settle();
  }

  void theStockValueCardOpensAvailableItems() {
    f.newCase();
    test_support::AppFixture app;
    auto* page = screens::itemsScreen(QStringLiteral("available"));
    // This name is what justifies the cast to ItemsScreen further down: the factory returns a
    // plain widget and `static_cast` checks nothing at run time.
    QCOMPARE(page->objectName(), QStringLiteral("ItemsScreen"));
    app.navigator().pushPage(page);
    // Checked before the load ends: the filter passed to the factory sets the chip from the start,
    // not once items have come.
    QVERIFY(child<QPushButton>(page, "chip_available")->isChecked());
    QVERIFY(!child<QPushButton>(page, "chip_all")->isChecked());
    QVERIFY(waitLoaded(static_cast<ItemsScreen*>(page)));
    // A shop without items gets this text, unlike "No results", which answers a search that keeps
    // nothing.
    QCOMPARE(labelText(page, "itemsEmptyText"), QStringLiteral("No assets found"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("items_empty"));
  }

  // "On Rent" adds up the lines of the shop's open rentals, from the shared rentals list: a page
  // that opens while the list is loaded reads it once, after the sync pass.
  void onRentCountsTheLinesOfOpenRentals() {
    const auto account = f.newCase();
    const long long id = drillOnRentThrice(account);
    f.shop.createRental(account.tenantId, openRentalBody(id));
    // Fills the shared list before the page opens, which is the situation this case is about.
    // Waiting for the result also keeps this request out of the count taken next.
    QVERIFY(QCoro::waitFor(RentalList::instance().reload())->size() == 2);
    const qsizetype before = f.requestsTo("/rentals").size();
    test_support::AppFixture app;
    ItemsScreen* screen = openList(app);
    // 3 from the first rental and 1 from the second, both of the same drill.
    QCOMPARE(labelText(screen, "statOnRent"), QStringLiteral("4"));
    QCOMPARE(labelText(screen, "statTotalStock"), QStringLiteral("9"));
    // Exactly one more request: none would mean the page trusted the list it found, and two would
    // mean it read the list both on opening and after the sync pass.
    QCOMPARE(f.requestsTo("/rentals").size() - before, 1);
  }

  // The cards show as soon as the items have come: the rentals list, many times the items' size in
  // a shop with years of history, brings "On Rent" up to date when it comes. (Its reply is held
  // back until the cards have shown.)
  void theCardsComeBeforeTheRentals() {
    drillOnRentThrice(f.newCase());
    // The hold is set before the page is pushed; afterwards the request might already have been
    // answered.
    f.server.holdNext("GET", "/api/rentals");
    test_support::AppFixture app;
    // The page is pushed by hand because openList waits for the end of the load, which cannot come
    // while the reply is held.
    auto* screen = new ItemsScreen(QStringLiteral("all"));
    QSignalSpy loaded(screen, &ItemsScreen::loadFinished);
    app.navigator().pushPage(screen);
    QTRY_COMPARE(screen->listView()->model()->rowCount(), 1);
    // The card is there but the load has not ended, which proves that the rows did not wait for
    // the rentals.
    QVERIFY(loaded.isEmpty());
    QCOMPARE(labelText(screen, "statTotalStock"), QStringLiteral("9"));
    QCOMPARE(labelText(screen, "statOnRent"), QStringLiteral("0"));
    // The cards can appear before the rentals request has reached the server, so the request is
    // awaited first. Releasing too early would find nothing held, and the load would then stay
    // stuck.
    QTRY_COMPARE(f.server.heldCount(), 1);
    QCOMPARE(f.server.releaseHeld(), 1);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QCOMPARE(labelText(screen, "statOnRent"), QStringLiteral("3"));
    // The late rentals change the figure alone; the card is neither lost nor added a second time.
    QCOMPARE(screen->listView()->model()->rowCount(), 1);
  }

  // A click on a card beside its actions, or Enter on the current card, opens the card's item.
  void aCardOpensItsItem_data() {
    // Both ways of opening a card run through the same checks, one data row each.
    QTest::addColumn<bool>("byKey");
    QTest::newRow("a click") << false;
    QTest::newRow("Enter") << true;
  }
  void aCardOpensItsItem() {
    QFETCH(bool, byKey);
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "items", parse(R"({"name":"Drill","daily_rate":800,"quantity":2})"));
    // The second item is the one opened, so a list that opened its first or its previously current
    // card would give the wrong id and fail.
    const long long tent = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Tent","daily_rate":900,"quantity":1})"));
    test_support::AppFixture app;
    ItemsScreen* screen = openList(app);
    ui::RecordListView* cards = cardsOf(screen);
    QCOMPARE(cards->model()->rowCount(), 2);
    const QModelIndex second = cards->model()->index(1, 0);
    if (byKey) {
      cards->setFocus(Qt::TabFocusReason);
      cards->setCurrentIndex(second);
      // Keys go to the view itself, which has the focus, whereas the click below goes to its
      // viewport, where an item view receives mouse events.
      QTest::keyClick(cards, Qt::Key_Return);
    } else {
      QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(second).center());
    }
    QTRY_VERIFY(qobject_cast<ItemDetailScreen*>(app.top()->content()));
    // The right kind of page is not enough; it must hold the id the shop gave the tent.
    QCOMPARE(qobject_cast<ItemDetailScreen*>(app.top()->content())->itemId(), tent);
  }

  // Tab from the current card reaches its Edit, Space opens the item in the form, and Esc gives
  // the keyboard back to that Edit.
  void theKeyboardEditsACardAndComesBackToItsEdit() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "items", parse(R"({"name":"Drill","daily_rate":800,"quantity":2})"));
    test_support::AppFixture app;
    ItemsScreen* screen = openList(app);
    ui::RecordListView* cards = cardsOf(screen);
    cards->setFocus(Qt::TabFocusReason);
    // Tab moves on from the current card, so one has to be set first.
    cards->setCurrentIndex(cards->model()->index(0, 0));
    QTest::keyClick(cards, Qt::Key_Tab);
    QCOMPARE(cards->focusedAction(), std::optional<int>(ItemsScreen::kEditAction));
    QTest::keyClick(cards, Qt::Key_Space);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("ItemFormScreen"));
    QCOMPARE(labelText(app.top()->content(), "itemFormTitle"), QStringLiteral("Edit Item"));
    QCOMPARE(FormParts(app.top()->content()).name->text(), QStringLiteral("Drill"));
    QTest::keyClick(app.top()->content(), Qt::Key_Escape);
    // Closing the form returns the focus to the list, and the next check makes sure it lands on
    // the same action instead of the card as a whole.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cards));
    QCOMPARE(cards->focusedAction(), std::optional<int>(ItemsScreen::kEditAction));
    QVERIFY(cards->keyboardOnAction(0, ItemsScreen::kEditAction));
  }

  // ---- The form ----------------------------------------------------------------------------------

  void aNewItemIsPostedWithTheServersNumberForms() {
    const auto account = f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // Without a record the sheet opens as a form for a new item. `showing` becomes ready when the
    // sheet has closed, which is how the test knows that the save went through.
    auto showing = showItemFormSheet(&app.navigator(), std::nullopt);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("ItemFormScreen"));
    auto* form = app.top()->content();
    QCOMPARE(labelText(form, "itemFormTitle"), QStringLiteral("New Item"));
    // Built only now, as the fields exist once the form is on top.
    FormParts p(form);
    QCOMPARE(p.status->currentText(), QStringLiteral("available"));
    p.name->setText(QStringLiteral("Concrete Mixer"));
    p.rent->setText(QStringLiteral("1500"));
    // The blanks must not reach the server: the body below has the bare number 3.
    p.quantity->setText(QStringLiteral(" 3 "));
    p.status->setCurrentIndex(p.status->findText(QStringLiteral("maintenance")));
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_form_new"));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QTRY_VERIFY(showing.isReady());
    // The list of requests may also hold reads of the items, so only the POST bodies are picked
    // out.
    const auto posts = f.requestsTo("/items");
    QList<QByteArray> bodies;
    for (const auto& r : posts) {
      if (r.method == "POST") bodies << r.body;
    }
    // Compared byte for byte, so the form of each number counts as well as its value: the rate
    // "1500" goes out as 1500.0, the quantity as a whole 3, and the price left empty as 0.0. The
    // order of the keys is fixed by this too.
    QCOMPARE(bodies, QList<QByteArray>{QByteArray(R"({"name":"Concrete Mixer","daily_rate":1500.0,"quantity":3,)"
                                                  R"("purchase_price":0.0,"status":"maintenance","description":""})")});
    QVERIFY(snacks.all().contains(QStringLiteral("Item created & synced ✓")));
    // One save makes one record; a request sent twice would leave two.
    QCOMPARE(f.shop.records(account.tenantId, "items").size(), size_t(1));
  }

  void aFormThatCannotBeReadSendsNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    // The first two rows share a message for a field left empty. A rate of blanks is not treated
    // as empty and gets the message for text that is no number.
    QTest::newRow("no name") << "" << "100" << "1" << "" << "Please fill all required fields";
    QTest::newRow("no quantity") << "Drill" << "100" << "" << "" << "Please fill all required fields";
    QTest::newRow("a rate of blanks") << "Drill" << "  " << "1" << "" << "Error: Daily Rent is not a number";
    // Reading stored data turns 2.5 into 0, but typing it is an error: the form refuses what it
    // would otherwise have to change.
    QTest::newRow("a fraction of a unit") << "Drill" << "100" << "2.5" << "" << "Error: Quantity is not a whole number";
    QTest::newRow("a rate in exponent form") << "Drill" << "1e3" << "1" << "" << "Error: Daily Rent is not a number";
    QTest::newRow("a negative rate") << "Drill" << "-1500" << "1" << "" << "Error: Daily Rent cannot be negative";
    QTest::newRow("a negative quantity") << "Drill" << "100" << "-3" << "" << "Error: Quantity cannot be negative";
    // The limit in the message is the largest signed 32-bit number, which 3,000,000,000 exceeds.
    QTest::newRow("a quantity no count holds") << "Drill" << "100" << "3000000000" << ""
                                               << "Error: Quantity can be at most 2,147,483,647";
    QTest::newRow("a price with a thousands separator") << "Drill" << "100" << "1" << "25,000"
                                                        << "Error: Purchase Price must be a plain number, such as 1500";
    QTest::newRow("a price as a word") << "Drill" << "100" << "1" << "free"
                                       << "Error: Purchase Price must be a plain number, such as 1500";
    QTest::newRow("a negative price") << "Drill" << "100" << "1" << "-5" << "Error: Purchase Price cannot be negative";
    // Twenty digits are over the largest amount, which has fifteen nines.
    QTest::newRow("a twenty-digit price") << "Drill" << "100" << "1" << "12345678901234567890"
                                          << "Error: Purchase Price can be at most 999,999,999,999,999";
    // Ten digits before the point and six after it make sixteen. The value is far below the
    // largest amount, so this row reaches the limit on digits and not the one on size.
    QTest::newRow("a rate of sixteen digits") << "Drill" << "1234567890.123456" << "1" << ""
                                              << "Error: Daily Rent can have at most 15 digits";
  }
  void aFormThatCannotBeReadSendsNothing() {
    QFETCH(QString, name);
    QFETCH(QString, rent);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, message);
    f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // The form is pushed as a page and not through the sheet, because the test needs its
    // `saveFinished` signal to know when a refused save is over.
    auto* form = new ItemFormScreen();
    app.navigator().pushPage(form);
    FormParts p(form);
    p.name->setText(name);
    p.rent->setText(rent);
    p.quantity->setText(quantity);
    p.price->setText(price);
    QSignalSpy done(form, &ItemFormScreen::saveFinished);
    QTest::mouseClick(p.save, Qt::LeftButton);
    // A refusal found while reading the fields can be signalled during the click itself. `wait`
    // only sees signals that come after it is called, so the count is looked at first.
    QVERIFY(done.count() > 0 || done.wait(test_support::ceilingMs()));
    // The whole list is compared: one message, from the first problem found, and nothing else
    // beside it.
    QCOMPARE(snacks.all(), QStringList{message});
    QVERIFY(f.requestsTo("/items").isEmpty());
    // The form stays open with its button enabled, so the user can correct the field and save
    // again.
    QCOMPARE(app.top()->content(), form);
    QVERIFY(p.save->isEnabled());
  }

  // What reads is sent as typed: blanks dropped, the writer's shortest digits, an empty price 0.
  void aReadableFormIsPostedAsTyped_data() {
    QTest::addColumn<QString>("rent");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QByteArray>("numbers");
    // The trailing zero of 1500.50 is gone, as the number is written from its value and not from
    // the typed text.
    QTest::newRow("decimals and blanks") << "1500.50" << " 3 " << "" << QByteArray(R"("daily_rate":1500.5,"quantity":3,"purchase_price":0.0)");
    // "5.0" is a whole number and goes out as the integer 5, while the price typed as an integer
    // gets a decimal point.
    QTest::newRow("a whole quantity written as 5.0") << " 12.5 " << "5.0" << "25000"
                                                     << QByteArray(R"("daily_rate":12.5,"quantity":5,"purchase_price":25000.0)");
    // Minus zero passes the check for negative values and is sent without its sign.
    QTest::newRow("zeros, minus zero too") << "0" << "-0" << "-0" << QByteArray(R"("daily_rate":0.0,"quantity":0,"purchase_price":0.0)");
    // The rate has fourteen digits, just within the fifteen the form takes, and must come out with
    // none of them changed.
    QTest::newRow("large values") << "999999999999.99" << "1000000000" << "0.1"
                                  << QByteArray(R"("daily_rate":999999999999.99,"quantity":1000000000,"purchase_price":0.1)");
  }
  void aReadableFormIsPostedAsTyped() {
    QFETCH(QString, rent);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QByteArray, numbers);
    f.newCase();
    test_support::AppFixture app;
    auto showing = showItemFormSheet(&app.navigator(), std::nullopt);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("ItemFormScreen"));
    FormParts p(app.top()->content());
    p.name->setText(QStringLiteral("Drill"));
    p.rent->setText(rent);
    p.quantity->setText(quantity);
    p.price->setText(price);
    QTest::mouseClick(p.save, Qt::LeftButton);
    QTRY_VERIFY(showing.isReady());
    QList<QByteArray> bodies;
    for (const auto& r : f.requestsTo("/items")) {
      if (r.method == "POST") bodies << r.body;
    }
    // The rows carry only the three numbers. The rest of the body is the same for each: the fixed
    // name, the status a new form starts with, and an empty description.
    QCOMPARE(bodies, QList<QByteArray>{R"({"name":"Drill",)" + numbers + R"(,"status":"available","description":""})"});
  }

  void anEditReachesTheShopThroughTheSyncQueue() {
    const auto account = f.newCase();
    // The record mixes number forms on purpose, with the quantity as 5.0 and the price as text,
    // and has a status that the form does not offer itself.
    const long long id = f.shop.insert(account.tenantId, "items",
                                       parse(R"({"name":"Tent","daily_rate":1500.0,"quantity":5.0,"purchase_price":"20000",
                                                 "status":"damaged","description":"Big"})"));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto showing = showItemFormSheet(&app.navigator(), f.shop.record(account.tenantId, "items", id));
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("ItemFormScreen"));
    auto* form = app.top()->content();
    FormParts p(form);
    QCOMPARE(labelText(form, "itemFormTitle"), QStringLiteral("Edit Item"));
    // The fields show the numbers as the server wrote them; a status the form does not offer stays.
    QCOMPARE(p.rent->text(), QStringLiteral("1500.0"));
    QCOMPARE(p.quantity->text(), QStringLiteral("5.0"));
    QCOMPARE(p.price->text(), QStringLiteral("20000"));
    // If the box fell back to its first entry here, saving a new name would change the status as
    // well without the user noticing.
    QCOMPARE(p.status->currentText(), QStringLiteral("damaged"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_form_edit"));
    p.name->setText(QStringLiteral("Big Tent"));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QTRY_VERIFY(showing.isReady());
    QVERIFY(snacks.all().contains(QStringLiteral("Item updated & synced ✓")));
    // Read from the shop and not from the local store, so the check proves that the edit has
    // arrived there.
    const Json stored = f.shop.record(account.tenantId, "items", id);
    QCOMPARE(json_read::textOf(stored, "name"), QStringLiteral("Big Tent"));
    // The quantity was not touched; it has to survive the way through the text field and back with
    // its value of 5.
    QCOMPARE(inventory_logic::readQuantity(stored, "quantity"), 5LL);
    QCOMPARE(json_read::textOf(stored, "status"), QStringLiteral("damaged"));
  }

  void anEditMadeOfflineSaysItIsPending() {
    const auto account = f.newCase();
    const long long id = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Tent","daily_rate":100,"quantity":1})"));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // Offline before the form opens, so no part of the save can reach the shop. `cleanup` puts the
    // connection back.
    connectivity().setOnline(false);
    auto showing = showItemFormSheet(&app.navigator(), f.shop.record(account.tenantId, "items", id));
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("ItemFormScreen"));
    FormParts p(app.top()->content());
    p.name->setText(QStringLiteral("Offline Tent"));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QTRY_VERIFY(showing.isReady());
    const QStringList shown = snacks.all();
    // The sheet still closes: a change waiting to be sent counts as saved, and only the message
    // tells the two cases apart.
    QVERIFY2(shown.contains(QStringLiteral("Item updated (sync pending)")), qPrintable(shown.join('|')));
    QVERIFY(!shown.contains(QStringLiteral("Item updated & synced ✓")));
    // The shop still has the old name, which proves that the edit stayed on this side.
    QCOMPARE(json_read::textOf(f.shop.record(account.tenantId, "items", id), "name"), QStringLiteral("Tent"));
  }

  // ---- An edit the server refuses ----------------------------------------------------------------

  // The form does not say "sync pending" for an edit that cannot go out: it shows the refusal
  // and keeps what was typed; the pass tells of it at the top of the window, the top bar offers
  // the list, where Retry sends it once more and Discard drops it and reads the item again.
  void anEditTheServerRefusesIsShownListedAndSettled() {
    const auto account = f.newCase();
    const long long id = f.shop.insert(account.tenantId, "items", parse(R"({"name":"Tent","daily_rate":100,"quantity":1})"));
    refused_notice::install();
    int refusedPushes = 0;
    // Pushes are answered here and everything else goes on to the shop, so the items can still be
    // read as usual. The count tells the later steps how often the change was sent.
    f.server.setHandler([this, &refusedPushes](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.method != "POST" || r.path() != "/api/sync/push") return f.shop.handle(r);
      ++refusedPushes;
      Json errors = Json::array();
      const Json body = r.json();
      for (const Json& op : body["operations"]) {
        // Each operation gets an error under its own uuid, which ties the refusal to the change it
        // belongs to. The reply itself is a 200: the request succeeded, and only its contents were
        // refused.
        errors.push_back(Json{{"client_uuid", op["client_uuid"]}, {"message", "The name has already been taken."}});
      }
      return test_support::Reply::json(200, Json{{"results", Json::array()}, {"errors", errors}});
    });
    // Used for the form's message, the banner and the list entry alike, so the wording has to be
    // the same in all three. The name in it is the edited one, not the one the server has.
    const QString refusal = QStringLiteral("The server refused the changes to item \"Big Tent\": The name has already been taken.");
    {
      // The first window lives only inside this block. The second one below starts afresh, so the
      // refused change it shows has been kept outside any window.
      test_support::AppFixture app;
      SnackLog snacks(app.messenger());
      auto showing = showItemFormSheet(&app.navigator(), f.shop.record(account.tenantId, "items", id));
      QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("ItemFormScreen"));
      auto* form = qobject_cast<ItemFormScreen*>(app.top()->content());
      FormParts p(form);
      p.name->setText(QStringLiteral("Big Tent"));
      QSignalSpy done(form, &ItemFormScreen::saveFinished);
      QTest::mouseClick(p.save, Qt::LeftButton);
      QVERIFY(done.wait(test_support::ceilingMs()));
      const QStringList shown = snacks.all();
      // One message and no "sync pending" beside it, since this edit would not go through by
      // waiting.
      QCOMPARE(shown, QStringList{QStringLiteral("Error: ") + refusal});
      QCOMPARE(app.top()->content(), static_cast<QWidget*>(form));
      QCOMPARE(p.name->text(), QStringLiteral("Big Tent"));
      QVERIFY(p.save->isEnabled());
      // The sheet has not closed, which goes with the name still standing in the field.
      QVERIFY(!showing.isReady());
      auto* banner = app.root().findChild<QWidget*>(QStringLiteral("topNotification"));
      QVERIFY(banner);
      QCOMPARE(labelText(banner, "topNotificationTitle"), QStringLiteral("Change refused by the server"));
      // The banner has the refusal as its first line and more text after it; only that line is
      // fixed here.
      QVERIFY2(labelText(banner, "topNotificationMessage").startsWith(refusal + u'\n'),
               qPrintable(labelText(banner, "topNotificationMessage")));
      test_support::saveScreenshot(&app.root(), QStringLiteral("item_edit_refused"));
    }
    // A refused change is not sent again by itself while the window is open.
    QCOMPARE(refusedPushes, 1);

    // The top bar shows it, reached by Tab, and opens the list.
    test_support::AppFixture app(new DashboardScreen());
    SnackLog snacks(app.messenger());
    auto* refused = app.root().findChild<QPushButton*>(QStringLiteral("topBarRefused"));
    QVERIFY(refused);
    // Polled, because the button may become visible only after the window has opened and the
    // refused changes have been read.
    QTRY_VERIFY(refused->isVisibleTo(&app.root()));
    QCOMPARE(refused->text(), QStringLiteral("1 refused"));
    QCOMPARE(refused->accessibleDescription(), QStringLiteral("Changes the server refused: opens the list"));
    QVERIFY(refused->focusPolicy() & Qt::TabFocus);
    test_support::saveScreenshot(&app.root(), QStringLiteral("top_bar_refused"));
    QTest::mouseClick(refused, Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<RefusedChangesScreen*>(app.top()->content()));
    auto* page = qobject_cast<RefusedChangesScreen*>(app.top()->content());
    QTRY_COMPARE(page->changes().size(), 1);
    QTRY_VERIFY(page->findChild<QWidget*>(QStringLiteral("refusedChange")));
    QCOMPARE(labelText(page, "refusedChangeText"), refusal);
    test_support::saveScreenshot(&app.root(), QStringLiteral("refused_changes"));

    // Retry: sent once more, refused again, still listed.
    QSignalSpy acted(page, &RefusedChangesScreen::actionFinished);
    QTest::mouseClick(child<QPushButton>(page, "refusedRetry"), Qt::LeftButton);
    QVERIFY(acted.wait(test_support::ceilingMs()));
    // One click, one more push: the handler refused it as before, and the entry is listed once and
    // not a second time.
    QCOMPARE(refusedPushes, 2);
    QCOMPARE(page->changes().size(), 1);

    // Discard, after the confirmation: gone, and the item read again from the server.
    f.server.clearRequests();
    QTest::mouseClick(child<QPushButton>(page, "refusedDiscard"), Qt::LeftButton);
    // Nothing is dropped by the first click; the change goes once this dialog is confirmed.
    QTRY_COMPARE(app.top()->name(), QStringLiteral("discard_change_dialog"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "discardChangeDialogConfirm"), Qt::LeftButton);
    QVERIFY(acted.wait(test_support::ceilingMs()));
    QVERIFY(page->changes().isEmpty());
    QVERIFY(child(page, "refusedEmpty")->isVisible());
    QVERIFY(snacks.all().contains(QStringLiteral("Change discarded")));
    QVERIFY(!f.requestsTo("/items").isEmpty());
    // With the last refused change gone, the button in the top bar of the page underneath
    // disappears as well.
    QTRY_VERIFY(!refused->isVisibleTo(&app.root()));
    // Still two: discarding sends no push.
    QCOMPARE(refusedPushes, 2);
    // The local copy had the edited name; it is back to "Tent" because the item was read again
    // from the shop, which had not taken the change.
    const Json local = run(f.store().getByServerId("items", id, account.tenantId));
    COMPARE_JSON(local["name"], Json("Tent"));
  }

  // ---- Delete ------------------------------------------------------------------------------------

  void aDeleteTheShopRefusesShowsItsReason() {
    const auto account = f.newCase();
    const long long id = f.shop.insert(account.tenantId, "items",
                                       parse(R"({"name":"Drill","daily_rate":800,"quantity":2,"status":"available"})"));
    // The open rental of this item is what makes the shop refuse the delete further on.
    f.shop.createRental(account.tenantId, openRentalBody(id));
    test_support::AppFixture app;
    ItemsScreen* screen = openList(app);
    ui::RecordListView* list = cardsOf(screen);
    selectRow(list, 0);
    const QRect del = list->actionRect(0, ItemsScreen::kDeleteAction);
    // The action has to be in view before the click, as a click outside the viewport would not
    // reach it.
    QTRY_VERIFY(list->viewport()->rect().contains(del));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, del.center());
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("deleteConfirmSheet"));
    // A click on a card's action does not open the card's item as well.
    QVERIFY(!app.root().findChild<ItemDetailScreen*>());
    QCOMPARE(labelText(app.top()->content(), "deleteConfirmTitle"), QStringLiteral("Delete Item?"));
    QCOMPARE(labelText(app.top()->content(), "deleteConfirmMessage"), QStringLiteral("Are you sure you want to delete \"Drill\"?"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "deleteConfirmDelete"), Qt::LeftButton);
    QTRY_VERIFY(app.root().findChild<QWidget*>(QStringLiteral("topNotification")));
    auto* banner = app.root().findChild<QWidget*>(QStringLiteral("topNotification"));
    QCOMPARE(labelText(banner, "topNotificationTitle"), QStringLiteral("Cannot Delete Item"));
    // This is the reason given for the rental made above; the user sees it and not a general
    // failure text.
    QCOMPARE(labelText(banner, "topNotificationMessage"), QStringLiteral("This item is on an open rental and cannot be deleted."));
    // The item is still there on the server: its deletion mark is null, so the refusal was more
    // than a message.
    QVERIFY(json_read::member(f.shop.record(account.tenantId, "items", id), "deleted_at").is_null());
  }
};

// Runs the cases with the arguments given and returns the result of `qExec`, which is 0 when none
// failed.
int runItemsTests(int argc, char** argv) {
  ItemsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_items.moc"
