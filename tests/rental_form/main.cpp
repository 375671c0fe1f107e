/*
 * Prepares the process before the application object exists and installs the fake platform before
 * the first test object runs. The five runners then share one process, and their return values are
 * added up, so zero means that none reported a failure.
 */
#include "support/test_env.h"

// This area holds several test objects; run all and fail when any fails.
int runRentalFormLogicTests(int argc, char** argv);
int runRentalFormTests(int argc, char** argv);
int runItemSheetTests(int argc, char** argv);
int runImagePickerTests(int argc, char** argv);
int runRentalFormEndToEndTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = runRentalFormLogicTests(argc, argv);
  failures += runRentalFormTests(argc, argv);
  failures += runItemSheetTests(argc, argv);
  failures += runImagePickerTests(argc, argv);
  failures += runRentalFormEndToEndTests(argc, argv);
  return failures;
}
