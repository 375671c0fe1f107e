// The customer form: how it starts, the CNIC lookup and "Load", the expiry tile and picker, and
// saving through the local store and the sync queue up to the shop.
#include <QAbstractButton>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/formats.h"
#include "customers/customers_fixture.h"
#include "platform/clock.h"
#include "screens/customers/customer_form_screen.h"
#include "services/local_database_service.h"
#include "store/store_test_util.h"
#include "support/test_env.h"
#include "ui/spinner.h"

using namespace customers_test;

namespace {

const char* const kKnownCnic = "42101-3456789-4";

// Builds the record most tests here look up. A null pointer stores cnic_expiry as JSON null, not
// as a missing key. Any other text goes in unchecked, so a case can pass one the form cannot read,
// such as "31/12/2030". The record carries no id: the shop's insert returns one, and a test that
// hands the record straight to a form sets its own.
Json knownCustomer(const char* expiry) {
  Json c = parse(R"({"name":"Ayesha Malik","phone":"0345-5550404","email":"ayesha@example.com",
                     "cnic":"42101-3456789-4","address":"B-23, Clifton, Karachi"})");
  c["cnic_expiry"] = expiry ? Json(expiry) : Json(nullptr);
  return c;
}

// Finds the form's widgets by object name, so a renamed widget gives a null pointer here and a
// crash at its first use, not a compile error. The pointers are borrowed from the form and end
// with it. The struct itself may be a temporary, since the widgets outlive it.
struct FormParts {
  explicit FormParts(QWidget* form)
      : name(form->findChild<QLineEdit*>(QStringLiteral("nameField"))),
        phone(form->findChild<QLineEdit*>(QStringLiteral("phoneField"))),
        email(form->findChild<QLineEdit*>(QStringLiteral("emailField"))),
        cnic(form->findChild<QLineEdit*>(QStringLiteral("cnicField"))),
        address(form->findChild<QPlainTextEdit*>(QStringLiteral("addressField"))),
        save(form->findChild<QPushButton*>(QStringLiteral("saveButton"))),
        cancel(form->findChild<QPushButton*>(QStringLiteral("cancelButton"))) {}
  QLineEdit* name;
  QLineEdit* phone;
  QLineEdit* email;
  QLineEdit* cnic;
  QPlainTextEdit* address;
  QPushButton* save;
  QPushButton* cancel;
};

// The cast is unchecked: it holds only while the installed clock really is a ManualClock. The
// clock is shared by the whole process, so a test that sets it has to put the earlier time back.
ManualClock& manualClock() { return static_cast<ManualClock&>(Clock::instance()); }

}  // namespace

// All cases share one fixture. Each case that looks at requests or records calls f.newCase()
// first, and the exact counts below, such as one lookup after typing one number, hold only if the
// request log starts empty there.
class CustomerFormTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // Counts the lookup requests the test server has recorded, whether or not the form has handled
  // their replies yet. The cast is there because QCOMPARE wants both sides of one type and the
  // tests compare with int literals.
  int lookups() const { return int(f.requestsTo("/customers/lookup").size()); }

  // Types the CNIC's digits one by one, as a person does.
  static void typeCnic(QLineEdit* field, const QString& digits) {
    // The keys go in at the cursor and replace a selection, so a caller that wants to overwrite a
    // filled field calls selectAll() first. Key events are used instead of setText() because
    // QLineEdit reports only user edits as textEdited.
    field->setFocus();
    QTest::keyClicks(field, digits);
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    // Settling comes before stop(), so that work begun by the last case is not left running
    // against a fixture that has already been stopped.
    settle();
    f.stop();
  }
  // Qt Test runs this after each test function and after each data row, also when the row failed,
  // so one case's leftovers do not run into the next.
  void cleanup() { settle(); }

  // ---- Start ----------------------------------------------------------------------------------

  void aNewFormStartsEmpty() {
    f.newCase();
    test_support::AppFixture app;
    // The returned result completes when the page closes and carries what the page closed with.
    // The page on top is then the form, at depth 2 above the fixture's first page; the depth
    // checks further down count from there.
    auto result = app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    QCOMPARE(labelText(form, "customerFormTitle"), QStringLiteral("New Customer"));
    QCOMPARE(p.save->text(), QStringLiteral("Save Customer"));
    QVERIFY(p.name->text().isEmpty() && p.cnic->text().isEmpty() && p.address->toPlainText().isEmpty());
    QCOMPARE(form->expiryText(), QStringLiteral("Select expiry date"));
    QVERIFY(!isShown(child(form, "expiryClear")));
    QCOMPARE(p.cnic->placeholderText(), QStringLiteral("42101-1234567-1"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("customer_form_new"));
    QTest::mouseClick(p.cancel, Qt::LeftButton);
    // Cancel closes the page with an invalid QVariant, while a save closes it with true. This is
    // how whoever opened the form can tell whether anything was stored.
    QVERIFY(!test_support::AppFixture::waitFor(result).isValid());
  }

  void anEditFormTakesTheRecordAsStored() {
    f.newCase();
    test_support::AppFixture app;
    Json record = knownCustomer("2031-02-28");
    // knownCustomer() has no id, and a stored record has one, so it is added by hand for a form
    // that is to edit a record.
    record["id"] = 9;
    record["cnic"] = "4210134567894";  // no dashes: shown as stored until edited
    app.navigator().pushPage(new CustomerFormScreen(record));
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    QCOMPARE(labelText(form, "customerFormTitle"), QStringLiteral("Edit Customer"));
    QCOMPARE(p.save->text(), QStringLiteral("Update Customer"));
    QCOMPARE(p.name->text(), QStringLiteral("Ayesha Malik"));
    QCOMPARE(p.email->text(), QStringLiteral("ayesha@example.com"));
    QCOMPARE(p.cnic->text(), QStringLiteral("4210134567894"));
    QCOMPARE(p.address->toPlainText(), QStringLiteral("B-23, Clifton, Karachi"));
    QCOMPARE(form->cnicExpiry(), QDate(2031, 2, 28));
    QVERIFY(isShown(child(form, "expiryClear")));
    // Filling the form asks nothing, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return lookups() > 0; }));
    // An edit passes through the rule and reformats the whole number.
    p.cnic->setFocus();
    // Puts the cursor behind the last digit without selecting anything, so that Backspace removes
    // one digit only. 4210134567894 becomes the twelve digits 421013456789, shown as five, a dash
    // and seven; the second dash is absent because no thirteenth digit follows it.
    p.cnic->end(false);
    QTest::keyClick(p.cnic, Qt::Key_Backspace);
    QCOMPARE(p.cnic->text(), QStringLiteral("42101-3456789"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("customer_form_edit"));
    // The clear button removes the expiry.
    QTest::mouseClick(child<QAbstractButton>(form, "expiryClear"), Qt::LeftButton);
    QVERIFY(!form->cnicExpiry());
    QCOMPARE(form->expiryText(), QStringLiteral("Select expiry date"));
  }

  // Only the constructor and the static reader are used, so the form is built on the stack with no
  // navigator and no server case. A day-first date with slashes is treated as no expiry, not
  // guessed at.
  void anUnreadableExpiryLeavesNone() {
    Json record = knownCustomer("31/12/2030");
    record["id"] = 9;
    CustomerFormScreen form(record);
    QVERIFY(!form.cnicExpiry());
    // The date is taken as written, without moving it to local time. Converted on a machine west
    // of Greenwich, midnight UTC on 31 May would turn into 30 May.
    QCOMPARE(CustomerFormScreen::readExpiry(QStringLiteral("2030-05-31T00:00:00Z")), QDate(2030, 5, 31));
    QCOMPARE(CustomerFormScreen::readExpiry(QString()), std::nullopt);
  }

  // ---- Expiry tile and picker -------------------------------------------------------------------

  void expiryStatus_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("expiry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    // The expected texts fit whole 24-hour days counted from now to midnight at the start of the
    // expiry date, with the fraction cut off. Below 30 such days the tile shows a suffix, from 30
    // on it shows the date alone. The time of day therefore matters as much as the date.
    const QDateTime now(QDate(2026, 3, 10), QTime(14, 30));
    using S = CustomerFormScreen::ExpiryState;
    // At 14:30 the start of this day is 14.5 hours in the past, which cuts to 0 days, not to -1.
    // The last day itself therefore still counts as Soon and not as Expired.
    QTest::newRow("today: 0 days left") << now << QDate(2026, 3, 10) << "10 Mar 2026  \u2022  0d left" << int(S::Soon);
    // Midnight on 9 March is 38.5 hours back, a full day and more, so the count is -1 and the card
    // is expired.
    QTest::newRow("yesterday: expired") << now << QDate(2026, 3, 9) << "9 Mar 2026  \u2022  EXPIRED" << int(S::Expired);
    QTest::newRow("31 days ahead: no suffix") << now << QDate(2026, 4, 10) << "10 Apr 2026" << int(S::Valid);
    // One second past midnight leaves 29 days and almost 24 hours, which cuts to 29 and brings the
    // suffix. The next row, exactly at midnight, has the full 30 days and stays Valid, so the two
    // rows together pin the limit.
    QTest::newRow("30 days ahead after midnight: 29 left")
        << QDateTime(QDate(2026, 3, 10), QTime(0, 0, 1)) << QDate(2026, 4, 9) << "9 Apr 2026  \u2022  29d left"
        << int(S::Soon);
    QTest::newRow("30 days ahead at midnight: no suffix")
        << QDateTime(QDate(2026, 3, 10), QTime(0, 0)) << QDate(2026, 4, 9) << "9 Apr 2026" << int(S::Valid);
  }
  void expiryStatus() {
    QFETCH(QDateTime, now);
    QFETCH(QDate, expiry);
    QFETCH(QString, text);
    QFETCH(int, state);
    // The state has no value until the call below fills it through the pointer, so the text
    // comparison has to come before the state comparison.
    CustomerFormScreen::ExpiryState s;
    QCOMPARE(CustomerFormScreen::expiryStatusText(expiry, now, &s), text);
    QCOMPARE(int(s), state);
  }

  void thePickerStartsFiveYearsAheadWithinItsRange() {
    f.newCase();
    const QDateTime before = manualClock().now();
    // The time is fixed before the form and the picker are opened, so the dates they derive from
    // the clock are known. The earlier time is kept in order to be put back at the end, because
    // later cases use the same clock.
    manualClock().set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    test_support::AppFixture app;
    app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    QTest::mouseClick(child<QAbstractButton>(form, "expiryTile"), Qt::LeftButton, {}, QPoint(60, 20));
    // Depth 3 is the first page, the form and the picker. Only from here on is the top route's
    // content the picker and no longer the form.
    QTRY_VERIFY(app.navigator().depth() == 3);
    auto* calendar = app.top()->content()->findChild<QCalendarWidget*>(QStringLiteral("pickerCalendar"));
    QVERIFY(calendar);
    // The five years are 5 x 365 = 1825 days, not calendar years. With 29 February 2028 in
    // between, the start is 9 March 2031, one day short of the same date five years on.
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 10).addDays(1825));
    QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2056, 12, 31));
    calendar->setSelectedDate(QDate(2026, 3, 25));
    QTest::mouseClick(app.top()->content()->findChild<QAbstractButton*>(QStringLiteral("pickerOk")), Qt::LeftButton);
    QTRY_COMPARE(form->cnicExpiry(), QDate(2026, 3, 25));
    // From 09:00 on 10 March to midnight on 25 March is 14 days and 15 hours, so the tile says 14
    // and not 15, by the same count as in expiryStatus.
    QCOMPARE(form->expiryText(), QStringLiteral("25 Mar 2026  \u2022  14d left"));
    manualClock().set(before);
  }

  // ---- CNIC lookup ------------------------------------------------------------------------------

  void typingAKnownCnicOffersToLoadIt() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "customers", knownCustomer("2031-02-28"));
    test_support::AppFixture app;
    app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    p.email->setText(QStringLiteral("typed@example.com"));
    p.name->setText(QStringLiteral("Typed Name"));
    typeCnic(p.cnic, QStringLiteral("421013456789"));
    // Twelve digits never reach the server.
    QVERIFY(test_support::staysFalse([&] { return lookups() > 0; }));
    QTest::keyClicks(p.cnic, QStringLiteral("4"));
    // Checked straight after the key and without waiting: the form has to show the lookup as
    // running before the reply is handled. A waiting check could arrive when the spinner has
    // already gone.
    QVERIFY(form->isLookingUp());
    QVERIFY(isShown(child(form, "cnicSpinner")));
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("existingCustomerDialog"));
    QVERIFY(!form->isLookingUp());
    // The query carries the thirteen bare digits, although the field shows them with dashes.
    QCOMPARE(f.requestsTo("/customers/lookup").last().query(), QByteArray("cnic=4210134567894"));
    QWidget* dialog = app.top()->content();
    QCOMPARE(labelText(dialog, "existingCustomerText"),
             QStringLiteral("A customer with this CNIC already exists: \"Ayesha Malik\".\n\nLoad their details?"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("customer_form_lookup"));
    // "No" leaves every field as it was.
    QTest::mouseClick(child<QAbstractButton>(dialog, "existingCustomerNo"), Qt::LeftButton);
    QTRY_COMPARE(app.navigator().depth(), 2);
    QCOMPARE(p.name->text(), QStringLiteral("Typed Name"));

    // Typing the last digit again asks again; "Load" fills name, phone, address and expiry.
    QTest::keyClick(p.cnic, Qt::Key_Backspace);
    QTest::keyClicks(p.cnic, QStringLiteral("4"));
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("existingCustomerDialog"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "existingCustomerLoad"), Qt::LeftButton);
    QTRY_COMPARE(p.name->text(), QStringLiteral("Ayesha Malik"));
    QCOMPARE(p.phone->text(), QStringLiteral("0345-5550404"));
    QCOMPARE(p.address->toPlainText(), QStringLiteral("B-23, Clifton, Karachi"));
    QCOMPARE(form->cnicExpiry(), QDate(2031, 2, 28));
    QCOMPARE(p.email->text(), QStringLiteral("typed@example.com"));
    QCOMPARE(p.cnic->text(), QStringLiteral("42101-3456789-4"));
    // The loaded customer is the one the form now edits.
    QVERIFY(form->isEditing());
    QCOMPARE(p.save->text(), QStringLiteral("Update Customer"));
    QCOMPARE(labelText(form, "customerFormTitle"), QStringLiteral("Edit Customer"));
    QCOMPARE(lookups(), 2);
    // Its own CNIC typed again asks nothing.
    QTest::keyClick(p.cnic, Qt::Key_Backspace);
    QTest::keyClicks(p.cnic, QStringLiteral("4"));
    // The third request does go out, and waiting for it makes sure the check below covers the time
    // after the lookup. What stays away is the dialog, because the customer found is the one being
    // edited.
    QTRY_COMPARE(lookups(), 3);
    QVERIFY(test_support::staysFalse([&] { return app.navigator().depth() != 2; }));
  }

  // "Load" in a new customer's form and in another customer's form: Save updates the loaded
  // customer, and nobody else is created or changed.
  void loadThenSaveUpdatesTheLoadedCustomer_data() {
    QTest::addColumn<bool>("fromAnEditForm");
    QTest::newRow("new customer's form") << false;
    QTest::newRow("another customer's form") << true;
  }
  void loadThenSaveUpdatesTheLoadedCustomer() {
    QFETCH(bool, fromAnEditForm);
    const auto account = f.newCase();
    const long long known = f.shop.insert(account.tenantId, "customers", knownCustomer("2031-02-28"));
    const long long other = f.shop.insert(account.tenantId, "customers",
                                          parse(R"({"name":"Bilal Shah","phone":"0300-1110000","email":"bilal@example.com",
                                                    "cnic":"35202-1111111-1","address":"Lahore"})"));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto result = app.navigator().pushPage(
        fromAnEditForm ? new CustomerFormScreen(f.shop.record(account.tenantId, "customers", other))
                       : new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    // In the other customer's form this marks 35202-1111111-1 so that the typed digits replace it.
    // In the new form the field is empty and there is nothing to mark.
    p.cnic->selectAll();
    typeCnic(p.cnic, QStringLiteral("4210134567894"));
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("existingCustomerDialog"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "existingCustomerLoad"), Qt::LeftButton);
    QTRY_COMPARE(p.name->text(), QStringLiteral("Ayesha Malik"));
    QVERIFY(form->isEditing());
    QCOMPARE(p.save->text(), QStringLiteral("Update Customer"));
    // Nothing of the customer shown before stays in the loaded one; an e-mail nobody typed is
    // the stored one.
    QCOMPARE(p.email->text(), QStringLiteral("ayesha@example.com"));
    QCOMPARE(p.address->toPlainText(), QStringLiteral("B-23, Clifton, Karachi"));
    p.phone->setText(QStringLiteral("0345-9999999"));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QCOMPARE(test_support::AppFixture::waitFor(result), QVariant(true));
    QVERIFY(snacks.all().contains(QStringLiteral("Customer updated")));
    settle();
    // Save reports true once the customer is kept locally, so the server's records say nothing
    // about it until a sync pass has run. run() waits for that pass to end before the records are
    // read.
    run(SyncManager::instance().syncNow());
    const Json onServer = f.shop.records(account.tenantId, "customers");
    QCOMPARE(onServer.size(), size_t(2));  // no second customer with the same CNIC
    const Json loaded = f.shop.record(account.tenantId, "customers", known);
    COMPARE_JSON(loaded["phone"], Json("0345-9999999"));
    COMPARE_JSON(loaded["name"], Json("Ayesha Malik"));
    COMPARE_JSON(loaded["cnic"], Json("42101-3456789-4"));
    COMPARE_JSON(loaded["email"], Json("ayesha@example.com"));
    // In the second data row the form was opened on this record. Had Save kept the id the form
    // started with, Ayesha's details would have overwritten Bilal's here.
    const Json untouched = f.shop.record(account.tenantId, "customers", other);
    COMPARE_JSON(untouched["name"], Json("Bilal Shah"));
    COMPARE_JSON(untouched["phone"], Json("0300-1110000"));
    COMPARE_JSON(untouched["cnic"], Json("35202-1111111-1"));
  }

  // Load treats two gaps differently: a null expiry in the found record leaves the date already
  // chosen, while a missing address empties the field, even though text had been typed there.
  void loadKeepsAnExpiryThatTheFoundRecordLacks() {
    const auto account = f.newCase();
    Json known = knownCustomer(nullptr);
    known.erase("address");
    f.shop.insert(account.tenantId, "customers", known);
    test_support::AppFixture app;
    app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    form->setCnicExpiry(QDate(2030, 1, 1));
    p.address->setPlainText(QStringLiteral("typed address"));
    typeCnic(p.cnic, QStringLiteral("4210134567894"));
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("existingCustomerDialog"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "existingCustomerLoad"), Qt::LeftButton);
    QTRY_COMPARE(p.name->text(), QStringLiteral("Ayesha Malik"));
    QCOMPARE(form->cnicExpiry(), QDate(2030, 1, 1));
    QCOMPARE(p.address->toPlainText(), QString());  // the found record has none
  }

  void editingAndTheLookup_data() {
    QTest::addColumn<bool>("ownCnic");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("the customer's own CNIC") << true << false;
    QTest::newRow("another customer's CNIC") << false << true;
  }
  void editingAndTheLookup() {
    QFETCH(bool, ownCnic);
    QFETCH(bool, dialog);
    const auto account = f.newCase();
    const long long known = f.shop.insert(account.tenantId, "customers", knownCustomer(nullptr));
    const long long other = f.shop.insert(account.tenantId, "customers", parse(R"({"name":"Other","cnic":"35202-1111111-1"})"));
    // The number typed below is the same in both rows; what changes is whose form is open. Opened
    // on the known customer, the lookup finds the very record being edited; opened on the other,
    // it finds somebody else.
    Json edited = f.shop.record(account.tenantId, "customers", ownCnic ? known : other);
    test_support::AppFixture app;
    app.navigator().pushPage(new CustomerFormScreen(edited));
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    p.cnic->selectAll();
    typeCnic(p.cnic, QStringLiteral("4210134567894"));
    // The request is awaited first and the flag second. The flag is also false before a lookup has
    // begun, so by itself it would not show that the reply has been dealt with.
    QTRY_COMPARE(lookups(), 1);
    QTRY_VERIFY(!form->isLookingUp());
    const auto offered = [&] { return app.top()->content()->objectName() == QStringLiteral("existingCustomerDialog"); };
    if (dialog) {
      QTRY_VERIFY(offered());
    } else {
      QVERIFY(test_support::staysFalse(offered));
    }
  }

  void aFailedLookupShowsNothing() {
    f.newCase();
    // Only the lookup fails; any other request still gets the shop's normal answer, so nothing
    // else can account for what the form shows. The handler stays on the shared server until it is
    // reset at the end.
    f.server.setHandler([&](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.path() == "/api/customers/lookup") return test_support::Reply::json(500, QByteArray("{}"));
      return f.shop.handle(r);
    });
    test_support::AppFixture app;
    app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    typeCnic(FormParts(form).cnic, QStringLiteral("4210134567894"));
    QTRY_COMPARE(lookups(), 1);
    QTRY_VERIFY(!form->isLookingUp());
    QVERIFY(!isShown(child(form, "cnicSpinner")));
    QVERIFY(test_support::staysFalse([&] { return app.navigator().depth() != 2; }));
    f.server.setHandler({});
  }

  // ---- Saving -------------------------------------------------------------------------------------

  void aBlankNameIsRefused() {
    const auto account = f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    // Three blanks, not an empty text: the name is trimmed before it is judged. The refusal leaves
    // the page open and the queue empty, so nothing was stored that a later pass could send.
    p.name->setText(QStringLiteral("   "));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QTRY_VERIFY(snacks.all().contains(QStringLiteral("Name is required")));
    QCOMPARE(app.navigator().depth(), 2);
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());
  }

  // End to end: a new customer goes into the store and the queue, and a sync pass puts it on the
  // shop's server.
  void aNewCustomerReachesTheShop() {
    const auto account = f.newCase();
    connectivity().setOnline(false);  // the pass that the queueing starts waits for the test
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto result = app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    p.name->setText(QStringLiteral("  Hamza Ali "));
    p.phone->setText(QStringLiteral("0300-1234567 "));
    // The number is typed with blanks where the dashes belong. The field drops them and sets its
    // own, which gives the 35202-7654321-9 expected in the payload.
    typeCnic(p.cnic, QStringLiteral("35202 7654321 9"));
    form->setCnicExpiry(QDate(2032, 6, 30));
    p.address->setPlainText(QStringLiteral(" Model Town\nLahore "));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QCOMPARE(test_support::AppFixture::waitFor(result), QVariant(true));
    QVERIFY(snacks.all().contains(QStringLiteral("Customer created")));
    settle();

    const Json queue = run(f.store().getPendingQueue(account.tenantId));
    // One save makes exactly one queue entry. A second entry for the same customer would create it
    // twice on the server.
    QCOMPARE(queue.size(), size_t(1));
    COMPARE_JSON(queue[0]["entity_type"], Json("customers"));
    COMPARE_JSON(queue[0]["operation"], Json("create"));
    const Json payload = queue[0]["payload"];
    COMPARE_JSON(payload["name"], Json("Hamza Ali"));
    COMPARE_JSON(payload["phone"], Json("0300-1234567"));
    COMPARE_JSON(payload["email"], Json(""));
    COMPARE_JSON(payload["cnic"], Json("35202-7654321-9"));
    COMPARE_JSON(payload["cnic_expiry"], Json("2032-06-30"));
    // Blanks are cut only at the two ends of the text; the line break inside the address survives.
    COMPARE_JSON(payload["address"], Json("Model Town\nLahore"));

    // Back online (which starts a pass of its own), one more pass: the customer is on the server.
    connectivity().setOnline(true);
    settle();
    run(SyncManager::instance().syncNow());
    const Json onServer = f.shop.records(account.tenantId, "customers");
    QCOMPARE(onServer.size(), size_t(1));
    COMPARE_JSON(onServer[0]["name"], Json("Hamza Ali"));
    COMPARE_JSON(onServer[0]["cnic"], Json("35202-7654321-9"));
    COMPARE_JSON(onServer[0]["cnic_expiry"], Json("2032-06-30"));
    // The entry has left the queue once the server took it, so the next pass does not send the
    // customer again.
    QVERIFY(run(f.store().getPendingQueue(account.tenantId)).empty());
  }

  void anEmptyNewCustomerHandsOnEmptyTexts() {
    const auto account = f.newCase();
    connectivity().setOnline(false);
    test_support::AppFixture app;
    auto result = app.navigator().pushPage(new CustomerFormScreen());
    FormParts p(app.top()->content());
    p.name->setText(QStringLiteral("Walk-in"));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QCOMPARE(test_support::AppFixture::waitFor(result), QVariant(true));
    settle();
    // The queue is a temporary here. The payload is copied out of it within the same statement,
    // before the temporary ends.
    const Json payload = run(f.store().getPendingQueue(account.tenantId))[0]["payload"];
    COMPARE_JSON(payload["phone"], Json(""));
    COMPARE_JSON(payload["email"], Json(""));
    COMPARE_JSON(payload["cnic"], Json(""));
    COMPARE_JSON(payload["address"], Json(""));
    // An unset date is handed on as null, while unfilled text fields are handed on as empty
    // strings.
    QVERIFY(payload["cnic_expiry"].is_null());
  }

  void anEditReachesTheShop() {
    const auto account = f.newCase();
    const long long id = f.shop.insert(account.tenantId, "customers", knownCustomer("2031-02-28"));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto result = app.navigator().pushPage(new CustomerFormScreen(f.shop.record(account.tenantId, "customers", id)));
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    p.phone->setText(QStringLiteral("0345-0000000"));
    // The record starts with 2031-02-28, so the null found on the server at the end shows that the
    // removal itself was sent and not merely left out of the update.
    QTest::mouseClick(child<QAbstractButton>(form, "expiryClear"), Qt::LeftButton);
    QTest::mouseClick(p.save, Qt::LeftButton);
    QCOMPARE(test_support::AppFixture::waitFor(result), QVariant(true));
    QVERIFY(snacks.all().contains(QStringLiteral("Customer updated")));
    settle();
    run(SyncManager::instance().syncNow());
    const Json onServer = f.shop.record(account.tenantId, "customers", id);
    COMPARE_JSON(onServer["phone"], Json("0345-0000000"));
    COMPARE_JSON(onServer["name"], Json("Ayesha Malik"));
    QVERIFY(onServer["cnic_expiry"].is_null());
  }

  // A store that cannot keep the customer: the failure shows, the page stays with what was typed.
  void aSaveThatCannotBeKeptSaysSo() {
    f.newCase();
    // The broken store goes in before the form exists, so the save meets it. The working store is
    // owned by this local pointer meanwhile and has to be handed back at the end, because the
    // other cases use the same instance.
    auto previous = LocalDatabaseService::replaceInstance(std::make_unique<LocalDatabaseService>(QStringLiteral("/nonexistent")));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    p.name->setText(QStringLiteral("Hamza"));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QTRY_VERIFY(!form->isSaving());
    const QStringList shown = snacks.all();
    QVERIFY(!shown.contains(QStringLiteral("Customer created")));
    // Exactly one message is expected, and without the "Exception: " prefix: its wording is left
    // open, but it has to be fit for a person to read and must not come twice.
    QCOMPARE(shown.size(), 1);
    QVERIFY(!shown[0].startsWith(QStringLiteral("Exception: ")));
    QCOMPARE(app.navigator().depth(), 2);
    QCOMPARE(p.name->text(), QStringLiteral("Hamza"));
    QVERIFY(p.save->isEnabled() && p.cancel->isEnabled());
    LocalDatabaseService::replaceInstance(std::move(previous));
  }

  // The test holds the store file with a connection of its own until it has looked, so the
  // save's write waits for it. Without that, on a machine where the window's thread is set aside
  // right after the click, the store's thread can finish the write first and the whole save ends
  // inside the click.
  void whileSavingBothButtonsWait() {
    f.newCase();
    test_support::AppFixture app;
    app.navigator().pushPage(new CustomerFormScreen());
    auto* form = qobject_cast<CustomerFormScreen*>(app.top()->content());
    FormParts p(form);
    p.name->setText(QStringLiteral("Hamza"));
    const QString file = LocalDatabaseService::instance().filePath();
    QVERIFY(!file.isEmpty());
    // The lock needs a second connection to the file: a lock taken on the store's own connection
    // would not hold up the store's writes. BEGIN EXCLUSIVE keeps other connections from writing
    // until the ROLLBACK below.
    store_test::FileView holder(file);
    QVERIFY(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    QTest::mouseClick(p.save, Qt::LeftButton);
    QVERIFY(form->isSaving());
    QVERIFY(!p.save->isEnabled() && !p.cancel->isEnabled());
    QCOMPARE(p.save->text(), QStringLiteral("Saving..."));
    // Lets the waiting write through. This comes after the checks on the buttons, since from here
    // on the save may finish and close the page, taking the form and its widgets with it.
    QVERIFY(holder.exec(QStringLiteral("ROLLBACK")));
    QTRY_COMPARE(app.navigator().depth(), 1);
  }
};

// Returns what qExec returns: 0 when all tests passed, otherwise a number above 0.
int runCustomerFormTests(int argc, char** argv) {
  CustomerFormTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_customer_form.moc"
