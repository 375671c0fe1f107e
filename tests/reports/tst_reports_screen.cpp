// The rentals report page: what it shows at opening, the chips, the load flow online, offline,
// without a token and after a failed first read, and the shared rentals list it follows.
#include "ui/messenger.h"
#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QPushButton>

#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/reports/reports_screen.h"
#include "services/rental_list.h"
#include "store/sync_fixture.h"
#include "support/app_fixture.h"
#include "ui/app_keys.h"
#include "ui/navigator.h"
#include "ui/state_views.h"

using namespace store_test;

namespace {

QString reportLabel(const QWidget* page, const char* name) {
  const auto* l = page->findChild<QLabel*>(QString::fromLatin1(name));
  return l ? l->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}
bool chipOn(const QWidget* page, const char* name) {
  const auto* b = page->findChild<QPushButton*>(QString::fromLatin1(name));
  return b && b->isChecked();
}
ManualClock& reportClock() { return static_cast<ManualClock&>(Clock::instance()); }

}  // namespace

class ReportsScreenTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // Three rentals of the shop, started around the fixed clock.
  void seed(long long tenant) {
    f.shop.insert(tenant, "rentals", Json::parse(R"({"rental_number":"RNT-1","status":"open","billing_name":"Ayesha",
        "customer_phone":"0300-1111111","start_datetime":"2025-03-13T10:00:00","advance_amount":1000,
        "rental_items":[{"item_id":98,"quantity":2,"rate_amount":1250,"billing_days":2}]})"));
    f.shop.insert(tenant, "rentals", Json::parse(R"({"rental_number":"RNT-2","status":"returned","billing_name":"Bilal",
        "start_datetime":"2025-03-02T09:00:00","return_datetime":"2025-03-05T09:00:00","advance_amount":500,
        "billing_days":5,"rental_items":[{"item_id":99,"quantity":1,"rate_amount":500,"billing_days":5}]})"));
    f.shop.insert(tenant, "rentals", Json::parse(R"({"rental_number":"RNT-3","status":"returned","billing_name":"Old",
        "start_datetime":"2024-12-01T09:00:00","total_amount":900,"rental_items":[]})"));
  }

  ReportsScreen* open(test_support::AppFixture& app) {
    auto* page = new ReportsScreen();
    QSignalSpy done(page, &ReportsScreen::loadFinished);
    app.navigator().pushPage(page);
    return done.wait(test_support::ceilingMs()) ? page : nullptr;
  }

private Q_SLOTS:
  void initTestCase() {
    f.start();
    // The shop's clock is the report's (it charges an open rental up to its clock).
    f.shop.setClock([] { return Clock::instance().now(); });
  }
  void cleanupTestCase() {
    settle();
    f.stop();
  }
  void init() { reportClock().set(QDateTime(QDate(2025, 3, 13), QTime(15, 0))); }
  void cleanup() {
    connectivity().setOnline(true);
    settle();
  }

  void opensOnTheLastThirtyDays() {
    const auto account = f.newCase();
    seed(account.tenantId);
    test_support::AppFixture app;
    ReportsScreen* page = open(app);
    QVERIFY(page);
    QCOMPARE(reportLabel(page, "reportDayCount"), QStringLiteral("31 days"));
    // Each date is held together by no-break spaces.
    QCOMPARE(reportLabel(page, "reportRangeText"), QStringLiteral("11\u00A0Feb\u00A02025 → 13\u00A0Mar\u00A02025"));
    QVERIFY(chipOn(page, "reportQuickMonth"));
    QVERIFY(!chipOn(page, "reportQuickToday"));
    QVERIFY(chipOn(page, "reportStatusAll"));
    QCOMPARE(reportLabel(page, "reportRentals"), QStringLiteral("2"));
    QCOMPARE(reportLabel(page, "reportAdvance"), QStringLiteral("Rs 1,500"));
    QCOMPARE(reportLabel(page, "reportBilled"), QStringLiteral("Rs 2,500"));
    QCOMPARE(reportLabel(page, "reportItems"), QStringLiteral("3 items"));
    auto* table = page->findChild<QListView*>(QStringLiteral("reportTable"));
    QCOMPARE(table->model()->rowCount(), 2);
    QStringList rows;
    for (int i = 0; i < table->model()->rowCount(); ++i) rows << table->model()->index(i, 0).data().toString();
    QVERIFY2(rows.join('\n').contains(QStringLiteral("Ayesha, #RNT-1, 0300-1111111, Start 2025-03-13, Not returned, OPEN, Rs 5,000")),
             qPrintable(rows.join('\n')));
    QVERIFY(table->isVisible());
    test_support::saveScreenshot(app.root().window(), QStringLiteral("rentals_report"));

    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("reportStatusOpen")), Qt::LeftButton);
    QCOMPARE(table->model()->rowCount(), 1);
    QVERIFY(chipOn(page, "reportStatusOpen") && !chipOn(page, "reportStatusAll"));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("reportQuickToday")), Qt::LeftButton);
    QCOMPARE(reportLabel(page, "reportDayCount"), QStringLiteral("1 days"));
    QVERIFY(chipOn(page, "reportQuickToday") && !chipOn(page, "reportQuickMonth"));
    QCOMPARE(table->model()->rowCount(), 1);
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("reportStatusReturned")), Qt::LeftButton);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("reportEmpty"))->isVisible());
    QCOMPARE(reportLabel(page, "reportRentals"), QStringLiteral("0"));
    QCOMPARE(reportLabel(page, "reportItems"), QStringLiteral("0 items"));
    QCOMPARE(reportLabel(page, "reportPending"), QStringLiteral("Rs 0"));
    test_support::saveScreenshot(app.root().window(), QStringLiteral("rentals_report_empty"));
  }

  // A click on a row, or Enter on it, opens that row's rental; the report reads the rentals again
  // only when the detail closes confirmed (after a return or a delete there).
  void rowsOpenTheirRental() {
    const auto account = f.newCase();
    seed(account.tenantId);
    test_support::AppFixture app;
    ReportsScreen* page = open(app);
    QVERIFY(page);
    auto* table = page->findChild<QListView*>(QStringLiteral("reportTable"));
    QCOMPARE(table->model()->rowCount(), 2);
    const int depth = app.navigator().depth();
    QSignalSpy loads(page, &ReportsScreen::loadFinished);
    for (const bool click : {true, false}) {
      // Enter goes to the one returned rental, the first row of the filtered list.
      if (!click) QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("reportStatusReturned")), Qt::LeftButton);
      const QModelIndex index = table->model()->index(0, 0);
      const QString number = index.data().toString().section(QStringLiteral(", #"), 1).section(u',', 0, 0);
      QVERIFY(click || number == QStringLiteral("RNT-2"));
      if (click) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
      } else {
        table->setFocus();
        table->setCurrentIndex(index);
        QTest::keyClick(table, Qt::Key_Return);
      }
      QTRY_COMPARE(app.navigator().depth(), depth + 1);
      QWidget* detail = app.top()->content();
      QCOMPARE(detail->objectName(), QStringLiteral("RentalDetailScreen"));
      QTRY_VERIFY2(detail->findChild<QLabel*>(QStringLiteral("appBarTitle"))->text().contains(number), qPrintable(number));
      ui::Navigator::closeRouteOf(detail, click ? QVariant() : QVariant(true));
      QTRY_COMPARE(app.navigator().depth(), depth);
    }
    QVERIFY(loads.count() == 1 || loads.wait(test_support::ceilingMs()));
    QCOMPARE(loads.count(), 1);
  }

  // A read that fails with nothing held shows the failure with "Retry", never zero totals.
  void loadFlow_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("token");
    QTest::addColumn<int>("failures");  // reads of /rentals that fail first
    QTest::addColumn<QString>("error");  // empty: the report shows
    QTest::newRow("offline, first read fails") << false << true << 1 << "Error: Failed to load rentals";
    // Without a session nothing is sent: the read is stopped before it leaves.
    QTest::newRow("no token") << true << false << 0 << "Error: The request was stopped";
    QTest::newRow("online, first read fails, second reads") << true << true << 1 << "";
    QTest::newRow("online, both reads fail") << true << true << 2 << "Error: Failed to load rentals";
    QTest::newRow("offline, first read works") << false << true << 0 << "";
  }
  void loadFlow() {
    QFETCH(bool, online);
    QFETCH(bool, token);
    QFETCH(int, failures);
    QFETCH(QString, error);
    const auto account = f.newCase();
    seed(account.tenantId);
    if (!token) run(AuthService::clearSession());
    connectivity().setOnline(online);
    settle();
    int failed = 0;
    f.server.setHandler([this, &failed, failures](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.method == "GET" && r.path() == "/api/rentals" && failed < failures) {
        ++failed;
        return test_support::Reply::json(500, QByteArray("{}"));
      }
      return f.shop.handle(r);
    });
    test_support::AppFixture app;
    ReportsScreen* page = open(app);
    QVERIFY(page);
    auto* errorView = page->findChild<ui::ErrorView*>(QStringLiteral("reportError"));
    if (!token) QVERIFY(f.requestsTo("/rentals").isEmpty());
    if (error.isEmpty()) {
      QVERIFY2(!errorView->isVisible(), qPrintable(errorView->text()));
      QCOMPARE(reportLabel(page, "reportRentals"), QStringLiteral("2"));
    } else {
      QVERIFY(errorView->isVisible());
      QCOMPARE(errorView->text(), error);
      QVERIFY(errorView->retryButton());
      if (QTest::currentDataTag() == QByteArray("offline, first read fails")) {
        test_support::saveScreenshot(app.root().window(), QStringLiteral("rentals_report_error"));
        QSignalSpy again(page, &ReportsScreen::loadFinished);
        QTest::mouseClick(errorView->retryButton(), Qt::LeftButton);
        QVERIFY(again.wait(test_support::ceilingMs()));
        QCOMPARE(reportLabel(page, "reportRentals"), QStringLiteral("2"));
      }
    }
    f.shop.install(f.server);
  }

  // A session whose token is empty is no session: online, the page sends nothing, as without a
  // token (no "Bearer " without a token, no sync pass), and says the read was stopped.
  void anEmptyTokenIsNoSession() {
    auto account = f.newCase();
    seed(account.tenantId);
    account.token.clear();
    f.signIn(account);
    settle();
    const qsizetype before = f.requestsTo("/rentals").size();
    test_support::AppFixture app;
    ReportsScreen* page = open(app);
    QVERIFY(page);
    QCOMPARE(f.requestsTo("/rentals").size() - before, 0);
    QVERIFY(f.requestsTo("/sync/pull").isEmpty());
    QCOMPARE(page->findChild<ui::ErrorView*>(QStringLiteral("reportError"))->text(),
             QStringLiteral("Error: The request was stopped"));
  }

  // A report that opens while the shared list holds this session's rentals starts from those and
  // reads the list once, after the sync pass; a load after a change reads it before and after.
  void openingStartsFromTheSharedList() {
    const auto account = f.newCase();
    seed(account.tenantId);
    QVERIFY(QCoro::waitFor(RentalList::instance().reload())->size() == 3);
    const qsizetype before = f.requestsTo("/rentals").size();
    test_support::AppFixture app;
    ReportsScreen* page = open(app);
    QVERIFY(page);
    QCOMPARE(f.requestsTo("/rentals").size() - before, 1);
    QCOMPARE(reportLabel(page, "reportRentals"), QStringLiteral("2"));
    QSignalSpy done(page, &ReportsScreen::loadFinished);
    spawn(page->loadData());
    QVERIFY(done.wait(test_support::ceilingMs()));
    // A reload reads the list once: after the sync pass it is not read again while nothing has
    // changed on the server since.
    QCOMPARE(f.requestsTo("/rentals").size() - before, 2);
    QCOMPARE(reportLabel(page, "reportRentals"), QStringLiteral("2"));
  }

  // The page re-filters when another page's load brings a new list, and a read that fails
  // while the shared list holds rentals shows those, not an error.
  void followsTheSharedList() {
    const auto account = f.newCase();
    seed(account.tenantId);
    test_support::AppFixture app;
    ReportsScreen* page = open(app);
    QVERIFY(page);
    QCOMPARE(reportLabel(page, "reportRentals"), QStringLiteral("2"));
    const auto lay = [](const char* json) {
      RentalList::instance().replace(rental_decode::fromJsonList(Json::parse(json)));
    };
    lay(R"([{"id":41,"rental_number":"RNT-41","status":"returned","start_datetime":"2025-03-12T08:00:00",
             "total_amount":"1200.00","balance_amount":"-200","rental_items":[{"quantity":"3"}]},
            {"id":42,"status":"open","start_datetime":"2025-01-12T08:00:00","total_amount":99}])");
    QCOMPARE(reportLabel(page, "reportRentals"), QStringLiteral("1"));
    QCOMPARE(reportLabel(page, "reportItems"), QStringLiteral("3 items"));
    QCOMPARE(reportLabel(page, "reportBilled"), QStringLiteral("Rs 1,200"));
    QCOMPARE(reportLabel(page, "reportPending"), QStringLiteral("Rs 0"));
    auto* table = page->findChild<QListView*>(QStringLiteral("reportTable"));
    QCOMPARE(table->model()->index(0, 0).data().toString(),
             QStringLiteral("Walk-in, #RNT-41, Start 2025-03-12, Not returned, DONE, Rs 1,200, Balance settled"));

    // Offline, with every read failing, a page opened now shows what the shared list holds.
    connectivity().setOnline(false);
    settle();
    f.server.setHandler([this](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.method == "GET" && r.path() == "/api/rentals") return test_support::Reply::json(500, QByteArray("{}"));
      return f.shop.handle(r);
    });
    ReportsScreen* second = open(app);
    QVERIFY(second);
    QVERIFY(!second->findChild<ui::ErrorView*>(QStringLiteral("reportError"))->isVisible());
    QCOMPARE(reportLabel(second, "reportRentals"), QStringLiteral("1"));
    // ... and says that they may be out of date.
    QVERIFY(scaffoldMessengerKey.currentState()->currentText().contains(QStringLiteral("may be out of date")));
    f.shop.install(f.server);
  }
};

int runReportsScreenTests(int argc, char** argv) {
  ReportsScreenTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_reports_screen.moc"
