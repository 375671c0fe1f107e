/*
 * Supplies the colour, font and card painting shared by the dashboard's sections. Painting and
 * layout both use the shadow constants, so a section's content stays inside its painted card.
 */
#include "screens/dashboard/dashboard_look.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/colours.h"
#include "ui/painting.h"

namespace dashboard {

QColor withAlpha(QColor color, qreal alpha) {
  color.setAlphaF(alpha);
  return color;
}

QString fontCss(qreal px, int weight) {
  return QStringLiteral("font-size: %1px; font-weight: %2;").arg(px).arg(weight);
}

void paintCard(QPainter& p, const QRectF& widgetRect, qreal radius, const QColor& fill, const QColor& border) {
  const QRectF card = widgetRect.adjusted(kShadowSide, kShadowTop, -kShadowSide, -kShadowBottom);
  // The shadow spreads beyond the card into the space left by the inset, and goes first so that
  // the fill covers its middle.
  ui::paintBoxShadow(p, card, radius, QColor(17, 24, 39, 14), 4, QPointF(0, 1));
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.restore();
}

SectionCard::SectionCard(int padding, QWidget* parent) : QWidget(parent) {
  // With the default padding of 20 the margins are 22, 21, 22 and 23.
  setContentsMargins(kShadowSide + padding, kShadowTop + padding, kShadowSide + padding, kShadowBottom + padding);
}

void SectionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintCard(p, QRectF(rect()), 14, Qt::white, colours::cardBorder);
}

}  // namespace dashboard
