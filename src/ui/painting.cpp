#include "ui/painting.h"

#include <QHash>
#include <QPainter>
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

void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(kKeyboardRing), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
  painter.restore();
}

namespace {

// A rounded rectangle filled with `fill` inside a border `width` pixels wide, both filled as
// shapes: an outline stroked by the pen costs ten times as much to draw, and every card of a long
// list has one.
void paintFramed(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill, const QColor& border, qreal width) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF inner = rect.adjusted(width, width, -width, -width);
  const qreal innerRadius = std::max<qreal>(0, radius - width);
  if (border.alpha() > 0 && width > 0) {
    QPainterPath ring;
    ring.addRoundedRect(rect, radius, radius);
    ring.addRoundedRect(inner, innerRadius, innerRadius);
    p.fillPath(ring, border);
  }
  if (fill.alpha() > 0) {
    p.setBrush(fill);
    p.drawRoundedRect(inner, innerRadius, innerRadius);
  }
  p.restore();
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
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QColor back = colour;
  back.setAlphaF(float(tint));
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(tile), radius, radius);
  paintGlyph(p, QPoint(tile.left() + (tile.width() - glyphPx) / 2, tile.top() + (tile.height() - glyphPx) / 2), icon, colour,
             glyphPx);
  p.restore();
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
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(QRectF(pill), radius, radius);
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
