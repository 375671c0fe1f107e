#include "services/reply_silence.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <mutex>
#include <algorithm>
#include <qcoro/qcoronetworkreply.h>

#include "core/thread_check.h"

namespace reply_silence {

namespace {
// The limits are set on the window's thread (tests) and read where requests wait: the window's
// thread and the network thread (services/network_exchange.h).
std::mutex& settingsMutex() {
  static std::mutex m;
  return m;
}
std::chrono::milliseconds& limitSlot() {
  static std::chrono::milliseconds value{60000};
  return value;
}

Pace& paceSlot() {
  static Pace value;
  return value;
}
// The silences of the requests waiting now, on whichever thread each waits.
std::mutex& waitingMutex() {
  static std::mutex m;
  return m;
}
QList<QTimer*>& waiting() {
  static QList<QTimer*> timers;
  return timers;
}
}  // namespace

// Keeps a request's silence in the list of those waiting while it lives. (Not in the anonymous
// namespace: the frame of waitForReply, which has external linkage, holds one.)
class ListedSilence {
public:
  explicit ListedSilence(QTimer* silence) : silence_(silence) {
    const std::lock_guard lock(waitingMutex());
    waiting().append(silence);
  }
  ~ListedSilence() {
    const std::lock_guard lock(waitingMutex());
    waiting().removeOne(silence_);
  }
  ListedSilence(const ListedSilence&) = delete;
  ListedSilence& operator=(const ListedSilence&) = delete;

private:
  QTimer* silence_;
};

// Ends a request for the first reason that comes. (Not in the anonymous namespace: the frame of
// waitForReply holds one.)
struct EndOnce {
  QNetworkReply* reply;
  Ending* ending;
  void operator()(Ending why) const {
    if (*ending != Ending::Finished) return;
    *ending = why;
    reply->abort();
  }
};

std::chrono::milliseconds limit() {
  const std::lock_guard lock(settingsMutex());
  return limitSlot();
}
void setLimit(std::chrono::milliseconds value) {
  const std::lock_guard lock(settingsMutex());
  limitSlot() = value;
}

Pace pace() {
  const std::lock_guard lock(settingsMutex());
  return paceSlot();
}
void shortenWaiting(std::chrono::milliseconds after) {
  const std::lock_guard lock(waitingMutex());
  // Each silence is restarted on its own thread (a timer is started only there); one that ends
  // before that takes its event with it.
  for (QTimer* silence : waiting()) {
    QMetaObject::invokeMethod(silence, [silence, after] { silence->start(after); },
                              silence->thread() == QThread::currentThread() ? Qt::DirectConnection
                                                                             : Qt::QueuedConnection);
  }
}

void setPace(Pace value) {
  value.bytesPerSecond = std::max<qint64>(value.bytesPerSecond, 1);
  const std::lock_guard lock(settingsMutex());
  paceSlot() = value;
}

QString textFor(Ending ending) {
  switch (ending) {
    case Ending::Silent:
      return text();
    case Ending::TooSlow:
      return slowText();
    case Ending::Finished:
      break;
  }
  return QString();
}

QCoro::Task<Ending> waitForReply(QNetworkReply* reply) {
  // The timers below are started, and the reply read, on the reply's own thread only.
  ASSERT_THREAD_OF(reply);
  if (reply->isFinished()) co_return Ending::Finished;
  Ending ending = Ending::Finished;
  const EndOnce end{reply, &ending};

  QTimer silence;
  silence.setSingleShot(true);
  silence.setInterval(limit());
  QObject::connect(&silence, &QTimer::timeout, reply, [end] { end(Ending::Silent); });

  // The pace: the time a request has used against the time its bytes so far allow it.
  const Pace allowed = pace();
  QElapsedTimer clock;
  clock.start();
  qint64 received = 0;
  qint64 sent = 0;
  QTimer behind;
  behind.setSingleShot(true);
  QObject::connect(&behind, &QTimer::timeout, reply, [&] {
    const qint64 earnedMs = (received + sent) * 1000 / allowed.bytesPerSecond;
    const qint64 leftMs = allowed.allowance.count() + earnedMs - clock.elapsed();
    if (leftMs <= 0) {
      end(Ending::TooSlow);
    } else {
      behind.start(int(std::min<qint64>(leftMs, std::numeric_limits<int>::max())));
    }
  });

  QObject::connect(reply, &QNetworkReply::downloadProgress, &silence, [&silence, &received](qint64 bytes, qint64) {
    received = std::max(received, bytes);
    silence.start();
  });
  QObject::connect(reply, &QNetworkReply::uploadProgress, &silence, [&silence, &sent](qint64 bytes, qint64) {
    sent = std::max(sent, bytes);
    silence.start();
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &silence, [&silence] { silence.start(); });
  silence.start();
  const ListedSilence listed(&silence);
  behind.start(int(std::min<qint64>(allowed.allowance.count(), std::numeric_limits<int>::max())));
  auto watched = qCoro(reply);  // the wrapper outlives the wait
  auto finishing = watched.waitForFinished();
  co_await finishing;
  ASSERT_THREAD_OF(&silence);
  silence.stop();
  behind.stop();
  co_return ending;
}

void endWith(QNetworkReply* reply, QObject* owner) {
  if (!owner) return;
  QObject::connect(owner, &QObject::destroyed, reply, [reply] {
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  });
}

}  // namespace reply_silence
