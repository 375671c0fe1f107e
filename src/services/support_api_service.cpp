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
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/worker_result.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/network_exchange.h"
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
  const std::optional<QString>& token = AuthService::token();
  network_exchange::Request request{
      .verb = std::move(verb),
      .url = QUrl(ApiService::baseUrl() + path),
      .headers = {{QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + (token ? token->toUtf8() : QByteArray())},
                  {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}},
      .body = std::move(body),
      // Refused, like every reply of the REST client, when it is larger than any page can use.
      .size = reply_limit::Size::Ordinary};
  if (request.body) request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
  // Ended by silence and by a sign-out, like every request of the REST client; a long
  // conversation (megabytes) is collected on the network thread.
  const QPointer<QObject> session(AuthService::requestOwner());
  auto exchanging = network_exchange::send(std::move(request), nullptr, session);
  network_exchange::Outcome outcome = co_await exchanging;
  if (outcome.stopped || session.isNull()) throw AppError(failure_text::requestStopped());
  if (outcome.tooLarge) throw AppError(reply_limit::text());
  if (outcome.ending != reply_silence::Ending::Finished) throw AppError(reply_silence::textFor(outcome.ending));
  const QVariant& status = outcome.status;
  if (!status.isValid()) {
    // What came back was no reply it could read (or nothing before the connection ended): the
    // server's unreadable reply, as the REST client says.
    throw AppError::network(outcome.errorString,
                            outcome.endedBeforeReadableHead ? failure_text::unreadableReply() : QString());
  }
  QByteArray replyBody = std::move(outcome.body);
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
    // A count past the signed 64-bit range is unreadable, as is one of another type.
    if (unread && unread->is_number_integer()) co_return json_read::readWhole(*unread).value_or(0);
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
