#pragma once
// The writer of request bodies. Keys stay in insertion order; a double is always written with a
// fraction (1500.0), an integer without; doubles take the shortest digits that read back the
// same, in exponent form at 1e21 and above or below 1e-6 (1e+21, 1e-7); text outside ASCII goes
// out as raw UTF-8, control characters escaped. A number that is not finite, or text that is not
// valid UTF-8, fails with AppError before anything is written.
#include <QByteArray>
#include <string>

#include "core/json.h"

namespace json_write {

// The deepest nesting a body may have: a record read from a reply (at most kMaxJsonDepth) with
// room for the lists and objects that carry it. Deeper fails with AppError before anything is sent.
inline constexpr int kMaxWriteDepth = 2 * kMaxJsonDepth;

std::string write(const Json& value);
void writeTo(std::string& out, const Json& value);
QByteArray writeBytes(const Json& value);

// One finite double in the writer's form (also the text form of a double read from a reply).
std::string formatNumber(double value);
void appendNumber(std::string& out, double value);

}  // namespace json_write
