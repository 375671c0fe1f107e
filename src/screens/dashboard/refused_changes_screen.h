#pragma once
// The changes the server refused (edits, returns, new customers queued on this device and
// answered with an error by a sync push), opened from the top bar. Each shows the record, the
// server's message, and:
// - "Retry": sends it once more (after the server or its data changed);
// - "Discard": after a confirmation, drops it and reads the record again from the server.
//
// Parts, by objectName: "refusedList" (one "refusedChange" card per change, its text
// "refusedChangeText", its buttons "refusedRetry" and "refusedDiscard"), "refusedEmpty",
// "refusedError".
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "services/sync_manager.h"

class QStackedWidget;
class QVBoxLayout;

class RefusedChangesScreen : public QWidget {
  Q_OBJECT
public:
  explicit RefusedChangesScreen(QWidget* parent = nullptr);

  const QList<SyncManager::RefusedOperation>& changes() const { return changes_; }
  bool isBusy() const { return busy_; }

  QCoro::Task<> load();
  QCoro::Task<> retry(qint64 entryId);
  QCoro::Task<> discard(qint64 entryId);

Q_SIGNALS:
  void loaded();
  // After a retry or a discard has ended, while the page is shown.
  void actionFinished();

private:
  void redraw();
  QWidget* makeCard(const SyncManager::RefusedOperation& change);

  QList<SyncManager::RefusedOperation> changes_;
  bool busy_ = false;  // a retry or a discard runs: the other buttons wait
  QStackedWidget* stack_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* listPage_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* error_ = nullptr;
};

// Opens the page over the navigator of `context`; completes when it closes.
QCoro::Task<> showRefusedChanges(QWidget* context);
