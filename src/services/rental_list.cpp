#include "services/rental_list.h"

#include <QCryptographicHash>
#include <QFuture>
#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <new>

#include <qcoro/qcorofuture.h>

#include "core/app_config.h"
#include "core/app_error.h"
#include "core/heap_trim.h"
#include "core/poll.h"
#include "core/json_read.h"
#include "core/worker_result.h"
#include "services/server_changes.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/json_scan_ondemand.h"

namespace {

using RlField = RentalRecord::Field;
using RlKind = RentalRecord::Kind;

struct RentalKeyName {
  std::string_view key;
  RlField field;
};
// The top-level keys the pages read (customer and rental_items are walked on their own).
constexpr RentalKeyName kRentalTopKeys[] = {
    {"id", RlField::Id},
    {"rental_number", RlField::RentalNumber},
    {"status", RlField::Status},
    {"billing_name", RlField::BillingName},
    {"customer_phone", RlField::CustomerPhone},
    {"cnic_number", RlField::CnicNumber},
    {"reference_name", RlField::ReferenceName},
    {"reference_phone", RlField::ReferencePhone},
    {"start_datetime", RlField::StartDatetime},
    {"created_at", RlField::CreatedAt},
    {"return_datetime", RlField::ReturnDatetime},
    {"expected_return_date", RlField::ExpectedReturnDate},
    {"billing_days", RlField::BillingDays},
    {"total_amount", RlField::TotalAmount},
    {"current_due", RlField::CurrentDue},
    {"balance_amount", RlField::BalanceAmount},
    {"advance_amount", RlField::AdvanceAmount},
};

std::optional<RlField> rentalTopField(std::string_view key) {
  for (const RentalKeyName& k : kRentalTopKeys) {
    if (k.key.size() == key.size() && k.key == key) return k.field;
  }
  return std::nullopt;
}

// The text form of a scalar JSON value for the items text (quantity, item name): a string's
// text, a number's digits, true/false/null, a list or object by json_read::textForm.
QString rentalJsonTextForm(const Json& v) { return json_read::textForm(v); }

const QString kRentalTimes = QStringLiteral("\u00D7 ");

// The items one line's quantity counts: a whole number, written as an integer or as a decimal
// with nothing but zeros after the point (2, "2", 2.0, "2.0"); any other value counts 0.
long long rentalLineQuantity(RlKind kind, std::string_view text) {
  std::optional<double> number;
  switch (kind) {
    case RlKind::Integer: {
      long long n = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      return ec == std::errc() && end == text.data() + text.size() ? n : 0;
    }
    case RlKind::Real: {
      double d = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
      if (ec == std::errc()) number = d;
      break;
    }
    case RlKind::String: number = json_read::parseDecimal(text); break;
    default: return 0;
  }
  if (!number || !std::isfinite(*number)) return 0;
  const double whole = std::trunc(*number);
  if (whole != *number || std::fabs(whole) > 1e15) return 0;
  return (long long)whole;
}

// Adds one line's items to a record's count (a sum past the largest whole number stays put).
void addRentalItems(long long& count, long long quantity) {
  long long sum = 0;
  if (!__builtin_add_overflow(count, quantity, &sum)) count = sum;
}

// The digits of an item count.
std::string rentalCountText(long long count) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, count);
  return std::string(digits, ec == std::errc() ? end : digits);
}

}  // namespace

// --- RentalRecord ----------------------------------------------------------------------------

// Lays down a record: where its own text lies in the store, and its fields (inside that text,
// or appended to the store's extra texts).
class RentalRecordBuilder {
public:
  // `base`: where the record's own text starts in the store's text.
  RentalRecordBuilder(RentalRecord::Store& store, const char* base) : store_(store), base_(base) {}
  // A field whose text lies inside the record's own text.
  void setInside(RlField f, RlKind kind, std::string_view text) {
    set(f, kind, size_t(text.data() - base_), text.size(), false);
  }
  // A field whose text is kept apart.
  void setOwn(RlField f, RlKind kind, std::string_view text) {
    const size_t offset = store_.extra.size();
    store_.extra.append(text);
    set(f, kind, offset, text.size(), true);
  }
  // A text kept apart, written piece by piece into extra() from beginOwn() on.
  size_t beginOwn() const { return store_.extra.size(); }
  std::string& extra() { return store_.extra; }
  void endOwn(RlField f, RlKind kind, size_t start) { set(f, kind, start, store_.extra.size() - start, true); }
  void setKind(RlField f, RlKind kind) { set(f, kind, 0, 0, false); }
  // The record whose own text is `raw` (a part of the store's text).
  RentalRecord finish(std::string_view raw, std::shared_ptr<const RentalRecord::Store> shared) {
    record_.store_ = std::move(shared);
    record_.rawOffset_ = std::uint32_t(raw.data() - store_.data());
    record_.rawSize_ = std::uint32_t(raw.size());
    return std::move(record_);
  }

private:
  void set(RlField f, RlKind kind, size_t offset, size_t size, bool own) {
    auto& slot = record_.slots_[size_t(f)];
    if (size >= (1u << 24) || offset > UINT32_MAX) {
      // A field text of 16 MB or more does not fit a slot: it reads as missing.
      slot = {};
      return;
    }
    slot.offset = std::uint32_t(offset);
    slot.size = std::uint32_t(size);
    slot.kind = std::uint32_t(kind);
    slot.own = own ? 1u : 0u;
  }
  RentalRecord record_;
  RentalRecord::Store& store_;
  const char* base_ = nullptr;
};

RentalRecord::Value RentalRecord::value(RlField field) const {
  const Slot& slot = slots_[size_t(field)];
  if (!store_) return Value{Kind(slot.kind), {}};
  const char* base = slot.own ? store_->extra.data() : store_->data() + rawOffset_;
  return Value{Kind(slot.kind), std::string_view(base + slot.offset, slot.size)};
}

size_t RentalRecord::footprint() const {
  size_t own = 0;
  for (const Slot& slot : slots_) own += slot.own ? slot.size : 0;
  return sizeof(*this) + rawSize_ + own;
}
QString RentalRecord::text(RlField field, const QString& fallback) const {
  const Value v = value(field);
  if (v.isNull()) return fallback;
  return QString::fromUtf8(v.text.data(), qsizetype(v.text.size()));
}

bool RentalRecord::stringIs(RlField field, std::string_view word) const {
  const Value v = value(field);
  return v.kind == RlKind::String && v.text == word;
}

double RentalRecord::amount(RlField field) const {
  const Value v = value(field);
  return json_scan::amountOf(v.kind, v.text);
}

std::optional<long long> RentalRecord::whole(RlField field) const {
  const Value v = value(field);
  return json_scan::wholeOf(v.kind, v.text);
}

long long RentalRecord::itemCount() const {
  const Value v = value(RlField::ItemCount);
  long long n = 0;
  if (v.kind != RlKind::Integer) return 0;
  const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), n);
  return ec == std::errc() ? n : 0;
}

std::optional<long long> RentalRecord::id() const {
  const Value v = value(RlField::Id);
  return json_scan::idOf(v.kind, v.text);
}

Json RentalRecord::json() const {
  if (rawSize_ == 0) return Json::object();
  try {
    return decodeJson(rawJson());
  } catch (const AppError&) {
    // A record whose fields the pages do not read hold something the general reader refuses
    // (the list's decoder does not look into those): the fields that were read stand in for it.
  }
  Json out = Json::object();
  for (const RentalKeyName& k : kRentalTopKeys) {
    const Value v = value(k.field);
    const std::string text(v.text);
    switch (v.kind) {
      case Kind::Null: out[std::string(k.key)] = nullptr; break;
      case Kind::String: out[std::string(k.key)] = text; break;
      case Kind::True: out[std::string(k.key)] = true; break;
      case Kind::False: out[std::string(k.key)] = false; break;
      case Kind::Integer:
      case Kind::Real:
        try {
          out[std::string(k.key)] = Json::parse(text);
        } catch (const std::exception&) {
        }
        break;
      default: break;
    }
  }
  return out;
}

RentalRecord RentalRecord::fromJson(const Json& rental) {
  const std::string dumped = rental.is_object() ? rental.dump() : std::string("{}");
  auto store = std::make_shared<Store>();
  store->text.reset(static_cast<char*>(std::malloc(std::max<size_t>(dumped.size(), 1))));
  if (!store->text) throw std::bad_alloc();
  std::memcpy(store->text.get(), dumped.data(), dumped.size());
  store->textSize = dumped.size();
  const std::string_view raw(store->text.get(), dumped.size());
  RentalRecordBuilder b(*store, raw.data());
  if (!rental.is_object()) return b.finish(raw, std::move(store));
  const auto put = [&b](RlField f, const Json* v) {
    if (!v) return b.setKind(f, RlKind::Absent);
    const RlKind kind = json_scan::kindOfJson(*v);
    if (kind == RlKind::Null) return b.setKind(f, RlKind::Null);
    if (kind == RlKind::String) return b.setOwn(f, kind, v->get_ref<const std::string&>());
    b.setOwn(f, kind, json_read::textForm(*v).toStdString());
  };
  const auto find = [](const Json& object, std::string_view key) -> const Json* {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  };
  for (const RentalKeyName& k : kRentalTopKeys) put(k.field, find(rental, k.key));
  const Json* customer = find(rental, "customer");
  put(RlField::CustomerName, customer ? find(*customer, "name") : nullptr);
  put(RlField::CustomerOwnPhone, customer ? find(*customer, "phone") : nullptr);

  const Json* lines = find(rental, "rental_items");
  if (lines && lines->is_array() && !lines->empty()) {
    QString items;
    bool first = true;
    long long count = 0;
    for (const Json& line : *lines) {
      const Json& quantity = json_read::member(line, "quantity");
      const RlKind quantityKind = json_scan::kindOfJson(quantity);
      if (quantityKind == RlKind::String) {
        addRentalItems(count, rentalLineQuantity(quantityKind, quantity.get_ref<const std::string&>()));
      } else if (quantity.is_number()) {
        addRentalItems(count, rentalLineQuantity(quantityKind, json_read::textForm(quantity).toStdString()));
      }
      const Json& name = json_read::member(json_read::member(line, "item"), "name");
      if (!first) items += QStringLiteral(", ");
      first = false;
      items += (quantity.is_null() ? QStringLiteral("1") : rentalJsonTextForm(quantity)) + kRentalTimes +
               (name.is_null() ? QStringLiteral("Item") : rentalJsonTextForm(name));
    }
    b.setOwn(RlField::ItemsText, RlKind::String, items.toStdString());
    b.setOwn(RlField::ItemCount, RlKind::Integer, rentalCountText(count));
  }
  return b.finish(raw, std::move(store));
}

// --- Decoding ----------------------------------------------------------------------------

namespace rental_decode {

namespace {

namespace od = simdjson::ondemand;
using json_scan::check;
using json_scan::containerText;
using json_scan::fieldKey;
using json_scan::readScalar;
using json_scan::Scalar;
using json_scan::skipValue;
using json_scan::trimmed;
using json_scan::unreadable;
constexpr size_t kRentalMaxDepth = json_scan::kMaxDepth;

void putScalar(RentalRecordBuilder& b, RlField f, const Scalar& s) {
  if (s.kind == RlKind::Null || s.kind == RlKind::Absent) return b.setKind(f, s.kind);
  if (s.kind == RlKind::Other) return b.setOwn(f, s.kind, s.other);
  if (s.isOwn) return b.setOwn(f, s.kind, s.text);
  b.setInside(f, s.kind, s.text);
}

// A value's text for the items text; `fallback` when missing or null.
std::string_view scalarText(const Scalar& s, std::string_view fallback) {
  if (s.kind == RlKind::Null || s.kind == RlKind::Absent) return fallback;
  return s.kept();
}

// What appendItemsText read: the number of lines and the items they count.
struct RentalLines {
  size_t lines = 0;
  long long items = 0;
};

// Appends the items text to `out`: quantity and item name of each line (see
// RentalRecord::Field::ItemsText), and counts the items (ItemCount). The list lies in
// containers 3 levels deep (reply, record).
RentalLines appendItemsText(od::array& lines, std::string& out) {
  RentalLines read;
  bool first = true;
  for (auto element : lines) {
    od::value line;
    check(element.get(line));
    Scalar quantity;
    Scalar name;
    od::json_type type{};
    check(line.type().get(type));
    if (type == od::json_type::object) {
      od::object o;
      check(line.get_object().get(o));
      for (auto field : o) {
        const std::string_view key = fieldKey(field);
        od::value v;
        check(field.value().get(v));
        if (key == "quantity") {
          quantity = readScalar(v, 4);
        } else if (key == "item") {
          od::json_type itemType{};
          check(v.type().get(itemType));
          name = Scalar{};
          if (itemType != od::json_type::object) {
            skipValue(v, 4);
            continue;
          }
          od::object item;
          check(v.get_object().get(item));
          for (auto itemField : item) {
            const std::string_view itemKey = fieldKey(itemField);
            od::value itemValue;
            check(itemField.value().get(itemValue));
            if (itemKey == "name") {
              name = readScalar(itemValue, 5);
            } else {
              skipValue(itemValue, 5);
            }
          }
        } else {
          skipValue(v, 4);
        }
      }
    } else {
      skipValue(line, 3);
    }
    if (!first) out += ", ";
    first = false;
    ++read.lines;
    addRentalItems(read.items, rentalLineQuantity(quantity.kind, quantity.text));
    out += scalarText(quantity, "1");
    out += "\u00D7 ";
    out += scalarText(name, "Item");
  }
  return read;
}

// Reads the fields of one record into `b` (the record lies in containers 2 levels deep).
void decodeFields(od::object& object, RentalRecordBuilder& b) {
  for (auto field : object) {
    const std::string_view key = fieldKey(field);
    od::value v;
    check(field.value().get(v));
    if (const auto f = rentalTopField(key)) {
      putScalar(b, *f, readScalar(v, 2));
      continue;
    }
    if (key == "customer") {
      od::json_type type{};
      check(v.type().get(type));
      b.setKind(RlField::CustomerName, RlKind::Absent);
      b.setKind(RlField::CustomerOwnPhone, RlKind::Absent);
      if (type != od::json_type::object) {
        skipValue(v, 2);
        continue;
      }
      od::object customer;
      check(v.get_object().get(customer));
      for (auto cf : customer) {
        const std::string_view ck = fieldKey(cf);
        od::value cv;
        check(cf.value().get(cv));
        if (ck == "name" || ck == "phone") {
          putScalar(b, ck == "name" ? RlField::CustomerName : RlField::CustomerOwnPhone, readScalar(cv, 3));
        } else {
          skipValue(cv, 3);
        }
      }
    } else if (key == "rental_items") {
      od::json_type type{};
      check(v.type().get(type));
      b.setKind(RlField::ItemsText, RlKind::Absent);
      b.setKind(RlField::ItemCount, RlKind::Absent);
      if (type != od::json_type::array) {
        skipValue(v, 2);
        continue;
      }
      od::array lines;
      check(v.get_array().get(lines));
      const size_t start = b.beginOwn();
      const RentalLines read = appendItemsText(lines, b.extra());
      if (b.extra().size() > start) b.endOwn(RlField::ItemsText, RlKind::String, start);
      if (read.lines > 0) b.setOwn(RlField::ItemCount, RlKind::Integer, rentalCountText(read.items));
    } else {
      skipValue(v, 2);
    }
  }
}


}  // namespace

namespace {

// Decodes the reply whose text (padded for the parser) lies in the store.
RentalRecords decodeStore(std::shared_ptr<RentalRecord::Store> store) {
  const size_t size = store->textSize;
  const std::string_view utf8(store->data(), size);
  store->extra.reserve(size / 16 + 64);  // the items texts: a few dozen bytes a rental
  json_scan::preferLargePages(store->extra.data(), store->extra.capacity());

  // A parser for this decode only: its index of the reply's structure is most of the reply's
  // size again, and kept between decodes it would stay resident for as long as the program runs.
  od::parser parser;
  check(parser.allocate(size, kRentalMaxDepth));
  od::document doc;
  check(parser.iterate(store->data(), size, size + simdjson::SIMDJSON_PADDING).get(doc));
  od::json_type type{};
  check(doc.type().get(type));
  if (type != od::json_type::array) {
    // The general reader's words for a reply of the wrong shape.
    const Json whole = decodeJson(utf8);
    const QString what = whole.is_object()    ? QStringLiteral("an object")
                         : whole.is_string()  ? QStringLiteral("a string")
                         : whole.is_boolean() ? QStringLiteral("a bool")
                         : whole.is_null()    ? QStringLiteral("null")
                                              : QStringLiteral("a number");
    throw AppError::type(QStringLiteral("Expected a JSON list in the reply, got ") + what);
  }
  od::array list;
  check(doc.get_array().get(list));
  RentalRecords out;
  out.reserve(size / 1024 + 16);  // a rental is about a kilobyte of text
  json_scan::preferLargePages(out.data(), out.capacity() * sizeof(RentalRecord));
  for (auto element : list) {
    od::value v;
    check(element.get(v));
    od::json_type elementType{};
    check(v.type().get(elementType));
    if (elementType != od::json_type::object) {
      throw AppError::type(QStringLiteral("A record of the rental list is not an object"));
    }
    // The record's own text runs from its "{" to just before what follows it.
    const char* start = nullptr;
    check(v.current_location().get(start));
    od::object object;
    check(v.get_object().get(object));
    RentalRecordBuilder b(*store, start);
    decodeFields(object, b);
    const char* end = nullptr;
    check(doc.current_location().get(end));
    out.push_back(b.finish(trimmed(std::string_view(start, size_t(end - start))), store));
  }
  // Anything after the list is an unreadable reply.
  const char* rest = nullptr;
  if (!doc.current_location().get(rest)) unreadable(simdjson::TRAILING_CONTENT);
  return out;
}

}  // namespace

RentalRecords decodeRentals(std::string_view utf8) {
  // The reply's text, padded for the parser, becomes the records' shared text.
  auto store = std::make_shared<RentalRecord::Store>();
  store->text.reset(json_scan::newPaddedText(utf8.size()));
  if (!utf8.empty()) std::memcpy(store->text.get(), utf8.data(), utf8.size());
  std::memset(store->text.get() + utf8.size(), 0, simdjson::SIMDJSON_PADDING);
  store->textSize = utf8.size();
  return decodeStore(std::move(store));
}

RentalRecords decodeRentalBytes(QByteArray utf8) {
  // The reply's bytes, padded for the parser where they lie (a large block grows in place),
  // become the records' shared text.
  auto store = std::make_shared<RentalRecord::Store>();
  const qsizetype size = utf8.size();
  utf8.resize(size + qsizetype(simdjson::SIMDJSON_PADDING));
  std::memset(utf8.data() + size, 0, simdjson::SIMDJSON_PADDING);
  store->bytes = std::move(utf8);
  store->textSize = size_t(size);
  return decodeStore(std::move(store));
}

RentalRecords fromJsonList(const Json& list) {
  RentalRecords out;
  if (!list.is_array()) return out;
  out.reserve(list.size());
  for (const Json& r : list) {
    if (r.is_object()) out.push_back(RentalRecord::fromJson(r));
  }
  return out;
}

Json toJsonList(const RentalRecords& records, size_t limit) {
  Json out = Json::array();
  for (size_t i = 0; i < records.size() && i < limit; ++i) out.push_back(records[i].json());
  return out;
}

}  // namespace rental_decode

// --- RentalList ----------------------------------------------------------------------------

struct RentalList::Pending {
  bool done = false;
  RentalSnapshot result;
  std::exception_ptr error;
};

RentalList::RentalList(QObject* parent)
    : QObject(parent), snapshot_(std::make_shared<const RentalRecords>()) {}

RentalList& RentalList::instance() {
  static RentalList* list = new RentalList();
  return *list;
}

QByteArray RentalList::currentOwner() {
  const std::optional<QString>& token = AuthService::token();
  QCryptographicHash digest(QCryptographicHash::Sha256);
  digest.addData(app_config::apiBaseUrl().toUtf8());
  digest.addData(QByteArrayView("\n"));
  if (token) digest.addData(token->toUtf8());
  return digest.result();
}

RentalSnapshot RentalList::snapshot() const {
  if (loaded_ && owner_ != currentOwner()) return std::make_shared<const RentalRecords>();
  return snapshot_;
}

bool RentalList::loaded() const { return loaded_ && owner_ == currentOwner(); }

bool RentalList::freshFor(std::chrono::milliseconds age) const {
  return loaded() && readBegan_.isValid() && readBegan_.elapsed() < age.count() &&
         server_changes::count() == changesAtRead_;
}

void RentalList::replace(RentalSnapshot records) {
  // A large list let go leaves its heap pages free: they are given back a little later, once the
  // pages that showed it have let it go too.
  if (snapshot_ && snapshot_->size() > 1000) heap_trim::soon();
  snapshot_ = records ? std::move(records) : std::make_shared<const RentalRecords>();
  readBegan_.invalidate();
  loaded_ = true;
  owner_ = currentOwner();
  ++generation_;
  emit changed();
}

void RentalList::clear() {
  snapshot_ = std::make_shared<const RentalRecords>();
  readBegan_.invalidate();
  loaded_ = false;
  owner_.clear();
  ++generation_;
  emit changed();
}

QCoro::Task<RentalSnapshot> RentalList::fetchAndDecode() {
  auto fetching = ApiService::fetchRentalsRaw();
  ApiService::RawReply reply = co_await fetching;
  auto decoding = runOnWorker<std::shared_ptr<RentalRecords>>([reply = std::move(reply)]() mutable {
    QByteArray text = ApiService::replyUtf8(reply.body, reply.contentType);
    // The reply's bytes become the records' text: one holder of them, so that they are kept
    // (and padded) where they lie.
    reply.body = QByteArray();
    return std::make_shared<RentalRecords>(rental_decode::decodeRentalBytes(std::move(text)));
  });
  WorkerResult<std::shared_ptr<RentalRecords>> decoded = co_await decoding;
  co_return RentalSnapshot(decoded.take());
}

QCoro::Task<RentalSnapshot> RentalList::current() {
  if (freshFor(freshness) && !pending_) co_return snapshot();
  auto reading = reload();
  RentalSnapshot records = co_await reading;
  co_return records;
}

QCoro::Task<RentalSnapshot> RentalList::reload() {
  if (std::shared_ptr<Pending> running = pending_) {
    auto waiting = poll::until([running] { return running->done; });
    co_await waiting;
    if (running->error) std::rethrow_exception(running->error);
    // A copy: QCoro's return_value moves from an lvalue it is given, which would empty the
    // shared result for the other callers still waiting.
    RentalSnapshot shared = running->result;
    co_return shared;
  }
  auto mine = std::make_shared<Pending>();
  pending_ = mine;
  try {
    const QByteArray owner = currentOwner();
    const quint64 changes = server_changes::count();
    QElapsedTimer began;
    began.start();
    auto loading = fetchAndDecode();
    RentalSnapshot records = co_await loading;
    mine->result = records;
    // A list that arrives after a sign-out or a change of server is not kept.
    if (owner == currentOwner()) {
      replace(std::move(records));
      readBegan_ = began;
      changesAtRead_ = changes;
    }
  } catch (...) {
    mine->error = std::current_exception();
  }
  mine->done = true;
  if (pending_ == mine) pending_.reset();
  if (mine->error) std::rethrow_exception(mine->error);
  RentalSnapshot result = mine->result;  // a copy, as above
  co_return result;
}
