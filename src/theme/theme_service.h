#pragma once
// The current colour theme of the program: one process-wide notifier, restored from the
// preferences at start-up and stored on every change.
//
//   const AppTheme& t = ThemeService::current().value();
//   QObject::connect(&ThemeService::current(), &ThemeNotifier::changed, widget, [widget] {
//     widget->update();  // painted widgets read the colours when they paint
//   });
//
// Widgets styled through the application style sheet (theme/app_style.h) follow a change on
// their own: the root window re-applies the sheet; no page is rebuilt.
#include <QObject>
#include <qcoro/qcorotask.h>

#include "theme/app_theme.h"

class ThemeNotifier : public QObject {
  Q_OBJECT
public:
  const AppTheme& value() const { return value_; }
  // Tells the listeners only when the theme actually changes.
  void setValue(const AppTheme& theme);

Q_SIGNALS:
  void changed(const AppTheme& theme);

private:
  AppTheme value_ = AppTheme::indigo();
};

class ThemeService {
public:
  static inline const QString kPreferenceKey = QStringLiteral("app_theme_key");

  // Created on first use holding indigo; lives for the whole process.
  static ThemeNotifier& current();
  // Restores the stored choice; an absent, unreadable or unknown id keeps / gives indigo.
  // Never fails.
  static QCoro::Task<> load();
  // Applies the theme at once (listeners are told before anything is stored), then stores its
  // key. A failed write is ignored: the theme then holds for this run only. Never fails.
  static QCoro::Task<> setTheme(AppTheme theme);
};
