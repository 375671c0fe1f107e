#include "services/local_database_service.h"
#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runPartnersLogicTests(int argc, char** argv);
int runPartnersPagesTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runPartnersLogicTests(argc, argv);
  failures += runPartnersPagesTests(argc, argv);
  LocalDatabaseService::replaceInstance(nullptr);
  return failures;
}
