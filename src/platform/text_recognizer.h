#pragma once
// On-device text recognition. The facility makes recognisers; a recogniser is made for one
// image, reads it, and is closed after use. Recognition runs on a worker of the thread pool,
// so the window never waits for it.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/facility.h"

// One block of recognised text: its lines in reading order.
struct RecognizedTextBlock {
  QStringList lines;
  // The block's lines joined by "\n".
  QString text() const { return lines.join(u'\n'); }
};

// What a recogniser read from an image: the blocks, and the whole text (the blocks' texts
// joined by "\n"; empty when nothing was read).
struct RecognizedText {
  QString text;
  QList<RecognizedTextBlock> blocks;

  static RecognizedText fromBlocks(QList<RecognizedTextBlock> blocks);
  // Every line of every block, in order.
  QStringList lines() const;
};

enum class TextScript { Latin };

class TextRecognizer {
public:
  virtual ~TextRecognizer() = default;
  // Reads the image file at `path`. Fails with AppError when the file cannot be read or the
  // recogniser cannot run, or when the recogniser was closed or has already been used.
  virtual QCoro::Task<RecognizedText> processImage(QString path) = 0;
  // Releases what the recogniser holds. Safe to call more than once.
  virtual void close() = 0;
};

class TextRecognition : public Facility<TextRecognition> {
public:
  virtual ~TextRecognition() = default;
  virtual std::unique_ptr<TextRecognizer> createRecognizer(TextScript script) = 0;
};

// Tesseract with its English model, which reads Latin script.
std::unique_ptr<TextRecognition> createTesseractTextRecognition();

// Recognition whose answer tests set by hand: the text, or a failure. Counts the recognisers
// it made and how many of them were closed, and keeps the images they were given.
class ManualTextRecognition final : public TextRecognition {
public:
  void answerText(RecognizedText text) {
    text_ = std::move(text);
    failure_.reset();
  }
  // A text of one block per entry, each split into lines at "\n".
  void answerLines(const QStringList& blocks);
  void answerFailure(const QString& message) { failure_ = message; }

  int created() const { return state_->created; }
  int closed() const { return state_->closed; }
  const QStringList& images() const { return state_->images; }
  // How many of those images existed as files when they were read.
  int imagesPresent() const { return state_->imagesPresent; }

  std::unique_ptr<TextRecognizer> createRecognizer(TextScript script) override;

  struct State {
    int created = 0;
    int closed = 0;
    QStringList images;
    int imagesPresent = 0;
  };

private:
  RecognizedText text_;
  std::optional<QString> failure_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
