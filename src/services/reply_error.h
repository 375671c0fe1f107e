#pragma once
// The server's reason for a refused request, read from the reply body.
#include <QString>

namespace reply_error {

// The first text of errors.delete, else the first text of the first non-empty list among the
// members of errors, else a string `message`, else `fallback`. Any body, however malformed,
// gives one of these; nothing is thrown.
QString extract(const QString& body, const QString& fallback);

}  // namespace reply_error
