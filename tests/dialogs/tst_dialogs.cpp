// The top notification, the delete confirmation sheet and the in-window share dialog.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <exception>
#include <optional>

#include "core/app_error.h"
#include "platform/private_temp_dir.h"
#include "platform/share_facility.h"
#include "support/app_fixture.h"
#include "support/test_env.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/overlay.h"
#include "ui/painting.h"
#include "widgets/delete_confirm_sheet.h"
#include "widgets/share_dialog.h"
#include "widgets/top_notification.h"

using test_support::AppFixture;

namespace {

// The banners in the overlay, oldest first.
QList<QWidget*> banners(ui::Overlay& overlay) {
  // The list is a snapshot of plain pointers that dangle once a banner is deleted, so the tests
  // that outwait a banner copy its pointer into a QPointer first.
  QList<QWidget*> out;
  for (QWidget* w : overlay.entries()) {
    // The overlay's entries are told apart by object name, so a banner without this name would not
    // be counted. The order is that of entries().
    if (w->objectName() == QLatin1String("topNotification")) out << w;
  }
  return out;
}

// Where the banner's card stands, measured from the top of the page area (10 when in place).
int cardTop(const QWidget* banner) { return banner->y() + ui::shadowExtent(18, QPointF(0, 8)); }

// Waits for a task for a limited time and answers its result. An empty optional means the task was
// still running at the limit, which keeps a task that ended with false apart from one that never
// ended.
template <typename T>
std::optional<T> settle(QCoro::Task<T>& task, int timeoutMs = test_support::ceilingMs()) {
  // The wait for readiness comes first because QCoro::waitFor has no time limit here and would
  // hang the test on a task that never ends. Once the task is ready, waitFor just hands over its
  // result.
  if (!QTest::qWaitFor([&task] { return task.isReady(); }, timeoutMs)) return std::nullopt;
  return QCoro::waitFor(task);
}

// Runs a task that may throw to its end; the failure's text, or empty.
QCoro::Task<> capture(QCoro::Task<> task, QString* failure, bool* done) {
  // co_await rethrows what the inner task threw, and the handler turns it into text. Callers drop
  // the returned task, so the outcome reaches them only through the two pointers, whose targets
  // must live until done is set after success or failure alike.
  try {
    co_await task;
  } catch (const std::exception& e) {
    *failure = errorText(e);
  }
  *done = true;
}

QString optionalText(const std::optional<QString>& v) { return v ? *v : QStringLiteral("<absent>"); }
// Data columns hold plain strings, so a marker text stands for an unset option. Any other text
// stays a present value even when blank, and the rows below depend on that difference.
std::optional<QString> fromColumn(const QString& v) {
  if (v == QLatin1String("<absent>")) return std::nullopt;
  return v;
}

}  // namespace

// Qt Test runs init and cleanup around each test function and each data row, the banner and sheet
// tests included. Every run therefore starts with a fresh share facility, an emptied Documents
// folder and no recorded viewer calls.
class DialogsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // ---- Top notification --------------------------------------------------------------------

  void bannerSlidesInStaysAndGoes() {
    AppFixture app;
    QElapsedTimer clock;
    // The clock starts before the banner is shown, so the time read later can't be shorter than
    // the banner's own time on screen. The lower bound of 1200 ms below relies on this order.
    clock.start();
    showTopNotification(app.top()->content(), QStringLiteral("This customer still has open rentals."),
                        QStringLiteral("Cannot delete customer"), {.displayMs = 1200, .slideMs = 150});
    QCOMPARE(banners(app.overlay()).size(), 1);
    // A QPointer turns null when the widget is deleted, which is how the test later notices that
    // the banner was removed and not merely hidden.
    QPointer<QWidget> banner = banners(app.overlay()).first();
    // It starts above its place, out of sight, and slides down to 10 pixels below the top.
    QVERIFY(banner->y() + banner->height() <= 0);
    QTRY_COMPARE(cardTop(banner), 10);
    // The widget is larger than its card by the shadow's margin, so the same extent that cardTop
    // adds to y is added to x to get the card's left edge.
    QCOMPARE(banner->x() + ui::shadowExtent(18, QPointF(0, 8)), 12);
    QCOMPARE(banner->findChild<QLabel*>(QStringLiteral("topNotificationTitle"))->text(),
             QStringLiteral("Cannot delete customer"));
    auto* message = banner->findChild<QLabel*>(QStringLiteral("topNotificationMessage"));
    QCOMPARE(message->text(), QStringLiteral("This customer still has open rentals."));
    QVERIFY(message->isVisibleTo(banner));
    test_support::saveScreenshot(&app.root(), QStringLiteral("top_notification"));
    // It stays in its place while its time runs (a loaded machine that slept past the time is
    // not held against it).
    const bool stayed = test_support::staysFalse([&] { return !banner || cardTop(banner) != 10; }, 300);
    // On an ordinary run the 150 ms slide and the 300 ms watch are over well before 1200 ms, so
    // the first half decides. The second half excuses an early move only when the display time had
    // really run out.
    QVERIFY2(stayed || clock.elapsed() >= 1200, qPrintable(QString::number(clock.elapsed())));
    // It slides up once the display time is over and is then removed.
    QTRY_VERIFY(!banner);
    // Only a lower bound is checked, since a busy machine may remove the banner late but must not
    // remove it early.
    QVERIFY2(clock.elapsed() >= 1200, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(banners(app.overlay()).isEmpty());
  }

  void tapDuringTheSlideInSendsItBackFromWhereItIs() {
    AppFixture app;
    QElapsedTimer shown;
    shown.start();
    // The slide is made long, 1500 ms, so that the click can land while the banner is still on its
    // way.
    showTopNotification(app.top()->content(), QString(), QStringLiteral("Refused"),
                        {.displayMs = 600, .slideMs = 1500});
    QPointer<QWidget> banner = banners(app.overlay()).first();
    QTRY_VERIFY(cardTop(banner) > -20);  // part-way down
    // Still short of its place at 10, so the slide has not finished. Otherwise the way back would
    // be a full one and its length would prove nothing.
    QVERIFY(cardTop(banner) < 10);
    const int m = ui::shadowExtent(18, QPointF(0, 8));
    // The click lands 40 pixels in from the card's left edge and 5 above its bottom edge. A card
    // coming down from above shows its bottom first, so this spot is in view before the rest.
    QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(m + 40, banner->height() - m - 5));
    // Back up from part-way takes less than the full slide: the running slide's own length, not
    // the clock, which a busy machine stretches.
    int backMs = -1;
    // backMs stays at -1 when no animation is running, so a banner that ignored the click fails
    // the check below just as one that takes the full 1500 ms does.
    for (const QVariantAnimation* a : banner->findChildren<QVariantAnimation*>()) {
      if (a->state() == QAbstractAnimation::Running) backMs = a->duration();
    }
    QVERIFY2(backMs > 0 && backMs < 1500, qPrintable(QString::number(backMs)));
    QTRY_VERIFY(!banner);
    // The display timer, firing later (600 ms after the banner showed), changes nothing: watched
    // until well past it.
    const int untilPastTimer = qMax(0, 600 - int(shown.elapsed())) + test_support::kNothingHappensMs;
    // If 400 ms have passed since the start, the watch lasts the remaining 200 ms plus the usual
    // margin. If more than 600 ms have passed, qMax makes the first part 0 and only the margin is
    // left.
    QVERIFY(test_support::staysFalse([&] { return !banners(app.overlay()).isEmpty(); }, untilPastTimer));
  }

  void bannersStackNewestOnTopEachWithItsOwnTimer() {
    AppFixture app;
    showTopNotification(app.top()->content(), QStringLiteral("first"), QStringLiteral("One"),
                        {.displayMs = 1500, .slideMs = 100});
    // This banner's display time is not meant to run out during the test, so its removal below
    // comes from the close button, while the first one has to leave by its own 1500 ms timer.
    showTopNotification(app.top()->content(), QStringLiteral("second"), QStringLiteral("Two"),
                        {.displayMs = test_support::neverMs(), .slideMs = 100});
    const QList<QWidget*> both = banners(app.overlay());
    QCOMPARE(both.size(), 2);
    QPointer<QWidget> lower = both[0];
    QPointer<QWidget> upper = both[1];
    QTRY_COMPARE(cardTop(upper), 10);
    // No waiting is needed here: the lower banner started first with the same slide length, so it
    // is in place once the upper one is.
    QCOMPARE(cardTop(lower), 10);
    // The newer lies above the older.
    const QObjectList order = app.navigator().children();
    // Qt paints sibling widgets in the order of their parent's child list, so a higher index lies
    // further up.
    QVERIFY(order.indexOf(upper) > order.indexOf(lower));
    // A dialog opened afterwards stays below both.
    auto dialog = app.navigator().showDialog(new QLabel(QStringLiteral("dialog")));
    const QObjectList after = app.navigator().children();
    // The list is read again after the dialog opened. The older banner is the one compared because
    // it is the lower of the two and would be the first to be covered.
    QVERIFY(after.indexOf(lower) > after.indexOf(app.top()->host()));
    QTest::mouseClick(upper->findChild<QAbstractButton*>(QStringLiteral("topNotificationClose")),
                      Qt::LeftButton);
    QTRY_VERIFY(!upper);
    // Closing the newer banner must leave the older one alone. Only after that is the older one's
    // own timer waited for.
    QVERIFY(lower);
    QTRY_VERIFY(!lower);
    app.navigator().dismissTop();
  }

  void blankMessageShowsTheTitleAlone() {
    AppFixture app;
    showTopNotification(app.top()->content(), QStringLiteral("  \t "), QStringLiteral("Only a title"));
    QWidget* banner = banners(app.overlay()).first();
    // isVisibleTo asks whether the label would show if the banner did, so the answer doesn't
    // depend on how far the slide has come.
    QVERIFY(!banner->findChild<QLabel*>(QStringLiteral("topNotificationMessage"))->isVisibleTo(banner));
  }

  void bannerOutlivesThePageThatShowedIt() {
    AppFixture app;
    auto page = app.navigator().pushPage(new QWidget());
    // The banner is shown through the content of the page just pushed, and that page is then
    // popped. It has to survive because it stands in the overlay and not in the page.
    showTopNotification(app.top()->content(), QStringLiteral("m"), QStringLiteral("t"));
    app.navigator().pop();
    // This is the test support's settle, which takes no task, and not the template above. It runs
    // before the banner is looked for, so that the effects of the pop have a chance to show.
    test_support::settle();
    QCOMPARE(banners(app.overlay()).size(), 1);
    QVERIFY(banners(app.overlay()).first()->isVisible());
  }

  void kindsHaveTheirIconsAndColours() {
    // rgba() packs alpha, red, green and blue into one byte each. 0xFF059669 is thus alpha 255,
    // red 5, green 150 and blue 105, and the leading FF also pins each colour as fully opaque.
    QCOMPARE(notificationColor(NotificationType::success).rgba(), 0xFF059669u);
    QCOMPARE(notificationColor(NotificationType::error).rgba(), 0xFFDC2626u);
    QCOMPARE(notificationColor(NotificationType::warning).rgba(), 0xFFD97706u);
    QCOMPARE(notificationColor(NotificationType::info).rgba(), 0xFF2563EBu);
    for (auto kind : {NotificationType::success, NotificationType::error, NotificationType::warning,
                      NotificationType::info}) {
      QVERIFY(!ui::iconPixmap(notificationIcon(kind), Qt::white, 22).isNull());
    }
  }

  // ---- Delete confirmation sheet -----------------------------------------------------------

  void deleteSheetTexts_data() {
    // The first four columns are the options given to the sheet, with the marker for an unset one.
    // The last two are the texts expected from them.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("rentalNumber");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownMessage");
    const QString absent = QStringLiteral("<absent>");
    QTest::newRow("a rental number alone")
        << absent << absent << absent << "R-00042" << "Delete Rental?"
        << "Are you sure you want to delete R-00042?";
    QTest::newRow("an empty rental number alone")
        << absent << absent << absent << "" << "Delete Rental?"
        << "Are you sure you want to delete this item?";
    QTest::newRow("nothing at all") << absent << absent << absent << absent << "Delete Rental?"
                                    << "Are you sure you want to delete this item?";
    // A name takes precedence over a rental number, so R-7 must not appear in the question.
    QTest::newRow("a name and a rental number")
        << absent << "Ali Raza" << absent << "R-7" << "Delete Rental?"
        << "Are you sure you want to delete Ali Raza?";
    // A name that is present but blank still keeps the rental number out. The question falls back
    // to "this item" and not to R-7.
    QTest::newRow("an empty name before a rental number")
        << absent << "" << absent << "R-7" << "Delete Rental?"
        << "Are you sure you want to delete this item?";
    // A message given by the caller replaces the whole question, so the name is not worked into
    // it.
    QTest::newRow("a message of its own")
        << "Delete Customer?" << "Ali Raza" << "This removes the customer and their ledger." << absent
        << "Delete Customer?" << "This removes the customer and their ledger.";
    QTest::newRow("an empty title stays empty")
        << "" << "Drill" << absent << absent << "" << "Are you sure you want to delete Drill?";
  }

  void deleteSheetTexts() {
    QFETCH(QString, title);
    QFETCH(QString, itemName);
    QFETCH(QString, message);
    QFETCH(QString, rentalNumber);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownMessage);
    const DeleteConfirmOptions options{fromColumn(title), fromColumn(itemName), fromColumn(message),
                                       fromColumn(rentalNumber)};
    // The texts are checked on the plain functions first and on the sheet's labels afterwards, so
    // a failure shows whether the wording or its display is wrong.
    QCOMPARE(deleteConfirmTitle(options), shownTitle);
    QCOMPARE(deleteConfirmMessage(options), shownMessage);

    AppFixture app;
    auto answer = showDeleteConfirmSheet(app.top()->content(), options);
    QWidget* sheet = app.top()->content();
    QCOMPARE(app.top()->kind(), ui::Route::Kind::Sheet);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("deleteConfirmTitle"))->text(), shownTitle);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("deleteConfirmMessage"))->text(), shownMessage);
    QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("deleteConfirmWarningText"))->text(),
             QStringLiteral("This action cannot be undone"));
    // Wrapping the tag in a QByteArray compares the characters. Two plain char pointers would
    // compare addresses.
    if (QTest::currentDataTag() == QByteArray("a message of its own")) {
      test_support::saveScreenshot(&app.root(), QStringLiteral("delete_confirm_sheet"));
    }
    app.navigator().dismissTop();
    // Closing the sheet without a choice counts as a refusal. An empty optional here would mean
    // that the waiting caller never got an answer.
    QCOMPARE(settle(answer), std::optional<bool>(false));
  }

  void deleteSheetAnswers_data() {
    // For the two button rows this is the button's object name. The other rows hold a keyword that
    // deleteSheetAnswers branches on.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Delete") << "deleteConfirmDelete" << true;
    QTest::newRow("Cancel") << "deleteConfirmCancel" << false;
    QTest::newRow("click outside") << "barrier" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("dragged down") << "drag" << false;
    QTest::newRow("closed by a shortcut") << "popUntilFirst" << false;
  }

  void deleteSheetAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, answer);
    AppFixture app;
    auto result = showDeleteConfirmSheet(app.top()->content(), {.rentalNumber = QStringLiteral("R-1")});
    ui::Route* route = app.top();
    QWidget* sheet = route->content();
    // The clicks and the drag below use positions within the sheet, so it has to stand still
    // first.
    QVERIFY(test_support::waitForAnimations(&app.root()));  // the slide up
    if (how == QLatin1String("barrier")) {
      QTest::mouseClick(route->host(), Qt::LeftButton, {}, QPoint(5, 5));
    } else if (how == QLatin1String("escape")) {
      // There may be no focus widget, for example when the window is not active. The key then goes
      // to the route's host, since keyClick needs a widget.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : route->host(),
                      Qt::Key_Escape);
    } else if (how == QLatin1String("drag")) {
      QWidget* frame = static_cast<ui::ModalRoute*>(route)->frame();
      // The drag starts in the middle of the frame, 5 pixels below its top edge, and ends at 80
      // percent of its height. For a frame 300 pixels high that is from 5 to 240, a pull of 235
      // pixels.
      const QPoint start(frame->width() / 2, 5);
      QTest::mousePress(frame, Qt::LeftButton, {}, start);
      // The move is built by hand so that it states the left button as held down, which is what
      // makes it a drag and not a mere hover.
      QMouseEvent move(QEvent::MouseMove, QPointF(start.x(), frame->height() * 0.8),
                       frame->mapToGlobal(QPointF(start.x(), frame->height() * 0.8)), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
      // sendEvent delivers the move before it returns, so the frame sees it ahead of the release,
      // and the event can live on the stack.
      QApplication::sendEvent(frame, &move);
      QTest::mouseRelease(frame, Qt::LeftButton, {}, QPoint(start.x(), int(frame->height() * 0.8)));
    } else if (how == QLatin1String("popUntilFirst")) {
      // Here the navigator closes the sheet from outside, without any input to the sheet, and the
      // caller's task must still end with false.
      app.navigator().popUntilFirst();
    } else {
      QTest::mouseClick(sheet->findChild<QPushButton*>(how), Qt::LeftButton);
    }
    QCOMPARE(settle(result), std::optional<bool>(answer));
    // Whichever way the sheet was closed, only the first page may remain.
    QCOMPARE(app.navigator().depth(), 1);
  }

  // ---- In-window share dialog ------------------------------------------------------------

  void init() {
    viewerCalls_.clear();
    // install hands back the facility that was in place. It is kept until cleanup so that the
    // replacement lasts for one test only.
    previousShare_ = ShareFacility::install(createDesktopShareFacility(hooks()));
    const QString dir = privateTempDir();
    pdf_ = QDir(dir).filePath(QStringLiteral("Invoice-R-1.pdf"));
    QFile f(pdf_);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The copy test compares the saved file with exactly these bytes.
    f.write("%PDF-1.4 test invoice");
    f.close();
    documents_ = QDir(test_support::homeDir()).filePath(QStringLiteral("Documents"));
    // Copies left by an earlier test would trigger the name clash too soon and break the check
    // that a cancelled share writes no file.
    QDir(documents_).removeRecursively();
    QDir().mkpath(documents_);
  }
  // The facility installed by init calls back into this object through its viewer hook, so it must
  // not stay installed after the test. The move leaves previousShare_ null until the next init.
  void cleanup() { ShareFacility::install(std::move(previousShare_)); }

  void shareOpensTheFileWithTheViewer() {
    AppFixture app;
    QString failure;
    bool done = false;
    // The returned task is dropped and the coroutine runs on by itself. The dialog is looked for
    // right after this call without waiting, so share has to open it before it first suspends.
    capture(ShareFacility::instance().share(pdf_, QStringLiteral("application/pdf"),
                                            QStringLiteral("Invoice R-1"), QStringLiteral("Invoice")),
            &failure, &done);
    QCOMPARE(app.top()->name(), QStringLiteral("share_dialog"));
    QWidget* dialog = app.top()->content();
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("shareTitle"))->text(), QStringLiteral("Invoice R-1"));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("shareFileName"))->text(),
             QStringLiteral("Invoice-R-1.pdf"));
    test_support::saveScreenshot(&app.root(), QStringLiteral("share_dialog"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("shareOpen")), Qt::LeftButton);
    QTRY_VERIFY(done);
    QCOMPARE(failure, QString());
    // The viewer gets the full path of the original file, exactly once, while the dialog showed
    // only the file's name.
    QCOMPARE(viewerCalls_, QStringList{pdf_});
    QCOMPARE(app.navigator().depth(), 1);
  }

  void shareSavesACopyWhereTheUserSays() {
    AppFixture app;
    QString failure;
    bool done = false;
    capture(ShareFacility::instance().share(pdf_, QStringLiteral("application/pdf"), QString(), QString()),
            &failure, &done);
    // With no title passed, the dialog uses its own.
    QCOMPARE(app.top()->content()->findChild<QLabel*>(QStringLiteral("shareTitle"))->text(),
             QStringLiteral("Share File"));
    QTest::mouseClick(app.top()->content()->findChild<QPushButton*>(QStringLiteral("shareSave")),
                      Qt::LeftButton);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("save_copy_dialog"));
    QWidget* form = app.top()->content();
    auto* folder = form->findChild<QLineEdit*>(QStringLiteral("saveCopyFolder"));
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("saveCopyName"));
    auto* error = form->findChild<QLabel*>(QStringLiteral("saveCopyError"));
    auto* save = form->findChild<QPushButton*>(QStringLiteral("saveCopySave"));
    // The field may show the platform's separators, backslashes on Windows, so the text is brought
    // back to forward slashes before the comparison.
    QCOMPARE(QDir::fromNativeSeparators(folder->text()), documents_);
    QCOMPARE(name->text(), QStringLiteral("Invoice-R-1.pdf"));

    // Refusals keep the dialog open and say why.
    QFile::copy(pdf_, QDir(documents_).filePath(QStringLiteral("Invoice-R-1.pdf")));
    // Each pair is a folder to type and the message it must bring. The name stays Invoice-R-1.pdf
    // throughout, so the first folder, a valid one, is refused only because of the copy placed
    // there just above.
    const QList<std::pair<QString, QString>> refused = {
        {documents_, QStringLiteral("A file with this name already exists in this folder")},
        {documents_ + QStringLiteral("/missing"), QStringLiteral("This folder does not exist")},
        {QStringLiteral("relative/folder"), QStringLiteral("Please enter the folder's full path")},
        {QString(), QStringLiteral("Please enter a folder")},
    };
    for (const auto& [where, why] : refused) {
      folder->setText(where);
      QTest::mouseClick(save, Qt::LeftButton);
      QCOMPARE(error->text(), why);
      QVERIFY(error->isVisibleTo(form));
    }
    // The folder is valid again, so from here on it is the name that gets refused.
    folder->setText(documents_);
    for (const QString& bad : {QStringLiteral("../escape.pdf"), QStringLiteral("a/b.pdf"), QString()}) {
      name->setText(bad);
      QTest::mouseClick(save, Qt::LeftButton);
      QVERIFY2(!error->text().isEmpty(), qPrintable(bad));
    }
    // After seven refusals, four for the folder and three for the name, the same dialog must still
    // be open.
    QCOMPARE(app.top()->name(), QStringLiteral("save_copy_dialog"));
    // The dialog grows to hold the error line.
    QTRY_COMPARE(save->height(), save->sizeHint().height());
    test_support::saveScreenshot(&app.root(), QStringLiteral("share_save_copy"));

    name->setText(QStringLiteral("Copy of invoice.pdf"));
    // Return in the name field submits the form, which covers the second way to save besides the
    // button.
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(done);
    QCOMPARE(failure, QString());
    QFile copy(QDir(documents_).filePath(QStringLiteral("Copy of invoice.pdf")));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("%PDF-1.4 test invoice"));
    // Saving a copy must not open the viewer as well.
    QVERIFY(viewerCalls_.isEmpty());
    QCOMPARE(app.navigator().depth(), 1);
  }

  void shareCancelledDoesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "shareCancel";
    QTest::newRow("click outside") << "barrier";
    QTest::newRow("save dialog cancelled") << "saveCopyCancel";
  }

  void shareCancelledDoesNothing() {
    QFETCH(QString, how);
    AppFixture app;
    QString failure;
    bool done = false;
    capture(ShareFacility::instance().share(pdf_, QStringLiteral("application/pdf"), QString(), QString()),
            &failure, &done);
    if (how == QLatin1String("barrier")) {
      QTest::mouseClick(app.top()->host(), Qt::LeftButton, {}, QPoint(5, 5));
    } else if (how == QLatin1String("saveCopyCancel")) {
      QTest::mouseClick(app.top()->content()->findChild<QPushButton*>(QStringLiteral("shareSave")),
                        Qt::LeftButton);
      QTRY_COMPARE(app.top()->name(), QStringLiteral("save_copy_dialog"));
      // The top route is read afresh because the save dialog has replaced the share dialog there.
      // Cancelling it must end the whole share, since done is awaited next with no further click.
      QTest::mouseClick(app.top()->content()->findChild<QPushButton*>(how), Qt::LeftButton);
    } else {
      QTest::mouseClick(app.top()->content()->findChild<QPushButton*>(how), Qt::LeftButton);
    }
    QTRY_VERIFY(done);
    QCOMPARE(failure, QString());
    QVERIFY(viewerCalls_.isEmpty());
    // An empty listing is conclusive because init emptied this folder before the row began.
    QCOMPARE(QDir(documents_).entryList(QDir::Files), QStringList());
  }

private:
  // Takes the in-window hooks and replaces only the viewer, so a test records the path and starts
  // no other program. Answering true reports that the file was opened.
  DesktopShareHooks hooks() {
    DesktopShareHooks h = inWindowShareHooks();
    h.openWithViewer = [this](QString path) {
      viewerCalls_ << path;
      return true;
    };
    return h;
  }

  // The paths handed to the viewer hook, in order of the calls. init clears them before each test.
  QStringList viewerCalls_;
  // Holds the facility to put back, from init until cleanup moves it out.
  std::unique_ptr<ShareFacility> previousShare_;
  // The source file that every share test passes on. init writes it anew each time.
  QString pdf_;
  QString documents_;
};

SHOP_TEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
