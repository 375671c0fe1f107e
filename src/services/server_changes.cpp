#include "services/server_changes.h"

#include <atomic>

namespace server_changes {
namespace {
std::atomic<quint64> changes{0};
std::atomic<quint64> rentalsChanges{0};
std::atomic<quint64> passes{0};
}  // namespace

quint64 count() { return changes.load(); }

quint64 rentalsCount() { return rentalsChanges.load(); }

void note(Touches what) {
  // The rentals list's count first: a reader that sees the general count move sees this one too.
  if (what == Touches::Anything) ++rentalsChanges;
  ++changes;
}

quint64 passesCompleted() { return passes.load(); }

void notePassCompleted() { ++passes; }

Write::Write(const QByteArray& verb) : writes_(verb != "GET" && verb != "HEAD") {
  if (writes_) note();
}

Write::~Write() {
  if (writes_) note();
}

}  // namespace server_changes
