#pragma once
// Work handed to a worker of the thread pool, and its outcome brought back to the caller: the
// value the work answered, or the failure it threw, thrown again on the caller's thread (an
// exception does not cross threads). The outcome is a named type, so the frame of a coroutine
// that awaits it holds only types with linkage.
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <utility>

template <typename T>
struct WorkerResult {
  T value{};
  std::exception_ptr failure;

  // The value, or the work's failure thrown again.
  T take() {
    if (failure) std::rethrow_exception(failure);
    return std::move(value);
  }
};

// Runs `work`, which answers a T, on a worker of the global thread pool.
template <typename T, typename Work>
QFuture<WorkerResult<T>> runOnWorker(Work work) {
  return QtConcurrent::run([work = std::move(work)]() mutable {
    WorkerResult<T> out;
    try {
      out.value = work();
    } catch (...) {
      out.failure = std::current_exception();
    }
    return out;
  });
}
