#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runLocalStoreTests(int argc, char** argv);
int runSyncTests(int argc, char** argv);
int runRepositoriesTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  test_support::installFakePlatform();
  int failures = runLocalStoreTests(argc, argv);
  failures += runSyncTests(argc, argv);
  failures += runRepositoriesTests(argc, argv);
  return failures;
}
