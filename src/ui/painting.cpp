#include "ui/painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <cmath>

namespace ui {

void paintBoxShadow(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                    qreal blur, QPointF offset, qreal spread) {
  if (color.alpha() == 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF base = rect.translated(offset).adjusted(-spread, -spread, spread, spread);
  const int steps = qBound(1, int(std::ceil(blur / 2.0)), 16);
  // Layers from the outer edge of the blur to its inner edge; their alphas add up to the
  // shadow's alpha inside the shape and fall off linearly across the blur band.
  const qreal layerAlpha = color.alphaF() / steps;
  for (int i = 0; i < steps; ++i) {
    const qreal grow = blur / 2.0 - blur * (qreal(i) / steps);
    const QRectF r = base.adjusted(-grow, -grow, grow, grow);
    if (r.width() <= 0 || r.height() <= 0) continue;
    QColor c = color;
    c.setAlphaF(layerAlpha);
    painter.setBrush(c);
    const qreal rr = qMax<qreal>(0, radius + grow);
    painter.drawRoundedRect(r, rr, rr);
  }
  painter.restore();
}

int shadowExtent(qreal blur, QPointF offset, qreal spread) {
  return int(std::ceil(blur / 2.0 + spread + qMax(std::abs(offset.x()), std::abs(offset.y()))));
}

bool keyboardOn(const QStyleOptionViewItem& option) {
  return (option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(0xFF2563EB), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
  painter.restore();
}

}  // namespace ui
