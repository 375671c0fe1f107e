#pragma once
// A circular progress indicator: an arc that turns and grows and shrinks while it is visible.
#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

namespace ui {

class Spinner : public QWidget {
  Q_OBJECT
public:
  // `color` invalid: the current theme's primary colour (followed when the theme changes).
  explicit Spinner(QWidget* parent = nullptr, int diameter = 36, QColor color = {},
                   qreal strokeWidth = 4);
  void setColor(const QColor& color);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

private:
  int diameter_;
  QColor color_;
  qreal stroke_;
  int timerId_ = 0;
  QElapsedTimer clock_;
};

}  // namespace ui
