/*
 * Renders SVG glyphs from the resources into tinted pixmaps, kept for the life of the process so
 * that each mix of name, colour, size and pixel ratio is drawn once.
 */
#include "ui/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

namespace ui {

namespace {
QString pathOf(const QString& name) {
  return QStringLiteral(":/assets/icons/") + name + QStringLiteral(".svg");
}
}  // namespace

bool hasIcon(const QString& name) { return QFile::exists(pathOf(name)); }

QPixmap iconPixmap(const QString& name, const QColor& color, int size, qreal dpr) {
  // Settled before the key is built, so that 0 and the application's own ratio share one entry.
  if (dpr <= 0) dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  if (size <= 0) return {};
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(color.rgba()).arg(size).arg(dpr);
  static QHash<QString, QPixmap> cache;
  if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

  QSvgRenderer renderer(pathOf(name));
  if (!renderer.isValid()) {
    static QSet<QString> warned;
    if (!warned.contains(name)) {
      warned.insert(name);
      qWarning() << "Missing icon" << name;
    }
    return {};
  }
  // Size 18 at ratio 1.5 gives 27 device pixels.
  const int px = qMax(1, qRound(size * dpr));
  QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, px, px));
    // SourceIn keeps the glyph's alpha and takes the fill's colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  // Makes those 27 pixels lay out as 18 logical ones.
  pixmap.setDevicePixelRatio(dpr);
  cache.insert(key, pixmap);
  return pixmap;
}

QIcon icon(const QString& name, const QColor& color, int size) {
  QIcon result;
  const QPixmap pm = iconPixmap(name, color, size);
  // A missing glyph leaves the icon null.
  if (!pm.isNull()) result.addPixmap(pm);
  return result;
}

}  // namespace ui
