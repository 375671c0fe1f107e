#pragma once
// The start of a test that runs the whole program against the fake shop with its demo data:
//
//   QVERIFY(test_support::startDemoShop(server_, shop_, demo_));
//
// The server listens and serves `shop`, which is given the demo shop (its sign-in in `demo`); the
// program's requests go to it; nothing is asked of a window manager (a ManualWindowController);
// the program is online. False when the server cannot listen.
#include <memory>

#include "core/app_config.h"
#include "platform/connectivity.h"
#include "platform/window_controller.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"

namespace test_support {

inline bool startDemoShop(FakeShopServer& server, FakeShop& shop, FakeShop::Account& demo) {
  if (!server.listen()) return false;
  shop.install(server);
  demo = shop.seedDemo();
  app_config::setApiBaseUrl(server.baseUrl());
  WindowController::install(std::make_unique<ManualWindowController>());
  static_cast<ManualConnectivity&>(Connectivity::instance()).setOnline(true);
  return true;
}

}  // namespace test_support
