#include "services/desktop_auth_service.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <array>
#include <cstring>
#include <memory>

#include "core/app_error.h"
#include "core/build_config.h"
#include "core/json_write.h"
#include "platform/browser_launcher.h"
#include "platform/loopback_listener.h"
#include "platform/window_controller.h"
#include "services/api_service.h"
#include "services/network_managers.h"
#include "services/reply_body.h"
#include "services/reply_silence.h"

// What the code exchange answered. (Named, not in the anonymous namespace: the frame of signIn,
// which has external linkage, holds one.)
struct ExchangeReply {
  int status = 0;
  QByteArray body;
  QByteArray contentType;
};

namespace {

const char* const kRedirectUri = "http://127.0.0.1:58932";
const char* const kAuthorizationPath = "/o/oauth2/v2/auth";

QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomBase64Url() {
  std::array<quint32, 8> words{};
  QRandomGenerator::system()->fillRange(words.data(), words.size());
  QByteArray bytes(32, Qt::Uninitialized);
  std::memcpy(bytes.data(), words.data(), 32);
  return base64Url(bytes);
}

// A query key or value: letters, digits and "-._~" as they are, a blank as "+", every other
// UTF-8 byte as %XX.
QByteArray formComponent(const QString& text) {
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray out;
  for (const char ch : text.toUtf8()) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// The path a request target names, and its query.
QByteArray pathOf(const QByteArray& target) {
  const qsizetype q = target.indexOf('?');
  return q < 0 ? target : target.left(q);
}
QByteArray queryOf(const QByteArray& target) {
  const qsizetype q = target.indexOf('?');
  return q < 0 ? QByteArray() : target.mid(q + 1);
}

QByteArray landingPage() {
  return QByteArrayLiteral(
      "<!DOCTYPE html>\n"
      "<html><head><meta charset=\"utf-8\"><title>Access Granted</title></head>\n"
      "<body style=\"font-family: sans-serif; text-align: center; margin-top: 15%;\">\n"
      "<p>This page should automatically close.<br>You may also close this page manually now.</p>\n"
      "<script>setTimeout(function () { window.close(); }, 1);</script>\n"
      "</body></html>\n");
}

// The listener's judge: only a GET on the redirect path whose `state` is ours ends the wait and
// gets the landing page; everything else (the browser's favicon, another program, a forged
// redirect) gets 404 and the wait goes on.
LoopbackListener::Judge redirectJudge(const QByteArray& redirectPath, const QString& state) {
  return [redirectPath, state](const LoopbackRequest& request) {
    const QUrlQuery query(QString::fromLatin1(queryOf(request.target)));
    const bool ours = request.method == "GET" && pathOf(request.target) == redirectPath &&
                      query.hasQueryItem(QStringLiteral("state")) &&
                      query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == state;
    if (!ours) return LoopbackVerdict{LoopbackReply{404, "text/plain", "Not found"}, false};
    return LoopbackVerdict{LoopbackReply{200, "text/html", landingPage()}, true};
  };
}

// Listens on the redirect port, opens the browser, waits for the redirect, closes the listener
// and raises the window. Answers the redirect's full address, query included. The wait ends early
// when `owner` goes (the page's Cancel).
QCoro::Task<QUrl> runBrowserFlow(QString authUrl, QString state, QPointer<QObject> owner) {
  const QUrl redirect(QString::fromLatin1(kRedirectUri));
  QByteArray redirectPath = redirect.path(QUrl::FullyEncoded).toLatin1();
  if (redirectPath.isEmpty()) redirectPath = "/";

  std::unique_ptr<LoopbackSession> session = LoopbackListener::instance().listen(
      quint16(redirect.port()), redirectJudge(redirectPath, state));
  // Declared after the session, so it goes first: the connection never outlives the session.
  QObject stopper;
  if (owner) {
    QObject::connect(owner, &QObject::destroyed, &stopper, [s = session.get()] { s->stop(); });
  }
  BrowserLauncher::instance().open(QUrl::fromEncoded(authUrl.toLatin1(), QUrl::StrictMode));
  QCoro::Task<LoopbackRequest> waiting = session->accepted();
  const LoopbackRequest request = co_await waiting;
  session.reset();
  if (WindowController::isInstalled()) WindowController::instance().bringToFront();

  const QByteArray origin = redirect.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  const QUrl received = QUrl::fromEncoded(origin + request.target);
  co_return received;
}

// Whether a reply's text is UTF-8 by its Content-Type: when its charset parameter says so, or
// for application/json that names none; anything else is read as ISO-8859-1.
bool isUtf8(const QByteArray& contentType) {
  const QList<QByteArray> parts = contentType.split(';');
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray param = parts.at(i).trimmed();
    const qsizetype eq = param.indexOf('=');
    if (eq <= 0 || param.left(eq).trimmed().toLower() != "charset") continue;
    QByteArray charset = param.mid(eq + 1).trimmed().toLower();
    if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) {
      charset = charset.mid(1, charset.size() - 2);
    }
    return charset == "utf-8" || charset == "utf8" || charset == "us-ascii";
  }
  return parts.value(0).trimmed().toLower() == "application/json";
}

// POSTs the exchange body, once. No bearer token, no redirect followed; a failure to reach the
// server is the HTTP client's own failure. Ends with "The server did not answer" after the silence
// limit, and with the stopped text when `owner` goes.
QCoro::Task<ExchangeReply> postExchange(QString url, QByteArray body, QPointer<QObject> owner) {
  const bool owned = !owner.isNull();
  network_managers::Owned manager = network_managers::make();
  QNetworkRequest request{QUrl(url)};
  request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
  request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(0);

  QNetworkReply* reply = reply_body::sendOnce(*manager, request, QByteArrayLiteral("POST"), std::move(body));
  reply_silence::endWith(reply, owner);
  auto waiting = reply_silence::waitForReply(reply);
  const reply_silence::Ending ending = co_await waiting;
  if (owned && owner.isNull()) throw AppError(DesktopAuthService::stoppedText());
  if (ending != reply_silence::Ending::Finished) throw AppError(reply_silence::textFor(ending));
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    throw AppError::network(reply->errorString(), reply_body::endedBeforeReadableHead(reply)
                                                      ? failure_text::unreadableReply()
                                                      : QString());
  }
  ExchangeReply out;
  out.status = status.toInt();
  out.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
  out.body = reply->readAll();
  co_return out;
}

QString describe(const Json& v) {
  if (v.is_array()) return QStringLiteral("a list");
  if (v.is_string()) return QStringLiteral("a string");
  if (v.is_boolean()) return QStringLiteral("a bool");
  if (v.is_null()) return QStringLiteral("null");
  return QStringLiteral("a number");
}

}  // namespace

QString DesktopAuthService::generateCodeVerifier() { return randomBase64Url(); }

QString DesktopAuthService::generateState() { return randomBase64Url(); }

QString DesktopAuthService::generateCodeChallenge(const QString& verifier) {
  return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QString DesktopAuthService::redirectUri() { return QString::fromLatin1(kRedirectUri); }

QString DesktopAuthService::authorizationOrigin() {
  QString origin = qEnvironmentVariable("SHOP_GOOGLE_AUTH_ORIGIN");
  if (origin.isEmpty()) return QStringLiteral("https://") + QString::fromLatin1(build_config::kGoogleAuthHost);
  while (origin.endsWith(u'/')) origin.chop(1);
  return origin;
}

QString DesktopAuthService::authorizationUrl(const QString& codeChallenge, const QString& state) {
  const std::pair<const char*, QString> params[] = {
      {"client_id", QString::fromLatin1(build_config::kGoogleClientId)},
      {"redirect_uri", redirectUri()},
      {"response_type", QStringLiteral("code")},
      {"scope", QStringLiteral("email profile openid")},
      {"code_challenge", codeChallenge},
      {"code_challenge_method", QStringLiteral("S256")},
      {"access_type", QStringLiteral("offline")},
      {"prompt", QStringLiteral("select_account")},
      {"state", state},
  };
  QByteArray query;
  for (const auto& [key, value] : params) {
    if (!query.isEmpty()) query += '&';
    query += formComponent(QString::fromLatin1(key)) + '=' + formComponent(value);
  }
  return authorizationOrigin() + QLatin1String(kAuthorizationPath) + u'?' + QString::fromLatin1(query);
}

QCoro::Task<Json> DesktopAuthService::signIn(QPointer<QObject> owner) {
  const bool owned = !owner.isNull();
  const QString verifier = generateCodeVerifier();
  const QString challenge = generateCodeChallenge(verifier);
  const QString state = generateState();

  QUrl redirected;
  QString flowFailure;
  bool failed = false;
  try {
    QCoro::Task<QUrl> flow = runBrowserFlow(authorizationUrl(challenge, state), state, owner);
    redirected = co_await flow;
  } catch (const std::exception& e) {
    failed = true;
    flowFailure = userText(e);
  }
  if (owned && owner.isNull()) throw AppError(stoppedText());
  if (failed) throw AppError(QStringLiteral("OAuth cancelled or failed: ") + flowFailure);

  const QString code = QUrlQuery(redirected).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
  if (code.isEmpty()) throw AppError(QStringLiteral("No authorization code received"));

  Json body = Json::object();
  body["code"] = jsonString(code);
  body["code_verifier"] = jsonString(verifier);
  body["redirect_uri"] = jsonString(redirectUri());
  QByteArray bytes = json_write::writeBytes(body);
  QCoro::Task<ExchangeReply> exchange =
      postExchange(ApiService::baseUrl() + QStringLiteral("/auth/google/desktop"), std::move(bytes), owner);
  const ExchangeReply reply = co_await exchange;

  if (reply.status != 200) {
    throw AppError(QStringLiteral("Server auth failed: ") + QString::number(reply.status) + u' ' +
                   (isUtf8(reply.contentType) ? QString::fromUtf8(reply.body) : QString::fromLatin1(reply.body)));
  }
  // Invalid UTF-8 fails in the decoder (kind Format) rather than being replaced.
  Json value = isUtf8(reply.contentType) ? decodeJson(reply.body) : decodeJson(QString::fromLatin1(reply.body));
  if (!value.is_object()) {
    throw AppError::type(QStringLiteral("Expected a JSON object in the reply, got ") + describe(value));
  }
  co_return value;
}
