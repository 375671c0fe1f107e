// The colour themes: lookup, the stored choice, and restyling without rebuilding pages.
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/my_app.h"
#include "platform/preferences.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "tst_ui.h"
#include "ui/navigator.h"

using test_support::AppFixture;

namespace {
void resetTheme() {
  ThemeService::current().setValue(AppTheme::indigo());
  Preferences::instance().remove(ThemeService::kPreferenceKey);
}
}  // namespace

void UiTest::themeByKey_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("expected");
  QTest::newRow("rose") << "rose" << "rose";
  QTest::newRow("slate") << "slate" << "slate";
  QTest::newRow("the label, not the key") << "Rose" << "indigo";
  QTest::newRow("empty") << "" << "indigo";
  QTest::newRow("unknown") << "purple" << "indigo";
  QTest::newRow("blanks around") << " amber" << "indigo";
}

void UiTest::themeByKey() {
  QFETCH(QString, key);
  QFETCH(QString, expected);
  QCOMPARE(AppTheme::byKey(key).key, expected);
}

void UiTest::themeTable() {
  const auto& all = AppTheme::all();
  QCOMPARE(all.size(), 5);
  const QStringList keys = {"indigo", "emerald", "rose", "amber", "slate"};
  const QStringList labels = {"Indigo", "Emerald", "Rose", "Amber", "Slate"};
  for (int i = 0; i < 5; ++i) {
    QCOMPARE(all[i].key, keys[i]);
    QCOMPARE(all[i].label, labels[i]);
    QCOMPARE(all[i].textSecondary.rgba(), 0xFF6B7280u);
  }
  QCOMPARE(AppTheme::indigo().primary.rgba(), 0xFF4F46E5u);
  QCOMPARE(AppTheme::indigo().background.rgba(), 0xFFF4F6FAu);
  QCOMPARE(AppTheme::emerald().sidebarText.rgba(), 0xFFB8DDD0u);
  QCOMPARE(AppTheme::rose().primaryDark.rgba(), 0xFFBE123Cu);
  QCOMPARE(AppTheme::amber().accent.rgba(), 0xFFF59E0Bu);
  QCOMPARE(AppTheme::slate().sidebarBackground.rgba(), 0xFF0F172Au);
  QCOMPARE(AppTheme::slate().textPrimary.rgba(), 0xFF0F172Au);
  QCOMPARE(ThemeService::kPreferenceKey, QStringLiteral("app_theme_key"));
}

void UiTest::themeLoad_data() {
  QTest::addColumn<QString>("stored");  // "-" for nothing stored
  QTest::addColumn<QString>("expected");
  QTest::newRow("nothing stored") << "-" << "indigo";
  QTest::newRow("slate stored") << "slate" << "slate";
  QTest::newRow("an id of no theme") << "neon" << "indigo";
}

void UiTest::themeLoad() {
  QFETCH(QString, stored);
  QFETCH(QString, expected);
  resetTheme();
  if (stored != "-") Preferences::instance().setString(ThemeService::kPreferenceKey, stored);
  QCoro::waitFor(ThemeService::load());
  QCOMPARE(ThemeService::current().value().key, expected);
  // A stored id that names no theme stays stored until the next choice.
  if (stored != "-") {
    QCOMPARE(Preferences::instance().getString(ThemeService::kPreferenceKey), std::optional<QString>(stored));
  }
  resetTheme();
}

void UiTest::setThemeNotifiesOnceAndStores() {
  resetTheme();
  QSignalSpy spy(&ThemeService::current(), &ThemeNotifier::changed);
  QCoro::waitFor(ThemeService::setTheme(AppTheme::slate()));
  QCOMPARE(spy.size(), 1);
  QCOMPARE(Preferences::instance().getString(ThemeService::kPreferenceKey),
           std::optional<QString>(QStringLiteral("slate")));
  // The same theme again: nobody is told, the value is stored again.
  Preferences::instance().remove(ThemeService::kPreferenceKey);
  QCoro::waitFor(ThemeService::setTheme(AppTheme::slate()));
  QCOMPARE(spy.size(), 1);
  QCOMPARE(Preferences::instance().getString(ThemeService::kPreferenceKey),
           std::optional<QString>(QStringLiteral("slate")));
  // A restart restores it.
  ThemeService::current().setValue(AppTheme::indigo());
  QCoro::waitFor(ThemeService::load());
  QCOMPARE(ThemeService::current().value().key, QStringLiteral("slate"));
  resetTheme();
}

void UiTest::themeChangeRestylesWithoutRebuilding() {
  resetTheme();
  AppFixture app;
  auto* page = new QWidget();
  page->setObjectName(QStringLiteral("formPage"));
  auto* button = ui::makeButton(QStringLiteral("Save"), ui::ButtonVariant::Raised, page);
  button->setGeometry(20, 20, 160, 48);
  app.navigator().pushPage(page);
  // The page change puts the keyboard on the button; its fill is looked at without the focus.
  test_support::settle();
  button->clearFocus();
  QPointer<QWidget> before = app.navigator().top()->content();
  auto fillOf = [button] { return button->grab().toImage().pixelColor(8, 24); };
  QCOMPARE(fillOf(), AppTheme::indigo().primary);
  QCoro::waitFor(ThemeService::setTheme(AppTheme::emerald()));
  QCOMPARE(app.navigator().top()->content(), before.data());
  QCOMPARE(app.navigator().depth(), 2);
  QCOMPARE(fillOf(), AppTheme::emerald().primary);
  QVERIFY(qApp->styleSheet().contains(AppTheme::emerald().primary.name()));
  // The page area's background follows too.
  app.navigator().pop();
  test_support::settle();
  QCOMPARE(app.navigator().grab().toImage().pixelColor(600, 600), AppTheme::emerald().background);
  resetTheme();
}

// A button with the keyboard focus shows a ring inside its own edge, in the theme's colours, and
// keeps its size; the same button without the focus has none.
void UiTest::focusedButtonsShowARing() {
  resetTheme();
  AppFixture app;
  QApplication::setActiveWindow(&app.root());
  QVERIFY(QTest::qWaitForWindowActive(&app.root(), test_support::ceilingMs()));
  auto* page = new QWidget();
  page->setObjectName(QStringLiteral("focusPage"));
  const AppTheme& theme = AppTheme::indigo();
  struct Case {
    QAbstractButton* button;
    QColor ring;
  };
  std::vector<Case> cases;
  const auto add = [&](QAbstractButton* b, QColor ring) {
    b->setGeometry(20, 20 + 70 * int(cases.size()), 160, 48);
    cases.push_back({b, ring});
  };
  add(ui::makeButton(QStringLiteral("Save"), ui::ButtonVariant::Raised, page), theme.textPrimary);
  add(ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, page), theme.primary);
  add(ui::makeButton(QStringLiteral("Skip"), ui::ButtonVariant::Text, page), theme.primary);
  auto* tool = new QToolButton(page);
  tool->setText(QStringLiteral("Tool"));
  tool->setFocusPolicy(Qt::StrongFocus);
  add(tool, theme.primary);
  app.navigator().pushPage(page);
  test_support::settle();
  // The page change put the keyboard on the first button; each takes it in turn here.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  // The middle of the left edge, inside the ring.
  const auto edgeOf = [](QAbstractButton* b) { return b->grab().toImage().pixelColor(1, b->height() / 2); };
  for (const Case& c : cases) {
    const QSize size = c.button->size();
    QVERIFY(!c.button->hasFocus());
    QVERIFY2(edgeOf(c.button) != c.ring, qPrintable(c.button->text()));
    c.button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(c.button->hasFocus());
    QCOMPARE(edgeOf(c.button), c.ring);
    QCOMPARE(c.button->size(), size);
  }
  cases.front().button->setFocus(Qt::TabFocusReason);
  test_support::saveScreenshot(page, QStringLiteral("ui_focused_raised_button"));
  resetTheme();
}

// A widget's own sheet written with the theme's tokens takes the colours of the theme chosen, now
// and after every change, and the tokens never eat into one another.
void UiTest::themedStyleSheetsFollowTheTheme() {
  resetTheme();
  QCOMPARE(ui::themedSheet(QStringLiteral("@primaryDark @primaryTint @primaryLight @primary"), AppTheme::emerald()),
           QStringLiteral("#059669 rgba(16, 185, 129, 20) rgba(16, 185, 129, 128) #10b981"));
  AppFixture app;
  auto* page = new QWidget();
  auto* button = new QPushButton(QStringLiteral("Save"), page);
  ui::setThemedStyleSheet(button, QStringLiteral("QPushButton { background: @primary; border: none; }"));
  button->setGeometry(20, 20, 160, 48);
  app.navigator().pushPage(page);
  auto fillOf = [button] { return button->grab().toImage().pixelColor(8, 8); };
  QCOMPARE(fillOf(), AppTheme::indigo().primary);
  QCoro::waitFor(ThemeService::setTheme(AppTheme::rose()));
  QCOMPARE(fillOf(), AppTheme::rose().primary);
  QCoro::waitFor(ThemeService::setTheme(AppTheme::slate()));
  QCOMPARE(fillOf(), AppTheme::slate().primary);
  resetTheme();
  QCOMPARE(fillOf(), AppTheme::indigo().primary);
}
