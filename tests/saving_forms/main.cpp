// Every form of the program that saves, driven through its page twice: once with every optional
// field filled and once with every optional field left empty, against the fake shop. Each row
// checks what the shop received and what it keeps, field by field.
#include <QRegularExpression>
#include <QTest>

#include "saving_forms/saving_forms.h"
#include "services/local_database_service.h"
#include "support/test_env.h"

using namespace saving_forms;

namespace {

const std::vector<Form>& allForms() {
  static const std::vector<Form> forms = [] {
    std::vector<Form> out;
    for (auto part : {rentalForms, inventoryForms, financeForms, settingsForms}) {
      for (Form& f : part()) out.push_back(std::move(f));
    }
    return out;
  }();
  return forms;
}

}  // namespace

class SavingFormsTest : public QObject {
  Q_OBJECT

  SyncFixture f;

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    store_test::settle();
    f.stop();
  }
  void cleanup() { store_test::settle(); }

  void save_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("filled");
    const std::vector<Form>& forms = allForms();
    for (int i = 0; i < int(forms.size()); ++i) {
      QTest::addRow("%s, filled", forms[i].name) << i << true;
      if (forms[i].withEmptyRow) QTest::addRow("%s, empty", forms[i].name) << i << false;
    }
  }

  void save() {
    QFETCH(int, form);
    QFETCH(bool, filled);
    QString failure;
    try {
      Row row(f, filled);
      allForms()[form].drive(row);
      // What the page below shows of the saved record, once it has been laid out.
      if (qEnvironmentVariableIsSet("SHOP_SCREENSHOT_DIR")) {
        QString shot = QStringLiteral("saving_forms_%1_%2").arg(QString::fromLatin1(allForms()[form].name),
                                                                 filled ? QStringLiteral("filled") : QStringLiteral("empty"));
        shot.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_"));
        test_support::saveScreenshot(&row.app.root(), shot);
      }
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) QFAIL(qPrintable(failure));
  }
};

int main(int argc, char** argv) {
  test_support::prepareProcess();
  test_support::TestApplication app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  test_support::installFakePlatform();
  int failures = 0;
  {
    SavingFormsTest test;
    failures = QTest::qExec(&test, argc, argv);
  }
  // The tests' store (put in place by replaceInstance) ends while the application object exists.
  LocalDatabaseService::replaceInstance(nullptr);
  return failures;
}

#include "main.moc"
