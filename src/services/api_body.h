#pragma once
// Small helpers for building request bodies (internal to the REST client).
#include <QString>
#include <optional>

#include "core/json.h"

namespace api_body {

inline Json text(const QString& s) { return jsonString(s); }
// A string, or null when absent.
inline Json textOrNull(const std::optional<QString>& s) { return s ? jsonString(*s) : Json(); }
// A whole number, or null when absent.
inline Json idOrNull(const std::optional<qint64>& id) { return id ? Json(*id) : Json(); }
// A decimal number, always written with a fraction.
inline Json number(double d) { return Json(d); }
inline Json whole(qint64 n) { return Json(n); }

// An endpoint path around a decimal record id: idPath("/rentals/", 7, "/return").
inline QString idPath(const char* prefix, qint64 id, const char* suffix = "") {
  return QLatin1String(prefix) + QString::number(id) + QLatin1String(suffix);
}

}  // namespace api_body
