// Catches accessibility asked about a QObject that has already been destroyed.
//
// Qt's libraries are not built with AddressSanitizer, so when Qt itself reads a freed object (its
// accessibility cache asks the object for its class, QAccessibleCache::idForObject) the sanitizer
// sees nothing: the freed memory still holds the object's old bytes and the read "works" here,
// where a release build crashes. The test program therefore stands in front of the two entries
// through which an object reaches Qt's accessibility, QAccessible::updateAccessibility (every
// event Qt's widgets and the program send) and QAccessible::queryAccessibleInterface (every
// interface asked for by object from outside Qt's GUI library), and fails at once, with the
// stacks of the call, of the object's destruction and of its making, when the object is freed
// memory. Then it hands the call on to Qt.
#include <QAccessible>
#include <QObject>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/asan_interface.h>)
#include <dlfcn.h>
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>

namespace {

void failWhenFreed(const QObject* object, const char* where) {
  if (!object || !__asan_address_is_poisoned(object)) return;
  std::fprintf(stderr, "ERROR: %s was called with a destroyed QObject (%p); the call:\n", where, static_cast<const void*>(object));
  __sanitizer_print_stack_trace();
  __asan_describe_address(const_cast<QObject*>(object));
  std::fflush(stderr);
  std::abort();
}

template <typename F>
F qtEntry(const char* symbol) {
  void* found = dlvsym(RTLD_NEXT, symbol, "Qt_6");
  if (!found) found = dlsym(RTLD_NEXT, symbol);
  if (!found) {
    std::fprintf(stderr, "freed_object_guard: %s not found in Qt\n", symbol);
    std::abort();
  }
  return reinterpret_cast<F>(found);
}

}  // namespace

void QAccessible::updateAccessibility(QAccessibleEvent* event) {
  static const auto qt = qtEntry<void (*)(QAccessibleEvent*)>("_ZN11QAccessible19updateAccessibilityEP16QAccessibleEvent");
  if (event) failWhenFreed(event->object(), "QAccessible::updateAccessibility");
  qt(event);
}

QAccessibleInterface* QAccessible::queryAccessibleInterface(QObject* object) {
  static const auto qt = qtEntry<QAccessibleInterface* (*)(QObject*)>("_ZN11QAccessible24queryAccessibleInterfaceEP7QObject");
  failWhenFreed(object, "QAccessible::queryAccessibleInterface");
  return qt(object);
}

#endif
