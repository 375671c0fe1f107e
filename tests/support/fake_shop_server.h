#pragma once
// A real HTTP/1.1 server on 127.0.0.1 standing in for the shop server in tests. It records every
// request exactly as it arrived and answers scripted replies: any status, any Content-Type (with
// or without charset, or none), arbitrary bytes, a delay, or a connection closed before the
// reply head. Every reply closes its connection.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/json.h"
#include "support/test_wait.h"

class QTcpServer;
class QTcpSocket;

namespace test_support {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
  QByteArray method;
  QByteArray target;  // the raw request target, e.g. "/api/rentals?search=a%20b"
  HeaderList headers; // in the order sent, names as sent
  QByteArray body;    // exact bytes
  qint64 receivedMs = 0;  // when the server had the whole request (a steady clock's milliseconds)

  // Case-insensitive header lookup; empty when absent.
  QByteArray header(QByteArrayView name) const;
  bool hasHeader(QByteArrayView name) const;
  // The target without its query.
  QByteArray path() const;
  // The query part after "?" (empty when none).
  QByteArray query() const;
  // The body decoded as JSON (null when it is empty or not JSON).
  Json json() const;
};

struct Reply {
  enum class Close { None, Graceful, Reset };

  int status = 200;
  QByteArray contentType = "application/json";  // empty: no Content-Type header at all
  QByteArray body;
  HeaderList headers;
  int delayMs = 0;
  Close closeBeforeHead = Close::None;  // close the connection instead of answering
  bool chunked = false;  // the body in chunks of 64 KB without a Content-Length
  // When 0 or more: the head announces the whole body, but only this many of its bytes are sent
  // before the connection closes (a connection lost during the reply).
  int cutBodyAt = -1;
  // When above 0: the head (announcing the whole body) at once, then the body one byte every this
  // many milliseconds, and the connection closed after the last (a server that drips its reply).
  int dripMs = 0;

  static Reply json(int status, const QByteArray& body);
  static Reply json(int status, const Json& body);
  static Reply raw(int status, const QByteArray& contentType, const QByteArray& body);
  static Reply closed(Close how = Close::Graceful);
};

class FakeShopServer : public QObject {
  Q_OBJECT
public:
  // Answers a request, or nothing to let the next rule decide.
  using Handler = std::function<std::optional<Reply>(const RecordedRequest&)>;

  explicit FakeShopServer(QObject* parent = nullptr);
  ~FakeShopServer() override;

  // Listens on 127.0.0.1 on a free port (or `port` when given).
  bool listen(quint16 port = 0);
  quint16 port() const;
  // "http://127.0.0.1:<port>"
  QString origin() const;
  // "http://127.0.0.1:<port>/api"
  QString baseUrl() const;

  // Rules, consulted in this order: queued replies (one each, oldest first); the handler; the
  // reply set for the method and path (the target without query, "/api" included); the default.
  void enqueue(Reply reply);
  void setHandler(Handler handler);
  void setReply(const QByteArray& method, const QByteArray& path, Reply reply);
  void clearReplies();
  void setDefaultReply(Reply reply);  // 404 {"message":"Not found"} unless set

  // The next request of `method` to `path` (the target without query, "/api" included) is answered
  // as the rules say when it arrives, but its answer goes out only at releaseHeld(): a slow reply
  // that holds what the shop held at its moment.
  void holdNext(const QByteArray& method, const QByteArray& path);
  // Sends the answers held so far, oldest first; answers how many.
  int releaseHeld();
  // Answers held now (their requests have arrived).
  int heldCount() const { return int(held_.size()); }

  // Whether requests are kept in requests() (on unless turned off; a long-running server turns it
  // off so that it does not grow).
  void setRecording(bool on) { recording_ = on; }

  const QList<RecordedRequest>& requests() const { return requests_; }
  RecordedRequest lastRequest() const { return requests_.isEmpty() ? RecordedRequest{} : requests_.last(); }
  void clearRequests() { requests_.clear(); }
  // Waits (processing events) until at least `count` requests arrived.
  bool waitForRequests(int count, int timeoutMs = ceilingMs());

  // Connections the program holds open now, and the most it held at once since the last
  // clearPeak() (a request the program gave up closes its connection).
  int openConnections() const { return int(buffers_.size()); }
  int peakOpenConnections() const { return peak_; }
  void clearPeak() { peak_ = openConnections(); }

Q_SIGNALS:
  void requestReceived(const test_support::RecordedRequest& request);

private:
  struct Connection;
  void onNewConnection();
  void onReadyRead(QTcpSocket* socket);
  void answer(QTcpSocket* socket, const RecordedRequest& request);
  static void send(QTcpSocket* socket, const Reply& reply);

  QTcpServer* server_;
  std::deque<Reply> queue_;
  Handler handler_;
  std::map<std::pair<QByteArray, QByteArray>, Reply> routes_;
  Reply default_;
  QList<RecordedRequest> requests_;
  bool recording_ = true;
  std::map<QTcpSocket*, QByteArray> buffers_;
  std::vector<std::pair<QByteArray, QByteArray>> holds_;  // method and path of the next to hold
  std::vector<std::pair<QPointer<QTcpSocket>, Reply>> held_;
  int peak_ = 0;
};

}  // namespace test_support
