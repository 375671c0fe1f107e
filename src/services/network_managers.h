#pragma once
// The network managers of the program's requests. Each request has a manager of its own (its
// connection shared with no other request, not limited by a per-host connection count, closed
// when the manager goes), made here: every manager alive is known, so that the program can end
// them all before its application object goes (a manager, its replies and the thread Qt runs its
// connections on must never outlive the application).
#include <memory>

class QNetworkAccessManager;

namespace network_managers {

// Deletes a manager from the event loop (a reply's own signal may still be on the stack), unless
// the program's end deleted it already.
struct Release {
  void operator()(QNetworkAccessManager* manager) const;
};
using Owned = std::unique_ptr<QNetworkAccessManager, Release>;

// A new manager for one request. Fails with "The request was stopped" once close() has run.
Owned make();

// From now on no new manager is made: the program is ending.
void close();

// The managers alive: those of the requests running, and those of ended requests whose deletion
// waits for the event loop.
int alive();

// Aborts every reply of every manager alive: whatever waits on one resumes with its failure.
void abortAll();

// Deletes every manager still alive, with its replies, at once.
void deleteAll();

}  // namespace network_managers
