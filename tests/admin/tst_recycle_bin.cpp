// The recycle bin: the deletion date and id readings, the two tabs' own states and counts, and
// Restore and Delete Forever against the fake shop (PIN guard, confirmation, one request per
// double click, nothing for an entry whose id names no record).
#include <QScrollBar>
#include <QTabWidget>

#include "admin/admin_fixture.h"
#include "screens/settings/recycle_bin_screen.h"
#include "support/test_env.h"
#include "ui/record_list.h"

using namespace admin_test;
using test_support::AppFixture;
using test_support::Reply;

namespace {

// The names on a tab's cards, in order.
QStringList binNames(RecycleBinScreen* screen, int tab) {
  QStringList out;
  // The view must hold a RecordListModel directly: with another model in between the cast gives
  // null and the loop below cannot run.
  const auto* model = qobject_cast<const ui::RecordListModel*>(screen->listView(tab)->model());
  // recordAt turns the row into the record's place in the shared record set. The name goes through
  // entryName, so a record without one appears here as "Unknown" and can be looked up by that
  // text.
  for (int row = 0; row < model->rowCount(); ++row) out << recycle_bin_ui::entryName(*model->records(), model->recordAt(row));
  return out;
}

// The row of the card that shows `name`, or -1.
int binRow(RecycleBinScreen* screen, int tab, const QString& name) { return int(binNames(screen, tab).indexOf(name)); }

// What the card that shows `name` says.
QString binSaid(RecycleBinScreen* screen, int tab, const QString& name) {
  // value() gives an empty string for row -1, so a name that is on no card fails the caller's
  // comparison and does not stop the program.
  return rowTexts(screen->listView(tab)).value(binRow(screen, tab, name));
}

// Whether the card's button is on.
bool binButtonOn(RecycleBinScreen* screen, int tab, const QString& name, int action) {
  // Actions are matched by id, not by position. A card with no such action ends in false as well,
  // so false means off or absent.
  for (const ui::RowAction& a : screen->listView(tab)->actionsOf(binRow(screen, tab, name))) {
    if (a.id == action) return a.enabled;
  }
  return false;
}

// Clicks a card's painted button as a person does.
void pressOnBinCard(RecycleBinScreen* screen, int tab, const QString& name, int action) {
  ui::RecordListView* list = screen->listView(tab);
  // The rectangle is in viewport coordinates, which is why the mouse events below go to the
  // viewport and not to the list. A button that is off has a rectangle too, so a press on it can
  // be tested.
  const QRect button = list->actionRect(binRow(screen, tab, name), action);
  // A failure here leaves only this helper; the calling case runs on with the failure recorded.
  QVERIFY2(!button.isEmpty(), qPrintable(name));
  QTest::mouseMove(list->viewport(), button.center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
}

// Opens the bin and waits until both tabs have answered. A timeout only warns, so the caller still
// gets its screen and its own comparisons then fail.
RecycleBinScreen* openBin(AppFixture& app) {
  auto* screen = new RecycleBinScreen();
  // The spy is set up before the page is pushed, so that no load signal sent during or after the
  // push is missed.
  QSignalSpy loaded(screen, &RecycleBinScreen::typeLoaded);
  app.navigator().pushPage(screen);
  if (!QTest::qWaitFor([&] { return loaded.size() >= 2; }, test_support::ceilingMs())) qWarning("the recycle bin did not load");
  test_support::settle();
  return screen;
}

// Puts an item that is already deleted into the shop and returns its id, which callers need for
// the request path and for looking the record up afterwards. The deleted_at value is what marks it
// as deleted; a restore sets it back to null.
long long deletedItem(AdminShop& f, long long tenantId, const char* name) {
  Json item = Json::object();
  item["name"] = name;
  item["status"] = "available";
  item["daily_rate"] = 100;
  item["quantity"] = 1;
  item["deleted_at"] = "2024-03-05T10:20:00Z";
  return f.shop.insert(tenantId, "items", item);
}

}  // namespace

// The cases share one server and one fake shop but not their data: each case that opens the screen
// starts with newCase, which drops old handlers, replies and requests and signs in a new owner.
// Cases that need exact reply texts then take the shop off the server and put it back at the end.
class RecycleBinTest : public QObject {
  Q_OBJECT
  AdminShop f;

private Q_SLOTS:
  // Qt Test runs this once before the first case. The server has to listen before its address can
  // become the API base URL.
  void initTestCase() { f.start(); }

  // The time and the zone never reach the shown text. A text that is no real calendar day, such as
  // 30 February, passes through unchanged, so the card still shows what the server sent.
  void deletionDate_data() {
    QTest::addColumn<QString>("deletedAt");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date and time with a zone") << "2024-03-05T10:20:00Z" << "5 Mar 2024";
    QTest::newRow("date and time with a blank") << "2024-03-05 10:20:00" << "5 Mar 2024";
    QTest::newRow("a date alone") << "2024-12-31" << "31 Dec 2024";
    QTest::newRow("a word is shown as it is") << "yesterday" << "yesterday";
    QTest::newRow("an impossible date as it is") << "2024-02-30T00:00:00" << "2024-02-30T00:00:00";
    QTest::newRow("empty") << "" << "";
  }
  void deletionDate() {
    QFETCH(QString, deletedAt);
    QFETCH(QString, shown);
    QCOMPARE(recycle_bin_ui::formatDeletedAt(deletedAt), shown);
  }

  // An id names a record only as every record id does: a JSON integer above 0 or a text of
  // digits. A fraction, 2.0, 0, a negative number or a number too large is never turned into
  // another record's id.
  void entryReading_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qlonglong>("id");  // -1: none
    // An empty refusal means that the entry can be restored and deleted.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("integer id") << R"({"id": 7, "name": "Drill"})" << "Drill" << 7LL << "";
    // The JSON type decides, not the value: 7.0 equals 7 but is a floating-point number, so it is
    // refused, and the message keeps the ".0" to show why.
    QTest::newRow("7.0 names no record") << R"({"id": 7.0})" << "Unknown" << -1LL
                                         << "Cannot be restored or deleted: its id 7.0 is not a whole number";
    QTest::newRow("a fraction names no record")
        << R"({"id": 1.9, "name": "Drill"})" << "Drill" << -1LL
        << "Cannot be restored or deleted: its id 1.9 is not a whole number";
    // 2^64-1 fits an unsigned 64-bit integer but not a signed one, where a plain cast would make
    // it -1. The message must show the number as it was sent.
    QTest::newRow("2^64-1 names no record")
        << R"({"id": 18446744073709551615})" << "Unknown" << -1LL
        << "Cannot be restored or deleted: its id 18446744073709551615 is too large";
    // 1e300 is a floating-point number like 7.0, yet here the refusal must speak of its size and
    // not of a missing whole number.
    QTest::newRow("beyond 2^53 as a double") << R"({"id": 1e300})" << "Unknown" << -1LL
                                              << "Cannot be restored or deleted: its id 1e+300 is too large";
    // The text "7" gives the same id as the integer 7. A null name counts as no name.
    QTest::newRow("a text of digits") << R"({"id": "7", "name": null})" << "Unknown" << 7LL << "";
    QTest::newRow("a text of a fraction") << R"({"id": "7.5"})" << "Unknown" << -1LL
                                          << "Cannot be restored or deleted: its id 7.5 is not a whole number";
    // A name that is a number is shown as its text. An id of the wrong type is written out in the
    // message in a short form without quotes.
    QTest::newRow("an object is no id") << R"({"id": {"n": 1}, "name": 5})" << "5" << -1LL
                                        << "Cannot be restored or deleted: its id {n: 1} is not a number";
    QTest::newRow("a negative integer") << R"({"id": -4})" << "Unknown" << -1LL
                                        << "Cannot be restored or deleted: its id -4 is not above 0";
    QTest::newRow("zero") << R"({"id": 0})" << "Unknown" << -1LL << "Cannot be restored or deleted: its id 0 is not above 0";
    QTest::newRow("no id, no name") << R"({})" << "Unknown" << -1LL
                                    << "Cannot be restored or deleted: this entry has no id";
  }
  void entryReading() {
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(qlonglong, id);
    QFETCH(QString, refusal);
    const Json e = decodeJson(entry);
    QCOMPARE(recycle_bin_ui::entryName(e), name);
    const auto read = recycle_bin_ui::entryId(e);
    // -1 can stand for "no id" because a valid id is above 0. The cast gives both sides of the
    // comparison the same type.
    QCOMPARE(read ? qlonglong(*read) : -1LL, id);
    // A missing refusal is compared as an empty string, to match the table.
    QCOMPARE(recycle_bin_ui::entryRefusal(e).value_or(QString()), refusal);
    // The list reads the same from the reply's text.
    const Records set = record_set::decode(QStringLiteral("[%1]").arg(entry).toStdString(), recycle_bin_ui::entryFields());
    // The brackets make the entry an array of one, so it is read at index 0. Both ways of reading
    // must agree, or a card could offer an action that the screen then refuses.
    QCOMPARE(recycle_bin_ui::entryName(*set, 0), name);
    const auto listed = recycle_bin_ui::entryId(*set, 0);
    QCOMPARE(listed ? qlonglong(*listed) : -1LL, id);
    QCOMPARE(recycle_bin_ui::entryRefusal(*set, 0).value_or(QString()), refusal);
  }

  // Each tab loads, fails and retries on its own; its title counts what it holds.
  void tabsKeepTheirOwnState() {
    f.newCase();
    // Without the shop's handler only the replies set below answer, so the test decides each tab's
    // content, status and timing.
    f.server.setHandler({});
    // The second entry has neither a name nor a date, to show how a card fills both gaps.
    Reply items = Reply::json(200, QByteArray(
        R"([{"id": 1, "name": "Drill", "deleted_at": "2024-03-05T10:20:00Z"}, {"id": 2, "deleted_at": null}])"));
    items.delayMs = 400;  // the items arrive after the rentals
    f.server.setReply("GET", "/api/recycle-bin/items", items);
    f.server.setReply("GET", "/api/recycle-bin/rentals", Reply::json(500, QByteArray("{}")));
    AppFixture app;
    // The screen is built here and not through openBin, because openBin returns only after both
    // loads and this case looks at the state before and between them.
    auto* screen = new RecycleBinScreen();
    QSignalSpy loaded(screen, &RecycleBinScreen::typeLoaded);
    app.navigator().pushPage(screen);
    QTabWidget* tabs = screen->tabWidget();
    QCOMPARE(tabs->tabText(0), QStringLiteral("Items (0)"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Rentals (0)"));
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    // The signal carries the tab's index. It is sent for a failed load too: the rentals answer 500
    // and still count as the first of the two.
    QCOMPARE(loaded.at(0).at(0).toInt(), 1);  // the rentals came first
    QVERIFY(screen->isLoading(0));
    QVERIFY(QTest::qWaitFor([&] { return loaded.size() == 2; }, test_support::ceilingMs()));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Items (2)"));
    QCOMPARE(binNames(screen, 0), (QStringList{"Drill", "Unknown"}));
    // The text is the name, a comma and the date line. With a null date nothing follows "Deleted
    // ", so the blank at the end is expected.
    QCOMPARE(rowTexts(screen->listView(0)), (QStringList{"Drill, Deleted 5 Mar 2024", "Unknown, Deleted "}));
    QCOMPARE(screen->listView(0)->actionsOf(0)[0].name, QStringLiteral("Restore Drill"));
    QCOMPARE(screen->listView(0)->actionsOf(0)[1].name, QStringLiteral("Delete Forever Drill"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("recycle_bin"));

    // A widget on a tab that is not current is never visible, so the tab has to be switched before
    // the error can be checked.
    tabs->setCurrentIndex(1);
    QVERIFY(child<QWidget>(screen, "rentalsError")->isVisible());
    QCOMPARE(child<QLabel>(screen, "rentalsErrorText")->text(), QStringLiteral("Failed to load recycle bin"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("recycle_bin_error"));

    // "Retry" reloads the rentals only.
    f.server.setReply("GET", "/api/recycle-bin/rentals",
                      Reply::json(200, QByteArray(R"([{"id": 9, "name": "R-0009", "deleted_at": "2024-01-02"}])")));
    // Clearing the log here lets the count below show that the retry sent one request and left the
    // items alone.
    f.server.clearRequests();
    QTest::mouseClick(child<QPushButton>(screen, "rentalsRetry"), Qt::LeftButton);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Rentals (1)"));
    QCOMPARE(binNames(screen, 1), QStringList{"R-0009"});
    QCOMPARE(f.server.requests().size(), 1);

    // A reload that fails after a success keeps the count while the tab shows the error.
    f.server.setReply("GET", "/api/recycle-bin/rentals", Reply::json(500, QByteArray("{}")));
    // The load is called directly, since the tab now shows its list and no Retry button. The title
    // must stay at 1 and not fall back to 0, as the failed reply says nothing about the count.
    run(screen->loadType(1));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Rentals (1)"));
    QVERIFY(child<QWidget>(screen, "rentalsError")->isVisible());
    QCOMPARE(tabs->tabText(0), QStringLiteral("Items (2)"));
    // Puts the shop's own handler back on the server. The fixed replies stay until the next
    // newCase clears them.
    f.shop.install(f.server);
  }

  // Twenty thousand entries are painted cards, not widgets: long names are cut within their card,
  // whose buttons stay on it at both screen sizes, and the end of the list can be reached.
  void manyEntriesWithLongNames() {
    f.newCase();
    f.server.setHandler({});
    const std::string longName =
        "Heavy duty scaffolding tower with outriggers, castors and guard rails, 10 metre working height, set B, "
        "kept at the Badami Bagh store for the winter season";
    std::string text = "[";
    // Ids run from 1 to 20000. Even i gives a short name ("Item 1" for 0, "Item 3" for 2) and odd
    // i the long one, so the first four rows checked below hold two of each.
    for (int i = 0; i < 20000; ++i) {
      if (i) text += ',';
      text += "{\"id\":" + std::to_string(i + 1) + ",\"name\":\"" + (i % 2 ? longName : "Item " + std::to_string(i + 1)) +
              "\",\"deleted_at\":\"2024-03-05T10:20:00Z\",\"description\":\"kept by the server\"}";
    }
    text += ']';
    f.server.setReply("GET", "/api/recycle-bin/items", Reply::json(200, QByteArray::fromStdString(text)));
    f.server.setReply("GET", "/api/recycle-bin/rentals", Reply::json(200, QByteArray("[]")));
    AppFixture app;
    RecycleBinScreen* screen = openBin(app);
    ui::RecordListView* list = screen->listView(0);
    QCOMPARE(screen->tabWidget()->tabText(0), QStringLiteral("Items (20000)"));
    QCOMPARE(list->model()->rowCount(), 20000);
    // The bound is far below 20000 but leaves room for the screen's own tabs, labels and buttons,
    // so it fails only when widgets grow with the entries.
    QVERIFY2(screen->findChildren<QWidget*>().size() < 100, "a widget per entry");
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
      app.root().resize(size);
      test_support::settle();
      // Row rectangles are relative to the viewport, so each size starts from the top, where the
      // first four rows are laid out.
      list->scrollToTop();
      test_support::settle();
      for (int row = 0; row < 4; ++row) {
        // The lowest 12 pixels of the row are taken off, so a button that reaches into that strip
        // fails the check as well.
        const QRect card = list->visualRect(list->model()->index(row, 0)).adjusted(0, 0, 0, -12);
        QVERIFY(card.contains(list->actionRect(row, RecycleBinScreen::kRestoreAction)));
        QVERIFY(card.contains(list->actionRect(row, RecycleBinScreen::kDeleteForeverAction)));
      }
      test_support::saveScreenshot(&app.root(), QStringLiteral("recycle_bin_long_names_%1x%2").arg(size.width()).arg(size.height()));
    }
    // Polled, because the last row has a valid rectangle only once the list has laid it out, which
    // may take more than one turn of the event loop.
    QTRY_VERIFY(list->visualRect(list->model()->index(19999, 0)).isValid());
    list->scrollToBottom();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    test_support::settle();
    // The last card's lower edge must lie inside the viewport; a card that is only partly scrolled
    // in is not enough.
    QVERIFY(list->visualRect(list->model()->index(19999, 0)).bottom() < list->viewport()->height());
    test_support::saveScreenshot(&app.root(), QStringLiteral("recycle_bin_end"));
    f.shop.install(f.server);
  }

  // Restore: one request for a double click, the snack bar, and only that tab reloads.
  void restoreSendsOnceAndReloadsItsTab() {
    const auto owner = f.newCase();
    // Two items, so that the test can tell a lock on one card from a lock on the whole list, and a
    // removed card from an emptied tab.
    const long long drill = deletedItem(f, owner.tenantId, "Drill");
    deletedItem(f, owner.tenantId, "Saw");
    AppFixture app;
    SnackLog snacks(app.messenger());
    RecycleBinScreen* screen = openBin(app);
    QCOMPARE(screen->tabWidget()->tabText(0), QStringLiteral("Items (2)"));
    QCOMPARE(screen->tabWidget()->tabText(1), QStringLiteral("Rentals (0)"));
    // Opening the bin has already asked for both tabs. Without this the check that the rentals are
    // not reloaded would find that first request.
    f.server.clearRequests();
    QSignalSpy done(screen, &RecycleBinScreen::actionFinished);
    pressOnBinCard(screen, 0, "Drill", RecycleBinScreen::kRestoreAction);
    // While its request runs the card's buttons are off: a second click sends nothing more.
    QVERIFY(!binButtonOn(screen, 0, "Drill", RecycleBinScreen::kRestoreAction));
    QVERIFY(!binButtonOn(screen, 0, "Drill", RecycleBinScreen::kDeleteForeverAction));
    // The lock belongs to one entry; the other cards stay usable meanwhile.
    QVERIFY(binButtonOn(screen, 0, "Saw", RecycleBinScreen::kRestoreAction));
    pressOnBinCard(screen, 0, "Drill", RecycleBinScreen::kRestoreAction);
    QVERIFY(done.wait(test_support::ceilingMs()));
    // The title changes with the reload, which is a request of its own and may end after
    // actionFinished, so it is waited for separately.
    QVERIFY(QTest::qWaitFor([&] { return screen->tabWidget()->tabText(0) == u"Items (1)"; }, test_support::ceilingMs()));
    const QByteArray path = QByteArray("/items/") + QByteArray::number(drill) + "/restore";
    // The count is checked before the first request is read below; a failed comparison leaves the
    // case, so index 0 is there when it is used.
    QCOMPARE(f.requestsTo("/recycle-bin" + path, "POST").size(), 1);
    QVERIFY(f.requestsTo("/recycle-bin" + path)[0].body.isEmpty());
    QVERIFY(!f.requestsTo("/recycle-bin" + path)[0].hasHeader("Content-Type"));
    QVERIFY(f.requestsTo("/recycle-bin/rentals").isEmpty());
    QCOMPARE(binNames(screen, 0), QStringList{"Saw"});
    // The shop's own record is checked too, as a card could vanish from the tab without the item
    // being restored.
    QVERIFY(f.shop.record(owner.tenantId, "items", drill)["deleted_at"].is_null());
    // Comparing the whole list also proves that the double click showed one message and no error.
    QCOMPARE(snacks.shown(), QStringList{"Restored"});
  }

  // Delete Forever: the PIN guard with `delete` (right, wrong, dismissed), then the confirmation.
  void deleteForever_data() {
    // confirm matters only with the right PIN, since the other rows never reach the confirmation.
    // sent is true only when both steps are passed.
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("sent");
    QTest::newRow("right PIN, confirmed") << "2468" << true << true;
    QTest::newRow("right PIN, dialog dismissed") << "2468" << false << false;
    QTest::newRow("wrong PIN") << "1111" << false << false;
    // The empty PIN makes answerPin press Cancel instead of typing.
    QTest::newRow("PIN dismissed") << "" << false << false;
  }
  void deleteForever() {
    QFETCH(QString, pin);
    QFETCH(bool, confirm);
    QFETCH(bool, sent);
    const auto owner = f.newCase();
    const long long drill = deletedItem(f, owner.tenantId, "Drill");
    Json flags = Json::object();
    // This flag makes the guard ask before a delete. It must be stored before the action starts,
    // or no PIN dialog would come up for answerPin.
    flags["require_password_for_delete"] = true;
    f.shop.setPin(owner.tenantId, QStringLiteral("2468"), flags);
    AppFixture app;
    SnackLog snacks(app.messenger());
    RecycleBinScreen* screen = openBin(app);
    QSignalSpy done(screen, &RecycleBinScreen::actionFinished);
    pressOnBinCard(screen, 0, "Drill", RecycleBinScreen::kDeleteForeverAction);
    // The buttons go off as soon as the action starts, while the dialogs are still open and before
    // any request, so a second run cannot begin.
    QVERIFY(!binButtonOn(screen, 0, "Drill", RecycleBinScreen::kDeleteForeverAction));
    QVERIFY(answerPin(app, pin));
    if (pin == u"1111") {
      // A wrong PIN leaves the dialog open with its error shown. The error is waited for, and then
      // the same dialog is cancelled with an empty PIN to end the action.
      QWidget* dialog = topContent(app, "pinDialog");
      QVERIFY(QTest::qWaitFor([&] { return child<QLabel>(dialog, "pinError")->isVisible(); }, test_support::ceilingMs()));
      QVERIFY(answerPin(app, QString()));
    } else if (!pin.isEmpty()) {
      QVERIFY(waitForTop(app, "forceDeleteDialog"));
      // The question names the entry, so the user can see which card the deletion is for.
      QCOMPARE(child<QLabel>(app.top()->content(), "dialogText")->text(),
               QStringLiteral("Delete \"Drill\" forever? This cannot be undone."));
      if (confirm) {
        QVERIFY(clickInTop(app, "dialogConfirm"));
      } else {
        app.navigator().dismissTop();
      }
    }
    // The signal ends the action in all four rows, also when a dialog was dismissed and nothing
    // was sent. The checks on requests are meaningful only after it.
    QVERIFY(done.wait(test_support::ceilingMs()));
    const QByteArray path = QByteArray("/recycle-bin/items/") + QByteArray::number(drill) + "/force";
    if (sent) {
      QCOMPARE(f.requestsTo(path, "DELETE").size(), 1);
      QVERIFY(QTest::qWaitFor([&] { return screen->tabWidget()->tabText(0) == u"Items (0)"; }, test_support::ceilingMs()));
      // A restore keeps the record and clears its date; here the record itself must be gone from
      // the shop.
      QVERIFY(f.shop.record(owner.tenantId, "items", drill).is_null());
      QCOMPARE(snacks.shown(), QStringList{"Permanently deleted"});
    } else {
      // No method is given, so a request of any kind to this path would fail the case.
      QVERIFY(f.requestsTo(path).isEmpty());
      // After a cancelled action the buttons must come on again, or the entry would stay locked.
      // Polled, as this may follow the signal a little later.
      QTRY_VERIFY(binButtonOn(screen, 0, "Drill", RecycleBinScreen::kDeleteForeverAction));
      QCOMPARE(binNames(screen, 0), QStringList{"Drill"});
    }
  }

  // An entry without an id offers no action, so nothing can be sent for it.
  // Entries whose id names no record: their cards say why, their buttons stay off, and nothing
  // is sent for them.
  void entryWithoutIdSendsNothing() {
    f.newCase();
    f.server.setHandler({});
    // Several of these ids come near a real record: 1.9 cut to a whole number and the text "1"
    // would both reach record 1, which belongs to "Real". Only "Real" may keep its buttons.
    f.server.setReply("GET", "/api/recycle-bin/items",
                      Reply::json(200, QByteArray(R"([{"name": "Ghost"}, {"id": 1.9, "name": "Fraction"},)"
                                                  R"( {"id": 18446744073709551615, "name": "Huge"}, {"id": 1, "name": "Real"},)"
                                                  R"( {"id": 2.0, "name": "Float"}, {"id": -3, "name": "Minus"},)"
                                                  R"( {"id": 0, "name": "Zero"}, {"id": "1", "name": "Second"}])")));
    f.server.setReply("GET", "/api/recycle-bin/rentals", Reply::json(200, QByteArray("[]")));
    // A restore of record 1 would succeed here, so a request sent for the wrong entry shows up in
    // the log and is not hidden by an error.
    f.server.setReply("POST", "/api/recycle-bin/items/1/restore", Reply::json(200, QByteArray("{}")));
    AppFixture app;
    RecycleBinScreen* screen = openBin(app);
    const std::pair<const char*, const char*> refused[] = {
        {"Ghost", "Cannot be restored or deleted: this entry has no id"},
        {"Fraction", "Cannot be restored or deleted: its id 1.9 is not a whole number"},
        {"Huge", "Cannot be restored or deleted: its id 18446744073709551615 is too large"},
        {"Float", "Cannot be restored or deleted: its id 2.0 is not a whole number"},
        {"Minus", "Cannot be restored or deleted: its id -3 is not above 0"},
        {"Zero", "Cannot be restored or deleted: its id 0 is not above 0"},
        {"Second", "Cannot be restored or deleted: its id 1 is also another entry's"},
    };
    // Drops the two loads from the log, so that it must still be empty after all the attempts
    // below.
    f.server.clearRequests();
    ui::RecordListView* list = screen->listView(0);
    for (const auto& [name, why] : refused) {
      const int row = binRow(screen, 0, QLatin1String(name));
      QVERIFY2(row >= 0, name);
      // A refused card keeps both buttons and shows them as off; it does not hide them.
      QCOMPARE(list->actionsOf(row).size(), 2);
      for (const ui::RowAction& a : list->actionsOf(row)) {
        QVERIFY(!a.enabled);
        QCOMPARE(a.tip, QLatin1String(why));  // the buttons' tooltip says why too
      }
      QVERIFY(binSaid(screen, 0, QLatin1String(name)).endsWith(QStringLiteral(", ") + QLatin1String(why)));
      // Neither the mouse nor the keyboard runs them.
      pressOnBinCard(screen, 0, QLatin1String(name), RecycleBinScreen::kRestoreAction);
      // The keyboard way: the list takes the focus, the refused row becomes current, and Tab would
      // move to the card's first button. Buttons that are off are passed over, so no action has
      // the focus.
      list->setFocus(Qt::TabFocusReason);
      list->setCurrentIndex(list->model()->index(row, 0));
      QTest::keyClick(list, Qt::Key_Tab);
      QVERIFY(!list->focusedAction());
    }
    // A refusing card is taller: its reason has room of its own.
    const int real = binRow(screen, 0, QStringLiteral("Real"));
    // "Real" shares its id with "Second" but came first, so its card carries no reason. The reply
    // gives it no date, hence the bare "Deleted ".
    QCOMPARE(binSaid(screen, 0, QStringLiteral("Real")), QStringLiteral("Real, Deleted "));
    QVERIFY(binButtonOn(screen, 0, QStringLiteral("Real"), RecycleBinScreen::kRestoreAction));
    // Row 0 is "Ghost", one of the refused entries.
    QVERIFY(list->visualRect(list->model()->index(0, 0)).height() > list->visualRect(list->model()->index(real, 0)).height());
    test_support::saveScreenshot(&app.root(), QStringLiteral("recycle_bin_refused_ids"));

    // These calls go around the buttons, so restore and forceDelete have to refuse by themselves.
    // The last entry is the subtle one: its id reads as 1, and only the clash with "Real" in the
    // list rules it out.
    for (const char* entry : {R"({"name": "Ghost"})", R"({"id": 1.9})", R"({"id": 18446744073709551615})",
                              R"({"id": 2.0, "name": "Float"})", R"({"id": -3, "name": "Minus"})",
                              R"({"id": "1", "name": "Second"})"}) {
      run(screen->restore(0, Json::parse(entry)));
      run(screen->forceDelete(0, Json::parse(entry)));
    }
    // Nothing is sent, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
    // The rentals reply was an empty array, so this tab must show its empty state, which is
    // visible only while the tab is current.
    screen->tabWidget()->setCurrentIndex(1);
    QVERIFY(child<QWidget>(screen, "rentalsEmpty")->isVisible());
    f.shop.install(f.server);
  }
};

// Returns the number of failed cases, which main adds to that of the other test object; 0 means
// that all passed.
int runRecycleBinTests(int argc, char** argv) {
  RecycleBinTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_recycle_bin.moc"
