#pragma once
// Parts of the program that only some pages need (the card reader's text recogniser, the camera)
// are built as modules and loaded on first use, so that starting the program does not load their
// libraries. A module is a shared library in the program's module folder, loaded by its absolute
// path (never through the library search path) and kept loaded for the program's life.
#include <QString>

namespace modules {

// The folder the modules are loaded from: "<folder of the program>/../lib/kestrelle", unless
// set otherwise (tests point it at their build's module folder).
QString moduleFolder();
void setModuleFolder(const QString& folder);

// The address of `symbol` in the module `name` (file "lib<name>.so" in the module folder),
// loading the module on first use; null with `error` set when the module or its symbol is
// missing. Call from the window's thread or any other: loading is serialised.
void* resolve(const QString& name, const char* symbol, QString* error = nullptr);

}  // namespace modules
