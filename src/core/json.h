#pragma once
// The program's JSON record type: keeps key order and tells 2 from 2.0.
#include <QByteArray>
#include <QString>
#include <string_view>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// The deepest nesting of lists and objects that the program reads or writes. A reply nested
// deeper is refused before it is parsed, so no reader, writer or text form ever walks further.
inline constexpr int kMaxJsonDepth = 256;

// Decodes JSON text (UTF-8). Fails with AppError of kind Format, whose text starts with
// "FormatException: ", when the text is not one JSON value, or when it nests lists and objects
// deeper than kMaxJsonDepth ("FormatException: The server sent an unreadable reply ...").
Json decodeJson(std::string_view utf8);
Json decodeJson(const QByteArray& utf8);
Json decodeJson(const QString& text);

// Whether the text nests lists and objects deeper than `limit` (strings are skipped, so brackets
// inside them do not count). One pass over the bytes, no recursion.
bool jsonTextTooDeep(std::string_view utf8, int limit = kMaxJsonDepth);
// Whether a value nests lists and objects deeper than `limit`, without recursion (counted as in
// the text: "[]" is one level, "[[]]" two).
bool jsonValueTooDeep(const Json& value, int limit = kMaxJsonDepth);

// A JSON string value from a QString, and back.
inline Json jsonString(const QString& s) { return Json(s.toStdString()); }
inline QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
