#pragma once
// Reads the string literals of C++ source and finds the question marks that stand alone in them
// (tst_texts.cpp says why).
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <array>

namespace program_texts {

struct Literal {
  QString text;     // decoded
  bool continues;   // the code joins it to text before it (`+`, `+=`, or a literal just before)
  int line;
};

// The string literals of C++ source, decoded, with whether each continues a concatenation.
// Comments, character literals and preprocessor lines are skipped.
class LiteralReader {
public:
  explicit LiteralReader(const QString& source) : s_(source) {}

  QList<Literal> run() {
    QList<Literal> out;
    QString lastToken;  // the previous significant token, "\"" after a literal
    bool lineStart = true;
    while (i_ < s_.size()) {
      const QChar c = s_[i_];
      if (c == u'\n') {
        ++line_;
        ++i_;
        lineStart = true;
        continue;
      }
      if (c.isSpace()) {
        ++i_;
        continue;
      }
      if (lineStart && c == u'#') {  // a preprocessor line (with its continuations)
        while (i_ < s_.size() && !(s_[i_] == u'\n' && s_[i_ - 1] != u'\\')) ++i_;
        continue;
      }
      lineStart = false;
      if (c == u'/' && peek(1) == u'/') {
        while (i_ < s_.size() && s_[i_] != u'\n') ++i_;
        continue;
      }
      if (c == u'/' && peek(1) == u'*') {
        const qsizetype end = s_.indexOf(QStringLiteral("*/"), i_ + 2);
        for (qsizetype k = i_; k < (end < 0 ? s_.size() : end); ++k) line_ += s_[k] == u'\n';
        i_ = end < 0 ? s_.size() : end + 2;
        continue;
      }
      if (c == u'\'') {
        skipQuoted(u'\'');
        lastToken = QStringLiteral("'");
        continue;
      }
      if (c == u'"' || startsRaw()) {
        const bool continues = lastToken == u'+' || lastToken == QStringLiteral("+=") || lastToken == u'"';
        const int line = line_;
        out.append({readString(), continues, line});
        lastToken = QStringLiteral("\"");
        continue;
      }
      if (c.isLetterOrNumber() || c == u'_') {
        const qsizetype start = i_;
        while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_')) ++i_;
        const QString word = s_.mid(start, i_ - start);
        // A literal's prefix belongs to the literal; wrappers around a literal do not break a
        // concatenation ("a" + QStringLiteral("?")).
        if ((word == u"u8" || word == u"u" || word == u"U" || word == u"L") && i_ < s_.size() &&
            (s_[i_] == u'"' || s_[i_] == u'R')) {
          continue;
        }
        if (word == u"QStringLiteral" || word == u"QLatin1String" || word == u"QByteArrayLiteral" ||
            word == u"QString" || word == u"tr")
          continue;
        lastToken = word;
        continue;
      }
      if (c == u'(' && (lastToken == u'+' || lastToken == QStringLiteral("+="))) {
        ++i_;  // "+ (" or "+ QStringLiteral(": still joined
        continue;
      }
      if (c == u'+' && peek(1) == u'=') {
        lastToken = QStringLiteral("+=");
        i_ += 2;
        continue;
      }
      lastToken = QString(c);
      ++i_;
    }
    return out;
  }

private:
  QChar peek(int ahead) const { return i_ + ahead < s_.size() ? s_[i_ + ahead] : QChar(); }
  bool startsRaw() const { return s_[i_] == u'R' && peek(1) == u'"'; }

  void skipQuoted(QChar quote) {
    ++i_;
    while (i_ < s_.size() && s_[i_] != quote) {
      if (s_[i_] == u'\\') ++i_;
      ++i_;
    }
    ++i_;
  }

  QString readString() {
    if (startsRaw()) {
      const qsizetype open = s_.indexOf(u'(', i_);
      const QString end = u')' + s_.mid(i_ + 2, open - i_ - 2) + u'"';
      const qsizetype close = s_.indexOf(end, open);
      const QString text = s_.mid(open + 1, close - open - 1);
      line_ += text.count(u'\n');
      i_ = close + end.size();
      return text;
    }
    ++i_;
    QString text;
    while (i_ < s_.size() && s_[i_] != u'"') {
      if (s_[i_] != u'\\') {
        text += s_[i_++];
        continue;
      }
      const QChar e = peek(1);
      i_ += 2;
      if (e == u'n') {
        text += u'\n';
      } else if (e == u't') {
        text += u'\t';
      } else if (e == u'u' || e == u'U') {
        const int digits = e == u'u' ? 4 : 8;
        text += QString::fromUcs4(std::array<char32_t, 1>{char32_t(s_.mid(i_, digits).toUInt(nullptr, 16))}.data(), 1);
        i_ += digits;
      } else if (e == u'x') {
        qsizetype k = i_;
        while (k < s_.size() && QStringLiteral("0123456789abcdefABCDEF").contains(s_[k])) ++k;
        text += QChar(s_.mid(i_, k - i_).toUInt(nullptr, 16));
        i_ = k;
      } else if (e.isDigit()) {
        text += QChar(0);  // an octal escape: no text character
      } else {
        text += e;
      }
    }
    ++i_;
    return text;
  }

  QString s_;
  qsizetype i_ = 0;
  int line_ = 1;
};

// The question marks of a literal that stand alone: runs of "?" with a blank or the literal's
// edge on both sides. A run at the very start of a literal that continues a concatenation ends
// the text before it ("Delete " + number + "?") and does not count. SQL text is left out (its
// parameters are "?").
inline int loneQuestionMarks(const Literal& literal) {
  static const QRegularExpression sql(QStringLiteral("\\b(SELECT|INSERT|UPDATE|DELETE|VALUES|WHERE|SET|FROM|AND|OR|CASE|WHEN|THEN|ELSE|COALESCE|LIMIT|ORDER BY)\\b"));
  if (sql.match(literal.text).hasMatch()) return 0;
  const QString& t = literal.text;
  int count = 0;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] != u'?') continue;
    const qsizetype start = i;
    while (i + 1 < t.size() && t[i + 1] == u'?') ++i;
    const bool leftFree = start == 0 ? !literal.continues : t[start - 1].isSpace();
    const bool rightFree = i + 1 == t.size() || t[i + 1].isSpace();
    if (leftFree && rightFree) ++count;
  }
  return count;
}

struct SourceText {
  QString file;  // relative to src/
  Literal literal;
};

inline QList<SourceText> programTexts() {
  QList<SourceText> out;
  const QString root = QStringLiteral(SHOP_SOURCE_DIR "/src");  // the test support names the project folder
  QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString rel = path.mid(root.size() + 1);
    for (const Literal& l : LiteralReader(QString::fromUtf8(f.readAll())).run()) out.append({rel, l});
  }
  return out;
}

// Code snippets and how many lone question marks each holds (the reader's own cases).
struct ReaderCase {
  const char* name;
  QString code;
  int lone;
};
QList<ReaderCase> readerCases();

}  // namespace program_texts
