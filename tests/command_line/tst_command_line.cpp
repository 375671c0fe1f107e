// The program's command line: --help and --version answered before anything starts, an unknown
// option or an argument refused with status 2, and Qt's own options left to Qt. The reading is
// tried case by case; the built program (KESTRELLE_PROGRAM) is then run as a user runs it.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "app/command_line.h"
#include "core/build_config.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"

using namespace test_support;
using command_line::Action;

// Checks the command line at two levels. The first table calls command_line::read() in the test's
// own process and compares the action and a part of the text; the second starts the built program
// as a child process and compares its exit status and both output streams. A last case lets the
// program start for real and follows its log and its requests. Both child runs take their
// environment from withoutDisplay(), which points the program at a fake shop server living in the
// test process. The metatype lets Action travel through QTest's data tables.
Q_DECLARE_METATYPE(command_line::Action)

namespace {

// Empty when the variable is not set; initTestCase() then stops the run, since an empty path is no
// executable file.
QString programPath() { return qEnvironmentVariable("KESTRELLE_PROGRAM"); }

// The environment of a child program that can make no window: the X11 platform without a
// display. A program that made its application object there would end with Qt's "could not
// connect to display" instead of answering.
QProcessEnvironment withoutDisplay(const QString& serverUrl) {
  // Starts from the test's own environment so that the child keeps things such as library paths;
  // the changes below touch this copy alone.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Qt reads this variable when the application object is made, and a -platform option overrides
  // it. qtOptionsReachQt() relies on that order.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  // The xcb platform finds its display through this variable. Without it Qt aborts, which the
  // tests see as a crash exit or a program that stopped early.
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("SHOP_API_BASE_URL"), serverUrl);
  return environment;
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QTest runs no test function after initTestCase() fails, so a missing program also stops the
  // cases that only call read().
  void initTestCase() {
    QVERIFY2(QFileInfo(programPath()).isExecutable(), "KESTRELLE_PROGRAM names no program");
  }

  // Read in order: the first answer or refusal decides; Qt's options (one dash or two) and
  // their values pass, as Qt itself reads them.
  void readsTheArgumentsInOrder_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    // A part of the expected text, looked for with contains(). The Run rows leave it empty, which
    // any text contains, so they check the action alone.
    QTest::addColumn<QString>("says");

    const QString version = QString::fromLatin1(build_config::kAppVersion);
    QTest::newRow("nothing") << QStringList{} << Action::Run << QString();
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"} << Action::Run << QString();
    QTest::newRow("--platform") << QStringList{"--platform", "offscreen"} << Action::Run << QString();
    // These two options take their value joined with '='. -platform does not, and the row with
    // "-platform=offscreen" below is refused for it.
    QTest::newRow("Qt's flags and joined values")
        << QStringList{"-reverse", "-style=Fusion", "--stylesheet=shop.qss", "-widgetcount"} << Action::Run
        << QString();
    QTest::newRow("X11 and session options")
        << QStringList{"-display", ":1", "-name", "shop", "-geometry", "800x600", "-session", "a_1"}
        << Action::Run << QString();
    // -qwindowtitle takes the next argument whatever it looks like, so "--version" is a window
    // title here. A search for "--version" anywhere in the list would wrongly print the version.
    QTest::newRow("a value that looks like an option is Qt's")
        << QStringList{"-qwindowtitle", "--version"} << Action::Run << QString();
    QTest::newRow("end of options, nothing after") << QStringList{"--"} << Action::Run << QString();

    QTest::newRow("--help") << QStringList{"--help"} << Action::Help << "Usage: kestrelle [options]";
    QTest::newRow("-h") << QStringList{"-h"} << Action::Help << "Usage: kestrelle [options]";
    QTest::newRow("--version") << QStringList{"--version"} << Action::Version << "Kestrelle " + version;
    QTest::newRow("-v") << QStringList{"-v"} << Action::Version << "Kestrelle " + version;
    QTest::newRow("--version after a Qt option")
        << QStringList{"-platform", "offscreen", "--version"} << Action::Version << "Kestrelle " + version;
    QTest::newRow("the first answer wins") << QStringList{"--version", "--help"} << Action::Version
                                           << "Kestrelle " + version;
    // Reading stops at --help and never reaches --bogus. With the two swapped, as in a row further
    // down, the result is a refusal.
    QTest::newRow("an answer before a wrong option")
        << QStringList{"--help", "--bogus"} << Action::Help << "Usage: kestrelle [options]";

    QTest::newRow("unknown long option") << QStringList{"--bogus"} << Action::Refuse
                                         << "kestrelle: unknown option '--bogus'";
    QTest::newRow("unknown short option") << QStringList{"-x"} << Action::Refuse
                                          << "kestrelle: unknown option '-x'";
    QTest::newRow("a wrong option before --help")
        << QStringList{"--bogus", "--help"} << Action::Refuse << "unknown option '--bogus'";
    // The message quotes the argument whole, with its "=all", instead of cutting it at the '='.
    QTest::newRow("--help with a value") << QStringList{"--help=all"} << Action::Refuse
                                         << "unknown option '--help=all'";
    QTest::newRow("a value joined where Qt reads it apart")
        << QStringList{"-platform=offscreen"} << Action::Refuse << "unknown option '-platform=offscreen'";
    // -platform is the last argument, so there is no next one to take as its value.
    QTest::newRow("a Qt option without its value") << QStringList{"-platform"} << Action::Refuse
                                                   << "option '-platform' needs a value";
    QTest::newRow("a file") << QStringList{"rentals.db"} << Action::Refuse
                            << "unexpected argument 'rentals.db'";
    // After "--" nothing counts as an option, so "--help" is refused as a plain argument and gives
    // no help.
    QTest::newRow("an option after --") << QStringList{"--", "--help"} << Action::Refuse
                                         << "unexpected argument '--help'";
    QTest::newRow("a lone dash") << QStringList{"-"} << Action::Refuse << "unexpected argument '-'";
  }

  void readsTheArgumentsInOrder() {
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, says);
    // The program's path goes first, as in argv, and read() has to skip it; otherwise even the row
    // "nothing" would be refused for an unexpected argument.
    const command_line::Reading reading =
        command_line::read(QStringList{QStringLiteral("/usr/bin/kestrelle")} + arguments);
    QCOMPARE(reading.action, action);
    QVERIFY2(reading.text.contains(says), qPrintable(reading.text));
    if (action == Action::Refuse) {
      QVERIFY2(reading.text.contains(QStringLiteral("Try 'kestrelle --help'")), qPrintable(reading.text));
    }
  }

  // The built program answers, and fails as it should, without a display and without a request
  // to the shop server: it made no application object, no window and no request.
  void theProgramAnswersBeforeItStarts_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Parts that must each appear in standard output. An empty list demands that nothing at all is
    // printed there.
    QTest::addColumn<QStringList>("printed");
    // The whole of standard error, compared exactly, unlike the parts in `printed`.
    QTest::addColumn<QString>("complaint");

    // Both values go into one arg() call, so a '%' sequence inside the first cannot be taken for
    // the place of the second.
    const QString version = QStringLiteral("Kestrelle %1 (build %2)\n")
                                .arg(QString::fromLatin1(build_config::kAppVersion),
                                     QString::fromLatin1(build_config::kBuildNumber));
    const QStringList help{"Usage: kestrelle [options]", "-h, --help", "-v, --version", "-platform <name>",
                           "SHOP_API_BASE_URL", "SHOP_GOOGLE_AUTH_ORIGIN", "QT_LOGGING_RULES",
                           QString::fromLatin1(build_config::kApiBaseUrl)};
    QTest::newRow("--version") << QStringList{"--version"} << 0 << QStringList{version} << QString();
    QTest::newRow("-v") << QStringList{"-v"} << 0 << QStringList{version} << QString();
    QTest::newRow("--version after -platform")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << QStringList{version} << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QString();
    QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QString();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QStringList{}
                                    << "kestrelle: unknown option '--bogus'\n"
                                       "Try 'kestrelle --help' for the options it takes.\n";
    QTest::newRow("a file") << QStringList{"shop.db"} << 2 << QStringList{}
                            << "kestrelle: unexpected argument 'shop.db': the program opens no files\n"
                               "Try 'kestrelle --help' for the options it takes.\n";
  }

  void theProgramAnswersBeforeItStarts() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, printed);
    QFETCH(QString, complaint);

    // A new server for each row, listening before the program starts, so that a request would be
    // recorded here instead of failing to connect.
    FakeShopServer server;
    QVERIFY(server.listen());
    QProcess program;
    program.setProcessEnvironment(withoutDisplay(server.baseUrl()));
    program.start(programPath(), arguments);
    // Waits with the event loop running, so the server in this process can still take requests; a
    // blocking wait on the process would hold it up.
    QTRY_COMPARE(program.state(), QProcess::NotRunning);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    // Comes before the status check because exitCode() means something only after a normal exit.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // QVERIFY2 instead of QCOMPARE, so that a wrong status is reported together with what the
    // program complained about.
    QVERIFY2(program.exitCode() == status, qPrintable(QStringLiteral("status %1: %2").arg(program.exitCode()).arg(err)));
    for (const QString& text : printed) QVERIFY2(out.contains(text), qPrintable(out));
    if (printed.isEmpty()) QCOMPARE(out, QString());
    // An exact match, so a stray warning from Qt on standard error fails the row too, even where
    // the answer itself is right.
    QCOMPARE(err, complaint);
    QCOMPARE(server.requests().size(), 0);
  }

  // Qt's own options reach Qt: with -platform offscreen the program starts where its default
  // platform cannot, comes up on its sign-in page and asks the configured shop server (its update
  // check).
  void qtOptionsReachQt() {
    FakeShopServer server;
    QVERIFY(server.listen());
    FakeShop shop;
    shop.install(server);
    QProcessEnvironment environment = withoutDisplay(server.baseUrl());
    // Turns on the debug lines of the startup category; the wait for "first page shown" below
    // would otherwise never find its text.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrelle.startup.debug=true"));
    QProcess program;
    program.setProcessEnvironment(environment);
    QByteArray err;
    // Each read empties the process's buffer, so the pieces are gathered in `err`, where a line
    // split over two reads is still found whole.
    connect(&program, &QProcess::readyReadStandardError, this, [&] { err += program.readAllStandardError(); });
    // -platform offscreen has to win over the xcb set in the environment. If the program kept the
    // option from Qt, it would end for want of a display.
    program.start(programPath(), {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                  QStringLiteral("-style"), QStringLiteral("Fusion")});
    const auto askedForUpdates = [&server] {
      for (const RecordedRequest& request : server.requests()) {
        if (request.path() == "/api/app-version") return true;
      }
      return false;
    };
    // Also ends the wait when the program has stopped, so an early exit fails at once with its log
    // instead of using up the whole timeout. The check after it tells the two outcomes apart.
    QTRY_VERIFY2(err.contains("kestrelle.startup: first page shown: LoginScreen") ||
                     program.state() == QProcess::NotRunning,
                 err.constData());
    QVERIFY2(program.state() == QProcess::Running, err.constData());
    QTRY_VERIFY2(askedForUpdates() || program.state() == QProcess::NotRunning, err.constData());
    QVERIFY2(program.state() == QProcess::Running, err.constData());
    // Asks the program to end and waits until it has; the way it ended is not checked.
    program.terminate();
    QTRY_COMPARE(program.state(), QProcess::NotRunning);
  }
};

SHOP_TEST_MAIN(CommandLineTest)
#include "tst_command_line.moc"
