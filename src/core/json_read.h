#pragma once
// Reading values out of records from the server. One set of rules for every screen:
// - amounts and counts are read from the value's text form, so 12, 12.0 and "12" all count;
//   anything missing, unreadable or not finite counts as 0;
// - whole numbers refuse a fraction ("2.0" and 2.0 are not whole);
// - a record id is a positive whole number, as a JSON integer or a text of digits ("103");
//   anything else (0, -5, 2.0, "2.0", " 7", a number beyond 2^63-1) names no record;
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

// A record id: a JSON integer above 0, or a text of digits alone that reads as one ("103", "007");
// nothing for anything else. The one rule of the program: the sync pull, the list pages, the
// recycle bin and the forms read ids by it.
std::optional<long long> readId(const Json& value);
std::optional<long long> readId(const Json& object, const char* key);
// The same for a text of digits as it stands (a string's content, or an integer's digits).
std::optional<long long> idFromDigits(std::string_view text);
// Why a value names no record, to follow the value in a message: "is not above 0", "is too
// large", "is not a whole number" or "is not a number"; nothing when readId reads it.
std::optional<QString> idProblem(const Json& value);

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
