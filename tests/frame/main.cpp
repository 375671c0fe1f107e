/*
 * Gives each run of a test function, and each row of its data table, its own fake server, a
 * signed-out session and an empty settings cache, then takes the server down once its traffic has
 * ended. Signing in is left to the tests, which do it before they make a dashboard or a page that
 * should load.
 */
#include "tst_frame.h"

#include "core/app_config.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "support/test_env.h"

namespace frame_test {

// A later call replaces the replies of an earlier one, so a test can change the sidebar modules
// between two loads.
void scriptSettings(test_support::FakeShopServer& server, const Json& sidebarModules) {
  using test_support::Reply;
  server.setReply("GET", "/api/settings/password-settings", Reply::json(200, Json::object()));
  server.setReply("GET", "/api/settings/sidebar-modules", Reply::json(200, sidebarModules));
  server.setReply("GET", "/api/business-settings", Reply::json(200, Json{{"cutoff_time", "18:00"}}));
  server.setReply("GET", "/api/settings/dashboard-cards", Reply::json(200, Json{{"cards", Json::array()}}));
  server.setReply("GET", "/api/settings/rental-form-fields", Reply::json(200, Json{{"fields", Json::array()}}));
  server.setReply("GET", "/api/settings/rental-actions", Reply::json(200, Json{{"actions", Json::array()}}));
  server.setReply("GET", "/api/settings/rental-table-columns", Reply::json(200, Json{{"columns", Json::array()}}));
  server.setReply("GET", "/api/settings/return-form-fields", Reply::json(200, Json{{"fields", Json::array()}}));
  server.setReply("GET", "/api/settings/payment-form-fields", Reply::json(200, Json{{"fields", Json::array()}}));
  server.setReply("GET", "/api/settings/quick-actions", Reply::json(200, Json{{"actions", Json::array()}}));
}

void signIn() { api_test::run(AuthService::saveSession(QStringLiteral("tok-1"), user())); }

// The quick-actions request stands for one settings load. A recorded request may still lack its
// reply, hence the second wait for quiet.
void waitForSettingsLoad(const test_support::FakeShopServer& server, int count) {
  QVERIFY(QTest::qWaitFor([&] { return requestsTo(server, "/api/settings/quick-actions").size() >= count; }, test_support::ceilingMs()));
  QVERIFY(test_support::waitForQuiet());
}

}  // namespace frame_test

void FrameTest::init() {
  server_ = new test_support::FakeShopServer(this);
  QVERIFY(server_->listen());
  app_config::setApiBaseUrl(server_->baseUrl());
  frame_test::scriptSettings(*server_);
  // The dashboard's own load finds one rental, so that it shows its home content.
  server_->setReply("GET", "/api/rentals",
                    test_support::Reply::json(200, Json::array({Json{{"id", 1}, {"status", "returned"}}})));
  // Session and cache outlive a single test, so what one test saved would otherwise reach the
  // next.
  api_test::run(AuthService::clearSession());
  SettingsCache::instance().clear();
}

void FrameTest::cleanup() {
  // Whatever the test left running finishes before the server goes.
  (void)test_support::waitForQuiet(10000);
  // The parent is the test object, which lives through all tests, so the server is deleted here.
  delete server_;
  server_ = nullptr;
}

SHOP_TEST_MAIN(FrameTest)
