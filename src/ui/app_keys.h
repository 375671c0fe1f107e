#pragma once
// The application-wide navigator and messenger, for code that has no page of its own (the
// title bar, the keyboard shortcuts, the REST client's badge, the start-up update check). The
// root window attaches them when it starts; currentState() is null until then and after it is
// gone.
//
//   if (ui::Navigator* nav = appNavigatorKey.currentState()) nav->pushPage(new ItemsScreen());
//
// A page reaches the navigator it is shown in through ui::navigatorFor(this), and shows a snack
// bar through ui::notify (ui/notice.h).
#include "ui/global_key.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

class QWidget;

extern ui::GlobalKey<ui::Navigator> appNavigatorKey;
extern ui::GlobalKey<ui::Messenger> scaffoldMessengerKey;

// Shows one "No Internet" badge over the pages of the application-wide navigator for 2200 ms;
// does nothing when no navigator is shown yet. The REST client's no-internet hook.
void showNoInternetBadge();

namespace ui {

// The navigator `widget` is shown in, else (no widget, or one outside every navigator) the
// application-wide one; null when there is neither.
Navigator* navigatorFor(const QWidget* widget);

}  // namespace ui
