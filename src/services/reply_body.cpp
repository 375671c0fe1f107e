#include "services/reply_body.h"

#include <QNetworkReply>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <qcoro/qcorotimer.h>

namespace reply_body {

OneShotBody::OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data)) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 OneShotBody::bytesAvailable() const { return qint64(data_.size() - read_) + QIODevice::bytesAvailable(); }

qint64 OneShotBody::readData(char* out, qint64 max) {
  const qint64 left = qint64(data_.size() - read_);
  if (left <= 0) return -1;
  const qint64 n = std::min(max, left);
  std::memcpy(out, data_.constData() + read_, size_t(n));
  read_ += n;
  return n;
}

std::shared_ptr<bool> refuseAbove(QNetworkReply* reply, reply_limit::Size size) {
  const qint64 limit = reply_limit::bytes(size);
  auto refused = std::make_shared<bool>(false);
  const auto check = [reply, limit, refused](qint64 received, qint64 total) {
    if (*refused || (received <= limit && total <= limit)) return;
    *refused = true;
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) check(0, length.toLongLong());
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, check);
  return refused;
}

bool tooLarge(const std::shared_ptr<bool>& refused, QNetworkReply* reply, reply_limit::Size size) {
  return *refused || reply->bytesAvailable() > reply_limit::bytes(size);
}

QCoro::Task<QByteArray> read(QNetworkReply* reply, qsizetype room) {
  constexpr qint64 kPiece = qint64(1) << 19;
  if (reply->bytesAvailable() <= kPiece) co_return reply->readAll();
  QByteArray body;
  body.reserve(qsizetype(reply->bytesAvailable()) + room);
  while (reply->bytesAvailable() > 0) {
    // Straight into the body: no piece of its own to allocate (and fault in) on the way.
    const qsizetype at = body.size();
    const qint64 want = std::min(reply->bytesAvailable(), kPiece);
    body.resize(at + qsizetype(want));
    const qint64 got = reply->read(body.data() + at, want);
    body.resize(at + qsizetype(std::max<qint64>(got, 0)));
    if (got <= 0 || reply->bytesAvailable() == 0) break;
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await pause;
  }
  co_return body;
}

}  // namespace reply_body
