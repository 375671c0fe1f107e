// The catalogue reports: order, bars and totals from the reply, and the three pages against the
// shop.
#include <QLabel>
#include <QListView>
#include <QScopeGuard>

#include "screens/reports/catalogue_report_logic.h"
#include "screens/reports/catalogue_report_screen.h"
#include "store/sync_fixture.h"
#include "support/app_fixture.h"
#include "ui/navigator.h"
#include "ui/state_views.h"

using namespace catalogue_report;
using namespace store_test;

// Checks the catalogue reports in two stages: first the figures that viewOf makes from a JSON
// reply, then the screen that loads such a reply and shows it. The figure tests need no server.
// The page tests share one fixture, started once for the whole object, and begin with a new case
// on it. Each pushes a page, waits for loadFinished and then reads the widgets by object name, so
// the signal spy has to exist before the page is pushed.
class CatalogueTest : public QObject {
  Q_OBJECT

  SyncFixture f;

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    settle();
    f.stop();
  }

  // Sorted by revenue, highest first: 400, 100, 0 for the unreadable "abc", then -1,500. Bars are
  // shares of the top revenue, 100 / 400 = 0.25, and a negative revenue gets an empty bar.
  // Quantities add to 4 + 3 + 0 + 2 = 9, with 3.9 cut to 3 and the missing one counted as 0; the
  // money adds to -1,000.
  void revenueOrderBarsAndTotals() {
    const Json reply = Json::parse(R"([{"name":"Tents","quantity":3.9,"revenue":100},{"quantity":2,"revenue":-1500},
                                       {"name":"Chairs","quantity":"4","revenue":"400"},{"name":"Odd","revenue":"abc"}])");
    const View v = viewOf(Kind::Items, reply);
    QCOMPARE(v.rows.size(), size_t(4));
    QCOMPARE(v.rows[0].name, QStringLiteral("Chairs"));
    QCOMPARE(v.rows[1].name, QStringLiteral("Tents"));
    QCOMPARE(v.rows[2].name, QStringLiteral("Odd"));
    QCOMPARE(v.rows[3].name, QStringLiteral("Unknown"));
    QCOMPARE(v.rows[0].bar, 1.0);
    QCOMPARE(v.rows[1].bar, 0.25);
    QCOMPARE(v.rows[2].bar, 0.0);
    QCOMPARE(v.rows[3].bar, 0.0);
    QCOMPARE(v.rows[1].quantity, 3);
    QCOMPARE(wholeText(v.totalQty), QStringLiteral("9"));
    QCOMPARE(catalogueMoneyText(v.totalMoney), QStringLiteral("Rs -1,000"));
    QCOMPARE(catalogueMoneyText(v.rows[3].revenue), QStringLiteral("Rs -1,500"));
  }

  // A quantity at the edges of the signed 64-bit range: one past it counts 0, never wraps.
  void wholeQuantityAtTheEdges_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qlonglong>("quantity");
    QTest::newRow("2^63-1") << QByteArray("9223372036854775807") << 9223372036854775807LL;
    // Written as a subtraction because 9223372036854775808 alone does not fit a signed 64-bit
    // literal, and the minus sign would only apply to it afterwards.
    QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << (-9223372036854775807LL - 1);
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << 0LL;
    QTest::newRow("2^64-1") << QByteArray("18446744073709551615") << 0LL;
    QTest::newRow("a float") << QByteArray("3.9") << 3LL;
    // 1e19 is above 2^63, about 9.22e18, so the conversion has no valid result and the quantity
    // counts 0 like a whole number past the range.
    QTest::newRow("a float past the range") << QByteArray("1e19") << 0LL;
    QTest::newRow("a text") << QByteArray("\"7\"") << 7LL;
  }
  void wholeQuantityAtTheEdges() {
    QFETCH(QByteArray, json);
    QFETCH(qlonglong, quantity);
    QCOMPARE(qlonglong(wholeQuantity(Json::parse(json.toStdString()))), quantity);
  }

  // "Total Qty" adds the rows' quantities exactly, however large: two of 2^63-1 make 2^64-2, never
  // a wrapped negative figure.
  void totalQuantityNeverWraps_data() {
    QTest::addColumn<QByteArray>("quantities");
    QTest::addColumn<QString>("total");
    QTest::newRow("two of 2^63-1") << QByteArray("9223372036854775807,9223372036854775807") << "18446744073709551614";
    QTest::newRow("2^63-1 and 1") << QByteArray("9223372036854775807,1") << "9223372036854775808";
    // -2^64 fits neither a signed nor an unsigned 64-bit number, so the total has to be kept in
    // something wider.
    QTest::newRow("two of -2^63") << QByteArray("-9223372036854775808,-9223372036854775808") << "-18446744073709551616";
    QTest::newRow("2^63-1 and -2^63") << QByteArray("9223372036854775807,-9223372036854775808") << "-1";
    // The text counts 7 and 3.9 counts 3, so the total is 10 above 2^63-1.
    QTest::newRow("2^63-1, a text and a decimal") << QByteArray("\"7\",9223372036854775807,3.9") << "9223372036854775817";
    QTest::newRow("nothing") << QByteArray("") << "0";
  }
  void totalQuantityNeverWraps() {
    QFETCH(QByteArray, quantities);
    QFETCH(QString, total);
    Json reply = Json::array();
    for (const QByteArray& q : quantities.split(',')) {
      // Splitting an empty text still gives one empty piece; skipping it turns the "nothing" row
      // into a reply without entries.
      if (!q.isEmpty()) reply.push_back(Json{{"name", "Tent"}, {"quantity", Json::parse(q.toStdString())}, {"revenue", 1}});
    }
    // Stock is left out because its total quantity comes from the reply and is not added up from
    // the rows.
    for (const Kind kind : {Kind::Categories, Kind::Items}) QCOMPARE(wholeText(viewOf(kind, reply).totalQty), total);
  }

  // The bar is a share of the top revenue, so a top of 0 must not be divided by. All zeros, an
  // unreadable one above a negative, and a missing revenue each give a top of 0, and every bar
  // stays 0.
  void topRevenueOfZeroLeavesBarsEmpty() {
    for (const char* text : {R"([{"revenue":0},{"revenue":0}])", R"([{"revenue":"abc"},{"revenue":-5}])", R"([{"name":"x"}])"}) {
      const View v = viewOf(Kind::Categories, Json::parse(text));
      for (const Row& r : v.rows) QCOMPARE(r.bar, 0.0);
    }
    QVERIFY(viewOf(Kind::Categories, Json::array()).rows.empty());
  }

  // Stock totals are taken from the reply and not from its items. Without total_quantity the
  // figure is 0 although the items hold 2 + 1 = 3, and the money is 12,000.5 shown rounded, not
  // 200 + 900. The items are still ordered by value, which puts B first.
  void stockUsesTheServerTotals() {
    const View v = viewOf(Kind::Stock, Json::parse(R"({"total_value":"12000.5","items":[
        {"name":"A","quantity":2,"purchase_price":100,"total_value":200},{"name":"B","quantity":1,"total_value":900}]})"));
    QCOMPARE(wholeText(v.totalQty), QStringLiteral("0"));
    QCOMPARE(catalogueMoneyText(v.totalMoney), QStringLiteral("Rs 12,001"));
    QCOMPARE(v.rows[0].name, QStringLiteral("B"));
    // The reverse case: totals without any items are still shown, with no rows below them.
    const View none = viewOf(Kind::Stock, Json::parse(R"({"total_value":50,"total_quantity":7})"));
    QVERIFY(none.rows.empty());
    QCOMPARE(wholeText(none.totalQty), QStringLiteral("7"));
  }

  // The three pages against the demo shop: titles, figures, entries; a failure offers "Retry".
  void pages() {
    f.newCase();
    const auto demo = f.shop.seedDemo();
    signIn(demo);
    struct Case {
      Kind kind;
      const char* name;
      const char* shot;
    } cases[] = {{Kind::Categories, "CategoryReportScreen", "category_report"},
                 {Kind::Items, "ItemReportScreen", "item_report"},
                 {Kind::Stock, "StockSummaryReportScreen", "stock_summary_report"}};
    for (const Case& c : cases) {
      test_support::AppFixture app;
      auto* page = new CatalogueReportScreen(c.kind);
      // The spy is attached before the page is pushed, so a load that finishes quickly cannot slip
      // past the wait.
      QSignalSpy done(page, &CatalogueReportScreen::loadFinished);
      app.navigator().pushPage(page);
      QVERIFY(done.wait(test_support::ceilingMs()));
      QCOMPARE(page->objectName(), QString::fromLatin1(c.name));
      auto* list = page->findChild<QListView*>(QStringLiteral("catalogueList"));
      QVERIFY2(list->isVisible() && list->model()->rowCount() > 0, c.name);
      QVERIFY(page->findChild<QLabel*>(QStringLiteral("catalogueTotalMoney"))->text().startsWith(QStringLiteral("Rs ")));
      test_support::saveScreenshot(app.root().window(), QString::fromLatin1(c.shot));
    }
    test_support::AppFixture app;
    // The queued failure serves one request only: the first load gets the 500, and the retry
    // further down reaches the demo shop again.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    auto* page = new CatalogueReportScreen(Kind::Stock);
    QSignalSpy done(page, &CatalogueReportScreen::loadFinished);
    app.navigator().pushPage(page);
    QVERIFY(done.wait(test_support::ceilingMs()));
    auto* error = page->findChild<ui::ErrorView*>(QStringLiteral("catalogueError"));
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Failed to load stock summary"));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    // Waits for a further loadFinished, the one of the retry; the signal of the failed load was
    // already used up by the first wait.
    QVERIFY(done.wait(test_support::ceilingMs()));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("catalogueContent"))->isVisible());
  }

  // Each card shows its own entry in the order of the figures (an item's rank, a stock line's
  // columns), with the report's totals; a reload that brings nothing leaves the empty view and
  // no heading, and one that brings entries again shows them.
  void cardsFollowTheirEntries_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("empty");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("qty");
    QTest::newRow("items ranked by revenue")
        << int(Kind::Items) << QByteArray("/api/reports/items")
        << QByteArray(R"([{"name":"Tents","quantity":3,"revenue":100},{"name":"Chairs","quantity":"4","revenue":"400"},)"
                      R"({"quantity":1,"revenue":"abc"}])")
        << QByteArray("[]")
        << QStringList{"1. Chairs, 4 units rented, Rs 400", "2. Tents, 3 units rented, Rs 100", "3. Unknown, 1 units rented, Rs 0"}
        << "Rs 500" << "8";
    QTest::newRow("stock by value, with the server's totals")
        << int(Kind::Stock) << QByteArray("/api/reports/stock-summary")
        << QByteArray(R"({"total_value":1100,"total_quantity":3,"items":[{"name":"A","quantity":2,"purchase_price":100,)"
                      R"("total_value":200},{"name":"B","quantity":1,"purchase_price":900,"total_value":900}]})")
        << QByteArray(R"({"total_value":0,"items":[]})") << QStringList{"B, 1, Rs 900, Rs 900", "A, 2, Rs 100, Rs 200"}
        << "Rs 1,100" << "3";
  }
  // Loads the same page three times, with entries, with none and with entries again, so that rows,
  // totals or headings left over from an earlier load would show up.
  void cardsFollowTheirEntries() {
    QFETCH(int, kind);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, empty);
    QFETCH(QStringList, rows);
    QFETCH(QString, money);
    QFETCH(QString, qty);
    f.newCase();
    // Takes the shop's handler off the server so that the fixed replies set for this path are what
    // the page receives.
    f.server.setHandler({});
    // A failing QCOMPARE returns from the test at once. The guard puts the shop back on that way
    // out too, so the tests that follow still find it.
    const auto restore = qScopeGuard([this] { f.shop.install(f.server); });
    f.server.setReply("GET", path, test_support::Reply::json(200, reply));
    test_support::AppFixture app;
    auto* page = new CatalogueReportScreen(Kind(kind));
    QSignalSpy done(page, &CatalogueReportScreen::loadFinished);
    app.navigator().pushPage(page);
    QVERIFY(done.wait(test_support::ceilingMs()));
    auto* list = page->findChild<QListView*>(QStringLiteral("catalogueList"));
    // Reads the model's display text for each row, which holds a whole card in one line, so order
    // and figures are compared together.
    const auto shown = [list] {
      QStringList out;
      for (int row = 0; row < list->model()->rowCount(); ++row) out << list->model()->index(row, 0).data().toString();
      return out;
    };
    const auto text = [page](const char* name) { return page->findChild<QLabel*>(QLatin1String(name))->text(); };
    QCOMPARE(shown(), rows);
    QCOMPARE(text("catalogueTotalMoney"), money);
    // For the items row 4 + 3 + 1 = 8 is added up from the entries, while the stock row shows the
    // 3 the server sent.
    QCOMPARE(text("catalogueTotalQty"), qty);
    QVERIFY(page->findChild<QLabel*>(QStringLiteral("catalogueHeading"))->isVisible());

    f.server.setReply("GET", path, test_support::Reply::json(200, empty));
    // load is awaited directly this time, so the page is up to date when run returns and the spy
    // is not needed.
    run(page->load());
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("catalogueEmpty"))->isVisible());
    QVERIFY(!page->findChild<QLabel*>(QStringLiteral("catalogueHeading"))->isVisible());
    // The totals must go back to zero along with the rows; the figures of the load before would
    // otherwise stand above an empty list.
    QCOMPARE(text("catalogueTotalMoney"), QStringLiteral("Rs 0"));

    f.server.setReply("GET", path, test_support::Reply::json(200, reply));
    run(page->load());
    QCOMPARE(shown(), rows);
    QVERIFY(page->findChild<QLabel*>(QStringLiteral("catalogueHeading"))->isVisible());
  }

private:
  void signIn(const test_support::FakeShop::Account& a) { f.signIn(a); }
};

// A result other than 0 means failures; main adds it to those of the other test objects.
int runCatalogueTests(int argc, char** argv) {
  CatalogueTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_catalogue.moc"
