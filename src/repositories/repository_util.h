#pragma once
// Helpers shared by the three repositories.
#include <QString>
#include <QUuid>

#include "core/app_error.h"
#include "core/json.h"
#include "services/record_set.h"

namespace repository_util {

// A server list as a list of records, in the server's order; an element that is not an object
// is refused. The list is checked where it lies and handed on (a list of thousands of records is
// not copied).
inline Json copyRecords(Json list, const char* what) {
  if (!list.is_array()) throw AppError::type(QStringLiteral("The %1 list is not a list").arg(QLatin1String(what)));
  for (const Json& record : list) {
    if (!record.is_object()) {
      throw AppError::type(QStringLiteral("A record of the %1 list is not an object").arg(QLatin1String(what)));
    }
  }
  return list;
}

// The records whole, each decoded from its own text as the server sent it, in the server's order
// (fails as the REST client's reader does on a record it cannot read).
inline Json wholeRecords(const RecordSet& records) {
  Json list = Json::array();
  for (size_t i = 0; i < records.size(); ++i) list.push_back(decodeJson(records.rawJson(i)));
  return list;
}

// A new random (version 4) client uuid in its 36-character text form.
inline QString newClientUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The record without its local keys (those beginning with "_").
inline Json withoutLocalKeys(Json record) {
  if (!record.is_object()) return record;
  for (auto it = record.begin(); it != record.end();) {
    if (!it.key().empty() && it.key()[0] == '_') {
      it = record.erase(it);
    } else {
      ++it;
    }
  }
  return record;
}

// The local copy `local` (may be null) with the form's values laid over it.
inline Json mergedCopy(const Json& local, const Json& values) {
  Json out = local.is_object() ? withoutLocalKeys(local) : Json::object();
  for (const auto& [key, value] : values.items()) out[key] = value;
  return out;
}

}  // namespace repository_util
