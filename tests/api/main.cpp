#include "support/test_env.h"

// This area holds several test objects; run them all and fail when any fails.
int runApiCoreTests(int argc, char** argv);
int runApiOperationTests(int argc, char** argv);
int runPdfShareTests(int argc, char** argv);
int runSilentServerTests(int argc, char** argv);
int runUnreadableReplyTests(int argc, char** argv);

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  test_support::installFakePlatform();
  int failures = runApiCoreTests(argc, argv);
  failures += runApiOperationTests(argc, argv);
  failures += runPdfShareTests(argc, argv);
  failures += runSilentServerTests(argc, argv);
  failures += runUnreadableReplyTests(argc, argv);
  return failures;
}
