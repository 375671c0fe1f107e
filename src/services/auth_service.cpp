#include "services/auth_service.h"

#include <QObject>
#include <cmath>
#include <utility>

#include "core/app_error.h"
#include "core/json_read.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"
#include "services/dashboard_cache.h"
#include "services/rental_list.h"

namespace {

const QString kTokenKey = QStringLiteral("auth_token");
const QString kUserId = QStringLiteral("user_id");
const QString kUserName = QStringLiteral("user_name");
const QString kUserEmail = QStringLiteral("user_email");
const QString kTenantId = QStringLiteral("tenant_id");
const QString kBusinessName = QStringLiteral("business_name");

// A user's id or shop id: a JSON number truncated to a whole number, 0 when absent or null.
// Anything else (a string, say) is refused before the session is stored.
qint64 wholeIdOf(const Json& user, const char* key) {
  const Json& v = json_read::member(user, key);
  if (v.is_null()) return 0;
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<qint64>();
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n <= std::uint64_t(std::numeric_limits<qint64>::max())) return qint64(n);
  } else if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
      return qint64(d);
    }
  }
  throw AppError::type(QStringLiteral("The user's %1 is not a number: %2")
                           .arg(QLatin1String(key), json_read::textForm(v)));
}

}  // namespace

std::optional<QString>& AuthService::token_() {
  static std::optional<QString> token;
  return token;
}

const std::optional<QString>& AuthService::token() { return token_(); }

quint64& AuthService::serial_() {
  static quint64 serial = 0;
  return serial;
}

quint64 AuthService::sessionSerial() { return serial_(); }

QObject*& AuthService::requestOwner_() {
  // Lives until the next sign-out; the last one is left to the end of the process.
  static QObject* owner = nullptr;
  return owner;
}

QObject* AuthService::requestOwner() {
  QObject*& owner = requestOwner_();
  if (!owner) owner = new QObject();
  return owner;
}

qint64 AuthService::storedTenantId() { return Preferences::instance().getInt(kTenantId).value_or(0); }

QCoro::Task<> AuthService::saveSession(QString token, Json user) {
  if (!user.is_object()) throw AppError::type(QStringLiteral("The user record is not an object"));
  // Checked first, so that a refused record leaves nothing behind.
  const qint64 userId = wholeIdOf(user, "id");
  const qint64 tenantId = wholeIdOf(user, "tenant_id");

  auto writing = CredentialStore::instance().write(kTokenKey, token);
  co_await writing;
  Preferences& prefs = Preferences::instance();
  prefs.setInt(kUserId, userId);
  prefs.setString(kUserName, json_read::textOf(user, "name", QString()));
  prefs.setString(kUserEmail, json_read::textOf(user, "email", QString()));
  prefs.setInt(kTenantId, tenantId);
  prefs.setString(kBusinessName, json_read::textOf(user, "business_name", QString()));
  token_() = std::move(token);
  ++serial_();
  // A new session starts without the last one's rentals.
  RentalList::instance().clear();
}

bool AuthService::hasToken() {
  const std::optional<QString>& t = token();
  return t && !t->isEmpty();
}

namespace {
std::optional<QString>& keyringProblemSlot() {
  static std::optional<QString> problem;
  return problem;
}

bool& keyringReadSlot() {
  static bool read = false;
  return read;
}

// Reads the stored token. A keyring that cannot be read is kept as the problem the sign-in page
// shows, and answers nothing.
QCoro::Task<std::optional<QString>> readStoredToken() {
  keyringProblemSlot().reset();
  std::optional<QString> stored;
  try {
    auto reading = CredentialStore::instance().read(kTokenKey);
    stored = co_await reading;
  } catch (const CredentialStoreError& e) {
    keyringProblemSlot() = QStringLiteral(
                               "The system keyring is unavailable (%1), so a sign-in cannot be kept. Install "
                               "and start a keyring service that offers the Secret Service interface, such as "
                               "GNOME Keyring (gnome-keyring) or KWallet, then sign in again.")
                               .arg(e.reason());
  }
  keyringReadSlot() = true;
  co_return stored;
}
}  // namespace

std::optional<QString> AuthService::keyringProblem() { return keyringProblemSlot(); }

bool AuthService::keyringRead() { return keyringReadSlot(); }

QCoro::Task<> AuthService::checkKeyring() {
  auto reading = readStoredToken();
  (void)co_await reading;
}

QString AuthService::keyringStoreFailure(const QString& reason) {
  return QStringLiteral("Could not store the sign-in in the system keyring: ") + reason;
}

QCoro::Task<bool> AuthService::loadSession() {
  // A token without its user is what a sign-out leaves when the credential store could not
  // remove it: that session has ended and is not taken up again. Without a stored user there is
  // no session to load, and the keyring (a library, its plug-ins and a bus call) is left alone:
  // the sign-in page asks it with checkKeyring() once it is on screen.
  keyringProblemSlot().reset();
  keyringReadSlot() = false;
  if (!Preferences::instance().getInt(kUserId)) co_return false;
  // The program still starts when the keyring cannot be read: the sign-in page says what is
  // missing.
  auto reading = readStoredToken();
  const std::optional<QString> stored = co_await reading;
  if (!stored || stored->isEmpty()) co_return false;
  token_() = *stored;
  ++serial_();
  co_return true;
}

QCoro::Task<Json> AuthService::getUser() {
  const Preferences& prefs = Preferences::instance();
  const std::optional<qint64> id = prefs.getInt(kUserId);
  if (!id) co_return Json();
  Json user = Json::object();
  user["id"] = *id;
  user["name"] = jsonString(prefs.getString(kUserName).value_or(QString()));
  user["email"] = jsonString(prefs.getString(kUserEmail).value_or(QString()));
  user["tenant_id"] = prefs.getInt(kTenantId).value_or(0);
  user["business_name"] = jsonString(prefs.getString(kBusinessName).value_or(QString()));
  co_return user;
}

QCoro::Task<> AuthService::clearSession() {
  // Work of the ending session stops counting as current at once, and the session ends in
  // memory and in the preferences first, whatever the credential store then does; its failure
  // still reaches the caller once the rest is cleared.
  ++serial_();
  token_().reset();
  Preferences& prefs = Preferences::instance();
  prefs.remove(kUserId);
  prefs.remove(kUserName);
  prefs.remove(kUserEmail);
  prefs.remove(kTenantId);
  prefs.remove(kBusinessName);
  // Nothing of the shop's customers stays in the preferences.
  DashboardCache::forgetCustomers();
  // Every request of the ending session ends now, its connection with it.
  delete std::exchange(requestOwner_(), nullptr);
  auto removing = CredentialStore::instance().remove(kTokenKey);
  co_await removing;
}
