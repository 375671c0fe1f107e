#include "services/reply_silence.h"

#include <QNetworkReply>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace reply_silence {

namespace {
std::chrono::milliseconds& limitSlot() {
  static std::chrono::milliseconds value{60000};
  return value;
}
// The silences of the requests waiting now (window thread only).
QList<QTimer*>& waiting() {
  static QList<QTimer*> timers;
  return timers;
}
}  // namespace

// Keeps a request's silence in the list of those waiting while it lives. (Not in the anonymous
// namespace: the frame of waitForReply, which has external linkage, holds one.)
class ListedSilence {
public:
  explicit ListedSilence(QTimer* silence) : silence_(silence) { waiting().append(silence); }
  ~ListedSilence() { waiting().removeOne(silence_); }
  ListedSilence(const ListedSilence&) = delete;
  ListedSilence& operator=(const ListedSilence&) = delete;

private:
  QTimer* silence_;
};

std::chrono::milliseconds limit() { return limitSlot(); }
void setLimit(std::chrono::milliseconds value) { limitSlot() = value; }

void shortenWaiting(std::chrono::milliseconds after) {
  for (QTimer* silence : waiting()) silence->start(after);
}

QCoro::Task<bool> waitForReply(QNetworkReply* reply) {
  if (reply->isFinished()) co_return true;
  bool silent = false;
  QTimer silence;
  silence.setSingleShot(true);
  silence.setInterval(limit());
  QObject::connect(&silence, &QTimer::timeout, reply, [reply, &silent] {
    silent = true;
    reply->abort();
  });
  // Whatever is heard starts the silence anew.
  QObject::connect(reply, &QNetworkReply::downloadProgress, &silence, qOverload<>(&QTimer::start));
  QObject::connect(reply, &QNetworkReply::uploadProgress, &silence, qOverload<>(&QTimer::start));
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &silence, qOverload<>(&QTimer::start));
  silence.start();
  const ListedSilence listed(&silence);
  auto watched = qCoro(reply);  // the wrapper outlives the wait
  auto finishing = watched.waitForFinished();
  co_await finishing;
  silence.stop();
  co_return !silent;
}

void endWith(QNetworkReply* reply, QObject* owner) {
  if (!owner) return;
  QObject::connect(owner, &QObject::destroyed, reply, [reply] {
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  });
}

}  // namespace reply_silence
