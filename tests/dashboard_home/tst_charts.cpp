// Where the charts put their parts, as pure functions of the series and the canvas.
#include <cmath>

#include "screens/dashboard/dashboard_charts.h"
#include "tst_home.h"

namespace {

QList<dashboard::ChartPoint> series(const QList<double>& values) {
  QList<dashboard::ChartPoint> out;
  for (double v : values) out.append({QStringLiteral("d"), v, QColor()});
  return out;
}

// Text of the maximum label measured as 8 pixels a character, 14 high.
QSizeF measure(const QString& text) { return {8.0 * text.size(), 14.0}; }

bool near(qreal a, qreal b) { return std::abs(a - b) < 1e-9; }

}  // namespace

void HomeTest::areaChartFlatWhenEmpty() {
  const QSizeF canvas(600, 200);
  // No value above 0: a flat line on the plot's bottom, no maximum label.
  const auto flat = dashboard::areaChartGeometry(series({0, 0, 0, 0, 0, 0, 0}), canvas, measure);
  QCOMPARE(flat.points.size(), 7);
  QCOMPARE(flat.top, 1.0);
  for (const QPointF& p : flat.points) QCOMPARE(p.y(), 174.0);  // H - 26
  QCOMPARE(flat.points.first().x(), 0.0);
  QCOMPARE(flat.points.last().x(), 600.0);
  QVERIFY(!flat.hasMaxLabel);
  // Negative values only: the scale still tops at 1 and no label.
  QVERIFY(!dashboard::areaChartGeometry(series({-5, -1}), canvas, measure).hasMaxLabel);
  // An empty series draws nothing; a single point lies at x = 0.
  QVERIFY(dashboard::areaChartGeometry({}, canvas, measure).points.isEmpty());
  const auto one = dashboard::areaChartGeometry(series({5}), canvas, measure);
  QCOMPARE(one.points, (QList<QPointF>{QPointF(0, 24)}));
}

void HomeTest::areaChartMaxLabel_data() {
  QTest::addColumn<QList<double>>("values");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRectF>("box");
  // Canvas 600 x 200, points 100 apart; the largest value sits at y = 24.
  // "Rs 1500": 7 characters -> box 74 x 24, bottom 10 above the point, top clamped to 0.
  QTest::newRow("half rounds up, no comma") << QList<double>{0, 0, 0, 1499.5, 0, 0, 0} << 3 << "Rs 1500"
                                            << QRectF(263, 0, 74, 24);
  QTest::newRow("tie: the earlier day") << QList<double>{0, 80, 0, 80, 0, 0, 0} << 1 << "Rs 80"
                                        << QRectF(100 - 29, 0, 58, 24);
  QTest::newRow("first point: kept inside on the left") << QList<double>{9, 0, 0, 0, 0, 0, 0} << 0 << "Rs 9"
                                                        << QRectF(0, 0, 50, 24);
  QTest::newRow("last point: kept inside on the right") << QList<double>{0, 0, 0, 0, 0, 0, 12345} << 6
                                                        << "Rs 12345" << QRectF(600 - 82, 0, 82, 24);
}

void HomeTest::areaChartMaxLabel() {
  QFETCH(QList<double>, values);
  QFETCH(int, index);
  QFETCH(QString, text);
  QFETCH(QRectF, box);
  const auto g = dashboard::areaChartGeometry(series(values), QSizeF(600, 200), measure);
  QVERIFY(g.hasMaxLabel);
  QCOMPARE(g.maxIndex, index);
  QCOMPARE(g.maxText, text);
  QCOMPARE(g.maxBox, box);
  QCOMPARE(g.maxTextTopLeft, box.topLeft() + QPointF(9, 5));
}

void HomeTest::areaChartCurveAndGrid() {
  const auto g = dashboard::areaChartGeometry(series({0, 100, 50}), QSizeF(400, 200), measure);
  // Points: x = k * W / (n - 1), y = 24 + (1 - v / top) * (H - 50).
  QCOMPARE(g.points, (QList<QPointF>{QPointF(0, 174), QPointF(200, 24), QPointF(400, 99)}));
  QCOMPARE(g.gridYs, (QList<qreal>{24, 74, 124, 174}));
  QCOMPARE(g.dayLabelTops, (QList<qreal>{180, 180, 180}));
  // Each segment is a cubic whose two control points stand at the horizontal midpoint, the first
  // at the left point's height and the second at the right point's.
  QCOMPARE(g.curve.elementCount(), 1 + 2 * 3);
  const auto at = [&](int i) { return QPointF(g.curve.elementAt(i).x, g.curve.elementAt(i).y); };
  QCOMPARE(at(0), QPointF(0, 174));
  QCOMPARE(at(1), QPointF(100, 174));
  QCOMPARE(at(2), QPointF(100, 24));
  QCOMPARE(at(3), QPointF(200, 24));
  QCOMPARE(at(4), QPointF(300, 24));
  QCOMPARE(at(5), QPointF(300, 99));
  QCOMPARE(at(6), QPointF(400, 99));
  // The fill is the curve continued to the plot's bottom right and bottom left.
  QVERIFY(g.fill.elementCount() >= 9);
  for (int i = 0; i < 7; ++i) QCOMPARE(g.fill.elementAt(i).x, g.curve.elementAt(i).x);
  QCOMPARE(QPointF(g.fill.elementAt(7).x, g.fill.elementAt(7).y), QPointF(400, 174));
  QCOMPARE(QPointF(g.fill.elementAt(8).x, g.fill.elementAt(8).y), QPointF(0, 174));
}

void HomeTest::donutGeometry_data() {
  QTest::addColumn<QList<double>>("values");
  QTest::addColumn<QList<double>>("starts");  // of the drawn segments
  QTest::addColumn<QList<double>>("sweeps");
  const double third = 2 * M_PI / 3;
  const double top = -M_PI / 2;
  QTest::newRow("one each: three thirds less the gaps")
      << QList<double>{1, 1, 1} << QList<double>{top + 0.02, top + third + 0.02, top + 2 * third + 0.02}
      << QList<double>{third - 0.04, third - 0.04, third - 0.04};
  QTest::newRow("an empty category takes no angle") << QList<double>{3, 0, 1}
                                                    << QList<double>{top + 0.02, top + 1.5 * M_PI + 0.02}
                                                    << QList<double>{1.5 * M_PI - 0.04, M_PI / 2 - 0.04};
  QTest::newRow("a single category: the full ring less the gap") << QList<double>{0, 0, 5}
                                                                 << QList<double>{top + 0.02}
                                                                 << QList<double>{2 * M_PI - 0.04};
  QTest::newRow("a sliver below the gap is not drawn") << QList<double>{10000, 1, 0} << QList<double>{top + 0.02}
                                                       << QList<double>{2 * M_PI * 10000 / 10001 - 0.04};
  QTest::newRow("nothing: the grey ring") << QList<double>{0, 0, 0} << QList<double>{} << QList<double>{};
}

void HomeTest::donutGeometry() {
  QFETCH(QList<double>, values);
  QFETCH(QList<double>, starts);
  QFETCH(QList<double>, sweeps);
  const auto g = dashboard::donutGeometry(series(values), QRectF(10, 0, 300, 140));
  QCOMPARE(g.center, QPointF(160, 70));
  QCOMPARE(g.radius, 140.0 / 2 - 19);
  QCOMPARE(g.strokeWidth, 22.0);
  QCOMPARE(g.emptyRing, starts.isEmpty());
  QCOMPARE(g.segments.size(), starts.size());
  for (int i = 0; i < starts.size(); ++i) {
    QVERIFY2(near(g.segments[i].start, starts[i]), qPrintable(QString::number(g.segments[i].start)));
    QVERIFY2(near(g.segments[i].sweep, sweeps[i]), qPrintable(QString::number(g.segments[i].sweep)));
  }
}

void HomeTest::donutLegend() {
  const auto lines = dashboard::donutLegend(series({1, 1, 1}));
  QCOMPARE(lines.size(), 3);
  for (const auto& l : lines) {
    QCOMPARE(l.share, QStringLiteral("33%"));
    QCOMPARE(l.value, QStringLiteral("1"));
  }
  // Each share rounded by itself, halves away from zero: 1/8 is 12.5 -> 13, 7/8 is 87.5 -> 88.
  const auto eighths = dashboard::donutLegend(series({1, 7, 0}));
  QCOMPARE(eighths[0].share, QStringLiteral("13%"));
  QCOMPARE(eighths[1].share, QStringLiteral("88%"));
  QCOMPARE(eighths[2].share, QStringLiteral("0%"));
  // A total of 0: every share 0.
  for (const auto& l : dashboard::donutLegend(series({0, 0, 0}))) {
    QCOMPARE(l.share, QStringLiteral("0%"));
    QCOMPARE(l.value, QStringLiteral("0"));
  }
}
