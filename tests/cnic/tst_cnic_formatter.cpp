// The CNIC input rule: the pure rule in both variants, and the rule on a real line edit.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "utils/cnic_formatter.h"
#include "widgets/cnic_input_rule.h"

Q_DECLARE_METATYPE(CnicOverflow)

namespace {

const QString kFull = QStringLiteral("12345-1234567-1");

struct Field {
  std::unique_ptr<QLineEdit> edit = std::make_unique<QLineEdit>();
  CnicInputRule* rule;
  std::unique_ptr<QSignalSpy> edited;

  explicit Field(CnicOverflow overflow) : rule(CnicInputRule::attach(edit.get(), overflow)) {
    edited = std::make_unique<QSignalSpy>(rule, &CnicInputRule::edited);
    edit->show();
    edit->setFocus();
  }
  // Puts text in as the user's own typing would have left it: formatted, caret at the end.
  void typed(const QString& text) {
    edit->clear();
    QTest::keyClicks(edit.get(), text);
    edited->clear();
  }
  void paste(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
  }
};

}  // namespace

class CnicFormatterTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void rule_data() {
    QTest::addColumn<CnicOverflow>("overflow");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<int>("oldStart");
    QTest::addColumn<int>("oldEnd");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<int>("newCaret");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    for (const CnicOverflow overflow : {CnicOverflow::Refuse, CnicOverflow::Truncate}) {
      const char* v = overflow == CnicOverflow::Refuse ? "refusing: " : "truncating: ";
      const auto row = [&](const char* name) -> QTestData& {
        return QTest::newRow(qPrintable(QString::fromLatin1(v) + QLatin1String(name)))
               << overflow;
      };
      row("empty stays empty") << "" << 0 << 0 << "" << 0 << "" << 0 << 0;
      row("five digits, no dash") << "1234" << 4 << 4 << "12345" << 5 << "12345" << 5 << 5;
      row("sixth digit brings the first dash") << "12345" << 5 << 5 << "123456" << 6
                                               << "12345-6" << 7 << 7;
      row("thirteenth digit brings the second dash")
          << "12345-1234567" << 13 << 13 << "12345-12345671" << 14 << kFull << 15 << 15;
      row("deleting the dash gives the same text, caret at the end")
          << "12345-6" << 6 << 6 << "123456" << 5 << "12345-6" << 7 << 7;
      row("deleting only the dash of 35202-1")
          << "35202-1" << 6 << 6 << "352021" << 5 << "35202-1" << 7 << 7;
      row("deleting the last digit leaves no trailing dash")
          << "35202-1" << 7 << 7 << "35202-" << 6 << "35202" << 5 << 5;
      row("pasted dashed number") << "" << 0 << 0 << kFull << 15 << kFull << 15 << 15;
      row("pasted with blanks and other characters")
          << "" << 0 << 0 << "CNIC: 12345 1234567/1." << 22 << kFull << 15 << 15;
      row("letters only") << "" << 0 << 0 << "abc" << 3 << "" << 0 << 0;
      row("letters typed between digits") << "12" << 2 << 2 << "12a" << 3 << "12" << 2 << 2;
      row("digits of other scripts are not digits")
          << "" << 0 << 0 << QString::fromUtf8("\u0661\u0662\u0663\uFF14") << 4 << "" << 0 << 0;
      row("an edit in the middle leaves the caret at the end")
          << kFull << 4 << 4 << "12395-1234567-1" << 4 << "12395-1234567-1" << 15 << 15;
      row("cutting a selection") << kFull << 0 << 6 << "1234567-1" << 0 << "12345-671" << 9 << 9;
    }

    // More than 13 digits: the two variants part ways.
    QTest::newRow("refusing: 14th digit at the end")
        << CnicOverflow::Refuse << kFull << 15 << 15 << kFull + u'8' << 16 << kFull << 15 << 15;
    QTest::newRow("truncating: 14th digit at the end")
        << CnicOverflow::Truncate << kFull << 15 << 15 << kFull + u'8' << 16 << kFull << 15 << 15;
    QTest::newRow("refusing: digit after the first dash")
        << CnicOverflow::Refuse << kFull << 6 << 6 << "12345-91234567-1" << 7 << kFull << 6 << 6;
    QTest::newRow("truncating: digit after the first dash shifts the rest")
        << CnicOverflow::Truncate << kFull << 6 << 6 << "12345-91234567-1" << 7
        << "12345-9123456-7" << 15 << 15;
    QTest::newRow("refusing: 15 digits pasted into the empty field")
        << CnicOverflow::Refuse << "" << 0 << 0 << "123456789012345" << 15 << "" << 0 << 0;
    QTest::newRow("truncating: 15 digits pasted into the empty field")
        << CnicOverflow::Truncate << "" << 0 << 0 << "123456789012345" << 15
        << "12345-6789012-3" << 15 << 15;
    QTest::newRow("refusing: keeps the old selection too")
        << CnicOverflow::Refuse << kFull << 0 << 5 << "99999999999999-1234567-1" << 14 << kFull
        << 0 << 5;
    QTest::newRow("refusing: exactly 13 digits pasted are accepted")
        << CnicOverflow::Refuse << "" << 0 << 0 << "1234512345671" << 13 << kFull << 15 << 15;
    QTest::newRow("refusing: a longer number the form put there cannot be shortened to 14")
        << CnicOverflow::Refuse << "123456789012345" << 15 << 15 << "12345678901234" << 14
        << "123456789012345" << 15 << 15;
  }

  void rule() {
    QFETCH(CnicOverflow, overflow);
    QFETCH(QString, oldText);
    QFETCH(int, oldStart);
    QFETCH(int, oldEnd);
    QFETCH(QString, newText);
    QFETCH(int, newCaret);
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    const CnicEditValue result = CnicInputFormatter(overflow).formatEditUpdate(
        {oldText, oldStart, oldEnd}, {newText, newCaret, newCaret});
    QCOMPARE(result.text, text);
    QCOMPARE(result.selectionStart, start);
    QCOMPARE(result.selectionEnd, end);
  }

  void typingThirteenDigitsOneByOne_data() {
    QTest::addColumn<CnicOverflow>("overflow");
    QTest::newRow("refusing") << CnicOverflow::Refuse;
    QTest::newRow("truncating") << CnicOverflow::Truncate;
  }
  void typingThirteenDigitsOneByOne() {
    QFETCH(CnicOverflow, overflow);
    Field f(overflow);
    const QStringList expected = {"3",        "35",        "352",        "3520",       "35202",
                                  "35202-1",  "35202-12",  "35202-123",  "35202-1234", "35202-12345",
                                  "35202-123456", "35202-1234567", "35202-1234567-1"};
    const QString digits = QStringLiteral("3520212345671");
    for (int i = 0; i < digits.size(); ++i) {
      QTest::keyClick(f.edit.get(), digits.at(i).toLatin1());
      QCOMPARE(f.edit->text(), expected.at(i));
      QCOMPARE(f.edit->cursorPosition(), int(expected.at(i).size()));
    }
    // One notice per edit, each with the text as shown: the 13-digit one comes exactly once.
    QCOMPARE(f.edited->size(), 13);
    QCOMPARE(f.edited->last().at(0).toString(), QStringLiteral("35202-1234567-1"));

    // Letters and blanks are dropped and, changing nothing, announce nothing.
    QTest::keyClicks(f.edit.get(), QStringLiteral("a b"));
    QCOMPARE(f.edit->text(), QStringLiteral("35202-1234567-1"));
    QCOMPARE(f.edited->size(), 13);
  }

  void fourteenthDigit_data() {
    QTest::addColumn<CnicOverflow>("overflow");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<int>("notices");
    QTest::newRow("refusing, at the end") << CnicOverflow::Refuse << 15 << kFull << 15 << 0;
    QTest::newRow("truncating, at the end") << CnicOverflow::Truncate << 15 << kFull << 15 << 0;
    QTest::newRow("refusing, after the first dash") << CnicOverflow::Refuse << 6 << kFull << 6 << 0;
    QTest::newRow("truncating, after the first dash")
        << CnicOverflow::Truncate << 6 << "12345-9123456-7" << 15 << 1;
  }
  void fourteenthDigit() {
    QFETCH(CnicOverflow, overflow);
    QFETCH(int, caret);
    QFETCH(QString, text);
    QFETCH(int, caretAfter);
    QFETCH(int, notices);
    Field f(overflow);
    f.typed(QStringLiteral("1234512345671"));
    f.edit->setCursorPosition(caret);
    QTest::keyClick(f.edit.get(), '9');
    QCOMPARE(f.edit->text(), text);
    QCOMPARE(f.edit->cursorPosition(), caretAfter);
    QCOMPARE(f.edited->size(), notices);
  }

  void pasting_data() {
    QTest::addColumn<CnicOverflow>("overflow");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");
    QTest::newRow("refusing, dashed") << CnicOverflow::Refuse << kFull << kFull;
    QTest::newRow("truncating, with blanks") << CnicOverflow::Truncate << "12345 1234567 1" << kFull;
    QTest::newRow("refusing, 15 digits") << CnicOverflow::Refuse << "123456789012345" << "";
    QTest::newRow("truncating, 15 digits")
        << CnicOverflow::Truncate << "123456789012345" << "12345-6789012-3";
    QTest::newRow("refusing, 14 digits into the empty field")
        << CnicOverflow::Refuse << "12345123456712" << "";
  }
  void pasting() {
    QFETCH(CnicOverflow, overflow);
    QFETCH(QString, pasted);
    QFETCH(QString, text);
    Field f(overflow);
    f.paste(pasted);
    QCOMPARE(f.edit->text(), text);
    QCOMPARE(f.edit->cursorPosition(), int(text.size()));
  }

  void refusedPasteOverASelectionKeepsTheSelection() {
    Field f(CnicOverflow::Refuse);
    f.typed(QStringLiteral("1234512345671"));
    f.edit->setSelection(0, 5);
    f.paste(QStringLiteral("99999999999999"));
    QCOMPARE(f.edit->text(), kFull);
    QCOMPARE(f.edit->selectedText(), QStringLiteral("12345"));
    QCOMPARE(f.edited->size(), 0);

    // The same paste in the truncating field goes through.
    Field g(CnicOverflow::Truncate);
    g.typed(QStringLiteral("1234512345671"));
    g.edit->setSelection(0, 5);
    g.paste(QStringLiteral("99999"));
    QCOMPARE(g.edit->text(), QStringLiteral("99999-1234567-1"));
    QVERIFY(!g.edit->hasSelectedText());
  }

  void deletingTheDashOrTheLastDigit() {
    Field f(CnicOverflow::Refuse);
    f.typed(QStringLiteral("352021"));
    QCOMPARE(f.edit->text(), QStringLiteral("35202-1"));
    f.edit->setCursorPosition(6);  // just after the dash
    QTest::keyClick(f.edit.get(), Qt::Key_Backspace);
    QCOMPARE(f.edit->text(), QStringLiteral("35202-1"));
    QCOMPARE(f.edit->cursorPosition(), 7);
    QCOMPARE(f.edited->size(), 0);

    QTest::keyClick(f.edit.get(), Qt::Key_Backspace);
    QCOMPARE(f.edit->text(), QStringLiteral("35202"));
    QCOMPARE(f.edited->size(), 1);
  }

  void textThePageSetsDoesNotPassThroughTheRule() {
    Field refusing(CnicOverflow::Refuse);
    refusing.rule->setTextAsIs(QStringLiteral("3520212345671"));
    QCOMPARE(refusing.edit->text(), QStringLiteral("3520212345671"));
    QCOMPARE(refusing.edited->size(), 0);
    // The next edit by the user does pass through it: a 14th digit is refused...
    refusing.edit->end(false);
    QTest::keyClick(refusing.edit.get(), '9');
    QCOMPARE(refusing.edit->text(), QStringLiteral("3520212345671"));
    // ...and deleting a digit formats what is left.
    QTest::keyClick(refusing.edit.get(), Qt::Key_Backspace);
    QCOMPARE(refusing.edit->text(), QStringLiteral("35202-1234567"));
    QCOMPARE(refusing.edited->size(), 1);

    Field truncating(CnicOverflow::Truncate);
    truncating.rule->setTextAsIs(QStringLiteral("3520212345671"));
    truncating.edit->end(false);
    QTest::keyClick(truncating.edit.get(), '9');
    QCOMPARE(truncating.edit->text(), QStringLiteral("35202-1234567-1"));
  }
};

int runCnicFormatterTests(int argc, char** argv) {
  CnicFormatterTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_cnic_formatter.moc"
