// The program itself, as it starts, until its sign-in page is first painted.
#include <QApplication>
#include <QWidget>

#include "app/program_main.h"
#include "first_paint.h"

int main(int argc, char* argv[]) {
  ProgramHooks hooks;
  hooks.started = [](QApplication& app) {
    first_paint::watch(app, [](QWidget* widget) {
      for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("LoginScreen")) return true;
      }
      return false;
    });
  };
  return programMain(argc, argv, hooks);
}
