#pragma once
// Work that the first painted page does not need (the connection state, the first sync pass)
// waits, when start-up holds it back, until that page has been painted. Nothing holds it back
// unless start-up does, and a hold ends by itself after a few seconds (a window that is never
// painted, say started minimised, does not keep the work waiting).
#include <qcoro/qcorotask.h>

namespace startup_gate {

// Holds the work back (start-up, before it makes the first page).
void hold();
// Lets it go (the first page has been painted).
void release();
bool held();
// Completes once nothing holds the work back.
QCoro::Task<> passed();

}  // namespace startup_gate
