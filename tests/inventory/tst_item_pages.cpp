// The item detail with its rental and purchase history, and the item categories with their form.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <map>

#include "core/json_read.h"
#include "core/spawn.h"
#include "customers/customers_fixture.h"
#include "screens/inventory/item_categories_screen.h"
#include "screens/inventory/item_detail_screen.h"
#include "screens/screen_factory.h"
#include "support/test_env.h"
#include "ui/record_list.h"

using namespace customers_test;

namespace {

Json historyReply() {
  return parse(R"({
    "item": {"id": 7, "name": "Generator", "quantity": 5.0, "status": "rented", "rate_amount": "3000",
             "daily_rate": 2500, "purchase_price": 150000, "description": "5 kVA, petrol"},
    "rentals": [
      {"rental_id": 31, "rental_number": "RNT-0031", "status": "open", "total": 9000, "customer_name": "Ali Raza",
       "quantity": 1, "days": 3, "start_datetime": "2024-03-05T22:30:00Z", "return_datetime": "2024-03-08T10:00:00Z"},
      {"rental_id": 22, "rental_number": "RNT-0022", "status": "returned", "total": -1500, "customer_name": null,
       "quantity": 2, "days": 1, "start_datetime": "2024-02-01T09:00:00", "return_datetime": "2024-02-02T09:00:00"},
      {"rental_id": 13, "rental_number": "RNT-0013", "status": "cancelled", "total": 1200000, "customer_name": "Sana",
       "quantity": 1, "days": 2, "start_datetime": "05/03/2024", "return_datetime": "2024-01-12"}
    ],
    "purchases": [
      {"purchase_number": "PUR-0004", "total_amount": 300000, "quantity": 2, "unit_price": 150000, "purchase_date": "2023-12-20"}
    ]
  })");
}

QStringList labelsIn(const QList<QWidget*>& tiles, const char* name) {
  QStringList out;
  for (QWidget* tile : tiles) {
    auto* l = tile->findChild<QLabel*>(QString::fromLatin1(name));
    out << (l ? l->text() : QStringLiteral("<none>"));
  }
  return out;
}

}  // namespace

class ItemPagesTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // Scripted answers in front of the shop (the shop answers everything else).
  std::map<std::pair<QByteArray, QByteArray>, test_support::Reply> scripted_;
  void script(const QByteArray& method, const QByteArray& path, const test_support::Reply& reply) {
    scripted_[{method, path}] = reply;
    f.server.setHandler([this](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      const auto it = scripted_.find({r.method, r.path()});
      if (it != scripted_.end()) return it->second;
      return f.shop.handle(r);
    });
  }

  ItemDetailScreen* openDetail(test_support::AppFixture& app, long long id) {
    auto* screen = new ItemDetailScreen(id);
    QSignalSpy loaded(screen, &ItemDetailScreen::loadFinished);
    app.navigator().pushPage(screen);
    if (!loaded.wait(test_support::ceilingMs())) qWarning("the item detail did not load");
    test_support::settle();
    return screen;
  }

  static QList<QWidget*> tiles(QWidget* screen, const char* name) {
    QList<QWidget*> out;
    for (QWidget* w : screen->findChildren<QWidget*>(QString::fromLatin1(name))) {
      if (w->isVisible()) out << w;
    }
    return out;
  }

private Q_SLOTS:
  void initTestCase() {
    qputenv("TZ", "Asia/Karachi");  // five hours ahead of UTC
    tzset();
    f.start();
  }
  void cleanupTestCase() {
    settle();
    f.stop();
  }
  void cleanup() {
    settle();
    scripted_.clear();
  }

  // ---- Item detail -------------------------------------------------------------------------------

  // The item's card, then each section under its title, a row per entry in reply order: what
  // each row says is what it shows.
  void theHistoryShowsOpenReturnedAndCancelledRentals() {
    f.newCase();
    script("GET", "/api/items/7/transactions", test_support::Reply::json(200, historyReply()));
    test_support::AppFixture app;
    ItemDetailScreen* screen = openDetail(app, 7);
    QCOMPARE(labelText(screen, "itemDetailTitle"), QStringLiteral("Generator"));
    ui::RecordListView* list = screen->listView();
    QVERIFY(isShown(list));
    // A negative total keeps its minus sign; 22:30 UTC on 5 March is 6 March here; a date that
    // does not parse is shown as it came; an open rental never shows a return date; a missing
    // customer is a walk-in.
    QCOMPARE(rowTexts(list),
             (QStringList{"Generator, Rate: Rs 3,000 · Qty: 5, Cost: Rs 150,000, RENTED, 5 kVA, petrol",
                          "RENTALS (3)",
                          "OPEN, RNT-0031, Rs 9,000, Ali Raza, 1x · 3 days · 6 Mar 2024",
                          "RETURNED, RNT-0022, Rs -1,500, Walk-in, 2x · 1 days · 1 Feb 2024, → 2 Feb 2024",
                          "CANCELLED, RNT-0013, Rs 1,200,000, Sana, 1x · 2 days · 05/03/2024, → 12 Jan 2024",
                          "PURCHASES (1)",
                          "PUR-0004, Rs 300,000, +2 qty · Rs 150,000/unit, 20 Dec 2023"}));
    // Only a rental's row has an action, named with its rental.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const QList<ui::RowAction> actions = list->actionsOf(row);
      QCOMPARE(actions.size(), (row >= 2 && row <= 4) ? 1 : 0);
    }
    QCOMPARE(list->actionsOf(3).at(0).name, QStringLiteral("Open Rental RNT-0022"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_detail"));

    // A click on a rental's tile opens the rental's detail; closing it reloads this page.
    const int reads = int(f.requestsTo("/items/7/transactions").size());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(3, ItemDetailScreen::kOpenRental).center());
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("RentalDetailScreen"));
    QTRY_VERIFY(!f.requestsTo("/rentals/22").isEmpty());
    QSignalSpy reloaded(screen, &ItemDetailScreen::loadFinished);
    ui::Navigator::closeRouteOf(app.top()->content());
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
    QCOMPARE(int(f.requestsTo("/items/7/transactions").size()), reads + 1);

    // By keyboard: Enter on a rental's row opens it; on another row it does nothing.
    test_support::settle();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(test_support::staysFalse([&] { return app.top()->content() != screen; }));
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("RentalDetailScreen"));
    QTRY_VERIFY(!f.requestsTo("/rentals/31").isEmpty());
    ui::Navigator::closeRouteOf(app.top()->content());
    QVERIFY(reloaded.wait(test_support::ceilingMs()));
  }

  void aReplyWithoutListsShowsEmptySections() {
    f.newCase();
    script("GET", "/api/items/8/transactions",
           test_support::Reply::json(200, parse(R"({"item": {"id": 8}, "purchases": {"not": "a list"}})")));
    test_support::AppFixture app;
    ItemDetailScreen* screen = openDetail(app, 8);
    QCOMPARE(labelText(screen, "itemDetailTitle"), QStringLiteral("Item Details"));
    QCOMPARE(rowTexts(screen->listView()), (QStringList{"-, Rate: Rs 0 · Qty: 0, Cost: Rs 0, AVAILABLE", "RENTALS (0)",
                                                        "No rentals yet", "PURCHASES (0)", "No purchase records"}));
  }

  void aFailedLoadShowsTheReasonAndEditDoesNothing() {
    f.newCase();
    script("GET", "/api/items/9/transactions", test_support::Reply::json(500, parse(R"({"message":"x"})")));
    test_support::AppFixture app;
    ItemDetailScreen* screen = openDetail(app, 9);
    QVERIFY(isShown(child(screen, "itemDetailError")));
    QCOMPARE(labelText(screen, "itemDetailError"), QStringLiteral("Failed to load item transactions: x"));
    QTest::mouseClick(child<QAbstractButton>(screen, "itemDetailEdit"), Qt::LeftButton);
    QVERIFY(test_support::staysFalse([&] { return app.top()->content() != screen; }));
  }

  // A long history is painted rows, not widgets: thousands of rentals and a long name, the
  // amounts and the last purchase's tile inside the page at both screen sizes.
  void aLongHistoryIsRows_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1366x768") << QSize(1366, 768);
  }
  void aLongHistoryIsRows() {
    QFETCH(QSize, window);
    f.newCase();
    const QString longName = QStringLiteral("Heavy duty diesel generator with automatic transfer switch and trolley ").repeated(3);
    Json reply = historyReply();
    reply["item"]["name"] = longName.toStdString();
    reply["item"]["description"] = QStringLiteral("Serviced every 250 hours; ").repeated(60).toStdString();
    Json rentals = Json::array();
    for (int i = 0; i < 3000; ++i) {
      Json r = reply["rentals"][i % 3];
      r["rental_id"] = 1000 + i;
      r["rental_number"] = QStringLiteral("RNT-%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
      r["customer_name"] = longName.toStdString();
      rentals.push_back(r);
    }
    reply["rentals"] = rentals;
    reply["purchases"][0]["purchase_number"] = longName.toStdString();
    script("GET", "/api/items/7/transactions", test_support::Reply::json(200, reply));
    test_support::AppFixture app;
    app.root().resize(window);
    ItemDetailScreen* screen = openDetail(app, 7);
    ui::RecordListView* list = screen->listView();
    QCOMPARE(list->model()->rowCount(), 1 + 1 + 3000 + 1 + 1);
    QVERIFY2(screen->findChildren<QWidget*>().size() < 100, "a widget per rental");
    test_support::settle();
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_detail_long_") + QString::number(window.width()));
    // Every row is as wide as the list, whatever its texts, once the list has laid its rows out
    // beside its scroll bar.
    for (int row : {0, 2, 3001, 3003}) {
      QTRY_COMPARE(list->visualRect(list->model()->index(row, 0)).width(), list->viewport()->width());
    }
    list->scrollToBottom();
    QTRY_VERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(3003, 0))));
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_detail_long_end_") + QString::number(window.width()));
  }

  // ---- Categories --------------------------------------------------------------------------------

  // What a card shows: "No name" for a missing name, the integer part of items_count (0 when
  // missing or unreadable, no singular), the description line only when there is one.
  void categoryCards_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("said");
    QTest::newRow("every field") << R"({"name":"Tents","description":"Shade","items_count":3})" << "Tents, Shade, 3 items";
    QTest::newRow("no count") << R"({"name":"Tents"})" << "Tents, 0 items";
    QTest::newRow("one item") << R"({"name":"Tents","items_count":1})" << "Tents, 1 items";
    QTest::newRow("a fraction is cut") << R"({"name":"Tents","items_count":2.9})" << "Tents, 2 items";
    QTest::newRow("a count as text") << R"({"name":"Tents","items_count":"7"})" << "Tents, 7 items";
    QTest::newRow("no name, empty description") << R"({"description":""})" << "No name, 0 items";
    QTest::newRow("null name and description") << R"({"name":null,"description":null})" << "No name, 0 items";
  }
  void categoryCards() {
    QFETCH(QString, category);
    QFETCH(QString, said);
    const Records set =
        RecordSet::fromJson(Json::array({parse(category.toStdString().c_str())}), item_categories::categoryFields());
    const item_categories::CategoryCardText t = item_categories::categoryCardText(*set, 0);
    QCOMPARE(item_categories::categoryCardSaid(t), said);
    QCOMPARE(item_categories::categoryHasDescription(*set, 0), !t.description.isEmpty());
  }

  void theCategoriesListShowsCountsAndDeletes() {
    const auto account = f.newCase();
    const long long tents =
        f.shop.insert(account.tenantId, "item_categories", parse(R"({"name":"Tents","description":"Shade and shelter"})"));
    const long long chairs = f.shop.insert(account.tenantId, "item_categories", parse(R"({"name":"Chairs","description":null})"));
    Json chair = parse(R"({"name":"Plastic chair","quantity":50})");
    chair["category_id"] = chairs;
    f.shop.insert(account.tenantId, "items", chair);
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* screen = new ItemCategoriesScreen();
    QSignalSpy loaded(screen, &ItemCategoriesScreen::loadFinished);
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    test_support::settle();
    // One painted card per category, said as it reads; the card with a description is taller.
    ui::RecordListView* list = screen->listView();
    QCOMPARE(rowTexts(list), (QStringList{"Tents, Shade and shelter, 0 items", "Chairs, 1 items"}));
    QVERIFY(list->visualRect(list->model()->index(0, 0)).height() > list->visualRect(list->model()->index(1, 0)).height());
    QCOMPARE(list->actionsOf(1)[0].name, QStringLiteral("Edit Chairs"));
    QCOMPARE(list->actionsOf(1)[1].name, QStringLiteral("Delete Chairs"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_categories"));

    // "Edit" opens the form with the category; leaving it reloads nothing.
    const QRect edit = list->actionRect(1, ItemCategoriesScreen::kEditAction);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, edit.center());
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("ItemCategoryFormScreen"));
    QCOMPARE(child<QLineEdit>(app.top()->content(), "categoryName")->text(), QStringLiteral("Chairs"));
    QCOMPARE(labelText(app.top()->content(), "categoryFormTitle"), QStringLiteral("Edit Category"));
    ui::Navigator::closeRouteOf(app.top()->content());
    QTRY_COMPARE(app.top()->content(), screen);

    // The bin, reached by the keyboard: Tab onto the pen, Tab onto the bin, Enter.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Tab);
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->focusedAction(), std::optional<int>(ItemCategoriesScreen::kDeleteAction));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("deleteCategory"));
    QCOMPARE(labelText(app.top()->content(), "deleteCategoryText"), QStringLiteral("Delete \"Tents\"?"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "deleteCategoryConfirm"), Qt::LeftButton);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QVERIFY(f.shop.record(account.tenantId, "item_categories", tents).is_null());
    QCOMPARE(screen->categories()->size(), size_t(1));
    QCOMPARE(rowTexts(list), QStringList{"Chairs, 1 items"});
    QVERIFY(snacks.all().contains(QStringLiteral("Deleted")));
  }

  // A category saved while the page's first read is still on its way (a big shop's first read takes
  // seconds): the read after the save shows the new category, whichever read ends last; once it
  // has, no spinner comes back over it while the older read runs, and the older read, ending last,
  // changes nothing.
  void aFormSavedWhileTheFirstReadIsSlow() {
    const auto account = f.newCase();
    f.shop.insert(account.tenantId, "item_categories", parse(R"({"name":"Tents"})"));
    f.server.holdNext("GET", "/api/item-categories");
    test_support::AppFixture app;
    auto* screen = new ItemCategoriesScreen();
    QSignalSpy loaded(screen, &ItemCategoriesScreen::loadFinished);
    app.navigator().pushPage(screen);
    QTRY_COMPARE(f.server.heldCount(), 1);
    QVERIFY(screen->isLoading());

    QTest::mouseClick(child<QAbstractButton>(screen, "newCategoryButton"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->content()->objectName(), QStringLiteral("ItemCategoryFormScreen"));
    QTest::keyClicks(child<QLineEdit>(app.top()->content(), "categoryName"), QStringLiteral("Chairs"));
    QTest::mouseClick(child<QAbstractButton>(app.top()->content(), "categorySave"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->content(), screen);
    // The read after the save has ended (it may have while the form closed): its list shows,
    // without a spinner, while the first read still runs.
    QTRY_COMPARE(loaded.count(), 1);
    QVERIFY(!screen->isLoading());
    QVERIFY(screen->loadRunning());
    test_support::settle();
    QCOMPARE(rowTexts(screen->listView()), (QStringList{"Tents, 0 items", "Chairs, 0 items"}));
    QCOMPARE(f.server.releaseHeld(), 1);
    QTRY_COMPARE(loaded.count(), 2);
    QVERIFY(!screen->isLoading());
    test_support::settle();
    QCOMPARE(rowTexts(screen->listView()), (QStringList{"Tents, 0 items", "Chairs, 0 items"}));
    QCOMPARE(screen->categories()->size(), size_t(2));
  }

  // No categories: the empty state over the list; a refused list: the failure's text in place of
  // the list. "New Category" stays in both, and the page is left by its Back arrow.
  void anEmptyAndAFailedCategoryList() {
    f.newCase();
    script("GET", "/api/item-categories", test_support::Reply::json(200, QByteArray("[]")));
    {
      test_support::AppFixture app;
      auto* screen = new ItemCategoriesScreen();
      QSignalSpy loaded(screen, &ItemCategoriesScreen::loadFinished);
      app.navigator().pushPage(screen);
      QVERIFY(loaded.wait(test_support::ceilingMs()));
      QTRY_VERIFY(isShown(child(screen, "categoriesEmpty")));
      QCOMPARE(screen->listView()->model()->rowCount(), 0);
      QVERIFY(isShown(child(screen, "newCategoryButton")));
      test_support::saveScreenshot(&app.root(), QStringLiteral("item_categories_empty"));
    }
    script("GET", "/api/item-categories", test_support::Reply::json(500, QByteArray("{}")));
    test_support::AppFixture app;
    QWidget* below = app.top()->content();
    auto* screen = new ItemCategoriesScreen();
    QSignalSpy loaded(screen, &ItemCategoriesScreen::loadFinished);
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QVERIFY(isShown(child(screen, "categoriesError")));
    QCOMPARE(labelText(screen, "categoriesError"), QStringLiteral("Failed to load item categories"));
    QVERIFY(!isShown(child(screen, "categoriesList")));
    QVERIFY(isShown(child(screen, "newCategoryButton")));
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_categories_failed"));
    QTest::mouseClick(child<QAbstractButton>(screen, "appBarBack"), Qt::LeftButton);
    QTRY_COMPARE(app.top()->content(), below);
  }

  // Twenty thousand categories are painted cards, not widgets; long names and descriptions are cut
  // within the card and its buttons stay on it at both screen sizes; the last card stands clear of
  // the floating button.
  void manyCategoriesWithLongNames() {
    f.newCase();
    const std::string longText = "Scaffolding, ladders, access towers and every kind of lifting gear for builders ";
    Json all = Json::array();
    for (int i = 0; i < 20000; ++i) {
      Json c = Json::object();
      c["id"] = i + 1;
      c["name"] = i % 2 ? longText + longText : "Category " + std::to_string(i + 1);
      c["description"] = i % 3 ? Json(longText + longText + longText) : Json(nullptr);
      c["items_count"] = i;
      all.push_back(c);
    }
    script("GET", "/api/item-categories", test_support::Reply::json(200, all));
    test_support::AppFixture app;
    auto* screen = new ItemCategoriesScreen();
    QSignalSpy loaded(screen, &ItemCategoriesScreen::loadFinished);
    app.navigator().pushPage(screen);
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    ui::RecordListView* list = screen->listView();
    QCOMPARE(list->model()->rowCount(), 20000);
    QVERIFY2(screen->findChildren<QWidget*>().size() < 100, "a widget per category");
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
      app.root().resize(size);
      test_support::settle();
      list->scrollToTop();
      test_support::settle();
      for (int row = 0; row < 6; ++row) {
        const QRect card = list->visualRect(list->model()->index(row, 0)).adjusted(0, 0, 0, -10);
        QVERIFY(card.contains(list->actionRect(row, ItemCategoriesScreen::kEditAction)));
        QVERIFY(card.contains(list->actionRect(row, ItemCategoriesScreen::kDeleteAction)));
      }
      test_support::saveScreenshot(&app.root(), QStringLiteral("item_categories_long_names_%1x%2").arg(size.width()).arg(size.height()));
    }
    QTRY_VERIFY(list->visualRect(list->model()->index(19999, 0)).isValid());
    list->scrollToBottom();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    test_support::settle();
    const QRect last = list->visualRect(list->model()->index(19999, 0));
    const QRect lastOnPage(list->viewport()->mapTo(screen, last.topLeft()), last.size());
    QVERIFY(lastOnPage.bottom() < child(screen, "newCategoryButton")->geometry().top());
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_categories_end"));
  }

  void theCategoryFormTrimsAndSendsNullForABlankDescription() {
    const auto account = f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto* form = new ItemCategoryFormScreen();
    auto pushing = app.navigator().pushPage(form);
    QCOMPARE(labelText(form, "categoryFormTitle"), QStringLiteral("New Category"));
    auto* name = child<QLineEdit>(form, "categoryName");
    auto* description = child<QPlainTextEdit>(form, "categoryDescription");
    auto* save = child<QPushButton>(form, "categorySave");
    name->setText(QStringLiteral("   "));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(snacks.all(), QStringList{"Name required"});
    QVERIFY(f.requestsTo("/item-categories").isEmpty());
    name->setText(QStringLiteral("  Tents  "));
    description->setPlainText(QStringLiteral("   "));
    test_support::saveScreenshot(&app.root(), QStringLiteral("item_category_form"));
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(pushing)));
    const auto posts = f.requestsTo("/item-categories");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].body, QByteArray(R"({"name":"Tents","description":null})"));
    QVERIFY(snacks.all().contains(QStringLiteral("Saved")));
    QCOMPARE(f.shop.records(account.tenantId, "item_categories").size(), size_t(1));
  }
};

int runItemPagesTests(int argc, char** argv) {
  ItemPagesTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_item_pages.moc"
