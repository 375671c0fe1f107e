#include "services/local_database_service.h"
#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runReturnChargeTests(int argc, char** argv);
int runRentalsRowsTests(int argc, char** argv);
int runReturnDialogTests(int argc, char** argv);
int runRentalsScreenTests(int argc, char** argv);
int runRentalDetailTests(int argc, char** argv);
int runRentalListTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  // The process-wide store is made first, so that it (and every store put in its place) ends
  // with the application object.
  LocalDatabaseService::instance();
  int failures = runReturnChargeTests(argc, argv);
  failures += runRentalsRowsTests(argc, argv);
  failures += runReturnDialogTests(argc, argv);
  failures += runRentalsScreenTests(argc, argv);
  failures += runRentalDetailTests(argc, argv);
  failures += runRentalListTests(argc, argv);
  return failures;
}
