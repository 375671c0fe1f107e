#include "services/reply_limit.h"

#include <atomic>

namespace reply_limit {

namespace {
constexpr qint64 kMegabyte = qint64(1) << 20;
// Set on the window's thread (tests), read on the network thread as each request starts.
std::atomic<qint64> gOrdinary{64 * kMegabyte};
std::atomic<qint64> gLarge{256 * kMegabyte};
}  // namespace

qint64 bytes(Size size) { return size == Size::Large ? gLarge.load() : gOrdinary.load(); }

void setBytes(qint64 ordinary, qint64 large) {
  gOrdinary = ordinary;
  gLarge = large;
}

}  // namespace reply_limit
