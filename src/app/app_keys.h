#pragma once
// The application-wide navigator and messenger, for code that has no page of its own (the
// title bar, the keyboard shortcuts, the REST client's badge, the start-up update check).
// currentState() is null until the root window has started and after it is gone.
//
//   if (ui::Navigator* nav = appNavigatorKey.currentState()) nav->pushPage(new ItemsScreen());
//   if (ui::Messenger* m = scaffoldMessengerKey.currentState()) m->showSnackBar({.text = "Saved"});
#include <QColor>
#include <QString>

#include "ui/global_key.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

extern ui::GlobalKey<ui::Navigator> appNavigatorKey;
extern ui::GlobalKey<ui::Messenger> scaffoldMessengerKey;

// Shows one "No Internet" badge over the pages of the application-wide navigator for 2200 ms;
// does nothing when no navigator is shown yet. The REST client's no-internet hook.
void showNoInternetBadge();

// Shows a snack bar through the application-wide messenger; nothing when there is none.
// An invalid background keeps the messenger's default.
void showAppSnackBar(const QString& text, int durationMs, const QColor& background = {});
