#pragma once
// The records of the support chat: one message of the shop's conversation with the support staff,
// and the conversation itself.
//
// Reading is strict: a key that is missing or null takes its default; a key that is present must
// have its JSON type (ids and counts JSON integers, 3.0 and "3" are refused), and any other type
// fails the reading with AppError of kind Type.
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/json.h"

struct SupportMessage {
  qint64 id = 0;
  QString senderType = QStringLiteral("tenant");  // "admin" for the support staff
  std::optional<QString> message;
  QString messageType = QStringLiteral("text");
  std::optional<QString> createdAt;
  std::optional<QString> readByTenantAt;

  // `value` must be a JSON object.
  static SupportMessage fromJson(const Json& value);

  // `created_at` read as ISO 8601 (with a zone: a UTC time; without: local time), or nothing when
  // absent or unreadable.
  std::optional<QDateTime> parsedDate() const;
  bool isFromAdmin() const { return senderType == QLatin1String("admin"); }
};

struct SupportConversation {
  qint64 id = 0;
  std::optional<QString> subject;
  QString status = QStringLiteral("open");
  QString category = QStringLiteral("general");
  std::optional<QString> lastMessageAt;
  std::optional<QString> lastMessagePreview;
  qint64 unreadCount = 0;
  qint64 totalMessages = 0;

  // `value` must be a JSON object.
  static SupportConversation fromJson(const Json& value);
};
