// Start to first paint: the program's sign-in page, and its dashboard with a stored session,
// against a bare frameless Qt window with one label. Each probe is started as a new process, in
// turn, in a fresh private home (so the program starts as on a new machine: on its sign-in page,
// or with the session its probe lays down); the time runs from just before the process is started
// to its first paint. Prints the median of each and their ratios (target: at most 1.5).
//   bench_startup [rounds]          (default 15)
//   bench_startup --real [rounds]   the dashboard's start on the real path, against the bare window:
//     the benchmark runs itself again in a private D-Bus session (dbus-run-session) with
//     gnome-keyring's Secret Service started and unlocked there, and the fake shop server of the
//     tests (its demo shop) live on a loopback port; before each timed start the session is laid
//     down by signing in to that server, the token kept in that keyring, so the timed start reads
//     it back from the keyring over D-Bus and asks the live server for what the dashboard shows.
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
bool runProbe(const QString& program, Sample& sample, const QStringList& prepare = {},
              const QProcessEnvironment& extra = {}) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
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

// The real path, run inside the private D-Bus session: the keyring and the live server started,
// then the bare window and the dashboard with a stored session, in turn.
int runRealPath(int rounds) {
  const QString dir = QCoreApplication::applicationDirPath();
  QTemporaryDir keyringHome;
  QProcessEnvironment keyringEnv = QProcessEnvironment::systemEnvironment();
  keyringEnv.insert(QStringLiteral("HOME"), keyringHome.path());
  keyringEnv.insert(QStringLiteral("XDG_DATA_HOME"), keyringHome.path() + QStringLiteral("/data"));
  QProcess keyring;
  keyring.setProcessEnvironment(keyringEnv);
  keyring.start(QStringLiteral("gnome-keyring-daemon"),
                {QStringLiteral("--unlock"), QStringLiteral("--components=secrets"), QStringLiteral("--daemonize")});
  keyring.write("bench-keyring");  // the new login keyring's password, read from standard input
  keyring.closeWriteChannel();
  if (!keyring.waitForFinished(20000) || keyring.exitCode() != 0) {
    std::fprintf(stderr, "gnome-keyring-daemon did not start: %s\n", keyring.readAllStandardError().constData());
    return 1;
  }
  QProcess server;
  server.start(QStringLiteral(FAKE_SHOP_SERVER), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                                                  QStringLiteral("demo"), QStringLiteral("--quiet")});
  QString url, account;
  while ((url.isEmpty() || account.isEmpty()) && server.waitForReadyRead(20000)) {
    while (server.canReadLine()) {
      const QString line = QString::fromUtf8(server.readLine()).trimmed();
      if (line.startsWith(QStringLiteral("Fake shop server: "))) url = line.mid(18);
      if (line.startsWith(QStringLiteral("Demo account: "))) account = line.mid(14);
    }
  }
  const QStringList credentials = account.split(QStringLiteral(" / "));
  if (url.isEmpty() || credentials.size() != 2) {
    std::fprintf(stderr, "the fake shop server did not start\n");
    return 1;
  }
  QProcessEnvironment real;
  real.insert(QStringLiteral("PROBE_REAL_PATH"), QStringLiteral("1"));
  real.insert(QStringLiteral("SHOP_API_BASE_URL"), url);
  real.insert(QStringLiteral("PROBE_EMAIL"), credentials[0]);
  real.insert(QStringLiteral("PROBE_PASSWORD"), credentials[1]);
  const QString bare = dir + QStringLiteral("/probe_bare");
  const QString dashboard = dir + QStringLiteral("/probe_dashboard");
  const QStringList session{QStringLiteral("--lay-session")};
  std::vector<double> bareMs, dashboardMs;
  Sample b, d;
  int status = 0;
  if (!runProbe(bare, b) || !runProbe(dashboard, d, session, real)) status = 1;
  for (int i = 0; status == 0 && i < rounds; ++i) {
    if (!runProbe(bare, b) || !runProbe(dashboard, d, session, real)) {
      status = 1;
      break;
    }
    bareMs.push_back(b.ms);
    dashboardMs.push_back(d.ms);
  }
  server.kill();
  server.waitForFinished();
  if (status != 0) return status;
  const double bareMedian = median(bareMs);
  const double dashboardMedian = median(dashboardMs);
  std::printf("the real path: a private D-Bus session, gnome-keyring unlocked in it, the fake shop server live at %s\n",
              qPrintable(url));
  std::printf("bare window    %8.1f ms to first paint (median of %d), %d shared libraries\n", bareMedian, rounds,
              b.libraries);
  std::printf("dashboard      %8.1f ms to first paint with a session stored in the keyring (median of %d), %d shared"
              " libraries\n",
              dashboardMedian, rounds, d.libraries);
  std::printf("ratio, session on the real path %8.2fx (target: at most 1.50x)\n", dashboardMedian / bareMedian);
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (first == QStringLiteral("--real") || first == QStringLiteral("--real-inside")) {
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
    if (first == QStringLiteral("--real-inside")) return runRealPath(rounds);
    // A private session bus of its own, ended with the run (and the keyring with it).
    return QProcess::execute(QStringLiteral("dbus-run-session"),
                             {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                              QStringLiteral("--real-inside"), QString::number(rounds)});
  }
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
