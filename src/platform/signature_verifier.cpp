#include "platform/signature_verifier.h"

namespace {

class RefusingSignatureVerifier final : public SignatureVerifier {
public:
  QCoro::Task<SignatureCheck> verify(QString, QString) override {
    co_return SignatureCheck{
        false, QStringLiteral("code signatures cannot be checked on this system, so the installer "
                              "is not started")};
  }
};

}  // namespace

std::unique_ptr<SignatureVerifier> createSystemSignatureVerifier() {
  return std::make_unique<RefusingSignatureVerifier>();
}
