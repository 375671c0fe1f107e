#include <QApplication>
#include <QPushButton>

#include "platform/preferences.h"
#include "services/settings_cache.h"
#include "theme/app_theme.h"
#include "ui/colours.h"  // refused
