// The floor of the idle benchmark: a bare frameless Qt window of the program's size with one
// label, shown and then left alone.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "idle_meter.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window.resize(1400, 900);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Dashboard"), &window), 0, Qt::AlignCenter);
  window.show();
  idle_meter::measureAfter(app, idle_meter::settleMs(), idle_meter::measureMs());
  return app.exec();
}
