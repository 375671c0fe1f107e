#include "services/record_set.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include <QThreadPool>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/text_find.h"
#include "services/json_scan_ondemand.h"

namespace {

using Kind = json_scan::Kind;
namespace od = json_scan::od;
using json_scan::check;

// The reply's bytes, for the cuts to be written into while its windows are read: its own (a copy
// only when another holder shares them), with the parser's padding after them.
char* writable(QByteArray& reply) {
  if (reply.data_ptr().needsDetach() || reply.data_ptr().freeSpaceAtEnd() < record_set::paddedForDecode()) {
    QByteArray own;
    own.reserve(reply.size() + record_set::paddedForDecode());
    own.append(reply);
    reply = std::move(own);
  }
  return reply.data();
}

std::string countText(long long count) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, count);
  return std::string(digits, ec == std::errc() ? end : digits);
}

// The keys of a dotted path.
std::vector<std::string> pathOf(const char* dotted) {
  std::vector<std::string> path;
  std::string_view rest(dotted);
  while (true) {
    const size_t dot = rest.find('.');
    path.emplace_back(rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return path;
}

// The items one line's quantity counts: a whole number, written as an integer or as a decimal
// with nothing but zeros after the point (2, "2", 2.0, "2.0"); any other value counts 0.
long long wholeQuantity(Kind kind, std::string_view text) {
  std::optional<double> number;
  switch (kind) {
    case Kind::Integer: {
      long long n = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      return ec == std::errc() && end == text.data() + text.size() ? n : 0;
    }
    case Kind::Real: {
      double d = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
      if (ec == std::errc()) number = d;
      break;
    }
    case Kind::String: number = json_read::parseDecimal(text); break;
    default: return 0;
  }
  if (!number || !std::isfinite(*number)) return 0;
  const double whole = std::trunc(*number);
  if (whole != *number || std::fabs(whole) > 1e15) return 0;
  return (long long)whole;
}

}  // namespace

RecordField RecordField::lines(const char* listPath, const char* quantityPath, const char* namePath) {
  RecordField field(listPath, Read::Lines);
  field.quantityPath = pathOf(quantityPath);
  field.namePath = pathOf(namePath);
  return field;
}

RecordField RecordField::quantitySum(const char* listPath, const char* quantityPath) {
  RecordField field(listPath, Read::QuantitySum);
  field.quantityPath = pathOf(quantityPath);
  return field;
}

RecordField::RecordField(const char* dottedPath, Read read, bool search)
    : path(pathOf(dottedPath)), read(read), search(search) {}

// --- Building --------------------------------------------------------------------------------

// Lays down the records of one reply: their spans in the text and their fields.
class RecordSetBuilder {
public:
  RecordSetBuilder(RecordSet& set, const RecordFields& fields)
      : set_(set), fields_(fields), origin_(reinterpret_cast<std::uintptr_t>(set.text())) {
    if (fields.size() > size_t(RecordSet::kMaxFields)) {
      throw AppError(QStringLiteral("A list page reads at most 64 fields"));
    }
    if (std::count_if(fields.begin(), fields.end(), [](const RecordField& f) { return f.readsLines(); }) > 32) {
      throw AppError(QStringLiteral("A list page reads at most 32 fields of lines"));
    }
    set_.fieldCount_ = int(fields.size());
    set_.fields_ = fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      all_ |= std::uint64_t(1) << i;
      if (fields[i].search) searched_ = true;
    }
  }

  // Starts the next record; its fields are absent until set.
  void begin() { set_.slots_.resize(set_.slots_.size() + size_t(set_.fieldCount_)); }

  void finish(std::string_view raw) {
    set_.spans_.push_back(span(raw));
    if (searched_) {
      const size_t record = set_.spans_.size() - 1;
      const size_t start = set_.searchText_.size();
      for (int f = 0; f < set_.fieldCount_; ++f) {
        if (!fields_[size_t(f)].search) continue;
        const RecordSet::Slot& slot = set_.slots_[record * size_t(set_.fieldCount_) + size_t(f)];
        const Kind kind = Kind(slot.kind);
        if (kind == Kind::Absent || kind == Kind::Null) continue;
        record_set::appendLower(set_.searchText_, std::string_view(slot.own ? set_.extra_.data() + slot.offset : at(slot.offset), slot.size));
        // A byte that UTF-8 text never holds, so that no match spans two fields.
        set_.searchText_ += '\xFF';
      }
      set_.search_.push_back({std::uint32_t(start), std::uint32_t(set_.searchText_.size() - start)});
    }
  }

  // Reads the members of an object that lies in containers `outer` levels deep, `depth` keys
  // down the fields' paths; `candidates` are the fields whose paths lead here.
  void readObject(od::object& object, size_t depth, std::uint64_t candidates, size_t outer) {
    walkPaths(
        object, depth, candidates, outer,
        [this](int f) -> const std::vector<std::string>& { return fields_[size_t(f)].path; },
        [this](od::value& v, std::uint64_t ends, size_t at) { readValue(v, ends, at); },
        [this](std::uint64_t passes) {
          for (std::uint64_t left = passes; left != 0; left &= left - 1) set(__builtin_ctzll(left), Kind::Absent, 0, 0, false);
        });
  }

  // Walks the members of an object that lies in containers `outer` levels deep, `depth` keys down
  // the paths (pathOf(i)) of `candidates`: a member where some of those paths end goes to
  // readEnd(value, those, outer); one that leads further down some of them is walked into when it
  // is an object, after forget(those), since of a key named twice the last one counts, as the
  // general reader counts it; any other member is skipped.
  template <typename PathOf, typename ReadEnd, typename Forget>
  static void walkPaths(od::object& object, size_t depth, std::uint64_t candidates, size_t outer,
                        const PathOf& pathOf, const ReadEnd& readEnd, const Forget& forget) {
    for (auto field : object) {
      const std::string_view key = json_scan::fieldKey(field);
      od::value v;
      check(field.value().get(v));
      std::uint64_t ends = 0;
      std::uint64_t passes = 0;
      for (std::uint64_t left = candidates; left != 0; left &= left - 1) {
        const int i = __builtin_ctzll(left);
        const std::vector<std::string>& path = pathOf(i);
        if (path.size() <= depth || path[depth] != key) continue;
        (path.size() == depth + 1 ? ends : passes) |= std::uint64_t(1) << i;
      }
      if (ends != 0) {
        readEnd(v, ends, outer);
        continue;
      }
      if (passes != 0) {
        forget(passes);
        od::json_type type{};
        check(v.type().get(type));
        if (type == od::json_type::object) {
          od::object inner;
          check(v.get_object().get(inner));
          walkPaths(inner, depth + 1, passes, outer + 1, pathOf, readEnd, forget);
          continue;
        }
      }
      json_scan::skipValue(v, outer);
    }
  }

  std::uint64_t allFields() const { return all_; }

  // An empty set over a reply's text (shared, not copied).
  static std::shared_ptr<RecordSet> over(const QByteArray& text) {
    auto set = std::make_shared<RecordSet>();
    set->reply_ = text;
    return set;
  }

  // Lays down the records of `list` (its elements lie in containers `outer` levels deep) into
  // `set`, whose reply_ already holds the text the parser reads.
  static void readList(RecordSet& set, const RecordFields& fields, od::array& list, od::document& doc, size_t outer) {
    RecordSetBuilder b(set, fields);
    b.reserve();
    b.readElements(list, doc, outer);
    b.tidy();
  }

  // Room for `count` records, or, without a count, for a guess of it (records of a few hundred
  // bytes), so that the tables seldom grow.
  void reserve(std::optional<size_t> count = std::nullopt) {
    const size_t text = size_t(set_.reply_.size());
    // A count is trusted up to records of 32 bytes: a list of bare numbers reserves no more.
    const size_t records = count ? std::min(*count, text / 32 + 16) : text / 256 + 16;
    reserveRecords(records, count.has_value());
  }
  void reserveRecords(size_t records, bool searchToo) {
    set_.spans_.reserve(records);
    if (searched_ && searchToo) set_.search_.reserve(records);
    set_.slots_.reserve(records * fields_.size());
  }

  // Lays down the records of `list`, after those laid down before.
  void readElements(od::array& list, od::document& doc, size_t outer) {
    for (auto element : list) {
      od::value v;
      check(element.get(v));
      od::json_type elementType{};
      check(v.type().get(elementType));
      begin();
      if (elementType == od::json_type::object) {
        // The record's own text runs from its "{" to just before what follows it.
        const char* start = nullptr;
        check(v.current_location().get(start));
        od::object object;
        check(v.get_object().get(object));
        readObject(object, 0, allFields(), outer + 1);
        const char* end = nullptr;
        check(doc.current_location().get(end));
        finish(json_scan::trimmed(std::string_view(start, size_t(end - start))));
      } else if (elementType == od::json_type::array) {
        const char* start = nullptr;
        check(v.current_location().get(start));
        json_scan::skipValue(v, outer);
        const char* end = nullptr;
        check(doc.current_location().get(end));
        finish(json_scan::trimmed(std::string_view(start, size_t(end - start))));
      } else {
        // A scalar in place of a record: a record without fields (checked as the reader would).
        const std::string_view token = json_scan::trimmed(v.raw_json_token());
        json_scan::readScalar(v, outer);
        finish(token);
      }
    }
  }

  // Reads the list of `set`'s reply window by window (`cuts` from windowCuts, with room kept for
  // `elements` records).
  static void readInWindows(RecordSet& set, const RecordFields& fields, const std::vector<size_t>& cuts,
                            size_t elements) {
    od::parser parser;
    RecordSetBuilder b(set, fields);
    b.readWindowsInPlace(parser, cuts, 0, elements);
  }

  // Reads the windows of the set's reply from the one that starts at cuts[from] to the end, in the
  // reply's own bytes, with room kept for `elements` records in all; then tidies the tables.
  void readWindowsInPlace(od::parser& parser, const std::vector<size_t>& cuts, size_t from, size_t elements) {
    char* text = writable(set_.reply_);
    const size_t room = size_t(set_.reply_.size() + set_.reply_.data_ptr().freeSpaceAtEnd());
    size_t widest = 0;
    for (size_t k = from; k + 1 < cuts.size(); ++k) widest = std::max(widest, cuts[k + 1] - cuts[k] + 1);
    if (parser.capacity() < widest) check(parser.allocate(std::max<size_t>(widest, 64), json_scan::kParserDepth));
    reserve(elements);
    for (size_t k = from; k + 1 < cuts.size(); ++k) {
      readWindow(parser, text + cuts[k], cuts[k + 1] - cuts[k] + 1, room - cuts[k], cuts[k]);
    }
    tidy();
  }

  // Reads one window of a list: the `size` bytes at `first`, which lie at `offset` in the reply's
  // text, with `room` bytes readable from `first`. They run from the comma (or "[") before the
  // window's first element to the comma (or "]") after its last; the two stand for "[" and "]"
  // while the window is read as a list of its own, and are put back after.
  void readWindow(od::parser& parser, char* first, size_t size, size_t room, size_t offset) {
    origin_ = reinterpret_cast<std::uintptr_t>(first) - offset;
    struct Restore {
      char* at;
      char was;
      ~Restore() { *at = was; }
    } restoreOpen{first, first[0]}, restoreClose{first + size - 1, first[size - 1]};
    first[0] = '[';
    first[size - 1] = ']';
    if (parser.capacity() < size) check(parser.allocate(size, json_scan::kParserDepth));
    od::document doc;
    check(parser.iterate(first, size, room).get(doc));
    od::array list;
    check(doc.get_array().get(list));
    readElements(list, doc, 1);
    const char* rest = nullptr;
    if (!doc.current_location().get(rest)) json_scan::unreadable(simdjson::TRAILING_CONTENT);
  }

  // Gives back what the guess of reserve() left over, where it is more than an eighth: a table
  // given back is copied to a block of its size, both held meanwhile, which for a near guess
  // (the list read while it arrives guesses from its first window) costs more than it saves.
  void tidy() {
    const auto fit = [](auto& table) {
      if (table.capacity() - table.size() > table.size() / 8) table.shrink_to_fit();
    };
    fit(set_.spans_);
    fit(set_.search_);
    fit(set_.slots_);
    fit(set_.extra_);
    fit(set_.searchText_);
  }

private:
  // The value of the fields in `fields` (all with the same path).
  void readValue(od::value& v, std::uint64_t fields, size_t outer) {
    bool counting = false;
    std::uint64_t lineFields = 0;
    for (std::uint64_t left = fields; left != 0; left &= left - 1) {
      const RecordField& field = fields_[size_t(__builtin_ctzll(left))];
      counting = counting || field.read == RecordField::Read::Count;
      if (field.readsLines()) lineFields |= left & -left;
    }
    od::json_type type{};
    check(v.type().get(type));
    if (lineFields != 0) {
      for (std::uint64_t left = lineFields; left != 0; left &= left - 1) set(__builtin_ctzll(left), Kind::Absent, 0, 0, false);
      if (type != od::json_type::array) {
        json_scan::skipValue(v, outer);
        return;
      }
      od::array list;
      check(v.get_array().get(list));
      const size_t lines = readLines(list, lineFields, outer + 1);
      if (counting) {
        const std::string digits = countText((long long)lines);
        for (std::uint64_t left = fields & ~lineFields; left != 0; left &= left - 1) {
          const int f = __builtin_ctzll(left);
          if (fields_[size_t(f)].read == RecordField::Read::Count) setOwn(f, Kind::Integer, digits);
        }
      }
      return;
    }
    if (counting && type == od::json_type::array) {
      od::array list;
      check(v.get_array().get(list));
      long long n = 0;
      for (auto element : list) {
        od::value e;
        check(element.get(e));
        json_scan::skipValue(e, outer + 1);
        ++n;
      }
      const std::string digits = countText(n);
      for (std::uint64_t left = fields; left != 0; left &= left - 1) setOwn(__builtin_ctzll(left), Kind::Integer, digits);
      return;
    }
    const json_scan::Scalar s = json_scan::readScalar(v, outer);
    for (std::uint64_t left = fields; left != 0; left &= left - 1) {
      const int f = __builtin_ctzll(left);
      if (s.kind == Kind::Null || s.kind == Kind::Absent) {
        set(f, s.kind, 0, 0, false);
      } else if (s.isOwn) {
        setOwn(f, s.kind, s.kept());
      } else {
        set(f, s.kind, offsetOf(s.text.data()), s.text.size(), false);
      }
    }
  }

  // The lines of a list (its elements lie in containers `outer` levels deep) for the Lines and
  // QuantitySum fields in `fields`; answers the number of lines.
  size_t readLines(od::array& list, std::uint64_t fields, size_t outer) {
    // The paths read inside each line: a quantity and a name per field.
    paths_.clear();
    for (std::uint64_t left = fields; left != 0; left &= left - 1) {
      const RecordField& field = fields_[size_t(__builtin_ctzll(left))];
      paths_.push_back(&field.quantityPath);
      paths_.push_back(field.read == RecordField::Read::Lines ? &field.namePath : nullptr);
    }
    const int fieldsRead = int(paths_.size() / 2);
    texts_.resize(size_t(fieldsRead));
    for (std::string& text : texts_) text.clear();
    sums_.assign(size_t(fieldsRead), 0);
    std::vector<json_scan::Scalar>& found = found_;
    size_t lines = 0;
    for (auto element : list) {
      od::value line;
      check(element.get(line));
      found.assign(paths_.size(), json_scan::Scalar{});
      od::json_type type{};
      check(line.type().get(type));
      std::uint64_t wanted = 0;
      for (size_t i = 0; i < paths_.size(); ++i) wanted |= paths_[i] ? std::uint64_t(1) << i : 0;
      if (type == od::json_type::object) {
        od::object object;
        check(line.get_object().get(object));
        readLine(object, 0, wanted, outer + 1);
      } else {
        json_scan::skipValue(line, outer);
      }
      for (int i = 0; i < fieldsRead; ++i) {
        const json_scan::Scalar& quantity = found[size_t(2 * i)];
        long long sum = 0;
        if (!__builtin_add_overflow(sums_[size_t(i)], wholeQuantity(quantity.kind, quantity.text), &sum)) {
          sums_[size_t(i)] = sum;
        }
        if (!paths_[size_t(2 * i + 1)]) continue;
        std::string& text = texts_[size_t(i)];
        if (lines > 0) text += ", ";
        text += lineText(quantity, "1");
        text += "\u00D7 ";
        text += lineText(found[size_t(2 * i + 1)], "Item");
      }
      ++lines;
    }
    if (lines == 0) return 0;
    int i = 0;
    for (std::uint64_t left = fields; left != 0; left &= left - 1, ++i) {
      const int f = __builtin_ctzll(left);
      if (fields_[size_t(f)].read == RecordField::Read::Lines) {
        setOwn(f, Kind::String, texts_[size_t(i)]);
      } else {
        setOwn(f, Kind::Integer, countText(sums_[size_t(i)]));
      }
    }
    return lines;
  }

  // Reads, from a line's object (its members lie in containers `outer` levels deep, `depth` keys
  // down the paths), the values at the paths in `candidates` into found_.
  void readLine(od::object& object, size_t depth, std::uint64_t candidates, size_t outer) {
    walkPaths(
        object, depth, candidates, outer,
        [this](int i) -> const std::vector<std::string>& { return *paths_[size_t(i)]; },
        [this](od::value& v, std::uint64_t ends, size_t at) {
          const json_scan::Scalar s = json_scan::readScalar(v, at);
          for (std::uint64_t left = ends; left != 0; left &= left - 1) found_[size_t(__builtin_ctzll(left))] = s;
        },
        [this](std::uint64_t passes) {
          for (std::uint64_t left = passes; left != 0; left &= left - 1) found_[size_t(__builtin_ctzll(left))] = {};
        });
  }

  // A quantity's or name's text in the lines text; `fallback` when missing or null.
  static std::string_view lineText(const json_scan::Scalar& s, std::string_view fallback) {
    if (s.kind == Kind::Null || s.kind == Kind::Absent) return fallback;
    return s.kept();
  }

  void setOwn(int f, Kind kind, std::string_view text) {
    const size_t offset = set_.extra_.size();
    set_.extra_.append(text);
    set(f, kind, offset, text.size(), true);
  }

  void set(int f, Kind kind, size_t offset, size_t size, bool own) {
    RecordSet::Slot& slot = set_.slots_[set_.slots_.size() - size_t(set_.fieldCount_) + size_t(f)];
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

  RecordSet::Span span(std::string_view raw) const {
    return {std::uint32_t(offsetOf(raw.data())), std::uint32_t(raw.size())};
  }

  // Where a byte read lies in the reply's text, and back: the bytes read may be a copy of a window
  // of it (readWindow), at their own address.
  size_t offsetOf(const char* p) const { return size_t(reinterpret_cast<std::uintptr_t>(p) - origin_); }
  const char* at(size_t offset) const { return reinterpret_cast<const char*>(origin_ + offset); }

  RecordSet& set_;
  const RecordFields& fields_;
  // The address that offset 0 of the reply's text has in the bytes being read.
  std::uintptr_t origin_;
  std::uint64_t all_ = 0;
  bool searched_ = false;
  // What readLines works with, kept from one record to the next.
  std::vector<const std::vector<std::string>*> paths_;
  std::vector<json_scan::Scalar> found_;
  std::vector<std::string> texts_;
  std::vector<long long> sums_;
};

// --- Reading ---------------------------------------------------------------------------------

RecordSet::Value RecordSet::value(size_t record, int field) const {
  if (record >= spans_.size() || field < 0 || field >= fieldCount_) return {};
  const Slot& slot = slots_[record * size_t(fieldCount_) + size_t(field)];
  const char* base = slot.own ? extra_.data() : text();
  return Value{Kind(slot.kind), std::string_view(base + slot.offset, slot.size)};
}

QString RecordSet::text(size_t record, int field, const QString& fallback) const {
  const Value v = value(record, field);
  if (v.isNull()) return fallback;
  return QString::fromUtf8(v.text.data(), qsizetype(v.text.size()));
}

bool RecordSet::stringIs(size_t record, int field, std::string_view word) const {
  const Value v = value(record, field);
  return v.kind == Kind::String && v.text == word;
}

double RecordSet::amount(size_t record, int field) const {
  const Value v = value(record, field);
  return json_scan::amountOf(v.kind, v.text);
}

std::optional<long long> RecordSet::whole(size_t record, int field) const {
  const Value v = value(record, field);
  return json_scan::wholeOf(v.kind, v.text);
}

std::optional<long long> RecordSet::id(size_t record, int field) const {
  const Value v = value(record, field);
  return json_scan::idOf(v.kind, v.text);
}

long long RecordSet::count(size_t record, int field) const {
  if (record >= spans_.size() || field < 0 || field >= fieldCount_ ||
      (fields_[size_t(field)].read != RecordField::Read::Count &&
       fields_[size_t(field)].read != RecordField::Read::QuantitySum)) {
    return 0;
  }
  // A count is kept apart; an integer that stands where a list should be lies in the reply's text.
  const Slot& slot = slots_[record * size_t(fieldCount_) + size_t(field)];
  if (!slot.own || Kind(slot.kind) != Kind::Integer) return 0;
  const Value v = value(record, field);
  return json_scan::integerOf(v.kind, v.text).value_or(0);
}

bool RecordSet::matches(size_t record, std::string_view lowerNeedle) const {
  if (lowerNeedle.empty()) return true;
  if (record >= search_.size()) return false;
  return TextFinder::find(searchText(record), lowerNeedle) != std::string_view::npos;
}

std::string_view RecordSet::searchText(size_t record) const {
  if (record >= search_.size()) return {};
  const Span s = search_[record];
  return std::string_view(searchText_.data() + s.offset, s.size);
}

std::string_view RecordSet::rawJson(size_t record) const {
  if (record >= spans_.size()) return {};
  return std::string_view(text() + spans_[record].offset, spans_[record].size);
}

Json RecordSet::json(size_t record) const {
  const std::string_view raw = rawJson(record);
  if (raw.empty()) return Json::object();
  try {
    return decodeJson(raw);
  } catch (const AppError&) {
    // Not for a record of a reply that was read (the decoder refuses every reply the general
    // reader refuses); kept so that json() never fails: the fields that were read stand in.
  }
  Json out = Json::object();
  for (int f = 0; f < fieldCount_; ++f) {
    const RecordField& field = fields_[size_t(f)];
    const Value v = value(record, f);
    if (v.kind == Kind::Absent || field.read != RecordField::Read::Value) continue;
    Json* at = &out;
    for (size_t i = 0; i + 1 < field.path.size(); ++i) {
      Json& next = (*at)[field.path[i]];
      if (!next.is_object()) next = Json::object();
      at = &next;
    }
    Json& slot = (*at)[field.path.back()];
    switch (v.kind) {
      case Kind::Null: slot = nullptr; break;
      case Kind::String: slot = std::string(v.text); break;
      case Kind::True: slot = true; break;
      case Kind::False: slot = false; break;
      case Kind::Integer:
      case Kind::Real:
        try {
          slot = decodeJson(v.text);
        } catch (const AppError&) {
          slot = nullptr;
        }
        break;
      default: slot = std::string(v.text); break;
    }
  }
  return out;
}

size_t RecordSet::footprint() const {
  return sizeof(*this) + size_t(reply_.capacity()) + extra_.capacity() + searchText_.capacity() +
         (spans_.capacity() + search_.capacity()) * sizeof(Span) + slots_.capacity() * sizeof(Slot);
}

std::shared_ptr<const RecordSet> RecordSet::fromJson(const Json& list, const RecordFields& fields) {
  return record_set::decode(json_write::writeBytes(list.is_array() ? list : Json::array()), fields);
}

// --- Decoding --------------------------------------------------------------------------------

namespace record_set {

Records none() {
  static const Records empty = std::make_shared<const RecordSet>();
  return empty;
}

std::string lowerForSearch(const QString& text) { return text.toLower().toStdString(); }

void appendLower(std::string& out, std::string_view text) {
  const size_t at = out.size();
  out.resize(at + text.size());
  char* to = out.data() + at;
  const char* from = text.data();
  unsigned char seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(from[i]);
    seen |= c;
    to[i] = char(c + (unsigned(c - 'A') < 26u ? 'a' - 'A' : 0));
  }
  if (seen < 0x80) return;
  out.resize(at);
  out += QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

qsizetype paddedForDecode() { return qsizetype(simdjson::SIMDJSON_PADDING); }

Records decode(std::string_view utf8, const RecordFields& fields) {
  QByteArray text;
  text.reserve(qsizetype(utf8.size()) + paddedForDecode());
  text.append(utf8.data(), qsizetype(utf8.size()));
  return decode(std::move(text), fields);
}

namespace {

// The reply with room after its text for the parser's padding (a copy only when it has none).
QByteArray padded(QByteArray reply) {
  if (reply.data_ptr().freeSpaceAtEnd() >= paddedForDecode()) return reply;
  QByteArray out;
  out.reserve(reply.size() + paddedForDecode());
  out.append(reply);
  return out;
}

// The size of the UTF-8 byte-order mark that `text` starts with (0 without one). Every reply may
// start with one: the general reader passes over it, and so do the list readers.
size_t byteOrderMark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

// The general reader's words for a value of the wrong shape.
QString shapeOf(std::string_view utf8) {
  const Json whole = decodeJson(utf8);
  return whole.is_object()    ? QStringLiteral("an object")
         : whole.is_array()   ? QStringLiteral("a list")
         : whole.is_string()  ? QStringLiteral("a string")
         : whole.is_boolean() ? QStringLiteral("a bool")
         : whole.is_null()    ? QStringLiteral("null")
                              : QStringLiteral("a number");
}

// Parses a reply kept in `text` (padded) with a parser of its own: its buffers (as large as the
// reply) go when the decode ends. A byte-order mark before the value is passed over.
struct Parse {
  od::parser parser;
  od::document doc;
  explicit Parse(const QByteArray& text) {
    const size_t mark = byteOrderMark(std::string_view(text.constData(), size_t(text.size())));
    const size_t size = size_t(text.size()) - mark;
    check(parser.allocate(std::max<size_t>(size, 64), json_scan::kParserDepth));
    const size_t room = size_t(std::max(text.capacity(), text.size())) - mark;
    check(parser.iterate(text.constData() + mark, size, room).get(doc));
  }
  od::json_type type() {
    od::json_type t{};
    check(doc.type().get(t));
    return t;
  }
  // Anything after the value is an unreadable reply.
  void end() {
    const char* rest = nullptr;
    if (!doc.current_location().get(rest)) json_scan::unreadable(simdjson::TRAILING_CONTENT);
  }
};

bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool onlySpaces(std::string_view text) { return std::all_of(text.begin(), text.end(), isJsonSpace); }

}  // namespace

// What finds a list's windows (the list read while it arrives keeps one).
namespace cutting {

struct Cuts {
  std::vector<size_t> at;  // empty: the text is parsed at once
  size_t elements = 0;     // the list's elements (its top-level commas and one)
};

// The bytes of one block of 64 that are a given character, one bit each (bit i: byte i).
struct BlockMasks {
  std::uint64_t backslash = 0, quote = 0, open = 0, close = 0, comma = 0;
};

BlockMasks masksOf(const char* block) {
  BlockMasks m;
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i quote = _mm_set1_epi8('"');
  // "[" and "{" differ only in the bit 0x20, as do "]" and "}".
  const __m128i lowerBit = _mm_set1_epi8(0x20);
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i comma = _mm_set1_epi8(',');
  for (int k = 0; k < 4; ++k) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    const __m128i folded = _mm_or_si128(b, lowerBit);
    const auto bits = [k](__m128i eq) { return std::uint64_t(std::uint16_t(_mm_movemask_epi8(eq))) << (16 * k); };
    m.backslash |= bits(_mm_cmpeq_epi8(b, backslash));
    m.quote |= bits(_mm_cmpeq_epi8(b, quote));
    m.open |= bits(_mm_cmpeq_epi8(folded, open));
    m.close |= bits(_mm_cmpeq_epi8(folded, close));
    m.comma |= bits(_mm_cmpeq_epi8(b, comma));
  }
#else
  for (int i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t(1) << i;
    switch (block[i]) {
      case '\\': m.backslash |= bit; break;
      case '"': m.quote |= bit; break;
      case '[':
      case '{': m.open |= bit; break;
      case ']':
      case '}': m.close |= bit; break;
      case ',': m.comma |= bit; break;
      default: break;
    }
  }
#endif
  return m;
}

// Bits [from, to) of a block (0 <= from <= to <= 64).
std::uint64_t bitsBetween(int from, int to) {
  if (from >= to) return 0;
  const std::uint64_t upTo = to >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << to) - 1;
  return upTo & ~((std::uint64_t(1) << from) - 1);
}

// Finds where a list reply is cut into windows that the parser reads one after another, so that
// its buffers (several times the text it reads) are a window's size rather than the reply's: the
// list's "[", the commas between elements after which a window is due (each at least `window`
// bytes after the last cut), and the list's "]". None when the text is not one list whose quotes
// and brackets balance with only spaces after it, when it would be one window, or when a window
// would hold no element: the whole text is then parsed at once, and fails as it would. With the
// cuts, the count of the list's elements, so that the records' tables are laid out once.
//
// Quotes count as the parser itself finds them: a quote after an odd run of backslashes is
// escaped, inside a text or not, and every other quote opens or closes a text. So the cuts fall
// where the parser of the whole text would see the same commas, even in a text that is not JSON.
// The text is looked at 64 bytes at a time, a bit for each byte that matters: long texts and
// records with many short fields pass at the same pace.
class ListCutter {
public:
  explicit ListCutter(size_t window) : window_(window) {}

  // Looks at the bytes of `text` that came since the last call, as far as whole blocks go (the
  // text only grows between calls).
  void feed(std::string_view text) {
    if (!started_) {
      if (pos_ == 0) {
        // A byte-order mark before the list is passed over, as the general reader passes over it;
        // while only a part of it is in, nothing is looked at.
        constexpr std::string_view kMark = "\xEF\xBB\xBF";
        if (text.size() < kMark.size() && kMark.starts_with(text)) return;
        if (text.starts_with(kMark)) pos_ = kMark.size();
      }
      while (pos_ < text.size() && isJsonSpace(text[pos_])) ++pos_;
      if (pos_ == text.size()) return;
      started_ = true;
      if (text[pos_] != '[') {
        ended_ = true;
        return;
      }
      cuts_.push_back(pos_);
    }
    for (; pos_ + 64 <= text.size() && !ended_; pos_ += 64) block(text.data() + pos_, pos_);
  }

  // The cuts found so far: the list's "[" and the commas after it where a window is due.
  const std::vector<size_t>& found() const { return cuts_; }

  // The cuts of the whole `text` (the text fed so far and what came after it), or none. A text of
  // one window is read at once: not looked at further.
  Cuts end(std::string_view text) {
    if (text.size() <= window_) return {};
    feed(text);
    if (!ended_ && started_ && pos_ < text.size()) {
      // The last bytes, with spaces after them.
      char last[64];
      std::memset(last, ' ', sizeof last);
      std::memcpy(last, text.data() + pos_, text.size() - pos_);
      block(last, pos_);
      pos_ = text.size();
    }
    if (!closedAt_ || !onlySpaces(text.substr(*closedAt_ + 1)) || cuts_.size() == 2) return {};
    for (size_t k = 0; k + 1 < cuts_.size(); ++k) {
      if (onlySpaces(text.substr(cuts_[k] + 1, cuts_[k + 1] - cuts_[k] - 1))) return {};
    }
    return {cuts_, commas_ + 1};
  }

private:
  // Reads the block at `at` in the text, carrying what its last byte leaves open to the next.
  void block(const char* bytes, size_t at) {
    const BlockMasks m = masksOf(bytes);
    // The bytes after an odd run of backslashes: each backslash not escaped itself escapes the
    // byte after it (backslashes are rare, so one by one).
    std::uint64_t escaped = escapedNext_;
    escapedNext_ = 0;
    for (std::uint64_t left = m.backslash & ~escaped; left != 0;) {
      const int b = __builtin_ctzll(left);
      if (b == 63) {
        escapedNext_ = 1;
        break;
      }
      escaped |= std::uint64_t(1) << (b + 1);
      left &= ~(std::uint64_t(3) << b);
    }
    // Inside a text: from a quote that opens one up to the quote that closes it (a running
    // exclusive or of the quotes).
    std::uint64_t inText = m.quote & ~escaped;
    for (int shift = 1; shift < 64; shift *= 2) inText ^= inText << shift;
    inText ^= inTextBefore_;
    inTextBefore_ = std::uint64_t(0) - (inText >> 63);
    const std::uint64_t opens = m.open & ~inText;
    const std::uint64_t closes = m.close & ~inText;
    // The depth changes only at brackets; between them, where it is 1, a comma is the list's.
    std::uint64_t atTop = 0;
    int from = 0;
    for (std::uint64_t left = opens | closes; left != 0; left &= left - 1) {
      const int b = __builtin_ctzll(left);
      if (depth_ == 1) atTop |= bitsBetween(from, b);
      from = b + 1;
      if ((opens >> b) & 1) {
        ++depth_;
        continue;
      }
      if (--depth_ == 0) {
        // The list's end: only a "]" ends it, and nothing after it is looked at here.
        ended_ = true;
        if (bytes[b] == ']') {
          closedAt_ = at + size_t(b);
          listCommas(m.comma & ~inText & atTop, at);
          cuts_.push_back(*closedAt_);
        }
        return;
      }
    }
    if (depth_ == 1) atTop |= bitsBetween(from, 64);
    listCommas(m.comma & ~inText & atTop, at);
  }

  // Counts the list's own commas in the block at `at`, cutting after those where a window is due.
  void listCommas(std::uint64_t commas, size_t at) {
    commas_ += size_t(__builtin_popcountll(commas));
    while (commas != 0) {
      const size_t due = cuts_.back() + window_;
      if (due >= at + 64) return;
      if (due > at) commas &= ~std::uint64_t(0) << (due - at);
      if (commas == 0) return;
      const int b = __builtin_ctzll(commas);
      cuts_.push_back(at + size_t(b));
      commas &= commas - 1;
    }
  }

  size_t window_;
  size_t pos_ = 0;        // the next byte to look at
  bool started_ = false;  // the first byte that is no space was found
  std::vector<size_t> cuts_;
  size_t commas_ = 0;
  size_t depth_ = 0;
  std::uint64_t escapedNext_ = 0;   // the first byte of the next block is escaped
  std::uint64_t inTextBefore_ = 0;  // all ones when the next block starts inside a text
  bool ended_ = false;
  std::optional<size_t> closedAt_;
};

}  // namespace cutting

namespace {

using cutting::Cuts;
using cutting::ListCutter;

Cuts windowCuts(const QByteArray& reply, size_t window) {
  return ListCutter(window).end(std::string_view(reply.constData(), size_t(reply.size())));
}

}  // namespace

Records decode(QByteArray reply, const RecordFields& fields) { return decode(std::move(reply), fields, kDecodeWindow); }

Records decode(QByteArray reply, const RecordFields& fields, size_t window) {
  const std::shared_ptr<RecordSet> set = RecordSetBuilder::over(padded(std::move(reply)));
  if (const Cuts cuts = windowCuts(set->reply_, window); !cuts.at.empty()) {
    RecordSetBuilder::readInWindows(*set, fields, cuts.at, cuts.elements);
    return set;
  }
  Parse parse(set->reply_);
  if (parse.type() != od::json_type::array) {
    const std::string_view utf8(set->reply_.constData(), size_t(set->reply_.size()));
    throw AppError::type(QStringLiteral("Expected a JSON list in the reply, got ") + shapeOf(utf8));
  }
  od::array list;
  check(parse.doc.get_array().get(list));
  RecordSetBuilder::readList(*set, fields, list, parse.doc, 1);
  parse.end();
  return set;
}

ObjectReply decodeObject(QByteArray reply, const std::vector<ListMember>& lists) {
  ObjectReply out;
  out.rest = Json::object();
  out.lists.assign(lists.size(), none());
  const QByteArray text = padded(std::move(reply));
  Parse parse(text);
  if (parse.type() != od::json_type::object) {
    const std::string_view utf8(text.constData(), size_t(text.size()));
    throw AppError::type(QStringLiteral("Expected a JSON object in the reply, got ") + shapeOf(utf8));
  }
  od::object object;
  check(parse.doc.get_object().get(object));
  for (auto field : object) {
    const std::string key(json_scan::fieldKey(field));
    od::value v;
    check(field.value().get(v));
    od::json_type type{};
    check(v.type().get(type));
    const auto listed = std::find_if(lists.begin(), lists.end(), [&key](const ListMember& m) { return m.key == key; });
    if (listed != lists.end()) {
      // A member named twice counts as the reader counts it: the last one.
      Records& records = out.lists[size_t(listed - lists.begin())];
      records = none();
      if (type == od::json_type::array) {
        const std::shared_ptr<RecordSet> set = RecordSetBuilder::over(text);
        od::array list;
        check(v.get_array().get(list));
        RecordSetBuilder::readList(*set, listed->fields, list, parse.doc, 2);
        records = set;
      } else {
        json_scan::skipValue(v, 1);
      }
      continue;
    }
    std::string_view raw;
    if (type == od::json_type::array || type == od::json_type::object) {
      raw = json_scan::containerText(v, type, 1);
    } else {
      raw = json_scan::trimmed(v.raw_json_token());
      json_scan::readScalar(v, 1);
    }
    out.rest[key] = decodeJson(raw);
  }
  parse.end();
  return out;
}

// --- Reading while the reply arrives -------------------------------------------------------

struct ListReading::State {
  State(RecordFields f, size_t window) : fields(std::move(f)), cutter(window) {}

  // A copy of one window's bytes, with the parser's padding after them.
  struct Window {
    std::unique_ptr<char[]> bytes;
    size_t room = 0;
    size_t size = 0;
    size_t offset = 0;    // in the reply's text
    size_t expected = 0;  // the body's size to come, as far as known (its array's capacity)
  };

  const RecordFields fields;
  // The thread that collects the reply (grew()), until finish().
  ListCutter cutter;
  size_t queued = 1;  // the windows that end at cuts before this one are queued (or read)

  std::mutex mutex;
  std::condition_variable idle;  // a window read
  std::condition_variable more;  // a window queued, or the reading taken over
  // Under the mutex.
  std::deque<Window> windows;
  std::vector<Window> spare;
  bool scheduled = false;  // a worker was asked to read the queued windows
  bool busy = false;       // a worker reads one now
  bool takenOver = false;  // finish() (or the end of the reading) took over: no more windows

  // The worker that is busy, then finish().
  std::shared_ptr<RecordSet> set = std::make_shared<RecordSet>();
  std::optional<RecordSetBuilder> builder;
  od::parser parser;
  size_t read = 0;  // windows read, from the first (under the mutex)
  std::exception_ptr failure;

  // Reads the queued windows one after another, on a worker.
  void drain() {
    for (;;) {
      Window w;
      {
        std::unique_lock lock(mutex);
        // The next window usually comes within a piece or two: waited for a little, rather than
        // asking the pool for a thread again (which takes a millisecond or more to start).
        more.wait_for(lock, std::chrono::milliseconds(4), [this] { return takenOver || !windows.empty(); });
        if (takenOver || windows.empty()) {
          scheduled = false;
          return;
        }
        w = std::move(windows.front());
        windows.pop_front();
        busy = true;
      }
      if (!failure) {
        try {
          readWindow(w);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      {
        const std::lock_guard lock(mutex);
        ++read;
        busy = false;
        spare.push_back(std::move(w));
      }
      idle.notify_all();
    }
  }

  void readWindow(Window& w) {
    const bool first = !builder;
    if (first) builder.emplace(*set, fields);
    builder->readWindow(parser, w.bytes.get(), w.size, w.room, w.offset);
    if (first && set->size() > 0) {
      // Room for as many records as the whole body holds at this window's pace.
      const size_t end = w.offset + w.size;
      builder->reserveRecords(size_t(double(set->size()) * double(std::max(w.expected, end)) / double(end) * 1.1) + 16, true);
    }
  }
};

ListReading::ListReading(RecordFields fields, size_t window)
    : state_(std::make_shared<State>(std::move(fields), window)) {}

ListReading::~ListReading() {
  // A reading given up (the page closed before its reply ended) stops after the window it reads.
  {
    const std::lock_guard lock(state_->mutex);
    state_->takenOver = true;
  }
  state_->more.notify_all();
}

void ListReading::grew(const QByteArray& body) {
  State& s = *state_;
  const std::string_view text(body.constData(), size_t(body.size()));
  s.cutter.feed(text);
  const std::vector<size_t>& cuts = s.cutter.found();
  // At most this many windows wait for the worker: past them, a slow worker leaves the rest
  // to finish(), which reads them in place, rather than the copies piling up.
  constexpr size_t kMostWaiting = 8;
  while (s.queued < cuts.size()) {
    State::Window w;
    {
      const std::lock_guard lock(s.mutex);
      if (s.takenOver || s.windows.size() >= kMostWaiting) return;
      if (!s.spare.empty()) {
        w = std::move(s.spare.back());
        s.spare.pop_back();
      }
    }
    w.offset = cuts[s.queued - 1];
    w.size = cuts[s.queued] - w.offset + 1;
    w.expected = size_t(body.capacity());
    const size_t room = w.size + size_t(paddedForDecode());
    if (w.room < room) {
      w.bytes.reset(new char[room]);
      w.room = room;
    }
    std::memcpy(w.bytes.get(), text.data() + w.offset, w.size);
    std::memset(w.bytes.get() + w.size, ' ', w.room - w.size);
    ++s.queued;
    bool start = false;
    {
      const std::lock_guard lock(s.mutex);
      s.windows.push_back(std::move(w));
      start = !s.scheduled;
      s.scheduled = true;
    }
    s.more.notify_one();
    if (start) QThreadPool::globalInstance()->start([state = state_] { state->drain(); });
  }
}

Records ListReading::finish(QByteArray text, QByteArray body) {
  State& s = *state_;
  // The windows read meanwhile were read from the body's own bytes: not from a text made of them
  // in another character set.
  const bool asArrived = text.constData() == body.constData();
  body = QByteArray();  // the records keep the text; nothing else holds it
  const Cuts cuts = asArrived ? s.cutter.end(std::string_view(text.constData(), size_t(text.size()))) : Cuts{};
  {
    std::unique_lock lock(s.mutex);
    s.takenOver = true;
    s.more.notify_all();
    s.idle.wait(lock, [&s] { return !s.busy; });
  }
  // Not the bytes watched, or not one list cut where the windows read were cut: read as decode()
  // reads any text.
  if (cuts.at.empty()) return decode(std::move(text), s.fields);
  if (s.failure) std::rethrow_exception(s.failure);
  s.set->reply_ = std::move(text);
  if (!s.builder) s.builder.emplace(*s.set, s.fields);
  s.builder->readWindowsInPlace(s.parser, cuts.at, s.read, cuts.elements);
  return s.set;
}

size_t ListReading::windowsReadEarly() const {
  const std::lock_guard lock(state_->mutex);
  return state_->read;
}

}  // namespace record_set
