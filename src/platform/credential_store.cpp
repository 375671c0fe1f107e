#include "platform/credential_store.h"

#include <QHash>
#include <QPromise>
#include <QThread>
#include <functional>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qt6keychain/keychain.h>

#include "core/app_error.h"

namespace {

// What a keyring job answered, handed from the keyring's thread to whoever asked.
struct KeyringAnswer {
  bool answered = false;
  QKeychain::Error error = QKeychain::NoError;
  QString errorString;
  QString text;
};

// Every keyring job is made, started and finished on one thread of the store's own, started
// with its first job: loading the keyring's library and its plug-ins, and opening a bus session
// with the Secret Service (a key exchange), take tens of milliseconds and would otherwise hold the
// window, at start-up among others. qtkeychain queues its jobs in one executor that lives on the
// thread of the process's first job, so every job goes to this one thread for as long as the store
// lives, and a process makes one system store: a second one's jobs would wait on an executor whose
// thread has ended.
class KeyringThread {
public:
  KeyringThread() = default;

  ~KeyringThread() {
    if (!thread_) return;
    thread_->quit();
    // A job still waiting on the keyring (an unlock prompt left open) does not hold the program's
    // end: the thread is then left to the process's exit.
    if (thread_->wait(2000)) delete thread_;
  }

  KeyringThread(const KeyringThread&) = delete;
  KeyringThread& operator=(const KeyringThread&) = delete;

  // Makes the job with `make` on the keyring's thread, starts it and answers what it finished
  // with. Fails with CredentialStoreError when the store ends before the job does.
  QCoro::Task<KeyringAnswer> run(std::function<QKeychain::Job*()> make) {
    auto answer = std::make_shared<KeyringAnswer>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QMetaObject::invokeMethod(context(), [make = std::move(make), answer, promise] {
      QKeychain::Job* job = make();
      job->setAutoDelete(true);
      job->setInsecureFallback(false);
      QObject::connect(job, &QKeychain::Job::finished, [answer, promise](QKeychain::Job* finished) {
        answer->error = finished->error();
        answer->errorString = finished->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) answer->text = read->textData();
        answer->answered = true;
        promise->finish();
      });
      job->start();
    }, Qt::QueuedConnection);
    // A promise dropped unfinished (the thread ended first) finishes the future too.
    co_await done;
    if (!answer->answered) throw CredentialStoreError(QStringLiteral("the keyring's work was stopped"));
    co_return *answer;
  }

private:
  // The object the jobs are made in the context of, on the keyring's thread (started now if it
  // has not been).
  QObject* context() {
    if (!thread_) {
      thread_ = new QThread();
      thread_->setObjectName(QStringLiteral("keyring"));
      context_ = new QObject();
      context_->moveToThread(thread_);
      QObject::connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
      thread_->start();
    }
    return context_;
  }

  QThread* thread_ = nullptr;
  QObject* context_ = nullptr;
};

class KeychainCredentialStore final : public CredentialStore {
public:
  explicit KeychainCredentialStore(QString service) : service_(std::move(service)) {}

  QCoro::Task<std::optional<QString>> read(const QString& key) override {
    auto reading = keyring_.run([service = service_, key] {
      auto* job = new QKeychain::ReadPasswordJob(service);
      job->setKey(key);
      return job;
    });
    const KeyringAnswer answer = co_await reading;
    if (answer.error == QKeychain::EntryNotFound) co_return std::nullopt;
    if (answer.error != QKeychain::NoError) throw CredentialStoreError(answer.errorString);
    co_return answer.text;
  }

  QCoro::Task<> write(const QString& key, const QString& value) override {
    auto writing = keyring_.run([service = service_, key, value] {
      auto* job = new QKeychain::WritePasswordJob(service);
      job->setKey(key);
      job->setTextData(value);
      return job;
    });
    const KeyringAnswer answer = co_await writing;
    if (answer.error != QKeychain::NoError) throw CredentialStoreError(answer.errorString);
  }

  QCoro::Task<> remove(const QString& key) override {
    auto removing = keyring_.run([service = service_, key] {
      auto* job = new QKeychain::DeletePasswordJob(service);
      job->setKey(key);
      return job;
    });
    const KeyringAnswer answer = co_await removing;
    if (answer.error != QKeychain::NoError && answer.error != QKeychain::EntryNotFound) {
      throw CredentialStoreError(answer.errorString);
    }
  }

private:
  QString service_;
  KeyringThread keyring_;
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
