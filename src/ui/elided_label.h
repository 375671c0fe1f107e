#pragma once
// A one-line label that cuts its text with an ellipsis when it does not fit. text() stays the
// whole text, so assistive technology and tests read all of it. Plain text only.
#include <QLabel>

namespace ui {

class ElidedLabel : public QLabel {
  Q_OBJECT
public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  // The text as it is drawn now (with the ellipsis when cut).
  QString shownText() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  // The last text cut, for the width and font it was cut for: a label painted again (under a
  // halo, a spinner) cuts its text once.
  mutable QString cutFrom_, cut_;
  mutable int cutWidth_ = -1;
  mutable QFont cutFont_;
};

}  // namespace ui
