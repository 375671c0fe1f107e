#include "services/local_database_service.h"
#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runCustomersListTests(int argc, char** argv);
int runCustomerFormTests(int argc, char** argv);
int runCustomerDetailTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runCustomersListTests(argc, argv);
  failures += runCustomerFormTests(argc, argv);
  failures += runCustomerDetailTests(argc, argv);
  // The tests' store (put in place by replaceInstance) ends while the application object exists.
  LocalDatabaseService::replaceInstance(nullptr);
  return failures;
}
