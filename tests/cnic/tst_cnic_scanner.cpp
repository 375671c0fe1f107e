// Reading an identity card: the scan's flow with a scripted picker and recogniser, real
// recognition of a card picture the test paints, the photo files, and the camera choice.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QTest>
#include <qcoro/qcorotask.h>

#include "core/app_error.h"
#include "fixtures.h"
#include "platform/image_picker.h"
#include "platform/private_temp_dir.h"
#include "platform/text_recognizer.h"
#include "modules/camera/camera_devices.h"
#include "platform/modules.h"
#include "platform/widgets/widget_image_picker.h"
#include "services/cnic_scanner_service.h"

Q_DECLARE_METATYPE(RecognizedText)

namespace {

// A photo file as the picker leaves it: a new file in the private temporary folder.
QString makePhotoFile() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  return photo_files::saveAsJpeg(image, PhotoRequest{});
}

// The outcome of one scan: the result, or the text of the failure.
struct Outcome {
  std::optional<CnicScanResult> result;
  QString failure;
};

// QCoro::waitFor never returns when the awaited task fails, so failures are caught inside.
QCoro::Task<Outcome> scanOutcome() {
  Outcome out;
  try {
    auto scanning = CnicScannerService::scanCnic();
    out.result = co_await scanning;
  } catch (const std::exception& e) {
    out.failure = errorText(e);
  }
  co_return out;
}

Outcome runScan() { return QCoro::waitFor(scanOutcome()); }

// The text of the failure of a recogniser's read, empty when it succeeded.
QCoro::Task<QString> readFailure(TextRecognizer& recognizer, QString path) {
  try {
    auto reading = recognizer.processImage(path);
    co_await reading;
  } catch (const std::exception& e) {
    co_return errorText(e);
  }
  co_return QString();
}

// Paints the front of a card: heading, name, number and expiry in a plain clear font.
QImage paintCard() {
  QImage card(1400, 880, QImage::Format_RGB32);
  card.fill(QColor(0xF4, 0xF7, 0xF2));
  QPainter p(&card);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::black);
  QFont heading(QStringLiteral("DejaVu Sans"));
  heading.setPixelSize(44);
  heading.setBold(true);
  QFont label(QStringLiteral("DejaVu Sans"));
  label.setPixelSize(32);
  QFont value(QStringLiteral("DejaVu Sans"));
  value.setPixelSize(56);
  const auto line = [&](const QFont& font, int y, const QString& text) {
    p.setFont(font);
    p.drawText(QPoint(80, y), text);
  };
  line(heading, 90, QStringLiteral("ISLAMIC REPUBLIC OF PAKISTAN"));
  line(label, 220, QStringLiteral("Name"));
  line(value, 280, QStringLiteral("Ayesha Rehman Malik"));
  line(label, 400, QStringLiteral("Identity Number"));
  line(value, 460, QStringLiteral("35202-8765432-4"));
  line(label, 580, QStringLiteral("Date of Expiry"));
  line(value, 640, QStringLiteral("10.01.2032"));
  return card;
}

}  // namespace

class CnicScannerTest : public QObject {
  Q_OBJECT

  ManualImagePicker* picker_ = nullptr;
  ManualTextRecognition* recognition_ = nullptr;

private Q_SLOTS:
  void init() {
    auto picker = std::make_unique<ManualImagePicker>();
    picker_ = picker.get();
    ImagePicker::install(std::move(picker));
    auto recognition = std::make_unique<ManualTextRecognition>();
    recognition_ = recognition.get();
    TextRecognition::install(std::move(recognition));
  }

  void aCancelledPhotoAnswersNothing() {
    picker_->answerCancelled();
    const Outcome out = runScan();
    QVERIFY(out.failure.isEmpty());
    QVERIFY(!out.result);
    QCOMPARE(picker_->requests().size(), 1);
    QCOMPARE(picker_->requests().first(), (PhotoRequest{2000, 90, true}));
    QCOMPARE(recognition_->created(), 0);
  }

  void aFailingPickerPassesItsFailureOn() {
    picker_->answerFailure(QStringLiteral("No camera on this computer"));
    const Outcome out = runScan();
    QCOMPARE(out.failure, QStringLiteral("Exception: No camera on this computer"));
    QCOMPARE(recognition_->created(), 0);
  }

  void scan_data() {
    QTest::addColumn<RecognizedText>("text");
    QTest::addColumn<QString>("recognitionFailure");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("cnic");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("name");

    QTest::newRow("card read") << cnic_fixtures::load("card_front_blocks.txt") << "" << ""
                               << "35202-8765432-4" << "2032-01-10" << "Ayesha Siddiqa Malik";
    QTest::newRow("number alone")
        << RecognizedText::fromBlocks({{{"35202 1234567 1"}}}) << "" << ""
        << "35202-1234567-1" << "" << "";
    QTest::newRow("nothing recognised") << RecognizedText{} << "" << "No text detected in image"
                                        << "" << "" << "";
    QTest::newRow("no number") << cnic_fixtures::load("card_back_no_number.txt") << ""
                               << "CNIC number not found. Please try again with a clearer photo."
                               << "" << "" << "";
    QTest::newRow("recognition fails")
        << RecognizedText{} << "Could not read the image for text recognition"
        << "Could not read the image for text recognition" << "" << "" << "";
  }
  void scan() {
    QFETCH(RecognizedText, text);
    QFETCH(QString, recognitionFailure);
    QFETCH(QString, failure);
    QFETCH(QString, cnic);
    QFETCH(QString, expiry);
    QFETCH(QString, name);

    const QString photo = makePhotoFile();
    picker_->answerPath(photo);
    recognition_->answerText(text);
    if (!recognitionFailure.isEmpty()) recognition_->answerFailure(recognitionFailure);

    const Outcome out = runScan();

    // One recogniser, given the photo while it existed, closed after use whatever happened;
    // the photo is gone afterwards.
    QCOMPARE(recognition_->created(), 1);
    QCOMPARE(recognition_->closed(), 1);
    QCOMPARE(recognition_->images(), QStringList{photo});
    QCOMPARE(recognition_->imagesPresent(), 1);
    QVERIFY(!QFile::exists(photo));

    if (!failure.isEmpty()) {
      QCOMPARE(out.failure, QStringLiteral("Exception: ") + failure);
      QVERIFY(!out.result);
      return;
    }
    QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
    QVERIFY(out.result);
    QCOMPARE(out.result->cnicNumber, cnic);
    QCOMPARE(out.result->expiryDate, expiry.isEmpty() ? std::nullopt : std::optional(expiry));
    QCOMPARE(out.result->name, name.isEmpty() ? std::nullopt : std::optional(name));
  }

  void cardTextIsLoggedOnlyInTheOffByDefaultCategory() {
    QVERIFY(!lcOcr().isDebugEnabled());
    static QStringList messages;
    static QStringList categories;
    messages.clear();
    categories.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& m) {
          messages.append(m);
          categories.append(QString::fromLatin1(context.category));
        });
    const auto scanCard = [&] {
      picker_->answerPath(makePhotoFile());
      recognition_->answerText(cnic_fixtures::load("card_front_blocks.txt"));
      QVERIFY(runScan().result);
    };

    scanCard();
    for (const QString& m : messages) {
      QVERIFY2(!m.contains(QStringLiteral("Ayesha")) && !m.contains(QStringLiteral("8765432")),
               qPrintable(m));
    }

    messages.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("kestrelle.ocr.debug=true"));
    scanCard();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    QVERIFY(messages.contains(QStringLiteral("[OCR] Total lines: 16")));
    QVERIFY(messages.contains(QStringLiteral("[OCR] [0] \"ISLAMIC REPUBLIC OF PAKISTAN\"")));
    QVERIFY(messages.contains(QStringLiteral("[OCR] [3] \"Ayesha Siddiqa Malik\"")));
    for (qsizetype i = 0; i < messages.size(); ++i) {
      if (messages.at(i).contains(QStringLiteral("Ayesha"))) {
        QCOMPARE(categories.at(i), QStringLiteral("kestrelle.ocr"));
      }
    }
  }

  void readsACardPictureWithTesseract() {
    TextRecognition::install(createTesseractTextRecognition());
    const QString photo = photo_files::saveAsJpeg(paintCard(), PhotoRequest{});
    picker_->answerPath(photo);

    const Outcome out = runScan();

    QVERIFY2(out.failure.isEmpty(), qPrintable(out.failure));
    QVERIFY(out.result);
    QCOMPARE(out.result->cnicNumber, QStringLiteral("35202-8765432-4"));
    QCOMPARE(out.result->expiryDate, std::optional(QStringLiteral("2032-01-10")));
    QCOMPARE(out.result->name, std::optional(QStringLiteral("Ayesha Rehman Malik")));
    QVERIFY(!QFile::exists(photo));
  }

  void tesseractRecognizerAnswersBlocksOfLinesAndServesOnce() {
    const QString photo = photo_files::saveAsJpeg(paintCard(), PhotoRequest{});
    const auto recognizer = createTesseractTextRecognition()->createRecognizer(TextScript::Latin);
    const RecognizedText text = QCoro::waitFor(recognizer->processImage(photo));
    QVERIFY(!text.blocks.isEmpty());
    const QStringList lines = text.lines();
    QVERIFY2(lines.contains(QStringLiteral("Identity Number")), qPrintable(lines.join(u'|')));
    QVERIFY2(lines.contains(QStringLiteral("10.01.2032")), qPrintable(lines.join(u'|')));
    QStringList blockTexts;
    for (const RecognizedTextBlock& block : text.blocks) {
      QVERIFY(!block.lines.isEmpty());
      for (const QString& line : block.lines) QVERIFY(!line.isEmpty() && line == line.trimmed());
      blockTexts.append(block.text());
    }
    QCOMPARE(text.text, blockTexts.join(u'\n'));

    // Made for one image: a second use fails, and so does a use after closing.
    QCOMPARE(QCoro::waitFor(readFailure(*recognizer, photo)),
             QStringLiteral("Exception: The text recognizer has already been used"));
    const auto closed = createTesseractTextRecognition()->createRecognizer(TextScript::Latin);
    closed->close();
    QCOMPARE(QCoro::waitFor(readFailure(*closed, photo)),
             QStringLiteral("Exception: The text recognizer is closed"));
    QFile::remove(photo);
  }

  void tesseractOnABlankPictureOrNoPicture() {
    TextRecognition::install(createTesseractTextRecognition());
    QImage blank(800, 500, QImage::Format_RGB32);
    blank.fill(Qt::white);
    picker_->answerPath(photo_files::saveAsJpeg(blank, PhotoRequest{}));
    QCOMPARE(runScan().failure, QStringLiteral("Exception: No text detected in image"));

    const QString notAnImage = privateTempDir() + QStringLiteral("/not-an-image.jpg");
    QFile file(notAnImage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();
    picker_->answerPath(notAnImage);
    QCOMPARE(runScan().failure,
             QStringLiteral("Exception: Could not read the image for text recognition"));
    QVERIFY(!QFile::exists(notAnImage));
  }

  void photosAreScaledToTheMaximumWidth_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wider") << QSize(3000, 1500) << 2000 << QSize(2000, 1000);
    QTest::newRow("exactly the width") << QSize(2000, 900) << 2000 << QSize(2000, 900);
    QTest::newRow("narrower") << QSize(1200, 1600) << 2000 << QSize(1200, 1600);
    QTest::newRow("no limit") << QSize(3000, 10) << 0 << QSize(3000, 10);
  }
  void photosAreScaledToTheMaximumWidth() {
    QFETCH(QSize, size);
    QFETCH(int, maxWidth);
    QFETCH(QSize, expected);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QCOMPARE(photo_files::scaledToMaxWidth(image, maxWidth).size(), expected);
  }

  void photosAreSavedAsPrivateJpegFiles() {
    // A transparent picture wider than the limit.
    QImage image(2600, 1300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QString path = photo_files::saveAsJpeg(image, PhotoRequest{2000, 90, true});
    QVERIFY(path.startsWith(privateTempDir() + u'/'));
    QVERIFY(path.endsWith(QStringLiteral(".jpg")));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage saved = reader.read();
    QCOMPARE(saved.size(), QSize(2000, 1000));
    QVERIFY(qGray(saved.pixel(1000, 500)) > 245);  // flattened onto white, not black
#ifdef Q_OS_UNIX
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif
    const QString second = photo_files::saveAsJpeg(image, PhotoRequest{});
    QVERIFY(second != path);
    QFile::remove(path);
    QFile::remove(second);

    // The quality asked for is the quality written.
    QImage noise(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb(x * y % 256, x % 256, y % 256));
    const QString fine = photo_files::saveAsJpeg(noise, PhotoRequest{2000, 90, true});
    const QString coarse = photo_files::saveAsJpeg(noise, PhotoRequest{2000, 20, true});
    QVERIFY(QFileInfo(fine).size() > QFileInfo(coarse).size() * 2);
    QFile::remove(fine);
    QFile::remove(coarse);
  }

  void aChosenFileIsCopiedNeverHandedOver() {
    const QString source = QDir::temp().filePath(QStringLiteral("chosen.png"));
    QImage image(2500, 100, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(source));
    const QString copy = photo_files::copyAsJpeg(source, PhotoRequest{});
    QVERIFY(copy != source);
    QVERIFY(QFile::exists(source));
    QCOMPARE(QImageReader(copy).size(), QSize(2000, 80));
    QFile::remove(copy);
    QFile::remove(source);

    const QString text = QDir::temp().filePath(QStringLiteral("chosen.txt"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    try {
      photo_files::copyAsJpeg(text, PhotoRequest{});
      QFAIL("a text file was taken for a picture");
    } catch (const AppError& e) {
      QCOMPARE(e.message(), QStringLiteral("The chosen file is not a readable image"));
    }
  }

  void thePrivateFolderRefusesAPlantedLink() {
#ifdef Q_OS_UNIX
    const QString dir = privateTempDir();
    QCOMPARE(QFile::permissions(dir) & (QFile::ReadGroup | QFile::WriteOther | QFile::ReadOther),
             QFile::Permissions());
    QCOMPARE(privateTempDir(), dir);
    const QString moved = dir + QStringLiteral("-moved");
    QVERIFY(QDir().rename(dir, moved));
    const QString elsewhere = QDir::temp().filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::link(elsewhere, dir));
    QVERIFY_THROWS_EXCEPTION(AppError, privateTempDir());
    QVERIFY(QFile::remove(dir));
    QVERIFY(QDir().rename(moved, dir));
#else
    QSKIP("the temporary folder is the user's own here");
#endif
  }

  void theRearCameraIsPreferred_data() {
    using F = CameraFacing;
    QTest::addColumn<QList<CameraFacing>>("cameras");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<bool>("preferRear");
    QTest::addColumn<int>("chosen");
    QTest::newRow("no camera") << QList<F>{} << -1 << true << -1;
    QTest::newRow("rear over the default") << QList<F>{F::Front, F::Back} << 0 << true << 1;
    QTest::newRow("first rear of two") << QList<F>{F::Front, F::Back, F::Back} << 0 << true << 1;
    QTest::newRow("no rear: the default")
        << QList<F>{F::Front, F::Unspecified} << 1 << true << 1;
    QTest::newRow("no rear, no default: the first")
        << QList<F>{F::Unspecified, F::Front} << -1 << true << 0;
    QTest::newRow("rear not preferred: the default")
        << QList<F>{F::Front, F::Back} << 0 << false << 0;
    QTest::newRow("default out of range") << QList<F>{F::Front} << 3 << false << 0;
  }
  void theRearCameraIsPreferred() {
    QFETCH(QList<CameraFacing>, cameras);
    QFETCH(int, defaultIndex);
    QFETCH(bool, preferRear);
    QFETCH(int, chosen);
    QCOMPARE(chooseCamera(cameras, defaultIndex, preferRear), chosen);
  }

  void noCameraDeviceGivesANullDevice() {
    QVERIFY(chooseCameraDevice({}, QCameraDevice(), true).isNull());
  }

  // The recogniser and the camera are modules loaded on first use. Where a module is missing,
  // the read fails with a message a user can act on, and the photo falls back to the file
  // choice, as on a machine without a camera.
  void missingModulesFailClearly() {
    const QString folder = modules::moduleFolder();
    QTemporaryDir empty;
    modules::setModuleFolder(empty.path());
    const auto restore = qScopeGuard([&] { modules::setModuleFolder(folder); });
    const QString photo = photo_files::saveAsJpeg(paintCard(), PhotoRequest{});
    const auto recognizer = createTesseractTextRecognition()->createRecognizer(TextScript::Latin);
    QCOMPARE(QCoro::waitFor(readFailure(*recognizer, photo)),
             QStringLiteral("Exception: Text recognition is not available: its module could not "
                            "be loaded"));
    QVERIFY(!openSystemCamera(true));
    QFile::remove(photo);
  }
};

int runCnicScannerTests(int argc, char** argv) {
  CnicScannerTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_cnic_scanner.moc"
