#pragma once
// Recognised card texts kept as files: blocks separated by an empty line, lines by a newline.
#include <QFile>
#include <QString>

#include "platform/text_recognizer.h"

namespace cnic_fixtures {

inline QString path(const QString& name) {
  return QStringLiteral(SHOP_SOURCE_DIR "/tests/cnic/fixtures/") + name;
}

inline RecognizedText load(const QString& name) {
  QFile file(path(name));
  if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
  const QString all = QString::fromUtf8(file.readAll()).trimmed();
  QList<RecognizedTextBlock> blocks;
  for (const QString& block : all.split(QStringLiteral("\n\n"))) {
    blocks.append({block.split(u'\n')});
  }
  return RecognizedText::fromBlocks(std::move(blocks));
}

}  // namespace cnic_fixtures
