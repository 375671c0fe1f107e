#pragma once
// What the benchmark programs read of their own process: its resident memory and the stalls of
// the window's event loop.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

namespace bench_meters {

// A figure of /proc/self/status, in bytes ("VmRSS:", "VmHWM:").
inline double statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::strlen(key))) * 1024.0;
  }
  return 0;
}
inline double residentBytes() { return statusBytes("VmRSS:"); }
inline double peakResidentBytes() { return statusBytes("VmHWM:"); }

// Starts the peak (VmHWM) over from what the process holds now.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// What the process's heap holds in use (every arena, the blocks mapped of their own included):
// unlike the resident size, not moved by what the heap gives back to the system meanwhile.
inline double heapInUseBytes() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks) + double(info.hblkhd);
}

inline double mb(double bytes) { return bytes / (1024.0 * 1024.0); }

// Runs the window's event loop as the program's own loop runs, asleep until something happens,
// until `done` holds or `ms` have passed; answers whether `done` holds. (processEvents with a time
// limit returns at once when nothing waits: looping on it keeps the window's thread spinning
// against the threads that fetch and decode, and the local server's, on the page's side and the
// floor's alike.)
template <typename Done>
bool runUntil(Done done, double ms = 180000) {
  QElapsedTimer t;
  t.start();
  QTimer deadline;  // wakes the loop when the time is up and nothing else has
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);
  while (!done()) {
    const double left = ms - double(t.nsecsElapsed()) / 1e6;
    if (left <= 0) break;
    deadline.start(int(std::ceil(left)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return done();
}

// The longest gap between the ticks of a 1 ms timer on the window's thread, from start() on,
// over the whole run and over each phase of it.
class StallMeter {
public:
  StallMeter() {
    ticker_.setInterval(1);
    ticker_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    longest_ = 0;
    phase_ = 0;
    since_.start();
    ticker_.start();
  }
  // Stops and gives the longest stall since start().
  double stop() {
    if (ticker_.isActive()) tick();
    ticker_.stop();
    return longest_;
  }
  // The longest stall since the last call (of one phase).
  double phaseMs() {
    tick();
    const double out = phase_;
    phase_ = 0;
    return out;
  }

private:
  void tick() {
    const double gap = double(since_.nsecsElapsed()) / 1e6;
    longest_ = std::max(longest_, gap);
    phase_ = std::max(phase_, gap);
    since_.restart();
  }
  QTimer ticker_;
  QElapsedTimer since_;
  double longest_ = 0;
  double phase_ = 0;
};

// The machine's load (the first three figures of /proc/loadavg), for a figure printed beside it.
inline std::string machineLoad() {
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return "unknown";
  double one = 0, five = 0, fifteen = 0;
  const int read = std::fscanf(f, "%lf %lf %lf", &one, &five, &fifteen);
  std::fclose(f);
  if (read != 3) return "unknown";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
  return text;
}

}  // namespace bench_meters
