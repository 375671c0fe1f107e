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
// only under a session of that shop; each shop has its own last-pull time.
//
// Log lines (debug console) carry the "[SYNC] " tag; the token itself is never logged.
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class SyncManager : public QObject {
  Q_OBJECT
public:
  // The process-wide manager, created on first use: online, no pass running.
  static SyncManager& instance();

  // Opens the local store, reads the connectivity, follows its changes (a change from offline to
  // online starts a pass) and starts the first pass without waiting for it. Fails, after all that,
  // with the reason when the local store did not open; start-up shows it and goes on.
  QCoro::Task<> init();

  // One pass: true when the push and then the pull completed; false when the pass was skipped (a
  // pass running, no session token, offline by a fresh check) or failed. Never fails.
  QCoro::Task<bool> syncNow();

  // Queues an operation of the signed-in shop in the local store (`entity`: the record table,
  // `operation`: create, update, return or delete, `payload`: the object the server receives as
  // the operation's `data`), then starts a pass without waiting for it. Fails when the store
  // cannot keep it.
  QCoro::Task<> enqueueOperation(QString clientUuid, QString entity, QString operation, Json payload);

  // Stores the local copy of a record and queues its operation in one transaction (both or
  // neither), then starts a pass without waiting for it.
  QCoro::Task<> saveAndQueue(QString table, QString clientUuid, Json record, QString syncStatus,
                             std::optional<qint64> serverId, QString operation, Json payload, qint64 tenantId);

  // Stops the running pass, if any, and completes once it has ended (sign-out calls it): its
  // requests are aborted and nothing more of it is stored.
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

private:
  SyncManager() = default;

  void updateConnectivity();
  void updateConnectivityFromResult(bool online);
  QCoro::Task<> pushPending(Pass pass);
  QCoro::Task<> pullServer(Pass pass);

  bool online_ = true;
  bool syncing_ = false;
  QPointer<QObject> passScope_;
  QMetaObject::Connection subscription_;
};
