#include "theme/theme_service.h"

#include <QDebug>
#include <exception>

#include "platform/preferences.h"

void ThemeNotifier::setValue(const AppTheme& theme) {
  if (value_ == theme) return;
  value_ = theme;
  Q_EMIT changed(value_);
}

ThemeNotifier& ThemeService::current() {
  static ThemeNotifier* notifier = new ThemeNotifier();  // lives until the process ends
  return *notifier;
}

QCoro::Task<> ThemeService::load() {
  try {
    if (const auto stored = Preferences::instance().getString(kPreferenceKey)) {
      current().setValue(AppTheme::byKey(*stored));
    }
  } catch (const std::exception& e) {
    qWarning() << "Theme load failed:" << e.what();
  } catch (...) {
    qWarning() << "Theme load failed";
  }
  co_return;
}

QCoro::Task<> ThemeService::setTheme(AppTheme theme) {
  current().setValue(theme);
  try {
    Preferences::instance().setString(kPreferenceKey, theme.key);
  } catch (const std::exception& e) {
    qWarning() << "Theme save failed:" << e.what();
  } catch (...) {
    qWarning() << "Theme save failed";
  }
  co_return;
}
