// The catalogue reports: order, bars and totals from the reply, and the three pages against the
// shop.
#include <QLabel>
#include <QListView>

#include "screens/reports/catalogue_report_logic.h"
#include "screens/reports/catalogue_report_screen.h"
#include "store/sync_fixture.h"
#include "support/app_fixture.h"
#include "ui/navigator.h"
#include "ui/state_views.h"

using namespace catalogue_report;
using namespace store_test;

class CatalogueTest : public QObject {
  Q_OBJECT

  SyncFixture f;

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    settle();
    f.stop();
  }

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
    QCOMPARE(v.totalQty, 9);
    QCOMPARE(catalogueMoneyText(v.totalMoney), QStringLiteral("Rs -1,000"));
    QCOMPARE(catalogueMoneyText(v.rows[3].revenue), QStringLiteral("Rs -1,500"));
  }

  void topRevenueOfZeroLeavesBarsEmpty() {
    for (const char* text : {R"([{"revenue":0},{"revenue":0}])", R"([{"revenue":"abc"},{"revenue":-5}])", R"([{"name":"x"}])"}) {
      const View v = viewOf(Kind::Categories, Json::parse(text));
      for (const Row& r : v.rows) QCOMPARE(r.bar, 0.0);
    }
    QVERIFY(viewOf(Kind::Categories, Json::array()).rows.empty());
  }

  void stockUsesTheServerTotals() {
    const View v = viewOf(Kind::Stock, Json::parse(R"({"total_value":"12000.5","items":[
        {"name":"A","quantity":2,"purchase_price":100,"total_value":200},{"name":"B","quantity":1,"total_value":900}]})"));
    QCOMPARE(v.totalQty, 0);
    QCOMPARE(catalogueMoneyText(v.totalMoney), QStringLiteral("Rs 12,001"));
    QCOMPARE(v.rows[0].name, QStringLiteral("B"));
    const View none = viewOf(Kind::Stock, Json::parse(R"({"total_value":50,"total_quantity":7})"));
    QVERIFY(none.rows.empty());
    QCOMPARE(none.totalQty, 7);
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
      QSignalSpy done(page, &CatalogueReportScreen::loadFinished);
      app.navigator().pushPage(page);
      QVERIFY(done.wait(20000));
      QCOMPARE(page->objectName(), QString::fromLatin1(c.name));
      auto* list = page->findChild<QListView*>(QStringLiteral("catalogueList"));
      QVERIFY2(list->isVisible() && list->model()->rowCount() > 0, c.name);
      QVERIFY(page->findChild<QLabel*>(QStringLiteral("catalogueTotalMoney"))->text().startsWith(QStringLiteral("Rs ")));
      test_support::saveScreenshot(app.root().window(), QString::fromLatin1(c.shot));
    }
    test_support::AppFixture app;
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    auto* page = new CatalogueReportScreen(Kind::Stock);
    QSignalSpy done(page, &CatalogueReportScreen::loadFinished);
    app.navigator().pushPage(page);
    QVERIFY(done.wait(20000));
    auto* error = page->findChild<ui::ErrorView*>(QStringLiteral("catalogueError"));
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Failed to load stock summary"));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    QVERIFY(done.wait(20000));
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("catalogueContent"))->isVisible());
  }

private:
  void signIn(const test_support::FakeShop::Account& a) { f.signIn(a); }
};

int runCatalogueTests(int argc, char** argv) {
  CatalogueTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_catalogue.moc"
