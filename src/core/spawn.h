#pragma once
// Starts work without waiting for it. What the work throws is caught and logged, never escapes.
// The work started so is counted until it ends, so that the program's end can wait for it.
#include <QDebug>
#include <QString>
#include <QStringList>
#include <exception>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"

namespace spawned {
// What was started with spawn() and has not ended yet, by the names it was given (one entry per
// piece of work, in the order started).
QStringList running();
}  // namespace spawned

namespace detail {
// Counts `what` as running while it lives.
class SpawnedWork {
public:
  explicit SpawnedWork(const QString& what);
  ~SpawnedWork();
  SpawnedWork(const SpawnedWork&) = delete;
  SpawnedWork& operator=(const SpawnedWork&) = delete;

private:
  quint64 id_;
};

template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString what) {
  const SpawnedWork counted(what);
  try {
    co_await task;
  } catch (const std::exception& e) {
    qWarning().noquote() << what << "failed:" << errorText(e);
  } catch (...) {
    qWarning().noquote() << what << "failed";
  }
}
}  // namespace detail

template <typename T>
void spawn(QCoro::Task<T>&& task, const QString& what = QStringLiteral("background task")) {
  detail::runDetached(std::move(task), what);
}
