#pragma once
// What the title bar, the PIN guard and start-up do through services and pages that are built
// above this layer. The program's start-up fills these in; until it has, each entry keeps the
// stand-in below.
#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

// An available update, ready to be offered: awaiting it opens the update dialog and completes
// when the dialog closes. Empty when there is no update.
using UpdateOffer = std::function<QCoro::Task<>()>;

struct AppActions {
  // The update check (UpdateService::instance().checkForUpdate() with showUpdateDialog): answers
  // the offer of a newer version, or an empty offer. A failure counts as no update.
  // Stand-in: no update.
  std::function<QCoro::Task<UpdateOffer>()> checkForUpdate;
  // The installed version ("1.0.0"); "0.0.0" when it cannot be read.
  // Stand-in: the version of the build.
  std::function<QCoro::Task<QString>()> currentVersion;
  // Opens the keyboard-shortcut reference on the application-wide navigator.
  // Stand-in: nothing.
  std::function<void()> showShortcuts;
  // One sync pass (SyncManager::instance().syncNow()): true when it synced, false when it was
  // skipped (another pass running, nobody signed in, offline) or failed. Used by F5 and
  // Ctrl+Shift+S. Stand-in: false.
  std::function<QCoro::Task<bool>()> syncNow;
  // Keeps the PIN settings that the PIN guard fetched (SettingsCache::instance() as its
  // passwordSettings, without announcing a change). Stand-in: nothing.
  std::function<void(const Json& settings)> storePasswordSettings;
};

// The one set of actions of the process.
AppActions& appActions();
// The stand-ins named above.
AppActions standInAppActions();
