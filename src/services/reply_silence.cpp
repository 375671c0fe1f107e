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
}  // namespace

std::chrono::milliseconds limit() { return limitSlot(); }
void setLimit(std::chrono::milliseconds value) { limitSlot() = value; }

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
  const auto heard = [&silence] { silence.start(); };
  QObject::connect(reply, &QNetworkReply::downloadProgress, &silence, heard);
  QObject::connect(reply, &QNetworkReply::uploadProgress, &silence, heard);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &silence, heard);
  silence.start();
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
