#pragma once
// What both idle probes measure once they have settled: the CPU time the whole process and its
// window's thread use over a stretch of wall time with nothing asked of the program, and what the
// window's thread was woken for (timer events by the object that receives them, paints by
// widget), printed on one line each for bench_idle, then the probe leaves at once.
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace idle_meter {

inline double secondsOf(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

inline double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (secondsOf(u.ru_utime) + secondsOf(u.ru_stime)) * 1000.0;
}

inline double clockMs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Counts the events the window's thread delivers, while it measures.
class Counter final : public QObject {
public:
  bool counting = false;
  long long events = 0, timers = 0, paints = 0, updates = 0;
  QHash<QString, long long> timersBy, paintsBy;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!counting) return false;
    ++events;
    const auto name = [watched] {
      const QString object = watched->objectName();
      return QString::fromLatin1(watched->metaObject()->className()) +
             (object.isEmpty() ? QString() : QStringLiteral(" \"") + object + u'"');
    };
    switch (event->type()) {
      case QEvent::Timer:
        ++timers;
        ++timersBy[name()];
        break;
      case QEvent::Paint:
        ++paints;
        ++paintsBy[name()];
        break;
      case QEvent::UpdateRequest:
        ++updates;
        break;
      default:
        break;
    }
    return false;
  }
};

inline QString top(const QHash<QString, long long>& counts, int most) {
  std::vector<std::pair<long long, QString>> sorted;
  for (auto it = counts.begin(); it != counts.end(); ++it) sorted.emplace_back(it.value(), it.key());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QStringList out;
  for (int i = 0; i < int(sorted.size()) && i < most; ++i) out << QStringLiteral("%1 x%2").arg(sorted[size_t(i)].second).arg(sorted[size_t(i)].first);
  return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral("; "));
}

// After `settleMs`, measures for `measureMs` and prints:
//   idle-cpu-ms <process> <window thread> wall-ms <wall> events <n> timers <n> paints <n> updates <n>
//   idle-timers <receiver xN; ...>
//   idle-paints <widget xN; ...>
// then leaves the process.
inline void measureAfter(QApplication& app, int settleMs, int measureMs) {
  auto* counter = new Counter();
  app.installEventFilter(counter);
  QTimer::singleShot(settleMs, &app, [counter, measureMs] {
    const double process = processCpuMs();
    const double thread = clockMs(CLOCK_THREAD_CPUTIME_ID);
    const double wall = clockMs(CLOCK_MONOTONIC);
    counter->counting = true;
    QTimer::singleShot(measureMs, qApp, [counter, process, thread, wall] {
      counter->counting = false;
      std::printf("idle-cpu-ms %.1f %.1f wall-ms %.1f events %lld timers %lld paints %lld updates %lld\n",
                  processCpuMs() - process, clockMs(CLOCK_THREAD_CPUTIME_ID) - thread, clockMs(CLOCK_MONOTONIC) - wall,
                  counter->events, counter->timers, counter->paints, counter->updates);
      std::printf("idle-timers %s\n", qPrintable(top(counter->timersBy, 8)));
      std::printf("idle-paints %s\n", qPrintable(top(counter->paintsBy, 8)));
      std::fflush(stdout);
      std::_Exit(0);
    });
  });
}

inline int settleMs() { return qEnvironmentVariableIsSet("IDLE_SETTLE_MS") ? qEnvironmentVariableIntValue("IDLE_SETTLE_MS") : 15000; }
inline int measureMs() { return qEnvironmentVariableIsSet("IDLE_MEASURE_MS") ? qEnvironmentVariableIntValue("IDLE_MEASURE_MS") : 60000; }

}  // namespace idle_meter
