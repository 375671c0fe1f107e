// The texts of the program as written in its sources (every string literal under src/):
// - a question mark stands alone only where it is one: at the end of a question, in a query or a
//   pattern, as an SQL parameter, or as the badge letter of a nameless person (symbols.h). Anywhere
//   else a lone "?" (" ? " between names, "??" as a picture, "?" for a missing value) is a symbol
//   that was never drawn and that a screen reader reads out as "question mark";
// - every character beyond ASCII has a glyph in DejaVu Sans, the font the program runs with on
//   Linux (regular and bold): one it lacks shows as an empty box.
#include <QFile>
#include <QObject>
#include <QRawFont>
#include <QTest>
#include <set>

#include "literal_reader.h"
#include "support/test_env.h"

namespace {
using namespace program_texts;

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kDejaVuBold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

}  // namespace

class TextsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void readerFindsLoneQuestionMarks_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("lone");
    for (const ReaderCase& c : readerCases()) QTest::newRow(c.name) << c.code << c.lone;
  }
  void readerFindsLoneQuestionMarks() {
    QFETCH(QString, code);
    int lone = 0;
    for (const Literal& l : LiteralReader(code).run()) lone += loneQuestionMarks(l);
    QTEST(lone, "lone");
  }

  void noQuestionMarkStandsForASymbol() {
    const QList<SourceText> texts = programTexts();
    QVERIFY2(texts.size() > 1000, "the sources were not read");
    QStringList found;
    for (const SourceText& t : texts) {
      if (loneQuestionMarks(t.literal) == 0) continue;
      // The one true question mark that stands alone: the badge letter of a nameless person.
      if (t.file == QStringLiteral("ui/symbols.h") && t.literal.text == QStringLiteral("?")) continue;
      found << QStringLiteral("src/%1:%2: \"%3\"").arg(t.file).arg(t.literal.line).arg(t.literal.text);
    }
    QVERIFY2(found.isEmpty(), qPrintable(u'\n' + found.join(u'\n')));
  }

  void everyCharacterHasAGlyph() {
    QVERIFY2(QFile::exists(kDejaVu) && QFile::exists(kDejaVuBold), "fonts-dejavu-core is not installed");
    const QRawFont regular(kDejaVu, 14);
    const QRawFont bold(kDejaVuBold, 14);
    QVERIFY(regular.isValid() && bold.isValid());
    // The check tells a missing glyph: DejaVu Sans draws the tick but not the emoji check mark.
    QVERIFY(regular.supportsCharacter(uint(0x2713)));
    QVERIFY(!regular.supportsCharacter(uint(0x2705)));

    std::set<uint> seen;
    QStringList missing;
    for (const SourceText& t : programTexts()) {
      for (uint c : t.literal.text.toUcs4()) {
        if (c < 0x80 || !seen.insert(c).second) continue;
        if (!regular.supportsCharacter(c) || !bold.supportsCharacter(c)) {
          missing << QStringLiteral("U+%1 in src/%2:%3").arg(uint(c), 4, 16, QChar(u'0')).arg(t.file).arg(t.literal.line);
        }
      }
    }
    QVERIFY2(!seen.empty(), "no character beyond ASCII was found: the reader reads no escapes");
    QVERIFY2(missing.isEmpty(), qPrintable(u'\n' + missing.join(u'\n')));
  }
};

SHOP_TEST_MAIN(TextsTest)
#include "tst_texts.moc"
