#include "platform/text_recognizer.h"

#include <QFile>

#include "core/app_error.h"

RecognizedText RecognizedText::fromBlocks(QList<RecognizedTextBlock> blocks) {
  RecognizedText result;
  QStringList texts;
  texts.reserve(blocks.size());
  for (const RecognizedTextBlock& block : blocks) texts.append(block.text());
  result.text = texts.join(u'\n');
  result.blocks = std::move(blocks);
  return result;
}

QStringList RecognizedText::lines() const {
  QStringList all;
  for (const RecognizedTextBlock& block : blocks) all.append(block.lines);
  return all;
}

namespace {

class ManualTextRecognizer final : public TextRecognizer {
public:
  ManualTextRecognizer(RecognizedText text, std::optional<QString> failure,
                       std::shared_ptr<ManualTextRecognition::State> state)
      : text_(std::move(text)), failure_(std::move(failure)), state_(std::move(state)) {}

  QCoro::Task<RecognizedText> processImage(QString path) override {
    if (closed_) throw AppError(QStringLiteral("The text recognizer is closed"));
    state_->images.append(path);
    if (QFile::exists(path)) ++state_->imagesPresent;
    if (failure_) throw AppError(*failure_);
    // A copy, for the next image too: QCoro 0.8 moves from a member that is co_returned.
    RecognizedText text = text_;
    co_return text;
  }

  void close() override {
    if (closed_) return;
    closed_ = true;
    ++state_->closed;
  }

private:
  RecognizedText text_;
  std::optional<QString> failure_;
  std::shared_ptr<ManualTextRecognition::State> state_;
  bool closed_ = false;
};

}  // namespace

void ManualTextRecognition::answerLines(const QStringList& blocks) {
  QList<RecognizedTextBlock> list;
  for (const QString& block : blocks) list.append({block.split(u'\n')});
  answerText(RecognizedText::fromBlocks(std::move(list)));
}

std::unique_ptr<TextRecognizer> ManualTextRecognition::createRecognizer(TextScript) {
  ++state_->created;
  return std::make_unique<ManualTextRecognizer>(text_, failure_, state_);
}
