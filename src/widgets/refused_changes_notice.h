#pragma once
// The notice of changes the server refused: within the sync pass that saw them, a red banner at
// the top of the window names each refused change (the record and the server's message) and
// points to the list of refused changes in the top bar.
#include <QList>
#include <QString>

#include "services/sync_manager.h"

namespace refused_notice {

// The banner's title and message for the operations one pass saw refused: "Change refused by
// the server" (or "N changes refused by the server"), then one line per change (at most three,
// then "and N more"), then where to retry or discard them.
QString title(const QList<SyncManager::RefusedOperation>& refused);
QString message(const QList<SyncManager::RefusedOperation>& refused);

// Shows the banner over the application's navigator whenever a pass has refused operations.
// Start-up calls it once; calling it again replaces the earlier hook.
void install();

}  // namespace refused_notice
