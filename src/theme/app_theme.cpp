#include "theme/app_theme.h"

namespace {
QColor argb(quint32 v) { return QColor::fromRgba(v); }

// Each theme's mark is a symbol that DejaVu Sans and Segoe UI draw (a diamond, a clover, a
// flower, a sun, a hexagon); an emoji would show as an empty box where no emoji font is installed.
QList<AppTheme> makeThemes() {
  return {
      {QStringLiteral("indigo"), QStringLiteral("Indigo"), QStringLiteral("\u25C6"),
       argb(0xFF4F46E5), argb(0xFF4338CA), argb(0xFF8B5CF6), argb(0xFFF4F6FA), argb(0xFF1E293B),
       argb(0xFF4F46E5), argb(0xFFB0B8C8), argb(0xFF111827), argb(0xFF6B7280)},
      {QStringLiteral("emerald"), QStringLiteral("Emerald"), QStringLiteral("\u2663"),
       argb(0xFF10B981), argb(0xFF059669), argb(0xFF34D399), argb(0xFFF0FDF4), argb(0xFF064E3B),
       argb(0xFF10B981), argb(0xFFB8DDD0), argb(0xFF064E3B), argb(0xFF6B7280)},
      {QStringLiteral("rose"), QStringLiteral("Rose"), QStringLiteral("\u273F"),
       argb(0xFFE11D48), argb(0xFFBE123C), argb(0xFFF43F5E), argb(0xFFFFF1F2), argb(0xFF4C0519),
       argb(0xFFE11D48), argb(0xFFE0BEC9), argb(0xFF4C0519), argb(0xFF6B7280)},
      {QStringLiteral("amber"), QStringLiteral("Amber"), QStringLiteral("\u2600"),
       argb(0xFFD97706), argb(0xFFB45309), argb(0xFFF59E0B), argb(0xFFFFFBEB), argb(0xFF451A03),
       argb(0xFFD97706), argb(0xFFE5CFB8), argb(0xFF451A03), argb(0xFF6B7280)},
      {QStringLiteral("slate"), QStringLiteral("Slate"), QStringLiteral("\u2B22"),
       argb(0xFF475569), argb(0xFF334155), argb(0xFF64748B), argb(0xFFF8FAFC), argb(0xFF0F172A),
       argb(0xFF475569), argb(0xFFB0B8C8), argb(0xFF0F172A), argb(0xFF6B7280)},
  };
}
}  // namespace

const QList<AppTheme>& AppTheme::all() {
  static const QList<AppTheme> themes = makeThemes();
  return themes;
}

const AppTheme& AppTheme::indigo() { return all()[0]; }
const AppTheme& AppTheme::emerald() { return all()[1]; }
const AppTheme& AppTheme::rose() { return all()[2]; }
const AppTheme& AppTheme::amber() { return all()[3]; }
const AppTheme& AppTheme::slate() { return all()[4]; }

const AppTheme& AppTheme::byKey(const QString& key) {
  for (const AppTheme& t : all()) {
    if (t.key == key) return t;
  }
  return indigo();
}
