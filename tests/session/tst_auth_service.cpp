// The session store: what is kept where, what a refused user record leaves behind, and signing out.
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>
#include <thread>

#include "core/app_error.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"
#include "services/auth_service.h"
#include "support/test_env.h"

namespace {

// Exercises the sign-in session against in-memory stores, against a credential store that throws,
// and against the settings file on disk. The token goes to the credential store and the user's
// fields to the preferences, while AuthService also holds the token in memory, so the tests
// compare these places separately. Both stores are process-wide and replaceable through install(),
// and init() puts fresh ones in before a test runs. The service's calls are coroutines, which
// settle(), value() and run() drive to their end from plain test code.
const QString kToken = QStringLiteral("tok-5f3a9c");

// The preference keys a saved user is spread over. Tests loop over them to show that the token is
// in none of them and that a refused or ended session leaves none behind.
const QStringList kUserKeys = {QStringLiteral("user_id"), QStringLiteral("user_name"), QStringLiteral("user_email"),
                               QStringLiteral("tenant_id"), QStringLiteral("business_name")};

// A credential store that cannot be used.
class BrokenCredentialStore final : public CredentialStore {
public:
  // The co_return after the throw is never reached, but it makes the function a coroutine. The
  // exception is therefore kept in the task and comes out where the task is awaited, as a failing
  // asynchronous store would behave, and not at the call itself.
  QCoro::Task<std::optional<QString>> read(const QString&) override {
    throw CredentialStoreError(QStringLiteral("locked"));
    co_return std::nullopt;
  }
  QCoro::Task<> write(const QString&, const QString&) override {
    throw CredentialStoreError(QStringLiteral("locked"));
    co_return;
  }
  QCoro::Task<> remove(const QString&) override {
    throw CredentialStoreError(QStringLiteral("locked"));
    co_return;
  }
};

// Runs a task to its end; answers the AppError it failed with, or nothing. (QCoro::waitFor never
// returns when the task throws.)
template <typename T>
std::optional<AppError> settle(QCoro::Task<T> task, T* value = nullptr) {
  std::optional<AppError> failure;
  bool done = false;
  // The lambda takes its state as reference parameters and captures nothing: a coroutine stores
  // its parameters in its own frame, while captures stay in the closure object. The references
  // point at locals of settle(), which waits for the done flag before it returns a result.
  auto runner = [](QCoro::Task<T>& t, T* v, std::optional<AppError>& f, bool& d) -> QCoro::Task<> {
    try {
      // A void task has no result to store, so the branch is chosen at compile time; assigning
      // from co_await would not compile for it.
      if constexpr (std::is_void_v<T>) {
        co_await t;
      } else {
        T r = co_await t;
        if (v) *v = std::move(r);
      }
    } catch (const AppError& e) {
      f = e;
    }
    // Set after both the normal path and the caught AppError, since the wait below watches this
    // flag alone. An exception of another type would skip it and end in the "did not finish"
    // answer.
    d = true;
  };
  auto running = runner(task, value, failure, done);
  // qWaitFor keeps the event loop turning, which lets the coroutine resume; the ceiling turns a
  // task that hangs into a reported failure.
  if (!QTest::qWaitFor([&] { return done; }, test_support::ceilingMs())) return AppError(QStringLiteral("the task did not finish"));
  return failure;
}

// The task's value; a failure escapes as an exception, which fails the test.
template <typename T>
T value(QCoro::Task<T> task) {
  // Needs a default-constructible T, because the result is moved into an existing object through
  // the pointer given to settle().
  T v{};
  if (const auto failure = settle(std::move(task), &v)) throw *failure;
  return v;
}

void run(QCoro::Task<> task) {
  if (const auto failure = settle(std::move(task))) throw *failure;
}

// Reads the credential store directly, past the copy AuthService holds in memory, so a test can
// tell a token that was stored from one that is only remembered.
std::optional<QString> storedToken() {
  return value(CredentialStore::instance().read(QStringLiteral("auth_token")));
}

}  // namespace

class AuthServiceTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The stores are replaced first and the session cleared second: the service's in-memory token
  // outlives a test, and clearing it must act on the new stores and not on a broken one left by
  // the test before.
  void init() {
    Preferences::install(createMemoryPreferences());
    CredentialStore::install(createMemoryCredentialStore());
    run(AuthService::clearSession());
  }

  void savesTheTokenAndTheUserApart() {
    run(AuthService::saveSession(kToken, Json::parse(R"({"id":12,"name":"Ali","email":"ali@example.com",
                                                         "tenant_id":3,"business_name":"Kestrel Rentals"})")));
    QCOMPARE(AuthService::token(), std::optional<QString>(kToken));
    QCOMPARE(storedToken(), std::optional<QString>(kToken));
    // The token lives in the credential store only.
    for (const QString& key : kUserKeys) QVERIFY(Preferences::instance().getString(key) != kToken);
    QVERIFY(!Preferences::instance().contains(QStringLiteral("auth_token")));
    // Loading again after the save shows that what was stored is enough to restore the session
    // with the same token.
    QVERIFY(value(AuthService::loadSession()));
    QCOMPARE(AuthService::token(), std::optional<QString>(kToken));
    QCOMPARE(QString::fromStdString(value(AuthService::getUser()).dump()),
             QStringLiteral(R"({"id":12,"name":"Ali","email":"ali@example.com","tenant_id":3,)"
                            R"("business_name":"Kestrel Rentals"})"));
  }

  void userValuesAreReadByTheirRules_data() {
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("id written 12.0") << QByteArray(R"({"id":12.0,"tenant_id":3})")
                                     << QByteArray(R"({"id":12,"name":"","email":"","tenant_id":3,"business_name":""})");
    // Fractions are cut towards zero and not rounded down: 12.9 becomes 12, and -3.5 becomes -3
    // where a floor would give -4.
    QTest::newRow("fractions are cut off") << QByteArray(R"({"id":12.9,"tenant_id":-3.5})")
                                           << QByteArray(R"({"id":12,"name":"","email":"","tenant_id":-3,"business_name":""})");
    QTest::newRow("no tenant, null name, no e-mail")
        << QByteArray(R"({"id":7,"name":null,"business_name":"Shop"})")
        << QByteArray(R"({"id":7,"name":"","email":"","tenant_id":0,"business_name":"Shop"})");
    // A null id counts as 0, the same as a missing one, whereas an id of the wrong type is refused
    // in the test further down.
    QTest::newRow("null ids") << QByteArray(R"({"id":null,"tenant_id":null,"name":"Sana"})")
                              << QByteArray(R"({"id":0,"name":"Sana","email":"","tenant_id":0,"business_name":""})");
    QTest::newRow("texts in their text form") << QByteArray(R"({"id":1,"name":42,"email":true})")
                                              << QByteArray(R"({"id":1,"name":"42","email":"true","tenant_id":0,"business_name":""})");
  }
  void userValuesAreReadByTheirRules() {
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, stored);
    run(AuthService::saveSession(kToken, Json::parse(user.toStdString())));
    // The whole dumped text is compared, so the order of the fields and the defaults for missing
    // ones (0 for ids, an empty text otherwise) are part of what is checked.
    QCOMPARE(QByteArray::fromStdString(value(AuthService::getUser()).dump()), stored);
  }

  void aRefusedUserRecordLeavesNothingBehind_data() {
    QTest::addColumn<QByteArray>("user");
    QTest::newRow("id as text") << QByteArray(R"({"id":"12","tenant_id":3,"name":"Ali"})");
    // The id and the name are valid here and only the tenant is wrong, so this row shows that good
    // fields are not kept when a later one is refused.
    QTest::newRow("tenant as text") << QByteArray(R"({"id":12,"tenant_id":"3","name":"Ali"})");
    QTest::newRow("id as a list") << QByteArray(R"({"id":[12]})");
    // 1e300 is a valid JSON number but far beyond a 64-bit integer, whose largest value is about
    // 9.2e18, so it must be refused and not converted.
    QTest::newRow("id too large") << QByteArray(R"({"id":1e300})");
    QTest::newRow("not an object") << QByteArray(R"([12])");
  }
  void aRefusedUserRecordLeavesNothingBehind() {
    QFETCH(QByteArray, user);
    const auto failure = settle(AuthService::saveSession(kToken, Json::parse(user.toStdString())));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), AppError::Kind::Type);
    // Error texts can end up in logs or on screen, so the token passed in the same call must not
    // appear in them.
    QVERIFY(!failure->text().contains(kToken));
    QCOMPARE(AuthService::token(), std::nullopt);
    QCOMPARE(storedToken(), std::nullopt);
    for (const QString& key : kUserKeys) QVERIFY(!Preferences::instance().contains(key));
    QVERIFY(!value(AuthService::loadSession()));
  }

  void aCredentialStoreFailureReachesTheCaller() {
    CredentialStore::install(std::make_unique<BrokenCredentialStore>());
    // The write to the credential store fails, and the check after it shows that the token is then
    // not held in memory either: a failed save does not sign anybody in.
    const auto failure = settle(AuthService::saveSession(kToken, Json{{"id", 1}}));
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("Credential store: locked"));
    QCOMPARE(AuthService::token(), std::nullopt);
    // At start, with a stored user, a keyring that cannot be read is no session, with the reason
    // kept for the sign-in page instead of a failed start.
    Preferences::instance().setInt(QStringLiteral("user_id"), 1);
    // Starts as true so that the false expected below can only have come from loadSession. The
    // settle() check before it shows that the load returned normally in spite of the store's
    // exception.
    bool found = true;
    QVERIFY(!settle(AuthService::loadSession(), &found));
    QVERIFY(!found);
    QVERIFY(AuthService::keyringRead());
    QVERIFY(AuthService::keyringProblem());
    QVERIFY(AuthService::keyringProblem()->startsWith(QStringLiteral("The system keyring is unavailable (locked)")));
    // Without a stored user there is no session to load and the keyring is not read at start (a
    // read would fail here); checkKeyring, which the sign-in page runs once it is shown, reads it.
    Preferences::instance().remove(QStringLiteral("user_id"));
    // This load also resets what the previous one recorded: the read flag and the problem are both
    // gone although the broken store is still installed.
    QVERIFY(!value(AuthService::loadSession()));
    QVERIFY(!AuthService::keyringRead());
    QVERIFY(!AuthService::keyringProblem());
    run(AuthService::checkKeyring());
    QVERIFY(AuthService::keyringRead());
    QVERIFY(AuthService::keyringProblem()->startsWith(QStringLiteral("The system keyring is unavailable (locked)")));
    // With a working store in place, a new check clears the remembered problem, and the load that
    // follows does not bring it back.
    CredentialStore::install(createMemoryCredentialStore());
    run(AuthService::checkKeyring());
    QVERIFY(!AuthService::keyringProblem());
    QVERIFY(!value(AuthService::loadSession()));
    QVERIFY(!AuthService::keyringProblem());
  }

  // The settings file says who is signed in: it and its folder are this user's alone.
  void theSettingsFileIsPrivate() {
    auto prefs = createSystemPreferences();
    prefs->setString(QStringLiteral("user_name"), QStringLiteral("Ali"));
    // Built only to ask Qt for the path of the file; the scope, format and names have to match
    // those the preferences use, or another file would be examined.
    const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrelle"),
                                   QStringLiteral("Kestrelle"))
                             .fileName();
    QVERIFY2(QFile::exists(file), qPrintable(file));
    // On Unix, Qt reports the current user's rights in the User flags as well as the owner's in
    // the Owner flags. The User flags are masked out, which leaves owner read and write, mode
    // 0600, as the exact expectation.
    QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The folder also needs the owner's execute bit, mode 0700, because a directory cannot be
    // entered without it.
    QCOMPARE(QFile::permissions(QFileInfo(file).absolutePath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    prefs->remove(QStringLiteral("user_name"));
    // Checked again after a removal, since changing a key writes the file anew and the permissions
    // have to survive that.
    QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  // A worker's write (the dashboard's snapshot) reaches the file beside the window's own writes,
  // before and after it: the window reads what the worker wrote, the window's later writes do not
  // put back what the worker removed, and the file stays private.
  void aWorkersWriteKeepsTheWindowsWrites() {
    auto prefs = createSystemPreferences();
    prefs->setString(QStringLiteral("app_theme_key"), QStringLiteral("rose"));
    prefs->setString(QStringLiteral("dash_old"), QStringLiteral("gone"));
    const QString big(200000, QLatin1Char('x'));
    std::thread worker([&] {
      // One call carries the whole batch: a value sets its key, and std::nullopt removes it.
      prefs->write({{QStringLiteral("dash_big"), QVariant(big)},
                    {QStringLiteral("dash_old"), std::nullopt},
                    {QStringLiteral("dash_when"), QVariant(qint64(1234))}});
    });
    // Joined before the window writes again, so the order is fixed: window, worker, window. The
    // last write is the one that could bring dash_old back from an outdated copy.
    worker.join();
    prefs->setString(QStringLiteral("user_name"), QStringLiteral("Ali"));
    QCOMPARE(prefs->getString(QStringLiteral("dash_big")), std::optional<QString>(big));
    QCOMPARE(prefs->getInt(QStringLiteral("dash_when")), std::optional<qint64>(1234));
    QVERIFY(!prefs->contains(QStringLiteral("dash_old")));
    prefs.reset();
    // What is on the disk (the process's own settings objects share what they read).
    const QString path = QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrelle"),
                                   QStringLiteral("Kestrelle"))
                             .fileName();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The key, the full 200000 characters and the line end are matched together, so a value cut
    // short or split would not pass.
    QVERIFY(text.contains("dash_big=" + big.toLatin1() + '\n'));
    QVERIFY(text.contains("dash_when=1234\n"));
    QVERIFY(text.contains("app_theme_key=rose\n"));
    QVERIFY(text.contains("user_name=Ali\n"));
    QVERIFY(!text.contains("dash_old"));
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Removes the file this test wrote so that its keys are not found by a later run.
    QFile::remove(path);
  }

  // Signing out with a keyring that fails still ends the session on this device.
  void signingOutWithABrokenKeyringStillEndsTheSession() {
    run(AuthService::saveSession(kToken, Json{{"id", 1}, {"tenant_id", 4}}));
    const quint64 serial = AuthService::sessionSerial();
    CredentialStore::install(std::make_unique<BrokenCredentialStore>());
    // The failure still reaches the caller; the checks below show that the token and the user's
    // keys were dropped regardless.
    QVERIFY(settle(AuthService::clearSession()));
    CredentialStore::install(createMemoryCredentialStore());
    QCOMPARE(AuthService::token(), std::nullopt);
    for (const QString& key : kUserKeys) QVERIFY(!Preferences::instance().contains(key));
    // The serial changes when a session ends, so code that noted it earlier can tell that the
    // session it belonged to is over.
    QVERIFY(AuthService::sessionSerial() != serial);
  }

  void anEmptyStoredTokenIsNoSession() {
    run(AuthService::saveSession(kToken, Json{{"id", 1}}));
    // Written past AuthService, so only the stored copy changes while the token in memory stays as
    // saveSession left it.
    run(CredentialStore::instance().write(QStringLiteral("auth_token"), QString()));
    QVERIFY(!value(AuthService::loadSession()));
    QCOMPARE(AuthService::token(), std::optional<QString>(kToken));  // keeps its value
  }

  void signingOutRemovesTheSessionOnly() {
    Preferences::instance().setString(QStringLiteral("app_theme_key"), QStringLiteral("rose"));
    run(AuthService::saveSession(kToken, Json{{"id", 1}, {"name", "Ali"}}));
    run(AuthService::clearSession());
    QCOMPARE(AuthService::token(), std::nullopt);
    QCOMPARE(storedToken(), std::nullopt);
    // Without a stored user the answer is JSON null, not an object filled with the defaults that
    // missing fields get.
    QVERIFY(value(AuthService::getUser()).is_null());
    for (const QString& key : kUserKeys) QVERIFY(!Preferences::instance().contains(key));
    QCOMPARE(Preferences::instance().getString(QStringLiteral("app_theme_key")), std::optional<QString>(QStringLiteral("rose")));
    QVERIFY(!value(AuthService::loadSession()));
  }
};

SHOP_TEST_MAIN(AuthServiceTest)
#include "tst_auth_service.moc"
