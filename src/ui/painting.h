#pragma once
// Small painting routines shared by the toolkit and the screens.
#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace ui {

// A soft shadow under a rounded rectangle, like a CSS box shadow: `color` (its alpha is the
// shadow's strength), `blur` radius, `offset` and `spread`. Paint it before the shape itself.
void paintBoxShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                    qreal blur, QPointF offset = {}, qreal spread = 0);

// How far a shadow of that blur, offset and spread reaches beyond its shape (for margins).
int shadowExtent(qreal blur, QPointF offset = {}, qreal spread = 0);

}  // namespace ui
