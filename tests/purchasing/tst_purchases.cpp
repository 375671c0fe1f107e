// The purchases list and the purchase form against the fake shop: totals and cards, deletion,
// the form's lines and summary, what it refuses and the exact body it sends.
#include <QPlainTextEdit>
#include <QScrollBar>

#include "core/formats.h"
#include "platform/clock.h"
#include "purchasing/purchasing_fixture.h"
#include "screens/purchasing/purchase_form_screen.h"
#include "screens/purchasing/purchases_screen.h"
#include "screens/screen_factory.h"
#include "services/reply_limit.h"
#include "support/test_env.h"
#include "ui/record_list.h"
#include "ui/state_views.h"

using namespace purchasing_test;

// Drives the real purchase screens through their widgets while a fake server answers, then checks
// both what the user reads and what was sent. One fixture is shared by the whole run: it starts
// once, and each test calls newCase() first to get its own shop before seeding records. Replies
// that must fail or be odd are queued on the server just before the request meant to take them, so
// the order of queuing, opening and pressing matters. Request checks mostly clear the recorded
// requests just before pressing save, which leaves out the reads made while the page opened.
class PurchasesTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // Takes the GETs away from everything recorded for the path, so a request with any other method
  // counts here too, not just a POST.
  int posts() const { return int(f.requestsTo("/purchases").size()) - gets(); }
  // The comparison adds 1 for a GET and 0 for anything else.
  int gets() const {
    int n = 0;
    for (const auto& r : f.requestsTo("/purchases")) n += r.method == "GET";
    return n;
  }

  // Clicks the bin of the card in `row` as a person does.
  static void pressDelete(PurchasesScreen* screen, int row) {
    // The bin is painted by the list and is no widget of its own, so it can't be looked up by name
    // and pressed. The click has to go to the viewport, at the place the list gives for that row's
    // action.
    ui::RecordListView* list = screen->listView();
    const QRect bin = list->actionRect(row, PurchasesScreen::kDeleteAction);
    // An empty rectangle means the row shows no bin, and its centre would be a meaningless place
    // to click. QVERIFY returns from this helper alone, so the calling test goes on to its next
    // line.
    QVERIFY(!bin.isEmpty());
    // The pointer moves over the bin before the click, as a real mouse would, so the list sees the
    // hover first.
    QTest::mouseMove(list->viewport(), bin.center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, bin.center());
  }

  // A form pushed over an empty first page, with its lists read.
  static PurchaseFormScreen* openForm(test_support::AppFixture& app, QCoro::Task<QVariant>* result = nullptr) {
    // The task ends with the page's result. A caller that wants to wait for that result passes
    // `result` and takes the task over by move; otherwise it goes out of scope when this helper
    // returns.
    auto task = app.navigator().pushPage(new PurchaseFormScreen());
    if (result) *result = std::move(task);
    auto* form = qobject_cast<PurchaseFormScreen*>(app.top()->content());
    // Waits only while the lists are still being read. Had they already arrived, refsLoaded would
    // lie in the past and the spy would sit out the whole ceiling for nothing. No event loop runs
    // between the check and the spy, so the signal can't slip between them.
    if (form && form->isLoading()) {
      QSignalSpy spy(form, &PurchaseFormScreen::refsLoaded);
      spy.wait(test_support::ceilingMs());
    }
    return form;
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    settle();
    f.stop();
  }

  // ---- List ------------------------------------------------------------------------------------

  void listShowsTotalsAndCards() {
    // Two purchases cover the two extremes: the first has every figure and name, the second has a
    // total that doesn't read as a number, a negative balance, null supplier and location, and no
    // payment status.
    const auto shop = f.newCase();
    const long long loc = firstLocation(f, shop.tenantId);
    const long long sup = seedSupplier(f, shop.tenantId, parse(R"({"name":"Ravi Equipment"})"));
    Json p = parse(R"({"purchase_number":"PUR-0001","purchase_date":"2025-03-05","total_amount":1234567.5,
                       "amount_paid":1000,"balance":1233567.5,"payment_status":"partial","items":[{},{},{}]})");
    // The ids are given out by the fake shop while the test runs, so they can't be written into
    // the JSON text above.
    p["supplier_id"] = sup;
    p["location_id"] = loc;
    f.shop.insert(shop.tenantId, "purchases", p);
    f.shop.insert(shop.tenantId, "purchases",
                  parse(R"({"purchase_number":"PUR-0002","purchase_date":"2025-03-06T00:00:00.000000Z",
                            "total_amount":"12,500","amount_paid":5000,"balance":-5000,"supplier_id":null,
                            "location_id":null,"items":[{}]})"));
    test_support::AppFixture app(new PurchasesScreen());
    auto* screen = qobject_cast<PurchasesScreen*>(app.top()->content());
    if (screen->isLoading()) QVERIFY(waitLoaded(screen));
    // The total "12,500" is text with a comma and counts as 0, so the sum is 1234567.5 alone,
    // shown rounded as 1,234,568.
    QCOMPARE(labelText(screen, "summarySpent"), QStringLiteral("Rs 1,234,568"));
    // 1000 + 5000 = 6000.
    QCOMPARE(labelText(screen, "summaryPaid"), QStringLiteral("Rs 6,000"));
    // A negative balance lowers the sum instead of being skipped: 1233567.5 - 5000 = 1228567.5,
    // shown as 1,228,568.
    QCOMPARE(labelText(screen, "summaryBalance"), QStringLiteral("Rs 1,228,568"));
    // One painted row per purchase, said as its card reads; no widget per record.
    QStringList cards = rowTexts(screen->listView());
    QCOMPARE(cards.size(), 2);
    // Sorting by purchase number lets the two cards be checked by position without tying this test
    // to the order in which the list shows them.
    cards.sort();
    QCOMPARE(cards[0],
             QStringLiteral("PUR-0001, PARTIAL, Ravi Equipment \u2022 Main Store, 5 Mar 2025, 3 items, Rs 1,234,568, "
                            "Due: Rs 1,233,568"));
    // What missing values turn into: no status reads UNPAID, no supplier reads "No supplier", no
    // location leaves nothing after the bullet, and the unreadable total is Rs 0. The balance of
    // -5000 gives no "Due" part.
    QCOMPARE(cards[1], QStringLiteral("PUR-0002, UNPAID, No supplier \u2022 , 6 Mar 2025, 1 items, Rs 0"));
    const QList<ui::RowAction> actions = screen->listView()->actionsOf(0);
    QCOMPARE(actions.size(), 1);
    // Row 0 may be either purchase, so only the shared start of the two numbers is compared.
    QVERIFY(actions[0].name.startsWith(QStringLiteral("Delete Purchase PUR-000")));
    QCOMPARE(actions[0].tip, QStringLiteral("Delete"));
    QVERIFY(!child(screen, "purchasesEmpty")->isVisible());
    QVERIFY(child(screen, "newPurchaseButton")->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("purchases_list"));
  }

  // Goes through an empty shop, a failed read and an oversized reply. The first application lives
  // in its own block so that it is gone before the failure is queued and none of its pages can
  // take that reply.
  void emptyListAndFailedLoad() {
    f.newCase();
    {
      test_support::AppFixture app(new PurchasesScreen());
      auto* screen = qobject_cast<PurchasesScreen*>(app.top()->content());
      if (screen->isLoading()) QVERIFY(waitLoaded(screen));
      QCOMPARE(labelText(screen, "summarySpent"), QStringLiteral("Rs 0"));
      QCOMPARE(labelText(screen, "summaryBalance"), QStringLiteral("Rs 0"));
      auto* empty = child<ui::EmptyView>(screen, "purchasesEmpty");
      QVERIFY(empty->isVisible());
      QCOMPARE(empty->message(), QStringLiteral("Tap \"New Purchase\" to add one"));
      test_support::saveScreenshot(&app.root(), QStringLiteral("purchases_empty"));
      // Pushed over another page, with the back arrow.
      auto* pushed = new PurchasesScreen();
      app.navigator().pushPage(pushed);
      if (pushed->isLoading()) QVERIFY(waitLoaded(pushed));
      // The same screen class shows the back arrow only where there is a page beneath it: the
      // pushed one has it, the first page doesn't.
      QVERIFY(child(pushed, "appBarBack")->isVisible());
      QVERIFY(!child(screen, "appBarBack")->isVisible());
      test_support::saveScreenshot(&app.root(), QStringLiteral("purchases_pushed"));
    }
    // Queued before the screen exists, because the screen starts its load by itself when it is
    // made.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    test_support::AppFixture app(new PurchasesScreen());
    auto* screen = qobject_cast<PurchasesScreen*>(app.top()->content());
    if (screen->isLoading()) QVERIFY(waitLoaded(screen));
    QCOMPARE(labelText(screen, "purchasesError"), QStringLiteral("Failed to load purchases"));
    QVERIFY(child(screen, "purchasesError")->isVisible());
    QVERIFY(child(screen, "newPurchaseButton")->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("purchases_error"));

    // A reply larger than any page can use is refused with a clear error.
    const qint64 ordinary = reply_limit::bytes(reply_limit::Size::Ordinary);
    // Both limits are kept because setBytes() takes the pair, though only the large one is changed
    // here.
    const qint64 large = reply_limit::bytes(reply_limit::Size::Large);
    // Lowers the large limit to 262,144 bytes so that a modest reply is enough to pass it.
    reply_limit::setBytes(ordinary, 256 * 1024);
    // The body is 300 * 1024 + 4 = 307,204 bytes, above the lowered limit. It is valid JSON, so
    // its size and not its syntax is what the message has to report.
    f.server.enqueue(test_support::Reply::json(200, "[\"" + QByteArray(300 * 1024, 'x') + "\"]"));
    // Loads again on the screen that already shows the first failure, so the new message must
    // replace the old one. The task is kept in a variable while the load runs.
    auto reloading = screen->load();
    QTRY_VERIFY(!screen->isLoading());
    // The limit is set through a free function and outlasts this test's objects. It is put back
    // before the comparison, so a wrong message can't leave later tests with the small limit.
    reply_limit::setBytes(ordinary, large);
    QCOMPARE(labelText(screen, "purchasesError"), QStringLiteral("The server's reply is too large"));
  }

  // Opens the confirmation three times: cancelled by its button, dismissed through the navigator,
  // and at last confirmed. The first two are checked together by one wait, since neither may send
  // a request for this purchase.
  void deleteAsksFirst() {
    const auto shop = f.newCase();
    const long long id = f.shop.insert(shop.tenantId, "purchases",
                                       parse(R"({"purchase_number":"PUR-0009","total_amount":10,"items":[]})"));
    test_support::AppFixture app(new PurchasesScreen());
    SnackLog snacks(app.messenger());
    auto* screen = qobject_cast<PurchasesScreen*>(app.top()->content());
    if (screen->isLoading()) QVERIFY(waitLoaded(screen));
    // Cancel, then dismissing: nothing is sent.
    pressDelete(screen, 0);
    // The dialog is a page on the navigator's stack and is recognised by its name. It may come up
    // only after the event loop has run, hence the retrying comparison.
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_purchase"));
    QCOMPARE(labelText(app.top()->content(), "confirmDialogTitle"), QStringLiteral("Delete Purchase?"));
    QCOMPARE(labelText(app.top()->content(), "confirmDialogText"), QStringLiteral("Delete PUR-0009?"));
    press(child<QAbstractButton>(app.top()->content(), "confirmDialogCancel"));
    QTRY_VERIFY(app.top()->content() == screen);
    pressDelete(screen, 0);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_purchase"));
    app.navigator().dismissTop();
    QTRY_VERIFY(app.top()->content() == screen);
    // Nothing is deleted, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.requestsTo(QByteArray("/purchases/") + QByteArray::number(id)).isEmpty(); }));
    // Delete, reached by the keyboard: Tab from the card onto its bin, Enter presses it.
    ui::RecordListView* list = screen->listView();
    // (The keyboard came back onto the bin that opened the confirmation: it comes to the list anew.)
    list->clearFocus();
    // With the focus cleared first, this makes the list receive it afresh, as if the user had
    // tabbed in, with no action of a card focused yet.
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    // Tab moves within the current card, from the card to its bin, and doesn't leave the list.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->focusedAction(), std::optional<int>(PurchasesScreen::kDeleteAction));
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_purchase"));
    press(child<QAbstractButton>(app.top()->content(), "confirmDialogConfirm"));
    // A confirmed deletion makes the screen read its list again, so the end of that load is the
    // sign that the deletion is through. The checks on the message and the empty view rely on this
    // wait.
    QVERIFY(waitLoaded(screen));
    // Index 0 is the first request ever made for this id. It is the DELETE only because the
    // cancelled and dismissed rounds sent nothing.
    QCOMPARE(f.requestsTo(QByteArray("/purchases/") + QByteArray::number(id)).at(0).method, QByteArray("DELETE"));
    QVERIFY(snacks.all().contains(QStringLiteral("Deleted")));
    QVERIFY(child(screen, "purchasesEmpty")->isVisible());
  }

  // A failed deletion says so and keeps the list as it was.
  void failedDeleteKeepsTheList() {
    const auto shop = f.newCase();
    f.shop.insert(shop.tenantId, "purchases", parse(R"({"purchase_number":"PUR-0010","total_amount":10,"items":[]})"));
    test_support::AppFixture app(new PurchasesScreen());
    SnackLog snacks(app.messenger());
    auto* screen = qobject_cast<PurchasesScreen*>(app.top()->content());
    if (screen->isLoading()) QVERIFY(waitLoaded(screen));
    pressDelete(screen, 0);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_purchase"));
    // Queued only once the list is loaded and the dialog is open, so that the deletion is the next
    // request and takes the failure. Queued earlier, it would have hit the list's own read.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    press(child<QAbstractButton>(app.top()->content(), "confirmDialogConfirm"));
    QTRY_VERIFY(!snacks.all().isEmpty());
    QCOMPARE(snacks.all().at(0), QStringLiteral("Error: Failed to delete purchase"));
    QCOMPARE(rowTexts(screen->listView()).size(), 1);
    QVERIFY(rowTexts(screen->listView()).at(0).startsWith(QStringLiteral("PUR-0010")));
  }

  // A long history is painted rows, not widgets; scrolled to its end, the last card stands clear
  // of the floating button.
  void longHistoryIsRows() {
    f.newCase();
    Json all = Json::array();
    // The records are built here and served as one queued reply, with no need to insert 3000 of
    // them into the fake shop. Numbers are padded to five digits, so they run from PUR-00001 to
    // PUR-03000.
    for (int i = 0; i < 3000; ++i) {
      Json p = Json::object();
      p["id"] = i + 1;
      p["purchase_number"] = QStringLiteral("PUR-%1").arg(i + 1, 5, 10, QLatin1Char('0')).toStdString();
      p["total_amount"] = 100;
      p["balance"] = 10;
      all.push_back(p);
    }
    f.server.enqueue(test_support::Reply::json(200, all));
    test_support::AppFixture app(new PurchasesScreen());
    auto* screen = qobject_cast<PurchasesScreen*>(app.top()->content());
    if (screen->isLoading()) QVERIFY(waitLoaded(screen));
    ui::RecordListView* list = screen->listView();
    QCOMPARE(list->model()->rowCount(), 3000);
    // 3000 balances of 10 make 30,000, which shows that the summary covers the whole reply and not
    // just the rows in view.
    QCOMPARE(labelText(screen, "summaryBalance"), QStringLiteral("Rs 30,000"));
    // The bound is far below 3000 but leaves room for the screen's own labels, buttons and bars.
    QVERIFY2(screen->findChildren<QWidget*>().size() < 100, "a widget per purchase");
    test_support::settle();
    list->scrollToBottom();
    // scrollToBottom() aims at the last row; the bar's maximum is the end of the whole range,
    // including any room kept after that row.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    test_support::settle();
    // visualRect() answers in the viewport's coordinates, so the rectangle is moved into the
    // screen's before it is compared with the button's place.
    const QRect last = list->visualRect(list->model()->index(2999, 0));
    const QRect lastOnPage(list->viewport()->mapTo(screen, last.topLeft()), last.size());
    const QWidget* button = child(screen, "newPurchaseButton");
    QVERIFY(lastOnPage.bottom() < button->geometry().top());
    test_support::saveScreenshot(&app.root(), QStringLiteral("purchases_list_end"));
  }

  // ---- Form --------------------------------------------------------------------------------

  // Changing a line's item keeps its quantity and takes the new item's price; removing a line
  // leaves every other line's texts as they were.
  void linesKeepTheirTexts() {
    const auto shop = f.newCase();
    // The three prices come as a number, as text and as null, to cover the forms a purchase price
    // can take in the reply. The pickers list the items as Drill, Grinder, Ladder at indexes 0 to
    // 2.
    seedItem(f, shop.tenantId, "Drill", Json(1500));
    seedItem(f, shop.tenantId, "Grinder", Json("2250.5"));
    seedItem(f, shop.tenantId, "Ladder", Json(nullptr));
    test_support::AppFixture app;
    PurchaseFormScreen* form = openForm(app);
    QVERIFY(form);
    QCOMPARE(labelText(form, "noItemsText"), QStringLiteral("No items added"));
    for (int i = 0; i < 3; ++i) press(child<QAbstractButton>(form, "addItemButton"));
    QCOMPARE(form->lines().size(), size_t(3));
    QVERIFY(!child(form, "noItemsText")->isVisible());
    for (PurchaseLineBox* l : form->lines()) {
      QCOMPARE(l->itemPicker()->currentText(), QStringLiteral("Drill"));
      QCOMPARE(l->quantityField()->text(), QStringLiteral("1"));
      QCOMPARE(l->priceField()->text(), QStringLiteral("1500.0"));
    }
    // These pointers are kept across the later removal. They stay good because removing a line
    // leaves the other line boxes in place instead of building them anew.
    PurchaseLineBox* second = form->lines()[1];
    PurchaseLineBox* third = form->lines()[2];
    second->quantityField()->setText(QStringLiteral("4"));
    second->itemPicker()->setCurrentIndex(1);
    QCOMPARE(second->quantityField()->text(), QStringLiteral("4"));
    QCOMPARE(second->priceField()->text(), QStringLiteral("2250.5"));
    // 4 * 2250.5 = 9002. The form writes its figures without thousands separators, unlike the
    // list.
    QCOMPARE(labelText(second, "lineTotal"), QStringLiteral("Rs 9002"));
    third->itemPicker()->setCurrentIndex(2);
    // An item with a null price puts 0.0 in the field, so the Drill's 1500.0 doesn't stay behind.
    QCOMPARE(third->priceField()->text(), QStringLiteral("0.0"));
    third->priceField()->setText(QStringLiteral("12.75"));
    third->quantityField()->setText(QStringLiteral("3"));
    // 1500 + 9002 + 3 * 12.75 = 10540.25, shown without the fraction.
    QCOMPARE(labelText(form, "summarySubtotal"), QStringLiteral("Rs 10540"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("purchase_form_three_lines"));

    press(child<QAbstractButton>(form->lines()[0], "lineRemove"));
    QCOMPARE(form->lines().size(), size_t(2));
    // The same object has moved from index 1 to index 0, so its position changed but its fields
    // were never refilled.
    QCOMPARE(form->lines()[0], second);
    QCOMPARE(second->itemPicker()->currentText(), QStringLiteral("Grinder"));
    QCOMPARE(second->quantityField()->text(), QStringLiteral("4"));
    QCOMPARE(second->priceField()->text(), QStringLiteral("2250.5"));
    QCOMPARE(third->itemPicker()->currentText(), QStringLiteral("Ladder"));
    QCOMPARE(third->quantityField()->text(), QStringLiteral("3"));
    QCOMPARE(third->priceField()->text(), QStringLiteral("12.75"));
    // Without the Drill line, 9002 + 38.25 = 9040.25.
    QCOMPARE(labelText(form, "summarySubtotal"), QStringLiteral("Rs 9040"));
    // The summary follows the amount fields.
    child<QLineEdit>(form, "discountField")->setText(QStringLiteral("40"));
    child<QLineEdit>(form, "taxField")->setText(QStringLiteral("100"));
    child<QLineEdit>(form, "amountPaidField")->setText(QStringLiteral("9200"));
    QCOMPARE(labelText(form, "summaryDiscount"), QStringLiteral("- Rs 40"));
    QCOMPARE(labelText(form, "summaryTax"), QStringLiteral("+ Rs 100"));
    // 9040.25 - 40 + 100 = 9100.25.
    QCOMPARE(labelText(form, "summaryGrandTotal"), QStringLiteral("Rs 9100"));
    // 9100.25 - 9200 = -99.75, rounded to -100. Paying more than the total is allowed and gives a
    // negative balance, which has its own colour; the positive balance of 100.25 below switches to
    // the other one.
    QCOMPARE(labelText(form, "summaryBalance"), QStringLiteral("Rs -100"));
    QVERIFY(child<QLabel>(form, "summaryBalance")->styleSheet().contains(QStringLiteral("#10B981"), Qt::CaseInsensitive));
    child<QLineEdit>(form, "amountPaidField")->setText(QStringLiteral("9000"));
    QCOMPARE(labelText(form, "summaryBalance"), QStringLiteral("Rs 100"));
    QVERIFY(child<QLabel>(form, "summaryBalance")->styleSheet().contains(QStringLiteral("#EF4444"), Qt::CaseInsensitive));
  }

  // The ten keys in order, nulls kept, amounts with a fraction, integer zeros in the lines.
  void bodyBytes() {
    const auto shop = f.newCase();
    const long long item = seedItem(f, shop.tenantId, "Drill", Json(1500));
    const long long loc = firstLocation(f, shop.tenantId);
    const long long sup = seedSupplier(f, shop.tenantId, parse(R"({"name":"Lahore Tools"})"));
    test_support::AppFixture app(new PurchasesScreen());
    SnackLog snacks(app.messenger());
    auto* list = qobject_cast<PurchasesScreen*>(app.top()->content());
    if (list->isLoading()) QVERIFY(waitLoaded(list));
    // Opens the form from the list's own button, because the test also checks that the list reads
    // itself again after the save.
    press(child<QAbstractButton>(list, "newPurchaseButton"));
    QTRY_VERIFY(qobject_cast<PurchaseFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<PurchaseFormScreen*>(app.top()->content());
    if (form->isLoading()) QVERIFY(QSignalSpy(form, &PurchaseFormScreen::refsLoaded).wait(test_support::ceilingMs()));
    QCOMPARE(child<QComboBox>(form, "supplierPicker")->currentText(), QStringLiteral("No supplier"));
    QCOMPARE(child<QComboBox>(form, "locationPicker")->currentText(), QStringLiteral("Main Store"));
    // A fixed date keeps the expected body independent of the day the test runs.
    form->setPurchaseDate(QDate(2000, 1, 1));
    QCOMPARE(child<QPushButton>(form, "purchaseDateField")->text(), QStringLiteral("1/1/2000"));
    press(child<QAbstractButton>(form, "addItemButton"));
    form->lines()[0]->quantityField()->setText(QStringLiteral("2"));
    child<QLineEdit>(form, "amountPaidField")->setText(QStringLiteral("1500"));
    child<QLineEdit>(form, "discountField")->clear();
    // An invoice of blanks alone must go out as null, not as text, just as the cleared discount
    // must go out as 0.0.
    child<QLineEdit>(form, "invoiceField")->setText(QStringLiteral("   "));
    f.server.clearRequests();
    // The spy is made before the press so that it can't miss the reload. Waiting for the reload
    // also means that the save has been answered.
    QSignalSpy reloaded(list, &PurchasesScreen::loadFinished);
    press(child<QAbstractButton>(form, "savePurchaseButton"));
    QTRY_VERIFY(reloaded.count() > 0);
    // Compared as bytes, since parsing would hide what is checked here: the order of the keys, and
    // the difference between 1500.0 or 0.0 in the amounts and a plain 2 or 0 in the line.
    const QByteArray expected = QByteArray(R"({"purchase_date":"2000-01-01","location_id":)") + QByteArray::number(loc) +
                                R"(,"supplier_id":null,"invoice_number":null,"amount_paid":1500.0,"discount":0.0,)"
                                R"("tax":0.0,"payment_method":"cash","notes":null,"items":[{"item_id":)" +
                                QByteArray::number(item) + R"(,"quantity":2,"unit_price":1500.0,"discount":0,"tax":0}]})";
    // The requests were cleared before the press, so the POST comes first and the list's new GET
    // after it.
    QCOMPARE(f.requestsTo("/purchases").at(0).method, QByteArray("POST"));
    QCOMPARE(f.requestsTo("/purchases").at(0).body, expected);
    QVERIFY(snacks.all().contains(QStringLiteral("Saved")));
    QCOMPARE(list->listModel()->rowCount(), 1);

    // A supplier, a method, an invoice and notes.
    form = openForm(app);
    // Index 0 is "No supplier", so the one seeded supplier stands at 1.
    child<QComboBox>(form, "supplierPicker")->setCurrentIndex(1);
    child<QComboBox>(form, "methodPicker")->setCurrentIndex(3);
    child<QLineEdit>(form, "invoiceField")->setText(QStringLiteral(" INV-7 "));
    child<QPlainTextEdit>(form, "notesField")->setPlainText(QStringLiteral(" rush \u0627\u0631\u062f\u0648 "));
    child<QLineEdit>(form, "taxField")->setText(QStringLiteral("12.5"));
    press(child<QAbstractButton>(form, "addItemButton"));
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "savePurchaseButton"));
    QTRY_COMPARE(f.requestsTo("/purchases").size(), 1);
    const Json body = f.requestsTo("/purchases").at(0).json();
    QCOMPARE(body["supplier_id"].get<long long>(), sup);
    QCOMPARE(body["payment_method"].get<std::string>(), std::string("online"));
    QCOMPARE(body["invoice_number"].get<std::string>(), std::string("INV-7"));
    // The blanks around the notes are dropped and the Urdu text comes through unharmed.
    QCOMPARE(QString::fromStdString(body["notes"].get<std::string>()), QStringLiteral("rush \u0627\u0631\u062f\u0648"));
    QVERIFY(f.requestsTo("/purchases").at(0).body.contains(R"("tax":12.5,)"));
  }

  // What the form refuses; nothing is sent for any of them.
  void refusals_data() {
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("paid");
    // How many lines the form gets. The quantity and price go into the last one only; any line
    // before it keeps its valid defaults.
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("message");
    QTest::newRow("no lines") << "1" << "10" << "0" << "0" << "0" << 0 << "Add at least one item";
    QTest::newRow("qty 2.9") << "2.9" << "10" << "0" << "0" << "0" << 2 << "Line 2: the quantity must be a whole number above 0";
    QTest::newRow("qty 0") << "0" << "10" << "0" << "0" << "0" << 1 << "Line 1: the quantity must be a whole number above 0";
    // 3,000,000,000 is a whole number but lies above 2,147,483,647, the largest 32-bit signed
    // value, so it gets the message about the limit and not the one about whole numbers.
    QTest::newRow("qty beyond a count") << "3000000000" << "10" << "0" << "0" << "0" << 1
                                        << "Line 1: the quantity can be at most 2,147,483,647";
    QTest::newRow("price -5") << "1" << "-5" << "0" << "0" << "0" << 1 << "Line 1: the unit price must be a number above 0";
    QTest::newRow("price letters") << "1" << "abc" << "0" << "0" << "0" << 1 << "Line 1: the unit price must be a number above 0";
    QTest::newRow("price in exponent form") << "1" << "1e20" << "0" << "0" << "0" << 1
                                            << "Line 1: the unit price must be a number above 0";
    // Plain digits do read as a number, so this price fails on size, whereas 1e20 above is refused
    // for the way it is written.
    QTest::newRow("price of twenty digits") << "1" << "12345678901234567890" << "0" << "0" << "0" << 1
                                            << "Line 1: the unit price can be at most 999,999,999,999,999";
    QTest::newRow("discount letters") << "1" << "10" << "ten" << "0" << "0" << 1 << "Discount must be a number";
    QTest::newRow("negative amount paid") << "1" << "10" << "0" << "0" << "-5" << 1 << "Amount Paid cannot be negative";
    QTest::newRow("negative discount") << "1" << "10" << "-100" << "0" << "0" << 1 << "Discount cannot be negative";
    QTest::newRow("negative tax") << "1" << "10" << "0" << "-1" << "0" << 1 << "Tax cannot be negative";
    // The value is small, but it has sixteen digits after the point; the limit is on digits, not
    // on size.
    QTest::newRow("tax of sixteen digits") << "1" << "10" << "0" << "0.1234567890123456" << "0" << 1
                                           << "Tax can have at most 15 digits";
    // 2 * 5000 + 0 = 10000, less than the discount of 22000.
    QTest::newRow("discount above the goods") << "2" << "5000" << "22000" << "0" << "0" << 1
                                              << "Discount (Rs 22000) cannot be more than the subtotal and tax (Rs 10000)";
    // 10 + 5 = 15 is less than 15.5. The comparison uses the exact values; only the message
    // rounds, which is why it says Rs 16.
    QTest::newRow("discount above goods and tax") << "1" << "10" << "15.5" << "5" << "0" << 1
                                                  << "Discount (Rs 16) cannot be more than the subtotal and tax (Rs 15)";
  }
  // Fills the form from one data row, presses save and expects that row's message and nothing
  // else.
  void refusals() {
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, discount);
    QFETCH(QString, tax);
    QFETCH(QString, paid);
    QFETCH(int, lines);
    QFETCH(QString, message);
    const auto shop = f.newCase();
    seedItem(f, shop.tenantId, "Drill", Json(1500));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    PurchaseFormScreen* form = openForm(app);
    for (int i = 0; i < lines; ++i) press(child<QAbstractButton>(form, "addItemButton"));
    if (lines > 0) {
      form->lines().back()->quantityField()->setText(qty);
      form->lines().back()->priceField()->setText(price);
    }
    child<QLineEdit>(form, "discountField")->setText(discount);
    child<QLineEdit>(form, "taxField")->setText(tax);
    child<QLineEdit>(form, "amountPaidField")->setText(paid);
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "savePurchaseButton"));
    // Compares the whole list of messages, so a form that reported a second problem as well would
    // fail here.
    QTRY_COMPARE(snacks.all(), QStringList{message});
    // Nothing is sent, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("/purchases").isEmpty(); }));
    // A refusal must leave the form ready for another try, not stuck in its saving state.
    QVERIFY(!form->isSaving());
  }

  // What reads goes out as typed: blanks dropped, the writer's shortest digits, -0 as 0.
  void amountsAreSentAsTyped_data() {
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QByteArray>("amounts");  // amount_paid, discount and tax as sent
    QTest::addColumn<QByteArray>("line");     // quantity and unit_price as sent
    QTest::newRow("decimals and blanks") << " 3 " << "1500.50" << " 12.5 " << "0" << "0"
                                         << QByteArray(R"("amount_paid":12.5,"discount":0.0,"tax":0.0)")
                                         << QByteArray(R"("quantity":3,"unit_price":1500.5)");
    // "2.0" is accepted as the whole number 2 and sent without a fraction, while empty amounts and
    // "-0" are both sent as 0.0.
    QTest::newRow("empty amounts and minus zero") << "2.0" << "0.1" << "" << "-0" << ""
                                                  << QByteArray(R"("amount_paid":0.0,"discount":0.0,"tax":0.0)")
                                                  << QByteArray(R"("quantity":2,"unit_price":0.1)");
    // The limit itself is allowed: 2 * 5000 + 500 = 10500 equals the discount. The grand total is
    // then 0, and an amount paid above it is still accepted.
    QTest::newRow("a discount equal to goods and tax") << "2" << "5000" << "10500" << "10500" << "500"
                                                       << QByteArray(R"("amount_paid":10500.0,"discount":10500.0,"tax":500.0)")
                                                       << QByteArray(R"("quantity":2,"unit_price":5000.0)");
    // Eleven digits before the point and four after make fifteen, the most that is allowed. The
    // tax shows that a small fraction is not written with an exponent.
    QTest::newRow("fifteen digits") << "1" << "99999999999.9999" << "0" << "0" << "0.0001"
                                    << QByteArray(R"("amount_paid":0.0,"discount":0.0,"tax":0.0001)")
                                    << QByteArray(R"("quantity":1,"unit_price":99999999999.9999)");
  }
  // Checks the complete body, with the row's two fragments set into the parts that stay the same
  // in each case.
  void amountsAreSentAsTyped() {
    QFETCH(QString, qty);
    QFETCH(QString, price);
    QFETCH(QString, paid);
    QFETCH(QString, discount);
    QFETCH(QString, tax);
    QFETCH(QByteArray, amounts);
    QFETCH(QByteArray, line);
    const auto shop = f.newCase();
    const long long item = seedItem(f, shop.tenantId, "Drill", Json(1500));
    const long long loc = firstLocation(f, shop.tenantId);
    test_support::AppFixture app;
    QCoro::Task<QVariant> result;
    PurchaseFormScreen* form = openForm(app, &result);
    form->setPurchaseDate(QDate(2025, 3, 7));
    press(child<QAbstractButton>(form, "addItemButton"));
    form->lines()[0]->quantityField()->setText(qty);
    form->lines()[0]->priceField()->setText(price);
    child<QLineEdit>(form, "amountPaidField")->setText(paid);
    child<QLineEdit>(form, "discountField")->setText(discount);
    child<QLineEdit>(form, "taxField")->setText(tax);
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "savePurchaseButton"));
    // A saved form closes itself with a confirmed result. Waiting for that result ensures that the
    // request has been sent and answered before it is looked at.
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(result)));
    QCOMPARE(f.requestsTo("/purchases").size(), 1);
    QCOMPARE(f.requestsTo("/purchases").at(0).body,
             R"({"purchase_date":"2025-03-07","location_id":)" + QByteArray::number(loc) +
                 R"(,"supplier_id":null,"invoice_number":null,)" + amounts +
                 R"(,"payment_method":"cash","notes":null,"items":[{"item_id":)" + QByteArray::number(item) + "," + line +
                 R"(,"discount":0,"tax":0}]})");
  }

  // A figure made of a value that does not read shows that value's message, never a wrapped or
  // exponent figure; an empty field still counts 0.
  void theSummaryShowsWhatDoesNotRead() {
    const auto shop = f.newCase();
    seedItem(f, shop.tenantId, "Drill", Json(1500));
    test_support::AppFixture app;
    PurchaseFormScreen* form = openForm(app);
    press(child<QAbstractButton>(form, "addItemButton"));
    child<QLineEdit>(form, "discountField")->setText(QStringLiteral("1e20"));
    // The subtotal doesn't depend on the discount and keeps its figure; the three figures that do
    // depend on it show the message instead.
    QCOMPARE(labelText(form, "summarySubtotal"), QStringLiteral("Rs 1500"));
    QCOMPARE(labelText(form, "summaryDiscount"), QStringLiteral("Discount must be a number"));
    QCOMPARE(labelText(form, "summaryGrandTotal"), QStringLiteral("Discount must be a number"));
    QCOMPARE(labelText(form, "summaryBalance"), QStringLiteral("Discount must be a number"));
    QCOMPARE(labelText(form, "summaryPaid"), QStringLiteral("Rs 0"));
    child<QLineEdit>(form, "discountField")->setText(QStringLiteral("12000"));
    // Here the discount reads well but is too large for 1500, so the total shows the same sentence
    // that save would give.
    QCOMPARE(labelText(form, "summaryGrandTotal"),
             QStringLiteral("Discount (Rs 12000) cannot be more than the subtotal and tax (Rs 1500)"));
    child<QLineEdit>(form, "discountField")->clear();
    form->lines()[0]->priceField()->setText(QStringLiteral("12345678901234567890"));
    QCOMPARE(labelText(form->lines()[0], "lineTotal"), QStringLiteral("The unit price can be at most 999,999,999,999,999"));
    QCOMPARE(labelText(form, "summarySubtotal"), QStringLiteral("Line 1: the unit price can be at most 999,999,999,999,999"));
    QCOMPARE(labelText(form, "summaryDiscount"), QStringLiteral("- Rs 0"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("purchase_form_unreadable_price"));
    form->lines()[0]->priceField()->setText(QStringLiteral("999999999999999"));
    form->lines()[0]->quantityField()->setText(QStringLiteral("2147483647"));
    // The largest line there can be: a plain figure, neither wrapped nor in exponent form.
    const QString grand = labelText(form, "summaryGrandTotal");
    // The exact product is 2147483646999997852516353: 25 digits, or 28 characters with "Rs ". Only
    // the leading digits are compared, because a double doesn't hold all 25 exactly.
    QVERIFY2(grand.startsWith(QStringLiteral("Rs 2147483646999997")) && !grand.contains(u'e') && grand.size() == 28,
             qPrintable(grand));
  }

  // A record without an id is never sent as id 0: each choice of one is refused with a message.
  void recordsWithoutAnIdAreNotSent() {
    f.newCase();
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // Set before the form opens, since the form reads its lists at once. Anything but a GET is
    // answered with 201, so a save sent by mistake would succeed and show up in the final count.
    f.server.setHandler([](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.method != "GET") return test_support::Reply::json(201, QByteArray("{}"));
      if (r.path() == "/api/suppliers") return test_support::Reply::json(200, QByteArray(R"([{"name":"Unnumbered"}])"));
      if (r.path() == "/api/locations") {
        return test_support::Reply::json(200, QByteArray(R"([{"name":"Nowhere"},{"id":3,"name":"Main"}])"));
      }
      // Paths not matched above, the items among them, get this reply. As in the locations, the
      // record without an id comes first and is therefore the one chosen by default.
      return test_support::Reply::json(200, QByteArray(R"([{"name":"Loose drill","purchase_price":100},{"id":5,"name":"Drill","purchase_price":100}])"));
    });
    PurchaseFormScreen* form = openForm(app);
    press(child<QAbstractButton>(form, "addItemButton"));
    const auto saveShows = [&](const QString& message) {
      press(child<QAbstractButton>(form, "savePurchaseButton"));
      // value(0) gives an empty string while no message has come yet, where at(0) would be out of
      // range. The messages are cleared afterwards so that the next call again finds its own at
      // index 0.
      QTRY_COMPARE(snacks.all().value(0), message);
      snacks.clear();
    };
    // The calls follow the form's order of checks: location, then the lines, then the supplier.
    // Each choice is mended before the next call so that the next check is reached.
    saveShows(QStringLiteral("The chosen location has no id: choose another"));
    child<QComboBox>(form, "locationPicker")->setCurrentIndex(1);
    saveShows(QStringLiteral("Line 1: the chosen item has no id: choose another"));
    form->lines()[0]->itemPicker()->setCurrentIndex(1);
    child<QComboBox>(form, "supplierPicker")->setCurrentIndex(1);
    saveShows(QStringLiteral("The chosen supplier has no id: choose another"));
    QCOMPARE(f.requestsTo("/purchases").size(), 0);
  }

  // The form has neither a location nor a line, so two refusals would apply; the one about the
  // location must win.
  void noLocationIsTestedFirst() {
    const auto shop = f.newCase();
    // Marks the shop's first location as deleted, which leaves the picker with no entries.
    f.shop.update(shop.tenantId, "locations", firstLocation(f, shop.tenantId),
                  parse(R"({"deleted_at":"2025-01-01T00:00:00.000000Z"})"));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    PurchaseFormScreen* form = openForm(app);
    QCOMPARE(child<QComboBox>(form, "locationPicker")->count(), 0);
    press(child<QAbstractButton>(form, "savePurchaseButton"));
    QTRY_COMPARE(snacks.all(), QStringList{QStringLiteral("Select a location")});
  }

  // A failed read of the lists shows the failure with "Retry", never an empty form.
  void failedListsOfferRetry() {
    const auto shop = f.newCase();
    seedItem(f, shop.tenantId, "Drill", Json(1500));
    // Queued before the form opens, so that one of its reads takes the failure.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    test_support::AppFixture app;
    PurchaseFormScreen* form = openForm(app);
    auto* error = child<ui::ErrorView>(form, "purchaseFormError");
    QVERIFY(error->isVisible());
    // Only the start is compared, since the rest depends on which of the lists took the failed
    // reply.
    QVERIFY(error->text().startsWith(QStringLiteral("Failed to load ")));
    QVERIFY(!child(form, "savePurchaseButton")->isVisible());
    // A new spy for the second read, made before the press so that the signal can't be missed.
    QSignalSpy loaded(form, &PurchaseFormScreen::refsLoaded);
    press(error->retryButton());
    QVERIFY(loaded.wait(test_support::ceilingMs()));
    QVERIFY(child(form, "savePurchaseButton")->isVisible());
    // Adding a line shows that the form is usable after the retry and not merely visible.
    press(child<QAbstractButton>(form, "addItemButton"));
    QCOMPARE(form->lines().size(), size_t(1));
  }

  // After a refused save the form must still be on top with its line, and its save button enabled
  // for another try.
  void failedSaveKeepsTheForm() {
    const auto shop = f.newCase();
    seedItem(f, shop.tenantId, "Drill", Json(1500));
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    QCoro::Task<QVariant> result;
    PurchaseFormScreen* form = openForm(app, &result);
    press(child<QAbstractButton>(form, "addItemButton"));
    // Queued after openForm() has waited for the lists, so the save is the request that fails.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    press(child<QAbstractButton>(form, "savePurchaseButton"));
    // This wait relies on saving having begun by the time press() returns; otherwise it would end
    // at once, before the message has come.
    QTRY_VERIFY(!form->isSaving());
    QCOMPARE(snacks.all(), QStringList{QStringLiteral("Error: Failed to store purchase")});
    QCOMPARE(app.top()->content(), form);
    QCOMPARE(form->lines().size(), size_t(1));
    QVERIFY(child<QAbstractButton>(form, "savePurchaseButton")->isEnabled());
  }

  // The frame's module and the quick action make these pages.
  void factoryMakesThePages() {
    f.newCase();
    // The factory hands back bare pointers and the pages get no parent here, so the unique_ptrs
    // delete them when the test ends.
    std::unique_ptr<QWidget> purchases(screens::purchasesScreen());
    std::unique_ptr<QWidget> suppliers(screens::suppliersScreen());
    QCOMPARE(purchases->objectName(), QStringLiteral("PurchasesScreen"));
    QCOMPARE(suppliers->objectName(), QStringLiteral("SuppliersScreen"));
    QVERIFY(test_support::waitForQuiet());  // their loads end before they go
  }
};

// Lets a shared test program run this class among others. The return value is qExec()'s, which is
// 0 only when no test failed.
int runPurchasesTests(int argc, char** argv) {
  PurchasesTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_purchases.moc"
