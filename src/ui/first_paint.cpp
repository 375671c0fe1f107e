#include "ui/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace ui {

namespace {

// Watches its parent widget until the work has run, then goes.
class FirstPaint final : public QObject {
public:
  FirstPaint(QWidget* widget, std::function<void()> run, int withoutPaintMs)
      : QObject(widget), run_(std::move(run)), withoutPaintMs_(withoutPaintMs) {
    widget->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && withoutPaintMs_ >= 0 && !waiting_) {
      waiting_ = true;
      QTimer::singleShot(withoutPaintMs_, this, &FirstPaint::runOnce);
    }
    // Once this paint is done and shown.
    if (event->type() == QEvent::Paint) QMetaObject::invokeMethod(this, &FirstPaint::runOnce, Qt::QueuedConnection);
    return false;
  }

private:
  void runOnce() {
    if (!run_) return;
    const std::function<void()> run = std::exchange(run_, nullptr);
    parent()->removeEventFilter(this);
    deleteLater();
    run();
  }

  std::function<void()> run_;
  int withoutPaintMs_;
  bool waiting_ = false;
};

}  // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> run, int withoutPaintMs) {
  new FirstPaint(widget, std::move(run), withoutPaintMs);
}

}  // namespace ui
