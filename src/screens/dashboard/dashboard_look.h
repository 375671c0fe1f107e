#pragma once
// The look shared by the sections of the dashboard's home content: fonts by pixel size, colours
// with an opacity, and the section card (white, radius 14, a thin light-grey border and a faint
// drop shadow).
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QWidget>

#include "ui/screen_helpers.h"

class QPainter;

namespace dashboard {

using ui::fontPx;
QColor withAlpha(QColor color, qreal alpha);
// The same font as a style-sheet fragment ("font-size: 14.5px; font-weight: 700;").
QString fontCss(qreal px, int weight = 400);

// Space around a painted card kept for its shadow (left, top, right, bottom).
inline constexpr int kShadowSide = 2;
inline constexpr int kShadowTop = 1;
inline constexpr int kShadowBottom = 3;

// Paints a card in `widgetRect` (inset by the shadow space): a faint shadow, the fill, a 1-pixel
// border.
void paintCard(QPainter& painter, const QRectF& widgetRect, qreal radius, const QColor& fill,
               const QColor& border);

// The section look of the home content (the summary boxes and the cards of the charts, lists and
// quick actions): `padding` pixels of inner space inside the painted card.
class SectionCard : public QWidget {
  Q_OBJECT
public:
  explicit SectionCard(int padding = 20, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace dashboard
