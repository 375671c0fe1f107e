// The shared screen helpers: the load steps, the close actions and the drawing routines.
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json.h"
#include "support/app_fixture.h"
#include "tst_ui.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"
#include "widgets/settings/settings_toggle.h"

using test_support::AppFixture;

void UiTest::loadSteps_data() {
  QTest::addColumn<QString>("step");
  QTest::addColumn<bool>("hadData");
  QTest::addColumn<QString>("error");  // "-" for none
  QTest::newRow("failLoading") << "failLoading" << false << "Failed to load items";
  QTest::newRow("failLoading keeps data") << "failLoading" << true << "Failed to load items";
  QTest::newRow("with prefix") << "prefix" << false << "Error: Failed to load items";
  QTest::newRow("if empty, empty") << "ifEmpty" << false << "Error: Failed to load items";
  QTest::newRow("if empty, with data") << "ifEmpty" << true << "-";
}

void UiTest::loadSteps() {
  QFETCH(QString, step);
  QFETCH(bool, hadData);
  QFETCH(QString, error);
  int redraws = 0;
  ui::LoadState<Json> state{[&redraws] { ++redraws; }};
  QVERIFY(state.data.is_null() || state.data.empty());
  if (hadData) state.applyLoadedData(Json::array({Json{{"id", 1}}}));
  state.error = QStringLiteral("old");
  state.beginLoading();
  QVERIFY(state.loading);
  QVERIFY(!state.error);
  const AppError failure(QStringLiteral("Failed to load items"));
  if (step == "failLoading") state.failLoading(failure);
  if (step == "prefix") state.failLoadingWithErrorPrefix(failure);
  if (step == "ifEmpty") state.failLoadingIfEmpty(failure);
  QVERIFY(!state.loading);
  QCOMPARE(state.error.value_or(QStringLiteral("-")), error);
  // The data from before stay in place after a failure.
  QCOMPARE(state.data.size(), hadData ? size_t(1) : size_t(0));
  QCOMPARE(redraws, hadData ? 3 : 2);
  state.beginLoading();
  state.applyLoadedData(Json::array());
  QVERIFY(!state.loading && !state.error && state.data.empty());
}

void UiTest::closeActions_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QVariant>("result");
  QTest::addColumn<bool>("confirmed");
  QTest::newRow("confirm") << "confirm" << QVariant(true) << true;
  QTest::newRow("cancel") << "cancel" << QVariant(false) << false;
  QTest::newRow("close") << "close" << QVariant() << false;
  QTest::newRow("click outside") << "outside" << QVariant() << false;
}

void UiTest::closeActions() {
  QFETCH(QString, button);
  QFETCH(QVariant, result);
  QFETCH(bool, confirmed);
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  auto* content = new QWidget();
  auto* layout = new QVBoxLayout(content);
  auto* yes = new QPushButton(QStringLiteral("Logout"), content);
  auto* no = new QPushButton(QStringLiteral("Cancel"), content);
  auto* ok = new QPushButton(QStringLiteral("OK"), content);
  layout->addWidget(yes);
  layout->addWidget(no);
  layout->addWidget(ok);
  QObject::connect(yes, &QPushButton::clicked, [yes] { ui::closeDialogConfirmed(yes); });
  QObject::connect(no, &QPushButton::clicked, [no] { ui::closeDialogCancelled(no); });
  QObject::connect(ok, &QPushButton::clicked, [ok] { ui::closeCurrentRoute(ok); });
  // A page below the dialog is not what the close actions close.
  nav.pushPage(new QWidget());
  auto task = nav.showDialog(content, {.maxWidth = 300});
  if (button == "confirm") QTest::mouseClick(yes, Qt::LeftButton);
  if (button == "cancel") QTest::mouseClick(no, Qt::LeftButton);
  if (button == "close") QTest::mouseClick(ok, Qt::LeftButton);
  if (button == "outside") QTest::mouseClick(nav.top()->host(), Qt::LeftButton, {}, QPoint(2, 2));
  const QVariant answer = AppFixture::waitFor(task);
  QCOMPARE(answer, result);
  QCOMPARE(ui::isConfirmed(answer), confirmed);
  QCOMPARE(nav.depth(), 2);
  QCOMPARE(nav.top()->kind(), ui::Route::Kind::Page);
  // The back arrow of a page closes the page with no result.
  auto* back = new QPushButton(QStringLiteral("Back"), nav.top()->content());
  ui::closeCurrentRoute(back);
  QCOMPARE(nav.depth(), 1);
  ui::emptyCallback();
}

void UiTest::desktopFormFrameWidth_data() {
  QTest::addColumn<int>("areaWidth");
  QTest::addColumn<int>("cardLeft");
  QTest::addColumn<int>("cardWidth");
  QTest::newRow("700 wide") << 700 << 24 << 652;
  QTest::newRow("1400 wide") << 1400 << 274 << 852;
  QTest::newRow("exactly 900") << 900 << 24 << 852;
}

void UiTest::desktopFormFrameWidth() {
  QFETCH(int, areaWidth);
  QFETCH(int, cardLeft);
  QFETCH(int, cardWidth);
  auto* page = new QWidget();
  std::unique_ptr<QWidget> frame(ui::desktopFormFrame(page));
  frame->resize(areaWidth, 800);
  frame->show();
  QCOMPARE(page->geometry(), QRect(cardLeft, 20, cardWidth, 760));
  QCOMPARE(frame->grab().toImage().pixelColor(2, 2), QColor(0xE5, 0xE7, 0xEB));
  QCOMPARE(frame->grab().toImage().pixelColor(cardLeft + cardWidth / 2, 400), QColor(Qt::white));
}

void UiTest::drawingRoutines() {
  // The red delete button: 34x34, named "Delete", runs its action.
  int deletes = 0;
  std::unique_ptr<QAbstractButton> del(ui::deleteIconButton([&deletes] { ++deletes; }));
  QCOMPARE(del->size(), QSize(34, 34));
  QCOMPARE(del->accessibleName(), QStringLiteral("Delete"));
  del->show();
  QTest::mouseClick(del.get(), Qt::LeftButton);
  QCOMPARE(deletes, 1);
  const QImage img = del->grab().toImage();
  const QColor corner = img.pixelColor(17, 3);  // inside, away from the glyph
  QVERIFY(corner.red() > corner.green() + 5);  // the red tint

  // The tinted button: glyph 17 with 8 around it.
  int taps = 0;
  std::unique_ptr<QAbstractButton> tinted(ui::tintedIconButton(
      QStringLiteral("refresh"), QColor(0xFF2563EB), [&taps] { ++taps; }, QStringLiteral("Reload")));
  QCOMPARE(tinted->size(), QSize(33, 33));
  QCOMPARE(tinted->accessibleName(), QStringLiteral("Reload"));
  tinted->show();
  QTest::mouseClick(tinted.get(), Qt::LeftButton);
  QCOMPARE(taps, 1);

  // The info row cuts its text, keeps 6 pixels below it.
  std::unique_ptr<QWidget> row(ui::iconInfoRow(QStringLiteral("email"),
                                               QStringLiteral("a.very.long.address@example.com")));
  row->resize(120, 30);
  row->show();
  auto* text = row->findChild<ui::ElidedLabel*>(QStringLiteral("iconInfoText"));
  QCOMPARE(text->text(), QStringLiteral("a.very.long.address@example.com"));
  QVERIFY(text->shownText().endsWith(QChar(0x2026)));
  QCOMPARE(row->layout()->contentsMargins().bottom(), 6);

  // The section card writes its title in upper case above its children.
  auto* child = new QLabel(QStringLiteral("child"));
  std::unique_ptr<QWidget> card(ui::formSectionCard(QStringLiteral("Purchase Info"), {child}));
  QCOMPARE(card->findChild<QLabel*>(QStringLiteral("sectionTitle"))->text(),
           QStringLiteral("PURCHASE INFO"));
  QCOMPARE(child->parentWidget(), card.get());
  QCOMPARE(card->layout()->contentsMargins(), QMargins(16, 16, 16, 16));

  // The row divider takes one pixel.
  std::unique_ptr<QWidget> divider(ui::thinRowDivider());
  QCOMPARE(divider->sizeHint().height() <= 1 || divider->height() == 1, true);
  QCOMPARE(divider->minimumHeight(), 1);
  QCOMPARE(divider->maximumHeight(), 1);
}

void UiTest::settingsToggleReportsAndShowsOnlyWhatItIsGiven() {
  QList<bool> reported;
  SettingsToggle toggle(false, [&](bool v) { reported << v; }, QColor(0x4F, 0x46, 0xE5));
  toggle.show();
  QVERIFY(QTest::qWaitForWindowExposed(&toggle));

  // A click reports the negated value and changes nothing until the owner says so.
  QTest::mouseClick(&toggle, Qt::LeftButton);
  QCOMPARE(reported, QList<bool>{true});
  QVERIFY(!toggle.value());
  QVERIFY(!toggle.isChecked());

  // The owner sets the value; the next tap (from the keyboard) reports its negation.
  toggle.setValue(true);
  QVERIFY(toggle.isChecked());
  toggle.setFocus();
  QTest::keyClick(&toggle, Qt::Key_Space);
  QTest::keyClick(&toggle, Qt::Key_Return);
  QCOMPARE(reported, (QList<bool>{true, false, false}));
  QVERIFY(toggle.value());
}
