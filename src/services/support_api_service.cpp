#include "services/support_api_service.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <cstring>
#include <exception>
#include <memory>
#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/json.h"
#include "core/json_write.h"
#include "core/worker_result.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/network_managers.h"
#include "services/reply_body.h"
#include "services/reply_silence.h"
#include "services/support_messages.h"

// What the support endpoints answered. (Named, not in the anonymous namespace: the frames of the
// operations below, which have external linkage, hold one.)
struct SupportReply {
  int status = 0;
  QByteArray body;
};

namespace {

QCoro::Task<SupportReply> supportSend(QByteArray verb, QString path, std::optional<QByteArray> body) {
  // Every support request belongs to the session: without one (it has ended, and the ending of a
  // request started another) nothing is sent.
  if (!AuthService::hasToken()) throw AppError(failure_text::requestStopped());
  network_managers::Owned manager = network_managers::make();
  QNetworkRequest request{QUrl(ApiService::baseUrl() + path)};
  const std::optional<QString>& token = AuthService::token();
  request.setRawHeader(QByteArrayLiteral("Authorization"),
                       QByteArrayLiteral("Bearer ") + (token ? token->toUtf8() : QByteArray()));
  request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(0);

  if (body) request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
  // Sent once, with or without a body (reply_body::sendOnce).
  QNetworkReply* reply = reply_body::sendOnce(*manager, request, verb, std::move(body).value_or(QByteArray()));
  // Ended by silence and by a sign-out, like every request of the REST client.
  const QPointer<QObject> session(AuthService::requestOwner());
  reply_silence::endWith(reply, session);
  // And, like theirs, refused when it is larger than any page can use.
  const auto refused = reply_body::refuseAbove(reply, reply_limit::Size::Ordinary);
  auto waiting = reply_silence::waitForReply(reply);
  const reply_silence::Ending ending = co_await waiting;
  if (session.isNull()) throw AppError(failure_text::requestStopped());
  if (reply_body::tooLarge(refused, reply, reply_limit::Size::Ordinary)) throw AppError(reply_limit::text());
  if (ending != reply_silence::Ending::Finished) throw AppError(reply_silence::textFor(ending));

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) {
    // What came back was no reply it could read (or nothing before the connection ended): the
    // server's unreadable reply, as the REST client says.
    throw AppError::network(reply->errorString(), reply_body::endedBeforeReadableHead(reply)
                                                      ? failure_text::unreadableReply()
                                                      : QString());
  }
  // A long conversation is megabytes: taken out in pieces, the window running between them.
  auto reading = reply_body::read(reply);
  QByteArray replyBody = co_await reading;
  if (session.isNull()) throw AppError(failure_text::requestStopped());
  co_return SupportReply{status.toInt(), std::move(replyBody)};
}

}  // namespace

QCoro::Task<qint64> SupportApiService::fetchUnreadCount() {
  try {
    auto sending = supportSend(QByteArrayLiteral("GET"),
                               QStringLiteral("/settings/support/unread-count"), std::nullopt);
    const SupportReply reply = co_await sending;
    if (reply.status != 200) co_return 0;
    const Json v = support_messages::replyObject(reply.body);
    const Json* unread = support_messages::presentMember(v, "unread");
    if (unread && unread->is_number_integer()) co_return unread->get<qint64>();
    co_return 0;
  } catch (const std::exception&) {
    co_return 0;
  }
}

QCoro::Task<std::optional<SupportConversation>> SupportApiService::fetchConversation() {
  auto sending = supportSend(QByteArrayLiteral("GET"),
                             QStringLiteral("/settings/support/conversation"), std::nullopt);
  const SupportReply reply = co_await sending;
  if (reply.status != 200) throw AppError(QStringLiteral("Failed to load conversation"));
  const Json v = support_messages::replyObject(reply.body);
  const Json* c = support_messages::presentMember(v, "conversation");
  if (!c) co_return std::nullopt;
  co_return SupportConversation::fromJson(*c);
}

QCoro::Task<QList<SupportMessage>> SupportApiService::fetchMessages(std::optional<qint64> sinceId) {
  QString path = QStringLiteral("/settings/support/messages");
  if (sinceId) path += QStringLiteral("?since_id=") + QString::number(*sinceId);
  auto sending = supportSend(QByteArrayLiteral("GET"), path, std::nullopt);
  SupportReply reply = co_await sending;
  if (reply.status != 200) throw AppError(QStringLiteral("Failed to load messages"));
  // A long conversation is megabytes of text: it is read on a worker thread, so the window goes
  // on drawing meanwhile.
  auto reading = runOnWorker<QList<SupportMessage>>([body = std::move(reply.body)] { return support_messages::read(body); });
  WorkerResult<QList<SupportMessage>> read = co_await reading;
  co_return read.take();
}

QCoro::Task<SupportMessage> SupportApiService::sendMessage(QString text) {
  Json body = Json::object();
  body["message"] = text.toStdString();
  auto sending = supportSend(QByteArrayLiteral("POST"), QStringLiteral("/settings/support/messages"),
                             json_write::writeBytes(body));
  const SupportReply reply = co_await sending;
  if (reply.status != 200 && reply.status != 201) throw AppError(QStringLiteral("Failed to send message"));
  const Json v = support_messages::replyObject(reply.body);
  const Json* m = support_messages::presentMember(v, "message");
  if (!m) throw AppError::type(QStringLiteral("The reply holds no message"));
  co_return SupportMessage::fromJson(*m);
}

QCoro::Task<> SupportApiService::markRead() {
  auto sending = supportSend(QByteArrayLiteral("POST"), QStringLiteral("/settings/support/mark-read"), std::nullopt);
  co_await sending;
}
