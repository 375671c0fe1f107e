#include "services/reply_limit.h"

namespace reply_limit {

namespace {
constexpr qint64 kMegabyte = qint64(1) << 20;
qint64 gOrdinary = 64 * kMegabyte;
qint64 gLarge = 256 * kMegabyte;
}  // namespace

qint64 bytes(Size size) { return size == Size::Large ? gLarge : gOrdinary; }

void setBytes(qint64 ordinary, qint64 large) {
  gOrdinary = ordinary;
  gLarge = large;
}

}  // namespace reply_limit
