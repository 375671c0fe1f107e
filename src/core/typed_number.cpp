#include "core/typed_number.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/formats.h"

namespace typed_number {

namespace {

// A limit as the messages show it: whole, grouped by three ("999,999,999,999,999", "100").
QString limitText(double largest) {
  if (largest == std::floor(largest) && largest < 1e18) {
    return formats::insertThousandsComma(QString::number(static_cast<long long>(largest)));
  }
  return QString::number(largest, 'f', 2);
}

}  // namespace

Amount readAmount(QStringView text, AmountRule rule) {
  const QStringView s = text.trimmed();
  if (s.isEmpty()) return {0, Fault::Empty};
  qsizetype i = 0;
  const bool minus = s.front() == u'-';
  if (minus) ++i;
  std::string digits;  // the number without its sign, as ASCII
  digits.reserve(size_t(s.size()));
  bool point = false;
  int wholeDigits = 0;     // digits before the point, leading zeros left out
  int fractionDigits = 0;  // digits after the point up to the last that is not 0
  int pendingZeros = 0;    // zeros after the point not yet followed by another digit
  bool anyDigit = false;
  for (; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c == u'.') {
      if (point) return {0, Fault::NotNumber};
      point = true;
      digits += '.';
      continue;
    }
    if (c < u'0' || c > u'9') return {0, Fault::NotNumber};
    anyDigit = true;
    digits += char(c.unicode());
    if (!point) {
      if (wholeDigits > 0 || c != u'0') ++wholeDigits;
    } else if (c == u'0') {
      ++pendingZeros;
    } else {
      fractionDigits += pendingZeros + 1;
      pendingZeros = 0;
    }
  }
  if (!anyDigit) return {0, Fault::NotNumber};

  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Only a whole part of hundreds of digits overflows; a fraction of as many underflows.
    value = wholeDigits > 0 ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || end != digits.data() + digits.size()) {
    return {0, Fault::NotNumber};
  }
  const bool zero = wholeDigits == 0 && fractionDigits == 0;
  if (zero) return {0.0, Fault::None};  // "-0" and "0.00" alike: a plain 0, never -0.0
  if (minus && !rule.negatives) return {0, Fault::Negative};
  if (!(value <= rule.largest)) return {0, Fault::TooLarge};
  if (wholeDigits + fractionDigits > kMostDigits) return {0, Fault::TooManyDigits};
  return {minus ? -value : value, Fault::None};
}

Count readCount(QStringView text, CountRule rule) {
  const Amount a = readAmount(text, AmountRule{rule.negatives, double(rule.largest)});
  if (!a.ok()) return {0, a.fault};
  if (a.value != std::trunc(a.value)) return {0, Fault::NotWhole};
  return {static_cast<long long>(a.value), Fault::None};
}

namespace {

QString faultTextOf(const QString& label, Fault fault, bool count, bool negatives, double largest) {
  switch (fault) {
    case Fault::None:
      return {};
    case Fault::Empty:
    case Fault::NotNumber:
      return count ? label + QStringLiteral(" must be a whole number, such as 3")
                   : label + QStringLiteral(" must be a plain number, such as 1500");
    case Fault::NotWhole:
      return label + QStringLiteral(" must be a whole number, such as 3");
    case Fault::Negative:
      return label + QStringLiteral(" cannot be negative");
    case Fault::TooLarge:
      if (negatives) {
        return label + QStringLiteral(" must be from -%1 to %1").arg(limitText(largest));
      }
      return label + QStringLiteral(" can be at most ") + limitText(largest);
    case Fault::TooManyDigits:
      return label + QStringLiteral(" can have at most %1 digits").arg(kMostDigits);
  }
  return {};
}

}  // namespace

QString faultText(const QString& label, Fault fault, AmountRule rule) {
  return faultTextOf(label, fault, false, rule.negatives, rule.largest);
}

QString faultText(const QString& label, Fault fault, CountRule rule) {
  return faultTextOf(label, fault, true, rule.negatives, double(rule.largest));
}

}  // namespace typed_number
