// The keyboard shortcuts and the shortcut reference.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <qcoro/qcorotimer.h>

#include "core/app_error.h"
#include "app/app_shortcuts.h"
#include "screens/screen_factory.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "ui/app_actions.h"
#include "ui/app_keys.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "widgets/custom_title_bar.h"
#include "widgets/shortcuts_dialog.h"

using test_support::AppFixture;
using Intent = AppShortcuts::Intent;

namespace {

// A page with a text field, standing in for a form with unsaved input.
QWidget* pageWithField(const QString& name, const QString& text = QString()) {
  auto* page = new QWidget();
  page->setObjectName(name);
  auto* layout = new QVBoxLayout(page);
  auto* field = new QLineEdit(text, page);
  // The field's name comes from the page's, so the page "form" holds a field called "formField".
  field->setObjectName(name + QStringLiteral("Field"));
  layout->addWidget(field);
  layout->addStretch();
  return page;
}

QLineEdit* focusField(QWidget* page) {
  // The page must hold a line edit: the first one found is used unchecked, and a page without one
  // would crash here.
  auto* field = page->findChild<QLineEdit*>();
  // Focus arrives only once the window is active, so callers wait for QApplication::focusWidget()
  // before they send keys.
  field->setFocus(Qt::OtherFocusReason);
  return field;
}

// The objectName of the page the factory gives for an intent (what the shortcut must open).
QString expectedPage(Intent intent) {
  // A real page is built just to read its name, so the expectation follows the factory instead of
  // repeating its names here.
  QWidget* page = nullptr;
  switch (intent) {
    case Intent::GoTillora: page = screens::tilloraScreen(); break;
    case Intent::GoRentals: page = screens::rentalsScreen({}); break;
    case Intent::GoItems: page = screens::itemsScreen(QStringLiteral("all")); break;
    case Intent::GoCustomers: page = screens::customersScreen(); break;
    case Intent::GoPartners: page = screens::partnersScreen(); break;
    case Intent::GoReports: page = screens::reportsScreen(); break;
    case Intent::GoSettings: page = screens::settingsHubScreen(); break;
    case Intent::NewRental: page = screens::addRentalScreen({}); break;
    // Intents without a page of their own, such as GoDashboard, leave here with an empty string.
    // Falling through would dereference the null page.
    default: return {};
  }
  const QString name = page->objectName();
  // The page was never given a parent, so nothing else would free it.
  delete page;
  return name;
}

}  // namespace

// Named, not anonymous: the tests' lambdas capture it, and a lambda in a member function of the
// test class has linkage, so what it holds must have linkage too.
namespace shortcuts_test {

// A stand-in for the sync manager: each pass takes `delayMs`; a pass asked for while another
// runs answers false at once, like the real one.
struct FakeSync {
  // Counts every request, including those refused because a pass is running.
  int calls = 0;
  bool running = false;
  bool answer = true;
  // Takes precedence over `answer`: the pass throws before the answer is looked at.
  bool throws = false;
  int delayMs = 50;
};

}  // namespace shortcuts_test

using shortcuts_test::FakeSync;

namespace {

// A QCoro task starts at once and runs up to its first suspension inside the call. The count and
// the running flag are therefore already set when the caller gets the task back. The FakeSync is
// held by pointer across the wait and must outlive the pass.
QCoro::Task<bool> fakeSyncNow(FakeSync* sync) {
  ++sync->calls;
  // A refused request has been counted by now but does not wait and does not touch the flag, which
  // belongs to the pass under way.
  if (sync->running) co_return false;
  sync->running = true;
  const std::chrono::milliseconds delay(sync->delayMs);
  auto pause = QCoro::sleepFor(delay);
  co_await pause;
  // Cleared before the throw, so a failing pass does not leave the flag set and make later
  // requests answer false.
  sync->running = false;
  if (sync->throws) throw AppError(QStringLiteral("sync blew up"));
  co_return sync->answer;
}

// Records every snack bar shown and moves the queue on at once.
class SnackRecorder {
public:
  // Both the connection and the timers use context_ as their context object, so no callback
  // reaches the recorder once it is gone. Tests create the recorder after the fixture, and it is
  // destroyed before the messenger it listens to.
  explicit SnackRecorder(ui::Messenger& messenger) {
    QObject::connect(&messenger, &ui::Messenger::snackBarShown, &context_,
                     [this, &messenger](const QString& text) {
                       texts << text;
                       // The zero timer hides the bar from the event loop, after the signal has
                       // been delivered, and not from inside its emission. Without hiding, each
                       // queued notice would have to wait for the one before it to run out.
                       QTimer::singleShot(0, &context_, [&messenger] { messenger.hideCurrentSnackBar(); });
                     });
  }
  // Runs the event loop until at least `count` texts have arrived, which also lets the hiding
  // timers fire. It answers false on a timeout. Later notices may still follow, so a test compares
  // the whole list afterwards.
  bool waitFor(int count, int timeoutMs = test_support::ceilingMs()) {
    return QTest::qWaitFor([this, count] { return texts.size() >= count; }, timeoutMs);
  }
  QStringList texts;

private:
  // Declared after `texts` so that it is destroyed first: the connection is cut while the list
  // still exists.
  QObject context_;
};

// A line edit that claims every Ctrl combination as an editing key and clears itself on Ctrl+U,
// as a line edit does under the X11 key bindings (delete the whole line).
class GreedyLineEdit : public QLineEdit {
public:
  using QLineEdit::QLineEdit;

protected:
  // Accepting a ShortcutOverride tells Qt that the widget wants the key as an ordinary key press,
  // which keeps a plain QShortcut from firing. This makes the field the hardest case for the
  // application's keys. The test is on the Ctrl bit alone, so Ctrl+Shift combinations are claimed
  // too.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride &&
        (static_cast<QKeyEvent*>(e)->modifiers() & Qt::ControlModifier)) {
      e->accept();
      return true;
    }
    return QLineEdit::event(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Here the modifiers must be exactly Ctrl. If the key press gets this far, the text is lost,
    // and that is what the test looks for.
    if (e->key() == Qt::Key_U && e->modifiers() == Qt::ControlModifier) {
      clear();
      return;
    }
    QLineEdit::keyPressEvent(e);
  }
};

// appActions() is shared by the whole process. Resetting it at both ends means a test does not
// start with another's callbacks and does not leave behind lambdas that refer to its own local
// variables.
struct ActionsGuard {
  ActionsGuard() { appActions() = standInAppActions(); }
  ~ActionsGuard() { appActions() = standInAppActions(); }
};

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot with the same name and the
// suffix _data fills a table. Most tests build their own AppFixture, attach the shortcuts to its
// root, send keys and then read the navigator's depth and top route. The sync tests replace the
// action callbacks and read the notices as well.
class ShortcutsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // ---- The key map -----------------------------------------------------------------------

  void keyMap_data() {
    // The enums travel as plain ints, so the intent column can also carry -1 for a combination
    // that has no intent.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("intent");  // -1: not bound
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << ctrl << int(Intent::GoDashboard);
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << int(Intent::GoTillora);
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << int(Intent::GoRentals);
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl << int(Intent::GoItems);
    QTest::newRow("Ctrl+U") << int(Qt::Key_U) << ctrl << int(Intent::GoCustomers);
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << ctrl << int(Intent::GoPartners);
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << int(Intent::GoReports);
    QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << ctrl << int(Intent::GoSettings);
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << ctrl << int(Intent::NewRental);
    QTest::newRow("Ctrl+Shift+K") << int(Qt::Key_K) << ctrlShift << int(Intent::ShowShortcuts);
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << int(Intent::ShowShortcuts);
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << int(Intent::RefreshData);
    QTest::newRow("Ctrl+Shift+S") << int(Qt::Key_S) << ctrlShift << int(Intent::SyncNow);
    // Other modifiers held, or keys the reference lists without an effect.
    QTest::newRow("Ctrl+Shift+D") << int(Qt::Key_D) << ctrlShift << -1;
    // Modifiers have to match exactly. The key S shows it: Ctrl gives GoReports, Ctrl+Shift gives
    // SyncNow and Meta gives nothing.
    QTest::newRow("Alt+D") << int(Qt::Key_D) << int(Qt::AltModifier) << -1;
    QTest::newRow("Ctrl+Alt+D") << int(Qt::Key_D) << int(Qt::ControlModifier | Qt::AltModifier) << -1;
    QTest::newRow("D") << int(Qt::Key_D) << 0 << -1;
    QTest::newRow("Ctrl+Shift+N") << int(Qt::Key_N) << ctrlShift << -1;
    QTest::newRow("Ctrl+K") << int(Qt::Key_K) << ctrl << -1;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << ctrl << -1;
    QTest::newRow("Shift+F1") << int(Qt::Key_F1) << int(Qt::ShiftModifier) << -1;
    QTest::newRow("Ctrl+F5") << int(Qt::Key_F5) << ctrl << -1;
    QTest::newRow("Meta+S") << int(Qt::Key_S) << int(Qt::MetaModifier) << -1;
    QTest::newRow("Ctrl+Shift+Q") << int(Qt::Key_Q) << ctrlShift << -1;
  }

  void keyMap() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, intent);
    const auto got = AppShortcuts::intentFor(
        QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key)));
    // An empty result becomes -1 so that it can be compared with the column. Ctrl+K yields no
    // intent and so -1, while Ctrl+Shift+K yields ShowShortcuts.
    QCOMPARE(got ? int(*got) : -1, intent);
  }

  // ---- Navigation keys, pressed with the cursor in a text field of a dialog ---------------

  void navigationKeysFromATextField_data() {
    // There is no modifiers column because each of these keys is pressed with Ctrl alone.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("intent");
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << int(Intent::GoDashboard);
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << int(Intent::GoTillora);
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Intent::GoRentals);
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << int(Intent::GoItems);
    QTest::newRow("Ctrl+U") << int(Qt::Key_U) << int(Intent::GoCustomers);
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << int(Intent::GoPartners);
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Intent::GoReports);
    QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << int(Intent::GoSettings);
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Intent::NewRental);
  }

  void navigationKeysFromATextField() {
    QFETCH(int, key);
    QFETCH(int, intent);
    AppFixture app(pageWithField(QStringLiteral("signIn")));
    AppShortcuts::attach(&app.root());
    ui::Navigator& nav = app.navigator();

    // A form with unsaved input, and a dialog with a text field over it.
    auto formResult = nav.pushPage(pageWithField(QStringLiteral("form"), QStringLiteral("unsaved")));
    // A QPointer turns null when its widget is destroyed, which later proves that the form is
    // really gone and not just covered.
    QPointer<QWidget> form = nav.top()->content();
    auto dialogResult = nav.showDialog(pageWithField(QStringLiteral("dialog"), QStringLiteral("typed")),
                                       ui::DialogOptions{.barrierDismissible = false});
    QLineEdit* field = focusField(nav.top()->content());
    // The key has to start from a focused field inside the dialog, so the test waits until the
    // focus has settled there.
    QTRY_COMPARE(QApplication::focusWidget(), field);

    QTest::keyClick(field, Qt::Key(key), Qt::ControlModifier);

    // Both routes must finish, and with an invalid value: closing by shortcut hands no result to
    // whoever opened them.
    QVERIFY(!AppFixture::waitFor(dialogResult).isValid());
    QVERIFY(!AppFixture::waitFor(formResult).isValid());
    QTRY_VERIFY(!form);  // closed without saving or asking
    // Ctrl+D only closes, so the fixture's first page is left alone at depth 1. The other keys
    // close the form and the dialog as well and then push one page, which takes the depth from 3
    // to 2.
    if (Intent(intent) == Intent::GoDashboard) {
      QCOMPARE(nav.depth(), 1);
      QCOMPARE(nav.top()->content()->objectName(), QStringLiteral("signIn"));
    } else {
      QCOMPARE(nav.depth(), 2);
      QCOMPARE(nav.top()->kind(), ui::Route::Kind::Page);
      QCOMPARE(nav.top()->content()->objectName(), expectedPage(Intent(intent)));
    }
  }

  void textFieldKeepsItsTextUnderBoundKeys() {
    // Ctrl+U is an editing key of a line edit on some desktops (delete the line); bound here, it
    // navigates and leaves the text alone.
    auto* page = new QWidget();
    auto* field = new GreedyLineEdit(QStringLiteral("keep me"), page);
    (new QVBoxLayout(page))->addWidget(field);
    AppFixture app(page);
    AppShortcuts::attach(&app.root());
    field->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("keep me"));
    // Depth 2 is the first page plus the customers page, so the key navigated even though the
    // field had claimed it.
    QCOMPARE(app.navigator().depth(), 2);
    // An unbound combination still reaches the field.
    app.navigator().popUntilFirst();
    // Closing the page above gives the focus back to the field, and this may take a turn of the
    // event loop.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // With the cursor after "ke", typing x turns "keep me" into "kexep me". The position is set
    // explicitly so the result does not depend on where the cursor was left.
    field->setCursorPosition(2);
    QTest::keyClick(field, Qt::Key_X);
    QCOMPARE(field->text(), QStringLiteral("kexep me"));
  }

  // The settings hub pushed by Ctrl+, has a way back: its back control and Escape return to
  // the first page. Shown inside another page (the dashboard frame), it has neither.
  void settingsHubPageLeavesOnEscape() {
    AppFixture app(pageWithField(QStringLiteral("dashboard")));
    AppShortcuts::attach(&app.root());
    ui::Navigator& nav = app.navigator();
    QTest::keyClick(&app.root(), Qt::Key_Comma, Qt::ControlModifier);
    QTRY_COMPARE(nav.depth(), 2);
    QWidget* hub = nav.top()->content();
    QCOMPARE(hub->objectName(), expectedPage(Intent::GoSettings));
    auto* back = hub->findChild<QAbstractButton*>(QStringLiteral("hubBackButton"));
    QVERIFY(back);
    // Visibility is what counts, not existence: the hub embedded in a frame further down has the
    // same button, but hidden.
    QTRY_VERIFY(back->isVisible());
    QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("settings_hub_page"));
    // Escape with a card focused, and with nothing focused.
    auto* card = hub->findChild<QAbstractButton*>(QStringLiteral("hubCard"));
    card->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), card);
    QTest::keyClick(card, Qt::Key_Escape);
    QTRY_COMPARE(nav.depth(), 1);
    QCOMPARE(nav.top()->content()->objectName(), QStringLiteral("dashboard"));
    QTest::keyClick(&app.root(), Qt::Key_Comma, Qt::ControlModifier);
    QTRY_COMPARE(nav.depth(), 2);
    // The pushed page may have focused one of its controls. Clearing that makes Escape arrive at
    // the window itself, the second of the two cases.
    if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
    QTest::keyClick(&app.root(), Qt::Key_Escape);
    QTRY_COMPARE(nav.depth(), 1);
    QTest::keyClick(&app.root(), Qt::Key_Comma, Qt::ControlModifier);
    QTRY_COMPARE(nav.depth(), 2);
    // The button is looked up again because each Ctrl+, builds a new hub. The earlier `back`
    // belongs to a page that has been closed.
    QTest::mouseClick(nav.top()->content()->findChild<QAbstractButton*>(QStringLiteral("hubBackButton")), Qt::LeftButton);
    QTRY_COMPARE(nav.depth(), 1);

    // Inside a frame page: no back control, and Escape leaves the frame where it is.
    auto* frame = new QWidget();
    frame->setObjectName(QStringLiteral("frame"));
    auto* embedded = screens::settingsHubScreen();
    (new QVBoxLayout(frame))->addWidget(embedded);
    nav.pushPage(frame);
    QTRY_COMPARE(nav.depth(), 2);
    // The hub must be on screen before the next check. While a parent is not shown, isVisible() is
    // false for all its children, and the check for the hidden button would pass without proving
    // anything.
    QTRY_VERIFY(embedded->isVisible());
    QVERIFY(!embedded->findChild<QAbstractButton*>(QStringLiteral("hubBackButton"))->isVisible());
    embedded->findChild<QAbstractButton*>(QStringLiteral("hubCard"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The frame stays, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return nav.depth() != 2; }));
    QCOMPARE(nav.top()->content(), frame);
  }

  void goToClosesDialogsSheetsAndMenus() {
    AppFixture app(pageWithField(QStringLiteral("dashboard")));
    AppShortcuts::attach(&app.root());
    ui::Navigator& nav = app.navigator();
    auto page = nav.pushPage(pageWithField(QStringLiteral("detail")));
    auto sheet = nav.showSheet(pageWithField(QStringLiteral("sheet")));
    auto menu = nav.showMenu({ui::MenuEntry{1, QStringLiteral("One")}}, QRect(10, 10, 10, 10));
    // A dialog that refuses to be closed by its barrier or Escape still goes.
    ui::DialogOptions stubborn;
    stubborn.barrierDismissible = false;
    auto dialog = nav.showDialog(pageWithField(QStringLiteral("dialog")), stubborn);
    // This route refuses an ordinary pop, so the key has to close it without asking.
    nav.top()->setCanPop([] { return false; });
    // The five routes are the dashboard, the detail page, the sheet, the menu and the dialog.
    QCOMPARE(nav.depth(), 5);

    QTest::keyClick(&app.root(), Qt::Key_I, Qt::ControlModifier);
    // Each of the four waiting callers must be released with an invalid value, not only the one on
    // top. The list compiles because all four calls return the same task type.
    for (auto* task : {&page, &sheet, &menu, &dialog}) QVERIFY(!AppFixture::waitFor(*task).isValid());
    QCOMPARE(nav.depth(), 2);
    QCOMPARE(nav.routes().at(0)->content()->objectName(), QStringLiteral("dashboard"));
    QCOMPARE(nav.top()->content()->objectName(), expectedPage(Intent::GoItems));

    // Ctrl+D closes everything above the first page and opens nothing.
    QTest::keyClick(&app.root(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(nav.depth(), 1);
    // With only the first page left there is nothing to close, and a second Ctrl+D must not remove
    // that page.
    QTest::keyClick(&app.root(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(nav.depth(), 1);
  }

  void keysWorkBeforeAnythingWasClicked() {
    // The sign-in page, nobody signed in, no control inside the window has the focus: the keys
    // arrive through the window as the system delivers them.
    AppFixture app(new QWidget());
    AppShortcuts::attach(&app.root());
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    QVERIFY(!QApplication::focusWidget());
    // Keys sent to the QWindow go through the window's own event delivery, where Qt picks the
    // receiver. Sending them to a widget would skip the step this test is about. The handle exists
    // only once the window has been created.
    QWindow* window = app.root().windowHandle();
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(app.navigator().depth(), 2);
    // The page just opened may have taken the focus, so it is cleared again to repeat the same
    // starting condition for Ctrl+D.
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(app.navigator().depth(), 1);
  }

  void holdingCtrlNReplacesTheFormOnEachRepeat() {
    AppFixture app;
    AppShortcuts::attach(&app.root());
    ui::Navigator& nav = app.navigator();
    QTest::keyPress(&app.root(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(nav.depth(), 2);
    QPointer<QWidget> first = nav.top()->content();
    // Auto-repeats go to whatever has the focus by then, possibly a field of the form just opened.
    // The root stands in when nothing is focused.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &app.root();
    // The event is built by hand because its last argument, true, marks it as an auto-repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(target, &repeat);
    // The old form is closed before the new one is pushed, so the depth stays at 2 where stacking
    // would give 3.
    QCOMPARE(nav.depth(), 2);
    // This holds whether or not the old form has been deleted yet: a cleared QPointer is null, and
    // the new page is not.
    QVERIFY(nav.top()->content() != first);
    QTRY_VERIFY(!first);
    QTest::keyRelease(&app.root(), Qt::Key_N, Qt::ControlModifier);
  }

  void unboundKeysDoNothing() {
    AppFixture app;
    AppShortcuts::attach(&app.root());
    for (auto mods : {Qt::ControlModifier | Qt::ShiftModifier, Qt::KeyboardModifiers(Qt::AltModifier),
                      Qt::ControlModifier | Qt::AltModifier}) {
      QTest::keyClick(&app.root(), Qt::Key_D, mods);
      // Alt is added so that R is not tried with a plain Ctrl+Shift. The first round presses
      // Ctrl+Shift+Alt+R, and in the other two Alt is already part of the set.
      QTest::keyClick(&app.root(), Qt::Key_R, mods | Qt::AltModifier);
    }
    QTest::keyClick(&app.root(), Qt::Key_K, Qt::ControlModifier);
    // One check after the loop is enough, since any key that had opened something would have
    // raised the depth above 1.
    QCOMPARE(app.navigator().depth(), 1);
  }

  void withoutANavigatorNothingHappens() {
    ActionsGuard guard;
    FakeSync sync;
    appActions().syncNow = [&sync] { return fakeSyncNow(&sync); };
    // The test rests on this precondition: no navigator is alive, so it creates no fixture.
    QVERIFY(!appNavigatorKey.currentState());
    for (Intent i : {Intent::GoDashboard, Intent::GoRentals, Intent::NewRental, Intent::ShowShortcuts}) {
      // Without a window there is nowhere to press keys, so the intents are invoked directly. Each
      // has to return quietly when it finds no navigator.
      AppShortcuts::invoke(i);
    }
    // No messenger: the pass still runs, its notices are not shown.
    AppShortcuts::invoke(Intent::RefreshData);
    // The count can be read at once because the pass starts inside the call. A value of 1 also
    // shows that the four intents before asked for no sync.
    QCOMPARE(sync.calls, 1);
    // The pass still holds a pointer to the local `sync`, so it has to end before the test
    // returns.
    QTRY_VERIFY(!sync.running);
  }

  // ---- The reference keys ----------------------------------------------------------------

  void referenceKeysOpenTheReference_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F1") << int(Qt::Key_F1) << 0;
    QTest::newRow("Ctrl+Shift+K") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::ShiftModifier);
  }

  void referenceKeysOpenTheReference() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    AppFixture app(pageWithField(QStringLiteral("page")));
    AppShortcuts::attach(&app.root());
    QLineEdit* field = focusField(app.top()->content());
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(app.navigator().depth(), 2);
    // This is the name of the route. The widget inside it carries a different one,
    // "shortcutsDialog".
    QCOMPARE(app.top()->name(), QStringLiteral("shortcuts_dialog"));
    // Nothing is closed first: a second reference opens on top of the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(app.navigator().depth(), 3);
    QCOMPARE(app.top()->name(), QStringLiteral("shortcuts_dialog"));
  }

  // ---- The sync keys ---------------------------------------------------------------------

  void syncKeysShowTheirNotices_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The outcome is "true", "false" or "throws", and "false:" may be followed by the reason the
    // pass gives.
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("notices");
    const int f5 = Qt::Key_F5;
    const int s = Qt::Key_S;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("F5 synced") << f5 << 0 << "true"
                               << QStringList{"Refreshing data...", "Data refreshed"};
    QTest::newRow("F5 skipped") << f5 << 0 << "false"
                                << QStringList{"Refreshing data...", "Refresh failed"};
    QTest::newRow("F5 failed") << f5 << 0 << "throws"
                               << QStringList{"Refreshing data...", "Refresh failed"};
    QTest::newRow("Ctrl+Shift+S synced") << s << ctrlShift << "true"
                                         << QStringList{"Syncing...", "Sync complete"};
    QTest::newRow("Ctrl+Shift+S offline") << s << ctrlShift << "false"
                                          << QStringList{"Syncing...", "Sync failed"};
    QTest::newRow("Ctrl+Shift+S failed") << s << ctrlShift << "throws"
                                         << QStringList{"Syncing...", "Sync failed"};
    // The pass says why it failed: the notice says it too.
    QTest::newRow("Ctrl+Shift+S silent server") << s << ctrlShift << "false:The server did not answer"
                                                << QStringList{"Syncing...", "Sync failed: The server did not answer"};
    QTest::newRow("F5 offline") << f5 << 0 << "false:No Internet Connection"
                                << QStringList{"Refreshing data...", "Refresh failed: No Internet Connection"};
  }

  void syncKeysShowTheirNotices() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, outcome);
    QFETCH(QStringList, notices);
    ActionsGuard guard;
    FakeSync sync;
    // Only the exact word "true" makes the pass succeed. "false:No Internet Connection" matches
    // neither comparison and becomes a pass that answers false without throwing.
    sync.answer = outcome == QLatin1String("true");
    sync.throws = outcome == QLatin1String("throws");
    // Takes everything after the first colon: "false:The server did not answer" gives "The server
    // did not answer". Outcomes without a colon give an empty text, and the expected notice then
    // has no reason attached.
    const QString problem = outcome.section(u':', 1);
    appActions().syncNow = [&sync] { return fakeSyncNow(&sync); };
    appActions().syncProblem = [problem] { return problem; };
    AppFixture app(pageWithField(QStringLiteral("page")));
    AppShortcuts::attach(&app.root());
    SnackRecorder snacks(app.messenger());
    QLineEdit* field = focusField(app.top()->content());
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(snacks.waitFor(2));
    // The complete list is compared, so the order counts too: the notice of the start comes before
    // that of the result.
    QCOMPARE(snacks.texts, notices);
    QCOMPARE(sync.calls, 1);
    // Nothing is reloaded or opened.
    QCOMPARE(app.navigator().depth(), 1);
  }

  void secondRefreshWhileOneRunsReportsFailure() {
    ActionsGuard guard;
    FakeSync sync;
    // Longer than the default of 50 ms, so that the second key press falls well inside the first
    // pass.
    sync.delayMs = 300;
    appActions().syncNow = [&sync] { return fakeSyncNow(&sync); };
    AppFixture app;
    AppShortcuts::attach(&app.root());
    SnackRecorder snacks(app.messenger());
    QTest::keyClick(&app.root(), Qt::Key_F5);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &app.root(), Qt::Key_F5);
    QVERIFY(snacks.waitFor(4));
    // Each key press announces itself first. The second pass is refused at once, so its failure
    // comes before the success of the first, which ends only after its 300 ms.
    QCOMPARE(snacks.texts, (QStringList{"Refreshing data...", "Refreshing data...", "Refresh failed",
                                        "Data refreshed"}));
    // The refused request counts as well: both key presses reached the sync callback, and the
    // callback turned the second one away.
    QCOMPARE(sync.calls, 2);
  }

  // ---- The shortcut reference ------------------------------------------------------------

  void referenceListsTheTable() {
    const QList<ShortcutSection>& table = shortcutTable();
    QStringList titles;
    QList<int> counts;
    for (const ShortcutSection& s : table) {
      titles << s.title;
      counts << int(s.rows.size());
    }
    QCOMPARE(titles, (QStringList{"Navigation", "Rentals", "POS / Tillora", "Forms", "General"}));
    QCOMPARE(counts, (QList<int>{8, 8, 5, 4, 7}));
    // The indexes below are in range because the section and row counts were compared first, and a
    // failed QCOMPARE leaves the test.
    QCOMPARE(table[0].rows[6].keys, QStringLiteral("Ctrl + S"));
    QCOMPARE(table[0].rows[6].action, QStringLiteral("Reports / Settings"));
    QCOMPARE(table[0].rows[7].keys, QStringLiteral("Ctrl + ,"));
    QCOMPARE(table[2].rows[4].action, QStringLiteral("Save & Print"));
    QCOMPARE(table[4].rows[3].action, QStringLiteral("Lock Screen / PIN"));
    QCOMPARE(table[4].rows[6].keys, QStringLiteral("Ctrl + Shift + S"));

    AppFixture app;
    auto closed = showShortcutsDialog(app.navigator());
    QWidget* dialog = app.top()->content();
    QCOMPARE(dialog->objectName(), QStringLiteral("shortcutsDialog"));
    const auto sections = dialog->findChildren<QWidget*>(QStringLiteral("shortcutsSection"));
    QCOMPARE(sections.size(), 5);
    // The table says "Rentals"; the dialog shows section titles in capitals.
    QCOMPARE(sections[1]->findChild<QLabel*>(QStringLiteral("shortcutsSectionTitle"))->text(),
             QStringLiteral("RENTALS"));
    // "Rentals": eight rows, a line between each two and none under "Esc".
    QCOMPARE(sections[1]->findChildren<QWidget*>(QStringLiteral("shortcutRow")).size(), 8);
    QCOMPARE(sections[1]->findChildren<QWidget*>(QStringLiteral("shortcutRowDivider")).size(), 7);
    const auto chips = dialog->findChildren<QLabel*>(QStringLiteral("shortcutKeyChip"));
    // One chip for each row of the table: 8 + 8 + 5 + 4 + 7 = 32.
    QCOMPARE(chips.size(), 32);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("shortcutsTip"))->text(),
             QStringLiteral("Tip: Hold Ctrl and press the key to activate the shortcut"));
    QVERIFY(dialog->width() <= 780);
    test_support::saveScreenshot(&app.root(), QStringLiteral("shortcuts_dialog"));
    app.navigator().dismissTop();
    QTRY_VERIFY(closed.isReady());
  }

  void referenceCloses_data() {
    // "escape" and "barrier" name a way of closing. Any other value is the objectName of the
    // button to click.
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("click outside") << "barrier";
    QTest::newRow("header cross") << "shortcutsHeaderClose";
    QTest::newRow("Close") << "shortcutsClose";
  }

  void referenceCloses() {
    QFETCH(QString, how);
    AppFixture app;
    AppShortcuts::attach(&app.root());
    auto closed = showShortcutsDialog(app.navigator());
    QWidget* dialog = app.top()->content();
    // A listed key without an effect does nothing while it is open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    // Still the first page and the dialog: the key did not open or close anything.
    QCOMPARE(app.navigator().depth(), 2);
    if (how == QLatin1String("escape")) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else if (how == QLatin1String("barrier")) {
      QWidget* host = app.top()->host();
      // The point (5, 5) is in the top left corner of the route's host, away from the dialog's
      // content, so the click lands on the barrier.
      QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(5, 5));
    } else {
      QTest::mouseClick(dialog->findChild<QAbstractButton*>(how), Qt::LeftButton);
    }
    // Whichever way the dialog is closed, the task returned by showShortcutsDialog must finish, or
    // its caller would wait forever.
    QTRY_VERIFY(closed.isReady());
    QCOMPARE(app.navigator().depth(), 1);
  }

  void referenceScrollsInALowWindow() {
    AppFixture app;
    // The window is made low before the dialog opens, so the dialog has to fit itself into 600
    // pixels.
    app.root().resize(1100, 600);
    auto closed = showShortcutsDialog(app.navigator());
    auto* dialog = app.top()->content();
    QTRY_VERIFY(dialog->height() < 600);
    auto* body = dialog->findChild<QScrollArea*>(QStringLiteral("shortcutsBody"));
    // A maximum above 0 means the content is taller than the visible part, so there is something
    // to scroll. The range is known only after layout, hence the retry.
    QTRY_VERIFY(body->verticalScrollBar()->maximum() > 0);
    // Header and footer stay in place while the body scrolls.
    body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("shortcutsClose"));
    QVERIFY(close->isVisible());
    // isVisible() stays true for a button that is pushed out of view, so its bottom right corner
    // is also mapped into the dialog and checked against the dialog's area.
    QVERIFY(dialog->rect().contains(close->mapTo(dialog, close->rect().bottomRight())));
    test_support::saveScreenshot(&app.root(), QStringLiteral("shortcuts_dialog_low_window"));
    app.navigator().dismissTop();
    QTRY_VERIFY(closed.isReady());
  }

  void titleBarButtonOpensTheReference() {
    ActionsGuard guard;
    // The button goes through this callback and not through the key handling, so
    // AppShortcuts::attach is not needed here. The navigator is looked up at the click because the
    // fixture that provides it is created afterwards.
    appActions().showShortcuts = [] {
      if (ui::Navigator* nav = appNavigatorKey.currentState()) showShortcutsDialog(*nav);
    };
    AppFixture app;
    QTest::mouseClick(app.titleBar().findChild<QAbstractButton*>(QStringLiteral("shortcutsButton")),
                      Qt::LeftButton);
    QCOMPARE(app.top()->name(), QStringLiteral("shortcuts_dialog"));
  }
};

SHOP_TEST_MAIN(ShortcutsTest)
#include "tst_shortcuts.moc"
