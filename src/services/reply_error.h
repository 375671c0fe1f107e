#pragma once
// The server's reason for a refused request, read from the reply body.
#include <QString>

namespace reply_error {

// The first text of errors.delete, else the first text of the first non-empty list among the
// members of errors, else a string `message`, else `fallback`. Any body, however malformed,
// gives one of these; nothing is thrown.
QString extract(const QString& body, const QString& fallback);

// What the server said of a refusal, to follow the operation's own message: its string `message`,
// then the first text of its `errors` (errors.delete first) when the message does not already
// say it, joined as sentences. Empty when the body is no JSON object or says neither; cut to
// `maxLength` characters; never throws.
QString reason(const QString& body, int maxLength = 2000);

}  // namespace reply_error
