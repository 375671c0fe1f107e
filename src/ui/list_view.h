#pragma once
// A list view that can leave room below its last row and show an empty view over itself:
// - bottomRoom: scrolled to its end, the rows stop that many pixels above the bottom of the view,
//   so that a floating button over that corner covers none of them (ui/floating_room.h says how
//   much); rows that fit together with the room do not scroll. The room counts as part of the
//   contents when the scroll range is worked out, so the scroll bar is shown or hidden once per
//   layout, at every number of rows. The view scrolls by pixel, and only up and down.
// - emptyView: a widget (the page's "nothing here yet") shown over the view's area while the
//   model has no rows. The list itself stays shown underneath, and the wheel over the empty view
//   reaches the list's viewport, so that a pull-to-refresh attached to it works on an empty list.
#include <QListView>
#include <QPointer>

namespace ui {

class ListView : public QListView {
  Q_OBJECT
public:
  explicit ListView(QWidget* parent = nullptr);

  void setModel(QAbstractItemModel* model) override;

  void setBottomRoom(int pixels);
  int bottomRoom() const { return bottomRoom_; }

  // The width a wrapping row of cards is laid out in. Qt keeps room for the vertical scroll bar
  // in it whether the bar shows or not, so that cards do not move when it comes or goes; a page
  // that sizes its cards to fill a row sizes them for this width, never the viewport's, or the
  // cards of a grid that only just fits would wrap differently with the bar and without it, and
  // bring it and take it away again and again.
  int wrapWidth() const;

  // The view takes `view` over (null: none).
  void setEmptyView(QWidget* view);
  QWidget* emptyView() const { return empty_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void updateGeometries() override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void placeEmptyView();
  int bottomRoom_ = 0;
  bool paddingContents_ = false;  // inside updateGeometries, the room added to the contents
  QPointer<QWidget> empty_;
  QList<QMetaObject::Connection> modelConnections_;
};

}  // namespace ui
