// The desktop image picker inside the window: the file choice where there is no camera, a
// camera (a fake one: the offscreen platform has none) with its capture, and one reading of an
// identity card that the test paints, from the rental form's scan button to its fields.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/app_error.h"
#include "platform/private_temp_dir.h"
#include "platform/text_recognizer.h"
#include "platform/widgets/widget_image_picker.h"
#include "rental_form/form_fixture.h"
#include "support/test_env.h"

using namespace form_test;

namespace {

// What one pickPhoto answered.
struct Pick {
  // Set last by pick(), so a test that has waited for it can read path and failure as final.
  bool done = false;
  // Empty together with an empty failure means the user backed out, which is neither a photo nor
  // an error.
  std::optional<QString> path;
  QString failure;
};

// Turns one pickPhoto call into a Pick that a test can poll. The picker is held by reference and
// must outlive the coroutine, while out is a shared pointer copied into the coroutine frame, so
// the result stays valid whichever side finishes first.
QCoro::Task<> pick(ImagePicker& picker, PhotoRequest request, std::shared_ptr<Pick> out) {
  try {
    // The call sits inside the try as well as the await, so an AppError is caught whether it is
    // thrown at once or on resumption. Other exception types are not turned into a failure text.
    auto picking = picker.pickPhoto(request);
    out->path = co_await picking;
  } catch (const AppError& e) {
    out->failure = e.text();
  }
  out->done = true;
}

}  // namespace

// A camera that is ready at once and answers a picture of the given size. (Outside the anonymous
// namespace: the tests' lambdas, members of a class with linkage, hold pointers to it.)
class FakeCamera final : public CameraFeed {
public:
  explicit FakeCamera(QSize size) : size_(size) {}
  QWidget* createView(QWidget* parent) override {
    auto* view = new QLabel(QStringLiteral("live picture"), parent);
    view->setAlignment(Qt::AlignCenter);
    view->setStyleSheet(QStringLiteral("background: #222; color: white;"));
    return view;
  }
  void start() override {
    // The 50 ms delay leaves a span in which the feed exists but is not ready, which
    // aCameraCapturesAScaledPhoto needs to see the capture button disabled first. With this as the
    // timer's context, the callback is dropped if the feed is destroyed earlier.
    QTimer::singleShot(50, this, [this] {
      // Set before the signal, so a slot that asks isReadyForCapture() already gets true.
      ready_ = true;
      Q_EMIT readyForCaptureChanged(true);
    });
  }
  void capture() override {
    // The picture has an alpha channel and is filled half transparent (128 of 255), although the
    // photo must come out as a JPEG, which has no alpha. The fill is also needed because a new
    // QImage holds uninitialized pixels.
    QImage image(size_, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 200, 128));
    Q_EMIT captured(image);
  }
  bool isReadyForCapture() const override { return ready_; }
  QString description() const override { return QStringLiteral("Fake Back Camera"); }

private:
  QSize size_;
  bool ready_ = false;
};

namespace {

// Draws the text that aPaintedCardIsReadIntoTheForm later expects in the form's fields, so a
// changed value here must be changed there too. Captions are 24 pixels high, and each value stands
// 50 pixels below its caption at 42 pixels.
QImage paintCard() {
  QImage card(1000, 640, QImage::Format_RGB32);
  card.fill(QColor(0xF4, 0xF7, 0xF2));
  QPainter p(&card);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::black);
  // The y passed in is the text's baseline, not its top, because drawText is given a point.
  const auto line = [&p](int px, bool bold, int y, const QString& text) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(px);
    font.setBold(bold);
    p.setFont(font);
    p.drawText(QPoint(60, y), text);
  };
  line(32, true, 70, QStringLiteral("ISLAMIC REPUBLIC OF PAKISTAN"));
  line(24, false, 160, QStringLiteral("Name"));
  line(42, false, 210, QStringLiteral("Zainab Fatima Butt"));
  line(24, false, 300, QStringLiteral("Identity Number"));
  line(42, false, 350, QStringLiteral("35201-7654321-8"));
  line(24, false, 440, QStringLiteral("Date of Expiry"));
  // Day, month and year in that order: the form must show 2033-04-21. A day above 12 makes a swap
  // of day and month impossible to miss.
  line(42, false, 490, QStringLiteral("21.04.2033"));
  return card;
}

// Gives null while another route, or none, is on top, so tests can poll it with QTRY_VERIFY until
// the choice opens. The dialog belongs to the route's content, so the pointer should not be kept
// after the route closes.
QFileDialog* fileDialogOnTop(const test_support::AppFixture& app) {
  if (!app.top() || app.top()->name() != QStringLiteral("photo_file_choice")) return nullptr;
  return app.top()->content()->findChild<QFileDialog*>(QStringLiteral("photoFileDialog"));
}

// The file dialog's own "Open" (a public slot of QDialog, answered by the file dialog).
void accept(QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); }

// The windows shown besides the root window.
int otherWindows(const QWidget* root) {
  // Hidden top-level widgets are skipped, so zero means that nothing is shown outside the root
  // window.
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != root && w->isVisible()) ++n;
  }
  return n;
}

}  // namespace

// One folder_ serves all the tests and lasts as long as this object, so the file names written
// into it must not clash. Each test builds its own application fixture and picker.
class ImagePickerTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

  // Builds a picker whose hooks lead back to the test. An empty camera function yields a null
  // feed, which sends the picker to the file choice. The app is captured by reference and asked as
  // a bare pointer, so both must outlive the picker.
  std::unique_ptr<ImagePicker> makePicker(test_support::AppFixture& app, std::function<std::unique_ptr<CameraFeed>(bool)> camera,
                                          QList<bool>* asked = nullptr) {
    WidgetImagePickerHooks hooks;
    hooks.navigator = [&app] { return &app.navigator(); };
    hooks.openCamera = [camera, asked](bool preferRear) {
      // Recorded before the feed is made, so a request that finds no camera is counted too.
      if (asked) asked->append(preferRear);
      return camera ? camera(preferRear) : nullptr;
    };
    // The hook keeps its own copy of the path and so does not refer to this test object.
    const QString start = folder_.path();
    hooks.startFolder = [start] { return start; };
    return createWidgetImagePicker(hooks);
  }

  // The file format follows from the extension in name: card.png is written as PNG, old-photo.jpg
  // as JPEG.
  QString writePicture(const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = folder_.filePath(name);
    image.save(path);
    return path;
  }

private Q_SLOTS:
  void withoutACameraTheFileChoiceOpensInsideTheWindow() {
    test_support::AppFixture app;
    QList<bool> asked;
    auto picker = makePicker(app, nullptr, &asked);
    const QString source = writePicture(QStringLiteral("card.png"), QSize(3000, 1200));
    auto out = std::make_shared<Pick>();
    auto running = pick(*picker, PhotoRequest{}, out);
    QTRY_VERIFY(fileDialogOnTop(app));
    QFileDialog* dialog = fileDialogOnTop(app);
    // A single entry shows that the picker asked for a camera once, preferring the rear one,
    // before it fell back to the file choice.
    QCOMPARE(asked, QList<bool>{true});
    QCOMPARE(app.top()->kind(), ui::Route::Kind::Dialog);
    QVERIFY(!dialog->isWindow());
    QVERIFY(dialog->isVisible());
    QCOMPARE(otherWindows(&app.root()), 0);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder_.path()).canonicalPath());
    test_support::saveScreenshot(&app.root(), QStringLiteral("image_picker_file_choice"));

    dialog->selectFile(source);
    accept(dialog);
    QTRY_VERIFY(out->done);
    QVERIFY2(out->failure.isEmpty(), qPrintable(out->failure));
    QVERIFY(out->path);
    // A new JPEG in the private folder, at most 2000 pixels wide; the user's file stays.
    QVERIFY(out->path->startsWith(privateTempDir()));
    QImageReader reader(*out->path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // 3000 x 1200 is scaled by 2000/3000, which gives 2000 x 800 and keeps the proportions.
    QCOMPARE(reader.size(), QSize(2000, 800));
    QVERIFY(QFile::exists(source));
    // The result lies outside folder_, so the temporary folder's own cleanup would not remove it.
    QFile::remove(*out->path);
    // Only the base route is left, so the file choice has closed itself.
    QCOMPARE(app.navigator().depth(), 1);
  }

  // Backs out in two ways, through the dialog's own reject and by dismissing its route from the
  // navigator. Both must finish the waiting coroutine with no path.
  void aDismissedFileChoiceAnswersNothing() {
    test_support::AppFixture app;
    auto picker = makePicker(app, nullptr);
    auto out = std::make_shared<Pick>();
    auto running = pick(*picker, PhotoRequest{}, out);
    QTRY_VERIFY(fileDialogOnTop(app));
    fileDialogOnTop(app)->reject();  // its Cancel
    QTRY_VERIFY(out->done);
    QCOMPARE(out->path, std::nullopt);
    QVERIFY(out->failure.isEmpty());

    // A fresh Pick is needed because done is already true in the first one. The same picker must
    // serve a second request.
    auto again = std::make_shared<Pick>();
    auto second = pick(*picker, PhotoRequest{}, again);
    QTRY_VERIFY(fileDialogOnTop(app));
    QVERIFY(app.navigator().dismissTop());
    QTRY_VERIFY(again->done);
    QCOMPARE(again->path, std::nullopt);
  }

  void aChosenFileThatIsNoPictureFails() {
    test_support::AppFixture app;
    auto picker = makePicker(app, nullptr);
    // The .png ending makes the file look like a picture, so the failure has to come from reading
    // its content.
    const QString fake = folder_.filePath(QStringLiteral("not-a-picture.png"));
    QFile file(fake);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    // Closing flushes the buffered text to disk before the picker reads the file.
    file.close();
    auto out = std::make_shared<Pick>();
    auto running = pick(*picker, PhotoRequest{}, out);
    QTRY_VERIFY(fileDialogOnTop(app));
    fileDialogOnTop(app)->selectFile(fake);
    accept(fileDialogOnTop(app));
    QTRY_VERIFY(out->done);
    QCOMPARE(out->failure, QStringLiteral("Exception: The chosen file is not a readable image"));
  }

  void aCameraCapturesAScaledPhoto() {
    test_support::AppFixture app;
    QList<bool> asked;
    auto picker = makePicker(app, [](bool) { return std::make_unique<FakeCamera>(QSize(3000, 1500)); }, &asked);
    auto out = std::make_shared<Pick>();
    auto running = pick(*picker, PhotoRequest{2000, 90, true}, out);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("camera_page"));
    QWidget* page = app.top()->content();
    QCOMPARE(page->objectName(), QStringLiteral("cameraPage"));
    QCOMPARE(asked, QList<bool>{true});
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("cameraStatus"))->text(), QStringLiteral("Fake Back Camera"));
    auto* capture = page->findChild<QPushButton*>(QStringLiteral("cameraCapture"));
    // Must be checked before the event loop runs for another 50 ms, since the fake feed then
    // becomes ready and the button is enabled.
    QVERIFY(!capture->isEnabled());
    QTRY_VERIFY(capture->isEnabled());
    QCOMPARE(otherWindows(&app.root()), 0);
    test_support::saveScreenshot(&app.root(), QStringLiteral("image_picker_camera"));
    QTest::mouseClick(capture, Qt::LeftButton);
    QTRY_VERIFY(out->done);
    QVERIFY2(out->path, qPrintable(out->failure));
    QImageReader reader(*out->path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    // 3000 x 1500 is halved in area terms to fit the width of 2000: the factor 2/3 gives 2000 x
    // 1000.
    QCOMPARE(reader.size(), QSize(2000, 1000));
    QFile::remove(*out->path);
  }

  void theCameraPageCancelsOrLeadsToAFile() {
    test_support::AppFixture app;
    auto picker = makePicker(app, [](bool) { return std::make_unique<FakeCamera>(QSize(100, 100)); });
    auto out = std::make_shared<Pick>();
    auto running = pick(*picker, PhotoRequest{}, out);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("camera_page"));
    QTest::mouseClick(app.top()->content()->findChild<QPushButton*>(QStringLiteral("cameraCancel")), Qt::LeftButton);
    QTRY_VERIFY(out->done);
    QCOMPARE(out->path, std::nullopt);

    // Already within the default limit, so the picture must keep its 640 x 480 and not be
    // enlarged.
    const QString source = writePicture(QStringLiteral("old-photo.jpg"), QSize(640, 480));
    auto chosen = std::make_shared<Pick>();
    auto second = pick(*picker, PhotoRequest{}, chosen);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("camera_page"));
    QTest::mouseClick(app.top()->content()->findChild<QPushButton*>(QStringLiteral("cameraChooseFile")),
                      Qt::LeftButton);
    QTRY_VERIFY(fileDialogOnTop(app));
    fileDialogOnTop(app)->selectFile(source);
    accept(fileDialogOnTop(app));
    QTRY_VERIFY(chosen->done);
    QVERIFY(chosen->path);
    QCOMPARE(QImageReader(*chosen->path).size(), QSize(640, 480));
    QFile::remove(*chosen->path);
  }

  void aCameraFailureIsShownOnThePage() {
    test_support::AppFixture app;
    // The feed is owned by the picker's side once the hook returns it. The QPointer only watches
    // it and turns null when it is deleted.
    QPointer<FakeCamera> camera;
    auto picker = makePicker(app, [&camera](bool) {
      auto feed = std::make_unique<FakeCamera>(QSize(10, 10));
      camera = feed.get();
      return feed;
    });
    auto out = std::make_shared<Pick>();
    auto running = pick(*picker, PhotoRequest{}, out);
    QTRY_COMPARE(app.top()->name(), QStringLiteral("camera_page"));
    QVERIFY(camera);
    Q_EMIT camera->failed(QStringLiteral("The camera is in use by another program"));
    // Compared without waiting: the signal is emitted on the same thread, so the label must have
    // changed by the time the emit returns.
    QCOMPARE(app.top()->content()->findChild<QLabel*>(QStringLiteral("cameraStatus"))->text(),
             QStringLiteral("The camera is in use by another program"));
    // The failure does not end the request by itself here; the test dismisses the page, and the
    // answer is then no path, not an error.
    QVERIFY(app.navigator().dismissTop());
    QTRY_VERIFY(out->done);
    QCOMPARE(out->path, std::nullopt);
    QVERIFY(!camera);  // the camera goes with its page
  }

  // With a null navigator there is nowhere to show a page or a dialog, so the request must end in
  // an AppError instead of waiting forever.
  void withoutAWindowThePickerFails() {
    WidgetImagePickerHooks hooks;
    hooks.navigator = [] { return static_cast<ui::Navigator*>(nullptr); };
    hooks.openCamera = [](bool) { return std::unique_ptr<CameraFeed>(); };
    auto picker = createWidgetImagePicker(hooks);
    auto out = std::make_shared<Pick>();
    auto running = pick(*picker, PhotoRequest{}, out);
    QTRY_VERIFY(out->done);
    QCOMPARE(out->failure, QStringLiteral("Exception: No window is open to take the photo in"));
  }

  void theSystemCameraIsTheChosenDeviceOrNone() {
    // The expectation comes from the machine the test runs on, so it holds with or without a
    // camera attached.
    const bool any = !QMediaDevices::videoInputs().isEmpty();
    QCOMPARE(openSystemCamera(true) != nullptr, any);
  }

  // The whole road: the scan button, the file choice, tesseract on a card the test paints, the
  // form's fields, and the photo deleted after reading.
  void aPaintedCardIsReadIntoTheForm() {
    FormServer server;
    TextRecognition::install(createTesseractTextRecognition());
    const QString card = folder_.filePath(QStringLiteral("cnic-front.png"));
    QVERIFY(paintCard().save(card));
    FormUnderTest form;
    ImagePicker::install(makePicker(form.app, nullptr));
    // Taken before the scan, because the private folder may already hold photos. Comparing the two
    // lists at the end then shows whether this scan left one behind.
    const QStringList photosBefore = QDir(privateTempDir()).entryList({QStringLiteral("photo-*")}, QDir::Files);

    form.page->findChild<QAction*>(QStringLiteral("cnicScan"))->trigger();
    QTRY_VERIFY(fileDialogOnTop(form.app));
    fileDialogOnTop(form.app)->selectFile(card);
    accept(fileDialogOnTop(form.app));
    // Recognition on a sanitizer build shares the machine with the other tests: it may be slow.
    QTRY_VERIFY_WITH_TIMEOUT(!form.page->isScanning(), 4 * test_support::ceilingMs());
    // Messages shown by the form would explain a failed reading, so they are checked before the
    // fields and printed if there are any.
    QVERIFY2(form.snacks.texts().isEmpty(), qPrintable(form.snacks.texts().join(u'|')));
    QCOMPARE(form.text("cnicField"), QStringLiteral("35201-7654321-8"));
    QCOMPARE(form.text("cnicExpiryField"), QStringLiteral("2033-04-21"));
    QCOMPARE(form.text("billingNameField"), QStringLiteral("Zainab Fatima Butt"));
    QCOMPARE(form.text("cnicStatus"), QStringLiteral("New customer — will be created on save"));
    // The lookup sends the number without its dashes: 35201-7654321-8 becomes 3520176543218.
    QCOMPARE(server.requests("GET", "/api/customers/lookup").first().target,
             QByteArray("/api/customers/lookup?cnic=3520176543218"));
    // The card's own file stays; the private copy that was read is gone.
    QVERIFY(QFile::exists(card));
    QCOMPARE(QDir(privateTempDir()).entryList({QStringLiteral("photo-*")}, QDir::Files), photosBefore);

    // Both installed objects outlive a single test. The picker's hook refers to form.app, so it is
    // replaced while form still exists, and the manual recognizer takes the place of the slow one.
    ImagePicker::install(std::make_unique<ManualImagePicker>());
    TextRecognition::install(std::make_unique<ManualTextRecognition>());
  }
};

// Returns qExec's result, which is 0 when all tests pass. No application object is created here,
// so the caller must have one before the widgets are used.
int runImagePickerTests(int argc, char** argv) {
  ImagePickerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_image_picker.moc"
