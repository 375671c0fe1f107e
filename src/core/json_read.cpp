/*
 * Reads amounts, whole numbers, ids, flags and texts from JSON values whose type may vary, numbers
 * written as text among them. The readers choose by the value's JSON type and hand strings to
 * parsers that take the whole text or answer nothing. The forms that take an object and a key go
 * through member(), so a missing key reads just like a null. A value of the wrong type leads to an
 * empty answer, a fallback, zero or false rather than a failure. Ids follow stricter rules than
 * other whole numbers, and idProblem() puts a refusal into words.
 */
#include "core/json_read.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/json_write.h"

namespace json_read {

namespace {

// Only the view's ends move, so nothing is copied and the result lives no longer than the text
// passed in.
std::string_view trimAscii(std::string_view s) {
  auto isBlank = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// digits [ "." digits ] [ (e|E) [sign] digits ], at least one digit in the mantissa.
bool looksDecimal(std::string_view s) {
  size_t i = 0;
  size_t mantissaDigits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++mantissaDigits;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, while "." and "e5" stop here.
  if (mantissaDigits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  // Anything left over refuses the whole text, so "12abc" is not read as 12.
  return i == s.size();
}

}  // namespace

std::optional<double> parseDecimal(std::string_view text) {
  std::string_view s = trimAscii(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    // from_chars takes no leading "+", so the sign is removed here and put back at the end. A
    // second sign, as in "+-5", then fails looksDecimal().
    s.remove_prefix(1);
  }
  // This check must come before from_chars, which would also accept words such as "inf" and "nan".
  if (!looksDecimal(s)) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ptr != s.data() + s.size()) return std::nullopt;
  // from_chars reports both too large and too small this way and leaves value untouched, so the
  // text itself decides: "1e-400" reads as 0, "1e400" gives nothing.
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not finite.
    bool hasNonZero = false;
    for (char c : s) {
      // The scan stops at the exponent, whose digits say nothing about whether the number is zero.
      if (c == 'e' || c == 'E') break;
      if (c >= '1' && c <= '9') hasNonZero = true;
    }
    size_t e = s.find_first_of("eE");
    bool negativeExponent = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    if (hasNonZero && !negativeExponent) return std::nullopt;
    value = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> parseDecimal(QStringView text) {
  const QString trimmed = text.trimmed().toString();
  for (QChar c : trimmed) {
    // Characters outside ASCII are refused before toLatin1(), which cannot represent most of them
    // and would alter the text.
    if (c.unicode() > 0x7f) return std::nullopt;
  }
  const QByteArray bytes = trimmed.toLatin1();
  return parseDecimal(std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::optional<long long> parseWhole(QStringView text) {
  const QString trimmed = text.trimmed().toString();
  if (trimmed.isEmpty()) return std::nullopt;
  int i = 0;
  if (trimmed[0] == u'+' || trimmed[0] == u'-') i = 1;
  if (i >= trimmed.size()) return std::nullopt;
  for (int j = i; j < trimmed.size(); ++j) {
    // The check allows ASCII digits only after an optional sign, so "1.0" and "1e3" are not whole
    // numbers here.
    if (trimmed[j] < u'0' || trimmed[j] > u'9') return std::nullopt;
  }
  bool ok = false;
  const long long v = trimmed.toLongLong(&ok);
  // With the characters already checked, this catches numbers outside the range of long long.
  if (!ok) return std::nullopt;
  return v;
}

std::optional<double> tryReadAmount(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      // A double holds whole numbers exactly only up to 2^53; larger ones are rounded to the
      // nearest it can hold.
      return double(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return double(value.get<std::uint64_t>());
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      if (!std::isfinite(d)) return std::nullopt;
      return d;
    }
    case Json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      return parseDecimal(QStringView(QString::fromUtf8(s.data(), qsizetype(s.size()))));
    }
    default:
      return std::nullopt;
  }
}

// An unreadable amount and a real 0 look alike here; a caller that must tell them apart needs
// tryReadAmount().
double readAmount(const Json& value) { return tryReadAmount(value).value_or(0.0); }

double readAmount(const Json& object, const char* key) { return readAmount(member(object, key)); }

std::optional<long long> readWhole(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // Without this check the cast below would turn a value above the long long maximum into a
      // negative number.
      if (u > std::uint64_t(std::numeric_limits<long long>::max())) return std::nullopt;
      return (long long)u;
    }
    case Json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      return parseWhole(QStringView(QString::fromUtf8(s.data(), qsizetype(s.size()))));
    }
    // Numbers with a fraction part end here too, so 2.0 is not read as 2.
    default:
      return std::nullopt;
  }
}

long long readWhole(const Json& value, long long fallback) { return readWhole(value).value_or(fallback); }

// Stricter than parseWhole(): a sign or a blank refuses the text, and so does a result of 0.
// Leading zeros are allowed, so "007" is 7.
std::optional<long long> idFromDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
  }
  long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n <= 0) return std::nullopt;
  return n;
}

std::optional<long long> readId(const Json& value) {
  // is_number_integer() is true for unsigned values as well, so the unsigned case is tested first;
  // read as signed, a huge value would turn negative.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u == 0 || u > std::uint64_t(std::numeric_limits<long long>::max())) return std::nullopt;
    return (long long)u;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n <= 0) return std::nullopt;
    return n;
  }
  if (value.is_string()) return idFromDigits(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<QString> idProblem(const Json& value) {
  // Asking readId() first keeps the two in step: the branches below see only values it refused and
  // merely pick the wording.
  if (readId(value)) return std::nullopt;
  const QString notAbove = QStringLiteral("is not above 0");
  const QString tooLarge = QStringLiteral("is too large");
  const QString notWhole = QStringLiteral("is not a whole number");
  const QString notNumber = QStringLiteral("is not a number");
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() == 0 ? notAbove : tooLarge;
  if (value.is_number_integer()) return notAbove;
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return notNumber;
    if (d != std::trunc(d)) return notWhole;
    // The constant is 2^63, the first value past the long long range: 1e20 is "too large" and
    // -1e20 "not above 0".
    if (std::abs(d) >= 9223372036854775808.0) return d < 0 ? notAbove : tooLarge;
    return d <= 0 ? notAbove : notWhole;  // 2.0: written as a number with a fraction
  }
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    const QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    if (!s.empty() && std::all_of(s.begin(), s.end(), isDigit)) {
      // A text of digits alone is refused only for being zero or for overflowing, so "000" is not
      // above 0 and the rest are too large.
      return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; }) ? notAbove : tooLarge;
    }
    // Reached by texts with something other than digits: "-5" stops here, while "2.5" goes on to
    // be called not whole. " 7 " passes both tests and ends as not a number, since an id's text
    // may hold digits only.
    if (const std::optional<long long> whole = parseWhole(QStringView(text)); whole && *whole <= 0) return notAbove;
    if (const std::optional<double> d = parseDecimal(QStringView(text))) {
      if (*d <= 0) return notAbove;
      if (text.contains(u'.') || text.contains(u'e') || text.contains(u'E')) return notWhole;
    }
    return notNumber;
  }
  return notNumber;
}

std::optional<long long> readId(const Json& object, const char* key) { return readId(member(object, key)); }

bool isTrue(const Json& value) { return value.is_boolean() && value.get<bool>(); }

bool isTrue(const Json& object, const char* key) { return isTrue(member(object, key)); }

bool isTrueOrOne(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // The value is read in its own signedness, so a large unsigned number is not converted before it
  // is compared with 1.
  if (value.is_number_integer()) return value.is_number_unsigned() ? value.get<std::uint64_t>() == 1
                                                                   : value.get<std::int64_t>() == 1;
  if (value.is_number_float()) return value.get<double>() == 1.0;
  return false;
}

bool isFlagOn(const Json& value) {
  if (isTrueOrOne(value)) return true;
  // Of the texts only "true", in exactly this spelling, counts as on; "1" and "True" do not.
  return value.is_string() && value.get_ref<const std::string&>() == "true";
}

bool isFlagOn(const Json& object, const char* key) { return isFlagOn(member(object, key)); }

namespace {
// Lists and objects nested deeper than a reply may be are shown as "[...]" and "{...}".
void appendTextForm(QString& out, const Json& value, int depth = 0) {
  // The depth is passed by value, so it counts the levels above a value and not its siblings. The
  // limit also bounds this function's recursion.
  if (value.is_structured() && ++depth > kMaxJsonDepth) {
    out += value.is_array() ? QLatin1String("[...]") : QLatin1String("{...}");
    return;
  }
  switch (value.type()) {
    case Json::value_t::null:
      out += QLatin1String("null");
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? QLatin1String("true") : QLatin1String("false");
      break;
    case Json::value_t::number_integer:
      out += QString::number(value.get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      out += QString::number(value.get<std::uint64_t>());
      break;
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      if (std::isnan(d)) {
        out += QLatin1String("NaN");
      } else if (std::isinf(d)) {
        out += d > 0 ? QLatin1String("Infinity") : QLatin1String("-Infinity");
      } else {
        out += QString::fromStdString(json_write::formatNumber(d));
      }
      break;
    }
    case Json::value_t::string: {
      const auto& s = value.get_ref<const std::string&>();
      // Texts go in without quotes or escapes, so the result is for reading and cannot be parsed
      // back: {"a":"b"} becomes {a: b}.
      out += QString::fromUtf8(s.data(), qsizetype(s.size()));
      break;
    }
    case Json::value_t::array: {
      out += u'[';
      bool first = true;
      for (const auto& e : value) {
        if (!first) out += QLatin1String(", ");
        first = false;
        appendTextForm(out, e, depth);
      }
      out += u']';
      break;
    }
    case Json::value_t::object: {
      out += u'{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += QLatin1String(", ");
        first = false;
        out += QString::fromStdString(it.key());
        out += QLatin1String(": ");
        appendTextForm(out, it.value(), depth);
      }
      out += u'}';
      break;
    }
    default:
      break;
  }
}
}  // namespace

QString textForm(const Json& value) {
  QString out;
  appendTextForm(out, value);
  return out;
}

QString textOf(const Json& object, const char* key, const QString& fallback) {
  const Json& v = member(object, key);
  // The fallback stands in for a missing key or a null, not for an empty text, which is returned
  // as it is.
  if (v.is_null()) return fallback;
  return textForm(v);
}

QString stringOf(const Json& object, const char* key, const QString& fallback) {
  const Json& v = member(object, key);
  // Unlike textOf(), this converts nothing: for the number 5 it answers the fallback where
  // textOf() gives "5".
  if (!v.is_string()) return fallback;
  const auto& s = v.get_ref<const std::string&>();
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

const Json& member(const Json& object, const char* key) {
  // The answer is a reference, so a missing key needs a null that outlives the call. A key that is
  // found refers into the object itself, and the reference must not be kept longer than that
  // object or across changes to it.
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

}  // namespace json_read
