#pragma once
// A circular progress indicator: an arc that turns and grows and shrinks while it is visible.
#include <QColor>
#include <QElapsedTimer>
#include <QIcon>
#include <QWidget>

class QAbstractButton;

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

// A small spinner inside a button, just left of its text, while the button is busy ("Saving...",
// "Calculating..."): the button's icon makes way for it and comes back afterwards. Set the busy
// text before or after setBusy; the spinner follows the text and the button's size.
//
//   ui::ButtonSpinner::of(save_)->setBusy(true);  save_->setText("Saving...");
class ButtonSpinner : public QObject {
  Q_OBJECT
public:
  explicit ButtonSpinner(QAbstractButton* button, QColor color = Qt::white, int diameter = 16);
  // The button's spinner, made (white, 16 pixels) on first use; owned by the button.
  static ButtonSpinner* of(QAbstractButton* button);
  void setBusy(bool busy);
  bool isBusy() const { return busy_; }
  Spinner* spinner() const { return spinner_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void place();
  QAbstractButton* button_;
  Spinner* spinner_;
  QIcon icon_;
  bool busy_ = false;
};

}  // namespace ui
