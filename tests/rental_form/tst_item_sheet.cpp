// The item lines of the rental form: the item sheet (start, picker, search, checks, result), the
// Items card's rows and buttons, and the Payment Summary and Quick Info figures.
#include <QAction>
#include <QListView>
#include <QTest>

#include "rental_form/form_fixture.h"
#include "screens/rentals/add_rental_screen_item_sheet.h"
#include "support/test_env.h"

using namespace form_test;

namespace {

// The sheet on top of the form's navigator.
struct Sheet {
  // Keeps a plain pointer to the content of the route on top, so a Sheet is good for as long as
  // that route lives. The tests make a new one through openAdd or openEdit after a sheet has
  // closed instead of using the old one again.
  explicit Sheet(QWidget* content) : root(content) {}
  QWidget* root;
  // Looks the widget up by object name and type together. findChild gives null when nothing
  // matches, and callers dereference the result directly, so an object renamed in the sheet has to
  // be renamed in these tests too.
  template <typename T>
  T* find(const char* name) const {
    return root->findChild<T*>(QString::fromLatin1(name));
  }
  QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
  QListView* picker() const { return find<QListView>("itemPicker"); }
  // Reads the display text of the rows the view's model has at this moment, so a search shortens
  // the list returned here.
  QStringList offered() const {
    QStringList out;
    for (int r = 0; r < picker()->model()->rowCount(); ++r) {
      out << picker()->model()->index(r, 0).data().toString();
    }
    return out;
  }
  // Clicks the first row whose NameRole equals the name, through the viewport as a mouse would.
  // QFAIL returns from this function alone; the calling test carries on with its next statement.
  void tap(const QString& name) {
    for (int r = 0; r < picker()->model()->rowCount(); ++r) {
      const QModelIndex index = picker()->model()->index(r, 0);
      if (index.data(rental_form::ItemPickerModel::NameRole).toString() == name) {
        // visualRect is measured in the viewport, so a row scrolled out of view would put the
        // click outside the visible list.
        picker()->scrollTo(index);
        QTest::mouseClick(picker()->viewport(), Qt::LeftButton, {}, picker()->visualRect(index).center());
        return;
      }
    }
    QFAIL(qPrintable(QStringLiteral("no tile ") + name));
  }
  // Types with key events because setText does not emit textEdited. Selecting the old text first
  // makes the new text replace it rather than join it.
  void set(const char* name, const QString& text) {
    QLineEdit* f = field(name);
    f->setFocus();
    f->selectAll();
    if (text.isEmpty()) {
      // keyClicks with an empty text sends no key at all and the old value would stay, so clearing
      // a field needs a Backspace on the selection.
      QTest::keyClick(f, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(f, text);
    }
  }
  QPushButton* submit() const { return find<QPushButton>("itemSubmit"); }
};

// Waits for a sheet to be on top before taking its content; right after the click the top route
// can still be the form's page.
Sheet openAdd(FormUnderTest& form) {
  form.click("addItemButton");
  (void)QTest::qWaitFor([&form] { return form.app.top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs());
  return Sheet(form.app.top()->content());
}

// Counts rows from 0 in the order findChildren returns the row frames. The row must exist, as at()
// does not accept an index past the end.
Sheet openEdit(FormUnderTest& form, int row) {
  const auto rows = form.page->findChildren<QFrame*>(QStringLiteral("itemRow"));
  QTest::mouseClick(rows.at(row)->findChild<QAbstractButton*>(QStringLiteral("itemRowEdit")), Qt::LeftButton);
  (void)QTest::qWaitFor([&form] { return form.app.top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs());
  return Sheet(form.app.top()->content());
}

// For figures that pass the sheet's checks. A refused sheet stays on top, and the wait for the
// page would then run to its ceiling.
void confirm(FormUnderTest& form, Sheet& sheet) {
  QTest::mouseClick(sheet.submit(), Qt::LeftButton);
  (void)QTest::qWaitFor([&form] { return form.app.top()->kind() == ui::Route::Kind::Page; }, test_support::ceilingMs());
  test_support::settle();  // the form takes the sheet's answer from the event loop
}

// The rows of the Items card as "name | detail | amount".
QStringList rows(const FormUnderTest& form) {
  // Reads the labels from the row widgets and not from the cart, so a cart that changed without
  // the card being redrawn shows up as a difference.
  QStringList out;
  for (QFrame* row : form.page->findChildren<QFrame*>(QStringLiteral("itemRow"))) {
    out << row->findChild<QLabel*>(QStringLiteral("itemRowName"))->text() + QStringLiteral(" | ") +
               row->findChild<QLabel*>(QStringLiteral("itemRowDetail"))->text() + QStringLiteral(" | ") +
               row->findChild<QLabel*>(QStringLiteral("itemRowAmount"))->text();
  }
  return out;
}

// Builds the shape lineFromPosItem reads. The item has no rate of its own, so the line's rate is
// what counts, and with no days given the line starts at 1 day.
Json posLine(long long id, const char* name, double rate, int qty) {
  Json line = Json::object();
  line["item"] = Json::object({{"id", id}, {"name", name}});
  line["qty"] = qty;
  line["rate"] = rate;
  return line;
}

}  // namespace

// Qt Test runs init and cleanup around each test function, and around each data row of a
// data-driven one, so no test sees items set by another.
class ItemSheetTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormServer> server_;

private Q_SLOTS:
  void init() {
    server_ = std::make_unique<FormServer>();
    // Each entry reads differently: a plain one, a rate written as text with no stock, a missing
    // daily rate with rate_amount behind it and a negative stock, a quantity written "2.0", and
    // one without a name or a readable rate. Tests that need another list call setItems again
    // before they build their form.
    server_->setItems(parse(R"([{"id":7,"name":"Hammer Drill","daily_rate":800,"quantity":4},
                               {"id":9,"name":"Camera Stand","daily_rate":"450.6","quantity":0},
                               {"id":11,"name":"Ladder","daily_rate":null,"rate_amount":500,"quantity":-3},
                               {"id":12,"name":"Mixer","daily_rate":2500,"quantity":"2.0"},
                               {"id":13,"name":null,"daily_rate":"n/a"}])"));
  }
  // The form is a local of the test function and is gone by now, so the server outlives the form
  // that talks to it.
  void cleanup() { server_.reset(); }

  void aNewSheetStartsEmptyAndPickingSetsTheRate() {
    FormUnderTest form;
    Sheet sheet = openAdd(form);
    QCOMPARE(form.app.top()->name(), QStringLiteral("item_sheet"));
    QCOMPARE(sheet.find<QLabel>("itemSheetTitle")->text(), QStringLiteral("Add Item"));
    QCOMPARE(sheet.field("itemRate")->text(), QString());
    QCOMPARE(sheet.field("itemDays")->text(), QStringLiteral("1"));
    QCOMPARE(sheet.field("itemQty")->text(), QStringLiteral("1"));
    QCOMPARE(sheet.submit()->text(), QStringLiteral("Add to Rental"));
    // Days and quantity are already filled in, but without a picked item there is nothing to add.
    QVERIFY(!sheet.submit()->isEnabled());
    QCOMPARE(sheet.find<QLabel>("itemTotal")->text(), QStringLiteral("Rs 0"));

    sheet.tap(QStringLiteral("Hammer Drill"));
    QCOMPARE(sheet.field("itemRate")->text(), QStringLiteral("800"));
    QVERIFY(sheet.submit()->isEnabled());
    sheet.set("itemDays", QStringLiteral("3"));
    sheet.set("itemRate", QStringLiteral("700"));
    sheet.tap(QStringLiteral("Hammer Drill"));  // the same item again changes nothing
    QCOMPARE(sheet.field("itemRate")->text(), QStringLiteral("700"));
    sheet.tap(QStringLiteral("Camera Stand"));  // another item: its rate, days as typed
    // The field takes whole rupees: 450.6 becomes 451.
    QCOMPARE(sheet.field("itemRate")->text(), QStringLiteral("451"));
    QCOMPARE(sheet.field("itemDays")->text(), QStringLiteral("3"));
    // Worked out from the rate shown in the field: 451 × 3 days × 1 = 1,353. The unrounded 450.6
    // would have given 1,352.
    QCOMPARE(sheet.find<QLabel>("itemTotal")->text(), QStringLiteral("Rs 1,353"));
    // An item whose rate does not read leaves the rate field as it is.
    sheet.tap(QStringLiteral("Unknown"));
    QCOMPARE(sheet.field("itemRate")->text(), QStringLiteral("451"));
    // Row 4 is the nameless item. Its picked state shows that the tap did reach it, so the
    // unchanged rate above is not just a missed click.
    QVERIFY(sheet.picker()->model()->index(4, 0).data(rental_form::ItemPickerModel::PickedRole).toBool());
  }

  void tilesShowRateAndStock() {
    FormUnderTest form;
    Sheet sheet = openAdd(form);
    // A negative stock is shown as the amount short, so -3 gives "Short: 3". The Mixer's "2.0"
    // does not read as a whole number and counts as 0, as does a missing quantity. An unreadable
    // rate is shown as Rs 0 on the tile, although picking it leaves the rate field alone.
    QCOMPARE(sheet.offered(), (QStringList{QStringLiteral("Hammer Drill, Rs 800/day, Stock: 4"),
                                           QStringLiteral("Camera Stand, Rs 451/day, Out of stock"),
                                           QStringLiteral("Ladder, Rs 500/day, Short: 3"),
                                           QStringLiteral("Mixer, Rs 2,500/day, Out of stock"),
                                           QStringLiteral("Unknown, Rs 0/day, Out of stock")}));
    // The list is capped in height and scrolls beyond that, which is why tap brings a row into
    // view first.
    QVERIFY(sheet.picker()->height() <= 260);
  }

  void searchNarrowsThePicker() {
    FormUnderTest form;
    Sheet sheet = openAdd(form);
    // The clear button is an action of the search field, so its visibility is read from the action
    // and trigger stands in for the click.
    auto* clear = sheet.find<QAction>("itemSearchClear");
    QVERIFY(!clear->isVisible());
    // Mixed case on purpose: the match ignores case and accepts a part of the name.
    sheet.set("itemSearch", QStringLiteral("cAm"));
    QCOMPARE(sheet.offered(), QStringList{QStringLiteral("Camera Stand, Rs 451/day, Out of stock")});
    QVERIFY(clear->isVisible());
    sheet.set("itemSearch", QStringLiteral("zzz"));
    // With no match the list is hidden and the label takes over. Its text differs from the one for
    // a rental shop without items, "No items available".
    QVERIFY(!sheet.picker()->isVisible());
    QCOMPARE(sheet.find<QLabel>("itemPickerEmpty")->text(), QStringLiteral("No items match search"));
    QVERIFY(sheet.find<QLabel>("itemPickerEmpty")->isVisible());
    clear->trigger();
    QCOMPARE(sheet.field("itemSearch")->text(), QString());
    // Clearing brings back the nameless item as well.
    QCOMPARE(sheet.offered().size(), 5);
  }

  void refusedFiguresKeepTheSheetOpen_data() {
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("qty");
    // Each row spoils one figure and keeps the other two valid, so a check that was dropped for
    // one field fails its own row.
    QTest::newRow("empty rate") << "" << "1" << "1";
    QTest::newRow("quantity 0") << "500" << "1" << "0";
    QTest::newRow("days -1") << "500" << "-1" << "1";
    QTest::newRow("quantity in words") << "500" << "1" << "two";
  }

  void refusedFiguresKeepTheSheetOpen() {
    QFETCH(QString, rate);
    QFETCH(QString, days);
    QFETCH(QString, qty);
    FormUnderTest form;
    Sheet sheet = openAdd(form);
    // Submit is disabled until an item is picked, and a click on a disabled button would not reach
    // the checks. The tap also comes before the rate is typed, since picking writes 800 into that
    // field.
    sheet.tap(QStringLiteral("Hammer Drill"));
    sheet.set("itemRate", rate);
    sheet.set("itemDays", days);
    sheet.set("itemQty", qty);
    QTest::mouseClick(sheet.submit(), Qt::LeftButton);
    const auto snack = form.snacks.waitFor(QStringLiteral("Rate, days, qty sab 0 se zyada hone chahiye"));
    QVERIFY(snack);
    QVERIFY(sameColour(snack->colour, 0xFFE53935));
    QCOMPARE(form.app.top()->kind(), ui::Route::Kind::Sheet);
    // Refusal must leave no half-made line behind in the cart.
    QVERIFY(form.page->cart().isEmpty());
  }

  void linesAreAddedReplacedAndRemoved() {
    FormUnderTest form;
    Sheet sheet = openAdd(form);
    sheet.tap(QStringLiteral("Hammer Drill"));
    sheet.set("itemRate", QStringLiteral("500"));
    // Empty days count as one, which gives 2 × 500 × 1 = 1,000 below.
    sheet.set("itemDays", QString());
    sheet.set("itemQty", QStringLiteral("2"));
    confirm(form, sheet);
    QCOMPARE(rows(form), QStringList{QStringLiteral("Hammer Drill | 2 × Rs 500 × 1 day | Rs 1,000")});
    QCOMPARE(form.text("itemsTitle"), QStringLiteral("Items (1)"));
    QVERIFY(!form.find<QLabel>("itemsEmpty")->isVisible());

    Sheet second = openAdd(form);
    second.tap(QStringLiteral("Ladder"));
    // The rate is left as picked: the Ladder has no daily_rate, so the 500 comes from its
    // rate_amount.
    second.set("itemDays", QStringLiteral("2"));
    confirm(form, second);
    // The same item again replaces its line in place.
    Sheet third = openAdd(form);
    third.tap(QStringLiteral("Hammer Drill"));
    // A new sheet starts again at 1 day and quantity 1. The finished line therefore has quantity
    // 1, not the earlier 2 and not a sum of both.
    third.set("itemRate", QStringLiteral("1500.6"));
    confirm(form, third);
    QCOMPARE(rows(form), (QStringList{QStringLiteral("Hammer Drill | 1 × Rs 1,501 × 1 day | Rs 1,501"),
                                      QStringLiteral("Ladder | 1 × Rs 500 × 2 days | Rs 1,000")}));
    // The cart keeps the typed fraction; rounding happens where amounts are shown.
    QCOMPARE(form.page->cart().find(7)->rate, 1500.6);
    // Added up before rounding: 1,500.6 + 1,000 = 2,500.6, shown as 2,501.
    QCOMPARE(form.text("subtotalValue"), QStringLiteral("Rs 2,501"));

    // Removing lines, without asking.
    auto removeFirst = [&form] {
      // Looks the rows up afresh on each call, because after the first removal another row is
      // first.
      QTest::mouseClick(form.page->findChildren<QFrame*>(QStringLiteral("itemRow"))
                            .first()
                            ->findChild<QAbstractButton*>(QStringLiteral("itemRowRemove")),
                        Qt::LeftButton);
      QCoreApplication::processEvents();
    };
    removeFirst();
    removeFirst();
    QCOMPARE(form.text("itemsTitle"), QStringLiteral("Items (0)"));
    QVERIFY(form.find<QLabel>("itemsEmpty")->isVisible());
    // Polled, so row widgets that go a little later than the title changes are allowed for.
    QTRY_COMPARE(rows(form), QStringList());
  }

  void editingALine() {
    Json pos = Json::array({posLine(7, "Hammer Drill", 1500.6, 2), posLine(11, "Ladder", 500, 1)});
    FormUnderTest form(std::nullopt, pos);
    Sheet sheet = openEdit(form, 0);
    QCOMPARE(sheet.find<QLabel>("itemSheetTitle")->text(), QStringLiteral("Edit Item"));
    QCOMPARE(sheet.submit()->text(), QStringLiteral("Update"));
    // An edit fills the field with the rounded rate, 1501 for a line at 1500.6.
    QCOMPARE(sheet.field("itemRate")->text(), QStringLiteral("1501"));
    QCOMPARE(sheet.field("itemDays")->text(), QStringLiteral("1"));
    QCOMPARE(sheet.field("itemQty")->text(), QStringLiteral("2"));
    QVERIFY(sheet.submit()->isEnabled());
    sheet.set("itemDays", QStringLiteral("4"));
    confirm(form, sheet);
    // The sheet reads its answer from the field, so confirming an edit stores 1501 even though the
    // rate was not touched. Hence 2 × 1,501 × 4 = 12,008.
    QCOMPARE(form.page->cart().find(7)->rate, 1501.0);
    QCOMPARE(rows(form).first(), QStringLiteral("Hammer Drill | 2 × Rs 1,501 × 4 days | Rs 12,008"));

    // Picking another item leaves one line, under the new item, added at the end.
    Sheet other = openEdit(form, 0);
    // The Mixer brings its own rate while quantity 2 and 4 days stay from the edited line: 2 ×
    // 2,500 × 4 = 20,000.
    other.tap(QStringLiteral("Mixer"));
    confirm(form, other);
    QCOMPARE(rows(form), (QStringList{QStringLiteral("Ladder | 1 × Rs 500 × 1 day | Rs 500"),
                                      QStringLiteral("Mixer | 2 × Rs 2,500 × 4 days | Rs 20,000")}));
    // Picking the item of the other line replaces that line in its place.
    Sheet merge = openEdit(form, 1);
    // The Mixer line disappears and the Ladder line takes the sheet's figures, 2 × 500 × 4 =
    // 4,000. Its former quantity of 1 is not added.
    merge.tap(QStringLiteral("Ladder"));
    confirm(form, merge);
    QCOMPARE(rows(form), QStringList{QStringLiteral("Ladder | 2 × Rs 500 × 4 days | Rs 4,000")});
  }

  // Leaves the sheet in two ways, by its close button and through the navigator. In both cases the
  // typed quantity or picked item must not reach the form.
  void closingTheSheetChangesNothing() {
    FormUnderTest form(std::nullopt, Json::array({posLine(7, "Hammer Drill", 800, 1)}));
    Sheet sheet = openEdit(form, 0);
    sheet.set("itemQty", QStringLiteral("5"));
    QTest::mouseClick(sheet.find<QAbstractButton>("itemSheetClose"), Qt::LeftButton);
    QTRY_COMPARE(form.app.top()->kind(), ui::Route::Kind::Page);
    Sheet again = openAdd(form);
    again.tap(QStringLiteral("Ladder"));
    QVERIFY(form.app.navigator().dismissTop());
    QTRY_COMPARE(form.app.top()->kind(), ui::Route::Kind::Page);
    QCOMPARE(rows(form), QStringList{QStringLiteral("Hammer Drill | 1 × Rs 800 × 1 day | Rs 800")});
  }

  void withoutItemsNothingCanBeAddedButAnEditKeepsItsItem() {
    // Set before the form is built, so neither sheet has an item to offer.
    server_->setItems(Json::array());
    FormUnderTest form(std::nullopt, Json::array({posLine(7, "Hammer Drill", 800, 1)}));
    Sheet add = openAdd(form);
    QCOMPARE(add.find<QLabel>("itemPickerEmpty")->text(), QStringLiteral("No items available"));
    QVERIFY(!add.submit()->isEnabled());
    QVERIFY(form.app.navigator().dismissTop());
    QTRY_COMPARE(form.app.top()->kind(), ui::Route::Kind::Page);
    // The edited line brings its item along, so the update works with an empty picker: 3 × 800 =
    // 2,400.
    Sheet edit = openEdit(form, 0);
    edit.set("itemQty", QStringLiteral("3"));
    confirm(form, edit);
    QCOMPARE(rows(form), QStringList{QStringLiteral("Hammer Drill | 3 × Rs 800 × 1 day | Rs 2,400")});
  }

  void paymentSummaryAndQuickInfo() {
    Json pos = Json::array({posLine(7, "Hammer Drill", 750, 2), posLine(11, "Ladder", 500, 3)});
    FormUnderTest form(std::nullopt, pos);
    QCOMPARE(form.text("subtotalValue"), QStringLiteral("Rs 3,000"));
    // Items are counted by line and units by quantity, 2 + 3 = 5.
    QCOMPARE(form.text("quickInfoText"), QStringLiteral("2 items • 5 units total"));
    form.type("discountField", QStringLiteral("500"));
    form.type("advanceField", QStringLiteral("1000"));
    // 750 × 2 + 500 × 3 = 3,000, less 500 discount and 1,000 advance.
    QCOMPARE(form.text("balanceValue"), QStringLiteral("Rs 1,500"));
    QVERIFY(sameColour(labelColour(form.find<QLabel>("balanceValue")), 0xFF10B981));
    form.type("advanceField", QStringLiteral("4000"));
    // Now 3,000 - 500 - 4,000 = -1,500, yet the label reads the same as before because money drops
    // the sign. The colour tells the two apart, and balance() keeps the minus.
    QCOMPARE(form.text("balanceValue"), QStringLiteral("Rs 1,500"));
    QVERIFY(sameColour(labelColour(form.find<QLabel>("balanceValue")), 0xFFE53935));
    QCOMPARE(form.page->balance(), -1500.0);
  }

  void screenshotOfTheFormWithLinesAndTheSheet() {
    // Customers and the lookup answer, keyed by the CNIC digits, are in place before the form is
    // built and the number typed.
    server_->setCustomers(parse(R"([{"id":12,"name":"Ali Raza"}])"));
    server_->lookups[QStringLiteral("3520212345671")] = parse(R"({"id":12,"name":"Ali Raza","phone":"0300-1112223"})");
    Json pos = Json::array({posLine(7, "Hammer Drill", 800, 2), posLine(11, "Ladder", 500, 1)});
    FormUnderTest form(std::nullopt, pos);
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), QStringLiteral("3520212345671"));
    // The lookup answers later than the typing; without this wait the picture could be taken
    // before its status appears.
    QTRY_VERIFY(form.page->lookupStatus().has_value());
    form.type("advanceField", QStringLiteral("1000"));
    form.type("referenceNameField", QStringLiteral("Bilal Ahmed"));
    test_support::saveScreenshot(&form.app.root(), QStringLiteral("rental_form_lines"));
    Sheet sheet = openEdit(form, 0);
    sheet.tap(QStringLiteral("Hammer Drill"));
    test_support::saveScreenshot(&form.app.root(), QStringLiteral("rental_form_item_sheet"));
    QVERIFY(form.app.navigator().dismissTop());
  }
};

// Returns what qExec gives, which is nonzero when a test failed, so the caller has to pass it on.
int runItemSheetTests(int argc, char** argv) {
  ItemSheetTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_item_sheet.moc"
