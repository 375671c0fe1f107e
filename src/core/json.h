#pragma once
// The program's JSON record type: keeps key order and tells 2 from 2.0.
#include <QByteArray>
#include <QString>
#include <string_view>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// Decodes JSON text (UTF-8). Fails with AppError of kind Format, whose text starts with
// "FormatException: ", when the text is not one JSON value.
Json decodeJson(std::string_view utf8);
Json decodeJson(const QByteArray& utf8);
Json decodeJson(const QString& text);

// A JSON string value from a QString, and back.
inline Json jsonString(const QString& s) { return Json(s.toStdString()); }
inline QString qstr(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
