// The sign-in page: the replies of /login, the request it sends, its checks, the Google sign-in
// and the way to the sign-up page and back.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>
#include <QToolButton>

#include "app/my_app.h"
#include "core/app_config.h"
#include "screens/account/auth_form_parts.h"
#include "screens/account/login_screen.h"
#include "services/api_service.h"
#include "platform/credential_store.h"
#include "services/auth_service.h"
#include "services/reply_silence.h"
#include "support/fake_browser.h"
#include "support/test_env.h"
#include "tst_frame.h"

using namespace frame_test;
using test_support::AppFixture;
using test_support::FakeBrowser;
using test_support::Reply;
using Step = FakeBrowser::Step;

// Lets a list of browser steps be a test-data column. The declaration has to stand at global
// scope, outside the unnamed namespace, and before the first use of the type in `addColumn` or
// `QFETCH`.
Q_DECLARE_METATYPE(QList<test_support::FakeBrowser::Step>)

namespace {

// The sign-in page on top of the navigator, with the widgets the tests drive. The widgets belong
// to the page: after a successful sign-in has replaced it, the four plain pointers must not be
// used any more.
struct LoginPage {
  // Turns null by itself when the page is destroyed, which `waitIdle` relies on.
  QPointer<LoginScreen> page;
  QLineEdit* email;
  QLineEdit* password;
  QPushButton* signIn;
  QPushButton* google;

  // When another page is on top the cast gives null, and so does each `find`, with a warning that
  // names the widget.
  explicit LoginPage(const AppFixture& app) : page(qobject_cast<LoginScreen*>(topContent(app))) {
    email = find<QLineEdit>(page, QStringLiteral("loginEmail"));
    password = find<QLineEdit>(page, QStringLiteral("loginPassword"));
    signIn = find<QPushButton>(page, QStringLiteral("signInButton"));
    google = find<QPushButton>(page, QStringLiteral("googleButton"));
  }
  void fill(const QString& e, const QString& p) {
    email->setText(e);
    password->setText(p);
  }
  // The error box's text (empty while it is hidden).
  QString error() const { return page->findChild<auth_form::ErrorBox*>()->text(); }
  // Waits until the e-mail sign-in has finished on this page.
  bool waitIdle() const {
    // True once an error is shown and the button works again, so it suits sign-ins that are meant
    // to fail. After a success or a cancel no error appears and it would run into the time limit.
    // The page is tested first because it may be destroyed while the event loop runs.
    return QTest::qWaitFor([this] { return page && page->shownError() && signIn->isEnabled(); }, test_support::ceilingMs());
  }
};

// A system keyring that cannot be used: no Secret Service on the session bus.
class MissingKeyring final : public CredentialStore {
public:
  QCoro::Task<std::optional<QString>> read(const QString&) override {
    throw CredentialStoreError(QStringLiteral("No keyring daemon"));
    // Never reached, but it makes the function a coroutine. The exception is then kept in the task
    // and thrown to whoever awaits it, instead of leaving the call itself.
    co_return std::nullopt;
  }
  QCoro::Task<> write(const QString&, const QString&) override {
    // Fails in the same way as `read`, so a sign-in that the server accepted cannot be stored.
    throw CredentialStoreError(QStringLiteral("No keyring daemon"));
    co_return;
  }
  QCoro::Task<> remove(const QString&) override {
    throw CredentialStoreError(QStringLiteral("No keyring daemon"));
    co_return;
  }
};

// Puts a missing keyring in place for one test and the working one back after it.
struct KeyringGone {
  KeyringGone() { CredentialStore::install(std::make_unique<MissingKeyring>()); }
  ~KeyringGone() {
    // The store has to be replaced before the session is loaded again, or the load would ask the
    // missing keyring once more. The new store starts empty.
    CredentialStore::install(createMemoryCredentialStore());
    api_test::run(AuthService::loadSession());  // forgets the keyring's problem
  }
};

}  // namespace

void FrameTest::signInReplies_data() {
  QTest::addColumn<Reply>("reply");
  QTest::addColumn<QString>("error");  // empty: signed in
  QTest::addColumn<bool>("prefixOnly");

  QTest::newRow("200 with token and user") << Reply::json(200, authReply()) << QString() << false;
  // A missing token or user, or a null in place of the token, gives "Invalid server response". A
  // value of the wrong type, as in the last two rows, is reported as an unreadable reply instead.
  QTest::newRow("200 without user") << Reply::json(200, Json{{"token", "tok-1"}})
                                    << QStringLiteral("Invalid server response") << false;
  QTest::newRow("200 with a null token") << Reply::json(200, Json{{"token", nullptr}, {"user", user()}})
                                         << QStringLiteral("Invalid server response") << false;
  // The body is complete, yet the status alone turns it down: a sign-in needs exactly 200.
  QTest::newRow("201 is not a sign-in") << Reply::json(201, authReply()) << QStringLiteral("Login failed") << false;
  // When both are present, `message` wins over the texts under `errors`.
  QTest::newRow("422 message first")
      << Reply::json(422, Json{{"message", "These credentials do not match our records."},
                               {"errors", {{"email", {"The email is wrong."}}}}})
      << QStringLiteral("These credentials do not match our records.") << false;
  // Without a `message`, the first text for the e-mail is shown; its second text and the one for
  // the password are not.
  QTest::newRow("422 errors.email")
      << Reply::json(422, Json{{"errors", {{"password", {"Too short."}}, {"email", {"The email field is required.", "Second."}}}}})
      << QStringLiteral("The email field is required.") << false;
  QTest::newRow("401 empty object") << Reply::json(401, Json::object()) << QStringLiteral("Login failed") << false;
  // A body that is not JSON gets the same error whatever the status, as the 200 row below shows.
  QTest::newRow("HTML 500") << Reply::raw(500, "text/html", "<html><body>Bad gateway</body></html>")
                            << QStringLiteral("Network error: The server sent an unreadable reply") << false;
  QTest::newRow("HTML 200") << Reply::raw(200, "text/html; charset=utf-8", "<!DOCTYPE html>")
                            << QStringLiteral("Network error: The server sent an unreadable reply") << false;
  QTest::newRow("200 token of the wrong type") << Reply::json(200, Json{{"token", 5}, {"user", user()}})
                                               << QStringLiteral("Network error: The server sent an unreadable reply") << false;
  QTest::newRow("200 user of the wrong type") << Reply::json(200, Json{{"token", "t"}, {"user", "sara"}})
                                              << QStringLiteral("Network error: The server sent an unreadable reply") << false;
}

void FrameTest::signInReplies() {
  QFETCH(Reply, reply);
  QFETCH(QString, error);
  QFETCH(bool, prefixOnly);
  server_->setReply("POST", "/api/login", reply);
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  login.fill(QStringLiteral("sara@shop.test"), QStringLiteral("secret1"));
  QTest::mouseClick(login.signIn, Qt::LeftButton);

  if (error.isEmpty()) {
    // The dashboard has replaced the sign-in page, so nothing of `login` may be touched from here
    // on.
    QVERIFY(waitForOnlyPage(app, QStringLiteral("DashboardScreen")));
    QCOMPARE(AuthService::token().value_or(QString()), QStringLiteral("tok-1"));
    // Read back through the service, which shows that the user was stored along with the token and
    // that its number is still a number.
    const Json stored = api_test::run(AuthService::getUser());
    QCOMPARE(qstr(stored["name"].get<std::string>()), QStringLiteral("Sara Khan"));
    QCOMPARE(stored["tenant_id"].get<long long>(), 3LL);
    // Lets the new dashboard send its opening requests before the application is taken down.
    waitForSettingsLoad(*server_);
    return;
  }
  QVERIFY(login.waitIdle());
  if (prefixOnly) {
    QVERIFY2(login.error().startsWith(error), qPrintable(login.error()));
  } else {
    QCOMPARE(login.error(), error);
  }
  // The page's own record of the error and the text in the box have to agree.
  QCOMPARE(*login.page->shownError(), login.error());
  QVERIFY(!AuthService::token());  // nothing stored
  QVERIFY(api_test::run(AuthService::getUser()).is_null());
  QCOMPARE(topContent(app), login.page.data());
  // One request: a refused sign-in is not repeated by itself.
  QCOMPARE(requestsTo(*server_, "/api/login").size(), 1);
}

void FrameTest::signInRequest() {
  // A refusal keeps the page in place, so its error can be read after the request has been
  // examined.
  server_->setReply("POST", "/api/login", Reply::json(401, Json{{"message", "No."}}));
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  // Blanks around the e-mail go; the password is sent exactly as typed, blanks included.
  login.fill(QStringLiteral("  sara@shop.test \t"), QStringLiteral(" pw \"1\" "));
  QTest::mouseClick(login.signIn, Qt::LeftButton);
  QVERIFY(login.waitIdle());

  const auto sent = requestsTo(*server_, "/api/login");
  QCOMPARE(sent.size(), 1);
  const auto& r = sent.first();
  QCOMPARE(r.method, QByteArray("POST"));
  QCOMPARE(r.target, QByteArray("/api/login"));
  QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
  QCOMPARE(r.header("Accept"), QByteArray("application/json"));
  // Nobody is signed in yet, so there is no token to send.
  QVERIFY(!r.hasHeader("Authorization"));
  // Compared byte for byte: e-mail before password, no blanks between the parts, and the typed
  // quotes escaped, so that ` pw "1" ` travels as ` pw \"1\" `.
  QCOMPARE(r.body, QByteArray(R"({"email":"sara@shop.test","password":" pw \"1\" "})"));
  QCOMPARE(login.error(), QStringLiteral("No."));
}

void FrameTest::signInRefusesEmptyFields_data() {
  QTest::addColumn<QString>("email");
  QTest::addColumn<QString>("password");
  QTest::newRow("both empty") << QString() << QString();
  // Blanks count as empty, in line with the e-mail being trimmed before it is sent.
  QTest::newRow("e-mail of blanks") << QStringLiteral("   ") << QStringLiteral("secret1");
  QTest::newRow("no password") << QStringLiteral("sara@shop.test") << QString();
}

void FrameTest::signInRefusesEmptyFields() {
  QFETCH(QString, email);
  QFETCH(QString, password);
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  login.fill(email, password);
  QTest::mouseClick(login.signIn, Qt::LeftButton);
  // Read without waiting: the refusal happens within the click itself, before any request could
  // start.
  QCOMPARE(login.error(), QStringLiteral("Email and password are required"));
  QVERIFY(login.signIn->isEnabled());
  // Nothing is sent, however long one waits.
  QVERIFY(test_support::staysFalse([&] { return !requestsTo(*server_, "/api/login").isEmpty(); }));
}

void FrameTest::signInUnreachableServer() {
  int badges = 0;
  // The handler would be called for a request that finds no connection; the counter shows whether
  // the sign-in caused that.
  ApiService::setNoInternetHandler([&badges] { ++badges; });
  app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  login.fill(QStringLiteral("sara@shop.test"), QStringLiteral("secret1"));
  QTest::mouseClick(login.signIn, Qt::LeftButton);
  // The button is disabled within the click, before the event loop has run.
  QVERIFY(!login.signIn->isEnabled());  // busy while the request runs
  QVERIFY(login.waitIdle());
  // Removed again because the handler refers to a local variable of this test.
  ApiService::setNoInternetHandler({});
  // What follows the prefix comes from the failed connection and is not fixed here; it just must
  // not be empty.
  QVERIFY2(login.error().startsWith(QStringLiteral("Network error: ")), qPrintable(login.error()));
  QVERIFY(login.error().size() > QStringLiteral("Network error: ").size());
  QCOMPARE(badges, 0);  // the sign-in page's own request shows no badge
  QVERIFY(login.signIn->isEnabled());
  QCOMPARE(login.signIn->text(), QStringLiteral("Sign In"));
}

void FrameTest::enterDoesNotSendASecondSignIn() {
  Reply slow = Reply::json(200, authReply());
  // Holds the answer back, so that the sign-in is still running when the next two keys arrive.
  slow.delayMs = 600;
  server_->setReply("POST", "/api/login", slow);
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  login.fill(QStringLiteral("sara@shop.test"), QStringLiteral("secret1"));
  login.password->setFocus();
  QTest::keyClick(login.password, Qt::Key_Return);
  QVERIFY(!login.signIn->isEnabled());
  QVERIFY(login.google->isEnabled());  // the two ways of signing in are independent
  // Return and the keypad's Enter are different keys, and both have to be ignored while the page
  // is busy.
  QTest::keyClick(login.password, Qt::Key_Return);
  QTest::keyClick(login.password, Qt::Key_Enter);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("DashboardScreen")));
  // Three key presses, one request.
  QCOMPARE(requestsTo(*server_, "/api/login").size(), 1);
  waitForSettingsLoad(*server_);
}

void FrameTest::passwordEyeFlips() {
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  auto* eye = find<QAction>(login.page, QStringLiteral("loginPasswordEye"));
  QCOMPARE(login.password->echoMode(), QLineEdit::Password);
  // The label names what the next click will do, not the present state: "Show" while the password
  // is hidden.
  QCOMPARE(eye->text(), QStringLiteral("Show password"));
  eye->trigger();
  QCOMPARE(login.password->echoMode(), QLineEdit::Normal);
  QCOMPARE(eye->text(), QStringLiteral("Hide password"));
  eye->trigger();
  QCOMPARE(login.password->echoMode(), QLineEdit::Password);

  // Tab passes the eye by; Alt+F8 on the field does what it does, and the field tells of the
  // key. The eye keeps the name it is read by.
  QCOMPARE(eye->toolTip(), QStringLiteral("Show password (Alt+F8)"));
  QVERIFY(login.password->accessibleDescription().contains(QStringLiteral("Alt+F8")));
  QToolButton* eyeButton = nullptr;
  // The line edit makes the button for the action itself and it has no name to search for, so it
  // is recognised by its default action.
  for (auto* b : login.password->findChildren<QToolButton*>()) {
    if (b->defaultAction() == eye) eyeButton = b;
  }
  QVERIFY(eyeButton);
  QCOMPARE(eyeButton->focusPolicy(), Qt::NoFocus);
  // A widget takes the keyboard focus only in an active window, and that may need a few turns of
  // the event loop, hence the retrying check below.
  QApplication::setActiveWindow(&app.root());
  login.password->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(login.password->hasFocus());
  // Gives the field a text, so that the last line can tell whether Alt+F8 has added or removed
  // anything.
  QTest::keyClicks(login.password, QStringLiteral("secret"));
  QTest::keyClick(login.password, Qt::Key_F8, Qt::AltModifier);
  QCOMPARE(login.password->echoMode(), QLineEdit::Normal);
  // The spoken name follows the state like the label does, also when the key and not the mouse has
  // flipped it.
  QCOMPARE(QAccessible::queryAccessibleInterface(eyeButton)->text(QAccessible::Name), QStringLiteral("Hide password"));
  QTest::keyClick(login.password, Qt::Key_F8, Qt::AltModifier);
  QCOMPARE(login.password->echoMode(), QLineEdit::Password);
  QCOMPARE(QAccessible::queryAccessibleInterface(eyeButton)->text(QAccessible::Name), QStringLiteral("Show password"));
  QCOMPARE(login.password->text(), QStringLiteral("secret"));  // the key types nothing
}

void FrameTest::googleSignIn_data() {
  QTest::addColumn<QList<Step>>("script");
  QTest::addColumn<Reply>("exchange");
  QTest::addColumn<QString>("error");  // empty: signed in
  QTest::addColumn<bool>("prefixOnly");

  // The address the browser is sent back to. `%2F` is an encoded slash, so the code it carries is
  // "4/abc".
  const QList<Step> code{Step::get("/?code=4%2Fabc&state={state}")};
  QTest::newRow("signed in") << code << Reply::json(200, authReply("tok-g")) << QString() << false;
  // The browser opens nothing. A good exchange reply is still in place here and in the next row,
  // so the failure has to come from the browser's part.
  QTest::newRow("tab closed") << QList<Step>{} << Reply::json(200, authReply())
                              << QStringLiteral("OAuth cancelled or failed: User canceled login") << false;
  QTest::newRow("consent refused") << QList<Step>{Step::get("/?error=access_denied&state={state}")}
                                   << Reply::json(200, authReply()) << QStringLiteral("No authorization code received")
                                   << false;
  QTest::newRow("reply without user") << code << Reply::json(200, Json{{"token", "tok-g"}})
                                      << QStringLiteral("Invalid desktop auth response") << false;
  // Only the start is compared, up to the status and the blank after it; the rest of the text is
  // left open.
  QTest::newRow("server refuses") << code << Reply::json(401, Json{{"message", "Unknown client"}})
                                  << QStringLiteral("Server auth failed: 401 ") << true;
}

void FrameTest::googleSignIn() {
  QFETCH(QList<Step>, script);
  QFETCH(Reply, exchange);
  QFETCH(QString, error);
  QFETCH(bool, prefixOnly);
  server_->setReply("POST", "/api/auth/google/desktop", exchange);
  FakeBrowser browser(std::chrono::milliseconds(400));
  // The script has to be set before the click that opens the browser.
  browser.setScript(script);
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  QTest::mouseClick(login.google, Qt::LeftButton);
  QVERIFY(!login.google->isEnabled());
  // The e-mail sign-in stays usable while the Google one runs.
  QVERIFY(login.signIn->isEnabled());

  if (error.isEmpty()) {
    QVERIFY(waitForOnlyPage(app, QStringLiteral("DashboardScreen")));
    // This token differs from the usual "tok-1", which shows that it came from the Google
    // exchange.
    QCOMPARE(AuthService::token().value_or(QString()), QStringLiteral("tok-g"));
    waitForSettingsLoad(*server_);
    return;
  }
  // `waitIdle` would not do here: it looks at the e-mail button, which has been enabled all along.
  QVERIFY(QTest::qWaitFor([&] { return login.google->isEnabled(); }, test_support::ceilingMs()));
  QVERIFY2(prefixOnly ? login.error().startsWith(error) : login.error() == error, qPrintable(login.error()));
  // The text is meant for the user, so the prefix of a raw exception must not appear in it.
  QVERIFY(!login.error().startsWith(QStringLiteral("Exception: ")));
  QCOMPARE(login.google->text(), QStringLiteral("Continue with Google"));
  QVERIFY(!AuthService::token());
  QCOMPARE(topContent(app), login.page.data());
  QVERIFY(browser.waitUntilDone());
}

// The Google sign-in waits for the browser and then for the server's exchange; while it waits
// "Cancel" stops it at once (the listener closes, the exchange's connection closes) and nothing is
// reported, and an exchange that hears nothing ends after the silence limit.
void FrameTest::googleSignInWaitsWithCancel_data() {
  // `browserAnswers` sets how far the sign-in gets: without an answer it waits for the browser,
  // with one it goes on to the server. `cancel` tells whether the button or the silence limit ends
  // it.
  QTest::addColumn<bool>("browserAnswers");
  QTest::addColumn<bool>("cancel");
  QTest::addColumn<QString>("error");  // empty: none shown
  QTest::newRow("cancelled while the browser is open") << false << true << QString();
  QTest::newRow("cancelled during the exchange") << true << true << QString();
  QTest::newRow("the exchange hears nothing") << true << false << QStringLiteral("The server did not answer");
}

void FrameTest::googleSignInWaitsWithCancel() {
  QFETCH(bool, browserAnswers);
  QFETCH(bool, cancel);
  QFETCH(QString, error);
  // A reply that would sign the user in if it arrived. It is held back for good, so a token at the
  // end could only mean that the wait was not really ended.
  Reply silent = Reply::json(200, authReply("tok-g"));
  silent.delayMs = test_support::neverMs();
  server_->setReply("POST", "/api/auth/google/desktop", silent);
  FakeBrowser browser(std::chrono::seconds(60));
  if (browserAnswers) browser.setScript({Step::get("/?code=4%2Fabc&state={state}")});
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  auto* googleCancel = find<QPushButton>(login.page, QStringLiteral("googleCancelButton"));
  QVERIFY(!googleCancel->isVisible());

  QTest::mouseClick(login.google, Qt::LeftButton);
  QVERIFY(!login.google->isEnabled());
  QVERIFY(googleCancel->isVisible());
  QCOMPARE(googleCancel->accessibleName(), QStringLiteral("Cancel Google sign-in"));
  // Reached by the keyboard: Tab from "Sign In" passes the busy Google button and lands on it.
  app.root().activateWindow();
  login.signIn->setFocus();
  // Each key goes to the widget that has the focus at that moment, so the loop walks along the tab
  // order. Four presses are the limit; the check after it fails if the button was not reached.
  for (int i = 0; i < 4 && !googleCancel->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QVERIFY(googleCancel->hasFocus());
  if (browserAnswers) {
    // The server must have the exchange before it is cancelled, or the row would test the wait for
    // the browser again.
    QVERIFY(server_->waitForRequests(1));
  } else {
    // A port other than zero shows that the browser has been opened and that there is a listener
    // to close.
    QVERIFY(QTest::qWaitFor([&] { return browser.listenerPort() != 0; }, test_support::ceilingMs()));
    test_support::saveScreenshot(&app.root(), QStringLiteral("sign_in_google_waiting"));
  }
  // Started after the waits above, so it measures just the time from the cancel, or from the
  // shortened limit, to the end.
  QElapsedTimer clock;
  clock.start();
  if (cancel) {
    QTest::mouseClick(googleCancel, Qt::LeftButton);
  } else {
    // A short silence, counted from the moment the server has the exchange.
    reply_silence::shortenWaiting(std::chrono::milliseconds(300));
  }
  QVERIFY(QTest::qWaitFor([&] { return login.google->isEnabled(); }, test_support::ceilingMs()));
  // Well before the server's answer.
  QVERIFY(clock.elapsed() < test_support::ceilingMs());
  // Cancelling is the user's own choice and leaves the box empty; the silence limit is reported.
  QCOMPARE(login.error(), error);
  QVERIFY(!googleCancel->isVisible());
  QCOMPARE(login.google->text(), QStringLiteral("Continue with Google"));
  QVERIFY(!AuthService::token());
  QCOMPARE(topContent(app), login.page.data());
  // The exchange is the one request there may be. Cancelling sends nothing further, and without a
  // code from the browser nothing is sent at all.
  QCOMPARE(server_->requests().size(), browserAnswers ? 1 : 0);
  // Nothing is left listening or connected.
  QTRY_COMPARE(server_->openConnections(), 0);
  QTcpSocket probe;
  // The port that the browser was told about must refuse a connection now, which shows that the
  // listener has closed and not merely been ignored.
  probe.connectToHost(QHostAddress(QHostAddress::LocalHost), browser.listenerPort());
  QVERIFY(!probe.waitForConnected(1000));
}

// `way` is the object name of the widget that leads back from the sign-up page.
void FrameTest::leavingSignUpKeepsTheSignInPage_data() {
  QTest::addColumn<QString>("way");
  QTest::newRow("back arrow") << QStringLiteral("signupBack");
  QTest::newRow("Sign In link") << QStringLiteral("signInLink");
}

void FrameTest::leavingSignUpKeepsTheSignInPage() {
  QFETCH(QString, way);
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  login.fill(QStringLiteral("sara@shop.test"), QStringLiteral("half-typed"));
  login.password->setText(QStringLiteral("half-typed"));
  QTest::mouseClick(find<QPushButton>(login.page, QStringLiteral("signUpLink")), Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return topContent(app)->objectName() == QStringLiteral("SignupScreen"); }, test_support::ceilingMs()));
  QCOMPARE(app.navigator().depth(), 2);
  // Searched by the base class, so that one line serves both the arrow and the link, whatever kind
  // of button each is.
  QTest::mouseClick(find<QAbstractButton>(topContent(app), way), Qt::LeftButton);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("LoginScreen")));
  // The same object as before and not a new page, which is why the typed text is still there.
  QCOMPARE(topContent(app), login.page.data());
  QCOMPARE(login.email->text(), QStringLiteral("sara@shop.test"));
  QCOMPARE(login.password->text(), QStringLiteral("half-typed"));
  QVERIFY(!AuthService::token());
}

void FrameTest::signInScreenshot() {
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  test_support::saveScreenshot(&app.root(), QStringLiteral("sign_in"));
  login.fill(QStringLiteral("sara@shop.test"), QString());
  QTest::mouseClick(login.signIn, Qt::LeftButton);
  QCOMPARE(login.error(), QStringLiteral("Email and password are required"));
  app.root().resize(1100, 700);  // the smallest window: the column scrolls
  test_support::saveScreenshot(&app.root(), QStringLiteral("sign_in_error_small_window"));
}

// A server that takes the sign-in and never answers: after the silence limit the page says so
// and can be used again; while it waits, Cancel stops the request at once.
void FrameTest::signInSilentServer() {
  // The reply itself would be accepted; the delay is what makes the server silent.
  Reply silent = Reply::json(200, authReply());
  silent.delayMs = test_support::neverMs();
  server_->setReply("POST", "/api/login", silent);
  {
    AppFixture app(new LoginScreen());
    LoginPage login(app);
    auto* cancel = find<QPushButton>(login.page, QStringLiteral("loginCancelButton"));
    QVERIFY(!cancel->isVisible());
    login.fill(QStringLiteral("sara@shop.test"), QStringLiteral("secret1"));
    QTest::mouseClick(login.signIn, Qt::LeftButton);
    QVERIFY(cancel->isVisible());
    QCOMPARE(cancel->accessibleName(), QStringLiteral("Cancel sign-in"));
    // A short silence, counted from the moment the server has the sign-in.
    QVERIFY(server_->waitForRequests(1));
    // Shortened once the request has arrived, so that the limit ends the wait for the answer and
    // not the connecting.
    reply_silence::shortenWaiting(std::chrono::milliseconds(300));
    QVERIFY(login.waitIdle());
    QCOMPARE(login.error(), QStringLiteral("The server did not answer"));
    QVERIFY(!cancel->isVisible());
    QVERIFY(!AuthService::token());
  }
  // Without this the next `waitForRequests(1)` would be satisfied by the first sign-in, and the
  // cancel could come before the second one had reached the server.
  server_->clearRequests();

  AppFixture app(new LoginScreen());
  LoginPage login(app);
  auto* cancel = find<QPushButton>(login.page, QStringLiteral("loginCancelButton"));
  login.fill(QStringLiteral("sara@shop.test"), QStringLiteral("secret1"));
  QTest::mouseClick(login.signIn, Qt::LeftButton);
  QVERIFY(server_->waitForRequests(1));
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(cancel, Qt::LeftButton);
  // At once: well before the server's answer.
  QVERIFY(QTest::qWaitFor([&] { return login.signIn->isEnabled(); }, test_support::ceilingMs()));
  QVERIFY(clock.elapsed() < test_support::ceilingMs());
  // A cancelled sign-in shows no error. For that reason the wait above looks at the button alone
  // and does not use `waitIdle`.
  QVERIFY(!login.page->shownError());
  QVERIFY(!cancel->isVisible());
  QVERIFY(!AuthService::token());
  QCOMPARE(topContent(app), login.page.data());
}

// No system keyring: the program starts on the sign-in page, which asks the keyring once it is
// on screen and says what is missing; a sign-in then says the keyring could not keep it and gives
// the server's token back.
void FrameTest::signInWithoutAKeyring() {
  // Declared before the application, so it is destroyed after it: the page never sees the keyring
  // change under it.
  KeyringGone gone;
  // No stored user: no session to load, and the keyring is left for the page to ask.
  QCOMPARE(api_test::run(AuthService::loadSession()), false);
  // Loading the session has not touched the keyring, so neither a reading nor a problem is on
  // record yet.
  QVERIFY(!AuthService::keyringRead());
  QVERIFY(!AuthService::keyringProblem());

  // The server accepts the sign-in, so the failure further down can come only from storing it.
  server_->setReply("POST", "/api/login", Reply::json(200, authReply()));
  server_->setReply("POST", "/api/logout", Reply::json(200, Json{{"message", "Logged out"}}));
  AppFixture app(new LoginScreen());
  LoginPage login(app);
  // No button has been clicked: the page asks the keyring by itself and shows the result.
  QVERIFY(QTest::qWaitFor([&] { return login.page->shownError().has_value(); }, test_support::ceilingMs()));
  QVERIFY(AuthService::keyringRead());
  QVERIFY(AuthService::keyringProblem()->contains(QStringLiteral("No keyring daemon")));
  QVERIFY2(login.error().startsWith(QStringLiteral("The system keyring is unavailable (No keyring daemon)")),
           qPrintable(login.error()));
  QVERIFY(login.error().contains(QStringLiteral("GNOME Keyring")));
  test_support::saveScreenshot(&app.root(), QStringLiteral("sign_in_no_keyring"));

  login.fill(QStringLiteral("sara@shop.test"), QStringLiteral("secret1"));
  QTest::mouseClick(login.signIn, Qt::LeftButton);
  // An error is on the page already, so the wait is for the new text and not for just any error.
  QVERIFY(QTest::qWaitFor([&] { return login.error().startsWith(QStringLiteral("Could not")); }, test_support::ceilingMs()));
  QCOMPARE(login.error(), QStringLiteral("Could not store the sign-in in the system keyring: No keyring daemon"));
  QVERIFY(login.signIn->isEnabled());
  // The token is not kept in memory either; a sign-in that cannot be stored does not count.
  QVERIFY(!AuthService::token());
  QCOMPARE(topContent(app), login.page.data());
  QVERIFY(QTest::qWaitFor([&] { return !requestsTo(*server_, "/api/logout").isEmpty(); }, test_support::ceilingMs()));
  // The token is sent back with the request that ends it, although the service no longer holds
  // one.
  QCOMPARE(requestsTo(*server_, "/api/logout").first().header("Authorization"), QByteArray("Bearer tok-1"));
}
