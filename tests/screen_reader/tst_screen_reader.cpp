// The program with a screen reader attached. A BridgeProbe reads every accessibility event as a
// screen reader's bridge and its client do, while the program is driven as a shop's day drives
// it: every sidebar page, the pages the keys and the quick actions open, sheets and forms, rows
// deleted and lists read again, searches typed, the shop changed from another device, and the
// dashboard refreshing every two seconds. Under AddressSanitizer any read of something already
// freed ends the run with its two stacks.
//
// The walk first reaches every page it names (each sidebar module, each page a key opens, each page
// pushed over the frame) and fails when one did not show; then it walks at random. The probe asks
// every object again later by what it counted when the event came, as a client on the bus does,
// and the walk fails when an answer was one a bridge cannot use (see stale_questions.h).
//
// With SHOP_SCREEN_READER_BUS=1 the probe stays out: the program runs on a real display with Qt's
// AT-SPI bridge switched on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and a screen reader's client
// listens on the accessibility bus from another process (tests/screen_reader/on_the_bus.sh, CTest's
// screen_reader_bus). With SHOP_SCREEN_READER_CUES the walk also takes turns with that client: the
// home shown, the client counts; a module opened, the client asks.
//
// The walk takes SHOP_SCREEN_READER_SECONDS (60 by default; the long run of a release check sets
// 1800) and its random choices follow SHOP_SCREEN_READER_SEED (printed at the start; a different
// one each run unless set). Each step is printed, so that a report can be followed back.
#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QScrollBar>
#include <QTest>
#include <QTestEventLoop>
#include <QTimer>
#include <QWheelEvent>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <random>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "e2e/program_driver.h"
#include "platform/connectivity.h"
#include "platform/window_controller.h"
#include "screen_reader/bridge_probe.h"
#include "screens/account/login_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "services/sync_manager.h"
#include "support/demo_shop.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/navigator.h"
#include "ui/record_list.h"
#include "widgets/custom_title_bar.h"
#include "widgets/sidebar.h"

using e2e::RunningProgram;
using screen_reader::BridgeProbe;
using test_support::FakeShop;

namespace {

// The walk a run takes: the same one on every run unless SHOP_SCREEN_READER_SEED gives another
// (a number, or "random" for a new walk each time), so that a failing run can be walked again.
std::uint32_t seedOfRun() {
  const QByteArray given = qgetenv("SHOP_SCREEN_READER_SEED");
  if (given == "random") return std::uint32_t(std::random_device{}());
  bool ok = false;
  const uint seed = given.toUInt(&ok);
  return ok ? seed : 20261218u;
}

bool onTheBus() { return qEnvironmentVariableIntValue("SHOP_SCREEN_READER_BUS") == 1; }

int secondsOfRun() {
  bool given = false;
  const int seconds = qEnvironmentVariableIntValue("SHOP_SCREEN_READER_SECONDS", &given);
  return given && seconds > 0 ? seconds : 60;
}

// Qt Test ends a test function after five minutes unless told otherwise: a long walk is given its
// own time and ten minutes more. Set before main, which reads it as the first test starts.
const bool longWalkAllowed = [] {
  const qint64 ms = (qint64(secondsOfRun()) + 600) * 1000;
  if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(ms));
  return true;
}();

DashboardScreen* frameOf(const RunningProgram& program) {
  const QList<ui::Route*> routes = program.navigator().routes();
  return routes.isEmpty() ? nullptr : qobject_cast<DashboardScreen*>(routes.first()->content());
}

// What a user can see of `root`'s widgets of type T: shown, on, with a size, not under the title
// bar (its window buttons end or hide the program).
template <typename T>
QList<T*> shownParts(QWidget* root) {
  QList<T*> out;
  if (!root) return out;
  for (T* w : root->findChildren<T*>()) {
    if (!w->isVisible() || !w->isEnabled() || w->size().isEmpty()) continue;
    bool underTitleBar = false;
    for (QWidget* up = w; up; up = up->parentWidget()) {
      if (qobject_cast<CustomTitleBar*>(up)) underTitleBar = true;
    }
    if (!underTitleBar) out << w;
  }
  return out;
}

// The keys that open a page, with the page's class (none: the key opens no page of its own).
struct PageKey {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* name;
  const char* page;
};
const PageKey kPageKeys[] = {{Qt::Key_Q, Qt::ControlModifier, "Ctrl+Q", "TilloraScreen"},
                             {Qt::Key_R, Qt::ControlModifier, "Ctrl+R", "RentalsScreen"},
                             {Qt::Key_I, Qt::ControlModifier, "Ctrl+I", "ItemsScreen"},
                             {Qt::Key_U, Qt::ControlModifier, "Ctrl+U", "CustomersScreen"},
                             {Qt::Key_P, Qt::ControlModifier, "Ctrl+P", "PartnersScreen"},
                             {Qt::Key_S, Qt::ControlModifier, "Ctrl+S", "ReportsScreen"},
                             {Qt::Key_Comma, Qt::ControlModifier, "Ctrl+,", "SettingsHubScreen"},
                             {Qt::Key_N, Qt::ControlModifier, "Ctrl+N", "AddRentalScreen"},
                             {Qt::Key_D, Qt::ControlModifier, "Ctrl+D", nullptr},
                             {Qt::Key_F1, Qt::NoModifier, "F1", nullptr},
                             {Qt::Key_F5, Qt::NoModifier, "F5", nullptr},
                             {Qt::Key_Escape, Qt::NoModifier, "Esc", nullptr}};

// The pages pushed over the frame, as their openers elsewhere in the program push them.
struct PushedPage {
  QWidget* (*make)();
  const char* name;
};
const PushedPage kPushedPages[] = {{&screens::itemCategoriesScreen, "item categories"}, {&screens::recycleBinScreen, "recycle bin"},
                                   {&screens::usersScreen, "team members"}, {&screens::categoryReportScreen, "category report"},
                                   {&screens::itemReportScreen, "item report"}, {&screens::stockSummaryReportScreen, "stock summary"},
                                   {&screens::suppliersScreen, "suppliers"}, {&screens::purchasesScreen, "purchases"},
                                   {&screens::partnerPaymentsScreen, "partner payments"}, {&screens::loaderIncomesScreen, "loader incomes"}};

// On the bus, the walk and the client take turns at the moments that matter (the client counts
// the home page, the walk opens a module, the client asks) through two files in
// SHOP_SCREEN_READER_CUES: the walk writes "<what> <n>" into "cue", the client answers by writing
// "<what> <n> done" into "done" once it has done it. No folder given: no turns.
QString cueFolder() { return qEnvironmentVariable("SHOP_SCREEN_READER_CUES"); }

// Runs the event loop as the program's own loop runs, until `done` holds or `ms` have passed:
// each call from the bus is answered as it comes. (QTest::qWait and qWaitFor sleep 10 ms between
// their turns of the loop, which would make every round trip of the client that long.)
bool runLoopUntil(const std::function<bool()>& done, int ms) {
  if (done && done()) return true;
  QTestEventLoop loop;
  QTimer poll;
  if (done) {
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.exitLoop();
    });
    poll.start(20);
  }
  loop.enterLoopMSecs(ms);
  return done && done();
}

bool cueTheClient(const QString& what) {
  static int cues = 0;
  const QString folder = cueFolder();
  if (folder.isEmpty()) return false;
  const QString cue = QStringLiteral("%1 %2").arg(what).arg(++cues);
  QSaveFile file(folder + QStringLiteral("/cue"));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(cue.toUtf8() + '\n');
  if (!file.commit()) return false;
  return runLoopUntil(
      [&] {
        QFile done(folder + QStringLiteral("/done"));
        return done.open(QIODevice::ReadOnly) && QString::fromUtf8(done.readAll()).trimmed() == cue + QStringLiteral(" done");
      },
      test_support::ceilingMs());
}

}  // namespace

class ScreenReaderTest : public QObject {
  Q_OBJECT

  test_support::FakeShopServer server_;
  FakeShop shop_;
  FakeShop::Account demo_;
  std::mt19937 random_{1};
  int steps_ = 0;

  int pick(int count) { return count <= 0 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(random_); }
  bool chance(int percent) { return pick(100) < percent; }

  void step(const QString& what) {
    ++steps_;
    // Straight to the error stream: Qt Test stops printing messages after two thousand, and a long
    // walk must still show the steps that led to a report.
    std::fprintf(stderr, "[step %d] %s\n", steps_, qPrintable(what));
    std::fflush(stderr);
  }

  void storeDemoSession() { api_test::run(AuthService::saveSession(shop_.issueToken(demo_.userId), demo_.sessionUser())); }

  // A user's pause between two steps: some turns of the event loop, in which the program's loads,
  // timers and animations go on.
  // On the bus, about as fast as a quick user, so that the client's reads reach what is shown.
  void pause() {
    if (onTheBus()) (void)runLoopUntil({}, 50 + pick(700));
    else QTest::qWait(pick(4) == 0 ? 0 : 5 + pick(250));
  }

  // The route on top: a page, dialog, sheet or menu; the frame when nothing is above it.
  static QWidget* topOf(const RunningProgram& program) {
    ui::Route* route = program.navigator().top();
    return route ? route->content() : nullptr;
  }

  // --- What a user does ---------------------------------------------------------------------

  void openModule(RunningProgram& program) {
    DashboardScreen* dash = frameOf(program);
    if (!dash || program.navigator().depth() > 1) {
      step(QStringLiteral("Esc (to reach the sidebar)"));
      program.press(Qt::Key_Escape);
      return;
    }
    const QList<Sidebar::MenuItem>& menu = Sidebar::menu();
    const int at = pick(int(menu.size()) + 1);
    const int index = at == menu.size() ? 99 : menu.at(at).index;
    step(QStringLiteral("sidebar %1").arg(at == menu.size() ? QStringLiteral("Settings") : menu.at(at).label));
    dash->onDesktopSidebarTap(index);
  }

  void pressPageKey(RunningProgram& program) {
    const PageKey& k = kPageKeys[pick(int(std::size(kPageKeys)))];
    step(QLatin1String(k.name));
    program.press(k.key, k.modifiers);
  }

  void pushPage(RunningProgram& program) {
    const PushedPage& p = kPushedPages[pick(int(std::size(kPushedPages)))];
    step(QStringLiteral("push %1").arg(QLatin1String(p.name)));
    program.navigator().pushPage(p.make());
  }

  // --- Every page the walk names, once ---------------------------------------------------------

  // The pages the walk names and those it was seen to reach.
  QStringList named_;
  QSet<QString> reached_;

  // Waits until `shown` holds; counts the page as reached when it does.
  void reach(const QString& page, const std::function<bool()>& shown) {
    named_ << page;
    if (QTest::qWaitFor(shown, test_support::ceilingMs())) reached_.insert(page);
    else step(QStringLiteral("NOT REACHED: %1").arg(page));
  }

  // Every sidebar module, every page a key opens and every page pushed over the frame, each from
  // the home; the tree read on each (as a screen reader reviewing the page does).
  void tour(RunningProgram& program, BridgeProbe* reader) {
    for (const Sidebar::MenuItem& item : Sidebar::menu()) {
      DashboardScreen* dash = frameOf(program);
      if (!dash) return;
      step(QStringLiteral("sidebar %1").arg(item.label));
      dash->onDesktopSidebarTap(item.index);
      reach(QStringLiteral("sidebar ") + item.label, [&] {
        return dash->state().selectedIndex == item.index && (item.index == 0 || (dash->state().currentScreen && dash->state().currentScreen->isVisible()));
      });
      if (reader) reader->walkTree();
    }
    for (const PageKey& k : kPageKeys) {
      if (!k.page) continue;
      program.navigator().popUntilFirst();
      step(QLatin1String(k.name));
      program.press(k.key, k.modifiers);
      const char* page = k.page;
      reach(QLatin1String(k.name), [&program, page] {
        QWidget* top = topOf(program);
        return top && top->inherits(page) && top->isVisible();
      });
      if (reader) reader->walkTree();
    }
    for (const PushedPage& p : kPushedPages) {
      program.navigator().popUntilFirst();
      step(QStringLiteral("push %1").arg(QLatin1String(p.name)));
      QWidget* page = p.make();
      program.navigator().pushPage(page);
      const QPointer<QWidget> pushed = page;
      reach(QStringLiteral("push ") + QLatin1String(p.name), [&] { return pushed && topOf(program) == pushed && pushed->isVisible(); });
      if (reader) reader->walkTree();
    }
    program.navigator().popUntilFirst();
  }

  // The steps of the crash a client on the bus found every time: the home shown, the client
  // counts the children of the home's scroll area (its viewport and its vertical bar), a module
  // opened in its place (the bar is no longer visible), the client asks for the child it counted.
  // With the client's turns (cueTheClient) and without them (a probe in process asks later).
  void homeThenModule(RunningProgram& program) {
    DashboardScreen* dash = frameOf(program);
    if (!dash) return;
    program.navigator().popUntilFirst();
    const QList<Sidebar::MenuItem>& menu = Sidebar::menu();
    const Sidebar::MenuItem& module = menu.at(1 + pick(int(menu.size()) - 1));
    step(QStringLiteral("the home, counted; then sidebar %1, asked").arg(module.label));
    dash->onDesktopSidebarTap(0);
    (void)QTest::qWaitFor([&] { return dash->home()->isVisible(); }, test_support::ceilingMs());
    const bool turns = !cueFolder().isEmpty();
    if (turns && !cueTheClient(QStringLiteral("count"))) step(QStringLiteral("the client did not count"));
    dash->onDesktopSidebarTap(module.index);
    if (turns && !cueTheClient(QStringLiteral("ask"))) step(QStringLiteral("the client did not ask"));
    else if (turns) ++recipes_;
  }
  int recipes_ = 0;

  void clickSomething(RunningProgram& program) {
    QList<QAbstractButton*> buttons = shownParts<QAbstractButton>(topOf(program));
    static const QRegularExpression away(QStringLiteral("(?i)logout|sign ?out|remove and sign"));
    // A tool button with a menu (the calendar's month and year) opens Qt's own menu in an event
    // loop of its own, which would hold the walk until the menu closes.
    const auto leftAlone = [](QAbstractButton* b) {
      auto* tool = qobject_cast<QToolButton*>(b);
      return away.match(b->text()).hasMatch() || away.match(b->accessibleName()).hasMatch() || (tool && tool->menu());
    };
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(), leftAlone), buttons.end());
    if (buttons.isEmpty()) return;
    QAbstractButton* b = buttons.at(pick(int(buttons.size())));
    step(QStringLiteral("click \"%1\" (%2)").arg(b->text().isEmpty() ? b->accessibleName() : b->text(), b->objectName()));
    const QPoint centre = b->rect().center();
    if (b->visibleRegion().contains(centre)) {
      QTest::mouseClick(b, Qt::LeftButton, {}, centre);
    } else {
      b->click();
    }
  }

  void typeSomewhere(RunningProgram& program) {
    const QList<QLineEdit*> fields = shownParts<QLineEdit>(topOf(program));
    if (fields.isEmpty()) return;
    QLineEdit* field = fields.at(pick(int(fields.size())));
    if (field->isReadOnly()) return;
    static const QString letters = QStringLiteral("aeinorst0123 ");
    QString text;
    for (int i = pick(4); i >= 0; --i) text += letters.at(pick(int(letters.size())));
    step(QStringLiteral("type \"%1\" into %2 (%3)").arg(text, field->objectName(), field->accessibleName()));
    field->setFocus(Qt::MouseFocusReason);
    if (chance(40)) {
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(field, Qt::Key_Backspace);
    }
    QTest::keyClicks(field, text);
    if (chance(30)) {
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(field, Qt::Key_Backspace);
    }
  }

  // A row's button pressed through assistive technology's Press action, or the row's list moved
  // over by keys.
  void workAList(RunningProgram& program) {
    const QList<ui::RecordListView*> lists = shownParts<ui::RecordListView>(topOf(program));
    if (lists.isEmpty()) return;
    ui::RecordListView* list = lists.at(pick(int(lists.size())));
    const int rows = list->model() ? list->model()->rowCount() : 0;
    if (rows == 0) return;
    if (chance(50)) {
      QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
      QAccessibleInterface* row = view ? view->child(pick(rows)) : nullptr;
      if (!row || row->childCount() == 0) return;
      QAccessibleInterface* button = row->child(pick(row->childCount()));
      if (!button || !button->actionInterface()) return;
      const QString name = button->text(QAccessible::Name);
      if (name.contains(QStringLiteral("Sign Out"))) return;
      step(QStringLiteral("Press \"%1\" on a row of %2").arg(name, list->objectName()));
      button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      return;
    }
    static const Qt::Key moves[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Tab};
    const Qt::Key key = moves[pick(int(std::size(moves)))];
    step(QStringLiteral("key %1 in %2 of %3 rows").arg(QKeySequence(key).toString(), list->objectName()).arg(rows));
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, key);
    if (chance(30)) {
      list->verticalScrollBar()->setValue(pick(list->verticalScrollBar()->maximum() + 1));
    }
  }

  void keyOnFocus(RunningProgram& program) {
    static const Qt::Key keys[] = {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Down, Qt::Key_Up,
                                   Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape};
    const Qt::Key key = keys[pick(int(std::size(keys)))];
    QWidget* focus = QApplication::focusWidget();
    if (auto* tool = qobject_cast<QToolButton*>(focus); tool && tool->menu() && key != Qt::Key_Tab && key != Qt::Key_Backtab) return;
    step(QStringLiteral("key %1 on %2").arg(QKeySequence(key).toString(), focus ? focus->objectName() + QLatin1Char(' ') + QLatin1String(focus->metaObject()->className()) : QStringLiteral("nothing")));
    program.press(key);
  }

  // Another device of the shop changes something: the next pass pulls it and the pages that show
  // it read their lists again.
  void changeFromElsewhere() {
    const long long tenant = demo_.tenantId;
    switch (pick(4)) {
      case 0: {
        const Json customers = shop_.records(tenant, "customers");
        if (customers.empty()) break;
        const Json& c = customers.at(size_t(pick(int(customers.size()))));
        step(QStringLiteral("elsewhere: a customer renamed"));
        shop_.update(tenant, "customers", c.at("id").get<long long>(), Json{{"name", "Renamed " + std::to_string(steps_)}});
        break;
      }
      case 1:
        step(QStringLiteral("elsewhere: a supplier added"));
        shop_.insert(tenant, "suppliers", Json{{"name", "Supplier " + std::to_string(steps_)}, {"phone", "03001234567"}});
        break;
      case 2:
        step(QStringLiteral("elsewhere: a customer added"));
        shop_.insert(tenant, "customers", Json{{"name", "Walk-in " + std::to_string(steps_)}, {"phone", "03007654321"}, {"balance", 0}});
        break;
      default: {
        const Json rentals = shop_.records(tenant, "rentals");
        for (const Json& r : rentals) {
          if (r.value("status", std::string()) != "open") continue;
          step(QStringLiteral("elsewhere: a payment on an open rental"));
          try {
            shop_.receivePayment(tenant, r.at("id").get<long long>(), Json{{"amount", 10}, {"payment_method", "cash"}});
          } catch (const FakeShop::Refused&) {
          }
          break;
        }
        break;
      }
    }
  }

  // Signs the program in again when a step signed it out.
  void signInAgain(RunningProgram& program) {
    auto* login = qobject_cast<LoginScreen*>(topOf(program));
    if (!login) return;
    step(QStringLiteral("sign in again"));
    e2e::typeInto(login->findChild<QLineEdit*>(QStringLiteral("loginEmail")), QString::fromLatin1(FakeShop::kDemoEmail));
    e2e::typeInto(login->findChild<QLineEdit*>(QStringLiteral("loginPassword")), QString::fromLatin1(FakeShop::kDemoPassword));
    if (auto* signIn = login->findChild<QAbstractButton*>(QStringLiteral("signInButton"))) signIn->click();
    (void)QTest::qWaitFor([&] { return frameOf(program) != nullptr; }, test_support::ceilingMs());
  }

  // The steps of the one crash seen with a screen reader: Suppliers scrolled to its end with the
  // wheel and Down pressed there, then Dashboard, Settings and the hub's Item Categories some
  // hundreds of milliseconds apart, while the dashboard refreshes.
  void suppliersThenAway(RunningProgram& program) {
    DashboardScreen* dash = frameOf(program);
    if (!dash) return;
    program.navigator().popUntilFirst();
    step(QStringLiteral("the suppliers walk"));
    dash->onDesktopSidebarTap(12);
    const QPointer<QWidget> page = dash->state().currentScreen.data();
    (void)QTest::qWaitFor([&] {
      const QList<ui::RecordListView*> lists = shownParts<ui::RecordListView>(page.data());
      return !lists.isEmpty() && lists.first()->model() && lists.first()->model()->rowCount() > 0;
    }, 20000);
    const QList<ui::RecordListView*> lists = shownParts<ui::RecordListView>(page.data());
    if (!lists.isEmpty()) {
      ui::RecordListView* list = lists.first();
      for (int i = 0; i < 12; ++i) {
        const QPoint at = list->viewport()->rect().center();
        QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &wheel);
        QTest::qWait(pick(40));
      }
      list->setFocus(Qt::MouseFocusReason);
      QTest::keyClick(list, Qt::Key_Down);
    }
    QTest::qWait(300 + pick(700));
    dash->onDesktopSidebarTap(0);
    QTest::qWait(300 + pick(700));
    dash->onDesktopSidebarTap(99);
    QTest::qWait(300 + pick(700));
    for (QAbstractButton* card : shownParts<QAbstractButton>(dash)) {
      if (card->objectName() == QLatin1String("hubCard") && card->accessibleName().contains(QStringLiteral("Item Categories"))) {
        card->click();
        break;
      }
      if (card->objectName() == QLatin1String("hubCard") && card->text().contains(QStringLiteral("Item Categories"))) {
        card->click();
        break;
      }
    }
  }

  void oneStep(RunningProgram& program, BridgeProbe* probe) {
    if (!frameOf(program)) {
      signInAgain(program);
      return;
    }
    const int roll = pick(100);
    if (roll < 16) {
      openModule(program);
    } else if (roll < 26) {
      pressPageKey(program);
    } else if (roll < 32) {
      pushPage(program);
    } else if (roll < 52) {
      clickSomething(program);
    } else if (roll < 62) {
      typeSomewhere(program);
    } else if (roll < 76) {
      workAList(program);
    } else if (roll < 88) {
      keyOnFocus(program);
    } else if (roll < 94) {
      changeFromElsewhere();
    } else if (roll < 95) {
      if (chance(50)) suppliersThenAway(program);
      else homeThenModule(program);
    } else if (roll < 97) {
      if (!probe) return;
      step(QStringLiteral("walk the tree"));
      probe->walkTree();
    } else {
      step(QStringLiteral("Ctrl+D"));
      program.press(Qt::Key_D, Qt::ControlModifier);
    }
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    QVERIFY(test_support::startDemoShop(server_, shop_, demo_));
  }

  // The probe hears the program: the kinds of event a screen reader lives on arrive and are read.
  void theProbeHearsTheProgram() {
    if (onTheBus()) QSKIP("the client on the bus reads the events");
    BridgeProbe probe;
    QVERIFY(QAccessible::isActive());
    storeDemoSession();
    {
      RunningProgram program;
      QVERIFY(program.started());
      QVERIFY(program.waitForTop<DashboardScreen>(test_support::ceilingMs()));
      DashboardScreen* dash = frameOf(program);
      QVERIFY(dash);
      dash->onDesktopSidebarTap(Sidebar::menu().at(1).index);
      QVERIFY(test_support::waitForQuiet(test_support::ceilingMs()));
      program.press(Qt::Key_R, Qt::ControlModifier);
      QVERIFY(test_support::waitForQuiet(test_support::ceilingMs()));
      probe.walkTree();
      const BridgeProbe::Counts& seen = probe.counts();
      QVERIFY2(seen.events > 50, qPrintable(QString::number(seen.events)));
      for (const QAccessible::Event kind : {QAccessible::Focus, QAccessible::ObjectShow, QAccessible::ObjectHide}) {
        QVERIFY2(seen.byType.value(int(kind)) > 0, qPrintable(QStringLiteral("no event 0x%1").arg(int(kind), 0, 16)));
      }
      QVERIFY(seen.askedLater > 0);
    }
    api_test::run(AuthService::clearSession());
    SettingsCache::instance().clear();
  }

  void aScreenReaderFollowsAShopDay() {
    const std::uint32_t seed = seedOfRun();
    const int seconds = secondsOfRun();
    qInfo().noquote() << QStringLiteral("SHOP_SCREEN_READER_SEED=%1 SHOP_SCREEN_READER_SECONDS=%2").arg(seed).arg(seconds);
    random_.seed(seed);
    const auto interval = DashboardScreen::refreshInterval;
    DashboardScreen::refreshInterval = std::chrono::seconds(2);
    {
      std::optional<BridgeProbe> probe;
      if (onTheBus()) {
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, test_support::ceilingMs()), "Qt's bridge did not connect to the accessibility bus");
      } else {
        probe.emplace(seed);
      }
      BridgeProbe* reader = probe ? &*probe : nullptr;
      // More suppliers than a screen shows.
      for (size_t n = shop_.records(demo_.tenantId, "suppliers").size(); n < 28; ++n) {
        shop_.insert(demo_.tenantId, "suppliers", Json{{"name", "Supplier " + std::to_string(n + 1)}, {"phone", "0300123456" + std::to_string(n % 10)}});
      }
      storeDemoSession();
      auto program = std::make_unique<RunningProgram>();
      QVERIFY(program->started());
      QVERIFY(program->waitForTop<DashboardScreen>(test_support::ceilingMs()));

      // Every page the walk names once, the crash the client found a few times, then what chance
      // brings.
      QVERIFY(frameOf(*program));
      tour(*program, reader);
      for (int i = 0; i < 4; ++i) homeThenModule(*program);
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < qint64(seconds) * 1000) {
        oneStep(*program, reader);
        pause();
        if (chance(2)) {
          // The window closed and opened again with the screen reader still listening.
          step(QStringLiteral("the program ends and starts again"));
          program.reset();
          storeDemoSession();
          program = std::make_unique<RunningProgram>();
          QVERIFY(program->started());
          QVERIFY(program->waitForTop<DashboardScreen>(test_support::ceilingMs()));
        }
      }
      const BridgeProbe::Counts seen = reader ? reader->counts() : BridgeProbe::Counts{};
      qInfo().noquote() << QStringLiteral("%1 steps, %2 events, %3 interfaces read, %4 asked again later (%5 gone by then)")
                               .arg(steps_)
                               .arg(seen.events)
                               .arg(seen.nodes)
                               .arg(seen.askedLater)
                               .arg(seen.goneLater);
      QStringList missed;
      for (const QString& page : named_) {
        if (!reached_.contains(page)) missed << page;
      }
      qInfo().noquote() << QStringLiteral("reached %1 of the %2 pages the walk names").arg(named_.size() - missed.size()).arg(named_.size());
      if (!cueFolder().isEmpty()) qInfo().noquote() << QStringLiteral("the client counted and asked on its turn %1 times").arg(recipes_);
      program.reset();
      QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not reached: ") + missed.join(QStringLiteral(", "))));
      if (reader) {
        // The questions asked later, by what was counted when the event came, were answered or
        // found their object gone; none had an answer a bridge cannot use.
        qInfo().noquote() << QStringLiteral("asked later: ") + seen.later.summary();
        QVERIFY2(seen.later.answered > 0 && seen.later.questions > seen.later.answered, qPrintable(seen.later.summary()));
        QCOMPARE(seen.later.answered + seen.later.gone, seen.later.asked);
        QVERIFY2(seen.later.unusable == 0, qPrintable(seen.later.summary() + QStringLiteral(":\n") + seen.later.firstUnusable.join(QLatin1Char('\n'))));
      }
    }
    DashboardScreen::refreshInterval = interval;
    api_test::run(AuthService::clearSession());
    SettingsCache::instance().clear();
  }
};

SHOP_TEST_MAIN(ScreenReaderTest)
#include "tst_screen_reader.moc"
