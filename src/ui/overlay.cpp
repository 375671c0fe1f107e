/*
 * Keeps a list of widgets stacked over one area, each with a function that computes its geometry.
 * Event filters on the area and the entries trigger placing again. Guarded pointers turn null when
 * a widget is destroyed elsewhere, and such entries are pruned before the list is used without
 * null checks.
 */
#include "ui/overlay.h"

#include <QEvent>
#include <QWidget>

namespace ui {

Overlay::Overlay(QWidget* area) : QObject(area), area_(area) { area_->installEventFilter(this); }

void Overlay::insert(QWidget* entry, Placement placement) {
  if (!entry) return;
  prune();
  entry->setParent(area_);
  entry->installEventFilter(this);
  entries_.append(Entry{entry, std::move(placement)});
  place(entries_.last());
  // setParent() hides a widget, so it must be shown again; being placed first, it appears at its
  // spot.
  entry->show();
  entry->raise();
}

void Overlay::remove(QWidget* entry) {
  for (qsizetype i = 0; i < entries_.size(); ++i) {
    if (entries_[i].widget == entry) {
      entries_.removeAt(i);
      if (entry) {
        entry->removeEventFilter(this);
        entry->hide();
        // Deferred, so that an entry can be removed from its own event handler.
        entry->deleteLater();
      }
      return;
    }
  }
}

bool Overlay::contains(const QWidget* entry) const {
  for (const Entry& e : entries_) {
    if (e.widget && e.widget == entry) return true;
  }
  return false;
}

QList<QWidget*> Overlay::entries() const {
  QList<QWidget*> out;
  for (const Entry& e : entries_) {
    if (e.widget) out.append(e.widget);
  }
  return out;
}

void Overlay::raiseAll() {
  prune();
  // Raising in list order leaves the latest entry on top.
  for (Entry& e : entries_) e.widget->raise();
}

void Overlay::relayout() {
  prune();
  for (Entry& e : entries_) place(e);
}

void Overlay::place(Entry& e) {
  if (!e.widget || !e.placement) return;
  e.widget->setGeometry(e.placement(area_->rect(), e.widget));
}

void Overlay::prune() {
  entries_.removeIf([](const Entry& e) { return e.widget.isNull(); });
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) {
    relayout();
  } else if (event->type() == QEvent::LayoutRequest) {
    for (Entry& e : entries_) {
      if (e.widget == watched) place(e);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
