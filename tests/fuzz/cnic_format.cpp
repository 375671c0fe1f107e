// The CNIC field's input rule: whatever edit is made, the field holds at most 13 digits grouped
// 5-7-1, formatting is stable, and the caret stays inside the text.
#include <QString>

#include "fuzz_util.h"
#include "utils/cnic_formatter.h"

namespace {

void checkFormatted(const QString& text) {
  FUZZ_CHECK(text == CnicInputFormatter::groupDigits(CnicInputFormatter::digitsOf(text)), "text not in the 5-7-1 form");
  FUZZ_CHECK(CnicInputFormatter::digitsOf(text).size() <= CnicInputFormatter::kDigits, "more than 13 digits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // Four bytes choose the rule and the selections; the rest, split at the first 0 byte, are the
  // old and the new text.
  const CnicOverflow overflow = (data[0] & 1) ? CnicOverflow::Refuse : CnicOverflow::Truncate;
  const int selA = data[1], selB = data[2], pos = data[3];
  std::string_view rest = fuzz::bytes(data + 4, size - 4);
  const size_t cut = rest.find('\0');
  const std::string_view oldPart = cut == std::string_view::npos ? std::string_view() : rest.substr(0, cut);
  const std::string_view newPart = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
  const QString newText = QString::fromUtf8(newPart.data(), qsizetype(newPart.size()));

  const auto formatted = CnicInputFormatter::format(newText, overflow);
  if (formatted) {
    checkFormatted(*formatted);
    FUZZ_CHECK(CnicInputFormatter::format(*formatted, overflow) == formatted, "formatting is not stable");
  } else {
    FUZZ_CHECK(overflow == CnicOverflow::Refuse, "the truncating rule refused a text");
  }

  // An edit from a field that already holds a formatted text.
  const auto oldFormatted = CnicInputFormatter::format(QString::fromUtf8(oldPart.data(), qsizetype(oldPart.size())),
                                                       CnicOverflow::Truncate);
  const CnicEditValue oldValue = CnicEditValue::withCaretAtEnd(oldFormatted.value_or(QString()));
  CnicEditValue newValue{newText, int(std::min<qsizetype>(selA, newText.size())),
                         int(std::min<qsizetype>(selB, newText.size()))};
  const CnicInputFormatter formatter(overflow);
  const CnicEditValue result = formatter.formatEditUpdate(oldValue, newValue);
  checkFormatted(result.text);
  FUZZ_CHECK(result.selectionStart >= 0 && result.selectionStart <= result.text.size() &&
                 result.selectionEnd >= 0 && result.selectionEnd <= result.text.size(),
             "a selection outside the text");

  // The validator: whatever it answers, an Acceptable text is formatted and the caret inside it.
  CnicValidator validator(overflow);
  QString input = newText;
  int caret = int(std::min<qsizetype>(pos, input.size()));
  if (validator.validate(input, caret) == QValidator::Acceptable) {
    checkFormatted(input);
    FUZZ_CHECK(caret >= 0 && caret <= input.size(), "a caret outside the text");
  }
  return 0;
}
