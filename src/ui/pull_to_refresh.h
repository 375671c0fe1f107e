#pragma once
// Pull-to-refresh for a scroll area: scrolling up further while the area is already at its top
// (mouse wheel or touchpad, a downward overscroll) pulls a round indicator down from the top
// edge; once pulled far enough the refresh runs, with a spinner in the indicator until it
// completes.
//
//   new ui::PullToRefresh(listView, [this] { return load(); });   // the task load() makes
//
// Tests trigger it with refresh() (or by sending wheel events to the viewport).
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include <qcoro/qcorotask.h>

class QAbstractScrollArea;

namespace ui {

class PullToRefresh : public QObject {
  Q_OBJECT
public:
  using Refresh = std::function<QCoro::Task<>()>;
  // Wheel travel (in eighths of a degree, 120 per notch) that starts a refresh.
  static constexpr int kPullThreshold = 360;

  // Attaches to the area (and is deleted with it).
  PullToRefresh(QAbstractScrollArea* area, Refresh onRefresh);

  // Runs the refresh as a completed pull does. While one runs, another call does nothing.
  // A failure of the refresh is logged, never thrown.
  QCoro::Task<> refresh();
  bool isRefreshing() const { return refreshing_; }
  // How far the current pull has gone, 0 to 1.
  double pullProgress() const;
  QWidget* indicator() const { return indicator_; }

Q_SIGNALS:
  void refreshStarted();
  void refreshFinished();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void placeIndicator();
  void resetPull();
  QAbstractScrollArea* area_;
  Refresh onRefresh_;
  QWidget* indicator_;
  QTimer idle_;
  int pull_ = 0;
  bool refreshing_ = false;
};

}  // namespace ui
