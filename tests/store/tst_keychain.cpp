// The real credential store (qtkeychain on the Secret Service) against gnome-keyring. The test
// starts a D-Bus session bus of its own and an unlocked keyring with a throwaway password in its
// private home, so it needs no desktop session, and stops both at the end.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "api/api_test_util.h"
#include "platform/credential_store.h"
#include "services/auth_service.h"
#include "support/test_env.h"

using api_test::run;

namespace {

const QString kService = QStringLiteral("KestrelleKeychainTest");
const QString kToken = QStringLiteral("41|kX9vQ2mZ-token-for-the-keyring-test");

// Reads one line of a starting process's standard output that contains `marker`.
QString waitForLine(QProcess& p, const QByteArray& marker, int timeoutMs) {
  QByteArray seen;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs && p.state() != QProcess::NotRunning) {
    if (p.waitForReadyRead(200)) seen += p.readAllStandardOutput();
    for (const QByteArray& line : seen.split('\n')) {
      if (line.contains(marker)) return QString::fromUtf8(line.trimmed());
    }
  }
  return QString();
}

// Every file under the private home that holds `text` (the token must be in none of them: no
// plain-text fallback).
QStringList filesHolding(const QString& text) {
  QStringList hits;
  QDirIterator it(test_support::homeDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toUtf8())) hits << path;
  }
  return hits;
}

}  // namespace

class KeychainTest : public QObject {
  Q_OBJECT

  QProcess bus_;
  QProcess keyring_;

private Q_SLOTS:
  void initTestCase() {
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString gnomeKeyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (dbus.isEmpty() || gnomeKeyring.isEmpty()) {
      QFAIL("dbus-daemon and gnome-keyring-daemon are needed (scripts/install-deps installs them)");
    }

    // A private session bus; its address goes into this process's environment before anything
    // connects to a session bus.
    bus_.setProgram(dbus);
    bus_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                       QStringLiteral("--print-address=1")});
    bus_.setProcessChannelMode(QProcess::SeparateChannels);
    bus_.start();
    QVERIFY2(bus_.waitForStarted(test_support::ceilingMs()), qPrintable(bus_.errorString()));
    const QString address = waitForLine(bus_, "unix:", test_support::ceilingMs());
    QVERIFY2(!address.isEmpty(), "the session bus did not print its address");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    // The keyring daemon, unlocked with a throwaway password (a new login keyring in the private
    // home), offering the Secret Service only.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    keyring_.setProcessEnvironment(env);
    keyring_.setProgram(gnomeKeyring);
    keyring_.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                           QStringLiteral("--components=secrets")});
    keyring_.start();
    QVERIFY2(keyring_.waitForStarted(test_support::ceilingMs()), qPrintable(keyring_.errorString()));
    keyring_.write("throwaway-test-password");
    keyring_.closeWriteChannel();
    // Ready once it owns the Secret Service name on the private bus.
    const bool ready = QTest::qWaitFor(
        [] {
          QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
          return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
        },
        test_support::ceilingMs());
    QVERIFY2(ready, qPrintable(QStringLiteral("the keyring daemon did not start: ") +
                               QString::fromUtf8(keyring_.readAllStandardError())));

    CredentialStore::install(createSystemCredentialStore(kService));
  }

  void cleanupTestCase() {
    // The store lets its keyring thread go before the private bus ends: the bus connection, made
    // on that thread, would otherwise take the bus's end as the session's and end this process.
    CredentialStore::install(createMemoryCredentialStore());
    for (QProcess* p : {&keyring_, &bus_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished(5000);
      }
    }
  }

  void aTokenIsStoredReadAndRemoved() {
    CredentialStore& store = CredentialStore::instance();
    QCOMPARE(run(store.read(QStringLiteral("auth_token"))), std::optional<QString>());

    Json user = Json::object();
    user["id"] = 7;
    user["tenant_id"] = 3;
    run(AuthService::saveSession(kToken, user));
    QCOMPARE(run(store.read(QStringLiteral("auth_token"))), std::optional<QString>(kToken));
    QVERIFY(run(AuthService::loadSession()));
    QCOMPARE(AuthService::token(), std::optional<QString>(kToken));

    // The secret is in the keyring, as another Secret Service client sees it, and in no file in
    // the clear.
    const QString secretTool = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    if (!secretTool.isEmpty()) {
      QProcess lookup;
      lookup.start(secretTool, {QStringLiteral("lookup"), QStringLiteral("server"), kService, QStringLiteral("user"),
                                QStringLiteral("auth_token")});
      QVERIFY(lookup.waitForFinished(test_support::ceilingMs()));
      QCOMPARE(QString::fromUtf8(lookup.readAllStandardOutput()).trimmed(), kToken);
    }
    QCOMPARE(filesHolding(kToken), QStringList());

    run(AuthService::clearSession());
    QCOMPARE(run(store.read(QStringLiteral("auth_token"))), std::optional<QString>());
    QVERIFY(!run(AuthService::loadSession()));
    // Removing what is not there succeeds.
    run(store.remove(QStringLiteral("auth_token")));
  }

  // The store's jobs run on a thread of its own, one after another in the order they were asked:
  // a read asked after a write, before either has answered, finds what was written, and each
  // caller gets its own answer.
  void jobsAskedTogetherAnswerInTurn() {
    CredentialStore& store = CredentialStore::instance();
    auto before = store.read(QStringLiteral("together"));
    auto writing = store.write(QStringLiteral("together"), QStringLiteral("first"));
    auto after = store.read(QStringLiteral("together"));
    auto other = store.read(QStringLiteral("never written"));
    auto removing = store.remove(QStringLiteral("together"));
    auto gone = store.read(QStringLiteral("together"));
    QCOMPARE(run(std::move(before)), std::optional<QString>());
    run(std::move(writing));
    QCOMPARE(run(std::move(after)), std::optional<QString>(QStringLiteral("first")));
    QCOMPARE(run(std::move(other)), std::optional<QString>());
    run(std::move(removing));
    QCOMPARE(run(std::move(gone)), std::optional<QString>());
  }
};

SHOP_TEST_MAIN(KeychainTest)

#include "tst_keychain.moc"
