// A screen reader's client asks by numbers it counted earlier. It reads an object's child count,
// a list's rows and columns or a field's length in one round trip over the bus, and asks for the
// child, the cell or the text range by those numbers in later ones, while the program goes on:
// the page changes, a list is read again shorter, a scroll bar hides, a field is retyped, a sheet
// closes. Each row of the table below walks the whole program (signed in to the demo shop)
// through a series of such changes. Before each change every object of the accessibility tree is
// counted from the application's root; after it, every counted object that is still there is
// asked again as Qt's AT-SPI bridge asks it, by each index and offset counted, -1, the old count
// and one past it: at once, while the change goes on, and once the program has settled. Every
// answer must be none or an interface that is valid, and a table must answer a cell with its cell
// interface for any row and column (the bridge reads its extent and selection unchecked). Under
// AddressSanitizer, a read past a list or of something freed ends the run with its stacks.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <ctime>
#include <functional>

#include "api/api_test_util.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "e2e/program_driver.h"
#include "screen_reader/accessibility_switch.h"
#include "screen_reader/stale_questions.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/rentals/receive_payment_sheet.h"
#include "screens/rentals/return_rental_dialog.h"
#include "screens/screen_factory.h"
#include "screens/settings/settings_hub_screen.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "support/demo_shop.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "ui/pickers.h"
#include "ui/record_list.h"
#include "widgets/sidebar.h"

using e2e::RunningProgram;
using screen_reader::Answers;
using screen_reader::Counted;
using test_support::FakeShop;

namespace {

DashboardScreen* frameOf(const RunningProgram& program) {
  const QList<ui::Route*> routes = program.navigator().routes();
  return routes.isEmpty() ? nullptr : qobject_cast<DashboardScreen*>(routes.first()->content());
}

// The shown widget of type T named `name` on what is on top, or anywhere in the window.
template <typename T>
T* shown(const RunningProgram& program, const char* name) {
  for (QWidget* root : {program.top(), static_cast<QWidget*>(&program.root())}) {
    if (!root) continue;
    for (T* w : root->findChildren<T*>(QString::fromLatin1(name))) {
      if (w->isVisible()) return w;
    }
  }
  qWarning("no %s named %s is shown", T::staticMetaObject.className(), name);
  return nullptr;
}

// The popup list of the drop-down named `name`, shown.
QAbstractItemView* openDropDown(const RunningProgram& program, const char* name) {
  auto* box = shown<QComboBox>(program, name);
  if (!box) return nullptr;
  box->showPopup();
  return box->view();
}

// The rows of the list view named `name` under `root`, shown or not.
int rowsIn(const QWidget* root, const char* name) {
  auto* list = root ? root->findChild<QAbstractItemView*>(QString::fromLatin1(name)) : nullptr;
  return list && list->model() ? list->model()->rowCount() : -1;
}

// The rows of the shown list view named `name`.
int rowsOf(const RunningProgram& program, const char* name) {
  auto* list = shown<QAbstractItemView>(program, name);
  return list && list->model() ? list->model()->rowCount() : -1;
}

Json openRental(const FakeShop& shop, const FakeShop::Account& account) {
  for (const Json& r : shop.records(account.tenantId, "rentals")) {
    if (json_read::textOf(r, "status") == QLatin1String("open")) return r;
  }
  return nullptr;
}

// One row's walk: the program in a state, the tree counted; then changes, after each of which
// every object counted before it is asked again.
class Walk {
public:
  Walk(RunningProgram& program, FakeShop& shop, const FakeShop::Account& account)
      : program_(program), shop_(shop), account_(account), counted_(screen_reader::countTree()) {}

  RunningProgram& program() const { return program_; }
  FakeShop& shop() const { return shop_; }
  const FakeShop::Account& account() const { return account_; }
  DashboardScreen* frame() const { return frameOf(program_); }
  QWidget* top() const { return program_.top(); }

  // `act` changes what the program shows. The objects counted before are asked at once (as the
  // change goes on: the page made, its data still to come) and again once the program has
  // settled; then the tree is counted anew.
  void change(const QString& what, const std::function<void()>& act) {
    std::fprintf(stderr, "[change %d] %s (%lld objects counted)\n", ++changes_, qPrintable(what), qlonglong(counted_.size()));
    std::fflush(stderr);
    act();
    askAll(QStringLiteral("at once after ") + what);
    settle();
    askAll(QStringLiteral("after ") + what);
    counted_ = screen_reader::countTree();
    counts_ += counted_.size();
  }

  const Answers& answers() const { return answers_; }
  int changes() const { return changes_; }
  qsizetype objectsCounted() const { return counts_; }

  static void settle() {
    (void)e2e::waitForSyncToSettle();
    (void)test_support::waitForQuiet();
  }

private:
  void askAll(const QString& when) {
    for (const Counted& c : counted_) screen_reader::askAgain(c, answers_, when);
  }

  RunningProgram& program_;
  FakeShop& shop_;
  const FakeShop::Account& account_;
  QList<Counted> counted_;
  Answers answers_;
  int changes_ = 0;
  qsizetype counts_ = 0;
};

using Scenario = std::function<void(Walk&)>;

}  // namespace

Q_DECLARE_METATYPE(Scenario)

class ScreenReaderQuestionsTest : public QObject {
  Q_OBJECT

  test_support::FakeShopServer server_;
  FakeShop shop_;
  FakeShop::Account demo_;
  std::unique_ptr<RunningProgram> program_;

  // The program every row walks, signed in to the demo shop, on its dashboard's home.
  RunningProgram* program() {
    if (program_ && !frameOf(*program_)) program_.reset();  // a row that signed out ends it
    if (!program_) {
      api_test::run(AuthService::saveSession(shop_.issueToken(demo_.userId), demo_.sessionUser()));
      program_ = std::make_unique<RunningProgram>();
      if (!program_->started() || !program_->waitForTop<DashboardScreen>()) {
        program_.reset();
        return nullptr;
      }
    }
    program_->navigator().popUntilFirst();
    if (DashboardScreen* dash = frameOf(*program_); dash && dash->state().selectedIndex != 0) dash->onDesktopSidebarTap(0);
    Walk::settle();
    return program_.get();
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    QVERIFY(screen_reader::setAccessibilityActive(true));
    QVERIFY(test_support::startDemoShop(server_, shop_, demo_));
  }

  void cleanupTestCase() {
    program_.reset();
    api_test::run(AuthService::clearSession());
    SettingsCache::instance().clear();
    screen_reader::setAccessibilityActive(false);
  }

  void everyAnswerAfterAChangeIsNoneOrValid_data() {
    QTest::addColumn<Scenario>("scenario");

    // The home content's scroll area shows its bar; a module hides the home, and the bar with it.
    QTest::newRow("sidebar modules, each after the home") << Scenario([](Walk& walk) {
      for (const Sidebar::MenuItem& item : Sidebar::menu()) {
        walk.change(QStringLiteral("the home"), [&] { walk.frame()->onDesktopSidebarTap(0); });
        auto* home = walk.frame()->findChild<QAbstractScrollArea*>(QStringLiteral("dashboardHomeScroll"));
        QVERIFY2(home && home->verticalScrollBar()->isVisible(), "the home shows no scroll bar to hide");
        walk.change(QStringLiteral("sidebar ") + item.label, [&] { walk.frame()->onDesktopSidebarTap(item.index); });
      }
      walk.change(QStringLiteral("sidebar Settings"), [&] { walk.frame()->onDesktopSidebarTap(99); });
      walk.change(QStringLiteral("the home"), [&] { walk.frame()->onDesktopSidebarTap(0); });
    });

    QTest::newRow("pages the keys open, each in place of the last") << Scenario([](Walk& walk) {
      static const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
      } keys[] = {{Qt::Key_Q, Qt::ControlModifier, "Ctrl+Q"}, {Qt::Key_R, Qt::ControlModifier, "Ctrl+R"},
                  {Qt::Key_F5, Qt::NoModifier, "F5"},         {Qt::Key_I, Qt::ControlModifier, "Ctrl+I"},
                  {Qt::Key_U, Qt::ControlModifier, "Ctrl+U"}, {Qt::Key_P, Qt::ControlModifier, "Ctrl+P"},
                  {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"}, {Qt::Key_Comma, Qt::ControlModifier, "Ctrl+,"},
                  {Qt::Key_N, Qt::ControlModifier, "Ctrl+N"}, {Qt::Key_F1, Qt::NoModifier, "F1"},
                  {Qt::Key_Escape, Qt::NoModifier, "Esc"},    {Qt::Key_D, Qt::ControlModifier, "Ctrl+D"}};
      for (const auto& k : keys) walk.change(QLatin1String(k.name), [&] { walk.program().press(k.key, k.modifiers); });
    });

    QTest::newRow("settings pages, each after the last") << Scenario([](Walk& walk) {
      walk.change(QStringLiteral("the settings hub"), [&] { walk.program().press(Qt::Key_Comma, Qt::ControlModifier); });
      for (const settings_hub::Group& group : settings_hub::groups()) {
        for (const settings_hub::Card& card : group.cards) {
          walk.change(QStringLiteral("settings page ") + card.title, [&] {
            ui::Navigator& nav = walk.program().navigator();
            while (nav.depth() > 2) nav.pop();
            nav.pushPage(card.open());
          });
        }
      }
    });

    // The rental form's customer list, its item sheet's list shortened by a search, and its
    // fields typed into.
    QTest::newRow("the rental form, filled and left") << Scenario([](Walk& walk) {
      walk.change(QStringLiteral("the rental form (Ctrl+N)"), [&] { walk.program().press(Qt::Key_N, Qt::ControlModifier); });
      walk.change(QStringLiteral("its customer list shown"), [&] { QVERIFY(openDropDown(walk.program(), "customerSelect")); });
      walk.change(QStringLiteral("a customer chosen"), [&] {
        auto* box = shown<QComboBox>(walk.program(), "customerSelect");
        QVERIFY(box);
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
      });
      walk.change(QStringLiteral("its Add Item sheet"), [&] { e2e::click(shown<QAbstractButton>(walk.program(), "addItemButton")); });
      const int items = rowsOf(walk.program(), "itemPicker");
      walk.change(QStringLiteral("\"Tile\" typed into its search"), [&] {
        QTest::keyClicks(shown<QLineEdit>(walk.program(), "itemSearch"), QStringLiteral("Tile"));
      });
      QVERIFY2(rowsOf(walk.program(), "itemPicker") < items, "the search left the item list as long");
      walk.change(QStringLiteral("its search cleared"), [&] { e2e::typeInto(shown<QLineEdit>(walk.program(), "itemSearch"), {}); });
      walk.change(QStringLiteral("the sheet closed"), [&] { walk.program().press(Qt::Key_Escape); });
      walk.change(QStringLiteral("an advance typed"), [&] { e2e::typeInto(shown<QLineEdit>(walk.program(), "advanceField"), QStringLiteral("500")); });
      walk.change(QStringLiteral("the advance retyped shorter"), [&] { e2e::typeInto(shown<QLineEdit>(walk.program(), "advanceField"), QStringLiteral("5")); });
      walk.change(QStringLiteral("the home (Ctrl+D)"), [&] { walk.program().press(Qt::Key_D, Qt::ControlModifier); });
    });

    QTest::newRow("Receive Payment, its method chosen, closed") << Scenario([](Walk& walk) {
      walk.change(QStringLiteral("the Receive Payment sheet"), [&] {
        spawn(showReceivePaymentSheet(walk.top(), QStringLiteral("R-1001"), 1500.0));
      });
      walk.change(QStringLiteral("its Payment Method list shown"), [&] { QVERIFY(openDropDown(walk.program(), "paymentMethodField")); });
      walk.change(QStringLiteral("another method chosen"), [&] {
        auto* box = shown<QComboBox>(walk.program(), "paymentMethodField");
        QVERIFY(box);
        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
      });
      walk.change(QStringLiteral("an amount typed"), [&] { e2e::typeInto(shown<QLineEdit>(walk.program(), "paymentAmountField"), QStringLiteral("1200")); });
      walk.change(QStringLiteral("the sheet closed"), [&] { walk.program().press(Qt::Key_Escape); });
    });

    QTest::newRow("the Return dialog, typed into and closed") << Scenario([](Walk& walk) {
      const Json rental = openRental(walk.shop(), walk.account());
      QVERIFY(!rental.is_null());
      walk.change(QStringLiteral("the Return dialog"), [&] { spawn(showReturnRentalDialog(walk.top(), rental)); });
      walk.change(QStringLiteral("days typed into its first field"), [&] {
        QWidget* field = QApplication::focusWidget();
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral("12"));
      });
      walk.change(QStringLiteral("a digit taken back"), [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); });
      walk.change(QStringLiteral("the dialog closed"), [&] { walk.program().press(Qt::Key_Escape); });
    });

    QTest::newRow("the point of sale, searched, its cart filled and emptied") << Scenario([](Walk& walk) {
      walk.change(QStringLiteral("the point of sale (Ctrl+Q)"), [&] { walk.program().press(Qt::Key_Q, Qt::ControlModifier); });
      walk.change(QStringLiteral("its category list shown"), [&] { QVERIFY(openDropDown(walk.program(), "posCategory")); });
      walk.change(QStringLiteral("the list closed"), [&] {
        auto* box = shown<QComboBox>(walk.program(), "posCategory");
        QVERIFY(box);
        QTest::keyClick(box->view(), Qt::Key_Escape);
      });
      walk.change(QStringLiteral("\"t\" typed into its search"), [&] { QTest::keyClicks(shown<QLineEdit>(walk.program(), "posSearch"), QStringLiteral("t")); });
      walk.change(QStringLiteral("a card added to the cart"), [&] {
        auto* grid = shown<ui::RecordListView>(walk.program(), "posGrid");
        QVERIFY(grid);
        grid->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid, Qt::Key_Return);
      });
      walk.change(QStringLiteral("its search cleared"), [&] { e2e::typeInto(shown<QLineEdit>(walk.program(), "posSearch"), {}); });
      walk.change(QStringLiteral("the cart emptied"), [&] { e2e::click(shown<QAbstractButton>(walk.program(), "cartClear")); });
      walk.change(QStringLiteral("the home (Ctrl+D)"), [&] { walk.program().press(Qt::Key_D, Qt::ControlModifier); });
    });

    QTest::newRow("the date picker, its month turned and its month menu shown, closed") << Scenario([](Walk& walk) {
      walk.change(QStringLiteral("the date picker"), [&] { spawn(ui::showDatePicker(walk.program().navigator(), {})); });
      walk.change(QStringLiteral("the next month"), [&] {
        auto* calendar = walk.top() ? walk.top()->findChild<QCalendarWidget*>() : nullptr;
        QVERIFY(calendar);
        calendar->showNextMonth();
      });
      // The month button's menu, shown as the button shows it, without its own event loop.
      QMenu* months = nullptr;
      walk.change(QStringLiteral("its month menu shown"), [&] {
        auto* button = walk.top() ? walk.top()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")) : nullptr;
        QVERIFY(button && button->menu());
        months = button->menu();
        months->popup(button->mapToGlobal(button->rect().bottomLeft()));
      });
      QVERIFY(months && months->isVisible());
      walk.change(QStringLiteral("the month menu closed"), [&] { months->hide(); });
      walk.change(QStringLiteral("the picker closed"), [&] { walk.program().press(Qt::Key_Escape); });
    });

    QTest::newRow("the rentals list, searched empty and cleared") << Scenario([](Walk& walk) {
      walk.change(QStringLiteral("the rentals list (Ctrl+R)"), [&] { walk.program().press(Qt::Key_R, Qt::ControlModifier); });
      QVERIFY(rowsOf(walk.program(), "rentalsTable") > 0);
      walk.change(QStringLiteral("a search that finds nothing"), [&] { QTest::keyClicks(shown<QLineEdit>(walk.program(), "rentalsSearch"), QStringLiteral("zzz")); });
      QCOMPARE(rowsOf(walk.program(), "rentalsTable"), 0);
      walk.change(QStringLiteral("the search cleared"), [&] { e2e::typeInto(shown<QLineEdit>(walk.program(), "rentalsSearch"), {}); });
    });

    // At the smallest window the sidebar and the Separation Calculator's panes scroll; at the
    // largest their bars hide.
    QTest::newRow("the window made larger and smaller") << Scenario([](Walk& walk) {
      QWidget& window = walk.program().root();
      const QSize size = window.size();
      const auto barsShown = [&] {
        int bars = 0;
        for (auto* area : walk.frame()->findChildren<QAbstractScrollArea*>()) bars += area->isVisible() && area->verticalScrollBar()->isVisible();
        return bars;
      };
      walk.change(QStringLiteral("the Separation Calculator at the smallest window"), [&] {
        walk.frame()->onDesktopSidebarTap(9);
        window.resize(window.minimumSize());
      });
      QVERIFY2(barsShown() >= 2, "no scroll bar shows at the smallest window");
      walk.change(QStringLiteral("the window as large as the screen"), [&] { window.resize(1920, 1080); });
      QCOMPARE(barsShown(), 0);
      walk.change(QStringLiteral("the window at the smallest again"), [&] { window.resize(window.minimumSize()); });
      walk.change(QStringLiteral("the window at its size"), [&] { window.resize(size); });
    });

    // Last, since it changes the shop: the home's lists read again with fewer rows.
    QTest::newRow("Due Soon and Recent Rentals read again shorter") << Scenario([](Walk& walk) {
      walk.change(QStringLiteral("the home read again"), [&] { spawn(walk.frame()->refreshDashboard()); });
      const int due = rowsIn(walk.frame(), "dueSoonList");
      const int recent = rowsIn(walk.frame(), "recentList");
      QVERIFY(due > 0 && recent > 1);
      walk.change(QStringLiteral("the rentals returned and the home read again"), [&] {
        const long long tenant = walk.account().tenantId;
        const std::string returned = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        for (const Json& r : walk.shop().records(tenant, "rentals")) {
          if (json_read::textOf(r, "status") != QLatin1String("open")) continue;
          try {
            walk.shop().returnRental(tenant, r.at("id").get<long long>(), Json{{"return_datetime", returned}});
          } catch (const FakeShop::Refused&) {
          }
        }
        spawn(walk.frame()->refreshDashboard());
      });
      walk.change(QStringLiteral("the rentals deleted and the home read again"), [&] {
        const long long tenant = walk.account().tenantId;
        const Json rentals = walk.shop().records(tenant, "rentals");
        for (size_t i = 1; i < rentals.size(); ++i) {
          walk.shop().update(tenant, "rentals", rentals.at(i).at("id").get<long long>(), Json{{"deleted_at", "2026-01-01T00:00:00Z"}});
        }
        spawn(walk.frame()->refreshDashboard());
      });
      QCOMPARE(rowsIn(walk.frame(), "dueSoonList"), 0);
      QCOMPARE(rowsIn(walk.frame(), "recentList"), 1);
    });
  }

  void everyAnswerAfterAChangeIsNoneOrValid() {
    QFETCH(Scenario, scenario);
    RunningProgram* running = program();
    QVERIFY(running);
    Walk walk(*running, shop_, demo_);
    scenario(walk);
    if (QTest::currentTestFailed()) return;
    const Answers& answers = walk.answers();
    qInfo().noquote() << QStringLiteral("%1 changes, %2 objects counted; %3").arg(walk.changes()).arg(walk.objectsCounted()).arg(answers.summary());
    // A walk that asked nothing, or found everything gone, has shown nothing.
    QVERIFY2(answers.answered > 100, qPrintable(answers.summary()));
    QVERIFY2(answers.unusable == 0, qPrintable(answers.summary() + QStringLiteral(":\n") + answers.firstUnusable.join(QLatin1Char('\n'))));
  }
};

SHOP_TEST_MAIN(ScreenReaderQuestionsTest)
#include "tst_screen_reader_questions.moc"
