/*
 * Accepts loopback TCP connections, gathers the bytes of each socket until a whole HTTP request is
 * there, and answers it with a scripted reply. Data runs from onNewConnection through onReadyRead
 * and parseRequest to answer, which picks the reply and parks it, delays it or hands it to send.
 * The buffers_ map holds the unparsed bytes and also serves as the count of open connections, so
 * an entry lives from accept until the socket disconnects. The work is driven by signals and
 * timers, so a test must keep processing events. Replies and holds must be set before the request
 * is parsed, because both are looked up at that moment.
 */
#include "support/fake_shop_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <sys/socket.h>

#include "core/json_write.h"

namespace test_support {

QByteArray RecordedRequest::header(QByteArrayView name) const {
  for (const auto& [k, v] : headers) {
    // The first match wins when a header is repeated. An empty result may also mean a header sent
    // without a value; hasHeader() tells the two apart.
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  }
  return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const {
  for (const auto& [k, v] : headers) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QByteArray RecordedRequest::path() const {
  // Splits at the first "?" and decodes nothing: "/api/rentals?search=a%20b" gives the path
  // "/api/rentals" and the query "search=a%20b".
  const qsizetype q = target.indexOf('?');
  return q < 0 ? target : target.left(q);
}

QByteArray RecordedRequest::query() const {
  const qsizetype q = target.indexOf('?');
  return q < 0 ? QByteArray() : target.mid(q + 1);
}

Json RecordedRequest::json() const {
  if (body.isEmpty()) return nullptr;
  // A decoding failure becomes null, so a caller cannot tell a malformed body from an empty one
  // here and should look at `body` for that.
  try {
    return decodeJson(body);
  } catch (...) {
    return nullptr;
  }
}

Reply Reply::json(int status, const QByteArray& body) {
  Reply r;
  r.status = status;
  r.body = body;
  return r;
}

Reply Reply::json(int status, const Json& body) { return json(status, json_write::writeBytes(body)); }

Reply Reply::raw(int status, const QByteArray& contentType, const QByteArray& body) {
  Reply r;
  r.status = status;
  r.contentType = contentType;
  r.body = body;
  return r;
}

Reply Reply::closed(Close how) {
  Reply r;
  r.closeBeforeHead = how;
  return r;
}

FakeShopServer::FakeShopServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
  // The explicit QByteArray picks the overload that sends the text as it stands.
  default_ = Reply::json(404, QByteArray(R"({"message":"Not found"})"));
  connect(server_, &QTcpServer::newConnection, this, &FakeShopServer::onNewConnection);
}

FakeShopServer::~FakeShopServer() = default;

// Port 0 lets the system choose a free port, so port(), origin() and baseUrl() are meaningful only
// after this has returned true.
bool FakeShopServer::listen(quint16 port) { return server_->listen(QHostAddress::LocalHost, port); }

quint16 FakeShopServer::port() const { return server_->serverPort(); }

QString FakeShopServer::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QString FakeShopServer::baseUrl() const { return origin() + QStringLiteral("/api"); }

void FakeShopServer::enqueue(Reply reply) { queue_.push_back(std::move(reply)); }

void FakeShopServer::setHandler(Handler handler) { handler_ = std::move(handler); }

void FakeShopServer::setReply(const QByteArray& method, const QByteArray& path, Reply reply) {
  routes_[{method, path}] = std::move(reply);
}

// Leaves the default reply, the pending holds and the answers already held as they are.
void FakeShopServer::clearReplies() {
  routes_.clear();
  queue_.clear();
  handler_ = nullptr;
}

void FakeShopServer::setDefaultReply(Reply reply) { default_ = std::move(reply); }

bool FakeShopServer::waitForRequests(int count, int timeoutMs) {
  // Counts the entries of requests_, so it needs recording on, and clearRequests() starts the
  // count again.
  return QTest::qWaitFor([&] { return requests_.size() >= count; }, timeoutMs);
}

void FakeShopServer::onNewConnection() {
  // One signal can stand for several pending connections, hence the loop.
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    // The entry must exist before the peak is taken, since openConnections() is the size of this
    // map.
    buffers_[socket] = {};
    peak_ = std::max(peak_, openConnections());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
      buffers_.erase(socket);
      // The socket is still emitting this signal, so its deletion is left to the event loop.
      socket->deleteLater();
    });
  }
}

namespace {

// Parses one complete request from the front of `buf`; false while more bytes are needed.
bool parseRequest(QByteArray& buf, RecordedRequest& out) {
  // On false, neither `buf` nor `out` has been changed, so the next call parses again from the
  // start with more bytes.
  const qsizetype headEnd = buf.indexOf("\r\n\r\n");
  if (headEnd < 0) return false;
  const QList<QByteArray> lines = buf.left(headEnd).split('\n');
  if (lines.isEmpty()) return false;
  const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
  if (requestLine.size() < 2) return false;
  RecordedRequest req;
  req.method = requestLine.at(0);
  req.target = requestLine.at(1);
  qsizetype contentLength = 0;
  bool chunked = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QByteArray line = lines.at(i);
    // Splitting at "\n" leaves the "\r" of each CRLF on its line.
    if (line.endsWith('\r')) line.chop(1);
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon);
    const QByteArray value = line.mid(colon + 1).trimmed();
    req.headers.append({name, value});
    if (name.compare("content-length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
    if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 &&
        value.toLower().contains("chunked")) {
      chunked = true;
    }
  }
  const qsizetype bodyStart = headEnd + 4;
  if (!chunked) {
    // With a head of 40 bytes before the blank line and a Content-Length of 5, the body starts at
    // 44 and 49 bytes are needed.
    if (buf.size() < bodyStart + contentLength) return false;
    req.body = buf.mid(bodyStart, contentLength);
    buf.remove(0, bodyStart + contentLength);
    out = std::move(req);
    return true;
  }
  qsizetype pos = bodyStart;
  QByteArray body;
  for (;;) {
    const qsizetype lineEnd = buf.indexOf("\r\n", pos);
    if (lineEnd < 0) return false;
    bool ok = false;
    // Chunk sizes are hexadecimal and may carry an extension after ";": "1a;x=1" means 26 bytes.
    const qsizetype size = buf.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
    if (!ok) return false;
    pos = lineEnd + 2;
    if (size == 0) {
      const qsizetype trailerEnd = buf.indexOf("\r\n", pos);
      if (trailerEnd < 0) return false;
      pos = trailerEnd + 2;
      break;
    }
    // The extra 2 is the CRLF that closes the chunk's data; it is skipped but not added to the
    // body.
    if (buf.size() < pos + size + 2) return false;
    body += buf.mid(pos, size);
    pos += size + 2;
  }
  req.body = body;
  buf.remove(0, pos);
  out = std::move(req);
  return true;
}

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    // Other codes still get a well-formed status line, such as "HTTP/1.1 503 Status".
    default: return "Status";
  }
}

}  // namespace

void FakeShopServer::onReadyRead(QTcpSocket* socket) {
  auto it = buffers_.find(socket);
  if (it == buffers_.end()) return;
  it->second += socket->readAll();
  RecordedRequest req;
  if (!parseRequest(it->second, req)) return;
  // A steady clock has no calendar meaning; use the value only for differences between requests.
  req.receivedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count();
  // Recorded before the signal and the answer, so slots and the handler already find this request
  // in requests().
  if (recording_) requests_.append(req);
  Q_EMIT requestReceived(req);
  answer(socket, req);
}

void FakeShopServer::holdNext(const QByteArray& method, const QByteArray& path) { holds_.emplace_back(method, path); }

int FakeShopServer::releaseHeld() {
  std::vector<std::pair<QPointer<QTcpSocket>, Reply>> held;
  // Emptying held_ first makes heldCount() drop before anything is sent.
  held.swap(held_);
  for (auto& [socket, reply] : held) {
    if (socket) send(socket, reply);
  }
  // Includes answers whose connection has gone meanwhile, for which nothing was sent.
  return int(held.size());
}

void FakeShopServer::answer(QTcpSocket* socket, const RecordedRequest& request) {
  std::optional<Reply> reply;
  // A queued reply is used up by whichever request comes next, and the handler is then not called.
  if (!queue_.empty()) {
    reply = std::move(queue_.front());
    queue_.pop_front();
  }
  if (!reply && handler_) reply = handler_(request);
  if (!reply) {
    auto r = routes_.find({request.method, request.path()});
    if (r != routes_.end()) reply = r->second;
  }
  if (!reply) reply = default_;
  // Checked after the reply is chosen, so later rule changes do not alter a held answer. Each
  // match uses up one hold: two holdNext() calls for the same path hold two requests. A held reply
  // skips its delayMs, as releaseHeld() sends directly.
  const auto hold = std::find(holds_.begin(), holds_.end(), std::make_pair(request.method, request.path()));
  if (hold != holds_.end()) {
    holds_.erase(hold);
    held_.emplace_back(QPointer<QTcpSocket>(socket), std::move(*reply));
    return;
  }
  if (reply->delayMs > 0) {
    // The client may leave during the delay; the QPointer turns null once the socket is deleted.
    // The reply is copied because the local one ends with this call.
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(reply->delayMs, this, [guard, r = *reply] {
      if (guard) send(guard, r);
    });
  } else {
    send(socket, *reply);
  }
}

// The first matching mode wins: close before the head, chunked, drip, then a plain or cut body. A
// chunked reply therefore ignores dripMs and cutBodyAt, and a dripped one ignores cutBodyAt.
void FakeShopServer::send(QTcpSocket* socket, const Reply& reply) {
  if (reply.closeBeforeHead == Reply::Close::Reset) {
    // Lingering with a zero timeout makes the close send a TCP reset instead of an orderly end. It
    // must be set before abort(), while the descriptor is still open.
    struct linger lg {1, 0};
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    socket->abort();
    return;
  }
  if (reply.closeBeforeHead == Reply::Close::Graceful) {
    socket->disconnectFromHost();
    return;
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
  if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
  // These are added, not merged: a Content-Type given here goes out beside the one from
  // contentType unless that is empty.
  for (const auto& [k, v] : reply.headers) head += k + ": " + v + "\r\n";
  if (reply.chunked) {
    head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    socket->write(head);
    constexpr qsizetype kChunk = 64 * 1024;
    // A body of 70000 bytes goes out as chunks of 65536 ("10000") and 4464 ("1170"); an empty one
    // sends only the final zero chunk.
    for (qsizetype at = 0; at < reply.body.size(); at += kChunk) {
      const QByteArray piece = reply.body.mid(at, kChunk);
      socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
    }
    socket->write("0\r\n\r\n");
    // disconnectFromHost() closes only after the pending writes have gone out, so the body is not
    // cut short.
    socket->disconnectFromHost();
    return;
  }
  head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  if (reply.dripMs > 0) {
    socket->write(head);
    // The timer belongs to the socket: it stops when the program gives the connection up.
    auto* drip = new QTimer(socket);
    // The lambda keeps its own copy of the body and its position, as `reply` need not outlive this
    // call. With 3 bytes and dripMs 10, they are written at about 10, 20 and 30 ms, and the last
    // tick also closes; an empty body closes on the first tick.
    QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, body = reply.body, at = qsizetype(0)]() mutable {
      if (at < body.size()) socket->write(body.mid(at++, 1));
      if (at >= body.size()) {
        drip->stop();
        socket->disconnectFromHost();
      }
    });
    drip->start(reply.dripMs);
    return;
  }
  // Content-Length above still gives the full size: a 10-byte body with cutBodyAt 4 announces 10
  // and sends 4, while 0 sends the head alone.
  socket->write(head + (reply.cutBodyAt >= 0 ? reply.body.left(reply.cutBodyAt) : reply.body));
  socket->disconnectFromHost();
}

}  // namespace test_support
