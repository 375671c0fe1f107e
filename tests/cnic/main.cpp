#include "support/test_env.h"

int runCnicFormatterTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  QApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  return runCnicFormatterTests(argc, argv);
}
