#include "ui/while_shown.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {

// Starts its timer as the widget shows, stops it as it hides.
class WhileShown final : public QObject {
public:
  WhileShown(QWidget* widget, std::chrono::milliseconds interval, std::function<void()> tick)
      : QObject(widget), widget_(widget) {
    timer_.setInterval(interval);
    QObject::connect(&timer_, &QTimer::timeout, this, [tick = std::move(tick)] { tick(); });
    widget->installEventFilter(this);
    if (widget->isVisible()) timer_.start();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_) {
      if (event->type() == QEvent::Show && !timer_.isActive()) timer_.start();
      if (event->type() == QEvent::Hide) timer_.stop();
    }
    return false;
  }

private:
  QWidget* widget_;
  QTimer timer_;
};

}  // namespace

void everyWhileShown(QWidget* widget, std::chrono::milliseconds interval, std::function<void()> tick) {
  new WhileShown(widget, interval, std::move(tick));
}

}  // namespace ui
