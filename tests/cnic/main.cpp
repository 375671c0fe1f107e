#include "support/test_env.h"

// This area holds three test objects; run all and fail when any fails.
int runCnicFormatterTests(int argc, char** argv);
int runCnicExtractionTests(int argc, char** argv);
int runCnicScannerTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runCnicFormatterTests(argc, argv);
  failures += runCnicExtractionTests(argc, argv);
  failures += runCnicScannerTests(argc, argv);
  return failures;
}
