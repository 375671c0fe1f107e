// The PIN guard and its dialog, against the fake shop server.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <optional>

#include "api/api_test_util.h"
#include "core/app_config.h"
#include "platform/haptics.h"
#include "services/auth_service.h"
#include "ui/app_actions.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"
#include "support/fake_shop_server.h"
#include "support/test_env.h"
#include "ui/messenger.h"
#include "ui/navigator.h"
#include "ui/spinner.h"
#include "widgets/pin_dialog.h"
#include "widgets/pin_helper.h"

using test_support::AppFixture;
using test_support::FakeShopServer;
using test_support::Reply;

namespace {

// Both paths serve twice: to register the fake replies and to recognise the recorded requests. A
// changed route in the app therefore shows up as a missing reply or a failed comparison.
const QByteArray kSettingsPath = "/api/settings/password-settings";
const QByteArray kVerifyPath = "/api/settings/verify-pin";

// Processes events until the task completes; its value, or nothing when it did not complete.
template <typename T>
std::optional<T> settle(QCoro::Task<T>& task, int timeoutMs = test_support::ceilingMs()) {
  if (!QTest::qWaitFor([&task] { return task.isReady(); }, timeoutMs)) return std::nullopt;
  // The task is already complete here, so this only fetches its value. Called without the check
  // above, waitFor would wait with no time limit.
  return QCoro::waitFor(task);
}

// The static cast is valid only while the installed Haptics instance is a CountingHaptics; nothing
// checks that at run time. The count is for the current test alone, since init() sets it back to
// zero.
int vibrations() { return static_cast<CountingHaptics&>(Haptics::instance()).vibrations; }

// Keeps the recorded order and leaves out the settings requests, so one comparison with a list
// checks the content, the order and the number of PIN attempts.
QStringList verifyBodies(const FakeShopServer& server) {
  QStringList out;
  for (const auto& r : server.requests()) {
    if (r.path() == kVerifyPath) out << QString::fromUtf8(r.body);
  }
  return out;
}

struct ActionsGuard {
  ActionsGuard() { appActions() = standInAppActions(); }
  ~ActionsGuard() { appActions() = standInAppActions(); }
};

// The PIN dialog's parts.
struct PinParts {
  // In the initialisers, "dialog" names the parameter, not the member. Each part is found by
  // object name and type; findChild gives null when either differs, and nothing here checks for
  // it. The pointers own nothing and must not be used once the dialog is gone.
  explicit PinParts(QWidget* dialog)
      : dialog(dialog),
        field(dialog->findChild<QLineEdit*>(QStringLiteral("pinField"))),
        error(dialog->findChild<QLabel*>(QStringLiteral("pinError"))),
        unlock(dialog->findChild<QPushButton*>(QStringLiteral("pinUnlock"))),
        cancel(dialog->findChild<QPushButton*>(QStringLiteral("pinCancel"))) {}
  // isVisibleTo asks about visibility relative to the dialog, so the result does not depend on the
  // window being on screen. A hidden label reads as empty even if it still holds an old text.
  QString errorShown() const { return error->isVisibleTo(dialog) ? error->text() : QString(); }
  QWidget* dialog;
  QLineEdit* field;
  QLabel* error;
  QPushButton* unlock;
  QPushButton* cancel;
};

}  // namespace

// Runs the guard and the dialog in a real navigator, with HTTP answered by one fake server. Tests
// start a task with PinHelper::requirePin or PinDialog::show, act on the widgets while it is
// pending, then settle it and compare its bool: true lets the action go on, false refuses it. The
// server and the signed-in session are shared by all tests, while each test builds its own
// AppFixture.
class PinGuardTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() {
    QVERIFY(server_.listen());
    // The server has to be listening before its address is handed to the app, and the address then
    // holds for the whole run.
    app_config::setApiBaseUrl(server_.baseUrl());
    // Signed in: the guard asks the server, and nothing is sent without a session.
    api_test::run(AuthService::saveSession(QStringLiteral("tok-pin"), Json{{"id", 1}, {"tenant_id", 1}}));
  }
  // Qt Test calls this before every test function and every data row. The tests compare absolute
  // numbers, such as one request or one vibration, so anything left over from the row before would
  // break them.
  void init() {
    server_.clearReplies();
    server_.clearRequests();
    static_cast<CountingHaptics&>(Haptics::instance()).vibrations = 0;
  }

  // ---- When the PIN is asked --------------------------------------------------------------

  void pinIsAskedOnlyWhenBothFlagsAreTrue_data() {
    // The raw body, not a parsed value, so that true, 1, 1.0, "1", null and an absent key each
    // reach the app's own decoding as the server would send them.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("notice");  // the debug line; empty: the PIN dialog opens
    QTest::newRow("PIN set, delete on")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_delete":true})") << "delete" << "";
    QTest::newRow("PIN set, payment on")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_payment":true})") << "payment" << "";
    QTest::newRow("PIN set, delete off")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_delete":false})") << "delete"
        << "PIN skip [delete] hasPin=true, require_password_for_delete=false";
    // An absent flag and a null flag both count as off, and both are logged as null.
    QTest::newRow("PIN set, flag absent")
        << QByteArray(R"({"has_pin_set":true})") << "delete"
        << "PIN skip [delete] hasPin=true, require_password_for_delete=null";
    QTest::newRow("PIN set, flag null")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_return":null})") << "return"
        << "PIN skip [return] hasPin=true, require_password_for_return=null";
    // A flag or "PIN set" sent as 1 reads as on, as on the PIN settings page.
    QTest::newRow("PIN set, flag 1")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_edit":1})") << "edit" << "";
    QTest::newRow("PIN set, flag 1.0")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_edit":1.0})") << "edit" << "";
    // Being nonzero is not enough: 1 and 1.0 ask for the PIN, but 2 skips it.
    QTest::newRow("PIN set, flag 2")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_edit":2})") << "edit"
        << "PIN skip [edit] hasPin=true, require_password_for_edit=2";
    // has_pin is accepted in place of has_pin_set when the latter is missing.
    QTest::newRow("has_pin true without has_pin_set")
        << QByteArray(R"({"has_pin":true,"require_password_for_delete":true})") << "delete" << "";
    // The text "true" too, as every settings page and the settings cache read it; not "1".
    QTest::newRow("PIN set, flag the text true")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_reopen":"true"})") << "reopen" << "";
    QTest::newRow("has_pin_set the text true")
        << QByteArray(R"({"has_pin_set":"true","require_password_for_delete":true})") << "delete" << "";
    // The log prints the text without quotes, so this line ends in =1 although the number 1 would
    // have opened the dialog.
    QTest::newRow("PIN set, flag the text 1")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_reopen":"1"})") << "reopen"
        << "PIN skip [reopen] hasPin=true, require_password_for_reopen=1";
    QTest::newRow("has_pin_set 1")
        << QByteArray(R"({"has_pin_set":1,"require_password_for_delete":true})") << "delete" << "";
    // Without a PIN there is nothing to ask for, so even with all five flags on the action goes
    // ahead.
    QTest::newRow("has_pin_set absent, every flag on")
        << QByteArray(R"({"require_password_for_delete":true,"require_password_for_edit":true,)"
                      R"("require_password_for_reopen":true,"require_password_for_return":true,)"
                      R"("require_password_for_payment":true})")
        << "payment" << "PIN skip [payment] hasPin=false, require_password_for_payment=true";
    // The action picks the flag: "edit" looks at require_password_for_edit, so the delete flag
    // being on changes nothing.
    QTest::newRow("another action's flag")
        << QByteArray(R"({"has_pin_set":true,"require_password_for_delete":true,)"
                      R"("require_password_for_edit":false})")
        << "edit" << "PIN skip [edit] hasPin=true, require_password_for_edit=false";
  }

  void pinIsAskedOnlyWhenBothFlagsAreTrue() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, action);
    QFETCH(QString, notice);
    ActionsGuard guard;
    // The optional tells "never stored" apart from "stored an empty object".
    std::optional<Json> stored;
    appActions().storePasswordSettings = [&stored](const Json& s) { stored = s; };
    server_.setReply("GET", kSettingsPath, Reply::json(200, settings));
    AppFixture app;
    QSignalSpy snacks(&app.messenger(), &ui::Messenger::snackBarShown);
    LogCapture log;

    auto answer = PinHelper::requirePin(app.top()->content(), action, QStringLiteral("Enter your PIN"),
                                        QStringLiteral("Guarded"));
    // An empty notice selects the dialog branch. With flag 1 for "edit" the dialog opens and
    // Cancel makes the answer false; with flag 2 no dialog opens, the answer is true and the skip
    // line is logged.
    if (notice.isEmpty()) {
      QTRY_COMPARE(app.top()->name(), QStringLiteral("pin_dialog"));
      QWidget* dialog = app.top()->content();
      QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pinTitle"))->text(), QStringLiteral("Guarded"));
      QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pinMessage"))->text(),
               QStringLiteral("Enter your PIN"));
      QTest::mouseClick(PinParts(dialog).cancel, Qt::LeftButton);
      QCOMPARE(settle(answer), std::optional<bool>(false));
      QCOMPARE(snacks.count(), 0);
    } else {
      QCOMPARE(settle(answer), std::optional<bool>(true));
      // Depth 1 is the fixture's first page alone, so no dialog was pushed.
      QCOMPARE(app.navigator().depth(), 1);
      // Staff see no debugging text: the notice is a log line only.
      QCOMPARE(snacks.count(), 0);
      QVERIFY2(LogCapture::lines().contains(notice), qPrintable(LogCapture::lines().join(QLatin1Char('\n'))));
    }
    // Holds for both branches: the whole decoded reply is handed to storePasswordSettings, whether
    // or not a PIN is needed.
    QVERIFY(stored);
    QVERIFY(*stored == decodeJson(settings));
    // Every call reads the settings afresh.
    QCOMPARE(server_.requests().size(), 1);
    // Together with the count of one, this also shows that cancelling the dialog posts nothing to
    // the verify path.
    QCOMPARE(server_.requests().at(0).path(), kSettingsPath);
  }

  // When the settings cannot be loaded, the guard cannot tell whether a PIN is needed, so the
  // answer is false rather than the true of a skipped PIN.
  void settingsThatCannotBeFetchedRefuseTheAction() {
    server_.setReply("GET", kSettingsPath, Reply::json(500, QByteArray(R"({"message":"down"})")));
    AppFixture app;
    auto answer = PinHelper::requirePin(app.top()->content(), QStringLiteral("return"),
                                        QStringLiteral("Enter your PIN to proceed with the return"),
                                        QStringLiteral("Return Rental"));
    QTRY_COMPARE(app.navigator().depth(), 2);
    QCOMPARE(app.top()->name(), QStringLiteral("pin_check_failed"));
    QWidget* alert = app.top()->content();
    // The server's message "down" is put behind "Failed to load password settings: ", and the
    // alert adds the action name on a line above.
    QCOMPARE(alert->findChild<QLabel*>(QStringLiteral("pinCheckFailedText"))->text(),
             QStringLiteral("Action: return\nError: Failed to load password settings: down"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("pin_check_failed"));
    // The answer waits until the alert is closed, however long that takes.
    QVERIFY(test_support::staysFalse([&] { return answer.isReady(); }));
    QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("pinCheckFailedOk")), Qt::LeftButton);
    QCOMPARE(settle(answer), std::optional<bool>(false));
  }

  void closedPageGetsNoAlertOrNotice_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("answer");
    // The body says has_pin_set false, so the action is allowed even though the page that asked
    // has gone.
    QTest::newRow("no PIN needed") << 200 << true;
    QTest::newRow("settings refused") << 500 << false;
  }

  void closedPageGetsNoAlertOrNotice() {
    QFETCH(int, status);
    QFETCH(bool, answer);
    // Both rows send the same body; the status alone decides between true and false.
    Reply reply = Reply::json(status, QByteArray(R"({"has_pin_set":false})"));
    // The delay keeps the settings request in flight while the page is popped below. An immediate
    // reply could be handled before the page closes.
    reply.delayMs = 200;
    server_.setReply("GET", kSettingsPath, reply);
    AppFixture app;
    QSignalSpy snacks(&app.messenger(), &ui::Messenger::snackBarShown);
    auto page = app.navigator().pushPage(new QWidget());
    auto result = PinHelper::requirePin(app.top()->content(), QStringLiteral("delete"),
                                        QStringLiteral("m"), QStringLiteral("t"));
    // Removes the page whose content was given to the guard. The task must still finish, or a
    // caller awaiting it would hang.
    app.navigator().pop();
    QCOMPARE(settle(result), std::optional<bool>(answer));
    // Still at the first page: in the 500 row, an alert would have made the depth 2.
    QCOMPARE(app.navigator().depth(), 1);
    QVERIFY(test_support::staysFalse([&] { return snacks.count() > 0; }));
  }

  // ---- The PIN dialog --------------------------------------------------------------------

  void pinFieldIsMaskedLimitedAndFocusedAndOnlyCancelCloses() {
    AppFixture app;
    auto answer = PinDialog::show(app.top()->content(), QStringLiteral("Enter your PIN to delete this item"),
                                  QStringLiteral("Delete Item"));
    // The dialog is already on top when show() returns, so its parts can be looked up without
    // polling.
    PinParts pin(app.top()->content());
    QCOMPARE(pin.field->placeholderText(), QStringLiteral("****"));
    QCOMPARE(pin.field->maxLength(), 10);
    QCOMPARE(pin.field->echoMode(), QLineEdit::Password);
    QVERIFY(!pin.error->isVisibleTo(pin.dialog));
    // Focus may arrive only after events have been processed, hence the retrying comparison.
    QTRY_COMPARE(QApplication::focusWidget(), pin.field);
    QVERIFY(pin.dialog->width() <= 380);
    // The eye switches between hidden and shown.
    auto* eye = pin.field->findChild<QAction*>(QStringLiteral("pinVisibility"));
    eye->trigger();
    QCOMPARE(pin.field->echoMode(), QLineEdit::Normal);
    eye->trigger();
    QCOMPARE(pin.field->echoMode(), QLineEdit::Password);
    // Twelve digits are typed against a limit of ten, so the final 1 and 2 are dropped.
    QTest::keyClicks(pin.field, QStringLiteral("123456789012"));
    QCOMPARE(pin.field->text(), QStringLiteral("1234567890"));
    // A click outside and Escape leave it open.
    QTest::mouseClick(app.top()->host(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(pin.field, Qt::Key_Escape);
    QCOMPARE(app.top()->name(), QStringLiteral("pin_dialog"));
    QTest::mouseClick(pin.cancel, Qt::LeftButton);
    QCOMPARE(settle(answer), std::optional<bool>(false));
    // Typing a PIN and then cancelling must not send it.
    QVERIFY(server_.requests().isEmpty());
  }

  void pinIsCheckedBeforeItIsSent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "" << "Please enter PIN";
    QTest::newRow("blanks only") << "   " << "Please enter PIN";
    QTest::newRow("three digits") << "123" << "PIN must be at least 4 digits";
    // The length is taken after trimming: seven characters are typed, three remain, and that is
    // under four.
    QTest::newRow("three digits in blanks") << "  123  " << "PIN must be at least 4 digits";
    QTest::newRow("one digit") << "7" << "PIN must be at least 4 digits";
  }

  void pinIsCheckedBeforeItIsSent() {
    QFETCH(QString, typed);
    QFETCH(QString, error);
    AppFixture app;
    auto answer = PinDialog::show(app.top()->content(), QStringLiteral("m"), QStringLiteral("t"));
    PinParts pin(app.top()->content());
    pin.field->setText(typed);
    QTest::mouseClick(pin.unlock, Qt::LeftButton);
    QCOMPARE(pin.errorShown(), error);
    QVERIFY(pin.field->styleSheet().contains(QStringLiteral("#DC2626")));
    // Nothing is sent, however long one waits.
    QVERIFY(test_support::staysFalse([&] { return !server_.requests().isEmpty(); }));
    QCOMPARE(app.top()->name(), QStringLiteral("pin_dialog"));
    // currentDataTag() returns a char pointer; the QByteArray on the right makes this compare the
    // text, not two addresses. One row is enough, since every row would save under the same name.
    if (QTest::currentDataTag() == QByteArray("three digits")) {
      test_support::saveScreenshot(&app.root(), QStringLiteral("pin_dialog_short_pin"));
    }
    QTest::mouseClick(pin.cancel, Qt::LeftButton);
    QCOMPARE(settle(answer), std::optional<bool>(false));
  }

  void trimmedPinIsSentAndAccepted() {
    server_.setReply("POST", kVerifyPath, Reply::json(200, QByteArray(R"({"valid":true})")));
    AppFixture app;
    auto answer = PinDialog::show(app.top()->content(), QStringLiteral("Enter your PIN to delete this rental"),
                                  QStringLiteral("Delete Rental"));
    PinParts pin(app.top()->content());
    test_support::saveScreenshot(&app.root(), QStringLiteral("pin_dialog"));
    // Six characters go in and the body holds only "4321". Return submits just as the Unlock
    // button does.
    QTest::keyClicks(pin.field, QStringLiteral(" 4321 "));
    QTest::keyClick(pin.field, Qt::Key_Return);
    QCOMPARE(settle(answer), std::optional<bool>(true));
    QCOMPARE(verifyBodies(server_), QStringList{R"({"pin":"4321"})"});
  }

  void wrongPinThenRightOne() {
    // The queued replies are used in order: the first attempt gets the refusal, the second the
    // acceptance.
    server_.enqueue(Reply::json(200, QByteArray(R"({"valid":false,"message":"Wrong PIN, try again"})")));
    server_.enqueue(Reply::json(200, QByteArray(R"({"valid":true})")));
    AppFixture app;
    auto answer = PinDialog::show(app.top()->content(), QStringLiteral("m"), QStringLiteral("t"));
    PinParts pin(app.top()->content());
    pin.field->setText(QStringLiteral("1111"));
    QTest::mouseClick(pin.unlock, Qt::LeftButton);
    QTRY_COMPARE(pin.errorShown(), QStringLiteral("Wrong PIN, try again"));
    QCOMPARE(vibrations(), 1);
    QCOMPARE(app.top()->name(), QStringLiteral("pin_dialog"));
    // The button's text is blank during a check, so its return shows that the dialog is ready for
    // another attempt.
    QCOMPARE(pin.unlock->text(), QStringLiteral("Unlock"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("pin_dialog_wrong_pin"));
    pin.field->setText(QStringLiteral("2222"));
    // Key_Enter is the keypad key, distinct from the Key_Return used in other tests; both must
    // submit.
    QTest::keyClick(pin.field, Qt::Key_Enter);
    QCOMPARE(settle(answer), std::optional<bool>(true));
    QCOMPARE(verifyBodies(server_), (QStringList{R"({"pin":"1111"})", R"({"pin":"2222"})"}));
  }

  void refusalTexts_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");
    // A reply counts as acceptance only if it says so: a missing "valid" refuses, with the default
    // text because no message came.
    QTest::newRow("no valid") << 200 << QByteArray("{}") << "Incorrect PIN";
    QTest::newRow("valid false, message null") << 200 << QByteArray(R"({"valid":false,"message":null})")
                                               << "Incorrect PIN";
    // "valid" is read more strictly than the settings flags. The text "true" and the number 1 turn
    // a flag on, but here both refuse.
    QTest::newRow("valid the text true") << 200 << QByteArray(R"({"valid":"true"})") << "Incorrect PIN";
    QTest::newRow("valid 1") << 200 << QByteArray(R"({"valid":1})") << "Incorrect PIN";
    QTest::newRow("message a number") << 200 << QByteArray(R"({"valid":false,"message":42})") << "42";
    // A 401 that carries a message is treated as a wrong PIN: the message appears without the
    // "Verification failed: " prefix, and the device vibrates.
    QTest::newRow("status 401 with a message")
        << 401 << QByteArray(R"({"valid":false,"message":"Invalid PIN"})") << "Invalid PIN";
  }

  void refusalTexts() {
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    server_.setReply("POST", kVerifyPath, Reply::json(status, reply));
    AppFixture app;
    auto answer = PinDialog::show(app.top()->content(), QStringLiteral("m"), QStringLiteral("t"));
    PinParts pin(app.top()->content());
    pin.field->setText(QStringLiteral("123456"));
    QTest::mouseClick(pin.unlock, Qt::LeftButton);
    QTRY_COMPARE(pin.errorShown(), error);
    QCOMPARE(vibrations(), 1);
    QTest::mouseClick(pin.cancel, Qt::LeftButton);
    QCOMPARE(settle(answer), std::optional<bool>(false));
  }

  void failedVerificationKeepsTheDialogOpen() {
    // An HTML body cannot be decoded as JSON, so the PIN was neither accepted nor refused, and the
    // dialog reports a failed check instead.
    server_.setReply("POST", kVerifyPath, Reply::raw(502, "text/html", "<html>Bad gateway</html>"));
    AppFixture app;
    auto answer = PinDialog::show(app.top()->content(), QStringLiteral("m"), QStringLiteral("t"));
    PinParts pin(app.top()->content());
    pin.field->setText(QStringLiteral("1234"));
    QTest::mouseClick(pin.unlock, Qt::LeftButton);
    QTRY_COMPARE(pin.errorShown(), QStringLiteral("Verification failed: The server sent an unreadable reply"));
    // The vibration is kept for a refused PIN; a server failure says nothing about what was typed.
    QCOMPARE(vibrations(), 0);
    QCOMPARE(pin.unlock->text(), QStringLiteral("Unlock"));
    QTest::mouseClick(pin.cancel, Qt::LeftButton);
    QCOMPARE(settle(answer), std::optional<bool>(false));
  }

  void enterTwiceSendsOneVerification() {
    Reply slow = Reply::json(200, QByteArray(R"({"valid":true})"));
    // Long enough for the second Return and both clicks to land while the first verification is
    // still running.
    slow.delayMs = 300;
    server_.setReply("POST", kVerifyPath, slow);
    AppFixture app;
    auto answer = PinDialog::show(app.top()->content(), QStringLiteral("m"), QStringLiteral("t"));
    PinParts pin(app.top()->content());
    pin.field->setText(QStringLiteral("1234"));
    QTest::keyClick(pin.field, Qt::Key_Return);
    QTest::keyClick(pin.field, Qt::Key_Return);
    QTest::mouseClick(pin.unlock, Qt::LeftButton);
    // While it runs, Unlock shows a spinner in place of its text, and Cancel does nothing.
    QCOMPARE(pin.unlock->text(), QString());
    QVERIFY(pin.unlock->findChild<ui::Spinner*>()->isVisible());
    QTest::mouseClick(pin.cancel, Qt::LeftButton);
    // True despite the click on Cancel, which shows that the running check was not abandoned.
    QCOMPARE(settle(answer), std::optional<bool>(true));
    QCOMPARE(verifyBodies(server_).size(), 1);
  }

  void dialogClosedWhileVerifyingIgnoresTheReply() {
    // The reply is a refusal on purpose: with the dialog open it would cause a vibration, so a
    // count of zero at the end means it was ignored.
    Reply slow = Reply::json(200, QByteArray(R"({"valid":false,"message":"Wrong"})"));
    slow.delayMs = 200;
    server_.setReply("POST", kVerifyPath, slow);
    AppFixture app;
    auto answer = PinDialog::show(app.top()->content(), QStringLiteral("m"), QStringLiteral("t"));
    PinParts pin(app.top()->content());
    pin.field->setText(QStringLiteral("1234"));
    QTest::mouseClick(pin.unlock, Qt::LeftButton);
    // Closes the dialog through the navigator, because Cancel has no effect during a check. The
    // pointers in pin are not used after this.
    app.navigator().popUntilFirst();
    QCOMPARE(settle(answer), std::optional<bool>(false));
    // Makes sure the request did reach the server; otherwise the check for no vibration would
    // prove nothing.
    QVERIFY(server_.waitForRequests(1));
    // The late answer has come (or the request was given up) without a buzz.
    QVERIFY(test_support::waitForQuiet());
    QCOMPARE(vibrations(), 0);
  }

  // Runs the whole path: settings fetched, dialog opened, PIN verified, and the dialog's true
  // passed on as the guard's own answer.
  void guardAnswersWhatTheDialogAnswers() {
    server_.setReply("GET", kSettingsPath,
                     Reply::json(200, QByteArray(R"({"has_pin_set":true,"require_password_for_delete":true})")));
    server_.setReply("POST", kVerifyPath, Reply::json(200, QByteArray(R"({"valid":true})")));
    AppFixture app;
    auto answer = PinHelper::requirePin(app.top()->content(), QStringLiteral("delete"),
                                        QStringLiteral("Enter your PIN to delete this rental"),
                                        QStringLiteral("Delete Rental"));
    QTRY_COMPARE(app.top()->name(), QStringLiteral("pin_dialog"));
    PinParts pin(app.top()->content());
    pin.field->setText(QStringLiteral("9999"));
    QTest::keyClick(pin.field, Qt::Key_Return);
    QCOMPARE(settle(answer), std::optional<bool>(true));
  }

private:
  // One server for the whole run, because the base URL is set only once; init() clears its replies
  // and requests between tests.
  FakeShopServer server_;
};

SHOP_TEST_MAIN(PinGuardTest)
#include "tst_pin_guard.moc"
