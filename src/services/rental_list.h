#pragma once
// The one list of the shop's rentals, shared by the pages that show it (the rentals list, the
// dashboard, the reports).
//
// The list holds compact records: each rental keeps its own JSON text exactly as the server
// sent it (so every number keeps its own digits, and an edit or the detail page gets the whole
// record back with json()), plus the place in that text of each field the pages read. A field's
// text is a view into the record's own bytes; only a string with escapes is kept a second time,
// decoded.
//
// Reading a list: RentalList::instance().snapshot() answers the records of the last load, an
// immutable vector shared by pointer. A new load makes a new snapshot and emits changed(); a
// page that holds an older snapshot keeps it alive for as long as it needs it. reload() fetches
// GET /rentals once (calls made while one is under way wait for that one) and decodes the reply
// on a worker thread.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/json_scan.h"

class RentalRecord {
public:
  // The fields the pages read. customer.name / customer.phone are the customer object's;
  // ItemsText is worked out from rental_items: "2× Drill, 1× Ladder" (quantity, "1" when
  // missing or null; item.name, "Item" when missing or null), absent when the record has no
  // list of items or an empty one. ItemCount too: the sum of the lines' quantities as a whole
  // number (an Integer), where a quantity counts when it is a whole number (2, "2", 2.0, "2.0")
  // and any other value, a missing or null one included, counts 0.
  enum class Field : std::uint8_t {
    Id, RentalNumber, Status, BillingName, CustomerPhone, CnicNumber, ReferenceName,
    ReferencePhone, StartDatetime, CreatedAt, ReturnDatetime, ExpectedReturnDate, BillingDays,
    TotalAmount, CurrentDue, BalanceAmount, AdvanceAmount, CustomerName, CustomerOwnPhone,
    ItemsText, ItemCount, Count
  };
  static constexpr int kFieldCount = int(Field::Count);

  // What kind of JSON value a field holds. Absent: the record lacks the key.
  using Kind = json_scan::Kind;

  // A field: its kind and its text form (a string's decoded text; a number's own digits as sent;
  // "true"/"false"; a list or object in the text form of json_read::textForm; empty for absent
  // and null).
  struct Value {
    Kind kind = Kind::Absent;
    std::string_view text;
    bool isNull() const { return kind == Kind::Absent || kind == Kind::Null; }
    bool isString() const { return kind == Kind::String; }
    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
  };

  RentalRecord() = default;

  // The record of a JSON object (as a test, a stored snapshot or an older caller holds it).
  // Numbers take json_read::textForm's digits.
  static RentalRecord fromJson(const Json& rental);

  Value value(Field field) const;
  // The field's text form as a QString; `fallback` when absent or null.
  QString text(Field field, const QString& fallback = QString()) const;
  // Exactly the string "word" (a number or flag never reads as a status word).
  bool stringIs(Field field, std::string_view word) const;
  // The reading rules of json_read on this field: amount (0 when missing or unreadable), whole
  // number (JSON integer or a string holding one), record id (a JSON integer above 0 or a text of digits).
  double amount(Field field) const;
  std::optional<long long> whole(Field field) const;
  std::optional<long long> id() const;
  // The number of items the record's lines hold (ItemCount; 0 without lines).
  long long itemCount() const;

  // The whole record, decoded from its own text (never fails: a text the general reader refuses
  // gives the fields that were read).
  Json json() const;
  // The record's own JSON text.
  std::string_view rawJson() const {
    return store_ ? std::string_view(store_->data() + rawOffset_, rawSize_) : std::string_view();
  }

  // Bytes this record refers to: its own slots, its own text and the texts kept for it (the
  // block they lie in is shared by the records of one reply).
  size_t footprint() const;

  // The bytes the records of one reply share: the reply's text (a block of its own, or the
  // reply's own bytes), then the texts kept apart.
  struct Store {
    struct FreeBytes {
      void operator()(char* bytes) const noexcept { std::free(bytes); }
    };
    std::unique_ptr<char[], FreeBytes> text;  // from std::malloc or std::aligned_alloc
    QByteArray bytes;                         // or the reply's bytes, kept as they came
    size_t textSize = 0;
    std::string extra;
    const char* data() const { return text ? text.get() : bytes.constData(); }
  };

private:
  friend class RentalRecordBuilder;
  struct Slot {
    std::uint32_t offset = 0;  // in the record's own text, or (own) in the store's extra texts
    std::uint32_t size : 24 = 0;
    std::uint32_t kind : 7 = 0;
    std::uint32_t own : 1 = 0;
  };
  std::shared_ptr<const Store> store_;
  std::uint32_t rawOffset_ = 0;
  std::uint32_t rawSize_ = 0;
  std::array<Slot, kFieldCount> slots_{};
};

using RentalRecords = std::vector<RentalRecord>;
using RentalSnapshot = std::shared_ptr<const RentalRecords>;

namespace rental_decode {
// Decodes the server's rentals reply (UTF-8 JSON text holding a list of objects) into records,
// in the server's order. Fails with AppError of kind Format ("FormatException: ...") when the
// text is not JSON or nests deeper than 256 levels, and of kind Type when it is not a list or an
// element is not an object, as the REST client's reader does. Safe on any thread. The parser and
// its buffers live for the one decode (for a large reply they are most of a reply's size again).
RentalRecords decodeRentals(std::string_view utf8);
// The same, keeping the reply's own bytes as the records' text (no copy of them is made).
RentalRecords decodeRentalBytes(QByteArray utf8);
// The records of a JSON list (elements that are not objects are skipped).
RentalRecords fromJsonList(const Json& list);
// The JSON list of the records (for a stored snapshot).
Json toJsonList(const RentalRecords& records, size_t limit = SIZE_MAX);
}  // namespace rental_decode

class RentalList : public QObject {
  Q_OBJECT
public:
  // The program's list. Created on first use on the window's thread.
  static RentalList& instance();

  // The records of the last load (an empty list before the first one). Never null. The list
  // belongs to the session (server and sign-in) that loaded it: after a sign-out, another
  // sign-in or a change of server it answers an empty list until the next load.
  RentalSnapshot snapshot() const;
  // Whether a load of the current session has finished.
  bool loaded() const;
  // Increases with every new snapshot.
  quint64 generation() const { return generation_; }

  // Whether the list is this session's last read from the server, begun less than `age` ago, with
  // nothing changed on the server since it began as far as this program knows: no request of it
  // that may write has been sent or ended, and no sync pass has pulled a record
  // (services/server_changes.h). A stored or laid-down snapshot is never fresh.
  bool freshFor(std::chrono::milliseconds age) const;
  // How long a list read counts as fresh: the dashboard's refresh interval, the longest a list on
  // screen may lag behind others' changes in any case.
  static inline std::chrono::milliseconds freshness{std::chrono::seconds(30)};

  // Fetches the list once and decodes it on a worker thread; the new snapshot replaces the old
  // one and changed() is emitted. Fails as the REST client does (the snapshot then stays). A call
  // made while a load runs waits for that load and answers its outcome.
  QCoro::Task<RentalSnapshot> reload();

  // The list as the server holds it: the one held while it is fresh (freshFor(freshness)), else
  // a new read (reload). Fails as reload does.
  QCoro::Task<RentalSnapshot> current();

  // Replaces the snapshot (a stored one, or records a test lays down).
  void replace(RentalSnapshot records);
  // Forgets the list (sign-out): an empty snapshot, not loaded.
  void clear();

Q_SIGNALS:
  void changed();

private:
  explicit RentalList(QObject* parent = nullptr);
  QCoro::Task<RentalSnapshot> fetchAndDecode();

  // Who the list belongs to: a digest of the server address and the sign-in.
  static QByteArray currentOwner();

  RentalSnapshot snapshot_;
  bool loaded_ = false;
  QByteArray owner_;
  quint64 generation_ = 0;
  // When the read that gave the snapshot began (invalid for a snapshot not read from the server),
  // and the count of server changes then.
  QElapsedTimer readBegan_;
  quint64 changesAtRead_ = 0;
  struct Pending;
  std::shared_ptr<Pending> pending_;
};
