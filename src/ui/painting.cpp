#include "ui/painting.h"

#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QThread>
#include <QPixmap>
#include <QPainterPath>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <QTextLayout>
#include <cmath>

#include "ui/icons.h"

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

namespace {

// What a rounded shape looks like: its corners, its fill and its border (none when transparent or
// of no width).
struct ShapeLook {
  qreal radius = 0;
  QRgb fill = 0;
  QRgb border = 0;
  qreal width = 0;
  // The border drawn by a pen of `width` along the rectangle taken in by half of it, with corners
  // of `radius` (the keyboard's ring), in place of a band filled as a shape.
  bool stroked = false;
};

// The shape drawn as it is: a rounded rectangle filled with `fill` inside a border `width` pixels
// wide, both filled as shapes (an outline stroked by the pen costs ten times as much to draw).
void drawShape(QPainter& p, const QRectF& rect, const ShapeLook& look) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  if (look.stroked) {
    const qreal half = look.width / 2;
    p.setPen(QPen(QColor::fromRgba(look.border), look.width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(half, half, -half, -half), look.radius, look.radius);
    p.restore();
    return;
  }
  p.setPen(Qt::NoPen);
  const bool framed = qAlpha(look.border) > 0 && look.width > 0;
  const qreal width = framed ? look.width : 0;
  const QRectF inner = rect.adjusted(width, width, -width, -width);
  const qreal innerRadius = std::max<qreal>(0, look.radius - width);
  if (framed) {
    QPainterPath ring;
    ring.addRoundedRect(rect, look.radius, look.radius);
    ring.addRoundedRect(inner, innerRadius, innerRadius);
    p.fillPath(ring, QColor::fromRgba(look.border));
  }
  if (qAlpha(look.fill) > 0) {
    p.setBrush(QColor::fromRgba(look.fill));
    p.drawRoundedRect(inner, innerRadius, innerRadius);
  }
  p.restore();
}

// Shapes drawn once and then copied. An antialiased shape is rasterised into spans, and Qt hands
// a fill of more than some hundred spans (any rounded rectangle over some twenty pixels tall) to
// the application's thread pool in parts, waking its threads and waiting for them: a card's tile
// and pills cost some 0.1 ms each that way, and the pool may be busy with the program's own work.
// A copy of the same pixels is one blend on the painting thread.
//
// A shape is kept under its look, its size and where it falls within a device pixel (to 1/64), so
// that the copy lands on the very pixels the shape would have covered.
struct ShapeKey {
  int width = 0;   // device pixels, 1/64
  int height = 0;  // device pixels, 1/64
  int dx = 0;      // the fraction of a device pixel the shape starts at, 1/64
  int dy = 0;
  int radius = 0;  // 1/64
  int lineWidth = 0;  // 1/64
  QRgb fill = 0;
  QRgb border = 0;
  int scale = 0;  // device pixel ratio, 1/64
  bool stroked = false;
  bool operator==(const ShapeKey&) const = default;
};

size_t qHash(const ShapeKey& k, size_t seed) {
  return qHashMulti(seed, k.width, k.height, k.dx, k.dy, k.radius, k.lineWidth, k.fill, k.border, k.scale, k.stroked);
}

int sixtyFourths(qreal v) { return int(std::lround(v * 64)); }

void paintShape(QPainter& p, const QRectF& rect, const ShapeLook& look) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  QPaintDevice* device = p.device();
  QPaintEngine* engine = p.paintEngine();
  // Only where a copy is the same picture: a raster painter on the window's thread, moved but not
  // scaled or turned, blending over what lies beneath. A printer or a document keeps its shapes.
  static QThread* const windowThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : nullptr;
  const QTransform& world = p.worldTransform();
  if (!device || !engine || engine->type() != QPaintEngine::Raster || QThread::currentThread() != windowThread ||
      world.type() > QTransform::TxTranslate || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
      rect.width() * rect.height() > 512.0 * 512.0) {
    drawShape(p, rect, look);
    return;
  }
  const qreal scale = device->devicePixelRatioF();
  const QPointF at = world.map(rect.topLeft()) * scale;
  const QPointF whole(std::floor(at.x()), std::floor(at.y()));
  const QPointF part = at - whole;
  const ShapeKey key{sixtyFourths(rect.width() * scale), sixtyFourths(rect.height() * scale),
                     sixtyFourths(part.x()), sixtyFourths(part.y()), sixtyFourths(look.radius),
                     sixtyFourths(look.width), look.fill, look.border, sixtyFourths(scale), look.stroked};
  // About 4 MB of shapes: every size of card, tile and pill a few pages show.
  static QCache<ShapeKey, QImage> shapes(4 * 1024);
  QImage* shape = shapes.object(key);
  if (!shape) {
    const QSize size(int(std::ceil(part.x() + rect.width() * scale)), int(std::ceil(part.y() + rect.height() * scale)));
    auto* made = new QImage(size, QImage::Format_ARGB32_Premultiplied);
    made->fill(Qt::transparent);
    {
      QPainter sp(made);
      sp.translate(part);
      sp.scale(scale, scale);
      drawShape(sp, QRectF(QPointF(0, 0), rect.size()), look);
    }
    made->setDevicePixelRatio(scale);
    shape = made;
    const int cost = std::max(1, int(qint64(size.width()) * size.height() * 4 / 1024));
    if (!shapes.insert(key, made, cost)) {
      // Larger than the whole budget: drawn as it is.
      drawShape(p, rect, look);
      return;
    }
  }
  // The copy's corner on the device pixel where the shape starts, in the painter's coordinates (the
  // painter is only moved).
  p.drawImage(whole / scale - QPointF(world.dx(), world.dy()), *shape);
}

}  // namespace

void fillRounded(QPainter& p, const QRectF& rect, qreal radius, const QColor& colour) {
  paintShape(p, rect, ShapeLook{radius, colour.rgba(), 0, 0});
}

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) {
  // Drawn once per size, then copied: the current row or card is painted again at every step of
  // the keyboard.
  paintShape(painter, rect, ShapeLook{radius, 0, kKeyboardRing, 2, true});
}

namespace {

void paintFramed(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border, qreal width) {
  paintShape(p, rect, ShapeLook{radius, fill.rgba(), border.rgba(), width});
}

}  // namespace

void paintCard(QPainter& p, const QRect& rect, qreal radius, bool keyboardRing, const QColor& fill,
               const QColor& border) {
  if (keyboardRing) {
    paintFramed(p, QRectF(rect), radius, fill, QColor::fromRgba(kKeyboardRing), 2);
  } else {
    paintFramed(p, QRectF(rect), radius, fill, border, 1);
  }
}

QColor tintedOver(const QColor& colour, qreal tint, const QColor& ground) {
  const auto mix = [tint](float over, float under) { return float(under * (1 - tint) + over * tint); };
  return QColor::fromRgbF(mix(colour.redF(), ground.redF()), mix(colour.greenF(), ground.greenF()),
                          mix(colour.blueF(), ground.blueF()));
}

void paintGlyph(QPainter& p, const QPoint& at, const QString& icon, const QColor& colour, int px) {
  p.drawPixmap(at, iconPixmap(icon, colour, px));
}

void paintIconTile(QPainter& p, const QRect& tile, const QString& icon, const QColor& colour, qreal tint,
                   int glyphPx, qreal radius) {
  QColor back = colour;
  back.setAlphaF(float(tint));
  fillRounded(p, QRectF(tile), radius, back);
  paintGlyph(p, QPoint(tile.left() + (tile.width() - glyphPx) / 2, tile.top() + (tile.height() - glyphPx) / 2), icon, colour,
             glyphPx);
}

int paintElided(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& colour,
                Qt::Alignment align) {
  if (rect.width() <= 0 || text.isEmpty()) return 0;
  const QFontMetrics fm(font);
  const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width());
  p.save();
  p.setFont(font);
  p.setPen(colour);
  p.drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
  p.restore();
  return std::min(rect.width(), fm.horizontalAdvance(shown));
}

void paintWrapped(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& colour,
                  int maxLines) {
  if (rect.width() <= 0 || text.isEmpty() || maxLines <= 0) return;
  const QFontMetrics fm(font);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QList<QTextLine> lines;
  while (lines.size() < maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(rect.width());
    lines << line;
  }
  layout.endLayout();
  p.save();
  p.setFont(font);
  p.setPen(colour);
  for (int i = 0; i < lines.size(); ++i) {
    const QTextLine& line = lines[i];
    const bool last = i == lines.size() - 1;
    // The last line shown holds the rest of the text, cut where it does not fit.
    QString shown = last ? text.mid(line.textStart()) : text.mid(line.textStart(), line.textLength());
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (last) shown = fm.elidedText(shown.trimmed(), Qt::ElideRight, rect.width());
    p.drawText(QRect(rect.left(), rect.top() + i * fm.lineSpacing(), rect.width(), fm.lineSpacing()),
               int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown.trimmed());
  }
  p.restore();
}

QRect paintPill(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& fg,
                const QColor& bg, int padX, qreal radius, Qt::Alignment align) {
  const QFontMetrics fm(font);
  const int width = std::min(rect.width(), fm.horizontalAdvance(text) + 2 * padX);
  const int height = fm.height() + 4;
  const int left = (align & Qt::AlignRight) ? rect.right() + 1 - width : rect.left();
  const QRect pill(left, rect.center().y() + 1 - height / 2, width, height);
  fillRounded(p, QRectF(pill), radius, bg);
  p.save();
  p.setFont(font);
  p.setPen(fg);
  p.drawText(pill, int(Qt::AlignCenter) | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, width - 2 * padX + 2));
  p.restore();
  return pill;
}

namespace {

// What an action button looks like: drawn once per look.
struct ActionButtonLook {
  QString icon;
  QRgb colour;
  bool hovered;
  QSize size;
  qreal dpr;
  bool operator==(const ActionButtonLook& o) const {
    return colour == o.colour && hovered == o.hovered && size == o.size && dpr == o.dpr && icon == o.icon;
  }
};
size_t qHash(const ActionButtonLook& k, size_t seed) {
  return qHashMulti(seed, k.icon, k.colour, k.hovered, k.size.width(), k.size.height());
}

}  // namespace

void paintActionButton(QPainter& p, const QRect& rect, const QString& icon, const QColor& colour, bool hovered,
                       bool keyboardRing) {
  // The tinted square and its glyph are drawn once per look and size, then copied: a list paints
  // a few of them on every row it shows.
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  const ActionButtonLook key{icon, colour.rgba(), hovered, rect.size(), dpr};
  static QHash<ActionButtonLook, QPixmap> drawn;
  auto it = drawn.constFind(key);
  if (it == drawn.constEnd()) {
    QPixmap pm(rect.size() * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
      QPainter bp(&pm);
      bp.setRenderHint(QPainter::Antialiasing);
      QColor fill = colour;
      fill.setAlphaF(hovered ? 0.22f : 0.12f);
      bp.setPen(Qt::NoPen);
      bp.setBrush(fill);
      bp.drawRoundedRect(QRectF(QRect(QPoint(0, 0), rect.size())), 8, 8);
      paintGlyph(bp, QPoint((rect.width() - 17) / 2, (rect.height() - 17) / 2), icon, colour, 17);
    }
    it = drawn.insert(key, pm);
  }
  p.drawPixmap(rect.topLeft(), *it);
  if (keyboardRing) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(kKeyboardRing), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect), 8, 8);
    p.restore();
  }
}

void paintLabelButton(QPainter& p, const QRect& rect, const QString& icon, const QString& text,
                      const LabelButtonLook& look, bool hovered, bool keyboardRing, bool enabled) {
  const QColor grey(0x9C, 0xA3, 0xAF);
  const QColor ink = enabled ? look.colour : grey;
  QColor fill = enabled ? look.fill : QColor(Qt::white);
  if (enabled && hovered) {
    // 8 % more of the button's colour: over an opaque fill, or as a thicker tint.
    const float a = 0.08f;
    if (fill.alphaF() < 1) {
      fill.setAlphaF(std::min(1.0f, fill.alphaF() + a));
    } else {
      fill = QColor::fromRgbF(fill.redF() * (1 - a) + ink.redF() * a, fill.greenF() * (1 - a) + ink.greenF() * a,
                              fill.blueF() * (1 - a) + ink.blueF() * a);
    }
  }
  const QColor border = enabled ? look.border : QColor(0xD1, 0xD5, 0xDB);
  if (keyboardRing) {
    paintFramed(p, QRectF(rect), look.radius, fill, QColor::fromRgba(kKeyboardRing), 2);
  } else {
    paintFramed(p, QRectF(rect), look.radius, fill, border, look.borderWidth);
  }
  if (text.isEmpty()) {
    if (!icon.isEmpty()) {
      paintGlyph(p, QPoint(rect.left() + (rect.width() - look.glyphPx) / 2, rect.top() + (rect.height() - look.glyphPx) / 2),
                 icon, ink, look.glyphPx);
    }
    return;
  }
  p.save();
  const QFontMetrics fm(look.font);
  const int gap = icon.isEmpty() ? 0 : 6;
  const int glyph = icon.isEmpty() ? 0 : look.glyphPx;
  const int room = std::max(0, rect.width() - 16 - glyph - gap);
  const QString shown = fm.elidedText(text, Qt::ElideRight, room);
  const int width = glyph + gap + fm.horizontalAdvance(shown);
  const int left = rect.left() + (rect.width() - width) / 2;
  if (glyph > 0) paintGlyph(p, QPoint(left, rect.top() + (rect.height() - glyph) / 2), icon, ink, glyph);
  if (shown.isEmpty()) {
    p.restore();
    return;
  }
  p.setFont(look.font);
  p.setPen(ink);
  p.drawText(QRect(left + glyph + gap, rect.top(), width - glyph - gap + 1, rect.height()),
             int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
  p.restore();
}

}  // namespace ui
