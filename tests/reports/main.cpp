#include "services/local_database_service.h"
#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runReportLogicTests(int argc, char** argv);
int runReportsScreenTests(int argc, char** argv);
int runCatalogueTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runReportLogicTests(argc, argv);
  failures += runReportsScreenTests(argc, argv);
  failures += runCatalogueTests(argc, argv);
  // The tests' store (put in place by replaceInstance) ends while the application object exists.
  LocalDatabaseService::replaceInstance(nullptr);
  return failures;
}
