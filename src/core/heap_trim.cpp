#include "core/heap_trim.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap_trim {

void soon() {
#if defined(__GLIBC__)
  static QTimer* timer = [] {
    auto* t = new QTimer(QCoreApplication::instance());
    t->setSingleShot(true);
    t->setInterval(1000);
    QObject::connect(t, &QTimer::timeout, [] { (void)QtConcurrent::run([] { malloc_trim(0); }); });
    return t;
  }();
  timer->start();
#endif
}

void letGo(std::shared_ptr<const void> held, bool large) {
  if (!held) return;
  if (large) soon();
  (void)QtConcurrent::run([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace heap_trim
