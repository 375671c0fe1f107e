#pragma once
// Waiting for a condition that nothing signals: a flag another coroutine sets when it is done,
// a hold that start-up lets go of. The wait looks at the condition every few milliseconds with
// a timer, so the window's event loop runs (and sleeps) in between.
//
//   auto waiting = poll::until([running] { return running->done; });
//   co_await waiting;
#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

namespace poll {

// How often the condition is looked at.
constexpr std::chrono::milliseconds kStep{5};

// Completes once `done` answers true; at once when it already does.
QCoro::Task<> until(std::function<bool()> done);

}  // namespace poll
