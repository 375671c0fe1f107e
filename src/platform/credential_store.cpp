#include "platform/credential_store.h"

#include <QHash>
#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include "core/app_error.h"

namespace {

class KeychainCredentialStore final : public CredentialStore {
public:
  explicit KeychainCredentialStore(QString service) : service_(std::move(service)) {}

  QCoro::Task<std::optional<QString>> read(const QString& key) override {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    std::unique_ptr<QKeychain::ReadPasswordJob, void (*)(QKeychain::Job*)> guard(
        job, [](QKeychain::Job* j) { j->deleteLater(); });
    job->start();
    auto finishing = qCoro(job, &QKeychain::Job::finished);
    co_await finishing;
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
      throw CredentialStoreError(job->errorString());
    }
    co_return job->textData();
  }

  QCoro::Task<> write(const QString& key, const QString& value) override {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    std::unique_ptr<QKeychain::WritePasswordJob, void (*)(QKeychain::Job*)> guard(
        job, [](QKeychain::Job* j) { j->deleteLater(); });
    job->start();
    auto finishing = qCoro(job, &QKeychain::Job::finished);
    co_await finishing;
    if (job->error() != QKeychain::NoError) {
      throw CredentialStoreError(job->errorString());
    }
  }

  QCoro::Task<> remove(const QString& key) override {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    std::unique_ptr<QKeychain::DeletePasswordJob, void (*)(QKeychain::Job*)> guard(
        job, [](QKeychain::Job* j) { j->deleteLater(); });
    job->start();
    auto finishing = qCoro(job, &QKeychain::Job::finished);
    co_await finishing;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
      throw CredentialStoreError(job->errorString());
    }
  }

private:
  QString service_;
};

class MemoryCredentialStore final : public CredentialStore {
public:
  QCoro::Task<std::optional<QString>> read(const QString& key) override {
    auto it = values_.constFind(key);
    if (it == values_.cend()) co_return std::nullopt;
    co_return *it;
  }
  QCoro::Task<> write(const QString& key, const QString& value) override {
    values_.insert(key, value);
    co_return;
  }
  QCoro::Task<> remove(const QString& key) override {
    values_.remove(key);
    co_return;
  }

private:
  QHash<QString, QString> values_;
};

}  // namespace

std::unique_ptr<CredentialStore> createSystemCredentialStore(const QString& service) {
  return std::make_unique<KeychainCredentialStore>(service);
}
std::unique_ptr<CredentialStore> createMemoryCredentialStore() {
  return std::make_unique<MemoryCredentialStore>();
}
