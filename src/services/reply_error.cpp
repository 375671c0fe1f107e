#include "services/reply_error.h"

#include "core/json.h"
#include "core/json_read.h"

namespace reply_error {

namespace {

// The first text of errors.delete, else of the first non-empty list member of errors.
QString firstError(const Json& reply) {
  const Json& errors = json_read::member(reply, "errors");
  if (!errors.is_object()) return {};
  const Json& del = json_read::member(errors, "delete");
  if (del.is_array() && !del.empty()) return json_read::textForm(del.front());
  for (const auto& [key, value] : errors.items()) {
    if (value.is_array() && !value.empty()) return json_read::textForm(value.front());
  }
  return {};
}

// Runs of white space (line breaks included) become one blank.
QString oneLine(const QString& s) { return s.simplified(); }

}  // namespace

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

QString reason(const QString& body, int maxLength) {
  QString out;
  try {
    const Json v = decodeJson(body);
    if (!v.is_object()) return {};
    const Json& m = json_read::member(v, "message");
    const QString message = m.is_string() ? oneLine(json_read::textForm(m)) : QString();
    const QString error = oneLine(firstError(v));
    out = message;
    if (!error.isEmpty() && !message.contains(error)) {
      if (out.isEmpty()) {
        out = error;
      } else {
        const QChar last = out.back();
        out += (last == u'.' || last == u'!' || last == u'?' || last == u':') ? QStringLiteral(" ")
                                                                            : QStringLiteral(". ");
        out += error;
      }
    }
  } catch (...) {
    return {};
  }
  if (out.size() > maxLength) out.truncate(maxLength);
  return out;
}

}  // namespace reply_error
