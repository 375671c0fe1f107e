#pragma once
// The time source of everything that asks "what time is it now" (return charges, due dates,
// charts). Tests install a clock they set by hand.
#include <QDateTime>

#include "platform/facility.h"

class Clock : public Facility<Clock> {
public:
  virtual ~Clock() = default;
  // The current moment, in local time.
  virtual QDateTime now() const = 0;
  // The installed clock's moment, or the system's when none is installed.
  static QDateTime current() { return isInstalled() ? instance().now() : QDateTime::currentDateTime(); }
};

std::unique_ptr<Clock> createSystemClock();

// A clock that stands still until it is set or advanced (tests, benchmarks).
class ManualClock final : public Clock {
public:
  explicit ManualClock(QDateTime now = QDateTime::currentDateTime()) : now_(std::move(now)) {}
  QDateTime now() const override { return now_.toLocalTime(); }
  void set(const QDateTime& now) { now_ = now; }
  void advanceSecs(qint64 secs) { now_ = now_.addSecs(secs); }

private:
  QDateTime now_;
};
