#pragma once
// Checking a downloaded program's code signature before it is started.
//
// On Windows the check is Authenticode: the file must carry a valid signature that chains to a
// trusted root, and the signer must be the publisher named in the build setting
// SHOP_TRUSTED_PUBLISHER. Elsewhere no such check exists, and the verifier refuses every file,
// so that no downloaded installer is ever started unchecked.
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "platform/facility.h"

struct SignatureCheck {
  bool trusted = false;
  // Why the file is not trusted (shown to the user); empty when trusted.
  QString reason;
};

class SignatureVerifier : public Facility<SignatureVerifier> {
public:
  virtual ~SignatureVerifier() = default;
  // Checks the file at `path`; trusted only when its signature is valid and its signer is
  // `trustedPublisher`. Never throws: a check that cannot be made is a refusal.
  virtual QCoro::Task<SignatureCheck> verify(QString path, QString trustedPublisher) = 0;
};

// The verifier of this system. This build has no Authenticode check (it cannot be built or
// tried outside Windows): the verifier refuses every file with a reason that says so.
std::unique_ptr<SignatureVerifier> createSystemSignatureVerifier();

// Answers `answer` for every file and records what it was asked (tests).
class ManualSignatureVerifier final : public SignatureVerifier {
public:
  QCoro::Task<SignatureCheck> verify(QString path, QString trustedPublisher) override {
    checkedPaths.append(path);
    publishers.append(trustedPublisher);
    co_return answer;
  }
  SignatureCheck answer{true, {}};
  QStringList checkedPaths;
  QStringList publishers;
};
