// The whole program against the stateful fake shop: started as main starts it, driven by typing,
// clicking and the keyboard shortcuts, with what the shop holds afterwards as the verdict.
//
// One shop is seeded for the process; the local clock stands still at a fixed time in a fixed
// zone (the shop reads the same clock), so every charge and day count is known in advance.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "core/json_read.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "platform/window_controller.h"
#include "program_driver.h"
#include "screens/rentals/add_rental_screen.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/account/login_screen.h"
#include "screens/pos/tillora_screen.h"
#include "screens/rentals/rental_detail_screen.h"
#include "screens/rentals/rentals_screen.h"
#include "screens/rentals/rentals_table.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "support/demo_shop.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "screens/dashboard/due_rentals_sheet.h"

using e2e::RunningProgram;
using e2e::click;
using e2e::part;
using e2e::typeInto;
using test_support::FakeShop;

namespace {

// Where the clock stands when each test begins (local time, Asia/Karachi).
const QDateTime kStart(QDate(2026, 3, 8), QTime(10, 0));

ManualClock& manualClock() { return static_cast<ManualClock&>(Clock::instance()); }

QString text(const Json& record, const char* key) { return json_read::textOf(record, key); }
long long idOf(const Json& record) { return json_read::readId(record, "id").value_or(0); }

// The shop's rentals that are not in `before` (by id), oldest first.
std::vector<Json> newRecords(const Json& now, const Json& before) {
  std::vector<Json> out;
  for (const Json& r : now) {
    const bool known = std::any_of(before.begin(), before.end(), [&](const Json& b) { return idOf(b) == idOf(r); });
    if (!known) out.push_back(r);
  }
  return out;
}

// The requests the server received for a path under its base ("/api/logout").
QList<test_support::RecordedRequest> requestsTo(const test_support::FakeShopServer& server, const QByteArray& path) {
  QList<test_support::RecordedRequest> out;
  for (const auto& r : server.requests()) {
    if (r.path() == path) out << r;
  }
  return out;
}

// What has the keyboard focus, for a message: its class and name.
QString focusName() {
  QWidget* f = QApplication::focusWidget();
  return f ? QString::fromLatin1(f->metaObject()->className()) + u' ' + f->objectName() : QStringLiteral("nothing");
}

// Key presses go to whatever has the focus, with the event loop running between them as it does
// between a person's key strokes.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, key, modifiers);
  test_support::settle();
}
void typeKeys(const QString& text) {
  if (QWidget* focus = QApplication::focusWidget()) QTest::keyClicks(focus, text);
  test_support::settle();
}

// Presses Tab (or Shift+Tab) until `wanted` has the focus; false when it is not reached within
// `limit` presses.
bool tabTo(const QWidget* wanted, Qt::Key key = Qt::Key_Tab, int limit = 120) {
  if (!wanted) return false;
  for (int i = 0; i < limit && QApplication::focusWidget() != wanted; ++i) {
    if (!QApplication::focusWidget()) return false;
    pressKey(key);
  }
  return QApplication::focusWidget() == wanted;
}

// Moves the pointer onto the middle of `widget` and clicks there as the window system does: the
// window finds the widget under the pointer itself, so whatever lies over `widget` gets the click.
void clickThroughTheWindow(QWidget* widget) {
  if (!widget) return;
  QTest::mouseMove(widget);
  QWindow* window = widget->window()->windowHandle();
  QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(widget->window(), widget->rect().center()));
}

// The "No Internet" badges shown over the window's pages.
QList<QWidget*> shownBadges(const RunningProgram& program) {
  QList<QWidget*> out;
  for (QWidget* b : program.navigator().findChildren<QWidget*>(QStringLiteral("noInternetBadge"))) {
    if (b->isVisible()) out << b;
  }
  return out;
}

// Opens a page of the program (nothing: the dashboard frame stays on top).
using PageOpener = std::function<void(RunningProgram&)>;

}  // namespace

Q_DECLARE_METATYPE(PageOpener)

class EndToEndTest : public QObject {
  Q_OBJECT

  test_support::FakeShopServer server_;
  FakeShop shop_;
  FakeShop::Account demo_;

  // A stored session of the demo owner, as an earlier sign-in on this machine leaves it.
  void storeDemoSession() { api_test::run(AuthService::saveSession(shop_.issueToken(demo_.userId), demo_.sessionUser())); }

  // The seeded customer with that CNIC.
  Json customerByCnic(const QString& cnic) const {
    for (const Json& c : shop_.records(demo_.tenantId, "customers")) {
      if (text(c, "cnic") == cnic) return c;
    }
    return nullptr;
  }

  // Ctrl+N, Ahmed Raza chosen by his CNIC, one line of 2 ladders for 3 days at 500, an advance of
  // 1,000, saved. Answers the rental the shop made of it (null when there is not exactly one).
  Json makeRentalThroughTheForm(const RunningProgram& program) {
    const Json before = shop_.records(demo_.tenantId, "rentals");
    program.press(Qt::Key_N, Qt::ControlModifier);
    AddRentalScreen* form = program.waitForTop<AddRentalScreen>();
    if (!form) return nullptr;
    if (!QTest::qWaitFor([form] { return form->isLoaded(); }, test_support::ceilingMs())) return nullptr;

    typeInto(part<QLineEdit>(form, "cnicField"), QStringLiteral("3520212345671"));
    if (!QTest::qWaitFor([form] { return form->lookupStatus().has_value(); }, test_support::ceilingMs())) return nullptr;
    if (part<QComboBox>(form, "customerSelect")->currentText() != QStringLiteral("Ahmed Raza")) return nullptr;

    click(part<QPushButton>(form, "addItemButton"));
    if (!QTest::qWaitFor([&] { return program.navigator().top()->kind() == ui::Route::Kind::Sheet; }, test_support::ceilingMs())) return nullptr;
    QWidget* sheet = program.top();
    typeInto(part<QLineEdit>(sheet, "itemSearch"), QStringLiteral("ladder"));
    auto* picker = part<QListView>(sheet, "itemPicker");
    if (picker->model()->rowCount() != 1) return nullptr;
    QTest::mouseClick(picker->viewport(), Qt::LeftButton, {}, picker->visualRect(picker->model()->index(0, 0)).center());
    typeInto(part<QLineEdit>(sheet, "itemDays"), QStringLiteral("3"));
    typeInto(part<QLineEdit>(sheet, "itemQty"), QStringLiteral("2"));
    click(part<QPushButton>(sheet, "itemSubmit"));
    if (!QTest::qWaitFor([form] { return form->cart().size() == 1; }, test_support::ceilingMs())) return nullptr;
    typeInto(part<QLineEdit>(form, "advanceField"), QStringLiteral("1000"));

    click(part<QPushButton>(form, "submitButton"));
    if (!program.waitForSnack(QStringLiteral("Rental created!"))) return nullptr;
    // The form closes onto the dashboard.
    if (!program.waitForTop<DashboardScreen>() || program.navigator().depth() != 1) return nullptr;
    const std::vector<Json> made = newRecords(shop_.records(demo_.tenantId, "rentals"), before);
    return made.size() == 1 ? made.front() : Json(nullptr);
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    manualClock().set(kStart);
    shop_.setClock([] { return Clock::instance().now(); });
    QVERIFY(test_support::startDemoShop(server_, shop_, demo_));
  }

  void init() {
    manualClock().set(kStart);
    server_.clearRequests();
  }

  void cleanup() {
    shop_.install(server_);  // a test that took the shop off the network gives it back
    api_test::run(AuthService::clearSession());
    SettingsCache::instance().clear();
  }

  // No stored session: the sign-in page; the demo owner signs in and reaches the dashboard frame
  // with the top bar showing who is signed in; the sidebar's Logout signs out, tells the server
  // and forgets the session.
  void signInAndSignOut() {
    RunningProgram program;
    QVERIFY(program.started());
    LoginScreen* login = program.waitForTop<LoginScreen>();
    QVERIFY(login);
    QCOMPARE(program.navigator().depth(), 1);

    QSignalSpy settingsLoaded(&SettingsCache::instance(), &SettingsCache::changed);
    typeInto(part<QLineEdit>(login, "loginEmail"), QString::fromLatin1(FakeShop::kDemoEmail));
    typeInto(part<QLineEdit>(login, "loginPassword"), QString::fromLatin1(FakeShop::kDemoPassword));
    click(part<QPushButton>(login, "signInButton"));
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    QCOMPARE(program.navigator().depth(), 1);  // nothing to go back to

    const QString token = AuthService::token().value_or(QString());
    QVERIFY(shop_.isTokenValid(token));
    const Json stored = api_test::run(AuthService::getUser());
    QCOMPARE(text(stored, "email"), demo_.email);
    QCOMPARE(json_read::readId(stored, "tenant_id").value_or(0), demo_.tenantId);
    QCOMPARE(part<QLabel>(dash, "topBarTitle")->text(), QStringLiteral("Dashboard"));
    QWidget* avatar = part<QWidget>(dash, "topBarAvatar");
    QTRY_COMPARE(avatar->accessibleName(), demo_.name);
    // The shop's settings arrive: the sidebar shows the shop's modules.
    QTRY_VERIFY(!settingsLoaded.isEmpty());
    QVERIFY(!SettingsCache::instance().modules().isEmpty());
    QTRY_VERIFY(dash->findChild<QWidget*>(QStringLiteral("sidebarTile_4")));
    test_support::saveScreenshot(&program.root(), QStringLiteral("e2e_signed_in"));

    click(part<QAbstractButton>(dash, "sidebarLogout"));
    QTRY_COMPARE(program.navigator().top()->kind(), ui::Route::Kind::Dialog);
    click(part<QPushButton>(program.top(), "logoutConfirm"));
    QVERIFY(program.waitForTop<LoginScreen>());
    QCOMPARE(program.navigator().depth(), 1);

    const auto logouts = requestsTo(server_, "/api/logout");
    QCOMPARE(logouts.size(), 1);
    QCOMPARE(logouts.first().header("Authorization"), QByteArray("Bearer ") + token.toUtf8());
    QVERIFY(!shop_.isTokenValid(token));
    QVERIFY(!AuthService::token());
    QVERIFY(!api_test::run(AuthService::loadSession()));
    QVERIFY(api_test::run(AuthService::getUser()).is_null());
    QVERIFY(SettingsCache::instance().modules().isEmpty());
  }

  // A stored session starts on the dashboard. The bell lists the rentals the shop holds as due
  // (open, expected back within two days), the most pressing first; its badge carries the shop's
  // count, and the home content's figures are the shop's.
  void dashboardShowsTheShopsDueRentals() {
    struct Due {
      long long days;
      long long id;
      QString name;
    };
    std::vector<Due> expected;
    const QDate today = kStart.date();
    for (const Json& r : shop_.records(demo_.tenantId, "rentals")) {
      const QDate back = QDate::fromString(text(r, "expected_return_date").left(10), Qt::ISODate);
      if (text(r, "status") != QStringLiteral("open") || !back.isValid() || today.daysTo(back) > 2) continue;
      expected.push_back({today.daysTo(back), idOf(r), text(r, "billing_name")});
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Due& a, const Due& b) { return a.days != b.days ? a.days < b.days : a.id < b.id; });
    QVERIFY(expected.size() >= 3);  // the demo shop has one overdue and two due soon

    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    QTRY_VERIFY(!dash->state().isLoading);
    QVERIFY(e2e::waitForSyncToSettle());
    QVERIFY(test_support::waitForQuiet());
    auto* badge = part<QLabel>(dash, "topBarBadge");
    QTRY_COMPARE(badge->text(), QString::number(expected.size()));
    QVERIFY(badge->isVisible());
    // The home content's "Open Rentals" card counts the shop's open rentals.
    long long open = 0;
    for (const Json& r : shop_.records(demo_.tenantId, "rentals")) open += text(r, "status") == QStringLiteral("open");
    QVERIFY(open > 0);
    auto* openCard = part<QWidget>(dash, "statCard_open_rentals");
    QTRY_COMPARE(part<QLabel>(openCard, "statValue")->text(), QString::number(open));

    click(part<QWidget>(dash, "topBarBell"));
    auto* sheet = program.waitForTop<DueRentalsSheet>();
    QVERIFY(sheet);
    QCOMPARE(part<QLabel>(sheet, "dueSheetSubtitle")->text(),
             QStringLiteral("%1 rentals need attention").arg(expected.size()));
    QCOMPARE(sheet->model()->rowCount(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
      QCOMPARE(sheet->model()->card(i).id.value_or(0), expected[size_t(i)].id);
      QCOMPARE(sheet->model()->card(i).customerName, expected[size_t(i)].name);
    }
    QCOMPARE(sheet->model()->card(0).daysRemaining, -2LL);  // the overdue one leads
    test_support::saveScreenshot(&program.root(), QStringLiteral("e2e_due_sheet"));
    program.press(Qt::Key_Escape);
    QTRY_COMPARE(program.navigator().depth(), 1);
  }

  // Ctrl+N, a customer found by CNIC, a line from the item sheet and an advance: the shop holds
  // the rental at once, with that customer, line, rate and advance, started now.
  void rentalFromTheFormReachesTheShop() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    const Json rental = makeRentalThroughTheForm(program);
    QVERIFY(rental.is_object());

    const Json ahmed = customerByCnic(QStringLiteral("35202-1234567-1"));
    QVERIFY(ahmed.is_object());
    QCOMPARE(json_read::readId(rental, "customer_id").value_or(0), idOf(ahmed));
    QCOMPARE(text(rental, "billing_name"), QStringLiteral("Ahmed Raza"));
    QCOMPARE(text(rental, "cnic_number"), QStringLiteral("35202-1234567-1"));
    QCOMPARE(text(rental, "customer_phone"), QStringLiteral("0301-5550101"));
    QCOMPARE(text(rental, "status"), QStringLiteral("open"));
    QVERIFY2(text(rental, "start_datetime").startsWith(QStringLiteral("2026-03-08")), qPrintable(text(rental, "start_datetime")));
    const Json& lines = json_read::member(rental, "rental_items");
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(text(json_read::member(lines[0], "item"), "name"), QStringLiteral("Aluminium Ladder 12 ft"));
    QCOMPARE(json_read::readWhole(lines[0]["quantity"]).value_or(0), 2LL);
    QCOMPARE(json_read::readWhole(lines[0]["billing_days"]).value_or(0), 3LL);
    QCOMPARE(json_read::readAmount(lines[0], "rate_amount"), 500.0);
    QCOMPARE(json_read::readAmount(rental, "advance_amount"), 1000.0);
    QCOMPARE(json_read::readAmount(rental, "total_amount"), 3000.0);
    QCOMPARE(json_read::readAmount(rental, "current_due"), 2000.0);
  }

  // The rental made on Sunday morning comes back on Thursday evening, after the 18:00 cutoff:
  // five billable days, not the three booked. Found in the rentals module by its number and
  // returned through the return dialog with part of what is due; the shop holds it returned with
  // the same figures the dialog showed.
  void returnFromTheRentalsModuleReachesTheShop() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    const Json made = makeRentalThroughTheForm(program);
    QVERIFY(made.is_object());
    const QString number = text(made, "rental_number");
    QVERIFY(!number.isEmpty());

    manualClock().set(QDateTime(QDate(2026, 3, 12), QTime(19, 0)));
    click(part<QWidget>(dash, "sidebarTile_4"));
    RentalsScreen* rentals = nullptr;
    QTRY_VERIFY((rentals = dash->findChild<RentalsScreen*>()) != nullptr);
    QCOMPARE(part<QLabel>(dash, "topBarTitle")->text(), QStringLiteral("Rentals"));
    QSignalSpy loads(rentals, &RentalsScreen::loadFinished);
    QTRY_VERIFY(!rentals->isLoading() && rentals->listModel()->rowCount() > 0);
    typeInto(part<QLineEdit>(rentals, "rentalsSearch"), number);
    QTRY_COMPARE(rentals->listModel()->rowCount(), 1);
    QCOMPARE(idOf(rentals->rentalAt(0)), idOf(made));

    rentals_table::RentalsTableView* table = rentals->table();
    const QRect returnButton = table->actionRect(0, rentals_rows::RowAction::Return);
    QVERIFY(!returnButton.isEmpty());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, returnButton.center());
    QTRY_COMPARE(program.navigator().top()->name(), QStringLiteral("return_rental_dialog"));
    QWidget* dialog = program.top();
    QTRY_COMPARE(part<QLabel>(dialog, "billingDaysValue")->text(), QStringLiteral("5"));
    QCOMPARE(part<QLabel>(dialog, "totalAmountValue")->text(), QStringLiteral("Rs 5,000"));
    QCOMPARE(part<QLabel>(dialog, "currentDueValue")->text(), QStringLiteral("Rs 4,000"));
    typeInto(part<QLineEdit>(dialog, "paymentField"), QStringLiteral("3500"));
    QTRY_COMPARE(part<QLabel>(dialog, "currentDueValue")->text(), QStringLiteral("Rs 500"));
    test_support::saveScreenshot(&program.root(), QStringLiteral("e2e_return_dialog"));
    click(part<QPushButton>(dialog, "returnConfirm"));
    QVERIFY(program.waitForSnack(QStringLiteral("Returned")));

    // Whether the return went straight to the server or through the sync queue, the shop ends up
    // holding it.
    QTRY_COMPARE(text(shop_.record(demo_.tenantId, "rentals", idOf(made)), "status"),
                              QStringLiteral("returned"));
    const Json returned = shop_.record(demo_.tenantId, "rentals", idOf(made));
    QCOMPARE(json_read::readWhole(returned["billing_days"]).value_or(0), 5LL);
    QCOMPARE(json_read::readAmount(returned, "total_amount"), 5000.0);
    QCOMPARE(json_read::readAmount(returned, "total_paid_by_customer"), 4500.0);
    QCOMPARE(json_read::readAmount(returned, "balance_amount"), 500.0);
    QVERIFY2(text(returned, "return_datetime").startsWith(QStringLiteral("2026-03-12")), qPrintable(text(returned, "return_datetime")));
    // The list shows it returned once it has read the shop again.
    QTRY_VERIFY(rentals->listModel()->rowCount() == 1 &&
                                 text(rentals->rentalAt(0), "status") == QStringLiteral("returned"));
  }

  // The lists on screen read again when what they show changes, without being reopened: the
  // rentals module counts a rental made through the form; the customers list counts a customer
  // saved through its form (once the pass that pushes it has ended); after F5 both show what
  // another device added to the shop.
  void openListsFollowChanges() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    click(part<QWidget>(dash, "sidebarTile_4"));
    RentalsScreen* rentals = nullptr;
    QTRY_VERIFY((rentals = dash->findChild<RentalsScreen*>()) != nullptr);
    QTRY_VERIFY(!rentals->isLoading() && rentals->listModel()->rowCount() > 0);
    QVERIFY(e2e::waitForSyncToSettle());
    auto* rentalCount = part<QLabel>(rentals, "rentalsCount");
    const auto rentalsShown = [&] { return shop_.records(demo_.tenantId, "rentals").size(); };
    QTRY_COMPARE(rentalCount->text(), QStringLiteral("%1 rentals").arg(rentalsShown()));

    QVERIFY(makeRentalThroughTheForm(program).is_object());
    QCOMPARE(dash->findChild<RentalsScreen*>(), rentals);  // the same page, not a new one
    QTRY_COMPARE(rentalCount->text(), QStringLiteral("%1 rentals").arg(rentalsShown()));
    test_support::saveScreenshot(&program.root(), QStringLiteral("e2e_rentals_follow_creation"));

    // The customers list, pushed over the frame (the rentals module stays under it).
    program.press(Qt::Key_U, Qt::ControlModifier);
    CustomersScreen* customers = program.waitForTop<CustomersScreen>();
    QVERIFY(customers);
    QTRY_VERIFY(!customers->isLoading());
    QVERIFY(e2e::waitForSyncToSettle());
    auto* customerCount = part<QLabel>(customers, "statTotal");
    const auto customersHeld = [&] { return QString::number(shop_.records(demo_.tenantId, "customers").size()); };
    QTRY_COMPARE(customerCount->text(), customersHeld());
    const QString before = customerCount->text();

    click(part<QPushButton>(customers, "newCustomerButton"));
    CustomerFormScreen* form = program.waitForTop<CustomerFormScreen>();
    QVERIFY(form);
    typeInto(part<QLineEdit>(form, "nameField"), QStringLiteral("Listed At Once"));
    click(part<QPushButton>(form, "saveButton"));
    QVERIFY(program.waitForSnack(QStringLiteral("Customer created")));
    QVERIFY(program.waitForTop<CustomersScreen>() == customers);
    QTRY_COMPARE(customerCount->text(), QString::number(before.toInt() + 1));
    QCOMPARE(customerCount->text(), customersHeld());
    QTRY_VERIFY(!customers->isLoading());
    QVERIFY(e2e::waitForSyncToSettle());
    QVERIFY(test_support::waitForQuiet());

    // Another device adds a customer and a rental; F5 brings both onto the open lists.
    const long long item = idOf(shop_.records(demo_.tenantId, "items").front());
    Json line = Json::object();
    line["item_id"] = item;
    line["quantity"] = 1;
    line["billing_days"] = 1;
    Json body = Json::object();
    body["items"] = Json::array({line});
    body["billing_name"] = "From Another Desk";
    shop_.createRental(demo_.tenantId, body);
    shop_.insert(demo_.tenantId, "customers", Json{{"name", "Added Elsewhere"}, {"phone", "0300-5550999"}});
    QCOMPARE(customerCount->text(), QString::number(before.toInt() + 1));  // nothing polls
    program.press(Qt::Key_F5);
    QVERIFY(program.waitForSnack(QStringLiteral("Data refreshed")));
    QTRY_COMPARE(customerCount->text(), QString::number(before.toInt() + 2));
    QTRY_COMPARE(rentalCount->text(), QStringLiteral("%1 rentals").arg(rentalsShown()));
    QCOMPARE(program.navigator().depth(), 2);
    test_support::saveScreenshot(&program.root(), QStringLiteral("e2e_customers_follow_refresh"));
  }

  // A working day by the keyboard alone, each step by key presses on whatever has the focus:
  // sign in, open a rental from the list and return it, take a payment on another, add a
  // customer and edit it, check out at the point of sale, sign out. The shop holds each result.
  void keyboardOnlyDay() {
    // Two open rentals: one to return, one (with something due) to pay on.
    Json toReturn, toPay;
    for (const Json& r : shop_.records(demo_.tenantId, "rentals")) {
      if (text(r, "status") != QStringLiteral("open") || text(r, "rental_number").isEmpty()) continue;
      if (toReturn.is_null()) {
        toReturn = r;
      } else if (toPay.is_null() && json_read::readAmount(r, "current_due") > 100) {
        toPay = r;
      }
    }
    QVERIFY(toReturn.is_object() && toPay.is_object());

    RunningProgram program;
    QVERIFY(program.started());
    LoginScreen* login = program.waitForTop<LoginScreen>();
    QVERIFY(login);

    // Sign in: the e-mail field has the focus; Tab to the password, Tab to the button, Enter.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(part<QLineEdit>(login, "loginEmail")));
    typeKeys(QString::fromLatin1(FakeShop::kDemoEmail));
    QVERIFY2(tabTo(part<QLineEdit>(login, "loginPassword")), qPrintable(focusName()));
    typeKeys(QString::fromLatin1(FakeShop::kDemoPassword));
    QVERIFY2(tabTo(part<QPushButton>(login, "signInButton")), qPrintable(focusName()));
    pressKey(Qt::Key_Return);
    DashboardScreen* dash = program.waitForTop<DashboardScreen>(15000);
    QVERIFY(dash);
    QVERIFY(e2e::waitForSyncToSettle());

    // The rentals list: Ctrl+F to its search, the rental's number, Tab to the table, the row,
    // Enter opens it.
    program.press(Qt::Key_R, Qt::ControlModifier);
    RentalsScreen* rentals = program.waitForTop<RentalsScreen>();
    QVERIFY(rentals);
    QTRY_VERIFY(!rentals->isLoading() && rentals->listModel()->rowCount() > 0);
    QVERIFY(e2e::waitForSyncToSettle());
    // What the passes brought has been read: no reading of the list lands between the keys below.
    QVERIFY(test_support::waitForQuiet());
    const auto findRental = [&](const Json& rental) {
      pressKey(Qt::Key_F, Qt::ControlModifier);
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(part<QLineEdit>(rentals, "rentalsSearch")));
      typeKeys(text(rental, "rental_number"));
      QTRY_COMPARE(rentals->listModel()->rowCount(), 1);
      QVERIFY2(tabTo(rentals->table()), qPrintable(focusName()));
      pressKey(Qt::Key_Down);
      QVERIFY(rentals->table()->currentIndex().isValid());
      QCOMPARE(idOf(rentals->rentalAt(rentals->table()->currentIndex().row())), idOf(rental));
    };
    findRental(toReturn);
    if (QTest::currentTestFailed()) return;
    pressKey(Qt::Key_Return);
    RentalDetailScreen* detail = program.waitForTop<RentalDetailScreen>();
    QVERIFY(detail);

    // Return it from its page: Tab to "Return", Enter; in the dialog Tab to the confirmation.
    auto* returnButton = part<QAbstractButton>(detail, "detailReturn");
    QTRY_VERIFY(returnButton && returnButton->isVisible() && returnButton->isEnabled());
    QVERIFY2(tabTo(returnButton), qPrintable(focusName()));
    test_support::saveScreenshot(&program.root(), QStringLiteral("e2e_keys_focused_button"));
    pressKey(Qt::Key_Return);
    QTRY_COMPARE(program.navigator().top()->name(), QStringLiteral("return_rental_dialog"));
    QWidget* dialog = program.top();
    QVERIFY2(tabTo(part<QPushButton>(dialog, "returnConfirm")), qPrintable(focusName()));
    pressKey(Qt::Key_Return);
    QVERIFY(program.waitForSnack(QStringLiteral("Rental returned successfully")));
    QTRY_COMPARE(text(shop_.record(demo_.tenantId, "rentals", idOf(toReturn)), "status"),
                              QStringLiteral("returned"));

    // Back to the list (Shift+Tab to Back, Enter), then P on the other rental takes a payment.
    QTRY_VERIFY(program.topAs<RentalDetailScreen>() || program.topAs<RentalsScreen>());
    if (program.topAs<RentalDetailScreen>()) {
      QVERIFY2(tabTo(part<QAbstractButton>(program.top(), "appBarBack"), Qt::Key_Backtab), qPrintable(focusName()));
      pressKey(Qt::Key_Return);
    }
    QVERIFY(program.waitForTop<RentalsScreen>() == rentals);
    // The return reloads the list: every request it made ends, and what it brought is shown,
    // before a row is picked.
    QVERIFY(test_support::waitForQuiet());
    QTRY_VERIFY(!rentals->isLoading());
    QVERIFY(e2e::waitForSyncToSettle());
    QVERIFY(test_support::waitForQuiet());
    findRental(toPay);
    if (QTest::currentTestFailed()) return;
    const double paidBefore = json_read::readAmount(shop_.record(demo_.tenantId, "rentals", idOf(toPay)), "total_paid_by_customer");
    pressKey(Qt::Key_P);
    QTRY_VERIFY(program.top() && program.top()->findChild<QLineEdit*>(QStringLiteral("paymentAmountField")));
    QWidget* sheet = program.top();
    QVERIFY2(tabTo(part<QLineEdit>(sheet, "paymentAmountField")), qPrintable(focusName()));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("100"));
    QVERIFY2(tabTo(part<QPushButton>(sheet, "paymentReceive")), qPrintable(focusName()));
    pressKey(Qt::Key_Return);
    QTRY_COMPARE(
        json_read::readAmount(shop_.record(demo_.tenantId, "rentals", idOf(toPay)), "total_paid_by_customer"),
        paidBefore + 100);

    // A new customer: Ctrl+U, Tab to "New Customer", Enter; the name and phone typed, Ctrl+Enter.
    program.press(Qt::Key_U, Qt::ControlModifier);
    CustomersScreen* customers = program.waitForTop<CustomersScreen>();
    QVERIFY(customers);
    QTRY_VERIFY(!customers->isLoading());
    QVERIFY(e2e::waitForSyncToSettle());
    QVERIFY2(tabTo(part<QPushButton>(customers, "newCustomerButton")), qPrintable(focusName()));
    pressKey(Qt::Key_Return);
    CustomerFormScreen* form = program.waitForTop<CustomerFormScreen>();
    QVERIFY(form);
    QVERIFY2(tabTo(part<QLineEdit>(form, "nameField")), qPrintable(focusName()));
    typeKeys(QStringLiteral("Keys Only"));
    QVERIFY2(tabTo(part<QLineEdit>(form, "phoneField")), qPrintable(focusName()));
    typeKeys(QStringLiteral("0300-5551234"));
    pressKey(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(program.waitForSnack(QStringLiteral("Customer created")));
    QVERIFY(program.waitForTop<CustomersScreen>() == customers);
    const auto held = [this]() -> Json {
      for (const Json& c : shop_.records(demo_.tenantId, "customers")) {
        if (text(c, "name") == QStringLiteral("Keys Only")) return c;
      }
      return nullptr;
    };
    QTRY_VERIFY(held().is_object());

    // Edit it: Ctrl+F, its name, Tab to the cards, the card, Tab to its Edit button, Enter; a new
    // phone, Ctrl+Enter. The list has first read what the save's pass brought: a reading that
    // lands between the Tab and the Enter shows the cards anew and moves the keyboard.
    QTRY_VERIFY(!customers->isLoading());
    QVERIFY(e2e::waitForSyncToSettle());
    QVERIFY(test_support::waitForQuiet());
    pressKey(Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(part<QLineEdit>(customers, "customerSearch")));
    typeKeys(QStringLiteral("Keys Only"));
    QTRY_COMPARE(customers->listView()->model()->rowCount(), 1);
    QVERIFY2(tabTo(customers->listView()), qPrintable(focusName()));
    pressKey(Qt::Key_Home);
    QVERIFY(customers->listView()->currentIndex().isValid());
    const auto onEdit = [&] {
      return customers->listView()->focusedAction() == std::optional<int>(CustomersScreen::kEditAction);
    };
    for (int i = 0; i < 4 && !onEdit(); ++i) pressKey(Qt::Key_Tab);
    QVERIFY2(onEdit(), qPrintable(focusName()));
    pressKey(Qt::Key_Return);
    form = program.waitForTop<CustomerFormScreen>();
    QVERIFY(form && form->isEditing());
    QVERIFY2(tabTo(part<QLineEdit>(form, "phoneField")), qPrintable(focusName()));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("0300-5554321"));
    pressKey(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(program.waitForSnack(QStringLiteral("Customer updated")));
    QTRY_COMPARE(text(held(), "phone"), QStringLiteral("0300-5554321"));

    // The point of sale: Ctrl+Q, Ctrl+F to its search, "ladder", Tab to the cards, Enter puts
    // one in the cart, F2 checks out; the rental form takes the CNIC and Ctrl+Enter saves.
    const Json rentalsBefore = shop_.records(demo_.tenantId, "rentals");
    program.press(Qt::Key_Q, Qt::ControlModifier);
    TilloraScreen* pos = program.waitForTop<TilloraScreen>();
    QVERIFY(pos);
    auto* grid = part<QListView>(pos, "posGrid");
    QTRY_VERIFY(grid->model() && grid->model()->rowCount() > 0);
    QVERIFY(e2e::waitForSyncToSettle());
    pressKey(Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(part<QLineEdit>(pos, "posSearch")));
    typeKeys(QStringLiteral("ladder"));
    QTRY_COMPARE(grid->model()->rowCount(), 1);
    QVERIFY2(tabTo(grid), qPrintable(focusName()));
    pressKey(Qt::Key_Home);
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(part<QPushButton>(pos, "checkoutButton")->isEnabled());
    pressKey(Qt::Key_F2);
    AddRentalScreen* checkout = program.waitForTop<AddRentalScreen>();
    QVERIFY(checkout);
    QTRY_VERIFY(checkout->isLoaded());
    QCOMPARE(checkout->cart().size(), size_t(1));
    QVERIFY2(tabTo(part<QLineEdit>(checkout, "cnicField")), qPrintable(focusName()));
    typeKeys(QStringLiteral("3520212345671"));
    QTRY_VERIFY(checkout->lookupStatus().has_value());
    pressKey(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(program.waitForSnack(QStringLiteral("Rental created!")));
    const std::vector<Json> made = newRecords(shop_.records(demo_.tenantId, "rentals"), rentalsBefore);
    QCOMPARE(made.size(), size_t(1));
    QCOMPARE(text(made.front(), "billing_name"), QStringLiteral("Ahmed Raza"));
    QCOMPARE(text(json_read::member(json_read::member(made.front(), "rental_items")[0], "item"), "name"),
             QStringLiteral("Aluminium Ladder 12 ft"));

    // Sign out: Ctrl+D, Tab to the sidebar's Logout, Enter; Tab to the confirmation, Enter.
    QVERIFY(e2e::waitForSyncToSettle());
    program.press(Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(program.navigator().depth(), 1);
    QVERIFY2(tabTo(part<QAbstractButton>(dash, "sidebarLogout")), qPrintable(focusName()));
    pressKey(Qt::Key_Return);
    QTRY_COMPARE(program.navigator().top()->kind(), ui::Route::Kind::Dialog);
    QVERIFY2(tabTo(part<QPushButton>(program.top(), "logoutConfirm")), qPrintable(focusName()));
    pressKey(Qt::Key_Return);
    QVERIFY(program.waitForTop<LoginScreen>());
    QVERIFY(!AuthService::token());
  }

  // A page's refresh button takes the first click after the "No Internet" badge: the shop cannot
  // be reached when refresh is clicked, the badge shows, the pointer passes over it, it goes; the
  // shop is back and one click on refresh reads the page from the shop again.
  void refreshTakesTheFirstClickAfterTheBadge_data() {
    QTest::addColumn<PageOpener>("open");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("assets") << PageOpener([](RunningProgram& p) { p.press(Qt::Key_I, Qt::ControlModifier); })
                            << QByteArray("itemsRefresh") << QByteArray("/api/items");
    QTest::newRow("customers") << PageOpener([](RunningProgram& p) { p.press(Qt::Key_U, Qt::ControlModifier); })
                               << QByteArray("customersRefresh") << QByteArray("/api/customers");
    QTest::newRow("partners") << PageOpener([](RunningProgram& p) { p.navigator().pushPage(screens::partnersScreen()); })
                              << QByteArray("partnersRefresh") << QByteArray("/api/partners");
    QTest::newRow("dashboard") << PageOpener([](RunningProgram&) {}) << QByteArray("topBarRefresh")
                               << QByteArray("/api/dashboard-summary");
  }

  void refreshTakesTheFirstClickAfterTheBadge() {
    QFETCH(PageOpener, open);
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, path);
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    open(program);
    QVERIFY(e2e::waitForSyncToSettle());
    QVERIFY(test_support::waitForQuiet());
    auto* refresh = part<QAbstractButton>(program.top(), button.constData());
    QVERIFY(refresh);
    QTRY_VERIFY(refresh->isVisible() && refresh->isEnabled());

    // Out of reach: nothing listens where the program sends.
    const QString base = app_config::apiBaseUrl();
    const auto backAtTheEnd = qScopeGuard([base] { app_config::setApiBaseUrl(base); });
    app_config::setApiBaseUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(api_test::closedPort()));
    clickThroughTheWindow(refresh);
    QTRY_VERIFY(!shownBadges(program).isEmpty());
    test_support::saveScreenshot(&program.root(), QStringLiteral("e2e_badge_") + QString::fromLatin1(QTest::currentDataTag()));
    QTest::mouseMove(shownBadges(program).first());
    QTRY_VERIFY(shownBadges(program).isEmpty());
    QVERIFY(e2e::waitForSyncToSettle());
    QVERIFY(test_support::waitForQuiet());

    app_config::setApiBaseUrl(base);
    server_.clearRequests();
    QTRY_VERIFY(refresh->isEnabled());
    clickThroughTheWindow(refresh);
    QVERIFY2(QTest::qWaitFor([&] { return !requestsTo(server_, path).isEmpty(); }, test_support::ceilingMs()),
             "the first click on refresh read nothing from the shop");
  }

  // A customer added through the customers module's form is kept locally and reaches the shop by
  // the sync pass (Ctrl+Shift+S); a second pass does not add it again.
  void customerFromTheFormReachesTheShopOnce() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    click(part<QWidget>(dash, "sidebarTile_3"));
    CustomersScreen* customers = nullptr;
    QTRY_VERIFY((customers = dash->findChild<CustomersScreen*>()) != nullptr);
    QPushButton* add = nullptr;
    QTRY_VERIFY((add = customers->findChild<QPushButton*>(QStringLiteral("newCustomerButton"))) && add->isVisible());
    click(add);
    CustomerFormScreen* form = program.waitForTop<CustomerFormScreen>();
    QVERIFY(form);
    typeInto(part<QLineEdit>(form, "nameField"), QStringLiteral("Farah Naz"));
    typeInto(part<QLineEdit>(form, "phoneField"), QStringLiteral("0312-5550606"));
    typeInto(part<QLineEdit>(form, "cnicField"), QStringLiteral("3740512345679"));
    QTRY_VERIFY(!form->isLookingUp());
    QCOMPARE(part<QLineEdit>(form, "cnicField")->text(), QStringLiteral("37405-1234567-9"));
    QCOMPARE(program.navigator().depth(), 2);  // an unknown CNIC offers nothing
    click(part<QPushButton>(form, "saveButton"));
    QTRY_COMPARE(program.navigator().depth(), 1);

    // The save starts a pass of its own; the one asked for runs after it.
    QVERIFY(e2e::waitForSyncToSettle());
    program.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(program.waitForSnack(QStringLiteral("Sync complete")));
    const auto held = [this] {
      std::vector<Json> out;
      for (const Json& c : shop_.records(demo_.tenantId, "customers")) {
        if (text(c, "name") == QStringLiteral("Farah Naz")) out.push_back(c);
      }
      return out;
    };
    QCOMPARE(held().size(), size_t(1));
    QCOMPARE(text(held()[0], "phone"), QStringLiteral("0312-5550606"));
    QCOMPARE(text(held()[0], "cnic"), QStringLiteral("37405-1234567-9"));
    // It travelled in the sync queue, not as a request of its own.
    QVERIFY(!requestsTo(server_, "/api/sync/push").isEmpty());
    for (const auto& r : requestsTo(server_, "/api/customers")) QCOMPARE(r.method, QByteArray("GET"));
    const int applied = shop_.appliedSyncOperations(demo_.tenantId);

    QVERIFY(e2e::waitForSyncToSettle());
    program.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(program.snacks().count(QStringLiteral("Sync complete")), 2);
    QCOMPARE(held().size(), size_t(1));
    QCOMPARE(shop_.appliedSyncOperations(demo_.tenantId), applied);
    QVERIFY(!program.snacks().contains(QStringLiteral("Sync failed")));
  }
};

SHOP_TEST_MAIN(EndToEndTest)

#include "tst_e2e.moc"
