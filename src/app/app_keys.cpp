#include "app/app_keys.h"

#include "ui/no_internet_badge.h"
#include "ui/overlay.h"

ui::GlobalKey<ui::Navigator> appNavigatorKey;
ui::GlobalKey<ui::Messenger> scaffoldMessengerKey;

void showNoInternetBadge() {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav || !nav->overlay() || nav->depth() == 0) return;
  ui::showNoInternetBadge(*nav->overlay());
}

void showAppSnackBar(const QString& text, int durationMs, const QColor& background) {
  ui::Messenger* m = scaffoldMessengerKey.currentState();
  if (!m) return;
  ui::SnackBar bar;
  bar.text = text;
  bar.durationMs = durationMs;
  if (background.isValid()) bar.background = background;
  m->showSnackBar(bar);
}
