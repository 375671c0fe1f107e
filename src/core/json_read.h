#pragma once
// Reading values out of records from the server. One set of rules for every screen:
// - amounts and counts are read from the value's text form, so 12, 12.0 and "12" all count;
//   anything missing, unreadable or not finite counts as 0;
// - whole numbers refuse a fraction ("2.0" and 2.0 are not whole);
// - record ids are JSON integers only;
// - record flags count only when they are JSON true (isTrueOrOne also takes 1); the shop's
//   settings flags (shown, required, the PIN rules, print switches) are read by isFlagOn, the
//   one reading every page and cache shares.
#include <QString>
#include <QStringView>
#include <optional>

#include "core/json.h"

namespace json_read {

// Reads a decimal number the way a person types one: surrounding blanks allowed, an optional
// sign, digits with an optional fraction and exponent. Thousands separators, words and
// non-finite values do not read.
std::optional<double> parseDecimal(QStringView text);
std::optional<double> parseDecimal(std::string_view text);
// Reads a whole decimal number: surrounding blanks allowed, an optional sign, digits only.
std::optional<long long> parseWhole(QStringView text);

// An amount; 0 when missing, null, unreadable or not finite.
double readAmount(const Json& value);
std::optional<double> tryReadAmount(const Json& value);
// The member `key` of an object read as an amount (0 when `value` is not an object).
double readAmount(const Json& object, const char* key);

// A whole number: a JSON integer, or text that holds a whole number. 2.0 and "2.0" are not.
std::optional<long long> readWhole(const Json& value);
long long readWhole(const Json& value, long long fallback);

// A record id: a JSON integer only.
std::optional<long long> readId(const Json& value);
std::optional<long long> readId(const Json& object, const char* key);

// JSON true only.
bool isTrue(const Json& value);
bool isTrue(const Json& object, const char* key);
// JSON true, or the number 1.
bool isTrueOrOne(const Json& value);
// A settings flag: JSON true, the number 1 or the text "true" are on; anything else is off.
bool isFlagOn(const Json& value);
bool isFlagOn(const Json& object, const char* key);

// The text form of a value: a string as it stands, a number as the server's digits would read
// back (2, 2.0, 1e+21), true/false/null, lists as "[a, b]" and objects as "{k: v}".
QString textForm(const Json& value);
// The member `key` of an object: its text form, or `fallback` when absent or null.
QString textOf(const Json& object, const char* key, const QString& fallback = QString());
// The member as a string when it is one; `fallback` otherwise.
QString stringOf(const Json& object, const char* key, const QString& fallback = QString());

// A member of an object, or a shared null when `object` is not an object or lacks the key.
const Json& member(const Json& object, const char* key);

}  // namespace json_read
