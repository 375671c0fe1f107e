// The messenger, the pickers and the small widgets of the toolkit.
#include <QCalendarWidget>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStringListModel>
#include <QTest>
#include <qcoro/qcorotimer.h>

#include "platform/clock.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "tst_ui.h"
#include "ui/app_bar.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/list_view.h"
#include "ui/flow_layout.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "ui/pickers.h"
#include "ui/pull_to_refresh.h"
#include "ui/spinner.h"
#include "ui/state_views.h"
#include "ui/wrapped_label.h"

using test_support::AppFixture;

// Named, not anonymous: a coroutine's frame holds its arguments, and the frame of a template
// coroutine has linkage, so the outcome it fills must have linkage too.
namespace widgets_test {

// Where a picker's answer lands once its coroutine ends. The flag is needed beside the value
// because an empty optional is a real answer, the one a cancelled picker gives.
template <typename T>
struct Outcome {
  bool done = false;
  T value;
};

// Both arguments are taken by value so that the coroutine's frame owns them: the caller returns
// while this is still suspended, and a reference would dangle by the time the picker closes.
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
  // The value is written before the flag, so a test that has seen done may read it. If the awaited
  // task throws, done stays false and the waiting test runs into its timeout.
  out->value = co_await task;
  out->done = true;
}

// Starts a picker without waiting for it, so that the test can work its widgets meanwhile. A QCoro
// task runs at once up to its first suspension, so the route is already open when this returns.
// The task made by collect is dropped on purpose: the coroutine goes on without it, and the shared
// outcome lives as long as either side holds it.
template <typename T>
std::shared_ptr<Outcome<T>> collected(QCoro::Task<T> task) {
  auto out = std::make_shared<Outcome<T>>();
  collect(std::move(task), out);
  return out;
}

}  // namespace widgets_test

using widgets_test::Outcome;
using widgets_test::collect;
using widgets_test::collected;

namespace {

// Searches only the top route, so equal object names in routes below do not get in the way.
// findChild gives null when no child has both the type and the name, and the callers use the
// result at once, so the picker must be open first.
template <typename T>
T* inTop(ui::Navigator& nav, const QString& name) {
  return nav.top()->host()->findChild<T*>(name);
}

}  // namespace

void UiTest::snackBarsQueueAndOutlivePages() {
  AppFixture app;
  ui::Messenger& m = app.messenger();
  ui::Navigator& nav = app.navigator();
  auto* page = new QWidget();
  nav.pushPage(page);
  // Two seconds leave time for the screenshot, the closing of the page and settle() while this bar
  // is still up; the second one is short to keep the later wait small.
  m.showSnackBar({.text = QStringLiteral("First"), .durationMs = 2000});
  m.showSnackBar({.text = QStringLiteral("Second"), .background = QColor(0xFF10B981), .durationMs = 300});
  QCOMPARE(m.currentText(), QStringLiteral("First"));
  // The bar on show is not counted as queued: two were asked for, one is up and one waits.
  QCOMPARE(m.queuedCount(), 1);
  QWidget* bar = m.currentWidget();
  // QRect::bottom() is top + height - 1, so a bar flush with the navigator's lower edge ends at
  // height() - 1.
  QCOMPARE(bar->geometry().bottom(), nav.height() - 1);
  QCOMPARE(bar->width(), nav.width());
  test_support::saveScreenshot(&app.root(), QStringLiteral("snack_bar"));
  // The page that showed it closes; the snack bar stays, then the next one follows.
  nav.pop();
  test_support::settle();
  QCOMPARE(m.currentText(), QStringLiteral("First"));
  QTRY_COMPARE(m.currentText(), QStringLiteral("Second"));
  QCOMPARE(m.currentWidget()->findChild<QLabel*>(QStringLiteral("snackBarText"))->text(),
           QStringLiteral("Second"));
  // An empty text stands for no bar on show, here after the second one has run out its 300 ms.
  QTRY_COMPARE(m.currentText(), QString());
  // hideCurrent moves on at once; clear drops the rest.
  m.showSnackBar({.text = QStringLiteral("A")});
  m.showSnackBar({.text = QStringLiteral("B")});
  m.showSnackBar({.text = QStringLiteral("C")});
  // No event loop turn comes between this call and the check, so B has to take A's place within
  // the call itself. C is then still queued, and clearing must drop both B and C.
  m.hideCurrentSnackBar();
  QCOMPARE(m.currentText(), QStringLiteral("B"));
  m.clearSnackBars();
  QCOMPARE(m.currentText(), QString());
  QCOMPARE(m.queuedCount(), 0);
  // A snack bar with an action runs it and goes.
  bool acted = false;
  m.showSnackBar({.text = QStringLiteral("Deleted"), .actionLabel = QStringLiteral("Undo"),
                  .onAction = [&acted] { acted = true; }});
  // The click has to run the action and take the bar down before it returns, since both are
  // checked without waiting.
  QTest::mouseClick(m.currentWidget()->findChild<QPushButton*>(QStringLiteral("snackBarAction")),
                    Qt::LeftButton);
  QVERIFY(acted);
  QCOMPARE(m.currentText(), QString());
}

void UiTest::datePicker() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  // The picker is a route of its own, a dialog on top of the first page, which is why its widgets
  // are looked up through the navigator's top route.
  auto picked = collected(ui::showDatePicker(
      nav, {.initial = QDate(2025, 3, 5), .first = QDate(2000, 1, 1), .last = QDate(2100, 1, 1),
            .helpText = QStringLiteral("Select From Date")}));
  QCOMPARE(nav.top()->kind(), ui::Route::Kind::Dialog);
  QCOMPARE(nav.top()->name(), QStringLiteral("date_picker"));
  auto* cal = inTop<QCalendarWidget>(nav, QStringLiteral("pickerCalendar"));
  QCOMPARE(cal->selectedDate(), QDate(2025, 3, 5));
  QCOMPARE(cal->minimumDate(), QDate(2000, 1, 1));
  QCOMPARE(cal->maximumDate(), QDate(2100, 1, 1));
  QCOMPARE(inTop<QLabel>(nav, QStringLiteral("pickerValue"))->text(),
           QStringLiteral("Wed, 5 Mar 2025"));
  test_support::saveScreenshot(&app.root(), QStringLiteral("date_picker"));
  // The selection is changed from code, not by a click, and the label above the calendar must
  // follow it all the same. What OK answers is this last selection, not the initial date.
  cal->setSelectedDate(QDate(2025, 3, 9));
  QCOMPARE(inTop<QLabel>(nav, QStringLiteral("pickerValue"))->text(),
           QStringLiteral("Sun, 9 Mar 2025"));
  QTest::mouseClick(inTop<QPushButton>(nav, QStringLiteral("pickerOk")), Qt::LeftButton);
  // The answer reaches the outcome through a coroutine that may resume only in a later turn of the
  // event loop, so this waits instead of checking at once.
  QTRY_VERIFY(picked->done);
  QCOMPARE(picked->value, std::optional<QDate>(QDate(2025, 3, 9)));

  // Cancel, and a click outside, answer nothing.
  auto cancelled = collected(ui::showDatePicker(nav, {}));
  QTest::mouseClick(inTop<QPushButton>(nav, QStringLiteral("pickerCancel")), Qt::LeftButton);
  QTRY_VERIFY(cancelled->done);
  QVERIFY(!cancelled->value);
  auto dismissed = collected(ui::showDatePicker(nav, {}));
  // The click is sent to the route's host itself, near its corner, where it counts as outside the
  // dialog.
  QTest::mouseClick(nav.top()->host(), Qt::LeftButton, {}, QPoint(3, 3));
  QTRY_VERIFY(dismissed->done);
  QVERIFY(!dismissed->value);
  // Each of the three pickers has closed its own route, whichever way it was answered, and only
  // the first route is left.
  QCOMPARE(nav.depth(), 1);
}

// Each row is an initial date and the day the calendar must select for it, within 1 Jan 2000 to 1
// Jan 2100. A date outside is moved to the nearer end: 31 Dec 1999 becomes 1 Jan 2000, and 1 Feb
// 2101 becomes 1 Jan 2100.
void UiTest::datePickerStartsInsideItsRange_data() {
  QTest::addColumn<QDate>("initial");
  QTest::addColumn<QDate>("shown");
  QTest::newRow("inside") << QDate(2030, 6, 1) << QDate(2030, 6, 1);
  QTest::newRow("before the first day") << QDate(1999, 12, 31) << QDate(2000, 1, 1);
  QTest::newRow("after the last day") << QDate(2101, 2, 1) << QDate(2100, 1, 1);
  // QDate() is invalid and stands for no initial date. The expected day must match the one the
  // test sets on the clock.
  QTest::newRow("none: today") << QDate() << QDate(2026, 3, 5);
}

void UiTest::datePickerStartsInsideItsRange() {
  QFETCH(QDate, initial);
  QFETCH(QDate, shown);
  // The cast is unchecked and relies on the test environment having put a ManualClock in place.
  // The clock is set before the picker opens, because the row without a date takes today from it.
  auto* clock = static_cast<ManualClock*>(&Clock::instance());
  clock->set(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
  AppFixture app;
  auto picked = collected(ui::showDatePicker(
      app.navigator(), {.initial = initial, .first = QDate(2000, 1, 1), .last = QDate(2100, 1, 1)}));
  QCOMPARE(inTop<QCalendarWidget>(app.navigator(), QStringLiteral("pickerCalendar"))->selectedDate(),
           shown);
  // Closing the route ends the picker's coroutine. Waiting for that here lets it finish before the
  // fixture and its navigator are destroyed.
  app.navigator().pop();
  QTRY_VERIFY(picked->done);
}

// The days are picked by emitting the calendar's clicked signal, since a day is a cell the
// calendar draws and not a widget that could be found and clicked.
void UiTest::dateRangePicker() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  auto range = collected(ui::showDateRangePicker(
      nav, {.initial = ui::DateRange{QDate(2025, 1, 10), QDate(2025, 1, 20)},
            .first = QDate(2020, 1, 1), .last = QDate(2100, 1, 1)}));
  auto* cal = inTop<QCalendarWidget>(nav, QStringLiteral("pickerCalendar"));
  QCOMPARE(inTop<QLabel>(nav, QStringLiteral("pickerValue"))->text(),
           QStringLiteral("10 Jan 2025 \u2013 20 Jan 2025"));
  // A first click starts a new range; a day before the start starts it anew; then the end.
  Q_EMIT cal->clicked(QDate(2025, 2, 10));
  // The click on 10 Feb has left a range with only a start. 3 Feb lies before it and cannot be the
  // end, so it becomes the new start, and 14 Feb then closes the range as 3 to 14 Feb.
  Q_EMIT cal->clicked(QDate(2025, 2, 3));
  Q_EMIT cal->clicked(QDate(2025, 2, 14));
  test_support::saveScreenshot(&app.root(), QStringLiteral("date_range_picker"));
  QTest::mouseClick(inTop<QPushButton>(nav, QStringLiteral("pickerOk")), Qt::LeftButton);
  QTRY_VERIFY(range->done);
  QCOMPARE(range->value, std::optional<ui::DateRange>(ui::DateRange{QDate(2025, 2, 3), QDate(2025, 2, 14)}));

  // Only a start: OK picks that one day. Cancel answers nothing.
  auto single = collected(ui::showDateRangePicker(nav, {}));
  // With no initial range there is nothing to answer yet, so OK stays disabled until a first day
  // is clicked.
  QVERIFY(!inTop<QPushButton>(nav, QStringLiteral("pickerOk"))->isEnabled());
  Q_EMIT inTop<QCalendarWidget>(nav, QStringLiteral("pickerCalendar"))->clicked(QDate(2025, 5, 5));
  QTest::mouseClick(inTop<QPushButton>(nav, QStringLiteral("pickerOk")), Qt::LeftButton);
  QTRY_VERIFY(single->done);
  // A start without an end is answered as a range whose two ends are the same day, not as an empty
  // answer.
  QCOMPARE(single->value, std::optional<ui::DateRange>(ui::DateRange{QDate(2025, 5, 5), QDate(2025, 5, 5)}));
  auto cancelled = collected(ui::showDateRangePicker(nav, {}));
  QTest::mouseClick(inTop<QPushButton>(nav, QStringLiteral("pickerCancel")), Qt::LeftButton);
  QTRY_VERIFY(cancelled->done);
  QVERIFY(!cancelled->value);
}

// Goes through both directions of the 12-hour form: 00:05 must show as 12:05 AM, and 9:30 with PM
// chosen must answer 21:30.
void UiTest::timePicker() {
  AppFixture app;
  ui::Navigator& nav = app.navigator();
  auto picked = collected(ui::showTimePicker(nav, {.initial = QTime(0, 5)}));
  auto* hour = inTop<QSpinBox>(nav, QStringLiteral("pickerHour"));
  auto* minute = inTop<QSpinBox>(nav, QStringLiteral("pickerMinute"));
  QCOMPARE(hour->value(), 12);
  // The text is compared, not the value, because the leading zero is what matters here: the value
  // would be 5 either way.
  QCOMPARE(minute->text(), QStringLiteral("05"));
  QVERIFY(inTop<QPushButton>(nav, QStringLiteral("pickerAm"))->isChecked());
  QCOMPARE(inTop<QLabel>(nav, QStringLiteral("pickerValue"))->text(), QStringLiteral("12:05 AM"));
  test_support::saveScreenshot(&app.root(), QStringLiteral("time_picker"));
  hour->setValue(9);
  minute->setValue(30);
  QTest::mouseClick(inTop<QPushButton>(nav, QStringLiteral("pickerPm")), Qt::LeftButton);
  QCOMPARE(inTop<QLabel>(nav, QStringLiteral("pickerValue"))->text(), QStringLiteral("09:30 PM"));
  QTest::mouseClick(inTop<QPushButton>(nav, QStringLiteral("pickerOk")), Qt::LeftButton);
  QTRY_VERIFY(picked->done);
  QCOMPARE(picked->value, std::optional<QTime>(QTime(21, 30)));

  // Noon is the case where adding 12 for PM would go wrong: 12 PM must stay hour 12 and not become
  // 24. It is confirmed untouched, so the time has to survive the way into the form and back.
  auto noon = collected(ui::showTimePicker(nav, {.initial = QTime(12, 0)}));
  QVERIFY(inTop<QPushButton>(nav, QStringLiteral("pickerPm"))->isChecked());
  QTest::mouseClick(inTop<QPushButton>(nav, QStringLiteral("pickerOk")), Qt::LeftButton);
  QTRY_VERIFY(noon->done);
  QCOMPARE(noon->value, std::optional<QTime>(QTime(12, 0)));

  auto cancelled = collected(ui::showTimePicker(nav, {}));
  // Escape goes to the route's host and must end the picker like Cancel does, with an empty
  // answer.
  QTest::keyClick(nav.top()->host(), Qt::Key_Escape);
  QTRY_VERIFY(cancelled->done);
  QVERIFY(!cancelled->value);
}

// A row of n cards needs 100n + 10(n - 1) pixels, so five need 540, three 320 and two 210. That is
// why 329 holds three and 319 only two. With r rows the height is 50r + 10(r - 1): 110 for two
// rows, 170 for three, 290 for five.
void UiTest::flowLayoutWraps_data() {
  QTest::addColumn<int>("width");
  QTest::addColumn<QList<QPoint>>("positions");
  QTest::addColumn<int>("height");
  // Five 100x50 cards, 10 apart, no margin.
  QTest::newRow("all on one row") << 800 << QList<QPoint>{{0, 0}, {110, 0}, {220, 0}, {330, 0}, {440, 0}} << 50;
  QTest::newRow("exactly fits") << 540 << QList<QPoint>{{0, 0}, {110, 0}, {220, 0}, {330, 0}, {440, 0}} << 50;
  QTest::newRow("two per row") << 250 << QList<QPoint>{{0, 0}, {110, 0}, {0, 60}, {110, 60}, {0, 120}} << 170;
  QTest::newRow("three per row") << 329 << QList<QPoint>{{0, 0}, {110, 0}, {220, 0}, {0, 60}, {110, 60}} << 110;
  QTest::newRow("one short of three") << 319 << QList<QPoint>{{0, 0}, {110, 0}, {0, 60}, {110, 60}, {0, 120}} << 170;
  // A card that is wider than the layout still gets a row to itself, so no width can leave a row
  // empty or a card unplaced.
  QTest::newRow("narrower than a card") << 60 << QList<QPoint>{{0, 0}, {0, 60}, {0, 120}, {0, 180}, {0, 240}} << 290;
}

void UiTest::flowLayoutWraps() {
  QFETCH(int, width);
  QFETCH(QList<QPoint>, positions);
  QFETCH(int, height);
  QWidget host;
  // The arguments are the margin, 0, and the two gaps between cards, 10 each; the expected
  // positions in the table depend on them.
  auto* flow = new ui::FlowLayout(&host, 0, 10, 10);
  QList<QWidget*> cards;
  for (int i = 0; i < 5; ++i) {
    auto* card = new QWidget(&host);
    card->setFixedSize(100, 50);
    flow->addWidget(card);
    cards << card;
  }
  // The host is never shown, so nothing lays it out by itself: the height is asked first, then the
  // geometry is set by hand. Both must come to the same rows, or a parent that trusts the height
  // would cut cards off.
  QCOMPARE(flow->heightForWidth(width), height);
  flow->setGeometry(QRect(0, 0, width, height));
  for (int i = 0; i < 5; ++i) QCOMPARE(cards[i]->pos(), positions[i]);
}

void UiTest::elidedLabelKeepsItsWholeText() {
  const QString whole = QStringLiteral("Muhammad Abdullah Khan, House 12, Street 4, Gulberg III, Lahore");
  ui::ElidedLabel label(whole);
  label.resize(120, 20);
  // text() keeps giving the full string while only shownText() is shortened to the width, so code
  // that reads the label back never gets the cut form.
  QCOMPARE(label.text(), whole);
  QVERIFY(label.shownText().endsWith(QChar(0x2026)));
  QVERIFY(label.shownText().size() < whole.size());
  label.resize(2000, 20);
  QCOMPARE(label.shownText(), whole);
  // A QLabel left to guess the format would take this for markup. Plain text makes the tags show
  // as they were typed.
  label.setText(QStringLiteral("<b>not bold</b>"));
  QCOMPARE(label.textFormat(), Qt::PlainText);
}

// The remembered heights must always be what a plain word-wrapped label gives for the same text,
// font, style and margins, whatever was asked before.
void UiTest::wrappedLabelHeightsFollowItsText() {
  // Every change below is made to both labels, and the plain one serves as the reference. A change
  // made to one alone would make the comparison meaningless.
  ui::WrappedLabel wrapped;
  QLabel plain;
  plain.setTextFormat(Qt::PlainText);
  plain.setWordWrap(true);
  // 60 stands at both ends, so it is asked again after other widths have been. The whole list is
  // also asked again after every change, when a height remembered from before the change would be
  // wrong.
  const QList<int> widths{60, 140, 400, 60};
  auto sameHeights = [&](const char* step) {
    for (int width : widths) {
      if (wrapped.heightForWidth(width) != plain.heightForWidth(width)) {
        // Names the step and the width that differ, since the QVERIFY around the call reports only
        // that the result was false.
        qWarning() << step << "width" << width << wrapped.heightForWidth(width) << plain.heightForWidth(width);
        return false;
      }
    }
    return wrapped.sizeHint() == plain.sizeHint() && wrapped.minimumSizeHint() == plain.minimumSizeHint();
  };
  const QString longText = QStringLiteral(
      "The system keyring is unavailable, so the session cannot be kept: sign in again next time.");
  wrapped.setText(QStringLiteral("Short"));
  plain.setText(QStringLiteral("Short"));
  QVERIFY(sameHeights("short text"));
  // Kept to show that the longer text really gives a greater height, which two labels merely
  // agreeing with each other would not prove.
  const int shortHeight = wrapped.heightForWidth(60);
  wrapped.setText(longText);
  plain.setText(longText);
  QVERIFY(sameHeights("long text"));
  QVERIFY(wrapped.heightForWidth(60) > shortHeight);
  QFont big = wrapped.font();
  big.setPointSize(big.pointSize() * 2);
  wrapped.setFont(big);
  plain.setFont(big);
  QVERIFY(sameHeights("larger font"));
  wrapped.setStyleSheet(QStringLiteral("font-size: 9px;"));
  plain.setStyleSheet(QStringLiteral("font-size: 9px;"));
  QVERIFY(sameHeights("style sheet"));
  // At width 60 the side margins of 20 each leave 20 pixels for the contents, so the text wraps
  // far more than before and a remembered height would be too small.
  wrapped.setContentsMargins(20, 4, 20, 4);
  plain.setContentsMargins(20, 4, 20, 4);
  QVERIFY(sameHeights("margins"));
  QCOMPARE(wrapped.textFormat(), Qt::PlainText);
}

// The rows give the bar unequal loads on its two sides, which would push a title off centre if it
// were centred only in the space left over.
void UiTest::appBarTitleIsCentredOnTheBar_data() {
  QTest::addColumn<bool>("back");
  QTest::addColumn<int>("actions");
  QTest::newRow("back arrow, no actions") << true << 0;
  QTest::newRow("back arrow and two actions") << true << 2;
  QTest::newRow("no arrow, three actions") << false << 3;
}

void UiTest::appBarTitleIsCentredOnTheBar() {
  QFETCH(bool, back);
  QFETCH(int, actions);
  QWidget host;
  host.resize(800, 56);
  auto* bar = new ui::AppBar(QStringLiteral("Rental Details"), back, &host);
  for (int i = 0; i < actions; ++i) bar->addIconAction(QStringLiteral("refresh"), QStringLiteral("Action %1").arg(i));
  bar->setGeometry(0, 0, 800, 56);
  host.show();
  QVERIFY(QTest::qWaitForWindowExposed(&host, test_support::ceilingMs()));
  auto* title = bar->findChild<QLabel*>(QStringLiteral("appBarTitle"));
  QTRY_VERIFY(title->width() > 0);
  // One pixel is allowed for rounding: QRect::center() halves left + right in whole numbers, so a
  // title from 48 to 751 has its centre at 399 while half the bar is 400.
  QVERIFY(qAbs(title->geometry().center().x() - bar->width() / 2) <= 1);
  QVERIFY(title->alignment() & Qt::AlignHCenter);
  // A longer title stays centred; one that cannot fit keeps clear of the arrow and the actions.
  bar->setTitle(QStringLiteral("A title far too long to fit between the back arrow and the actions of this bar")
                    .repeated(3));
  // Checked straight after setTitle, with no event loop turn, so the bar must place the title
  // within that call. The left limit is 48 pixels with a back arrow and 16 without.
  QVERIFY(title->geometry().left() >= (back ? 48 : 16));
  for (auto* button : bar->findChildren<QAbstractButton*>()) {
    // The back arrow is left out because it stands to the left of the title; every other button in
    // the bar has to begin after the title ends.
    if (button->objectName() != QStringLiteral("appBarBack")) QVERIFY(title->geometry().right() < button->geometry().left());
  }
}

// Follows one pull helper through its states: no pull while the list is scrolled, a growing pull
// at the top, a refresh under way, and a pull given up.
void UiTest::pullToRefresh() {
  QListWidget list;
  for (int i = 0; i < 100; ++i) list.addItem(QStringLiteral("Row %1").arg(i));
  list.resize(300, 300);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list, test_support::ceilingMs()));
  int runs = 0;
  // The refresh lasts 100 ms so that the test can look at it while it runs; one that ended at once
  // would never be seen as refreshing.
  auto* ptr = new ui::PullToRefresh(&list, [&runs]() -> QCoro::Task<> {
    ++runs;
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(100));
    co_await pause;
  });
  // Sends a hand-made wheel event to the viewport, where a real one would arrive, and returns
  // after it has been handled. A positive dy is a turn upwards, which pulls when the list is at
  // its top.
  auto wheel = [&list](int dy) {
    const QPointF pos(50, 50);
    QWheelEvent e(pos, list.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &e);
  };
  // Scrolled away from the top: an upward wheel scrolls, no pull.
  list.verticalScrollBar()->setValue(10);
  wheel(120);
  QCOMPARE(ptr->pullProgress(), 0.0);
  QCOMPARE(runs, 0);
  // At the top: the indicator follows the pull and the refresh runs once past the threshold.
  list.verticalScrollBar()->setValue(0);
  wheel(120);
  QVERIFY(ptr->indicator()->isVisible());
  // One step of 120 brings the pull about a third of the way, so three steps are needed to start
  // the refresh: this one and the two that follow.
  QVERIFY(ptr->pullProgress() > 0.3 && ptr->pullProgress() < 0.4);
  wheel(120);
  wheel(120);
  QCOMPARE(runs, 1);
  QVERIFY(ptr->isRefreshing());
  // Neither a direct call nor another pull may start a second run while the first is going, so the
  // count stays at 1.
  ptr->refresh();  // already running: nothing
  wheel(120);
  QCOMPARE(runs, 1);
  QTRY_VERIFY(!ptr->isRefreshing());
  QVERIFY(!ptr->indicator()->isVisible());
  // A pull that stops short fades away without a refresh.
  wheel(120);
  // A single step reaches only about a third of the threshold. With no further wheel the indicator
  // must hide by itself, and the count shows that no refresh was started.
  QTRY_VERIFY(!ptr->indicator()->isVisible());
  QCOMPARE(runs, 1);
  // Tests (and code) may start it directly.
  QCoro::waitFor(ptr->refresh());
  QCOMPARE(runs, 2);
}

void UiTest::emptyAndErrorViews() {
  ui::EmptyView empty(QStringLiteral("inbox"), QStringLiteral("No rentals"), QString());
  QCOMPARE(empty.title(), QStringLiteral("No rentals"));
  // isHidden() is asked because the view itself is never shown: isVisible() would be false for
  // every child, whether it was hidden on purpose or not.
  QVERIFY(empty.findChild<QLabel*>(QStringLiteral("emptyMessage"))->isHidden());
  QVERIFY(!empty.button());
  // A look's names for the texts, a title that follows the page, and a button that runs its action.
  int clears = 0;
  // The title is empty at first and set afterwards, so its label must exist from the start under
  // the name given here. The same struct names the message and the button, and carries the
  // button's action.
  ui::EmptyView searched(QStringLiteral("people"), QString(), QStringLiteral("Try another search"),
                         {.titleName = QStringLiteral("pageEmptyText"),
                          .messageName = QStringLiteral("pageEmptyHint"),
                          .button = {QStringLiteral("Clear search"), QStringLiteral("pageClear"), [&clears] { ++clears; }}});
  searched.setTitle(QStringLiteral("No results <b>found</b>"));
  auto* title = searched.findChild<QLabel*>(QStringLiteral("pageEmptyText"));
  QVERIFY(title);
  QCOMPARE(title->textFormat(), Qt::PlainText);
  QCOMPARE(searched.title(), QStringLiteral("No results <b>found</b>"));
  QCOMPARE(searched.findChild<QLabel*>(QStringLiteral("pageEmptyHint"))->text(), QStringLiteral("Try another search"));
  QPushButton* clear = searched.button();
  QVERIFY(clear);
  QCOMPARE(clear->objectName(), QStringLiteral("pageClear"));
  QCOMPARE(clear->text(), QStringLiteral("Clear search"));
  QTest::mouseClick(clear, Qt::LeftButton);
  QCOMPARE(clears, 1);

  int retries = 0;
  ui::ErrorView error(QStringLiteral("Exception: <b>Failed to load items</b>"), [&retries] { ++retries; });
  auto* text = error.findChild<QLabel*>(QStringLiteral("errorText"));
  QCOMPARE(text->textFormat(), Qt::PlainText);
  QCOMPARE(error.text(), QStringLiteral("Exception: <b>Failed to load items</b>"));
  QCOMPARE(error.retryButton()->text(), QStringLiteral("Retry"));
  error.resize(400, 300);
  error.show();
  QTest::mouseClick(error.retryButton(), Qt::LeftButton);
  QCOMPARE(retries, 1);
  ui::ErrorView noRetry(QStringLiteral("x"));
  // Without an action to run there is no retry button at all, so callers must be ready for null.
  QVERIFY(!noRetry.retryButton());
}

// A busy button shows a spinner just before its centred text in place of its icon, and gets its
// icon back when it is no longer busy.
void UiTest::buttonSpinnerStandsBeforeTheText() {
  QWidget page;
  auto* button = new QPushButton(QStringLiteral("Save"), &page);
  button->setIcon(ui::icon(QStringLiteral("check"), Qt::white, 18));
  button->setGeometry(10, 10, 240, 48);
  page.show();
  QVERIFY(QTest::qWaitForWindowExposed(&page, test_support::ceilingMs()));
  ui::ButtonSpinner* busy = ui::ButtonSpinner::of(button);
  QCOMPARE(ui::ButtonSpinner::of(button), busy);  // one for the button
  // The text changes before the button turns busy, so the spinner has to be placed by the new text
  // and not by the shorter "Save".
  button->setText(QStringLiteral("Saving..."));
  busy->setBusy(true);
  QVERIFY(busy->spinner()->isVisible());
  QVERIFY(button->icon().isNull());
  // Where the text of a button without an icon begins when centred: half of what its own width
  // leaves over. The spinner must end before this point and start less than 40 pixels ahead of it.
  const int textLeft = (button->width() - button->fontMetrics().horizontalAdvance(button->text())) / 2;
  const QRect spin = busy->spinner()->geometry();
  QVERIFY2(spin.right() < textLeft && spin.left() > textLeft - 40, qPrintable(QStringLiteral("%1..%2, text at %3")
                                                                               .arg(spin.left()).arg(spin.right()).arg(textLeft)));
  QVERIFY(qAbs(spin.center().y() - button->height() / 2) <= 1);
  // A wider button: the spinner follows the text.
  button->resize(400, 48);
  // Going from 240 to 400 wide moves the centred text 80 pixels to the right, and the spinner has
  // to move with it.
  test_support::settle();
  QVERIFY(busy->spinner()->geometry().left() > spin.left());
  busy->setBusy(false);
  QVERIFY(!busy->spinner()->isVisible());
  QVERIFY(!button->icon().isNull());
}

// Scrolled to its end, a list with bottom room stops its last row that far above its bottom;
// its empty view shows over it exactly while it has no rows.
void UiTest::listViewLeavesRoomAndShowsItsEmptyView() {
  // The model is declared before the list so that it is destroyed after it, as the view does not
  // own its model.
  QStringListModel model;
  ui::ListView list;
  list.setModel(&model);
  auto* empty = new QLabel(QStringLiteral("Nothing yet"));
  list.setEmptyView(empty);
  list.resize(300, 400);
  list.show();
  QVERIFY(QTest::qWaitForWindowExposed(&list, test_support::ceilingMs()));
  QVERIFY(empty->isVisible());
  // The label was made without a parent; setEmptyView puts it into the viewport, which then owns
  // it and over which it is shown.
  QCOMPARE(empty->parentWidget(), list.viewport());
  QStringList rows;
  for (int i = 0; i < 40; ++i) rows << QStringLiteral("Row %1").arg(i);
  model.setStringList(rows);
  // Checked with no event loop turn in between, so the list must react to the model's own signals
  // and not wait for a repaint.
  QVERIFY(!empty->isVisible());
  list.setBottomRoom(150);
  // The scroll bar's range has to be worked out again for the new rows and the room before its
  // maximum is read, or the list would stop short of its real end.
  test_support::settle();
  list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
  const QRect last = list.visualRect(model.index(39));
  // In a viewport 400 high, for example, the last row may reach down to 250 at most.
  QVERIFY2(last.bottom() <= list.viewport()->height() - 150,
           qPrintable(QStringLiteral("last row ends at %1 of %2").arg(last.bottom()).arg(list.viewport()->height())));
  model.setStringList({});
  QVERIFY(empty->isVisible());
}
