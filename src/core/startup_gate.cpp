#include "core/startup_gate.h"

#include <QTimer>
#include <chrono>

#include "core/poll.h"

namespace startup_gate {

namespace {

constexpr std::chrono::milliseconds kLongestHold{3000};

bool& heldSlot() {
  static bool held = false;
  return held;
}

// Bumped by every hold, so that the time limit of an older hold does not end a newer one.
int& holdSerial() {
  static int serial = 0;
  return serial;
}

}  // namespace

void hold() {
  heldSlot() = true;
  const int mine = ++holdSerial();
  QTimer::singleShot(kLongestHold, [mine] {
    if (holdSerial() == mine) release();
  });
}

void release() { heldSlot() = false; }

bool held() { return heldSlot(); }

QCoro::Task<> passed() {
  auto waiting = poll::until([] { return !heldSlot(); });
  co_await waiting;
}

}  // namespace startup_gate
