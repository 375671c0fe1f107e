#include "ui/list_view.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QStyle>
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

int ListView::wrapWidth() const {
  int width = maximumViewportSize().width();
  if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
    width -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
  }
  return width;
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
  const bool room = bottomRoom_ > 0 && !paddingContents_ && model() && model()->rowCount(rootIndex()) > 0;
  if (!room) {
    QListView::updateGeometries();
    return;
  }
  // The room is part of the contents while Qt works out the scroll range and whether the bar
  // shows, so that both are decided once, from one height: a range widened afterwards showed the
  // bar, the narrower viewport's resize made Qt take the range back (the rows alone fit) and hide
  // the bar, and so on for ever. Qt's own layout sets the contents' size anew from the rows, so the
  // rows' height is put back afterwards and the next pass starts from it again. The resizes that
  // showing or hiding the bar causes inside the base call come back here and find the room
  // already in place.
  paddingContents_ = true;
  const int rows = contentsSize().height();
  resizeContents(contentsSize().width(), rows + bottomRoom_);
  QListView::updateGeometries();
  resizeContents(contentsSize().width(), rows);
  paddingContents_ = false;
}

}  // namespace ui
