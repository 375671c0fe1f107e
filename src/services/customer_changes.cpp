#include "services/customer_changes.h"

#include "services/sync_manager.h"

CustomerChanges& CustomerChanges::instance() {
  static CustomerChanges* notifier = new CustomerChanges();  // lives until the process ends
  return *notifier;
}

void CustomerChanges::announce() { Q_EMIT changed(); }

QCoro::Task<> CustomerChanges::announceAfterSync() {
  ++waiting_;
  auto settling = SyncManager::instance().untilIdle();
  co_await settling;
  --waiting_;
  announce();
}
