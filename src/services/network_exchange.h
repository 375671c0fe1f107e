#pragma once
// The program's requests to the shop server, exchanged on a thread of their own: the request is
// made, its reply watched (silence, pace, size) and its body collected there, so that a reply of
// megabytes never passes through the window's thread piece by piece. The window's thread sends
// (send() is called there only) and receives the reply whole, or how it ended.
//
//   network_exchange::Request request{.verb = "GET", .url = url, .headers = headers};
//   auto exchanging = network_exchange::send(std::move(request), scope, session);
//   network_exchange::Outcome outcome = co_await exchanging;
//
// Each request has a network manager of its own, made on the network thread (its connection
// shared with no other request), and deleted there when its reply has ended. The thread starts
// with the first request and ends with the program (program_end.h).
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "services/reply_limit.h"
#include "services/reply_silence.h"
#include "services/reply_watcher.h"

class QObject;

namespace network_exchange {

struct Request {
  QByteArray verb;
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  // The body sent once (reply_body::sendOnce): none sends an empty one.
  std::optional<QByteArray> body;
  // The most a reply may hold (reply_limit.h).
  reply_limit::Size size = reply_limit::Size::Ordinary;
  // Bytes kept free after a large body (the list decoder's padding).
  qsizetype room = 0;
  // Shown the body as it grows, on the network thread (reply_watcher.h).
  std::shared_ptr<reply_watcher::Watcher> watcher;
};

// How a request ended, as its reply left it.
struct Outcome {
  bool stopped = false;   // its scope or its session ended it
  bool tooLarge = false;  // the reply outgrew its limit
  reply_silence::Ending ending = reply_silence::Ending::Finished;
  bool endedBeforeReadableHead = false;  // reply_body::endedBeforeReadableHead
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorString;
  QVariant status;  // the HTTP status, invalid when no head was read
  QByteArray contentType;
  QByteArray body;  // whole, when the reply ended with a head and within its limit
};

// Sends `request` on the network thread and answers once its reply has ended and its body is
// whole. When `scope` (if one was given) or `session` goes, the request is ended (its outcome then
// says stopped). Fails with "The request was stopped" once the program's end has begun.
QCoro::Task<Outcome> send(Request request, QPointer<QObject> scope, QPointer<QObject> session);

// The requests sent and not yet answered to their caller.
int running();
// The network managers alive on the network thread: those of the requests running, and those of
// ended requests whose deletion waits for that thread's event loop.
int managers();
// From now on no request is sent: the program is ending.
void close();
// Ends every request under way: each answers its caller as aborted.
void abortAll();
// Ends the network thread (the program's last step): every request still held there is aborted
// and runs to its end on that thread (its caller is answered as stopped), then what is left is
// deleted and the thread ends. Waits for that at most `limit`; past it the requests that did not
// end are answered as stopped without them, and the thread is waited for `limit` once more (a
// thread that still runs then is left as it is, never deleted while it runs).
void shutdown(std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace network_exchange
