#include "support/test_env.h"

// This area holds two test objects; run both and fail when either fails.
int runSettingsCacheTests(int argc, char** argv);
int runDashboardCacheTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  test_support::installFakePlatform();
  int failures = runSettingsCacheTests(argc, argv);
  failures += runDashboardCacheTests(argc, argv);
  return failures;
}
