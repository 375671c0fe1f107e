#include "services/synced_read.h"

#include "services/auth_service.h"
#include "services/server_changes.h"
#include "services/sync_manager.h"

namespace synced_read {

namespace {
// Whether the page watched (when one was) has gone.
bool gone(const QPointer<QObject>& page, bool watched) { return watched && page.isNull(); }
}  // namespace

QCoro::Task<Outcome> read(Reader reader, First first, QObject* watched) {
  // What the server may have changed since this moment, as far as this program knows.
  const quint64 changesBefore = server_changes::count();
  const QPointer<QObject> page(watched);
  const bool watching = watched != nullptr;
  Records firstList;
  try {
    auto reading = reader();
    firstList = co_await reading;
  } catch (const std::exception&) {
    // Read again after the sync pass; offline, the caller keeps what it shows.
    firstList = nullptr;
  }
  if (gone(page, watching)) co_return Outcome{};
  if (firstList && first) {
    try {
      auto showing = first(firstList);
      co_await showing;
    } catch (const std::exception&) {
    }
    if (gone(page, watching)) co_return Outcome{};
  }
  if (!SyncManager::instance().isOnline() || !AuthService::hasToken()) co_return Outcome{firstList, false};
  auto syncing = SyncManager::instance().syncNow();
  co_await syncing;
  // A pass that was already running (one a queued change started) ends before the second read,
  // so that the list shows what it pushed.
  auto settling = SyncManager::instance().untilIdle();
  co_await settling;
  if (gone(page, watching)) co_return Outcome{};
  if (firstList && server_changes::count() == changesBefore) co_return Outcome{firstList, true};
  auto reading = reader();
  Records second = co_await reading;
  co_return Outcome{std::move(second), true};
}

}  // namespace synced_read
