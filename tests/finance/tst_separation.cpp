// The separation calculator: the inputs it reads, the figures shown as the server wrote them,
// the partner table, and a failure after an answer.
#include <QLineEdit>
#include <QPushButton>

#include "finance/finance_fixture.h"
#include "screens/finance/separation_calculator_screen.h"
#include "screens/finance/separation_logic.h"
#include "support/test_env.h"

using namespace finance_test;

// Checks the separation calculator at two levels. The table-driven slots call the functions of the
// separation namespace directly, each reading rows from the matching _data slot, while
// typedInputsReachTheBody and calculateFlow click through the real screen and look at what reached
// the server. The page tests share one ShopFixture, started once and given a new case by each of
// them. Within a page test, a canned reply and the signal spy must be in place before the click
// that sends the request. Where no reply is queued, the shop's own data decides the answer.
class SeparationTest : public QObject {
  Q_OBJECT

  ShopFixture f;

private Q_SLOTS:
  void initTestCase() { f.start(); }

  // An empty message means the inputs must be accepted. Only then are a and l compared, so the
  // zeros in the refused rows are filler.
  void inputs_data() {
    QTest::addColumn<QString>("assets");
    QTest::addColumn<QString>("liabilities");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("l");
    QTest::newRow("both empty") << "" << "  " << "" << 0.0 << 0.0;
    // Surrounding blanks are dropped, and the loans may be below zero, which the assets may not.
    QTest::newRow("numbers with blanks") << " 250000.5 " << "-100" << "" << 250000.5 << -100.0;
    QTest::newRow("comma groups") << "1,000" << "" << "Total Assets Current Value must be a plain number, such as 150000 or 2500.50"
                                  << 0.0 << 0.0;
    QTest::newRow("a word for the loans") << "5" << "none"
                                          << "External Liabilities / Loans must be a plain number, such as 150000 or 2500.50"
                                          << 0.0 << 0.0;
    QTest::newRow("negative assets") << "-500" << "" << "Total Assets Current Value cannot be negative" << 0.0 << 0.0;
    QTest::newRow("assets in exponent form") << "1e20" << ""
                                             << "Total Assets Current Value must be a plain number, such as 150000 or 2500.50"
                                             << 0.0 << 0.0;
    // Written plainly, so it passes as a number, but its size of about 1.2e19 is beyond the
    // fifteen-digit limit and gets the range message instead.
    QTest::newRow("twenty-digit loans") << "5" << "-12345678901234567890"
                                        << "External Liabilities / Loans must be from -999,999,999,999,999 to 999,999,999,999,999"
                                        << 0.0 << 0.0;
    // Comparing doubles treats -0.0 and 0.0 as equal, so a kept minus sign would go unnoticed
    // here. The "minus zero and empty" row of the body test catches it, because there the number
    // is compared as text.
    QTest::newRow("minus zero assets") << "-0" << "-0" << "" << 0.0 << 0.0;
  }
  void inputs() {
    QFETCH(QString, assets);
    QFETCH(QString, liabilities);
    QFETCH(QString, message);
    const auto read = separation::readInputs(assets, liabilities);
    if (!message.isEmpty()) {
      // Checked before std::get, which throws when the variant holds the other alternative.
      QVERIFY(std::holds_alternative<QString>(read));
      QCOMPARE(std::get<QString>(read), message);
      return;
    }
    QVERIFY(std::holds_alternative<separation::Inputs>(read));
    QTEST(std::get<separation::Inputs>(read).totalAssetsValue, "a");
    QTEST(std::get<separation::Inputs>(read).externalLiabilities, "l");
  }

  void figures_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << QByteArray(R"({"v":150000})") << "Rs 150000";
    // 150000 and 150000.0 are equal as numbers, yet must give different texts. Reading the figure
    // into a double and formatting it again would break either this row or the one above.
    QTest::newRow("with .0 as sent") << QByteArray(R"({"v":150000.0})") << "Rs 150000.0";
    QTest::newRow("fraction") << QByteArray(R"({"v":150000.5})") << "Rs 150000.5";
    // A string is shown as it came, with its own grouping, and is not parsed as a number.
    QTest::newRow("string") << QByteArray(R"({"v":"1,50,000"})") << "Rs 1,50,000";
    QTest::newRow("negative") << QByteArray(R"({"v":-20})") << "Rs -20";
    QTest::newRow("absent") << QByteArray(R"({})") << "Rs 0";
    QTest::newRow("null") << QByteArray(R"({"v":null})") << "Rs 0";
  }
  void figures() {
    QFETCH(QByteArray, reply);
    QTEST(separation::figureText(Json::parse(reply.toStdString()), "v"), "text");
  }

  void partners_data() {
    QTest::addColumn<QByteArray>("partner");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("name");
    QTest::newRow("no name") << QByteArray(R"({"total":1})") << "U" << "Unknown";
    QTest::newRow("null name") << QByteArray(R"({"name":null})") << "U" << "Unknown";
    // An empty name is not treated like a missing one: the name stays empty and the initial
    // becomes "?", whereas a missing or null name turns into "Unknown" with its "U".
    QTest::newRow("empty name") << QByteArray(R"({"name":""})") << "?" << "";
    // Only the initial is put in upper case; the name keeps its spelling.
    QTest::newRow("lower case") << QByteArray(R"({"name":"ali"})") << "A" << "ali";
  }
  void partners() {
    QFETCH(QByteArray, partner);
    const auto row = separation::partnerRow(Json::parse(partner.toStdString()));
    QTEST(row.initial, "initial");
    QTEST(row.name, "name");
  }

  void partnerCount() {
    QCOMPARE(separation::partnerCountText(Json::parse(R"({})")), QStringLiteral("0 partners"));
    QCOMPARE(separation::partnerCountText(Json::parse(R"({"partners":null})")), QStringLiteral("0 partners"));
    QCOMPARE(separation::partnerCountText(Json::parse(R"({"partners":[{"name":"a"}]})")), QStringLiteral("1 partners"));
  }

  // What the page sends for what was typed, and what it refuses with the field's message.
  void typedInputsReachTheBody_data() {
    QTest::addColumn<QString>("assets");
    QTest::addColumn<QString>("liabilities");
    QTest::addColumn<QString>("result");  // the body sent, or the message shown
    QTest::newRow("decimals and blanks") << "250000.50" << " 12.5 " << R"({"total_assets_value":250000.5,"external_liabilities":12.5})";
    QTest::newRow("minus zero and empty") << "-0" << "" << R"({"total_assets_value":0.0,"external_liabilities":0.0})";
    QTest::newRow("negative loans") << "0" << "-250" << R"({"total_assets_value":0.0,"external_liabilities":-250.0})";
    QTest::newRow("negative assets") << "-500" << "" << "Total Assets Current Value cannot be negative";
    // The digits on both sides of the point count: 10 + 6 = 16, one too many, although the value
    // itself is only about 1.2 billion.
    QTest::newRow("assets of sixteen digits") << "1234567890.123456" << "" << "Total Assets Current Value can have at most 15 digits";
  }
  void typedInputsReachTheBody() {
    QFETCH(QString, assets);
    QFETCH(QString, liabilities);
    QFETCH(QString, result);
    f.newCase();
    test_support::AppFixture app;
    auto* page = new SeparationCalculatorScreen();
    app.navigator().pushPage(page);
    child<QLineEdit>(page, "separationAssets")->setText(assets);
    child<QLineEdit>(page, "separationLiabilities")->setText(liabilities);
    // Queued for the refused rows too, so that a request sent by mistake would be answered
    // normally and show up in the server's list.
    f.server.enqueue(test_support::Reply::json(200, QByteArray(R"({"net_assets":0,"partners":[]})")));
    QSignalSpy done(page, &SeparationCalculatorScreen::calculationFinished);
    QTest::mouseClick(child<QPushButton>(page, "separationCalculate"), Qt::LeftButton);
    // A result that starts with a brace is a body to be sent; anything else is the message
    // expected on the page. The message is compared without waiting, so the refusal has to happen
    // during the click.
    if (!result.startsWith(u'{')) {
      QCOMPARE(labelText(page, "separationErrorText"), result);
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
      // The reply queued above was not used; left in the queue, it could answer a request of a
      // later test.
      f.server.clearReplies();
      return;
    }
    QVERIFY(done.wait(test_support::ceilingMs()));
    // Compared as bytes, so the order of the keys and the ".0" of whole numbers count as well.
    QCOMPARE(f.server.lastRequest().body, result.toUtf8());
  }

  // The page against the shop: empty inputs go out as 0.0, the answer fills the cards and the
  // table as written, a refused input is never sent, a failure keeps the earlier answer.
  void calculateFlow() {
    const auto account = f.newCase();
    test_support::AppFixture app;
    auto* page = new SeparationCalculatorScreen();
    app.navigator().pushPage(page);
    QVERIFY(child<QWidget>(page, "separationEmptyResults")->isVisible());
    // The results do not exist at all before the first answer, while the empty view exists from
    // the start and is merely hidden later.
    QVERIFY(!child<QWidget>(page, "separationResults"));
    auto* calc = child<QPushButton>(page, "separationCalculate");
    auto* assets = child<QLineEdit>(page, "separationAssets");

    // One reply covers several forms: a number with .0, a figure sent as a string, none for the
    // remaining amount, and a second partner with no name and a null total. The checks below
    // expect "Rs 0" or "Unknown" for what is missing.
    f.server.enqueue(test_support::Reply::json(
        200, QByteArray(R"({"net_assets":150000.0,"total_joint_savings":"2500.50","partners":[)"
                        R"({"name":"ali","initial_investment":50000,"total":75000.25},{"total":null}]})")));
    // One spy serves all three calculations, since each wait() needs a signal emitted after it
    // began.
    QSignalSpy done(page, &SeparationCalculatorScreen::calculationFinished);
    QTest::mouseClick(calc, Qt::LeftButton);
    // The busy state is checked before done.wait() runs the event loop, so the answer cannot have
    // replaced it yet.
    QVERIFY(!calc->isEnabled());
    QCOMPARE(calc->text(), QStringLiteral("Calculating..."));
    QVERIFY(child<QWidget>(calc, "buttonSpinner")->isVisible());  // with a small spinner
    QVERIFY(done.wait(test_support::ceilingMs()));
    QVERIFY(!child<QWidget>(calc, "buttonSpinner")->isVisible());
    QCOMPARE(f.server.lastRequest().body, QByteArray(R"({"total_assets_value":0.0,"external_liabilities":0.0})"));
    QVERIFY(calc->isEnabled());
    QCOMPARE(labelText(page, "separationNetAssets"), QStringLiteral("Rs 150000.0"));
    QCOMPARE(labelText(page, "separationJointSavings"), QStringLiteral("Rs 2500.50"));
    QCOMPARE(labelText(page, "separationRemaining"), QStringLiteral("Rs 0"));
    QCOMPARE(labelText(page, "separationPartnerCount"), QStringLiteral("2 partners"));
    const auto rows = child<QWidget>(page, "separationPartnerRows")->findChildren<QWidget*>(QStringLiteral("partnerRow"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(labelText(rows[0], "partnerInitial"), QStringLiteral("A"));
    QCOMPARE(labelText(rows[0], "partnerInitialInvestment"), QStringLiteral("Rs 50000"));
    QCOMPARE(labelText(rows[0], "partnerTotal"), QStringLiteral("Rs 75000.25"));
    QCOMPARE(labelText(rows[1], "partnerName"), QStringLiteral("Unknown"));
    QCOMPARE(labelText(rows[1], "partnerTotal"), QStringLiteral("Rs 0"));
    QVERIFY(!child<QWidget>(page, "separationEmptyResults")->isVisible());

    // Unreadable input: refused with a message, nothing sent, the answer stays.
    const int sent = f.server.requests().size();
    assets->setText(QStringLiteral("1,000"));
    QTest::mouseClick(calc, Qt::LeftButton);
    QVERIFY(child<QWidget>(page, "separationError")->isVisible());
    QCOMPARE(labelText(page, "separationErrorText"),
             QStringLiteral("Total Assets Current Value must be a plain number, such as 150000 or 2500.50"));
    // Compared with the earlier count, because the first calculation's request is already in the
    // list.
    QVERIFY(test_support::staysFalse([&] { return f.server.requests().size() != sent; }));

    // The shop's own answer, one partner.
    f.shop.insert(account.tenantId, "partners", Json::parse(R"({"name":"bilal","phone":"","address":"","profit_percent":50})"));
    assets->setText(QStringLiteral("300000"));
    child<QLineEdit>(page, "separationLiabilities")->setText(QStringLiteral("50000"));
    // No reply is queued this time, so the shop works the figures out: 300000 - 50000 = 250000
    // net, and the partner's 50 percent of that is 125000.
    QTest::mouseClick(calc, Qt::LeftButton);
    QVERIFY(done.wait(test_support::ceilingMs()));
    QCOMPARE(f.server.lastRequest().body, QByteArray(R"({"total_assets_value":300000.0,"external_liabilities":50000.0})"));
    QVERIFY(!child<QWidget>(page, "separationError")->isVisible());
    QCOMPARE(labelText(page, "separationNetAssets"), QStringLiteral("Rs 250000"));
    QCOMPARE(labelText(page, "separationPartnerCount"), QStringLiteral("1 partners"));
    // Retried because the two rows of the earlier answer may outlive the signal for a moment. They
    // must be gone before the next line looks up partnerTotal by name, or it could find an old
    // row's label.
    QTRY_COMPARE(child<QWidget>(page, "separationPartnerRows")->findChildren<QWidget*>(QStringLiteral("partnerRow")).size(), 1);
    QCOMPARE(labelText(child<QWidget>(page, "separationPartnerRows"), "partnerTotal"), QStringLiteral("Rs 125000"));

    // A failure after an answer: the red box beside the earlier answer.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    // The fields still hold the valid inputs of the last calculation, so this request does go out
    // and meets the 500.
    QTest::mouseClick(calc, Qt::LeftButton);
    // The signal marks the end of a failed calculation as well as a successful one.
    QVERIFY(done.wait(test_support::ceilingMs()));
    QCOMPARE(labelText(page, "separationErrorText"), QStringLiteral("Error: Failed to calculate separation"));
    QVERIFY(child<QWidget>(page, "separationError")->isVisible());
    QCOMPARE(labelText(page, "separationNetAssets"), QStringLiteral("Rs 250000"));
    test_support::saveScreenshot(app.root().window(), QStringLiteral("separation_calculator"));
  }
};

// Returns what qExec returns: zero when all tests passed, otherwise nonzero for the failures.
int runSeparationTests(int argc, char** argv) {
  SeparationTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_separation.moc"
