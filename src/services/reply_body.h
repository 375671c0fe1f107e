#pragma once
// What the program's requests to the shop server share about a request's body and a reply's: a
// request sent once and never re-sent, a reply refused when it outgrows its limit, and a large
// reply taken out in pieces as it comes (on the network thread: services/network_exchange.h).
#include <QByteArray>
#include <QIODevice>
#include <memory>
#include <qcoro/qcorotask.h>

#include "services/reply_limit.h"
#include "services/reply_watcher.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace reply_body {

// A request body that the HTTP stack can read once but never rewind. Qt's HTTP/1 stack re-sends
// a request whose connection ended before a reply head it could read; it has to rewind the body
// to do so, and when it cannot, it fails the request instead (ContentReSendError). So a request
// sent with one reaches the server at most once.
class OneShotBody final : public QIODevice {
public:
  OneShotBody(QByteArray data, QObject* parent);
  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  bool seek(qint64) override { return false; }
  qint64 bytesAvailable() const override;

protected:
  qint64 readData(char* out, qint64 max) override;
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QByteArray data_;
  qsizetype read_ = 0;
};

// Sends one request of `verb` through `manager` with `body` (an empty one when the request carries
// none, which then goes out with "Content-Length: 0") in a OneShotBody: the request reaches the
// server once. Without it Qt 6.4 re-sends on its own (there is no setting to turn that off): a GET
// answered with a reply that does not begin as HTTP went out four times, one whose connection
// closed before any reply byte twice. Every request to the shop server is sent so.
QNetworkReply* sendOnce(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& verb,
                        QByteArray body = QByteArray());

// Whether a failed `reply` ended before a head the HTTP client could read: what came back was no
// HTTP reply (a garbled status line, a head cut short), or the connection closed or was reset
// after the request went out with nothing before. To Qt these are one failure: each is the re-send
// that sendOnce refuses. The server was reached either way.
bool endedBeforeReadableHead(const QNetworkReply* reply);

// Watches `reply` against `limit` bytes (reply_limit::bytes, read once for the request): as soon as
// its Content-Length says it is larger, or more bytes than that have come, it is aborted (and
// buffers nothing more). Whether it was refused so is read from the answer, once the reply has
// ended; tooLarge() tells then.
std::shared_ptr<bool> refuseAbove(QNetworkReply* reply, qint64 limit);
bool tooLarge(const std::shared_ptr<bool>& refused, QNetworkReply* reply, qint64 limit);

// Takes a reply's body out as it arrives, a piece at each readyRead, with the reply's read buffer
// bounded, so that the reply buffers only what came since: read at the end, a large body would lie
// twice in memory, in the reply's buffer and in the copy kept. The body is laid out at once when the reply says its length (within
// `limit`; a longer reply is refuseAbove's to stop, and its pieces beyond the limit are dropped).
// finish() takes what is left, as read() does, and keeps `room` bytes free after the body (the list
// decoder's padding, so that it keeps these bytes). A `watcher` is shown the body after each
// piece taken.
class Collector {
public:
  Collector(QNetworkReply* reply, qsizetype room, qint64 limit,
            std::shared_ptr<reply_watcher::Watcher> watcher = nullptr);
  QCoro::Task<QByteArray> finish();

private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace reply_body
