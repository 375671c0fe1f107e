#include "services/reply_body.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QVariant>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <qcoro/qcorotimer.h>

#include "core/app_error.h"
#include "core/thread_check.h"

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

QNetworkReply* sendOnce(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& verb,
                        QByteArray body) {
  request.setHeader(QNetworkRequest::ContentLengthHeader, qlonglong(body.size()));
  // Read from the device as it is sent, never copied into a buffer that Qt could rewind.
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  auto* device = new OneShotBody(std::move(body), &manager);
  return manager.sendCustomRequest(request, verb, device);
}

bool endedBeforeReadableHead(const QNetworkReply* reply) {
  return reply->error() == QNetworkReply::ContentReSendError &&
         !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

std::shared_ptr<bool> refuseAbove(QNetworkReply* reply, qint64 limit) {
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

bool tooLarge(const std::shared_ptr<bool>& refused, QNetworkReply* reply, qint64 limit) {
  return *refused || reply->bytesAvailable() > limit;
}

namespace {

constexpr qint64 kPiece = qint64(1) << 19;

// Appends up to `most` bytes of what `reply` holds to `body`, keeping `room` bytes free after it
// (a large body grows in place). Answers whether the reply holds more.
bool takePiece(QNetworkReply* reply, QByteArray& body, qsizetype room, qint64 most) {
  const qint64 want = std::min(reply->bytesAvailable(), most);
  if (want <= 0) return false;
  const qsizetype at = body.size();
  const qsizetype needed = at + qsizetype(want) + room;
  if (body.capacity() < needed) body.reserve(std::max(needed, body.capacity() * 2));
  // Straight into the body: no piece of its own to allocate (and fault in) on the way.
  body.resize(at + qsizetype(want));
  const qint64 got = reply->read(body.data() + at, want);
  body.resize(at + qsizetype(std::max<qint64>(got, 0)));
  return got > 0 && reply->bytesAvailable() > 0;
}

}  // namespace

struct Collector::State {
  QPointer<QNetworkReply> reply;
  QByteArray body;
  qsizetype room = 0;
  qint64 limit = 0;
  // More came than the limit allows: nothing more is kept.
  bool over = false;
  std::shared_ptr<reply_watcher::Watcher> watcher;

  void take(qint64 most) {
    if (!reply) return;
    // The reply's thread (the network thread), the one thread that shows the watcher the body.
    ASSERT_THREAD_OF(reply.data());
    if (over || body.size() + reply->bytesAvailable() > limit) {
      over = true;
      body = QByteArray();
      reply->skip(reply->bytesAvailable());
      return;
    }
    const qsizetype before = body.size();
    takePiece(reply, body, room, most);
    if (watcher && body.size() > before) watcher->grew(body);
  }
};

Collector::Collector(QNetworkReply* reply, qsizetype room, qint64 limit,
                     std::shared_ptr<reply_watcher::Watcher> watcher)
    : state_(std::make_shared<State>()) {
  state_->reply = reply;
  state_->room = room;
  state_->limit = limit;
  state_->watcher = std::move(watcher);
  // The network thread reads ahead of this one only so far: unbounded, a fast server's whole
  // body would wait in the reply's buffer (and in the events that carry it here) beside the body
  // kept. The download goes on as each piece is taken.
  reply->setReadBufferSize(2 * kPiece);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state = state_] {
    if (!state->reply || !state->body.isEmpty()) return;
    const QVariant length = state->reply->header(QNetworkRequest::ContentLengthHeader);
    bool ok = false;
    const qint64 bytes = length.toLongLong(&ok);
    if (ok && bytes > kPiece && bytes <= state->limit) state->body.reserve(qsizetype(bytes) + state->room);
  });
  // All of it: the reply reads on only once its buffer has room (at most the buffer's size here).
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [state = state_] {
    if (state->reply) state->take(state->reply->bytesAvailable());
  });
}

QCoro::Task<QByteArray> Collector::finish() {
  const std::shared_ptr<State> state = state_;
  while (state->reply && state->reply->bytesAvailable() > 0 && !state->over) {
    state->take(kPiece);
    if (!state->reply || state->reply->bytesAvailable() == 0) break;
    // The thread runs its other requests between the pieces.
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await pause;
  }
  if (state->over) throw AppError(reply_limit::text());
  QByteArray body = std::move(state->body);
  state->body = QByteArray();
  if (body.size() > kPiece && body.capacity() - body.size() < state->room) body.reserve(body.size() + state->room);
  co_return body;
}

}  // namespace reply_body
