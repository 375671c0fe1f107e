#pragma once
// The signed-in session: the bearer token in the credential store (under "auth_token") and in
// memory, the user's id, name, e-mail, shop id and shop name in the preferences. The token is
// never written to a log, the preferences or a message.
#include <QString>
#include <optional>

class QObject;

#include <qcoro/qcorotask.h>

#include "core/json.h"

class AuthService {
public:
  AuthService() = delete;

  // Keeps the session of a successful sign-in or sign-up. `user` is the AuthUser object
  // ({id, name, email, tenant_id, business_name}). An `id` or `tenant_id` that is present, not
  // null and not a whole number in range fails with AppError of kind Type before anything is
  // stored. A failure of the credential store or the preferences propagates; the in-memory token
  // is set only once everything is stored.
  static QCoro::Task<> saveSession(QString token, Json user);
  // True when a non-empty token is stored beside a stored user id; the in-memory token then
  // holds it. Without a stored user id it answers false at once and leaves the keyring unread.
  // When the system keyring cannot be used, answers false and keeps keyringProblem() for the
  // sign-in page.
  static QCoro::Task<bool> loadSession();
  // Reads the keyring only to learn whether it can be used, and keeps keyringProblem() (the
  // sign-in page asks, once it is shown, when loadSession left the keyring unread).
  static QCoro::Task<> checkKeyring();
  // Whether the keyring has been read since loadSession (by it, or by checkKeyring).
  static bool keyringRead();
  // Why the system keyring could not be read, as a text for the user; none when it could (or it
  // has not been read).
  static std::optional<QString> keyringProblem();
  // The text shown when the sign-in cannot be kept in the keyring.
  static QString keyringStoreFailure(const QString& reason);
  // The stored user as {id, name, email, tenant_id, business_name}, or null when no user id is
  // stored.
  static QCoro::Task<Json> getUser();
  // Forgets the in-memory token and removes the five user values, ends every request still
  // running (requestOwner() goes) and drops the customers' rentals of the dashboard snapshot, then
  // removes the stored token. A credential store that cannot remove it fails the task, with the
  // session ended all the same.
  static QCoro::Task<> clearSession();
  // What the requests sent until the next sign-out belong to: clearSession deletes it (and makes
  // a new one), so that no request of an ended session keeps its connection open.
  static QObject* requestOwner();

  // The bearer token of the current session; empty at start and after clearSession.
  static const std::optional<QString>& token();
  // Whether a session is held: a token that is not empty.
  static bool hasToken();
  // Changes whenever the in-memory session does (kept, loaded or cleared), so work started
  // under one session can tell that it is no longer current.
  static quint64 sessionSerial();
  // The shop id stored with the session (0 when none), read at once.
  static qint64 storedTenantId();

private:
  static std::optional<QString>& token_();
  static quint64& serial_();
  static QObject*& requestOwner_();
};
