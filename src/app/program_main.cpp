#include "app/program_main.h"

#include <QApplication>
#include <QFontMetrics>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <exception>
#include <memory>

#include "app/my_app.h"
#include "app/program_startup.h"
#include "core/app_error.h"
#include "core/build_config.h"
#include "platform/share_facility.h"
#include "platform/system_platform.h"
#include "platform/widgets/widget_image_picker.h"
#include "platform/widgets/widget_window_controller.h"
#include "services/api_service.h"
#include "services/pdf_share_service.h"
#include "services/program_end.h"
#include "ui/app_keys.h"
#include "widgets/custom_title_bar.h"
#include "widgets/refused_changes_notice.h"
#include "widgets/share_dialog.h"

namespace {

void failStartup(const QString& why) {
  std::fprintf(stderr, "%s could not start: %s\n", build_config::kProductName,
               why.toLocal8Bit().constData());
  // Ends the event loop as soon as it runs, with a non-zero exit code.
  QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

}  // namespace

int programMain(int argc, char* argv[], const ProgramHooks& hooks) {
  // 1. The user-interface binding and the platform facilities.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(build_config::kProductName));
  QApplication::setOrganizationName(QString::fromLatin1(build_config::kProductName));
  QApplication::setApplicationVersion(QString::fromLatin1(build_config::kAppVersion));
  // The desktop entry the window belongs to: Wayland docks match the window by it (X11 docks by
  // the window's class, the application name, which the entry names as its StartupWMClass).
  QApplication::setDesktopFileName(QString::fromLatin1(build_config::kDesktopId));
  if (hooks.started) hooks.started(app);
  // The title bar's icon is read on a worker thread while the rest of start-up runs, and so is
  // the font database (the font configuration and the list of fonts, read once per process):
  // the first text the window lays out finds it ready.
  preloadAppIcon();
  (void)QtConcurrent::run([font = QApplication::font()] { (void)QFontMetrics(font).height(); });
  installSystemPlatform();
  if (hooks.platformInstalled) hooks.platformInstalled();
  // Invoices shared more than a day ago leave the private temporary folder, on a worker thread
  // while start-up goes on.
  (void)QtConcurrent::run([now = QDateTime::currentDateTime()] { PdfShareService::removeOldInvoices(now); });
  WindowController::install(createWidgetWindowController());
  ApiService::setNoInternetHandler(showNoInternetBadge);
  // A change the server refused in a sync pass is told at once, over whatever page is shown.
  refused_notice::install();
  // Sharing a file asks, inside the window, whether to open it or save a copy.
  ShareFacility::install(createDesktopShareFacility(inWindowShareHooks()));
  // Photos of identity cards: the camera, or a file choice where there is none, inside the window.
  ImagePicker::install(createWidgetImagePicker());

  std::unique_ptr<MyApp> root;
  auto start = [&root]() -> QCoro::Task<> {
    try {
      auto starting = startApp(programStartupSteps());
      root = co_await starting;
    } catch (const std::exception& e) {
      failStartup(errorText(e));
    } catch (...) {
      failStartup(QStringLiteral("unknown failure"));
    }
  };
  start();
  const int code = app.exec();
  root.reset();
  // Requests, workers and the local store end before the application object goes.
  program_end::finish();
  return code;
}
