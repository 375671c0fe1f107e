/*
 * Sets up and tears down the home dashboard tests and holds the helpers they share. A single
 * manual clock, installed before the first test, drives both the app and the fake shop, so dates
 * agree on both sides. Each test then gets a fresh fake server, with the session, settings cache
 * and stored snapshots emptied, because those live in process-wide objects that outlast a test. A
 * test opens or seeds a shop, builds the dashboard, and waits for its loads before checking
 * anything.
 */
#include <ctime>
#include <memory>

#include "core/app_config.h"
#include "platform/connectivity.h"
#include "platform/preferences.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/support/support_chat_button.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "services/sync_manager.h"
#include "support/test_env.h"
#include "tst_home.h"

namespace home_test {

// The cast is unchecked and holds only after initTestCase has installed a ManualClock.
ManualClock& clock() { return static_cast<ManualClock&>(Clock::instance()); }

void setNow(const QDateTime& local) { clock().set(local); }

void signIn(const test_support::FakeShop::Account& a) {
  Json user = Json::object();
  user["id"] = a.userId;
  user["name"] = a.name.toStdString();
  user["email"] = a.email.toStdString();
  user["tenant_id"] = a.tenantId;
  user["business_name"] = a.businessName.toStdString();
  api_test::run(AuthService::saveSession(a.token, user));
}

test_support::FakeShop::Account openShop(test_support::FakeShop& shop, test_support::FakeShopServer& server) {
  shop.setClock([] { return Clock::instance().now(); });
  shop.install(server);
  static int n = 0;
  ++n;
  const auto account = shop.addShop(QStringLiteral("Sara Tools %1").arg(n), QStringLiteral("Sara Khan"),
                                    QStringLiteral("sara%1@shop.test").arg(n), QStringLiteral("secret123"));
  signIn(account);
  return account;
}

void scriptSettings(test_support::FakeShopServer& server) {
  using test_support::Reply;
  server.setReply("GET", "/api/settings/password-settings", Reply::json(200, Json::object()));
  server.setReply("GET", "/api/settings/sidebar-modules", Reply::json(200, Json{{"groups", Json::array()}}));
  server.setReply("GET", "/api/business-settings", Reply::json(200, Json{{"cutoff_time", "18:00"}}));
  for (const char* path : {"dashboard-cards", "rental-form-fields", "rental-actions", "rental-table-columns",
                           "return-form-fields", "payment-form-fields", "quick-actions"}) {
    server.setReply("GET", QByteArray("/api/settings/") + path, Reply::json(200, Json::object()));
  }
}

// The load count alone is not enough: the quick-actions settings request must also have reached
// the server, and then all activity must die down. A timeout in either wait makes the result false
// and skips the quiet wait.
bool waitForLoads(const test_support::FakeShopServer& server, DashboardScreen* dash, int count) {
  const bool done = QTest::qWaitFor([&] { return dash->loadsFinished() >= count; }, test_support::ceilingMs()) &&
                    QTest::qWaitFor([&] { return requestCount(server, "/api/settings/quick-actions") > 0; }, test_support::ceilingMs());
  return done && test_support::waitForQuiet();
}

int requestCount(const test_support::FakeShopServer& server, const QByteArray& path) {
  int n = 0;
  for (const auto& r : server.requests()) n += r.path() == path ? 1 : 0;
  return n;
}

}  // namespace home_test

void HomeTest::initTestCase() {
  // A zone east of UTC (also set by ctest), so that a UTC date and the local date differ around
  // midnight.
  qputenv("TZ", "Asia/Karachi");
  // Changing the environment variable does not make the C library reread it; this call does, and
  // it has to come before the first local time is built below.
  tzset();
  Clock::install(std::make_unique<ManualClock>(home_test::local(2025, 3, 14)));
  // The sync manager follows the connectivity as it does after start-up.
  api_test::run(SyncManager::instance().init());
  // Nothing refreshes by itself while a test runs, unless the test asks for it.
  DashboardScreen::refreshInterval = std::chrono::hours(1);
  SupportChatButton::refreshInterval = std::chrono::hours(1);
}

void HomeTest::init() {
  home_test::setNow(home_test::local(2025, 3, 14));
  static_cast<ManualConnectivity&>(Connectivity::instance()).setOnline(true);
  server_ = new test_support::FakeShopServer(this);
  // Listening comes first, since the base URL handed to the app is taken from the running server.
  QVERIFY(server_->listen());
  app_config::setApiBaseUrl(server_->baseUrl());
  api_test::run(AuthService::clearSession());
  SettingsCache::instance().clear();
  // No snapshot from an earlier test.
  for (const char* key : {"dash_summary_v1", "dash_summary_ts_v1", "dash_rentals_v1", "dash_summary_tenant_v1",
                          "dash_rentals_tenant_v1"}) {
    Preferences::instance().remove(QString::fromLatin1(key));
  }
}

void HomeTest::cleanup() {
  // Whatever the test left running finishes before the server goes.
  (void)test_support::waitForQuiet(10000);
  // Deleting the server here, although it has a parent, keeps it from living on until the whole
  // test object goes.
  delete server_;
  server_ = nullptr;
}

SHOP_TEST_MAIN(HomeTest)
