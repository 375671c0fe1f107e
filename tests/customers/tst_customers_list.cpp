// The customer register: card texts and colours, the filter chips and the search, the loads
// against the server, opening the ledger and the form, deleting, and the payment dialog.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/spawn.h"
#include "customers/customers_fixture.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/screen_factory.h"
#include "screens/customers/customer_payment_dialog.h"
#include "support/test_env.h"
#include "ui/record_list.h"

using namespace customers_test;
using customers_ui::CustomerRow;

namespace {

// The balances come as a number, as numeric text, as other text and as a negative value, and the
// texts as filled, blank, null and missing. Tests address these records by position and by name,
// and positions run one behind the ids (row 0 has id 1), so a new record belongs at the end and
// changes the expected counts as well.
Json customersJson() {
  return parse(R"([
    {"id": 1, "name": "Ali Raza", "cnic": "42101-1234567-1", "phone": "0300-1111111", "address": "Clifton, Karachi", "balance": 1234.5},
    {"id": 2, "name": "Walk-in Customer", "cnic": "", "phone": " ", "address": null, "balance": "0.01"},
    {"id": 3, "name": "WALK IN", "cnic": null, "phone": "0321 5550300", "balance": -0.02},
    {"id": 4, "name": "Walkin", "cnic": "35202-9876543-5", "address": "Ali 0300 Street", "balance": 0},
    {"id": 5, "cnic": "  ", "phone": "0345-2223333", "balance": "abc"},
    {"name": "No Id", "phone": "0333", "balance": -250}
  ])");
}

std::vector<CustomerRow> rowsOf(const Json& list) {
  std::vector<CustomerRow> rows;
  for (const Json& c : list) rows.push_back(customers_ui::makeRow(c));
  return rows;
}

// The names on the cards the filter of a chip and a search keeps, in list order.
QStringList namesKept(const Json& list, const QString& filterKey, const QString& search) {
  // Goes through the same steps as the register, records first and cards second. The filter may be
  // an empty function, which means that everyone is kept, so it is tested before it is called. The
  // name comes from the card and so reads "Unknown" for a record without one, while the filter
  // sees the record itself.
  const Records customers = RecordSet::fromJson(list, customers_ui::customerFields());
  const auto keep = customers_ui::customerFilter(filterKey, search);
  QStringList out;
  for (size_t i = 0; i < customers->size(); ++i) {
    if (!keep || keep(*customers, i)) out << customers_ui::card(*customers, i).name;
  }
  return out;
}

// The list of a customers screen, with its painted card actions.
ui::RecordListView* cardsOf(CustomersScreen* screen) { return screen->listView(); }

// Clicks a card's action where it is drawn.
void clickAction(CustomersScreen* screen, int row, int action) {
  // The actions are painted and are not widgets, so there is no button to click: the click goes to
  // the viewport at the place the list reports. That place has to be inside the visible part, or
  // the click would hit nothing; the callers here select the row before they call this.
  ui::RecordListView* list = cardsOf(screen);
  const QRect at = list->actionRect(row, action);
  QVERIFY2(list->viewport()->rect().contains(at), "the action is not on screen");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
}

// Asks the code under test for the colour. A data row that uses this therefore pins the initials
// only, and the rows with a written-out value pin the colour.
uint avatarOf(const char* name) { return customers_ui::avatarColor(QString::fromUtf8(name)).rgba(); }

// The route on top holds a page of this class.
QWidget* topPage(test_support::AppFixture& app) { return app.top() ? app.top()->content() : nullptr; }

}  // namespace

// Two ways to feed the screen are used. serveList() gives one fixed answer while offline, for
// cases about what is shown. The cases about loading, syncing and deleting use the shop of
// f.newCase() and, where a request should fail or be watched, a handler put in front of it.
class CustomersListTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // The list as the server answers it, for a signed-out screen (one read, no sync pass).
  // The list as the server answers it, for a screen that reads it once: offline, so that no sync
  // pass follows the first read (signed in: nothing is sent without a session).
  void serveList(const Json& list) {
    connectivity().setOnline(false);
    settle();
    // Handler and earlier replies go first, so that the fixed answer set below is the one given
    // for the list. The log is emptied last, so a test's own counts start after this setup.
    // Callers run f.newCase() before this, not after it.
    f.server.setHandler({});
    f.server.clearReplies();
    f.server.setReply("GET", "/api/customers", test_support::Reply::json(200, list));
    f.server.clearRequests();
  }

  CustomersScreen* openList(test_support::AppFixture& app) {
    auto* screen = new CustomersScreen();
    // The spy exists before the page is pushed, so a load that ends early is still recorded.
    QSignalSpy loaded(screen, &CustomersScreen::loadFinished);
    app.navigator().pushPage(screen);
    // A late load is only a warning because QVERIFY returns without a value and cannot stand in a
    // function that returns a pointer. The checks of the calling test then fail on the content.
    if (!loaded.wait(test_support::ceilingMs())) qWarning("the customer list did not load");
    test_support::settle();
    return screen;
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    // As in the form's tests, settling precedes stop(), so no request or pass of the last case is
    // left without its fixture.
    settle();
    f.stop();
  }
  void cleanup() { settle(); }

  // ---- Card texts and colours ---------------------------------------------------------------

  void initialsAndAvatarColour_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<uint>("colour");
    QTest::newRow("the worked example") << "Unknown" << "U" << uint(0xFFEC4899);
    QTest::newRow("two words") << "Ahmed Raza" << "AR" << uint(0xFF6366F1);
    // The initials are those of the first and the last word, so "bibi" adds nothing, and they are
    // raised to upper case. Leading and trailing blanks do not count as words.
    QTest::newRow("first and last of three, lower case") << "  sana bibi tariq " << "ST" << avatarOf("  sana bibi tariq ");
    // A run of spaces and tabs separates words like a single space; otherwise an empty word would
    // stand between the two.
    QTest::newRow("blanks between words") << "ali \t  khan" << "AK" << avatarOf("ali \t  khan");
    QTest::newRow("blank name") << "   " << "?" << avatarOf("   ");
    // Without a name there is no letter to show, so the initials fall back to "?". The colour
    // still has a fixed value, since the hash of an empty text is defined as 1.
    QTest::newRow("empty name hashes to 1") << "" << "?" << uint(0xFF10B981);
    // This first character takes two UTF-16 units. Taking one QChar as the initial would cut it in
    // half and draw a broken glyph.
    QTest::newRow("a character outside the basic plane stays whole") << "\U0001F600 Zoë" << "\U0001F600Z"
                                                                     << avatarOf("\U0001F600 Zoë");
    // The hash runs over six units here, Z, o, ë, the space and two for the emoji, where counting
    // whole characters would give five. The written-out colour would change if the hash went by
    // characters.
    QTest::newRow("UTF-16 code units are hashed") << "Zoë 😀" << "Z😀" << uint(0xFFF59E0B);
  }
  void initialsAndAvatarColour() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QFETCH(uint, colour);
    QCOMPARE(customers_ui::initials(name), initials);
    QCOMPARE(customers_ui::avatarColor(name).rgba(), QRgb(colour));
  }
  void hashFollowsTheOneAtATimeRule() {
    // These exact values decide which colour a customer gets, so a change in the hash gives
    // customers other colours even if it still spreads names well. The u suffix keeps both sides
    // of QCOMPARE the same type.
    QCOMPARE(customers_ui::nameHash(QStringLiteral("Unknown")), 957476573u);
    QCOMPARE(customers_ui::nameHash(QStringLiteral("Ahmed Raza")), 623588416u);
    QCOMPARE(customers_ui::nameHash(QString()), 1u);
  }

  void cardRowsReadTheRecord() {
    const auto rows = rowsOf(customersJson());
    // A missing name shows "Unknown" with its initials and colour.
    QCOMPARE(rows[4].name, QStringLiteral("Unknown"));
    QCOMPARE(rows[4].initials, QStringLiteral("U"));
    QCOMPARE(rows[4].avatar.rgba(), QRgb(0xFFEC4899));
    // Badge only above 0.01; amounts of any text form.
    QVERIFY(rows[0].showsBadge());
    QVERIFY(!rows[1].showsBadge());  // "0.01"
    QVERIFY(rows[2].showsBadge());   // -0.02
    // A balance that is not a number counts as zero, so the card still appears, without a badge.
    QCOMPARE(rows[4].balance, 0.0);  // "abc"
    const QString a = customers_ui::describe(rows[0]);
    // The half is rounded up, 1234.5 to 1,235, and the sign picks the wording. In the next case
    // -0.02 rounds to "Rs 0" yet still says "You'll Give", because the wording follows the
    // unrounded balance. Missing and null fields are left out of the text, not named as empty.
    QCOMPARE(a, QStringLiteral("Ali Raza, You'll Get Rs 1,235, CNIC 42101-1234567-1, Phone 0300-1111111, Address Clifton, Karachi"));
    QCOMPARE(customers_ui::describe(rows[2]),
             QStringLiteral("WALK IN, You'll Give Rs 0, Phone 0321 5550300"));
  }

  // ---- Filter chips and search --------------------------------------------------------------

  void filterAndSearch_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    const QString all = QStringLiteral("all");
    QTest::newRow("all, no search") << all << ""
                                    << QStringList{"Ali Raza", "Walk-in Customer", "WALK IN", "Walkin", "Unknown", "No Id"};
    // An empty text, a null, a text of blanks and a missing key all count as having no CNIC, which
    // leaves two of the six records.
    QTest::newRow("with CNIC: blanks do not count") << "with_cnic" << "" << QStringList{"Ali Raza", "Walkin"};
    QTest::newRow("with phone: blanks do not count") << "with_phone" << ""
                                                     << QStringList{"Ali Raza", "WALK IN", "Unknown", "No Id"};
    // The chip goes by the name and needs a dash or a space between "walk" and "in", in any letter
    // case. "Walkin" has neither and is left out.
    QTest::newRow("walk-in and walk in, not walkin") << "walkin" << "" << QStringList{"Walk-in Customer", "WALK IN"};
    // Ali Raza's CNIC does contain 12, so the empty result shows that numbers are matched by
    // digits only, and not below three of them.
    QTest::newRow("two digits do not search by digits") << all << "12" << QStringList{};
    QTest::newRow("three digits search CNIC digits") << all << "123" << QStringList{"Ali Raza"};
    // Without its dashes the CNIC reads 4210112345671, and the searched digits run across the
    // place where the last dash was.
    QTest::newRow("digits across dashes") << all << "345671" << QStringList{"Ali Raza"};
    // Three ways to match in one search: the digits 0300 start Ali Raza's phone and end WALK IN's
    // (03215550300), and the whole text stands in Walkin's address. One match is enough, and the
    // name need not contain "Ali".
    QTest::newRow("name, address or digits of a mixed text") << all << "Ali 0300"
                                                             << QStringList{"Ali Raza", "WALK IN", "Walkin"};
    QTest::newRow("name in any letter case") << all << "rAZA" << QStringList{"Ali Raza"};
    QTest::newRow("search text is trimmed") << all << "  karachi " << QStringList{"Ali Raza"};
    QTest::newRow("blanks only match everyone") << "walkin" << "   " << QStringList{"Walk-in Customer", "WALK IN"};
    // "walk" fits three names, and of these only WALK IN has a phone that is not blank: a customer
    // has to pass both the chip and the search.
    QTest::newRow("filter and search combine") << "with_phone" << "walk" << QStringList{"WALK IN"};
    // "Unknown" is put on the card for display only. Searching for it finds nobody, because the
    // record has no name to compare.
    QTest::newRow("a missing name is not searched as Unknown") << all << "unknown" << QStringList{};
  }
  void filterAndSearch() {
    QFETCH(QString, filter);
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    QCOMPARE(namesKept(customersJson(), filter, search), names);
  }

  void screenShowsCountsChipsAndCards() {
    f.newCase();
    serveList(customersJson());
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    QVERIFY(!screen->isLoading());

    // The counts and chips count the whole list, whatever the filter or the search.
    const auto checkCounts = [&] {
      QCOMPARE(labelText(screen, "statTotal"), QStringLiteral("6"));
      QCOMPARE(labelText(screen, "statWithCnic"), QStringLiteral("2"));
      QCOMPARE(labelText(screen, "statWithPhone"), QStringLiteral("4"));
      QCOMPARE(child<QPushButton>(screen, "chip_all")->text(), QStringLiteral("All (6)"));
      QCOMPARE(child<QPushButton>(screen, "chip_with_cnic")->text(), QStringLiteral("With CNIC (2)"));
      QCOMPARE(child<QPushButton>(screen, "chip_with_phone")->text(), QStringLiteral("With Phone (4)"));
      QCOMPARE(child<QPushButton>(screen, "chip_walkin")->text(), QStringLiteral("Walk-in"));
    };
    checkCounts();
    QListView* list = screen->listView();
    QVERIFY(isShown(list));
    // The server's order is kept.
    QCOMPARE(rowTexts(list).size(), 6);
    QVERIFY(rowTexts(list)[0].startsWith(QStringLiteral("Ali Raza, You'll Get Rs 1,235")));
    QCOMPARE(rowTexts(list)[4], QStringLiteral("Unknown, Phone 0345-2223333"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("customers_list"));

    auto* search = child<QLineEdit>(screen, "customerSearch");
    auto* clear = search->findChild<QAction*>(QStringLiteral("customerSearchClear"));
    QVERIFY(!clear->isVisible());
    QTest::keyClicks(search, QStringLiteral("walk"));
    QVERIFY(clear->isVisible());
    // Walk-in Customer, WALK IN and Walkin fit the text. The phone chip then cuts these three down
    // to the record with id 3.
    QCOMPARE(screen->shownCustomers().size(), size_t(3));
    checkCounts();
    QTest::mouseClick(child<QPushButton>(screen, "chip_with_phone"), Qt::LeftButton);
    QVERIFY(child<QPushButton>(screen, "chip_with_phone")->isChecked());
    QVERIFY(!child<QPushButton>(screen, "chip_all")->isChecked());
    COMPARE_JSON(screen->shownCustomers()[0]["id"], Json(3));
    QCOMPARE(screen->shownCustomers().size(), size_t(1));
    checkCounts();
    // Tapping the chosen chip again keeps it.
    QTest::mouseClick(child<QPushButton>(screen, "chip_with_phone"), Qt::LeftButton);
    QVERIFY(child<QPushButton>(screen, "chip_with_phone")->isChecked());

    // A search that keeps nobody: "No results found" and "Clear search".
    search->setText(QStringLiteral("zzz"));
    QVERIFY(isShown(child(screen, "customersEmpty")));
    QCOMPARE(labelText(screen, "customersEmptyText"), QStringLiteral("No results found"));
    QVERIFY(isShown(child(screen, "customersClearSearch")));
    test_support::saveScreenshot(&app.root(), QStringLiteral("customers_no_results"));
    QTest::mouseClick(child<QPushButton>(screen, "customersClearSearch"), Qt::LeftButton);
    // The button empties the search only. The phone chip is still chosen, and its four customers
    // bring the list back.
    QCOMPARE(search->text(), QString());
    QVERIFY(isShown(list));
    // A chip that keeps nobody with an empty search: "No customers yet" without "Clear search".
    f.server.setReply("GET", "/api/customers", test_support::Reply::json(200, parse(R"([{"id":1,"name":"Ali"}])")));
    QTest::mouseClick(child<QAbstractButton>(screen, "customersRefresh"), Qt::LeftButton);
    QVERIFY(waitLoaded(screen));
    QTest::mouseClick(child<QPushButton>(screen, "chip_walkin"), Qt::LeftButton);
    // The wording follows the search text, not the size of the list: one customer is loaded, but
    // with nothing typed there is no search to clear.
    QCOMPARE(labelText(screen, "customersEmptyText"), QStringLiteral("No customers yet"));
    QVERIFY(!isShown(child(screen, "customersClearSearch")));
    // A pushed list has a back arrow.
    QVERIFY(isShown(child(screen, "appBarBack")));
  }

  // Inside the dashboard frame (the first page) the list has nothing to go back to.
  void aListThatIsNotPushedHasNoBackArrow() {
    f.newCase();
    serveList(customersJson());
    auto* screen = new CustomersScreen();
    // Here the fixture takes the screen as its first page, so the spy has to be attached before
    // the fixture is built, or a load begun there could end unrecorded.
    QSignalSpy loaded(screen, &CustomersScreen::loadFinished);
    test_support::AppFixture app(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QVERIFY(!isShown(child(screen, "appBarBack")));
    QVERIFY(isShown(child(screen, "customersRefresh")));
  }

  // Each card offers view, edit, the payment its balance calls for, and delete, named with its
  // customer and drawn inside its card.
  void cardActionsFollowTheBalance_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("actions");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("1234.5: receive") << 0
        << QList<int>{CustomersScreen::kViewAction, CustomersScreen::kEditAction, CustomersScreen::kReceiveAction,
                      CustomersScreen::kDeleteAction}
        << QStringList{"View Ali Raza", "Edit Ali Raza", "Receive Payment from Ali Raza", "Delete Ali Raza"};
    QTest::newRow("0.01: no badge, no payment") << 1
        << QList<int>{CustomersScreen::kViewAction, CustomersScreen::kEditAction, CustomersScreen::kDeleteAction}
        << QStringList{"View Walk-in Customer", "Edit Walk-in Customer", "Delete Walk-in Customer"};
    QTest::newRow("-0.02: pay") << 2
        << QList<int>{CustomersScreen::kViewAction, CustomersScreen::kEditAction, CustomersScreen::kPayAction,
                      CustomersScreen::kDeleteAction}
        << QStringList{"View WALK IN", "Edit WALK IN", "Pay to Customer WALK IN", "Delete WALK IN"};
    QTest::newRow("no name") << 4
        << QList<int>{CustomersScreen::kViewAction, CustomersScreen::kEditAction, CustomersScreen::kDeleteAction}
        << QStringList{"View Unknown", "Edit Unknown", "Delete Unknown"};
  }
  void cardActionsFollowTheBalance() {
    QFETCH(int, row);
    QFETCH(QList<int>, actions);
    QFETCH(QStringList, names);
    f.newCase();
    serveList(customersJson());
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    ui::RecordListView* list = cardsOf(screen);
    QList<int> ids;
    QStringList read;
    QStringList tips;
    for (const ui::RowAction& a : list->actionsOf(row)) {
      ids << a.id;
      read << a.name;
      tips << a.tip;
    }
    QCOMPARE(ids, actions);
    QCOMPARE(read, names);
    // The tooltip names the action alone.
    for (int i = 0; i < tips.size(); ++i) QVERIFY2(read[i].startsWith(tips[i] + u' '), qPrintable(tips[i]));
    // Each lies inside the card it acts on, none over another.
    const QRect card = list->visualRect(list->model()->index(row, 0));
    // Starts as a null rectangle, which intersects nothing, so the first action passes. After that
    // the check compares an action with the one before it in the list.
    QRect before;
    for (int id : actions) {
      const QRect at = list->actionRect(row, id);
      QVERIFY(card.contains(at));
      QVERIFY(!at.intersects(before));
      before = at;
    }
    // The mouse over an action is on that action of that card.
    QTest::mouseMove(list->viewport(), list->actionRect(row, CustomersScreen::kDeleteAction).center());
    // Hover is reported as a pair of row and action, so this fails as well if the right action
    // were found on the wrong card.
    QTRY_VERIFY(list->hoveredAction() == std::make_optional(std::make_pair(row, CustomersScreen::kDeleteAction)));
  }

  // The row the keyboard is on stays current when the list is read again (a background reload
  // after a sync pass) or the search still shows it; it is dropped once its customer is filtered
  // out, and not brought back later.
  void theCurrentRowSurvivesAReload() {
    f.newCase();
    serveList(customersJson());
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    QListView* list = screen->listView();
    const auto currentName = [&] {
      // A row of the view is also an index into shownCustomers(), since both follow the same
      // filtered order. The name is compared instead of the row number because rows move.
      return list->currentIndex().isValid() ? screen->shownCustomers()[size_t(list->currentIndex().row())].value("name", "")
                                            : std::string("(none)");
    };
    selectRow(list, 3);
    QCOMPARE(currentName(), std::string("Walkin"));

    // Read again, with the customers in another order: the same customer stays current.
    Json reordered = customersJson();
    // Walkin moves from row 3 to row 2. A screen that kept the row number instead of the customer
    // would now stand on WALK IN.
    std::reverse(reordered.begin(), reordered.end());
    f.server.setReply("GET", "/api/customers", test_support::Reply::json(200, reordered));
    QSignalSpy loaded(screen, &CustomersScreen::loadFinished);
    // load() is started without being awaited, so the spy above, created first, is what tells that
    // the new list has arrived.
    spawn(screen->load(), QStringLiteral("test reload"));
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QCOMPARE(currentName(), std::string("Walkin"));

    auto* search = child<QLineEdit>(screen, "customerSearch");
    search->setText(QStringLiteral("walk"));
    QCOMPARE(currentName(), std::string("Walkin"));
    // This search leaves Walkin out, so the current row is given up. The check after clear() shows
    // that the customer's return to the list does not select it again.
    search->setText(QStringLiteral("ali raza"));
    QCOMPARE(currentName(), std::string("(none)"));
    search->clear();
    QCOMPARE(currentName(), std::string("(none)"));
  }

  // ---- Loading ----------------------------------------------------------------------------------

  void signedOutServerDownShowsAnEmptyList() {
    f.newCase();
    serveList(Json::array());
    f.server.setReply("GET", "/api/customers", test_support::Reply::closed());
    // The session ends after the replies are set and before the screen is built. Had the screen
    // still asked, the closed connection would have made the read fail; the empty request log
    // shows that it did not ask.
    run(AuthService::clearSession());
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    // Signed out, nothing is sent at all.
    QVERIFY(f.server.requests().isEmpty());
    QVERIFY(!screen->isLoading());
    QVERIFY(isShown(child(screen, "customersEmpty")));
    QCOMPARE(labelText(screen, "customersEmptyText"), QStringLiteral("No customers yet"));
    QVERIFY(!isShown(child(screen, "customersError")));
    test_support::saveScreenshot(&app.root(), QStringLiteral("customers_empty"));
  }

  void signedInServerFailureShowsTheErrorOnlyWithoutRows() {
    const auto account = f.newCase();
    bool fail = true;
    f.server.setHandler([&](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      // The path is compared as a whole, so only the read of the list fails while the sync
      // requests still reach the shop. The flag is captured by reference, which lets the test
      // switch failing on and off without a new handler.
      if (fail && r.path() == "/api/customers") return test_support::Reply::json(500, QByteArray("{}"));
      return f.shop.handle(r);
    });
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    QVERIFY(isShown(child(screen, "customersError")));
    QCOMPARE(labelText(screen, "customersError"), QStringLiteral("Error: Failed to load customers"));
    // The counts, the search and the chips stay above the error.
    QVERIFY(isShown(child(screen, "statTotal")) && isShown(child(screen, "customerSearch")) &&
            isShown(child(screen, "chip_all")));
    // The list read after the sync pass replaces the error.
    fail = false;
    // Added while the screen shows the error, so the successful refresh has one row to put in its
    // place. The failed refresh after it then has to leave that row alone.
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Bilal"})"));
    QTest::mouseClick(child<QAbstractButton>(screen, "customersRefresh"), Qt::LeftButton);
    QVERIFY(waitLoaded(screen));
    QCOMPARE(screen->customers().size(), size_t(1));
    // A failed reload keeps the rows and shows no error.
    fail = true;
    QTest::mouseClick(child<QAbstractButton>(screen, "customersRefresh"), Qt::LeftButton);
    QVERIFY(waitLoaded(screen));
    QCOMPARE(screen->customers().size(), size_t(1));
    QVERIFY(isShown(screen->listView()));
    QVERIFY(!isShown(child(screen, "customersError")));
    // The handler refers to a local variable of this test and has to go before the test returns,
    // or the shared server would later call it with a dangling reference.
    f.server.setHandler({});
  }

  void anEmptyFirstReadKeepsTheRowsUntilTheSecond() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Bilal"})"));
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    QCOMPARE(screen->customers().size(), size_t(1));
    // The first read answers an empty list; the sync pass brings a change (so the list is read
    // again), and the list after it is empty too.
    f.shop.insert(account.tenantId, "partners", parse(R"({"name":"Omar","share_percentage":50})"));
    int customerReads = 0;
    QList<size_t> rowsSeen;
    f.server.setHandler([&](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.path() == "/api/customers") {
        // Noted before the answer is given, so it shows what the screen held when the request came
        // in. In {1, 1} the first value is the row from the opening, and the second shows that the
        // empty first answer has not yet taken it away.
        rowsSeen << screen->customers().size();
        ++customerReads;
        return test_support::Reply::json(200, Json::array());
      }
      return f.shop.handle(r);
    });
    QTest::mouseClick(child<QAbstractButton>(screen, "customersRefresh"), Qt::LeftButton);
    QVERIFY(waitLoaded(screen));
    QCOMPARE(customerReads, 2);
    // When the second read arrived, the old row was still held.
    QCOMPARE(rowsSeen, (QList<size_t>{1, 1}));
    QCOMPARE(screen->customers().size(), size_t(0));
    f.server.setHandler({});
  }

  // Each opening reads the list once while the sync pass brings nothing new: the server's log shows
  // one read per opening. A pass that brings a change (a customer added on another device) reads it
  // again after the pass, and the page shows the new list.
  void oneReadPerOpeningWhileNothingChanged() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Bilal"})"));
    // The shop's first pass pulls every record.
    run(SyncManager::instance().syncNow());
    for (int opening = 1; opening <= 2; ++opening) {
      f.server.clearRequests();
      // The fixture lives inside the loop, so each round closes its screen and the next opens a
      // fresh one on the same store and server. The pull in the log shows that the pass did run
      // and that the single read is not due to its absence.
      test_support::AppFixture app;
      CustomersScreen* screen = openList(app);
      QVERIFY(!f.requestsTo("/sync/pull").isEmpty());
      QCOMPARE(f.requestsTo("/customers").size(), 1);
      QCOMPARE(screen->customers().size(), size_t(1));
    }
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Sana"})"));
    f.server.clearRequests();
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    // The opening reads once, the pull brings Sana, and that change causes the second read.
    QCOMPARE(f.requestsTo("/customers").size(), 2);
    QCOMPARE(screen->customers().size(), size_t(2));
  }

  // A read shows what the server holds at once, while the sync pass and the read after it run.
  void theFirstReadShowsWhileTheSyncPassRuns() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Bilal"})"));
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    QCOMPARE(screen->customers().size(), size_t(1));
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Sana"})"));
    int customerReads = 0;
    // Both values start so that the checks fail if a second read never comes.
    int cardsAtSecondRead = -1;
    bool loadingAtSecondRead = true;
    f.server.setHandler([&](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      // The counter goes up only for this path, because && stops at the first false operand, and
      // only the second read takes the note. By then both cards have to be on show from the first
      // read, with the loading state already over.
      if (r.path() == "/api/customers" && ++customerReads == 2) {
        cardsAtSecondRead = screen->listView()->model()->rowCount();
        loadingAtSecondRead = screen->isLoading();
      }
      return f.shop.handle(r);
    });
    QTest::mouseClick(child<QAbstractButton>(screen, "customersRefresh"), Qt::LeftButton);
    QVERIFY(waitLoaded(screen));
    QCOMPARE(customerReads, 2);
    QCOMPARE(cardsAtSecondRead, 2);
    QVERIFY(!loadingAtSecondRead);
    QCOMPARE(labelText(screen, "statTotal"), QStringLiteral("2"));
    f.server.setHandler({});
  }

  // ---- Opening the ledger and the form ------------------------------------------------------

  void aCardOpensTheLedgerAndTheListReloadsWhenItCloses() {
    f.newCase();
    serveList(customersJson());
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    QListView* list = screen->listView();
    f.server.clearRequests();
    // The click lands above and to the left of the card's middle. It has to hit the card itself,
    // since a click on one of its painted actions starts that action instead of opening the
    // ledger.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center() -
                                                                   QPoint(60, 30));
    QTRY_COMPARE(app.navigator().depth(), 3);
    auto* detail = qobject_cast<CustomerDetailScreen*>(topPage(app));
    QVERIFY(detail);
    QCOMPARE(detail->customerId(), 1LL);
    COMPARE_JSON(detail->shownCustomer()["name"], Json("Ali Raza"));
    // Attached only once the ledger is open, so what it records is the reload caused by closing
    // the ledger and not the screen's first load.
    QSignalSpy reloaded(screen, &CustomersScreen::loadFinished);
    QTest::mouseClick(child<QAbstractButton>(detail, "appBarBack"), Qt::LeftButton);
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    QCOMPARE(app.navigator().depth(), 2);

    // A record without an id opens nothing, with the Enter key as well.
    selectRow(list, 5);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(test_support::staysFalse([&] { return app.navigator().depth() != 2; }));
    selectRow(list, 1);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(app.navigator().depth(), 3);
    QCOMPARE(qobject_cast<CustomerDetailScreen*>(topPage(app))->customerId(), 2LL);
  }

  // Enter on the current card opens its customer's ledger, with Shift held as well.
  void enterOnACardOpensTheLedger_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    // Qt reports the keypad's key as Key_Enter with the keypad modifier, unlike the main Return
    // key, so a check for Return or for exact modifiers would miss it.
    QTest::newRow("Shift+Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier);
  }
  void enterOnACardOpensTheLedger() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    f.newCase();
    serveList(customersJson());
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    QListView* list = screen->listView();
    list->setFocus(Qt::TabFocusReason);
    selectRow(list, 1);
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(app.navigator().depth(), 3);
    QCOMPARE(qobject_cast<CustomerDetailScreen*>(topPage(app))->customerId(), 2LL);
    // The ledger opens once.
    QVERIFY(test_support::staysFalse([&] { return app.navigator().depth() != 3; }));
  }

  void theFormOpensNewOrWithTheRecordAndOnlyTrueReloads() {
    f.newCase();
    serveList(customersJson());
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    QTest::mouseClick(child<QPushButton>(screen, "newCustomerButton"), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<CustomerFormScreen*>(topPage(app)));
    auto* form = qobject_cast<CustomerFormScreen*>(topPage(app));
    QVERIFY(!form->isEditing());
    QSignalSpy reloaded(screen, &CustomersScreen::loadFinished);
    // Closes the form as Cancel does, without a value. Further down it is closed with true, the
    // value of a finished save, and only that one makes the list read again.
    ui::Navigator::closeRouteOf(form);  // no result: nothing reloads
    QVERIFY(test_support::staysFalse([&] { return reloaded.count() > 0; }));

    // Row 0 is Ali Raza, whose name the form has to show. The form pointer is fetched anew below,
    // because the earlier form was closed.
    selectRow(screen->listView(), 0);
    clickAction(screen, 0, CustomersScreen::kEditAction);
    QTRY_VERIFY(qobject_cast<CustomerFormScreen*>(topPage(app)));
    form = qobject_cast<CustomerFormScreen*>(topPage(app));
    QVERIFY(form->isEditing());
    // The click on the card's action opens the form alone, not the customer's ledger as well.
    QCOMPARE(app.navigator().depth(), 3);
    QCOMPARE(child<QLineEdit>(form, "nameField")->text(), QStringLiteral("Ali Raza"));
    ui::Navigator::closeRouteOf(form, true);
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
  }

  // ---- Deleting ---------------------------------------------------------------------------------

  void deleteAsksThenDeletesAndReloads() {
    const auto account = f.newCase();
    const long long id = f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Bilal Khan"})"));
    f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Sana"})"));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    CustomersScreen* screen = openList(app);
    QListView* list = screen->listView();
    selectRow(list, 0);
    clickAction(screen, 0, CustomersScreen::kDeleteAction);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("deleteConfirmSheet"));
    QWidget* sheet = app.top()->content();
    QCOMPARE(labelText(sheet, "deleteConfirmTitle"), QStringLiteral("Delete Customer?"));
    QCOMPARE(labelText(sheet, "deleteConfirmMessage"), QStringLiteral("Are you sure you want to delete \"Bilal Khan\"?"));
    // Cancel deletes nothing.
    QTest::mouseClick(child<QAbstractButton>(sheet, "deleteConfirmCancel"), Qt::LeftButton);
    QTRY_COMPARE(app.navigator().depth(), 2);
    QVERIFY(!f.shop.record(account.tenantId, "customers", id).is_null());

    // Created after the cancelled attempt, so any reload it records belongs to the confirmed
    // delete.
    QSignalSpy reloaded(screen, &CustomersScreen::loadFinished);
    selectRow(list, 0);
    clickAction(screen, 0, CustomersScreen::kDeleteAction);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("deleteConfirmSheet"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "deleteConfirmDelete"), Qt::LeftButton);
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    // The record is gone from the server by the time the list has been read again, with no sync
    // pass started by the test.
    QVERIFY(f.shop.record(account.tenantId, "customers", id).is_null());
    QCOMPARE(screen->customers().size(), size_t(1));
    QVERIFY(snacks.all().contains(QStringLiteral("Customer deleted")));
  }

  void aRefusedDeleteShowsTheServersReason_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    // When the reply has both, the entry under "errors" is shown and the general message "No" is
    // not.
    QTest::newRow("the server's reason") << QByteArray(R"({"message":"No","errors":{"delete":["Has rentals."]}})")
                                         << "Has rentals.";
    // With "ServerException:" removed only blanks remain. A banner without text would explain
    // nothing, so the fixed sentence about the history takes its place.
    QTest::newRow("a reason that is blank after the prefixes are removed")
        << QByteArray(R"({"message":"ServerException:  "})")
        << "This customer has rental or payment history. Delete them first.";
  }
  void aRefusedDeleteShowsTheServersReason() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    const auto account = f.newCase();
    const long long id = f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Bilal"})"));
    test_support::AppFixture app;
    CustomersScreen* screen = openList(app);
    f.server.setHandler([&](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      // Only DELETE is refused, so the list still loads and the shop still holds the record. That
      // is what the check near the end relies on.
      if (r.method == "DELETE") return test_support::Reply::json(422, reply);
      return f.shop.handle(r);
    });
    QSignalSpy reloaded(screen, &CustomersScreen::loadFinished);
    selectRow(screen->listView(), 0);
    clickAction(screen, 0, CustomersScreen::kDeleteAction);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("deleteConfirmSheet"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "deleteConfirmDelete"), Qt::LeftButton);
    // The refusal appears as a banner in the root widget and not as a snack, so it is searched for
    // there. The second lookup is needed because the macro only tests the pointer and does not
    // hand it on.
    QTRY_VERIFY(app.root().findChild<QWidget*>(QStringLiteral("topNotification")));
    auto* banner = app.root().findChild<QWidget*>(QStringLiteral("topNotification"));
    QCOMPARE(labelText(banner, "topNotificationTitle"), QStringLiteral("Cannot Delete Customer"));
    QCOMPARE(labelText(banner, "topNotificationMessage"), message);
    // The list is not reloaded, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return reloaded.count() > 0; }));
    QVERIFY(!f.shop.record(account.tenantId, "customers", id).is_null());
    f.server.setHandler({});
  }

  // ---- The payment dialog records nothing ------------------------------------------------------

  void thePaymentDialogRecordsNothing_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("amount");  // empty: as the dialog fills it
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filled");
    QTest::addColumn<QString>("snack");
    // The field is filled with the balance in whole rupees and without its sign: 1234.5 gives
    // "1235", and -0.02 gives "0". The snack names the amount in the field, so the next row, with
    // 1500 typed, no longer mentions the balance.
    QTest::newRow("receive, as filled") << 0 << "" << "Receive Payment" << "1235"
                                        << "Payment of Rs 1,235 not recorded: customer payments are taken on a rental";
    QTest::newRow("receive 1500") << 0 << "1500" << "Receive Payment" << "1235"
                                  << "Payment of Rs 1,500 not recorded: customer payments are taken on a rental";
    QTest::newRow("pay, zero") << 2 << "0" << "Pay to Customer" << "0" << "Enter valid amount";
    QTest::newRow("pay, no number") << 2 << "abc" << "Pay to Customer" << "0" << "Enter valid amount";
    // Only plain decimal numbers count. 1e3 is refused although it would be a valid 1000 in other
    // notations, and so is a number of twenty digits.
    QTest::newRow("receive, exponent form") << 0 << "1e3" << "Receive Payment" << "1235" << "Enter valid amount";
    QTest::newRow("receive, twenty digits") << 0 << "12345678901234567890" << "Receive Payment" << "1235" << "Enter valid amount";
    // Blanks around the number are cut off, and 12.5 is shown as 13, with the half rounded up as
    // for 1234.5.
    QTest::newRow("receive, blanks around") << 0 << " 12.5 " << "Receive Payment" << "1235"
                                            << "Payment of Rs 13 not recorded: customer payments are taken on a rental";
  }
  void thePaymentDialogRecordsNothing() {
    QFETCH(int, row);
    QFETCH(QString, amount);
    QFETCH(QString, title);
    QFETCH(QString, filled);
    QFETCH(QString, snack);
    f.newCase();
    serveList(customersJson());
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    CustomersScreen* screen = openList(app);
    selectRow(screen->listView(), row);
    // The data uses rows 0 and 2 only. Row 0 has a positive balance and offers Receive; row 2 is
    // negative and offers Pay. A new data row with another positive balance would need this choice
    // extended, as its card has no Pay action.
    clickAction(screen, row, row == 0 ? CustomersScreen::kReceiveAction : CustomersScreen::kPayAction);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("customerPaymentDialog"));
    QWidget* dialog = app.top()->content();
    QCOMPARE(labelText(dialog, "paymentTitle"), title);
    QVERIFY(labelText(dialog, "paymentCustomer").startsWith(QStringLiteral("Customer: ")));
    QCOMPARE(labelText(dialog, "paymentOnRentalNote"), customerPaymentOnRentalNote());
    auto* field = child<QLineEdit>(dialog, "paymentAmount");
    QCOMPARE(field->text(), filled);
    auto* method = child<QComboBox>(dialog, "paymentMethod");
    QCOMPARE(method->itemText(1), QStringLiteral("Bank Transfer"));
    // An empty amount means that the dialog's own filling is confirmed untouched.
    if (!amount.isEmpty()) field->setText(amount);
    if (row == 0) test_support::saveScreenshot(&app.root(), QStringLiteral("customers_payment_dialog"));
    // Emptied after the screen has loaded and right before confirming, so that any request found
    // below can only come from the confirmation.
    f.server.clearRequests();
    QTest::mouseClick(child<QAbstractButton>(dialog, "paymentConfirm"), Qt::LeftButton);
    QTRY_COMPARE(app.navigator().depth(), 2);
    QTRY_VERIFY(snacks.all().contains(snack));
    // Guards the wording as well: the snack must not read like the receipt of a payment that was
    // taken. The dialog closes in each of these cases, also after an amount it refused.
    QVERIFY(!snacks.all().join(' ').contains(QStringLiteral("recorded (")));
    // Nothing sent, nothing reloaded, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
  }
};

// Returns qExec's result, which is 0 only when all tests of the class passed.
int runCustomersListTests(int argc, char** argv) {
  CustomersListTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_customers_list.moc"
