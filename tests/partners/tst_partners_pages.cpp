// The partner pages against the fake shop: the partner cards, form and deletion, the payment
// history and form, the capital ledger and its form, and the exact body of each create.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "customers/customers_fixture.h"
#include "screens/finance/capital_transactions_screen.h"
#include "screens/finance/partner_payments_screen.h"
#include "support/test_env.h"
#include "ui/record_list.h"
#include "screens/finance/partners_screen.h"
#include "screens/support/support_chat_button.h"
#include "screens/screen_factory.h"
#include "ui/app_bar.h"
#include "ui/state_views.h"

using namespace customers_test;

namespace {

// The partners as the capital form takes them (the ledger page's records).
Records partnerRecords(const Json& partners) { return RecordSet::fromJson(partners, partners::partnerFields()); }

// Clicks the centre of the button as a user would, so its own enabled state and click handling
// take part. A failed check returns from this helper only: no click is made, but the calling test
// carries on and fails again at its next wait or comparison.
void press(QAbstractButton* b) {
  QVERIFY(b);
  QVERIFY(b->isEnabled());
  QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks an action of a partner's card where it is painted.
void pressCardAction(PartnersScreen* screen, int row, PartnersScreen::CardAction action) {
  // The cards are painted in one list view, so there is no button widget to find. The row is
  // scrolled into sight first, because the rectangle is taken in viewport coordinates and the
  // click goes to the viewport; a row out of sight would give a point that no click can reach.
  ui::RecordListView* list = screen->listView();
  list->scrollTo(list->model()->index(row, 0));
  const QRect at = list->actionRect(row, action);
  QVERIFY(!at.isEmpty());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
}

// Puts the record straight into the shop's store, past the server, and returns its id. The tests
// build request paths and expected bodies from that id. Fields left out of the JSON stay missing,
// which several tests use to reach the pages' fallback texts.
long long addPartner(SyncFixture& f, long long tenant, const char* json) { return f.shop.insert(tenant, "partners", parse(json)); }

const QString kUrdu = QStringLiteral("\u0639\u0644\u06cc \u0634\u0627\u06c1");  // "Ali Shah" in Urdu script
const QByteArray kUrduBytes = "\xd8\xb9\xd9\x84\xdb\x8c \xd8\xb4\xd8\xa7\xdb\x81";

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. They share one fixture and its server, so each test opens with newCase()
// and inserts its own records; expectations such as "2 partners" depend on nothing being left from
// the test before.
class PartnersPagesTest : public QObject {
  Q_OBJECT

  SyncFixture f;

  // Gives the page on top as the type the test expects, once it has loaded. The result is null if
  // another kind of page is on top. The wait is skipped for a page that has finished already, and
  // its outcome is not checked here, so a load that never ends shows up in the caller's
  // comparisons.
  template <typename Screen>
  static Screen* shown(test_support::AppFixture& app) {
    auto* s = qobject_cast<Screen*>(app.top()->content());
    if (s && s->isLoading()) waitLoaded(s);
    return s;
  }

private Q_SLOTS:
  void initTestCase() { f.start(); }
  void cleanupTestCase() {
    settle();
    f.stop();
  }

  // ---- Partners ------------------------------------------------------------------------------

  void partnerCards() {
    const auto shop = f.newCase();
    // The name carries tags so that the card proves it shows them as plain text, and 33.5 sits on
    // a rounding edge: the card reads 34%.
    addPartner(f, shop.tenantId, R"({"name":"Imran <b>Khan</b>","phone":"0300-1234567","address":"Model Town","profit_percent":33.5})");
    // No name, no address and no profit_percent, and a phone that is present but empty. The card
    // falls back to "No name" and 0%, and treats the empty phone like a missing one.
    addPartner(f, shop.tenantId, R"({"phone":""})");
    test_support::AppFixture app(new PartnersScreen());
    auto* screen = shown<PartnersScreen>(app);
    QCOMPARE(labelText(screen, "partnerCount"), QStringLiteral("2 partners"));
    // One painted card per partner, said as it reads (a name is text, never markup); a card
    // without phone or address has no rows for them and is shorter.
    ui::RecordListView* grid = screen->listView();
    QCOMPARE(rowTexts(grid), (QStringList{"Imran <b>Khan</b>, 34% profit, Phone 0300-1234567, Address Model Town",
                                          "No name, 0% profit"}));
    // Both cards are measured in the same view, so the difference comes from the texts alone: row
    // 0 has a phone and an address line, row 1 has neither.
    QVERIFY(grid->visualRect(grid->model()->index(1, 0)).height() < grid->visualRect(grid->model()->index(0, 0)).height());
    QStringList actions;
    // Each action's name includes the partner's, so that a reader who hears only the action still
    // knows whose card it belongs to. The fallback "No name" is carried into it as well.
    for (const ui::RowAction& a : grid->actionsOf(1)) actions << a.name;
    QCOMPARE(actions, (QStringList{"Capital No name", "Edit No name", "Delete No name"}));
    QVERIFY(!child(screen, "partnersEmpty")->isVisible());
    // As the first page there is nothing to go back to, so the arrow is hidden; the second page
    // pushed below shows it.
    QVERIFY(!child(screen, "appBarBack")->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("partners"));
    // Pushed over another page, with the back arrow.
    auto* pushed = new PartnersScreen();
    app.navigator().pushPage(pushed);
    if (pushed->isLoading()) QVERIFY(waitLoaded(pushed));
    QVERIFY(child(pushed, "appBarBack")->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("partners_pushed"));
  }

  // By keyboard: Tab goes from a card onto Capital, Edit and delete in turn, Enter presses the one
  // it is on.
  void cardActionsByKeyboard() {
    const auto shop = f.newCase();
    addPartner(f, shop.tenantId, R"({"name":"Sana","profit_percent":40})");
    test_support::AppFixture app(new PartnersScreen());
    auto* screen = shown<PartnersScreen>(app);
    ui::RecordListView* grid = screen->listView();
    grid->setFocus(Qt::TabFocusReason);
    // Tab steps through the actions of the current card, so a card has to be current before the
    // first key is sent.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->focusedAction(), std::optional<int>(PartnersScreen::CapitalAction));
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->focusedAction(), std::optional<int>(PartnersScreen::EditAction));
    test_support::saveScreenshot(&app.root(), QStringLiteral("partners_keyboard_on_edit"));
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->focusedAction(), std::optional<int>(PartnersScreen::DeleteAction));
    // Focus stands on Delete after three Tabs; one step back puts it on Edit, and Return then
    // opens the edit form. The name "Sana" in its field proves that the form was opened for this
    // card and not as a new partner.
    QTest::keyClick(grid, Qt::Key_Backtab);
    QTest::keyClick(grid, Qt::Key_Return);
    QTRY_VERIFY(qobject_cast<PartnerFormScreen*>(app.top()->content()));
    QCOMPARE(child<QLineEdit>(app.top()->content(), "partnerNameField")->text(), QStringLiteral("Sana"));
    // Closing the form makes the list load again. Waiting for that keeps the request from still
    // running when the page is destroyed at the end of the test.
    press(child<QAbstractButton>(app.top()->content(), "partnerCancel"));
    QVERIFY(waitLoaded(screen));
  }

  // Many partners with long names and addresses: painted cards, not widgets, 300 pixels wide
  // side by side whatever their texts; scrolled to the end, the last card's actions lie above the
  // support chat button floating in the frame's corner, on both screen sizes.
  void manyPartnersWithLongNames_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1366x768") << QSize(1366, 768);
  }
  void manyPartnersWithLongNames() {
    QFETCH(QSize, window);
    const auto shop = f.newCase();
    const QString longName = QStringLiteral("Muhammad Abdul Rehman Siddiqui Traders and Sons (Private) Limited ");
    for (int i = 0; i < 1500; ++i) {
      Json p = Json::object();
      p["name"] = (longName + QString::number(i + 1)).toStdString();
      p["phone"] = "0300-1234567 / 042-35761234 / 0321-7654321";
      // Every third partner, starting with the first, gets the long address. Row 0 is therefore
      // tall and row 1 is short, which the height comparison further down needs.
      p["address"] = i % 3 ? "Shop 12, Hall Road" : "Plot 45-B, Block C, Main Boulevard, Gulberg III, Lahore, Punjab 54000, Pakistan";
      p["profit_percent"] = 0;
      f.shop.insert(shop.tenantId, "partners", p);
    }
    // The partners inside a frame with the support chat button in its corner.
    auto* frame = new QWidget();
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QStackedWidget(frame);
    layout->addWidget(content);
    auto* screen = new PartnersScreen();
    content->addWidget(screen);
    auto* chat = new SupportChatButton(frame);
    chat->placeInCorner(frame, content);
    test_support::AppFixture app(frame);
    app.root().resize(window);
    if (screen->isLoading()) QVERIFY(waitLoaded(screen));
    ui::RecordListView* grid = screen->listView();
    QCOMPARE(grid->model()->rowCount(), 1500);
    // With 1500 partners even one widget for each card would pass this limit many times over. The
    // count holds just the page's fixed parts, so it must not grow with the number of records.
    QVERIFY2(screen->findChildren<QWidget*>().size() < 100, "a widget per partner");
    // The rows can be in the model before the view has placed them all. The last card getting a
    // rectangle shows that the layout is complete, and the measurements below rely on that.
    QTRY_VERIFY(!grid->visualRect(grid->model()->index(1499, 0)).isEmpty());
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    // The item is 16 pixels wider than the 300-pixel card, so the gap between cards lies inside
    // the items' rectangles and neighbouring rectangles touch.
    QCOMPARE(first.width(), 316);
    QCOMPARE(second.top(), first.top());
    // QRect::right() is left + width - 1. An item from 0 with width 316 ends at 315, and the next
    // one has to begin at 316.
    QCOMPARE(second.left(), first.right() + 1);
    // A long address wraps onto a second line: its card is taller than its short-addressed neighbour.
    QVERIFY(first.height() > second.height());
    test_support::saveScreenshot(&app.root(), QStringLiteral("partners_long_") + QString::number(window.width()));
    grid->scrollToBottom();
    // The scroll has to take effect before the action rectangles are read, as they are relative to
    // the viewport and move with it.
    test_support::settle();
    // The button's widget is larger than the circle it paints, by kMargin on each side. The margin
    // is taken off so that the test measures against what is seen, not against the transparent
    // border.
    const QRect circle = chat->geometry().adjusted(SupportChatButton::kMargin, SupportChatButton::kMargin,
                                                   -SupportChatButton::kMargin, -SupportChatButton::kMargin);
    for (const int id : {PartnersScreen::CapitalAction, PartnersScreen::EditAction, PartnersScreen::DeleteAction}) {
      // Row 1499 is the last card, the one that scrolling to the end leaves nearest to the chat
      // button.
      const QRect at = grid->actionRect(1499, id);
      // The action's rectangle is in viewport coordinates and the chat button's geometry is in the
      // frame's. Both have to be in the same system before their edges can be compared.
      const QRect onFrame(grid->viewport()->mapTo(frame, at.topLeft()), at.size());
      // Without this check an action scrolled out of sight above the viewport would also count as
      // lying above the chat button.
      QVERIFY(grid->viewport()->rect().contains(at));
      QVERIFY2(onFrame.bottom() < circle.top(), qPrintable(QStringLiteral("action %1 ends at %2, the chat button begins at %3")
                                                             .arg(id).arg(onFrame.bottom()).arg(circle.top())));
    }
    test_support::saveScreenshot(&app.root(), QStringLiteral("partners_long_end_") + QString::number(window.width()));
  }

  // A new partner: the texts as typed, the profit share as a number; refusals send nothing.
  void createPartner_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("profit");
    // The snack text also chooses the path through the test: "Partner created" means that the save
    // goes through, and any other text is the refusal to expect.
    QTest::addColumn<QString>("snack");
    QTest::newRow("empty name") << "" << "50" << "Name is required";
    QTest::newRow("empty profit") << "Ali" << "" << "Profit % must be a number from 0 to 100";
    QTest::newRow("letters") << "Ali" << "abc" << "Profit % must be a number from 0 to 100";
    QTest::newRow("150") << "Ali" << "150" << "Profit % must be a number from 0 to 100";
    // The Urdu name checks the encoding of the body, and 33.5 checks that a fraction is kept in
    // what is sent even though the card shows it rounded.
    QTest::newRow("33.5") << kUrdu << "33.5" << "Partner created";
  }
  void createPartner() {
    QFETCH(QString, name);
    QFETCH(QString, profit);
    QFETCH(QString, snack);
    // No partner is inserted, so the page starts in its empty state and the one card seen at the
    // end can only be the new partner.
    f.newCase();
    test_support::AppFixture app(new PartnersScreen());
    SnackLog snacks(app.messenger());
    auto* screen = shown<PartnersScreen>(app);
    QVERIFY(child(screen, "partnersEmpty")->isVisible());
    press(child<QAbstractButton>(screen, "newPartnerButton"));
    QTRY_VERIFY(qobject_cast<PartnerFormScreen*>(app.top()->content()));
    auto* form = app.top()->content();
    // A new partner's share starts at 50. The row with an empty profit therefore tests a field
    // that was cleared, not one that was left alone.
    QCOMPARE(child<QLineEdit>(form, "partnerProfitField")->text(), QStringLiteral("50"));
    child<QLineEdit>(form, "partnerNameField")->setText(name);
    child<QLineEdit>(form, "partnerProfitField")->setText(profit);
    if (QTest::currentDataTag() == QByteArray("33.5")) test_support::saveScreenshot(&app.root(), QStringLiteral("partner_form"));
    // The page has already asked for /partners to fill its list. That GET is dropped here, so that
    // at(0) below is the save and the refusal check starts from an empty log.
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "partnerSave"));
    if (snack != QLatin1String("Partner created")) {
      QTRY_COMPARE(snacks.all(), QStringList{snack});
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("/partners").isEmpty(); }));
      // After a refusal the form stays open with what was typed, so the user can correct it.
      QCOMPARE(app.top()->content(), form);
      return;
    }
    // A successful save closes the form and the list loads again. The wait covers both, and the
    // new card is read only after it.
    QVERIFY(waitLoaded(screen));
    QCOMPARE(f.requestsTo("/partners").at(0).method, QByteArray("POST"));
    // The whole body is compared, so the order of the fields counts too. The share is a JSON
    // number, not text, and the fields left untouched go out as empty strings instead of being
    // left out.
    QCOMPARE(f.requestsTo("/partners").at(0).body,
             QByteArray("{\"name\":\"") + kUrduBytes + "\",\"phone\":\"\",\"profit_percent\":33.5,\"address\":\"\"}");
    QVERIFY(snacks.all().contains(snack));
    QCOMPARE(rowTexts(screen->listView()), QStringList{kUrdu + QStringLiteral(", 34% profit")});
  }

  void editCancelAndDelete() {
    const auto shop = f.newCase();
    const long long id = addPartner(f, shop.tenantId, R"({"name":"Sana","phone":"0301","address":"","profit_percent":40})");
    test_support::AppFixture app(new PartnersScreen());
    SnackLog snacks(app.messenger());
    auto* screen = shown<PartnersScreen>(app);
    // "Cancel" closes the form and the list reloads.
    pressCardAction(screen, 0, PartnersScreen::EditAction);
    QTRY_VERIFY(qobject_cast<PartnerFormScreen*>(app.top()->content()));
    QCOMPARE(child<ui::AppBar>(app.top()->content(), "partnerFormBar")->title(), QStringLiteral("Edit Partner"));
    // The stored number 40 is shown without decimals, although the same field goes out as a JSON
    // number with a fraction part when it is saved.
    QCOMPARE(child<QLineEdit>(app.top()->content(), "partnerProfitField")->text(), QStringLiteral("40"));
    f.server.clearRequests();
    press(child<QAbstractButton>(app.top()->content(), "partnerCancel"));
    QVERIFY(waitLoaded(screen));
    // One request means the list's reload and nothing else; a save sent by Cancel would have gone
    // to the server as well.
    QCOMPARE(f.requestsTo("/partners").size(), 1);
    // Update.
    pressCardAction(screen, 0, PartnersScreen::EditAction);
    QTRY_VERIFY(qobject_cast<PartnerFormScreen*>(app.top()->content()));
    child<QLineEdit>(app.top()->content(), "partnerProfitField")->setText(QStringLiteral("45"));
    press(child<QAbstractButton>(app.top()->content(), "partnerSave"));
    QVERIFY(waitLoaded(screen));
    // Asking for the path with the id leaves out the list's own GETs, so the log need not be
    // cleared before this save.
    const auto puts = f.requestsTo(QByteArray("/partners/") + QByteArray::number(id));
    QCOMPARE(puts.at(0).method, QByteArray("PUT"));
    // The typed 45 is sent as a floating-point number and so appears as 45.0. The name, phone and
    // address that were not touched are sent along with it, as the update carries the whole
    // partner.
    QCOMPARE(puts.at(0).body, QByteArray(R"({"name":"Sana","phone":"0301","profit_percent":45.0,"address":""})"));
    QVERIFY(snacks.all().contains(QStringLiteral("Partner updated")));
    // Delete asks first.
    pressCardAction(screen, 0, PartnersScreen::DeleteAction);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_partner"));
    QCOMPARE(labelText(app.top()->content(), "confirmDialogText"), QStringLiteral("Are you sure you want to delete Sana?"));
    // Dismissing the dialog is not a confirmation. The card has to be there still, which the next
    // press on row 0 relies on.
    app.navigator().dismissTop();
    QTRY_VERIFY(app.top()->content() == screen);
    pressCardAction(screen, 0, PartnersScreen::DeleteAction);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("delete_partner"));
    press(child<QAbstractButton>(app.top()->content(), "confirmDialogConfirm"));
    // The deletion is followed by a reload, and the count and the empty state below come from that
    // reload.
    QVERIFY(waitLoaded(screen));
    QVERIFY(snacks.all().contains(QStringLiteral("Partner deleted")));
    QCOMPARE(labelText(screen, "partnerCount"), QStringLiteral("0 partners"));
    QVERIFY(child(screen, "partnersEmpty")->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("partners_empty"));
  }

  // A card's height and its actions follow the partner as the list reloaded it, not as the cards
  // measured it before: the address grows to two lines, then goes.
  void aCardFollowsItsPartnerAcrossRefreshes() {
    const auto shop = f.newCase();
    const long long id = addPartner(f, shop.tenantId, R"({"name":"Sana","phone":"0301","address":"Model Town","profit_percent":40})");
    addPartner(f, shop.tenantId, R"({"name":"Imran","phone":"0302","address":"Model Town","profit_percent":10})");
    test_support::AppFixture app(new PartnersScreen());
    auto* screen = shown<PartnersScreen>(app);
    ui::RecordListView* grid = screen->listView();
    const auto card = [&](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
    // Changes the record in the shop behind the page's back and then loads it through the Refresh
    // button, so the view gets new data for a row it has already measured. settle() lets the
    // layout catch up before heights are read. A failed check in here leaves the lambda only, not
    // the test.
    const auto refresh = [&](const char* changes) {
      f.shop.update(shop.tenantId, "partners", id, parse(changes));
      press(child<QAbstractButton>(screen, "partnersRefresh"));
      QVERIFY(waitLoaded(screen));
      test_support::settle();
    };
    const int oneLine = card(0).height();
    // The two cards start equal. Row 1 is not changed after this and serves as the measure for row
    // 0 in both steps.
    QCOMPARE(card(1).height(), oneLine);
    refresh(R"({"address":"Plot 45-B, Block C, Main Boulevard, Gulberg III, Lahore, Punjab 54000, Pakistan"})");
    QVERIFY(card(0).height() > oneLine);
    QCOMPARE(card(1).height(), oneLine);
    // Its actions moved down with its card's bottom.
    QCOMPARE(card(0).bottom() - grid->actionRect(0, PartnersScreen::EditAction).bottom(),
             card(1).bottom() - grid->actionRect(1, PartnersScreen::EditAction).bottom());
    refresh(R"({"address":""})");
    // An empty address loses its row altogether, so the card ends up lower than it was with one
    // line, not back at its first height.
    QVERIFY(card(0).height() < oneLine);
    QCOMPARE(card(0).bottom() - grid->actionRect(0, PartnersScreen::EditAction).bottom(),
             card(1).bottom() - grid->actionRect(1, PartnersScreen::EditAction).bottom());
  }

  void failedLoadShowsErrorAndRefreshRetries() {
    const auto shop = f.newCase();
    addPartner(f, shop.tenantId, R"({"name":"Sana"})");
    // Queued before the page is made, so the page's first load receives it. The queue holds one
    // reply, and Refresh then gets its answer from the shop.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    test_support::AppFixture app(new PartnersScreen());
    auto* screen = shown<PartnersScreen>(app);
    QCOMPARE(labelText(screen, "partnersError"), QStringLiteral("Error: Failed to load partners"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("partners_error"));
    press(child<QAbstractButton>(screen, "partnersRefresh"));
    QVERIFY(waitLoaded(screen));
    QCOMPARE(labelText(screen, "partnerCount"), QStringLiteral("1 partners"));
  }

  // ---- Partner payments --------------------------------------------------------------------

  void paymentHistory() {
    const auto shop = f.newCase();
    const long long p = addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    Json a = parse(R"({"amount":500,"payment_date":"2025-03-05","notes":"March drawing"})");
    a["partner_id"] = p;
    f.shop.insert(shop.tenantId, "partner_payments", a);
    // A negative amount is kept in the history and lowers the total.
    Json b = parse(R"({"amount":-200,"payment_date":"2025-03-06","notes":""})");
    b["partner_id"] = p;
    f.shop.insert(shop.tenantId, "partner_payments", b);
    // Everything in this payment needs a fallback: its partner is not in the list, its amount does
    // not read as a number and it has no date. It appears as "Unknown Partner", an empty date and
    // Rs 0.
    f.shop.insert(shop.tenantId, "partner_payments", parse(R"({"partner_id":999,"amount":"abc"})"));
    test_support::AppFixture app(new PartnerPaymentsScreen());
    auto* screen = shown<PartnerPaymentsScreen>(app);
    // 500 - 200 + 0, with the unreadable "abc" counting as 0, gives 300.
    QCOMPARE(labelText(screen, "paymentsTotal"), QStringLiteral("Rs 300"));
    QCOMPARE(labelText(screen, "paymentsEntries"), QStringLiteral("3"));
    // One partner is stored, yet the label says 2: it counts the different partner ids among the
    // payments, here Imran's and 999.
    QCOMPARE(labelText(screen, "paymentsPartners"), QStringLiteral("2"));
    QCOMPARE(labelText(screen, "paymentsHeading"), QStringLiteral("3 entries"));
    // One painted row per payment, said as its card reads.
    ui::RecordListView* list = screen->listView();
    QStringList said = rowTexts(list);
    QCOMPARE(said.size(), 3);
    // Sorted so that the comparison covers what the rows say and leaves their order on the page
    // out of it.
    said.sort();
    QCOMPARE(said, (QStringList{"Imran, 2025-03-05, Rs 500, PAID, March drawing", "Imran, 2025-03-06, Rs -200, PAID",
                                "Unknown Partner, , Rs 0, PAID"}));
    // Only the card with notes is tall enough for its notes box; a tap on a card does nothing.
    for (int r = 0; r < 3; ++r) {
      const QModelIndex index = list->model()->index(r, 0);
      const bool notes = index.data().toString().endsWith(QStringLiteral("March drawing"));
      // The comparison works both ways: the row with notes has to be higher than 100 pixels, and
      // the two without notes must not be.
      QCOMPARE(list->visualRect(index).height() > 100, notes);
      QVERIFY(list->actionsOf(r).isEmpty());
    }
    QVERIFY(!child(screen, "paymentsEmpty")->isVisible());
    // The header card stands at the page's padding, with no band above it.
    QWidget* content = child(screen, "paymentsContent");
    QCOMPARE(child(screen, "paymentsHeader")->mapTo(content, QPoint(0, 0)).y(), 16);
    test_support::saveScreenshot(&app.root(), QStringLiteral("partner_payments"));
  }

  void paymentsFailAndRetry() {
    f.newCase();
    // This one failure goes to the load that starts with the page. Retry is then answered by the
    // shop, which has no payments, so the page passes from its error state to its empty state.
    f.server.enqueue(test_support::Reply::json(500, QByteArray("{}")));
    test_support::AppFixture app(new PartnerPaymentsScreen());
    auto* screen = shown<PartnerPaymentsScreen>(app);
    auto* error = child<ui::ErrorView>(screen, "paymentsError");
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Error: Failed to load partner payments"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("partner_payments_error"));
    press(error->retryButton());
    QVERIFY(waitLoaded(screen));
    QVERIFY(child(screen, "paymentsEmpty")->isVisible());
    // The totals have nothing to add up without payments, so the empty state replaces the header
    // instead of standing under it.
    QVERIFY(!child(screen, "paymentsHeader")->isVisible());
    // The empty state alone stands 60 pixels below the top.
    QCOMPARE(child(screen, "paymentsEmpty")->mapTo(child(screen, "paymentsContent"), QPoint(0, 0)).y(), 60);
    test_support::saveScreenshot(&app.root(), QStringLiteral("partner_payments_empty"));
  }

  void newPayment_data() {
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QByteArray>("sent");  // the amount as the body carries it
    // The amount is a good one here, so the missing partner alone causes the refusal. Refused rows
    // leave the last column empty, because the test returns before it reads it.
    QTest::newRow("no partner") << false << "500" << "Please select partner and enter amount" << QByteArray();
    QTest::newRow("no amount") << true << "" << "Please select partner and enter amount" << QByteArray();
    QTest::newRow("negative") << true << "-50" << "Enter an amount above 0" << QByteArray();
    QTest::newRow("letters") << true << "abc" << "Enter an amount above 0" << QByteArray();
    // A general number parser would read this as 1000. The form accepts plain digits only, so it
    // is refused like letters.
    QTest::newRow("exponent form") << true << "1e3" << "Enter an amount above 0" << QByteArray();
    // Minus zero is not above 0, so it gets the same message as a negative amount.
    QTest::newRow("minus zero") << true << "-0" << "Enter an amount above 0" << QByteArray();
    // The text is a plain number, but far above the largest amount allowed, so it gets the message
    // that names the limit.
    QTest::newRow("twenty digits") << true << "12345678901234567890" << "Amount can be at most 999,999,999,999,999" << QByteArray();
    QTest::newRow("fine") << true << "500" << "Payment recorded" << QByteArray("500.0");
    // The blanks around the amount are dropped, and the number is written in its shortest form:
    // 1500.50 goes out as 1500.5, while the 500 above goes out as 500.0.
    QTest::newRow("two decimals and blanks") << true << " 1500.50 " << "Payment recorded" << QByteArray("1500.5");
  }
  void newPayment() {
    QFETCH(bool, choose);
    QFETCH(QString, amount);
    QFETCH(QString, snack);
    QFETCH(QByteArray, sent);
    const auto shop = f.newCase();
    const long long p = addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    test_support::AppFixture app(new PartnerPaymentsScreen());
    SnackLog snacks(app.messenger());
    auto* screen = shown<PartnerPaymentsScreen>(app);
    press(child<QAbstractButton>(screen, "newPaymentButton"));
    QTRY_VERIFY(qobject_cast<PartnerPaymentFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<PartnerPaymentFormScreen*>(app.top()->content());
    // The form loads the partners for its picker. The spy is made only while that load is running:
    // if the signal had come already, the spy would wait for its full time and fail.
    if (form->isLoading()) QVERIFY(QSignalSpy(form, &PartnerPaymentFormScreen::partnersLoaded).wait(test_support::ceilingMs()));
    auto* picker = child<QComboBox>(form, "paymentPartnerPicker");
    // Nobody is preselected, so a payment cannot be booked to the first partner by oversight.
    QCOMPARE(picker->currentIndex(), -1);
    if (choose) picker->setCurrentIndex(0);
    child<QLineEdit>(form, "paymentAmountField")->setText(amount);
    child<QLineEdit>(form, "paymentNotesField")->setText(choose ? kUrdu : QString());
    // The history page has already sent a GET to the same path. Without clearing it, that GET
    // would be at(0) and the refusal check would see it as a request.
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "savePaymentButton"));
    if (snack != QLatin1String("Payment recorded")) {
      QTRY_COMPARE(snacks.all(), QStringList{snack});
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("/partner-payments").isEmpty(); }));
      return;
    }
    // The save closes the form and the history loads again; the entry count below comes from that
    // load.
    QVERIFY(waitLoaded(screen));
    QCOMPARE(f.requestsTo("/partner-payments").at(0).method, QByteArray("POST"));
    QCOMPARE(f.requestsTo("/partner-payments").at(0).body,
             QByteArray("{\"partner_id\":") + QByteArray::number(p) + ",\"amount\":" + sent + ",\"notes\":\"" + kUrduBytes + "\"}");
    QVERIFY(snacks.all().contains(snack));
    QCOMPARE(labelText(screen, "paymentsEntries"), QStringLiteral("1"));
  }

  // The server stored the payment but answered 201 with an empty body: that is a recorded
  // payment, and a second press while the save runs sends nothing.
  void aPaymentAnsweredWithAnEmptyBodyIsRecordedOnce() {
    const auto shop = f.newCase();
    addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    test_support::AppFixture app(new PartnerPaymentsScreen());
    SnackLog snacks(app.messenger());
    auto* screen = shown<PartnerPaymentsScreen>(app);
    press(child<QAbstractButton>(screen, "newPaymentButton"));
    QTRY_VERIFY(qobject_cast<PartnerPaymentFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<PartnerPaymentFormScreen*>(app.top()->content());
    if (form->isLoading()) QVERIFY(QSignalSpy(form, &PartnerPaymentFormScreen::partnersLoaded).wait(test_support::ceilingMs()));
    child<QComboBox>(form, "paymentPartnerPicker")->setCurrentIndex(0);
    child<QLineEdit>(form, "paymentAmountField")->setText(QStringLiteral("500"));
    test_support::Reply empty = test_support::Reply::raw(201, "application/json", "");
    // The delay keeps the save running while the second click and the Return key arrive. With an
    // instant answer they could fall after the save had ended and would prove nothing.
    empty.delayMs = 300;
    f.server.setReply("POST", "/api/partner-payments", empty);
    f.server.clearRequests();
    auto* save = child<QAbstractButton>(form, "savePaymentButton");
    // The button is clicked directly, not through press(), which demands an enabled button: the
    // second click is meant to arrive while the save may have it disabled.
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QTest::keyClick(child<QLineEdit>(form, "paymentAmountField"), Qt::Key_Return);
    QTRY_VERIFY(snacks.all().contains(QStringLiteral("Payment recorded")));
    int posts = 0;
    // The history's reload is a GET to the same path, so the requests have to be told apart by
    // their method.
    for (const auto& r : f.requestsTo("/partner-payments")) posts += r.method == "POST" ? 1 : 0;
    QCOMPARE(posts, 1);
    QVERIFY(!snacks.all().join(u'|').contains(QStringLiteral("Error")));
    QTRY_COMPARE(app.top()->content(), static_cast<QWidget*>(screen));
  }

  // The partner drop-down opens below its field, over neither the field nor the page's bar, and
  // shows whole rows: every partner while they fit, the first ten then (scrolling for the rest).
  void paymentPartnerPickerShowsWholeRows_data() {
    QTest::addColumn<int>("partners");
    QTest::addColumn<bool>("chosen");  // the last partner chosen before it opens
    // Some styles open a drop-down so that the chosen row lies over the field. Choosing the last
    // partner is the case in which the list would move up furthest.
    QTest::newRow("3, the last chosen") << 3 << true;
    QTest::newRow("4") << 4 << false;
    QTest::newRow("14, the last chosen") << 14 << true;
  }
  void paymentPartnerPickerShowsWholeRows() {
    QFETCH(int, partners);
    QFETCH(bool, chosen);
    const auto shop = f.newCase();
    for (int i = 0; i < partners; ++i) {
      addPartner(f, shop.tenantId, QStringLiteral(R"({"name":"Partner %1"})").arg(i + 1).toUtf8().constData());
    }
    test_support::AppFixture app;
    app.navigator().pushPage(new PartnerPaymentFormScreen());
    auto* form = qobject_cast<PartnerPaymentFormScreen*>(app.top()->content());
    if (form->isLoading()) QVERIFY(QSignalSpy(form, &PartnerPaymentFormScreen::partnersLoaded).wait(test_support::ceilingMs()));
    auto* picker = child<QComboBox>(form, "paymentPartnerPicker");
    QCOMPARE(picker->count(), partners);
    if (chosen) picker->setCurrentIndex(partners - 1);
    picker->showPopup();
    QAbstractItemView* view = picker->view();
    QTRY_VERIFY(view->isVisible());
    test_support::saveScreenshot(view->window(), QStringLiteral("payment_partner_picker_") + QString::number(partners));
    // A popup is a window of its own, so its geometry is in screen coordinates. The field is
    // mapped to the screen as well before the two are compared.
    const QRect popup = view->window()->geometry();
    const QRect field(picker->mapToGlobal(QPoint(0, 0)), picker->size());
    // (Its border may share the field's last line.)
    QVERIFY2(popup.top() >= field.bottom(), qPrintable(QStringLiteral("the list opens at %1, over the field (%2 to %3)")
                                                       .arg(popup.top()).arg(field.top()).arg(field.bottom())));
    // The bar's lower edge on the screen is the form's top plus the bar's height.
    QVERIFY(popup.top() >= form->mapToGlobal(QPoint(0, 0)).y() + child<QWidget>(form, "appBar")->height());
    const int shown = view->viewport()->height();
    int whole = 0;
    for (int row = 0; row < partners; ++row) {
      const QRect r = view->visualRect(view->model()->index(row, 0));
      // Rows wholly above or below the viewport are scrolled away and do not count. Any other row
      // shows at least in part and has to fit completely.
      if (r.bottom() < 0 || r.top() >= shown) continue;
      // bottom() is the row's last pixel line, so in a viewport 300 high it may be 299 at most.
      QVERIFY2(r.top() >= 0 && r.bottom() < shown,
               qPrintable(QStringLiteral("row %1 is cut: %2 to %3 of %4").arg(row).arg(r.top()).arg(r.bottom()).arg(shown)));
      ++whole;
    }
    // With 3 or 4 partners all of them show at once; with 14 the list stops at 10 and the others
    // are reached by scrolling.
    QCOMPARE(whole, std::min(partners, 10));
    picker->hidePopup();
  }

  // ---- Capital ledger -------------------------------------------------------------------------

  void ledger() {
    const auto shop = f.newCase();
    const long long p = addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    // The records are inserted out of date order, the oldest last, so the order on the page has to
    // come from sorting. One has a type the page does not know, and one note holds tags that must
    // appear as text.
    for (const char* t : {R"({"type":"initial_investment","amount":500,"date":"2024-04-30T10:00:00","note":"Opening"})",
                          R"({"type":"profit_share","amount":200,"date":"2024-05-01"})",
                          R"({"type":"withdrawal","amount":300,"date":"2024-05-03","note":"<i>cash</i>"})",
                          R"({"type":"bonus","amount":100,"date":"2024-01-01"})"}) {
      Json row = parse(t);
      row["partner_id"] = p;
      f.shop.insert(shop.tenantId, "capital_transactions", row);
    }
    test_support::AppFixture app(new PartnersScreen());
    auto* list = shown<PartnersScreen>(app);
    pressCardAction(list, 0, PartnersScreen::CapitalAction);
    QTRY_VERIFY(qobject_cast<CapitalTransactionsScreen*>(app.top()->content()));
    auto* ledger = shown<CapitalTransactionsScreen>(app);
    // Investments take in the profit share as well: 500 + 200 = 700. The net is 700 - 300 = 400.
    // The "bonus" of 100 is in none of the three sums, as its type says neither in nor out.
    QCOMPARE(labelText(ledger, "sumInvestments"), QStringLiteral("Rs 700"));
    QCOMPARE(labelText(ledger, "sumWithdrawals"), QStringLiteral("Rs 300"));
    QCOMPARE(labelText(ledger, "sumNet"), QStringLiteral("Rs 400"));
    // Newest first; a type outside the table shows its own text and no sign.
    QCOMPARE(rowTexts(ledger->listView()),
             (QStringList{"Withdrawal, 3 May 2024, <i>cash</i>, - Rs 300", "Profit Share, 1 May 2024, + Rs 200",
                          "Initial Investment, 30 Apr 2024, Opening, + Rs 500", "bonus, 1 Jan 2024, Rs 100"}));
    // The size is cast because QCOMPARE wants both sides to have the same type.
    QCOMPARE(ledger->transactions().size(), size_t(4));
    test_support::saveScreenshot(&app.root(), QStringLiteral("capital_ledger"));
    // Closing the ledger reloads the partners.
    f.server.clearRequests();
    press(child<QAbstractButton>(ledger, "appBarBack"));
    QVERIFY(waitLoaded(list));
  }

  // A long ledger with long notes: painted rows, newest first; scrolled to the end, the last card
  // stands clear of the page's button and of the support chat button's place above it, on both
  // screen sizes.
  void longLedger_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1366x768") << QSize(1366, 768);
  }
  void longLedger() {
    QFETCH(QSize, window);
    const auto shop = f.newCase();
    const long long p = addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    const QString longNote = QStringLiteral("Cash handed over at the Hall Road counter against receipt ").repeated(4);
    for (int i = 0; i < 1500; ++i) {
      Json t = Json::object();
      // Odd records are withdrawals and even ones investments. The newest is number 1499, so the
      // first row has to be a withdrawal.
      t["type"] = i % 2 ? "withdrawal" : "initial_investment";
      t["amount"] = 1000 + i;
      t["date"] = QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate).toStdString();
      // Every fourth record has a null note, the others a long one, so tall and short rows are
      // mixed. Record 0, the oldest and so the last row, is one of those without a note.
      t["note"] = i % 4 ? Json(longNote.toStdString()) : Json(nullptr);
      t["partner_id"] = p;
      f.shop.insert(shop.tenantId, "capital_transactions", t);
    }
    test_support::AppFixture app;
    app.root().resize(window);
    auto route = app.navigator().pushPage(new CapitalTransactionsScreen(p, QStringLiteral("Imran")));
    auto* ledger = shown<CapitalTransactionsScreen>(app);
    ui::RecordListView* list = ledger->listView();
    QCOMPARE(list->model()->rowCount(), 1500);
    // Day 1499 counted from 1 January 2020: 1461 days lead to 1 January 2024, and the remaining 38
    // to 8 February.
    QVERIFY(rowTexts(list).at(0).startsWith(QStringLiteral("Withdrawal, 8 Feb 2024, ")));
    QVERIFY2(ledger->findChildren<QWidget*>().size() < 100, "a widget per transaction");
    QTRY_VERIFY(!list->visualRect(list->model()->index(1499, 0)).isEmpty());
    test_support::saveScreenshot(&app.root(), QStringLiteral("capital_long_") + QString::number(window.width()));
    list->scrollToBottom();
    test_support::settle();
    const QRect last = list->visualRect(list->model()->index(1499, 0));
    // The row's rectangle is moved from viewport to page coordinates, so that it can be compared
    // with the page's button.
    const QRect lastOnPage(list->viewport()->mapTo(ledger, last.topLeft()), last.size());
    const QRect button = child<QWidget>(ledger, "newTransactionButton")->geometry();
    // The chat button is not part of this test. Its place is worked out from the page's button: up
    // by the gap, then up by the circle's diameter. The last card has to end above that line, or
    // the chat button would cover it.
    const int chatTop = button.top() - SupportChatButton::kGap - SupportChatButton::kDiameter;
    QVERIFY2(lastOnPage.bottom() < chatTop, qPrintable(QStringLiteral("the last card ends at %1, the chat button's place begins at %2")
                                                        .arg(lastOnPage.bottom()).arg(chatTop)));
    test_support::saveScreenshot(&app.root(), QStringLiteral("capital_long_end_") + QString::number(window.width()));
  }

  // A failed transactions request shows the failure with "Retry", not an empty ledger.
  void ledgerFailureOffersRetry() {
    const auto shop = f.newCase();
    const long long p = addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    test_support::AppFixture app;
    int calls = 0;
    // The failure is tied to the path instead of being queued, so it hits the transactions
    // whatever else the page loads and in whatever order. The counter goes up only when the path
    // matches, so the first such request fails and later ones reach the shop.
    f.server.setHandler([this, &calls](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.path().endsWith("/capital-transactions") && calls++ == 0) return test_support::Reply::json(500, QByteArray("{}"));
      return f.shop.handle(r);
    });
    auto route = app.navigator().pushPage(new CapitalTransactionsScreen(p, QStringLiteral("Imran")));
    auto* ledger = shown<CapitalTransactionsScreen>(app);
    // Gives the server back to the shop. The handler above holds a reference to the local counter
    // and must not be called once this test has returned.
    f.shop.install(f.server);
    auto* error = child<ui::ErrorView>(ledger, "capitalError");
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Failed to load capital transactions"));
    // The sums are hidden along with the list, because zeros shown after a failed load would read
    // as a real balance.
    QVERIFY(!child(ledger, "sumNet")->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("capital_error"));
    press(error->retryButton());
    QVERIFY(waitLoaded(ledger));
    QVERIFY(child(ledger, "capitalEmpty")->isVisible());
    test_support::saveScreenshot(&app.root(), QStringLiteral("capital_empty"));
    QCOMPARE(labelText(ledger, "sumNet"), QStringLiteral("Rs 0"));
  }

  // "New Transaction" preselects the ledger's partner; the body as sent; refusals.
  void newTransaction() {
    const auto shop = f.newCase();
    // This partner comes first in the list, so finding "Imran" in the picker proves a match by id
    // and not just the first entry.
    addPartner(f, shop.tenantId, R"({"name":"First"})");
    const long long p = addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    auto route = app.navigator().pushPage(new CapitalTransactionsScreen(p, QStringLiteral("Imran")));
    auto* ledger = shown<CapitalTransactionsScreen>(app);
    press(child<QAbstractButton>(ledger, "newTransactionButton"));
    QTRY_VERIFY(qobject_cast<CapitalTransactionFormScreen*>(app.top()->content()));
    auto* form = qobject_cast<CapitalTransactionFormScreen*>(app.top()->content());
    QCOMPARE(child<QComboBox>(form, "capitalPartnerPicker")->currentText(), QStringLiteral("Imran"));
    QCOMPARE(form->typeKey(), QStringLiteral("initial_investment"));
    QVERIFY(child<QPushButton>(form, "chip_initial_investment")->isChecked());
    press(child<QAbstractButton>(form, "chip_withdrawal"));
    QCOMPARE(form->typeKey(), QStringLiteral("withdrawal"));
    QVERIFY(!child<QPushButton>(form, "chip_initial_investment")->isChecked());
    QCOMPARE(labelText(form, "capitalSignText"), QStringLiteral("- Rs "));
    f.server.clearRequests();
    // Each of the four refused amounts brings its own message, and the form stays open in between.
    // The last one is the empty field.
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("abc"), QString()}) {
      child<QLineEdit>(form, "capitalAmountField")->setText(bad);
      press(child<QAbstractButton>(form, "saveTransactionButton"));
    }
    QTRY_COMPARE(snacks.all(), QStringList(4, QStringLiteral("Enter a valid amount")));
    // Nothing is sent, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
    // Clears the four refusals, so that the later check sees messages from the save alone.
    snacks.clear();
    child<QLineEdit>(form, "capitalAmountField")->setText(QStringLiteral(" 12.5 "));
    // A note of blanks alone counts as no note and is sent as null, not as spaces or an empty
    // string.
    child<QPlainTextEdit>(form, "capitalNoteField")->setPlainText(QStringLiteral("   "));
    form->setDate(QDate(2024, 3, 5));
    QCOMPARE(child<QPushButton>(form, "capitalDateField")->text(), QStringLiteral("5 Mar 2024"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("capital_form"));
    press(child<QAbstractButton>(form, "saveTransactionButton"));
    QVERIFY(waitLoaded(ledger));
    const QByteArray path = QByteArray("/partners/") + QByteArray::number(p) + "/capital-transactions";
    // The ledger's reload uses the same path, but it follows the save, so the first request is the
    // POST.
    QCOMPARE(f.requestsTo(path).at(0).method, QByteArray("POST"));
    QCOMPARE(f.requestsTo(path).at(0).body,
             QByteArray(R"({"type":"withdrawal","amount":12.5,"date":"2024-03-05","note":null,"item_id":null})"));
    QVERIFY(snacks.all().contains(QStringLiteral("Transaction saved")));
    // The amount is kept as 12.5 and rounded only for display, halves going away from zero: 12.5
    // reads 13 and -12.5 reads -13.
    QCOMPARE(labelText(ledger, "sumWithdrawals"), QStringLiteral("Rs 13"));
    QCOMPARE(labelText(ledger, "sumNet"), QStringLiteral("Rs -13"));
  }

  // Twenty transactions with a note saved one after another from the ledger: after each save the
  // ledger shows one card more and the window keeps answering (a ledger of a few cards once
  // showed and hid its scroll bar for ever after the fifth).
  void ledgerTakesTwentySavesInARow() {
    const auto shop = f.newCase();
    const long long p = addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    test_support::AppFixture app;
    auto route = app.navigator().pushPage(new CapitalTransactionsScreen(p, QStringLiteral("Imran")));
    auto* ledger = shown<CapitalTransactionsScreen>(app);
    auto* list = child<QAbstractItemView>(ledger, "capitalList");
    for (int n = 1; n <= 20; ++n) {
      press(child<QAbstractButton>(ledger, "newTransactionButton"));
      QTRY_VERIFY(qobject_cast<CapitalTransactionFormScreen*>(app.top()->content()));
      auto* form = app.top()->content();
      child<QLineEdit>(form, "capitalAmountField")->setText(QString::number(100 * n));
      child<QPlainTextEdit>(form, "capitalNoteField")->setPlainText(QStringLiteral("Instalment %1").arg(n));
      press(child<QAbstractButton>(form, "saveTransactionButton"));
      // Both conditions are needed. The form closes before the ledger has loaded again, and the
      // next round presses the ledger's button and counts on n rows being there.
      QVERIFY2(QTest::qWaitFor([&] { return app.top()->content() == ledger && list->model()->rowCount() == n; }, test_support::ceilingMs()),
               qPrintable(QStringLiteral("save %1").arg(n)));
      bool answered = false;
      // A zero timer fires once control is back in the event loop. If the view were stuck laying
      // itself out over and over within one event, the timer would not run and the wait below
      // would end in failure.
      QTimer::singleShot(0, ledger, [&] { answered = true; });
      QVERIFY2(QTest::qWaitFor([&] { return answered; }, test_support::ceilingMs()),
               qPrintable(QStringLiteral("the window stopped answering after save %1").arg(n)));
    }
  }

  // The capital form against the shop: an amount that reads goes out as typed; one the shared
  // rule refuses sends nothing.
  void capitalAmounts_data() {
    QTest::addColumn<QString>("amount");
    // One column serves both outcomes. A result starting with a digit is the amount expected in
    // the body, anything else is the message expected on refusal, so a row must not leave it
    // empty.
    QTest::addColumn<QString>("result");  // the amount as sent, or the message
    QTest::newRow("two decimals") << "1500.50" << "1500.5";
    // Twelve digits before the point and two after still fit a double, so the amount goes out
    // exactly as typed, with no rounding and no exponent.
    QTest::newRow("fourteen digits") << "999999999999.99" << "999999999999.99";
    QTest::newRow("exponent form") << "1e20" << "Enter a valid amount";
    QTest::newRow("minus zero") << "-0" << "Enter a valid amount";
    QTest::newRow("twenty digits") << "12345678901234567890" << "Amount can be at most 999,999,999,999,999";
  }
  void capitalAmounts() {
    QFETCH(QString, amount);
    QFETCH(QString, result);
    const auto shop = f.newCase();
    const long long p = addPartner(f, shop.tenantId, R"({"name":"Imran"})");
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // The form is opened on its own, with the partner records handed to it, so no ledger page
    // takes part and the route reports how the form ended.
    auto route = app.navigator().pushPage(new CapitalTransactionFormScreen(partnerRecords(f.shop.records(shop.tenantId, "partners")), p));
    auto* form = qobject_cast<CapitalTransactionFormScreen*>(app.top()->content());
    form->setDate(QDate(2024, 3, 5));
    child<QLineEdit>(form, "capitalAmountField")->setText(amount);
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "saveTransactionButton"));
    const QByteArray path = QByteArray("/partners/") + QByteArray::number(p) + "/capital-transactions";
    if (!result.front().isDigit()) {
      QTRY_COMPARE(snacks.all(), QStringList{result});
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
      return;
    }
    // The form closes with a confirmed result once the save has succeeded. Waiting on the route
    // ensures that the request is in the log before its body is read.
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(route)));
    QCOMPARE(f.requestsTo(path).at(0).body,
             QStringLiteral(R"({"type":"initial_investment","amount":%1,"date":"2024-03-05","note":null,"item_id":null})")
                 .arg(result)
                 .toUtf8());
  }

  // A ledger whose partner is not in the list it loaded preselects nobody: Save asks for a
  // partner rather than book the money for the first one.
  void capitalFormWithoutTheLedgersPartner() {
    const auto shop = f.newCase();
    const long long other = addPartner(f, shop.tenantId, R"({"name":"First"})");
    test_support::AppFixture app;
    SnackLog snacks(app.messenger());
    // No record has the id other + 100, which stands for a ledger whose partner has left the list.
    auto route = app.navigator().pushPage(new CapitalTransactionFormScreen(partnerRecords(f.shop.records(shop.tenantId, "partners")), other + 100));
    auto* form = qobject_cast<CapitalTransactionFormScreen*>(app.top()->content());
    auto* picker = child<QComboBox>(form, "capitalPartnerPicker");
    QCOMPARE(picker->currentIndex(), -1);
    // The amount is a good one, so the missing partner is the only reason left for refusing.
    child<QLineEdit>(form, "capitalAmountField")->setText(QStringLiteral("500"));
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "saveTransactionButton"));
    QTRY_COMPARE(snacks.all(), QStringList{QStringLiteral("Choose a partner")});
    QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
    picker->setCurrentIndex(0);
    press(child<QAbstractButton>(form, "saveTransactionButton"));
    QVERIFY(ui::isConfirmed(test_support::AppFixture::waitFor(route)));
    // One request in all, sent under the id of the partner that was picked; the refused press
    // before it added none.
    QCOMPARE(f.requestsTo(QByteArray("/partners/") + QByteArray::number(other) + "/capital-transactions").size(), 1);
  }

  // A partner record without an id is never sent as partner 0: each page refuses it with a message.
  void partnersWithoutAnIdAreRefused() {
    f.newCase();
    // The partner list is answered with a record that has no id. All other requests get a 500, so
    // a save sent by mistake could not pass as a success.
    f.server.setHandler([](const test_support::RecordedRequest& r) -> std::optional<test_support::Reply> {
      if (r.method == "GET" && r.path() == "/api/partners") {
        return test_support::Reply::json(200, QByteArray(R"([{"name":"Loose","profit_percent":10}])"));
      }
      return test_support::Reply::json(500, QByteArray("{}"));
    });
    {
      test_support::AppFixture app(new PartnersScreen());
      SnackLog snacks(app.messenger());
      auto* screen = shown<PartnersScreen>(app);
      pressCardAction(screen, 0, PartnersScreen::CapitalAction);
      QTRY_COMPARE(snacks.all(), QStringList{QStringLiteral("This partner has no id")});
      QCOMPARE(app.top()->content(), screen);
    }
    {
      test_support::AppFixture app;
      SnackLog snacks(app.messenger());
      app.navigator().pushPage(new PartnerPaymentFormScreen());
      auto* form = qobject_cast<PartnerPaymentFormScreen*>(app.top()->content());
      if (form->isLoading()) QVERIFY(QSignalSpy(form, &PartnerPaymentFormScreen::partnersLoaded).wait(test_support::ceilingMs()));
      child<QComboBox>(form, "paymentPartnerPicker")->setCurrentIndex(0);
      child<QLineEdit>(form, "paymentAmountField")->setText(QStringLiteral("500"));
      press(child<QAbstractButton>(form, "savePaymentButton"));
      QTRY_COMPARE(snacks.all(), QStringList{QStringLiteral("This partner has no id: choose another")});
    }
    {
      test_support::AppFixture app;
      SnackLog snacks(app.messenger());
      // The form is asked for partner 0 on purpose. If a missing id were read as 0, this record
      // would match and be preselected.
      app.navigator().pushPage(new CapitalTransactionFormScreen(partnerRecords(Json::parse(R"([{"name":"Loose"}])")), 0));
      auto* form = app.top()->content();
      auto* picker = child<QComboBox>(form, "capitalPartnerPicker");
      QCOMPARE(picker->currentIndex(), -1);  // no entry stands for partner 0
      picker->setCurrentIndex(0);
      child<QLineEdit>(form, "capitalAmountField")->setText(QStringLiteral("500"));
      press(child<QAbstractButton>(form, "saveTransactionButton"));
      QTRY_COMPARE(snacks.all(), QStringList{QStringLiteral("This partner has no id: choose another")});
    }
    // The log is not cleared between the three blocks, so this covers all of them: the pages
    // loaded their lists, and nothing was created.
    for (const auto& r : f.server.requests()) QCOMPARE(r.method, QByteArray("GET"));
  }

  // A partner's Profit % may not bring the partners' total above 100; what the others hold is named.
  void profitSharesStayWithin100_data() {
    QTest::addColumn<int>("edit");  // the card to edit; -1: a new partner
    QTest::addColumn<QString>("profit");
    QTest::addColumn<QString>("result");  // the profit_percent sent, or the message
    // Sana holds 60 and Imran 40, which leaves 0 for a third partner.
    QTest::newRow("a third partner at 100") << -1 << "100"
                                            << "The other partners already hold 100% of the profit: Profit % can be at most 0";
    // A share of 0 still fits beside a full 100, so the limit itself is allowed.
    QTest::newRow("a third partner at 0") << -1 << "0" << "0.0";
    // The partner being edited is left out of what the others hold. For Sana that is Imran's 40,
    // so 60 fits exactly, and the blanks around the number are dropped.
    QTest::newRow("the first raised within the total") << 0 << " 60 " << "60.0";
    // For Imran the others hold 60, so at most 40 is left and 40.5 is refused. The comparison is
    // made on the fraction, not on a rounded share.
    QTest::newRow("the second raised past the total") << 1 << "40.5"
                                                      << "The other partners already hold 60% of the profit: Profit % can be at most 40";
  }
  void profitSharesStayWithin100() {
    QFETCH(int, edit);
    QFETCH(QString, profit);
    QFETCH(QString, result);
    const auto shop = f.newCase();
    addPartner(f, shop.tenantId, R"({"name":"Sana","phone":"","address":"","profit_percent":60})");
    // This share is stored as text. It has to be counted as 40 like a number, or the messages
    // would name 60% where the rows expect 100%.
    addPartner(f, shop.tenantId, R"({"name":"Imran","phone":"","address":"","profit_percent":"40"})");
    test_support::AppFixture app(new PartnersScreen());
    SnackLog snacks(app.messenger());
    auto* screen = shown<PartnersScreen>(app);
    QCOMPARE(screen->listView()->model()->rowCount(), 2);
    if (edit < 0) {
      press(child<QAbstractButton>(screen, "newPartnerButton"));
    } else {
      pressCardAction(screen, edit, PartnersScreen::EditAction);
    }
    QTRY_VERIFY(qobject_cast<PartnerFormScreen*>(app.top()->content()));
    auto* form = app.top()->content();
    if (edit < 0) child<QLineEdit>(form, "partnerNameField")->setText(QStringLiteral("Third"));
    child<QLineEdit>(form, "partnerProfitField")->setText(profit);
    f.server.clearRequests();
    press(child<QAbstractButton>(form, "partnerSave"));
    // As with the capital amounts, the first character of the result tells a number to be sent
    // from a message to be shown.
    if (!result.front().isDigit()) {
      QTRY_COMPARE(snacks.all(), QStringList{result});
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse([&] { return !f.requestsTo("/partners").isEmpty(); }));
      return;
    }
    QVERIFY(waitLoaded(screen));
    QList<QByteArray> saves;
    for (const auto& r : f.server.requests()) {
      // The list's reload is in the log too, so the saves are picked by method. The path is
      // matched by its beginning because an update has the partner's id after it.
      if (r.method == (edit < 0 ? QByteArray("POST") : QByteArray("PUT")) && r.path().startsWith("/api/partners")) saves << r.body;
    }
    QCOMPARE(saves.size(), 1);
    // The comma in the pattern ends the number: "60.0," cannot match a longer value such as 60.05.
    QVERIFY2(saves[0].contains(QStringLiteral(R"("profit_percent":%1,)").arg(result).toUtf8()), saves[0].constData());
  }

  void factoryMakesThePages() {
    f.newCase();
    // The factory's pages have no parent here, so the test owns them and deletes them at the end.
    std::unique_ptr<QWidget> a(screens::partnersScreen());
    std::unique_ptr<QWidget> b(screens::partnerPaymentsScreen());
    QCOMPARE(a->objectName(), QStringLiteral("PartnersScreen"));
    QCOMPARE(b->objectName(), QStringLiteral("PartnerPaymentsScreen"));
    QVERIFY(test_support::waitForQuiet());  // their loads end before they go
  }
};

// Runs this class's tests with the arguments given and returns Qt Test's result, which is 0 when
// all of them passed. The test object lives on the stack for the whole run, and its fixture with
// it.
int runPartnersPagesTests(int argc, char** argv) {
  PartnersPagesTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_partners_pages.moc"
