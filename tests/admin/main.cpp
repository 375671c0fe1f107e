#include "support/test_env.h"

// This area holds two test objects; run both and fail when either fails.
int runUsersTests(int argc, char** argv);
int runRecycleBinTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runUsersTests(argc, argv);
  failures += runRecycleBinTests(argc, argv);
  return failures;
}
