#pragma once
// What every test process does before and after its QApplication exists.
#include <QApplication>
#include <QString>
#include <QTest>

class QWidget;

namespace test_support {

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
// SHOP_TEST_WATCHDOG_SECONDS (30) seconds, naming the test and printing its stack.
void installFakePlatform();
// The private home folder of this process.
QString homeDir();

// Saves a picture of the widget as <SHOP_SCREENSHOT_DIR>/<name>.png when that variable is set.
void saveScreenshot(QWidget* widget, const QString& name);

}  // namespace test_support

#define SHOP_TEST_MAIN(TestObject)                     \
  int main(int argc, char** argv) {                    \
    test_support::prepareProcess();                    \
    QApplication app(argc, argv);                      \
    app.setAttribute(Qt::AA_Use96Dpi, true);           \
    test_support::installFakePlatform();               \
    TestObject tc;                                     \
    QTEST_SET_MAIN_SOURCE_PATH                         \
    return QTest::qExec(&tc, argc, argv);              \
  }
