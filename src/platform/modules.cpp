#include "platform/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <map>
#include <memory>

namespace modules {
namespace {

struct Loaded {
  QMutex mutex;
  QString folder;
  // Keyed by absolute path. A library stays loaded for the program's life: destroying its
  // QLibrary at exit does not unload it.
  std::map<QString, std::unique_ptr<QLibrary>> libraries;
};

Loaded& loaded() {
  static Loaded state;
  return state;
}

QString defaultFolder() {
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../lib/kestrelle"));
}

}  // namespace

QString moduleFolder() {
  Loaded& state = loaded();
  QMutexLocker lock(&state.mutex);
  return state.folder.isEmpty() ? defaultFolder() : state.folder;
}

void setModuleFolder(const QString& folder) {
  Loaded& state = loaded();
  QMutexLocker lock(&state.mutex);
  state.folder = folder;
}

void* resolve(const QString& name, const char* symbol, QString* error) {
  Loaded& state = loaded();
  QMutexLocker lock(&state.mutex);
  const QString folder = state.folder.isEmpty() ? defaultFolder() : state.folder;
  const QString path = QDir(folder).absoluteFilePath(QStringLiteral("lib%1.so").arg(name));
  std::unique_ptr<QLibrary>& library = state.libraries[path];
  if (!library) {
    library = std::make_unique<QLibrary>(path);
    library->setLoadHints(QLibrary::PreventUnloadHint);
  }
  if (!library->isLoaded() && !library->load()) {
    if (error) *error = library->errorString();
    return nullptr;
  }
  void* address = reinterpret_cast<void*>(library->resolve(symbol));
  if (!address && error) *error = library->errorString();
  return address;
}

}  // namespace modules
