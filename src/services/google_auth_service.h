#pragma once
// What the sign-in screen calls for "Continue with Google": the desktop browser flow.
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class GoogleAuthService {
public:
  GoogleAuthService() = delete;

  // Runs init(), then DesktopAuthService::signIn(owner), and returns its reply ({token, user});
  // fails with its failures (DesktopAuthService::stoppedText() once `owner` went).
  static QCoro::Task<Json> signIn(QPointer<QObject> owner = {});
  // Marks the service as initialised the first time it runs; nothing else depends on it.
  static void init();
  static bool isInitialized();
};
