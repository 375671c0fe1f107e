#pragma once
// The five colour themes of the program. A theme is an immutable record; the program holds the
// current one in ThemeService (theme/theme_service.h).
#include <QColor>
#include <QList>
#include <QString>

struct AppTheme {
  QString key;    // stored in the preferences under app_theme_key
  QString label;  // the display name
  QString emoji;  // a decorative mark; no page shows it
  QColor primary;            // buttons, app bars, focused borders, accents
  QColor primaryDark;        // the end of the primary gradient
  QColor accent;             // the third swatch of the theme's card in the picker
  QColor background;         // page and dashboard content background
  QColor sidebarBackground;  // the sidebar strip of the theme's card in the picker
  QColor sidebarActive;
  QColor sidebarText;
  QColor textPrimary;  // title and icon colour of the theme picker
  QColor textSecondary;

  static const AppTheme& indigo();
  static const AppTheme& emerald();
  static const AppTheme& rose();
  static const AppTheme& amber();
  static const AppTheme& slate();
  // The five themes in the order of the picker.
  static const QList<AppTheme>& all();
  // The theme whose key equals `key` exactly (case counts); indigo when none does.
  static const AppTheme& byKey(const QString& key);

  bool operator==(const AppTheme& other) const { return key == other.key; }
};
