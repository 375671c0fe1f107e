// The rental form against the stateful fake shop: a rental made from the form that Ctrl+N opens
// is found on the shop, and the shop's rental-form settings decide the form's fields.
#include <QComboBox>
#include <QListView>
#include <QTest>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "app/app_shortcuts.h"
#include "core/json_read.h"
#include "platform/clock.h"
#include "rental_form/form_fixture.h"
#include "screens/rentals/add_rental_screen_item_sheet.h"
#include "screens/rentals/add_rental_screen_widgets.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "support/fake_shop.h"
#include "support/test_env.h"

using namespace form_test;
using test_support::FakeShop;

namespace {

// Gives null both when no route is on top and when the top route holds another widget, so a test
// can poll it with QTRY_VERIFY while the page is still opening.
AddRentalScreen* formOnTop(const test_support::AppFixture& app) {
  return app.top() ? qobject_cast<AddRentalScreen*>(app.top()->content()) : nullptr;
}

// Selecting the old text first makes the typed keys replace it. An empty text has no keys to send,
// so Backspace deletes the selection instead.
void typeInto(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(field, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(field, text);
  }
}

// The newest rental of the shop.
Json newestRental(const FakeShop& shop, long long tenantId) {
  Json newest;
  // A record without a readable id counts as -1 and can never win. With no rentals at all the
  // result stays a default-made Json.
  long long best = -1;
  for (const Json& r : shop.records(tenantId, "rentals")) {
    const long long id = json_read::readId(r, "id").value_or(-1);
    if (id > best) {
      best = id;
      newest = r;
    }
  }
  return newest;
}

}  // namespace

// Both tests use the one shop and session set up in initTestCase. Qt Test runs the slots in the
// order they are declared, and the second test changes the shop's field settings, so the first
// must stay ahead of it to see the seeded ones.
class RentalFormEndToEndTest : public QObject {
  Q_OBJECT

  FakeShopServer server_;
  FakeShop shop_;
  FakeShop::Account demo_;

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(server_.listen());
    // The shop's clock is the form's (it charges an open rental up to its clock).
    shop_.setClock([] { return Clock::instance().now(); });
    shop_.install(server_);
    demo_ = shop_.seedDemo();
    // The address comes from the server that already listens, and it has to be set before a form
    // sends its first request.
    app_config::setApiBaseUrl(server_.baseUrl());
    Json user = Json::object();
    user["id"] = demo_.userId;
    user["name"] = demo_.name.toStdString();
    user["email"] = demo_.email.toStdString();
    user["tenant_id"] = demo_.tenantId;
    user["business_name"] = demo_.businessName.toStdString();
    // The session is stored directly with the seeded account's token, so the tests start signed in
    // without going through a login screen.
    api_test::run(AuthService::saveSession(demo_.token, user));
  }
  void cleanupTestCase() {
    // The cache and the session belong to the whole process, so they are emptied here for whatever
    // runs after this object.
    SettingsCache::instance().clear();
    api_test::run(AuthService::clearSession());
  }

  void aRentalMadeFromCtrlNIsFoundOnTheShop() {
    // Counting first keeps the later check independent of how many rentals the demo data holds.
    const int before = int(shop_.records(demo_.tenantId, "rentals").size());
    test_support::AppFixture app;
    AppShortcuts::attach(&app.root());
    QTest::keyClick(&app.root(), Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(formOnTop(app));
    AddRentalScreen* form = formOnTop(app);
    QCOMPARE(form->objectName(), QStringLiteral("AddRentalScreen"));
    // The customer and item lists arrive after the page opens, and the lookup and item sheet below
    // build on them.
    QTRY_VERIFY(form->isLoaded());
    QVERIFY(form->items().size() >= 9);

    // The CNIC of a registered customer: the lookup chooses her and fills the fields.
    auto* cnic = form->findChild<QLineEdit*>(QStringLiteral("cnicField"));
    cnic->setFocus();
    QTest::keyClicks(cnic, QStringLiteral("3520212345671"));
    QTRY_VERIFY(form->lookupStatus().has_value());
    QCOMPARE(*form->lookupStatus(), QStringLiteral("✓ Ahmed Raza — fields filled"));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("customerPhoneField"))->text(), QStringLiteral("0301-5550101"));
    QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("customerSelect"))->currentText(), QStringLiteral("Ahmed Raza"));

    // One line: the ladder, 2 units for 3 days at its own rate.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("addItemButton")), Qt::LeftButton);
    QTRY_COMPARE(app.top()->kind(), ui::Route::Kind::Sheet);
    QWidget* sheet = app.top()->content();
    typeInto(sheet->findChild<QLineEdit*>(QStringLiteral("itemSearch")), QStringLiteral("ladder"));
    auto* picker = sheet->findChild<QListView*>(QStringLiteral("itemPicker"));
    // The search must leave exactly one row, because the click below takes row 0 and trusts it to
    // be the ladder.
    QCOMPARE(picker->model()->rowCount(), 1);
    // An item view receives its mouse events on the viewport, and visualRect is given in the
    // viewport's coordinates.
    QTest::mouseClick(picker->viewport(), Qt::LeftButton, {}, picker->visualRect(picker->model()->index(0, 0)).center());
    QCOMPARE(sheet->findChild<QLineEdit*>(QStringLiteral("itemRate"))->text(), QStringLiteral("500"));
    typeInto(sheet->findChild<QLineEdit*>(QStringLiteral("itemDays")), QStringLiteral("3"));
    typeInto(sheet->findChild<QLineEdit*>(QStringLiteral("itemQty")), QStringLiteral("2"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("itemSubmit")), Qt::LeftButton);
    QTRY_COMPARE(form->cart().size(), 1);
    typeInto(form->findChild<QLineEdit*>(QStringLiteral("advanceField")), QStringLiteral("1000"));
    // 2 units × Rs 500 × 3 days make 3,000; less the advance of 1,000 that leaves 2,000. The
    // shop's own total and due are compared with the same figures below.
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("balanceValue"))->text(), QStringLiteral("Rs 2,000"));

    // The log is made before the press so that it is already listening when the message appears.
    SnackLog snacks(app.messenger());
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
    QVERIFY(snacks.waitFor(QStringLiteral("Rental created!")));
    // Depth 1 means that the form has closed itself and only the root page is left.
    QTRY_COMPARE(app.navigator().depth(), 1);

    QCOMPARE(int(shop_.records(demo_.tenantId, "rentals").size()), before + 1);
    const Json rental = newestRental(shop_, demo_.tenantId);
    QCOMPARE(json_read::textOf(rental, "billing_name"), QStringLiteral("Ahmed Raza"));
    QCOMPARE(json_read::textOf(rental, "cnic_number"), QStringLiteral("35202-1234567-1"));
    QCOMPARE(json_read::textOf(rental, "status"), QStringLiteral("open"));
    QCOMPARE(json_read::readAmount(rental, "advance_amount"), 1000.0);
    QCOMPARE(json_read::readAmount(rental, "total_amount"), 3000.0);
    QCOMPARE(json_read::readAmount(rental, "current_due"), 2000.0);
    const Json& lines = json_read::member(rental, "rental_items");
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(json_read::textOf(json_read::member(lines[0], "item"), "name"), QStringLiteral("Aluminium Ladder 12 ft"));
    QCOMPARE(json_read::readWhole(lines[0]["quantity"], 0), 2LL);
    QCOMPARE(json_read::readWhole(lines[0]["billing_days"], 0), 3LL);
    // The id is checked before the next line dereferences it.
    QVERIFY(json_read::readId(rental, "customer_id").has_value());
    const Json customer = shop_.record(demo_.tenantId, "customers", *json_read::readId(rental, "customer_id"));
    QCOMPARE(json_read::textOf(customer, "name"), QStringLiteral("Ahmed Raza"));
  }

  void theShopsFieldSettingsShapeTheForm() {
    Json fields = shop_.settingsList(demo_.tenantId, "rental-form-fields");
    // The settings are changed in a copy of the shop's list and written back whole, so the fields
    // not named here keep their seeded settings.
    for (Json& f : fields["fields"]) {
      const std::string key = f["key"].get<std::string>();
      if (key == "select_customer" || key == "location" || key == "customer_email") f["show"] = false;
      if (key == "billing_name") f["label"] = "Customer Name";
      // Without a label the form must fall back to its own default, which the caption "Reference
      // Name" shows further down.
      if (key == "reference_name") f.erase("label");
    }
    shop_.setSettingsList(demo_.tenantId, "rental-form-fields", fields);
    // The form takes its fields from this cache, so it is loaded again after the shop's change and
    // before the page is made.
    api_test::run(SettingsCache::instance().loadAll());

    test_support::AppFixture app;
    auto result = app.navigator().pushPage(screens::addRentalScreen({}));
    AddRentalScreen* form = formOnTop(app);
    QTRY_VERIFY(form->isLoaded());
    auto caption = [form](const char* name) {
      return form->findChild<rental_form::CaptionLineEdit*>(QString::fromLatin1(name))->caption();
    };
    // The star is added by the form to the configured label; the label set above is only "Customer
    // Name".
    QCOMPARE(caption("billingNameField"), QStringLiteral("Customer Name *"));
    QCOMPARE(caption("referenceNameField"), QStringLiteral("Reference Name"));
    QCOMPARE(caption("cnicField"), QStringLiteral("CNIC Number"));
    QVERIFY(!form->findChild<QComboBox*>(QStringLiteral("customerSelect"))->isVisible());
    QVERIFY(!form->findChild<QLineEdit*>(QStringLiteral("locationField"))->isVisible());
    QVERIFY(!form->findChild<QLineEdit*>(QStringLiteral("customerEmailField"))->isVisible());
    QVERIFY(form->findChild<QLineEdit*>(QStringLiteral("customerPhoneField"))->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("rental_form_configured"));

    // With the customer drop-down hidden there is no customer check: one line is enough.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("addItemButton")), Qt::LeftButton);
    QTRY_COMPARE(app.top()->kind(), ui::Route::Kind::Sheet);
    QWidget* sheet = app.top()->content();
    auto* picker = sheet->findChild<QListView*>(QStringLiteral("itemPicker"));
    // No search is typed, so this takes whichever item comes first, and the sheet is submitted
    // with the values it fills in itself.
    QTest::mouseClick(picker->viewport(), Qt::LeftButton, {}, picker->visualRect(picker->model()->index(0, 0)).center());
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("itemSubmit")), Qt::LeftButton);
    QTRY_COMPARE(form->cart().size(), 1);
    SnackLog snacks(app.messenger());
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
    QVERIFY(snacks.waitFor(QStringLiteral("Rental created!")));
    QCOMPARE(test_support::AppFixture::waitFor(result), QVariant(true));
    const Json rental = newestRental(shop_, demo_.tenantId);
    // No customer was chosen and no number typed, yet the save went through: the rental has a null
    // customer and an empty number.
    QVERIFY(json_read::member(rental, "customer_id").is_null());
    QCOMPARE(json_read::textOf(rental, "cnic_number"), QString());
    // Drops the changed field settings from the process-wide cache. A check that fails earlier
    // returns before this line, and then cleanupTestCase does it.
    SettingsCache::instance().clear();
  }
};

// Called from main, where the application object already exists, so no QTEST_MAIN is used here.
// The value returned by qExec is added to the total there.
int runRentalFormEndToEndTests(int argc, char** argv) {
  RentalFormEndToEndTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_end_to_end.moc"
