#pragma once
// The root window (title bar, navigator, messenger) started with one page, without the rest of
// start-up, for tests of screens and of the toolkit:
//
//   test_support::AppFixture app(new ItemsScreen());
//   ui::Navigator& nav = app.navigator();
//   auto result = nav.showDialog(content);       // a QCoro::Task<QVariant>
//   QCOMPARE(nav.top()->kind(), ui::Route::Kind::Dialog);
//   nav.dismissTop();
//   QVERIFY(!app.waitFor(result).isValid());
//
// It installs a ManualWindowController when no window controller is installed (and removes it
// again), attaches appNavigatorKey and scaffoldMessengerKey, and shows the window at 1400x900.
#include <QVariant>
#include <QWidget>
#include <memory>

#include <qcoro/qcorotask.h>

#include "support/test_wait.h"

class CustomTitleBar;
class ManualWindowController;
#include "app/my_app.h"

namespace ui {
class Messenger;
class Navigator;
class Overlay;
class Route;
}  // namespace ui

namespace test_support {

class AppFixture {
public:
  // `firstPage` null: an empty page named "firstPage".
  explicit AppFixture(QWidget* firstPage = nullptr, bool isLoggedIn = false);
  ~AppFixture();
  AppFixture(const AppFixture&) = delete;
  AppFixture& operator=(const AppFixture&) = delete;

  MyApp& root() const { return *root_; }
  ui::Navigator& navigator() const;
  ui::Overlay& overlay() const;
  ui::Messenger& messenger() const;
  CustomTitleBar& titleBar() const;
  // The fake window controller, when the fixture installed one.
  ManualWindowController* windowController() const { return controller_; }
  ui::Route* top() const;

  // Processes events until the task completes (at most `timeoutMs`); answers its result, or an
  // invalid QVariant with a test failure message when it did not complete.
  static QVariant waitFor(QCoro::Task<QVariant>& task, int timeoutMs = ceilingMs());

private:
  std::unique_ptr<MyApp> root_;
  ManualWindowController* controller_ = nullptr;
};

}  // namespace test_support
