// The configurable-list pages: reading a list into the edit map and the body back, each page's
// save against the fake shop, rental and quick actions kept apart, the sidebar modules' groups,
// reset, and the sidebar redrawn after a save.
#include <QLineEdit>
#include <QPushButton>

#include "core/app_error.h"
#include "core/json_write.h"
#include "screens/settings/settings_list_screen.h"
#include "services/settings_cache.h"
#include "settings_pages/pages_fixture.h"
#include "ui/state_views.h"
#include "widgets/settings/settings_action_bar.h"
#include "widgets/settings/settings_card.h"
#include "widgets/settings/settings_field_row.h"
#include "widgets/sidebar.h"

using namespace pages_test;
using test_support::Reply;
namespace sl = settings_list;

// Checks the settings list pages at two levels: the first tests call the reading and body-building
// functions directly, the rest push a real screen, work it with mouse and key events, and inspect
// the requests that reached the fake server. The shared fixture holds that server and the shop
// behind it, and the settings cache is a single instance that outlives each test. Tests that rely
// on the shop's data start with newCase, while those that need an exact reply put their own on the
// server. A typical test opens a page, edits a row, clears the request log, saves, then compares
// the posted bytes.
class ListsTest : public QObject {
  Q_OBJECT

  ShopFixture f;

  // Pushes a page and waits until its first load has ended. The spy is attached before the push so
  // that a quick load cannot be missed. The signal also arrives after a failed load, which the
  // unreadable-reply test depends on, so a returned page may be showing its error view. A timeout
  // gives nullptr, so callers verify the pointer before using it.
  SettingsListScreen* open(test_support::AppFixture& app, sl::Config config) {
    auto* page = new SettingsListScreen(std::move(config));
    QSignalSpy loaded(page, &SettingsListScreen::loadFinished);
    app.navigator().pushPage(page);
    if (!loaded.wait(test_support::ceilingMs())) return nullptr;
    return page;
  }

  // True means that saveFinished arrived in time, not that the server accepted the save; callers
  // check the posted request or the message for that.
  static bool save(SettingsListScreen* page) {
    QSignalSpy saved(page, &SettingsListScreen::saveFinished);
    QTest::mouseClick(page->findChild<SettingsActionBar*>()->saveButton(), Qt::LeftButton);
    return saved.wait(test_support::ceilingMs());
  }

  // Gives one "title/count" string per card, such as "Contact/2", so that grouping, order and
  // entry counts can be compared in a single list.
  static QStringList cardTitles(QWidget* page) {
    QStringList out;
    for (auto* c : page->findChildren<SettingsCard*>()) out << c->title() + QLatin1Char('/') + c->countText();
    return out;
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  // Qt Test runs this after every test function and every data row. The replies are cleared first
  // and the shop installed afterwards, so canned replies from one test do not reach the next and
  // the shop answers again.
  void cleanup() {
    f.server.clearReplies();
    f.shop.install(f.server);
  }

  // ---- The edit map and the body ----------------------------------------------------------------

  void editMapAndBody_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("withRequired");
    QTest::addColumn<QByteArray>("body");
    // Covers how show is read: true, 1 and "true" all become true, while false and an absent
    // member become false. The body then carries only real booleans.
    QTest::newRow("flags true, 1, \"true\", false, absent")
        << QByteArray(R"([{"key":"a","label":"A","show":true},{"key":"b","label":"B","show":1},)"
                      R"({"key":"c","label":"C","show":"true"},{"key":"d","label":"D","show":false},{"key":"e","label":"E"}])")
        << false
        << QByteArray(R"([{"key":"a","label":"A","show":true},{"key":"b","label":"B","show":true},)"
                      R"({"key":"c","label":"C","show":true},{"key":"d","label":"D","show":false},{"key":"e","label":"E","show":false}])");
    // A label that is absent or null falls back to the entry's key, so x is labelled "x"; the
    // number 12 becomes the string "12".
    QTest::newRow("labels absent, null, a number")
        << QByteArray(R"([{"key":"x","show":true},{"key":"y","label":null},{"key":"z","label":12}])") << false
        << QByteArray(R"([{"key":"x","label":"x","show":true},{"key":"y","label":"y","show":false},{"key":"z","label":"12","show":false}])");
    // With withRequired off, the body drops required even though the entry carries it, together
    // with group and extra.
    QTest::newRow("required only where the list has it")
        << QByteArray(R"([{"key":"a","label":"A","show":true,"required":true,"group":"G","extra":1}])") << false
        << QByteArray(R"([{"key":"a","label":"A","show":true}])");
    // With withRequired on, every entry gets a required member: c has none in the list and is
    // written as false.
    QTest::newRow("required kept, 1 and \"true\" read as on")
        << QByteArray(R"([{"key":"a","label":"A","show":true,"required":1},{"key":"b","label":"B","show":true,"required":"true"},)"
                      R"({"key":"c","label":"C","show":true}])")
        << true
        << QByteArray(R"([{"key":"a","label":"A","show":true,"required":true},{"key":"b","label":"B","show":true,"required":true},)"
                      R"({"key":"c","label":"C","show":true,"required":false}])");
    // The keys z, a, m are out of alphabetical order on purpose, so a body that sorted them would
    // fail.
    QTest::newRow("order kept") << QByteArray(R"([{"key":"z","label":"Z"},{"key":"a","label":"A"},{"key":"m","label":"M"}])")
                                << false
                                << QByteArray(R"([{"key":"z","label":"Z","show":false},{"key":"a","label":"A","show":false},{"key":"m","label":"M","show":false}])");
  }
  // Runs the path a page takes without any widgets: read the list, build the edit map, then write
  // the body from both. The comparison is on bytes, so the order of members inside an entry counts
  // as well as the values.
  void editMapAndBody() {
    QFETCH(QByteArray, list);
    QFETCH(bool, withRequired);
    QFETCH(QByteArray, body);
    Json reply = Json::object();
    reply["fields"] = Json::parse(list.toStdString());
    const Json received = sl::readList(reply, "fields");
    const sl::EditMap edits = sl::editMapFrom(received, withRequired, false);
    QCOMPARE(json_write::writeBytes(sl::bodyFrom(received, edits, withRequired)), body);
  }

  // A reply of the wrong shape is one the page cannot read, and says so as every other page does.
  void badShapesFail_data() {
    QTest::addColumn<QByteArray>("reply");
    // Chooses the reader: true goes through readSidebar, false through readList on "fields".
    QTest::addColumn<bool>("sidebar");
    QTest::newRow("fields is an object") << QByteArray(R"({"fields":{}})") << false;
    QTest::newRow("an entry is not an object") << QByteArray(R"({"fields":[1]})") << false;
    QTest::newRow("groups is an object") << QByteArray(R"({"groups":{}})") << true;
    QTest::newRow("items is a list") << QByteArray(R"({"groups":[{"items":[]}]})") << true;
  }
  void badShapesFail() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, sidebar);
    QList<sl::ModuleGroup> groups;
    sl::EditMap edits;
    try {
      if (sidebar) {
        sl::readSidebar(parse(reply.constData()), groups, edits);
      } else {
        sl::readList(parse(reply.constData()), "fields");
      }
      // Reached only if the reader did not throw, so accepting a bad shape counts as a failure.
      QFAIL("read");
    } catch (const AppError& e) {
      QCOMPARE(e.userText(), QStringLiteral("The server sent an unreadable reply"));
    }
    // A null list is not an error, unlike the {} above: it reads as an empty list.
    QCOMPARE(sl::readList(parse(R"({"fields":null})"), "fields").size(), size_t(0));
  }

  // The lookup ignores case, as "FINANCE" shows, and accepts a longer name such as "Report
  // settings". A group name that matches nothing, like "Misc", gets the folder icon.
  void groupIcons() {
    QCOMPARE(sl::formGroupIcon(QStringLiteral("Contact Info")), sl::formGroupIcon(QStringLiteral("info")));
    QCOMPARE(sl::sidebarGroupIcon(QStringLiteral("FINANCE")), QStringLiteral("wallet"));
    QCOMPARE(sl::sidebarGroupIcon(QStringLiteral("Report settings")), QStringLiteral("bar_chart"));
    QCOMPARE(sl::sidebarGroupIcon(QStringLiteral("Misc")), QStringLiteral("folder"));
  }

  // ---- Each page's save against the shop ------------------------------------------------------

  void eachPageSavesItsList_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("path");
    // The name of the array, used both to find the list in the shop's reply and to wrap it in the
    // posted body.
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("withRequired");
    QTest::addColumn<QString>("message");
    QTest::newRow("rental form") << "rentalFormFields" << QByteArray("/settings/rental-form-fields") << "fields" << true << "Rental form fields saved";
    QTest::newRow("return form") << "returnFormFields" << QByteArray("/settings/return-form-fields") << "fields" << false << "Return form fields saved";
    QTest::newRow("payment form") << "paymentFormFields" << QByteArray("/settings/payment-form-fields") << "fields" << true << "Payment form fields saved";
    QTest::newRow("columns") << "rentalTableColumns" << QByteArray("/settings/rental-table-columns") << "columns" << false << "Table columns saved";
    QTest::newRow("rental actions") << "rentalActions" << QByteArray("/settings/rental-actions") << "actions" << false << "Rental actions saved";
    QTest::newRow("quick actions") << "quickActions" << QByteArray("/settings/quick-actions") << "actions" << false << "Quick actions saved";
    QTest::newRow("dashboard cards") << "dashboardCards" << QByteArray("/settings/dashboard-cards") << "cards" << false << "Dashboard cards saved";
  }
  void eachPageSavesItsList() {
    QFETCH(QString, page);
    QFETCH(QByteArray, path);
    QFETCH(QString, member);
    QFETCH(bool, withRequired);
    QFETCH(QString, message);
    // Keyed by the page column of the data rows. Looking up an unknown name in a const QHash
    // yields an empty std::function, and calling that throws, so a new row needs an entry here
    // too.
    static const QHash<QString, std::function<sl::Config()>> configs{
        {"rentalFormFields", sl::rentalFormFields}, {"returnFormFields", sl::returnFormFields},
        {"paymentFormFields", sl::paymentFormFields}, {"rentalTableColumns", sl::rentalTableColumns},
        {"rentalActions", sl::rentalActions}, {"quickActions", sl::quickActions}, {"dashboardCards", sl::dashboardCards}};
    f.newCase();
    // Drops the ten characters of "/settings/", so "/settings/quick-actions" becomes
    // "quick-actions". The list is taken before the save because it is the baseline for the
    // expected body.
    const Json before = f.shop.settingsList(f.account.tenantId, path.mid(10).toStdString());
    test_support::AppFixture app;
    auto* screen = open(app, configs[page]());
    QVERIFY(screen);
    const Json& entries = before[member.toStdString()];
    QCOMPARE(screen->findChildren<SettingsFieldRow*>().size(), int(entries.size()));
    QCOMPARE(screen->findChild<SettingsCard*>()->countText(), QString::number(entries.size()));
    // Rename the first entry and hide it.
    const QString first = QString::fromStdString(entries[0]["key"].get<std::string>());
    auto* row = screen->rowFor(first);
    // Selecting the old label first makes the typed text replace it instead of adding to it.
    row->labelField()->selectAll();
    QTest::keyClicks(row->labelField(), QStringLiteral("Renamed"));
    QTest::mouseClick(row->shownToggle(), Qt::LeftButton);
    // Holds only if the shop's first entry starts out shown, since the click flips whatever state
    // it had.
    QCOMPARE(row->shownWord(), QStringLiteral("Hidden"));
    SnackLog snacks(app.messenger());
    // Forgets the requests made by the page load, so the POST count and the GET check below see
    // only what the save caused.
    f.server.clearRequests();
    QVERIFY(save(screen));
    // The body: every entry in the shop's order, the edited first one.
    Json expected = Json::array();
    // The loop variable must stay a reference: the first entry is recognised by comparing
    // addresses, and a copy would never match.
    for (const Json& e : entries) {
      Json out = Json::object();
      out["key"] = e["key"];
      // Wrapping the text in Json gives both branches of the conditional the same type.
      out["label"] = &e == &entries[0] ? Json("Renamed") : e["label"];
      out["show"] = &e == &entries[0] ? false : e["show"].get<bool>();
      // Pages without a required switch must not send the member at all; pages with one send false
      // when the shop's entry lacks it.
      if (withRequired) out["required"] = e.value("required", false);
      expected.push_back(out);
    }
    Json body = Json::object();
    body[member.toStdString()] = expected;
    const auto posts = f.requestsTo("POST", path);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().body, json_write::writeBytes(body));
    QVERIFY(snacks.all().contains(message));
    // The cache reloaded after the save, before the message.
    QVERIFY(!f.requestsTo("GET", "/settings/sidebar-modules").isEmpty());
    if (QTest::currentDataTag() == QByteArray("rental form")) {
      // The "?" fallback would come back if the cache had no label for the key, so a missing entry
      // cannot pass as a renamed one.
      QCOMPARE(SettingsCache::instance().getRentalFormFieldLabel(first, QStringLiteral("?")), QStringLiteral("Renamed"));
      test_support::saveScreenshot(&app.root(), QStringLiteral("settings_list_rental_form_fields"));
    }
  }

  void rentalAndQuickActionsNeverCross() {
    f.newCase();
    // Both functions have the same signature, so the list holds plain function pointers and each
    // pass builds a new config.
    for (auto make : {sl::rentalActions, sl::quickActions}) {
      test_support::AppFixture app;
      auto* screen = open(app, make());
      QVERIFY(screen);
      f.server.clearRequests();
      // Nothing has been edited, yet a POST is still expected: saving sends the list whether or
      // not it changed.
      QVERIFY(save(screen));
      const bool rental = screen->objectName() == QStringLiteral("RentalActionsScreen");
      // The two counts are opposites: the rental page gives 1 and 0, the quick actions page 0 and
      // 1. A save sent to both addresses fails just as one sent to the wrong address does.
      QCOMPARE(f.requestsTo("POST", "/settings/rental-actions").size(), rental ? 1 : 0);
      QCOMPARE(f.requestsTo("POST", "/settings/quick-actions").size(), rental ? 0 : 1);
    }
    // Each list kept its own keys.
    const Json rental = f.shop.settingsList(f.account.tenantId, "rental-actions")["actions"];
    const Json quick = f.shop.settingsList(f.account.tenantId, "quick-actions")["actions"];
    QVERIFY(rental.dump() != quick.dump());
  }

  void extraFormFieldsAreGrouped() {
    f.newCase();
    test_support::AppFixture app;
    auto* screen = open(app, sl::formFields(QStringLiteral("items"), QStringLiteral("Item Form Fields")));
    QVERIFY(screen);
    // When loading, the type travels in the query string; when saving, it goes into the body next
    // to the fields, as checked further down.
    QCOMPARE(f.requestsTo("GET", "/settings/form-fields").first().target, QByteArray("/api/settings/form-fields?type=items"));
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("settingsSubtitle"))->text(), QStringLiteral("Item Form Fields"));
    QVERIFY(cardTitles(screen).size() >= 2);
    QVERIFY(screen->findChild<SettingsFieldRow*>(QStringLiteral("ff_name")));
    test_support::saveScreenshot(&app.root(), QStringLiteral("settings_list_item_form_fields"));
    auto* row = screen->rowFor(QStringLiteral("name"));
    QTest::mouseClick(row->requiredToggle(), Qt::LeftButton);
    f.server.clearRequests();
    QVERIFY(save(screen));
    const Json body = f.requestsTo("POST", "/settings/form-fields").first().json();
    QCOMPARE(body["type"].get<std::string>(), std::string("items"));
    QCOMPARE(body["fields"][0]["key"].get<std::string>(), std::string("name"));
    // The group decides which card a row sits in but is not sent back.
    QVERIFY(!body["fields"][0].contains("group"));
    QCOMPARE(body["fields"][0]["required"].get<bool>(), false);  // it was required; switched off
    // The extra lists are not in the cache: no reload.
    QVERIFY(f.requestsTo("GET", "/settings/sidebar-modules").isEmpty());
  }

  void groupedOrderAndOther() {
    // Takes the shop's replies away so that the list below is the only source for the page;
    // cleanup puts the shop back.
    f.server.clearReplies();
    f.server.setReply("GET", "/api/settings/form-fields",
                      Reply::json(200, QByteArray(R"({"fields":[{"key":"phone","group":"Contact"},{"key":"notes"},)"
                                                  R"({"key":"name","group":"Basic"},{"key":"email","group":"Contact"}]})")));
    test_support::AppFixture app;
    auto* screen = open(app, sl::formFields(QStringLiteral("customers"), QStringLiteral("Customer Form Fields")));
    QVERIFY(screen);
    // Cards follow the first appearance of their group. Phone opens Contact, notes has no group
    // and opens Other, name opens Basic, and email joins the existing Contact card, making it 2.
    // Other is therefore not moved to the end.
    QCOMPARE(cardTitles(screen), (QStringList{"Contact/2", "Other/1", "Basic/1"}));
  }

  // ---- Sidebar modules ------------------------------------------------------------------------

  void sidebarGroupsWithAKeyInTwoGroups() {
    f.server.clearReplies();
    // The four groups cover the ways a title is found: from group, from name, and, when neither is
    // there, a default. The third group has no items, and reports appears in two groups with
    // different labels.
    f.server.setReply("GET", "/api/settings/sidebar-modules",
                      Reply::json(200, QByteArray(R"({"groups":[)"
                                                  R"({"group":"Operations","items":{"rentals":{"label":"Rentals","show":true},"reports":{"label":"Reports","show":true}}},)"
                                                  R"({"name":"Finance","items":{"reports":{"label":"Money Reports","show":1,"icon":"x"}}},)"
                                                  R"({"items":{}},{"label":null,"items":{"partners":{"show":false}}}]})")));
    f.server.setReply("POST", "/api/settings/sidebar-modules", Reply::json(200, QByteArray("{}")));
    test_support::AppFixture app;
    auto* screen = open(app, sl::sidebarModules());
    QVERIFY(screen);
    // The empty group gets no card, and the group whose label is null falls back to the title
    // "Modules".
    QCOMPARE(cardTitles(screen), (QStringList{"Operations/2", "Finance/1", "Modules/1"}));
    const auto reports = screen->rowsFor(QStringLiteral("reports"));
    QCOMPARE(reports.size(), 2);
    for (auto* r : reports) {
      QCOMPARE(r->labelField()->text(), QStringLiteral("Money Reports"));  // the last occurrence's values
      QCOMPARE(r->shownWord(), QStringLiteral("Shown"));
    }
    // Hiding it in one card hides it in the other.
    QTest::mouseClick(reports.first()->shownToggle(), Qt::LeftButton);
    for (auto* r : reports) QCOMPARE(r->shownWord(), QStringLiteral("Hidden"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("settings_list_sidebar_modules"));
    f.server.clearRequests();
    QVERIFY(save(screen));
    // The body is flat: groups and icons are gone and each key appears once, in order of first
    // appearance. Reports keeps its place after rentals but carries the later label, and partners,
    // which had no label, is sent with its key.
    QCOMPARE(f.requestsTo("POST", "/settings/sidebar-modules").first().body,
             QByteArray(R"({"modules":{"rentals":{"label":"Rentals","show":true},"reports":{"label":"Money Reports","show":false},)"
                        R"("partners":{"label":"partners","show":false}}})"));
  }

  void sidebarRedrawnAfterSave() {
    f.newCase();
    // The cache is filled before the sidebar is built, because the sidebar's visible items depend
    // on the modules held there.
    api_test::run(SettingsCache::instance().loadAll());
    Sidebar sidebar(0, [](int) {}, false, QStringLiteral("Owner"), [] {}, [] {});
    const auto hasReports = [&sidebar] {
      for (const auto& item : sidebar.visibleItems()) {
        if (item.moduleKey == QStringLiteral("reports")) return true;
      }
      return false;
    };
    // Without this check the last one could pass merely because reports had never been listed.
    QVERIFY(hasReports());
    test_support::AppFixture app;
    auto* screen = open(app, sl::sidebarModules());
    QVERIFY(screen);
    auto* row = screen->rowFor(QStringLiteral("reports"));
    QVERIFY(row);
    QTest::mouseClick(row->shownToggle(), Qt::LeftButton);
    QVERIFY(save(screen));
    // Asked straight after the save with no further wait, so the cache reload and the sidebar's
    // update must both be done by the time saveFinished arrives.
    QVERIFY(!hasReports());
  }

  // ---- Reset, errors, closing -------------------------------------------------------------------

  void resetDiscardsEditsAndReloads_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("reload succeeds") << false;
    QTest::newRow("reload fails") << true;
  }
  // Goes through the reset dialog twice on one page, first cancelling and then confirming. The
  // data row decides whether the reload after confirming succeeds.
  void resetDiscardsEditsAndReloads() {
    QFETCH(bool, fails);
    f.newCase();
    test_support::AppFixture app;
    auto* screen = open(app, sl::returnFormFields());
    QVERIFY(screen);
    auto* row = screen->findChild<SettingsFieldRow*>();
    // The key is kept so that the row can be looked up again after the reload, without relying on
    // the old row pointer still being valid.
    const QString key = row->objectName();
    const QString before = row->labelField()->text();
    QTest::keyClicks(row->labelField(), QStringLiteral(" edited"));
    SnackLog snacks(app.messenger());
    // Answered with Cancel: nothing changes.
    QTest::mouseClick(screen->findChild<SettingsActionBar*>()->resetButton(), Qt::LeftButton);
    // Polls while events are processed, since the dialog need not be on top as soon as the click
    // returns.
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("resetDialog"));
    QVERIFY(app.top()->content()->findChild<QLabel*>(QStringLiteral("resetQuestion"))->text().contains(QStringLiteral("discarded")));
    {
      // The spy lives in its own block so that the confirm step starts with a fresh one.
      // Cancelling also emits resetFinished, which makes it possible to wait here.
      QSignalSpy done(screen, &SettingsListScreen::resetFinished);
      QTest::mouseClick(app.top()->content()->findChild<QPushButton*>(QStringLiteral("resetCancel")), Qt::LeftButton);
      QVERIFY(done.wait(test_support::ceilingMs()));
    }
    QCOMPARE(row->labelField()->text(), before + QStringLiteral(" edited"));
    // Confirmed.
    f.server.clearRequests();
    QTest::mouseClick(screen->findChild<SettingsActionBar*>()->resetButton(), Qt::LeftButton);
    QTRY_VERIFY(app.top()->content()->objectName() == QStringLiteral("resetDialog"));
    // Queued only once the dialog is open, so that the 500 is answered to the reload and not to an
    // earlier request.
    if (fails) f.server.enqueue(Reply::json(500, QByteArray("{}")));
    QSignalSpy done(screen, &SettingsListScreen::resetFinished);
    QTest::mouseClick(app.top()->content()->findChild<QPushButton*>(QStringLiteral("resetConfirm")), Qt::LeftButton);
    QVERIFY(done.wait(test_support::ceilingMs()));
    QCOMPARE(f.requestsTo("POST", "/settings/return-form-fields").size(), 0);  // nothing is sent
    const QStringList shown = snacks.all();
    if (fails) {
      QVERIFY(!shown.contains(QStringLiteral("Reloaded (click Save to apply)")));
      QVERIFY(shown.contains(QStringLiteral("Error: Failed to load return form fields")));
      auto* error = screen->findChild<ui::ErrorView*>();
      QVERIFY(error->isVisible());
      QVERIFY(error->retryButton());
      auto backs = screen->findChildren<QAbstractButton*>(QStringLiteral("backButton"));
      // The search returns hidden buttons as well, so it is enough that one of them is visible: a
      // failed reload must still leave a way out of the page.
      QVERIFY(std::any_of(backs.begin(), backs.end(), [](QAbstractButton* b) { return b->isVisible(); }));
    } else {
      QVERIFY(shown.contains(QStringLiteral("Reloaded (click Save to apply)")));
      // The row shows the server's label again, without " edited".
      QCOMPARE(screen->rowFor(key)->labelField()->text(), before);
    }
  }

  // A page whose reply it cannot read says so in the words of every other page, not in the
  // reply's structure.
  void aReplyOfTheWrongShapeIsUnreadable_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("sidebar");
    QTest::newRow("dashboard cards") << QByteArray(R"({"cards":[1]})") << false;
    QTest::newRow("sidebar modules") << QByteArray(R"({"groups":[{"items":[]}]})") << true;
  }
  void aReplyOfTheWrongShapeIsUnreadable() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, sidebar);
    f.newCase();
    // Queued before the page is opened, so that the page's own load receives it in place of the
    // shop's answer.
    f.server.enqueue(Reply::json(200, reply));
    test_support::AppFixture app;
    auto* screen = open(app, sidebar ? sl::sidebarModules() : sl::dashboardCards());
    QVERIFY(screen);
    auto* error = screen->findChild<ui::ErrorView*>();
    QVERIFY(error && error->isVisible());
    // Only the ending is compared because the page may put its own words in front; the full text
    // is printed on failure.
    QVERIFY2(error->text().endsWith(QStringLiteral("The server sent an unreadable reply")), qPrintable(error->text()));
  }

  // Closes the page between the click on Save and the end of the request. The POST and the cache
  // reload must still complete, while the page's success message must not appear.
  void saveFinishesAfterThePageCloses() {
    f.newCase();
    test_support::AppFixture app;
    auto* screen = open(app, sl::dashboardCards());
    QVERIFY(screen);
    QTest::mouseClick(screen->findChild<SettingsFieldRow*>()->shownToggle(), Qt::LeftButton);
    // Watches the cache and not the page, because the page is popped before the save ends. It is
    // attached before the click so that the signal cannot be missed.
    QSignalSpy changed(&SettingsCache::instance(), &SettingsCache::changed);
    SnackLog snacks(app.messenger());
    QTest::mouseClick(screen->findChild<SettingsActionBar*>()->saveButton(), Qt::LeftButton);
    app.navigator().pop();  // closed while the save runs
    QVERIFY(changed.wait(test_support::ceilingMs()));  // the cache reload still ran
    QCOMPARE(f.requestsTo("POST", "/settings/dashboard-cards").size(), 1);
    QVERIFY(!snacks.all().contains(QStringLiteral("Dashboard cards saved")));
  }
};

// Runs the class from a plain function instead of a main, so a runner can call it. The result is
// the count of failed tests, with 0 meaning that all passed.
int runListsTests(int argc, char** argv) {
  ListsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_lists.moc"
