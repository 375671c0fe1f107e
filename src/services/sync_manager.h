#pragma once
// Keeps the last known connectivity and runs sync passes: the operations queued in the local
// store are pushed to the server (/sync/push), then the records changed on the server since the
// last pull are pulled into the store (/sync/pull).
//
// A pass runs when start-up has set the manager up, when the machine comes back online, after a
// repository queued an operation, and whenever a screen or a keyboard shortcut asks for one. No
// two passes overlap: a call made while one runs answers false at once.
//
// Queued operations belong to the shop (tenant) of the session that queued them and are pushed
// only under a session of that shop; each shop has its own last-pull time. An operation the
// server refuses is kept back, refused, until the user retries or discards it; a push that fails
// as a whole (no connection, a server error, silence) refuses nothing and is tried again.
//
// Nothing is sent while the local store cannot record what the server answers: a push goes out
// only after a small write to the store succeeded, and the server's answer to a push that the
// store could not record (a full disk) is kept and recorded by the next pass before it sends
// anything; until then each pass fails with failure_text::syncNotRecordable. (The answer kept is
// lost when the program ends: its operations then reach the server once more, which knows them
// by their client uuids.)
//
// Log lines (debug console) carry the "[SYNC] " tag; the token itself is never logged.
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/json.h"

struct PushOutcome;

class SyncManager : public QObject {
  Q_OBJECT
public:
  // The process-wide manager, created on first use: online, no pass running.
  static SyncManager& instance();

  // Opens the local store, follows the connectivity's changes (a change from offline to online
  // starts a pass) and starts the first pass without waiting for it; the pass reads the
  // connectivity first, and waits while start-up holds back what the first page does not need
  // (core/startup_gate.h). Fails, after all that, with the reason when the local store did not
  // open; start-up shows it and goes on.
  QCoro::Task<> init();
  // Reads the connection state now (the dashboard, before its first load).
  void readConnectivity();

  // One pass: true when the push and then the pull completed; false when the pass was skipped (a
  // pass running, no session token, offline by a fresh check) or failed. Never fails. Every
  // request of a pass ends within the REST client's limits (silence, pace, size), so a pass always
  // ends and a later one can start.
  QCoro::Task<bool> syncNow();
  // Why the pass that syncNow last answered for did not complete, in the program's words ("No
  // Internet Connection", "The server did not answer", ...); empty when it completed, and when it
  // was skipped because a pass was running or no one was signed in.
  QString lastProblem() const { return lastProblem_; }

  // Queues an operation of the signed-in shop in the local store (`entity`: the record table,
  // `operation`: create, update, return or delete, `payload`: the object the server receives as
  // the operation's `data`, `label`: the record's name as the user knows it), then starts a pass
  // without waiting for it; while a pass runs (it may have read the queue already), another pass
  // follows once it has ended. Answers the queue entry's id. Fails when the store cannot keep it.
  QCoro::Task<qint64> enqueueOperation(QString clientUuid, QString entity, QString operation, Json payload,
                                       QString label = QString());

  // Stores the local copy of a record and queues its operation in one transaction (both or
  // neither), then starts a pass as enqueueOperation does. Answers the queue entry's id.
  QCoro::Task<qint64> saveAndQueue(QString table, QString clientUuid, Json record, QString syncStatus,
                                   std::optional<qint64> serverId, QString operation, Json payload, qint64 tenantId,
                                   QString label = QString());

  // --- Operations the server refused ----------------------------------------------------
  // An operation that a push answered with an error stays in the store, refused, with the
  // server's message: it is not pushed again until the user retries it, and the record's later
  // operations go out on their own (never merged into it). Each pass tells operationsRefused of
  // the operations it saw refused.
  struct RefusedOperation {
    qint64 id = 0;  // the queue entry
    QString entity;
    QString operation;
    QString clientUuid;
    QString label;    // the record's name; may be empty
    QString message;  // the server's; may be empty
    // refusalText of this operation.
    QString text() const;
  };
  // What a user reads of a refused operation: 'The server refused the changes to item "Saw": The
  // daily rate must be at least 0.' (the new customer "...", the return of rental RNT-1, the
  // deletion of rental RNT-1; "an item" or "a rental" without a name).
  static QString refusalText(const QString& entity, const QString& operation, const QString& label,
                             const QString& message);
  // The signed-in shop's refused operations, oldest first.
  QCoro::Task<QList<RefusedOperation>> refusedOperations();
  // How many refusedOperations holds, as last counted (after every pass that refused something,
  // every retry and discard, and refreshRefusedCount).
  // (0 once another shop is signed in, until it is counted for that shop.)
  int refusedCount() const;
  QCoro::Task<> refreshRefusedCount();

  enum class RetryOutcome {
    Accepted,      // the server applied it
    RefusedAgain,  // refused again: kept back with the new message
    Waiting,       // not sent yet (offline, a failed push): it goes with a later pass
    Gone,          // no such refused operation (already retried or discarded)
  };
  // Lets a refused operation go out again and runs a pass for it, once.
  QCoro::Task<RetryOutcome> retryRefused(qint64 entryId);
  // Drops a refused operation, then reads the record again from the server into the local copy
  // (a record the server does not have is dropped here too). Answers what kept the record from
  // being read again (empty when it was): the operation is gone either way.
  QCoro::Task<QString> discardRefused(qint64 entryId);

  // Stops the running pass, if any, and completes once it has ended (sign-out calls it): its
  // requests are aborted, nothing more of it is stored, and no pass follows it.
  QCoro::Task<> stopPass();

  // The last known connectivity: true when a connection is present or the check failed.
  bool isOnline() const { return online_; }
  bool isSyncing() const { return syncing_; }
  // Completes once no pass runs (at once when none does).
  QCoro::Task<> untilIdle();

  // The `sync_meta` key of a shop's last-pull server time.
  static QString lastPullKey(qint64 tenantId);
  // The first pull of a shop asks for everything since this time.
  static constexpr const char* kEpoch = "1970-01-01T00:00:00Z";
  // The record tables that a pull fills, in order.
  static const QStringList& pulledEntities();

  // The shop of the signed-in session (its `tenant_id`, 0 when none is stored).
  static QCoro::Task<qint64> currentTenant();

  // The session a pass belongs to: it sends with that session's token, writes only under its shop,
  // and drops its results once the session changed or the pass was stopped.
  struct Pass {
    QString token;
    qint64 tenantId = 0;
    quint64 serial = 0;
    QPointer<QObject> scope;  // gone once the pass is stopped
    bool current() const;
    // Fails when the pass is no longer current, so nothing more of it is stored.
    void requireCurrent() const;
  };

Q_SIGNALS:
  void passEnded();
  // Within the pass that saw them: the operations the server has just refused.
  void operationsRefused(const QList<SyncManager::RefusedOperation>& refused);
  void refusedCountChanged(int count);

private:
  // Ends a pass as syncNow leaves it, however it leaves it.
  struct PassEnd;

  SyncManager() = default;

  void updateConnectivity();
  void updateConnectivityFromResult(bool online);
  QCoro::Task<> firstPass();
  // Starts a pass for work just queued: now, or once the running pass has ended.
  void passForQueuedWork();
  QCoro::Task<> pushPending(Pass pass);
  QCoro::Task<> pullServer(Pass pass);
  // Logs and tells the operations that a push saw refused, and counts them again.
  QCoro::Task<> tellRefused(const QList<RefusedOperation>& refused);

  bool online_ = true;
  bool syncing_ = false;
  bool passAgain_ = false;  // work was queued during the running pass
  QString lastProblem_;
  int refusedCount_ = 0;
  qint64 refusedTenant_ = -1;  // the shop refusedCount_ was counted for
  QPointer<QObject> passScope_;
  // The server's answer to a push that the store could not record (a full disk, say); the next
  // pass records it before it sends anything.
  std::shared_ptr<PushOutcome> unrecorded_;
  QMetaObject::Connection subscription_;
};
