#include "screens/account/session_requests.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>
#include <memory>

#include <qcoro/qcoronetworkreply.h>

#include "core/app_error.h"
#include "core/json_write.h"
#include "services/api_service.h"
#include "services/network_managers.h"
#include "services/reply_body.h"
#include "services/reply_silence.h"

namespace session_requests {

namespace {

QNetworkRequest requestFor(const QString& path) {
  QNetworkRequest request{QUrl(ApiService::baseUrl() + path)};
  // One plain HTTP/1.1 exchange, as the REST client sends them: no redirect followed, no cache.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(0);
  return request;
}

// Whether the Content-Type names UTF-8, or is application/json and names no charset.
bool isUtf8(const QByteArray& contentType) {
  const QList<QByteArray> parts = contentType.split(';');
  const QByteArray mediaType = parts.value(0).trimmed().toLower();
  for (qsizetype i = 1; i < parts.size(); ++i) {
    const QByteArray param = parts.at(i).trimmed();
    const qsizetype eq = param.indexOf('=');
    if (eq <= 0 || param.left(eq).trimmed().toLower() != "charset") continue;
    QByteArray charset = param.mid(eq + 1).trimmed();
    if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) {
      charset = charset.mid(1, charset.size() - 2);
    }
    charset = charset.toLower();
    return charset == "utf-8" || charset == "utf8";
  }
  return mediaType == "application/json";
}

}  // namespace

QString Reply::text() const {
  if (!isUtf8(contentType)) return QString::fromLatin1(body);
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString out = decoder(body);
  if (decoder.hasError()) throw AppError::format(QStringLiteral("FormatException: Invalid UTF-8 byte"));
  return out;
}

Json Reply::json() const { return decodeJson(text()); }

QCoro::Task<Reply> postLogin(QString email, QString password, QPointer<QObject> scope) {
  const bool scoped = !scope.isNull();
  Json body = Json::object();
  body["email"] = jsonString(email);
  body["password"] = jsonString(password);
  const QByteArray bytes = json_write::writeBytes(body);

  network_managers::Owned manager = network_managers::make();
  QNetworkRequest request = requestFor(QStringLiteral("/login"));
  request.setRawHeader("Content-Type", "application/json");
  request.setRawHeader("Accept", "application/json");
  QNetworkReply* reply = reply_body::sendOnce(*manager, request, QByteArrayLiteral("POST"), bytes);
  if (scoped) QObject::connect(scope, &QObject::destroyed, reply, &QNetworkReply::abort);
  auto finishing = reply_silence::waitForReply(reply);
  const reply_silence::Ending ending = co_await finishing;
  if (scoped && scope.isNull()) throw AppError(stoppedText());
  if (ending != reply_silence::Ending::Finished) throw AppError(reply_silence::textFor(ending));

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    throw AppError::network(reply->errorString(), reply_body::endedBeforeReadableHead(reply)
                                                      ? failure_text::unreadableReply()
                                                      : QString());
  }
  Reply out;
  out.status = status.toInt();
  out.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
  out.body = reply->readAll();
  co_return out;
}

QCoro::Task<bool> postLogout(QString token, std::chrono::milliseconds limit) {
  // Without a token there is nothing to give back: nothing goes out with "Bearer " alone.
  if (token.trimmed().isEmpty()) co_return false;
  network_managers::Owned manager = network_managers::make();
  QNetworkRequest request = requestFor(QStringLiteral("/logout"));
  request.setRawHeader("Authorization", QByteArrayLiteral("Bearer ") + token.toUtf8());
  request.setRawHeader("Accept", "application/json");
  QNetworkReply* reply = reply_body::sendOnce(*manager, request, QByteArrayLiteral("POST"));
  auto watched = qCoro(reply);
  auto finishing = watched.waitForFinished(limit);
  const bool finished = co_await finishing;
  if (!finished) {
    reply->abort();
    co_return false;
  }
  co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

}  // namespace session_requests
