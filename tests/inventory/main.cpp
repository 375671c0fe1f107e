#include "services/local_database_service.h"
#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runItemsTests(int argc, char** argv);
int runItemPagesTests(int argc, char** argv);
int runStockTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runItemsTests(argc, argv);
  failures += runItemPagesTests(argc, argv);
  failures += runStockTests(argc, argv);
  // The tests' store (put in place by replaceInstance) ends while the application object exists.
  LocalDatabaseService::replaceInstance(nullptr);
  return failures;
}
