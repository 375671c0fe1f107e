#pragma once
// What the customer screens' tests share: a signed-in shop on the fake shop server with a fresh
// local store (store/sync_fixture.h), a record of the snack bars shown, and small finders.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLabel>
#include <QListView>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include "store/sync_fixture.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "ui/messenger.h"
#include "ui/navigator.h"

namespace customers_test {

using namespace store_test;

// Every snack bar text the messenger shows from now on; `all()` first shows (and hides) the
// ones still queued, so a test needs not wait for them.
class SnackLog {
public:
  explicit SnackLog(ui::Messenger& messenger) : messenger_(messenger) {
    QObject::connect(&messenger, &ui::Messenger::snackBarShown, &guard_, [this](const QString& t) { texts_ << t; });
  }
  QStringList all() {
    while (!messenger_.currentText().isEmpty()) messenger_.hideCurrentSnackBar();
    return texts_;
  }
  void clear() {
    messenger_.clearSnackBars();
    texts_.clear();
  }

private:
  ui::Messenger& messenger_;
  QObject guard_;
  QStringList texts_;
};

// The texts of a view's rows, as assistive technology reads them.
inline QStringList rowTexts(const QAbstractItemView* view) {
  QStringList out;
  const QAbstractItemModel* m = view->model();
  for (int i = 0; i < m->rowCount(); ++i) out << m->index(i, 0).data(Qt::DisplayRole).toString();
  return out;
}

template <typename T = QWidget>
T* child(const QWidget* parent, const QString& name) {
  return parent ? parent->findChild<T*>(name) : nullptr;
}

inline QString labelText(const QWidget* parent, const QString& name) {
  const auto* l = child<QLabel>(parent, name);
  return l ? l->text() : QStringLiteral("<no %1>").arg(name);
}

// Shown as a person would see it: the widget and its parents up to `top` are visible.
inline bool isShown(const QWidget* w) { return w && w->isVisible(); }

// Waits for the next loadFinished() of a screen.
template <typename Screen>
bool waitLoaded(Screen* screen, int timeoutMs = test_support::ceilingMs()) {
  QSignalSpy spy(screen, &Screen::loadFinished);
  return spy.wait(timeoutMs);
}

// Selects a row of a view and makes its floating buttons sit on it.
inline void selectRow(QAbstractItemView* view, int row) {
  view->setCurrentIndex(view->model()->index(row, 0));
  test_support::settle();
}

}  // namespace customers_test
