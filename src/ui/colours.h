#pragma once
// The colours that many screens share, named after the palette they come from (Tailwind's grey,
// indigo, violet, blue, emerald, teal, red and amber steps, and a few Material steps). In a style
// sheet a colour is written by ui::hex (theme/app_style.h). A screen keeps its own
// constant only for a colour with a meaning of its own ("the Pay button").
#include <QColor>

namespace colours {

constexpr QColor rgb(unsigned v) { return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)); }

inline constexpr QColor grey50 = rgb(0xF9FAFB);
inline constexpr QColor grey100 = rgb(0xF3F4F6);
inline constexpr QColor grey200 = rgb(0xE5E7EB);
inline constexpr QColor grey300 = rgb(0xD1D5DB);
inline constexpr QColor grey400 = rgb(0x9CA3AF);
inline constexpr QColor grey500 = rgb(0x6B7280);
inline constexpr QColor grey600 = rgb(0x4B5563);
inline constexpr QColor grey700 = rgb(0x374151);
inline constexpr QColor grey800 = rgb(0x1F2937);
inline constexpr QColor grey900 = rgb(0x111827);
inline constexpr QColor cardBorder = rgb(0xE9ECF1);

inline constexpr QColor indigo50 = rgb(0xEEF2FF);
inline constexpr QColor indigo100 = rgb(0xE0E7FF);
inline constexpr QColor indigo200 = rgb(0xC7D2FE);
inline constexpr QColor indigo500 = rgb(0x6366F1);
inline constexpr QColor indigo600 = rgb(0x4F46E5);
inline constexpr QColor indigo900 = rgb(0x312E81);
inline constexpr QColor violet500 = rgb(0x8B5CF6);
inline constexpr QColor violet600 = rgb(0x7C3AED);
inline constexpr QColor blue50 = rgb(0xEFF6FF);
inline constexpr QColor blue100 = rgb(0xDBEAFE);
inline constexpr QColor blue500 = rgb(0x3B82F6);
inline constexpr QColor blue600 = rgb(0x2563EB);
inline constexpr QColor blue700 = rgb(0x1D4ED8);
inline constexpr QColor emerald100 = rgb(0xD1FAE5);
inline constexpr QColor emerald500 = rgb(0x10B981);
inline constexpr QColor emerald600 = rgb(0x059669);
inline constexpr QColor teal600 = rgb(0x0D9488);
inline constexpr QColor red100 = rgb(0xFEE2E2);
inline constexpr QColor red200 = rgb(0xFECACA);
inline constexpr QColor red500 = rgb(0xEF4444);
inline constexpr QColor red600 = rgb(0xDC2626);
inline constexpr QColor amber100 = rgb(0xFEF3C7);
inline constexpr QColor amber500 = rgb(0xF59E0B);
inline constexpr QColor amber600 = rgb(0xD97706);
inline constexpr QColor amber700 = rgb(0xB45309);
inline constexpr QColor amber800 = rgb(0x92400E);

inline constexpr QColor materialGrey100 = rgb(0xF5F5F5);
inline constexpr QColor materialGrey500 = rgb(0x9E9E9E);
inline constexpr QColor materialRed500 = rgb(0xF44336);
inline constexpr QColor materialRed600 = rgb(0xE53935);
inline constexpr QColor materialRed700 = rgb(0xD32F2F);
inline constexpr QColor materialGreen700 = rgb(0x388E3C);
inline constexpr QColor materialBlue700 = rgb(0x1976D2);
inline constexpr QColor materialBlue800 = rgb(0x1565C0);
inline constexpr QColor materialOrange600 = rgb(0xFB8C00);
inline constexpr QColor materialOrange700 = rgb(0xF57C00);
inline constexpr QColor materialOrange800 = rgb(0xEF6C00);

}  // namespace colours
