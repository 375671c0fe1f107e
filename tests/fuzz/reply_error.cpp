// The reason read from a refused request's reply: any body gives either a text from the reply or
// the fallback, never a failure.
#include <QString>

#include "fuzz_util.h"
#include "services/api_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw = fuzz::bytes(data, size);
  const QString body = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
  const QString fallback = QStringLiteral("Failed to delete item");
  const QString reason = ApiService::extractError(body, fallback);
  FUZZ_CHECK(reason == fallback || body.contains(QLatin1Char('{')), "a reason from a body that is no object");
  return 0;
}
