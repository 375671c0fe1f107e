// Text recognition with Tesseract and its English model (Latin script). Each recogniser reads
// one image on a worker of the global thread pool; the Tesseract engine lives only for that one
// read and is ended on the worker before the answer comes back.
#include <QImageReader>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <variant>

#include <qcoro/qcorofuture.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "core/app_error.h"
#include "platform/text_recognizer.h"

namespace {

// What the worker answers: the text, or the message of a failure. Exceptions do not cross the
// thread boundary.
using Outcome = std::variant<RecognizedText, QString>;

QString lineText(tesseract::ResultIterator& it) {
  const std::unique_ptr<char[]> utf8(it.GetUTF8Text(tesseract::RIL_TEXTLINE));
  return utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
}

Outcome recognize(const QString& path, const char* language) {
  QImageReader reader(path);
  reader.setAutoTransform(true);  // camera photos carry their orientation as a tag
  QImage image = reader.read();
  if (image.isNull()) return QStringLiteral("Could not read the image for text recognition");
  image = image.convertToFormat(QImage::Format_Grayscale8);

  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, language, tesseract::OEM_LSTM_ONLY) != 0) {
    return QStringLiteral("Text recognition is not available: the Tesseract language data "
                          "\"%1\" is not installed").arg(QLatin1String(language));
  }
  api.SetPageSegMode(tesseract::PSM_AUTO);
  api.SetImage(image.constBits(), image.width(), image.height(), 1, int(image.bytesPerLine()));
  // Photos carry no resolution that Tesseract could use; without one it guesses and says so on
  // the console.
  api.SetSourceResolution(300);
  if (api.Recognize(nullptr) != 0) {
    api.End();
    return QStringLiteral("Text recognition failed");
  }

  QList<RecognizedTextBlock> blocks;
  const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
    do {
      if (blocks.isEmpty() || it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
        if (blocks.isEmpty() || !blocks.last().lines.isEmpty()) blocks.append(RecognizedTextBlock{});
      }
      const QString line = lineText(*it);
      if (!line.isEmpty()) blocks.last().lines.append(line);
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  if (!blocks.isEmpty() && blocks.last().lines.isEmpty()) blocks.removeLast();
  api.End();
  return RecognizedText::fromBlocks(std::move(blocks));
}

class TesseractTextRecognizer final : public TextRecognizer {
public:
  explicit TesseractTextRecognizer(const char* language) : language_(language) {}

  QCoro::Task<RecognizedText> processImage(QString path) override {
    if (closed_) throw AppError(QStringLiteral("The text recognizer is closed"));
    if (used_) throw AppError(QStringLiteral("The text recognizer has already been used"));
    used_ = true;
    const char* language = language_;
    // The future is made in a statement of its own: g++ 12 destroys a lambda written inside a
    // co_await expression twice when the coroutine really suspends (its captures with it).
    QFuture<Outcome> reading = QtConcurrent::run(
        QThreadPool::globalInstance(), [path, language] { return recognize(path, language); });
    const Outcome outcome = co_await reading;
    if (const auto* failure = std::get_if<QString>(&outcome)) throw AppError(*failure);
    co_return std::get<RecognizedText>(outcome);
  }

  void close() override { closed_ = true; }

private:
  const char* language_;
  bool used_ = false;
  bool closed_ = false;
};

class TesseractTextRecognition final : public TextRecognition {
public:
  // Latin script is read with the English model.
  std::unique_ptr<TextRecognizer> createRecognizer(TextScript) override {
    return std::make_unique<TesseractTextRecognizer>("eng");
  }
};

}  // namespace

std::unique_ptr<TextRecognition> createTesseractTextRecognition() {
  return std::make_unique<TesseractTextRecognition>();
}
