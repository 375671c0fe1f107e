#pragma once
// Sign-in, sign-up and the dashboard frame: its module table, sidebar, top bar, due-rentals sheet
// and sign-out, driven through their widgets against the fake shop server.
#include <functional>
#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QWidget>

#include "api/api_test_util.h"
#include "core/json.h"
#include "screens/dashboard/dashboard_screen.h"
#include "support/app_fixture.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/navigator.h"

Q_DECLARE_METATYPE(test_support::Reply)
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::function<QWidget*()>)

namespace frame_test {

inline Json user(const char* name = "Sara Khan") {
  return Json{{"id", 7}, {"name", name}, {"email", "sara@shop.test"}, {"tenant_id", 3},
              {"business_name", "Sara Tools"}};
}

inline Json authReply(const char* token = "tok-1") { return Json{{"token", token}, {"user", user()}}; }

// The widget named `name` of type T under `root` (a test failure message when there is none).
template <typename T>
T* find(const QWidget* root, const QString& name) {
  T* w = root ? root->findChild<T*>(name) : nullptr;
  if (!w) qWarning("no widget named %s", qPrintable(name));
  return w;
}

// The page or content on top of the navigator.
inline QWidget* topContent(const test_support::AppFixture& app) {
  return app.top() ? app.top()->content() : nullptr;
}

// The dashboard when it is the page on top.
inline DashboardScreen* dashboardOf(const test_support::AppFixture& app) {
  return qobject_cast<DashboardScreen*>(topContent(app));
}

// Waits until the page on top is the one named `objectName` and it is the only route.
inline bool waitForOnlyPage(const test_support::AppFixture& app, const QString& objectName, int ms = test_support::ceilingMs()) {
  return QTest::qWaitFor(
      [&] {
        QWidget* top = topContent(app);
        return top && top->objectName() == objectName && app.navigator().depth() == 1;
      },
      ms);
}

// The requests the server received for a path ("/api/login").
inline QList<test_support::RecordedRequest> requestsTo(const test_support::FakeShopServer& server,
                                                      const QByteArray& path) {
  QList<test_support::RecordedRequest> out;
  for (const auto& r : server.requests()) {
    if (r.path() == path) out << r;
  }
  return out;
}

// Signs the shop's user in: the dashboard is only ever shown to a signed-in user, and nothing that
// needs the session is sent without one.
void signIn();

// Every endpoint the settings cache reads answers, the sidebar modules with `modules`, so that a
// load completes (and announces itself).
void scriptSettings(test_support::FakeShopServer& server, const Json& sidebarModules = Json{{"groups", Json::array()}});

// A reply to /settings/sidebar-modules holding one group with the given items.
inline Json modulesReply(const Json& items) {
  return Json{{"groups", Json::array({Json{{"name", "Main"}, {"items", items}}})}};
}

// Waits until a dashboard's opening load of the settings cache has reached its last request.
void waitForSettingsLoad(const test_support::FakeShopServer& server, int count = 1);

}  // namespace frame_test

class FrameTest : public QObject {
  Q_OBJECT

public:
  test_support::FakeShopServer* server_ = nullptr;

private Q_SLOTS:
  void init();
  void cleanup();

  // Sign-in (tst_login.cpp).
  void signInReplies_data();
  void signInReplies();
  void signInRequest();
  void signInRefusesEmptyFields_data();
  void signInRefusesEmptyFields();
  void signInUnreachableServer();
  void enterDoesNotSendASecondSignIn();
  void passwordEyeFlips();
  void googleSignIn_data();
  void googleSignIn();
  void googleSignInWaitsWithCancel_data();
  void googleSignInWaitsWithCancel();
  void leavingSignUpKeepsTheSignInPage_data();
  void leavingSignUpKeepsTheSignInPage();
  void signInScreenshot();
  void signInSilentServer();
  void signInWithoutAKeyring();

  // Sign-up (tst_signup.cpp).
  void signUpChecksInOrder_data();
  void signUpChecksInOrder();
  void signUpBody_data();
  void signUpBody();
  void signUpRefused_data();
  void signUpRefused();
  void signUpWithTheShopLeadsToTheDashboard();
  void signUpScreenshot();

  // The frame (tst_dashboard_frame.cpp).
  void moduleTable_data();
  void moduleTable();
  void sameKindOfPageIsKept();
  void modulePageShowsWhileLoadingOrFailed();
  void aListPageSendsItsRequestFirst_data();
  void aListPageSendsItsRequestFirst();
  void sidebarVisibility_data();
  void sidebarVisibility();
  void sidebarWithNoModules();
  void sidebarFollowsTheSettingsCache();
  void sidebarExpandsAndCollapses();
  void sidebarNameIsCutAfterTwoLines();
  void topBarBadgeAndAvatar_data();
  void topBarBadgeAndAvatar();
  void refreshButtonRunsOneRefresh();
  void frameScreenshots();

  // Due-rentals sheet (tst_due_sheet.cpp).
  void dueStatus_data();
  void dueStatus();
  void dueCardFields();
  void dueSheetSubtitle_data();
  void dueSheetSubtitle();
  void dueSheetOpensTheRentalDetail_data();
  void dueSheetOpensTheRentalDetail();
  void noUpcomingReturns_data();
  void noUpcomingReturns();
  void dueCheckThatFailsSaysSoAndRetries_data();
  void dueCheckThatFailsSaysSoAndRetries();
  void dueSheetScreenshot();

  // Sign-out (tst_sign_out.cpp).
  void signOut_data();
  void signOut();
  void signOutNotConfirmed_data();
  void signOutNotConfirmed();
  void signOutWithTheShop();
  void signOutWhenTheKeyringCannotForget();
  void signOutEndsEveryRequestOfTheSession();
  void signOutLeavesNoCustomerInTheSettingsFile();
};
