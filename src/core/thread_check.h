#pragma once
// Which thread runs a piece of code, stated where it is entered: in a debug build a call on
// another thread stops the program at once (Q_ASSERT), in a release build the checks cost nothing.
//
//   void Preferences::...() const { ASSERT_WINDOW_THREAD(); ... }
//   ASSERT_THREAD_OF(home);   // the thread `home` lives on
//
// The window's thread is the application's: before an application object exists (start-up, some
// tests) every thread passes, there being no window thread yet to tell.
#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace thread_check {

inline bool onWindowThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Whether the caller runs on the thread `object` lives on.
inline bool onThreadOf(const QObject* object) { return object && QThread::currentThread() == object->thread(); }

}  // namespace thread_check

#define ASSERT_WINDOW_THREAD() \
  Q_ASSERT_X(thread_check::onWindowThread(), Q_FUNC_INFO, "called on a thread other than the window's")
#define ASSERT_THREAD_OF(object) \
  Q_ASSERT_X(thread_check::onThreadOf(object), Q_FUNC_INFO, "called on a thread other than its own")
