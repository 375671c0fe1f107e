#include "support/test_env.h"

// This area holds three test objects; run them all and fail when any fails.
int runJsonTests(int argc, char** argv);
int runFormatTests(int argc, char** argv);
int runTypedNumberTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  test_support::installFakePlatform();
  int failures = runJsonTests(argc, argv);
  failures += runFormatTests(argc, argv);
  failures += runTypedNumberTests(argc, argv);
  return failures;
}
