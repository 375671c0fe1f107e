#pragma once
// The program as it starts for a user: startApp with the program's own start-up steps (the
// stored session, the sync manager, the first page, the keyboard shortcuts), its window shown,
// against whatever server app_config points at. Tests drive it through its widgets.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/my_app.h"
#include "ui/navigator.h"

namespace ui {
class Messenger;
}

namespace e2e {

class RunningProgram {
public:
  // Starts the program and waits until its window is shown with its first page; `started()` is
  // false (with a test message) when start-up failed.
  RunningProgram();
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return root_ != nullptr; }
  MyApp& root() const { return *root_; }
  ui::Navigator& navigator() const { return *root_->navigator(); }
  ui::Messenger& messenger() const { return *root_->messenger(); }

  // The content of the route on top of the navigator (a page, dialog or sheet).
  QWidget* top() const;
  // The route on top, when its content is a T.
  template <typename T>
  T* topAs() const {
    return qobject_cast<T*>(top());
  }
  // Waits until the content on top is a T; answers it (null after the wait).
  template <typename T>
  T* waitForTop(int timeoutMs = test_support::ceilingMs()) const {
    (void)QTest::qWaitFor([this] { return topAs<T>() != nullptr; }, timeoutMs);
    return topAs<T>();
  }
  // Presses a key combination on the window, as a user at the keyboard does.
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;

  // Every snack bar text shown since the program started, in order.
  const QStringList& snacks() const { return snacks_; }
  bool waitForSnack(const QString& text, int timeoutMs = test_support::ceilingMs()) const;

private:
  std::unique_ptr<MyApp> root_;
  QStringList snacks_;
};

// The widget named `name` of type T under `parent`; a warning names it when there is none.
template <typename T>
T* part(const QWidget* parent, const char* name) {
  T* w = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  if (!w) qWarning("no %s named %s", T::staticMetaObject.className(), name);
  return w;
}

// Clicks a widget in the middle, as the mouse does.
void click(QWidget* widget);
// Types `text` into a text field in place of what it holds.
void typeInto(QWidget* field, const QString& text);
// Waits until no sync pass runs.
bool waitForSyncToSettle(int timeoutMs = test_support::ceilingMs());

}  // namespace e2e
