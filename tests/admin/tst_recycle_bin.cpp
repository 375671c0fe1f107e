// The recycle bin: the deletion date and id readings, the two tabs' own states and counts, and
// Restore and Delete Forever against the fake shop (PIN guard, confirmation, one request per
// double click, nothing for an entry whose id names no record).
#include <QScrollArea>
#include <QTabWidget>

#include "admin/admin_fixture.h"
#include "screens/settings/recycle_bin_screen.h"

using namespace admin_test;
using test_support::AppFixture;
using test_support::Reply;

namespace {

QList<QWidget*> binCards(RecycleBinScreen* screen, int tab) {
  auto* list = screen->findChild<QScrollArea*>(RecycleBinScreen::typeAt(tab) + QStringLiteral("List"));
  return list->widget()->findChildren<QWidget*>(QStringLiteral("binCard"), Qt::FindDirectChildrenOnly);
}

QStringList binNames(RecycleBinScreen* screen, int tab) {
  QStringList out;
  for (QWidget* card : binCards(screen, tab)) out << child<QLabel>(card, QStringLiteral("binName"))->text();
  return out;
}

QWidget* binCard(RecycleBinScreen* screen, int tab, const QString& name) {
  for (QWidget* card : binCards(screen, tab)) {
    if (child<QLabel>(card, QStringLiteral("binName"))->text() == name) return card;
  }
  return nullptr;
}

RecycleBinScreen* openBin(AppFixture& app) {
  auto* screen = new RecycleBinScreen();
  QSignalSpy loaded(screen, &RecycleBinScreen::typeLoaded);
  app.navigator().pushPage(screen);
  if (!QTest::qWaitFor([&] { return loaded.size() >= 2; }, 20000)) qWarning("the recycle bin did not load");
  QTest::qWait(20);
  return screen;
}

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

class RecycleBinTest : public QObject {
  Q_OBJECT
  AdminShop f;

private Q_SLOTS:
  void initTestCase() { f.start(); }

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

  // An id names a record only when it is a whole number that fits: a fraction or a number too
  // large is never turned into another record's id.
  void entryReading_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qlonglong>("id");  // -1: none
    QTest::addColumn<QString>("refusal");
    QTest::newRow("integer id") << R"({"id": 7, "name": "Drill"})" << "Drill" << 7LL << "";
    QTest::newRow("a number without fraction") << R"({"id": 7.0})" << "Unknown" << 7LL << "";
    QTest::newRow("a fraction names no record")
        << R"({"id": 1.9, "name": "Drill"})" << "Drill" << -1LL
        << "Cannot be restored or deleted: its id 1.9 is not a whole number";
    QTest::newRow("2^64-1 names no record")
        << R"({"id": 18446744073709551615})" << "Unknown" << -1LL
        << "Cannot be restored or deleted: its id 18446744073709551615 is too large";
    QTest::newRow("beyond 2^53 as a double") << R"({"id": 1e300})" << "Unknown" << -1LL
                                              << "Cannot be restored or deleted: its id 1e+300 is too large";
    QTest::newRow("text id is no id") << R"({"id": "7", "name": null})" << "Unknown" << -1LL
                                      << "Cannot be restored or deleted: its id 7 is not a number";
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
    QCOMPARE(read ? qlonglong(*read) : -1LL, id);
    QCOMPARE(recycle_bin_ui::entryRefusal(e).value_or(QString()), refusal);
  }

  // Each tab loads, fails and retries on its own; its title counts what it holds.
  void tabsKeepTheirOwnState() {
    f.newCase();
    f.server.setHandler({});
    Reply items = Reply::json(200, QByteArray(
        R"([{"id": 1, "name": "Drill", "deleted_at": "2024-03-05T10:20:00Z"}, {"id": 2, "deleted_at": null}])"));
    items.delayMs = 400;  // the items arrive after the rentals
    f.server.setReply("GET", "/api/recycle-bin/items", items);
    f.server.setReply("GET", "/api/recycle-bin/rentals", Reply::json(500, QByteArray("{}")));
    AppFixture app;
    auto* screen = new RecycleBinScreen();
    QSignalSpy loaded(screen, &RecycleBinScreen::typeLoaded);
    app.navigator().pushPage(screen);
    QTabWidget* tabs = screen->tabWidget();
    QCOMPARE(tabs->tabText(0), QStringLiteral("Items (0)"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Rentals (0)"));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.at(0).at(0).toInt(), 1);  // the rentals came first
    QVERIFY(screen->isLoading(0));
    QVERIFY(QTest::qWaitFor([&] { return loaded.size() == 2; }, 10000));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Items (2)"));
    QCOMPARE(binNames(screen, 0), (QStringList{"Drill", "Unknown"}));
    QCOMPARE(child<QLabel>(binCard(screen, 0, "Drill"), "binDeleted")->text(), QStringLiteral("Deleted 5 Mar 2024"));
    QCOMPARE(child<QLabel>(binCard(screen, 0, "Unknown"), "binDeleted")->text(), QStringLiteral("Deleted "));
    test_support::saveScreenshot(&app.root(), QStringLiteral("recycle_bin"));

    tabs->setCurrentIndex(1);
    QVERIFY(child<QWidget>(screen, "rentalsError")->isVisible());
    QCOMPARE(child<QLabel>(screen, "rentalsErrorText")->text(), QStringLiteral("Failed to load recycle bin"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("recycle_bin_error"));

    // "Retry" reloads the rentals only.
    f.server.setReply("GET", "/api/recycle-bin/rentals",
                      Reply::json(200, QByteArray(R"([{"id": 9, "name": "R-0009", "deleted_at": "2024-01-02"}])")));
    f.server.clearRequests();
    QTest::mouseClick(child<QPushButton>(screen, "rentalsRetry"), Qt::LeftButton);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Rentals (1)"));
    QCOMPARE(binNames(screen, 1), QStringList{"R-0009"});
    QCOMPARE(f.server.requests().size(), 1);

    // A reload that fails after a success keeps the count while the tab shows the error.
    f.server.setReply("GET", "/api/recycle-bin/rentals", Reply::json(500, QByteArray("{}")));
    run(screen->loadType(1));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Rentals (1)"));
    QVERIFY(child<QWidget>(screen, "rentalsError")->isVisible());
    QCOMPARE(tabs->tabText(0), QStringLiteral("Items (2)"));
    f.shop.install(f.server);
  }

  // Restore: one request for a double click, the snack bar, and only that tab reloads.
  void restoreSendsOnceAndReloadsItsTab() {
    const auto owner = f.newCase();
    const long long drill = deletedItem(f, owner.tenantId, "Drill");
    deletedItem(f, owner.tenantId, "Saw");
    AppFixture app;
    SnackLog snacks(app.messenger());
    RecycleBinScreen* screen = openBin(app);
    QCOMPARE(screen->tabWidget()->tabText(0), QStringLiteral("Items (2)"));
    QCOMPARE(screen->tabWidget()->tabText(1), QStringLiteral("Rentals (0)"));
    f.server.clearRequests();
    auto* restore = child<QPushButton>(binCard(screen, 0, "Drill"), "binRestore");
    QSignalSpy done(screen, &RecycleBinScreen::actionFinished);
    QTest::mouseClick(restore, Qt::LeftButton);
    QTest::mouseClick(restore, Qt::LeftButton);
    QVERIFY(done.wait(10000));
    QVERIFY(QTest::qWaitFor([&] { return screen->tabWidget()->tabText(0) == u"Items (1)"; }, 10000));
    const QByteArray path = QByteArray("/items/") + QByteArray::number(drill) + "/restore";
    QCOMPARE(f.requestsTo("/recycle-bin" + path, "POST").size(), 1);
    QVERIFY(f.requestsTo("/recycle-bin" + path)[0].body.isEmpty());
    QVERIFY(!f.requestsTo("/recycle-bin" + path)[0].hasHeader("Content-Type"));
    QVERIFY(f.requestsTo("/recycle-bin/rentals").isEmpty());
    QCOMPARE(binNames(screen, 0), QStringList{"Saw"});
    QVERIFY(f.shop.record(owner.tenantId, "items", drill)["deleted_at"].is_null());
    QCOMPARE(snacks.shown(), QStringList{"Restored"});
  }

  // Delete Forever: the PIN guard with `delete` (right, wrong, dismissed), then the confirmation.
  void deleteForever_data() {
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("sent");
    QTest::newRow("right PIN, confirmed") << "2468" << true << true;
    QTest::newRow("right PIN, dialog dismissed") << "2468" << false << false;
    QTest::newRow("wrong PIN") << "1111" << false << false;
    QTest::newRow("PIN dismissed") << "" << false << false;
  }
  void deleteForever() {
    QFETCH(QString, pin);
    QFETCH(bool, confirm);
    QFETCH(bool, sent);
    const auto owner = f.newCase();
    const long long drill = deletedItem(f, owner.tenantId, "Drill");
    Json flags = Json::object();
    flags["require_password_for_delete"] = true;
    f.shop.setPin(owner.tenantId, QStringLiteral("2468"), flags);
    AppFixture app;
    SnackLog snacks(app.messenger());
    RecycleBinScreen* screen = openBin(app);
    QSignalSpy done(screen, &RecycleBinScreen::actionFinished);
    auto* purge = child<QPushButton>(binCard(screen, 0, "Drill"), "binDeleteForever");
    QTest::mouseClick(purge, Qt::LeftButton);
    QVERIFY(!purge->isEnabled());
    QVERIFY(answerPin(app, pin));
    if (pin == u"1111") {
      QWidget* dialog = topContent(app, "pinDialog");
      QVERIFY(QTest::qWaitFor([&] { return child<QLabel>(dialog, "pinError")->isVisible(); }, 10000));
      QVERIFY(answerPin(app, QString()));
    } else if (!pin.isEmpty()) {
      QVERIFY(waitForTop(app, "forceDeleteDialog"));
      QCOMPARE(child<QLabel>(app.top()->content(), "dialogText")->text(),
               QStringLiteral("Delete \"Drill\" forever? This cannot be undone."));
      if (confirm) {
        QVERIFY(clickInTop(app, "dialogConfirm"));
      } else {
        app.navigator().dismissTop();
      }
    }
    QVERIFY(done.wait(10000));
    const QByteArray path = QByteArray("/recycle-bin/items/") + QByteArray::number(drill) + "/force";
    if (sent) {
      QCOMPARE(f.requestsTo(path, "DELETE").size(), 1);
      QVERIFY(QTest::qWaitFor([&] { return screen->tabWidget()->tabText(0) == u"Items (0)"; }, 10000));
      QVERIFY(f.shop.record(owner.tenantId, "items", drill).is_null());
      QCOMPARE(snacks.shown(), QStringList{"Permanently deleted"});
    } else {
      QVERIFY(f.requestsTo(path).isEmpty());
      QVERIFY(purge->isEnabled());
      QCOMPARE(binNames(screen, 0), QStringList{"Drill"});
    }
  }

  // An entry without an id offers no action, so nothing can be sent for it.
  // Entries whose id names no record: their cards say why, their buttons stay off, and nothing
  // is sent for them.
  void entryWithoutIdSendsNothing() {
    f.newCase();
    f.server.setHandler({});
    f.server.setReply("GET", "/api/recycle-bin/items",
                      Reply::json(200, QByteArray(R"([{"name": "Ghost"}, {"id": 1.9, "name": "Fraction"},)"
                                                  R"( {"id": 18446744073709551615, "name": "Huge"}, {"id": 1, "name": "Real"}])")));
    f.server.setReply("GET", "/api/recycle-bin/rentals", Reply::json(200, QByteArray("[]")));
    f.server.setReply("POST", "/api/recycle-bin/items/1/restore", Reply::json(200, QByteArray("{}")));
    AppFixture app;
    RecycleBinScreen* screen = openBin(app);
    const std::pair<const char*, const char*> refused[] = {
        {"Ghost", "Cannot be restored or deleted: this entry has no id"},
        {"Fraction", "Cannot be restored or deleted: its id 1.9 is not a whole number"},
        {"Huge", "Cannot be restored or deleted: its id 18446744073709551615 is too large"},
    };
    for (const auto& [name, why] : refused) {
      QWidget* card = binCard(screen, 0, QLatin1String(name));
      QVERIFY2(card, name);
      QVERIFY(!child<QPushButton>(card, "binRestore")->isEnabled());
      QVERIFY(!child<QPushButton>(card, "binDeleteForever")->isEnabled());
      QCOMPARE(child<QLabel>(card, "binRefusal")->text(), QLatin1String(why));
      QCOMPARE(child<QLabel>(card, "binRefusal")->textFormat(), Qt::PlainText);
      QVERIFY(card->accessibleName().endsWith(QLatin1String(why)));
    }
    QWidget* real = binCard(screen, 0, QStringLiteral("Real"));
    QVERIFY(!real->findChild<QLabel*>(QStringLiteral("binRefusal")));
    QVERIFY(child<QPushButton>(real, "binRestore")->isEnabled());
    test_support::saveScreenshot(&app.root(), QStringLiteral("recycle_bin_refused_ids"));

    f.server.clearRequests();
    for (const char* entry : {R"({"name": "Ghost"})", R"({"id": 1.9})", R"({"id": 18446744073709551615})"}) {
      run(screen->restore(0, Json::parse(entry)));
      run(screen->forceDelete(0, Json::parse(entry)));
    }
    QTest::qWait(50);
    QVERIFY(f.server.requests().isEmpty());
    screen->tabWidget()->setCurrentIndex(1);
    QVERIFY(child<QWidget>(screen, "rentalsEmpty")->isVisible());
    f.shop.install(f.server);
  }
};

int runRecycleBinTests(int argc, char** argv) {
  RecycleBinTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_recycle_bin.moc"
