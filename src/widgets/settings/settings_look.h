#pragma once
// The look shared by the settings controls: the accent, the text greys, the 40x40 icon tile and
// the outlined dense text field.
#include <QColor>
#include <QString>

#include "ui/colours.h"

class QWidget;

namespace settings_look {

inline constexpr QColor kAccent = colours::indigo600;      // icons, focused borders, save
inline constexpr QColor kDarkText = colours::grey900;
inline constexpr QColor kGreyText = colours::grey500;
inline constexpr QColor kTileBackground = colours::grey100;
inline constexpr QColor kRule = colours::grey100;
inline constexpr QColor kBorder = colours::grey200;

// A 40x40 tile, light grey with curved corners, holding `icon` in the accent colour.
QWidget* iconTile(const QString& icon, QWidget* parent = nullptr);
// The style sheet body of a dense outlined text field: 1.5-pixel grey border, the theme's primary
// colour on focus; apply it with ui::setThemedStyleSheet (theme/app_style.h).
QString fieldStyle(const QString& selector);

}  // namespace settings_look
