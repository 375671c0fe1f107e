#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runSavingsTests(int argc, char** argv);
int runSeparationTests(int argc, char** argv);
int runLoaderTests(int argc, char** argv);
int runProfitSplitTests(int argc, char** argv);
int runCapitalTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runSavingsTests(argc, argv);
  failures += runSeparationTests(argc, argv);
  failures += runLoaderTests(argc, argv);
  failures += runProfitSplitTests(argc, argv);
  failures += runCapitalTests(argc, argv);
  return failures;
}
