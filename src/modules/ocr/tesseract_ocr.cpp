// The text-recognition module: Tesseract with its language models. Loaded by the program the
// first time a card is read, so that starting the program does not load Tesseract.
#include <QImage>
#include <QImageReader>
#include <memory>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "platform/ocr_module.h"

namespace {

QString lineText(tesseract::ResultIterator& it) {
  const std::unique_ptr<char[]> utf8(it.GetUTF8Text(tesseract::RIL_TEXTLINE));
  return utf8 ? QString::fromUtf8(utf8.get()).trimmed() : QString();
}

void fail(OcrModuleResult& result, const QString& message) {
  result.ok = false;
  result.failure = message;
  result.blocks.clear();
}

void recognize(const QString& path, const char* language, OcrModuleResult& result) {
  QImageReader reader(path);
  reader.setAutoTransform(true);  // camera photos carry their orientation as a tag
  QImage image = reader.read();
  if (image.isNull()) return fail(result, QStringLiteral("Could not read the image for text recognition"));
  image = image.convertToFormat(QImage::Format_Grayscale8);

  tesseract::TessBaseAPI api;
  if (api.Init(nullptr, language, tesseract::OEM_LSTM_ONLY) != 0) {
    return fail(result, QStringLiteral("Text recognition is not available: the Tesseract language "
                                       "data \"%1\" is not installed")
                            .arg(QLatin1String(language)));
  }
  api.SetPageSegMode(tesseract::PSM_AUTO);
  api.SetImage(image.constBits(), image.width(), image.height(), 1, int(image.bytesPerLine()));
  // Photos carry no resolution that Tesseract could use; without one it guesses and says so on
  // the console.
  api.SetSourceResolution(300);
  if (api.Recognize(nullptr) != 0) {
    api.End();
    return fail(result, QStringLiteral("Text recognition failed"));
  }

  QList<QStringList> blocks;
  const std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
    do {
      if (blocks.isEmpty() || it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
        if (blocks.isEmpty() || !blocks.last().isEmpty()) blocks.append(QStringList{});
      }
      const QString line = lineText(*it);
      if (!line.isEmpty()) blocks.last().append(line);
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  if (!blocks.isEmpty() && blocks.last().isEmpty()) blocks.removeLast();
  api.End();
  result.ok = true;
  result.failure.clear();
  result.blocks = std::move(blocks);
}

}  // namespace

extern "C" Q_DECL_EXPORT void kestrelle_recognize_image(const QString* path, const char* language,
                                                       OcrModuleResult* result) {
  try {
    recognize(*path, language, *result);
  } catch (const std::exception& e) {
    fail(*result, QStringLiteral("Text recognition failed: %1").arg(QString::fromLocal8Bit(e.what())));
  }
}
