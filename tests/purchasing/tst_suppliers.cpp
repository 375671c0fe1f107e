// The suppliers page and form against the fake shop: cards and search, the exact body of a save
// with its nulls, editing, refusals and deletion.
#include <QPlainTextEdit>
#include <QScrollBar>

#include "purchasing/purchasing_fixture.h"
#include "screens/purchasing/suppliers_screen.h"
#include "support/test_env.h"
#include "ui/app_bar.h"
#include "ui/record_list.h"

using namespace purchasing_test;

class SuppliersTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  static SuppliersScreen* openList(test_support::AppFixture& app) {
    auto* screen = qobject_cast<SuppliersScreen*>(app.top()->content());
    if (screen->isLoading()) waitLoaded(screen);
    return screen;
  }

  // Clicks a card's button as a person does.
  static void pressAction(SuppliersScreen* screen, int row, int action) {
    ui::RecordListView* list = screen->listView();
    const QRect button = list->actionRect(row, action);
    QVERIFY(!button.isEmpty());
    QTest::mouseMove(list->viewport(), button.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
  }

  // A card's area on the list, from the page.
  static QRect cardOnPage(SuppliersScreen* screen, int row) {
    ui::RecordListView* list = screen->listView();
    const QRect r = list->visualRect(list->model()->index(row, 0));
    return QRect(list->viewport()->mapTo(screen, r.topLeft()), r.size());
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    settle();
    f.stop();
  }

  void cardsAndSearch() {
    const auto shop = f.newCase();
    seedSupplier(f, shop.tenantId, parse(R"({"name":"Lahore Tools Traders","phone":"042-35550111",
        "company":"Lahore Tools (Pvt) Ltd","address":"Hall Road, Lahore","email":"sales@lt.example.com"})"));
    seedSupplier(f, shop.tenantId, parse(R"({"name":"ravi equipment","phone":"0300-5550999","company":null,
        "address":"Badami Bagh"})"));
    seedSupplier(f, shop.tenantId, parse(R"({"phone":null})"));
    seedSupplier(f, shop.tenantId, parse(R"({"name":""})"));
    test_support::AppFixture app(new SuppliersScreen());
    SuppliersScreen* screen = openList(app);
    QCOMPARE(labelText(screen, "supplierCount"), QStringLiteral("4 suppliers"));
    // One painted card per supplier, said as it reads; no widget per record.
    ui::RecordListView* list = screen->listView();
    QCOMPARE(rowTexts(list), (QStringList{
        "Lahore Tools Traders, Lahore Tools (Pvt) Ltd, Phone 042-35550111, Address Hall Road, Lahore",
        "ravi equipment, Phone 0300-5550999, Address Badami Bagh", "No name", ""}));
    QCOMPARE(list->actionsOf(1).size(), 2);
    QCOMPARE(list->actionsOf(1)[0].name, QStringLiteral("Edit ravi equipment"));
    QCOMPARE(list->actionsOf(1)[1].name, QStringLiteral("Delete ravi equipment"));
    QCOMPARE(list->actionsOf(2)[0].name, QStringLiteral("Edit No name"));
    // Cards 300 pixels wide in rows that wrap, 16 apart; a card without phone and address goes
    // straight to its divider, so it is two rows shorter.
    test_support::settle();
    const QRect first = cardOnPage(screen, 0), second = cardOnPage(screen, 1), third = cardOnPage(screen, 2);
    QCOMPARE(first.width(), 316);
    QCOMPARE(second.left(), first.left() + 316);
    QCOMPARE(second.top(), first.top());
    QCOMPARE(first.height() - third.height(), 52);
    for (int row = 0; row < 4; ++row) {
      const QRect card = list->visualRect(list->model()->index(row, 0)).adjusted(0, 0, -16, -16);
      QVERIFY(card.contains(list->actionRect(row, SuppliersScreen::kEditAction)));
      QVERIFY(card.contains(list->actionRect(row, SuppliersScreen::kDeleteAction)));
    }
    test_support::saveScreenshot(&app.root(), QStringLiteral("suppliers"));

    auto* search = child<QLineEdit>(screen, "supplierSearch");
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("RAVI"));
    QCOMPARE(rowTexts(list), QStringList{QStringLiteral("ravi equipment, Phone 0300-5550999, Address Badami Bagh")});
    QCOMPARE(labelText(screen, "supplierCount"), QStringLiteral("1 suppliers"));
    search->setText(QStringLiteral("5550111"));
    QCOMPARE(rowTexts(list).size(), 1);
    QVERIFY(rowTexts(list)[0].startsWith(QStringLiteral("Lahore Tools Traders")));
    search->setText(QStringLiteral("(pvt)"));
    QCOMPARE(rowTexts(list).size(), 1);
    QVERIFY(rowTexts(list)[0].startsWith(QStringLiteral("Lahore Tools Traders")));
    search->setText(QStringLiteral("badami"));
    QCOMPARE(rowTexts(list), QStringList{});
    QVERIFY(child(screen, "suppliersEmpty")->isVisible());
    QCOMPARE(labelText(screen, "supplierCount"), QStringLiteral("0 suppliers"));
    // The search stays through a reload of the list.
    search->setText(QStringLiteral("ravi"));
    auto reloading = screen->load();
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(rowTexts(list).size(), 1);
    QCOMPARE(labelText(screen, "supplierCount"), QStringLiteral("1 suppliers"));
  }

  // Twenty thousand suppliers are painted cards, not widgets. Long names, companies and addresses
  // are cut within their card and its buttons stay on it at both screen sizes; the search keeps
  // up; scrolled to its end, the last card stands clear of the bottom.
  void manySuppliersWithLongNames() {
    f.newCase();
    const std::string longName =
        "Muhammad Abdullah Rehman Construction Machinery, Scaffolding and Generator Hire Traders of Lahore";
    Json all = Json::array();
    for (int i = 0; i < 20000; ++i) {
      Json s = Json::object();
      s["id"] = i + 1;
      s["name"] = i % 2 ? longName : "Supplier " + std::to_string(i + 1);
      s["phone"] = i % 3 ? Json("0300-" + std::to_string(5550000 + i)) : Json(nullptr);
      s["company"] = i % 4 ? Json(longName + " (Private) Limited") : Json(nullptr);
      s["address"] = i % 5 ? Json("Shop 12, Hall Road, near the Regal Chowk, Lahore, Punjab, Pakistan 54000") : Json("");
      s["email"] = "sales@example.com";
      all.push_back(s);
    }
    f.server.enqueue(test_support::Reply::json(200, all));
    test_support::AppFixture app(new SuppliersScreen());
    SuppliersScreen* screen = openList(app);
    ui::RecordListView* list = screen->listView();
    QCOMPARE(list->model()->rowCount(), 20000);
    QCOMPARE(labelText(screen, "supplierCount"), QStringLiteral("20000 suppliers"));
    QVERIFY2(screen->findChildren<QWidget*>().size() < 100, "a widget per supplier");
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
      app.root().resize(size);
      test_support::settle();
      list->scrollToTop();
      test_support::settle();
      for (int row = 0; row < 8; ++row) {
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QCOMPARE(item.width(), 316);
        const QRect card = item.adjusted(0, 0, -16, -16);
        QVERIFY(card.contains(list->actionRect(row, SuppliersScreen::kEditAction)));
        QVERIFY(card.contains(list->actionRect(row, SuppliersScreen::kDeleteAction)));
      }
      test_support::saveScreenshot(&app.root(), QStringLiteral("suppliers_long_names_%1x%2").arg(size.width()).arg(size.height()));
    }
    // The end of the list, once laid out, with room below its last card.
    QTRY_VERIFY(list->visualRect(list->model()->index(19999, 0)).isValid());
    list->scrollToBottom();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    test_support::settle();
    const QRect last = list->visualRect(list->model()->index(19999, 0));
    QVERIFY(last.bottom() - 16 + list->bottomRoom() <= list->viewport()->height());
    test_support::saveScreenshot(&app.root(), QStringLiteral("suppliers_end"));

    auto* search = child<QLineEdit>(screen, "supplierSearch");
    search->setText(QStringLiteral("5551000"));
    QCOMPARE(rowTexts(list), QStringList{QStringLiteral("Supplier 1001, Phone 0300-5551000")});
    QCOMPARE(labelText(screen, "supplierCount"), QStringLiteral("1 suppliers"));
    search->clear();
    QCOMPARE(list->model()->rowCount(), 20000);
  }

  // A new supplier: name trimmed, blanks sent as null with every key present; the list reloads.
  void newSupplierBody() {
    f.newCase();
    test_support::AppFixture app(new SuppliersScreen());
    SnackLog snacks(app.messenger());
    SuppliersScreen* screen = openList(app);
    QVERIFY(child(screen, "suppliersEmpty")->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("suppliers_empty"));
    press(child<QAbstractButton>(screen, "newSupplierButton"));
    QTRY_VERIFY(qobject_cast<SupplierFormScreen*>(app.top()->content()));
    auto* form = app.top()->content();
    QCOMPARE(child<ui::AppBar>(form, "supplierFormBar")->title(), QStringLiteral("New Supplier"));
    QCOMPARE(child<QPushButton>(form, "saveSupplierButton")->text(), QStringLiteral("Save"));
    // A name of blanks is refused.
    child<QLineEdit>(form, "nameField")->setText(QStringLiteral("   "));
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "saveSupplierButton"));
    QTRY_COMPARE(snacks.all(), QStringList{QStringLiteral("Name is required")});
    // Nothing is sent, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("/suppliers").isEmpty(); }));
    child<QLineEdit>(form, "nameField")->setText(QStringLiteral("  Karachi \u0627\u0648\u0632\u0627\u0631  "));
    child<QLineEdit>(form, "phoneField")->setText(QStringLiteral("  "));
    child<QLineEdit>(form, "cnicField")->setText(QStringLiteral("3520212345671"));
    child<QPlainTextEdit>(form, "notesField")->setPlainText(QStringLiteral("\n"));
    press(child<QAbstractButton>(form, "saveSupplierButton"));
    QVERIFY(waitLoaded(screen));
    const auto posts = f.requestsTo("/suppliers");
    QCOMPARE(posts.at(0).method, QByteArray("POST"));
    QCOMPARE(posts.at(0).body,
             QByteArray("{\"name\":\"Karachi \xd8\xa7\xd9\x88\xd8\xb2\xd8\xa7\xd8\xb1\",\"phone\":null,\"email\":null,"
                        "\"cnic\":\"3520212345671\",\"address\":null,\"company\":null,\"notes\":null}"));
    QVERIFY(snacks.all().contains(QStringLiteral("Saved")));
    QCOMPARE(rowTexts(screen->listView()), QStringList{QStringLiteral("Karachi \u0627\u0648\u0632\u0627\u0631")});
  }

  // Editing starts from the record (nulls as empty fields) and sends null again.
  void editKeepsNulls() {
    const auto shop = f.newCase();
    const long long id = seedSupplier(f, shop.tenantId, parse(R"({"name":"Ravi","phone":"0300","email":null,
        "cnic":null,"address":null,"company":"Steel","notes":null})"));
    test_support::AppFixture app(new SuppliersScreen());
    SuppliersScreen* screen = openList(app);
    pressAction(screen, 0, SuppliersScreen::kEditAction);
    QTRY_VERIFY(qobject_cast<SupplierFormScreen*>(app.top()->content()));
    auto* form = app.top()->content();
    QCOMPARE(child<ui::AppBar>(form, "supplierFormBar")->title(), QStringLiteral("Edit Supplier"));
    QCOMPARE(child<QLineEdit>(form, "companyField")->text(), QStringLiteral("Steel"));
    QCOMPARE(child<QLineEdit>(form, "emailField")->text(), QString());
    test_support::saveScreenshot(&app.root(), QStringLiteral("supplier_form"));
    // The back arrow closes the form without a reload.
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "appBarBack"));
    QTRY_VERIFY(app.top()->content() == screen);
    QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("/suppliers").isEmpty(); }));
    pressAction(screen, 0, SuppliersScreen::kEditAction);
    QTRY_VERIFY(qobject_cast<SupplierFormScreen*>(app.top()->content()));
    form = app.top()->content();
    QCOMPARE(child<QPushButton>(form, "saveSupplierButton")->text(), QStringLiteral("Update"));
    press(child<QAbstractButton>(form, "saveSupplierButton"));
    QVERIFY(waitLoaded(screen));
    const auto puts = f.requestsTo(QByteArray("/suppliers/") + QByteArray::number(id));
    QCOMPARE(puts.at(0).method, QByteArray("PUT"));
    QCOMPARE(puts.at(0).body, QByteArray(R"({"name":"Ravi","phone":"0300","email":null,"cnic":null,"address":null,)"
                                         R"("company":"Steel","notes":null})"));
  }

  void failuresAreShown() {
    const auto shop = f.newCase();
    seedSupplier(f, shop.tenantId, parse(R"({"name":"Ravi"})"));
    {
      f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
      test_support::AppFixture app(new SuppliersScreen());
      SuppliersScreen* screen = openList(app);
      QVERIFY(child(screen, "suppliersError")->isVisible());
      QCOMPARE(labelText(screen, "suppliersError"), QStringLiteral("Failed to load suppliers"));
      test_support::saveScreenshot(&app.root(), QStringLiteral("suppliers_error"));
    }
    test_support::AppFixture app(new SuppliersScreen());
    SnackLog snacks(app.messenger());
    SuppliersScreen* screen = openList(app);
    // Cancel sends nothing; a refused delete keeps the card.
    pressAction(screen, 0, SuppliersScreen::kDeleteAction);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_supplier"));
    QCOMPARE(labelText(app.top()->content(), "confirmDialogText"), QStringLiteral("Delete \"Ravi\"?"));
    press(child<QAbstractButton>(app.top()->content(), "confirmDialogCancel"));
    QTRY_VERIFY(app.top()->content() == screen);
    f.server.clearRequests();
    // The bin reached by the keyboard: Tab from the card onto "Edit", again onto the bin, Enter.
    ui::RecordListView* list = screen->listView();
    // (The keyboard came back onto the bin that opened the confirmation: it comes to the list anew.)
    list->clearFocus();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->focusedAction(), std::optional<int>(SuppliersScreen::kEditAction));
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->focusedAction(), std::optional<int>(SuppliersScreen::kDeleteAction));
    test_support::saveScreenshot(&app.root(), QStringLiteral("suppliers_keyboard_on_bin"));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_supplier"));
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    press(child<QAbstractButton>(app.top()->content(), "confirmDialogConfirm"));
    QTRY_VERIFY(!snacks.all().isEmpty());
    QCOMPARE(snacks.all(), QStringList{QStringLiteral("Error: Failed to delete supplier")});
    QCOMPARE(rowTexts(screen->listView()), QStringList{QStringLiteral("Ravi")});
    QCOMPARE(f.server.requests().size(), 1);
  }
};

int runSuppliersTests(int argc, char** argv) {
  SuppliersTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_suppliers.moc"
