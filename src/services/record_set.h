#pragma once
// The records of a list page (purchases, partner payments, ...) in a compact form: decoded once,
// off the window's thread, keeping of each record only the fields the page shows, sorts or
// filters on, and the record's own JSON text for an edit, a deletion or a detail page.
//
// The reply's text is kept whole in one block that every record of the reply shares; a field is
// a view into it (kind and text: a string's text, a number's own digits as sent), and only a
// string with escapes is kept a second time, decoded. So a list takes about its reply's size
// plus eight bytes per field and record, however many records it has.
//
//   enum Field { Id, Number, SupplierName, ItemCount };          // in the order of kFields
//   const RecordFields kFields = {{"id"}, {"purchase_number"}, {"supplier.name"},
//                                 {"items", RecordField::Read::Count}};
//   Records records = co_await loading;                         // ApiService::fetchPurchases(kFields)
//   records->text(row, Number, "?"); records->amount(row, Total); records->json(row);
//
// A Records value is immutable and shared by pointer: a model, a worker and a page may all hold
// the same one.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "services/json_scan.h"
#include "services/reply_watcher.h"

// One field a page reads from each record.
struct RecordField {
  enum class Read : std::uint8_t {
    Value,  // the value at the path (a list or object reads as json_read::textForm's text)
    Count,  // the number of elements of the list at the path (0 when it is not a list)
    // Over the list at the path whose elements are lines of a quantity and a name (lines() and
    // quantitySum() make these fields):
    Lines,        // "2× Drill, 1× Ladder": each line's quantity ("1" when missing or null), "× "
                  // and name ("Item" when missing or null), the lines joined by ", "; a quantity
                  // or name reads as a Value field does. A String; absent when the value is no
                  // list or an empty one.
    QuantitySum,  // the sum of the lines' quantities as an Integer, where a quantity counts when it
                  // is a whole number (2, "2", 2.0, "2.0") and any other value (a missing or null
                  // one included) counts 0; a sum past the largest whole number stays where it
                  // was. Absent when the value is no list or an empty one.
  };
  // The keys from the record to the value, joined by dots: "supplier.name" is the member "name"
  // of the record's member "supplier". No path may lead through another field's value.
  RecordField(const char* dottedPath, Read read = Read::Value, bool search = false);
  // A field whose text (lower-cased) is looked in by RecordSet::matches.
  static RecordField searched(const char* dottedPath) { return RecordField(dottedPath, Read::Value, true); }
  // The lines text of the list at `listPath`; `quantityPath` and `namePath` lead from a line to
  // its quantity and its name (dotted as above).
  static RecordField lines(const char* listPath, const char* quantityPath, const char* namePath);
  // The sum of the whole quantities of the list's lines.
  static RecordField quantitySum(const char* listPath, const char* quantityPath);

  std::vector<std::string> path;
  Read read = Read::Value;
  bool search = false;
  // Lines and QuantitySum: the paths inside each line.
  std::vector<std::string> quantityPath;
  std::vector<std::string> namePath;
  // Whether the field reads a list's lines.
  bool readsLines() const { return read == Read::Lines || read == Read::QuantitySum; }
};
using RecordFields = std::vector<RecordField>;

class RecordSet;
class RecordRef;
namespace record_set {
std::shared_ptr<const RecordSet> decode(QByteArray utf8, const RecordFields& fields, size_t window);
class ListReading;
}

class RecordSet {
public:
  using Kind = json_scan::Kind;
  // At most this many fields per page.
  static constexpr int kMaxFields = 64;

  // A field of a record: its kind (Absent when the record, or an object on the path, lacks it)
  // and its text form.
  struct Value {
    Kind kind = Kind::Absent;
    std::string_view text;
    bool isNull() const { return kind == Kind::Absent || kind == Kind::Null; }
    bool isString() const { return kind == Kind::String; }
    bool isNumber() const { return kind == Kind::Integer || kind == Kind::Real; }
  };

  RecordSet() = default;
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;

  // The records of a JSON list, as a page fed with JSON (a test, a stored copy) holds them.
  // Elements that are not objects are records without fields, as in a reply.
  static std::shared_ptr<const RecordSet> fromJson(const Json& list, const RecordFields& fields);

  size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  int fieldCount() const { return fieldCount_; }

  Value value(size_t record, int field) const;
  bool isNull(size_t record, int field) const { return value(record, field).isNull(); }
  // The field's text form; `fallback` when absent or null.
  QString text(size_t record, int field, const QString& fallback = QString()) const;
  // Exactly the string `word` (a number or flag never reads as one).
  bool stringIs(size_t record, int field, std::string_view word) const;
  // The reading rules of core/json_read.h: amount (0 when missing or unreadable), whole number,
  // record id (a JSON integer above 0 or a text of digits).
  double amount(size_t record, int field) const;
  std::optional<long long> whole(size_t record, int field) const;
  std::optional<long long> id(size_t record, int field) const;
  // A Count field: the number of elements (0 when the value is not a list); a QuantitySum field:
  // the sum (0 when absent).
  long long count(size_t record, int field) const;

  // Whether the record's searched fields hold `needle` (already lower-cased, as UTF-8). An empty
  // needle matches every record.
  bool matches(size_t record, std::string_view lowerNeedle) const;
  // The record's searched fields, lower-cased, as matches() looks in them (empty past the end).
  std::string_view searchText(size_t record) const;

  // The record's own JSON text, as the server sent it.
  std::string_view rawJson(size_t record) const;
  // The whole record, decoded from its own text (never fails: a record the general reader refuses
  // gives the fields that were read).
  Json json(size_t record) const;

  // Bytes held: the reply's text, the texts kept apart and the tables.
  size_t footprint() const;

  // The records one by one: `for (const RecordRef r : *records) r.text(Name);`.
  class Iterator;
  Iterator begin() const;
  Iterator end() const;
  RecordRef at(size_t record) const;

private:
  friend class RecordSetBuilder;
  friend std::shared_ptr<const RecordSet> record_set::decode(QByteArray utf8, const RecordFields& fields, size_t window);
  friend class record_set::ListReading;
  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct Slot {
    std::uint32_t offset = 0;  // in the reply's text, or (own) in extra_
    std::uint32_t size : 24 = 0;
    std::uint32_t kind : 7 = 0;
    std::uint32_t own : 1 = 0;
  };
  const char* text() const { return reply_.constData(); }

  QByteArray reply_;  // the reply's text, with room for the parser's padding after it
  std::string extra_;
  std::string searchText_;
  std::vector<Span> spans_;
  std::vector<Span> search_;
  std::vector<Slot> slots_;  // size() x fieldCount_
  int fieldCount_ = 0;
  RecordFields fields_;
};

using Records = std::shared_ptr<const RecordSet>;

// Whether `kept` still names `records`, the very list and not another one (a refreshed list may
// come at the same address): a page keeps what it worked out of a list beside a weak pointer to
// it. Never true for no list.
inline bool sameList(const std::weak_ptr<const RecordSet>& kept, const Records& records) {
  return records && !kept.expired() && !kept.owner_before(records) && !records.owner_before(kept);
}

// One record of a set, read by field: what RecordSet reads with the record's index. It refers to
// the set, which must outlive it.
class RecordRef {
public:
  RecordRef(const RecordSet& set, size_t index) : set_(&set), index_(index) {}
  const RecordSet& set() const { return *set_; }
  size_t index() const { return index_; }

  RecordSet::Value value(int field) const { return set_->value(index_, field); }
  bool isNull(int field) const { return set_->isNull(index_, field); }
  QString text(int field, const QString& fallback = QString()) const { return set_->text(index_, field, fallback); }
  bool stringIs(int field, std::string_view word) const { return set_->stringIs(index_, field, word); }
  double amount(int field) const { return set_->amount(index_, field); }
  std::optional<long long> whole(int field) const { return set_->whole(index_, field); }
  std::optional<long long> id(int field) const { return set_->id(index_, field); }
  long long count(int field) const { return set_->count(index_, field); }
  std::string_view rawJson() const { return set_->rawJson(index_); }
  Json json() const { return set_->json(index_); }

private:
  const RecordSet* set_;
  size_t index_;
};

class RecordSet::Iterator {
public:
  Iterator(const RecordSet& set, size_t index) : set_(&set), index_(index) {}
  RecordRef operator*() const { return RecordRef(*set_, index_); }
  Iterator& operator++() {
    ++index_;
    return *this;
  }
  bool operator==(const Iterator& other) const { return index_ == other.index_; }

private:
  const RecordSet* set_;
  size_t index_;
};
inline RecordSet::Iterator RecordSet::begin() const { return Iterator(*this, 0); }
inline RecordSet::Iterator RecordSet::end() const { return Iterator(*this, size()); }
inline RecordRef RecordSet::at(size_t record) const { return RecordRef(*this, record); }

namespace record_set {
// Decodes a list reply (UTF-8 JSON text) into records, in the server's order. Fails as the REST
// client's reader does: AppError of kind Format ("FormatException: ...") when the text is not
// JSON or nests deeper than 256 levels, of kind Type when it is not a list. Safe on any thread.
// The records keep the reply's bytes (shared, not copied, when the array has room for the
// parser's padding after its text: see paddedForDecode).
// A list longer than kDecodeWindow bytes is read a window of about that size at a time, so that
// the parser's buffers (several times the text they read) stay that small.
Records decode(QByteArray utf8, const RecordFields& fields);
Records decode(std::string_view utf8, const RecordFields& fields);
inline constexpr size_t kDecodeWindow = size_t(1) << 20;
// decode() with windows of `window` bytes (tests read small lists a few bytes at a time).
Records decode(QByteArray utf8, const RecordFields& fields, size_t window);
// A reply that is one object whose members hold lists, such as an item's history
// ({"item": {...}, "rentals": [...], "purchases": [...]}): the records of each list member asked
// for, and the object's other members decoded whole.
struct ListMember {
  std::string key;
  RecordFields fields;
};
struct ObjectReply {
  Json rest;                   // the other members, as the general reader gives them
  std::vector<Records> lists;  // one per member asked for, in that order; empty where the member
                               // is absent or holds no list
};
// Fails as decode() does, with "Expected a JSON object in the reply, got ..." when the reply is
// not an object. Every list keeps the same reply bytes (shared, not copied).
ObjectReply decodeObject(QByteArray utf8, const std::vector<ListMember>& lists);
// A list reply read while it still arrives: each window of the list (of about kStreamWindow
// bytes) is read on a worker as soon as its bytes are in, from a copy of them, so that when the
// last byte comes little is left to read (at most eight windows wait for the worker; what a slow
// worker leaves is read at the end). The records are exactly what decode() answers for the whole
// text, and so are its failures.
//   auto reading = std::make_shared<record_set::ListReading>(fields);   // watches the reply
//   ... the reply's body, whole, on a worker: Records records = reading->finish(text, body);
inline constexpr size_t kStreamWindow = size_t(1) << 18;
class ListReading final : public reply_watcher::Watcher {
public:
  explicit ListReading(RecordFields fields, size_t window = kStreamWindow);
  ~ListReading() override;
  ListReading(const ListReading&) = delete;
  ListReading& operator=(const ListReading&) = delete;
  void grew(const QByteArray& body) override;
  // Once the body is whole (any thread), as decode(text, fields) answers: `text` is the `body`
  // that grew() was shown (or a copy of it), or a text made of it in another character set, which
  // is read whole. The body is let go here, so that the records hold the only copy. Called once.
  Records finish(QByteArray text, QByteArray body);
  // Windows read before finish() (tests).
  size_t windowsReadEarly() const;

private:
  struct State;
  std::shared_ptr<State> state_;
};
// The room a reply's array needs after its text so that decode() keeps it without a copy.
qsizetype paddedForDecode();
// An empty set (the model's start).
Records none();
// `text` lower-cased as the searched texts are (for RecordSet::matches).
std::string lowerForSearch(const QString& text);
// Appends the UTF-8 `text` to `out` lower-cased as a searched text is: plain ASCII in one pass as
// it is copied, anything else through QString.
void appendLower(std::string& out, std::string_view text);
}  // namespace record_set
