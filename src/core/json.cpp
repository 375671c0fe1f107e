#include "core/json.h"

#include "core/app_error.h"

Json decodeJson(std::string_view utf8) {
  try {
    return Json::parse(utf8.begin(), utf8.end());
  } catch (const nlohmann::json::exception& e) {
    throw AppError::format(QStringLiteral("FormatException: ") + QString::fromUtf8(e.what()));
  }
}

Json decodeJson(const QByteArray& utf8) {
  return decodeJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

Json decodeJson(const QString& text) { return decodeJson(text.toUtf8()); }
