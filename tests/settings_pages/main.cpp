#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runSettingsControlsTests(int argc, char** argv);
int runHubProfileThemeTests(int argc, char** argv);
int runPrintPinTests(int argc, char** argv);
int runListsTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runSettingsControlsTests(argc, argv);
  failures += runHubProfileThemeTests(argc, argv);
  failures += runPrintPinTests(argc, argv);
  failures += runListsTests(argc, argv);
  return failures;
}
