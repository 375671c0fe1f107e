#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "platform/system_platform.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrelle"));
  QApplication::setOrganizationName(QStringLiteral("Kestrelle"));
  installSystemPlatform();

  QWidget window;
  window.setWindowTitle(QStringLiteral("Kestrelle"));
  window.resize(1400, 900);
  window.setMinimumSize(1100, 700);
  window.setStyleSheet(QStringLiteral("background-color: #111827;"));
  if (const QScreen* screen = window.screen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();
  return app.exec();
}
