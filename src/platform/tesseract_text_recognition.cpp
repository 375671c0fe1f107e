// Text recognition with Tesseract and its English model (Latin script), through the
// text-recognition module, which is loaded on the first read. Each recogniser reads one image on
// a worker of the global thread pool; the Tesseract engine lives only for that one read and is
// ended on the worker before the answer comes back.
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <variant>

#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "platform/modules.h"
#include "platform/ocr_module.h"
#include "platform/text_recognizer.h"

namespace {

// What the worker answers: the text, or the message of a failure. Exceptions do not cross the
// thread boundary.
using Outcome = std::variant<RecognizedText, QString>;

Outcome recognize(const QString& path, const char* language) {
  QString error;
  auto* read = reinterpret_cast<OcrRecognizeImageFn>(
      modules::resolve(QString::fromLatin1(kOcrModuleName), kOcrRecognizeSymbol, &error));
  if (!read) {
    qWarning("Text recognition module: %s", qUtf8Printable(error));
    return QStringLiteral("Text recognition is not available: its module could not be loaded");
  }
  OcrModuleResult result;
  read(&path, language, &result);
  if (!result.ok) return result.failure;
  QList<RecognizedTextBlock> blocks;
  blocks.reserve(result.blocks.size());
  for (QStringList& lines : result.blocks) blocks.append(RecognizedTextBlock{std::move(lines)});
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
