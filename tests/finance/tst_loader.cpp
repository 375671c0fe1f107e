// Loader incomes: the card texts and totals, the form's checks and live summary, the sixteen-key
// body against the shop, edit prefill from the server's texts, delete and the failed load.
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

#include "finance/finance_fixture.h"
#include "platform/clock.h"
#include "screens/finance/loader_income_form_screen.h"
#include "screens/finance/loader_income_logic.h"
#include "screens/finance/loader_incomes_screen.h"
#include "support/test_env.h"
#include "ui/record_list.h"
#include "ui/state_views.h"
#include "widgets/settings/settings_toggle.h"

using namespace finance_test;

class LoaderTest : public QObject {
  Q_OBJECT

  ShopFixture f;

  static LoaderIncomesScreen* openList(test_support::AppFixture& app) {
    auto* page = new LoaderIncomesScreen();
    QSignalSpy loaded(page, &LoaderIncomesScreen::loadFinished);
    app.navigator().pushPage(page);
    return loaded.wait(test_support::ceilingMs()) ? page : nullptr;
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }

  void cardTexts_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("vehicle");
    QTest::addColumn<QString>("trips");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("net");
    QTest::addColumn<bool>("loss");
    QTest::addColumn<bool>("partner");
    QTest::newRow("full") << QByteArray(R"({"vehicle_number":"LES-1","trips_count":3,"driver_name":"Ali","route_from":"Lahore",)"
                                        R"("route_to":"Multan","income_date":"2025-03-07T00:00:00.000000Z","total_income":"1500.50",)"
                                        R"("net_profit":-2500,"has_partner_sharing":true})")
                          << "LES-1" << "3x" << "Ali \u2022 Lahore \u2192 Multan" << "7 Mar 2025" << "Income: Rs 1,501" << "Rs -2,500"
                          << true << true;
    QTest::newRow("nothing") << QByteArray(R"({})") << "No vehicle" << "1x" << "No driver \u2022 \u2014 \u2192 \u2014" << "" << "Income: Rs 0"
                             << "Rs 0" << false << false;
    QTest::newRow("empty vehicle, sharing 1") << QByteArray(R"({"vehicle_number":"","has_partner_sharing":1,"income_date":"soon"})")
                                              << "" << "1x" << "No driver \u2022 \u2014 \u2192 \u2014" << "soon" << "Income: Rs 0" << "Rs 0"
                                              << false << true;
    QTest::newRow("sharing as text") << QByteArray(R"({"has_partner_sharing":"1","trips_count":null})") << "No vehicle" << "1x"
                                     << "No driver \u2022 \u2014 \u2192 \u2014" << "" << "Income: Rs 0" << "Rs 0" << false << false;
  }
  void cardTexts() {
    QFETCH(QByteArray, entry);
    const auto c = loader_income::card(Json::parse(entry.toStdString()));
    QTEST(c.vehicle, "vehicle");
    QTEST(c.trips, "trips");
    QTEST(c.driverRoute, "route");
    QTEST(c.date, "date");
    QTEST(c.income, "income");
    QTEST(c.net, "net");
    QTEST(c.netNegative, "loss");
    QTEST(c.partnerSharing, "partner");
  }

  void totals() {
    const Json entries = Json::parse(R"([{"total_income":1234567,"net_profit":-2500},{"total_income":"0.5"},{"net_profit":null}])");
    QCOMPARE(loader_income::moneyText(loader_income::totalIncome(entries)), QStringLiteral("Rs 1,234,568"));
    QCOMPARE(loader_income::moneyText(loader_income::totalNet(entries)), QStringLiteral("Rs -2,500"));
  }

  void formCheck_data() {
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("fuel");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("trips");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("sentTrips");
    QTest::addColumn<double>("sentFuel");
    QTest::newRow("zero income, empty expenses") << "0" << "" << "" << "" << "" << qint64(1) << 0.0;
    QTest::newRow("blanks around") << " 1500 " << " 200.5 " << "0" << " 4 " << "" << qint64(4) << 200.5;
    QTest::newRow("empty income") << "" << "" << "" << "1" << "Enter valid total income" << qint64(0) << 0.0;
    QTest::newRow("negative income") << "-5" << "" << "" << "1" << "Enter valid total income" << qint64(0) << 0.0;
    QTest::newRow("income with commas") << "1,500" << "" << "" << "1" << "Enter valid total income" << qint64(0) << 0.0;
    QTest::newRow("fuel with commas") << "100" << "1,500" << "" << "1" << "Fuel expense must be a plain number, such as 1500"
                                      << qint64(0) << 0.0;
    QTest::newRow("fuel as a word") << "100" << "abc" << "" << "1" << "Fuel expense must be a plain number, such as 1500"
                                    << qint64(0) << 0.0;
    QTest::newRow("negative driver") << "100" << "" << "-5" << "1" << "Driver expense cannot be negative" << qint64(0) << 0.0;
    QTest::newRow("trips 2.5") << "100" << "" << "" << "2.5" << "Trips must be a whole number of 0 or more" << qint64(0) << 0.0;
    QTest::newRow("negative trips") << "100" << "" << "" << "-3" << "Trips must be a whole number of 0 or more" << qint64(0) << 0.0;
    QTest::newRow("income in exponent form") << "1e20" << "" << "" << "1" << "Enter valid total income" << qint64(0) << 0.0;
    QTest::newRow("income beyond a double") << "1e309" << "" << "" << "1" << "Enter valid total income" << qint64(0) << 0.0;
    QTest::newRow("twenty-digit income") << "12345678901234567890" << "" << "" << "1"
                                         << "Total Income can be at most 999,999,999,999,999" << qint64(0) << 0.0;
    QTest::newRow("fuel of sixteen digits") << "100" << "0.1234567890123456" << "" << "1"
                                            << "Fuel expense can have at most 15 digits" << qint64(0) << 0.0;
    QTest::newRow("fuel in exponent form") << "100" << "1e3" << "" << "1" << "Fuel expense must be a plain number, such as 1500"
                                           << qint64(0) << 0.0;
    QTest::newRow("trips beyond a count") << "100" << "" << "" << "3000000000" << "Trips can be at most 2,147,483,647"
                                          << qint64(0) << 0.0;
    QTest::newRow("trips written 2.0") << "100" << "" << "" << "2.0" << "" << qint64(2) << 0.0;
    QTest::newRow("minus zero") << "-0" << "-0" << "" << "-0" << "" << qint64(0) << 0.0;
  }
  void formCheck() {
    QFETCH(QString, income);
    QFETCH(QString, fuel);
    QFETCH(QString, driver);
    QFETCH(QString, trips);
    QFETCH(QString, message);
    loader_income::Draft d;
    d.date = QDate(2025, 3, 7);
    d.totalIncome = income;
    d.fuel = fuel;
    d.driverExpense = driver;
    d.trips = trips;
    const auto checked = loader_income::check(d);
    if (!message.isEmpty()) {
      QVERIFY(std::holds_alternative<QString>(checked));
      QCOMPARE(std::get<QString>(checked), message);
      return;
    }
    QVERIFY(std::holds_alternative<loader_income::Values>(checked));
    const auto& v = std::get<loader_income::Values>(checked);
    QTEST(v.tripsCount, "sentTrips");
    QTEST(v.fuelExpense, "sentFuel");
    QCOMPARE(v.incomeDate, QStringLiteral("2025-03-07"));
  }

  // A new entry: the live summary follows the keys, the body carries the sixteen keys with nulls,
  // and the list shows the shop's entry and totals.
  void newEntryFlow() {
    f.newCase();
    test_support::AppFixture app;
    static_cast<ManualClock&>(Clock::instance()).set(QDateTime(QDate(2025, 3, 7), QTime(9, 30)));
    LoaderIncomesScreen* list = openList(app);
    QVERIFY(list);
    QCOMPARE(labelText(list, "loaderTotalIncome"), QStringLiteral("Rs 0"));
    QCOMPARE(labelText(list, "loaderTotalNet"), QStringLiteral("Rs 0"));
    QVERIFY(child<QWidget>(list, "loaderEmpty")->isVisible());
    QCOMPARE(labelText(list, "loaderEmptyTitle"), QStringLiteral("No loader income yet"));

    QTest::mouseClick(child<QPushButton>(list, "loaderNew"), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<LoaderIncomeFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<LoaderIncomeFormScreen*>(app.top()->content());
    QCOMPARE(labelText(form, "loaderFormTitle"), QStringLiteral("New Loader Income"));
    QCOMPARE(child<QPushButton>(form, "loaderDate")->text(), QStringLiteral("7/3/2025"));
    QCOMPARE(child<QLineEdit>(form, "loaderTrips")->text(), QStringLiteral("1"));
    QTest::keyClicks(child<QLineEdit>(form, "loaderTotalIncome"), QStringLiteral("1000"));
    QTest::keyClicks(child<QLineEdit>(form, "loaderFuel"), QStringLiteral("1500"));
    QCOMPARE(labelText(form, "summaryNet"), QStringLiteral("Rs -500"));
    QVERIFY(child<QWidget>(form, "summaryNetBox")->property("loss").toBool());
    child<QLineEdit>(form, "loaderFuel")->setText(QStringLiteral("400"));
    child<QLineEdit>(form, "loaderDriverExpense")->setText(QStringLiteral("100"));
    child<QLineEdit>(form, "loaderTotalIncome")->setText(QStringLiteral("1234567"));
    QCOMPARE(labelText(form, "summaryIncome"), QStringLiteral("Rs 1234567"));
    QCOMPARE(labelText(form, "summaryExpenses"), QStringLiteral("- Rs 500"));
    QCOMPARE(labelText(form, "summaryNet"), QStringLiteral("Rs 1234067"));
    QVERIFY(!child<QWidget>(form, "summaryNetBox")->property("loss").toBool());
    child<QLineEdit>(form, "loaderTotalIncome")->setText(QStringLiteral("1500"));
    child<QLineEdit>(form, "loaderVehicleNumber")->setText(QStringLiteral("  LES-1234 "));
    child<QLineEdit>(form, "loaderDriverName")->setText(QStringLiteral("   "));
    child<QLineEdit>(form, "loaderRouteFrom")->setText(QStringLiteral("Lahore"));
    child<QLineEdit>(form, "loaderTrips")->setText(QString());
    test_support::saveScreenshot(app.root().window(), QStringLiteral("loader_income_form"));

    QSignalSpy reloaded(list, &LoaderIncomesScreen::loadFinished);
    QTest::mouseClick(child<QPushButton>(form, "loaderFormSave"), Qt::LeftButton);
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    const auto posts = f.requestsTo("POST", "/loader-incomes");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body,
             QByteArray(R"({"income_date":"2025-03-07","total_income":1500.0,"vehicle_number":"LES-1234","vehicle_type":null,)"
                        R"("driver_name":null,"driver_phone":null,"challan_number":null,"route_from":"Lahore","route_to":null,)"
                        R"("trips_count":1,"fuel_expense":400.0,"driver_expense":100.0,"challan_expense":0.0,)"
                        R"("vehicle_repair_expense":0.0,"has_partner_sharing":false,"notes":null})"));
    QCOMPARE(app.top()->content(), list);
    QCOMPARE(labelText(list, "loaderTotalIncome"), QStringLiteral("Rs 1,500"));
    QCOMPARE(labelText(list, "loaderTotalNet"), QStringLiteral("Rs 1,000"));
    auto* view = child<QListView>(list, "loaderList");
    QTRY_VERIFY(view->isVisible());
    QCOMPARE(rowTexts(view), QStringList{QStringLiteral("LES-1234, 1x, No driver \u2022 Lahore \u2192 \u2014, 7 Mar 2025, Income: Rs 1,500, Net Rs 1,000")});
    test_support::saveScreenshot(app.root().window(), QStringLiteral("loader_incomes"));
  }

  // What the form sends for what was typed, and what the live summary shows of text that does
  // not read: the field's message, never a wrapped or exponent figure.
  void typedAmountsReachTheBody_data() {
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("fuel");
    QTest::addColumn<QString>("trips");
    QTest::addColumn<QString>("summaryNet");
    QTest::addColumn<QByteArray>("sent");  // total_income .. fuel_expense as the body carries them; empty: refused
    QTest::newRow("two decimals and blanks") << "1500.50" << " 12.5 " << " 3 " << "Rs 1488"
                                             << QByteArray(R"("total_income":1500.5,)" R"("trips_count":3,"fuel_expense":12.5)");
    QTest::newRow("zero and minus zero") << "0" << "-0" << "" << "Rs 0"
                                         << QByteArray(R"("total_income":0.0,)" R"("trips_count":1,"fuel_expense":0.0)");
    QTest::newRow("fifteen digits") << "99999999999999.9" << "0.1" << "2.0" << "Rs 100000000000000"
                                    << QByteArray(R"("total_income":99999999999999.9,)" R"("trips_count":2,"fuel_expense":0.1)");
    QTest::newRow("income in exponent form") << "1e20" << "" << "1" << "Enter valid total income" << QByteArray();
    QTest::newRow("twenty-digit income") << "12345678901234567890" << "" << "1"
                                         << "Total Income can be at most 999,999,999,999,999" << QByteArray();
    QTest::newRow("negative fuel") << "100" << "-5" << "1" << "Fuel expense cannot be negative" << QByteArray();
  }
  void typedAmountsReachTheBody() {
    QFETCH(QString, income);
    QFETCH(QString, fuel);
    QFETCH(QString, trips);
    QFETCH(QString, summaryNet);
    QFETCH(QByteArray, sent);
    f.newCase();
    test_support::AppFixture app;
    static_cast<ManualClock&>(Clock::instance()).set(QDateTime(QDate(2025, 3, 7), QTime(9, 30)));
    SnackLog snacks(app.messenger());
    auto showing = app.navigator().pushPage(new LoaderIncomeFormScreen());
    auto* form = qobject_cast<LoaderIncomeFormScreen*>(app.top()->content());
    child<QLineEdit>(form, "loaderTotalIncome")->setText(income);
    child<QLineEdit>(form, "loaderFuel")->setText(fuel);
    child<QLineEdit>(form, "loaderTrips")->setText(trips);
    QCOMPARE(labelText(form, "summaryNet"), summaryNet);
    if (QByteArray(QTest::currentDataTag()) == "twenty-digit income") {
      test_support::saveScreenshot(app.root().window(), QStringLiteral("loader_income_refused_income"));
    }
    QSignalSpy done(form, &LoaderIncomeFormScreen::saveFinished);
    QTest::mouseClick(child<QPushButton>(form, "loaderFormSave"), Qt::LeftButton);
    QVERIFY(done.count() > 0 || done.wait(test_support::ceilingMs()));
    const auto posts = f.requestsTo("POST", "/loader-incomes");
    if (sent.isEmpty()) {
      QCOMPARE(snacks.all(), QStringList{summaryNet});
      QVERIFY(posts.isEmpty());
      return;
    }
    QCOMPARE(posts.size(), 1);
    const QList<QByteArray> parts = sent.split(',');
    QCOMPARE(posts[0].body,
             QByteArray(R"({"income_date":"2025-03-07",)") + parts[0] +
                 R"(,"vehicle_number":null,"vehicle_type":null,"driver_name":null,"driver_phone":null,)"
                 R"("challan_number":null,"route_from":null,"route_to":null,)" +
                 parts[1] + "," + parts[2] +
                 R"(,"driver_expense":0.0,"challan_expense":0.0,"vehicle_repair_expense":0.0,"has_partner_sharing":false,"notes":null})");
  }

  // A refused field names itself and sends nothing; a refused save keeps what was typed.
  void refusedFormKeepsInput() {
    f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto showing = app.navigator().pushPage(new LoaderIncomeFormScreen());
    auto* form = qobject_cast<LoaderIncomeFormScreen*>(app.top()->content());
    QSignalSpy done(form, &LoaderIncomeFormScreen::saveFinished);
    child<QLineEdit>(form, "loaderTotalIncome")->setText(QStringLiteral("500"));
    child<QLineEdit>(form, "loaderRepairExpense")->setText(QStringLiteral("1,500"));
    QTest::mouseClick(child<QPushButton>(form, "loaderFormSave"), Qt::LeftButton);
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(snacks.all(), QStringList{QStringLiteral("Repair expense must be a plain number, such as 1500")});
    QVERIFY(f.requestsTo("POST", "/loader-incomes").isEmpty());

    child<QLineEdit>(form, "loaderRepairExpense")->setText(QStringLiteral("15"));
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    QTest::mouseClick(child<QPushButton>(form, "loaderFormSave"), Qt::LeftButton);
    QVERIFY(!child<QPushButton>(form, "loaderFormSave")->isEnabled());
    QVERIFY(done.wait(test_support::ceilingMs()));
    QVERIFY(snacks.all().contains(QStringLiteral("Error: Failed to store loader income")));
    QVERIFY(child<QPushButton>(form, "loaderFormSave")->isEnabled());
    QVERIFY(child<QPushButton>(form, "loaderFormCancel")->isEnabled());
    QCOMPARE(child<QLineEdit>(form, "loaderRepairExpense")->text(), QStringLiteral("15"));
    QCOMPARE(app.top()->content(), form);
  }

  // Editing starts from the server's own texts and sends the same keys back through PUT.
  void editPrefillsFromTheServerTexts() {
    const auto account = f.newCase();
    const long long id = f.shop.insert(account.tenantId, "loader_incomes", Json::parse(R"({
        "income_date":"2025-03-07T00:00:00.000000Z","total_income":"1500.00","vehicle_number":"LEA-77",
        "vehicle_type":null,"driver_name":"Bilal","fuel_expense":200,"driver_expense":"0",
        "has_partner_sharing":1,"notes":"late"})"));
    const Json entry = f.shop.record(account.tenantId, "loader_incomes", id);
    Json existing = entry;
    existing["total_income"] = "1500.00";  // as a string, the way some servers send it
    existing.erase("trips_count");
    test_support::AppFixture app;
    auto showing = app.navigator().pushPage(new LoaderIncomeFormScreen(existing));
    auto* form = qobject_cast<LoaderIncomeFormScreen*>(app.top()->content());
    QCOMPARE(labelText(form, "loaderFormTitle"), QStringLiteral("Edit Loader Income"));
    QCOMPARE(child<QPushButton>(form, "loaderFormSave")->text(), QStringLiteral("Update"));
    QCOMPARE(child<QPushButton>(form, "loaderDate")->text(), QStringLiteral("7/3/2025"));
    QCOMPARE(child<QLineEdit>(form, "loaderTotalIncome")->text(), QStringLiteral("1500.00"));
    QCOMPARE(child<QLineEdit>(form, "loaderVehicleNumber")->text(), QStringLiteral("LEA-77"));
    QCOMPARE(child<QLineEdit>(form, "loaderVehicleType")->text(), QString());
    QCOMPARE(child<QLineEdit>(form, "loaderTrips")->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>(form, "loaderFuel")->text(), QStringLiteral("200"));
    QCOMPARE(child<QPlainTextEdit>(form, "loaderNotes")->toPlainText(), QStringLiteral("late"));
    QVERIFY(child<SettingsToggle>(form, "loaderPartnerSharing")->value());
    QCOMPARE(labelText(form, "summaryNet"), QStringLiteral("Rs 1300"));

    QTest::mouseClick(child<QPushButton>(form, "loaderFormSave"), Qt::LeftButton);
    const QVariant result = test_support::AppFixture::waitFor(showing);
    QCOMPARE(result, QVariant(true));
    const auto puts = f.requestsTo("PUT", "/loader-incomes/" + QByteArray::number(id));
    QCOMPARE(puts.size(), 1);
    const Json body = puts[0].json();
    QCOMPARE(body.size(), size_t(16));
    QCOMPARE(body["total_income"], Json(1500.0));
    QCOMPARE(body["has_partner_sharing"], Json(true));
    QCOMPARE(body["trips_count"], Json(1));
    QCOMPARE(body["income_date"], Json("2025-03-07"));
    QVERIFY(!body.contains("net_profit"));
  }

  void deleteAsksFirst() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "loader_incomes",
                  Json::parse(R"({"income_date":"2025-03-07","total_income":900,"trips_count":2})"));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    LoaderIncomesScreen* list = openList(app);
    QVERIFY(list);
    auto* view = child<ui::RecordListView>(list, "loaderList");
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    const QList<ui::RowAction> actions = view->actionsOf(0);
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0].name, QStringLiteral("Edit No vehicle, 7 Mar 2025"));
    QCOMPARE(actions[1].name, QStringLiteral("Delete No vehicle, 7 Mar 2025"));
    const QRect del = view->actionRect(0, LoaderIncomesScreen::kDeleteAction);
    QTRY_VERIFY(view->viewport()->rect().contains(del));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, del.center());
    QTRY_COMPARE(app.top()->kind(), ui::Route::Kind::Dialog);
    QVERIFY(app.top()->content()->findChildren<QLabel*>().size() >= 2);
    bool asked = false;
    for (auto* l : app.top()->content()->findChildren<QLabel*>()) asked |= l->text() == QStringLiteral("Delete entry from 7 Mar 2025?");
    QVERIFY(asked);
    QTest::mouseClick(child<QPushButton>(app.top()->content(), "deleteDialogCancel"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->kind(), ui::Route::Kind::Page);
    // Nothing is deleted or asked, however long one waits.
    QVERIFY(test_support::staysFalse(
        [&] { return !f.requestsTo("DELETE", "/loader-incomes/1").isEmpty() || f.server.requests().size() != 1; }));

    QSignalSpy reloaded(list, &LoaderIncomesScreen::loadFinished);
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_COMPARE(app.top()->kind(), ui::Route::Kind::Dialog);
    QTest::mouseClick(child<QPushButton>(app.top()->content(), "deleteDialogConfirm"), Qt::LeftButton);
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    QCOMPARE(snacks.all(), QStringList{QStringLiteral("Deleted")});
    QVERIFY(child<QWidget>(list, "loaderEmpty")->isVisible());
  }

  // Enter on the current card opens its entry in the form.
  void enterEditsTheCurrentCard() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "loader_incomes",
                  Json::parse(R"({"income_date":"2025-03-07","total_income":900,"vehicle_number":"LES-9"})"));
    test_support::AppFixture app;
    LoaderIncomesScreen* list = openList(app);
    QVERIFY(list);
    auto* view = child<ui::RecordListView>(list, "loaderList");
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<LoaderIncomeFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<LoaderIncomeFormScreen*>(app.top()->content());
    QCOMPARE(labelText(form, "loaderFormTitle"), QStringLiteral("Edit Loader Income"));
    QCOMPARE(child<QLineEdit>(form, "loaderVehicleNumber")->text(), QStringLiteral("LES-9"));
  }

  void failedLoadOffersRetry() {
    f.newCase();
    test_support::AppFixture app;
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    LoaderIncomesScreen* list = openList(app);
    QVERIFY(list);
    auto* error = child<ui::ErrorView>(list, "loaderError");
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Failed to load loader incomes"));
    QVERIFY(!child<QWidget>(list, "loaderTotalIncome")->isVisible());
    QVERIFY(child<QPushButton>(list, "loaderNew")->isVisible());
    QSignalSpy reloaded(list, &LoaderIncomesScreen::loadFinished);
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    QVERIFY(child<QWidget>(list, "loaderContent")->isVisible());
  }
};

int runLoaderTests(int argc, char** argv) {
  LoaderTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_loader.moc"
