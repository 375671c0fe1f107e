#include "widgets/money_field.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

MoneyField::MoneyField(const QString& prefix, QWidget* parent) : QLineEdit(parent), prefix_(prefix) {
  setTextMargins(fontMetrics().horizontalAdvance(prefix_) + 2, 0, 0, 0);
  setInputMethodHints(Qt::ImhFormattedNumbersOnly);
}

void MoneyField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QStyleOptionFrame option;
  initStyleOption(&option);
  const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  QPainter p(this);
  p.setPen(QColor::fromRgba(0xFF6B7280));
  p.setFont(font());
  // The prefix fills the left text margin (the contents rectangle still includes the margins;
  // QLineEdit itself keeps 2 pixels before the text).
  const int width = fontMetrics().horizontalAdvance(prefix_);
  p.drawText(QRect(area.left() + 2, area.top(), width, area.height()), Qt::AlignLeft | Qt::AlignVCenter,
             prefix_);
}
