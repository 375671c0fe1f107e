// The list decoder reads a long list a window at a time. It takes exactly the texts that the
// general reader takes as a list, and read in windows of one element each, any bytes give what one
// read of the whole gives: the same records, field by field, or a failure of
// the same kind (a reply broken in two places may be refused for either fault). The searches'
// finder answers as a plain find over each record's searched text.
#include <QByteArray>
#include <optional>

#include "core/app_error.h"
#include "fuzz_util.h"
#include "core/text_find.h"
#include "services/record_set.h"

namespace {

const RecordFields& fields() {
  static const RecordFields f = {{"id"},
                                 RecordField::searched("name"),
                                 RecordField::searched("address.city"),
                                 {"amount"},
                                 {"lines", RecordField::Read::Count},
                                 {"tags"}};
  return f;
}

struct Read {
  Records records;
  std::optional<AppError::Kind> failure;
};

Read read(const QByteArray& text, size_t window) {
  try {
    return {record_set::decode(QByteArray(text.constData(), text.size()), fields(), window), std::nullopt};
  } catch (const AppError& e) {
    return {nullptr, e.kind()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::bytes(data, size);
  const QByteArray text(bytes.data(), qsizetype(bytes.size()));
  const Read whole = read(text, SIZE_MAX);
  const Read windows = read(text, 1);
  FUZZ_CHECK(whole.failure.has_value() == windows.failure.has_value(), "one read failed and the other did not");
  // One verdict for a reply: the list readers take exactly what the general reader takes as a list.
  bool generalTakes = false;
  try {
    generalTakes = decodeJson(bytes).is_array();
  } catch (const AppError&) {
  }
  FUZZ_CHECK(generalTakes == !whole.failure.has_value(), "the list reader and the general reader disagree");
  if (whole.failure) {
    FUZZ_CHECK(*whole.failure == *windows.failure, "the reads failed in different ways");
    return 0;
  }
  FUZZ_CHECK(whole.records->size() == windows.records->size(), "the reads found different counts of records");
  for (size_t r = 0; r < whole.records->size(); ++r) {
    FUZZ_CHECK(whole.records->rawJson(r) == windows.records->rawJson(r), "a record's text differs");
    for (int f = 0; f < whole.records->fieldCount(); ++f) {
      const RecordSet::Value a = whole.records->value(r, f);
      const RecordSet::Value b = windows.records->value(r, f);
      FUZZ_CHECK(a.kind == b.kind && a.text == b.text, "a field differs");
    }
    const std::string_view searched = whole.records->searchText(r);
    FUZZ_CHECK(searched == windows.records->searchText(r), "a record's searched text differs");
    // Needles from the text itself (its ends, and a piece of the middle) and from the input.
    for (size_t n = 1; n <= 20 && n <= searched.size(); ++n) {
      for (const std::string_view needle : {searched.substr(searched.size() - n), searched.substr(0, n),
                                            searched.substr(searched.size() / 2, n), bytes.substr(0, n)}) {
        FUZZ_CHECK(TextFinder::find(searched, needle) == searched.find(needle), "the finder and a plain find differ");
      }
    }
  }
  return 0;
}
