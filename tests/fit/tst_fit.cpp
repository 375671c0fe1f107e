// The module pages inside the dashboard frame, with enough records to scroll, in a window that
// fills the screen's free area (as the window controller opens it): scrolled to its end, no row,
// text, amount or control of a page lies under a floating button (the page's own or the frame's
// support chat button above it). Run on a 1920x1080 screen and on a 1366x768 one; pictures of
// each page are saved as fit_<page>_<width>x<height> (SHOP_SCREENSHOT_DIR).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QObject>
#include <QScreen>
#include <QScrollArea>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QScrollBar>
#include <QWheelEvent>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "core/json_read.h"
#include "platform/clock.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/pos/tillora_screen.h"
#include "screens/finance/capital_transactions_screen.h"
#include "screens/finance/partners_screen.h"
#include "screens/inventory/item_categories_screen.h"
#include "screens/inventory/maintenance_log_form_screen.h"
#include "screens/inventory/maintenance_logs_screen.h"
#include "screens/inventory/stock_transfer_form_screen.h"
#include "screens/inventory/stock_transfers_screen.h"
#include "screens/reports/catalogue_report_screen.h"
#include "screens/support/support_chat_button.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "support/app_fixture.h"
#include "support/fake_shop.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "theme/theme_service.h"
#include "ui/floating_room.h"
#include "ui/navigator.h"

using test_support::FakeShop;

namespace {

QRect inWindow(const QWidget* w, const QRect& r) { return QRect(w->mapTo(w->window(), r.topLeft()), r.size()); }

// The part of `r` (in `w`'s coordinates) that its ancestors let show, in window coordinates.
QRect shownPart(const QWidget* w, QRect r) {
  QRect out = inWindow(w, r);
  for (const QWidget* a = w->parentWidget(); a && !a->isWindow(); a = a->parentWidget()) {
    out &= inWindow(a, a->rect());
  }
  return out;
}

struct Floating {
  QString name;
  QRect rect;  // in window coordinates
};

// The floating buttons over the page: its own (a visible button child that its layout does not
// place) and the frame's support chat button (its circle).
QList<Floating> floatingButtons(QWidget* page, DashboardScreen* dash) {
  QList<Floating> out;
  const QLayout* layout = page->layout();
  for (QObject* o : page->children()) {
    auto* b = qobject_cast<QAbstractButton*>(o);
    if (!b || !b->isVisible() || (layout && layout->indexOf(b) >= 0)) continue;
    out.append({b->objectName(), inWindow(b, b->rect())});
  }
  if (auto* chat = dash->findChild<SupportChatButton*>(QStringLiteral("supportChatButton")); chat && chat->isVisible()) {
    const int m = SupportChatButton::kMargin;
    out.append({chat->objectName(), inWindow(chat, chat->rect().adjusted(m, m, -m, -m))});
  }
  return out;
}

bool isInside(const QWidget* w, const QList<QWidget*>& ancestors) {
  for (const QWidget* a : ancestors) {
    if (a == w || a->isAncestorOf(w)) return true;
  }
  return false;
}

// Scrolls every scroll area of the page to its end, the outer ones first.
void scrollToTheEnd(QWidget* page) {
  QList<QAbstractScrollArea*> areas = page->findChildren<QAbstractScrollArea*>();
  const auto depth = [](const QWidget* w) {
    int d = 0;
    for (; w; w = w->parentWidget()) ++d;
    return d;
  };
  std::sort(areas.begin(), areas.end(), [&](auto* a, auto* b) { return depth(a) < depth(b); });
  // Again until nothing moves: a list lays its rows out later (and grows its room then), an outer
  // area may grow with an inner one.
  for (int round = 0; round < 20; ++round) {
    bool moved = false;
    for (QAbstractScrollArea* a : areas) {
      if (!a->isVisible()) continue;
      QScrollBar* bar = a->verticalScrollBar();
      if (bar->value() != bar->maximum()) {
        bar->setValue(bar->maximum());
        moved = true;
      }
      test_support::settle();
    }
    if (!moved && round > 0) break;
  }
}

// What shows on the page and lies under a floating button: the rows of its lists and its
// visible texts, pictures and controls.
QStringList coveredParts(QWidget* page, const QList<Floating>& floating) {
  QStringList out;
  QList<QWidget*> buttons;
  for (QObject* o : page->children()) {
    if (auto* w = qobject_cast<QWidget*>(o); w && !(page->layout() && page->layout()->indexOf(w) >= 0)) buttons << w;
  }
  const auto check = [&](const QString& what, const QRect& shown) {
    if (shown.isEmpty()) return;
    for (const Floating& f : floating) {
      if (shown.intersects(f.rect)) out << QStringLiteral("%1 under %2").arg(what, f.name);
    }
  };
  for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
    if (!view->isVisible() || !view->model()) continue;
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
      const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
      // The row's whole band across the list: in a grid a card missing from the last row must
      // not hide that the row's place runs under the buttons.
      const QRect r = view->visualRect(index);
      if (!r.intersects(view->viewport()->rect())) continue;
      const QRect band(0, r.top(), view->viewport()->width(), r.height());
      check(QStringLiteral("%1 row %2 (%3)").arg(view->objectName()).arg(row).arg(index.data().toString().left(40)),
            shownPart(view->viewport(), band));
    }
  }
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisible() || isInside(w, buttons)) continue;
    QString what;
    if (auto* l = qobject_cast<QLabel*>(w); l && (!l->text().isEmpty() || !l->pixmap().isNull())) {
      what = QStringLiteral("label \"%1\"").arg(l->text().left(40));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      what = QStringLiteral("button \"%1\"").arg(b->text().isEmpty() ? b->objectName() : b->text());
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
      what = QStringLiteral("field %1").arg(w->objectName());
    }
    QRect part = w->rect();
    // A label's text, where its alignment puts it: a label that spans a page (an empty state's
    // words in its middle) is not covered where it shows nothing.
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty() && l->pixmap().isNull() &&
                                              l->textFormat() != Qt::RichText) {
      const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
      part = l->fontMetrics().boundingRect(l->contentsRect(), flags, l->text()) & l->contentsRect();
    }
    if (!what.isEmpty()) check(what, shownPart(w, part));
  }
  return out;
}

// Waits until the list's layout has stopped changing: its rows laid out (a delayed layout is run
// at once by asking where the last row is), its scroll bar come or gone and its viewport sized,
// alike at several looks in a row.
bool settle(QAbstractItemView* view) {
  const auto look = [view] {
    const int rows = view->model() ? view->model()->rowCount() : 0;
    const QRect last = rows ? view->visualRect(view->model()->index(rows - 1, 0)) : QRect();
    QScrollBar* bar = view->verticalScrollBar();
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(last.x()).arg(last.y()).arg(bar->maximum()).arg(bar->isVisible())
        .arg(view->viewport()->width()).arg(view->viewport()->height());
  };
  QString last = look();
  int same = 0;
  return QTest::qWaitFor(
      [&] {
        const QString now = look();
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 5;
      },
      test_support::ceilingMs());
}

// Whether the window thread handles an event posted now within `ms` milliseconds: a page whose
// layout never settles keeps it busy for ever.
bool answersWithin(int ms) {
  struct Probe : QObject {
    bool handled = false;
    bool event(QEvent* e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      handled = true;
      return true;
    }
  } probe;
  QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
  return QTest::qWaitFor([&] { return probe.handled; }, ms);
}

}  // namespace

class FitTest : public QObject {
  Q_OBJECT

  test_support::FakeShopServer server_;
  FakeShop shop_;
  FakeShop::Account demo_;

  // Records enough for every list to scroll, with long texts where a card shows one.
  void seedLongLists() {
    const long long t = demo_.tenantId;
    for (int i = 1; i <= 36; ++i) {
      Json item = Json::object();
      item["name"] = QStringLiteral("Extra item %1 with a long descriptive name").arg(i).toStdString();
      item["daily_rate"] = 100.0 * i;
      item["quantity"] = i % 7;
      item["purchase_price"] = 1000.0 * i;
      item["status"] = i % 3 ? "available" : "rented";
      item["description"] = "Seeded for the fit of the page";
      shop_.insert(t, "items", item);

      Json customer = Json::object();
      customer["name"] = QStringLiteral("Customer number %1").arg(i).toStdString();
      customer["phone"] = QStringLiteral("0300-55%1").arg(10000 + i).toStdString();
      customer["cnic"] = QStringLiteral("35202%1").arg(1000000 + i * 7, 8, 10, QChar(u'0')).toStdString();
      customer["address"] = "Lahore";
      shop_.insert(t, "customers", customer);

      Json loader = Json::object();
      loader["income_date"] = QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate).toStdString();
      loader["total_income"] = 5000.0 + i;
      loader["vehicle_number"] = QStringLiteral("LES-%1").arg(1000 + i).toStdString();
      loader["driver_name"] = "Nadeem";
      loader["route_from"] = "Lahore";
      loader["route_to"] = "Sheikhupura";
      loader["trips_count"] = 2;
      loader["fuel_expense"] = 1000.0;
      loader["has_partner_sharing"] = i % 2 == 0;
      shop_.insert(t, "loader_incomes", loader);

      Json split = Json::object();
      split["date"] = QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate).toStdString();
      split["total_income"] = 18000.0;
      split["total_expense"] = 6000.0;
      split["net_profit"] = 12000.0;
      split["savings_percent"] = 20.0;
      split["savings_amount"] = 2400.0;
      split["distributable_amount"] = 9600.0;
      split["partner1_share"] = 5760.0;
      split["partner2_share"] = 3840.0;
      split["status"] = i % 2 ? "finalized" : "pending";
      shop_.insert(t, "daily_profit_splits", split);

      Json saving = Json::object();
      saving["date"] = QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate).toStdString();
      saving["type"] = i % 4 ? "deposit" : "withdrawal";
      saving["amount"] = 1000.0 * i;
      saving["note"] = "Seeded entry";
      shop_.insert(t, "savings_account", saving);
    }
    // The shop's other lists, long enough to scroll: copies of its own records.
    for (const char* entity : {"partners", "partner_payments", "locations", "suppliers", "purchases", "stock_transfers",
                               "maintenance_logs"}) {
      const Json own = shop_.records(t, entity);
      if (own.empty()) continue;
      for (int i = 1; i <= 24; ++i) {
        Json copy = own[size_t(i) % own.size()];
        for (const char* key : {"id", "uuid", "client_uuid", "created_at", "updated_at"}) copy.erase(key);
        if (copy.contains("name")) copy["name"] = QStringLiteral("%1 %2").arg(json_read::textOf(copy, "name")).arg(i).toStdString();
        if (copy.contains("purchase_number")) copy["purchase_number"] = QStringLiteral("PUR-9%1").arg(i, 3, 10, QChar(u'0')).toStdString();
        shop_.insert(t, entity, copy);
      }
    }
    // More rentals: copies of the shop's own, under new numbers.
    const Json rentals = shop_.records(t, "rentals");
    for (int i = 1; i <= 30; ++i) {
      Json copy = rentals[size_t(i) % rentals.size()];
      for (const char* key : {"id", "uuid", "client_uuid", "created_at", "updated_at"}) copy.erase(key);
      copy["rental_number"] = QStringLiteral("RNT-9%1").arg(i, 3, 10, QChar(u'0')).toStdString();
      shop_.insert(t, "rentals", copy);
    }
  }

  // The stored sign-in of a shop's owner, as the dashboard finds it at start-up.
  void storeSession(const FakeShop::Account& account) {
    api_test::run(AuthService::saveSession(shop_.issueToken(account.userId), account.sessionUser()));
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(server_.listen());
    shop_.install(server_);
    demo_ = shop_.seedDemo();
    seedLongLists();
    app_config::setApiBaseUrl(server_.baseUrl());
    storeSession(demo_);
  }

  void cleanupTestCase() {
    api_test::run(AuthService::clearSession());
    SettingsCache::instance().clear();
  }

  void nothingLiesUnderAFloatingButton_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("list");  // a list of the page that shows records once loaded ("" none)
    QTest::addColumn<bool>("fullCart");  // Tillora with a cart of many lines
    QTest::newRow("dashboard") << 0 << QStringLiteral("dueSoonList") << false;
    QTest::newRow("tillora") << 1 << QStringLiteral("posGrid") << false;
    QTest::newRow("tillora, full cart") << 1 << QStringLiteral("posGrid") << true;
    QTest::newRow("assets") << 2 << QStringLiteral("itemsList") << false;
    QTest::newRow("customers") << 3 << QStringLiteral("customersList") << false;
    QTest::newRow("rentals") << 4 << QStringLiteral("rentalsTable") << false;
    QTest::newRow("reports") << 5 << QStringLiteral("reportTable") << false;
    QTest::newRow("separation calculator") << 9 << QString() << false;
    QTest::newRow("savings account") << 10 << QStringLiteral("savingsList") << false;
    QTest::newRow("loader income") << 11 << QStringLiteral("loaderList") << false;
    QTest::newRow("profit splits") << 14 << QStringLiteral("splitsList") << false;
    QTest::newRow("settings") << 99 << QString() << false;
    QTest::newRow("partners") << 6 << QStringLiteral("partnersGrid") << false;
    QTest::newRow("partner payments") << 7 << QStringLiteral("paymentsList") << false;
    QTest::newRow("locations") << 8 << QStringLiteral("locationsList") << false;
    QTest::newRow("suppliers") << 12 << QStringLiteral("suppliersList") << false;
    QTest::newRow("purchases") << 13 << QStringLiteral("purchasesList") << false;
    QTest::newRow("stock transfers") << 15 << QStringLiteral("transfersList") << false;
    QTest::newRow("maintenance") << 16 << QStringLiteral("maintenanceList") << false;
  }
  void nothingLiesUnderAFloatingButton() {
    QFETCH(int, module);
    QFETCH(QString, list);
    QFETCH(bool, fullCart);
    test_support::AppFixture app(new DashboardScreen(), true);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    app.root().setGeometry(screen);
    auto* dash = qobject_cast<DashboardScreen*>(app.top()->content());
    QVERIFY(dash);
    QVERIFY(QTest::qWaitFor([dash] { return !dash->state().isLoading; }, test_support::ceilingMs()));
    dash->onDesktopSidebarTap(module);
    auto* content = dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"));
    QWidget* page = content->currentWidget();
    QVERIFY(page);
    if (!list.isEmpty()) {
      QVERIFY2(QTest::qWaitFor(
                   [&] {
                     auto* view = page->findChild<QAbstractItemView*>(list);
                     return view && view->isVisible() && view->model() && view->model()->rowCount() > 0;
                   },
                   test_support::ceilingMs()),
               qPrintable(list + QStringLiteral(" shows no records")));
    }
    if (fullCart) {
      auto* pos = qobject_cast<TilloraScreen*>(page);
      QVERIFY(pos);
      for (size_t i = 0; i < 14 && i < pos->items().size(); ++i) pos->addToCart(pos->items()[i]);
    }
    QVERIFY(test_support::waitForAnimations(&app.root()));  // the floating buttons take their places
    const QString picture = QStringLiteral("fit_%1_%2x%3")
                                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'))
                                .arg(screen.width())
                                .arg(screen.height());
    test_support::saveScreenshot(&app.root(), picture + QStringLiteral("_top"));
    // A list read again in the background (the first sync pass ends while the page is open, later
    // on a busy machine) may move its rows after they were scrolled; the end is looked at again
    // then. Room that is missing is missing at every look.
    QStringList covered;
    for (int look = 0; look < 3; ++look) {
      if (look > 0) QVERIFY(test_support::waitForQuiet());  // what was read in the background has been shown
      scrollToTheEnd(page);
      test_support::settle();
      const QList<Floating> floating = floatingButtons(page, dash);
      QVERIFY(!floating.isEmpty());
      covered = coveredParts(page, floating);
      if (covered.isEmpty()) break;
    }
    test_support::saveScreenshot(&app.root(), picture + QStringLiteral("_end"));
    QVERIFY2(covered.isEmpty(), qPrintable(u'\n' + covered.join(u'\n')));
  }

  // Every list page at every length from none to a screenful and one more: the window keeps
  // answering (a list that keeps room for the floating buttons once showed and hid its scroll
  // bar for ever when its rows fitted but not together with the room) and, scrolled to its end,
  // nothing of the page lies under a floating button. Each row fills a shop of its own, one
  // record more at a time, and opens the page again for each length.
  void everyLengthStaysResponsive_data() {
    QTest::addColumn<int>("module");  // a module of the frame, or -1: `pushed` over the window
    QTest::addColumn<QString>("pushed");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("entity");
    const auto module = [](const char* tag, int index, const char* list, const char* entity) {
      QTest::newRow(tag) << index << QString() << QString::fromLatin1(list) << QString::fromLatin1(entity);
    };
    module("assets", 2, "itemsList", "items");
    module("customers", 3, "customersList", "customers");
    module("rentals", 4, "rentalsTable", "rentals");
    module("reports", 5, "reportTable", "rentals");
    module("partners", 6, "partnersGrid", "partners");
    module("partner payments", 7, "paymentsList", "partner_payments");
    module("locations", 8, "locationsList", "locations");
    module("savings account", 10, "savingsList", "savings_account");
    module("loader income", 11, "loaderList", "loader_incomes");
    module("suppliers", 12, "suppliersList", "suppliers");
    module("purchases", 13, "purchasesList", "purchases");
    module("profit splits", 14, "splitsList", "daily_profit_splits");
    module("stock transfers", 15, "transfersList", "stock_transfers");
    module("maintenance", 16, "maintenanceList", "maintenance_logs");
    QTest::newRow("capital ledger") << -1 << QStringLiteral("capital") << QStringLiteral("capitalList")
                                    << QStringLiteral("capital_transactions");
    QTest::newRow("item categories") << -1 << QStringLiteral("categories") << QStringLiteral("categoriesList")
                                     << QStringLiteral("item_categories");
  }
  void everyLengthStaysResponsive() {
    QFETCH(int, module);
    QFETCH(QString, pushed);
    QFETCH(QString, list);
    QFETCH(QString, entity);
    const std::string table = entity.toStdString();
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(u' ');
    const FakeShop::Account shop = shop_.addShop(QStringLiteral("Lengths %1").arg(tag), QStringLiteral("Owner"),
                                                 QStringLiteral("lengths-%1@shop.test").arg(tag),
                                                 QStringLiteral("secret123"));
    storeSession(shop);
    const auto restore = qScopeGuard([this] {
      SettingsCache::instance().clear();
      storeSession(demo_);
    });
    // The records come from the demo shop's own, in turn; a capital ledger belongs to a partner.
    const Json samples = shop_.records(demo_.tenantId, table);
    QVERIFY(!samples.empty());
    long long partnerId = 0;
    if (entity == u"capital_transactions") {
      Json partner = shop_.records(demo_.tenantId, "partners")[0];
      for (const char* key : {"id", "uuid", "client_uuid", "created_at", "updated_at"}) partner.erase(key);
      partnerId = shop_.insert(shop.tenantId, "partners", partner);
    }
    const auto addRecord = [&](int n) {
      Json copy = samples[size_t(n) % samples.size()];
      for (const char* key : {"id", "uuid", "client_uuid", "created_at", "updated_at"}) copy.erase(key);
      if (copy.contains("name")) copy["name"] = QStringLiteral("%1 %2").arg(json_read::textOf(copy, "name")).arg(n).toStdString();
      if (entity == u"rentals") {
        copy["rental_number"] = QStringLiteral("RNT-7%1").arg(n, 3, 10, QChar(u'0')).toStdString();
        copy["start_datetime"] = Clock::instance().now().toString(Qt::ISODate).toStdString();
      }
      if (partnerId) copy["partner_id"] = partnerId;
      shop_.insert(shop.tenantId, table, copy);
    };

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    std::unique_ptr<test_support::AppFixture> app;
    DashboardScreen* dash = nullptr;
    if (module >= 0) {
      app = std::make_unique<test_support::AppFixture>(new DashboardScreen(), true);
      app->root().setGeometry(screen);
      dash = qobject_cast<DashboardScreen*>(app->top()->content());
      QVERIFY(dash);
      QVERIFY(QTest::qWaitFor([dash] { return !dash->state().isLoading; }, test_support::ceilingMs()));
    }
    // A new page for each length, as a person opens it again.
    const auto openPage = [&]() -> QWidget* {
      if (dash) {
        dash->onDesktopSidebarTap(0);
        dash->onDesktopSidebarTap(module);
        return dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"))->currentWidget();
      }
      app.reset();
      QWidget* page = nullptr;
      if (pushed == u"capital") page = new CapitalTransactionsScreen(partnerId, QStringLiteral("Partner"));
      else page = new ItemCategoriesScreen();
      app = std::make_unique<test_support::AppFixture>(page, true);
      app->root().setGeometry(screen);
      return page;
    };

    // The list's endpoint ends with the collection's name ("/stock-transfers").
    const QString path = u'/' + QString(entity).replace(u'_', u'-');
    const auto asked = [&] {
      int count = 0;
      for (const auto& r : server_.requests()) count += r.method == "GET" && QString::fromUtf8(r.path()).endsWith(path);
      return count;
    };
    const int own = int(shop_.records(shop.tenantId, table).size());  // a new shop's own (its main location)
    bool filled = false;  // the rows alone have filled the list: one more record, then done
    for (int n = 0; n <= 40; ++n) {
      if (n > 0) addRecord(n);
      const int shown = own + n;
      const int before = asked();
      QWidget* page = openPage();
      QVERIFY(page);
      QAbstractItemView* view = nullptr;
      QVERIFY2(QTest::qWaitFor(
                   [&] {
                     view = page->findChild<QAbstractItemView*>(list);
                     return asked() > before && view && view->model() && view->model()->rowCount() == shown &&
                            (shown == 0 || view->isVisible());
                   },
                   test_support::ceilingMs()),
               qPrintable(QStringLiteral("%1 does not show %2 records (%3)")
                              .arg(list)
                              .arg(shown)
                              .arg(view && view->model() ? view->model()->rowCount() : -1)));
      QVERIFY2(answersWithin(test_support::ceilingMs()), qPrintable(QStringLiteral("the window stopped answering at %1 records").arg(n)));
      QList<Floating> floating;
      if (dash) {
        floating = floatingButtons(page, dash);
      } else {
        for (QObject* o : page->children()) {
          auto* b = qobject_cast<QAbstractButton*>(o);
          if (b && b->isVisible() && !(page->layout() && page->layout()->indexOf(b) >= 0)) {
            floating.append({b->objectName(), inWindow(b, b->rect())});
          }
        }
      }
      // A page that reads its list again (after its sync pass) shows it from the top again; the
      // end is looked at once more then.
      QStringList covered;
      for (int look = 0; look < 3; ++look) {
        QSignalSpy readAgain(view->model(), &QAbstractItemModel::modelReset);
        QVERIFY2(settle(view), qPrintable(QStringLiteral("the list never settles at %1 records").arg(n)));
        scrollToTheEnd(page);
        QVERIFY2(settle(view), qPrintable(QStringLiteral("the list never settles at %1 records, scrolled").arg(n)));
        QVERIFY2(answersWithin(test_support::ceilingMs()), qPrintable(QStringLiteral("the window stopped answering at %1 records, scrolled").arg(n)));
        covered = coveredParts(page, floating);
        if (covered.isEmpty()) break;
        if (readAgain.isEmpty() && !readAgain.wait(test_support::ceilingMs())) break;
      }
      if (!covered.isEmpty()) {
        test_support::saveScreenshot(&app->root(), QStringLiteral("fit_length_%1_%2").arg(tag).arg(n));
      }
      QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("at %1 records:\n").arg(n) + covered.join(u'\n')));
      if (filled) break;
      if (shown == 0) continue;
      const int room = ui::floating::roomOf(qobject_cast<QAbstractScrollArea*>(view));
      filled = view->verticalScrollBar()->maximum() > room;
    }
    QVERIFY2(filled, "forty records did not fill the list");
  }

  // A list with nothing in it shows its empty view over the list, which a person can still pull
  // down (mouse wheel or touchpad over the empty view) to load it again.
  void emptyListsCanBePulledToRefresh_data() {
    QTest::addColumn<int>("module");  // a module of the frame, or -1 for the category report
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("loader income") << 11 << QStringLiteral("loaderList") << QStringLiteral("loaderEmpty")
                                   << QByteArray("/api/loader-incomes");
    QTest::newRow("profit splits") << 14 << QStringLiteral("splitsList") << QStringLiteral("splitsEmpty")
                                   << QByteArray("/api/daily-profit-splits");
    QTest::newRow("category report") << -1 << QStringLiteral("catalogueList") << QStringLiteral("catalogueEmpty")
                                     << QByteArray("/api/reports/categories");
  }
  void emptyListsCanBePulledToRefresh() {
    QFETCH(int, module);
    QFETCH(QString, list);
    QFETCH(QString, empty);
    QFETCH(QByteArray, path);
    // A shop that holds nothing yet.
    const FakeShop::Account fresh = shop_.addShop(QStringLiteral("Empty Shop"), QStringLiteral("New Owner"),
                                                  QStringLiteral("owner%1@empty.test").arg(QTest::currentDataTag()).remove(u' '),
                                                  QStringLiteral("secret123"));
    storeSession(fresh);
    const auto restore = qScopeGuard([this] {
      SettingsCache::instance().clear();
      storeSession(demo_);
    });

    QWidget* first = module < 0 ? static_cast<QWidget*>(new CatalogueReportScreen(catalogue_report::Kind::Categories))
                                : new DashboardScreen();
    test_support::AppFixture app(first, true);
    QWidget* page = first;
    if (module >= 0) {
      auto* dash = qobject_cast<DashboardScreen*>(first);
      dash->onDesktopSidebarTap(module);
      page = dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"))->currentWidget();
    }
    QWidget* emptyView = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
          emptyView = page->findChild<QWidget*>(empty);
          return emptyView && emptyView->isVisible();
        },
        test_support::ceilingMs()));
    auto* view = page->findChild<QAbstractItemView*>(list);
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->model()->rowCount(), 0);
    test_support::saveScreenshot(&app.root(), QStringLiteral("fit_empty_%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));

    const auto loads = [&] {
      int n = 0;
      for (const auto& r : server_.requests()) n += r.path() == path;
      return n;
    };
    const int before = loads();
    const QPoint centre = emptyView->rect().center();
    for (int i = 0; i < 4; ++i) {
      QWheelEvent wheel(centre, emptyView->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(emptyView, &wheel);
    }
    QVERIFY2(QTest::qWaitFor([&] { return loads() > before; }, test_support::ceilingMs()), "the pull loaded nothing");
  }

  // With another theme chosen, the app bars, the raised and floating buttons, the focused field's
  // border and the field labels of the pages take its primary colour.
  void themeColoursBarsButtonsBordersAndLabels() {
    const auto restore = qScopeGuard([] { QCoro::waitFor(ThemeService::setTheme(AppTheme::indigo())); });
    QCoro::waitFor(ThemeService::setTheme(AppTheme::emerald()));
    const QColor primary = AppTheme::emerald().primary;
    const auto fillOf = [](QWidget* w) { return w->grab().toImage().pixelColor(w->width() / 2, 5); };

    struct Module {
      int index;
      const char* button;  // its floating or raised button
    };
    for (const Module m : {Module{11, "loaderNew"}, Module{14, "splitsNew"}, Module{10, "savingsAdd"},
                           Module{9, "separationCalculate"}, Module{15, nullptr}}) {
      test_support::AppFixture app(new DashboardScreen(), true);
      auto* dash = qobject_cast<DashboardScreen*>(app.top()->content());
      dash->onDesktopSidebarTap(m.index);
      QWidget* page = dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"))->currentWidget();
      QVERIFY(test_support::waitForAnimations(&app.root()));
      test_support::saveScreenshot(&app.root(), QStringLiteral("fit_emerald_%1").arg(page->objectName()));
      if (auto* bar = page->findChild<QWidget*>(QStringLiteral("appBar")); bar && bar->isVisible()) {
        QCOMPARE(bar->grab().toImage().pixelColor(4, 4), primary);
      }
      if (m.button) {
        auto* button = page->findChild<QWidget*>(QString::fromLatin1(m.button));
        QVERIFY2(button, m.button);
        QCOMPARE(fillOf(button), primary);
      }
    }

    // A form: its bar, its labels and save button, and the focused field's border.
    test_support::AppFixture app(new StockTransferFormScreen(), true);
    QWidget* form = app.top()->content();
    auto* quantity = form->findChild<QLineEdit*>(QStringLiteral("transferQuantityField"));
    QVERIFY(QTest::qWaitFor([&] { return quantity->isVisible(); }, test_support::ceilingMs()));
    QApplication::setActiveWindow(&app.root());
    quantity->setFocus(Qt::TabFocusReason);
    test_support::settle();
    test_support::saveScreenshot(&app.root(), QStringLiteral("fit_emerald_transfer_form"));
    QCOMPARE(form->findChild<QWidget*>(QStringLiteral("appBar"))->grab().toImage().pixelColor(4, 4), primary);
    QCOMPARE(fillOf(form->findChild<QWidget*>(QStringLiteral("transferSave"))), primary);
    QCOMPARE(quantity->grab().toImage().pixelColor(quantity->width() / 2, 0), primary);
    QStringList labels;
    for (QLabel* l : form->findChildren<QLabel*>(QStringLiteral("fieldCaption"))) {
      labels << l->text();
      QVERIFY(l->isVisible());
      QCOMPARE(l->palette().color(l->foregroundRole()), primary);
    }
    QCOMPARE(labels, (QStringList{"Item", "From Location", "To Location", "Quantity"}));
  }

  // The maintenance form's item and cost and the partner form's name show their labels; the
  // partner's name is marked required by a red " *" right after its label.
  void formLabelsShow() {
    {
      test_support::AppFixture app(new MaintenanceLogFormScreen(), true);
      QWidget* form = app.top()->content();
      auto* cost = form->findChild<QLineEdit*>(QStringLiteral("logCostField"));
      QVERIFY(QTest::qWaitFor([&] { return cost->isVisible(); }, test_support::ceilingMs()));
      test_support::saveScreenshot(&app.root(), QStringLiteral("fit_maintenance_form"));
      QStringList labels;
      for (QLabel* l : form->findChildren<QLabel*>(QStringLiteral("fieldCaption"))) {
        QVERIFY(l->isVisible());
        labels << l->text();
      }
      QCOMPARE(labels, (QStringList{"Item", "Cost"}));
      QCOMPARE(form->findChildren<QLabel*>(QStringLiteral("fieldCaption")).last()->buddy(), cost);
    }
    test_support::AppFixture app(new PartnerFormScreen(std::nullopt, record_set::none()), true);
    QWidget* form = app.top()->content();
    test_support::settle();
    test_support::saveScreenshot(&app.root(), QStringLiteral("fit_partner_form"));
    const QList<QLabel*> marks = form->findChildren<QLabel*>(QStringLiteral("requiredMark"));
    QCOMPARE(marks.size(), 1);
    QLabel* mark = marks.first();
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), QStringLiteral(" *"));
    QCOMPARE(mark->palette().color(mark->foregroundRole()), QColor(0xDC, 0x26, 0x26));
    QLabel* name = nullptr;
    for (QLabel* l : form->findChildren<QLabel*>()) {
      if (l->text() == QStringLiteral("Full Name")) name = l;
    }
    QVERIFY(name);
    const QRect nameAt = inWindow(name, name->rect()), markAt = inWindow(mark, mark->rect());
    QVERIFY(markAt.left() >= nameAt.left() + name->fontMetrics().horizontalAdvance(name->text()) - 1);
    QVERIFY(markAt.left() <= nameAt.right() + 8);
    QVERIFY(qAbs(markAt.center().y() - nameAt.center().y()) <= 2);
  }

  // The rentals report's range in the smallest window: the panel beside the table gets a scroll
  // bar, and the range text then breaks after its arrow rather than losing the end of its date.
  void reportRangeShowsWholeInTheSmallestWindow() {
    test_support::AppFixture app(new DashboardScreen(), true);
    app.root().resize(app.root().minimumSize().expandedTo(QSize(1100, 700)).boundedTo(QSize(1100, 700)));
    auto* dash = qobject_cast<DashboardScreen*>(app.top()->content());
    QVERIFY(dash);
    dash->onDesktopSidebarTap(5);
    QWidget* page = dash->findChild<QStackedWidget*>(QStringLiteral("dashboardContent"))->currentWidget();
    QLabel* range = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
          range = page->findChild<QLabel*>(QStringLiteral("reportRangeText"));
          return range && range->isVisible() && !range->text().isEmpty();
        },
        test_support::ceilingMs()));
    test_support::settle();
    test_support::saveScreenshot(&app.root(), QStringLiteral("fit_report_range_1100x700"));
    const QFontMetrics fm(range->font());
    for (const QString& part : range->text().split(QStringLiteral(" \u2192 "))) {
      QVERIFY2(fm.horizontalAdvance(part) <= range->contentsRect().width(), qPrintable(part));
    }
    const auto needed = [&] { return fm.boundingRect(range->contentsRect(), Qt::TextWordWrap, range->text()).height(); };
    // Laid out; the check below says what was missing when it never was.
    (void)QTest::qWaitFor([&] { return needed() <= range->contentsRect().height(); }, test_support::ceilingMs());
    QVERIFY2(needed() <= range->contentsRect().height(),
             qPrintable(QStringLiteral("%1 of %2 pixels").arg(needed()).arg(range->contentsRect().height())));
    // The dashboard's loads (started once its frame was painted) end before the window does.
    QVERIFY(QTest::qWaitFor([dash] { return dash->opened() && dash->loadsFinished() >= dash->loadsStarted(); }, test_support::ceilingMs()));
  }
};

SHOP_TEST_MAIN(FitTest)
#include "tst_fit.moc"
