// The floor of the start-up benchmark: a bare frameless Qt window of the program's size with one
// label, shown and painted once.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "first_paint.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  window.resize(1400, 900);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Sign in"), &window), 0, Qt::AlignCenter);
  first_paint::watch(app, [&window](QWidget* widget) { return widget == &window; });
  window.show();
  return app.exec();
}
