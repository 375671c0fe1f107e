#include "app/my_app.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/build_config.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/app_keys.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "widgets/custom_title_bar.h"

namespace {

// The window is read as a frame named after the program.
QAccessibleInterface* appRootAccessible(const QString& key, QObject* object) {
  if (key == QLatin1String("MyApp")) {
    if (auto* w = qobject_cast<QWidget*>(object)) return new QAccessibleWidget(w, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

MyApp::MyApp(QWidget* parent) : QWidget(parent) {
  // Before anything asks for the window's accessible interface (a title change does).
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(appRootAccessible);
    return true;
  }();
  (void)accessibleInstalled;
  setObjectName(QStringLiteral("appRoot"));
  setWindowTitle(QString::fromLatin1(build_config::kProductName));
  setAccessibleName(QString::fromLatin1(build_config::kProductName));
}

MyApp::~MyApp() {
  // Routes still open complete (with no result) while the keys still lead here.
  delete navigator_;
  navigator_ = nullptr;
}

void MyApp::applyThemeStyle() {
  if (styled_) return;
  styled_ = true;
  qApp->setStyleSheet(appStyleSheet(ThemeService::current().value()));
  connect(&ThemeService::current(), &ThemeNotifier::changed, this,
          [](const AppTheme& theme) { qApp->setStyleSheet(appStyleSheet(theme)); });
}

QWidget* MyApp::pageParent() {
  buildFrame();
  return navigator_;
}

void MyApp::buildFrame() {
  if (navigator_) return;
  applyThemeStyle();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  titleBar_ = new CustomTitleBar(QString::fromLatin1(build_config::kProductName), this);
  titleBar_->setFixedHeight(kTitleBarHeight);
  layout->addWidget(titleBar_);
  navigator_ = new ui::Navigator(this);
  layout->addWidget(navigator_, 1);
  messenger_ = new ui::Messenger(this);
  messenger_->setOverlay(navigator_->overlay());
}

void MyApp::start(bool isLoggedIn, QWidget* firstPage) {
  if (started_) return;
  started_ = true;
  isLoggedIn_ = isLoggedIn;
  buildFrame();
  appNavigatorKey.attach(navigator_);
  scaffoldMessengerKey.attach(messenger_);
  navigator_->pushPage(firstPage);
}

void MyApp::keyPressEvent(QKeyEvent* event) {
  // Escape pressed while nothing inside the navigator has the focus still leaves its top.
  if (event->key() == Qt::Key_Escape && navigator_ && navigator_->escapeTop()) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
