#include "ui/wrapped_label.h"

#include <QEvent>
#include <algorithm>

namespace ui {

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
}

void WrappedLabel::checkText() const {
  if (measuredText_ == text()) return;
  forget();
  measuredText_ = text();
}

int WrappedLabel::heightForWidth(int width) const {
  checkText();
  for (int i = 0; i < count_; ++i) {
    if (heights_[i].first == width) return heights_[i].second;
  }
  const int height = QLabel::heightForWidth(width);
  heights_[next_] = {width, height};
  next_ = (next_ + 1) % int(heights_.size());
  count_ = std::min(count_ + 1, int(heights_.size()));
  return height;
}

void WrappedLabel::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
      forget();
      break;
    default:
      break;
  }
  QLabel::changeEvent(event);
}

bool WrappedLabel::event(QEvent* event) {
  // Shown again (on another screen, say): measured afresh.
  if (event->type() == QEvent::ContentsRectChange || event->type() == QEvent::Show) forget();
  return QLabel::event(event);
}

void WrappedLabel::forget() const {
  count_ = 0;
  next_ = 0;
}

}  // namespace ui
