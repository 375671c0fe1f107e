// The shared screen helpers: the load steps, the close actions and the drawing routines.
#include <QAbstractButton>
#include <functional>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json.h"
#include "support/app_fixture.h"
#include "tst_ui.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"
#include "ui/painting.h"
#include "ui/screen_helpers.h"
#include "widgets/settings/settings_toggle.h"

using test_support::AppFixture;

// Checks the load steps, the close actions, the drawing helpers and the settings toggle through
// what a caller can observe: state, route depth, geometry and pixels. Where a test has a table,
// its _data method adds the rows and Qt Test runs the test once per row, with QFETCH reading each
// column by the name and type it was added with. The tests share no state: each builds its own
// load state, app fixture, widgets or images. The drawing comparison goes furthest, running the
// same paint steps along two paths and comparing the results pixel by pixel.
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

// Runs a whole load cycle: optional earlier data, a start, one of three failures, then a
// successful load. A step name that matches none of the three branches leaves loading set, so the
// test fails instead of passing silently.
void UiTest::loadSteps() {
  QFETCH(QString, step);
  QFETCH(bool, hadData);
  QFETCH(QString, error);
  int redraws = 0;
  ui::LoadState<Json> state{[&redraws] { ++redraws; }};
  QVERIFY(state.data.is_null() || state.data.empty());
  if (hadData) state.applyLoadedData(Json::array({Json{{"id", 1}}}));
  // Plants a stale error, so that the check after beginLoading proves the start of a load clears
  // it.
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
  // Starting, failing and applying data redraw once each: with earlier data that is 1 + 1 + 1 = 3,
  // without it 2. The row whose error stays "-" also expects 3, so failLoadingIfEmpty must redraw
  // even when it reports nothing. Assigning error directly adds no redraw.
  QCOMPARE(redraws, hadData ? 3 : 2);
  // A later success must work from the failed state, and an empty array counts as a result: it
  // replaces the one item left from before.
  state.beginLoading();
  state.applyLoadedData(Json::array());
  QVERIFY(!state.loading && !state.error && state.data.empty());
}

// An invalid QVariant stands for "closed without an answer", which differs from the explicit false
// of Cancel, though isConfirmed treats both as not confirmed.
void UiTest::closeActions_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QVariant>("result");
  QTest::addColumn<bool>("confirmed");
  QTest::newRow("confirm") << "confirm" << QVariant(true) << true;
  QTest::newRow("cancel") << "cancel" << QVariant(false) << false;
  QTest::newRow("close") << "close" << QVariant() << false;
  QTest::newRow("click outside") << "outside" << QVariant() << false;
}

// The stack goes from the fixture's first page (depth 1) to a pushed page (2) and the dialog (3).
// The chosen action must bring it back to 2, and closing the page then brings it to 1.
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
  // Each handler passes its own button, and the helper works out from that widget which route to
  // close.
  QObject::connect(yes, &QPushButton::clicked, [yes] { ui::closeDialogConfirmed(yes); });
  QObject::connect(no, &QPushButton::clicked, [no] { ui::closeDialogCancelled(no); });
  QObject::connect(ok, &QPushButton::clicked, [ok] { ui::closeCurrentRoute(ok); });
  // A page below the dialog is not what the close actions close.
  nav.pushPage(new QWidget());
  auto task = nav.showDialog(content, {.maxWidth = 300});
  if (button == "confirm") QTest::mouseClick(yes, Qt::LeftButton);
  if (button == "cancel") QTest::mouseClick(no, Qt::LeftButton);
  if (button == "close") QTest::mouseClick(ok, Qt::LeftButton);
  // The card is at most 300 wide, so a point 2 pixels in from the host's corner falls on the
  // barrier and not on the content.
  if (button == "outside") QTest::mouseClick(nav.top()->host(), Qt::LeftButton, {}, QPoint(2, 2));
  const QVariant answer = AppFixture::waitFor(task);
  QCOMPARE(answer, result);
  QCOMPARE(ui::isConfirmed(answer), confirmed);
  QCOMPARE(nav.depth(), 2);
  QCOMPARE(nav.top()->kind(), ui::Route::Kind::Page);
  // The back arrow of a page closes the page with no result.
  auto* back = new QPushButton(QStringLiteral("Back"), nav.top()->content());
  // The button is never clicked or laid out; it only needs to sit inside the page's content for
  // the helper to find the route.
  ui::closeCurrentRoute(back);
  QCOMPARE(nav.depth(), 1);
  ui::emptyCallback();
}

// The card keeps 24 pixels free on each side until it reaches 852, then stays centred. 700 - 48
// gives 652; at 900 the limit is just met, 900 - 48 = 852; at 1400 the left edge is (1400 - 852) /
// 2 = 274.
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
  // The card leaves 20 pixels above and below: 800 - 40 = 760.
  QCOMPARE(page->geometry(), QRect(cardLeft, 20, cardWidth, 760));
  // The point (2, 2) lies outside the card in every row, as its left edge is at least 24 and its
  // top is 20, so it shows the background.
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
  // A neutral grey has equal red and green, so a lead of more than 5 levels shows a tint and not a
  // rounding difference.
  QVERIFY(corner.red() > corner.green() + 5);  // the red tint

  // The tinted button: glyph 17 with 8 around it.
  int taps = 0;
  std::unique_ptr<QAbstractButton> tinted(ui::tintedIconButton(
      QStringLiteral("refresh"), QColor(0xFF2563EB), [&taps] { ++taps; }, QStringLiteral("Reload")));
  // 8 + 17 + 8 = 33 on each side.
  QCOMPARE(tinted->size(), QSize(33, 33));
  QCOMPARE(tinted->accessibleName(), QStringLiteral("Reload"));
  tinted->show();
  QTest::mouseClick(tinted.get(), Qt::LeftButton);
  QCOMPARE(taps, 1);

  // The info row cuts its text, keeps 6 pixels below it.
  std::unique_ptr<QWidget> row(ui::iconInfoRow(QStringLiteral("email"),
                                               QStringLiteral("a.very.long.address@example.com")));
  // 120 pixels are too few for the address, which forces the cut: text() must still hold the full
  // address while shownText() ends in an ellipsis.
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
  // The card must become the child's parent, which also makes it the owner: the label was created
  // without one and is deleted with the card.
  QCOMPARE(child->parentWidget(), card.get());
  QCOMPARE(card->layout()->contentsMargins(), QMargins(16, 16, 16, 16));

  // The row divider takes one pixel.
  std::unique_ptr<QWidget> divider(ui::thinRowDivider());
  QCOMPARE(divider->sizeHint().height() <= 1 || divider->height() == 1, true);
  // Equal minimum and maximum heights keep the line at one pixel however much room a layout
  // offers.
  QCOMPARE(divider->minimumHeight(), 1);
  QCOMPARE(divider->maximumHeight(), 1);
}

using PaintSteps = std::function<void(QPainter&)>;
// Registers the function type with Qt's meta-type system, which lets a test table store paint
// steps in a column and QFETCH read them back.
Q_DECLARE_METATYPE(PaintSteps)

void UiTest::roundedShapesCopiedAsDrawn_data() {
  QTest::addColumn<qreal>("scale");
  QTest::addColumn<PaintSteps>("paint");
  const QColor tint = QColor::fromRgbF(0.2f, 0.4f, 0.9f, 0.15f);
  // The steps run after this method has returned, so the lambdas capture by value. A radius of 12
  // is half the height of 24, which makes the ends full half circles.
  const auto pill = [tint](QPainter& p) { ui::fillRounded(p, QRectF(10, 10, 60, 24), 12, tint); };
  QTest::newRow("a pill") << qreal(1) << PaintSteps(pill);
  // The second of a size is a copy of the first, drawn elsewhere.
  QTest::newRow("the same pill again, elsewhere") << qreal(1) << PaintSteps([pill](QPainter& p) {
    pill(p);
    ui::fillRounded(p, QRectF(40, 50, 60, 24), 12, QColor::fromRgbF(0.2f, 0.4f, 0.9f, 0.15f));
  });
  QTest::newRow("half a pixel in") << qreal(1) << PaintSteps([](QPainter& p) {
    ui::fillRounded(p, QRectF(10.5, 10.5, 33, 33), 8, QColor(0xE5, 0x39, 0x35, 30));
  });
  // The offset puts the shapes at (10.25, 9.5) and (10.25, 45.5): same size and same fraction of a
  // pixel, so the second can be a copy of the first even off the pixel grid.
  QTest::newRow("the painter moved by a fraction") << qreal(1) << PaintSteps([tint](QPainter& p) {
    p.translate(7.25, 5.5);
    ui::fillRounded(p, QRectF(3, 4, 50, 24), 12, tint);
    ui::fillRounded(p, QRectF(3, 40, 50, 24), 12, tint);
  });
  // Scaled by 1.5, the 50x24 shape covers 75x36 pixels from (4.5, 6), so neither its size nor its
  // position can be taken from the logical rectangle.
  QTest::newRow("the painter scaled") << qreal(1) << PaintSteps([tint](QPainter& p) {
    p.scale(1.5, 1.5);
    ui::fillRounded(p, QRectF(3, 4, 50, 24), 12, tint);
  });
  QTest::newRow("a screen of twice the pixels") << qreal(2) << PaintSteps([tint](QPainter& p) {
    ui::fillRounded(p, QRectF(10, 10, 60, 24), 12, tint);
    ui::fillRounded(p, QRectF(20.5, 50, 33, 20), 6, Qt::darkGreen);
  });
  QTest::newRow("cards, with and without the keyboard's ring") << qreal(1) << PaintSteps([](QPainter& p) {
    ui::paintCard(p, QRect(4, 4, 150, 40), 14, false);
    ui::paintCard(p, QRect(4, 50, 150, 40), 14, true);
    ui::paintCard(p, QRect(5, 96, 150, 40), 14, false, QColor(0xF9, 0xFA, 0xFB));
  });
  // Both rings have the same size and differ only in radius, so reusing the first for the second
  // would show the wrong corners.
  QTest::newRow("the keyboard's ring") << qreal(1) << PaintSteps([](QPainter& p) {
    ui::paintFocusRing(p, QRectF(4, 4, 150, 40), 14);
    ui::paintFocusRing(p, QRectF(4, 50, 150, 40), 8);
  });
  QTest::newRow("a tile and a pill with their words") << qreal(1) << PaintSteps([](QPainter& p) {
    ui::paintIconTile(p, QRect(10, 10, 40, 40), QStringLiteral("inventory"), QColor(0x16, 0xA3, 0x4A), 0.12, 20, 10);
    ui::paintPill(p, QRect(60, 10, 120, 30), QStringLiteral("AVAILABLE"), QFont(), Qt::white, QColor(0x16, 0xA3, 0x4A));
  });
}

void UiTest::roundedShapesCopiedAsDrawn() {
  // A shape copied from what was drawn before lands on the pixels the shape itself covers, with
  // the same colours (a blend of the copy may round a level apart). A picture's painter draws
  // every shape as it is, so played onto an image it shows the shapes drawn.
  QFETCH(qreal, scale);
  QFETCH(PaintSteps, paint);
  const auto ground = [scale] {
    // The pixel size grows with the scale while the device pixel ratio keeps the logical area at
    // 200x150, so a row's coordinates mean the same at any scale: at 2 the image has 400x300
    // pixels.
    QImage image(QSize(200, 150) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(0xF3, 0xF4, 0xF6));
    return image;
  };
  QImage copied = ground();
  {
    // The inner scope ends the painter before its target is read, played or compared; the
    // recording below needs the same.
    QPainter p(&copied);
    paint(p);
  }
  QPicture recorded;
  {
    QPainter p(&recorded);
    paint(p);
  }
  QImage drawn = ground();
  {
    QPainter p(&drawn);
    recorded.play(&p);
  }
  // Guards against steps that paint nothing: two untouched grounds would match and the comparison
  // would pass without testing anything.
  QVERIFY(copied != ground());
  int worst = 0;
  QPoint where;
  for (int y = 0; y < copied.height(); ++y) {
    // The format holds 32 bits per pixel, so a line can be read as QRgb values. The loops run over
    // device pixels, since width() and height() ignore the device pixel ratio.
    const auto* a = reinterpret_cast<const QRgb*>(copied.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    for (int x = 0; x < copied.width(); ++x) {
      const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
      // The strict comparison keeps the first pixel, from the top left, that shows the largest
      // difference.
      if (d > worst) {
        worst = d;
        where = QPoint(x, y);
      }
    }
  }
  if (worst > 2) qWarning() << "the copy differs from the shape drawn by" << worst << "at" << where;
  QVERIFY(worst <= 2);
}

void UiTest::settingsToggleReportsAndShowsOnlyWhatItIsGiven() {
  QList<bool> reported;
  SettingsToggle toggle(false, [&](bool v) { reported << v; }, QColor(0x4F, 0x46, 0xE5));
  toggle.show();
  // The window must be on screen before simulated input is sent to it.
  QVERIFY(QTest::qWaitForWindowExposed(&toggle, test_support::ceilingMs()));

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
  // Both keys report false because the value stays true between them; a toggle that flipped itself
  // would report true for the second. The list also shows that setValue reports nothing. The extra
  // parentheses keep the commas in the braces from splitting the macro's arguments.
  QCOMPARE(reported, (QList<bool>{true, false, false}));
  QVERIFY(toggle.value());
}
