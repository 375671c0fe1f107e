#include "services/json_scan_ondemand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/app_error.h"
#include "core/json_read.h"

namespace json_scan {

void unreadable(simdjson::error_code error) {
  throw AppError::format(QStringLiteral("FormatException: ") + QString::fromUtf8(simdjson::error_message(error)));
}

std::string_view trimmed(std::string_view token) {
  while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t')) {
    token.remove_suffix(1);
  }
  return token;
}

namespace {

// Whether a list or object whose text is `raw` nests deeper than the reader allows, when it
// lies inside containers `outer` levels deep. The parser skips what is not read without counting
// its levels, so what it skips is looked at here: first only its count of opening brackets (with
// fewer it cannot be too deep), then each bracket outside the strings.
bool nestsTooDeep(std::string_view raw, size_t outer) {
  size_t opens = 0;
  for (const char c : raw) opens += size_t(c == '[') + size_t(c == '{');
  if (outer + opens <= kMaxDepth) return false;
  size_t depth = outer;
  bool inString = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// A text is taken off the parser without decoding it. Left where it is, the parser skips it when
// it moves on, and it skips a text followed by a colon as a key with its value: a reply with a
// colon in place of a comma (`"a":"b":1},...`) then reads on as if it were well formed.
void takeText(od::value& v) {
  od::raw_json_string raw;
  check(v.get_raw_json_string().get(raw));
}

}  // namespace

std::string_view containerText(od::value& v, od::json_type type, size_t outer) {
  std::string_view raw;
  if (type == od::json_type::array) {
    od::array a;
    check(v.get_array().get(a));
    check(a.raw_json().get(raw));
  } else {
    od::object o;
    check(v.get_object().get(o));
    check(o.raw_json().get(raw));
  }
  raw = trimmed(raw);
  if (nestsTooDeep(raw, outer)) unreadable(simdjson::DEPTH_ERROR);
  return raw;
}

namespace {

}  // namespace

bool numberTaken(std::string_view t) {
  const size_t n = t.size();
  size_t i = 0;
  const auto digits = [&] {
    const size_t from = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    return i - from;
  };
  if (i < n && t[i] == '-') ++i;
  if (i == n) return false;
  const size_t intStart = i;
  if (t[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  const size_t intEnd = i;
  size_t fracStart = i;
  if (i < n && t[i] == '.') {
    ++i;
    fracStart = i;
    if (digits() == 0) return false;
  }
  const size_t fracEnd = i;
  bool exponent = false;
  bool negativeExponent = false;
  size_t expStart = i;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    exponent = true;
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) negativeExponent = t[i++] == '-';
    expStart = i;
    if (digits() == 0) return false;
  }
  if (i != n) return false;
  // Without an exponent, fewer than 300 digits never pass the largest double.
  if (!exponent && n < 300) return true;
  double d = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + n, d);
  if (ec == std::errc()) return end == t.data() + n && std::isfinite(d);
  if (ec != std::errc::result_out_of_range) return false;
  // Out of a double's range: too large (refused), or too small, which the reader takes as 0. The
  // decimal exponent of the first digit that is not 0 tells which (no such digit: the value is 0).
  long long at = 0;
  bool found = false;
  for (size_t k = intStart; k < intEnd && !found; ++k) {
    if (t[k] != '0') {
      at = (long long)(intEnd - k) - 1;
      found = true;
    }
  }
  for (size_t k = fracStart; k < fracEnd && !found; ++k) {
    if (t[k] != '0') {
      at = -(long long)(k - fracStart) - 1;
      found = true;
    }
  }
  if (!found) return true;
  long long e = 0;
  for (size_t k = expStart; k < n; ++k) e = std::min(e * 10 + (t[k] - '0'), 1000000000000000LL);
  return at + (negativeExponent ? -e : e) < 0;
}

void skipValue(od::value& v, size_t outer) {
  od::json_type type{};
  check(v.type().get(type));
  switch (type) {
    case od::json_type::array: {
      if (outer >= kMaxDepth) unreadable(simdjson::DEPTH_ERROR);
      od::array list;
      check(v.get_array().get(list));
      for (auto element : list) {
        od::value e;
        check(element.get(e));
        skipValue(e, outer + 1);
      }
      return;
    }
    case od::json_type::object: {
      if (outer >= kMaxDepth) unreadable(simdjson::DEPTH_ERROR);
      od::object object;
      check(v.get_object().get(object));
      for (auto field : object) {
        fieldKey(field);
        od::value e;
        check(field.value().get(e));
        skipValue(e, outer + 1);
      }
      return;
    }
    case od::json_type::string: {
      // A text with escapes is decoded, which checks them; one without has nothing to check.
      const std::string_view token = v.raw_json_token();
      if (std::memchr(token.data(), '\\', token.size()) != nullptr) {
        std::string_view decoded;
        check(v.get_string().get(decoded));
      } else {
        takeText(v);
      }
      return;
    }
    case od::json_type::number:
      if (!numberTaken(trimmed(v.raw_json_token()))) unreadable(simdjson::NUMBER_ERROR);
      return;
    case od::json_type::boolean: {
      bool b = false;
      check(v.get_bool().get(b));
      return;
    }
    case od::json_type::null: {
      bool isNull = false;
      check(v.is_null().get(isNull));
      if (!isNull) unreadable(simdjson::N_ATOM_ERROR);
      return;
    }
  }
  unreadable(simdjson::TAPE_ERROR);
}

// Most keys have no escapes, and a decoded copy of each of them would fill the parser's string
// buffer with tens of megabytes for a large reply.
std::string_view fieldKey(simdjson::simdjson_result<od::field>& field) {
  od::raw_json_string raw;
  check(field.key().get(raw));
  const char* first = raw.raw();
  const char* end = first;
  while (*end != '"' && *end != '\\') ++end;
  if (*end == '"') return std::string_view(first, size_t(end - first));
  std::string_view key;
  check(field.unescaped_key().get(key));
  return key;
}

Scalar readScalar(od::value& v, size_t outer) {
  Scalar s;
  od::json_type type{};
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
      s.text = trimmed(v.raw_json_token());
      check(v.get_bool().get(b));
      s.kind = b ? Kind::True : Kind::False;
      return s;
    }
    case od::json_type::number: {
      const std::string_view token = trimmed(v.raw_json_token());
      if (!numberTaken(token)) unreadable(simdjson::NUMBER_ERROR);
      s.kind = token.find_first_of(".eE") != std::string_view::npos ? Kind::Real : Kind::Integer;
      s.text = token;
      return s;
    }
    case od::json_type::string: {
      const std::string_view token = trimmed(v.raw_json_token());
      s.kind = Kind::String;
      if (token.size() >= 2 && token.back() == '"' && std::memchr(token.data(), '\\', token.size()) == nullptr) {
        // No escapes: the text between the quotes is the string (the parser has checked its
        // UTF-8 already), with nothing to decode.
        s.text = token.substr(1, token.size() - 2);
        takeText(v);
        return s;
      }
      std::string_view decoded;
      check(v.get_string().get(decoded));
      s.text = decoded;
      s.isOwn = true;
      return s;
    }
    case od::json_type::array:
    case od::json_type::object:
      // The rare field that is not a scalar: decoded by the general reader and written as
      // json_read::textForm does.
      s.kind = Kind::Other;
      s.other = json_read::textForm(decodeJson(containerText(v, type, outer))).toStdString();
      s.isOwn = true;
      return s;
  }
  return s;
}

double amountOf(Kind kind, std::string_view text) {
  switch (kind) {
    case Kind::Integer:
    case Kind::Real: {
      double d = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
      if (ec != std::errc() || !std::isfinite(d)) return 0;
      return d;
    }
    case Kind::String: return json_read::parseDecimal(text).value_or(0.0);
    default: return 0;
  }
}

std::optional<long long> wholeOf(Kind kind, std::string_view text) {
  if (kind == Kind::Integer) return integerOf(kind, text);
  if (kind == Kind::String) {
    return json_read::parseWhole(QStringView(QString::fromUtf8(text.data(), qsizetype(text.size()))));
  }
  return std::nullopt;
}

std::optional<long long> integerOf(Kind kind, std::string_view text) {
  if (kind != Kind::Integer) return std::nullopt;
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::optional<long long> idOf(Kind kind, std::string_view text) {
  // An integer's digits as sent, or a string's text: digits alone, above 0 ("-5" is no id).
  if (kind != Kind::Integer && kind != Kind::String) return std::nullopt;
  return json_read::idFromDigits(text);
}

}  // namespace json_scan
