#pragma once
// Reading a server reply with simdjson's on-demand parser without building a JSON tree, keeping a
// field's text as a view into the reply's own bytes (the list decoders' shared parser side; see
// services/json_scan.h).
//
// A reply is refused with the general reader's errors: AppError of kind Format
// ("FormatException: ...") for text that is not JSON or nests deeper than kMaxDepth levels.
// Safe on any thread.
#include <string>
#include <string_view>

#include <simdjson.h>

#include "services/json_scan.h"

namespace json_scan {

namespace od = simdjson::ondemand;

// The deepest nesting a reply may have; deeper is an unreadable reply, as for every reader.
inline constexpr size_t kMaxDepth = 256;
// The depth a parser is made for: the parser counts the document itself and a scalar inside the
// deepest list as levels of their own, and every value of a reply is walked to its end.
inline constexpr size_t kParserDepth = kMaxDepth + 2;

// Fails with the parser's error as an unreadable reply.
[[noreturn]] void unreadable(simdjson::error_code error);
inline void check(simdjson::error_code error) {
  if (error) unreadable(error);
}

// The token without the blanks the parser leaves after it.
std::string_view trimmed(std::string_view token);

// The text of a list or object value (consumed), checked for its depth only: for a value that the
// general reader then reads from this text, which checks the rest. It lies in containers `outer`
// levels deep.
std::string_view containerText(od::value& value, od::json_type type, size_t outer);
// A value that is not read, checked as the general reader checks it (every value's grammar, the
// escapes of its texts, its numbers, its depth) and passed over.
void skipValue(od::value& value, size_t outer);

// A field's key: the text between its quotes when it has no escapes (the parser has checked the
// key and its UTF-8 already), otherwise decoded into the parser's string buffer.
std::string_view fieldKey(simdjson::simdjson_result<od::field>& field);

// One scalar value: its kind and its text: a view into the reply's bytes, or (isOwn) a decoded
// string in the parser's string buffer (valid while the document is read); a list or object
// keeps its text form in `other`.
struct Scalar {
  Kind kind = Kind::Absent;
  std::string_view text;
  bool isOwn = false;
  std::string other;
  // The text to keep: `other` for a list or object, else `text`.
  std::string_view kept() const { return kind == Kind::Other ? std::string_view(other) : text; }
};
// Reads a value that lies in containers `outer` levels deep.
Scalar readScalar(od::value& value, size_t outer);

}  // namespace json_scan
