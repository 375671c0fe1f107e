#pragma once
// Starts work without waiting for it. What the work throws is caught and logged, never escapes.
#include <QDebug>
#include <QString>
#include <exception>

#include <qcoro/qcorotask.h>

#include "core/app_error.h"

namespace detail {
template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString what) {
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
