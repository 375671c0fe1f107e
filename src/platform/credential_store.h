#pragma once
// The operating system's protected credential store (the bearer token lives only here and in
// memory).
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"
#include "platform/facility.h"

// The credential store could not be used (no keyring service, a locked or refused one). Its
// message is the store's own reason; its text reads "Credential store: <reason>".
class CredentialStoreError : public AppError {
public:
  explicit CredentialStoreError(const QString& reason)
      : AppError(QStringLiteral("Credential store: ") + reason), reason_(reason) {}
  const QString& reason() const { return reason_; }

private:
  QString reason_;
};

class CredentialStore : public Facility<CredentialStore> {
public:
  virtual ~CredentialStore() = default;
  // The stored secret, or nothing when none is stored. Fails with CredentialStoreError when the
  // store cannot be used.
  virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
  virtual QCoro::Task<> write(const QString& key, const QString& value) = 0;
  // Removing an absent key succeeds.
  virtual QCoro::Task<> remove(const QString& key) = 0;
};

// Secret Service on Linux, Credential Manager on Windows, through qtkeychain, on a thread of the
// store's own; never a plain-text fallback. `service` names the entries. One per process.
std::unique_ptr<CredentialStore> createSystemCredentialStore(const QString& service);
// An in-memory store (tests).
std::unique_ptr<CredentialStore> createMemoryCredentialStore();
