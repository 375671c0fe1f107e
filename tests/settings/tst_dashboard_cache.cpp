// The dashboard snapshot: what is stored under which key, the 30-rental limit, stored texts of the
// wrong shape, the snapshot shown only to the shop that saved it, and what a sign-out leaves.
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <memory>

#include "api/api_test_util.h"
#include "core/json_write.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "services/auth_service.h"
#include "services/dashboard_cache.h"
#include "services/rental_list.h"

namespace {

void signInToShop(qint64 tenantId) {
  api_test::run(AuthService::saveSession(QStringLiteral("tok-dash"), Json{{"id", 10 + tenantId}, {"tenant_id", tenantId}}));
}

Json rentalsNumbered(int count) {
  Json list = Json::array();
  for (int i = 1; i <= count; ++i) list.push_back(Json{{"id", i}, {"rental_number", "R-" + std::to_string(i)}});
  return list;
}

Json loadSummary() { return api_test::run(DashboardCache::loadSummary()); }
Json loadRentals() { return api_test::run(DashboardCache::loadRentals()); }

}  // namespace

class DashboardCacheTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    Preferences::install(createMemoryPreferences());
    signInToShop(7);
  }

  void summaryIsStoredWithItsTime() {
    auto* clock = dynamic_cast<ManualClock*>(&Clock::instance());
    QVERIFY(clock);
    const QDateTime at(QDate(2024, 3, 5), QTime(9, 30, 15, 250), Qt::UTC);
    clock->set(at);

    const Json summary = {{"total_rentals", 5}, {"revenue", 1500.0}, {"today", "2024-03-05"}, {"name", "Lahore \xD8\xB9"}};
    api_test::run(DashboardCache::saveSummary(summary));

    const Preferences& prefs = Preferences::instance();
    QCOMPARE(prefs.getString(QStringLiteral("dash_summary_v1")),
             QString::fromUtf8("{\"total_rentals\":5,\"revenue\":1500.0,\"today\":\"2024-03-05\",\"name\":\"Lahore \xD8\xB9\"}"));
    QCOMPARE(prefs.getInt(QStringLiteral("dash_summary_ts_v1")), at.toMSecsSinceEpoch());
    const Json loaded = loadSummary();
    QVERIFY(loaded == summary);
    QVERIFY(loaded["revenue"].is_number_float());  // 1500.0 stays a decimal
    QVERIFY(loadRentals().is_null());              // nothing saved yet
  }

  void rentalsKeepTheFirst30_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kept");
    QTest::newRow("45") << 45 << 30;
    QTest::newRow("30") << 30 << 30;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("none") << 0 << 0;
  }

  void rentalsKeepTheFirst30() {
    QFETCH(int, count);
    QFETCH(int, kept);
    api_test::run(DashboardCache::saveRentals(rentalsNumbered(count)));
    const Json loaded = loadRentals();
    QVERIFY(loaded.is_array());
    QVERIFY(loaded == rentalsNumbered(kept));
    if (count == 0) QCOMPARE(Preferences::instance().getString(QStringLiteral("dash_rentals_v1")), QStringLiteral("[]"));
  }

  // Texts stored under the keys (stamped with the current shop) that load as nothing.
  void storedTextOfTheWrongShape_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("loads");

    QTest::newRow("summary object") << "dash_summary_v1" << R"({"a":1})" << true;
    QTest::newRow("summary array") << "dash_summary_v1" << "[1,2]" << false;
    QTest::newRow("summary not JSON") << "dash_summary_v1" << "not json" << false;
    QTest::newRow("summary empty") << "dash_summary_v1" << "" << false;
    QTest::newRow("summary JSON null") << "dash_summary_v1" << "null" << false;
    QTest::newRow("rentals array") << "dash_rentals_v1" << R"([{"id":1}])" << true;
    QTest::newRow("rentals object") << "dash_rentals_v1" << R"({"id":1})" << false;
    QTest::newRow("rentals cut short") << "dash_rentals_v1" << R"([{"id":1})" << false;
    QTest::newRow("rentals empty") << "dash_rentals_v1" << "" << false;
  }

  void storedTextOfTheWrongShape() {
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(bool, loads);
    Preferences& prefs = Preferences::instance();
    const bool summary = key == QStringLiteral("dash_summary_v1");
    prefs.setString(key, stored);
    prefs.setInt(summary ? QStringLiteral("dash_summary_tenant_v1") : QStringLiteral("dash_rentals_tenant_v1"), 7);
    const Json loaded = summary ? loadSummary() : loadRentals();
    QCOMPARE(!loaded.is_null(), loads);
    if (loads) QVERIFY(loaded == decodeJson(stored));
  }

  void snapshotBelongsToTheShopThatSavedIt() {
    api_test::run(DashboardCache::saveSummary(Json{{"shop", 7}}));
    api_test::run(DashboardCache::saveRentals(Json::array({{{"id", 70}}})));

    signInToShop(8);
    QVERIFY(loadSummary().is_null());
    QVERIFY(loadRentals().is_null());
    api_test::run(DashboardCache::saveSummary(Json{{"shop", 8}}));
    QVERIFY(loadSummary() == (Json{{"shop", 8}}));
    QVERIFY(loadRentals().is_null());  // shop 7's list is still not shown to shop 8

    signInToShop(7);
    QVERIFY(loadSummary().is_null());  // replaced by shop 8's
    QVERIFY(loadRentals() == Json::array({{{"id", 70}}}));

    // Signed out: nothing shows, nothing is written, and the rentals (with their customers) are
    // gone for good.
    api_test::run(AuthService::clearSession());
    QVERIFY(loadRentals().is_null());
    api_test::run(DashboardCache::saveRentals(Json::array({{{"id", 99}}})));
    QVERIFY(!Preferences::instance().contains(QStringLiteral("dash_rentals_v1")));
    signInToShop(7);
    QVERIFY(loadRentals().is_null());
  }

  // A sign-out keeps the summary's figures for their shop and drops everything else of it.
  void signOutKeepsOnlyTheFigures_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("kept");  // empty: nothing stored any more
    QTest::newRow("figures stay as they are")
        << R"({"open_rentals":3,"total_receivable":1500.0,"month_revenue":"2500.50","new_customers":null})"
        << R"({"open_rentals":3,"total_receivable":1500.0,"month_revenue":"2500.50","new_customers":null})";
    QTest::newRow("texts, lists and objects go")
        << R"({"open_rentals":3,"top_customer":"Ali Raza","due":[{"name":"Ali"}],"best":{"cnic":"3520212345671"},"flag":true})"
        << R"({"open_rentals":3,"flag":true})";
    QTest::newRow("not a summary") << "[1,2]" << "";
    QTest::newRow("not JSON") << "Ali Raza 0300" << "";
  }
  void signOutKeepsOnlyTheFigures() {
    QFETCH(QString, stored);
    QFETCH(QString, kept);
    Preferences& prefs = Preferences::instance();
    prefs.setString(QStringLiteral("dash_summary_v1"), stored);
    prefs.setInt(QStringLiteral("dash_summary_tenant_v1"), 7);
    api_test::run(DashboardCache::saveRentals(Json::array({{{"id", 70}, {"billing_name", "Ali Raza"}}})));
    api_test::run(AuthService::clearSession());
    QCOMPARE(prefs.getString(QStringLiteral("dash_summary_v1")).value_or(QString()), kept);
    QVERIFY(!prefs.contains(QStringLiteral("dash_rentals_v1")));
    signInToShop(7);
    QCOMPARE(loadSummary().is_null(), kept.isEmpty());
  }

  // The saves are written on workers: one asked for before a sign-out and written after it (the
  // workers all busy meanwhile) leaves what the sign-out leaves, no rentals and the summary's
  // figures alone, for its shop.
  void aSaveWrittenAfterASignOutKeepsNothingOfTheCustomers() {
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int busy = pool.maxThreadCount();
    // (Held by the workers too: one may still be leaving acquire() as the test ends.)
    const auto started = std::make_shared<QSemaphore>();
    const auto release = std::make_shared<QSemaphore>();
    for (int i = 0; i < busy; ++i) {
      pool.start([started, release] {
        started->release();
        release->acquire();
      });
    }
    started->acquire(busy);
    auto summarySaved = DashboardCache::saveSummary(Json{{"open_rentals", 3}, {"top_customer", "Ali Raza"}});
    auto rentalsSaved = DashboardCache::saveRentals(Json::array({{{"id", 70}, {"billing_name", "Ali Raza"}}}));
    auto recordsSaved = DashboardCache::saveRentalRecords(rental_decode::fromJsonList(Json::array({{{"id", 71}}})));
    api_test::run(AuthService::clearSession());
    release->release(busy);
    api_test::run(std::move(summarySaved));
    api_test::run(std::move(rentalsSaved));
    api_test::run(std::move(recordsSaved));
    Preferences& prefs = Preferences::instance();
    QCOMPARE(prefs.getString(QStringLiteral("dash_summary_v1")), std::optional<QString>(R"({"open_rentals":3})"));
    QVERIFY(!prefs.contains(QStringLiteral("dash_rentals_v1")));
    signInToShop(7);
    QCOMPARE(loadSummary(), (Json{{"open_rentals", 3}}));
    QVERIFY(loadRentals().is_null());
  }

  void unstampedSnapshotIsNotShown() {
    // A snapshot without a shop stamp (written by nothing that knew the shop) is not shown.
    Preferences::instance().setString(QStringLiteral("dash_summary_v1"), QStringLiteral(R"({"a":1})"));
    QVERIFY(loadSummary().is_null());
  }

  void noShopIdSavesNothing() {
    api_test::run(AuthService::saveSession(QStringLiteral("tok"), Json{{"id", 3}}));  // tenant_id missing: 0
    api_test::run(DashboardCache::saveSummary(Json{{"a", 1}}));
    QVERIFY(!Preferences::instance().contains(QStringLiteral("dash_summary_v1")));
    QVERIFY(loadSummary().is_null());
  }
};

int runDashboardCacheTests(int argc, char** argv) {
  DashboardCacheTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_dashboard_cache.moc"
