// The page factory and the pages every module falls back on.
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "screens/screen_factory.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "ui/app_bar.h"
#include "ui/navigator.h"

// Pushes the coming-soon page through a fixture's navigator, checks its object name, title and
// text, then clicks the back button and expects a result that is not valid and a stack back at
// depth 1.
class ScreensTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void comingSoonPageShowsItsTextsAndClosesWithNoResult() {
    test_support::AppFixture app;
    auto result = app.navigator().pushPage(screens::comingSoonScreen());
    QWidget* page = app.top()->content();
    QCOMPARE(page->objectName(), QStringLiteral("ComingSoonScreen"));
    QCOMPARE(page->findChild<ui::AppBar*>()->title(), QStringLiteral("Coming Soon"));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("comingSoonText"))->text(),
             QStringLiteral("This module is under development"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("coming_soon"));
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("appBarBack")), Qt::LeftButton);
    // The wait runs until the pushed page has delivered its result; only then does the depth below
    // describe the stack after the close.
    QVERIFY(!test_support::AppFixture::waitFor(result).isValid());
    QCOMPARE(app.navigator().depth(), 1);
  }
};

SHOP_TEST_MAIN(ScreensTest)
#include "tst_screens.moc"
