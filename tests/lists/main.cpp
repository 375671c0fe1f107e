#include <QApplication>

#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runRecordSetTests(int argc, char** argv);
int runRecordListTests(int argc, char** argv);
int runListPageTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runRecordSetTests(argc, argv);
  failures += runRecordListTests(argc, argv);
  failures += runListPageTests(argc, argv);
  return failures;
}
