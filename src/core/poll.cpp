#include "core/poll.h"

#include <qcoro/qcorotimer.h>

namespace poll {

QCoro::Task<> until(std::function<bool()> done) {
  while (!done()) {
    auto waiting = QCoro::sleepFor(kStep);
    co_await waiting;
  }
}

}  // namespace poll
