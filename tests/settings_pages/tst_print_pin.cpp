// The print settings (the twelve-key body, incoming paper sizes and printer types, the sketch,
// copies) and the security-PIN settings (the PIN rules, the current PIN asked through the guard,
// the flags read as the guard reads them).
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "screens/settings/print_settings_screen.h"
#include "screens/settings/security_pin_settings_screen.h"
#include "settings_pages/pages_fixture.h"
#include "ui/state_views.h"
#include "widgets/pin_helper.h"
#include "widgets/settings/settings_action_bar.h"
#include "widgets/settings/settings_card.h"
#include "widgets/settings/settings_dropdown_row.h"
#include "widgets/settings/settings_info_box.h"
#include "widgets/settings/settings_toggle_row.h"

using namespace pages_test;
using test_support::Reply;

namespace {

// The row is found by the accessible name of its combo box, so the label passed in must equal the
// page's text exactly. The result is null when no row carries that name, and callers use it
// without a check, so a label renamed on the page has to be renamed in these tests too.
SettingsDropdownRow* dropdown(QWidget* page, const QString& label) {
  for (auto* row : page->findChildren<SettingsDropdownRow*>()) {
    if (row->comboBox()->accessibleName() == label) return row;
  }
  return nullptr;
}

// setCurrentIndex() alone does not emit activated(), which Qt keeps for a choice made by the user.
// It is emitted by hand so that the page sees a user's choice and not just a changed index. An
// option that is not in the list gives index -1, which clears the selection.
void pick(SettingsDropdownRow* row, const QString& option) {
  const int i = row->comboBox()->findText(option);
  row->comboBox()->setCurrentIndex(i);
  Q_EMIT row->comboBox()->activated(i);
}

// Works as dropdown() does, through the accessible name of the toggle inside the row; null when no
// row has that title.
SettingsToggleRow* toggleRow(QWidget* page, const QString& title) {
  for (auto* row : page->findChildren<SettingsToggleRow*>()) {
    if (row->toggle()->accessibleName() == title) return row;
  }
  return nullptr;
}

}  // namespace

// Each test prepares the server, opens a real page in its own AppFixture, works its widgets and
// then looks at the requests that arrived. The ShopFixture is shared by all tests and started
// once, so what a test scripts on its server stays until cleanup() or the next scriptSettings()
// removes it.
class PrintPinTest : public QObject {
  Q_OBJECT

  ShopFixture f;

  // Only scripted answers: GET of `path` answers `reply`, POST answers 200 {}.
  void scriptSettings(const QByteArray& path, const QByteArray& reply) {
    f.server.clearReplies();
    // The tests count the posts they find, so the log has to be empty before the page opens.
    // Otherwise a save from an earlier data row could be counted as this one's.
    f.server.clearRequests();
    f.server.setReply("GET", "/api" + path, Reply::json(200, reply));
    f.server.setReply("POST", "/api" + path, Reply::json(200, QByteArray("{}")));
  }

  // Pushes a new page and hands it back once it has loaded, or null when loadFinished does not
  // come in time. The spy is connected before the push, and its wait() counts only signals that
  // arrive while it runs, so the page must finish loading from the event loop and not inside
  // pushPage(). A failed load also has to emit loadFinished, as the error view test relies on it.
  template <typename Page>
  Page* open(test_support::AppFixture& app) {
    auto* page = new Page();
    QSignalSpy loaded(page, &Page::loadFinished);
    app.navigator().pushPage(page);
    if (!loaded.wait(test_support::ceilingMs())) return nullptr;
    return page;
  }

  // A save refused by the page's own checks can finish inside the click, and wait() would miss a
  // signal that has already come, so the count is looked at first. True means that the save has
  // ended, not that it succeeded: refused copies return true as well.
  template <typename Page>
  static bool save(Page* page) {
    QSignalSpy saved(page, &Page::saveFinished);
    QTest::mouseClick(page->template findChild<SettingsActionBar*>()->saveButton(), Qt::LeftButton);
    return saved.count() > 0 || saved.wait(test_support::ceilingMs());
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  // Qt Test calls this after every data row too, so one row's scripted replies do not reach the
  // next, and tests that use the shop find it installed again.
  void cleanup() {
    f.server.clearReplies();
    f.shop.install(f.server);
  }

  // ---- Print settings -------------------------------------------------------------------------

  void twelveKeyBodyInOrder_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("edit");
    // The body is compared as raw bytes and not as parsed JSON. The order of the keys, null for an
    // empty text, and numbers and booleans written without quotes are therefore all part of the
    // check.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty reply, thermal defaults")
        << QByteArray("{}") << ""
        << QByteArray(R"({"printer_type":"thermal","paper_size":"80mm","print_copies":1,"auto_print_receipt":false,)"
                      R"("receipt_header":null,"receipt_footer":null,"receipt_terms":null,"show_logo_on_receipt":false,)"
                      R"("show_qr_on_receipt":false,"thermal_font_size":"medium","print_padding":"normal","a4_margin":"normal"})");
    // Loosely typed values in the reply go back properly typed: the text "3" becomes the number 3,
    // 1 and "true" become true, and the header loses the blanks around it. A missing footer or
    // terms text is sent as null.
    QTest::newRow("a4 as loaded")
        << QByteArray(R"({"printer_type":"a4","paper_size":"A4","a4_margin":"wide","print_copies":"3",)"
                      R"("show_logo_on_receipt":1,"auto_print_receipt":"true","receipt_header":"  Tent House  "})")
        << ""
        << QByteArray(R"({"printer_type":"a4","paper_size":"A4","print_copies":3,"auto_print_receipt":true,)"
                      R"("receipt_header":"Tent House","receipt_footer":null,"receipt_terms":null,"show_logo_on_receipt":true,)"
                      R"("show_qr_on_receipt":false,"thermal_font_size":"medium","print_padding":"normal","a4_margin":"wide"})");
    // Clicking the A4 tile replaces the loaded 58mm by A4 in the body. The margin is not in the
    // reply, so "narrow" can only come from the pick, while the font size "huge" goes back as it
    // came.
    QTest::newRow("thermal switched to a4, margin edited")
        << QByteArray(R"({"printer_type":"thermal","paper_size":"58mm","thermal_font_size":"huge"})") << "a4 narrow"
        << QByteArray(R"({"printer_type":"a4","paper_size":"A4","print_copies":1,"auto_print_receipt":false,)"
                      R"("receipt_header":null,"receipt_footer":null,"receipt_terms":null,"show_logo_on_receipt":false,)"
                      R"("show_qr_on_receipt":false,"thermal_font_size":"huge","print_padding":"normal","a4_margin":"narrow"})");
  }
  void twelveKeyBodyInOrder() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, edit);
    QFETCH(QByteArray, body);
    scriptSettings("/settings/print-settings", reply);
    test_support::AppFixture app;
    auto* page = open<PrintSettingsScreen>(app);
    QVERIFY(page);
    // The edit column is a marker for the test, not a text on the page. Rows that leave it empty
    // save exactly what was loaded.
    if (edit == QStringLiteral("a4 narrow")) {
      QTest::mouseClick(child<QAbstractButton>(page, "a4Tile"), Qt::LeftButton);
      pick(dropdown(page, QStringLiteral("Page Margin")), QStringLiteral("narrow"));
    }
    // The log is made before the save so that it is already listening when the message appears,
    // and after the load so that it holds nothing from opening the page.
    SnackLog snacks(app.messenger());
    QVERIFY(save(page));
    const auto posts = f.requestsTo("POST", "/settings/print-settings");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().body, body);
    QVERIFY(snacks.all().contains(QStringLiteral("Print settings saved")));
  }

  void twelveKeysReachTheShop() {
    // Nothing is scripted here: the shop itself answers, so the posted settings are kept and a
    // second page can read them back.
    f.newCase();
    test_support::AppFixture app;
    auto* page = open<PrintSettingsScreen>(app);
    QVERIFY(page);
    QTest::mouseClick(child<QAbstractButton>(page, "a4Tile"), Qt::LeftButton);
    pick(dropdown(page, QStringLiteral("Page Margin")), QStringLiteral("wide"));
    QVERIFY(save(page));
    // Opened again, the page shows the margin the shop stored.
    test_support::AppFixture again;
    auto* second = open<PrintSettingsScreen>(again);
    QVERIFY(second);
    QCOMPARE(second->values().a4Margin, QStringLiteral("wide"));
    QCOMPARE(second->values().printerType, QStringLiteral("a4"));
    test_support::saveScreenshot(&again.root(), QStringLiteral("print_settings_a4"));
  }

  void incomingPaperSizesAndPrinterTypes() {
    // An A4 printer with a thermal paper size: the thermal size waits for the switch.
    scriptSettings("/settings/print-settings", R"({"printer_type":"a4","paper_size":"58mm"})");
    {
      test_support::AppFixture app;
      auto* page = open<PrintSettingsScreen>(app);
      QVERIFY(page);
      QCOMPARE(dropdown(page, QStringLiteral("Paper Size"))->shownValue(), QStringLiteral("A4"));
      QCOMPARE(child<SettingsCard>(page, "paperCard")->title(), QStringLiteral("Paper & Layout (A4)"));
      QCOMPARE(child<SettingsCard>(page, "paperCard")->countText(), QStringLiteral("2"));
      // The click switches the layout of the same page. The dropdown is looked up again inside the
      // retrying comparison that follows, so no pointer to a row from before the switch is used.
      QTest::mouseClick(child<QAbstractButton>(page, "thermalTile"), Qt::LeftButton);
      QTRY_COMPARE(dropdown(page, QStringLiteral("Paper Size"))->shownValue(), QStringLiteral("58mm"));
      // The count on the card follows the printer type: 2 with the A4 layout above, 3 once the
      // thermal one is shown.
      QCOMPARE(child<SettingsCard>(page, "paperCard")->countText(), QStringLiteral("3"));
      auto* preview = child<print_settings::ReceiptPreview>(page, "receiptPreview");
      QCOMPARE(preview->sketchWidth(), 200);
      QCOMPARE(preview->caption(), QStringLiteral("Thermal • 58mm"));
    }
    // Another paper size leaves both sizes at their defaults.
    QCOMPARE(print_settings::fromReply(parse(R"({"paper_size":"A5"})")).thermalPaper, QStringLiteral("80mm"));
    // The values hold a thermal and an A4 size side by side. That is why a 58mm that arrives with
    // an A4 printer can wait unseen, and why a size that fits neither kind changes neither.
    QCOMPARE(print_settings::fromReply(parse(R"({"paper_size":"A5"})")).a4Paper, QStringLiteral("A4"));
    // An unknown printer type: neither tile, the A4 rows, sent back unchanged with paper A4.
    scriptSettings("/settings/print-settings", R"({"printer_type":"laser","paper_size":"80mm"})");
    test_support::AppFixture app;
    auto* page = open<PrintSettingsScreen>(app);
    QVERIFY(page);
    QVERIFY(!child<print_settings::PrinterTile>(page, "thermalTile")->isSelected());
    QVERIFY(!child<print_settings::PrinterTile>(page, "a4Tile")->isSelected());
    QCOMPARE(child<SettingsCard>(page, "paperCard")->title(), QStringLiteral("Paper & Layout (A4)"));
    QCOMPARE(toggleRow(page, QStringLiteral("Show QR Code"))->subtitle(), QStringLiteral("Display QR code in header area"));
    QVERIFY(save(page));
    const Json sent = f.requestsTo("POST", "/settings/print-settings").first().json();
    QCOMPARE(sent["printer_type"].get<std::string>(), std::string("laser"));
    // 80mm was loaded, but the size sent belongs to the layout shown, and "laser" shows the A4
    // one.
    QCOMPARE(sent["paper_size"].get<std::string>(), std::string("A4"));
  }

  void previewIsPaintedForEachPaper_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("caption");
    // This reply has no printer type and still gives a thermal caption: a missing type counts as
    // thermal, unlike the unknown "laser" above.
    QTest::newRow("58mm") << QByteArray(R"({"paper_size":"58mm","show_qr_on_receipt":true,"show_logo_on_receipt":true})") << 200
                          << "Thermal • 58mm";
    QTest::newRow("80mm") << QByteArray(R"({"paper_size":"80mm"})") << 260 << "Thermal • 80mm";
    QTest::newRow("A4") << QByteArray(R"({"printer_type":"a4","paper_size":"A4","show_logo_on_receipt":true})") << 340
                        << "A4 Standard";
  }
  void previewIsPaintedForEachPaper() {
    QFETCH(QByteArray, reply);
    QFETCH(int, width);
    QFETCH(QString, caption);
    scriptSettings("/settings/print-settings", reply);
    test_support::AppFixture app;
    auto* page = open<PrintSettingsScreen>(app);
    QVERIFY(page);
    auto* preview = child<print_settings::ReceiptPreview>(page, "receiptPreview");
    QCOMPARE(preview->sketchWidth(), width);
    QCOMPARE(preview->caption(), caption);
    // Painted: the sketch's panel differs from the card's white.
    const QImage image = preview->grab().toImage();
    QVERIFY(!image.isNull());
    // The probe is halfway across and 20 image pixels down, where the bare panel must show. Moving
    // the sketch's contents, such as the logo that two of the rows switch on, over that point
    // would break the comparison.
    QCOMPARE(image.pixelColor(image.width() / 2, 20), QColor(0xF3, 0xF4, 0xF6));
    // Show QR Code changes the thermal sketch only.
    const bool before = preview->showsQr();
    QTest::mouseClick(toggleRow(page, QStringLiteral("Show QR Code"))->toggle(), Qt::LeftButton);
    // In the 58mm row the reply has the code on, so the click turns it off; in the 80mm row it
    // starts off and is turned on. For A4 the sketch reports false before and after the click.
    QCOMPARE(preview->showsQr(), caption == QStringLiteral("A4 Standard") ? false : !before);
    test_support::saveScreenshot(&app.root(), QStringLiteral("print_settings_") + QString::fromLatin1(QTest::currentDataTag()));
  }

  void copiesMustBeAWholeNumberOfAtLeastOne_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sent");  // 0: refused
    QTest::addColumn<QString>("message");
    const QString whole = QStringLiteral("Number of Copies must be a whole number of at least 1");
    // An empty field is not an error but stands for one copy.
    QTest::newRow("empty") << "" << 1 << "";
    // Blanks around the number are dropped before it is read, so " 3 " is sent as 3.
    QTest::newRow("3") << " 3 " << 3 << "";
    QTest::newRow("2.0") << "2.0" << 2 << "";
    QTest::newRow("0") << "0" << 0 << whole;
    QTest::newRow("-2") << "-2" << 0 << whole;
    QTest::newRow("2.5") << "2.5" << 0 << whole;
    QTest::newRow("word") << "two" << 0 << whole;
    // 1e3 is a whole number by value and is refused all the same, while 2.0 is accepted. What
    // counts is therefore the way the number is written as well as its value.
    QTest::newRow("exponent") << "1e3" << 0 << whole;
    // One above the limit of 999,999, and the only refusal in this table with a message of its
    // own.
    QTest::newRow("a million") << "1000000" << 0 << "Number of Copies can be at most 999,999";
  }
  void copiesMustBeAWholeNumberOfAtLeastOne() {
    QFETCH(QString, text);
    QFETCH(int, sent);
    QFETCH(QString, message);
    scriptSettings("/settings/print-settings", "{}");
    test_support::AppFixture app;
    auto* page = open<PrintSettingsScreen>(app);
    QVERIFY(page);
    child<QLineEdit>(page, "copiesField")->setText(text);
    SnackLog snacks(app.messenger());
    QVERIFY(save(page));
    const auto posts = f.requestsTo("POST", "/settings/print-settings");
    if (sent) {
      QCOMPARE(posts.size(), 1);
      // The comparison is made on the dumped text, so "2.0" typed in the field has to be sent as
      // the integer 2; a floating-point number would be dumped as 2.0 and fail.
      QCOMPARE(posts.first().json()["print_copies"].dump(), std::to_string(sent));
    } else {
      // save() has already waited for saveFinished, so no post can still be on its way and an
      // empty log does prove the refusal.
      QCOMPARE(posts.size(), 0);
      QVERIFY2(snacks.all().contains(message), qPrintable(snacks.all().join('|')));
    }
  }

  void printErrorViewHasRetryAndAWayBack() {
    f.newCase();
    // The queued 500 is used up by the first load. The retry further down then gets the shop's own
    // answer, which is why it can succeed without any change to the server.
    f.server.enqueue(Reply::json(500, QByteArray("{}")));
    test_support::AppFixture app;
    auto* page = open<PrintSettingsScreen>(app);
    QVERIFY(page);
    auto* error = page->findChild<ui::ErrorView*>();
    QCOMPARE(error->text(), QStringLiteral("Failed to load print settings"));
    QVERIFY(error->isVisible());
    const auto back = page->findChildren<QAbstractButton*>(QStringLiteral("backButton"));
    // Several widgets may carry this object name, some of them hidden behind the error view, so it
    // is enough that one is visible.
    QVERIFY(std::any_of(back.begin(), back.end(), [](QAbstractButton* b) { return b->isVisible(); }));
    QSignalSpy loaded(page, &PrintSettingsScreen::loadFinished);
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QVERIFY(child<QAbstractButton>(page, "thermalTile")->isVisible());
  }

  // ---- Security PIN -----------------------------------------------------------------------------

  void pinTable_data() {
    QTest::addColumn<QString>("serverPin");  // empty: no PIN set
    QTest::addColumn<bool>("setLater");      // the PIN is set on the server after the page opened
    QTest::addColumn<QString>("newPin");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("answer");    // what is typed in the PIN dialog; "dismiss"; empty: no dialog
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("sent");
    QTest::newRow("no PIN set, flags only") << "" << false << "" << "" << "" << "Security settings saved" << true;
    // The blanks around the confirmation do not make it differ: both texts are trimmed before they
    // are compared.
    QTest::newRow("no PIN set, 4 digits") << "" << false << "1234" << " 1234 " << "" << "Security settings saved" << true;
    // The longest PIN allowed. Together with the 3, 4 and 11 digit rows it marks both ends of the
    // range from 4 to 10.
    QTest::newRow("10 digits") << "" << false << "1234567890" << "1234567890" << "" << "Security settings saved" << true;
    QTest::newRow("3 digits") << "" << false << "123" << "123" << "" << "PIN must be at least 4 digits" << false;
    QTest::newRow("11 digits") << "" << false << "12345678901" << "12345678901" << "" << "PIN must be at most 10 digits" << false;
    QTest::newRow("letters") << "" << false << "abcd" << "abcd" << "" << "PIN must contain digits only" << false;
    QTest::newRow("no match") << "" << false << "1234" << "1243" << "" << "PINs do not match" << false;
    QTest::newRow("PIN set and right") << "4321" << false << "5678" << "5678" << "4321" << "Security settings saved" << true;
    QTest::newRow("PIN set, flags only, right") << "4321" << false << "" << "" << "4321" << "Security settings saved" << true;
    QTest::newRow("PIN set and wrong") << "4321" << false << "" << "" << "9999" << "Not saved" << false;
    QTest::newRow("PIN set, dismissed") << "4321" << false << "5678" << "5678" << "dismiss" << "Not saved" << false;
    // The page loaded without a PIN and the dialog still has to appear, so the guard goes by what
    // the server holds at the time of the save and not by what the page read when it opened.
    QTest::newRow("PIN set after opening, right") << "4321" << true << "5678" << "5678" << "4321" << "Security settings saved" << true;
    QTest::newRow("PIN set after opening, flags only, dismissed") << "4321" << true << "" << "" << "dismiss" << "Not saved" << false;
  }
  // Each row fills both fields, switches one flag on, saves, and answers the PIN dialog if one is
  // expected. The request, the fields, the switch and the message are checked afterwards, because
  // a refused save must leave the server untouched and the page consistent.
  void pinTable() {
    QFETCH(QString, serverPin);
    QFETCH(bool, setLater);
    QFETCH(QString, newPin);
    QFETCH(QString, confirm);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(bool, sent);
    f.newCase();
    if (!serverPin.isEmpty() && !setLater) f.shop.setPin(f.account.tenantId, serverPin);
    test_support::AppFixture app;
    auto* page = open<PasswordSettingsScreen>(app);
    QVERIFY(page);
    // The page knows only what it loaded, so in the rows where the PIN is set later it must still
    // report none here.
    QCOMPARE(page->pinSet(), !serverPin.isEmpty() && !setLater);
    // Another computer sets a PIN while this page is open.
    if (setLater) f.shop.setPin(f.account.tenantId, serverPin);
    child<QLineEdit>(page, "newPinField")->setText(newPin);
    child<QLineEdit>(page, "confirmPinField")->setText(confirm);
    // Switch "Edit Rental" on.
    QTest::mouseClick(toggleRow(page, QStringLiteral("Edit Rental"))->toggle(), Qt::LeftButton);
    QVERIFY(toggleRow(page, QStringLiteral("Edit Rental"))->value());
    SnackLog snacks(app.messenger());
    // The shared save() helper does not fit here: it would sit waiting for saveFinished while the
    // dialog needs an answer before the save can end. The spy is made before the click, because a
    // refusal by the PIN rules may come at once.
    QSignalSpy saved(page, &PasswordSettingsScreen::saveFinished);
    QTest::mouseClick(page->findChild<SettingsActionBar*>()->saveButton(), Qt::LeftButton);
    if (!answer.isEmpty()) {
      QTRY_COMPARE(app.top()->name(), QStringLiteral("pin_dialog"));
      QWidget* dialog = app.top()->content();
      if (answer == QStringLiteral("dismiss")) {
        // The PIN dialog cannot be dismissed beside it: closed with its Cancel button.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
      } else {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("pinField"));
        field->setText(answer);
        QTest::keyClick(field, Qt::Key_Return);
        // A wrong PIN leaves the dialog open with an error text, and the save goes on waiting.
        // Cancelling ends it, so 9999 against 4321 finishes as "Not saved". A right PIN needs no
        // further step.
        if (answer != serverPin) {
          QTRY_VERIFY(!dialog->findChild<QLabel*>(QStringLiteral("pinError"))->text().isEmpty());
          QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
        }
      }
    }
    QVERIFY(saved.count() > 0 || saved.wait(test_support::ceilingMs()));
    const auto posts = f.requestsTo("POST", "/settings/password-settings");
    QCOMPARE(posts.size(), sent ? 1 : 0);
    if (sent) {
      QByteArray body = R"({"require_password_for_delete":false,"require_password_for_edit":true,)"
                        R"("require_password_for_reopen":false,"require_password_for_return":false,)"
                        R"("require_password_for_payment":false)";
      // The new PIN is sent trimmed and as the last key. When the field is empty the key is left
      // out altogether, not sent as an empty text, so a save of the flags alone carries no PIN.
      if (!newPin.trimmed().isEmpty()) body += QByteArray(",\"new_pin\":\"") + newPin.trimmed().toUtf8() + '"';
      body += '}';
      QCOMPARE(posts.first().body, body);
      // A successful save empties the field, while a refused one keeps what was typed so that it
      // can be corrected.
      QCOMPARE(child<QLineEdit>(page, "newPinField")->text(), QString());
      QCOMPARE(page->pinSet(), !serverPin.isEmpty() || !newPin.isEmpty());
    } else {
      QCOMPARE(child<QLineEdit>(page, "newPinField")->text(), newPin);
      // Refused before asking anything: the switch stays as the user left it. Refused by the PIN:
      // the switches show what the server holds, and whether it has a PIN.
      QCOMPARE(toggleRow(page, QStringLiteral("Edit Rental"))->value(), answer.isEmpty());
      if (!answer.isEmpty()) {
        // This matters most for the rows where the PIN is set later: the page opened without one
        // and must have learned of it by now, so its card changes from "Set New PIN" to "Change
        // PIN" although nothing was saved.
        QVERIFY(page->pinSet());
        QCOMPARE(child<SettingsCard>(page, "pinCard")->title(), QStringLiteral("Change PIN"));
      }
    }
    QVERIFY2(snacks.all().contains(message), qPrintable(snacks.all().join('|')));
    // Checked for every outcome, since a button left disabled after a refusal would block the next
    // try.
    QVERIFY(page->findChild<SettingsActionBar*>()->saveButton()->isEnabled());
  }

  void pinPageShowsTheNewState() {
    f.newCase();
    test_support::AppFixture app;
    auto* page = open<PasswordSettingsScreen>(app);
    QVERIFY(page);
    // The pointer is kept across the save and read again afterwards, so the page has to retitle
    // this same card and not build a new one.
    auto* title = child<SettingsCard>(page, "pinCard");
    QCOMPARE(title->title(), QStringLiteral("Set New PIN"));
    QCOMPARE(page->findChild<SettingsInfoBox*>()->text(), QStringLiteral("No PIN set yet. Set a PIN to protect sensitive actions."));
    // The eye shows and hides both fields.
    auto* newPin = child<QLineEdit>(page, "newPinField");
    auto* confirm = child<QLineEdit>(page, "confirmPinField");
    QCOMPARE(newPin->echoMode(), QLineEdit::Password);
    // Only the first field's action is triggered, yet both fields must change, so the two share
    // one visibility state.
    newPin->findChild<QAction*>(QStringLiteral("pinVisibility"))->trigger();
    QCOMPARE(newPin->echoMode(), QLineEdit::Normal);
    QCOMPARE(confirm->echoMode(), QLineEdit::Normal);
    newPin->findChild<QAction*>(QStringLiteral("pinVisibility"))->trigger();
    QCOMPARE(confirm->echoMode(), QLineEdit::Password);
    test_support::saveScreenshot(&app.root(), QStringLiteral("security_pin_settings"));
    newPin->setText(QStringLiteral("2468"));
    confirm->setText(QStringLiteral("2468"));
    QVERIFY(save(page));
    QCOMPARE(title->title(), QStringLiteral("Change PIN"));
    QCOMPARE(page->findChild<SettingsInfoBox*>()->text(),
             QStringLiteral("PIN is set. You can change it below. Sensitive actions are protected."));
  }

  void guardAndPageAgreeOnOneAndTrue_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("pinSet");
    QTest::addColumn<bool>("editOn");
    QTest::newRow("1 and 1") << QByteArray(R"({"has_pin":1,"require_password_for_edit":1})") << true << true;
    QTest::newRow("true and true") << QByteArray(R"({"has_pin":true,"require_password_for_edit":true})") << true << true;
    // Either key is enough: has_pin_set alone also tells the page that there is a PIN.
    QTest::newRow("has_pin_set only") << QByteArray(R"({"has_pin_set":true,"require_password_for_edit":true})") << true << true;
    // The text "1" does not switch the edit flag on, although the number 1 does in the first row.
    // The text "true" is accepted for has_pin here and for the flag in the next row.
    QTest::newRow("the texts true and 1") << QByteArray(R"({"has_pin":"true","require_password_for_edit":"1"})") << true << false;
    QTest::newRow("the text true") << QByteArray(R"({"has_pin":false,"require_password_for_edit":"true"})") << false << true;
    QTest::newRow("nothing") << QByteArray("{}") << false << false;
  }
  // The same reply goes to the page through the server and to PinHelper::pinRequired() directly.
  // If the two read it differently, the page could show a protection that the guard does not
  // apply. In the row "the text true" the flag is on but there is no PIN, so the guard must not
  // ask.
  void guardAndPageAgreeOnOneAndTrue() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, pinSet);
    QFETCH(bool, editOn);
    scriptSettings("/settings/password-settings", reply);
    test_support::AppFixture app;
    auto* page = open<PasswordSettingsScreen>(app);
    QVERIFY(page);
    QCOMPARE(page->pinSet(), pinSet);
    QCOMPARE(toggleRow(page, QStringLiteral("Edit Rental"))->value(), editOn);
    QCOMPARE(child<SettingsCard>(page, "pinCard")->title(), pinSet ? QStringLiteral("Change PIN") : QStringLiteral("Set New PIN"));
    // The guard asks exactly when the page shows the protection on.
    QCOMPARE(PinHelper::pinRequired(parse(reply.toStdString()), QStringLiteral("edit")), pinSet && editOn);
  }
};

// A plain function and not a main(), so the caller supplies the QApplication that the widgets
// need. The result is that of qExec(), 0 when all tests passed.
int runPrintPinTests(int argc, char** argv) {
  PrintPinTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_print_pin.moc"
