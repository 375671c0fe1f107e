#include "services/google_auth_service.h"

#include "services/desktop_auth_service.h"

namespace {
bool& initialized() {
  static bool done = false;
  return done;
}
}  // namespace

void GoogleAuthService::init() { initialized() = true; }

bool GoogleAuthService::isInitialized() { return initialized(); }

QCoro::Task<Json> GoogleAuthService::signIn(QPointer<QObject> owner) {
  init();
  QCoro::Task<Json> flow = DesktopAuthService::signIn(owner);
  Json reply = co_await flow;
  co_return reply;
}
