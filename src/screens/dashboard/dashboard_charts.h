#pragma once
// The two charts of the dashboard's home content, painted with QPainter: the takings of the last
// seven days as a smooth area chart, and the rentals by state as a ring with a legend. What goes
// where is worked out by pure functions (areaChartGeometry, donutGeometry), which the widgets
// paint and the tests check.
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>

#include "screens/dashboard/dashboard_home_data.h"

namespace dashboard {

// --- Area chart ----------------------------------------------------------------------------

struct AreaChartGeometry {
  QList<QPointF> points;      // one per value
  QList<qreal> gridYs;        // the four grid lines, top to bottom
  QPainterPath curve;         // through the points, a cubic segment between each two
  QPainterPath fill;          // the curve closed along the plot's bottom (H - 26)
  qreal top = 1;              // the top of the scale
  // The label of the largest value (only when some value is above 0), at its first point.
  bool hasMaxLabel = false;
  int maxIndex = -1;
  QString maxText;            // "Rs " and the largest value to the nearest whole number
  QRectF maxBox;              // the rounded box, moved to stay inside the canvas
  QPointF maxTextTopLeft;     // 9 pixels from the box's left, 5 from its top
  QList<qreal> dayLabelTops;  // H - 20 for every point
};

// Where everything goes on a canvas of `size`; `measure` gives the size of the maximum label's
// text. An empty series gives an empty geometry (nothing is drawn).
AreaChartGeometry areaChartGeometry(const QList<ChartPoint>& series, const QSizeF& size,
                                    const std::function<QSizeF(const QString&)>& measure);

// --- Donut ---------------------------------------------------------------------------------

struct DonutSegment {
  qreal start = 0;  // radians, clockwise from the x axis (the top is -pi/2)
  qreal sweep = 0;  // radians, clockwise; already less the 0.04 gap
  QColor color;
};

struct DonutGeometry {
  QPointF center;
  qreal radius = 0;        // the middle of the stroke
  qreal strokeWidth = 22;
  double total = 0;
  bool emptyRing = true;   // total 0: one light-grey ring
  QList<DonutSegment> segments;
};

// The ring in `area` (the part of the chart area the legend leaves).
DonutGeometry donutGeometry(const QList<ChartPoint>& series, const QRectF& area);

// One legend line: the label, the share ("33%") and the value ("1").
struct LegendLine {
  QString label;
  QString share;
  QString value;
  QColor color;
};
QList<LegendLine> donutLegend(const QList<ChartPoint>& series);

// --- Widgets -------------------------------------------------------------------------------

class AreaChart : public QWidget {
  Q_OBJECT
public:
  explicit AreaChart(QWidget* parent = nullptr);
  void setSeries(const QList<ChartPoint>& series, const QColor& color);
  const QList<ChartPoint>& series() const { return series_; }
  AreaChartGeometry geometryFor(const QSizeF& size) const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<ChartPoint> series_;
  QColor color_;
};

class DonutChart : public QWidget {
  Q_OBJECT
public:
  explicit DonutChart(QWidget* parent = nullptr);
  void setSeries(const QList<ChartPoint>& series);
  const QList<ChartPoint>& series() const { return series_; }
  QList<LegendLine> legend() const { return donutLegend(series_); }
  // The part of the widget the ring takes (above the legend and its 10-pixel gap).
  QRectF ringArea() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QList<ChartPoint> series_;
};

}  // namespace dashboard
