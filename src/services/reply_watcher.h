#pragma once
// Something that looks at a reply's body while it still arrives (the list decoder reads a long
// list's first windows before its last bytes come).
#include <QByteArray>

namespace reply_watcher {

class Watcher {
public:
  virtual ~Watcher() = default;
  // The thread that collects the reply (the network thread), after each piece taken: the body so
  // far. It only grows from one call to the next, and is not touched between them.
  virtual void grew(const QByteArray& body) = 0;
};

}  // namespace reply_watcher
