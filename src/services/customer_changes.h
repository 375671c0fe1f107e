#pragma once
// Tells the pages that show customers that the shop's customers may have changed, so that they
// read them again: after a customer was created or edited here (once the sync pass that pushes it
// has ended), after one was deleted, and after a sync pass asked for from the keyboard.
//
// The notice carries nothing: a page that follows it reads the list again in its own way.
#include <QObject>

#include <qcoro/qcorotask.h>

class CustomerChanges : public QObject {
  Q_OBJECT
public:
  // The program's notifier. Created on first use on the window's thread.
  static CustomerChanges& instance();

  // Emits changed() now.
  void announce();
  // Emits changed() once no sync pass runs (at once when none does): a customer kept in the sync
  // queue reaches the server in the pass its queueing started.
  QCoro::Task<> announceAfterSync();

  // Whether a notice waits for a sync pass to end.
  bool pending() const { return waiting_ > 0; }

Q_SIGNALS:
  void changed();

private:
  explicit CustomerChanges(QObject* parent = nullptr) : QObject(parent) {}
  int waiting_ = 0;
};
