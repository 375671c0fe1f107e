// The suppliers page and form against the fake shop: cards and search, the exact body of a save
// with its nulls, editing, refusals and deletion.
#include <QPlainTextEdit>

#include "purchasing/purchasing_fixture.h"
#include "screens/purchasing/suppliers_screen.h"
#include "ui/app_bar.h"

using namespace purchasing_test;

class SuppliersTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  static QStringList cardNames(const QWidget* screen) {
    QStringList out;
    for (auto* card : screen->findChildren<QWidget*>(QStringLiteral("supplierCard"))) {
      if (!card->isHidden() || card->isVisibleTo(card->parentWidget())) out << labelText(card, "supplierName");
    }
    return out;
  }

  static SuppliersScreen* openList(test_support::AppFixture& app) {
    auto* screen = qobject_cast<SuppliersScreen*>(app.top()->content());
    if (screen->isLoading()) waitLoaded(screen);
    return screen;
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
    QCOMPARE(cardNames(screen), (QStringList{"Lahore Tools Traders", "ravi equipment", "No name", ""}));
    const auto cards = screen->findChildren<QWidget*>(QStringLiteral("supplierCard"));
    QCOMPARE(labelText(cards[0], "supplierInitial"), QStringLiteral("L"));
    QCOMPARE(labelText(cards[0], "supplierCompany"), QStringLiteral("Lahore Tools (Pvt) Ltd"));
    QVERIFY(child(cards[0], "supplierPhone") && child(cards[0], "supplierAddress"));
    QVERIFY(!child(cards[1], "supplierCompany"));
    QCOMPARE(labelText(cards[2], "supplierInitial"), QStringLiteral("N"));
    QVERIFY(!child(cards[2], "supplierPhone") && !child(cards[2], "supplierAddress"));
    QCOMPARE(labelText(cards[3], "supplierInitial"), QStringLiteral("?"));
    QTest::qWait(300);  // laid out before the picture
    test_support::saveScreenshot(&app.root(), QStringLiteral("suppliers"));

    auto* search = child<QLineEdit>(screen, "supplierSearch");
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("RAVI"));
    QTRY_COMPARE(cardNames(screen), QStringList{QStringLiteral("ravi equipment")});
    QCOMPARE(labelText(screen, "supplierCount"), QStringLiteral("1 suppliers"));
    search->setText(QStringLiteral("5550111"));
    QTRY_COMPARE(cardNames(screen), QStringList{QStringLiteral("Lahore Tools Traders")});
    search->setText(QStringLiteral("(pvt)"));
    QTRY_COMPARE(cardNames(screen), QStringList{QStringLiteral("Lahore Tools Traders")});
    search->setText(QStringLiteral("badami"));
    QTRY_COMPARE(cardNames(screen), QStringList{});
    QVERIFY(child(screen, "suppliersEmpty")->isVisible());
    QCOMPARE(labelText(screen, "supplierCount"), QStringLiteral("0 suppliers"));
  }

  // A new supplier: name trimmed, blanks sent as null with every key present; the list reloads.
  void newSupplierBody() {
    f.newCase();
    test_support::AppFixture app(new SuppliersScreen());
    SnackLog snacks(app.messenger());
    SuppliersScreen* screen = openList(app);
    QVERIFY(child(screen, "suppliersEmpty")->isVisible());
    press(child<QAbstractButton>(screen, "newSupplierButton"));
    QTRY_VERIFY(qobject_cast<SupplierFormScreen*>(app.top()->content()));
    auto* form = app.top()->content();
    QCOMPARE(child<ui::AppBar>(form, "supplierFormBar")->title(), QStringLiteral("New Supplier"));
    QCOMPARE(child<QPushButton>(form, "saveSupplierButton")->text(), QStringLiteral("Save"));
    // A name of blanks is refused.
    child<QLineEdit>(form, "nameField")->setText(QStringLiteral("   "));
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "saveSupplierButton"));
    QTest::qWait(50);
    QCOMPARE(snacks.all(), QStringList{QStringLiteral("Name is required")});
    QCOMPARE(f.requestsTo("/suppliers").size(), 0);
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
    QCOMPARE(cardNames(screen), QStringList{QStringLiteral("Karachi \u0627\u0648\u0632\u0627\u0631")});
  }

  // Editing starts from the record (nulls as empty fields) and sends null again.
  void editKeepsNulls() {
    const auto shop = f.newCase();
    const long long id = seedSupplier(f, shop.tenantId, parse(R"({"name":"Ravi","phone":"0300","email":null,
        "cnic":null,"address":null,"company":"Steel","notes":null})"));
    test_support::AppFixture app(new SuppliersScreen());
    SuppliersScreen* screen = openList(app);
    press(child<QAbstractButton>(screen, "supplierEdit"));
    QTRY_VERIFY(qobject_cast<SupplierFormScreen*>(app.top()->content()));
    auto* form = app.top()->content();
    QCOMPARE(child<ui::AppBar>(form, "supplierFormBar")->title(), QStringLiteral("Edit Supplier"));
    QCOMPARE(child<QLineEdit>(form, "companyField")->text(), QStringLiteral("Steel"));
    QCOMPARE(child<QLineEdit>(form, "emailField")->text(), QString());
    QTest::qWait(300);  // laid out before the picture
    test_support::saveScreenshot(&app.root(), QStringLiteral("supplier_form"));
    // The back arrow closes the form without a reload.
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "appBarBack"));
    QTRY_VERIFY(app.top()->content() == screen);
    QTest::qWait(50);
    QCOMPARE(f.requestsTo("/suppliers").size(), 0);
    press(child<QAbstractButton>(screen, "supplierEdit"));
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
    }
    test_support::AppFixture app(new SuppliersScreen());
    SnackLog snacks(app.messenger());
    SuppliersScreen* screen = openList(app);
    // Cancel sends nothing; a refused delete keeps the card.
    press(child<QAbstractButton>(screen, "supplierDelete"));
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_supplier"));
    QCOMPARE(labelText(app.top()->content(), "confirmDialogText"), QStringLiteral("Delete \"Ravi\"?"));
    press(child<QAbstractButton>(app.top()->content(), "confirmDialogCancel"));
    QTRY_VERIFY(app.top()->content() == screen);
    f.server.clearRequests();
    press(child<QAbstractButton>(screen, "supplierDelete"));
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_supplier"));
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    press(child<QAbstractButton>(app.top()->content(), "confirmDialogConfirm"));
    QTRY_VERIFY(!snacks.all().isEmpty());
    QCOMPARE(snacks.all(), QStringList{QStringLiteral("Error: Failed to delete supplier")});
    QCOMPARE(cardNames(screen), QStringList{QStringLiteral("Ravi")});
    QCOMPARE(f.server.requests().size(), 1);
  }
};

int runSuppliersTests(int argc, char** argv) {
  SuppliersTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_suppliers.moc"
