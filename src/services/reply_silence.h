#pragma once
// How long a request may go without a byte, and how slowly it may move, before it is given up: a
// server that accepts a connection and never answers, or that answers a byte at a time, must not
// leave a page spinning or a sync pass running for good.
#include <QString>
#include <QtGlobal>
#include <chrono>

#include <qcoro/qcorotask.h>

class QNetworkReply;

namespace reply_silence {

// 60 seconds unless a test sets another limit.
std::chrono::milliseconds limit();
void setLimit(std::chrono::milliseconds limit);

// How fast a request must move to be let finish: it may take `allowance`, plus one second for
// every `bytesPerSecond` bytes it has sent and received. A reply that comes at that rate or faster
// is never cut, however large; one that drips (a byte every few seconds) ends once the allowance
// has passed. 120 seconds and 8 KiB a second unless a test sets others.
struct Pace {
  std::chrono::milliseconds allowance{120000};
  qint64 bytesPerSecond = 8192;
};
Pace pace();
void setPace(Pace pace);

// Tests: the requests waiting now are given up `after` from this moment unless a byte comes
// first, and the silence that follows a byte lasts `after` too. A test's short silence so counts
// from the moment its server has the request, not from the call (which a busy machine may take
// longer than that to carry to the server).
void shortenWaiting(std::chrono::milliseconds after);

// The failure text of a request that the silence ended.
inline QString text() { return QStringLiteral("The server did not answer"); }
// The failure text of a request that moved too slowly to be let finish.
inline QString slowText() { return QStringLiteral("The server answered too slowly"); }

// How a wait ended.
enum class Ending {
  Finished,  // the reply finished (or failed) by itself
  Silent,    // no byte moved for limit()
  TooSlow,   // it moved slower than pace()
};
// The failure text of an ending other than Finished (empty for Finished).
QString textFor(Ending ending);

// Waits until `reply` finishes. Every byte sent or received starts the silence anew; when the
// limit passes without one, or the request falls behind its pace, the reply is aborted.
QCoro::Task<Ending> waitForReply(QNetworkReply* reply);

// Ends `reply` (aborts it and closes its connection) when `owner` goes away: a page's Cancel, a
// sign-out. The abort runs from the event loop, so whatever waits on the reply never resumes
// inside the code that ended `owner`.
void endWith(QNetworkReply* reply, QObject* owner);

}  // namespace reply_silence
