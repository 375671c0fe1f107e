#include "services/support_messages.h"

#include <simdjson.h>

#include <limits>
#include <string_view>

#include "core/app_error.h"
#include "core/json.h"

namespace support_messages {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// What one field of a message holds, read with the general reader's rules: a missing field and
// null read alike.
enum class Field { Absent, Text, Whole, Other };

struct Read {
  Field kind = Field::Absent;
  std::string_view text;
  qint64 whole = 0;
};

Read readField(element value) {
  switch (value.type()) {
    case element_type::NULL_VALUE:
      return {};
    case element_type::STRING:
      return {Field::Text, std::string_view(value.get_string().value_unsafe()), 0};
    case element_type::INT64:
      return {Field::Whole, {}, value.get_int64().value_unsafe()};
    case element_type::UINT64: {
      const std::uint64_t n = value.get_uint64().value_unsafe();
      if (n <= std::uint64_t(std::numeric_limits<qint64>::max())) return {Field::Whole, {}, qint64(n)};
      return {Field::Other, {}, 0};
    }
    default:
      return {Field::Other, {}, 0};
  }
}

QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The few values every message repeats share one text instead of a copy per message.
QString sharedText(std::string_view text) {
  if (text == "admin") return QStringLiteral("admin");
  if (text == "tenant") return QStringLiteral("tenant");
  if (text == "text") return QStringLiteral("text");
  return textOf(text);
}

// One message, or nothing when a field read is of another kind or named twice.
std::optional<SupportMessage> readMessage(element value) {
  simdjson::dom::object object;
  if (value.get_object().get(object)) return std::nullopt;
  static constexpr std::string_view kKeys[] = {"id", "sender_type", "message", "message_type", "created_at",
                                               "read_by_tenant_at"};
  Read fields[std::size(kKeys)];
  bool seen[std::size(kKeys)] = {};
  for (const simdjson::dom::key_value_pair member : object) {
    for (size_t k = 0; k < std::size(kKeys); ++k) {
      if (member.key != kKeys[k]) continue;
      if (seen[k]) return std::nullopt;
      seen[k] = true;
      fields[k] = readField(member.value);
    }
  }
  const Read& id = fields[0];
  if (id.kind == Field::Other || id.kind == Field::Text) return std::nullopt;
  for (size_t k = 1; k < std::size(kKeys); ++k) {
    if (fields[k].kind == Field::Other || fields[k].kind == Field::Whole) return std::nullopt;
  }
  SupportMessage m;
  m.id = id.kind == Field::Whole ? id.whole : 0;
  if (fields[1].kind == Field::Text) m.senderType = sharedText(fields[1].text);
  if (fields[2].kind == Field::Text) m.message = textOf(fields[2].text);
  if (fields[3].kind == Field::Text) m.messageType = sharedText(fields[3].text);
  if (fields[4].kind == Field::Text) m.createdAt = textOf(fields[4].text);
  if (fields[5].kind == Field::Text) m.readByTenantAt = textOf(fields[5].text);
  return m;
}

// Room in a conversation's list for the messages the chat adds as they come: without it the
// first one moves the whole list to a larger block on the window's thread.
constexpr qsizetype kRoomForNew = 256;

}  // namespace

std::optional<QList<SupportMessage>> readQuickly(const QByteArray& body) {
  const std::string_view text(body.constData(), size_t(body.size()));
  // The general reader refuses a text nested this deep before it parses anything.
  if (jsonTextTooDeep(text)) return std::nullopt;
  // The whole text is parsed and checked (its encoding, every value's grammar, nothing after it)
  // before any of it is read, as the general reader does.
  simdjson::dom::parser parser;
  element root;
  if (parser.parse(text.data(), text.size(), true).get(root)) return std::nullopt;
  simdjson::dom::object top;
  if (root.get_object().get(top)) return std::nullopt;
  std::optional<element> list;
  for (const simdjson::dom::key_value_pair member : top) {
    if (member.key != "messages") continue;
    if (list) return std::nullopt;
    list = member.value;
  }
  QList<SupportMessage> out;
  if (!list || list->is_null()) return out;
  simdjson::dom::array messages;
  if (list->get_array().get(messages)) return std::nullopt;
  out.reserve(qsizetype(messages.size()) + kRoomForNew);
  for (const element value : messages) {
    std::optional<SupportMessage> m = readMessage(value);
    if (!m) return std::nullopt;
    out.append(std::move(*m));
  }
  return out;
}

Json replyObject(const QByteArray& body) {
  Json v = decodeJson(body);
  if (!v.is_object()) throw AppError::type(QStringLiteral("The reply must be a JSON object"));
  return v;
}

const Json* presentMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

QList<SupportMessage> readWhole(const QByteArray& body) {
  QList<SupportMessage> out;
  const Json v = replyObject(body);
  const Json* list = presentMember(v, "messages");
  if (!list) return out;
  if (!list->is_array()) throw AppError::type(QStringLiteral("messages must be a JSON list"));
  out.reserve(qsizetype(list->size()) + kRoomForNew);
  for (const Json& m : *list) out.append(SupportMessage::fromJson(m));
  return out;
}

QList<SupportMessage> read(const QByteArray& body) {
  if (std::optional<QList<SupportMessage>> quick = readQuickly(body)) return std::move(*quick);
  return readWhole(body);
}

}  // namespace support_messages
