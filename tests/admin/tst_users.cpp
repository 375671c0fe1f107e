// Team members: the cards, the form's bodies against the fake shop, the PIN guard on removal and
// on a password change, removing one's own account, and one request per double click.
#include <QScrollBar>

#include "admin/admin_fixture.h"
#include "screens/settings/users_screen.h"
#include "support/test_env.h"
#include "ui/record_list.h"

using namespace admin_test;
using test_support::AppFixture;

namespace {

UsersScreen* openUsers(AppFixture& app) {
  auto* screen = new UsersScreen();
  QSignalSpy loaded(screen, &UsersScreen::loadFinished);
  app.navigator().pushPage(screen);
  if (!loaded.wait(test_support::ceilingMs())) qWarning("the team did not load");
  test_support::settle();
  return screen;
}

// The names on the cards, in order.
QStringList cardNames(UsersScreen* screen) {
  QStringList out;
  const auto* model = qobject_cast<const ui::RecordListModel*>(screen->listView()->model());
  for (int row = 0; row < model->rowCount(); ++row) out << users_ui::shownName(*model->records(), model->recordAt(row));
  return out;
}

// The row of the card that shows `name`, or -1.
int rowOf(UsersScreen* screen, const QString& name) { return int(cardNames(screen).indexOf(name)); }

// Clicks a card's painted button as a person does.
void pressOnCard(UsersScreen* screen, const QString& name, int action) {
  ui::RecordListView* list = screen->listView();
  const QRect button = list->actionRect(rowOf(screen, name), action);
  QVERIFY2(!button.isEmpty(), qPrintable(name));
  QTest::mouseMove(list->viewport(), button.center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
}

}  // namespace

class UsersTest : public QObject {
  Q_OBJECT
  AdminShop f;

private Q_SLOTS:
  void initTestCase() { f.start(); }

  void namesAndInitials_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initial");
    QTest::newRow("a name") << R"({"name": "sara khan"})" << "sara khan" << "S";
    QTest::newRow("an empty name") << R"({"name": ""})" << "" << "?";
    QTest::newRow("no name") << R"({})" << "No name" << "N";
    QTest::newRow("a null name") << R"({"name": null})" << "No name" << "N";
    QTest::newRow("blanks are a name") << R"({"name": " x"})" << " x" << " ";
    QTest::newRow("a character outside the basic plane") << R"({"name": "😀 Ali"})" << "😀 Ali" << "😀";
  }
  void namesAndInitials() {
    QFETCH(QString, member);
    QFETCH(QString, name);
    QFETCH(QString, initial);
    const Json m = decodeJson(member);
    QCOMPARE(users_ui::shownName(m), name);
    QCOMPARE(users_ui::initialOf(users_ui::shownName(m)), initial);
  }

  // The list, then a new member through the form: the body as typed, the list read again.
  void addMemberSendsTheFormAndReloads() {
    const auto owner = f.newCase();
    f.shop.addUser(owner.tenantId, QStringLiteral("Staff One"), QStringLiteral("staff1@admin.test"), QStringLiteral("staff123"));
    AppFixture app;
    SnackLog snacks(app.messenger());
    UsersScreen* screen = openUsers(app);
    QCOMPARE(cardNames(screen), (QStringList{"Owner", "Staff One"}));
    // One painted card per member, said with its name and e-mail; its buttons name the member.
    QCOMPARE(rowTexts(screen->listView()).at(1), QStringLiteral("Staff One, staff1@admin.test"));
    const QList<ui::RowAction> actions = screen->listView()->actionsOf(1);
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0].name, QStringLiteral("Edit Staff One"));
    QCOMPARE(actions[1].name, QStringLiteral("Remove Staff One"));
    QCOMPARE(actions[1].tip, QStringLiteral("Remove"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("team_members"));

    QTest::mouseClick(child<QPushButton>(screen, "addMemberButton"), Qt::LeftButton);
    QVERIFY(waitForTop(app, "UserFormScreen"));
    QWidget* form = topContent(app, "UserFormScreen");
    QCOMPARE(child<QLabel>(form, "userFormTitle")->text(), QStringLiteral("Add Team Member"));
    QVERIFY(!child<QLabel>(form, "userEmailLocked"));
    auto* name = child<QLineEdit>(form, "userNameField");
    auto* email = child<QLineEdit>(form, "userEmailField");
    auto* password = child<QLineEdit>(form, "userPasswordField");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QTest::keyClicks(name, QStringLiteral("  New Person "));
    QTest::keyClicks(email, QStringLiteral(" new@admin.test "));
    QTest::keyClicks(password, QStringLiteral("     "));  // five blanks: too short
    test_support::saveScreenshot(&app.root(), QStringLiteral("team_member_form"));
    auto* save = child<QPushButton>(form, "userSaveButton");
    QCOMPARE(save->text(), QStringLiteral("Add Member"));
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(snacks.shown(), QStringList{"Password must be 6+ characters"});
    // (Had it been sent, the first request below would carry the five blanks.)
    QVERIFY(f.requestsTo("/users", "POST").isEmpty());

    // Six blanks pass the rule and are sent as typed (this server refuses them: the form stays
    // with what was typed); name and e-mail are trimmed.
    QTest::keyClicks(password, QStringLiteral(" "));
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return f.requestsTo("/users", "POST").size() == 1 && !static_cast<UserFormScreen*>(form)->isSaving(); }, test_support::ceilingMs()));
    QCOMPARE(f.requestsTo("/users", "POST")[0].body,
             QByteArray(R"({"name":"New Person","email":"new@admin.test","password":"      "})"));
    QCOMPARE(password->text(), QStringLiteral("      "));
    QVERIFY(snacks.shown().last().startsWith(QStringLiteral("Error: Failed to create user: ")));
    password->clear();
    QTest::keyClicks(password, QStringLiteral("new pass"));
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY2(QTest::qWaitFor([&] { return app.top()->content() == screen; }, test_support::ceilingMs()), qPrintable(snacks.all().join(u'|')));
    QVERIFY(QTest::qWaitFor([&] { return cardNames(screen).size() == 3; }, test_support::ceilingMs()));
    const auto posts = f.requestsTo("/users", "POST");
    QCOMPARE(posts.size(), 2);
    QCOMPARE(posts[1].body, QByteArray(R"({"name":"New Person","email":"new@admin.test","password":"new pass"})"));
    QCOMPARE(cardNames(screen), (QStringList{"Owner", "Staff One", "New Person"}));
    QVERIFY(snacks.shown().contains(QStringLiteral("Saved")));
  }

  void blankNameOrEmailIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::newRow("blank name") << "   " << "a@b.test";
    QTest::newRow("blank e-mail") << "Someone" << "  ";
  }
  void blankNameOrEmailIsRefused() {
    QFETCH(QString, name);
    QFETCH(QString, email);
    f.newCase();
    AppFixture app(new UserFormScreen());
    SnackLog snacks(app.messenger());
    QWidget* form = app.top()->content();
    QTest::keyClicks(child<QLineEdit>(form, "userNameField"), name);
    QTest::keyClicks(child<QLineEdit>(form, "userEmailField"), email);
    QTest::keyClicks(child<QLineEdit>(form, "userPasswordField"), QStringLiteral("secret123"));
    QTest::mouseClick(child<QPushButton>(form, "userSaveButton"), Qt::LeftButton);
    QTRY_COMPARE(snacks.shown(), QStringList{"Name and email required"});
    // Nothing is sent, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !f.server.requests().isEmpty(); }));
  }

  // Editing: the e-mail is locked but sent again; the password only when one is typed, under the
  // same six-character rule, and then only past the PIN guard.
  void updateBodies_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("snack");
    QTest::newRow("no password: the key is left out")
        << "" << QByteArray(R"({"name":"Staff Two","email":"staff2@admin.test"})") << "Saved";
    QTest::newRow("a new password is sent as typed")
        << " pass 1" << QByteArray(R"({"name":"Staff Two","email":"staff2@admin.test","password":" pass 1"})") << "Saved";
    QTest::newRow("a short new password is refused") << "abc" << QByteArray() << "Password must be 6+ characters";
  }
  void updateBodies() {
    QFETCH(QString, password);
    QFETCH(QByteArray, body);
    QFETCH(QString, snack);
    const auto owner = f.newCase();
    // Each case's member has an e-mail of its own (the fake shop keeps e-mails unique across shops).
    static int round = 0;
    const QString address = QStringLiteral("staff2-%1@admin.test").arg(++round);
    const auto staff = f.shop.addUser(owner.tenantId, QStringLiteral("Staff"), address, QStringLiteral("staff123"));
    body.replace("staff2@admin.test", address.toUtf8());
    AppFixture app;
    SnackLog snacks(app.messenger());
    UsersScreen* screen = openUsers(app);
    pressOnCard(screen, "Staff", UsersScreen::kEditAction);
    QVERIFY(waitForTop(app, "UserFormScreen"));
    QWidget* form = topContent(app, "UserFormScreen");
    QCOMPARE(child<QLabel>(form, "userFormTitle")->text(), QStringLiteral("Edit Team Member"));
    auto* email = child<QLineEdit>(form, "userEmailField");
    QVERIFY(!email->isEnabled());
    QCOMPARE(email->text(), address);
    QCOMPARE(child<QLabel>(form, "userEmailLocked")->text(), QStringLiteral("Email cannot be changed"));
    QVERIFY(child<QLineEdit>(form, "userPasswordField")->text().isEmpty());
    auto* name = child<QLineEdit>(form, "userNameField");
    name->clear();
    QTest::keyClicks(name, QStringLiteral(" Staff Two "));
    QTest::keyClicks(child<QLineEdit>(form, "userPasswordField"), password);
    QTest::mouseClick(child<QPushButton>(form, "userSaveButton"), Qt::LeftButton);
    if (body.isEmpty()) {
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse(
          [&] { return !f.requestsTo(QByteArray("/users/") + QByteArray::number(staff.userId), "PUT").isEmpty(); }));
      QCOMPARE(app.top()->content(), form);
    } else {
      QVERIFY2(QTest::qWaitFor([&] { return app.top()->content() == screen; }, test_support::ceilingMs()),
               qPrintable(snacks.all().join(u'|') + QString::fromUtf8(f.server.lastRequest().target + " " + f.server.lastRequest().body)));
      const auto puts = f.requestsTo(QByteArray("/users/") + QByteArray::number(staff.userId), "PUT");
      QCOMPARE(puts.size(), 1);
      QCOMPARE(puts[0].body, body);
      QVERIFY(QTest::qWaitFor([&] { return cardNames(screen).contains(QStringLiteral("Staff Two")); }, test_support::ceilingMs()));
      // The password check went through the guard only when a password was typed.
      QCOMPARE(f.requestsTo("/settings/password-settings", "GET").size(), password.isEmpty() ? 0 : 1);
    }
    QVERIFY(snacks.shown().contains(snack));
  }

  // The PIN guard: `delete` before removing a member. Another member's new password asks for the
  // PIN whenever one is set, with the edit rule on or off; one's own follows the edit rule.
  void pinGuard_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("editRule");
    QTest::addColumn<QString>("pin");  // empty: the dialog is dismissed; "none": no dialog
    QTest::addColumn<bool>("sent");
    for (const char* action : {"remove", "password"}) {
      QTest::addRow("%s, right PIN", action) << action << true << "4321" << true;
      QTest::addRow("%s, wrong PIN", action) << action << true << "9999" << false;
      QTest::addRow("%s, dismissed", action) << action << true << "" << false;
    }
    QTest::newRow("password, edit rule off, right PIN") << "password" << false << "4321" << true;
    QTest::newRow("password, edit rule off, dismissed") << "password" << false << "" << false;
    QTest::newRow("own password, edit rule off") << "own password" << false << "none" << true;
    QTest::newRow("own password, edit rule on, dismissed") << "own password" << true << "" << false;
  }
  void pinGuard() {
    QFETCH(QString, action);
    QFETCH(bool, editRule);
    QFETCH(QString, pin);
    QFETCH(bool, sent);
    const auto owner = f.newCase();
    static int round = 0;
    const auto staff = f.shop.addUser(owner.tenantId, QStringLiteral("Staff"),
                                      QStringLiteral("staff3-%1@admin.test").arg(++round), QStringLiteral("staff123"));
    if (action == u"own password") f.signIn(staff);
    Json flags = Json::object();
    flags["require_password_for_delete"] = true;
    flags["require_password_for_edit"] = editRule;
    f.shop.setPin(owner.tenantId, QStringLiteral("4321"), flags);
    AppFixture app;
    UsersScreen* screen = openUsers(app);
    const QByteArray path = QByteArray("/users/") + QByteArray::number(staff.userId);

    if (action == u"remove") {
      pressOnCard(screen, "Staff", UsersScreen::kRemoveAction);
    } else {
      pressOnCard(screen, "Staff", UsersScreen::kEditAction);
      QVERIFY(waitForTop(app, "UserFormScreen"));
      QWidget* form = topContent(app, "UserFormScreen");
      QTest::keyClicks(child<QLineEdit>(form, "userPasswordField"), QStringLiteral("newpass1"));
      QTest::mouseClick(child<QPushButton>(form, "userSaveButton"), Qt::LeftButton);
    }
    if (pin != u"none") QVERIFY(answerPin(app, pin));
    if (pin == u"9999") {
      // The server refuses the PIN: the dialog says so and stays; the user gives up.
      QWidget* dialog = topContent(app, "pinDialog");
      QVERIFY(QTest::qWaitFor([&] { return child<QLabel>(dialog, "pinError")->isVisible(); }, test_support::ceilingMs()));
      QVERIFY(answerPin(app, QString()));
    }
    if (sent && action == u"remove") {
      QVERIFY(waitForTop(app, "deleteUserDialog"));
      QVERIFY(clickInTop(app, "dialogConfirm"));
    }
    if (sent) {
      QVERIFY(QTest::qWaitFor([&] { return !f.requestsTo(path).isEmpty(); }, test_support::ceilingMs()));
      // Sent once: no second request follows.
      QVERIFY(test_support::staysFalse([&] { return f.requestsTo(path).size() > 1; }));
      QCOMPARE(f.requestsTo(path)[0].method, QByteArray(action == u"remove" ? "DELETE" : "PUT"));
      QCOMPARE(f.requestsTo("/settings/verify-pin").size(), pin == u"none" ? 0 : 1);
    } else {
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse([&] { return !f.requestsTo(path).isEmpty(); }));
      QVERIFY(!topContent(app, "deleteUserDialog"));
      if (action == u"remove") {
        // The removal has ended: the card's "Remove" is on again.
        QTRY_VERIFY(screen->listView()->actionsOf(rowOf(screen, "Staff"))[1].enabled);
      }
    }
  }

  // The signed-in member removes their own account: asked twice, then signed out.
  void removingOwnAccount_data() {
    QTest::addColumn<bool>("confirmSecond");
    QTest::newRow("confirmed twice") << true;
    QTest::newRow("second question declined") << false;
  }
  void removingOwnAccount() {
    QFETCH(bool, confirmSecond);
    const auto owner = f.newCase();
    static int round = 0;
    const auto me = f.shop.addUser(owner.tenantId, QStringLiteral("Me Myself"), QStringLiteral("me%1@admin.test").arg(++round),
                                   QStringLiteral("mine1234"));
    f.signIn(me);
    AppFixture app;
    SnackLog snacks(app.messenger());
    UsersScreen* screen = openUsers(app);
    pressOnCard(screen, "Me Myself", UsersScreen::kRemoveAction);
    QVERIFY(waitForTop(app, "deleteUserDialog"));
    QCOMPARE(child<QLabel>(app.top()->content(), "dialogText")->text(), QStringLiteral("Remove \"Me Myself\" from team?"));
    QVERIFY(clickInTop(app, "dialogConfirm"));
    QVERIFY(waitForTop(app, "deleteOwnAccountDialog"));
    QVERIFY(f.requestsTo(QByteArray("/users/") + QByteArray::number(me.userId)).isEmpty());
    QVERIFY(clickInTop(app, confirmSecond ? "dialogConfirm" : "dialogCancel"));
    if (!confirmSecond) {
      // Nothing is sent, however long one waits.
      QVERIFY(test_support::staysFalse(
          [&] { return !f.requestsTo(QByteArray("/users/") + QByteArray::number(me.userId)).isEmpty(); }));
      QVERIFY(AuthService::hasToken());
      QCOMPARE(app.top()->content(), screen);
      return;
    }
    QVERIFY(QTest::qWaitFor([&] { return app.top() && app.top()->content()->objectName() == u"LoginScreen"; }, test_support::ceilingMs()));
    QCOMPARE(app.navigator().depth(), 1);
    QCOMPARE(f.requestsTo(QByteArray("/users/") + QByteArray::number(me.userId), "DELETE").size(), 1);
    QVERIFY(!AuthService::hasToken());
    QVERIFY(run(AuthService::getUser()).is_null());
    QVERIFY(!f.shop.isTokenValid(me.token));
  }

  // Another member's removal asks once and reloads; a double click sends one request.
  void doubleClickRemovesOnce() {
    const auto owner = f.newCase();
    const auto staff = f.shop.addUser(owner.tenantId, QStringLiteral("Staff"), QStringLiteral("staff4@admin.test"),
                                      QStringLiteral("staff123"));
    AppFixture app;
    SnackLog snacks(app.messenger());
    UsersScreen* screen = openUsers(app);
    pressOnCard(screen, "Staff", UsersScreen::kRemoveAction);
    // While its removal runs the card's "Remove" is off: a second click sends nothing more.
    QVERIFY(!screen->listView()->actionsOf(rowOf(screen, "Staff"))[1].enabled);
    pressOnCard(screen, "Staff", UsersScreen::kRemoveAction);
    QVERIFY(waitForTop(app, "deleteUserDialog"));
    // The second click asks nothing more, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return f.requestsTo("/settings/password-settings").size() > 1; }));
    QCOMPARE(f.requestsTo("/settings/password-settings").size(), 1);
    QVERIFY(clickInTop(app, "dialogConfirm"));
    QVERIFY(QTest::qWaitFor([&] { return cardNames(screen) == QStringList{"Owner"}; }, test_support::ceilingMs()));
    QCOMPARE(f.requestsTo(QByteArray("/users/") + QByteArray::number(staff.userId), "DELETE").size(), 1);
    QVERIFY(snacks.shown().contains(QStringLiteral("Deleted")));
    QVERIFY(AuthService::hasToken());
  }

  // Thousands of members are painted cards, not widgets: long names and addresses are cut within
  // their card and its buttons stay on it at both screen sizes; the last card stands clear of
  // "Add Member". Members without a name or with an empty one show "No name" and an empty line.
  void manyMembersWithLongNames() {
    f.newCase();
    f.server.setHandler({});
    Json all = Json::array();
    const std::string longName = "Muhammad Abdullah Rehman Qureshi, Senior Counter and Warehouse Supervisor of the Hall Road Branch and the Badami Bagh Store, Lahore, Punjab";
    for (int i = 0; i < 20000; ++i) {
      Json m = Json::object();
      m["id"] = i + 1;
      if (i == 1) {
        m["name"] = nullptr;
      } else if (i == 2) {
        m["name"] = "";
      } else {
        m["name"] = i % 2 ? longName : "Member " + std::to_string(i + 1);
      }
      m["email"] = i % 3 ? "a.very.long.mailbox.name.for.the.warehouse.supervisor" + std::to_string(i) + "@hall-road-branch.example.com"
                         : "m" + std::to_string(i) + "@shop.test";
      all.push_back(m);
    }
    f.server.setReply("GET", "/api/users", test_support::Reply::json(200, all));
    AppFixture app;
    UsersScreen* screen = openUsers(app);
    ui::RecordListView* list = screen->listView();
    QCOMPARE(list->model()->rowCount(), 20000);
    QVERIFY2(screen->findChildren<QWidget*>().size() < 100, "a widget per member");
    QCOMPARE(cardNames(screen).mid(0, 3), (QStringList{"Member 1", "No name", ""}));
    QCOMPARE(list->actionsOf(1)[1].name, QStringLiteral("Remove No name"));
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768)}) {
      app.root().resize(size);
      test_support::settle();
      list->scrollToTop();
      test_support::settle();
      for (int row = 0; row < 6; ++row) {
        const QRect card = list->visualRect(list->model()->index(row, 0)).adjusted(0, 0, 0, -12);
        QVERIFY(card.contains(list->actionRect(row, UsersScreen::kEditAction)));
        QVERIFY(card.contains(list->actionRect(row, UsersScreen::kRemoveAction)));
      }
      test_support::saveScreenshot(&app.root(), QStringLiteral("team_members_long_names_%1x%2").arg(size.width()).arg(size.height()));
    }
    list->scrollToBottom();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    test_support::settle();
    const QRect last = list->visualRect(list->model()->index(19999, 0));
    const QRect lastOnPage(list->viewport()->mapTo(screen, last.topLeft()), last.size());
    QVERIFY(lastOnPage.bottom() < child(screen, "addMemberButton")->geometry().top());
    test_support::saveScreenshot(&app.root(), QStringLiteral("team_members_end"));
    f.shop.install(f.server);
  }

  // The owner cannot be removed: the server's refusal shows and the card stays.
  void refusedRemovalKeepsTheCard() {
    const auto owner = f.newCase();
    AppFixture app;
    SnackLog snacks(app.messenger());
    UsersScreen* screen = openUsers(app);
    f.shop.addUser(owner.tenantId, QStringLiteral("Other"), QStringLiteral("other@admin.test"), QStringLiteral("other123"));
    f.signIn(f.shop.addUser(owner.tenantId, QStringLiteral("Viewer"), QStringLiteral("viewer@admin.test"),
                            QStringLiteral("viewer12")));
    QSignalSpy done(screen, &UsersScreen::removeFinished);
    pressOnCard(screen, "Owner", UsersScreen::kRemoveAction);
    QVERIFY(waitForTop(app, "deleteUserDialog"));
    QVERIFY(clickInTop(app, "dialogConfirm"));
    QVERIFY(done.wait(test_support::ceilingMs()));
    QCOMPARE(snacks.shown(), QStringList{"Error: Failed to delete user: The shop owner cannot be deleted."});
    QCOMPARE(cardNames(screen), QStringList{"Owner"});
    QCOMPARE(f.requestsTo("/users", "GET").size(), 1);
  }

  // A load that fails shows the failure's text in red, and nothing else.
  void failedLoadShowsTheError() {
    f.newCase();
    f.server.setHandler({});
    f.server.setReply("GET", "/api/users", test_support::Reply::json(500, QByteArray("{}")));
    AppFixture app;
    UsersScreen* screen = openUsers(app);
    QVERIFY(child<QWidget>(screen, "usersError")->isVisible());
    QCOMPARE(child<QLabel>(screen, "usersErrorText")->text(), QStringLiteral("Failed to load users"));
    f.server.setReply("GET", "/api/users", test_support::Reply::json(200, QByteArray("[]")));
    run(screen->load());
    QVERIFY(child<QWidget>(screen, "usersEmpty")->isVisible());
    f.shop.install(f.server);
  }

  // Changing one's own name changes the name this computer keeps for the session.
  void editingOwnNameUpdatesTheSession() {
    const auto owner = f.newCase();
    AppFixture app;
    UsersScreen* screen = openUsers(app);
    pressOnCard(screen, "Owner", UsersScreen::kEditAction);
    QVERIFY(waitForTop(app, "UserFormScreen"));
    QWidget* form = topContent(app, "UserFormScreen");
    auto* name = child<QLineEdit>(form, "userNameField");
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Owner Renamed"));
    QTest::mouseClick(child<QPushButton>(form, "userSaveButton"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return app.top()->content() == screen; }, test_support::ceilingMs()));
    const Json user = run(AuthService::getUser());
    QCOMPARE(QString::fromStdString(user["name"].get<std::string>()), QStringLiteral("Owner Renamed"));
    QCOMPARE(QString::fromStdString(user["email"].get<std::string>()), owner.email);
    QVERIFY(AuthService::hasToken());
  }
};

int runUsersTests(int argc, char** argv) {
  UsersTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_users.moc"
