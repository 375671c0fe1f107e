#pragma once
// A list read as the pages that keep a list of their own read it (customers, items, the point of
// sale): once at once, then, online and signed in, after a sync pass, again only when the server
// may hold something newer than the first read brought.
//
//   auto reading = synced_read::read(
//       [] { return customers_ui::readCustomers(); },                    // one read of the list
//       [self, meanwhile](Records first) -> QCoro::Task<> { ... },       // the first read, shown
//       this);
//   synced_read::Outcome read = co_await reading;
//
// What the first read brought is handed to `first` as soon as it is read (the page shows it while
// the pass runs). A sync pass then runs (waiting for one already running, so that what it pushed
// is on the server), and the list is read a second time only when the server's data may have
// changed since the first read began (a write was sent, a pass failed or pulled others' changes:
// services/server_changes.h), or when the first read failed. So a list is read once per need.
#include <QObject>
#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

#include "services/record_set.h"

namespace synced_read {

struct Outcome {
  // The list the read ends with: the second read's, else the first's. Null when the first read
  // failed and no pass ran (offline, or nobody signed in), or when `page` went.
  Records list;
  // Whether the sync pass ran (online and signed in): the list is what the server held after it.
  bool synced = false;
};

// One read of the list; fails as its request does.
using Reader = std::function<QCoro::Task<Records>()>;
// Shown the first read's list (not called when that read failed). What it throws is dropped.
using First = std::function<QCoro::Task<>(Records first)>;

// The first read's failure is dropped; the second read's fails this. Once `page` (when one is
// given) has gone nothing more is read, run or handed over (the outcome then holds no list).
QCoro::Task<Outcome> read(Reader reader, First first, QObject* page);

}  // namespace synced_read
