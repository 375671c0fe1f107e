#include "utils/cnic_formatter.h"

QString CnicInputFormatter::digitsOf(const QString& text) {
  QString digits;
  digits.reserve(text.size());
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') digits.append(c);
  }
  return digits;
}

QString CnicInputFormatter::groupDigits(const QString& digits) {
  QString out;
  out.reserve(digits.size() + 2);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i == 5 || i == 12) out.append(u'-');
    out.append(digits.at(i));
  }
  return out;
}

std::optional<QString> CnicInputFormatter::format(const QString& text, CnicOverflow overflow) {
  QString digits = digitsOf(text);
  if (digits.size() > kDigits) {
    if (overflow == CnicOverflow::Refuse) return std::nullopt;
    digits.truncate(kDigits);
  }
  return groupDigits(digits);
}

CnicEditValue CnicInputFormatter::formatEditUpdate(const CnicEditValue& oldValue,
                                                   const CnicEditValue& newValue) const {
  const std::optional<QString> text = format(newValue.text, overflow_);
  if (!text) return oldValue;
  return CnicEditValue::withCaretAtEnd(*text);
}

QValidator::State CnicValidator::validate(QString& input, int& pos) const {
  const std::optional<QString> text = CnicInputFormatter::format(input, overflow_);
  if (!text) return Invalid;
  input = *text;
  pos = int(input.size());
  return Acceptable;
}
