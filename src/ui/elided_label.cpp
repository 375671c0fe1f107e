#include "ui/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace ui {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setText(text);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  return {m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::sizeHint() const {
  const QMargins m = contentsMargins();
  return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 1,
          fontMetrics().height() + m.top() + m.bottom()};
}

QString ElidedLabel::shownText() const {
  const int width = contentsRect().width();
  if (width != cutWidth_ || text() != cutFrom_ || font() != cutFont_) {
    cutFrom_ = text();
    cutWidth_ = width;
    cutFont_ = font();
    cut_ = fontMetrics().elidedText(cutFrom_, Qt::ElideRight, width);
  }
  return cut_;
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(foregroundRole()));
  p.setFont(font());
  const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
  p.drawText(contentsRect(), int(align | Qt::TextSingleLine), shownText());
}

}  // namespace ui
