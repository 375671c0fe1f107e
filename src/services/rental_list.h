#pragma once
// The one list of the shop's rentals, shared by the pages that show it (the rentals list, the
// dashboard, the reports).
//
// The list holds compact records (services/record_set.h) of the fields below: each rental keeps
// its own JSON text exactly as the server sent it (so every number keeps its own digits, and an
// edit or the detail page gets the whole record back with json()), plus the place in that text
// of each field the pages read.
//
// Reading a list: RentalList::instance().snapshot() answers the records of the last load, an
// immutable set shared by pointer. A new load makes a new snapshot and emits changed(); a
// page that holds an older snapshot keeps it alive for as long as it needs it. reload() fetches
// GET /rentals once (calls made while one is under way wait for that one) and decodes the reply
// on a worker thread.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"

namespace rental_fields {
// The fields the pages read of a rental, in the order of all(). CustomerName and
// CustomerOwnPhone are the customer object's name and phone; ItemsText is rental_items read as
// lines ("2× Drill, 1× Ladder": quantity, "1" when missing or null; item.name, "Item" when missing
// or null), absent when the record has no list of items or an empty one; ItemCount is the sum of
// the lines' whole quantities (read with RecordSet::count; see RecordField::Read::QuantitySum).
enum Field : int {
  Id, RentalNumber, Status, BillingName, CustomerPhone, CnicNumber, ReferenceName, ReferencePhone,
  StartDatetime, CreatedAt, ReturnDatetime, ExpectedReturnDate, BillingDays, TotalAmount, CurrentDue,
  BalanceAmount, AdvanceAmount, CustomerName, CustomerOwnPhone, ItemsText, ItemCount, FieldCount
};
const RecordFields& all();
}  // namespace rental_fields

namespace rental_decode {
// Decodes the server's rentals reply (UTF-8 JSON text holding a list of objects) into records of
// rental_fields::all(), in the server's order. Fails with AppError of kind Format ("FormatException:
// ...") when the text is not JSON or nests deeper than 256 levels, and of kind Type when it is not
// a list or an element is not an object, as the REST client's reader does. Safe on any thread.
// The parser and its buffers live for the one decode (for a large reply they are most of a
// reply's size again).
Records decodeRentals(std::string_view utf8);
// The same, keeping the reply's own bytes as the records' text (no copy of them is made).
Records decodeRentalBytes(QByteArray utf8);
// The same for the `body` that `reading` watched arrive, made the UTF-8 text `utf8`
// (record_set::ListReading::finish).
Records decodeArrived(record_set::ListReading& reading, QByteArray utf8, QByteArray body);
// The records of a JSON list (as a test, a stored snapshot or an older caller holds them;
// elements that are not objects are skipped).
Records fromJsonList(const Json& list);
// The record of one JSON object, as the one record of a set.
Records fromJson(const Json& rental);
// The JSON list of the records (for a stored snapshot).
Json toJsonList(const RecordSet& records, size_t limit = SIZE_MAX);
}  // namespace rental_decode

class RentalList : public QObject {
  Q_OBJECT
public:
  // The program's list. Created on first use on the window's thread.
  static RentalList& instance();

  // The records of the last load (an empty list before the first one). Never null. The list
  // belongs to the session (server and sign-in) that loaded it: after a sign-out, another
  // sign-in or a change of server it answers an empty list until the next load.
  Records snapshot() const;
  // Whether a load of the current session has finished.
  bool loaded() const;
  // Increases with every new snapshot.
  quint64 generation() const { return generation_; }

  // Whether the list is this session's last read from the server and still what the server holds,
  // as far as this program knows: since its read began, no request of it that may write has been
  // sent or ended, no sync pass has failed or pulled a change of what the list carries (carries()),
  // and at least one sync pass has completed, so that what any device of the shop changed since
  // the read would have been pulled (services/server_changes.h). A stored or laid-down snapshot
  // never holds. The clock changes what an open rental owes (`current_due` is what is due now)
  // with no record changing, so the list holds only while its read began after the last moment at
  // which that can happen (the day's start at midnight, and the shop's daily cutoff,
  // SettingsCache::cutoffTime), and at most kHeldForSecs ago: a change of the server's figures that
  // no pull brings (a cutoff changed on another device) shows within that bound. The pages that
  // ask run a sync pass first.
  bool holds() const;
  // How long a list read holds at most (RentalList::holds), in seconds.
  static constexpr qint64 kHeldForSecs = 5 * 60;
  // Whether the pulled records of `entity` (a table of SyncManager::pulledEntities()) may change
  // the list: its rentals, their lines, the payments (what is due), the customers (names and
  // phones) and the items (names).
  static bool carries(const QString& entity);

  // Fetches the list once and decodes it on a worker thread; the new snapshot replaces the old
  // one and changed() is emitted. Fails as the REST client does (the snapshot then stays). A call
  // made while a load runs waits for that load and answers its outcome, unless something the list
  // carries changed since that load began (a write the caller sent): it then reads again.
  QCoro::Task<Records> reload();

  // The list as the server holds it, asked right after a sync pass has ended: the one held while
  // it holds (holds()), or while it was read since that pass ended with nothing changed since (a
  // read now would bring what it brought), else a new read (reload). Fails as reload does.
  QCoro::Task<Records> current();

  // What a page that shows the list does while it is shown: once the list no longer holds (the
  // clock's bound, a change: holds()), a sync pass (waiting for one already running), then
  // current(), whose new list is announced by changed(). Nothing while the list holds, before the
  // first load, offline or signed out; one at a time (a call while one runs does nothing).
  // Failures are dropped: the list shown stays, and the next call tries again.
  QCoro::Task<> keepCurrent();
  // How often a page that shows the list calls keepCurrent() while it is shown: the dashboard's
  // refresh interval, so that what any page shows is read again within that much of the list's
  // bound (kHeldForSecs, the cutoff, midnight). Tests shorten it.
  static inline std::chrono::milliseconds keepCurrentEvery{std::chrono::seconds(30)};

  // Replaces the snapshot (a stored one, or records of rental_fields::all() a test lays down).
  void replace(Records records);
  // Forgets the list (sign-out): an empty snapshot, not loaded.
  void clear();

Q_SIGNALS:
  void changed();

private:
  explicit RentalList(QObject* parent = nullptr);
  QCoro::Task<Records> fetchAndDecode();
  // Whether the list's read began after the last moment the clock could change what it carries,
  // and at most kHeldForSecs ago.
  bool withinBound() const;
  // Lets go of a snapshot replaced (on a worker thread, where this was its last holder).
  static void letGoOf(Records previous);

  // Who the list belongs to: a digest of the server address and the sign-in.
  static QByteArray currentOwner();

  Records snapshot_;
  bool loaded_ = false;
  QByteArray owner_;
  quint64 generation_ = 0;
  // Whether the snapshot was read from the server, and the counts of the server's changes and of
  // the completed sync passes as its read began.
  bool read_ = false;
  QDateTime readAt_;  // when that read began, by the program's clock
  quint64 changesAtRead_ = 0;
  quint64 passesAtRead_ = 0;
  struct Pending;
  std::shared_ptr<Pending> pending_;
  bool keeping_ = false;  // keepCurrent() runs
};
