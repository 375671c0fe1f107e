// The reason of a refused request read from any reply body: never a fault; a body that is not a
// JSON object gives the fallback; an object whose only reason is a string `message` gives it.
#include <QString>

#include "core/json.h"
#include "fuzz_util.h"
#include "services/reply_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw = fuzz::bytes(data, size);
  const QString body = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
  const QString fallback = QStringLiteral("Failed to delete item");

  const QString reason = reply_error::extract(body, fallback);
  FUZZ_CHECK(reason == reply_error::extract(body, fallback), "two readings of one body differ");

  Json decoded;
  try {
    decoded = decodeJson(body);
  } catch (...) {
    FUZZ_CHECK(reason == fallback, "a reason read from a body that is not JSON");
    return 0;
  }
  if (!decoded.is_object()) {
    FUZZ_CHECK(reason == fallback, "a reason read from a body that is not an object");
    return 0;
  }
  if (!decoded.contains("errors")) {
    const auto message = decoded.find("message");
    if (message != decoded.end() && message->is_string()) {
      FUZZ_CHECK(reason == QString::fromStdString(message->get<std::string>()),
                 "a string message not given as the reason");
    } else {
      FUZZ_CHECK(reason == fallback, "a reason without errors or a message");
    }
  }
  return 0;
}
