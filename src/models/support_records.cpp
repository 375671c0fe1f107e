#include "models/support_records.h"


#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"

namespace {

const Json* presentMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void wrongType(const char* record, const char* key, const char* expected) {
  throw AppError::type(QStringLiteral("%1.%2 must be %3").arg(QLatin1String(record), QLatin1String(key),
                                                              QLatin1String(expected)));
}

void requireObject(const Json& value, const char* record) {
  if (!value.is_object()) throw AppError::type(QStringLiteral("%1 must be a JSON object").arg(QLatin1String(record)));
}

// A JSON integer within the signed 64-bit range (json_read::readWhole refuses the numbers of 2^63
// or more, which the decoder keeps as unsigned).
qint64 integerOr(const Json& object, const char* record, const char* key, qint64 fallback) {
  const Json* v = presentMember(object, key);
  if (!v) return fallback;
  if (v->is_number_integer()) {
    if (const std::optional<long long> n = json_read::readWhole(*v)) return *n;
  }
  wrongType(record, key, "an integer");
}

QString stringOr(const Json& object, const char* record, const char* key, const QString& fallback) {
  const Json* v = presentMember(object, key);
  if (!v) return fallback;
  if (!v->is_string()) wrongType(record, key, "a string");
  const std::string& text = v->get_ref<const std::string&>();
  // The few values every message repeats share one text instead of a copy per message.
  if (text == "admin") return QStringLiteral("admin");
  if (text == "tenant") return QStringLiteral("tenant");
  if (text == "text") return QStringLiteral("text");
  return QString::fromStdString(text);
}

std::optional<QString> optionalString(const Json& object, const char* record, const char* key) {
  const Json* v = presentMember(object, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(record, key, "a string");
  return QString::fromStdString(v->get<std::string>());
}

}  // namespace

SupportMessage SupportMessage::fromJson(const Json& value) {
  static constexpr const char* kRecord = "SupportMessage";
  requireObject(value, kRecord);
  SupportMessage m;
  m.id = integerOr(value, kRecord, "id", 0);
  m.senderType = stringOr(value, kRecord, "sender_type", QStringLiteral("tenant"));
  m.message = optionalString(value, kRecord, "message");
  m.messageType = stringOr(value, kRecord, "message_type", QStringLiteral("text"));
  m.createdAt = optionalString(value, kRecord, "created_at");
  m.readByTenantAt = optionalString(value, kRecord, "read_by_tenant_at");
  return m;
}

std::optional<QDateTime> SupportMessage::parsedDate() const {
  if (!createdAt) return std::nullopt;
  return formats::parseIso(*createdAt);
}

SupportConversation SupportConversation::fromJson(const Json& value) {
  static constexpr const char* kRecord = "SupportConversation";
  requireObject(value, kRecord);
  SupportConversation c;
  c.id = integerOr(value, kRecord, "id", 0);
  c.subject = optionalString(value, kRecord, "subject");
  c.status = stringOr(value, kRecord, "status", QStringLiteral("open"));
  c.category = stringOr(value, kRecord, "category", QStringLiteral("general"));
  c.lastMessageAt = optionalString(value, kRecord, "last_message_at");
  c.lastMessagePreview = optionalString(value, kRecord, "last_message_preview");
  c.unreadCount = integerOr(value, kRecord, "unread_count", 0);
  c.totalMessages = integerOr(value, kRecord, "total_messages", 0);
  return c;
}
