// The settings cache: the load order, the failures that let the load go on and those that stop
// it, the queries, the cutoff time and the change notification.
#include <QSignalSpy>
#include <QTest>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "core/json_read.h"
#include "support/log_capture.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "screens/settings/settings_list_logic.h"
#include "support/fake_shop_server.h"
#include "widgets/pin_helper.h"

using namespace test_support;

// Runs the settings cache against a fake HTTP server and checks what it requests, holds, logs and
// announces. The cache is one process-wide object, so init() empties it and points it at a new
// server, while a single saved session supplies the token throughout. A test scripts its replies,
// overrides the ones it cares about, calls load() and then compares the held values, often through
// heldTags(). Position is the common thread: the index of a path in kOrder is the step number in
// the failure rows and the index of the matching entry in heldTags(). The metatype declarations
// let Json and Reply travel through the data tables.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(test_support::Reply)

namespace {

// The requests of one load, in the order they are sent.
const QList<QByteArray> kOrder = {
    "/settings/password-settings",   "/settings/sidebar-modules",     "/business-settings",
    "/settings/dashboard-cards",     "/settings/rental-form-fields",  "/settings/rental-actions",
    "/settings/rental-table-columns", "/settings/return-form-fields", "/settings/payment-form-fields",
    "/settings/quick-actions",
};

// Every reply of a load, each carrying `tag` where the cache keeps it.
std::map<QByteArray, Json> repliesTagged(const std::string& tag, const std::string& cutoff) {
  // The same one-entry list serves the seven replies that are plain lists, so a tag found in the
  // cache tells which load filled a field: "old" or "new".
  const Json entry = {{"key", tag}, {"label", tag}, {"show", true}};
  const Json list = Json::array({entry});
  // The paths are without the "/api" prefix, which script() adds. The map is sorted by path, which
  // has no effect on the order of requests: that is up to the cache.
  return {
      {"/settings/password-settings", {{"has_pin_set", true}, {"tag", tag}}},
      {"/settings/sidebar-modules", {{"groups", {{{"items", {{tag, {{"label", tag}, {"show", true}}}}}}}}}},
      {"/business-settings", {{"business_name", "Shop"}, {"cutoff_time", cutoff}}},
      {"/settings/dashboard-cards", {{"cards", list}}},
      {"/settings/rental-form-fields", {{"fields", list}}},
      {"/settings/rental-actions", {{"actions", list}}},
      {"/settings/rental-table-columns", {{"columns", list}}},
      {"/settings/return-form-fields", {{"fields", list}}},
      {"/settings/payment-form-fields", {{"fields", list}}},
      {"/settings/quick-actions", {{"actions", list}}},
  };
}

// What the cache holds, one text per step of the load ("" for an empty field).
QStringList heldTags() {
  const SettingsCache& c = SettingsCache::instance();
  // The empty check comes first because front() on an empty JSON array is undefined.
  const auto first = [](const Json& list) {
    return list.empty() ? QString() : json_read::textOf(list.front(), "key");
  };
  // The entries follow kOrder, so entry i is what request i fills. Entry 2 is the cutoff time and
  // never a tag, which is why the expected lists treat that index differently.
  return {
      json_read::textOf(c.passwordSettings(), "tag"),
      c.modules().isEmpty() ? QString() : c.modules().firstKey(),
      c.cutoffTime(),
      first(c.cards()),
      first(c.rentalFormFields()),
      first(c.rentalActions()),
      first(c.tableColumns()),
      first(c.returnFormFields()),
      first(c.paymentFormFields()),
      first(c.quickActions()),
  };
}

}  // namespace

// Holds the helpers and tests for the cache. Only the server is replaced between tests; the cache
// and the session persist, so a test must not rely on cache contents left by another, and a signal
// spy belongs after the setup loads whose signals it should not count.
class SettingsCacheTest : public QObject {
  Q_OBJECT

  FakeShopServer* server_ = nullptr;

  void script(const std::map<QByteArray, Json>& replies) {
    // Sets a 200 reply per path and replaces an earlier one for the same path. A test that wants
    // one request to fail must therefore call this first and set the failing reply afterwards.
    for (const auto& [path, body] : replies) server_->setReply("GET", "/api" + path, Reply::json(200, body));
  }
  // Returns when the load has ended, also when a step failed: the failure tests call it the same
  // way and find the reason in the log.
  void load() { api_test::run(SettingsCache::instance().loadAll()); }
  // The paths asked for, in order. (Qt re-sends a GET once when the connection closes before
  // any reply byte; that counts as one request here.)
  QList<QByteArray> requestedPaths() const {
    QList<QByteArray> paths;
    for (const RecordedRequest& r : server_->requests()) {
      // Cuts off the four characters of "/api": "/api/settings/quick-actions" becomes
      // "/settings/quick-actions", which can be compared with kOrder.
      const QByteArray path = r.path().mid(4);
      // Only neighbouring repeats are merged. A path requested again after a different one is
      // still listed twice, so a load that goes back to an earlier step would show up.
      if (paths.isEmpty() || paths.last() != path) paths.append(path);
    }
    return paths;
  }

private Q_SLOTS:
  void initTestCase() {
    // Saved once before the first test; the requests are expected to carry this token as their
    // bearer token. No test in this class signs out, so it holds for the whole run.
    api_test::run(AuthService::saveSession(QStringLiteral("tok-settings"), Json{{"id", 1}, {"tenant_id", 4}}));
  }

  void init() {
    server_ = new FakeShopServer(this);
    QVERIFY(server_->listen());
    // The address is read after listen() and set anew for each test, because each test gets its
    // own server.
    app_config::setApiBaseUrl(server_->baseUrl());
    // Clears last, so no values from the previous test remain. The change signal this sends goes
    // out before a test has created its spy.
    SettingsCache::instance().clear();
  }

  void cleanup() {
    // Deleted here and not left to the parent, which would keep one server per test alive until
    // the test object itself goes.
    delete server_;
    server_ = nullptr;
  }

  void beforeAnyLoadEverythingShows() {
    const SettingsCache& c = SettingsCache::instance();
    QVERIFY(c.isModuleVisible(QStringLiteral("rentals")));
    QVERIFY(c.isCardVisible(QStringLiteral("stock_value")));
    QVERIFY(c.isRentalFormFieldVisible(QStringLiteral("billing_name")));
    QVERIFY(c.isReturnFieldVisible(QStringLiteral("manual_billing_days")));
    QVERIFY(c.isPaymentFieldVisible(QStringLiteral("amount")));
    // Visibility defaults to shown, but required defaults to no: without settings, a form must not
    // insist on a field.
    QVERIFY(!c.isRentalFormFieldRequired(QStringLiteral("billing_name")));
    QCOMPARE(c.getRentalFormFieldLabel(QStringLiteral("billing_name"), QStringLiteral("Billing Name")),
             QStringLiteral("Billing Name"));
    QCOMPARE(c.cutoffTime(), QStringLiteral("18:00"));
    // The empty state is an empty object and not JSON null, so readers can look up keys in it
    // without a null check.
    QVERIFY(c.passwordSettings().is_object() && c.passwordSettings().empty());
  }

  void fullLoadInOrderAndNotifies() {
    script(repliesTagged("new", "19:30"));
    QSignalSpy changed(&SettingsCache::instance(), &SettingsCache::changed);
    LogCapture log;
    load();
    QCOMPARE(requestedPaths(), kOrder);
    // Walks the raw requests, including a GET that was sent twice, so the method and the token are
    // checked on repeats too.
    for (const RecordedRequest& r : server_->requests()) {
      QCOMPARE(r.method, QByteArray("GET"));
      QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-settings"));
    }
    QCOMPARE(heldTags(), QStringList({"new", "new", "19:30", "new", "new", "new", "new", "new", "new", "new"}));
    // One signal for the whole load, not one for each of the ten fields, so listeners see the
    // finished state.
    QCOMPARE(changed.count(), 1);
    // The count is 1 because the scripted sidebar reply has one group with a single module in it.
    QVERIFY(LogCapture::contains(QStringLiteral("SettingsCache: Loaded 1 modules")));
    QVERIFY(LogCapture::contains(QStringLiteral("[PIN] passwordSettings loaded: {has_pin_set: true, tag: new}")));
  }

  // A load over an earlier one, with one step failing: the PIN settings and the business settings
  // let the load go on; any other failure ends it there, keeps what was not yet replaced and tells
  // nobody.
  void failureAtEachStep_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<Reply>("failure");
    QTest::addColumn<QString>("logged");

    const Reply refused = Reply::json(500, QByteArray(R"({"message":"boom"})"));
    for (int step = 0; step < kOrder.size(); ++step) {
      QString logged;
      // Step 0 has its own log text because it does not end the load. Step 2 leaves the text
      // empty, which makes the test skip the log check for it; the other steps share the prefix of
      // a load that ended.
      if (step == 0) logged = QStringLiteral("PinSettings failed: Exception: Failed to load password settings");
      else if (step != 2) logged = QStringLiteral("SettingsCache load failed: Exception: Failed to load ");
      QTest::addRow("refused at %s", kOrder[step].constData()) << step << refused << logged;
    }
    // A connection the server drops before any reply: to the HTTP client, a reply it cannot read.
    const QString dropped = QStringLiteral("Exception: The connection ended before a reply the HTTP client could read");
    QTest::addRow("connection dropped at password settings")
        << 0 << Reply::closed() << QStringLiteral("PinSettings failed: ") + dropped;
    QTest::addRow("connection dropped at business settings") << 2 << Reply::closed() << QString();
    QTest::addRow("connection dropped at sidebar modules")
        << 1 << Reply::closed() << QStringLiteral("SettingsCache load failed: ") + dropped;
    QTest::addRow("connection dropped at quick actions")
        << 9 << Reply::closed() << QStringLiteral("SettingsCache load failed: ") + dropped;
    // This row and the ones below answer with status 200 but a body that cannot be used, and are
    // expected to end the load just as a refused request does.
    QTest::addRow("groups not a list") << 1 << Reply::json(200, Json{{"groups", "x"}})
                                       << QStringLiteral("SettingsCache load failed: Expected a list of module groups");
    // The second group is broken: the first group's module must not replace the old map alone.
    QTest::addRow("module entry not an object")
        << 1
        << Reply::json(200, Json{{"groups", Json::array({Json{{"items", {{"new", {{"show", true}}}}}},
                                                         Json{{"items", {{"b", 5}}}}})}})
        << QStringLiteral("SettingsCache load failed: Expected a module object");
    QTest::addRow("items not an object") << 1 << Reply::json(200, Json{{"groups", Json::array({{{"items", 3}}})}})
                                         << QStringLiteral("SettingsCache load failed: Expected a module map");
    // A text where a list belongs is a failure. That differs from an empty list, which loads
    // normally and leaves everything shown.
    QTest::addRow("cards not a list") << 3 << Reply::json(200, Json{{"cards", "all"}})
                                      << QStringLiteral("SettingsCache load failed: Expected a list under \"cards\"");
    QTest::addRow("field entry not an object") << 4 << Reply::json(200, Json{{"fields", Json::array({1})}})
                                               << QStringLiteral("SettingsCache load failed: Expected objects");
    QTest::addRow("reply is a list") << 6 << Reply::json(200, Json::array())
                                     << QStringLiteral("SettingsCache load failed: Expected a JSON object");
    QTest::addRow("reply not JSON") << 8 << Reply::json(200, QByteArray("<html>"))
                                    << QStringLiteral("SettingsCache load failed: FormatException");
  }

  void failureAtEachStep() {
    QFETCH(int, step);
    QFETCH(Reply, failure);
    QFETCH(QString, logged);

    script(repliesTagged("old", "17:00"));
    // The first load gives every field a known old value; without it, "kept" could not be told
    // from "never set".
    load();
    QCOMPARE(heldTags(), QStringList({"old", "old", "17:00", "old", "old", "old", "old", "old", "old", "old"}));

    // Forgets the first load's requests, so the paths compared below belong to the second load
    // alone.
    server_->clearRequests();
    script(repliesTagged("new", "19:30"));
    // Must follow script(), which would otherwise replace the failure with a good reply. The spy
    // is created after the first load for a similar reason: its signal must not be counted.
    server_->setReply("GET", "/api" + kOrder[step], failure);
    QSignalSpy changed(&SettingsCache::instance(), &SettingsCache::changed);
    LogCapture log;
    load();

    const bool goesOn = step == 0 || step == 2;
    // A failure that ends the load still counts as requested, hence step + 1: for step 4 the first
    // five paths were asked for and the remaining five were not.
    QCOMPARE(requestedPaths(), goesOn ? kOrder : kOrder.mid(0, step + 1));
    QStringList expected;
    for (int j = 0; j < kOrder.size(); ++j) {
      // With step 4, entries 0 to 3 are new and 4 to 9 stay old. With step 2, where the load goes
      // on, only entry 2 stays old, so the cutoff is still 17:00 among new values.
      const bool replaced = j < step || (j > step && goesOn);
      if (j == 2) expected << (replaced ? "19:30" : "17:00");
      else expected << (replaced ? "new" : "old");
    }
    QCOMPARE(heldTags(), expected);
    QCOMPARE(changed.count(), goesOn ? 1 : 0);
    // The captured log is printed when the expected text is missing, which shows what was logged
    // in its place.
    if (!logged.isEmpty()) QVERIFY2(LogCapture::contains(logged), qPrintable(LogCapture::lines().join(u'\n')));
    // The "Loaded" line is a sign of a completed load, so it must be absent when a step ended it.
    QCOMPARE(LogCapture::contains(QStringLiteral("SettingsCache: Loaded ")), goesOn);
  }

  void cutoffTime_data() {
    QTest::addColumn<bool>("loadedBefore");  // an earlier load read "17:00"
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("text") << false << Reply::json(200, Json{{"cutoff_time", "20:15"}}) << "20:15";
    // A reply that arrives without a cutoff time resets the value to 18:00 and does not keep the
    // earlier 17:00. The rows for failed requests further down expect the opposite.
    QTest::newRow("absent") << true << Reply::json(200, Json{{"business_name", "Shop"}}) << "18:00";
    QTest::newRow("null") << true << Reply::json(200, Json{{"cutoff_time", nullptr}}) << "18:00";
    // A number is taken in its text form, with no conversion to a time: 18 is held as "18", not
    // "18:00".
    QTest::newRow("a number") << false << Reply::json(200, Json{{"cutoff_time", 18}}) << "18";
    QTest::newRow("empty text") << true << Reply::json(200, Json{{"cutoff_time", ""}}) << "";
    QTest::newRow("refused, never loaded") << false << Reply::json(500, Json::object()) << "18:00";
    QTest::newRow("refused after a load") << true << Reply::json(500, Json::object()) << "17:00";
    QTest::newRow("connection dropped after a load") << true << Reply::closed() << "17:00";
    // The status is 200, but a list is not a usable body, so the earlier value is kept as after a
    // refused request.
    QTest::newRow("not an object after a load") << true << Reply::json(200, Json::array()) << "17:00";
  }

  void cutoffTime() {
    QFETCH(bool, loadedBefore);
    QFETCH(Reply, reply);
    QFETCH(QString, expected);
    if (loadedBefore) {
      script(repliesTagged("old", "17:00"));
      load();
      QCOMPARE(SettingsCache::instance().cutoffTime(), QStringLiteral("17:00"));
    }
    // The "unused" cutoff is overridden by the next line; if it ever appeared in the cache, the
    // comparison below would fail.
    script(repliesTagged("new", "unused"));
    server_->setReply("GET", "/api/business-settings", reply);
    QSignalSpy changed(&SettingsCache::instance(), &SettingsCache::changed);
    load();
    QCOMPARE(SettingsCache::instance().cutoffTime(), expected);
    QCOMPARE(changed.count(), 1);  // a failed business-settings request does not stop the load
    // Quick actions are the last request, so a new value there shows that the load ran through to
    // its end.
    QCOMPARE(json_read::textOf(SettingsCache::instance().quickActions().front(), "key"), QStringLiteral("new"));
  }

  // One list answers every field query: the same entries are loaded as the dashboard cards and
  // the fields of the rental form, the return dialog and the payment sheet.
  void fieldQueries_data() {
    QTest::addColumn<Json>("list");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("label");  // with the fallback "Fallback"

    const Json shown = {{"key", "a"}, {"label", "Label A"}, {"show", true}, {"required", true}};
    QTest::newRow("empty list") << Json::array() << "a" << true << false << "Fallback";
    QTest::newRow("null list") << Json() << "a" << true << false << "Fallback";
    QTest::newRow("entry shown") << Json::array({shown}) << "a" << true << true << "Label A";
    // A key that is not listed is shown, while a listed entry without "show" is hidden, as a later
    // row expects. Leaving out the entry and leaving out its flag are different things.
    QTest::newRow("no entry for the key") << Json::array({shown}) << "b" << true << false << "Fallback";
    QTest::newRow("show false") << Json::array({{{"key", "a"}, {"show", false}}}) << "a" << false << false
                                << "Fallback";
    // The text "true" and the number 1 switch a flag on, but the text "1" does not. The same
    // reading is applied to "required", where the number 2 counts as off.
    QTest::newRow("show is the text true") << Json::array({{{"key", "a"}, {"show", "true"}}}) << "a" << true
                                           << false << "Fallback";
    QTest::newRow("show is 1") << Json::array({{{"key", "a"}, {"show", 1}}}) << "a" << true << false << "Fallback";
    QTest::newRow("show is the text 1") << Json::array({{{"key", "a"}, {"show", "1"}}}) << "a" << false << false
                                        << "Fallback";
    QTest::newRow("show absent") << Json::array({{{"key", "a"}, {"label", "A"}}}) << "a" << false << false << "A";
    QTest::newRow("required is the text true")
        << Json::array({{{"key", "a"}, {"show", true}, {"required", "true"}}}) << "a" << true << true << "Fallback";
    QTest::newRow("required is 2")
        << Json::array({{{"key", "a"}, {"show", true}, {"required", 2}}}) << "a" << true << false << "Fallback";
    QTest::newRow("label a number") << Json::array({{{"key", "a"}, {"show", true}, {"label", 5}}}) << "a" << true
                                    << false << "5";
    // An empty label is a label and is returned as it is; only a missing or null one gives way to
    // the caller's fallback.
    QTest::newRow("label empty") << Json::array({{{"key", "a"}, {"show", true}, {"label", ""}}}) << "a" << true
                                 << false << "";
    QTest::newRow("label null") << Json::array({{{"key", "a"}, {"show", true}, {"label", nullptr}}}) << "a" << true
                                << false << "Fallback";
    // The two entries disagree on all three answers. The expected values, hidden, not required and
    // "First", come from the first entry alone, so nothing is merged from the second.
    QTest::newRow("first entry wins")
        << Json::array({{{"key", "a"}, {"show", false}, {"label", "First"}}, {{"key", "a"}, {"show", true}, {"label", "Second"}, {"required", true}}})
        << "a" << false << false << "First";
    // The number 7 does not match the key "7". The entry says hidden, yet the field is shown with
    // the fallback label, because no entry was found for it.
    QTest::newRow("key of another type") << Json::array({{{"key", 7}, {"show", false}}}) << "7" << true << false
                                         << "Fallback";
  }

  void fieldQueries() {
    QFETCH(Json, list);
    QFETCH(QString, key);
    QFETCH(bool, visible);
    QFETCH(bool, required);
    QFETCH(QString, label);

    auto replies = repliesTagged("x", "18:00");
    // The same list is placed in four replies, so a difference between the four visibility queries
    // would show up. Required and label are asked only of the rental form.
    replies["/settings/dashboard-cards"] = {{"cards", list}};
    replies["/settings/rental-form-fields"] = {{"fields", list}};
    replies["/settings/return-form-fields"] = {{"fields", list}};
    replies["/settings/payment-form-fields"] = {{"fields", list}};
    script(replies);
    load();

    const SettingsCache& c = SettingsCache::instance();
    QCOMPARE(c.isCardVisible(key), visible);
    QCOMPARE(c.isRentalFormFieldVisible(key), visible);
    QCOMPARE(c.isReturnFieldVisible(key), visible);
    QCOMPARE(c.isPaymentFieldVisible(key), visible);
    QCOMPARE(c.isRentalFormFieldRequired(key), required);
    QCOMPARE(c.getRentalFormFieldLabel(key, QStringLiteral("Fallback")), label);
  }

  void moduleQueries() {
    auto replies = repliesTagged("x", "18:00");
    // One reply holds several cases: a module that is itself named "items", a null label, a
    // missing "show", groups whose items are null or absent, and a module listed again in a later
    // group.
    replies["/settings/sidebar-modules"] = {
        {"title", "ignored"},
        {"groups", Json::array({
                       {{"name", "Main"},
                        {"items", {{"rentals", {{"label", "Rentals"}, {"show", true}}},
                                   {"items", {{"show", false}}},
                                   {"reports", {{"label", nullptr}, {"show", "true"}}},
                                   {"partners", {{"label", 12}}}}}},
                       {{"name", "Empty"}, {"items", nullptr}},
                       {{"name", "No items"}},
                       {{"name", "Later"}, {"items", {{"items", {{"label", "Assets"}, {"show", true}}}}}},
                   })}};
    script(replies);
    load();

    const SettingsCache& c = SettingsCache::instance();
    // The four are rentals, items, reports and partners. "items" appears in two groups but counts
    // once, and the two groups without items add nothing.
    QCOMPARE(c.modules().size(), 4);
    QVERIFY(c.isModuleVisible(QStringLiteral("rentals")));
    QVERIFY(c.isModuleVisible(QStringLiteral("items")));  // the later entry replaced the hidden one
    QCOMPARE(c.modules().value(QStringLiteral("items")).label, QStringLiteral("Assets"));
    QVERIFY(c.isModuleVisible(QStringLiteral("reports")));  // "true" as text is on
    // A null label falls back to the module's key, whereas the number 12 below becomes the text
    // "12".
    QCOMPARE(c.modules().value(QStringLiteral("reports")).label, QStringLiteral("reports"));
    QVERIFY(!c.isModuleVisible(QStringLiteral("partners")));  // no show: hidden
    QCOMPARE(c.modules().value(QStringLiteral("partners")).label, QStringLiteral("12"));
    QVERIFY(c.isModuleVisible(QStringLiteral("tillora")));  // not listed: shown

    // A shop without module settings shows every module.
    replies["/settings/sidebar-modules"] = {{"groups", nullptr}};
    // The second load replaces the four modules with none, so "not listed: shown" applies again,
    // also to a module that had an entry before.
    script(replies);
    load();
    QVERIFY(c.modules().isEmpty());
    QVERIFY(c.isModuleVisible(QStringLiteral("reports")));
  }

  // One reading of the shop's settings flags: what the settings pages show for a value is what
  // the cache answers to the sidebar, the dashboard and the forms, and what the PIN guard reads.
  void cacheAndPagesAgreeOnFlags_data() {
    // One flag value per row, with the single answer that the cache, the settings pages and the
    // PIN helper are all expected to give for it.
    QTest::addColumn<Json>("flag");
    QTest::addColumn<bool>("on");
    QTest::newRow("true") << Json(true) << true;
    QTest::newRow("1") << Json(1) << true;
    // A decimal 1.0 is on like the integer 1, so a number that comes back from JSON as a decimal
    // keeps its meaning.
    QTest::newRow("1.0") << Json(1.0) << true;
    QTest::newRow("\"true\"") << Json("true") << true;
    QTest::newRow("false") << Json(false) << false;
    QTest::newRow("0") << Json(0) << false;
    QTest::newRow("2") << Json(2) << false;
    QTest::newRow("\"1\"") << Json("1") << false;
    // The text has to be exactly "true"; upper case does not count.
    QTest::newRow("\"TRUE\"") << Json("TRUE") << false;
    QTest::newRow("\"yes\"") << Json("yes") << false;
    QTest::newRow("null") << Json() << false;
    QTest::newRow("a list") << Json::array({true}) << false;
  }
  void cacheAndPagesAgreeOnFlags() {
    QFETCH(Json, flag);
    QFETCH(bool, on);
    // The value under test is used for both "show" and "required", so one load checks the two
    // readings together.
    const Json list = Json::array({{{"key", "a"}, {"label", "A"}, {"show", flag}, {"required", flag}}});
    const Json modules = {{"groups", Json::array({{{"items", {{"a", {{"show", flag}}}}}}})}};
    auto replies = repliesTagged("x", "18:00");
    replies["/settings/sidebar-modules"] = modules;
    replies["/settings/dashboard-cards"] = {{"cards", list}};
    replies["/settings/rental-form-fields"] = {{"fields", list}};
    script(replies);
    load();
    const SettingsCache& c = SettingsCache::instance();
    QCOMPARE(c.isModuleVisible(QStringLiteral("a")), on);
    QCOMPARE(c.isCardVisible(QStringLiteral("a")), on);
    QCOMPARE(c.isRentalFormFieldVisible(QStringLiteral("a")), on);
    QCOMPARE(c.isRentalFormFieldRequired(QStringLiteral("a")), on);

    // The list pages' edit maps, and what they send back.
    const settings_list::EditMap edits = settings_list::editMapFrom(list, true, false);
    QCOMPARE(edits.value(QStringLiteral("a")).show, on);
    QCOMPARE(edits.value(QStringLiteral("a")).required, on);
    QList<settings_list::ModuleGroup> groups;
    settings_list::EditMap moduleEdits;
    // Fills the groups and the edit map passed to it; the map is what is compared with the cache's
    // answer for the same sidebar reply.
    settings_list::readSidebar(modules, groups, moduleEdits);
    QCOMPARE(moduleEdits.value(QStringLiteral("a")).show, on);
    // What is sent back is a plain boolean, whatever form came in: 1 goes back as true, and the
    // text "1" as false.
    QCOMPARE(settings_list::bodyFrom(list, edits, true)[0]["show"], Json(on));

    // The security page and the PIN guard.
    const Json pin = {{"has_pin", flag}, {"require_password_for_delete", true}};
    QCOMPARE(PinHelper::hasPin(pin), on);
    QCOMPARE(PinHelper::flagOn({{"require_password_for_edit", flag}}, QStringLiteral("edit")), on);
    QCOMPARE(PinHelper::pinRequired(pin, QStringLiteral("delete")), on);
  }

  void returnFieldsEmptyShowsEveryField() {
    auto replies = repliesTagged("x", "18:00");
    replies["/settings/return-form-fields"] = {{"fields", Json::array()}};
    // Here the reply has no "fields" key at all, while the return form gets an empty list; in both
    // cases the fields are shown.
    replies["/settings/payment-form-fields"] = {{"other", 1}};
    script(replies);
    load();
    for (const char* key : {"return_datetime", "manual_billing_days", "payment_received", "payment_method"}) {
      QVERIFY(SettingsCache::instance().isReturnFieldVisible(QLatin1String(key)));
    }
    QVERIFY(SettingsCache::instance().isPaymentFieldVisible(QStringLiteral("amount")));
  }

  void clearEmptiesAndNotifies() {
    script(repliesTagged("old", "17:00"));
    load();
    SettingsCache& c = SettingsCache::instance();
    // Set directly after the load, so the clear has to remove values that came by this way as well
    // as those that were loaded.
    c.setPasswordSettings(Json{{"has_pin_set", false}});
    QSignalSpy changed(&c, &SettingsCache::changed);
    c.clear();
    QCOMPARE(changed.count(), 1);
    // The cutoff time returns to its default of 18:00 and not to an empty text; the other nine
    // entries are empty.
    QCOMPARE(heldTags(), QStringList({"", "", "18:00", "", "", "", "", "", "", ""}));
    QVERIFY(c.isModuleVisible(QStringLiteral("old")));
    QVERIFY(c.passwordSettings().empty());
  }

  // Signing out while a load is on its way: what the old shop's server answers afterwards is
  // dropped, and nobody is told of a change.
  void loadRunningAtClearWritesNothing() {
    script(repliesTagged("old", "17:00"));
    // The late reply would hide the module "old". If it were written after the clear, the
    // visibility check at the end would turn false.
    Reply slow = Reply::json(200, Json{{"groups", {{{"items", {{"old", {{"show", false}}}}}}}}});
    // The delay keeps the second reply back long enough for the test to see the request arrive and
    // clear the cache before the answer comes.
    slow.delayMs = 300;
    server_->setReply("GET", "/api/settings/sidebar-modules", slow);

    SettingsCache& c = SettingsCache::instance();
    QSignalSpy changed(&c, &SettingsCache::changed);
    bool done = false;
    // The lambda object is a temporary that is gone after this statement, while the coroutine
    // lives on. The flag is therefore a reference parameter, kept in the coroutine's frame; a
    // capture would be read from a destroyed object.
    auto running = [](bool& d) -> QCoro::Task<> {
      QCoro::Task<> loading = SettingsCache::instance().loadAll();
      co_await loading;
      d = true;
    }(done);
    // The second request is the slow sidebar one. Once it has arrived, the password settings are
    // already in and the load is waiting, so the clear falls in the middle of it.
    QVERIFY(server_->waitForRequests(2));
    c.clear();
    // Waits for the load itself to end, so the late reply has been dealt with before the checks
    // run.
    QVERIFY(QTest::qWaitFor([&] { return done; }, test_support::ceilingMs()));
    QCOMPARE(changed.count(), 1);  // the clear alone
    QCOMPARE(heldTags(), QStringList({"", "", "18:00", "", "", "", "", "", "", ""}));
    QVERIFY(c.isModuleVisible(QStringLiteral("old")));
    // Still two requests: the load stops after the dropped reply and does not ask the server for
    // the other eight.
    QCOMPARE(server_->requests().size(), 2);
  }

  void pinGuardCopyIsNotAnnounced() {
    SettingsCache& c = SettingsCache::instance();
    QSignalSpy changed(&c, &SettingsCache::changed);
    c.setPasswordSettings(Json{{"has_pin_set", true}, {"require_password_for_return", true}});
    // A full load and a clear send the change signal, but replacing the password settings alone
    // does not, so listeners that rebuild on it are not set off by this call.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(json_read::isTrue(c.passwordSettings(), "require_password_for_return"), true);
  }
};

// Called from the area's main() after the application exists. The value returned is the number of
// failed tests, which main() adds to that of the other test object.
int runSettingsCacheTests(int argc, char** argv) {
  SettingsCacheTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_settings_cache.moc"
