#include "program_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <exception>

#include <qcoro/qcorotask.h>

#include "app/program_startup.h"
#include "app/startup.h"
#include "core/app_error.h"
#include "services/api_service.h"
#include "services/sync_manager.h"
#include "support/test_env.h"
#include "ui/app_keys.h"
#include "ui/messenger.h"

namespace e2e {

namespace {

// startApp, with a failure answered as no window (waiting on a task that throws would hang).
QCoro::Task<std::unique_ptr<MyApp>> startOrNothing() {
  try {
    auto starting = startApp(programStartupSteps());
    std::unique_ptr<MyApp> root = co_await starting;
    co_return root;
  } catch (const std::exception& e) {
    qWarning().noquote() << "start-up failed:" << errorText(e);
  }
  std::unique_ptr<MyApp> none;
  co_return none;
}

}  // namespace

RunningProgram::RunningProgram() {
  // As main does after installing the platform (the test process has the fake platform).
  ApiService::setNoInternetHandler(showNoInternetBadge);
  auto starting = startOrNothing();
  root_ = QCoro::waitFor(starting);
  if (!root_) {
    qWarning("the program did not start");
    return;
  }
  // The window controller's last stage: the window shown and focused.
  root_->resize(1400, 900);
  root_->show();
  if (!QTest::qWaitForWindowExposed(root_.get(), test_support::ceilingMs())) qWarning("the program's window was never exposed");
  // Made the active window here, whether or not the platform reports it so within the wait.
  QApplication::setActiveWindow(root_.get());
  (void)QTest::qWaitForWindowActive(root_.get(), 1000);
  QObject::connect(root_->messenger(), &ui::Messenger::snackBarShown, root_.get(), [this](const QString& text) {
    snacks_.append(text);
    // Each one goes at once so that the next one shows.
    QTimer::singleShot(0, root_.get(), [this] { root_->messenger()->hideCurrentSnackBar(); });
  });
}

RunningProgram::~RunningProgram() {
  // Passes and requests that the last step started end before the window goes.
  waitForSyncToSettle();
  (void)test_support::waitForQuiet(10000);
  root_.reset();
  ApiService::setNoInternetHandler({});
}

QWidget* RunningProgram::top() const {
  ui::Route* route = root_ ? root_->navigator()->top() : nullptr;
  return route ? route->content() : nullptr;
}

void RunningProgram::press(Qt::Key key, Qt::KeyboardModifiers modifiers) const {
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != root_.get()) target = root_.get();
  QTest::keyClick(target, key, modifiers);
}

bool RunningProgram::waitForSnack(const QString& text, int timeoutMs) const {
  return QTest::qWaitFor([this, text] { return snacks_.contains(text); }, timeoutMs);
}

void click(QWidget* widget) {
  if (!widget) return;
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void typeInto(QWidget* field, const QString& text) {
  if (!field) return;
  field->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

bool waitForSyncToSettle(int timeoutMs) {
  return QTest::qWaitFor([] { return !SyncManager::instance().isSyncing(); }, timeoutMs);
}

}  // namespace e2e
