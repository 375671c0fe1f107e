#include "core/json_write.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/app_error.h"

namespace json_write {

void appendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    throw AppError(QStringLiteral("Converting object to an encodable object failed: ") +
                   (std::isnan(value) ? QStringLiteral("NaN")
                                      : (value > 0 ? QStringLiteral("Infinity")
                                                   : QStringLiteral("-Infinity"))));
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // Shortest round-trip digits in scientific form: d[.ddd]e[+-]xx.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, size_t(res.ptr - buf));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const size_t ePos = sci.find('e');
  std::string_view mantissa = sci.substr(0, ePos);
  int exponent = 0;
  std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);
  char digits[32];
  size_t n = 0;
  for (char c : mantissa) {
    if (c != '.') digits[n++] = c;
  }
  if (negative) out += '-';
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e21 || magnitude < 1e-6) {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits + 1, n - 1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    char eb[8];
    auto er = std::to_chars(eb, eb + sizeof eb, exponent < 0 ? -exponent : exponent);
    out.append(eb, size_t(er.ptr - eb));
    return;
  }
  if (exponent >= 0) {
    const size_t intDigits = size_t(exponent) + 1;
    if (n <= intDigits) {
      out.append(digits, n);
      out.append(intDigits - n, '0');
      out += ".0";
    } else {
      out.append(digits, intDigits);
      out += '.';
      out.append(digits + intDigits, n - intDigits);
    }
  } else {
    out += "0.";
    out.append(size_t(-exponent - 1), '0');
    out.append(digits, n);
  }
}

std::string formatNumber(double value) {
  std::string out;
  appendNumber(out, value);
  return out;
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not valid.
size_t utf8SequenceLength(const unsigned char* s, size_t i, size_t size) {
  const unsigned char c = s[i];
  size_t len;
  unsigned int cp;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > size) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
      cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return len;
}

// 0: copy as it stands; 1: escape; 2: start of a multi-byte UTF-8 sequence.
constexpr auto kByteClass = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[size_t(c)] = 1;
  t[size_t('"')] = 1;
  t[size_t('\\')] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[size_t(c)] = 2;
  return t;
}();

void appendString(std::string& out, const std::string& s) {
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t size = s.size();
  size_t runStart = 0;
  size_t i = 0;
  while (i < size) {
    const unsigned char cls = kByteClass[p[i]];
    if (cls == 0) {
      ++i;
      continue;
    }
    if (cls == 2) {
      const size_t len = utf8SequenceLength(p, i, size);
      if (len == 0) throw AppError(QStringLiteral("Invalid UTF-8 in a JSON string"));
      i += len;
      continue;
    }
    const unsigned char c = p[i];
    out.append(s.data() + runStart, i - runStart);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    ++i;
    runStart = i;
  }
  out.append(s.data() + runStart, size - runStart);
  out += '"';
}

void writeValue(std::string& out, const Json& value, int depth);

}  // namespace

void writeTo(std::string& out, const Json& value) { writeValue(out, value, 0); }

namespace {

void writeValue(std::string& out, const Json& value, int depth) {
  if (value.is_structured() && ++depth > kMaxWriteDepth) {
    throw AppError(QStringLiteral("A JSON body nests deeper than %1 levels").arg(kMaxWriteDepth));
  }
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, value.get<std::int64_t>());
      out.append(buf, size_t(r.ptr - buf));
      break;
    }
    case Json::value_t::number_unsigned: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, value.get<std::uint64_t>());
      out.append(buf, size_t(r.ptr - buf));
      break;
    }
    case Json::value_t::number_float:
      appendNumber(out, value.get<double>());
      break;
    case Json::value_t::string:
      appendString(out, value.get_ref<const std::string&>());
      break;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : value) {
        if (!first) out += ',';
        first = false;
        writeValue(out, e, depth);
      }
      out += ']';
      break;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        appendString(out, it.key());
        out += ':';
        writeValue(out, it.value(), depth);
      }
      out += '}';
      break;
    }
    case Json::value_t::binary:
      throw AppError(QStringLiteral("Binary values cannot be written as JSON"));
  }
}

}  // namespace

std::string write(const Json& value) {
  // The text grows as std::string grows by itself. A first reserve of 256 bytes put a text of
  // 16 to 32 MB into a 33.5 MB block, just over glibc's largest mmap threshold (32 MB): such a
  // block is mapped afresh each time, a page fault for each of its pages, where a smaller one
  // reuses freed heap memory.
  std::string out;
  writeTo(out, value);
  return out;
}

QByteArray writeBytes(const Json& value) {
  const std::string s = write(value);
  return QByteArray(s.data(), qsizetype(s.size()));
}

}  // namespace json_write
