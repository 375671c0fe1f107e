#pragma once
// Every facility of the operating system is an interface with one process-wide implementation,
// installed once at start-up (the real one by main, a fake by the tests).
#include <QtGlobal>
#include <memory>
#include <typeinfo>

template <typename T>
class Facility {
public:
  static T& instance() {
    auto& s = slot();
    if (!s) qFatal("No implementation installed for %s", typeid(T).name());
    return *s;
  }
  static bool isInstalled() { return slot() != nullptr; }
  // Replaces the implementation; returns the one it replaced.
  static std::unique_ptr<T> install(std::unique_ptr<T> impl) {
    std::swap(slot(), impl);
    return impl;
  }

protected:
  Facility() = default;

private:
  static std::unique_ptr<T>& slot() {
    static std::unique_ptr<T> s;
    return s;
  }
};
