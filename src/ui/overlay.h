#pragma once
// The layer above every route of a navigator: the top notification, the "No Internet" badge and
// the snack bars live here, so they stay on screen whatever page is pushed or closed.
//
//   nav->overlay()->insert(banner, [](const QRect& area, QWidget* entry) {
//     const QSize s = entry->sizeHint();
//     return QRect(area.right() - 20 - s.width(), area.top() + 70, s.width(), s.height());
//   });
//   ...
//   nav->overlay()->remove(banner);   // idempotent; the entry is deleted later
//
// An entry takes the mouse only where it lies; clicks elsewhere reach the routes below.
// Entries inserted later lie above earlier ones.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QWidget;

namespace ui {

class Overlay : public QObject {
  Q_OBJECT
public:
  // Answers the entry's geometry inside the area (area = the page area's rectangle).
  using Placement = std::function<QRect(const QRect& area, QWidget* entry)>;

  explicit Overlay(QWidget* area);

  // Shows `entry` above every route and above the earlier entries, placed by `placement` now
  // and whenever the area's size or the entry's size hint changes. The overlay takes ownership.
  void insert(QWidget* entry, Placement placement);
  // Removes the entry and deletes it later. An entry that is already gone is ignored.
  void remove(QWidget* entry);
  bool contains(const QWidget* entry) const;
  QList<QWidget*> entries() const;
  QWidget* area() const { return area_; }

  // Keeps the entries above the routes (the navigator calls it after each push).
  void raiseAll();
  // Places every entry again.
  void relayout();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Entry {
    QPointer<QWidget> widget;
    Placement placement;
  };
  void place(Entry& e);
  void prune();
  QWidget* area_;
  QList<Entry> entries_;
};

}  // namespace ui
