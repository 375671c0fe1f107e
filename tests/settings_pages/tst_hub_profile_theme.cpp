// The settings hub (its groups and where each card leads), the business profile (prefill, the
// body it sends, the checks of the operating values, the cache reload) and the theme picker.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/preferences.h"
#include "screens/settings/business_profile_screen.h"
#include "screens/settings/settings_hub_screen.h"
#include "screens/settings/theme_picker_screen.h"
#include "services/settings_cache.h"
#include "settings_pages/pages_fixture.h"
#include "support/test_env.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"

using namespace pages_test;

namespace {

// Looks up the input fields and the save button of an open business profile by object name, so
// that a test can fill in and read the form directly. The pointers are not owned and are valid
// only as long as the page lives. A null page or an unknown name leaves null pointers, so tests
// verify the page before building this.
struct Profile {
  explicit Profile(QWidget* page)
      : cutoff(child<QLineEdit>(page, "cutoffField")),
        freeDays(child<QLineEdit>(page, "freeDaysField")),
        savings(child<QLineEdit>(page, "savingsField")),
        name(child<QLineEdit>(page, "businessNameField")),
        phone(child<QLineEdit>(page, "phoneField")),
        email(child<QLineEdit>(page, "loginEmailField")),
        notification(child<QLineEdit>(page, "notificationEmailField")),
        recipients(child<QPlainTextEdit>(page, "recipientsField")),
        address(child<QPlainTextEdit>(page, "addressField")),
        save(child<QPushButton>(page, "saveButton")) {}
  QLineEdit *cutoff, *freeDays, *savings, *name, *phone, *email, *notification;
  QPlainTextEdit *recipients, *address;
  QPushButton* save;
};

}  // namespace

// The slots share one fake shop server through f. Those that need a shop call newCase first, which
// signs in a new shop, restores the standard replies and empties the request record, so counts
// start at zero. A typical profile test then prepares the server's data, opens the page, edits
// fields, starts a signal spy, clicks save, waits for saveFinished and inspects the request body
// and the snack bars. The theme belongs to the whole process, so its test sets it at the start and
// puts it back at the end.
class HubProfileThemeTest : public QObject {
  Q_OBJECT

  ShopFixture f;

  // Opens the business profile over a fresh app and waits for its load.
  BusinessProfileScreen* openProfile(test_support::AppFixture& app) {
    // Returns null when the load does not finish in time, and each caller checks that with
    // QVERIFY; the macro cannot be used here because it returns without a value. The spy is
    // connected before the push so that it sees the load from its beginning. loadFinished also
    // comes after a failed load, so a page returned here may be showing its error.
    auto* page = new BusinessProfileScreen();
    QSignalSpy loaded(page, &BusinessProfileScreen::loadFinished);
    app.navigator().pushPage(page);
    if (!loaded.wait(test_support::ceilingMs())) return nullptr;
    return page;
  }

private Q_SLOTS:
  // Qt Test runs this once before the other slots. From here on the server is listening and the
  // API base address points to it.
  void initTestCase() { f.start(); }

  // ---- Hub ------------------------------------------------------------------------------------

  void hubGroupsAndTheirCounts() {
    test_support::AppFixture app(new SettingsHubScreen());
    auto* hub = app.top()->content();
    QStringList titles, counts;
    // findChildren walks the widgets in child order, so comparing whole lists checks the order of
    // the groups as well as their names.
    for (auto* l : hub->findChildren<QLabel*>(QStringLiteral("hubGroupTitle"))) titles << l->text();
    for (auto* l : hub->findChildren<QLabel*>(QStringLiteral("hubGroupCount"))) counts << l->text();
    QCOMPARE(titles, (QStringList{"Appearance & Layout", "Forms & Fields", "Extra Form Fields", "Tables & Columns",
                                  "Printer & Receipts", "Reports", "Actions & Security", "Business"}));
    QCOMPARE(counts, (QStringList{"4", "3", "5", "1", "1", "3", "2", "4"}));
    // The group counts add up to the cards: 4+3+5+1+1+3+2+4 = 23. A new card changes its group's
    // count and this total, and needs a row in the table below.
    QCOMPARE(hub->findChildren<settings_hub::HubCard*>().size(), 23);
    test_support::saveScreenshot(&app.root(), QStringLiteral("settings_hub"));
  }

  // One row for each of the 23 cards, in the hub's order. Five cards open the same
  // FormFieldsScreen, so only the subtitle tells whether the right form was opened. Where the page
  // is empty, the test asks just that some named page opens; where the subtitle is empty, it is
  // not checked.
  void eachHubCardOpensItsPage_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("page");      // empty: another part's page (its own or "Coming Soon")
    QTest::addColumn<QString>("subtitle");  // the settings page's subtitle, where it has one
    QTest::newRow("theme") << "Appearance / Theme" << "ThemePickerScreen" << "";
    QTest::newRow("sidebar") << "Sidebar Modules" << "SidebarSettingsScreen" << "Sidebar Modules";
    QTest::newRow("cards") << "Dashboard Cards" << "DashboardCardsSettingsScreen" << "Dashboard Cards";
    QTest::newRow("quick") << "Quick Actions" << "QuickActionsSettingsScreen" << "Quick Actions";
    QTest::newRow("rental form") << "Rental Form Fields" << "RentalFormFieldsScreen" << "Rental Form Fields";
    QTest::newRow("return form") << "Return Form Fields" << "ReturnFormFieldsScreen" << "Return Form Fields";
    QTest::newRow("payment form") << "Payment Form Fields" << "PaymentFormFieldsScreen" << "Payment Form Fields";
    QTest::newRow("items") << "Item Form Fields" << "FormFieldsScreen" << "Item Form Fields";
    QTest::newRow("customers") << "Customer Form Fields" << "FormFieldsScreen" << "Customer Form Fields";
    QTest::newRow("loader") << "Loader Income Fields" << "FormFieldsScreen" << "Loader Income Fields";
    QTest::newRow("partner payments") << "Partner Payment Fields" << "FormFieldsScreen" << "Partner Payment Fields";
    QTest::newRow("purchases") << "Purchase Form Fields" << "FormFieldsScreen" << "Purchase Form Fields";
    QTest::newRow("columns") << "Rental Table Columns" << "RentalTableColumnsScreen" << "Rental Table Columns";
    QTest::newRow("print") << "Print Settings" << "PrintSettingsScreen" << "Print Settings";
    QTest::newRow("item report") << "Item Revenue Report" << "" << "";
    QTest::newRow("category report") << "Category Report" << "" << "";
    QTest::newRow("stock") << "Stock Summary" << "" << "";
    QTest::newRow("actions") << "Rental Action Buttons" << "RentalActionsScreen" << "Rental Action Buttons";
    QTest::newRow("pin") << "Security & PIN" << "PasswordSettingsScreen" << "Security & PIN";
    QTest::newRow("bin") << "Recycle Bin" << "" << "";
    QTest::newRow("team") << "Team Members" << "" << "";
    QTest::newRow("categories") << "Item Categories" << "" << "";
    QTest::newRow("profile") << "Business Profile" << "BusinessProfileScreen" << "";
  }
  void eachHubCardOpensItsPage() {
    QFETCH(QString, card);
    QFETCH(QString, page);
    QFETCH(QString, subtitle);
    f.newCase();
    test_support::AppFixture app(new SettingsHubScreen());
    auto* hub = app.top()->content();
    auto* button = buttonWithText<settings_hub::HubCard>(hub, card);
    QVERIFY(button);
    // The depth is taken before the key press, so the check afterwards proves that exactly one
    // page was pushed. It is a plain QCOMPARE, so the push must happen within the key press
    // itself.
    const int depth = app.navigator().depth();
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);  // reachable by keyboard
    QCOMPARE(app.navigator().depth(), depth + 1);
    QWidget* opened = app.top()->content();
    if (!page.isEmpty()) QCOMPARE(opened->objectName(), page);
    // This also covers the rows without an expected page: whatever opens must at least carry an
    // object name.
    QVERIFY(!opened->objectName().isEmpty());
    if (!subtitle.isEmpty()) {
      // The subtitle may appear later than the page itself, so wait for the label before reading
      // it.
      QTRY_VERIFY(opened->findChild<QLabel*>(QStringLiteral("settingsSubtitle")));
      QCOMPARE(opened->findChild<QLabel*>(QStringLiteral("settingsSubtitle"))->text(), subtitle);
    }
    // Closing it leaves the hub as it was and asks nothing.
    app.navigator().pop();
    QTRY_COMPARE(app.navigator().depth(), depth);
    // The same widget must be back on top, which shows that the hub was kept and not built again.
    QCOMPARE(app.top()->content(), hub);
    // What the closed page had sent has arrived (or been given up), then nothing more comes.
    QVERIFY(test_support::waitForQuiet());
    // The order matters here: wait for quiet, let the connections close, and only then clear the
    // record. If it were cleared earlier, a late request from the closed page would be taken for
    // one the hub sent after the return.
    QTRY_COMPARE(f.server.openConnections(), 0);
    f.server.clearRequests();
    QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
  }

  // ---- Business profile -------------------------------------------------------------------------

  void profilePrefillsFromTheServer() {
    f.newCase();
    Json changes = Json::object();
    changes["default_savings_percent"] = 12.5;
    changes["free_days_after_pickup"] = 2;
    changes["phone"] = "0300-1234567";
    // The settings must be on the server before the page opens, because the page reads them as it
    // loads.
    f.shop.setBusinessSettings(f.account.tenantId, changes);
    test_support::AppFixture app;
    auto* page = openProfile(app);
    QVERIFY(page);
    Profile p(page);
    // Numbers are shown in their short form: 12.5 stays "12.5" and the whole number 2 shows as "2"
    // without decimals.
    QCOMPARE(p.savings->text(), QStringLiteral("12.5"));
    QCOMPARE(p.freeDays->text(), QStringLiteral("2"));
    QCOMPARE(p.cutoff->text(), QStringLiteral("18:00"));
    QCOMPARE(p.phone->text(), QStringLiteral("0300-1234567"));
    QCOMPARE(p.email->text(), f.account.email);
    // The login email can be seen but not edited here, although saving still sends it along with
    // the other values.
    QVERIFY(!p.email->isEnabled());
    QVERIFY(p.save->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("business_profile"));

    // Missing keys show their defaults.
    f.newCase();
    // The shop's own replies are removed so that the empty object is what the page receives. The
    // values checked below, 18:00, 0 and 20, must therefore come from the page's own defaults.
    f.server.clearReplies();  // only the scripted answer
    f.server.setReply("GET", "/api/business-settings", test_support::Reply::json(200, QByteArray("{}")));
    test_support::AppFixture app2;
    auto* page2 = openProfile(app2);
    QVERIFY(page2);
    Profile q(page2);
    QCOMPARE(q.cutoff->text(), QStringLiteral("18:00"));
    QCOMPARE(q.freeDays->text(), QStringLiteral("0"));
    QCOMPARE(q.savings->text(), QStringLiteral("20"));
    // Gives the path back to the fake shop; newCase does the same two steps at the start of a
    // case.
    f.server.clearReplies();
    f.shop.install(f.server);
  }

  void profileSendsTheNineKeysInOrder() {
    f.newCase();
    test_support::AppFixture app;
    auto* page = openProfile(app);
    QVERIFY(page);
    Profile p(page);
    // Surrounding blanks are dropped before sending: the name goes out as "Tent House", and " 3 "
    // becomes the number 3.
    p.name->setText(QStringLiteral("  Tent House  "));
    p.freeDays->setText(QStringLiteral(" 3 "));
    p.cutoff->clear();                // empty: the default time is sent, the field stays empty
    p.savings->setText(QStringLiteral("20"));
    p.address->setPlainText(QStringLiteral("Main Road"));
    // The spy must exist before the click, or a quick answer could be missed.
    QSignalSpy saved(page, &BusinessProfileScreen::saveFinished);
    SnackLog snacks(app.messenger());
    QTest::mouseClick(p.save, Qt::LeftButton);
    QVERIFY(saved.wait(test_support::ceilingMs()));
    const auto posts = f.requestsTo("POST", "/business-settings");
    QCOMPARE(posts.size(), 1);
    // The raw bytes are compared because parsed JSON could hide a change in key order or between
    // 20 and 20.0. Empty fields are not all treated alike: the phone goes out as an empty string,
    // while the notification email and the additional recipients go out as null.
    const QByteArray expected =
        R"({"cutoff_time":"18:00","free_days_after_pickup":3,"default_savings_percent":20.0,"business_name":"Tent House",)"
        R"("phone":"",)" + QByteArray("\"email\":\"") + f.account.email.toUtf8() +
        QByteArray("\",\"notification_email\":null,\"additional_recipients\":null,\"address\":\"Main Road\"}");
    QCOMPARE(posts.first().body, expected);
    QCOMPARE(p.cutoff->text(), QString());
    QVERIFY(snacks.all().contains(QStringLiteral("Saved")));
    // Save must be usable again after a successful save, so that the user can go on editing.
    QVERIFY(p.save->isEnabled());
  }

  // Hours may have one or two digits, minutes need two, and blanks around the time are ignored.
  // Accepted times come out padded, so "7:30" gives "07:30". Seconds pass only as 00: "0:05:00"
  // gives "00:05", but "18:00:30" is refused because cutting it to HH:MM would change the time.
  // 24:00 and 18:60 lie just past the valid range.
  void cutoffTable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");  // empty: refused
    QTest::newRow("18:00") << "18:00" << "18:00";
    QTest::newRow("07:30 with blanks") << " 07:30 " << "07:30";
    QTest::newRow("7:30") << "7:30" << "07:30";
    QTest::newRow("18:00:00") << "18:00:00" << "18:00";
    QTest::newRow("0:05:00") << "0:05:00" << "00:05";
    QTest::newRow("18:00:30") << "18:00:30" << "";
    QTest::newRow("18:00:") << "18:00:" << "";
    QTest::newRow("7:5") << "7:5" << "";
    QTest::newRow("24:00") << "24:00" << "";
    QTest::newRow("18:60") << "18:60" << "";
    QTest::newRow("6pm") << "6pm" << "";
  }
  void cutoffTable() {
    QFETCH(QString, text);
    QFETCH(QString, sent);
    const auto read = business_profile::readCutoff(text);
    // readCutoff returns a variant: alternative 0 holds the normalized time and alternative 1 the
    // message for the user. Checking the index first matters, since std::get throws when the other
    // alternative is held.
    QCOMPARE(read.index() == 0, !sent.isEmpty());
    if (!sent.isEmpty()) QCOMPARE(std::get<0>(read), sent);
    else QCOMPARE(std::get<1>(read), QStringLiteral("Cutoff Time must be a time of day as HH:MM (00:00 to 23:59)"));
  }

  // A server that keeps the cutoff with seconds: the page shows it as HH:MM and saves it so.
  void cutoffWithSecondsLoadsAndSaves() {
    f.newCase();
    Json changes = Json::object();
    changes["cutoff_time"] = "18:00:00";
    f.shop.setBusinessSettings(f.account.tenantId, changes);
    test_support::AppFixture app;
    auto* page = openProfile(app);
    QVERIFY(page);
    Profile p(page);
    QCOMPARE(p.cutoff->text(), QStringLiteral("18:00"));
    QSignalSpy saved(page, &BusinessProfileScreen::saveFinished);
    SnackLog snacks(app.messenger());
    // Saves without touching a field, so the value as loaded has to pass the page's own cutoff
    // check.
    QTest::mouseClick(p.save, Qt::LeftButton);
    QVERIFY(saved.wait(test_support::ceilingMs()));
    // The whole list is compared, so a refusal or any other message next to "Saved" would fail the
    // test.
    QCOMPARE(snacks.all(), QStringList{"Saved"});
    const auto posts = f.requestsTo("POST", "/business-settings");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().json()["cutoff_time"], Json("18:00"));
  }

  // The rows sit on both sides of each limit. 999999999 free days pass and 1000000000, one more,
  // is refused. "1e1" would be 10 and in range, but the exponent form is not accepted.
  // "12.34567890123456" has 2 + 14 = 16 digits, one over the limit of 15. Both fields left empty
  // are not an error: 0 days and 20 percent are sent.
  void operatingValuesTable_data() {
    QTest::addColumn<QString>("freeDays");
    QTest::addColumn<QString>("savings");
    QTest::addColumn<QString>("refusal");  // empty: sent
    QTest::newRow("defaults when empty") << "" << "" << "";
    QTest::newRow("2.5 days") << "2.5" << "20" << "Free Days must be a whole number of 0 or more";
    QTest::newRow("word days") << "abc" << "20" << "Free Days must be a whole number of 0 or more";
    QTest::newRow("negative days") << "-1" << "20" << "Free Days must be a whole number of 0 or more";
    QTest::newRow("percent 12.5") << "0" << "12.5" << "";
    QTest::newRow("percent 101") << "0" << "101" << "Default Savings % must be a number from 0 to 100";
    QTest::newRow("percent word") << "0" << "abc" << "Default Savings % must be a number from 0 to 100";
    QTest::newRow("percent in exponent form") << "0" << "1e1" << "Default Savings % must be a number from 0 to 100";
    QTest::newRow("percent of sixteen digits") << "0" << "12.34567890123456" << "Default Savings % can have at most 15 digits";
    QTest::newRow("percent minus zero") << "0" << "-0" << "";
    QTest::newRow("ten-digit days") << "1000000000" << "20" << "Free Days can be at most 999,999,999";
    QTest::newRow("nine-digit days") << "999999999" << "20" << "";
  }
  void operatingValuesTable() {
    QFETCH(QString, freeDays);
    QFETCH(QString, savings);
    QFETCH(QString, refusal);
    f.newCase();
    test_support::AppFixture app;
    auto* page = openProfile(app);
    QVERIFY(page);
    Profile p(page);
    p.freeDays->setText(freeDays);
    p.savings->setText(savings);
    QSignalSpy saved(page, &BusinessProfileScreen::saveFinished);
    SnackLog snacks(app.messenger());
    QTest::mouseClick(p.save, Qt::LeftButton);
    // A refusal needs no server, so saveFinished may already have come during the click. wait()
    // only notices signals that arrive after it starts, hence the look at the count first.
    QVERIFY(saved.count() > 0 || saved.wait(test_support::ceilingMs()));
    const auto posts = f.requestsTo("POST", "/business-settings");
    if (refusal.isEmpty()) {
      QCOMPARE(posts.size(), 1);
      const Json body = posts.first().json();
      // The days are compared as JSON text, so 0 sent as 0.0 would fail. The percent is compared
      // as a number, which lets "-0" match whichever sign the zero is sent with.
      QCOMPARE(body["free_days_after_pickup"].dump(), freeDays.isEmpty() ? std::string("0") : freeDays.toStdString());
      QCOMPARE(body["default_savings_percent"].get<double>(), savings.isEmpty() ? 20.0 : savings.toDouble());
    } else {
      QCOMPARE(posts.size(), 0);  // refused input is never sent as 0
      QVERIFY2(snacks.all().contains(refusal), qPrintable(snacks.all().join('|')));
    }
  }

  // The cache is one object for the whole process. It is read right after saveFinished without
  // retrying, so the page has to update the cache before it emits that signal; emitting earlier
  // would let listeners read the old cutoff.
  void savedCutoffReachesTheCacheAtOnce() {
    f.newCase();
    test_support::AppFixture app;
    auto* page = openProfile(app);
    QVERIFY(page);
    Profile p(page);
    p.cutoff->setText(QStringLiteral("19:30"));
    QSignalSpy saved(page, &BusinessProfileScreen::saveFinished);
    QTest::mouseClick(p.save, Qt::LeftButton);
    QVERIFY(saved.wait(test_support::ceilingMs()));
    QCOMPARE(SettingsCache::instance().cutoffTime(), QStringLiteral("19:30"));
  }

  void profileFailuresKeepAWayBack() {
    f.newCase();
    // The failure is queued before the page opens, so that the load receives it. openProfile still
    // returns the page, because loadFinished is emitted for a failed load too.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    test_support::AppFixture app;
    auto* page = openProfile(app);
    QVERIFY(page);
    QCOMPARE(child<QLabel>(page, "profileError")->text(), QStringLiteral("Failed to load business settings"));
    QVERIFY(child<QLabel>(page, "profileError")->isVisible());
    // The app bar's back arrow is there in the error state.
    const int depth = app.navigator().depth();
    auto* back = child<QAbstractButton>(page, "appBarBack");
    QVERIFY(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    // One page fewer than before means that the back arrow closed the profile. The check retries,
    // as the pop may take a moment to finish.
    QTRY_COMPARE(app.navigator().depth(), depth - 1);
  }

  void profileSaveFailureShowsTheError() {
    f.newCase();
    test_support::AppFixture app;
    auto* page = openProfile(app);
    QVERIFY(page);
    Profile p(page);
    // Queued only after the page has loaded, so that the save receives the 500 and not the load.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    QSignalSpy saved(page, &BusinessProfileScreen::saveFinished);
    SnackLog snacks(app.messenger());
    QTest::mouseClick(p.save, Qt::LeftButton);
    QVERIFY(saved.wait(test_support::ceilingMs()));
    QVERIFY(snacks.all().contains(QStringLiteral("Error: Failed to save business settings")));
    // A failed save must leave the button enabled, so that the user can try again with the values
    // still in the form.
    QVERIFY(p.save->isEnabled());
  }

  // ---- Theme picker ---------------------------------------------------------------------------

  void themeChangeRestylesOpenPages() {
    // Starts from a known theme, whatever was set before in this process.
    api_test::run(ThemeService::setTheme(AppTheme::indigo()));
    test_support::AppFixture app(new SettingsHubScreen());
    app.navigator().pushPage(new ThemePickerScreen());
    auto* picker = qobject_cast<ThemePickerScreen*>(app.top()->content());
    QVERIFY(picker);
    QCOMPARE(picker->currentThemeText(), QStringLiteral("Current theme: Indigo"));
    const auto cards = picker->findChildren<ThemeCard*>();
    QCOMPARE(cards.size(), 5);
    int selected = 0;
    // Counting the selected cards shows that exactly one is marked; the check after it shows that
    // this one is Indigo.
    for (auto* c : cards) selected += c->isSelected() ? 1 : 0;
    QCOMPARE(selected, 1);
    QVERIFY(child<ThemeCard>(picker, "themeCard_indigo")->isSelected());
    test_support::saveScreenshot(&app.root(), QStringLiteral("theme_picker_indigo"));

    QTest::mouseClick(child<ThemeCard>(picker, "themeCard_rose"), Qt::LeftButton);
    // The change may complete after the click, so this line waits for it. The checks that follow
    // do not wait, so the picker's text, the card marks and the application style sheet must
    // already agree once the current theme reads as rose.
    QTRY_COMPARE(ThemeService::current().value().key, QStringLiteral("rose"));
    QCOMPARE(picker->currentThemeText(), QStringLiteral("Current theme: Rose"));
    QVERIFY(child<ThemeCard>(picker, "themeCard_rose")->isSelected());
    QVERIFY(!child<ThemeCard>(picker, "themeCard_indigo")->isSelected());
    // The whole program is restyled (the application style sheet follows the theme), and the
    // choice is kept for the next start.
    QCOMPARE(qApp->styleSheet(), appStyleSheet(AppTheme::rose()));
    // The stored choice may be written a little later, so this retries. A key not yet written
    // reads as an empty string, which does not match.
    QTRY_COMPARE(Preferences::instance().getString(ThemeService::kPreferenceKey).value_or(QString()),
                 QStringLiteral("rose"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("theme_picker_rose"));
    // Puts Indigo back, since the theme outlives this test and main runs further suites in the
    // same process.
    api_test::run(ThemeService::setTheme(AppTheme::indigo()));
  }

};

// Like the other suites, returns its number of failures for main to add up.
int runHubProfileThemeTests(int argc, char** argv) {
  HubProfileThemeTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_hub_profile_theme.moc"
