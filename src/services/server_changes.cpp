#include "services/server_changes.h"

#include <atomic>

namespace server_changes {
namespace {
std::atomic<quint64> changes{0};
}

quint64 count() { return changes.load(); }

void note() { ++changes; }

Write::Write(const QByteArray& verb) : writes_(verb != "GET" && verb != "HEAD") {
  if (writes_) note();
}

Write::~Write() {
  if (writes_) note();
}

}  // namespace server_changes
