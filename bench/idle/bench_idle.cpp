// An idle program: the program on its dashboard, signed in to a live shop server (the tests' fake
// shop server, its demo shop), left alone for a minute, with a support message unread (the
// support button's halo breathing) and with none; against a bare frameless Qt window of the same
// size left alone as long. Each is a process of its own in a fresh home folder; each settles first
// (IDLE_SETTLE_MS, 15 s), then measures (IDLE_MEASURE_MS, 60 s): the CPU time of the whole process
// and of its window's thread, against the wall time, and what woke the window's thread (timer
// events by receiver, paints by widget). Target: the program at most 1% of a core.
//   bench_idle            (run from build/bench/bin, beside the probes)
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Idle {
  double processMs = 0, threadMs = 0, wallMs = 0;
  long long events = 0, timers = 0, paints = 0, updates = 0;
  QString timersBy, paintsBy;
  double share() const { return processMs / wallMs * 100.0; }
  double threadShare() const { return threadMs / wallMs * 100.0; }
  double perSecond(long long n) const { return double(n) / (wallMs / 1000.0); }
};

bool runProbe(const QString& program, const QProcessEnvironment& extra, Idle& out) {
  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
  env.insert(QStringLiteral("HOME"), home.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
  if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, {});
  if (!process.waitForFinished(10 * 60 * 1000)) {
    process.kill();
    std::fprintf(stderr, "%s did not finish\n", qPrintable(program));
    return false;
  }
  const QString text = QString::fromUtf8(process.readAllStandardOutput());
  const QRegularExpression cpu(QStringLiteral(
      R"(idle-cpu-ms (\S+) (\S+) wall-ms (\S+) events (\d+) timers (\d+) paints (\d+) updates (\d+))"));
  const QRegularExpressionMatch m = cpu.match(text);
  if (!m.hasMatch()) {
    std::fprintf(stderr, "%s printed no measurement: %s\n", qPrintable(program), qPrintable(text));
    return false;
  }
  out.processMs = m.captured(1).toDouble();
  out.threadMs = m.captured(2).toDouble();
  out.wallMs = m.captured(3).toDouble();
  out.events = m.captured(4).toLongLong();
  out.timers = m.captured(5).toLongLong();
  out.paints = m.captured(6).toLongLong();
  out.updates = m.captured(7).toLongLong();
  for (const QString& line : text.split(u'\n')) {
    if (line.startsWith(QStringLiteral("idle-timers "))) out.timersBy = line.mid(12);
    if (line.startsWith(QStringLiteral("idle-paints "))) out.paintsBy = line.mid(12);
  }
  return true;
}

void print(const char* what, const Idle& i) {
  std::printf("%s: %.2f%% of a core (%.1f ms of CPU in %.1f s), the window's thread %.2f%%; %.1f events/s, "
              "%.1f timer events/s, %.1f paints/s\n",
              what, i.share(), i.processMs, i.wallMs / 1000.0, i.threadShare(), i.perSecond(i.events),
              i.perSecond(i.timers), i.perSecond(i.paints));
  std::printf("  timers: %s\n  paints: %s\n", qPrintable(i.timersBy), qPrintable(i.paintsBy));
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QString dir = QCoreApplication::applicationDirPath();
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
  QProcessEnvironment signedIn;
  signedIn.insert(QStringLiteral("SHOP_API_BASE_URL"), url);
  signedIn.insert(QStringLiteral("PROBE_EMAIL"), credentials[0]);
  signedIn.insert(QStringLiteral("PROBE_PASSWORD"), credentials[1]);
  QProcessEnvironment allRead = signedIn;
  allRead.insert(QStringLiteral("PROBE_MARK_READ"), QStringLiteral("1"));
  Idle bare, unread, read;
  const bool ok = runProbe(dir + QStringLiteral("/probe_idle_bare"), {}, bare) &&
                  runProbe(dir + QStringLiteral("/probe_idle_program"), signedIn, unread) &&
                  runProbe(dir + QStringLiteral("/probe_idle_program"), allRead, read);
  server.kill();
  server.waitForFinished();
  if (!ok) return 1;
  std::printf("idle, after %.0f s settled, over %.0f s each (the fake shop server at %s)\n",
              qEnvironmentVariableIsSet("IDLE_SETTLE_MS") ? qEnvironmentVariableIntValue("IDLE_SETTLE_MS") / 1000.0 : 15.0,
              bare.wallMs / 1000.0, qPrintable(url));
  print("bare window", bare);
  print("dashboard, a support message unread", unread);
  print("dashboard, nothing unread", read);
  std::printf("dashboard / bare window: %.1fx (a message unread), %.1fx (nothing unread); target: the program at most "
              "1%% of a core: %s\n",
              unread.processMs / bare.processMs, read.processMs / bare.processMs,
              unread.share() <= 1.0 && read.share() <= 1.0 ? "met" : "not met");
  return 0;
}
