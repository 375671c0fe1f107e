#pragma once
// The end of the program: everything it started ends before its application object goes. Qt's
// network managers run their connections on threads of their own, and a reply, a worker of the
// thread pool or the local store's thread that is still busy when the application object has
// gone reads Qt state that is no longer there; work that waits on one of them stays suspended
// for good.
#include <QStringList>
#include <chrono>

namespace program_end {

// Ends what runs, in this order: no request may start any more (one that is asked for fails at
// once with "The request was stopped"); every request running is aborted, and whatever waited on
// it runs on to its end, as does the work the thread pool holds and the work started with spawn()
// (the event loop turns meanwhile, for up to `limit`); the local store's thread ends (a job it
// had not begun fails, and what waited on it runs to its end too); then every network manager
// left is deleted, with its thread. Called once the event loop has returned and before the
// application object is destroyed: by the program's main and by each test program's application
// object. Answers the names of the spawned work that had not ended within the limit (none when
// everything ended).
QStringList finish(std::chrono::milliseconds limit = std::chrono::seconds(10));

// Whether finish() has begun.
bool underway();

}  // namespace program_end
