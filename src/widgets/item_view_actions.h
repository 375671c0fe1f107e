#pragma once
// Real buttons for the painted rows or cards of an item view, without a widget per row.
//
// The delegate paints a row's action buttons on every row. One set of real buttons (children of
// the view's viewport) lies exactly over the painted buttons of one row: the row under the mouse,
// or the view's current row while the mouse is elsewhere. So the buttons of any row can be
// clicked, reached with Tab from the current row and read by assistive technology under their
// names, while the view holds only as many widgets as one row has buttons.
//
//   auto* actions = new ItemViewActions(view, [=](const QModelIndex& index, const QRect& rect) {
//     edit->setVisible(index.isValid());
//     if (index.isValid()) edit->setGeometry(editRectIn(rect));
//   });
//   connect(edit, &QAbstractButton::clicked, this, [=] { openForm(actions->index()); });
//
// The placement runs again after every hover or current-row change, scroll, resize and model
// change; `index` is invalid when the buttons sit on no row (they must hide then).
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>

class QAbstractItemView;

class ItemViewActions : public QObject {
  Q_OBJECT
public:
  using Place = std::function<void(const QModelIndex& index, const QRect& itemRect)>;

  // Attaches to the view (and is deleted with it). The view gets mouse tracking.
  ItemViewActions(QAbstractItemView* view, Place place);

  // The row the buttons sit on; invalid when none.
  QModelIndex index() const { return shown_; }
  // The parent of the buttons.
  QWidget* container() const;
  // Places the buttons again now (after the rows changed their look).
  void refresh();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void schedule();
  QPointer<QAbstractItemView> view_;
  Place place_;
  QPersistentModelIndex hovered_;
  QPersistentModelIndex shown_;
  QTimer pending_;
};
