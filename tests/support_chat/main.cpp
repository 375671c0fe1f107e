#include <time.h>

#include "support/test_env.h"

int runSupportChatTests(int argc, char** argv);

int main(int argc, char** argv) {
  // The time labels are checked in one fixed zone without daylight saving: UTC+5.
  qputenv("TZ", "Asia/Karachi");
  tzset();
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  return runSupportChatTests(argc, argv);
}
