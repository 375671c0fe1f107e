#include "ui/app_actions.h"

#include "core/build_config.h"

AppActions standInAppActions() {
  AppActions a;
  a.checkForUpdate = []() -> QCoro::Task<UpdateOffer> { co_return UpdateOffer(); };
  a.currentVersion = []() -> QCoro::Task<QString> {
    co_return QString::fromLatin1(build_config::kAppVersion);
  };
  a.showShortcuts = [] {};
  a.syncNow = []() -> QCoro::Task<bool> { co_return false; };
  a.storePasswordSettings = [](const Json&) {};
  return a;
}

AppActions& appActions() {
  static AppActions actions = standInAppActions();
  return actions;
}
