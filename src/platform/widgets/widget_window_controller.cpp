#include "platform/widgets/widget_window_controller.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/app_error.h"

namespace {

// How close to the window's border (in pixels) a press starts a resize.
constexpr int kEdge = 6;

class WidgetWindowController final : public WindowController {
public:
  QCoro::Task<> attach(QWidget* window) override {
    if (!window) throw AppError(QStringLiteral("No main window"));
    // Creating a native window without a screen is fatal to Qt: refuse first.
    if (QGuiApplication::screens().isEmpty() || !QGuiApplication::primaryScreen()) {
      throw AppError(QStringLiteral("No screen to show the window on"));
    }
    window_ = window;
    window_->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window_->setAttribute(Qt::WA_NativeWindow);
    window_->winId();  // creates the native window now
    handle_ = window_->windowHandle();
    if (!handle_) throw AppError(QStringLiteral("The main window could not be created"));
    handle_->installEventFilter(this);
    window_->installEventFilter(this);
    co_return;
  }

  QCoro::Task<> prepare(const WindowOptions& options) override {
    if (!window_) throw AppError(QStringLiteral("No main window"));
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) throw AppError(QStringLiteral("No screen to show the window on"));
    if (window_->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) {
      window_->setWindowState(Qt::WindowNoState);
    }
    window_->setWindowFlag(Qt::FramelessWindowHint, true);
    // The window never opens larger than the screen's free area (without the task bar): a smaller
    // screen gets a smaller window, and a smaller minimum size, so that the title bar and the
    // bottom of every page stay on the screen.
    const WindowFit fit = fitWindow(options, screen->availableGeometry(), window_->pos());
    window_->setMinimumSize(fit.minimumSize);
    window_->setGeometry(fit.geometry);
    QPalette pal = window_->palette();
    pal.setColor(QPalette::Window, options.background);
    window_->setPalette(pal);
    window_->setAutoFillBackground(true);
    window_->setWindowFlag(Qt::Tool, options.skipTaskbar);
    // The final stage runs on without being awaited.
    QPointer<QWidget> w = window_;
    QTimer::singleShot(0, this, [w] {
      if (!w) return;
      if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
      w->show();
      w->raise();
      w->activateWindow();
      // The keys work before anything is clicked; a field the first page has already given the
      // keyboard to (the sign-in page's e-mail field) keeps it.
      if (!w->focusWidget()) w->setFocus(Qt::ActiveWindowFocusReason);
    });
    co_return;
  }

  bool isMaximized() const override { return window_ && window_->isMaximized(); }
  void minimize() override {
    if (window_) window_->showMinimized();
  }
  void maximize() override {
    if (window_) window_->showMaximized();
  }
  void unmaximize() override {
    if (window_) window_->showNormal();
  }
  void close() override {
    if (window_) window_->close();
  }

  void bringToFront() override {
    if (!window_) return;
    if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
  }

  void startDragging() override {
    if (!window_ || !handle_) return;
    if (handle_->startSystemMove()) return;
    // No system move here (for example a bare X server): follow the pointer by hand.
    moving_ = true;
    grabOffset_ = QCursor::pos() - window_->frameGeometry().topLeft();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WindowStateChange) {
      const bool now = window_->isMaximized();
      if (now != lastMaximized_) {
        lastMaximized_ = now;
        Q_EMIT maximizeChanged(now);
      }
    }
    if (watched == handle_) return windowMouse(event);
    return WindowController::eventFilter(watched, event);
  }

private:
  Qt::Edges edgesAt(const QPoint& p) const {
    Qt::Edges e;
    if (!window_ || window_->isMaximized() || window_->isFullScreen()) return e;
    if (p.x() < kEdge) e |= Qt::LeftEdge;
    if (p.x() >= window_->width() - kEdge) e |= Qt::RightEdge;
    if (p.y() < kEdge) e |= Qt::TopEdge;
    if (p.y() >= window_->height() - kEdge) e |= Qt::BottomEdge;
    return e;
  }

  static Qt::CursorShape cursorFor(Qt::Edges e) {
    const bool l = e & Qt::LeftEdge, r = e & Qt::RightEdge, t = e & Qt::TopEdge,
               b = e & Qt::BottomEdge;
    if ((l && t) || (r && b)) return Qt::SizeFDiagCursor;
    if ((r && t) || (l && b)) return Qt::SizeBDiagCursor;
    if (l || r) return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
  }

  void setEdgeCursor(Qt::Edges e) {
    if (e == cursorEdges_) return;
    if (cursorEdges_) QGuiApplication::restoreOverrideCursor();
    cursorEdges_ = e;
    if (e) QGuiApplication::setOverrideCursor(cursorFor(e));
  }

  bool windowMouse(QEvent* event) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (moving_) {
          window_->move(e->globalPosition().toPoint() - grabOffset_);
          return true;
        }
        if (resizing_) {
          resizeByHand(e->globalPosition().toPoint());
          return true;
        }
        if (e->buttons() == Qt::NoButton) setEdgeCursor(edgesAt(e->position().toPoint()));
        return false;
      }
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        const Qt::Edges edges = edgesAt(e->position().toPoint());
        if (!edges) return false;
        if (!handle_->startSystemResize(edges)) {
          resizing_ = true;
          resizeEdges_ = edges;
          pressGlobal_ = e->globalPosition().toPoint();
          startGeometry_ = window_->geometry();
        }
        return true;
      }
      case QEvent::MouseButtonRelease: {
        const bool handled = moving_ || resizing_;
        moving_ = false;
        resizing_ = false;
        return handled;
      }
      case QEvent::Leave:
        setEdgeCursor({});
        return false;
      default:
        return false;
    }
  }

  void resizeByHand(const QPoint& global) {
    const QPoint d = global - pressGlobal_;
    QRect g = startGeometry_;
    const QSize min = window_->minimumSize();
    if (resizeEdges_ & Qt::LeftEdge) g.setLeft(qMin(g.left() + d.x(), g.right() - min.width() + 1));
    if (resizeEdges_ & Qt::RightEdge) g.setRight(qMax(g.right() + d.x(), g.left() + min.width() - 1));
    if (resizeEdges_ & Qt::TopEdge) g.setTop(qMin(g.top() + d.y(), g.bottom() - min.height() + 1));
    if (resizeEdges_ & Qt::BottomEdge) g.setBottom(qMax(g.bottom() + d.y(), g.top() + min.height() - 1));
    window_->setGeometry(g);
  }

  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
  bool lastMaximized_ = false;
  bool moving_ = false;
  QPoint grabOffset_;
  bool resizing_ = false;
  Qt::Edges resizeEdges_;
  QPoint pressGlobal_;
  QRect startGeometry_;
  Qt::Edges cursorEdges_;
};

}  // namespace

std::unique_ptr<WindowController> createWidgetWindowController() {
  return std::make_unique<WidgetWindowController>();
}
