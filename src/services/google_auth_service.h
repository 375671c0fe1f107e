#pragma once
// What the sign-in screen calls for "Continue with Google": the desktop browser flow.
#include <qcoro/qcorotask.h>

#include "core/json.h"

class GoogleAuthService {
public:
  GoogleAuthService() = delete;

  // Runs init(), then DesktopAuthService::signIn(), and returns its reply ({token, user}); fails
  // with its failures.
  static QCoro::Task<Json> signIn();
  // Marks the service as initialised the first time it runs; nothing else depends on it.
  static void init();
  static bool isInitialized();
};
