#pragma once
// The frameless main window: its size, position and look at start-up, minimise, maximise and
// restore with change notifications, close, and moving it by a drag area. The real
// implementation (platform/widgets/) drives a QWidget; ManualWindowController records calls.
#include <QColor>
#include <QObject>
#include <QRect>
#include <QSize>

#include <qcoro/qcorotask.h>

#include "platform/facility.h"

class QWidget;

struct WindowOptions {
  QSize size{1400, 900};
  QSize minimumSize{1100, 700};
  bool centred = true;
  QColor background = QColor::fromRgba(0xFF111827);
  bool skipTaskbar = false;
  bool shadow = true;
};

// Where the window opens on a screen whose free area (without the task bar) is `available`: the
// size of the options, but no larger than the free area; centred in it, or else at `topLeft`
// moved just enough to lie inside it; and the minimum size of the options, lowered to the free
// area where that is smaller.
struct WindowFit {
  QRect geometry;
  QSize minimumSize;
};
WindowFit fitWindow(const WindowOptions& options, const QRect& available, const QPoint& topLeft = {});

class WindowController : public QObject, public Facility<WindowController> {
  Q_OBJECT
public:
  using Facility<WindowController>::instance;

  // Takes the program's main window (not owned). Throws AppError when it cannot be used.
  virtual QCoro::Task<> attach(QWidget* window) = 0;
  // Applies the options: frameless, no system title bar, size, centred, minimum size,
  // background, taskbar entry. Awaited. Its last act starts the final stage (frameless,
  // background, shadow, shown as the active window, keyboard focus), which it does not wait for.
  // Throws AppError when the window cannot be prepared.
  virtual QCoro::Task<> prepare(const WindowOptions& options) = 0;

  virtual bool isMaximized() const = 0;
  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  // Closes the window at once, without asking; the program then ends.
  virtual void close() = 0;
  // Starts moving the window with the pointer (called by the title bar's drag area while the
  // left button is held).
  virtual void startDragging() = 0;
  // Brings the window to the front and gives it the keyboard focus (restoring it when it is
  // minimised), for example when a sign-in in the browser has finished. Does nothing where there
  // is no window to raise.
  virtual void bringToFront() {}

Q_SIGNALS:
  void maximizeChanged(bool maximized);
};

// A controller that shows nothing and records what it was asked (tests).
class ManualWindowController final : public WindowController {
  Q_OBJECT
public:
  QCoro::Task<> attach(QWidget* window) override {
    window_ = window;
    co_return;
  }
  QCoro::Task<> prepare(const WindowOptions& options) override {
    options_ = options;
    ++prepareCalls;
    co_return;
  }
  bool isMaximized() const override { return maximized_; }
  void minimize() override { ++minimizeCalls; }
  void maximize() override { setMaximized(true); }
  void unmaximize() override { setMaximized(false); }
  void close() override { ++closeCalls; }
  void startDragging() override { ++dragCalls; }
  void bringToFront() override { ++bringToFrontCalls; }

  // What the window manager would report: changes the state and notifies like it.
  void setMaximized(bool on) {
    if (maximized_ == on) return;
    maximized_ = on;
    Q_EMIT maximizeChanged(on);
  }
  QWidget* window() const { return window_; }
  const WindowOptions& options() const { return options_; }

  int prepareCalls = 0;
  int minimizeCalls = 0;
  int closeCalls = 0;
  int dragCalls = 0;
  int bringToFrontCalls = 0;

private:
  QWidget* window_ = nullptr;
  WindowOptions options_;
  bool maximized_ = false;
};
