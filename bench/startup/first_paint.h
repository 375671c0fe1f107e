#pragma once
// What both start-up probes do on their first paint: print the monotonic clock (nanoseconds, the
// clock bench_startup reads before it starts the probe) and the number of shared libraries loaded,
// then leave at once, without tearing anything down.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <link.h>

namespace first_paint {

inline long long monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

inline int loadedLibraries() {
  int count = 0;
  dl_iterate_phdr([](dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name && std::strlen(info->dlpi_name) > 0) ++*static_cast<int*>(data);
    return 0;
  }, &count);
  return count;
}

// Reports once the first widget accepted by `isTarget` has been painted.
template <typename Target>
class Watcher final : public QObject {
public:
  explicit Watcher(Target isTarget) : isTarget_(isTarget) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && isTarget_(widget)) {
        done_ = true;
        // The paint itself happens after the filter: report once the event loop is back.
        QMetaObject::invokeMethod(this, [] {
          std::printf("first-paint-ns %lld libraries %d\n", monotonicNs(), loadedLibraries());
          std::fflush(stdout);
          std::_Exit(0);
        }, Qt::QueuedConnection);
      }
    }
    return false;
  }

private:
  Target isTarget_;
  bool done_ = false;
};

template <typename Target>
void watch(QCoreApplication& app, Target isTarget) {
  app.installEventFilter(new Watcher<Target>(isTarget));
}

}  // namespace first_paint
