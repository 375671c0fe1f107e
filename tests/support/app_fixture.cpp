/*
 * Builds the root window around one page, shows it and waits for it to be exposed and active, then
 * hands out references into it that last only as long as the fixture.
 */
#include "support/app_fixture.h"

#include <QApplication>
#include <QTest>

#include "app/my_app.h"
#include "platform/window_controller.h"
#include "ui/navigator.h"
#include "widgets/custom_title_bar.h"

namespace test_support {

AppFixture::AppFixture(QWidget* firstPage, bool isLoggedIn) {
  // Done before the window is created; controller_ stays null when a test installed its own
  // controller, and the destructor then leaves that one in place.
  if (!WindowController::isInstalled()) {
    auto fake = std::make_unique<ManualWindowController>();
    controller_ = fake.get();
    WindowController::install(std::move(fake));
  }
  root_ = std::make_unique<MyApp>();
  if (!firstPage) {
    firstPage = new QWidget();
    firstPage->setObjectName(QStringLiteral("firstPage"));
  }
  root_->start(isLoggedIn, firstPage);
  root_->resize(1400, 900);
  root_->show();
  if (!QTest::qWaitForWindowExposed(root_.get(), test_support::ceilingMs())) qWarning("AppFixture: the window was never exposed");
  // Keyboard focus works the same with and without a window manager: the window is made the
  // active one here, whether or not the platform reports it so within the wait.
  QApplication::setActiveWindow(root_.get());
  (void)QTest::qWaitForWindowActive(root_.get(), 1000);
}

AppFixture::~AppFixture() {
  // The window is destroyed while a controller is still installed, so teardown code can reach one.
  root_.reset();
  if (controller_) WindowController::install(nullptr);
}

ui::Navigator& AppFixture::navigator() const { return *root_->navigator(); }
ui::Overlay& AppFixture::overlay() const { return *root_->navigator()->overlay(); }
ui::Messenger& AppFixture::messenger() const { return *root_->messenger(); }
CustomTitleBar& AppFixture::titleBar() const { return *root_->titleBar(); }
ui::Route* AppFixture::top() const { return root_->navigator()->top(); }

QVariant AppFixture::waitFor(QCoro::Task<QVariant>& task, int timeoutMs) {
  // This wait carries the time limit; QCoro::waitFor below is reached with a finished task and
  // just fetches the result.
  if (!QTest::qWaitFor([&task] { return task.isReady(); }, timeoutMs)) {
    qWarning("AppFixture::waitFor: the task did not complete");
    return {};
  }
  return QCoro::waitFor(task);
}

}  // namespace test_support
