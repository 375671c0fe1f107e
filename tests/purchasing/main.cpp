#include "services/local_database_service.h"
#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runPurchasingLogicTests(int argc, char** argv);
int runPurchasesTests(int argc, char** argv);
int runSuppliersTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runPurchasingLogicTests(argc, argv);
  failures += runPurchasesTests(argc, argv);
  failures += runSuppliersTests(argc, argv);
  LocalDatabaseService::replaceInstance(nullptr);
  return failures;
}
