#pragma once
// How large a reply may be. A reply larger than any page can use is refused before it fills the
// memory: as soon as its Content-Length says so, or, without one, as soon as more bytes than the
// limit have arrived; the request then fails with text().
//
// Two limits: 256 MB for every read of a whole list (the rentals, purchases, customers... and the
// sync pull), enough for 200,000 records of the size a real shop's have (a rental about 1.2 KB, a
// purchase with its supplier, location and lines about 0.9 KB); 64 MB for every other request (a
// record, a form's settings, a report's figures).
#include <QString>
#include <QtGlobal>

namespace reply_limit {

enum class Size { Ordinary, Large };

// The limit in bytes, unless a test sets others. Safe on any thread: a request reads its limit
// once, on the network thread, as it starts; a change applies to the requests started after it.
qint64 bytes(Size size);
void setBytes(qint64 ordinary, qint64 large);

// The failure text of a refused reply.
inline QString text() { return QStringLiteral("The server's reply is too large"); }

}  // namespace reply_limit
