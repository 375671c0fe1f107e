#pragma once
// What the list decoder (services/record_set.h) reads with: the kind of a field's value and the
// program's reading rules (core/json_read.h) applied to a field's text as it lies in the reply.
// The parser side is services/json_scan_ondemand.h.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json.h"

namespace json_scan {

// What kind of JSON value a field holds. Absent: the record lacks the key. Other: a list or an
// object (its text is json_read::textForm's).
enum class Kind : std::uint8_t { Absent, Null, String, Integer, Real, True, False, Other };

// The reading rules on a field's kind and text (a string's decoded text, a number's digits):
// amount (0 when missing, unreadable or not finite), whole number (a JSON integer or a string
// holding one), a JSON integer as it stands, and a record id (json_read::readId's rule: a JSON
// integer above 0 or a text of digits).
double amountOf(Kind kind, std::string_view text);
// Whether the general reader takes `token` as a number: JSON's grammar, and a value that does not
// pass the largest double (one too small for a double, which that reader reads as 0, is taken).
bool numberTaken(std::string_view token);
std::optional<long long> wholeOf(Kind kind, std::string_view text);
std::optional<long long> integerOf(Kind kind, std::string_view text);
std::optional<long long> idOf(Kind kind, std::string_view text);

}  // namespace json_scan
