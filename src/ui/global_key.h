#pragma once
// A process-wide handle on one widget or object of the application (the navigator, the
// messenger), for code that has no page of its own. currentState() is null until the object is
// attached and again after it is destroyed.
#include <QPointer>

namespace ui {

template <typename T>
class GlobalKey {
public:
  T* currentState() const { return ptr_.data(); }
  void attach(T* object) { ptr_ = object; }

private:
  QPointer<T> ptr_;
};

}  // namespace ui
