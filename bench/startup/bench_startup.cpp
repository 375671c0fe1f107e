// Start to first paint: the program's sign-in page, and its dashboard with a stored session,
// against a bare frameless Qt window with one label. Each probe is started as a new process, in
// turn, in a fresh private home (so the program starts as on a new machine: on its sign-in page,
// or with the session its probe lays down); the time runs from just before the process is started
// to its first paint. Prints the median of each and their ratios (target: at most 1.5).
//   bench_startup [rounds]   (default 15)
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

long long monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Sample {
  double ms = 0;
  int libraries = 0;
};

// Runs the probe in a fresh home folder; `prepare`: arguments of an untimed run of the same probe
// first (laying down what the timed start finds).
bool runProbe(const QString& program, Sample& sample, const QStringList& prepare = {}) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
  if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  if (!prepare.isEmpty()) {
    QProcess preparing;
    preparing.setProcessEnvironment(env);
    preparing.start(program, prepare);
    if (!preparing.waitForFinished(60000) || preparing.exitCode() != 0) {
      std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(prepare.join(u' ')));
      return false;
    }
  }
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const long long started = monotonicNs();
  process.start(program, {});
  if (!process.waitForFinished(60000)) {
    process.kill();
    std::fprintf(stderr, "%s did not finish\n", qPrintable(program));
    return false;
  }
  const QByteArray out = process.readAllStandardOutput();
  long long painted = 0;
  if (std::sscanf(out.constData(), "first-paint-ns %lld libraries %d", &painted, &sample.libraries) != 2) {
    std::fprintf(stderr, "%s printed no first paint: %s\n", qPrintable(program), out.constData());
    return false;
  }
  sample.ms = double(painted - started) / 1e6;
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
  const QString dir = QCoreApplication::applicationDirPath();
  const QString bare = dir + QStringLiteral("/probe_bare");
  const QString program = dir + QStringLiteral("/probe_program");
  const QString dashboard = dir + QStringLiteral("/probe_dashboard");
  std::vector<double> bareMs, programMs, dashboardMs;
  Sample b, p, d;
  // One warm-up of each fills the file cache.
  const QStringList session{QStringLiteral("--lay-session")};
  if (!runProbe(bare, b) || !runProbe(program, p) || !runProbe(dashboard, d, session)) return 1;
  for (int i = 0; i < rounds; ++i) {
    if (!runProbe(bare, b) || !runProbe(program, p) || !runProbe(dashboard, d, session)) return 1;
    bareMs.push_back(b.ms);
    programMs.push_back(p.ms);
    dashboardMs.push_back(d.ms);
  }
  const double bareMedian = median(bareMs);
  const double programMedian = median(programMs);
  const double dashboardMedian = median(dashboardMs);
  std::printf("bare window    %8.1f ms to first paint (median of %d), %d shared libraries\n",
              bareMedian, rounds, b.libraries);
  std::printf("sign-in page   %8.1f ms to first paint (median of %d), %d shared libraries\n",
              programMedian, rounds, p.libraries);
  std::printf("dashboard      %8.1f ms to first paint with a stored session (median of %d), %d shared libraries\n",
              dashboardMedian, rounds, d.libraries);
  std::printf("fastest: bare %.1f ms, sign-in %.1f ms, dashboard %.1f ms\n", *std::min_element(bareMs.begin(), bareMs.end()),
              *std::min_element(programMs.begin(), programMs.end()), *std::min_element(dashboardMs.begin(), dashboardMs.end()));
  std::printf("ratio, sign-in %8.2fx (target: at most 1.50x)\n", programMedian / bareMedian);
  std::printf("ratio, session %8.2fx (target: at most 1.50x)\n", dashboardMedian / bareMedian);
  return 0;
}
