// Applying a sync pull: any reply body is decoded as the pull decodes it, and its record lists
// are stored as the pull stores them, into a store that already holds rows of two shops and
// queued operations. Nothing may fault; a refused reply fails with the program's error.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"
#include "core/json.h"
#include "core/json_read.h"
#include "fuzz_util.h"
#include "services/api_service.h"
#include "services/local_database_service.h"
#include "services/sync_manager.h"

namespace {

LocalDatabaseService* store = nullptr;

// Runs a task to its end (QCoro::waitFor never returns from a task that fails) and rethrows its
// failure.
template <typename T>
QCoro::Task<> settleTask(QCoro::Task<T> task, std::exception_ptr& error, bool& done) {
  try {
    co_await task;
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}

// Runs a task to its end; what it returns is not needed here.
template <typename T>
void runTask(QCoro::Task<T> task) {
  std::exception_ptr error;
  bool done = false;
  auto settling = settleTask(std::move(task), error, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (error) std::rethrow_exception(error);
}

void setUpStore() {
  fuzz::ensureApp();
  static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kestrelle-fuzz-XXXXXX"));
  store = new LocalDatabaseService(folder.path());
  runTask(store->init());
  if (!store->isOpen()) {
    std::fprintf(stderr, "fuzz: the store did not open: %s\n", qPrintable(store->openError()));
    std::abort();
  }
  // Rows of two shops, one of them with a queued change, so that pulled records meet rows of
  // the same server id, of the same client uuid and of another shop.
  const Json rows = decodeJson(std::string_view(
      R"([{"id":1,"client_uuid":"a","name":"A"},{"id":2,"client_uuid":"b","name":"B"},{"id":"3","name":"C"}])"));
  for (const QString& table : SyncManager::pulledEntities()) {
    runTask(store->replaceAll(table, rows, 1));
    runTask(store->replaceAll(table, rows, 2));
  }
  runTask(store->enqueue(QStringLiteral("a"), QStringLiteral("customers"), QStringLiteral("update"),
                                decodeJson(std::string_view(R"({"name":"A2"})")), 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!store) setUpStore();
  if (size < 1) return 0;
  const qint64 tenant = 1 + (data[0] & 1);
  const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  Json reply;
  try {
    reply = ApiService::decodeSyncReply(body, QByteArrayLiteral("application/json"));
  } catch (const AppError&) {
    return 0;
  }
  const Json& replyData = json_read::member(reply, "data");
  if (!replyData.is_object()) return 0;
  for (const QString& entity : SyncManager::pulledEntities()) {
    const Json& list = json_read::member(replyData, entity.toUtf8().constData());
    if (list.is_null()) continue;
    try {
      runTask(store->replaceAll(entity, list, tenant));
    } catch (const AppError&) {
      // A list or record of the wrong type is refused with the store's error.
    }
  }
  return 0;
}
