#pragma once
// What the text-recognition module (kestrelle-ocr) offers the program: one function that reads
// one image file. The module is built with the program, so its interface is plain C++ types of
// the same Qt; only the entry point has C linkage, to be found by name.
#include <QList>
#include <QString>
#include <QStringList>

struct OcrModuleResult {
  bool ok = false;
  QString failure;           // the message when !ok
  QList<QStringList> blocks; // the lines of each block of text, in reading order
};

// kestrelle_recognize_image(path, language, result): reads the image at `path` with the model of
// `language` ("eng") and fills `result`. Runs on the caller's thread.
using OcrRecognizeImageFn = void (*)(const QString* path, const char* language,
                                     OcrModuleResult* result);
inline constexpr const char* kOcrModuleName = "kestrelle-ocr";
inline constexpr const char* kOcrRecognizeSymbol = "kestrelle_recognize_image";
