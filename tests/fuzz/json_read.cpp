// The JSON reader: any bytes either decode to a value or fail with the program's format error;
// a decoded value's text form, amounts, whole numbers and ids read without a fault. The same bytes
// as typed text: an amount the forms accept is finite, within its field, never -0, and goes out
// in the writer's digits that read back to the same value.
#include <QString>
#include <charconv>
#include <cmath>

#include "core/app_error.h"
#include "core/json.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/typed_number.h"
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
    for (const bool negatives : {false, true}) {
      const typed_number::Amount a = typed_number::readAmount(typed, {negatives, typed_number::kLargestAmount});
      if (a.ok()) {
        FUZZ_CHECK(std::isfinite(a.value) && std::fabs(a.value) <= typed_number::kLargestAmount, "an accepted amount beyond its field");
        FUZZ_CHECK(negatives || a.value >= 0, "a negative amount where none is allowed");
        FUZZ_CHECK(!(a.value == 0 && std::signbit(a.value)), "an accepted amount of -0");
        const std::string written = json_write::formatNumber(a.value);
        double back = 0;
        std::from_chars(written.data(), written.data() + written.size(), back);
        FUZZ_CHECK(back == a.value, "an accepted amount that does not read back from its written form");
      } else {
        FUZZ_CHECK(a.value == 0, "a refused amount with a value");
      }
      const typed_number::Count c = typed_number::readCount(typed, {negatives, typed_number::kLargestCount});
      if (c.ok()) {
        FUZZ_CHECK(c.value <= typed_number::kLargestCount && c.value >= -typed_number::kLargestCount, "a count beyond its field");
        FUZZ_CHECK(negatives || c.value >= 0, "a negative count where none is allowed");
      }
    }
  }
  return 0;
}
