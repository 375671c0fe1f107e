#include "services/rental_list.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <charconv>
#include <cstring>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>
#include <simdjson.h>

#include "core/app_config.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "services/api_service.h"
#include "services/auth_service.h"

namespace {

using Field = RentalRecord::Field;
using Kind = RentalRecord::Kind;

// The deepest nesting a reply may have; deeper is an unreadable reply, as for every reader.
constexpr size_t kMaxDepth = 256;

struct KeyName {
  std::string_view key;
  Field field;
};
// The top-level keys the pages read (customer and rental_items are walked on their own).
constexpr KeyName kTopKeys[] = {
    {"id", Field::Id},
    {"rental_number", Field::RentalNumber},
    {"status", Field::Status},
    {"billing_name", Field::BillingName},
    {"customer_phone", Field::CustomerPhone},
    {"cnic_number", Field::CnicNumber},
    {"reference_name", Field::ReferenceName},
    {"reference_phone", Field::ReferencePhone},
    {"start_datetime", Field::StartDatetime},
    {"created_at", Field::CreatedAt},
    {"return_datetime", Field::ReturnDatetime},
    {"expected_return_date", Field::ExpectedReturnDate},
    {"billing_days", Field::BillingDays},
    {"total_amount", Field::TotalAmount},
    {"current_due", Field::CurrentDue},
    {"balance_amount", Field::BalanceAmount},
    {"advance_amount", Field::AdvanceAmount},
};

std::optional<Field> topField(std::string_view key) {
  for (const KeyName& k : kTopKeys) {
    if (k.key.size() == key.size() && k.key == key) return k.field;
  }
  return std::nullopt;
}

// The text form of a list or object value, as json_read::textForm writes it.
std::string otherTextForm(const Json& value) { return json_read::textForm(value).toStdString(); }

// The text form of a scalar JSON value for the items text (quantity, item name): a string's
// text, a number's digits, true/false/null, a list or object by json_read::textForm.
QString jsonTextForm(const Json& v) { return json_read::textForm(v); }

Kind kindOfJson(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return Kind::Null;
    case Json::value_t::string: return Kind::String;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return Kind::Integer;
    case Json::value_t::number_float: return Kind::Real;
    case Json::value_t::boolean: return v.get<bool>() ? Kind::True : Kind::False;
    default: return Kind::Other;
  }
}

const QString kTimes = QStringLiteral("\u00D7 ");

}  // namespace

// --- RentalRecord ----------------------------------------------------------------------------

// Lays down a record: its own text first, then the field texts that are not part of it.
class RentalRecordBuilder {
public:
  explicit RentalRecordBuilder(std::string_view raw, size_t extra = 0) {
    record_.data_.reserve(raw.size() + extra);
    record_.data_.assign(raw);
    record_.rawSize_ = std::uint32_t(raw.size());
  }
  // A field whose text lies inside the record's own text.
  void setInside(Field f, Kind kind, std::string_view text) {
    const size_t offset = size_t(text.data() - rawBase());
    set(f, kind, offset, text.size());
  }
  // A field whose text is kept after the record's own text.
  void setOwn(Field f, Kind kind, std::string_view text) {
    const size_t offset = record_.data_.size();
    record_.data_.append(text);
    set(f, kind, offset, text.size());
  }
  void setKind(Field f, Kind kind) { set(f, kind, 0, 0); }
  // Where the record's own text starts in the buffer that was decoded.
  void setRawBase(const char* base) { base_ = base; }
  RentalRecord take() {
    record_.data_.shrink_to_fit();
    return std::move(record_);
  }

private:
  const char* rawBase() const { return base_; }
  void set(Field f, Kind kind, size_t offset, size_t size) {
    if (size >= (1u << 24) || offset > UINT32_MAX) {
      // A field text of 16 MB or more does not fit a slot: it reads as missing.
      record_.slots_[size_t(f)] = {};
      return;
    }
    auto& slot = record_.slots_[size_t(f)];
    slot.offset = std::uint32_t(offset);
    slot.size = std::uint32_t(size);
    slot.kind = std::uint32_t(kind);
  }
  RentalRecord record_;
  const char* base_ = nullptr;
};

RentalRecord::Value RentalRecord::value(Field field) const {
  const Slot& slot = slots_[size_t(field)];
  return Value{Kind(slot.kind), std::string_view(data_).substr(slot.offset, slot.size)};
}

QString RentalRecord::text(Field field, const QString& fallback) const {
  const Value v = value(field);
  if (v.isNull()) return fallback;
  return QString::fromUtf8(v.text.data(), qsizetype(v.text.size()));
}

bool RentalRecord::stringIs(Field field, std::string_view word) const {
  const Value v = value(field);
  return v.kind == Kind::String && v.text == word;
}

double RentalRecord::amount(Field field) const {
  const Value v = value(field);
  switch (v.kind) {
    case Kind::Integer:
    case Kind::Real: {
      double d = 0;
      const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), d);
      if (ec != std::errc() || !std::isfinite(d)) return 0;
      return d;
    }
    case Kind::String: return json_read::parseDecimal(v.text).value_or(0.0);
    default: return 0;
  }
}

std::optional<long long> RentalRecord::whole(Field field) const {
  const Value v = value(field);
  if (v.kind == Kind::Integer) {
    long long n = 0;
    const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), n);
    if (ec != std::errc() || end != v.text.data() + v.text.size()) return std::nullopt;
    return n;
  }
  if (v.kind == Kind::String) {
    return json_read::parseWhole(QStringView(QString::fromUtf8(v.text.data(), qsizetype(v.text.size()))));
  }
  return std::nullopt;
}

std::optional<long long> RentalRecord::id() const {
  const Value v = value(Field::Id);
  if (v.kind != Kind::Integer) return std::nullopt;
  long long n = 0;
  const auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), n);
  if (ec != std::errc() || end != v.text.data() + v.text.size()) return std::nullopt;
  return n;
}

Json RentalRecord::json() const {
  if (rawSize_ == 0) return Json::object();
  return decodeJson(rawJson());
}

RentalRecord RentalRecord::fromJson(const Json& rental) {
  const std::string raw = rental.is_object() ? rental.dump() : std::string("{}");
  RentalRecordBuilder b(raw);
  if (!rental.is_object()) return b.take();
  const auto put = [&b](Field f, const Json* v) {
    if (!v) return b.setKind(f, Kind::Absent);
    const Kind kind = kindOfJson(*v);
    if (kind == Kind::Null) return b.setKind(f, Kind::Null);
    if (kind == Kind::String) return b.setOwn(f, kind, v->get_ref<const std::string&>());
    b.setOwn(f, kind, json_read::textForm(*v).toStdString());
  };
  const auto find = [](const Json& object, std::string_view key) -> const Json* {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
  };
  for (const KeyName& k : kTopKeys) put(k.field, find(rental, k.key));
  const Json* customer = find(rental, "customer");
  put(Field::CustomerName, customer ? find(*customer, "name") : nullptr);
  put(Field::CustomerOwnPhone, customer ? find(*customer, "phone") : nullptr);

  const Json* lines = find(rental, "rental_items");
  if (lines && lines->is_array() && !lines->empty()) {
    QString items;
    bool first = true;
    for (const Json& line : *lines) {
      const Json& quantity = json_read::member(line, "quantity");
      const Json& name = json_read::member(json_read::member(line, "item"), "name");
      if (!first) items += QStringLiteral(", ");
      first = false;
      items += (quantity.is_null() ? QStringLiteral("1") : jsonTextForm(quantity)) + kTimes +
               (name.is_null() ? QStringLiteral("Item") : jsonTextForm(name));
    }
    b.setOwn(Field::ItemsText, Kind::String, items.toStdString());
  }
  return b.take();
}

// --- Decoding ----------------------------------------------------------------------------

namespace rental_decode {

namespace {

namespace od = simdjson::ondemand;

[[noreturn]] void unreadable(simdjson::error_code error) {
  throw AppError::format(QStringLiteral("FormatException: ") + QString::fromUtf8(simdjson::error_message(error)));
}

void check(simdjson::error_code error) {
  if (error) unreadable(error);
}

std::string_view trimmed(std::string_view token) {
  while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t')) {
    token.remove_suffix(1);
  }
  return token;
}

// The text form of any value, for the rare field that is not a scalar: decoded by the general
// reader and written as json_read::textForm does.
std::string slowTextForm(od::value& v) {
  std::string_view raw;
  od::json_type type;
  check(v.type().get(type));
  if (type == od::json_type::array) {
    od::array a;
    check(v.get_array().get(a));
    check(a.raw_json().get(raw));
  } else {
    od::object o;
    check(v.get_object().get(o));
    check(o.raw_json().get(raw));
  }
  return otherTextForm(decodeJson(raw));
}

// One scalar value: its kind, and its text (inside the record's text where it can be).
struct Scalar {
  Kind kind = Kind::Absent;
  std::string_view inside;  // a view into the decoded buffer
  std::string own;          // a decoded text kept apart (escaped strings, lists, objects)
  bool isOwn = false;
};

Scalar readScalar(od::value& v) {
  Scalar s;
  od::json_type type;
  check(v.type().get(type));
  switch (type) {
    case od::json_type::null: {
      bool isNull = false;
      check(v.is_null().get(isNull));
      if (!isNull) unreadable(simdjson::N_ATOM_ERROR);
      s.kind = Kind::Null;
      return s;
    }
    case od::json_type::boolean: {
      bool b = false;
      check(v.get_bool().get(b));
      s.kind = b ? Kind::True : Kind::False;
      s.inside = trimmed(v.raw_json_token());
      return s;
    }
    case od::json_type::number: {
      std::string_view token = trimmed(v.raw_json_token());
      // The number is checked as the general reader would check it.
      double d = 0;
      check(v.get_double().get(d));
      const bool real = token.find_first_of(".eE") != std::string_view::npos;
      s.kind = real ? Kind::Real : Kind::Integer;
      s.inside = token;
      return s;
    }
    case od::json_type::string: {
      const std::string_view token = trimmed(v.raw_json_token());
      s.kind = Kind::String;
      if (token.size() >= 2 && std::memchr(token.data(), '\\', token.size()) == nullptr) {
        // Validates the string the way get_string does, and keeps the view into the buffer.
        s.inside = token.substr(1, token.size() - 2);
        std::string_view decoded;
        check(v.get_string().get(decoded));
        return s;
      }
      std::string_view decoded;
      check(v.get_string().get(decoded));
      s.own.assign(decoded);
      s.isOwn = true;
      return s;
    }
    case od::json_type::array:
    case od::json_type::object:
      s.kind = Kind::Other;
      s.own = slowTextForm(v);
      s.isOwn = true;
      return s;
  }
  return s;
}

void putScalar(RentalRecordBuilder& b, Field f, Scalar&& s) {
  if (s.kind == Kind::Null || s.kind == Kind::Absent) return b.setKind(f, s.kind);
  if (s.isOwn) return b.setOwn(f, s.kind, s.own);
  b.setInside(f, s.kind, s.inside);
}

// The items text: quantity and item name of each line (see RentalRecord::Field::ItemsText).
std::string itemsText(od::array& lines) {
  std::string out;
  bool first = true;
  for (auto element : lines) {
    od::value line;
    check(element.get(line));
    std::string quantity = "1";
    std::string name = "Item";
    od::json_type type;
    check(line.type().get(type));
    if (type == od::json_type::object) {
      od::object o;
      check(line.get_object().get(o));
      for (auto field : o) {
        std::string_view key;
        check(field.unescaped_key().get(key));
        od::value v;
        check(field.value().get(v));
        if (key == "quantity") {
          Scalar s = readScalar(v);
          if (s.kind != Kind::Null) quantity = s.isOwn ? s.own : std::string(s.inside);
          else quantity = "1";
        } else if (key == "item") {
          od::json_type itemType;
          check(v.type().get(itemType));
          name = "Item";
          if (itemType != od::json_type::object) continue;
          od::object item;
          check(v.get_object().get(item));
          for (auto itemField : item) {
            std::string_view itemKey;
            check(itemField.unescaped_key().get(itemKey));
            if (itemKey != "name") continue;
            od::value nameValue;
            check(itemField.value().get(nameValue));
            Scalar s = readScalar(nameValue);
            name = s.kind == Kind::Null ? std::string("Item") : (s.isOwn ? s.own : std::string(s.inside));
          }
        }
      }
    }
    if (!first) out += ", ";
    first = false;
    out += quantity;
    out += "\u00D7 ";
    out += name;
  }
  return out;
}

RentalRecord decodeRecord(od::object& object, std::string_view raw) {
  RentalRecordBuilder b(raw, 64);
  b.setRawBase(raw.data());
  // The builder keeps views relative to the record's own text: every inside view lies in `raw`.
  for (auto field : object) {
    std::string_view key;
    check(field.unescaped_key().get(key));
    od::value v;
    check(field.value().get(v));
    if (const auto f = topField(key)) {
      putScalar(b, *f, readScalar(v));
      continue;
    }
    if (key == "customer") {
      od::json_type type;
      check(v.type().get(type));
      b.setKind(Field::CustomerName, Kind::Absent);
      b.setKind(Field::CustomerOwnPhone, Kind::Absent);
      if (type != od::json_type::object) continue;
      od::object customer;
      check(v.get_object().get(customer));
      for (auto cf : customer) {
        std::string_view ck;
        check(cf.unescaped_key().get(ck));
        if (ck != "name" && ck != "phone") continue;
        od::value cv;
        check(cf.value().get(cv));
        putScalar(b, ck == "name" ? Field::CustomerName : Field::CustomerOwnPhone, readScalar(cv));
      }
    } else if (key == "rental_items") {
      od::json_type type;
      check(v.type().get(type));
      b.setKind(Field::ItemsText, Kind::Absent);
      if (type != od::json_type::array) continue;
      od::array lines;
      check(v.get_array().get(lines));
      std::string items = itemsText(lines);
      if (!items.empty()) b.setOwn(Field::ItemsText, Kind::String, items);
    }
  }
  return b.take();
}

}  // namespace

RentalRecords decodeRentals(std::string_view utf8) {
  od::parser parser;
  check(parser.allocate(utf8.size() + simdjson::SIMDJSON_PADDING, kMaxDepth));
  const simdjson::padded_string padded(utf8);
  od::document doc;
  check(parser.iterate(padded).get(doc));
  od::json_type type;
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
  for (auto element : list) {
    od::value v;
    check(element.get(v));
    od::json_type elementType;
    check(v.type().get(elementType));
    if (elementType != od::json_type::object) {
      throw AppError::type(QStringLiteral("A record of the rental list is not an object"));
    }
    od::object object;
    check(v.get_object().get(object));
    std::string_view raw;
    check(object.raw_json().get(raw));
    check(object.reset().error());
    out.push_back(decodeRecord(object, trimmed(raw)));
  }
  // Anything after the list is an unreadable reply.
  const char* rest = nullptr;
  if (!doc.current_location().get(rest)) unreadable(simdjson::TRAILING_CONTENT);
  return out;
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

void RentalList::replace(RentalSnapshot records) {
  snapshot_ = records ? std::move(records) : std::make_shared<const RentalRecords>();
  loaded_ = true;
  owner_ = currentOwner();
  ++generation_;
  emit changed();
}

void RentalList::clear() {
  snapshot_ = std::make_shared<const RentalRecords>();
  loaded_ = false;
  owner_.clear();
  ++generation_;
  emit changed();
}

namespace {
struct DecodeOutcome {
  std::shared_ptr<RentalRecords> records;
  std::exception_ptr error;
};
}  // namespace

QCoro::Task<RentalSnapshot> RentalList::fetchAndDecode() {
  auto fetching = ApiService::fetchRentalsRaw();
  ApiService::RawReply reply = co_await fetching;
  QFuture<DecodeOutcome> decoding = QtConcurrent::run([reply = std::move(reply)]() {
    DecodeOutcome outcome;
    try {
      const QByteArray text = ApiService::replyUtf8(reply.body, reply.contentType);
      outcome.records = std::make_shared<RentalRecords>(
          rental_decode::decodeRentals(std::string_view(text.constData(), size_t(text.size()))));
    } catch (...) {
      outcome.error = std::current_exception();
    }
    return outcome;
  });
  DecodeOutcome outcome = co_await decoding;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return RentalSnapshot(std::move(outcome.records));
}

QCoro::Task<RentalSnapshot> RentalList::reload() {
  if (std::shared_ptr<Pending> running = pending_) {
    while (!running->done) {
      auto waiting = QCoro::sleepFor(std::chrono::milliseconds(5));
      co_await waiting;
    }
    if (running->error) std::rethrow_exception(running->error);
    // Never a null list to a waiting page.
    if (!running->result) co_return std::make_shared<const RentalRecords>();
    co_return running->result;
  }
  auto mine = std::make_shared<Pending>();
  pending_ = mine;
  try {
    const QByteArray owner = currentOwner();
    auto loading = fetchAndDecode();
    RentalSnapshot records = co_await loading;
    mine->result = records;
    // A list that arrives after a sign-out or a change of server is not kept.
    if (owner == currentOwner()) replace(std::move(records));
  } catch (...) {
    mine->error = std::current_exception();
  }
  mine->done = true;
  if (pending_ == mine) pending_.reset();
  if (mine->error) std::rethrow_exception(mine->error);
  co_return mine->result;
}
