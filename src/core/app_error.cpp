#include "core/app_error.h"

AppError::AppError(QString message, Kind kind) : message_(std::move(message)), kind_(kind) {
  what_ = text().toStdString();
}

QString AppError::text() const {
  switch (kind_) {
    case Kind::Exception:
      return QStringLiteral("Exception: ") + message_;
    case Kind::Network:
    case Kind::Format:
    case Kind::Type:
      return message_;
  }
  return message_;
}

QString errorText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->text();
  return QString::fromUtf8(e.what());
}

namespace {
const QString kExceptionPrefix = QStringLiteral("Exception: ");
}

QString withoutFirstExceptionPrefix(QString text) {
  const qsizetype at = text.indexOf(kExceptionPrefix);
  if (at >= 0) text.remove(at, kExceptionPrefix.size());
  return text;
}

QString withoutLeadingExceptionPrefix(QString text) {
  if (text.startsWith(kExceptionPrefix)) text.remove(0, kExceptionPrefix.size());
  return text;
}
