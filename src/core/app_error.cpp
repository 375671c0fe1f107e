/*
 * Keeps what the log records of a failure apart from what a user reads. The constructor and the
 * named makers fill in the message, the server's reason and the shown text; text() and userText()
 * then choose among these by kind. The free functions take a caught exception, look for an
 * AppError inside it, and otherwise fall back to the exception's own words for the log and a
 * general sentence for the user.
 */
#include "core/app_error.h"

#include <nlohmann/json.hpp>

AppError::AppError(QString message, Kind kind) : message_(std::move(message)), kind_(kind) {
  // what() hands out a pointer into what_, so the text is stored in the object rather than built
  // on demand.
  what_ = text().toStdString();
}

AppError AppError::refused(QString message, QString reason) {
  AppError e(std::move(message));
  e.reason_ = reason.trimmed();
  // The constructor built what_ before the reason was known, so it is built again here; without
  // this what() would lack the reason that text() shows.
  e.what_ = e.text().toStdString();
  return e;
}

AppError AppError::refusedWithBody(const QString& prefix, const QString& body, const QString& reason) {
  // The body stays in the message and reason_ stays empty, or text() would add the reason after a
  // body that may already hold it.
  AppError e(prefix + body);
  const QString said = reason.trimmed();
  if (!said.isEmpty()) e.shown_ = prefix + said;
  return e;
}

AppError AppError::network(const QString& text, const QString& shown) {
  AppError e(text, Kind::Network);
  e.shown_ = shown;
  return e;
}

AppError AppError::withUserText(const QString& message, const QString& shown) {
  AppError e(message);
  e.shown_ = shown;
  return e;
}

QString AppError::text() const {
  switch (kind_) {
    case Kind::Exception:
      return QStringLiteral("Exception: ") + message_ +
             (reason_.isEmpty() ? QString() : QStringLiteral(": ") + reason_);
    case Kind::Network:
    case Kind::Format:
    case Kind::Type:
      return message_;
  }
  return message_;
}

QString AppError::userText() const {
  switch (kind_) {
    case Kind::Exception:
      if (!shown_.isEmpty()) return shown_;
      return reason_.isEmpty() ? message_ : message_ + QStringLiteral(": ") + reason_;
    case Kind::Network:
      return shown_.isEmpty() ? failure_text::connectionFailed() : shown_;
    case Kind::Format:
    case Kind::Type:
      return failure_text::unreadableReply();
  }
  return failure_text::unexpected();
}

QString errorText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->text();
  return QString::fromUtf8(e.what());
}

QString userText(const std::exception& e) {
  if (const auto* app = dynamic_cast<const AppError*>(&e)) return app->userText();
  // The JSON library fails this way on a value of another shape than the reader expected: a
  // reply the program cannot use.
  if (dynamic_cast<const nlohmann::json::exception*>(&e)) return failure_text::unreadableReply();
  return failure_text::unexpected();
}

QString userText(const std::exception_ptr& e) {
  // Rethrowing a null exception_ptr is undefined behaviour, so null is answered before the try.
  if (!e) return failure_text::unexpected();
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& failure) {
    return userText(failure);
  } catch (...) {
  }
  return failure_text::unexpected();
}

QString withoutServerFailureName(QString text) {
  const QString name = QStringLiteral("ServerException: ");
  const qsizetype at = text.indexOf(name);
  // Only the first occurrence goes, wherever it stands: "Failed: ServerException: Taken" becomes
  // "Failed: Taken".
  if (at >= 0) text.remove(at, name.size());
  return text.trimmed();
}
