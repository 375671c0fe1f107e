#include "widgets/item_view_actions.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>

ItemViewActions::ItemViewActions(QAbstractItemView* view, Place place)
    : QObject(view), view_(view), place_(std::move(place)) {
  view->setMouseTracking(true);
  view->viewport()->setMouseTracking(true);
  view->viewport()->installEventFilter(this);
  pending_.setSingleShot(true);
  pending_.setInterval(0);
  connect(&pending_, &QTimer::timeout, this, &ItemViewActions::refresh);
  connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ItemViewActions::schedule);
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ItemViewActions::schedule);
  auto watchModel = [this] {
    if (!view_ || !view_->model()) return;
    QAbstractItemModel* m = view_->model();
    connect(m, &QAbstractItemModel::modelReset, this, &ItemViewActions::schedule, Qt::UniqueConnection);
    connect(m, &QAbstractItemModel::layoutChanged, this, &ItemViewActions::schedule, Qt::UniqueConnection);
    connect(m, &QAbstractItemModel::rowsInserted, this, &ItemViewActions::schedule, Qt::UniqueConnection);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &ItemViewActions::schedule, Qt::UniqueConnection);
    connect(m, &QAbstractItemModel::dataChanged, this, &ItemViewActions::schedule, Qt::UniqueConnection);
  };
  watchModel();
  if (view->selectionModel()) {
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &ItemViewActions::schedule);
  }
  schedule();
}

QWidget* ItemViewActions::container() const { return view_ ? view_->viewport() : nullptr; }

void ItemViewActions::schedule() { pending_.start(); }

void ItemViewActions::refresh() {
  if (!view_) return;
  QModelIndex target = hovered_.isValid() ? QModelIndex(hovered_) : view_->currentIndex();
  QRect rect;
  if (target.isValid()) {
    rect = view_->visualRect(target);
    if (!rect.isValid() || !rect.intersects(view_->viewport()->rect())) target = QModelIndex();
  }
  shown_ = target;
  place_(target, target.isValid() ? rect : QRect());
}

bool ItemViewActions::eventFilter(QObject* watched, QEvent* event) {
  if (view_ && watched == view_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QModelIndex at = view_->indexAt(e->position().toPoint());
        if (QModelIndex(hovered_) != at) {
          hovered_ = at;
          refresh();
        }
        break;
      }
      case QEvent::Leave:
        // Moving onto one of the buttons (children of the viewport) is no leave of the row.
        if (!view_->viewport()->rect().contains(view_->viewport()->mapFromGlobal(QCursor::pos()))) {
          hovered_ = QModelIndex();
          schedule();
        }
        break;
      case QEvent::Resize:
      case QEvent::LayoutRequest:
        schedule();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}
