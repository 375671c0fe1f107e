#include "support/test_env.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "platform/browser_launcher.h"
#include "core/app_config.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/credential_store.h"
#include "platform/haptics.h"
#include "platform/package_info.h"
#include "platform/process_launcher.h"
#include "platform/signature_verifier.h"
#include "platform/image_picker.h"
#include "platform/loopback_listener.h"
#include "platform/modules.h"
#include "platform/preferences.h"
#include "platform/text_recognizer.h"
#include "platform/share_facility.h"
#include "services/network_exchange.h"
#include "services/network_managers.h"
#include "services/program_end.h"
#include "services/reply_silence.h"
#include "support/fake_shop_server.h"
#include "ui/navigator.h"

namespace test_support {

namespace {
QTemporaryDir*& privateHome() {
  static QTemporaryDir* dir = nullptr;
  return dir;
}
// The window thread's watchdog. Every quarter of a second a thread of its own posts an event to
// the window thread, unless the last one is still waiting; the window thread answers it when its
// event loop comes round to it. A test whose window thread leaves one unanswered for the limit
// within one test function (a loop of layouts that never settles, events that breed events, work
// that never ends) is stopped there: the watchdog names the test, prints the window thread's
// stack and ends the process with a failure, instead of the run waiting for ctest's time-out.
// The limit (SHOP_TEST_WATCHDOG_SECONDS, 30 by default, times SHOP_TEST_TIME_SCALE when that is
// set) holds on a machine ten times slower than a healthy test needs; 0 turns the watchdog off.
class Watchdog : public QObject {
public:
  static constexpr QEvent::Type kPing = QEvent::Type(QEvent::User + 917);

  explicit Watchdog(std::chrono::seconds limit) : limit_(limit), windowThread_(pthread_self()) {
    std::signal(SIGUSR2, &Watchdog::printStack);
    thread_ = std::thread([this] { run(); });
  }

  ~Watchdog() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

protected:
  bool event(QEvent* event) override {
    if (event->type() != kPing) return QObject::event(event);
    answered_.store(true);
    return true;
  }

private:
  static void printStack(int) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
  }

  void run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    Clock::time_point askedAt{};
    const char* askedIn = nullptr;
    bool asked = false;
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; });
      if (stopping_) break;
      // Only the pointer is read here: which test function runs, not its name.
      const char* function = QTest::currentTestFunction();
      if (asked && answered_.load()) asked = false;
      if (!asked) {
        answered_.store(false);
        asked = true;
        askedAt = Clock::now();
        askedIn = function;
        QCoreApplication::postEvent(this, new QEvent(kPing));
        continue;
      }
      if (function != askedIn) {  // the test moved on to another function meanwhile
        askedAt = Clock::now();
        askedIn = function;
        continue;
      }
      if (Clock::now() - askedAt < limit_ || !function) continue;
      // The window thread is stuck inside this test: its name and data row stay put.
      const char* tag = QTest::currentDataTag();
      std::fprintf(stderr,
                   "FAIL!  : %s %s(%s) the window thread has not come back to its event loop for %lld s: a loop that "
                   "never settles or work that never ends. Its stack:\n",
                   QTest::currentAppName(), function, tag ? tag : "", static_cast<long long>(limit_.count()));
      std::fflush(stderr);
      pthread_kill(windowThread_, SIGUSR2);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      std::fflush(stderr);
      _exit(3);
    }
  }

  const std::chrono::seconds limit_;
  const pthread_t windowThread_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> answered_{false};
};

Watchdog*& watchdog() {
  static Watchdog* dog = nullptr;
  return dog;
}

void startWatchdog() {
  if (watchdog()) return;
  bool ok = false;
  int seconds = qEnvironmentVariableIntValue("SHOP_TEST_WATCHDOG_SECONDS", &ok);
  if (!ok) {
    // A run on a busy machine (scripts/test-under-load) says how many times slower than an
    // ordinary run it expects each program to be; the window thread gets that much longer too.
    bool scaled = false;
    const int scale = qEnvironmentVariableIntValue("SHOP_TEST_TIME_SCALE", &scaled);
    seconds = 30 * (scaled && scale > 1 ? scale : 1);
  }
  if (seconds <= 0) return;
  watchdog() = new Watchdog(std::chrono::seconds(seconds));
  // Stopped with the application, before anything of it goes.
  qAddPostRoutine([] {
    delete watchdog();
    watchdog() = nullptr;
  });
}

}  // namespace

namespace {

// Qt Test 6.4 puts the handlers its crash handler replaced back after a run only where they were
// not the default action: where one was, Qt's handler stays, and the next run in the same process
// (an area with several test objects) takes it for the handler to pass the signal on to, so a
// crash or a leak report at exit then calls it for ever, gigabytes of "Received signal 6" until
// the time-out. A stand-in for the default action, which Qt puts back, keeps the chain sound: it
// does what the default does.
void standInForDefaultSignalActions() {
  for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGILL, SIGBUS, SIGFPE, SIGSEGV, SIGPIPE, SIGTERM}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_flags != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction standIn {};
    sigemptyset(&standIn.sa_mask);
    // Reset to the default on entry, then raised again: the default action, as if never caught.
    standIn.sa_flags = SA_RESETHAND | SA_NODEFER;
    standIn.sa_handler = [](int caught) { std::raise(caught); };
    sigaction(signal, &standIn, nullptr);
  }
}

}  // namespace

void prepareProcess() {
  standInForDefaultSignalActions();
  auto*& home = privateHome();
  if (!home) {
    home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kestrelle-test-XXXXXX"));
    std::atexit([] {
      delete privateHome();
      privateHome() = nullptr;
    });
  }
  const QString root = home->path();
  const auto mk = [&](const char* sub) {
    const QString p = root + u'/' + QLatin1String(sub);
    QDir().mkpath(p);
    QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return p.toLocal8Bit();
  };
  qputenv("HOME", root.toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", mk(".config"));
  qputenv("XDG_DATA_HOME", mk(".local/share"));
  qputenv("XDG_CACHE_HOME", mk(".cache"));
  qputenv("XDG_STATE_HOME", mk(".local/state"));
  qputenv("XDG_RUNTIME_DIR", mk("runtime"));
  qputenv("XDG_DOCUMENTS_DIR", mk("Documents"));
  qputenv("TMPDIR", mk("tmp"));
  if (!qEnvironmentVariableIsSet("SHOP_TEST_KEEP_PLATFORM")) {
    QByteArray config(SHOP_TEST_OFFSCREEN_CONFIG);
    // SHOP_TEST_SCREEN=<width>x<height>: one screen of that size in place of 1920x1080.
    const QByteArray screen = qgetenv("SHOP_TEST_SCREEN");
    if (const qsizetype x = screen.indexOf('x'); x > 0) {
      QFile base(QString::fromLocal8Bit(SHOP_TEST_OFFSCREEN_CONFIG));
      QFile own(root + QStringLiteral("/offscreen.json"));
      if (base.open(QIODevice::ReadOnly) && own.open(QIODevice::WriteOnly)) {
        QByteArray text = base.readAll();
        text.replace("\"width\": 1920", "\"width\": " + screen.left(x));
        text.replace("\"height\": 1080", "\"height\": " + screen.mid(x + 1));
        own.write(text);
        config = own.fileName().toLocal8Bit();
      }
    }
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config);
  }
  qputenv("QT_SCALE_FACTOR", "1");
  // A crash or a time-out ends the test program with what it printed: Qt Test never attaches a
  // debugger to it (a debugger attached to a crashing sanitizer build hung the run).
  if (!qEnvironmentVariableIsSet("QTEST_DISABLE_STACK_DUMP")) qputenv("QTEST_DISABLE_STACK_DUMP", "1");
  qunsetenv("SHOP_API_BASE_URL");
  modules::setModuleFolder(QStringLiteral(SHOP_MODULE_DIR));
}

void installFakePlatform() {
  // No test ever reaches the build's real server: a request that a test did not point at a fake
  // server is refused at once on the loopback address.
  app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:9/api"));
  Preferences::install(createMemoryPreferences());
  CredentialStore::install(createMemoryCredentialStore());
  Clock::install(std::make_unique<ManualClock>());
  Connectivity::install(std::make_unique<ManualConnectivity>(true));
  ImagePicker::install(std::make_unique<ManualImagePicker>());
  TextRecognition::install(std::make_unique<ManualTextRecognition>());
  ShareFacility::install(std::make_unique<RecordingShareFacility>());
  // No test ever opens a real browser; the loopback listener takes any free port.
  BrowserLauncher::install(std::make_unique<ManualBrowserLauncher>());
  LoopbackListener::install(createLoopbackListener(LoopbackOptions{0, std::chrono::seconds(300), {}}));
  SignatureVerifier::install(std::make_unique<ManualSignatureVerifier>());
  ProcessLauncher::install(std::make_unique<RecordingProcessLauncher>());
  Haptics::install(std::make_unique<CountingHaptics>());
  PackageInfo::install(std::make_unique<ManualPackageInfo>());
  startWatchdog();
}

TestApplication::~TestApplication() { program_end::finish(); }

QString homeDir() { return privateHome() ? privateHome()->path() : QString(); }

void saveScreenshot(QWidget* widget, const QString& name) {
  const QString dir = qEnvironmentVariable("SHOP_SCREENSHOT_DIR");
  if (dir.isEmpty() || !widget) return;
  waitForAnimations(widget->window());
  QDir().mkpath(dir);
  widget->grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

void settle() {
  // As QTest::qWait turns the event loop, with no time given to it.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents();
}

namespace {
bool animating(QWidget* window) {
  QList<QAbstractAnimation*> animations = window->findChildren<QAbstractAnimation*>();
  for (ui::Navigator* navigator : window->findChildren<ui::Navigator*>()) {
    if (ui::Route* top = navigator->top()) animations += top->findChildren<QAbstractAnimation*>();
  }
  for (const QAbstractAnimation* a : animations) {
    if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0) return true;
  }
  return false;
}
}  // namespace

bool waitForAnimations(QWidget* window, int timeoutMs) {
  settle();
  const QPointer<QWidget> watched(window);
  const bool still = QTest::qWaitFor([&] { return !watched || !animating(watched); }, timeoutMs);
  settle();
  return still;
}

bool waitForQuiet(int timeoutMs) {
  const auto quiet = [] {
    return network_managers::alive() == 0 && network_exchange::running() == 0 && network_exchange::managers() == 0 &&
           QThreadPool::globalInstance()->activeThreadCount() == 0;
  };
  QDeadlineTimer deadline(timeoutMs);
  do {
    if (!QTest::qWaitFor(quiet, int(qMax<qint64>(0, deadline.remainingTime())))) return false;
    settle();  // what the answers start in turn counts too
  } while (!quiet() && !deadline.hasExpired());
  return quiet();
}

ShortSilence::ShortSilence(FakeShopServer& server, std::chrono::milliseconds limit, const QByteArray& path) {
  connection_ = QObject::connect(&server, &FakeShopServer::requestReceived, &server,
                                 [limit, path](const RecordedRequest& request) {
                                   if (path.isEmpty() || request.path() == path) reply_silence::shortenWaiting(limit);
                                 });
}

ShortSilence::~ShortSilence() { QObject::disconnect(connection_); }

bool staysFalse(const std::function<bool()>& happened, int ms) {
  return !QTest::qWaitFor(happened, ms);
}

}  // namespace test_support
