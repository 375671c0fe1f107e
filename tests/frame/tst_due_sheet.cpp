// The due-rentals sheet: the status of a card, what a card reads from its record, the header
// line, the click that opens a rental's detail over the frame, and the bell with nothing due.
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>

#include "core/app_config.h"
#include "screens/dashboard/dashboard_screen.h"
#include "services/auth_service.h"
#include "support/test_env.h"
#include "tst_frame.h"
#include "ui/messenger.h"
#include "screens/dashboard/due_rentals_sheet.h"

using namespace frame_test;
using test_support::AppFixture;
using test_support::Reply;

namespace {

// Builds one rental record in the server's shape. Number, phone and date derive from `id`: 11
// gives "R-2024-11", "0300-5551011" and "2024-06-11". The date uses the last digit alone, so 21
// also gives "2024-06-11", and it is not tied to `days`. Tests that care about the status must set
// `days`.
Json due(long long id, const char* name, long long days) {
  return Json{{"id", id},
              {"rental_number", "R-2024-" + std::to_string(id)},
              {"customer_name", name},
              {"customer_phone", "0300-555" + std::to_string(1000 + id)},
              {"items_summary", "Scaffolding x4, Drill x1"},
              {"expected_return_date", "2024-06-1" + std::to_string(id % 10)},
              {"days_remaining", days},
              {"current_due", 1500}};
}

// Clicks the bell and waits for the sheet; answers its content.
DueRentalsSheet* openSheet(const AppFixture& app, DashboardScreen* dash) {
  QTest::mouseClick(dash->findChild<QToolButton*>(QStringLiteral("topBarBell")), Qt::LeftButton);
  // The sheet appears after the server's reply, so this runs the event loop until one is on top. A
  // failed wait gives nullptr, which callers have to check before using the sheet.
  if (!QTest::qWaitFor([&] { return app.top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs())) return nullptr;
  if (!test_support::waitForAnimations(&app.root())) return nullptr;  // the sheet has slid up
  // Gives nullptr as well when the sheet on top is of another class, such as the one shown when
  // the check has failed.
  return qobject_cast<DueRentalsSheet*>(app.top()->content());
}

// A list view has no widget per row, so the click goes to the viewport at the centre of the row's
// rectangle. Nothing is scrolled here: the row has to be in view already, or the point falls
// outside the viewport.
void clickCard(DueRentalsSheet* sheet, int row) {
  QListView* list = sheet->list();
  const QRect r = list->visualRect(sheet->model()->index(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

// The rows sit on both sides of each change: below zero is overdue and shown without the sign (-3
// gives "3d OVERDUE"), 0 and 1 share one colour and icon, and 2 starts the next pair. Only 1 takes
// the singular "day".
void FrameTest::dueStatus_data() {
  QTest::addColumn<int>("days");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QRgb>("colour");
  QTest::addColumn<QString>("icon");
  QTest::newRow("-3") << -3 << "3d OVERDUE" << QRgb(0xFFE53935) << "error";
  QTest::newRow("-1") << -1 << "1d OVERDUE" << QRgb(0xFFE53935) << "error";
  QTest::newRow("0") << 0 << "DUE TODAY" << QRgb(0xFFFB8C00) << "warning";
  QTest::newRow("1") << 1 << "1 day left" << QRgb(0xFFFB8C00) << "warning";
  QTest::newRow("2") << 2 << "2 days left" << QRgb(0xFFF59E0B) << "schedule";
  QTest::newRow("5") << 5 << "5 days left" << QRgb(0xFFF59E0B) << "schedule";
}

void FrameTest::dueStatus() {
  QFETCH(int, days);
  QFETCH(QString, text);
  QFETCH(QRgb, colour);
  QFETCH(QString, icon);
  const DueStatus s = dueStatusFor(days);
  QCOMPARE(s.text, text);
  // Compares the packed value, alpha included, so a colour of the right hue that is not fully
  // opaque fails too.
  QCOMPARE(s.colour.rgba(), colour);
  QCOMPARE(s.icon, icon);
}

void FrameTest::dueCardFields() {
  // Everything absent: "Unknown", no items or phone line, "DUE TODAY", no id to look up.
  const DueRentalCard bare = DueRentalCard::from(Json::object());
  QCOMPARE(bare.customerName, QStringLiteral("Unknown"));
  QCOMPARE(bare.daysRemaining, 0LL);
  // The default of zero days is what turns a record without `days_remaining` into one that is due
  // today.
  QCOMPARE(dueStatusFor(bare.daysRemaining).text, QStringLiteral("DUE TODAY"));
  QVERIFY(bare.itemsSummary.isEmpty() && bare.customerPhone.isEmpty() && bare.rentalNumber.isEmpty());
  QVERIFY(!bare.id);

  // Nulls count as absent; texts are the values' text forms.
  const DueRentalCard nulls = DueRentalCard::from(
      Json{{"id", 9}, {"customer_name", nullptr}, {"customer_phone", nullptr}, {"items_summary", nullptr},
           {"rental_number", 1042}, {"days_remaining", "-2"}});
  QCOMPARE(nulls.customerName, QStringLiteral("Unknown"));
  QVERIFY(nulls.customerPhone.isEmpty());
  // A number is accepted where text is expected, and below, the text "-2" where a number is
  // expected.
  QCOMPARE(nulls.rentalNumber, QStringLiteral("1042"));
  QCOMPARE(nulls.daysRemaining, -2LL);
  QCOMPARE(nulls.id, std::optional<long long>(9));
  // An id may come as text, but it has to be a whole number in plain digits: "9" gives 9, while
  // "9.0" gives no id. Zero also counts as no id, so such a card has nothing to look up.
  QCOMPARE(DueRentalCard::from(Json{{"id", "9"}}).id, std::optional<long long>(9));
  QCOMPARE(DueRentalCard::from(Json{{"id", "9.0"}}).id, std::optional<long long>());
  QCOMPARE(DueRentalCard::from(Json{{"id", 0}}).id, std::optional<long long>());
  // A floating-point JSON number is taken for the days, unlike the text "9.0" for the id above.
  QCOMPARE(DueRentalCard::from(Json{{"days_remaining", 3.0}}).daysRemaining, 3LL);

  // The items and phone lines take room only when there is something to show.
  const DueRentalCard full = DueRentalCard::from(due(1, "Sara", 2));
  // The copies lose one field at a time, so each comparison below measures a single line: first
  // the phone, then the items. `full` has to start with both.
  DueRentalCard noPhone = full;
  noPhone.customerPhone.clear();
  DueRentalCard neither = noPhone;
  neither.itemsSummary.clear();
  QVERIFY(DueRentalDelegate::rowHeight(full) > DueRentalDelegate::rowHeight(noPhone));
  QVERIFY(DueRentalDelegate::rowHeight(noPhone) > DueRentalDelegate::rowHeight(neither));

  // The card's text for assistive technology.
  DueRentalsModel model(Json::array({due(1, "Sara", -3)}));
  // The model joins name, status and items into one string. The status is worked out from the
  // days, so -3 reads as "3d OVERDUE". Just the start is compared; what follows the first item is
  // left open.
  const QString text = model.data(model.index(0, 0), Qt::DisplayRole).toString();
  QVERIFY2(text.startsWith(QStringLiteral("Sara, 3d OVERDUE, Scaffolding x4")), qPrintable(text));
}

// The texts are compared whole. The noun follows the count: "rental" for 1, "rentals" for 2 and 3.
void FrameTest::dueSheetSubtitle_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<QString>("subtitle");
  QTest::newRow("one") << 1 << "1 rental need attention";
  QTest::newRow("two") << 2 << "2 rentals need attention";
  QTest::newRow("three") << 3 << "3 rentals need attention";
}

void FrameTest::dueSheetSubtitle() {
  QFETCH(int, count);
  QFETCH(QString, subtitle);
  Json list = Json::array();
  // Ids start at 1 because an id of 0 is read as absent. The days run 0, 1, 2, which has no effect
  // on the subtitle: it counts cards, whatever their status.
  for (int i = 0; i < count; ++i) list.push_back(due(i + 1, "Sara", i));
  // The sheet is built straight from the list, with no bell, server or navigator involved.
  DueRentalsSheet sheet(list, {});
  QCOMPARE(sheet.subtitle(), subtitle);
  QCOMPARE(sheet.model()->rowCount(), count);
  QCOMPARE(sheet.findChild<QLabel*>(QStringLiteral("dueSheetTitle"))->text(), QStringLiteral("Upcoming Returns"));
}

// `row` picks a card of the server's reply: 0 is rental 11, 1 is rental 12 and 2 is rental 13,
// which the dashboard does not hold. Of the results a detail page can close with here, true alone
// causes a reload. The last row returns before its result and reload count are used.
void FrameTest::dueSheetOpensTheRentalDetail_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<bool>("known");      // the rental is among the dashboard's rentals
  QTest::addColumn<QVariant>("result"); // what the detail page closes with
  QTest::addColumn<int>("reloads");
  QTest::newRow("closed with true reloads once") << 0 << true << QVariant(true) << 1;
  QTest::newRow("closed with no result") << 1 << true << QVariant() << 0;
  QTest::newRow("closed with false") << 0 << true << QVariant(false) << 0;
  QTest::newRow("not among the dashboard's rentals") << 2 << false << QVariant() << 0;
}

void FrameTest::dueSheetOpensTheRentalDetail() {
  QFETCH(int, row);
  QFETCH(bool, known);
  QFETCH(QVariant, result);
  QFETCH(int, reloads);
  server_->setReply("GET", "/api/notifications/due-rentals",
                    Reply::json(200, Json{{"count", 3},
                                          {"rentals", Json::array({due(11, "Sara", -3), due(12, "Bilal", 0),
                                                                   due(13, "Hina", 4)})}}));
  // The session has to be stored before the dashboard exists; the bell's request is checked below
  // for this token.
  api_test::run(AuthService::saveSession(QStringLiteral("tok-1"), user()));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  // The rentals stand in another order than on the sheet, 12 before 11, so a card's row is no
  // index into this list. Rental 13 is left out, which makes row 2 the unknown one.
  dash->state().rentals = Json::array({Json{{"id", 12}, {"rental_number", "R-2024-12"}},
                                       Json{{"id", 11}, {"rental_number", "R-2024-11"}}});
  dash->state().dueCount = 7;  // the badge keeps the last load's count, whatever the sheet reads
  // The state was written directly, behind the widgets' back, so they have to be drawn again to
  // show it.
  dash->redraw();

  DueRentalsSheet* sheet = openSheet(app, dash);
  QVERIFY(sheet);
  QCOMPARE(sheet->subtitle(), QStringLiteral("3 rentals need attention"));
  QCOMPARE(dash->state().dueCount, 7);
  const auto bell = requestsTo(*server_, "/api/notifications/due-rentals");
  // One request in all: opening the dashboard does not read this endpoint by itself, the click on
  // the bell does.
  QCOMPARE(bell.size(), 1);
  QCOMPARE(bell.first().header("Authorization"), QByteArray("Bearer tok-1"));

  // Taken just before the click, so that loads from opening the dashboard are not counted as
  // reloads.
  const int before = dash->loadsStarted();
  clickCard(sheet, row);
  if (!known) {
    QVERIFY(waitForOnlyPage(app, QStringLiteral("DashboardScreen")));
    // The sheet only closed: nothing opens or reloads, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return app.navigator().depth() != 1 || dash->loadsStarted() != before; }));
    return;
  }
  // The depth alone proves nothing: dashboard plus sheet is already 2. The kind tells that the
  // sheet has been replaced by a page.
  QVERIFY(QTest::qWaitFor([&] { return app.navigator().depth() == 2 && app.top()->kind() == ui::Route::Kind::Page; }, test_support::ceilingMs()));
  // The rental detail opens over the frame.
  QCOMPARE(topContent(app)->objectName(), QStringLiteral("RentalDetailScreen"));
  QVERIFY(topContent(app)->findChild<QToolButton*>(QStringLiteral("appBarBack"))->isVisible());
  // Closes the page from outside with the row's result, which is what the dashboard decides on.
  app.navigator().close(app.top(), result);
  QVERIFY(waitForOnlyPage(app, QStringLiteral("DashboardScreen")));
  // Waits for a reload that may start a little after the page has gone. With no reload expected
  // this passes at once, and the check after it, that the number then stays put, does the real
  // work.
  QTRY_COMPARE(dash->loadsStarted(), before + reloads);
  QVERIFY(test_support::staysFalse([&] { return dash->loadsStarted() != before + reloads; }));
}

// The second row says 2 in `count` but brings no list: it is the list that decides whether
// anything is due.
void FrameTest::noUpcomingReturns_data() {
  QTest::addColumn<Reply>("reply");
  QTest::addColumn<bool>("unreachable");
  QTest::newRow("empty list") << Reply::json(200, Json{{"count", 0}, {"rentals", Json::array()}}) << false;
  QTest::newRow("no list") << Reply::json(200, Json{{"count", 2}}) << false;
}

void FrameTest::noUpcomingReturns() {
  signIn();
  QFETCH(Reply, reply);
  QFETCH(bool, unreachable);
  server_->setReply("GET", "/api/notifications/due-rentals", reply);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  if (unreachable) app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
  // A count above zero makes the badge visible first; otherwise its absence at the end would prove
  // nothing.
  dash->state().dueCount = 3;
  dash->redraw();

  // Clicked directly, since `openSheet` waits for a sheet and none is to come here.
  QTest::mouseClick(dash->findChild<QToolButton*>(QStringLiteral("topBarBell")), Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return app.messenger().currentText() == QStringLiteral("No upcoming returns"); }, test_support::ceilingMs()));
  // The dashboard is still the only route: the message took the place of a sheet.
  QCOMPARE(app.navigator().depth(), 1);
  // The bell no longer counts rentals that the answer just read does not hold.
  QVERIFY(!dash->findChild<QLabel*>(QStringLiteral("topBarBadge"))->isVisibleTo(dash));
}

// For an unreachable server the reply column is a filler that is never sent. For the other rows
// the reason names the status code, and the server's own message is not shown.
void FrameTest::dueCheckThatFailsSaysSoAndRetries_data() {
  QTest::addColumn<Reply>("reply");
  QTest::addColumn<bool>("unreachable");
  QTest::addColumn<QString>("reason");
  QTest::newRow("server unreachable") << Reply() << true << "No Internet Connection";
  QTest::newRow("session refused (401)") << Reply::json(401, Json{{"message", "Unauthenticated."}}) << false
                                         << "Failed to load due rentals (status 401)";
  QTest::newRow("server error (500)") << Reply::json(500, Json{{"message", "Server Error"}}) << false
                                      << "Failed to load due rentals (status 500)";
}

void FrameTest::dueCheckThatFailsSaysSoAndRetries() {
  signIn();
  QFETCH(Reply, reply);
  QFETCH(bool, unreachable);
  QFETCH(QString, reason);
  server_->setReply("GET", "/api/notifications/due-rentals", reply);
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  const QString base = app_config::apiBaseUrl();
  // Changed after the settings load has sent its requests, so that it is the bell's check that
  // meets the closed port.
  if (unreachable) app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
  dash->state().dueCount = 3;
  dash->redraw();
  // Keeps each text that was shown. The messenger's current text tells of one moment only, and a
  // wrong message that came and went would be missed.
  QStringList snacks;
  QObject::connect(&app.messenger(), &ui::Messenger::snackBarShown, &app.messenger(),
                   [&snacks](const QString& text) { snacks << text; });

  QTest::mouseClick(dash->findChild<QToolButton*>(QStringLiteral("topBarBell")), Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return app.top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs()));
  // Both kinds of sheet satisfy the wait above; the cast tells the failure sheet from the list.
  auto* failed = qobject_cast<DueRentalsFailedSheet*>(app.top()->content());
  QVERIFY(failed);
  QCOMPARE(failed->findChild<QLabel*>(QStringLiteral("dueSheetFailure"))->text(),
           QStringLiteral("Could not check for upcoming returns"));
  QCOMPARE(failed->reason(), reason);
  QVERIFY(!snacks.contains(QStringLiteral("No upcoming returns")));
  QCOMPARE(app.messenger().currentText() == QStringLiteral("No upcoming returns"), false);
  // What the bell showed before stays: the check did not say otherwise.
  QCOMPARE(dash->findChild<QLabel*>(QStringLiteral("topBarBadge"))->text(), QStringLiteral("3"));
  if (unreachable) test_support::saveScreenshot(&app.root(), QStringLiteral("due_sheet_failed"));

  // Retry asks again; this time the server answers and the list opens.
  app_config::setApiBaseUrl(base);
  // Address and reply both have to be in place before Retry is clicked, because the new request
  // uses them.
  server_->setReply("GET", "/api/notifications/due-rentals",
                    Reply::json(200, Json{{"count", 2}, {"rentals", Json::array({due(31, "Hina Malik", 1), due(32, "Bilal Ahmed", -2)})}}));
  auto* retry = failed->findChild<QPushButton*>(QStringLiteral("dueSheetRetry"));
  QVERIFY(retry->focusPolicy() & Qt::TabFocus);  // reachable from the keyboard
  QTest::mouseClick(retry, Qt::LeftButton);
  // Waits for the content's class, not for the route's kind: the failure sheet is a sheet too, so
  // a check of the kind would pass before the retry had done anything.
  QVERIFY(QTest::qWaitFor([&] { return qobject_cast<DueRentalsSheet*>(app.top()->content()) != nullptr; }, test_support::ceilingMs()));
  auto* sheet = qobject_cast<DueRentalsSheet*>(app.top()->content());
  QCOMPARE(sheet->model()->rowCount(), 2);
  QCOMPARE(app.navigator().depth(), 2);  // the failed sheet has gone
  QVERIFY(!snacks.contains(QStringLiteral("No upcoming returns")));
}

// Draws the cards with parts missing in different ways: a key that is absent, a null, and no
// customer name, next to a complete one. The very long name shows how the card copes with text
// wider than its line.
void FrameTest::dueSheetScreenshot() {
  signIn();
  Json overdueNoPhone = due(21, "Muhammad Abdul Rehman Qureshi of Model Town Extension, Lahore", -3);
  overdueNoPhone.erase("customer_phone");
  Json todayNoItems = due(22, "Bilal Ahmed", 0);
  todayNoItems["items_summary"] = nullptr;
  Json unknown = due(24, "", 5);
  unknown.erase("customer_name");
  server_->setReply("GET", "/api/notifications/due-rentals",
                    Reply::json(200, Json{{"count", 4},
                                          {"rentals", Json::array({overdueNoPhone, todayNoItems, due(23, "Hina Malik", 1),
                                                                   unknown})}}));
  AppFixture app(new DashboardScreen());
  DashboardScreen* dash = dashboardOf(app);
  waitForSettingsLoad(*server_);
  dash->state().dueCount = 4;
  dash->redraw();
  DueRentalsSheet* sheet = openSheet(app, dash);
  QVERIFY(sheet);
  test_support::saveScreenshot(&app.root(), QStringLiteral("due_sheet"));

  // Many rentals: the sheet stops at 9/16 of the page area and its list scrolls.
  app.navigator().dismissTop();
  Json many = Json::array();
  // Ids run from 100 to 119 and days from -5 to 14, so the list holds overdue, current and later
  // rentals.
  for (int i = 0; i < 20; ++i) many.push_back(due(100 + i, "Customer", i - 5));
  server_->setReply("GET", "/api/notifications/due-rentals", Reply::json(200, Json{{"count", 20}, {"rentals", many}}));
  // The first sheet has to be gone before the bell is clicked again. Otherwise `openSheet` would
  // find it still on top and answer the old content.
  QVERIFY(QTest::qWaitFor([&] { return app.navigator().depth() == 1; }, test_support::ceilingMs()));
  sheet = openSheet(app, dash);
  QVERIFY(sheet);
  // The cast is unchecked; it relies on `openSheet` having succeeded, which means that the route
  // on top is a sheet.
  auto* route = static_cast<ui::ModalRoute*>(app.top());
  // The integer division rounds down, and the extra pixel allows for that: a page area of 700
  // gives 393 (from 393.75), so up to 394 passes.
  QVERIFY(route->frame()->height() <= app.navigator().height() * 9 / 16 + 1);
  // A scroll range above zero means that the cards are taller than the space the list was given.
  QVERIFY(sheet->list()->verticalScrollBar()->maximum() > 0);
  test_support::saveScreenshot(&app.root(), QStringLiteral("due_sheet_scrolling"));
}
