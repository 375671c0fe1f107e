// The capital form saved over and over through its page: each save with a note goes to the shop
// whole, the ledger reloads after each, and nothing in the save corrupts the heap (this area runs
// under the address sanitizer, which stops the program at the first bad free).
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>

#include "finance/finance_fixture.h"
#include "screens/finance/capital_transactions_screen.h"

using namespace finance_test;

class CapitalTest : public QObject {
  Q_OBJECT

  ShopFixture f;

  static bool ledgerLoaded(CapitalTransactionsScreen* ledger) {
    return !ledger->isLoading() || waitSignal(ledger, &CapitalTransactionsScreen::loadFinished);
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }

  void twentySavesWithNotes() {
    const auto shop = f.newCase();
    Json partner = Json::object();
    partner["name"] = "Imran";
    const long long partnerId = f.shop.insert(shop.tenantId, "partners", partner);
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto route = app.navigator().pushPage(new CapitalTransactionsScreen(partnerId, QStringLiteral("Imran")));
    auto* ledger = qobject_cast<CapitalTransactionsScreen*>(app.top()->content());
    QVERIFY(ledger);
    QVERIFY(ledgerLoaded(ledger));

    constexpr int kSaves = 20;
    QStringList notes;
    for (int i = 0; i < kSaves; ++i) {
      QTest::mouseClick(child<QPushButton>(ledger, "newTransactionButton"), Qt::LeftButton);
      QTRY_VERIFY(qobject_cast<CapitalTransactionFormScreen*>(app.top()->content()));
      auto* form = qobject_cast<CapitalTransactionFormScreen*>(app.top()->content());
      QCOMPARE(child<QComboBox>(form, "capitalPartnerPicker")->currentText(), QStringLiteral("Imran"));
      child<QLineEdit>(form, "capitalAmountField")->setText(QString::number(100 + i));
      // Long enough to live on the heap; trimmed before it is sent.
      notes << QStringLiteral("Save %1: cash from the counter, \u0631\u0642\u0645 <b>kept</b>\nsecond line").arg(i + 1);
      child<QPlainTextEdit>(form, "capitalNoteField")->setPlainText(QStringLiteral("  ") + notes.last() + QStringLiteral("\n "));
      form->setDate(QDate(2024, 3, 1).addDays(i));
      QSignalSpy reloaded(ledger, &CapitalTransactionsScreen::loadFinished);
      QTest::mouseClick(child<QPushButton>(form, "saveTransactionButton"), Qt::LeftButton);
      QVERIFY2(reloaded.wait(test_support::ceilingMs()), qPrintable(QStringLiteral("save %1: the ledger did not reload").arg(i + 1)));
      QCOMPARE(app.top()->content(), ledger);
    }

    // Each save's amount says which one it was; the shop lists them in its own order.
    const Json stored = f.shop.records(shop.tenantId, "capital_transactions");
    QCOMPARE(int(stored.size()), kSaves);
    QSet<int> seen;
    for (const Json& t : stored) {
      const int i = int(t["amount"].get<double>()) - 100;
      QVERIFY(i >= 0 && i < kSaves && !seen.contains(i));
      seen.insert(i);
      QCOMPARE(QString::fromStdString(t["note"].get<std::string>()), notes[i]);
      QCOMPARE(QString::fromStdString(t["date"].get<std::string>()), QDate(2024, 3, 1).addDays(i).toString(Qt::ISODate));
      QCOMPARE(t["type"].get<std::string>(), std::string("initial_investment"));
      QCOMPARE(t["partner_id"].get<long long>(), partnerId);
    }
    QCOMPARE(int(ledger->transactions().size()), kSaves);
    QCOMPARE(snacks.all(), QStringList(kSaves, QStringLiteral("Transaction saved")));
  }
};

int runCapitalTests(int argc, char** argv) {
  CapitalTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_capital.moc"
