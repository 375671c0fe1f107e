/*
 * Draws the small decorative pieces that rental views are built from: an icon tile, a tinted box,
 * a grab bar and a scroll area sized by its content. The tile is a label styled once when made,
 * while the box and the bar paint themselves from their current rectangle. No rental data passes
 * through here.
 */
#include "screens/rentals/rental_parts.h"

#include <QPainter>

#include "ui/colours.h"
#include "ui/icons.h"

namespace rental_parts {

QLabel* glyphTile(const QString& icon, const QColor& colour, const QColor& background, int side,
                  int glyph, QWidget* parent) {
  auto* tile = new QLabel(parent);
  tile->setFixedSize(side, side);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(icon, colour, glyph));
  // HexArgb keeps the alpha, so a translucent background stays translucent. The radius is a
  // whole-number quarter of the side: 40 gives 10.
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                          .arg(background.name(QColor::HexArgb))
                          .arg(side / 4));
  return tile;
}

TintBox::TintBox(QColor fill, QColor border, int radius, QWidget* parent)
    : QWidget(parent), fill_(fill), border_(border), radius_(radius) {}

void TintBox::setColours(const QColor& fill, const QColor& border) {
  fill_ = fill;
  border_ = border;
  update();
}

void TintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (border_.alpha() > 0) {
    p.setPen(QPen(border_, 1));
  } else {
    p.setPen(Qt::NoPen);
  }
  p.setBrush(fill_);
  // The half-pixel inset keeps the one-pixel outline, which is centred on the path, inside the
  // widget instead of clipped at its edges.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize FittingScrollArea::sizeHint() const {
  const QSize content = widget() ? widget()->sizeHint() : QSize(0, 0);
  return content + QSize(2 * frameWidth(), 2 * frameWidth());
}

// Tall content may be squeezed to 120 pixels and then scrolls; content with a minimum of 80 keeps
// 80.
QSize FittingScrollArea::minimumSizeHint() const {
  const QSize content = widget() ? widget()->minimumSizeHint() : QSize(0, 0);
  return QSize(content.width(), qMin(content.height(), 120));
}

GrabHandle::GrabHandle(QWidget* parent) : QWidget(parent) { setFixedSize(40, 4); }

void GrabHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colours::grey300);
  p.drawRoundedRect(QRectF(rect()), 2, 2);
}

}  // namespace rental_parts
