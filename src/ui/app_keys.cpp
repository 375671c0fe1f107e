#include "ui/app_keys.h"

#include "ui/no_internet_badge.h"
#include "ui/overlay.h"

ui::GlobalKey<ui::Navigator> appNavigatorKey;
ui::GlobalKey<ui::Messenger> scaffoldMessengerKey;

void showNoInternetBadge() {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav || !nav->overlay() || nav->depth() == 0) return;
  ui::showNoInternetBadge(*nav->overlay());
}

namespace ui {

Navigator* navigatorFor(const QWidget* widget) {
  if (Navigator* nav = Navigator::of(widget)) return nav;
  return appNavigatorKey.currentState();
}

}  // namespace ui
