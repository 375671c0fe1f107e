// Every screen as a screen reader sees it: the accessibility tree (QAccessible) of the window is
// walked with each page on top, and every control a user can operate must carry a name. While a
// dialog, sheet or menu is open, the page behind it is reached neither by Tab nor through the tree.
//
// One row per page: a page added later is one line in screens_data().
#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QObject>
#include <QTest>
#include <ctime>
#include <functional>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "core/json_read.h"
#include "e2e/program_driver.h"
#include "platform/connectivity.h"
#include "platform/window_controller.h"
#include "screens/account/login_screen.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/pos/tillora_screen.h"
#include "screens/rentals/add_rental_screen.h"
#include "screens/rentals/rental_detail_screen.h"
#include "screens/rentals/rentals_screen.h"
#include "screens/rentals/rentals_table.h"
#include "ui/app_bar.h"
#include "ui/field_icons.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/navigator.h"

using e2e::RunningProgram;
using test_support::FakeShop;

namespace {

using PageMaker = std::function<QWidget*(const FakeShop&, const FakeShop::Account&)>;

bool isInteractive(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::Dialog:
      return true;
    default:
      return false;
  }
}

// Where a node sits, by its widgets' class and object names.
QString describe(QAccessibleInterface* node) {
  QStringList path;
  for (QObject* o = node->object(); o && path.size() < 5; o = o->parent()) {
    path.prepend(QStringLiteral("%1#%2").arg(QString::fromLatin1(o->metaObject()->className()), o->objectName()));
  }
  return QStringLiteral("role %1 at %2").arg(int(node->role())).arg(path.join(QLatin1String(" > ")));
}

// Every node below `node` that is shown.
void collect(QAccessibleInterface* node, QList<QAccessibleInterface*>& out, int depth = 0) {
  if (!node || depth > 60) return;
  if (node->state().invisible) return;
  out << node;
  for (int i = 0; i < node->childCount(); ++i) collect(node->child(i), out, depth + 1);
}

QList<QAccessibleInterface*> treeOf(QWidget* window) {
  QList<QAccessibleInterface*> out;
  collect(QAccessible::queryAccessibleInterface(window), out);
  return out;
}

// The operable nodes without a name, described.
QStringList namelessControls(QWidget* window) {
  QStringList out;
  for (QAccessibleInterface* n : treeOf(window)) {
    if (isInteractive(n->role()) && n->text(QAccessible::Name).trimmed().isEmpty()) out << describe(n);
  }
  return out;
}

// Whether the tree of the window lists anything of `widget`.
bool treeReaches(QWidget* window, const QWidget* widget) {
  for (QAccessibleInterface* n : treeOf(window)) {
    auto* w = qobject_cast<QWidget*>(n->object());
    if (w && (w == widget || widget->isAncestorOf(w))) return true;
  }
  return false;
}

Json firstRecord(const FakeShop& shop, const FakeShop::Account& a, const char* entity) {
  const Json all = shop.records(a.tenantId, entity);
  return all.empty() ? Json(nullptr) : all.front();
}

}  // namespace

Q_DECLARE_METATYPE(PageMaker)

class AccessibilityTest : public QObject {
  Q_OBJECT

  test_support::FakeShopServer server_;
  FakeShop shop_;
  FakeShop::Account demo_;

  void storeDemoSession() {
    Json user = Json::object();
    user["id"] = demo_.userId;
    user["name"] = demo_.name.toStdString();
    user["email"] = demo_.email.toStdString();
    user["tenant_id"] = demo_.tenantId;
    user["business_name"] = demo_.businessName.toStdString();
    api_test::run(AuthService::saveSession(shop_.issueToken(demo_.userId), user));
  }

  // The page shown, given time to read what it shows.
  static void settlePage() {
    e2e::waitForSyncToSettle();
    QTest::qWait(600);
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    QVERIFY(server_.listen());
    shop_.install(server_);
    demo_ = shop_.seedDemo();
    app_config::setApiBaseUrl(server_.baseUrl());
    WindowController::install(std::make_unique<ManualWindowController>());
    static_cast<ManualConnectivity&>(Connectivity::instance()).setOnline(true);
  }

  void cleanup() {
    api_test::run(AuthService::clearSession());
    SettingsCache::instance().clear();
  }

  // The window is a frame named after the program; the sign-in page has no nameless control.
  void signInPageNamesEveryControl() {
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<LoginScreen>());
    settlePage();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&program.root());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kestrelle"));
    const QStringList nameless = namelessControls(&program.root());
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
  }


  // The sign-in page opens with the cursor in the e-mail field; Enter on a focused button
  // presses it, as Space does.
  void signInPageByKeys() {
    RunningProgram program;
    QVERIFY(program.started());
    LoginScreen* login = program.waitForTop<LoginScreen>();
    QVERIFY(login);
    auto* email = e2e::part<QLineEdit>(login, "loginEmail");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(email));
    QTest::keyClicks(email, QString::fromLatin1(FakeShop::kDemoEmail));
    auto* password = e2e::part<QLineEdit>(login, "loginPassword");
    password->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(password, QString::fromLatin1(FakeShop::kDemoPassword));
    auto* signIn = e2e::part<QAbstractButton>(login, "signInButton");
    signIn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(signIn, Qt::Key_Return);
    QVERIFY(program.waitForTop<DashboardScreen>(15000));
  }

  // Ctrl+R and Ctrl+Q push their pages with a title and Back; Back returns to the frame. Ctrl+D
  // shows the dashboard home also after a sidebar module was chosen.
  void navigationKeysLeaveAWayBack() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    const struct {
      Qt::Key key;
      const char* title;
    } pages[] = {{Qt::Key_R, "Rentals"}, {Qt::Key_Q, "Tillora"}};
    for (const auto& page : pages) {
      program.press(page.key, Qt::ControlModifier);
      QTRY_COMPARE(program.navigator().depth(), 2);
      auto* bar = program.top()->findChild<ui::AppBar*>(QStringLiteral("pushedAppBar"));
      QVERIFY(bar);
      QTRY_VERIFY(bar->isVisible());
      QCOMPARE(bar->title(), QString::fromLatin1(page.title));
      auto* back = bar->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
      QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
      back->setFocus(Qt::TabFocusReason);
      QTest::keyClick(back, Qt::Key_Return);
      QTRY_COMPARE(program.navigator().depth(), 1);
    }
    // Inside the frame the same pages show no bar of their own: the frame holds the title.
    dash->onDesktopSidebarTap(4);
    QTRY_VERIFY(dash->findChild<RentalsScreen*>());
    QTest::qWait(100);
    auto* inner = dash->findChild<RentalsScreen*>()->findChild<ui::AppBar*>(QStringLiteral("pushedAppBar"));
    QVERIFY(inner && !inner->isVisible());
    QCOMPARE(dash->state().selectedIndex, 4);
    program.press(Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE(dash->state().selectedIndex, 0);
    QCOMPARE(program.navigator().depth(), 1);
  }

  // The keys the shortcut reference lists work where their screen is: Ctrl+F focuses the
  // page's search, Enter on a row opens it, Tab steps through a row's buttons, R and P return
  // and take a payment on the selected rental, Esc leaves an open form, Ctrl+Enter saves it.
  void listedKeysWorkOnTheirScreens() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    program.press(Qt::Key_R, Qt::ControlModifier);
    RentalsScreen* list = program.waitForTop<RentalsScreen>();
    QVERIFY(list);
    QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading() && list->model()->rowCount() > 1, 15000);
    settlePage();

    program.press(Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("rentalsSearch"));

    // The first open row: R opens its return, P its payment; Esc closes each again.
    rentals_table::RentalsTableView* table = list->table();
    int open = -1;
    for (int r = 0; r < table->model()->rowCount() && open < 0; ++r) {
      if (rentals_rows::actionsFor(table->rentalsModel()->rowAt(r)).contains(rentals_rows::RowAction::Return)) open = r;
    }
    QVERIFY(open >= 0);
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentIndex(table->model()->index(open, 0));
    for (Qt::Key key : {Qt::Key_R, Qt::Key_P}) {
      program.press(key);
      QTRY_VERIFY_WITH_TIMEOUT(program.navigator().top()->kind() != ui::Route::Kind::Page, 10000);
      QTest::qWait(200);
      program.navigator().dismissTop();
      QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Page);
      QTest::qWait(200);
      table->setFocus(Qt::TabFocusReason);
    }

    // Tab goes through the row's buttons (View first), then leaves the table.
    table->setCurrentIndex(table->model()->index(open, 0));
    const QList<rentals_rows::RowAction> actions = rentals_rows::actionsFor(table->rentalsModel()->rowAt(open));
    for (rentals_rows::RowAction a : actions) {
      QTest::keyClick(table, Qt::Key_Tab);
      QCOMPARE(table->focusedAction(), std::optional<rentals_rows::RowAction>(a));
      QVERIFY(table->hasFocus());
    }
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_rentals_row_button_focus"));
    // Shift+Tab goes back through them to the row itself; the ring shows where the keyboard is.
    for (int i = 0; i < actions.size(); ++i) QTest::keyClick(table, Qt::Key_Backtab);
    QVERIFY(table->hasFocus());
    QVERIFY(!table->focusedAction());
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_rentals_row_focus"));
    QTest::keyClick(table, Qt::Key_Return);
    QVERIFY(program.waitForTop<RentalDetailScreen>());

    // Esc leaves the rental form; Ctrl+Enter saves the customer form.
    program.press(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(program.waitForTop<AddRentalScreen>());
    program.press(Qt::Key_Escape);
    QTRY_COMPARE(program.navigator().depth(), 1);

    const int customersBefore = int(shop_.records(demo_.tenantId, "customers").size());
    program.navigator().pushPage(screens::customerFormScreen());
    CustomerFormScreen* form = program.waitForTop<CustomerFormScreen>();
    QVERIFY(form);
    auto* name = e2e::part<QLineEdit>(form, "nameField");
    name->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(name, QStringLiteral("Keyboard Customer"));
    QTest::keyClick(name, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(program.waitForSnack(QStringLiteral("Customer created")));
    QTRY_COMPARE(int(shop_.records(demo_.tenantId, "customers").size()), customersBefore + 1);
    QTRY_COMPARE(program.navigator().depth(), 1);
  }

  // A card reached by the keyboard shows a ring (customers and the point of sale); the
  // dashboard's lists are reached by Tab.
  void focusIsShownOnCardsAndRows() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    settlePage();
    auto* recent = dash->findChild<QListView*>(QStringLiteral("recentList"));
    QVERIFY(recent);
    QVERIFY(recent->focusPolicy() & Qt::TabFocus);

    program.press(Qt::Key_U, Qt::ControlModifier);
    QTRY_COMPARE(program.navigator().depth(), 2);
    settlePage();
    auto* cards = program.top()->findChild<QListView*>(QStringLiteral("customersList"));
    QVERIFY(cards);
    QTRY_VERIFY_WITH_TIMEOUT(cards->model()->rowCount() > 0, 10000);
    cards->setFocus(Qt::TabFocusReason);
    cards->setCurrentIndex(cards->model()->index(0, 0));
    QTest::qWait(100);
    test_support::saveScreenshot(&program.root(), QStringLiteral("a11y_customer_card_focus"));
  }

  // The walk finds what it is meant to find: an icon added to a field as an action, and an
  // icon-only button without a name; a decorative field icon painted by the field is not listed.
  void walkFindsNamelessControls() {
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    settlePage();
    auto* page = new QWidget();
    auto* field = new QLineEdit(page);
    field->setAccessibleName(QStringLiteral("Search"));
    field->addAction(QIcon(), QLineEdit::LeadingPosition);
    auto* plain = new QLineEdit(page);
    plain->setAccessibleName(QStringLiteral("Painted icon"));
    plain->move(0, 40);
    ui::addFieldIcon(plain, QIcon());
    auto* icon = new QToolButton(page);
    icon->move(0, 80);
    program.navigator().pushPage(page);
    QTest::qWait(200);
    QCOMPARE(namelessControls(&program.root()).size(), 2);
  }

  void everyScreenNamesEveryControl_data() {
    QTest::addColumn<PageMaker>("make");
    const auto row = [](const char* name, PageMaker make) { QTest::newRow(name) << make; };
    // The dashboard frame itself: nothing pushed.
    row("dashboard frame", nullptr);
    row("dashboard", [](auto&, auto&) { return screens::dashboardScreen(); });
    row("point of sale", [](auto&, auto&) { return screens::tilloraScreen(); });
    row("rentals", [](auto&, auto&) { return screens::rentalsScreen(); });
    row("new rental", [](auto&, auto&) { return screens::addRentalScreen(); });
    row("rental detail", [](const FakeShop& s, const FakeShop::Account& a) {
      return screens::rentalDetailScreen({firstRecord(s, a, "rentals"), std::nullopt});
    });
    row("customers", [](auto&, auto&) { return screens::customersScreen(); });
    row("customer detail", [](const FakeShop& s, const FakeShop::Account& a) {
      const Json c = firstRecord(s, a, "customers");
      return screens::customerDetailScreen({json_read::readId(c, "id").value_or(0), c});
    });
    row("new customer", [](auto&, auto&) { return screens::customerFormScreen(); });
    row("edit customer", [](const FakeShop& s, const FakeShop::Account& a) {
      return screens::customerFormScreen(firstRecord(s, a, "customers"));
    });
    row("items", [](auto&, auto&) { return screens::itemsScreen(); });
    row("locations", [](auto&, auto&) { return screens::locationsScreen(); });
    row("suppliers", [](auto&, auto&) { return screens::suppliersScreen(); });
    row("purchases", [](auto&, auto&) { return screens::purchasesScreen(); });
    row("stock transfers", [](auto&, auto&) { return screens::stockTransfersScreen(); });
    row("maintenance logs", [](auto&, auto&) { return screens::maintenanceLogsScreen(); });
    row("item categories", [](auto&, auto&) { return screens::itemCategoriesScreen(); });
    row("reports", [](auto&, auto&) { return screens::reportsScreen(); });
    row("partners", [](auto&, auto&) { return screens::partnersScreen(); });
    row("partner payments", [](auto&, auto&) { return screens::partnerPaymentsScreen(); });
    row("separation calculator", [](auto&, auto&) { return screens::separationCalculatorScreen(); });
    row("savings account", [](auto&, auto&) { return screens::savingsAccountScreen(); });
    row("loader incomes", [](auto&, auto&) { return screens::loaderIncomesScreen(); });
    row("daily profit splits", [](auto&, auto&) { return screens::dailyProfitSplitsScreen(); });
    row("category report", [](auto&, auto&) { return screens::categoryReportScreen(); });
    row("item report", [](auto&, auto&) { return screens::itemReportScreen(); });
    row("stock summary report", [](auto&, auto&) { return screens::stockSummaryReportScreen(); });
    row("settings hub", [](auto&, auto&) { return screens::settingsHubScreen(); });
    row("users", [](auto&, auto&) { return screens::usersScreen(); });
    row("recycle bin", [](auto&, auto&) { return screens::recycleBinScreen(); });
    row("coming soon", [](auto&, auto&) { return screens::comingSoonScreen(); });
  }

  // Each page shown over the dashboard frame with the demo shop's data: every control that can
  // be operated has a name.
  void everyScreenNamesEveryControl() {
    QFETCH(PageMaker, make);
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    QVERIFY(program.waitForTop<DashboardScreen>());
    if (make) program.navigator().pushPage(make(shop_, demo_));
    settlePage();
    const QStringList nameless = namelessControls(&program.root());
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
  }

  void overlayHidesThePageBehind_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("shortcuts dialog (F1)") << 0;
    QTest::newRow("dialog") << 1;
    QTest::newRow("sheet") << 2;
  }

  // An open overlay is read as a dialog with its title; Tab goes round its own controls, and the
  // tree no longer lists the page behind it.
  void overlayHidesThePageBehind() {
    QFETCH(int, kind);
    storeDemoSession();
    RunningProgram program;
    QVERIFY(program.started());
    DashboardScreen* dash = program.waitForTop<DashboardScreen>();
    QVERIFY(dash);
    settlePage();
    QVERIFY(treeReaches(&program.root(), dash));

    QString title;
    if (kind == 0) {
      program.press(Qt::Key_F1);
      title = QStringLiteral("Keyboard Shortcuts");
    } else {
      auto* content = new QWidget();
      auto* heading = new QLabel(QStringLiteral("Delete Rental"), content);
      heading->move(10, 10);
      auto* ok = new QPushButton(QStringLiteral("OK"), content);
      ok->move(10, 40);
      content->resize(300, 120);
      if (kind == 1) {
        program.navigator().showDialog(content);
      } else {
        program.navigator().showSheet(content);
      }
      title = QStringLiteral("Delete Rental");
    }
    QTRY_VERIFY(program.navigator().top()->kind() != ui::Route::Kind::Page);
    QTest::qWait(400);
    QWidget* host = program.navigator().top()->host();

    QAccessibleInterface* overlay = QAccessible::queryAccessibleInterface(host);
    QCOMPARE(overlay->role(), QAccessible::Dialog);
    QVERIFY2(overlay->text(QAccessible::Name).contains(title), qPrintable(overlay->text(QAccessible::Name)));
    QVERIFY(treeReaches(&program.root(), host));
    QVERIFY(!treeReaches(&program.root(), dash));
    const QStringList nameless = namelessControls(&program.root());
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));

    for (int i = 0; i < 40; ++i) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : host, Qt::Key_Tab);
      QWidget* f = QApplication::focusWidget();
      QVERIFY2(f && (f == host || host->isAncestorOf(f)),
               qPrintable(QStringLiteral("Tab reached %1").arg(f ? f->objectName() : QStringLiteral("nothing"))));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(program.navigator().top()->kind() == ui::Route::Kind::Page);
    QVERIFY(treeReaches(&program.root(), dash));
  }
};

SHOP_TEST_MAIN(AccessibilityTest)
#include "tst_a11y.moc"
