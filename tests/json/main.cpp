#include "support/test_env.h"

// This area holds two test objects; run both and fail when either fails.
int runJsonTests(int argc, char** argv);
int runFormatTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  QApplication app(argc, argv);
  test_support::installFakePlatform();
  int failures = runJsonTests(argc, argv);
  failures += runFormatTests(argc, argv);
  return failures;
}
