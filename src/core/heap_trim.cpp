#include "core/heap_trim.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap_trim {

#if defined(__GLIBC__)
namespace {
// Blocks of kMappedApart bytes and more (a long list's text, its tables, a table's rows) are
// mapped apart, in every process of the program, and given back to the system as soon as they are
// freed. Left to itself glibc raises that threshold to 32 MB after the first such block is freed,
// and the trim threshold of the heaps with it to 64 MB: a list of 50,000 rentals read again every
// few minutes then left tens of megabytes free but kept in the heaps of the workers that decoded
// it, which malloc_trim() does not give back (what the program held between two re-reads grew
// from 125 MB to 160-230 MB, and each re-read's peak with it).
[[maybe_unused]] const bool largeBlocksApart = mallopt(M_MMAP_THRESHOLD, kMappedApart) == 1;
}  // namespace
#endif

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
