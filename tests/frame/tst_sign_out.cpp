// Sign-out: the confirmation, the /logout request whatever the server does with it, the session
// and the settings cache cleared, and the sign-in page as the only page.
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "app/app_shortcuts.h"
#include "core/app_config.h"
#include "core/app_error.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/auth_service.h"
#include "services/dashboard_cache.h"
#include "services/settings_cache.h"
#include "support/fake_shop.h"
#include "support/test_env.h"
#include "ui/messenger.h"
#include "tst_frame.h"

using namespace frame_test;
using namespace std::chrono_literals;
using test_support::AppFixture;
using test_support::Reply;

namespace {

// Starts the sign-out from the sidebar and waits for its confirmation.
QWidget* askToSignOut(const AppFixture& app, DashboardScreen* dash) {
  QTest::mouseClick(dash->findChild<QAbstractButton*>(QStringLiteral("sidebarLogout")), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return app.top()->kind() == ui::Route::Kind::Dialog; }, test_support::ceilingMs())) return nullptr;
  return app.top()->content();
}

// Keeps the sign-out's wait short in tests and puts it back afterwards.
struct ShortWait {
  std::chrono::milliseconds before = DashboardScreen::logoutReplyWait;
  explicit ShortWait(std::chrono::milliseconds wait) { DashboardScreen::logoutReplyWait = wait; }
  ~ShortWait() { DashboardScreen::logoutReplyWait = before; }
};

// A keyring that keeps what it is given but cannot remove it.
class KeyringThatCannotForget final : public CredentialStore {
public:
  QCoro::Task<std::optional<QString>> read(const QString& key) override {
    auto reading = inner_->read(key);
    co_return co_await reading;
  }
  QCoro::Task<> write(const QString& key, const QString& value) override {
    auto writing = inner_->write(key, value);
    co_await writing;
  }
  QCoro::Task<> remove(const QString&) override {
    throw AppError(QStringLiteral("The keyring is locked"));
    co_return;
  }

private:
  std::unique_ptr<CredentialStore> inner_ = createMemoryCredentialStore();
};

// The settings file (the real preferences) while it lives, the in-memory ones afterwards.
struct SettingsFile {
  SettingsFile() { Preferences::install(createSystemPreferences()); }
  ~SettingsFile() {
    QFile::remove(path());
    Preferences::install(createMemoryPreferences());
  }
  static QString path() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrelle"), QStringLiteral("Kestrelle"))
        .fileName();
  }
  static QByteArray text() {
    QFile file(path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};

// Puts a working in-memory credential store back when the test ends, however it ends.
struct WorkingKeyringAfterwards {
  ~WorkingKeyringAfterwards() { CredentialStore::install(createMemoryCredentialStore()); }
};

}  // namespace

void FrameTest::signOutWhenTheKeyringCannotForget() {
  const ShortWait wait(500ms);
  const WorkingKeyringAfterwards restore;
  CredentialStore::install(std::make_unique<KeyringThatCannotForget>());
  api_test::run(AuthService::saveSession(QStringLiteral("tok-xyz"), user()));
  server_->setReply("POST", "/api/logout", Reply::json(200, Json{{"message", "Logged out successfully."}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  QStringList snacks;
  QObject::connect(&app.messenger(), &ui::Messenger::snackBarShown, &app.messenger(),
                   [&snacks](const QString& text) { snacks << text; });

  QWidget* dialog = askToSignOut(app, dash);
  QVERIFY(dialog);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("logoutConfirm")), Qt::LeftButton);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("LoginScreen")));
  QTRY_VERIFY(snacks.contains(
      QStringLiteral("Signed out, but the stored sign-in could not be removed from the keyring")));

  // The token stayed in the keyring, but nothing else of the session is left.
  QCOMPARE(api_test::run(CredentialStore::instance().read(QStringLiteral("auth_token"))),
           std::optional<QString>(QStringLiteral("tok-xyz")));
  QVERIFY(!AuthService::token());
  QVERIFY(!AuthService::hasToken());
  QVERIFY(api_test::run(AuthService::getUser()).is_null());
  for (const char* key : {"user_id", "user_name", "user_email", "tenant_id", "business_name"}) {
    QVERIFY2(!Preferences::instance().contains(QLatin1String(key)), key);
  }
  QVERIFY(SettingsCache::instance().modules().isEmpty());

  // The shortcuts on the sign-in page reach nothing with the old token.
  const qsizetype before = server_->requests().size();
  AppShortcuts::invoke(AppShortcuts::Intent::SyncNow);
  AppShortcuts::invoke(AppShortcuts::Intent::GoRentals);
  // However long one waits.
  QVERIFY(test_support::staysFalse([&] {
    for (qsizetype i = before; i < server_->requests().size(); ++i) {
      if (server_->requests()[i].header("Authorization").contains("tok-xyz")) return true;
    }
    return false;
  }));
  while (app.navigator().depth() > 1) app.navigator().pop();

  // The next start finds no session: the stored token has no user beside it.
  QVERIFY(!api_test::run(AuthService::loadSession()));
  QVERIFY(!AuthService::token());
}

void FrameTest::signOut_data() {
  QTest::addColumn<Reply>("reply");
  QTest::addColumn<bool>("unreachable");
  QTest::addColumn<bool>("silent");
  QTest::newRow("server answers") << Reply::json(200, Json{{"message", "Logged out successfully."}}) << false << false;
  QTest::newRow("server refuses") << Reply::json(401, Json{{"message", "Unauthenticated."}}) << false << false;
  QTest::newRow("server answers HTML") << Reply::raw(502, "text/html", "<html>Bad gateway</html>") << false << false;
  Reply silent = Reply::json(200, Json::object());
  silent.delayMs = test_support::neverMs();
  QTest::newRow("server silent") << silent << false << true;
  QTest::newRow("server unreachable") << Reply() << true << false;
}

void FrameTest::signOut() {
  QFETCH(Reply, reply);
  QFETCH(bool, unreachable);
  QFETCH(bool, silent);
  const ShortWait wait(500ms);
  api_test::run(AuthService::saveSession(QStringLiteral("tok-xyz"), user()));
  scriptSettings(*server_, modulesReply({{"reports", {{"show", false}}}}));
  server_->setReply("POST", "/api/logout", reply);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  QVERIFY(!SettingsCache::instance().modules().isEmpty());
  if (unreachable) app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));

  QWidget* dialog = askToSignOut(app, dash);
  QVERIFY(dialog);
  QStringList texts;
  for (QLabel* l : dialog->findChildren<QLabel*>()) texts << l->text();
  QCOMPARE(texts, QStringList({QStringLiteral("Logout"), QStringLiteral("Are you sure you want to logout?")}));
  QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("logoutCancel"))->text(), QStringLiteral("Cancel"));
  auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("logoutConfirm"));
  QCOMPARE(confirm->text(), QStringLiteral("Logout"));
  QCOMPARE(confirm->property("variant").toString(), QStringLiteral("danger"));

  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(confirm, Qt::LeftButton);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("LoginScreen")));
  if (silent) {
    // Cleared after the wait, not after the server's (much later) answer.
    QVERIFY2(clock.elapsed() >= 450 && clock.elapsed() < test_support::ceilingMs(), qPrintable(QString::number(clock.elapsed())));
  }

  if (!unreachable) {
    // The request left before the page changed; on a busy machine the server may read it later.
    QTRY_COMPARE(requestsTo(*server_, "/api/logout").size(), 1);
    const auto sent = requestsTo(*server_, "/api/logout");
    QCOMPARE(sent.first().method, QByteArray("POST"));
    QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer tok-xyz"));
    QCOMPARE(sent.first().header("Accept"), QByteArray("application/json"));
    QVERIFY(sent.first().body.isEmpty());
  }
  // The session is gone, in memory and in storage, and so are the shop's settings.
  QVERIFY(!AuthService::token());
  QVERIFY(!api_test::run(AuthService::loadSession()));
  QVERIFY(api_test::run(AuthService::getUser()).is_null());
  QVERIFY(SettingsCache::instance().modules().isEmpty());
  QVERIFY(!app.navigator().pop());
}

void FrameTest::signOutNotConfirmed_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Cancel") << QStringLiteral("cancel");
  QTest::newRow("dismissed") << QStringLiteral("dismiss");
  QTest::newRow("index 100, then Cancel") << QStringLiteral("index100");
}

void FrameTest::signOutNotConfirmed() {
  QFETCH(QString, how);
  api_test::run(AuthService::saveSession(QStringLiteral("tok-xyz"), user()));
  scriptSettings(*server_, modulesReply({{"reports", {{"show", false}}}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  dash->onDesktopSidebarTap(3);

  QWidget* dialog = nullptr;
  if (how == QStringLiteral("index100")) {
    dash->onDesktopSidebarTap(100);
    QVERIFY(QTest::qWaitFor([&] { return app.top()->kind() == ui::Route::Kind::Dialog; }, test_support::ceilingMs()));
    dialog = app.top()->content();
    // The frame is left as it was.
    QCOMPARE(dash->state().selectedIndex, 3);
  } else {
    dialog = askToSignOut(app, dash);
  }
  QVERIFY(dialog);
  if (how == QStringLiteral("dismiss")) {
    QVERIFY(app.navigator().dismissTop());
  } else {
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("logoutCancel")), Qt::LeftButton);
  }
  QVERIFY(waitForOnlyPage(app, QStringLiteral("DashboardScreen")));
  // Nothing signs out, however long one waits.
  QVERIFY(test_support::staysFalse(
      [&] { return AuthService::token() != QStringLiteral("tok-xyz") || !requestsTo(*server_, "/api/logout").isEmpty(); }));
  QVERIFY(!SettingsCache::instance().modules().isEmpty());
  QCOMPARE(dash->state().selectedIndex, 3);
  QVERIFY(dash->state().currentScreen);

  // The sign-out can be asked for again.
  QVERIFY(askToSignOut(app, dash));
  app.navigator().dismissTop();
}

void FrameTest::signOutWithTheShop() {
  const ShortWait wait(3s);
  test_support::FakeShop shop;
  shop.install(*server_);
  const auto demo = shop.seedDemo();
  api_test::run(AuthService::saveSession(demo.token, user()));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);

  QWidget* dialog = askToSignOut(app, dash);
  QVERIFY(dialog);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("logoutConfirm")), Qt::LeftButton);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("LoginScreen")));
  QVERIFY(!shop.isTokenValid(demo.token));  // the server forgot the token too

  // And back in with the demo account.
  auto* login = topContent(app);
  login->findChild<QLineEdit*>(QStringLiteral("loginEmail"))->setText(QString::fromLatin1(shop.kDemoEmail));
  login->findChild<QLineEdit*>(QStringLiteral("loginPassword"))->setText(QString::fromLatin1(shop.kDemoPassword));
  QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("signInButton")), Qt::LeftButton);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("DashboardScreen")));
  QVERIFY(shop.isTokenValid(*AuthService::token()));
  auto* next = dashboardOf(app);
  QVERIFY(QTest::qWaitFor([&] { return next->state().userName == demo.name; }, test_support::ceilingMs()));
  waitForSettingsLoad(*server_, 2);
}

// A server that takes every request of the dashboard and answers none of them for long: a
// sign-out still ends them all at once, and no connection of the session stays open.
void FrameTest::signOutEndsEveryRequestOfTheSession() {
  const ShortWait wait(500ms);
  api_test::run(AuthService::saveSession(QStringLiteral("tok-xyz"), user()));
  server_->setHandler([](const test_support::RecordedRequest& r) -> std::optional<Reply> {
    if (r.path() == "/api/logout") return Reply::json(200, Json{{"message", "Logged out successfully."}});
    Reply late = Reply::json(200, Json::object());
    late.delayMs = test_support::neverMs();
    return late;
  });
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  // The list, the shop's settings and the unread count of support messages are on their way.
  QVERIFY(QTest::qWaitFor(
      [&] {
        return server_->openConnections() >= 3 && !requestsTo(*server_, "/api/settings/support/unread-count").isEmpty() &&
               !requestsTo(*server_, "/api/rentals").isEmpty();
      },
      test_support::ceilingMs()));

  QWidget* dialog = askToSignOut(app, dash);
  QVERIFY(dialog);
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("logoutConfirm")), Qt::LeftButton);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("LoginScreen")));
  QTRY_COMPARE(server_->openConnections(), 0);
  QVERIFY(clock.elapsed() < test_support::ceilingMs());
  QVERIFY(!AuthService::token());
}

// A sign-out leaves nothing of the shop's customers in the settings file: the dashboard's recent
// rentals (names, phones, CNIC numbers) go; the summary's figures stay for the shop, without any
// text that is not a figure.
void FrameTest::signOutLeavesNoCustomerInTheSettingsFile() {
  const ShortWait wait(500ms);
  const SettingsFile file;
  api_test::run(AuthService::saveSession(QStringLiteral("tok-xyz"), user()));
  server_->setReply("POST", "/api/logout", Reply::json(200, Json{{"message", "Logged out successfully."}}));
  const Json customer{{"name", "Zarmina Qureshi"}, {"phone", "0300-7654321"}, {"cnic", "35202-7654321-9"}};
  server_->setReply("GET", "/api/rentals",
                    Reply::json(200, Json::array({Json{{"id", 1},
                                                       {"status", "open"},
                                                       {"billing_name", "Zarmina Qureshi"},
                                                       {"customer_phone", "0300-7654321"},
                                                       {"cnic_number", "3520276543219"},
                                                       {"reference_name", "Haroon Baig"},
                                                       {"customer", customer},
                                                       {"current_due", 500}}})));
  server_->setReply("GET", "/api/dashboard-summary",
                    Reply::json(200, Json{{"open_rentals", 1},
                                          {"total_receivable", "500.00"},
                                          {"top_customer", "Zarmina Qureshi"},
                                          {"recent_customers", Json::array({customer})}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  // The snapshot is written after the load (a sanity check that the file is the one read).
  QVERIFY(QTest::qWaitFor([] { return SettingsFile::text().contains("3520276543219"); }, test_support::ceilingMs()));
  QVERIFY(SettingsFile::text().contains("Zarmina Qureshi"));

  QWidget* dialog = askToSignOut(app, dash);
  QVERIFY(dialog);
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("logoutConfirm")), Qt::LeftButton);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("LoginScreen")));

  const char* const traces[] = {"Zarmina", "Qureshi", "Haroon", "0300-7654321", "7654321", "35202-7654321-9", "3520276543219"};
  const auto traced = [&] {
    const QByteArray after = SettingsFile::text();
    return std::any_of(std::begin(traces), std::end(traces), [&](const char* t) { return after.contains(t); });
  };
  QTRY_VERIFY(!traced());
  // Nothing that was still on its way writes them again.
  QVERIFY(test_support::staysFalse(traced));
  const QByteArray after = SettingsFile::text();
  QVERIFY(!after.contains("dash_rentals_v1"));
  // The figures stay, for that shop alone.
  QVERIFY(after.contains("dash_summary_v1"));
  QVERIFY(after.contains("open_rentals"));
  QVERIFY(after.contains("total_receivable"));
  api_test::run(AuthService::saveSession(QStringLiteral("tok-xyz"), user()));
  const Json summary = api_test::run(DashboardCache::loadSummary());
  QCOMPARE(QByteArray::fromStdString(summary.dump()), QByteArray(R"({"open_rentals":1,"total_receivable":"500.00"})"));
  QVERIFY(api_test::run(DashboardCache::loadRentals()).is_null());
}
