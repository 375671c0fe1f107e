// The sign-up page: its checks and their order, the body it sends, refusals, and a whole sign-up
// against the fake shop that ends on the dashboard.
#include <QPointer>
#include <QPushButton>

#include "core/app_config.h"
#include "screens/account/auth_form_parts.h"
#include "screens/account/login_screen.h"
#include "screens/account/signup_screen.h"
#include "services/auth_service.h"
#include "support/fake_shop.h"
#include "support/test_env.h"
#include "tst_frame.h"
#include "ui/messenger.h"

using namespace frame_test;
using test_support::AppFixture;
using test_support::Reply;

namespace {

struct SignupPage {
  QPointer<SignupScreen> page;
  QLineEdit* business;
  QLineEdit* name;
  QLineEdit* email;
  QLineEdit* phone;
  QLineEdit* password;
  QLineEdit* confirm;
  QPushButton* create;

  explicit SignupPage(QWidget* p) : page(qobject_cast<SignupScreen*>(p)) {
    business = find<QLineEdit>(page, QStringLiteral("signupBusiness"));
    name = find<QLineEdit>(page, QStringLiteral("signupName"));
    email = find<QLineEdit>(page, QStringLiteral("signupEmail"));
    phone = find<QLineEdit>(page, QStringLiteral("signupPhone"));
    password = find<QLineEdit>(page, QStringLiteral("signupPassword"));
    confirm = find<QLineEdit>(page, QStringLiteral("signupConfirm"));
    create = find<QPushButton>(page, QStringLiteral("createAccountButton"));
  }
  void fill(const QString& b, const QString& n, const QString& e, const QString& ph, const QString& pw,
            const QString& c) {
    business->setText(b);
    name->setText(n);
    email->setText(e);
    phone->setText(ph);
    password->setText(pw);
    confirm->setText(c);
  }
  QString error() const { return page->findChild<auth_form::ErrorBox*>()->text(); }
  bool waitIdle() const {
    return QTest::qWaitFor([this] { return page && page->shownError() && create->isEnabled(); }, test_support::ceilingMs());
  }
};

// The sign-in page with the sign-up page pushed over it.
SignupPage openSignup(const AppFixture& app) {
  QTest::mouseClick(find<QPushButton>(topContent(app), QStringLiteral("signUpLink")), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return topContent(app)->objectName() == QStringLiteral("SignupScreen"); }, test_support::ceilingMs())) {
    qWarning("the sign-up page did not open");
  }
  return SignupPage(topContent(app));
}

}  // namespace

void FrameTest::signUpChecksInOrder_data() {
  QTest::addColumn<QString>("business");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("email");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QString>("confirm");
  QTest::addColumn<QString>("error");

  const QString fill = QStringLiteral("Please fill all required fields");
  QTest::newRow("business name of blanks") << "   " << "Sara" << "s@x.test" << "secret1" << "secret1" << fill;
  QTest::newRow("no name") << "Shop" << "" << "s@x.test" << "secret1" << "secret1" << fill;
  QTest::newRow("e-mail of blanks, the rest wrong too") << "Shop" << "Sara" << " " << "abc" << "xyz" << fill;
  QTest::newRow("no @ and a short password: the first check only")
      << "Shop" << "Sara" << "sara.shop.test" << "abc" << "abc" << QStringLiteral("Please enter a valid email");
  QTest::newRow("any @ passes, the password is short")
      << "Shop" << "Sara" << "@" << "12345" << "12345" << QStringLiteral("Password must be at least 6 characters");
  QTest::newRow("mismatch") << "Shop" << "Sara" << "s@x.test" << "secret1" << "secret2"
                            << QStringLiteral("Passwords do not match");
  QTest::newRow("mismatch by a trailing blank") << "Shop" << "Sara" << "s@x.test" << "secret1" << "secret1 "
                                                << QStringLiteral("Passwords do not match");
}

void FrameTest::signUpChecksInOrder() {
  QFETCH(QString, business);
  QFETCH(QString, name);
  QFETCH(QString, email);
  QFETCH(QString, password);
  QFETCH(QString, confirm);
  QFETCH(QString, error);
  AppFixture app(new LoginScreen());
  SignupPage signup = openSignup(app);
  signup.fill(business, name, email, QString(), password, confirm);
  QTest::mouseClick(signup.create, Qt::LeftButton);
  QCOMPARE(signup.error(), error);
  QVERIFY(signup.create->isEnabled());
  // Typing does not remove the error; the next press replaces it.
  signup.name->setText(QStringLiteral("Changed"));
  QCOMPARE(signup.error(), error);
  // Nothing is sent, however long one waits.
  QVERIFY(test_support::staysFalse([&] { return !requestsTo(*server_, "/api/register").isEmpty(); }));
}

void FrameTest::signUpBody_data() {
  QTest::addColumn<QString>("phone");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("phone empty")
      << QString() << QStringLiteral("secret1")
      << QByteArray(R"({"business_name":"City Tools","name":"Sara Khan","email":"sara@shop.test","phone":null,"password":"secret1","password_confirmation":"secret1"})");
  QTest::newRow("phone of blanks")
      << QStringLiteral("   ") << QStringLiteral("secret1")
      << QByteArray(R"({"business_name":"City Tools","name":"Sara Khan","email":"sara@shop.test","phone":null,"password":"secret1","password_confirmation":"secret1"})");
  QTest::newRow("phone trimmed, six blanks as password")
      << QStringLiteral(" 0300-1234567  ") << QStringLiteral("      ")
      << QByteArray(R"({"business_name":"City Tools","name":"Sara Khan","email":"sara@shop.test","phone":"0300-1234567","password":"      ","password_confirmation":"      "})");
}

void FrameTest::signUpBody() {
  QFETCH(QString, phone);
  QFETCH(QString, password);
  QFETCH(QByteArray, body);
  server_->setReply("POST", "/api/register", Reply::json(422, Json{{"message", "Stop here."}}));
  AppFixture app(new LoginScreen());
  SignupPage signup = openSignup(app);
  signup.fill(QStringLiteral("  City Tools "), QStringLiteral(" Sara Khan"), QStringLiteral("sara@shop.test "), phone,
              password, password);
  QTest::mouseClick(signup.create, Qt::LeftButton);
  QVERIFY(!signup.create->isEnabled());
  QVERIFY(signup.waitIdle());
  const auto sent = requestsTo(*server_, "/api/register");
  QCOMPARE(sent.size(), 1);
  QCOMPARE(sent.first().body, body);
  QVERIFY(!sent.first().hasHeader("Authorization"));
  QCOMPARE(signup.error(), QStringLiteral("Stop here."));
}

void FrameTest::signUpRefused_data() {
  QTest::addColumn<Reply>("reply");
  QTest::addColumn<bool>("unreachable");
  QTest::addColumn<QString>("error");
  QTest::newRow("message") << Reply::json(422, Json{{"message", "The email has already been taken."},
                                                    {"errors", {{"email", {"Taken."}}}}})
                           << false << QStringLiteral("The email has already been taken.");
  QTest::newRow("first field error") << Reply::json(422, Json{{"errors", {{"phone", {"The phone is too long."}}}}})
                                     << false << QStringLiteral("The phone is too long.");
  QTest::newRow("nothing to say") << Reply::json(500, Json::object()) << false << QStringLiteral("Registration failed");
  QTest::newRow("201 without token") << Reply::json(201, Json{{"user", user()}}) << false
                                     << QStringLiteral("Invalid server response");
  QTest::newRow("server unreachable") << Reply() << true << QStringLiteral("No Internet Connection");
}

void FrameTest::signUpRefused() {
  QFETCH(Reply, reply);
  QFETCH(bool, unreachable);
  QFETCH(QString, error);
  if (unreachable) {
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
  } else {
    server_->setReply("POST", "/api/register", reply);
  }
  AppFixture app(new LoginScreen());
  SignupPage signup = openSignup(app);
  signup.fill(QStringLiteral("City Tools"), QStringLiteral("Sara"), QStringLiteral("sara@shop.test"), QString(),
              QStringLiteral("secret1"), QStringLiteral("secret1"));
  QTest::mouseClick(signup.create, Qt::LeftButton);
  QVERIFY(signup.waitIdle());
  QCOMPARE(signup.error(), error);  // without "Exception: "
  QCOMPARE(topContent(app), signup.page.data());
  QVERIFY(!AuthService::token());
  QVERIFY(api_test::run(AuthService::getUser()).is_null());
}

void FrameTest::signUpWithTheShopLeadsToTheDashboard() {
  test_support::FakeShop shop;
  shop.install(*server_);
  AppFixture app(new LoginScreen());
  SignupPage signup = openSignup(app);
  signup.fill(QStringLiteral("City Tools"), QStringLiteral("Sara Khan"), QStringLiteral("sara@city.test"),
              QStringLiteral("0300-1234567"), QStringLiteral("secret1"), QStringLiteral("secret1"));
  QTest::mouseClick(signup.create, Qt::LeftButton);

  // The dashboard is the only page: nothing to go back to.
  QVERIFY(waitForOnlyPage(app, QStringLiteral("DashboardScreen")));
  QCOMPARE(app.messenger().currentText(), QStringLiteral("Account created successfully!"));
  QVERIFY(!app.navigator().pop());
  QVERIFY(AuthService::token());
  QVERIFY(shop.isTokenValid(*AuthService::token()));
  const Json stored = api_test::run(AuthService::getUser());
  QCOMPARE(qstr(stored["business_name"].get<std::string>()), QStringLiteral("City Tools"));
  waitForSettingsLoad(*server_);
}

void FrameTest::signUpScreenshot() {
  AppFixture app(new LoginScreen());
  SignupPage signup = openSignup(app);
  test_support::saveScreenshot(&app.root(), QStringLiteral("sign_up"));
  signup.fill(QStringLiteral("City Tools"), QStringLiteral("Sara Khan"), QStringLiteral("sara@city.test"), QString(),
              QStringLiteral("secret1"), QStringLiteral("secret2"));
  QTest::mouseClick(signup.create, Qt::LeftButton);
  QCOMPARE(signup.error(), QStringLiteral("Passwords do not match"));
  test_support::saveScreenshot(&app.root(), QStringLiteral("sign_up_error"));
}
