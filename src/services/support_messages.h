#pragma once
// Reading the messages of a support reply ({"messages": [...]}), each read strictly: a field of
// the wrong kind fails the whole reply with the field's name. A long conversation is megabytes of
// text, so the common reply is read by simdjson into the messages directly; the general JSON
// reader reads everything else, and every failure comes in its words. The other support replies
// are read from the object replyObject() gives.
#include <QByteArray>
#include <QList>

#include <optional>

#include "core/json.h"
#include "models/support_records.h"

namespace support_messages {

// A support reply decoded whole by the general reader; fails unless it is a JSON object.
Json replyObject(const QByteArray& body);

// `object`'s member `key`; nothing when it is missing or null.
const Json* presentMember(const Json& object, const char* key);

// The messages; none when the member is missing or null. Fails as the general reader does.
QList<SupportMessage> read(const QByteArray& body);

// The quick reading alone: nothing when the reply holds anything out of the ordinary (a failure,
// a value of another kind than the message's fields take, a field named twice), which read()
// leaves to the general reader.
std::optional<QList<SupportMessage>> readQuickly(const QByteArray& body);

// The general reader's reading (the reply decoded whole, each message read from its tree).
QList<SupportMessage> readWhole(const QByteArray& body);

}  // namespace support_messages
