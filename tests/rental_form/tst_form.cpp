// The rental form page against a scripted shop server: its start, the filling from an edited
// rental and from point-of-sale lines, the CNIC field, the lookup with the pending new customer,
// the card scan, and the save with its checks, bodies, PIN and messages.
#include <QAction>
#include <QCalendarWidget>
#include <QToolButton>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/image_picker.h"
#include "platform/text_recognizer.h"
#include "rental_form/form_fixture.h"
#include "screens/rentals/add_rental_screen_widgets.h"
#include "support/test_env.h"
#include "ui/app_bar.h"
#include "ui/spinner.h"

using namespace form_test;

namespace {

// The same number in its two spellings: tests type the bare digits, while the field and the saved
// bodies show dashes after the fifth and the twelfth digit. Lookup requests carry the bare digits.
const QString kCnic = QStringLiteral("35202-1234567-1");
const QString kDigits = QStringLiteral("3520212345671");

Json drill() { return parse(R"({"id":7,"name":"Hammer Drill","daily_rate":800,"quantity":4})"); }

// A point-of-sale line of the drill at 1200 a day.
Json posDrill(int qty) {
  // The line's rate of 1200 differs from the drill's daily rate of 800 on purpose, so a total of
  // 1,200 for one unit and one day proves that the line's rate was used.
  Json line = Json::object();
  line["item"] = drill();
  line["qty"] = qty;
  line["rate"] = 1200;
  return Json::array({line});
}

// The casts here and in recognition() hold only because init() installs these manual versions
// before each test. Installing another kind there would make them undefined behaviour.
ManualImagePicker& picker() { return static_cast<ManualImagePicker&>(ImagePicker::instance()); }
ManualTextRecognition& recognition() {
  return static_cast<ManualTextRecognition&>(TextRecognition::instance());
}

// A stand-in photo file (the recognition is scripted; the scanner deletes the file).
QString photoFile() {
  // The content of the picture does not matter, but the file must exist, so a small white image is
  // written and its path handed to the picker.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::white);
  return photo_files::saveAsJpeg(image, PhotoRequest{});
}

}  // namespace

// Each test scripts the server first, then builds a FormUnderTest, drives its widgets and reads
// both the page and the requests the server received. Replies for the two lists must be set before
// the form is built, since it asks for them at its start; lookup and save replies may be set until
// they are needed.
class RentalFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<FormServer> server_;

private Q_SLOTS:
  // Qt Test calls this before each test function and again before each data row, so no row sees
  // the requests, scripted replies or clock of another.
  void init() {
    server_ = std::make_unique<FormServer>();
    // The order counts: the tests choose customers with the Down key, the first press reaching 12
    // and the second 13. Customer 13 has no phone.
    server_->setCustomers(parse(R"([{"id":12,"name":"Ali Raza","phone":"0300-1112223"},{"id":13,"name":"Sana Tariq"}])"));
    // The Camera Stand has its rate as text with a fraction and a quantity of 0; the edit test
    // relies on that rate.
    server_->setItems(parse(R"([{"id":7,"name":"Hammer Drill","daily_rate":800,"quantity":4},
                               {"id":9,"name":"Camera Stand","daily_rate":"450.6","quantity":0}])"));
    // Saved bodies contain this time of day, 09:05:03, and "today" is 2024-03-05 in the date
    // checks, so changing it means changing the expected texts below.
    setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 5, 3)));
    // New fakes for each test, so that an answer set but never used cannot leak into the next one.
    ImagePicker::install(std::make_unique<ManualImagePicker>());
    TextRecognition::install(std::make_unique<ManualTextRecognition>());
  }
  // The test's form is a local variable and is gone by now, so the server is destroyed after the
  // page that talked to it.
  void cleanup() { server_.reset(); }

  // ---- Start ------------------------------------------------------------------------------

  void aNewRentalStartsEmptyWithTodayAsItsStart() {
    FormUnderTest form;
    QCOMPARE(form.page->findChild<ui::AppBar*>()->title(), QStringLiteral("New Rental"));
    QCOMPARE(form.text("summaryHeading"), QStringLiteral("New Rental Summary"));
    QCOMPARE(form.text("startDateField"), QStringLiteral("2024-03-05"));
    QCOMPARE(form.text("advanceField"), QStringLiteral("0"));
    QCOMPARE(form.text("discountField"), QStringLiteral("0"));
    QCOMPARE(form.text("itemsTitle"), QStringLiteral("Items (0)"));
    QVERIFY(form.find<QLabel>("itemsEmpty")->isVisible());
    QCOMPARE(form.text("itemsEmpty"), QStringLiteral("No items yet - tap Add Item below"));
    QVERIFY(!form.find<QLabel>("cnicStatus")->isVisible());
    // Index -1 with two entries: the registered customers are listed, but none is chosen for the
    // user.
    QCOMPARE(form.find<QComboBox>("customerSelect")->currentIndex(), -1);
    QCOMPARE(form.find<QComboBox>("customerSelect")->count(), 2);
    QCOMPARE(form.text("balanceValue"), QStringLiteral("Rs 0"));
    QCOMPARE(form.text("quickInfoText"), QStringLiteral("0 items • 0 units total"));
    QCOMPARE(form.submitButton()->text(), QStringLiteral("Create Rental"));
    QVERIFY(form.submitButton()->isEnabled());
    auto* firstDayFree = form.find<rental_form::ToggleSwitch>("firstDayFreeSwitch");
    QVERIFY(!firstDayFree->isChecked());
    // The default labels, none required.
    QCOMPARE(form.find<rental_form::CaptionLineEdit>("billingNameField")->caption(), QStringLiteral("Billing Name"));
    QCOMPARE(form.find<rental_form::CaptionLineEdit>("cnicField")->caption(), QStringLiteral("CNIC Number"));
    QCOMPARE(form.find<rental_form::CaptionLineEdit>("expectedReturnField")->caption(), QStringLiteral("Expected Return"));
    test_support::saveScreenshot(&form.app.root(), QStringLiteral("rental_form_new"));

    // First Day Free moves the start to tomorrow and back.
    QTest::mouseClick(firstDayFree, Qt::LeftButton);
    QVERIFY(form.page->isFirstDayFree());
    QCOMPARE(form.text("startDateField"), QStringLiteral("2024-03-06"));
    QTest::mouseClick(firstDayFree, Qt::LeftButton);
    QCOMPARE(form.text("startDateField"), QStringLiteral("2024-03-05"));

    // The back arrow closes the page with no result.
    QTest::mouseClick(form.page->findChild<QToolButton*>(QStringLiteral("appBarBack")), Qt::LeftButton);
    // An invalid QVariant is how the caller tells leaving the page from a save, which gives true.
    QVERIFY(!test_support::AppFixture::waitFor(form.result).isValid());
  }

  // Both ways into the picker are used: a click on the field itself and the field's pick action.
  // The OK path must write the date, the cancel path must leave it.
  void aDateFieldOpensThePickerInItsRange() {
    FormUnderTest form;
    QTest::mouseClick(form.field("expectedReturnField"), Qt::LeftButton);
    QTRY_COMPARE(form.app.top()->kind(), ui::Route::Kind::Dialog);
    auto* calendar = form.app.top()->content()->findChild<QCalendarWidget*>(QStringLiteral("pickerCalendar"));
    QVERIFY(calendar);
    QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
    // The field is empty, so the calendar starts on the scripted clock's day.
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 5));
    calendar->setSelectedDate(QDate(2024, 3, 12));
    QTest::mouseClick(form.app.top()->content()->findChild<QPushButton*>(QStringLiteral("pickerOk")), Qt::LeftButton);
    QTRY_COMPARE(form.text("expectedReturnField"), QStringLiteral("2024-03-12"));
    // A cancelled picker changes nothing.
    form.page->findChild<QAction*>(QStringLiteral("expectedReturnFieldPick"))->trigger();
    QTRY_COMPARE(form.app.top()->kind(), ui::Route::Kind::Dialog);
    QTest::mouseClick(form.app.top()->content()->findChild<QPushButton*>(QStringLiteral("pickerCancel")),
                      Qt::LeftButton);
    QTRY_COMPARE(form.app.top()->kind(), ui::Route::Kind::Page);
    QCOMPARE(form.text("expectedReturnField"), QStringLiteral("2024-03-12"));
  }

  // ---- Filling ----------------------------------------------------------------------------

  void anEditIsFilledOnlyAfterBothListsAndCanBeSavedOnlyThen() {
    // The delay leaves time to look at the page before its lists have come. Until then the fields
    // must be blank and the button disabled, so that a half-filled edit cannot be saved.
    server_->listDelayMs = 300;
    // The values come in mixed types on purpose: the advance is text, the discount null (shown as
    // 0), the free-day flag the number 1. The first line is complete. The second has no item and
    // zeros for rate and billing days, so its rate falls back to the list's 450.6 and its days to
    // "days", 4. The third names item 5, which is not in the list.
    const Json rental = parse(R"({"id":7,"customer_id":12,"cnic_number":"35202-1234567-1",
        "cnic_expiry":"2030-01-31","billing_name":"Ali Raza","customer_phone":"0300-1112223",
        "customer_email":null,"reference_name":"Bilal","reference_phone":"0301-4445556",
        "advance_amount":"1500.6","discount_amount":null,"is_first_day_free":1,
        "start_datetime":"2024-03-04T21:30:00.000000Z","expected_return_date":null,
        "rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill","daily_rate":800},
                         "rate_amount":"750","quantity":2,"billing_days":3},
                        {"item_id":9,"rate_amount":0,"daily_rate":0,"billing_days":0,"days":4},
                        {"item_id":5,"rate_amount":100}]})");
    // The last argument is false because the checks that follow need the page while its lists are
    // still on their way.
    FormUnderTest form(rental, Json::array(), false);
    QCOMPARE(form.page->findChild<ui::AppBar*>()->title(), QStringLiteral("Edit Rental"));
    QCOMPARE(form.text("summaryHeading"), QStringLiteral("Edit Summary"));
    QCOMPARE(form.submitButton()->text(), QStringLiteral("Update Rental"));
    QVERIFY(!form.submitButton()->isEnabled());
    QCOMPARE(form.text("billingNameField"), QString());
    QTRY_VERIFY(form.page->isLoaded());
    QVERIFY(form.submitButton()->isEnabled());

    QCOMPARE(form.text("cnicField"), kCnic);
    QCOMPARE(form.text("cnicExpiryField"), QStringLiteral("2030-01-31"));
    QCOMPARE(form.text("billingNameField"), QStringLiteral("Ali Raza"));
    QCOMPARE(form.text("customerPhoneField"), QStringLiteral("0300-1112223"));
    QCOMPARE(form.text("customerEmailField"), QString());
    QCOMPARE(form.text("referenceNameField"), QStringLiteral("Bilal"));
    QCOMPARE(form.text("referencePhoneField"), QStringLiteral("0301-4445556"));
    QCOMPARE(form.text("advanceField"), QStringLiteral("1500.6"));
    QCOMPARE(form.text("discountField"), QStringLiteral("0"));
    QVERIFY(form.find<rental_form::ToggleSwitch>("firstDayFreeSwitch")->isChecked());
    // The start's local day, not the day written in UTC.
    const QString localDay =
        QDateTime(QDate(2024, 3, 4), QTime(21, 30), Qt::UTC).toLocalTime().date().toString(Qt::ISODate);
    // The expected day is worked out with the machine's own time zone, so the test holds in any
    // zone. At UTC+5, for example, 21:30 on 4 March is 02:30 on 5 March, and the field must show
    // the 5th.
    QCOMPARE(form.text("startDateField"), localDay);
    QCOMPARE(form.text("expectedReturnField"), QString());
    QCOMPARE(form.find<QComboBox>("customerSelect")->currentText(), QStringLiteral("Ali Raza"));
    // The line without an item takes it from the list; the one whose item is unknown is left out.
    QCOMPARE(form.text("itemsTitle"), QStringLiteral("Items (2)"));
    const auto rows = form.page->findChildren<QFrame*>(QStringLiteral("itemRow"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0]->findChild<QLabel*>(QStringLiteral("itemRowDetail"))->text(),
             QStringLiteral("2 × Rs 750 × 3 days"));
    QCOMPARE(rows[1]->findChild<QLabel*>(QStringLiteral("itemRowName"))->text(), QStringLiteral("Camera Stand"));
    // The missing quantity became 1, and the rate of 450.6 is rounded for display only to 451.
    QCOMPARE(rows[1]->findChild<QLabel*>(QStringLiteral("itemRowDetail"))->text(),
             QStringLiteral("1 × Rs 451 × 4 days"));
    // Nothing was looked up while filling.
    QCOMPARE(server_->count("GET", "/api/customers/lookup"), 0);
  }

  // A second line for the same item replaces the first and keeps its place; quantities are not
  // added. Item 7 ends with 3 units at 550, not 5, which makes 1,650, and the Camera Stand without
  // a rate takes its daily rate of 450: together 2,100 for 4 units. The line whose id is not an
  // integer is skipped, and the lines after it are still taken.
  void pointOfSaleLinesFillTheCart() {
    Json pos = Json::array();
    pos.push_back(parse(R"({"item":{"id":7,"name":"Hammer Drill","daily_rate":500},"qty":2,"rate":500})"));
    pos.push_back(parse(R"({"item":{"id":9,"name":"Camera Stand","daily_rate":450},"qty":1})"));
    pos.push_back(parse(R"({"item":{"id":"x"},"qty":1})"));
    pos.push_back(parse(R"({"item":{"id":7,"name":"Hammer Drill","daily_rate":500},"qty":3,"rate":550})"));
    // The expected message is announced before the form is built, because the cart is filled at
    // the form's start. Qt Test also fails the test if the message never comes.
    QTest::ignoreMessage(QtDebugMsg, "POS prefill failed: Exception: the item's id is not an integer");
    FormUnderTest form(std::nullopt, pos);
    const auto& lines = form.page->cart().lines();
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].first, 7LL);
    QCOMPARE(lines[0].second.rate, 550.0);
    QCOMPARE(lines[0].second.qty, 3LL);
    QCOMPARE(lines[0].second.days, 1LL);
    QCOMPARE(lines[1].second.rate, 450.0);
    QCOMPARE(form.text("itemsTitle"), QStringLiteral("Items (2)"));
    QCOMPARE(form.text("subtotalValue"), QStringLiteral("Rs 2,100"));
    QCOMPARE(form.text("quickInfoText"), QStringLiteral("2 items • 4 units total"));
  }

  void failedListsLeaveAWorkingForm() {
    server_->customersReply = Reply::json(500, QByteArray(R"({"message":"down"})"));
    server_->itemsReply = Reply::json(500, QByteArray(R"({"message":"down"})"));
    // Like the replies above, the expected messages have to be set before the form is built and
    // starts loading.
    QTest::ignoreMessage(QtDebugMsg, "Customers fetch failed: Exception: Failed to load customers: down");
    QTest::ignoreMessage(QtDebugMsg, "Items fetch failed: Exception: Failed to load items: down");
    FormUnderTest form(std::nullopt, posDrill(1));
    QCOMPARE(form.find<QComboBox>("customerSelect")->count(), 0);
    // With no customer list there is nobody to choose, but thirteen digits alone satisfy the
    // save's customer check, so the rental can still be made.
    QTest::keyClicks(form.field("cnicField"), kDigits);
    QTRY_VERIFY(!form.page->isLookingUp());
    form.submit();
    QVERIFY(form.snacks.waitFor(QStringLiteral("Rental created!")));
    QCOMPARE(server_->count("POST", "/api/rentals"), 1);
  }

  // ---- The CNIC field ---------------------------------------------------------------------

  void cnicField_data() {
    QTest::addColumn<QString>("before");   // typed first
    QTest::addColumn<QString>("action");   // "type:<text>", "paste:<text>", "backspaceAt:<caret>"
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lookups");
    // The lookup count covers the whole row, including the lookup that a complete "before" number
    // has already caused. A row with a full number in "before" and 1 here therefore says that the
    // action itself asked nothing.
    QTest::newRow("thirteen digits one by one") << "" << "type:3520212345671" << kCnic << 1;
    QTest::newRow("a fourteenth digit at the end") << "3520212345671" << "type:9" << kCnic << 1;
    // The action has the form "typeAt:<caret>:<text>". Caret 6 lies just behind the first dash,
    // and the digit is refused there rather than pushing the last one out.
    QTest::newRow("a digit inside a full number") << "3520212345671" << "typeAt:6:9" << kCnic << 1;
    QTest::newRow("letters and blanks dropped") << "" << "type:35a20 21" << "35202-1" << 0;
    // Too many digits at once are refused as a whole. They are not cut to thirteen, which would
    // look up a number nobody entered.
    QTest::newRow("pasting fourteen digits into the empty field") << "" << "paste:35202123456712" << "" << 0;
    QTest::newRow("pasting a dashed number") << "" << "paste:35202 1234567/1" << kCnic << 1;
    // "352021" stands in the field as "35202-1". Caret 6 is behind the dash, so Backspace removes
    // only the dash, and the formatting puts it back because a sixth digit still follows.
    QTest::newRow("deleting only the dash") << "352021" << "backspaceAt:6" << "35202-1" << 0;
    // Caret 7 is the end of "35202-1". Once the 1 is gone the dash goes as well, leaving no dash
    // at the end.
    QTest::newRow("deleting the last digit") << "352021" << "backspaceAt:7" << "35202" << 0;
  }

  void cnicField() {
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(int, lookups);
    FormUnderTest form;
    QLineEdit* cnic = form.field("cnicField");
    cnic->setFocus();
    QTest::keyClicks(cnic, before);
    // Any lookup caused by the first text must be over before the action starts, or the two could
    // not be told apart.
    QTRY_VERIFY(!form.page->isLookingUp());
    // Takes everything after the first colon. For "typeAt:6:9" that is "6:9", so that branch
    // splits the action again into caret 6 and text 9.
    const QString arg = action.section(u':', 1);
    if (action.startsWith(QStringLiteral("type:"))) {
      QTest::keyClicks(cnic, arg);
    } else if (action.startsWith(QStringLiteral("typeAt:"))) {
      cnic->setCursorPosition(action.section(u':', 1, 1).toInt());
      QTest::keyClicks(cnic, action.section(u':', 2));
    } else if (action.startsWith(QStringLiteral("paste:"))) {
      QGuiApplication::clipboard()->setText(arg);
      QTest::keyClick(cnic, Qt::Key_V, Qt::ControlModifier);
    } else {
      cnic->setCursorPosition(arg.toInt());
      QTest::keyClick(cnic, Qt::Key_Backspace);
    }
    QCOMPARE(cnic->text(), text);
    QTRY_VERIFY(!form.page->isLookingUp());
    // First wait until the expected count is reached, then watch that it does not grow: the first
    // check alone would miss a late extra request.
    QTRY_COMPARE(server_->count("GET", "/api/customers/lookup"), lookups);
    // No more than that, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return server_->count("GET", "/api/customers/lookup") != lookups; }));
    if (lookups) {
      QCOMPARE(server_->requests("GET", "/api/customers/lookup").first().target,
               QByteArray("/api/customers/lookup?cnic=") + kDigits.toLatin1());
    }
  }

  // ---- Lookup and the pending new customer -----------------------------------------------

  void aFoundCustomerFillsTheEmptyFieldsItHasValuesFor() {
    // The two typed fields survive because the answer has nothing for them, an empty phone and a
    // null reference phone, and not because they were filled already: in the scan test further
    // down the looked-up name replaces a scanned one. The expiry comes with a time, of which only
    // the date is shown.
    server_->lookups[kDigits] = parse(R"({"id":12,"name":"Ali Raza","phone":"","email":"ali@example.com",
        "cnic":"35202-1234567-1","cnic_expiry":"2031-06-05T00:00:00.000000Z","reference_name":"Bilal",
        "reference_phone":null})");
    FormUnderTest form;
    form.type("customerPhoneField", QStringLiteral("0300-9998887"));
    form.type("referencePhoneField", QStringLiteral("0301"));
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits);
    QTRY_VERIFY(form.page->lookupStatus().has_value());
    QCOMPARE(form.text("cnicStatus"), QStringLiteral("✓ Ali Raza — fields filled"));
    QVERIFY(sameColour(labelColour(form.find<QLabel>("cnicStatus")), 0xFF388E3C));
    QCOMPARE(form.text("billingNameField"), QStringLiteral("Ali Raza"));
    QCOMPARE(form.text("customerPhoneField"), QStringLiteral("0300-9998887"));  // empty phone: kept
    QCOMPARE(form.text("customerEmailField"), QString());                       // e-mail never taken
    QCOMPARE(form.text("cnicExpiryField"), QStringLiteral("2031-06-05"));
    QCOMPARE(form.text("referenceNameField"), QStringLiteral("Bilal"));
    QCOMPARE(form.text("referencePhoneField"), QStringLiteral("0301"));
    QCOMPARE(form.page->customerChoice().selectedId(), std::optional<long long>(12));
    QCOMPARE(form.find<QComboBox>("customerSelect")->currentText(), QStringLiteral("Ali Raza"));
    // A registered customer stays chosen while the billing name changes.
    form.type("billingNameField", QString());
    QCOMPARE(form.page->customerChoice().selectedId(), std::optional<long long>(12));
  }

  void aFoundCustomerWithoutANameIsCalledCustomer() {
    // The status line has only the answer's name to go by and falls back to "Customer". The
    // drop-down finds the customer by id 13 in the loaded list and so still shows the name.
    server_->lookups[kDigits] = parse(R"({"id":13,"name":null})");
    FormUnderTest form;
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits);
    QTRY_COMPARE(form.text("cnicStatus"), QStringLiteral("✓ Customer — fields filled"));
    QCOMPARE(form.find<QComboBox>("customerSelect")->currentText(), QStringLiteral("Sana Tariq"));
  }

  void noMatchMakesThePendingNewCustomerThatFollowsTheName() {
    // No answer is scripted for the number, so the lookup finds nobody. The new entry then sits at
    // index 0 above the two registered customers, which gives a count of 3.
    FormUnderTest form;
    form.type("billingNameField", QStringLiteral("Bilal"));
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits);
    QTRY_VERIFY(form.page->lookupStatus().has_value());
    QCOMPARE(form.text("cnicStatus"), QStringLiteral("New customer — will be created on save"));
    QVERIFY(sameColour(labelColour(form.find<QLabel>("cnicStatus")), 0xFFEF6C00));
    auto* select = form.find<QComboBox>("customerSelect");
    QCOMPARE(select->currentText(), QStringLiteral("Bilal  (new)"));
    QCOMPARE(select->currentIndex(), 0);
    QCOMPARE(select->count(), 3);
    form.field("billingNameField")->setFocus();
    // Puts the caret at the end without selecting, so that the next keys extend "Bilal" instead of
    // replacing it.
    form.field("billingNameField")->end(false);
    QTest::keyClicks(form.field("billingNameField"), QStringLiteral(" Khan"));
    QCOMPARE(select->currentText(), QStringLiteral("Bilal Khan  (new)"));
    // A pending customer needs a name: when it is emptied the entry disappears, the choice falls
    // back to none and the count to 2.
    form.type("billingNameField", QString());
    QCOMPARE(select->currentIndex(), -1);
    QCOMPARE(select->count(), 2);
    QCOMPARE(form.page->customerChoice().selectedId(), std::nullopt);
    // With the 13 digits still there, typing a name makes the entry again and chooses it.
    QTest::keyClicks(form.field("billingNameField"), QStringLiteral("Sara"));
    QCOMPARE(select->currentText(), QStringLiteral("Sara  (new)"));
    // Choosing a registered customer fills nothing.
    select->setFocus();
    // The pending entry is at index 0, so one press of Down reaches the first registered customer,
    // id 12.
    QTest::keyClick(select, Qt::Key_Down);
    QCOMPARE(form.page->customerChoice().selectedId(), std::optional<long long>(12));
    QCOMPARE(form.text("customerPhoneField"), QString());
    QCOMPARE(form.text("billingNameField"), QStringLiteral("Sara"));
  }

  void lookupButtonChecksTheDigitsAndShowsItsSpinner() {
    // The delay keeps the lookup running long enough to see the disabled button and its spinner.
    server_->lookupDelayMs = 300;
    FormUnderTest form;
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits.left(12));
    form.click("lookupButton");
    QVERIFY(form.snacks.waitFor(QStringLiteral("CNIC must be 13 digits")));
    QVERIFY(sameColour(form.snacks.shown().back().colour, 0xFF323232));  // the default look
    QCOMPARE(server_->count("GET", "/api/customers/lookup"), 0);

    QTest::keyClicks(form.field("cnicField"), kDigits.right(1));  // the typed 13th digit looks up
    QTRY_VERIFY(form.page->isLookingUp());
    auto* button = form.find<QPushButton>("lookupButton");
    QVERIFY(!button->isEnabled());
    QVERIFY(button->findChild<ui::Spinner*>()->isVisible());
    QTRY_VERIFY(!form.page->isLookingUp());
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Lookup"));
    // The button looks the same number up again.
    form.click("lookupButton");
    // One request came from typing the thirteenth digit and one from this press. The earlier press
    // with twelve digits sent none.
    QTRY_COMPARE(server_->count("GET", "/api/customers/lookup"), 2);
  }

  void anAnswerForANumberNoLongerInTheFieldIsDropped() {
    // Differs from kDigits only in its last digit, so one Backspace and one key turn the first
    // number into the second while the first request is still open.
    const QString other = QStringLiteral("3520212345672");
    server_->lookups[kDigits] = parse(R"({"id":12,"name":"Ali Raza"})");
    server_->lookupDelayMs = 400;
    FormUnderTest form;
    QLineEdit* cnic = form.field("cnicField");
    cnic->setFocus();
    QTest::keyClicks(cnic, kDigits);
    QTRY_VERIFY(form.page->isLookingUp());
    QTest::keyClick(cnic, Qt::Key_Backspace);
    QTest::keyClicks(cnic, QStringLiteral("2"));  // another complete number while the first is asked
    QCOMPARE(cnicDigitsOf(cnic->text()), other);
    // The second number must be asked although the first answer is outstanding. If the form waited
    // or skipped it, the status would never describe the number in the field.
    QTRY_COMPARE(server_->count("GET", "/api/customers/lookup"), 2);
    QTRY_VERIFY(form.page->lookupStatus().has_value());
    QTRY_VERIFY(!form.page->isLookingUp());
    // Ali Raza was never chosen for the other number; its own lookup found nobody.
    QCOMPARE(form.page->customerChoice().selectedId(), std::nullopt);
    QCOMPARE(form.text("billingNameField"), QString());
    QCOMPARE(form.text("cnicStatus"), QStringLiteral("New customer — will be created on save"));
    QCOMPARE(server_->requests("GET", "/api/customers/lookup").last().target,
             QByteArray("/api/customers/lookup?cnic=") + other.toLatin1());
  }

  void aCustomerWhoseIdIsNotAnIntegerCannotBeApplied() {
    // The id is text that does not read as an integer. The whole answer is turned down before a
    // field is filled, so the name must not appear either.
    server_->lookups[kDigits] = parse(R"({"id":"12.0","name":"Ali Raza"})");
    FormUnderTest form;
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits);
    const auto snack = form.snacks.waitFor(QStringLiteral("Lookup failed: The server sent an unreadable reply"));
    QVERIFY(snack);
    QVERIFY(sameColour(snack->colour, 0xFFE53935));
    QCOMPARE(form.text("billingNameField"), QString());
    QVERIFY(!form.page->isLookingUp());
  }

  // ---- Scan -------------------------------------------------------------------------------

  void aScannedCardFillsTheFieldsAndLooksTheNumberUp() {
    // The path goes from photo to recognised text to fields to lookup. The card reads "Ali Raza
    // Khan" and the server answers "Ali Raza", so the final name shows which step wrote last.
    server_->lookups[kDigits] = parse(R"({"id":12,"name":"Ali Raza","phone":"0300-1112223"})");
    picker().answerPath(photoFile());
    // Without a delay the scan could be over before the checks of its running state and the second
    // trigger.
    picker().setDelayMs(200);
    // Each entry is one recognised block with the label and its value on separate lines. The
    // expiry is read with the day first: 05.06.2031 becomes 2031-06-05.
    recognition().answerLines({QStringLiteral("ISLAMIC REPUBLIC OF PAKISTAN"),
                               QStringLiteral("Name\nAli Raza Khan"),
                               QStringLiteral("Identity Number\n35202-1234567-1"),
                               QStringLiteral("Date of Expiry\n05.06.2031")});
    FormUnderTest form;
    QAction* scan = form.page->findChild<QAction*>(QStringLiteral("cnicScan"));
    // The spy is connected before the scan starts, so that it also counts a lookup that ends
    // early.
    QSignalSpy statuses(form.page.data(), &AddRentalScreen::lookupFinished);
    scan->trigger();
    QVERIFY(form.page->isScanning());
    QVERIFY(!scan->isEnabled());
    scan->trigger();  // a second scan does not start while one runs
    QTRY_VERIFY(!form.page->isScanning());
    QVERIFY(scan->isEnabled());
    QCOMPARE(picker().requests().size(), 1);
    QCOMPARE(picker().requests().first(), (PhotoRequest{2000, 90, true}));
    QCOMPARE(form.text("cnicField"), kCnic);
    QCOMPARE(form.text("cnicExpiryField"), QStringLiteral("2031-06-05"));
    // The lookup's answer replaces the scanned name and the "Scanned: " status.
    QCOMPARE(form.text("billingNameField"), QStringLiteral("Ali Raza"));
    QCOMPARE(form.text("cnicStatus"), QStringLiteral("✓ Ali Raza — fields filled"));
    QCOMPARE(statuses.size(), 1);
    QCOMPARE(server_->count("GET", "/api/customers/lookup"), 1);
  }

  void scanShowsTheScannedNumberUntilTheLookupAnswers() {
    // The delay holds back the answer so that the intermediate "Scanned: " status can be seen
    // before the lookup replaces it.
    server_->lookupDelayMs = 400;
    picker().answerPath(photoFile());
    // Here the number has no dashes and shares one block with the name. Both must still be found,
    // and the number is shown with its dashes.
    recognition().answerLines({QStringLiteral("Name\nAli Raza Khan\n3520212345671")});
    FormUnderTest form;
    form.page->findChild<QAction*>(QStringLiteral("cnicScan"))->trigger();
    QTRY_COMPARE(form.text("cnicStatus"), QStringLiteral("Scanned: 35202-1234567-1"));
    QCOMPARE(form.text("billingNameField"), QStringLiteral("Ali Raza Khan"));
    QTRY_COMPARE(form.text("cnicStatus"), QStringLiteral("New customer — will be created on save"));
    QCOMPARE(form.find<QComboBox>("customerSelect")->currentText(), QStringLiteral("Ali Raza Khan  (new)"));
  }

  void aCancelledOrFailedScanLeavesTheFields() {
    // Three scans run on one form: cancelled, a picture without text, and text without a full
    // number. After each of them the form must be ready for the next.
    FormUnderTest form;
    QAction* scan = form.page->findChild<QAction*>(QStringLiteral("cnicScan"));
    picker().answerCancelled();
    scan->trigger();
    QTRY_VERIFY(!form.page->isScanning());
    QCOMPARE(form.text("cnicField"), QString());
    QVERIFY(!form.page->lookupStatus());

    picker().answerPath(photoFile());
    recognition().answerLines({});
    scan->trigger();
    const auto empty = form.snacks.waitFor(QStringLiteral("Scan failed: No text detected in image"));
    QVERIFY(empty);
    QVERIFY(sameColour(empty->colour, 0xFFE53935));
    picker().answerPath(photoFile());
    recognition().answerLines({QStringLiteral("NATIONAL IDENTITY CARD\n12-34")});
    // The scan action takes no second start while one is running, so the previous scan has to end
    // before the next trigger.
    QTRY_VERIFY(!form.page->isScanning());
    scan->trigger();
    QVERIFY(form.snacks.waitFor(
        QStringLiteral("Scan failed: CNIC number not found. Please try again with a clearer photo.")));
    QTRY_VERIFY(!form.page->isScanning());
    QCOMPARE(form.text("cnicField"), QString());
    QCOMPARE(form.text("billingNameField"), QString());
    QCOMPARE(server_->count("GET", "/api/customers/lookup"), 0);
  }

  // ---- Save: checks -----------------------------------------------------------------------

  void saveChecks_data() {
    QTest::addColumn<QString>("cnic");
    QTest::addColumn<bool>("withLine");
    QTest::addColumn<bool>("chooseCustomer");
    QTest::addColumn<QString>("snack");
    // The customer check comes before the check for items. The second row fails both and must show
    // the customer message; the last two rows pass the first check, by a choice or by thirteen
    // digits, and so reach the second.
    QTest::newRow("12 digits, no customer") << kDigits.left(12) << true << false << "Enter CNIC or select a customer";
    QTest::newRow("no lines and no customer") << "" << false << false << "Enter CNIC or select a customer";
    QTest::newRow("customer chosen, no lines") << "" << false << true << "Please add at least one item";
    QTest::newRow("13 digits, no lines") << kDigits << false << false << "Please add at least one item";
  }

  void saveChecks() {
    QFETCH(QString, cnic);
    QFETCH(bool, withLine);
    QFETCH(bool, chooseCustomer);
    QFETCH(QString, snack);
    FormUnderTest form(std::nullopt, withLine ? posDrill(1) : Json::array());
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), cnic);
    // A full number starts a lookup by itself. Waiting for it keeps its result from changing the
    // customer during the save.
    QTRY_VERIFY(!form.page->isLookingUp());
    if (chooseCustomer) {
      auto* select = form.find<QComboBox>("customerSelect");
      select->setFocus();
      QTest::keyClick(select, Qt::Key_Down);
      QVERIFY(form.page->customerChoice().selectedId());
    }
    form.submit();
    QVERIFY(form.snacks.waitFor(snack));
    // Nothing is sent, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return server_->count("POST", "/api/rentals") != 0; }));
    // Exactly this one message may appear; a second complaint for the same press would fail here.
    QCOMPARE(form.snacks.withoutPinNotice(), QStringList{snack});
    QVERIFY(form.submitButton()->isEnabled());
  }

  void anAmountThatIsNotANumberIsRefused() {
    // The line is worth 1 × 1,200 × 1 day, so a balance of Rs 1,200 shows that the unreadable
    // advance took nothing off.
    FormUnderTest form(std::nullopt, posDrill(1));
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits);
    QTRY_VERIFY(!form.page->isLookingUp());
    form.type("advanceField", QStringLiteral("abc"));
    QCOMPARE(form.text("balanceValue"), QStringLiteral("Rs 1,200"));  // counted as 0 meanwhile
    form.submit();
    const auto snack = form.snacks.waitFor(QStringLiteral("Advance (Rs) must be a number"));
    QVERIFY(snack);
    QVERIFY(sameColour(snack->colour, 0xFFE53935));
    // The emptied advance now passes as zero, which lets the save go on to the discount. A
    // thousands comma is refused there and not dropped.
    form.type("advanceField", QString());
    form.type("discountField", QStringLiteral("1,000"));
    form.submit();
    QVERIFY(form.snacks.waitFor(QStringLiteral("Discount (Rs) must be a number")));
    QCOMPARE(server_->count("POST", "/api/rentals"), 0);
  }

  // Advance and discount as the body carries them, or the message that refuses them.
  void typedAmountsReachTheBody_data() {
    QTest::addColumn<QString>("advance");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("result");  // "advance|discount" as sent, or the message
    // Blanks around an amount are ignored, and trailing zeros are not sent: 1500.50 goes out as
    // 1500.5.
    QTest::newRow("decimals and blanks") << "1500.50" << " 12.5 " << "1500.5|12.5";
    // The sign of a zero must not reach the server: "-0" is sent as 0.0, the same as an empty
    // field.
    QTest::newRow("minus zero and empty") << "-0" << "" << "0.0|0.0";
    // A general number parser would read 1e3 as 1000, but the form accepts plain decimal notation
    // only.
    QTest::newRow("advance in exponent form") << "1e3" << "" << "Advance (Rs) must be a number";
    // Twenty digits are a readable number but lie above the upper limit of fifteen nines, so the
    // message names the range and not the notation.
    QTest::newRow("twenty-digit discount") << "" << "12345678901234567890"
                                           << "Discount (Rs) must be from -999,999,999,999,999 to 999,999,999,999,999";
  }
  void typedAmountsReachTheBody() {
    QFETCH(QString, advance);
    QFETCH(QString, discount);
    QFETCH(QString, result);
    FormUnderTest form(std::nullopt, posDrill(1));
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits);
    QTRY_VERIFY(!form.page->isLookingUp());
    form.type("advanceField", advance);
    form.type("discountField", discount);
    form.submit();
    // A bar in the expected result marks a row that is sent. Without one the text is the refusal,
    // and then no request may have been made.
    if (!result.contains(u'|')) {
      QVERIFY(form.snacks.waitFor(result));
      QCOMPARE(server_->count("POST", "/api/rentals"), 0);
      return;
    }
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    const auto posts = server_->requests("POST", "/api/rentals");
    QCOMPARE(posts.size(), 1);
    // The raw text is searched because parsed values would hide the difference: 0.0 and -0.0
    // compare equal as numbers.
    const QString body = QString::fromUtf8(posts.first().body);
    QVERIFY2(body.contains(QStringLiteral(R"("advance_amount":%1,"discount_amount":%2,)")
                               .arg(result.section(u'|', 0, 0), result.section(u'|', 1, 1))),
             qPrintable(body));
  }

  // ---- Save: bodies -----------------------------------------------------------------------

  void aNewRentalSendsTheCreationBody() {
    // The delay makes the saving state last long enough to check the button and to press it a
    // second time.
    server_->saveDelayMs = 300;
    FormUnderTest form(std::nullopt, posDrill(2));
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits);
    QTRY_VERIFY(!form.page->isLookingUp());
    // The drop-down shows the name without the blanks around it, while the body below carries it
    // as typed.
    form.type("billingNameField", QStringLiteral(" Ali "));
    QCOMPARE(form.find<QComboBox>("customerSelect")->currentText(), QStringLiteral("Ali  (new)"));
    form.type("advanceField", QStringLiteral("1500"));
    form.type("discountField", QString());
    form.field("referenceNameField")->insert(QStringLiteral("بلال"));  // typed through an input method
    form.submit();
    // While the save runs the button says so and takes no second press.
    QTRY_VERIFY(form.page->isSaving());
    QCOMPARE(form.submitButton()->text(), QStringLiteral("Saving..."));
    QVERIFY(!form.submitButton()->isEnabled());
    QVERIFY(form.submitButton()->findChild<ui::Spinner*>()->isVisible());
    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));

    const auto created = form.snacks.waitFor(QStringLiteral("Rental created!"));
    QVERIFY(created);
    QVERIFY(sameColour(created->colour, 0xFF388E3C));
    const auto posts = server_->requests("POST", "/api/rentals");
    // The second press during the save must not have made a second rental.
    QCOMPARE(posts.size(), 1);
    // Compared as text, so the order of the keys and the way numbers are written count too. A
    // pending customer goes out as a null customer_id beside the name and number. Empty texts are
    // sent as empty strings but missing dates as null, the emptied discount as 0.0, and the start
    // is the field's day joined with the clock's time.
    QCOMPARE(QString::fromUtf8(posts.first().body),
             QStringLiteral(R"({"customer_id":null,"items":[{"item_id":7,"quantity":2,"billing_days":1,)"
                            R"("rate_amount":1200.0}],"advance_amount":1500.0,"discount_amount":0.0,"notes":null,)"
                            R"("billing_name":" Ali ","cnic_number":"35202-1234567-1","cnic_expiry":null,)"
                            R"("customer_phone":"","customer_email":"","reference_name":"بلال",)"
                            R"("reference_phone":"","expected_return_date":null,)"
                            R"("start_datetime":"2024-03-05 09:05:03"})"));
  }

  void aChosenCustomerAndDatesGoIntoTheBody() {
    FormUnderTest form(std::nullopt, posDrill(1));
    auto* select = form.find<QComboBox>("customerSelect");
    select->setFocus();
    // Nothing is chosen at first, so the first press selects customer 12 and the second customer
    // 13.
    QTest::keyClick(select, Qt::Key_Down);
    QTest::keyClick(select, Qt::Key_Down);
    QCOMPARE(form.page->customerChoice().selectedId(), std::optional<long long>(13));
    // The text is set directly because a click on a date field opens the picker.
    form.page->findChild<rental_form::CaptionLineEdit*>(QStringLiteral("expectedReturnField"))
        ->setText(QStringLiteral("2024-03-09"));
    // The clock moves on after the form was opened. The start sent below has 14:07:09, so the time
    // is taken at the save and not when the page was made.
    setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    const Json body = server_->requests("POST", "/api/rentals").first().json();
    QVERIFY(body["customer_id"] == Json(13));
    QVERIFY(body["cnic_number"] == Json(""));
    QVERIFY(body["expected_return_date"] == Json("2024-03-09"));
    QVERIFY(body["start_datetime"] == Json("2024-03-05 14:07:09"));
  }

  void anEditSendsTheUpdateBodyAfterThePinGuard() {
    const Json rental = parse(R"({"id":7,"customer_id":12,"cnic_number":"35202-1234567-1","billing_name":"Ali",
        "customer_phone":"0300","customer_email":"a@b.pk","reference_name":"","reference_phone":"",
        "advance_amount":1500,"discount_amount":250,"start_datetime":"2024-03-01 10:00:00",
        "expected_return_date":null,"rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill"},
        "rate_amount":1200,"quantity":2,"billing_days":3}]})");
    FormUnderTest form(rental);
    // Only the discount is changed; the other values must come back as they were loaded.
    form.type("discountField", QStringLiteral("250.5"));
    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    QVERIFY(form.snacks.waitFor(QStringLiteral("Rental updated!")));
    QVERIFY(sameColour(form.snacks.waitFor(QStringLiteral("Rental updated!"))->colour, 0xFF388E3C));
    // The PIN settings were read before the update was sent.
    const auto& all = server_->server.requests();
    // Each index ends at the last request of its kind, so putAt > pinAt means that even the latest
    // reading of the PIN settings came before the update.
    int pinAt = -1, putAt = -1;
    for (int i = 0; i < all.size(); ++i) {
      if (all[i].path() == "/api/settings/password-settings") pinAt = i;
      if (all[i].method == "PUT") putAt = i;
    }
    QVERIFY(pinAt >= 0 && putAt > pinAt);
    const auto puts = server_->requests("PUT", "/api/rentals/7");
    QCOMPARE(puts.size(), 1);
    // An update carries no customer_id. The start keeps its stored day, 2024-03-01, but its time
    // of 10:00:00 is replaced by the clock's 09:05:03.
    QCOMPARE(QString::fromUtf8(puts.first().body),
             QStringLiteral(R"({"billing_name":"Ali","cnic_number":"35202-1234567-1","customer_phone":"0300",)"
                            R"("customer_email":"a@b.pk","reference_name":"","reference_phone":"",)"
                            R"("advance_amount":1500.0,"discount_amount":250.5,)"
                            R"("start_datetime":"2024-03-01 09:05:03",)"
                            R"("items":[{"item_id":7,"quantity":2,"billing_days":3,"rate_amount":1200.0}]})"));
  }

  void aCancelledPinSendsNothing() {
    // With a PIN set and required for edits, the save has to stop at the PIN dialog before
    // anything is sent.
    server_->pinSettings = parse(R"({"has_pin_set":true,"require_password_for_edit":true})");
    const Json rental = parse(R"({"id":7,"customer_id":12,"billing_name":"Ali",
        "rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill"},"rate_amount":100}]})");
    FormUnderTest form(rental);
    form.submit();
    QTRY_COMPARE(form.app.top()->kind(), ui::Route::Kind::Dialog);
    QTest::mouseClick(form.app.top()->content()->findChild<QPushButton*>(QStringLiteral("pinCancel")),
                      Qt::LeftButton);
    QTRY_COMPARE(form.app.top()->kind(), ui::Route::Kind::Page);
    // Nothing is sent or said, however long one waits.
    QVERIFY(test_support::staysFalse(
        [&] { return server_->count("PUT", "/api/rentals/7") != 0 || !form.snacks.withoutPinNotice().isEmpty(); }));
    QCOMPARE(form.submitButton()->text(), QStringLiteral("Update Rental"));
    QVERIFY(form.submitButton()->isEnabled());
    // The pointer is cleared when the page is destroyed, so this shows that the form is still
    // there after the cancel.
    QVERIFY(form.page);
  }

  void failuresKeepTheFormOpenWithEverything_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("failure");  // "refused", "closed", "badId"
    QTest::addColumn<QString>("snack");
    // Each row names how the save fails and the one message it must lead to. There is also the
    // value "unreachable", where the save is sent to a port on which nothing listens.
    QTest::newRow("creation refused") << false << "refused" << "Error: Failed to create rental: no";
    QTest::newRow("update refused") << true << "refused" << "Error: Update failed: no";
    QTest::newRow("server unreachable") << false << "unreachable" << "Error: No Internet Connection";
    QTest::newRow("connection dropped") << false << "closed" << "Error: The server sent an unreadable reply";
    QTest::newRow("rental id not an integer") << true << "badId" << "Error: The rental has no valid id";
  }

  void failuresKeepTheFormOpenWithEverything() {
    QFETCH(bool, edit);
    QFETCH(QString, failure);
    QFETCH(QString, snack);
    if (failure == QStringLiteral("refused")) {
      // Both replies are scripted although a row uses only one of them: creation for a new rental,
      // update for an edit.
      server_->createReply = Reply::json(422, QByteArray(R"({"message":"no"})"));
      server_->updateReply = Reply::json(500, QByteArray(R"({"message":"no"})"));
    } else if (failure == QStringLiteral("closed")) {
      server_->createReply = Reply::closed();
    }
    std::optional<Json> rental;
    if (edit) {
      rental = parse(R"({"id":7,"customer_id":12,"billing_name":"Ali",
          "rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill"},"rate_amount":100}]})");
      // An id given as the text "7.0" is no integer, so no address for the update can be made. The
      // form must notice this before sending, which the last line of the test checks.
      if (failure == QStringLiteral("badId")) (*rental)["id"] = "7.0";
    }
    FormUnderTest form(rental, edit ? Json::array() : posDrill(1));
    if (!edit) {
      form.field("cnicField")->setFocus();
      QTest::keyClicks(form.field("cnicField"), kDigits);
      QTRY_VERIFY(!form.page->isLookingUp());
    }
    // Typed after loading, so the check at the end proves that the user's own input survives the
    // failure and not just the loaded values.
    form.type("billingNameField", QStringLiteral("Ali Raza"));
    // Nothing listens where the save goes.
    if (failure == QStringLiteral("unreachable")) {
      // The address is changed only now, after the lists and the lookup have been answered, so the
      // save is the one step that fails.
      app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    }
    form.submit();
    const auto shown = form.snacks.waitFor(snack);
    QVERIFY2(shown, qPrintable(form.snacks.texts().join(u'|')));
    QVERIFY(sameColour(shown->colour, 0xFFE53935));
    QTRY_VERIFY(!form.page->isSaving());
    QCOMPARE(form.app.top()->content(), form.page.data());
    QCOMPARE(form.submitButton()->text(), edit ? QStringLiteral("Update Rental") : QStringLiteral("Create Rental"));
    QVERIFY(form.submitButton()->isEnabled());
    QCOMPARE(form.text("billingNameField"), QStringLiteral("Ali Raza"));
    QCOMPARE(form.page->cart().size(), 1);
    if (failure == QStringLiteral("badId")) QCOMPARE(server_->count("PUT", "/api/rentals/7"), 0);
  }

  void aPageClosedDuringTheSaveIgnoresItsEnd() {
    // The delay leaves the request open while the page is closed under it. The end of the save
    // must then neither touch the destroyed page nor close another one.
    server_->saveDelayMs = 400;
    FormUnderTest form(std::nullopt, posDrill(1));
    form.field("cnicField")->setFocus();
    QTest::keyClicks(form.field("cnicField"), kDigits);
    QTRY_VERIFY(!form.page->isLookingUp());
    form.submit();
    QTRY_VERIFY(form.page->isSaving());
    QTest::mouseClick(form.page->findChild<QToolButton*>(QStringLiteral("appBarBack")), Qt::LeftButton);
    QVERIFY(!test_support::AppFixture::waitFor(form.result).isValid());
    QTRY_VERIFY(!form.page);
    // The rental was made all the same, and staff are told so.
    QVERIFY(form.snacks.waitFor(QStringLiteral("Rental created!")));
    // Still depth 1: the late end of the save did not take the root page away.
    QCOMPARE(form.app.navigator().depth(), 1);
  }

  // ---- What an edit or a lookup must not change --------------------------------------------

  void anEditKeepsItsCustomerWhenTheCnicOfAnotherIsLookedUp() {
    // The rental belongs to customer 12 and the number typed below to customer 13. The answer has
    // values for several fields, so an unwanted fill would show.
    server_->lookups[QStringLiteral("4210198765432")] = parse(R"({"id":13,"name":"Sana Tariq","phone":"0311-5556667",
        "cnic_expiry":"2029-01-01","reference_name":"Huma","reference_phone":"0322"})");
    const Json rental = parse(R"({"id":7,"customer_id":12,"cnic_number":"35202-1234567-1","billing_name":"Ali Raza",
        "customer_phone":"0300-1112223","customer_email":"","reference_name":"Bilal","reference_phone":"0301",
        "advance_amount":0,"discount_amount":0,"start_datetime":"2024-03-01 10:00:00",
        "rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill"},"rate_amount":800,"quantity":1,
                         "billing_days":2}]})");
    FormUnderTest form(rental);
    form.type("cnicField", QStringLiteral("4210198765432"));
    QTRY_VERIFY(form.page->lookupStatus().has_value());
    QCOMPARE(form.text("cnicStatus"),
             QStringLiteral("This CNIC belongs to Sana Tariq; the customer of a saved rental cannot be changed"));
    QVERIFY(form.find<QLabel>("cnicStatus")->isVisible());
    // Nothing of the other customer was taken.
    QCOMPARE(form.text("billingNameField"), QStringLiteral("Ali Raza"));
    QCOMPARE(form.text("customerPhoneField"), QStringLiteral("0300-1112223"));
    QCOMPARE(form.text("referenceNameField"), QStringLiteral("Bilal"));
    QCOMPARE(form.text("cnicExpiryField"), QString());
    QCOMPARE(form.page->customerChoice().selectedId(), std::optional<long long>(12));

    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    const auto puts = server_->requests("PUT", "/api/rentals/7");
    QCOMPARE(puts.size(), 1);
    // The number sent is the rental's stored 35202-1234567-1 and not the typed one that belongs to
    // the other customer. Sending the typed number would give customer 12's rental the card of
    // customer 13.
    QCOMPARE(QString::fromUtf8(puts.first().body),
             QStringLiteral(R"({"billing_name":"Ali Raza","cnic_number":"35202-1234567-1",)"
                            R"("customer_phone":"0300-1112223","customer_email":"","reference_name":"Bilal",)"
                            R"("reference_phone":"0301","advance_amount":0.0,"discount_amount":0.0,)"
                            R"("start_datetime":"2024-03-01 09:05:03",)"
                            R"("items":[{"item_id":7,"quantity":1,"billing_days":2,"rate_amount":800.0}]})"));
  }

  void anEditLookupOfItsOwnCustomerStillFills() {
    // The counterpart to the test above: the answer has the rental's own customer id, 12, so the
    // fields are filled and the typed number is sent.
    server_->lookups[kDigits] = parse(R"({"id":12,"name":"Ali Raza","phone":"0300-7778889"})");
    const Json rental = parse(R"({"id":7,"customer_id":12,"cnic_number":"","billing_name":"Ali",
        "rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill"},"rate_amount":100}]})");
    FormUnderTest form(rental);
    form.type("cnicField", kDigits);
    QTRY_COMPARE(form.text("cnicStatus"), QStringLiteral("✓ Ali Raza — fields filled"));
    QCOMPARE(form.text("customerPhoneField"), QStringLiteral("0300-7778889"));
    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    QVERIFY(server_->requests("PUT", "/api/rentals/7").first().json()["cnic_number"] == Json(kCnic.toStdString()));
  }

  void firstDayFreeMovesAnEditedStartFromItsStoredDay_data() {
    QTest::addColumn<bool>("storedFree");
    QTest::addColumn<QString>("storedStart");
    QTest::addColumn<QString>("afterFirstClick");
    QTest::addColumn<QString>("afterSecondClick");
    // Today is 2024-03-05: the start never goes there.
    QTest::newRow("saved without the free day") << false << "2024-03-01 10:00:00" << "2024-03-02" << "2024-03-01";
    QTest::newRow("saved with the free day") << true << "2024-03-02 10:00:00" << "2024-03-01" << "2024-03-02";
  }

  void firstDayFreeMovesAnEditedStartFromItsStoredDay() {
    QFETCH(bool, storedFree);
    QFETCH(QString, storedStart);
    QFETCH(QString, afterFirstClick);
    QFETCH(QString, afterSecondClick);
    Json rental = parse(R"({"id":7,"customer_id":12,"billing_name":"Ali",
        "rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill"},"rate_amount":100}]})");
    rental["is_first_day_free"] = storedFree;
    rental["start_datetime"] = storedStart.toStdString();
    FormUnderTest form(rental);
    auto* toggle = form.find<rental_form::ToggleSwitch>("firstDayFreeSwitch");
    QCOMPARE(toggle->isChecked(), storedFree);
    // The first ten characters of the stored start are its date.
    QCOMPARE(form.text("startDateField"), storedStart.left(10));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(form.text("startDateField"), afterFirstClick);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(form.text("startDateField"), afterSecondClick);
    // A third click leaves the switch in the opposite state to the stored one, so the body must
    // show the moved day. After two clicks it would equal the stored day and prove nothing.
    QTest::mouseClick(toggle, Qt::LeftButton);
    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    const Json body = server_->requests("PUT", "/api/rentals/7").first().json();
    QVERIFY(body["start_datetime"] == Json((afterFirstClick + QStringLiteral(" 09:05:03")).toStdString()));
  }

  void theTypedCnicExpiryIsSent_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");  // the JSON value written, "absent" when the key is left out
    // A new rental always has the key and sends null for anything that is not a real date, such as
    // 30 February. An edit with an empty field leaves the key out altogether.
    QTest::newRow("new, a date") << false << "2031-06-05" << R"("2031-06-05")";
    QTest::newRow("new, no such day") << false << "2031-02-30" << "null";
    QTest::newRow("new, not a date") << false << "soon" << "null";
    QTest::newRow("new, empty") << false << "" << "null";
    QTest::newRow("edit, a date") << true << "2031-06-05" << R"("2031-06-05")";
    QTest::newRow("edit, empty") << true << "" << "absent";
  }

  void theTypedCnicExpiryIsSent() {
    QFETCH(bool, edit);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    std::optional<Json> rental;
    if (edit) {
      rental = parse(R"({"id":7,"customer_id":12,"billing_name":"Ali","cnic_number":"35202-1234567-1",
          "rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill"},"rate_amount":100}]})");
    }
    FormUnderTest form(rental, edit ? Json::array() : posDrill(1));
    if (!edit) {
      // A new rental needs a number to pass the customer check; the edit already has its customer.
      form.type("cnicField", kDigits);
      QTRY_VERIFY(!form.page->isLookingUp());
    }
    // Set directly, because clicking a date field opens the picker, and a picker could never
    // produce a text such as "soon".
    form.find<rental_form::CaptionLineEdit>("cnicExpiryField")->setText(typed);
    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    const auto requests = edit ? server_->requests("PUT", "/api/rentals/7") : server_->requests("POST", "/api/rentals");
    QCOMPARE(requests.size(), 1);
    const Json body = requests.first().json();
    if (sent == QStringLiteral("absent")) {
      QVERIFY(!body.contains("cnic_expiry"));
    } else {
      // The value is written out as JSON, so the text "2031-06-05" with its quotes cannot be
      // confused with a bare null.
      QCOMPARE(QString::fromStdString(body["cnic_expiry"].dump()), sent);
    }
  }

  void aMatchRemovesThePendingNewCustomer() {
    // Only this second number has an answer. The first finds nobody and makes the pending entry,
    // which the match must then remove.
    server_->lookups[QStringLiteral("4210198765432")] = parse(R"({"id":13,"name":"Sana Tariq"})");
    FormUnderTest form(std::nullopt, posDrill(1));
    form.type("billingNameField", QStringLiteral("Bilal"));
    form.type("cnicField", kDigits);
    QTRY_COMPARE(form.text("cnicStatus"), QStringLiteral("New customer — will be created on save"));
    auto* select = form.find<QComboBox>("customerSelect");
    QCOMPARE(select->count(), 3);
    form.type("cnicField", QStringLiteral("4210198765432"));
    QTRY_COMPARE(form.text("cnicStatus"), QStringLiteral("✓ Sana Tariq — fields filled"));
    // Back to the two registered customers. A leftover entry could still be chosen and would make
    // a save without customer 13's id.
    QCOMPARE(select->count(), 2);
    QVERIFY(!form.page->customerChoice().hasPending());
    for (int i = 0; i < select->count(); ++i) QVERIFY(!select->itemText(i).endsWith(QStringLiteral("(new)")));
    QCOMPARE(select->currentText(), QStringLiteral("Sana Tariq"));
    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    QVERIFY(server_->requests("POST", "/api/rentals").first().json()["customer_id"] == Json(13));
  }

  void anEditKeepsTheAmountsAsStored() {
    // One amount is a number and the other is text, both with fractions. Rounding either on load
    // would change the rental's money on a save in which nobody touched the amounts.
    const Json rental = parse(R"({"id":7,"customer_id":12,"billing_name":"Ali","advance_amount":1500.4,
        "discount_amount":"250.25","rental_items":[{"item_id":7,"item":{"id":7,"name":"Hammer Drill"},
        "rate_amount":800,"quantity":1,"billing_days":3}]})");
    FormUnderTest form(rental);
    QCOMPARE(form.text("advanceField"), QStringLiteral("1500.4"));
    QCOMPARE(form.text("discountField"), QStringLiteral("250.25"));
    form.submit();
    QCOMPARE(test_support::AppFixture::waitFor(form.result), QVariant(true));
    // The raw body is checked so that the digits are compared as they were written.
    const QByteArray body = server_->requests("PUT", "/api/rentals/7").first().body;
    QVERIFY2(body.contains(R"("advance_amount":1500.4,"discount_amount":250.25,)"), body.constData());
  }

private:
  // Reduces the field's dashed text to its bare digits, to compare it with numbers written without
  // dashes.
  static QString cnicDigitsOf(const QString& text) { return rental_form::cnicDigits(text); }
};

// Runs on the application object that main has made, and gives back the result of qExec for the
// total there.
int runRentalFormTests(int argc, char** argv) {
  RentalFormTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_form.moc"
