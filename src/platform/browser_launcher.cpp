#include "platform/browser_launcher.h"

#include <QDesktopServices>

#include "core/app_error.h"

namespace {

class DesktopBrowserLauncher final : public BrowserLauncher {
public:
  void open(const QUrl& url) override {
    if (!QDesktopServices::openUrl(url)) {
      throw AppError(QStringLiteral("The web browser could not be opened"));
    }
  }
};

}  // namespace

std::unique_ptr<BrowserLauncher> createDesktopBrowserLauncher() {
  return std::make_unique<DesktopBrowserLauncher>();
}
