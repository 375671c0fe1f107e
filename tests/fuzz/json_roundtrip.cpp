// The writer: every value the reader decodes is written without failing, and what it writes
// decodes back to the same value, numbers of the same type with the same value.
#include <cmath>
#include <string>

#include "core/app_error.h"
#include "core/json.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "fuzz_util.h"

namespace {

// Whether a value holds a number that is not finite (such a number is refused by the writer).
bool holdsNonFinite(const Json& value) {
  if (value.is_number_float()) return !std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const Json& item : value) {
      if (holdsNonFinite(item)) return true;
    }
  }
  return false;
}

// Equal, and every number of the same kind (integer or real) as its counterpart.
bool sameValue(const Json& a, const Json& b) {
  if (a.is_number_float() != b.is_number_float()) return false;
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (!sameValue(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    auto ib = b.begin();
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
      if (ia.key() != ib.key() || !sameValue(ia.value(), ib.value())) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json value;
  try {
    value = decodeJson(fuzz::bytes(data, size));
  } catch (const AppError&) {
    return 0;
  }
  std::string written;
  try {
    written = json_write::write(value);
  } catch (const AppError&) {
    FUZZ_CHECK(holdsNonFinite(value), "the writer refused a value the reader decoded");
    return 0;
  }
  FUZZ_CHECK(!holdsNonFinite(value), "the writer wrote a number that is not finite");
  FUZZ_CHECK(json_write::writeBytes(value) == QByteArray::fromStdString(written), "write and writeBytes differ");
  Json back;
  try {
    back = decodeJson(written);
  } catch (const AppError&) {
    FUZZ_CHECK(false, "the writer's text does not decode");
  }
  FUZZ_CHECK(sameValue(value, back), "the written text decodes to another value");
  FUZZ_CHECK(json_write::write(back) == written, "writing is not stable");
  // A real number's text form is the writer's digits.
  if (value.is_number_float()) {
    FUZZ_CHECK(json_read::textForm(value).toStdString() == json_write::formatNumber(value.get<double>()),
               "a number's text form differs from its written digits");
  }
  (void)json_read::textForm(value);
  return 0;
}
