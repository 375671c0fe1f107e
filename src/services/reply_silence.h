#pragma once
// How long a request may go without a byte before it is given up: a server that accepts a
// connection and never answers must not leave a page spinning or a sync pass running for good.
#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace reply_silence {

// 60 seconds unless a test sets another limit.
std::chrono::milliseconds limit();
void setLimit(std::chrono::milliseconds limit);

// Tests: the requests waiting now are given up `after` from this moment unless a byte comes
// first, and the silence that follows a byte lasts `after` too. A test's short silence so counts
// from the moment its server has the request, not from the call (which a busy machine may take
// longer than that to carry to the server).
void shortenWaiting(std::chrono::milliseconds after);

// The failure text of a request that the silence ended.
inline QString text() { return QStringLiteral("The server did not answer"); }

// Waits until `reply` finishes. Every byte sent or received starts the silence anew; when the
// limit passes without one, the reply is aborted. Answers false when the silence ended it.
QCoro::Task<bool> waitForReply(QNetworkReply* reply);

// Ends `reply` (aborts it and closes its connection) when `owner` goes away: a page's Cancel, a
// sign-out. The abort runs from the event loop, so whatever waits on the reply never resumes
// inside the code that ended `owner`.
void endWith(QNetworkReply* reply, QObject* owner);

}  // namespace reply_silence
