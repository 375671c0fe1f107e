#pragma once
// A small HTTP listener on the loopback interface (127.0.0.1 only), used to receive the redirect
// of a sign-in in the system browser. Each request is shown to a judge, which gives the reply and
// says whether the request is the one being waited for; the first one it accepts ends the wait.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"
#include "platform/facility.h"

// One request as it arrived: its method and raw request target ("/?code=...&state=...").
struct LoopbackRequest {
  QByteArray method;
  QByteArray target;
};

struct LoopbackReply {
  int status = 200;
  QByteArray contentType;  // empty: no Content-Type header
  QByteArray body;
};

struct LoopbackVerdict {
  LoopbackReply reply;
  bool accept = false;  // true: this request ends the wait
};

// A failure of the listener: a short code and a text (the AppError message).
class LoopbackError : public AppError {
public:
  // No request was accepted within the time limit.
  static constexpr const char* kCanceled = "CANCELED";
  // The port could not be opened.
  static constexpr const char* kListenFailed = "LISTEN_FAILED";

  LoopbackError(QString code, QString text) : AppError(std::move(text)), code_(std::move(code)) {}
  const QString& code() const { return code_; }

private:
  QString code_;
};

// One listening period. Destroying it closes the port and every connection still open (a reply
// already written is still delivered).
class LoopbackSession {
public:
  virtual ~LoopbackSession() = default;
  // The port actually listened on.
  virtual quint16 port() const = 0;
  // Completes with the first request the judge accepts (its reply already sent, the port
  // closed). Fails with LoopbackError kCanceled, text "User canceled login", when the time limit
  // (counted from the start of listening) runs out first, or when stop() ends the wait. Awaited
  // once.
  virtual QCoro::Task<LoopbackRequest> accepted() = 0;
  // Ends the wait at once (the user gave up): the port closes and accepted() fails as when the
  // time limit ran out. Nothing happens once a request was accepted.
  virtual void stop() = 0;
};

class LoopbackListener : public Facility<LoopbackListener> {
public:
  using Judge = std::function<LoopbackVerdict(const LoopbackRequest&)>;

  virtual ~LoopbackListener() = default;
  // Starts listening on 127.0.0.1 at `port`. Throws LoopbackError kListenFailed when the port
  // cannot be opened.
  virtual std::unique_ptr<LoopbackSession> listen(quint16 port, Judge judge) = 0;
};

struct LoopbackOptions {
  // Listen here instead of the port asked for (0: any free port). Tests use this so that several
  // test processes never compete for one port.
  std::optional<quint16> port;
  // How long a session waits for a request it accepts.
  std::chrono::milliseconds timeLimit{std::chrono::seconds(300)};
  // Told the port each session actually listens on.
  std::function<void(quint16)> listening;
};

// The listener on QTcpServer: one request per connection, every reply closes its connection, a
// connection that has not sent a whole request head within 10 seconds (or sends more than 16 KB
// of head) is dropped.
std::unique_ptr<LoopbackListener> createLoopbackListener(LoopbackOptions options = {});
