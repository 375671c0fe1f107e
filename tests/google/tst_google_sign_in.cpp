// The Google desktop sign-in: PKCE, the authorisation address, the loopback listener with a fake
// browser (a code, an error, a wrong state, stray requests, nothing at all), and the exchange at
// the shop server.
#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "core/build_config.h"
#include "platform/browser_launcher.h"
#include "platform/loopback_listener.h"
#include "platform/window_controller.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/desktop_auth_service.h"
#include "services/google_auth_service.h"
#include "support/log_capture.h"
#include "support/fake_browser.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"

using namespace test_support;
using api_test::failureOf;
using Step = FakeBrowser::Step;

Q_DECLARE_METATYPE(test_support::Reply)
Q_DECLARE_METATYPE(test_support::FakeBrowser::Step)
Q_DECLARE_METATYPE(QList<test_support::FakeBrowser::Step>)

namespace {

const QRegularExpression kBase64Url43(QStringLiteral("^[A-Za-z0-9_-]{43}$"));

QString queryValue(const QUrl& url, const char* key) {
  return QUrlQuery(url).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// Whether something still listens on the port.
bool listening(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
  return socket.waitForConnected(1000);
}

const QByteArray kGoodRedirect = "/?code=4%2F0AbcD-e_f&scope=email+profile&state={state}";

}  // namespace

class GoogleSignInTest : public QObject {
  Q_OBJECT

  FakeShopServer* server_ = nullptr;
  std::unique_ptr<WindowController> previousWindow_;
  ManualWindowController* window_ = nullptr;

  static Json authReply() {
    return Json{{"token", "tok-google"},
                {"user", {{"id", 5}, {"name", "Google User"}, {"email", "g@x.test"}, {"tenant_id", 9}, {"business_name", "G"}}}};
  }

private Q_SLOTS:
  void initTestCase() {
    auto window = std::make_unique<ManualWindowController>();
    window_ = window.get();
    previousWindow_ = WindowController::install(std::move(window));
  }
  void cleanupTestCase() { WindowController::install(std::move(previousWindow_)); }

  void init() {
    server_ = new FakeShopServer(this);
    QVERIFY(server_->listen());
    app_config::setApiBaseUrl(server_->baseUrl());
    qputenv("SHOP_GOOGLE_AUTH_ORIGIN", server_->origin().toLatin1());
    server_->setReply("POST", "/api/auth/google/desktop", Reply::json(200, authReply()));
    window_->bringToFrontCalls = 0;
  }

  void cleanup() {
    delete server_;
    server_ = nullptr;
    qunsetenv("SHOP_GOOGLE_AUTH_ORIGIN");
  }

  // --- PKCE ---------------------------------------------------------------------------------

  void challengeMatchesRfc7636() {
    // RFC 7636, appendix B.
    QCOMPARE(DesktopAuthService::generateCodeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
             QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
  }

  void verifiersAreFreshAndWellFormed() {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
      const QString verifier = DesktopAuthService::generateCodeVerifier();
      QVERIFY2(kBase64Url43.match(verifier).hasMatch(), qPrintable(verifier));
      QVERIFY(kBase64Url43.match(DesktopAuthService::generateCodeChallenge(verifier)).hasMatch());
      QVERIFY(kBase64Url43.match(DesktopAuthService::generateState()).hasMatch());
      seen.insert(verifier);
    }
    QCOMPARE(seen.size(), 200);
    // Every byte value can occur: the 200 verifiers decode to 6400 bytes spread over 0 to 255.
    QSet<int> bytes;
    for (const QString& v : seen) {
      const QByteArray raw = QByteArray::fromBase64(v.toLatin1(), QByteArray::Base64UrlEncoding);
      QCOMPARE(raw.size(), 32);
      for (char c : raw) bytes.insert(static_cast<unsigned char>(c));
    }
    QVERIFY(bytes.size() > 240);
  }

  // --- The authorisation address ------------------------------------------------------------

  void authorizationUrlCarriesEveryParameterPercentEncoded() {
    qunsetenv("SHOP_GOOGLE_AUTH_ORIGIN");
    const QString url = DesktopAuthService::authorizationUrl(QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"),
                                                             QStringLiteral("st~a.te_1-2"));
    const QString expected =
        QStringLiteral("https://") + QLatin1String(build_config::kGoogleAuthHost) +
        QStringLiteral("/o/oauth2/v2/auth?client_id=") +
        QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(build_config::kGoogleClientId))) +
        QStringLiteral("&redirect_uri=http%3A%2F%2F127.0.0.1%3A58932&response_type=code&scope=email+profile+openid"
                       "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256"
                       "&access_type=offline&prompt=select_account&state=st~a.te_1-2");
    QCOMPARE(url, expected);
    // The browser is handed exactly this text.
    QCOMPARE(QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode).toEncoded(), url.toLatin1());
  }

  void authorizationOriginOverride_data() {
    QTest::addColumn<QByteArray>("env");
    QTest::addColumn<QString>("origin");
    QTest::newRow("unset") << QByteArray() << QStringLiteral("https://") + QLatin1String(build_config::kGoogleAuthHost);
    QTest::newRow("fake shop") << QByteArray("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080");
    QTest::newRow("trailing slash") << QByteArray("http://127.0.0.1:8080/") << QStringLiteral("http://127.0.0.1:8080");
  }

  void authorizationOriginOverride() {
    QFETCH(QByteArray, env);
    QFETCH(QString, origin);
    if (env.isEmpty()) qunsetenv("SHOP_GOOGLE_AUTH_ORIGIN");
    else qputenv("SHOP_GOOGLE_AUTH_ORIGIN", env);
    QCOMPARE(DesktopAuthService::authorizationOrigin(), origin);
    QVERIFY(DesktopAuthService::authorizationUrl(QStringLiteral("c"), QStringLiteral("s"))
                .startsWith(origin + QStringLiteral("/o/oauth2/v2/auth?client_id=")));
  }

  // --- The whole flow with a fake browser ---------------------------------------------------

  void codeIsExchanged() {
    FakeBrowser browser;
    browser.setScript({Step::get(kGoodRedirect)});
    api_test::run(AuthService::saveSession(QStringLiteral("tok-old-session"), Json{{"id", 1}, {"tenant_id", 1}}));
    LogCapture log;

    const Json reply = api_test::run(DesktopAuthService::signIn());
    QVERIFY(reply == authReply());

    // The browser was sent to the authorisation page with a fresh challenge and state.
    QCOMPARE(browser.opened().size(), 1);
    const QUrl opened = browser.opened().first();
    QCOMPARE(opened.toString(QUrl::RemoveQuery), server_->origin() + QStringLiteral("/o/oauth2/v2/auth"));
    const QString challenge = queryValue(opened, "code_challenge");
    QCOMPARE(queryValue(opened, "redirect_uri"), QStringLiteral("http://127.0.0.1:58932"));

    // It saw the landing page.
    QCOMPARE(browser.visits().size(), 1);
    const FakeBrowser::Visit landing = browser.visits().first();
    QCOMPARE(landing.status, 200);
    QCOMPARE(landing.contentType, QByteArray("text/html"));
    QVERIFY(landing.body.contains("<title>Access Granted</title>"));
    QVERIFY(landing.body.contains("This page should automatically close."));
    QVERIFY(landing.body.contains("You may also close this page manually now."));
    QVERIFY(landing.body.contains("window.close()"));

    // The exchange: the code percent-decoded, the verifier of the challenge, no bearer token.
    QCOMPARE(server_->requests().size(), 1);
    const RecordedRequest exchange = server_->requests().first();
    QCOMPARE(exchange.method, QByteArray("POST"));
    QCOMPARE(exchange.target, QByteArray("/api/auth/google/desktop"));
    QCOMPARE(exchange.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(exchange.header("Accept"), QByteArray("application/json"));
    QVERIFY(!exchange.hasHeader("Authorization"));
    const Json body = exchange.json();
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys << qstr(it.key());
    QCOMPARE(keys, QStringList({"code", "code_verifier", "redirect_uri"}));
    QCOMPARE(body["code"].get<std::string>(), std::string("4/0AbcD-e_f"));
    QCOMPARE(body["redirect_uri"].get<std::string>(), std::string("http://127.0.0.1:58932"));
    const QString verifier = qstr(body["code_verifier"].get<std::string>());
    QVERIFY(kBase64Url43.match(verifier).hasMatch());
    QCOMPARE(DesktopAuthService::generateCodeChallenge(verifier), challenge);

    // The window came to the front, the listener is closed, and no secret reached the log.
    QCOMPARE(window_->bringToFrontCalls, 1);
    QVERIFY(!listening(browser.listenerPort()));
    QVERIFY(!LogCapture::contains(verifier));
    QVERIFY(!LogCapture::contains(QStringLiteral("0AbcD")));
    api_test::run(AuthService::clearSession());
  }

  void twoSignInsUseTwoVerifiers() {
    FakeBrowser browser;
    browser.setScript({Step::get(kGoodRedirect)});
    api_test::run(DesktopAuthService::signIn());
    api_test::run(GoogleAuthService::signIn());
    QVERIFY(GoogleAuthService::isInitialized());
    QCOMPARE(browser.opened().size(), 2);
    QVERIFY(queryValue(browser.opened()[0], "code_challenge") != queryValue(browser.opened()[1], "code_challenge"));
    QVERIFY(queryValue(browser.opened()[0], "state") != queryValue(browser.opened()[1], "state"));
    QCOMPARE(server_->requests().size(), 2);
    QVERIFY(server_->requests()[0].json()["code_verifier"] != server_->requests()[1].json()["code_verifier"]);
  }

  // What the browser sends before the real redirect: each gets 404 and the listener keeps waiting.
  void onlyTheRedirectWithOurStateIsTaken_data() {
    QTest::addColumn<Step>("stray");
    QTest::addColumn<int>("status");
    QTest::newRow("favicon") << Step::get("/favicon.ico") << 404;
    QTest::newRow("wrong state") << Step::get("/?code=4%2Fforged&state=forged") << 404;
    QTest::newRow("no state") << Step::get("/?code=4%2Fforged") << 404;
    QTest::newRow("empty state") << Step::get("/?code=4%2Fforged&state=") << 404;
    QTest::newRow("other path") << Step::get("/callback?code=4%2Fforged&state={state}") << 404;
    QTest::newRow("POST") << Step::request("POST", "/?code=4%2Fforged&state={state}") << 404;
    QTest::newRow("HEAD") << Step::request("HEAD", "/?code=4%2Fforged&state={state}") << 404;
    QTest::newRow("malformed") << Step::raw("NONSENSE\r\n\r\n") << 400;
  }

  void onlyTheRedirectWithOurStateIsTaken() {
    QFETCH(Step, stray);
    QFETCH(int, status);
    FakeBrowser browser;
    browser.setScript({stray, stray, Step::get(kGoodRedirect)});
    const Json reply = api_test::run(DesktopAuthService::signIn());
    QVERIFY(reply == authReply());
    QCOMPARE(browser.visits().size(), 3);
    QCOMPARE(browser.visits()[0].status, status);
    QCOMPARE(browser.visits()[1].status, status);
    QCOMPARE(browser.visits()[2].status, 200);
    QCOMPARE(server_->requests().size(), 1);
    QCOMPARE(server_->requests().first().json()["code"].get<std::string>(), std::string("4/0AbcD-e_f"));
  }

  void flowFailures_data() {
    QTest::addColumn<QList<Step>>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("landing");  // the browser was shown the landing page

    QTest::newRow("consent refused") << QList<Step>{Step::get("/?error=access_denied&state={state}")}
                                     << QStringLiteral("No authorization code received") << true;
    QTest::newRow("empty code") << QList<Step>{Step::get("/?code=&state={state}")}
                                << QStringLiteral("No authorization code received") << true;
    QTest::newRow("tab closed") << QList<Step>{} << QStringLiteral("OAuth cancelled or failed: User canceled login")
                                << false;
    QTest::newRow("only a forged redirect")
        << QList<Step>{Step::get("/?code=4%2Fforged&state=forged")}
        << QStringLiteral("OAuth cancelled or failed: User canceled login") << false;
  }

  void flowFailures() {
    QFETCH(QList<Step>, script);
    QFETCH(QString, message);
    QFETCH(bool, landing);
    FakeBrowser browser(std::chrono::milliseconds(400));
    browser.setScript(script);
    const auto failure = failureOf(DesktopAuthService::signIn());
    QVERIFY(failure);
    QCOMPARE(failure->kind(), AppError::Kind::Exception);
    QCOMPARE(failure->message(), message);
    QCOMPARE(failure->text(), QStringLiteral("Exception: ") + message);
    QVERIFY(browser.waitUntilDone());
    const bool sawLanding = !browser.visits().isEmpty() && browser.visits().last().status == 200;
    QCOMPARE(sawLanding, landing);
    // Nothing was exchanged; what reached the server otherwise is named if anything did.
    QStringList reached;
    for (const RecordedRequest& r : server_->requests()) reached << QString::fromLatin1(r.method + ' ' + r.target);
    QVERIFY2(reached.isEmpty(), qPrintable(reached.join(QStringLiteral(", "))));
    QVERIFY(!listening(browser.listenerPort()));
  }

  void portInUse() {
    QTcpServer occupant;
    QVERIFY(occupant.listen(QHostAddress(QHostAddress::LocalHost)));
    auto launcher = std::make_unique<ManualBrowserLauncher>();
    ManualBrowserLauncher* browser = launcher.get();
    auto previousLauncher = BrowserLauncher::install(std::move(launcher));
    auto previousListener = LoopbackListener::install(
        createLoopbackListener(LoopbackOptions{occupant.serverPort(), std::chrono::seconds(5), {}}));

    const auto failure = failureOf(DesktopAuthService::signIn());
    const auto used = BrowserLauncher::install(std::move(previousLauncher));
    LoopbackListener::install(std::move(previousListener));
    QVERIFY(failure);
    QVERIFY2(failure->message().startsWith(QStringLiteral("OAuth cancelled or failed: Could not listen on 127.0.0.1:")),
             qPrintable(failure->message()));
    QVERIFY(browser->opened.isEmpty());  // the browser is not sent anywhere without a listener
  }

  void browserCannotOpen() {
    class BrokenLauncher final : public BrowserLauncher {
    public:
      void open(const QUrl&) override { throw AppError(QStringLiteral("The web browser could not be opened")); }
    };
    quint16 port = 0;
    auto previousLauncher = BrowserLauncher::install(std::make_unique<BrokenLauncher>());
    auto previousListener = LoopbackListener::install(createLoopbackListener(
        LoopbackOptions{0, std::chrono::seconds(5), [&port](quint16 p) { port = p; }}));
    const auto failure = failureOf(DesktopAuthService::signIn());
    BrowserLauncher::install(std::move(previousLauncher));
    LoopbackListener::install(std::move(previousListener));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("OAuth cancelled or failed: The web browser could not be opened"));
    QVERIFY(port != 0);
    QVERIFY(!listening(port));
  }

  void listenerBindsLoopbackOnly() {
    quint16 port = 0;
    auto listener = createLoopbackListener(LoopbackOptions{0, std::chrono::seconds(5), [&port](quint16 p) { port = p; }});
    auto session = listener->listen(58932, [](const LoopbackRequest&) { return LoopbackVerdict{}; });
    QCOMPARE(session->port(), port);
    // Reachable on 127.0.0.1; not on the machine's other addresses.
    QVERIFY(listening(port));
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
      if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
      QTcpSocket socket;
      socket.connectToHost(address, port);
      QVERIFY2(!socket.waitForConnected(1000), qPrintable(address.toString()));
    }
  }

  // --- The exchange --------------------------------------------------------------------------

  void exchangeFailures_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("401 with a JSON error")
        << Reply::json(401, QByteArray(R"({"message":"Invalid code verifier."})")) << int(AppError::Kind::Exception)
        << QStringLiteral(R"(Server auth failed: 401 {"message":"Invalid code verifier."})");
    QTest::newRow("500 with text") << Reply::raw(500, "text/plain; charset=utf-8", "Server \xC3\xA9rror")
                                   << int(AppError::Kind::Exception)
                                   << QStringLiteral("Server auth failed: 500 Server \u00E9rror");
    QTest::newRow("201 is not 200") << Reply::json(201, authReply()) << int(AppError::Kind::Exception)
                                    << QStringLiteral("Server auth failed: 201 ") +
                                           QString::fromUtf8(Reply::json(201, authReply()).body);
    QTest::newRow("200 null") << Reply::json(200, QByteArray("null")) << int(AppError::Kind::Type)
                              << QStringLiteral("Expected a JSON object in the reply, got null");
    QTest::newRow("200 list") << Reply::json(200, QByteArray(R"([{"token":"t"}])")) << int(AppError::Kind::Type)
                              << QStringLiteral("Expected a JSON object in the reply, got a list");
    QTest::newRow("200 not JSON") << Reply::raw(200, "text/html", "<html>") << int(AppError::Kind::Format)
                                  << QString();
  }

  void exchangeFailures() {
    QFETCH(Reply, reply);
    QFETCH(int, kind);
    QFETCH(QString, message);
    server_->setReply("POST", "/api/auth/google/desktop", reply);
    FakeBrowser browser;
    browser.setScript({Step::get(kGoodRedirect)});
    const auto failure = failureOf(DesktopAuthService::signIn());
    QVERIFY(failure);
    QCOMPARE(int(failure->kind()), kind);
    if (!message.isEmpty()) QCOMPARE(failure->message(), message);
    QCOMPARE(server_->requests().size(), 1);
  }

  void exchangeUnreachableKeepsTheClientsText() {
    int badges = 0;
    ApiService::setNoInternetHandler([&badges] { ++badges; });
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    FakeBrowser browser;
    browser.setScript({Step::get(kGoodRedirect)});
    const auto failure = failureOf(DesktopAuthService::signIn());
    ApiService::setNoInternetHandler({});
    QVERIFY(failure);
    QCOMPARE(failure->kind(), AppError::Kind::Network);
    QVERIFY(failure->message() != QStringLiteral("No Internet Connection"));
    QVERIFY2(failure->message().contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(failure->message()));
    QCOMPARE(badges, 0);
  }

  // --- End to end against the fake shop: its stand-in Google page and its PKCE check ---------

  void signInThroughTheFakeShop() {
    FakeShop shop;
    shop.install(*server_);
    shop.seedDemo();  // the shop's own exchange answers before the scripted reply
    FakeBrowser browser;
    browser.setScript({Step::follow()});
    const Json reply = api_test::run(GoogleAuthService::signIn());
    QVERIFY(reply["token"].is_string());
    QCOMPARE(reply["user"]["email"].get<std::string>(), std::string(FakeShop::kDemoEmail));
    QVERIFY(shop.isTokenValid(qstr(reply["token"].get<std::string>())));
    QCOMPARE(browser.visits().size(), 1);
    QCOMPARE(browser.visits().first().status, 200);
  }
};

SHOP_TEST_MAIN(GoogleSignInTest)

#include "tst_google_sign_in.moc"
