#pragma once
// What every test process does before and after its QApplication exists.
#include <QApplication>
#include <QString>
#include <QTest>
#include <chrono>
#include <functional>

#include "support/test_wait.h"

class QWidget;

namespace test_support {

class FakeShopServer;

// Before QApplication: a private HOME and XDG folders for this process (removed at exit), and
// the offscreen platform with one 1920x1080 screen (another size with SHOP_TEST_SCREEN=1366x768;
// none with SHOP_TEST_KEEP_PLATFORM set, for running a test on a real display).
void prepareProcess();
// After QApplication: fakes for every facility (memory preferences and credential store, a
// manual clock at the current time, a manual connectivity that is online, an image picker whose
// photo is cancelled, a text recognition that reads nothing, a share facility that records what
// it is given, a browser launcher that opens nothing, the loopback listener on any free port, a
// signature verifier that trusts every file, a process launcher that records what it would start
// and end, haptics that count, package info answering 1.0.0 build 1); and the window thread's
// watchdog, which fails a test whose window thread stays away from its event loop for
// SHOP_TEST_WATCHDOG_SECONDS (30, times SHOP_TEST_TIME_SCALE when set) seconds, naming the test
// and printing its stack.
void installFakePlatform();
// The private home folder of this process.
QString homeDir();

// The application object of a test program. As it goes, before anything of Qt's own state does,
// it ends what the tests left running (requests, the thread pool's work, spawned work, the local
// store's thread: program_end::finish), as the program's main does once its event loop returns.
class TestApplication : public QApplication {
public:
  TestApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  ~TestApplication() override;
};

// Saves a picture of the widget as <SHOP_SCREENSHOT_DIR>/<name>.png when that variable is set,
// once its window has settled (settle, waitForAnimations).
void saveScreenshot(QWidget* widget, const QString& name);

// Delivers every event posted so far and those that they post in turn (layout requests, queued
// calls, deferred deletes), and the window system's events: the windows laid out as they stand
// now. No time passes.
void settle();

// Waits until no animation of `window` runs (a sheet sliding up, the sidebar opening, a
// notification coming in; endless ones, a pulse, do not count): those among its children and
// those of the route on top of each of its navigators. Then settles. False when one still ran
// after `timeoutMs`.
bool waitForAnimations(QWidget* window, int timeoutMs = ceilingMs());

// Waits until the program has no request running (every network manager gone, network_managers.h)
// and the thread pool is idle, then settles: what was asked of the server has arrived, been
// decoded and shown. False when that did not come within `timeoutMs`.
bool waitForQuiet(int timeoutMs = ceilingMs());

// While it lives, each request that `server` receives (to `path` only, when one is given: the
// whole path, "/api/items") is given up `limit` after the server has it unless a byte comes
// first: a test's short silence counts from there, not from the call, which a busy machine may
// take longer than the limit to carry to the server.
class ShortSilence {
public:
  ShortSilence(FakeShopServer& server, std::chrono::milliseconds limit, const QByteArray& path = {});
  ~ShortSilence();
  ShortSilence(const ShortSilence&) = delete;
  ShortSilence& operator=(const ShortSilence&) = delete;

private:
  QMetaObject::Connection connection_;
};

// For a test that must show that something does NOT happen (a request that must not be sent, a
// page that must stay): how long it watches. What it watches for would happen within a few turns
// of the event loop, some milliseconds here; the margin holds on a machine ten times slower and
// busy with other work.
constexpr int kNothingHappensMs = 500;

// Processes events for `ms` unless `happened` turns true first; answers whether it stayed false.
bool staysFalse(const std::function<bool()>& happened, int ms = kNothingHappensMs);

}  // namespace test_support

#define SHOP_TEST_MAIN(TestObject)                     \
  int main(int argc, char** argv) {                    \
    test_support::prepareProcess();                    \
    test_support::TestApplication app(argc, argv);     \
    app.setAttribute(Qt::AA_Use96Dpi, true);           \
    test_support::installFakePlatform();               \
    TestObject tc;                                     \
    QTEST_SET_MAIN_SOURCE_PATH                         \
    return QTest::qExec(&tc, argc, argv);              \
  }
