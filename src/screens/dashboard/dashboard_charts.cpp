/*
 * Turns a series of labelled values into two painted charts, a smooth area curve and a ring with a
 * legend. The layout is worked out by free functions that take the series and a size and return
 * plain geometry, and the widgets' paint handlers then draw it. Both widgets follow the same path:
 * setSeries() stores the values, builds a spoken description and asks for a repaint, and
 * paintEvent() computes the geometry afresh for the current width, so nothing has to be
 * invalidated on a resize.
 */
#include "screens/dashboard/dashboard_charts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/formats.h"
#include "screens/dashboard/dashboard_look.h"
#include "ui/colours.h"

namespace dashboard {

namespace {

// At the widgets' fixed height of 200 these two margins leave a plot 150 high, from y = 24 for the
// largest value to y = 174 for zero.
constexpr qreal kPlotTop = 24;     // space above the plot for the maximum label
constexpr qreal kPlotBottom = 26;  // space below it for the day labels
constexpr qreal kLegendLine = 22;
constexpr qreal kLegendGap = 10;

const QColor kDayLabel = colours::grey400;

// Radians clockwise (screen) to QPainter's sixteenths of a degree counter-clockwise.
int qtAngle(qreal radians) { return qRound(-radians * 180.0 / M_PI * 16.0); }

}  // namespace

// Works in canvas coordinates, with y growing downwards. An empty series returns before first() is
// touched. The text size comes in through measure, so the layout itself needs no font; it is
// consulted just for the maximum label and may be empty.
AreaChartGeometry areaChartGeometry(const QList<ChartPoint>& series, const QSizeF& size,
                                    const std::function<QSizeF(const QString&)>& measure) {
  AreaChartGeometry g;
  if (series.isEmpty()) return g;
  const qreal W = size.width();
  const qreal H = size.height();
  const qreal h = H - (kPlotTop + kPlotBottom);

  double largest = series.first().value;
  for (const ChartPoint& p : series) largest = std::max(largest, p.value);
  // A series with no positive value is scaled against 1, which avoids a division by zero and puts
  // zeros on the baseline.
  g.top = largest > 0 ? largest : 1.0;

  const int n = int(series.size());
  for (int k = 0; k < n; ++k) {
    // The points span the full width: 7 points over 272 give a step of 272 / 6, about 45.3. A
    // single point sits at x = 0, as n - 1 would be zero.
    const qreal x = n > 1 ? k * W / (n - 1) : 0;
    const qreal y = kPlotTop + (1 - series[k].value / g.top) * h;
    g.points.append(QPointF(x, y));
    g.dayLabelTops.append(H - 20);
  }
  // Three equal bands need four lines: at height 200 they lie at 24, 74, 124 and 174.
  for (int j = 0; j <= 3; ++j) g.gridYs.append(kPlotTop + j * h / 3);

  g.curve.moveTo(g.points.first());
  for (int k = 0; k + 1 < n; ++k) {
    const QPointF& a = g.points[k];
    const QPointF& b = g.points[k + 1];
    // Both control points share the middle x and take the height of their own end. The curve is
    // therefore level at each point and stays between the two neighbouring values, so it shows no
    // peak that the data lacks.
    const qreal mid = (a.x() + b.x()) / 2;
    g.curve.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
  }
  // The outline is the curve carried down to the baseline at the right, back along it to x = 0 and
  // closed.
  g.fill = g.curve;
  g.fill.lineTo(W, H - kPlotBottom);
  g.fill.lineTo(0, H - kPlotBottom);
  g.fill.closeSubpath();

  if (largest > 0) {
    g.hasMaxLabel = true;
    for (int k = 0; k < n; ++k) {
      // Exact comparison works here because largest was copied from one of these values. With
      // equal maxima the first one gets the label.
      if (series[k].value == largest) {
        g.maxIndex = k;
        break;
      }
    }
    g.maxText = QStringLiteral("Rs ") + wholeText(largest);
    const QSizeF text = measure ? measure(g.maxText) : QSizeF();
    const qreal bw = text.width() + 18;
    const qreal bh = text.height() + 10;
    const QPointF at = g.points[g.maxIndex];
    qreal left = at.x() - bw / 2;
    qreal top = at.y() - 10 - bh;
    // The lower bound is applied last, so a box wider than the plot starts at 0 and overflows to
    // the right. The maximum lies at y = 24, so a text 14 high gives a box of 24 and a top of 24 -
    // 10 - 24 = -10, which is raised to 0.
    left = std::max<qreal>(0, std::min(left, W - bw));
    top = std::max<qreal>(0, std::min(top, H - bh));
    g.maxBox = QRectF(left, top, bw, bh);
    g.maxTextTopLeft = QPointF(left + 9, top + 5);
  }
  return g;
}

// Angles are in radians, clockwise from three o'clock, and the first segment starts at -pi/2, the
// top of the ring. The radius can come out negative for a small area, so a caller has to check it
// before drawing.
DonutGeometry donutGeometry(const QList<ChartPoint>& series, const QRectF& area) {
  DonutGeometry g;
  const qreal d = std::min(area.width(), area.height());
  g.center = area.center();
  g.radius = d / 2 - 19;  // 8 pixels of margin and half the stroke
  for (const ChartPoint& p : series) g.total += p.value;
  g.emptyRing = !(g.total > 0);
  if (g.emptyRing) return g;
  qreal start = -M_PI / 2;
  for (const ChartPoint& p : series) {
    if (!(p.value > 0)) continue;
    const qreal sweep = p.value / g.total * 2 * M_PI;
    // Each arc gives up 0.02 at both ends to part it from its neighbours. A share under about 0.64
    // % (0.04 of 2 pi) has no arc left, yet start still moves on by the full sweep, so the later
    // segments keep their places.
    const qreal drawn = sweep - 0.04;
    if (drawn > 0) g.segments.append({start + 0.02, drawn, p.color});
    start += sweep;
  }
  return g;
}

// Keeps the entries with a zero value, which the ring leaves out, so the legend has one line per
// entry in series order.
QList<LegendLine> donutLegend(const QList<ChartPoint>& series) {
  double total = 0;
  for (const ChartPoint& p : series) total += p.value;
  QList<LegendLine> out;
  for (const ChartPoint& p : series) {
    out.append({p.label, QString::number(donutShare(p.value, total)) + u'%', wholeText(p.value), p.color});
  }
  return out;
}

// --- AreaChart -----------------------------------------------------------------------------

AreaChart::AreaChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("revenueChart"));
  setMinimumHeight(200);
  setMaximumHeight(200);
}

void AreaChart::setSeries(const QList<ChartPoint>& series, const QColor& color) {
  series_ = series;
  color_ = color;
  QStringList parts;
  // The chart is painted, so its labels and values reach assistive technology through this
  // description.
  for (const ChartPoint& p : series_) parts << p.label + QStringLiteral(" Rs ") + formats::fmt(p.value);
  setAccessibleDescription(parts.join(QStringLiteral(", ")));
  update();
}

// The font has to match the one paintEvent() uses for the maximum label, or the text would not fit
// the box measured here.
AreaChartGeometry AreaChart::geometryFor(const QSizeF& size) const {
  const QFontMetricsF fm(fontPx(11, 700));
  return areaChartGeometry(series_, size, [&fm](const QString& text) {
    return QSizeF(fm.horizontalAdvance(text), fm.height());
  });
}

void AreaChart::paintEvent(QPaintEvent*) {
  if (series_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The canvas leaves room at both ends, so that the day labels centred on the first and last
  // points are not cut off at the widget's edges.
  constexpr qreal kSideRoom = 14;
  p.translate(kSideRoom, 0);
  // The width matches the shifted origin: a widget 300 wide gives a canvas of 272, running from 14
  // to 286.
  const qreal W = std::max<qreal>(0, width() - 2 * kSideRoom);
  const qreal H = height();
  const AreaChartGeometry g = geometryFor(QSizeF(W, H));

  p.setPen(QPen(colours::grey100, 1));
  for (qreal y : g.gridYs) p.drawLine(QPointF(0, y), QPointF(W, y));

  // The gradient spans the whole height, not just the plot, so at the baseline (174 of 200) the
  // alpha is still about 0.05.
  QLinearGradient gradient(0, 0, 0, H);
  gradient.setColorAt(0, withAlpha(color_, 0.28));
  gradient.setColorAt(1, withAlpha(color_, 0.02));
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawPath(g.fill);

  QPen line(color_, 2.4);
  line.setCapStyle(Qt::RoundCap);
  line.setJoinStyle(Qt::RoundJoin);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  p.drawPath(g.curve);

  p.setPen(Qt::NoPen);
  for (const QPointF& pt : g.points) {
    // The white disc under the smaller coloured one leaves a rim of 1.5 that lifts the point off
    // the curve.
    p.setBrush(Qt::white);
    p.drawEllipse(pt, 4.5, 4.5);
    p.setBrush(color_);
    p.drawEllipse(pt, 3.0, 3.0);
  }

  if (g.hasMaxLabel) {
    p.setBrush(color_);
    p.drawRoundedRect(g.maxBox, 7, 7);
    const QFont f = fontPx(11, 700);
    p.setFont(f);
    p.setPen(Qt::white);
    const QFontMetricsF fm(f);
    // Drawing text at a point takes the baseline, so the ascent is added to the top edge from the
    // geometry.
    p.drawText(QPointF(g.maxTextTopLeft.x(), g.maxTextTopLeft.y() + fm.ascent()), g.maxText);
  }

  const QFont dayFont = fontPx(10.5, 500);
  p.setFont(dayFont);
  p.setPen(kDayLabel);
  for (int k = 0; k < g.points.size(); ++k) {
    const QRectF r(g.points[k].x() - 40, g.dayLabelTops[k], 80, 20);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, series_[k].label);
  }
}

// --- DonutChart ----------------------------------------------------------------------------

DonutChart::DonutChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("donutChart"));
  setMinimumHeight(200);
  setMaximumHeight(200);
}

void DonutChart::setSeries(const QList<ChartPoint>& series) {
  series_ = series;
  QStringList parts;
  for (const LegendLine& l : legend()) parts << l.label + u' ' + l.share + u' ' + l.value;
  setAccessibleDescription(parts.join(QStringLiteral(", ")));
  update();
}

// The ring gets what the legend leaves: three entries take 66 and the gap 10, so 124 of 200 remain
// and the radius is 43. With nine entries the height is clamped to 0, the radius turns negative
// and paintEvent() skips the ring.
QRectF DonutChart::ringArea() const {
  const qreal legendHeight = kLegendLine * qMax<qsizetype>(series_.size(), 0);
  return QRectF(0, 0, width(), std::max<qreal>(0, height() - legendHeight - kLegendGap));
}

void DonutChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = ringArea();
  const DonutGeometry g = donutGeometry(series_, area);
  const QRectF circle(g.center.x() - g.radius, g.center.y() - g.radius, 2 * g.radius, 2 * g.radius);

  if (g.radius > 0) {
    if (g.emptyRing) {
      p.setPen(QPen(colours::grey100, g.strokeWidth));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(circle);
    } else {
      for (const DonutSegment& s : g.segments) {
        QPen pen(s.color, g.strokeWidth);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // QPainter counts counter-clockwise, so the sign flips: a start of -pi/2 becomes 1440, the
        // top, and a positive sweep becomes negative, which runs clockwise.
        p.drawArc(circle, qtAngle(s.start), qtAngle(s.sweep));
      }
    }
  }

  // The total in the middle, "Total" under it.
  const QFont totalFont = fontPx(24, 900);
  const QFont captionFont = fontPx(11, 500);
  const QFontMetricsF tm(totalFont);
  const QFontMetricsF cm(captionFont);
  // The two text lines and the 2 pixels between them are centred as one block on the ring's
  // middle.
  const qreal block = tm.height() + 2 + cm.height();
  const qreal top = g.center.y() - block / 2;
  p.setFont(totalFont);
  p.setPen(colours::grey900);
  p.drawText(QRectF(area.left(), top, area.width(), tm.height()), Qt::AlignCenter, wholeText(g.total));
  p.setFont(captionFont);
  p.setPen(colours::grey500);
  p.drawText(QRectF(area.left(), top + tm.height() + 2, area.width(), cm.height()), Qt::AlignCenter,
             QStringLiteral("Total"));

  // The legend.
  const QFont labelFont = fontPx(13, 500);
  const QFont shareFont = fontPx(13, 700);
  const QFont valueFont = fontPx(12, 400);
  const QFontMetricsF vm(valueFont);
  const QFontMetricsF sm(shareFont);
  // With three entries the rows start at 134 and end at 200, exactly the widget's height, as
  // ringArea() reserved the same row height.
  qreal y = area.bottom() + kLegendGap;
  for (const LegendLine& l : legend()) {
    const QRectF line(0, y, width(), kLegendLine);
    p.setPen(Qt::NoPen);
    p.setBrush(l.color);
    p.drawEllipse(QRectF(line.left(), line.center().y() - 5, 10, 10));
    const qreal valueW = vm.horizontalAdvance(l.value);
    const qreal shareW = sm.horizontalAdvance(l.share);
    // Each row is laid out from the right: value and share take their natural widths, and the
    // label gets the rest after the dot, elided when it is too long.
    const QRectF valueRect(line.right() - valueW, line.top(), valueW, line.height());
    const QRectF shareRect(valueRect.left() - 8 - shareW, line.top(), shareW, line.height());
    const QRectF labelRect(line.left() + 18, line.top(), std::max<qreal>(0, shareRect.left() - 8 - line.left() - 18),
                           line.height());
    p.setFont(labelFont);
    p.setPen(colours::grey700);
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(labelFont).elidedText(l.label, Qt::ElideRight, labelRect.width()));
    p.setFont(shareFont);
    p.setPen(colours::grey900);
    p.drawText(shareRect, Qt::AlignVCenter | Qt::AlignRight, l.share);
    p.setFont(valueFont);
    p.setPen(colours::grey500);
    p.drawText(valueRect, Qt::AlignVCenter | Qt::AlignRight, l.value);
    y += kLegendLine;
  }
}

}  // namespace dashboard
