#include "services/network_exchange.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPromise>
#include <QThread>
#include <atomic>
#include <exception>
#include <mutex>
#include <set>

#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/thread_check.h"
#include "services/reply_body.h"

namespace network_exchange {

namespace {

std::atomic<bool> closed{false};
std::atomic<int> runningCalls{0};
std::atomic<int> managersAlive{0};

}  // namespace

// (Named, not in the anonymous namespace: the frame of send() and the work it hands over hold a
// pointer to the home.)
struct Call;

// What the network thread holds: the requests under way and their managers.
struct Held {
  std::set<std::shared_ptr<Call>> calls;
  std::set<QNetworkAccessManager*> managers;
};

// The object on the network thread that receives its work, and owns what that thread holds: made
// with the thread, and gone with it (shutdown() ends the thread once `held` is empty, then deletes
// it). Touched on the network thread only.
class Home final : public QObject {
public:
  Held held;
  // The thread is ending: it quits once the last request held has ended (quitWhenDone()).
  bool ending = false;
  bool quitting = false;

  // Once the thread is ending and holds no request: what is left is deleted, and the thread ends.
  void quitWhenDone() {
    ASSERT_THREAD_OF(this);
    if (!ending || quitting || !held.calls.empty()) return;
    quitting = true;
    for (QNetworkAccessManager* manager : std::set<QNetworkAccessManager*>(held.managers)) delete manager;
    held.managers.clear();
    // Given back to the main thread, which deletes it once this one has ended. (The managers of
    // ended requests, deleted later, go as the thread finishes.)
    moveToThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr);
    QThread::currentThread()->quit();
  }
};

namespace {

// The network thread and its home. Made with the first request; ended by shutdown().
struct Thread {
  std::mutex mutex;
  QThread* thread = nullptr;
  Home* home = nullptr;

  Home* start() {
    const std::lock_guard lock(mutex);
    if (!home) {
      thread = new QThread();
      thread->setObjectName(QStringLiteral("shop network"));
      home = new Home();
      home->moveToThread(thread);
      thread->start();
    }
    return home;
  }
  Home* current() {
    const std::lock_guard lock(mutex);
    return home;
  }
};

Thread& networkThread() {
  static Thread* t = new Thread();  // lives until the process ends; shutdown() stops its thread
  return *t;
}

}  // namespace

// (Named, not in the anonymous namespace: the frame of send(), which has external linkage, holds
// them.)
// One request, from its sending to its answer. The caller's thread makes it and reads `outcome`
// once `done` has finished; the network thread does everything else.
struct Call : std::enable_shared_from_this<Call> {
  std::atomic<bool> stopAsked{false};
  QPromise<void> done;
  Outcome outcome;
  // The network thread only.
  QPointer<QNetworkReply> reply;

  // Ends the request (from any thread): its reply is aborted on the network thread.
  void stop() {
    stopAsked = true;
    if (Home* home = networkThread().current()) {
      QMetaObject::invokeMethod(home, [call = shared_from_this()] {
        if (call->reply) call->reply->abort();
      }, Qt::QueuedConnection);
    }
  }
};

// Counts a request as running while its caller waits for it.
struct Counted {
  Counted() { ++runningCalls; }
  ~Counted() { --runningCalls; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
};

namespace {

// Aborts every request `home` holds (on the network thread): each answers its caller as stopped.
void abortHeld(Home& home) {
  ASSERT_THREAD_OF(&home);
  for (const std::shared_ptr<Call>& call : std::set<std::shared_ptr<Call>>(home.held.calls)) {
    call->stopAsked = true;
    if (call->reply) call->reply->abort();
  }
}

// Whether the failure means no head was read because the connection failed (the body is not
// read then).
bool bodyWanted(const Outcome& o) {
  return !o.stopped && !o.tooLarge && o.ending == reply_silence::Ending::Finished && o.status.isValid() &&
         !o.endedBeforeReadableHead;
}

// The request on the network thread, to its outcome. `home` outlives it: the thread ends only once
// every request it holds has ended (Home::quitWhenDone), or, past shutdown's limit, once each has
// been answered without it.
QCoro::Task<> exchange(Home* home, std::shared_ptr<Call> call, Request r) {
  Held& held = home->held;
  Outcome out;
  QNetworkAccessManager* manager = nullptr;
  try {
    manager = new QNetworkAccessManager();
    ++managersAlive;
    QObject::connect(manager, &QObject::destroyed, [] { --managersAlive; });
    held.managers.insert(manager);
    QNetworkRequest request{r.url};
    for (const auto& [name, value] : r.headers) request.setRawHeader(name, value);
    // One plain HTTP/1.1 exchange: no redirect is followed (a 3xx is the operation's refusal and
    // the bearer token never travels to another address), no HTTP/2 multiplexing, no cache.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(0);
    // Sent once, with or without a body: the HTTP stack never sends it again by itself.
    QNetworkReply* reply = reply_body::sendOnce(*manager, request, r.verb, std::move(r.body).value_or(QByteArray()));
    call->reply = reply;
    if (call->stopAsked) reply->abort();
    // A reply larger than its limit is refused before it fills the memory. (The limit is read
    // once: one that a test changes meanwhile applies to the next request.)
    const qint64 limit = reply_limit::bytes(r.size);
    const auto refused = reply_body::refuseAbove(reply, limit);
    reply_body::Collector collected(reply, r.room, limit, std::move(r.watcher));
    auto waiting = reply_silence::waitForReply(reply);
    out.ending = co_await waiting;
    // Resumed by whatever ended the wait: the reply and what the thread holds are read on the
    // network thread only.
    ASSERT_THREAD_OF(home);
    out.stopped = call->stopAsked;
    out.tooLarge = reply_body::tooLarge(refused, reply, limit);
    out.error = reply->error();
    out.errorString = reply->errorString();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    out.endedBeforeReadableHead = reply_body::endedBeforeReadableHead(reply);
    out.contentType = reply->rawHeader(QByteArrayLiteral("Content-Type"));
    if (bodyWanted(out)) {
      try {
        auto reading = collected.finish();
        out.body = co_await reading;
        ASSERT_THREAD_OF(home);
      } catch (const AppError&) {
        // Pieces beyond the limit came (a reply without a length that grew past it).
        out.tooLarge = true;
      }
      out.stopped = out.stopped || call->stopAsked;
    }
  } catch (const std::exception& e) {
    out.error = QNetworkReply::UnknownNetworkError;
    out.errorString = QString::fromUtf8(e.what());
  } catch (...) {
    out.error = QNetworkReply::UnknownNetworkError;
  }
  call->reply = nullptr;
  if (manager) {
    held.managers.erase(manager);
    manager->deleteLater();
  }
  held.calls.erase(call);
  call->outcome = std::move(out);
  call->done.finish();
  home->quitWhenDone();
}

}  // namespace

QCoro::Task<Outcome> send(Request request, QPointer<QObject> scope, QPointer<QObject> session) {
  ASSERT_WINDOW_THREAD();
  if (closed) throw AppError(failure_text::requestStopped());
  const bool scoped = !scope.isNull();
  auto call = std::make_shared<Call>();
  call->done.start();
  QFuture<void> done = call->done.future();
  const Counted counted;
  // The end of its scope or of the session ends it (the connections go with `ends`).
  QObject ends;
  if (scoped) QObject::connect(scope, &QObject::destroyed, &ends, [call] { call->stop(); });
  if (session) QObject::connect(session, &QObject::destroyed, &ends, [call] { call->stop(); });
  if ((scoped && scope.isNull()) || session.isNull()) call->stopAsked = true;
  Home* home = networkThread().start();
  QMetaObject::invokeMethod(home, [home, call, request = std::move(request)]() mutable {
    home->held.calls.insert(call);
    auto exchanging = exchange(home, call, std::move(request));
    Q_UNUSED(exchanging);  // runs on by itself; it answers through `done`
  }, Qt::QueuedConnection);
  co_await done;
  Outcome out = std::move(call->outcome);
  co_return out;
}

int running() { return runningCalls; }

int managers() { return managersAlive; }

void close() {
  ASSERT_WINDOW_THREAD();
  closed = true;
}

void abortAll() {
  ASSERT_WINDOW_THREAD();
  Home* home = networkThread().current();
  if (!home) return;
  QMetaObject::invokeMethod(home, [home] { abortHeld(*home); }, Qt::QueuedConnection);
}

void shutdown(std::chrono::milliseconds limit) {
  ASSERT_WINDOW_THREAD();
  Thread& t = networkThread();
  QThread* thread = nullptr;
  Home* home = nullptr;
  {
    const std::lock_guard lock(t.mutex);
    thread = t.thread;
    home = t.home;
    t.thread = nullptr;
    t.home = nullptr;
  }
  if (!thread) return;
  // The requests still held are aborted and run to their end there (each answers its caller, and
  // its reply and manager go with it); the thread ends after the last one. Deleting their managers
  // at once instead would leave each exchange waiting for a reply that is gone, never resumed.
  QMetaObject::invokeMethod(home, [home] {
    home->ending = true;
    abortHeld(*home);
    home->quitWhenDone();
  }, Qt::QueuedConnection);
  if (!thread->wait(QDeadlineTimer(limit))) {
    // A request that does not end when aborted: its caller is answered without it, and the thread
    // ends without waiting for it any longer (what it holds is lost with it).
    qWarning() << "The network thread's requests did not end within" << limit.count() << "ms; ending it without them";
    QMetaObject::invokeMethod(home, [home] {
      for (const std::shared_ptr<Call>& call : home->held.calls) {
        call->reply = nullptr;
        call->outcome.stopped = true;
        call->done.finish();
      }
      home->held.calls.clear();
      home->quitWhenDone();
    }, Qt::QueuedConnection);
    if (!thread->wait(QDeadlineTimer(limit))) {
      qWarning() << "The network thread did not end; it is left running";
      return;
    }
  }
  delete home;
  delete thread;
}

}  // namespace network_exchange
