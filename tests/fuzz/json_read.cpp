// The JSON reader: any bytes either decode to a value or fail with the program's format error;
// a decoded value's text form, amounts, whole numbers and ids read without a fault.
#include <QString>

#include "core/app_error.h"
#include "core/json.h"
#include "core/json_read.h"
#include "fuzz_util.h"

namespace {

void readEverything(const Json& value) {
  (void)json_read::textForm(value);
  (void)json_read::tryReadAmount(value);
  (void)json_read::readWhole(value);
  (void)json_read::readId(value);
  (void)json_read::isTrueOrOne(value);
  if (value.is_object()) {
    for (const auto& [key, member] : value.items()) {
      (void)json_read::textOf(value, key.c_str());
      (void)json_read::stringOf(value, key.c_str());
      (void)json_read::readAmount(value, key.c_str());
      (void)json_read::readId(value, key.c_str());
      if (!member.is_structured()) readEverything(member);
    }
  } else if (value.is_array()) {
    for (const Json& item : value) {
      if (!item.is_structured()) readEverything(item);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::bytes(data, size);
  const bool tooDeep = jsonTextTooDeep(text);
  try {
    const Json value = decodeJson(text);
    FUZZ_CHECK(!tooDeep, "a text nested too deeply was decoded");
    FUZZ_CHECK(!jsonValueTooDeep(value), "a decoded value nests too deeply");
    readEverything(value);
  } catch (const AppError& e) {
    FUZZ_CHECK(e.kind() == AppError::Kind::Format, "a decoding failure that is not a format error");
  }
  // The same bytes as typed numbers.
  if (size < 256) {
    (void)json_read::parseDecimal(text);
    const QString typed = QString::fromUtf8(text.data(), qsizetype(text.size()));
    (void)json_read::parseDecimal(QStringView(typed));
    (void)json_read::parseWhole(QStringView(typed));
  }
  return 0;
}
