#include "platform/loopback_listener.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <coroutine>
#include <map>

namespace {

constexpr int kConnectionLimitMs = 10000;
constexpr qsizetype kMaxHead = 16 * 1024;

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

class TcpSession final : public QObject, public LoopbackSession {
public:
  TcpSession(LoopbackListener::Judge judge, std::chrono::milliseconds limit)
      : judge_(std::move(judge)) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpSession::onNewConnection);
    limit_.setSingleShot(true);
    limit_.setInterval(limit);
    connect(&limit_, &QTimer::timeout, this, [this] { stop(); });
  }

  void start(quint16 port) {
    if (!server_.listen(QHostAddress(QHostAddress::LocalHost), port)) {
      throw LoopbackError(QString::fromLatin1(LoopbackError::kListenFailed),
                          QStringLiteral("Could not listen on 127.0.0.1:%1: %2")
                              .arg(port)
                              .arg(server_.errorString()));
    }
    limit_.start();
  }

  quint16 port() const override { return server_.serverPort(); }

  void stop() override {
    if (settled_) return;
    error_ = std::make_unique<LoopbackError>(QString::fromLatin1(LoopbackError::kCanceled),
                                             QStringLiteral("User canceled login"));
    finish();
  }

  QCoro::Task<LoopbackRequest> accepted() override {
    Settled settled{this};
    co_await settled;
    if (error_) throw LoopbackError(*error_);
    co_return result_;
  }

private:
  // Resumes the waiting coroutine once the session has settled, from the event loop (never from
  // inside a socket's signal, so the waiter may destroy the session at once).
  struct Settled {
    TcpSession* session;
    bool await_ready() const noexcept { return session->settled_; }
    void await_suspend(std::coroutine_handle<> h) noexcept { session->waiter_ = h; }
    void await_resume() const noexcept {}
  };

  void onNewConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      if (settled_) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      socket->setParent(this);
      QTimer::singleShot(kConnectionLimitMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
      });
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QObject::destroyed, this, [this, socket] { heads_.erase(socket); });
    }
  }

  void onReadyRead(QTcpSocket* socket) {
    QByteArray& head = heads_[socket];
    head += socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
      if (head.size() > kMaxHead) reply(socket, LoopbackReply{431, "text/plain", "Request head too large"});
      return;
    }
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    heads_.erase(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    if (settled_) {
      socket->abort();
      return;
    }
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || !parts[2].startsWith("HTTP/")) {
      reply(socket, LoopbackReply{400, "text/plain", "Bad request"});
      return;
    }
    const LoopbackRequest request{parts[0], parts[1]};
    LoopbackVerdict verdict;
    try {
      verdict = judge_(request);
    } catch (...) {
      verdict = LoopbackVerdict{LoopbackReply{500, "text/plain", "Internal error"}, false};
    }
    reply(socket, verdict.reply);
    if (verdict.accept) {
      result_ = request;
      finish();
    }
  }

  // Writes the reply and closes the connection. The socket then belongs to the application until
  // it has delivered the reply, so closing the session does not cut the reply short.
  void reply(QTcpSocket* socket, const LoopbackReply& r) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    if (!r.contentType.isEmpty()) out += "Content-Type: " + r.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    out += r.body;
    disconnect(socket, &QObject::destroyed, this, nullptr);
    heads_.erase(socket);
    socket->setParent(QCoreApplication::instance());
    socket->write(out);
    socket->disconnectFromHost();
  }

  void finish() {
    if (settled_) return;
    settled_ = true;
    limit_.stop();
    server_.close();
    if (waiter_) {
      const std::coroutine_handle<> h = std::exchange(waiter_, {});
      QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
    }
  }

  LoopbackListener::Judge judge_;
  QTcpServer server_;
  QTimer limit_;
  std::map<QTcpSocket*, QByteArray> heads_;
  bool settled_ = false;
  std::coroutine_handle<> waiter_;
  LoopbackRequest result_;
  std::unique_ptr<LoopbackError> error_;
};

class TcpLoopbackListener final : public LoopbackListener {
public:
  explicit TcpLoopbackListener(LoopbackOptions options) : options_(std::move(options)) {}

  std::unique_ptr<LoopbackSession> listen(quint16 port, Judge judge) override {
    auto session = std::make_unique<TcpSession>(std::move(judge), options_.timeLimit);
    session->start(options_.port.value_or(port));
    if (options_.listening) options_.listening(session->port());
    return session;
  }

private:
  LoopbackOptions options_;
};

}  // namespace

std::unique_ptr<LoopbackListener> createLoopbackListener(LoopbackOptions options) {
  return std::make_unique<TcpLoopbackListener>(std::move(options));
}
