#include "ui/list_view.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace ui {

ListView::ListView(QWidget* parent) : QListView(parent) {
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Cards and rows take the list's width: nothing to scroll sideways.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ListView::setModel(QAbstractItemModel* model) {
  for (const auto& c : modelConnections_) disconnect(c);
  modelConnections_.clear();
  QListView::setModel(model);
  if (model) {
    const auto changed = [this] { placeEmptyView(); };
    modelConnections_ << connect(model, &QAbstractItemModel::rowsInserted, this, changed)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, changed)
                      << connect(model, &QAbstractItemModel::modelReset, this, changed)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, changed);
  }
  placeEmptyView();
}

void ListView::setBottomRoom(int pixels) {
  pixels = std::max(0, pixels);
  if (pixels == bottomRoom_) return;
  bottomRoom_ = pixels;
  updateGeometries();
}

void ListView::setEmptyView(QWidget* view) {
  if (empty_ && empty_ != view) empty_->deleteLater();
  empty_ = view;
  if (view) {
    view->setParent(viewport());
    view->installEventFilter(this);
  }
  placeEmptyView();
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
  // The wheel over the empty view (its texts pass it on to it) goes on to the list's viewport,
  // where scrolling and pulling are handled.
  if (watched == empty_ && event->type() == QEvent::Wheel) {
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const QPointF at = empty_->mapTo(viewport(), wheel->position().toPoint());
    QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                          wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(viewport(), &forwarded);
    return true;
  }
  return QListView::eventFilter(watched, event);
}

void ListView::placeEmptyView() {
  if (!empty_) return;
  const bool none = !model() || model()->rowCount(rootIndex()) == 0;
  empty_->setGeometry(viewport()->rect());
  empty_->setVisible(none);
}

void ListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  placeEmptyView();
}

void ListView::updateGeometries() {
  QListView::updateGeometries();
  if (bottomRoom_ <= 0 || !model() || model()->rowCount(rootIndex()) == 0) return;
  // The rows end `bottomRoom_` pixels above the end of the scrolled area.
  QScrollBar* bar = verticalScrollBar();
  const int needed = contentsSize().height() + bottomRoom_ - viewport()->height();
  if (needed > bar->maximum()) bar->setRange(0, needed);
}

}  // namespace ui
