#pragma once
// The client of the support chat's endpoints. It forms each address from the shop server's base
// address (ApiService::baseUrl) and sends the signed-in user's bearer headers, but calls the HTTP
// client itself: a server that cannot be reached fails with the HTTP client's own text (no
// "No Internet Connection", no badge). Like the REST client's, a request that hears no byte for
// reply_silence::limit() fails with "The server did not answer", one that falls behind
// reply_silence::pace() with "The server answered too slowly", a sign-out ends it, and nothing is
// sent while no session is held.
//
// Failures are AppError: kind Exception with the operation's message on a status it does not
// accept (and for silence or a sign-out), kind Network when no reply arrived, kind Format when the
// reply is not JSON, kind Type when its shape or a value's type is wrong (see
// models/support_records.h).
#include <QList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/support_records.h"

class SupportApiService {
public:
  SupportApiService() = delete;

  // GET /settings/support/unread-count: the reply's `unread` (a JSON integer). Never fails: any
  // other status, a reply that is not an object, an `unread` of another type, no reply at all or
  // a silent server give 0.
  static QCoro::Task<qint64> fetchUnreadCount();
  // GET /settings/support/conversation (200, else "Failed to load conversation"): the
  // `conversation` object, or nothing when it is missing or null.
  static QCoro::Task<std::optional<SupportConversation>> fetchConversation();
  // GET /settings/support/messages[?since_id=<n>] (200, else "Failed to load messages"): one
  // message per element of `messages`, in the order received; none when it is missing or null.
  static QCoro::Task<QList<SupportMessage>> fetchMessages(std::optional<qint64> sinceId = std::nullopt);
  // POST /settings/support/messages with {"message": text} (200 or 201, else "Failed to send
  // message"): the reply's `message` object. The request is sent at most once.
  static QCoro::Task<SupportMessage> sendMessage(QString text);
  // POST /settings/support/mark-read without a body; every status is accepted and the reply is
  // not read. Fails only when no reply arrives (or none within the silence limit).
  static QCoro::Task<> markRead();
};
