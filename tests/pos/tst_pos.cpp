// The point of sale: the item filter and categories, the cards' rates, stock badges and buttons,
// the cart and its totals, checkout into the rental form and the cart emptying when it closes,
// and the item load.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/json_read.h"
#include "customers/customers_fixture.h"
#include "screens/pos/tillora_screen.h"
#include "services/local_database_service.h"
#include "support/test_env.h"
#include "ui/record_list.h"
#include "ui/state_views.h"

using namespace customers_test;
using pos_ui::CartLine;

namespace {

// Ids run from 1 to 7 in order, so in an unfiltered grid the row of an item is its id less one:
// the grinder, id 2, is row 1. Tests index rows and texts by that, and count on seven items and
// four category entries, so a record added, removed or moved here changes expectations in many of
// them.
Json catalogue() {
  return parse(R"([
    {"id": 1, "name": "Hammer Drill", "code": "DR-100", "category": {"id": 1, "name": "Tools"}, "quantity": 4,
     "daily_rate": 800},
    {"id": 2, "name": "Angle Grinder", "sku": "DR-5", "category": {"id": 1, "name": "Tools"}, "quantity": 2,
     "daily_rate": 500, "rate_amount": 450},
    {"id": 3, "name": "Ladder", "category": {"id": 2, "name": null}, "category_name": "Tools", "quantity": 0,
     "rate_amount": "1500"},
    {"id": 4, "name": "Generator", "category_name": "Power", "quantity": -2, "daily_rate": 3000},
    {"id": 5, "name": "Tent", "category": {"name": "tools"}, "quantity": 3.7, "daily_rate": "abc"},
    {"id": 6, "name": "Odd", "category_name": "All", "quantity": "5", "daily_rate": 1500},
    {"id": 7, "code": null, "sku": "DRUM", "quantity": 1}
  ])");
}

// The numbers in shown are positions in items, not ids: position 6 is the item with id 7. That
// item has no name and reads "?" here, while its card in the grid reads "Unknown".
QStringList namesOf(const Json& items, const std::vector<int>& shown) {
  QStringList out;
  for (int i : shown) out << json_read::textOf(items[size_t(i)], "name", QStringLiteral("?"));
  return out;
}

// The record of the catalogue with that id.
Json item(long long id) {
  // The catalogue is parsed again on each call. The temporary array lives as long as the loop and
  // the match is copied out, so the caller owns its record; an id that is not there gives a null
  // Json.
  for (const Json& i : catalogue()) {
    if (i["id"] == id) return i;
  }
  return nullptr;
}

}  // namespace

// The tests of pos_ui functions need no setup. The screen tests first call f.newCase(), then build
// an AppFixture, then open the screen, and the order matters because the screen reads its items as
// soon as it is pushed. The page under test sits at navigator depth 2, so a rental form over it
// makes 3. The fixture f with its server is shared by all tests, so a handler or a form factory
// that captures a test's locals has to be taken out before that test ends.
class PosTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // The catalogue as the server answers it, for a screen that reads it once: offline, so that no
  // sync pass follows the first read (signed in: nothing is sent without a session).
  TilloraScreen* openPos(test_support::AppFixture& app, const Json& items) {
    // The change to offline is left to settle before the server is set up, so work it starts does
    // not meet the answers meant for this screen. The handler is then emptied, which leaves the
    // fixed reply for /api/items to answer the read.
    connectivity().setOnline(false);
    settle();
    f.server.setHandler({});
    f.server.clearReplies();
    f.server.setReply("GET", "/api/items", test_support::Reply::json(200, items));
    auto* screen = new TilloraScreen();
    // The spy is attached before the push because the push starts the load; connected later, it
    // could miss the signal.
    QSignalSpy loaded(screen, &TilloraScreen::loadFinished);
    app.navigator().pushPage(screen);
    // QVERIFY returns without a value, so it cannot stand in a function that answers a pointer. A
    // load that times out is a warning here and the caller still gets the screen.
    if (!loaded.wait(test_support::ceilingMs())) qWarning("the items did not load");
    test_support::settle();
    return screen;
  }

  // Selects the card of the item and answers the index of its row.
  static int selectCard(TilloraScreen* screen, long long id) {
    // Row r of the grid shows filteredItems()[r], so the id is looked up there and not in the full
    // list. A card that the filter hides gives -1 and leaves the selection as it was.
    QListView* grid = screen->grid();
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
      if (screen->filteredItems()[size_t(r)]["id"] == id) {
        selectRow(grid, r);
        return r;
      }
    }
    return -1;
  }
  // These ids are what actionsOf, actionRect and focusedAction use to tell the two buttons of a
  // card apart.
  static constexpr int kMinus = TilloraScreen::kRemoveOne;
  static constexpr int kPlus = TilloraScreen::kAddOne;
  // Whether the current card offers the button and it is on.
  static bool isOn(TilloraScreen* s, int id) {
    // The actions are read anew on each call, so the answer follows the cart after every press. It
    // concerns the current card, so selectCard comes first.
    for (const ui::RowAction& a : s->grid()->actionsOf(s->grid()->currentIndex().row())) {
      if (a.id == id) return a.enabled;
    }
    return false;
  }
  // A click on the button of the current card, the pointer brought over it first.
  static void press(TilloraScreen* s, int id) {
    // Works on the current card, so a test selects one before pressing. A failed QVERIFY leaves
    // this helper only; the test that called it runs on to its next check.
    const QRect r = s->grid()->actionRect(s->grid()->currentIndex().row(), id);
    QVERIFY(!r.isEmpty());
    QTest::mouseMove(s->grid()->viewport(), r.center());
    QTest::mouseClick(s->grid()->viewport(), Qt::LeftButton, {}, r.center());
  }
  // A tap on the card's body, away from its buttons.
  static void tapCard(TilloraScreen* s, int row) {
    // The point lies 40 pixels right and 30 down from the card's corner. It has to stay clear of
    // the buttons: if a new card layout puts one there, the tap becomes a press and the tests that
    // tap count the wrong thing.
    const QRect r = s->grid()->visualRect(s->grid()->model()->index(row, 0));
    QTest::mouseClick(s->grid()->viewport(), Qt::LeftButton, {}, r.topLeft() + QPoint(40, 30));
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    // Work still pending ends while the server is up, before it is stopped.
    settle();
    f.stop();
  }
  // Qt Test runs this after each test and each data row, when the test's own locals, its
  // AppFixture among them, are already gone.
  void cleanup() { settle(); }

  // ---- Reading an item ----------------------------------------------------------------------------

  void itemValues_data() {
    // The column types have to match those of the QFETCH lines exactly, since Qt Test aborts on a
    // mismatch; hence the LL and the decimal point in the rows.
    QTest::addColumn<long long>("id");
    QTest::addColumn<QString>("category");
    QTest::addColumn<double>("rate");
    QTest::addColumn<long long>("stock");
    QTest::newRow("daily rate") << 1LL << "Tools" << 800.0 << 4LL;
    QTest::newRow("daily rate before the second key") << 2LL << "Tools" << 500.0 << 2LL;
    // The ladder has a category object whose name is null, so category_name is read instead, and
    // with no daily_rate the text "1500" of rate_amount becomes 1500.
    QTest::newRow("category name when the object has none; text rate") << 3LL << "Tools" << 1500.0 << 0LL;
    // Stock is handed on as it is, not raised to 0; the grid decides what a negative number
    // allows.
    QTest::newRow("negative stock") << 4LL << "Power" << 3000.0 << -2LL;
    // The tent's "abc" gives a rate of 0 and its 3.7 becomes 3, cut and not rounded to 4. The
    // category keeps its lower case, which makes "tools" a category apart from "Tools".
    QTest::newRow("unreadable rate 0; stock truncated") << 5LL << "tools" << 0.0 << 3LL;
    QTest::newRow("stock as text") << 6LL << "All" << 1500.0 << 5LL;
    QTest::newRow("nothing") << 7LL << "" << 0.0 << 1LL;
  }
  void itemValues() {
    QFETCH(long long, id);
    QFETCH(QString, category);
    QFETCH(double, rate);
    QFETCH(long long, stock);
    const Json i = item(id);
    QCOMPARE(pos_ui::categoryOf(i), category);
    QCOMPARE(pos_ui::rateOf(i), rate);
    QCOMPARE(pos_ui::stockOf(i), stock);
  }

  void moneyHasNoSeparators() {
    // Amounts are rounded to whole rupees: 1499.5 goes up to 1500, and -0.4 becomes a plain 0 with
    // no minus sign left in front.
    QCOMPARE(pos_ui::money(12500), QStringLiteral("Rs 12500"));
    QCOMPARE(pos_ui::money(1499.5), QStringLiteral("Rs 1500"));
    QCOMPARE(pos_ui::money(-0.4), QStringLiteral("Rs 0"));
  }

  // ---- Filter and categories ------------------------------------------------------------------------

  void filter_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("everything") << "All" << ""
                                << QStringList{"Hammer Drill", "Angle Grinder", "Ladder", "Generator", "Tent", "Odd", "?"};
    // The drill matches by name and code, the grinder by its sku DR-5 alone. The item with sku
    // DRUM would match the search too, but it has no category and so falls out under Tools.
    QTest::newRow("Tools and dr: name, code or sku") << "Tools" << "dr"
                                                     << QStringList{"Hammer Drill", "Angle Grinder"};
    QTest::newRow("category name counts when the object has no name") << "Tools" << "lad" << QStringList{"Ladder"};
    QTest::newRow("the category's letter case counts") << "tools" << "" << QStringList{"Tent"};
    QTest::newRow("search in any letter case; sku when code is null") << "All" << "DRU" << QStringList{"?"};
    // "Hammer Drill" ends right after "Drill", so the trailing space in the search leaves nothing
    // that matches.
    QTest::newRow("the search is not trimmed") << "All" << "drill " << QStringList{};
    // "All" stands for no category filter even though one item has a category of that name; the
    // search is what narrows this row to it.
    QTest::newRow("an item of the category All") << "All" << "odd" << QStringList{"Odd"};
  }
  void filter() {
    QFETCH(QString, category);
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    const Json items = catalogue();
    // filterItems answers positions in the list, which namesOf turns into names so that a failed
    // row is readable.
    QCOMPARE(namesOf(items, pos_ui::filterItems(items, category, search)), names);
  }

  void categoriesComeFromAllItems() {
    // After the leading "All" the names come in order of first appearance: Tools from item 1,
    // Power from item 4, tools from item 5. The category "All" of item 6 adds no second entry and
    // the missing one of item 7 adds no blank, so seven items give four entries.
    QCOMPARE(pos_ui::categories(catalogue()), (QStringList{"All", "Tools", "Power", "tools"}));
    QCOMPARE(pos_ui::categories(Json::array()), QStringList{"All"});
  }

  void toolbarFiltersAndClears() {
    f.newCase();
    test_support::AppFixture app;
    TilloraScreen* screen = openPos(app, catalogue());
    auto* search = child<QLineEdit>(screen, "posSearch");
    auto* category = child<QComboBox>(screen, "posCategory");
    QCOMPARE(labelText(screen, "posCount"), QStringLiteral("7 items"));
    QVERIFY(!isShown(child(screen, "posClear")));
    QCOMPARE(category->count(), 4);
    // The box words its first entry "All Categories", while categories() calls it "All".
    QCOMPARE(category->itemText(0), QStringLiteral("All Categories"));
    category->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, so setCurrentIndex alone would
    // not send it; the test emits it itself to stand for the click.
    Q_EMIT category->activated(1);
    QTest::keyClicks(search, QStringLiteral("dr"));
    QCOMPARE(labelText(screen, "posCount"), QStringLiteral("2 items"));
    QVERIFY(isShown(child(screen, "posClear")));
    QCOMPARE(category->count(), 4);  // the entries never shrink with the filter
    // Tools is still chosen here, and the ladder counts as one of its items through category_name.
    search->setText(QStringLiteral("lad"));
    QCOMPARE(labelText(screen, "posCount"), QStringLiteral("1 items"));
    search->setText(QStringLiteral("zzz"));
    QVERIFY(isShown(child(screen, "posEmpty")));
    QCOMPARE(child<ui::EmptyView>(screen, "posEmpty")->title(), QStringLiteral("No items found"));
    // One click resets both the search and the category, and the button hides again because no
    // filter is left.
    QTest::mouseClick(child<QPushButton>(screen, "posClear"), Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QCOMPARE(category->currentText(), QStringLiteral("All Categories"));
    QCOMPARE(labelText(screen, "posCount"), QStringLiteral("7 items"));
    QVERIFY(!isShown(child(screen, "posClear")));
  }

  // ---- Cards and cart -----------------------------------------------------------------------------

  void cardsShowTheRateTheCartCharges() {
    f.newCase();
    test_support::AppFixture app;
    TilloraScreen* screen = openPos(app, catalogue());
    const QStringList cards = rowTexts(screen->grid());
    QCOMPARE(cards[0], QStringLiteral("Hammer Drill, 4 left, Tools, Rs 800/day"));
    QCOMPARE(cards[1], QStringLiteral("Angle Grinder, 2 left, Tools, Rs 500/day"));
    // The missing name becomes "Unknown", and the missing category drops out of the text together
    // with its comma.
    QCOMPARE(cards[6], QStringLiteral("Unknown, 1 left, Rs 0/day"));
    // The card's buttons are read with their item.
    const QList<ui::RowAction> actions = screen->grid()->actionsOf(1);
    QCOMPARE(actions.size(), 2);
    // The spoken name carries the item, so that the same button on two cards can be told apart by
    // ear; the tip leaves it out.
    QCOMPARE(actions[0].name, QStringLiteral("Remove one Angle Grinder"));
    QCOMPARE(actions[0].tip, QStringLiteral("Remove one"));
    QCOMPARE(actions[1].name, QStringLiteral("Add one Angle Grinder"));
    QCOMPARE(actions[1].tip, QStringLiteral("Add one"));
    // The grinder shows 500 a day and enters the cart at 500.
    selectCard(screen, 2);
    press(screen, kPlus);
    QCOMPARE(screen->cart().size(), size_t(1));
    // The grinder also has a rate_amount of 450. Card and cart both have to take daily_rate, or
    // the customer would be charged another price than the one shown.
    QCOMPARE(screen->cart()[0].rate, 500.0);
    QCOMPARE(rowTexts(screen->grid())[1], QStringLiteral("Angle Grinder, 2 left, Tools, Rs 500/day, 1 in cart"));
  }

  void addingTwiceMakesOneLine() {
    f.newCase();
    test_support::AppFixture app;
    TilloraScreen* screen = openPos(app, catalogue());
    const int row = selectCard(screen, 1);
    // The tap adds the first unit and the plus button the second, so both ways must lead to the
    // same cart line.
    tapCard(screen, row);
    press(screen, kPlus);
    QCOMPARE(screen->cart().size(), size_t(1));
    QCOMPARE(screen->cart()[0].qty, 2LL);
    QCOMPARE(screen->cart()[0].rate, 800.0);
    // The badge counts lines, not units: two drills show 1, and two units of a second item make it
    // 2.
    QCOMPARE(labelText(screen, "cartCount"), QStringLiteral("1"));
    selectCard(screen, 6);
    press(screen, kPlus);
    press(screen, kPlus);
    QCOMPARE(labelText(screen, "cartCount"), QStringLiteral("2"));
    // Lines keep the order of their first addition.
    QCOMPARE(screen->cart()[1].id, 6LL);
    // The widgets come in child order, so lines[0] belongs to the first cart line. The count of 2
    // also shows that no line widget of an earlier state of the cart is still among the children.
    const auto lines = screen->findChildren<QWidget*>(QStringLiteral("cartLine"));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(labelText(lines[0], "cartLineName"), QStringLiteral("Hammer Drill"));
    QCOMPARE(labelText(lines[0], "cartLineDetail"), QStringLiteral("2 \u00D7 Rs 800"));
    QCOMPARE(labelText(lines[0], "cartLineAmount"), QStringLiteral("Rs 1600"));
    QCOMPARE(labelText(lines[1], "cartLineAmount"), QStringLiteral("Rs 3000"));
    // 2 x 800 is 1600 and 2 x 1500 is 3000, together 4600. Nothing is added to the subtotal, so
    // the grand total is the same.
    QCOMPARE(labelText(screen, "cartSubtotal"), QStringLiteral("Rs 4600"));
    QCOMPARE(labelText(screen, "cartGrandTotal"), QStringLiteral("Rs 4600"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("point_of_sale"));
  }

  void theStockLimitsThePlusAndTheTap() {
    f.newCase();
    test_support::AppFixture app;
    TilloraScreen* screen = openPos(app, catalogue());
    // With a stock of 2, the plus brings the cart to 1 and the tap to 2; at that point the plus
    // goes off, while the minus has been on since the first unit.
    const int row = selectCard(screen, 2);  // stock 2
    QVERIFY(isOn(screen, kPlus));
    QVERIFY(!isOn(screen, kMinus));
    press(screen, kPlus);
    QVERIFY(isOn(screen, kPlus) && isOn(screen, kMinus));
    tapCard(screen, row);
    QCOMPARE(screen->quantityInCart(2), 2LL);
    QVERIFY(!isOn(screen, kPlus));
    // Neither the plus button nor a tap on the card goes past the stock.
    press(screen, kPlus);
    tapCard(screen, row);
    QCOMPARE(screen->quantityInCart(2), 2LL);
    // A click on a button that is off is a tap on its card; once on, the button takes the click.
    selectCard(screen, 1);
    QVERIFY(!isOn(screen, kMinus));
    // The minus is off with nothing in the cart, so this click counts as a tap and adds one. That
    // turns the minus on, and the same click at the same place then takes the unit away again.
    press(screen, kMinus);
    QCOMPARE(screen->quantityInCart(1), 1LL);
    QVERIFY(isOn(screen, kMinus));
    press(screen, kMinus);
    QCOMPARE(screen->quantityInCart(1), 0LL);
    // Stock 0 and stock below 0: nothing is added.
    for (long long id : {3LL, 4LL}) {
      const int r = selectCard(screen, id);
      QVERIFY(!isOn(screen, kPlus));
      tapCard(screen, r);
      // Enter acts on the current card, the one selectCard has just chosen, and is held to the
      // stock like the tap.
      QTest::keyClick(screen->grid(), Qt::Key_Return);
      QCOMPARE(screen->quantityInCart(id), 0LL);
    }
  }

  void minusRemoveAndClear() {
    f.newCase();
    test_support::AppFixture app;
    TilloraScreen* screen = openPos(app, catalogue());
    selectCard(screen, 1);
    press(screen, kPlus);
    press(screen, kPlus);
    press(screen, kMinus);
    QCOMPARE(screen->quantityInCart(1), 1LL);
    press(screen, kMinus);  // at one unit the line goes
    QVERIFY(screen->cart().empty());
    QVERIFY(!isOn(screen, kMinus));
    // The "in cart" part leaves the card's text when the last unit goes.
    QCOMPARE(rowTexts(screen->grid())[0], QStringLiteral("Hammer Drill, 4 left, Tools, Rs 800/day"));
    QVERIFY(isShown(child(screen, "cartEmpty")));
    QVERIFY(!isShown(child(screen, "cartClear")));
    QVERIFY(!child<QPushButton>(screen, "checkoutButton")->isEnabled());

    // addToCart is called directly here and does not look at the stock: item 4 goes in with a
    // stock of -2. The limit belongs to the card's buttons, taps and keys. The two copies of item
    // 1 are separate records and still share one line, because lines are matched by id.
    screen->addToCart(item(1));
    screen->addToCart(item(1));
    screen->addToCart(item(4));
    auto lines = screen->findChildren<QWidget*>(QStringLiteral("cartLine"));
    // The drill's line holds two units, and one click takes the whole line, unlike the minus,
    // which takes one unit at a time.
    QTest::mouseClick(child<QAbstractButton>(lines[0], "cartLineRemove"), Qt::LeftButton);  // whatever its quantity
    QCOMPARE(screen->cart().size(), size_t(1));
    QCOMPARE(screen->cart()[0].id, 4LL);
    QTest::mouseClick(child<QPushButton>(screen, "cartClear"), Qt::LeftButton);
    QVERIFY(screen->cart().empty());
    QCOMPARE(labelText(screen, "cartSubtotal"), QStringLiteral("Rs 0"));
  }

  // Space or Enter on a card adds one; Tab or a click reaches its buttons that are on, and Space
  // or Enter presses the one the keyboard is on.
  void theKeyboardAddsAndRemoves() {
    f.newCase();
    test_support::AppFixture app;
    TilloraScreen* screen = openPos(app, catalogue());
    ui::RecordListView* grid = screen->grid();
    selectCard(screen, 1);
    grid->setFocus();
    // Focus can arrive a little after setFocus, so the keys wait for it.
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(screen->quantityInCart(1), 1LL);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(screen->quantityInCart(1), 2LL);
    // The drill has two units in the cart and four in stock, so both buttons are on and Tab stops
    // at the minus first.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->focusedAction(), std::optional<int>(kMinus));
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(screen->quantityInCart(1), 1LL);
    // The minus keeps the keyboard after its press, since one unit is left and it is still on; the
    // next Tab therefore moves on to the plus.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->focusedAction(), std::optional<int>(kPlus));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(screen->quantityInCart(1), 2LL);
    // From the card of an item with nothing in the cart, Tab passes the minus that is off.
    selectCard(screen, 2);
    // Choosing another card takes the keyboard off the plus of the previous one, so this Tab
    // starts from the card itself.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->focusedAction(), std::optional<int>(kPlus));
    // A click on a button puts the keyboard on it, as on a real button.
    QTest::keyClick(grid, Qt::Key_Backtab);
    // Backtab from the first button that is on goes back to the card, where no action has the
    // focus.
    QCOMPARE(grid->focusedAction(), std::nullopt);
    press(screen, kPlus);
    QCOMPARE(grid->focusedAction(), std::optional<int>(kPlus));
    QCOMPARE(screen->quantityInCart(2), 1LL);
    // Space now presses the plus that the click focused, which brings the grinder to 2, its full
    // stock.
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(screen->quantityInCart(2), 2LL);
  }

  void twoUnitsAt1500() {
    TilloraScreen* screen = nullptr;
    f.newCase();
    test_support::AppFixture app;
    screen = openPos(app, catalogue());
    // The odd item gives its stock as text and its rate as the number 1500; two units make 3000 in
    // the line, the subtotal and the grand total alike.
    screen->addToCart(item(6));
    screen->addToCart(item(6));
    const auto lines = screen->findChildren<QWidget*>(QStringLiteral("cartLine"));
    QCOMPARE(labelText(lines[0], "cartLineAmount"), QStringLiteral("Rs 3000"));
    QCOMPARE(labelText(screen, "cartSubtotal"), QStringLiteral("Rs 3000"));
    QCOMPARE(labelText(screen, "cartGrandTotal"), QStringLiteral("Rs 3000"));
  }

  void f2ChecksOut() {
    f.newCase();
    test_support::AppFixture app;
    QList<screens::AddRentalScreenArgs> opened;
    // The factory is static and outlives the test, and it holds opened by reference, so it is set
    // back to empty at the end. The plain QWidget stands in for the real form and keeps its needs
    // out of this test.
    TilloraScreen::setRentalFormFactory([&](const screens::AddRentalScreenArgs& args) {
      opened << args;
      return new QWidget();
    });
    TilloraScreen* screen = openPos(app, catalogue());
    QCOMPARE(labelText(screen, "checkoutHint"), QStringLiteral("Press F2 for quick checkout"));
    // An empty cart has nothing to check out.
    screen->grid()->setFocus();
    QTest::keyClick(screen->grid(), Qt::Key_F2);
    // That nothing happens can only be shown over time: the depth has to stay at 2 and the factory
    // uncalled for the whole wait.
    QVERIFY(test_support::staysFalse([&] { return app.navigator().depth() != 2 || !opened.isEmpty(); }));
    // With a line, F2 from the grid or the search field hands the cart to the rental form.
    screen->addToCart(item(1));
    QTest::keyClick(screen->grid(), Qt::Key_F2);
    // The form opens some time after the key press, so the depth is polled; 3 means that the form
    // lies over the point of sale.
    QTRY_COMPARE(app.navigator().depth(), 3);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].posItems.size(), size_t(1));
    ui::Navigator::closeRouteOf(app.top()->content());
    // The cart empties only after the form's route has closed, so this is polled too. The next
    // part needs it empty, or the second checkout would carry the drill as well.
    QTRY_VERIFY(screen->cart().empty());
    screen->addToCart(item(2));
    auto* search = screen->findChild<QLineEdit*>();
    search->setFocus();
    QTest::keyClick(search, Qt::Key_F2);
    QTRY_COMPARE(app.navigator().depth(), 3);
    QCOMPARE(opened.size(), 2);
    ui::Navigator::closeRouteOf(app.top()->content());
    QTRY_VERIFY(screen->cart().empty());
    TilloraScreen::setRentalFormFactory({});
  }

  // ---- Checkout ---------------------------------------------------------------------------------

  void checkoutHandsTheCartToTheRentalForm() {
    f.newCase();
    test_support::AppFixture app;
    QList<screens::AddRentalScreenArgs> opened;
    TilloraScreen::setRentalFormFactory([&](const screens::AddRentalScreenArgs& args) {
      opened << args;
      auto* form = new QWidget();
      // The name lets the test tell from the navigator that the page on top is the one the factory
      // made.
      form->setObjectName(QStringLiteral("AddRentalScreen"));
      return form;
    });
    TilloraScreen* screen = openPos(app, catalogue());
    // Adding 2, 1 and 2 again gives two lines, the grinder first with two units and the drill
    // after it with one.
    screen->addToCart(item(2));
    screen->addToCart(item(1));
    screen->addToCart(item(2));
    QTest::mouseClick(child<QPushButton>(screen, "checkoutButton"), Qt::LeftButton);
    QTRY_COMPARE(app.navigator().depth(), 3);
    QCOMPARE(app.top()->content()->objectName(), QStringLiteral("AddRentalScreen"));
    QCOMPARE(opened.size(), 1);
    // No rental goes along, so the form starts a new one and edits none.
    QVERIFY(!opened[0].rental);
    Json expected = Json::array();
    // Each entry carries the whole item record with the quantity and rate of its cart line, so the
    // form can work without reading the item again.
    expected.push_back(Json{{"item", item(2)}, {"qty", 2}, {"rate", 500.0}});
    expected.push_back(Json{{"item", item(1)}, {"qty", 1}, {"rate", 800.0}});
    COMPARE_JSON(opened[0].posItems, expected);
    // Json's own comparison holds 2 and 2.0 to be equal, so the kinds of number are checked apart:
    // the quantity is an integer and the rate a floating-point number.
    QVERIFY(opened[0].posItems[0]["qty"].is_number_integer());
    QVERIFY(opened[0].posItems[0]["rate"].is_number_float());
    // The cart stays while the form is open and empties when it closes, whatever it answers.
    QCOMPARE(screen->cart().size(), size_t(2));
    ui::Navigator::closeRouteOf(app.top()->content());
    QTRY_VERIFY(screen->cart().empty());
    QVERIFY(isShown(child(screen, "cartEmpty")));

    screen->addToCart(item(1));
    QTest::mouseClick(child<QPushButton>(screen, "checkoutButton"), Qt::LeftButton);
    QTRY_COMPARE(app.navigator().depth(), 3);
    // This time the form closes with an answer of true, where the first closed with none; the cart
    // empties in both cases.
    ui::Navigator::closeRouteOf(app.top()->content(), true);
    QTRY_VERIFY(screen->cart().empty());
    TilloraScreen::setRentalFormFactory({});
  }

  void anEmptyCartChecksNothingOut() {
    f.newCase();
    test_support::AppFixture app;
    int opened = 0;
    TilloraScreen::setRentalFormFactory([&](const screens::AddRentalScreenArgs&) {
      ++opened;
      return new QWidget();
    });
    TilloraScreen* screen = openPos(app, catalogue());
    // The call goes past the checkout button, which is off for an empty cart, so this shows that
    // proceedToCheckout itself stops when there are no lines.
    run(screen->proceedToCheckout());
    QCOMPARE(opened, 0);
    QCOMPARE(app.navigator().depth(), 2);
    TilloraScreen::setRentalFormFactory({});
  }

  void withoutAHookCheckoutOpensTheFactorysRentalForm() {
    f.newCase();
    test_support::AppFixture app;
    TilloraScreen* screen = openPos(app, catalogue());
    screen->addToCart(item(1));
    QTest::mouseClick(child<QPushButton>(screen, "checkoutButton"), Qt::LeftButton);
    QTRY_COMPARE(app.navigator().depth(), 3);
    // This test sets no factory and relies on the others having emptied theirs, so the page on top
    // comes from the screen's default way of opening the form.
    QVERIFY(app.top()->content() != screen);
    ui::Navigator::closeRouteOf(app.top()->content());
    QTRY_VERIFY(screen->cart().empty());
  }

  // ---- Loading --------------------------------------------------------------------------------------

  void anEmptyCatalogue() {
    f.newCase();
    test_support::AppFixture app;
    TilloraScreen* screen = openPos(app, Json::array());
    QCOMPARE(labelText(screen, "posCount"), QStringLiteral("0 items"));
    QVERIFY(isShown(child(screen, "posEmpty")));
    QVERIFY(isShown(child(screen, "cartEmpty")));
    // An empty list is no failure: the search field stays, whereas an error hides it.
    QVERIFY(isShown(child(screen, "posSearch")));
    test_support::saveScreenshot(&app.root(), QStringLiteral("pos_empty"));
  }

  void signedInTheListAfterTheSyncPassIsShown() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "items", parse(R"({"name":"Drill","daily_rate":500,"quantity":3})"));
    test_support::AppFixture app;
    auto* screen = new TilloraScreen();
    QSignalSpy loaded(screen, &TilloraScreen::loadFinished);
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    // openPos is not used here, because the screen has to be online for the sync pass.
    // loadFinished comes only after the second read of the items, so both requests are already on
    // record when the wait ends.
    QCOMPARE(f.requestsTo("/items").size(), qsizetype(2));
    QCOMPARE(screen->items().size(), size_t(1));
    QVERIFY(!f.requestsTo("/sync/pull").isEmpty());
  }

  void aFailureWithoutItemsShowsTheErrorAlone_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    // The reply has no message of its own, so the screen's general text is shown.
    QTest::newRow("server error") << 500 << QByteArray("{}") << QStringLiteral("Error: Failed to load items");
    // One element that is no item fails the whole list (a reply of the wrong shape); it never
    // shows as an "Unknown" card.
    QTest::newRow("an element is not an object")
        << 200 << QByteArray(R"([{"id": 1, "name": "Drill", "quantity": 2}, 7])")
        << QStringLiteral("Error: The server sent an unreadable reply");
  }

  void aFailureWithoutItemsShowsTheErrorAlone() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    f.newCase();
    // Only the items path is answered from the data row; the shop serves the rest, so signing in
    // and syncing work as usual. The handler refers to this test's locals and is therefore removed
    // at the end.
    f.server.setHandler([&](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.path() == "/api/items") return test_support::Reply::json(status, body);
      return f.shop.handle(r);
    });
    test_support::AppFixture app;
    auto* screen = new TilloraScreen();
    QSignalSpy loaded(screen, &TilloraScreen::loadFinished);
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QVERIFY(isShown(child(screen, "posError")));
    QCOMPARE(labelText(screen, "posError"), error);
    QVERIFY(!isShown(child(screen, "posSearch")));
    QVERIFY(!isShown(screen->grid()));
    f.server.setHandler({});
  }

  // Signed in, the first read shows while the sync pass runs; a second read that fails leaves
  // those items shown, with no error.
  void aFailedSecondReadKeepsTheFirst() {
    f.newCase();
    int reads = 0;
    f.server.setHandler([&](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.path() != "/api/items") return f.shop.handle(r);
      // The counter makes the first read succeed with seven items and every later one fail, so the
      // failure falls on the read after the sync pass.
      return ++reads == 1 ? test_support::Reply::json(200, catalogue()) : test_support::Reply::json(500, QByteArray("{}"));
    });
    test_support::AppFixture app;
    auto* screen = new TilloraScreen();
    QSignalSpy loaded(screen, &TilloraScreen::loadFinished);
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    // Checked before the items: with a single read the rest would pass without a failed read
    // having happened at all.
    QCOMPARE(reads, 2);
    QCOMPARE(screen->items().size(), size_t(7));
    QVERIFY(isShown(screen->grid()));
    QVERIFY(!isShown(child(screen, "posError")));
    QCOMPARE(labelText(screen, "posCount"), QStringLiteral("7 items"));
    f.server.setHandler({});
  }

  void offlineTheServerDownGivesAnEmptyGrid() {
    f.newCase();
    connectivity().setOnline(false);
    settle();
    f.server.setHandler({});
    // The connection is closed without a reply. Offline this ends in the empty view and no error,
    // unlike the status 500 for a signed-in screen that has no items yet.
    f.server.setReply("GET", "/api/items", test_support::Reply::closed());
    test_support::AppFixture app;
    auto* screen = new TilloraScreen();
    QSignalSpy loaded(screen, &TilloraScreen::loadFinished);
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QVERIFY(!screen->isLoading());
    QVERIFY(isShown(child(screen, "posEmpty")));
    QVERIFY(!isShown(child(screen, "posError")));
    connectivity().setOnline(true);
  }
};

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  // A fixed 96 DPI keeps text sizes, and with them the card layout that the pixel offset in
  // tapCard depends on, from following the machine's display.
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = 0;
  {
    // The inner block destroys the test object and its fixture before the store is replaced and
    // before the application object goes.
    PosTest t;
    failures = QTest::qExec(&t, argc, argv);
  }
  // The tests' store (put in place by replaceInstance) ends while the application object exists.
  LocalDatabaseService::replaceInstance(nullptr);
  // qExec answers the number of failed tests, so the process ends with 0 only when none failed.
  return failures;
}

#include "tst_pos.moc"
