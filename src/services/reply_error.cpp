#include "services/reply_error.h"

#include "core/json.h"
#include "core/json_read.h"

namespace reply_error {

QString extract(const QString& body, const QString& fallback) {
  try {
    const Json v = decodeJson(body);
    if (!v.is_object()) return fallback;
    const Json& errors = json_read::member(v, "errors");
    if (errors.is_object()) {
      const Json& del = json_read::member(errors, "delete");
      if (del.is_array() && !del.empty()) return json_read::textForm(del.front());
      for (const auto& [key, value] : errors.items()) {
        if (value.is_array() && !value.empty()) return json_read::textForm(value.front());
      }
    }
    const Json& message = json_read::member(v, "message");
    if (message.is_string()) return json_read::textForm(message);
  } catch (...) {
  }
  return fallback;
}

}  // namespace reply_error
