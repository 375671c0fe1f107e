// The REST client's shared machinery: header sets, the four request wrappers, reply decoding and
// the reading of refusals. The operations themselves live in api_service_*.cpp.
#include "services/api_service.h"

#include <QDebug>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>
#include <simdjson.h>

#include "core/app_config.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/worker_result.h"
#include "services/auth_service.h"
#include "services/network_exchange.h"
#include "services/reply_body.h"
#include "services/reply_error.h"
#include "services/reply_silence.h"
#include "services/server_changes.h"

namespace {

std::function<void()>& noInternetHandler() {
  static std::function<void()> handler;
  return handler;
}

const QString kNoInternet = QStringLiteral("No Internet Connection");

// Failures of the operating system's socket layer: the server cannot be reached or the
// connection was lost. Qt reports a connection reset and a connection closed by the server alike
// (RemoteHostClosedError). A connection that ended after the request went out, before a reply
// head Qt could read, is not one of them: it is the re-send that every request refuses
// (ContentReSendError, reply_body::endedBeforeReadableHead), and the server was reached.
bool isSocketLevel(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return true;
    default:
      return false;
  }
}

// Whether an HTTP status read from a reply's head is a redirect (3xx).
bool isRedirect(const QVariant& status) {
  bool ok = false;
  const int code = status.toInt(&ok);
  return status.isValid() && ok && code >= 300 && code <= 399;
}

// Whether a request needs a session that is not held: its headers carry the bearer token (every
// request but the sign-up's) while no session is held, or with no token after "Bearer".
bool lacksItsSession(const QList<QPair<QByteArray, QByteArray>>& headers) {
  for (const auto& [name, value] : headers) {
    if (name.compare(QByteArrayLiteral("Authorization"), Qt::CaseInsensitive) != 0) continue;
    const QByteArray token = value.startsWith("Bearer ") ? value.mid(7).trimmed() : value.trimmed();
    return token.isEmpty() || !AuthService::hasToken();
  }
  return false;
}

enum class Charset { Utf8, Latin1, Ascii };

// The charset a reply's text is read in, from its Content-Type value: the one its charset
// parameter names (quoted or not, any case) when that is UTF-8 or US-ASCII; UTF-8 for
// application/json that names none; ISO-8859-1 for everything else.
Charset charsetFor(const QByteArray& contentType) {
  const QList<QByteArray> parts = contentType.split(';');
  const QByteArray mediaType = parts.value(0).trimmed().toLower();
  QByteArray charset;
  bool named = false;
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray param = parts.at(i).trimmed();
    const qsizetype eq = param.indexOf('=');
    if (eq <= 0) continue;
    if (param.left(eq).trimmed().toLower() != "charset") continue;
    charset = param.mid(eq + 1).trimmed();
    if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) {
      charset = charset.mid(1, charset.size() - 2);
    }
    charset = charset.toLower();
    named = true;
    break;
  }
  if (!named) return mediaType == "application/json" ? Charset::Utf8 : Charset::Latin1;
  if (charset == "utf-8" || charset == "utf8") return Charset::Utf8;
  if (charset == "us-ascii" || charset == "ascii" || charset == "iso646-us" ||
      charset == "ansi_x3.4-1968" || charset == "us" || charset == "csascii") {
    return Charset::Ascii;
  }
  return Charset::Latin1;  // ISO-8859-1 by name, and any charset of another kind
}

// Length of a valid UTF-8 sequence at s[i] (shortest form, no surrogates, at most U+10FFFF), or 0.
int utf8SequenceAt(const unsigned char* s, qsizetype i, qsizetype size) {
  const unsigned char c = s[i];
  if (c < 0x80) return 1;
  auto cont = [&](qsizetype k) { return i + k < size && (s[i + k] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    const unsigned char c1 = s[i + 1];
    if (c == 0xE0 && c1 < 0xA0) return 0;  // overlong
    if (c == 0xED && c1 > 0x9F) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    const unsigned char c1 = s[i + 1];
    if (c == 0xF0 && c1 < 0x90) return 0;  // overlong
    if (c == 0xF4 && c1 > 0x8F) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

void checkText(const QByteArray& bytes, Charset charset) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
  const qsizetype size = bytes.size();
  if (charset == Charset::Ascii) {
    for (qsizetype i = 0; i < size; ++i) {
      if (s[i] >= 0x80) {
        throw AppError::format(
            QStringLiteral("FormatException: Invalid value in input: %1 (at offset %2)").arg(s[i]).arg(i));
      }
    }
    return;
  }
  // Nearly every reply is valid, and simdjson's validator (the same rules: no overlong forms,
  // surrogates or code points past U+10FFFF) says so at memory speed. Only a reply it refuses is
  // walked again, to say where it goes wrong.
  if (simdjson::validate_utf8(bytes.constData(), size_t(size))) return;
  for (qsizetype i = 0; i < size;) {
    // Eight bytes of plain ASCII at a time: the most of any reply.
    if (i + 8 <= size) {
      std::uint64_t word = 0;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const int n = utf8SequenceAt(s, i, size);
    if (n == 0) {
      throw AppError::format(QStringLiteral("FormatException: Invalid UTF-8 byte (at offset %1)").arg(i));
    }
    i += n;
  }
}

QString describe(const Json& v) {
  if (v.is_object()) return QStringLiteral("an object");
  if (v.is_array()) return QStringLiteral("a list");
  if (v.is_string()) return QStringLiteral("a string");
  if (v.is_boolean()) return QStringLiteral("a bool");
  if (v.is_null()) return QStringLiteral("null");
  return QStringLiteral("a number");
}

}  // namespace

// --- Reply -------------------------------------------------------------------------------

QString ApiService::Reply::text() const {
  switch (charsetFor(contentType)) {
    case Charset::Utf8:
      checkText(body, Charset::Utf8);
      return QString::fromUtf8(body);
    case Charset::Ascii:
      checkText(body, Charset::Ascii);
      return QString::fromLatin1(body);
    case Charset::Latin1:
      break;
  }
  return QString::fromLatin1(body);
}

QByteArray ApiService::Reply::textUtf8() const {
  const Charset charset = charsetFor(contentType);
  if (charset == Charset::Latin1) return QString::fromLatin1(body).toUtf8();
  checkText(body, charset);
  return body;
}

// --- Header sets -------------------------------------------------------------------------

ApiService::Headers ApiService::authHeaders() {
  const std::optional<QString>& token = AuthService::token();
  return {
      {QByteArrayLiteral("Authorization"),
       QByteArrayLiteral("Bearer ") + (token ? token->toUtf8() : QByteArray())},
      {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
  };
}

ApiService::Headers ApiService::writeHeaders() {
  Headers h = authHeaders();
  h.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
  return h;
}

ApiService::Headers ApiService::anonymousHeaders() {
  return {
      {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
      {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
  };
}

// --- Wrappers ----------------------------------------------------------------------------

void ApiService::setNoInternetHandler(std::function<void()> handler) {
  noInternetHandler() = std::move(handler);
}

void ApiService::showNoInternet() {
  const auto& handler = noInternetHandler();
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& e) {
    qWarning().noquote() << "No Internet badge failed:" << e.what();
  } catch (...) {
    qWarning() << "No Internet badge failed";
  }
}

QCoro::Task<ApiService::Reply> ApiService::httpGet(QString url, Headers headers, reply_limit::Size size,
                                                   std::shared_ptr<reply_watcher::Watcher> watcher) {
  auto sending = send(QByteArrayLiteral("GET"), std::move(url), std::move(headers), std::nullopt, {}, size,
                      std::move(watcher));
  co_return co_await sending;
}

QCoro::Task<ApiService::Reply> ApiService::httpPost(QString url, Headers headers,
                                                    std::optional<QByteArray> body) {
  // A POST without a body still goes out with an empty body that cannot be re-sent.
  // (Kept out of the co_await expression: g++ 12 mishandles temporaries of a conditional there.)
  if (!body) body.emplace();
  auto sending = send(QByteArrayLiteral("POST"), std::move(url), std::move(headers), std::move(body));
  co_return co_await sending;
}

QCoro::Task<ApiService::Reply> ApiService::httpPut(QString url, QByteArray body, Headers headers) {
  auto sending = send(QByteArrayLiteral("PUT"), std::move(url), std::move(headers), std::move(body));
  co_return co_await sending;
}

QCoro::Task<ApiService::Reply> ApiService::httpDelete(QString url, Headers headers) {
  auto sending = send(QByteArrayLiteral("DELETE"), std::move(url), std::move(headers), std::nullopt);
  co_return co_await sending;
}

QCoro::Task<ApiService::Reply> ApiService::send(QByteArray verb, QString url, Headers headers,
                                                std::optional<QByteArray> body, QPointer<QObject> scope,
                                                reply_limit::Size size,
                                                std::shared_ptr<reply_watcher::Watcher> watcher) {
  // A request that carries the bearer token needs a session: while none is held (signed out, or
  // a token that is empty) it is not sent at all, rather than sent with "Bearer " and nothing. It
  // fails on the event loop's next turn, never inside the call, as every request does.
  if (lacksItsSession(headers)) {
    auto nextTurn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await nextTurn;
    throw AppError(failure_text::requestStopped());
  }
  // A write leaves the lists read before its end possibly out of date.
  const server_changes::Write counted(verb);
  // The request ends with the scope that it belongs to (a sync pass stopped at sign-out), and
  // with the session: a sign-out leaves no request of it running.
  const QPointer<QObject> session(AuthService::requestOwner());
  const bool scoped = !scope.isNull();
  network_exchange::Request request{.verb = std::move(verb),
                                    .url = QUrl(url),
                                    .headers = std::move(headers),
                                    .body = std::move(body),
                                    .size = size,
                                    // Room after a large text for the list decoder's padding, so
                                    // that it keeps these bytes.
                                    .room = record_set::paddedForDecode(),
                                    .watcher = std::move(watcher)};
  auto exchanging = network_exchange::send(std::move(request), scope, session);
  network_exchange::Outcome outcome = co_await exchanging;
  if (outcome.stopped || (scoped && scope.isNull()) || session.isNull()) {
    throw AppError(failure_text::requestStopped());
  }
  if (outcome.tooLarge) throw AppError(reply_limit::text());
  if (outcome.ending != reply_silence::Ending::Finished) throw AppError(reply_silence::textFor(outcome.ending));

  const QNetworkReply::NetworkError error = outcome.error;
  const QVariant& status = outcome.status;
  if (outcome.endedBeforeReadableHead) {
    // The server was reached and what came back was no reply the HTTP client could read (a
    // garbled status line, a head cut short), or nothing before the connection ended: the
    // server's unreadable reply, without the badge. A write may have been stored.
    throw AppError::withUserText(
        QStringLiteral("The connection ended before a reply the HTTP client could read"),
        failure_text::unreadableReply());
  }
  Reply out;
  if (error == QNetworkReply::ContentReSendError && isRedirect(status)) {
    // A 307 or 308 asks for the request to be sent again elsewhere, body and all: the HTTP stack
    // tries to rewind the body for that, cannot (every request is sent once) and fails the reply
    // once its head is read, before its body. It is the server's answer all the same, a redirect
    // like any other: the operation's refusal, naming its status, without a body.
    out.status = status.toInt();
    out.contentType = std::move(outcome.contentType);
    co_return out;
  }
  if (isSocketLevel(error) || error == QNetworkReply::ContentReSendError) {
    // The reply had begun: the server was reached and the connection broke off during its
    // reply. Not a missing connection (no badge); a write may have been stored.
    if (status.isValid()) throw AppError(failure_text::connectionLost());
    showNoInternet();
    throw AppError(kNoInternet);
  }
  if (!status.isValid()) {
    // TLS, protocol and address failures: the HTTP client's own text in the log, no badge.
    const bool tls = error == QNetworkReply::SslHandshakeFailedError ||
                     error == QNetworkReply::InsecureRedirectError;
    throw AppError::network(outcome.errorString,
                            tls ? failure_text::secureConnectionFailed() : QString());
  }
  out.status = status.toInt();
  out.contentType = std::move(outcome.contentType);
  out.body = std::move(outcome.body);
  co_return out;
}

// --- Reading replies ---------------------------------------------------------------------

QString ApiService::Reply::textForMessage() const {
  QString out = text();
  if (out.size() > kMaxMessageBody) out.truncate(kMaxMessageBody);
  return out;
}

QString ApiService::extractError(const QString& body, const QString& fallback) {
  return reply_error::extract(body, fallback);
}

AppError ApiService::refusal(const QString& failure, const Reply& reply) {
  QString reason;
  try {
    reason = reply_error::reason(reply.text(), kMaxMessageBody);
  } catch (...) {
    // A body that is not valid in its charset says nothing the user can read.
  }
  return AppError::refused(failure, reason);
}

AppError ApiService::refusalWithBody(const QString& prefix, const Reply& reply) {
  QString body = reply.textForMessage();
  // A refusal without a body (a redirect, a bare 500) still says what the server answered.
  if (body.trimmed().isEmpty()) body = QStringLiteral("HTTP %1").arg(reply.status);
  return AppError::refusedWithBody(prefix, body, reply_error::reason(body, kMaxMessageBody));
}

QString ApiService::baseUrl() { return app_config::apiBaseUrl(); }

QString ApiService::url(const QString& path) { return baseUrl() + path; }

Json ApiService::decodeText(const QByteArray& utf8, Shape shape) {
  Json value = decodeJson(utf8);
  if (shape == Shape::Object && !value.is_object()) {
    throw AppError::type(QStringLiteral("Expected a JSON object in the reply, got ") + describe(value));
  }
  if (shape == Shape::Array && !value.is_array()) {
    throw AppError::type(QStringLiteral("Expected a JSON list in the reply, got ") + describe(value));
  }
  return value;
}

Json ApiService::decodeReply(const Reply& reply, Shape shape) {
  return decodeText(reply.textUtf8(), shape);
}

QCoro::Task<Json> ApiService::decodeAway(Reply reply, Shape shape) {
  // The decoded tree comes back behind a pointer: handing it over copies nothing on this thread.
  auto decoding = runOnWorker<std::shared_ptr<Json>>(
      [reply = std::move(reply), shape] { return std::make_shared<Json>(decodeReply(reply, shape)); });
  WorkerResult<std::shared_ptr<Json>> decoded = co_await decoding;
  co_return std::move(*decoded.take());
}

// --- Patterns ----------------------------------------------------------------------------

QCoro::Task<Json> ApiService::getJson(QString path, QString failure, Shape shape, reply_limit::Size size) {
  // A whole list may be as large as the shop's history (services/reply_limit.h).
  if (shape == Shape::Array) size = reply_limit::Size::Large;
  auto fetching = httpGet(url(path), authHeaders(), size);
  Reply reply = co_await fetching;
  if (reply.status != 200) throw refusal(failure, reply);
  auto decoding = decodeAway(std::move(reply), shape);
  co_return co_await decoding;
}

QCoro::Task<Records> ApiService::getRecords(QString path, QString failure, RecordFields fields,
                                            std::function<void(const RecordSet&)> alsoOnWorker) {
  // A long list's first windows are read while its last bytes still come.
  auto reading = std::make_shared<record_set::ListReading>(std::move(fields));
  auto fetching = httpGet(url(path), authHeaders(), reply_limit::Size::Large, reading);
  Reply reply = co_await fetching;
  if (reply.status != 200) throw refusal(failure, reply);
  auto decoding = runOnWorker<Records>([reply = std::move(reply), reading = std::move(reading),
                                        alsoOnWorker = std::move(alsoOnWorker)]() mutable {
    QByteArray text = reply.textUtf8();
    Records records = reading->finish(std::move(text), std::move(reply.body));
    if (alsoOnWorker) alsoOnWorker(*records);
    return records;
  });
  WorkerResult<Records> decoded = co_await decoding;
  co_return decoded.take();
}

QCoro::Task<record_set::ObjectReply> ApiService::getObjectRecords(QString path, QString failure,
                                                                  std::vector<record_set::ListMember> lists) {
  auto fetching = httpGet(url(path), authHeaders(), reply_limit::Size::Large);
  Reply reply = co_await fetching;
  if (reply.status != 200) throw refusal(failure, reply);
  auto decoding = runOnWorker<std::shared_ptr<record_set::ObjectReply>>(
      [reply = std::move(reply), lists = std::move(lists)]() mutable {
        QByteArray text = reply.textUtf8();
        reply.body = QByteArray();  // the records keep the text; nothing else holds it
        return std::make_shared<record_set::ObjectReply>(record_set::decodeObject(std::move(text), lists));
      });
  WorkerResult<std::shared_ptr<record_set::ObjectReply>> decoded = co_await decoding;
  co_return std::move(*decoded.take());
}

QCoro::Task<Json> ApiService::postJson(QString path, Json body, int accept, QString failure,
                                       Shape shape) {
  QByteArray bytes = json_write::writeBytes(body);
  auto sending = httpPost(url(path), writeHeaders(), std::move(bytes));
  const Reply reply = co_await sending;
  if (accept != 201) {
    if (reply.status != accept) throw refusal(failure, reply);
    co_return decodeReply(reply, shape);
  }
  // A creation: 200 or 201 means the record is stored, whatever the body says. A body that
  // cannot be read answers null (the callers that want the record read their list again);
  // failing here would have the user store it a second time.
  if (reply.status != 200 && reply.status != 201) throw refusal(failure, reply);
  try {
    Json created = decodeReply(reply, shape);
    co_return created;
  } catch (const std::exception& e) {
    qWarning().noquote() << "A creation was stored, but its reply cannot be read:" << errorText(e);
  }
  co_return Json();
}

QCoro::Task<Json> ApiService::putJson(QString path, Json body, QString failure) {
  QByteArray bytes = json_write::writeBytes(body);
  auto sending = httpPut(url(path), std::move(bytes), writeHeaders());
  const Reply reply = co_await sending;
  if (reply.status != 200) throw refusal(failure, reply);
  co_return decodeReply(reply, Shape::Object);
}

QCoro::Task<> ApiService::postNothing(QString path, Json body, QString failure) {
  QByteArray bytes = json_write::writeBytes(body);
  auto sending = httpPost(url(path), writeHeaders(), std::move(bytes));
  const Reply reply = co_await sending;
  if (reply.status != 200) throw refusal(failure, reply);
}

QCoro::Task<> ApiService::deleteRecord(QString path, QString failure) {
  auto sending = httpDelete(url(path), authHeaders());
  const Reply reply = co_await sending;
  if (reply.status != 200) throw refusal(failure, reply);
}
