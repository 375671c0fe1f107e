#pragma once
// How large a reply may be. A reply larger than any page can use is refused before it fills the
// memory: as soon as its Content-Length says so, or, without one, as soon as more bytes than the
// limit have arrived; the request then fails with text().
//
// Two limits: 64 MB for every request, 256 MB for the two that carry the shop's whole history of
// rentals (GET /rentals and the sync pull; 50,000 rentals are about 57 MB).
#include <QString>
#include <QtGlobal>

namespace reply_limit {

enum class Size { Ordinary, Large };

// The limit in bytes, unless a test sets others.
qint64 bytes(Size size);
void setBytes(qint64 ordinary, qint64 large);

// The failure text of a refused reply.
inline QString text() { return QStringLiteral("The server's reply is too large"); }

}  // namespace reply_limit
