#pragma once
// Small painting routines shared by the toolkit and the screens.
#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;
class QStyleOptionViewItem;

namespace ui {

// A soft shadow under a rounded rectangle, like a CSS box shadow: `color` (its alpha is the
// shadow's strength), `blur` radius, `offset` and `spread`. Paint it before the shape itself.
void paintBoxShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                    qreal blur, QPointF offset = {}, qreal spread = 0);

// How far a shadow of that blur, offset and spread reaches beyond its shape (for margins).
int shadowExtent(qreal blur, QPointF offset = {}, qreal spread = 0);

// Whether the keyboard is on the row or card painted with `option`: it is the view's current
// item and the view has the keyboard focus.
bool keyboardOn(const QStyleOptionViewItem& option);

// The ring around the row or card the keyboard is on, the same in every list: 2 pixels of blue
// just inside `rect`.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius);

}  // namespace ui
