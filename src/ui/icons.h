#pragma once
// Material-style glyphs drawn from the SVG files under assets/icons/ (one file per glyph,
// 24x24 view box, drawn in black; the colour is applied here). Add a glyph by adding its file:
// ui::iconPixmap("storefront", Qt::white, 18).
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QWidget;

namespace ui {

// The glyph `name` (assets/icons/<name>.svg) at `size` logical pixels in `color`, for the
// device pixel ratio `dpr`. A missing glyph gives a null pixmap (and a warning once).
QPixmap iconPixmap(const QString& name, const QColor& color, int size, qreal dpr = 0);
// The same as an icon (for buttons and labels).
QIcon icon(const QString& name, const QColor& color, int size);
// Whether assets/icons/<name>.svg exists.
bool hasIcon(const QString& name);

}  // namespace ui
