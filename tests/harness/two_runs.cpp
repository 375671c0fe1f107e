// A test program of two test objects run one after the other in one process, as the areas with
// several objects are, that ends in abort(): in its second run (HARNESS_ABORT=run) or after both,
// where the leak check reports at exit (HARNESS_ABORT=exit). tst_harness runs it and expects it to
// end at once, killed by the signal.
#include <QTest>
#include <cstdlib>

#include "support/test_env.h"

class FirstRun : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void passes() { QVERIFY(true); }
};

class SecondRun : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void endsAsAskedTo() {
    if (qgetenv("HARNESS_ABORT") == "run") std::abort();
  }
};

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  FirstRun first;
  int failures = QTest::qExec(&first, argc, argv);
  SecondRun second;
  failures += QTest::qExec(&second, argc, argv);
  if (qgetenv("HARNESS_ABORT") == "exit") std::abort();
  return failures;
}

#include "two_runs.moc"
