#include "services/program_end.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEvent>
#include <QThreadPool>
#include <QTimer>

#include "core/spawn.h"
#include "services/local_database_service.h"
#include "services/network_exchange.h"
#include "services/network_managers.h"

namespace program_end {

namespace {

// How long the callers of the requests that the network thread's end answered have to run on.
constexpr std::chrono::milliseconds kAfterShutdown{1000};

bool& underwaySlot() {
  static bool value = false;
  return value;
}

bool quiet() {
  return spawned::running().isEmpty() && network_managers::alive() == 0 && network_exchange::running() == 0 &&
         QThreadPool::globalInstance()->activeThreadCount() == 0;
}

// Lets what runs go on to its end: the workers finish, their results and the aborted replies
// reach whatever waits on them, timers fire, and managers deleted from the event loop go.
void drain(const QDeadlineTimer& deadline) {
  for (;;) {
    network_managers::abortAll();
    network_exchange::abortAll();
    QThreadPool::globalInstance()->waitForDone(int(qMax<qint64>(0, deadline.remainingTime())));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (quiet() || deadline.hasExpired()) return;
    // Work that waits on a timer (a short pause between two steps) needs the timer to fire; the
    // wake-up keeps the wait short when nothing else comes.
    QTimer wake;
    wake.start(10);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace

bool underway() { return underwaySlot(); }

QStringList finish(std::chrono::milliseconds limit) {
  underwaySlot() = true;
  network_managers::close();
  network_exchange::close();
  const QDeadlineTimer deadline(limit);
  drain(deadline);
  // The store's jobs not yet begun fail now; what waited on them runs on.
  LocalDatabaseService::closeInstance();
  drain(deadline);
  network_managers::deleteAll();
  // The network thread's managers and the thread itself go last: the requests it still holds
  // (a drain that ran out of time) are ended there first, and their callers, answered, run on to
  // their end here.
  network_exchange::shutdown();
  drain(QDeadlineTimer(kAfterShutdown));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QStringList left = spawned::running();
  if (!left.isEmpty()) {
    qWarning().noquote() << "Still running as the program ends:" << left.join(QStringLiteral(", "));
  }
  return left;
}

}  // namespace program_end
