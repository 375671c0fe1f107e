#include "core/spawn.h"

#include <map>

namespace {
// Work is spawned and ends on the window's thread only.
std::map<quint64, QString>& runningWork() {
  static std::map<quint64, QString> work;
  return work;
}
quint64 lastId = 0;
}  // namespace

namespace spawned {
QStringList running() {
  QStringList names;
  for (const auto& [id, what] : runningWork()) names.append(what);
  return names;
}
}  // namespace spawned

namespace detail {
SpawnedWork::SpawnedWork(const QString& what) : id_(++lastId) { runningWork().emplace(id_, what); }
SpawnedWork::~SpawnedWork() { runningWork().erase(id_); }
}  // namespace detail
