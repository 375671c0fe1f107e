// The navigator and its routes: results arrive exactly once, dismissal follows the route's
// rules, routes below the top stay alive, and the overlay stays above every route.
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/app_fixture.h"
#include "support/test_env.h"
#include "tst_ui.h"
#include "ui/app_keys.h"
#include "ui/navigator.h"
#include "ui/overlay.h"

using test_support::AppFixture;
using ui::Route;

namespace {

struct Probe {
  int completions = 0;
  QVariant result;
};

QCoro::Task<> watch(QCoro::Task<QVariant> task, std::shared_ptr<Probe> probe) {
  probe->result = co_await task;
  ++probe->completions;
}

std::shared_ptr<Probe> watched(QCoro::Task<QVariant> task) {
  auto probe = std::make_shared<Probe>();
  watch(std::move(task), probe);
  return probe;
}

QWidget* page(const QString& name) {
  auto* w = new QWidget();
  w->setObjectName(name);
  return w;
}

QWidget* dialogContent(const QString& name) {
  auto* w = new QWidget();
  w->setObjectName(name);
  w->setFixedSize(300, 200);
  auto* layout = new QVBoxLayout(w);
  auto* a = new QLineEdit(w);
  a->setObjectName(name + QStringLiteral("_a"));
  auto* b = new QPushButton(QStringLiteral("OK"), w);
  b->setObjectName(name + QStringLiteral("_b"));
  layout->addWidget(a);
  layout->addWidget(b);
  return w;
}

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

void UiTest::resultArrivesExactlyOnce_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QVariant>("expected");
  QTest::newRow("pop with a result") << "pop" << QVariant(42);
  QTest::newRow("close the route itself") << "closeRouteOf" << QVariant(QStringLiteral("done"));
  QTest::newRow("barrier click") << "barrier" << QVariant();
  QTest::newRow("escape key") << "escape" << QVariant();
  QTest::newRow("dismissTop") << "dismissTop" << QVariant();
  QTest::newRow("popUntilFirst") << "popUntilFirst" << QVariant();
  QTest::newRow("replaceAll") << "replaceAll" << QVariant();
  QTest::newRow("navigator destroyed") << "destroy" << QVariant();
}

void UiTest::resultArrivesExactlyOnce() {
  QFETCH(QString, how);
  QFETCH(QVariant, expected);
  auto app = std::make_unique<AppFixture>();
  ui::Navigator& nav = app->navigator();
  QWidget* content = dialogContent(QStringLiteral("dlg"));
  auto probe = watched(nav.showDialog(content));
  QCOMPARE(nav.depth(), 2);
  QCOMPARE(nav.top()->kind(), Route::Kind::Dialog);
  Route* route = nav.top();
  QPointer<QWidget> host = route->host();

  if (how == "pop") {
    QVERIFY(nav.pop(42));
  } else if (how == "closeRouteOf") {
    ui::Navigator::closeRouteOf(content->findChild<QPushButton*>(), QStringLiteral("done"));
  } else if (how == "barrier") {
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(5, 5));
  } else if (how == "escape") {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host.data(),
                    Qt::Key_Escape);
  } else if (how == "dismissTop") {
    QVERIFY(nav.dismissTop());
  } else if (how == "popUntilFirst") {
    nav.popUntilFirst();
  } else if (how == "replaceAll") {
    nav.replaceAll(std::make_unique<ui::PageRoute>(page(QStringLiteral("fresh"))));
  } else if (how == "destroy") {
    app.reset();
  }
  // Nothing is delivered before the event loop runs (a navigator that is destroyed delivers at
  // once, after its routes' widgets are gone), then exactly once.
  QCOMPARE(probe->completions, how == "destroy" ? 1 : 0);
  settle();
  QCOMPARE(probe->completions, 1);
  QCOMPARE(probe->result, expected);
  QVERIFY(host.isNull());
  if (app) {
    QCOMPARE(nav.depth(), 1);
    nav.pop(7);  // the first route stays; nothing reaches the closed route
    settle();
    QCOMPARE(probe->completions, 1);
    QCOMPARE(nav.depth(), 1);
  }
}

void UiTest::firstRouteIsNeverPopped() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  QCOMPARE(nav.depth(), 1);
  QVERIFY(!nav.pop(true));
  QVERIFY(!nav.maybePop());
  QVERIFY(!nav.dismissTop());
  nav.close(nav.top());
  QCOMPARE(nav.depth(), 1);
  QCOMPARE(nav.top()->content()->objectName(), QStringLiteral("firstPage"));
}

void UiTest::routesBelowTheTopStayAlive() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  QPointer<QWidget> first = nav.top()->content();
  auto a = watched(nav.pushPage(page(QStringLiteral("a"))));
  QPointer<QWidget> pageA = nav.top()->content();
  auto dialog = watched(nav.showDialog(dialogContent(QStringLiteral("over_a"))));
  // A dialog leaves the page below it on screen; a page hides the routes below it.
  QVERIFY(pageA->isVisible());
  auto b = watched(nav.pushPage(page(QStringLiteral("b"))));
  settle();
  QVERIFY(first && pageA);
  QVERIFY(!pageA->isVisible());
  QVERIFY(!first->isVisible());
  QVERIFY(nav.isCurrent(nav.routeOf(nav.top()->content())));
  QVERIFY(!nav.routeOf(pageA)->isCurrent());
  QCOMPARE(nav.depth(), 4);

  QVERIFY(nav.pop(QStringLiteral("from b")));
  settle();
  QCOMPARE(b->result, QVariant(QStringLiteral("from b")));
  QVERIFY(pageA->isVisible());
  QCOMPARE(nav.top()->kind(), Route::Kind::Dialog);
  QCOMPARE(a->completions, 0);
  QCOMPARE(dialog->completions, 0);
}

void UiTest::popUntilFirstClosesEverythingAbove() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  auto p1 = watched(nav.pushPage(page(QStringLiteral("p1"))));
  auto d1 = watched(nav.showDialog(dialogContent(QStringLiteral("d1"))));
  auto m1 = watched(nav.showMenu({{QStringLiteral("x"), QStringLiteral("X")}}, QRect(10, 10, 40, 40)));
  int changes = 0;
  QObject::connect(&nav, &ui::Navigator::routesChanged, [&changes] { ++changes; });
  nav.popUntilFirst();
  settle();
  QCOMPARE(nav.depth(), 1);
  QVERIFY(nav.top()->content()->isVisible());
  for (const auto& p : {p1, d1, m1}) {
    QCOMPARE(p->completions, 1);
    QVERIFY(!p->result.isValid());
  }
  QCOMPARE(changes, 3);
}

void UiTest::replaceAllLeavesOnlyTheNewRoute() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  QPointer<QWidget> first = nav.top()->content();
  auto p1 = watched(nav.pushPage(page(QStringLiteral("p1"))));
  auto fresh = watched(nav.replaceAll(std::make_unique<ui::PageRoute>(page(QStringLiteral("login")))));
  settle();
  QCOMPARE(nav.depth(), 1);
  QCOMPARE(nav.top()->content()->objectName(), QStringLiteral("login"));
  QVERIFY(first.isNull());
  QCOMPARE(p1->completions, 1);
  QCOMPARE(fresh->completions, 0);
  // The new route is the first one now: it is never popped.
  QVERIFY(!nav.pop());
}

void UiTest::dismissalFollowsTheRoutesRules() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();

  // Not dismissible: barrier and Escape leave it; pop still closes it.
  auto fixed = watched(nav.showDialog(dialogContent(QStringLiteral("fixed")),
                                      {.barrierDismissible = false}));
  QWidget* host = nav.top()->host();
  QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(host, Qt::Key_Escape);
  settle();
  QCOMPARE(nav.depth(), 2);

  // A click inside the card is not a barrier click.
  nav.pop(1);
  settle();
  QCOMPARE(fixed->result, QVariant(1));
  auto open = watched(nav.showDialog(dialogContent(QStringLiteral("open"))));
  Route* route = nav.top();
  auto* frame = static_cast<ui::ModalRoute*>(route)->frame();
  QVERIFY(frame->geometry().contains(route->host()->rect().center()));
  QTest::mouseClick(route->host(), Qt::LeftButton, {}, route->host()->rect().center());
  settle();
  QCOMPARE(nav.depth(), 2);

  // canPop refuses maybePop, barrier and Escape, not pop.
  bool allow = false;
  route->setCanPop([&allow] { return allow; });
  QVERIFY(!nav.maybePop());
  QVERIFY(!nav.dismissTop());
  QTest::mouseClick(route->host(), Qt::LeftButton, {}, QPoint(5, 5));
  settle();
  QCOMPARE(nav.depth(), 2);
  allow = true;
  QVERIFY(nav.maybePop(QStringLiteral("ok")));
  settle();
  QCOMPARE(open->result, QVariant(QStringLiteral("ok")));

  // A progress route is not dismissible.
  auto progress = watched(nav.showProgress());
  QCOMPARE(nav.top()->kind(), Route::Kind::Progress);
  QTest::mouseClick(nav.top()->host(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(nav.top()->host(), Qt::Key_Escape);
  settle();
  QCOMPARE(nav.depth(), 2);
  nav.top()->close();
  settle();
  QCOMPARE(progress->completions, 1);
}

void UiTest::tabStaysInsideTheTopRoute() {
  auto* first = new QWidget();
  auto* outside = new QLineEdit(first);
  outside->setObjectName(QStringLiteral("outside"));
  AppFixture app(first);
  ui::Navigator& nav = app.navigator();
  QWidget* content = dialogContent(QStringLiteral("trap"));
  auto d = watched(nav.showDialog(content));
  auto* a = content->findChild<QLineEdit*>(QStringLiteral("trap_a"));
  auto* b = content->findChild<QPushButton*>(QStringLiteral("trap_b"));
  b->setFocusPolicy(Qt::StrongFocus);
  a->setFocus();
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* f = QApplication::focusWidget();
    QVERIFY2(f == a || f == b, qPrintable(f ? f->objectName() : QStringLiteral("none")));
  }
  nav.pop();
  settle();
  QVERIFY(d->completions == 1);
}

// A control that turns itself off as it opens a dialog (busy with what the dialog is for) gets
// the keyboard back when it is on again after the dialog closed, unless the user has moved the
// keyboard on meanwhile.
void UiTest::openerTakesTheKeyboardBackOnceOn_data() {
  QTest::addColumn<bool>("movedOn");
  QTest::newRow("keyboard left where the navigator put it") << false;
  QTest::newRow("keyboard moved on meanwhile") << true;
}

void UiTest::openerTakesTheKeyboardBackOnceOn() {
  QFETCH(bool, movedOn);
  AppFixture app(page(QStringLiteral("home")));
  ui::Navigator& nav = app.navigator();
  auto* form = new QWidget();
  auto* layout = new QVBoxLayout(form);
  auto* field = new QLineEdit(form);
  auto* opener = new QPushButton(QStringLiteral("Scan"), form);
  auto* next = new QPushButton(QStringLiteral("Lookup"), form);
  for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(opener), static_cast<QWidget*>(next)}) layout->addWidget(w);
  opener->setFocusPolicy(Qt::StrongFocus);
  next->setFocusPolicy(Qt::StrongFocus);
  nav.pushPage(form);
  settle();
  opener->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), opener);
  opener->setEnabled(false);  // Qt moves the keyboard on to the next control
  QCOMPARE(QApplication::focusWidget(), next);
  auto closed = watched(nav.showDialog(dialogContent(QStringLiteral("photo"))));
  settle();
  QVERIFY(nav.dismissTop());
  settle();
  QCOMPARE(closed->completions, 1);
  // Meanwhile the keyboard is on the form's first control.
  QCOMPARE(QApplication::focusWidget(), field);
  if (movedOn) QTest::keyClick(field, Qt::Key_Tab);
  QWidget* before = QApplication::focusWidget();
  opener->setEnabled(true);
  QCOMPARE(QApplication::focusWidget(), movedOn ? before : static_cast<QWidget*>(opener));
}

void UiTest::menuAnswersTheChosenValue() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  const QList<ui::MenuEntry> entries = {
      {QStringLiteral("one"), QStringLiteral("One")},
      ui::MenuEntry::separator(),
      {QStringLiteral("two"), QStringLiteral("Two"), QStringLiteral("info"), QStringLiteral("F2")},
  };
  // An anchor above the page area (like the title bar's buttons) opens the menu at its top.
  auto chosen = watched(nav.showMenu(entries, QRect(100, -42, 40, 42)));
  auto* frame = static_cast<ui::ModalRoute*>(nav.top())->frame();
  QCOMPARE(frame->geometry().topLeft(), QPoint(100, 8));
  const auto buttons = frame->findChildren<QAbstractButton*>();
  QCOMPARE(buttons.size(), 2);
  QCOMPARE(buttons[1]->text(), QStringLiteral("Two"));
  QCOMPARE(buttons[1]->height(), 48);
  QTest::mouseClick(buttons[1], Qt::LeftButton);
  settle();
  QCOMPARE(chosen->result, QVariant(QStringLiteral("two")));

  // Keyboard: the first entry has the keyboard as the menu opens; Down goes to the next, Up back,
  // Enter picks the entry; Escape answers nothing.
  auto byKey = watched(nav.showMenu(entries, QRect(0, 0, 10, 10)));
  QWidget* menu = static_cast<ui::ModalRoute*>(nav.top())->frame();
  const auto focusedText = [] {
    auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    return b ? b->text() : QString();
  };
  QCOMPARE(focusedText(), QStringLiteral("One"));
  QTest::keyClick(menu, Qt::Key_Down);
  QCOMPARE(focusedText(), QStringLiteral("Two"));
  QTest::keyClick(menu, Qt::Key_Up);
  QCOMPARE(focusedText(), QStringLiteral("One"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  QCOMPARE(byKey->result, QVariant(QStringLiteral("one")));
  auto escaped = watched(nav.showMenu(entries, QRect(0, 0, 10, 10)));
  QTest::keyClick(nav.top()->host(), Qt::Key_Escape);
  settle();
  QCOMPARE(escaped->completions, 1);
  QVERIFY(!escaped->result.isValid());
}

void UiTest::sheetIsDismissedByDraggingItDown() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  auto* content = new QWidget();
  content->setFixedHeight(300);
  auto sheet = watched(nav.showSheet(content));
  auto* route = static_cast<ui::SheetRoute*>(nav.top());
  QWidget* frame = route->frame();
  QTRY_COMPARE(frame->geometry().bottom(), nav.height() - 1);  // after the slide-in
  QCOMPARE(frame->width(), nav.width());
  // A short drag springs back.
  QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(50, 20));
  QTest::mouseMove(frame, QPoint(50, 60));
  QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(50, 60));
  settle();
  QCOMPARE(nav.depth(), 2);
  QCOMPARE(frame->geometry().bottom(), nav.height() - 1);
  // A long one dismisses it with no result.
  QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(50, 20));
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 220), frame->mapToGlobal(QPointF(50, 220)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame, &move);
  QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(50, 220));
  settle();
  QCOMPARE(nav.depth(), 1);
  QCOMPARE(sheet->completions, 1);
  QVERIFY(!sheet->result.isValid());
}

void UiTest::overlayStaysAboveEveryRoute() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  auto* banner = new QWidget();
  banner->setObjectName(QStringLiteral("banner"));
  app.overlay().insert(banner, [](const QRect& area, QWidget*) {
    return QRect(area.left() + 12, area.top() + 10, area.width() - 24, 60);
  });
  QCOMPARE(banner->geometry(), QRect(12, 10, nav.width() - 24, 60));
  auto p = watched(nav.pushPage(page(QStringLiteral("p"))));
  auto d = watched(nav.showDialog(dialogContent(QStringLiteral("d"))));
  QCOMPARE(nav.childAt(QPoint(200, 30)), banner);
  // Closing the pages leaves the banner where it is; removing it twice is harmless.
  nav.popUntilFirst();
  settle();
  QVERIFY(app.overlay().contains(banner));
  QPointer<QWidget> gone = banner;
  app.overlay().remove(banner);
  app.overlay().remove(banner);
  settle();
  QVERIFY(gone.isNull());
  QVERIFY(app.overlay().entries().isEmpty());
}

void UiTest::noInternetBadge() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  auto d = watched(nav.showDialog(dialogContent(QStringLiteral("d"))));
  QElapsedTimer shown;
  shown.start();
  showNoInternetBadge();
  showNoInternetBadge();
  const auto badges = app.overlay().entries();
  QCOMPARE(badges.size(), 2);
  QCOMPARE(badges[0]->objectName(), QStringLiteral("noInternetBadge"));
  QCOMPARE(badges[1]->geometry(), badges[0]->geometry());
  QWidget* badge = badges[1];  // the newer one lies on top
  test_support::saveScreenshot(&app.root(), QStringLiteral("no_internet_badge"));
  // The pill (inside the shadow margin) sits 70 below the page area's top, 20 from its right.
  const QLabel* text = badge->findChild<QLabel*>(QStringLiteral("noInternetText"));
  QCOMPARE(text->text(), QStringLiteral("No Internet"));
  const int margin = badge->layout()->contentsMargins().top() - 10;
  const QRect pill = badge->geometry().adjusted(margin, margin, -margin, -margin);
  QCOMPARE(pill.top(), 70);
  QCOMPARE(nav.width() - 1 - pill.right(), 20);
  QCOMPARE(pill.height(), 10 + qMax(16, text->sizeHint().height()) + 10);
  QWidget* hit = nav.childAt(pill.center());
  QVERIFY2(hit == badge || badge->isAncestorOf(hit), qPrintable(hit ? hit->objectName() : "none"));
  // Each is gone 2200 ms after it was shown, whatever page is shown by then.
  nav.popUntilFirst();
  // Not before their time: both stay while watched until shortly before it (a loaded machine
  // that slept past it is not held against them).
  const bool stayed = test_support::staysFalse(
      [&] { return nav.findChildren<QWidget*>(QStringLiteral("noInternetBadge")).size() != 2; }, 1800);
  QVERIFY2(stayed || shown.elapsed() >= 2150, qPrintable(QStringLiteral("gone after %1 ms").arg(shown.elapsed())));
  QTRY_COMPARE(nav.findChildren<QWidget*>(QStringLiteral("noInternetBadge")).size(),
                            0);
}

void UiTest::noInternetBadgeWithoutANavigatorDoesNothing() {
  QVERIFY(!appNavigatorKey.currentState());
  showNoInternetBadge();  // no crash, nothing to show it on
}
