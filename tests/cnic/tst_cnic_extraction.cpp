// Reading the number, the expiry date and the name out of recognised card text.
#include <QTest>

#include "fixtures.h"
#include "services/cnic_scanner_service.h"

using S = CnicScannerService;
using OptText = std::optional<QString>;

namespace {
// "" in a table stands for "nothing found".
OptText opt(const QString& s) { return s.isEmpty() ? std::nullopt : OptText(s); }
}  // namespace

// Pins what the extraction functions of CnicScannerService return for given text, mostly through
// table-driven tests. Qt Test runs each slot once per row of the slot with the same name plus
// _data, so the two must be renamed together, and each QFETCH must match its column's name and
// type. Expected cells pass through opt, so an extractor that returns an empty string instead of
// nullopt fails its "nothing found" rows. Number, expiry and name are first checked on short
// strings, then together on whole card texts loaded from fixtures. The rows share no state, so
// their order matters only to the reader.
class CnicExtractionTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The rows fix an order of three rules: a dashed number, then a word of 13 digits, then the
  // first 13 digits found anywhere. Rows whose text holds exactly 13 digits give the same answer
  // whichever rule matches; the rows with extra digits tell the rules apart.
  void number_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cnic");
    QTest::newRow("dashed") << "Identity Number 35202-1234567-1" << "35202-1234567-1";
    QTest::newRow("one word") << "Identity Number 3520212345671 " << "35202-1234567-1";
    QTest::newRow("three groups with blanks") << "35202 1234567 1" << "35202-1234567-1";
    QTest::newRow("groups on separate lines") << "35202\n1234567\n1" << "35202-1234567-1";
    QTest::newRow("groups with no-break spaces")
        << QString::fromUtf8("35202\u00A01234567\u00A01") << "35202-1234567-1";
    QTest::newRow("dashed form wins over an earlier 13-digit word")
        << "3520212345671 then 61101-7654321-9" << "61101-7654321-9";
    // Taking digits from anywhere would start with the birth date and give 14081-9926110-1, so
    // this row fails if the 13-digit word is not tried first.
    QTest::newRow("13-digit word wins over digits anywhere")
        << "born 14.08.1992 id 6110176543219" << "61101-7654321-9";
    // The extra digit on each side rules out the dashed form. What remains is 135202123456712,
    // whose first 13 digits are regrouped 5-7-1 as 13520-2123456-7.
    QTest::newRow("dashed form glued to a longer number is not one")
        << "135202-1234567-12" << "13520-2123456-7";
    // The two dates run together as 1408199210012022, and the first 13 digits become
    // 14081-9921001-2. The last rule accepts such a number although the text holds no identity
    // number.
    QTest::newRow("first 13 digits of all digits, in reading order")
        << "Born 14.08.1992 issued 10.01.2022" << "14081-9921001-2";
    QTest::newRow("twelve digits") << "35202-123456-1" << "";
    QTest::newRow("no digits") << "ISLAMIC REPUBLIC OF PAKISTAN" << "";
    // Five Arabic-Indic digits and eight ASCII ones would make 13 if both counted. A digit test
    // that accepts every Unicode digit would therefore find a number here.
    QTest::newRow("digits of other scripts do not count")
        << QString::fromUtf8("\u0663\u0665\u0662\u0660\u0662 1234567-1") << "";
  }
  void number() {
    QFETCH(QString, text);
    QFETCH(QString, cnic);
    QCOMPARE(S::extractCnic(text), opt(cnic));
  }

  // Dates are read as day, month, year and returned as year-month-day. A date tied to a keyword is
  // preferred and may have any year shown here; without one, the year must lie from 2020 to 2045,
  // both included.
  void expiry_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expiry");
    QTest::newRow("date of expiry") << "Date of Expiry 05.06.2031" << "2031-06-05";
    QTest::newRow("valid until, one-digit day and month") << "Valid Until: 1/2/2028" << "2028-02-01";
    QTest::newRow("keyword form has no year range") << "EXPIRY 10-10-2019" << "2019-10-10";
    QTest::newRow("expires, date on the next line") << "Expires on\n07/11/2033" << "2033-11-07";
    QTest::newRow("valid upto without blanks") << "valid upto 3.4.2030" << "2030-04-03";
    QTest::newRow("valid up to with many blanks") << "Valid   up \t to 3.4.2030" << "2030-04-03";
    QTest::newRow("valid till") << "VALID TILL 28.02.2029" << "2029-02-28";
    // Without the keyword rule this would give 2021-03-15, the earlier date, which is also in
    // range.
    QTest::newRow("keyword date wins over an earlier date")
        << "Issue 15.03.2021 Expiry 15.03.2031" << "2031-03-15";
    QTest::newRow("separators may differ") << "Expiry 12/05-2030" << "2030-05-12";
    QTest::newRow("day and month are not checked") << "Expiry 13.31.2030" << "2030-31-13";
    // Compare the row without a keyword below, where the same 20301 yields nothing: the keyword
    // form cuts the year to 2030, the other form refuses it.
    QTest::newRow("keyword form reads the first four digits of a longer year")
        << "Expiry 01.01.20301" << "2030-01-01";
    QTest::newRow("without keyword, the first date from 2020 to 2045")
        << "01.01.1990 15.03.2021 15.03.2031" << "2021-03-15";
    QTest::newRow("2020 and 2045 are in range")
        << "01.01.2019 02.02.2020" << "2020-02-02";
    QTest::newRow("2045 is in range") << "01.01.2046 03.03.2045" << "2045-03-03";
    QTest::newRow("only dates outside the range") << "01.01.1990 01.01.2050" << "";
    QTest::newRow("without keyword a longer year is no date") << "01.01.20301" << "";
    QTest::newRow("keyword with no date after it, date elsewhere")
        << "Expiry 2 of 12.12.2035" << "2035-12-12";
    QTest::newRow("no date") << "Name Ali Raza" << "";
  }
  void expiry() {
    QFETCH(QString, text);
    QFETCH(QString, expiry);
    QCOMPARE(S::extractExpiry(text), opt(expiry));
  }

  // The arguments are day, month, year as text. One-digit parts are padded to two, but no calendar
  // check is made, so a caller can receive 2030-31-13, which is no real date.
  void dateText() {
    QCOMPARE(S::formatDate("5", "6", "2031"), QStringLiteral("2031-06-05"));
    QCOMPARE(S::formatDate("05", "12", "2031"), QStringLiteral("2031-12-05"));
    QCOMPARE(S::formatDate("13", "31", "2030"), QStringLiteral("2030-31-13"));
  }

  void name_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::newRow("label line, name below") << QStringList{"Name", "Muhammad Ali Khan"}
                                            << "Muhammad Ali Khan";
    QTest::newRow("name on the label line, blanks collapsed")
        << QStringList{"Name:  Ahmed  Raza"} << "Ahmed Raza";
    QTest::newRow("label with dash or full stop")
        << QStringList{"Name - Bilal Ahmed", "Name. Sara Khan"} << "Bilal Ahmed";
    QTest::newRow("Name:Ahmed Raza is no label and no name") << QStringList{"Name:Ahmed Raza"} << "";
    QTest::newRow("father's name skipped")
        << QStringList{"Name", "Father Name", "Ali Hassan"} << "Ali Hassan";
    QTest::newRow("label in capitals, case kept") << QStringList{"NAME", "AYESHA KHAN"}
                                                  << "AYESHA KHAN";
    QTest::newRow("label's own text no name, next line is")
        << QStringList{"Name: 12345", "Ali Raza"} << "Ali Raza";
    // "Hina Pervez" stands four lines below the label, out of its reach, and the lines between are
    // no names. The search then falls back to the first name-like line of the whole text, which
    // here lies above the label.
    QTest::newRow("a name four lines after the label comes only from the last rule")
        << QStringList{"Sana Javed", "Name", "Father Name", "Gender F", "Country Pakistan",
                       "Hina Pervez"}
        << "Sana Javed";
    QTest::newRow("a later label line is tried too")
        << QStringList{"Name", "1", "2", "3", "Name", "Omar Farooq"} << "Omar Farooq";
    QTest::newRow("blank lines dropped, name trimmed and collapsed")
        << QStringList{"  ", "Name", "   ", "  Ali \t  Raza "} << "Ali Raza";
    QTest::newRow("no label: first line that looks like a name")
        << QStringList{"ISLAMIC REPUBLIC OF PAKISTAN", "National Identity Card", "Zainab Bibi",
                       "Imran Bibi"}
        << "Zainab Bibi";
    QTest::newRow("card heading only")
        << QStringList{"ISLAMIC REPUBLIC OF PAKISTAN", "National Identity Card"} << "";
    QTest::newRow("no lines") << QStringList{} << "";
  }
  void name() {
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QCOMPARE(S::extractName(lines), opt(name));
  }

  // Limits are tested in pairs on either side: 3 and 4 characters, 5 and 6 words, 50 and 51
  // characters, with blanks counted in the length.
  void nameTest_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isName");
    QTest::newRow("three words") << "Muhammad Ali Khan" << true;
    QTest::newRow("one word") << "Aliyah" << false;
    QTest::newRow("a digit") << "Ali Khan 2" << false;
    QTest::newRow("three characters") << "A B" << false;
    QTest::newRow("four characters") << "A Bc" << true;
    QTest::newRow("five words") << "One Two Three Four Five" << true;
    QTest::newRow("six words") << "One Two Three Four Five Six" << false;
    QTest::newRow("fifty characters") << "Abcdefghij Abcdefghij Abcdefghij Abcdefghij Abcdef"
                                      << true;
    QTest::newRow("fifty-one characters")
        << "Abcdefghij Abcdefghij Abcdefghij Abcdefghij Abcdefg" << false;
    // Six letters out of ten characters, the blank included, is exactly 60 % and passes; the next
    // row has five out of ten.
    QTest::newRow("letters exactly 60 %") << "Abc Def..." << true;
    QTest::newRow("letters below 60 %") << "Abc De...." << false;
    QTest::newRow("a word not starting with a letter") << "Ali 'Raza" << false;
    QTest::newRow("apostrophe inside a word") << "O'Brien Kelly" << true;
    QTest::newRow("stop word") << "Father Name" << false;
    QTest::newRow("city as a word") << "Asad Multan" << false;
    QTest::newRow("region as a word") << "Ali Sindh" << false;
    // Region names count only as whole words, so "Sindhu" passes where "Sindh" fails. Phrases are
    // matched inside words too, which is why "Blockley Smith" is refused below.
    QTest::newRow("region inside a word is only a word stop") << "Kashif Sindhu" << true;
    QTest::newRow("stop word split at a non-letter") << "Ali-Punjab Khan" << false;
    QTest::newRow("phrase inside a word") << "Blockley Smith" << false;
    QTest::newRow("card heading") << "ISLAMIC REPUBLIC OF PAKISTAN" << false;
    QTest::newRow("card title") << "National Identity Card" << false;
    QTest::newRow("phrase across words and inside them") << "Khouse Nomi" << false;
  }
  void nameTest() {
    QFETCH(QString, text);
    QFETCH(bool, isName);
    QCOMPARE(S::looksLikeName(text), isName);
  }

  // Tabs and line breaks collapse like blanks, and letter case is left alone.
  void cleanName() {
    QCOMPARE(S::cleanName(QStringLiteral("  Ali \t Raza\n")), QStringLiteral("Ali Raza"));
    QCOMPARE(S::cleanName(QStringLiteral("AYESHA   khan")), QStringLiteral("AYESHA khan"));
  }

  void wholeCards_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("cnic");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("name");
    QTest::newRow("front read block by block")
        << "card_front_blocks.txt" << "35202-8765432-4" << "2032-01-10" << "Ayesha Siddiqa Malik";
    // Without a keyword the first date in range is taken, here the date of issue.
    QTest::newRow("front read badly")
        << "card_front_noisy.txt" << "35202-8765432-4" << "2021-03-15" << "Bilal Ahmed";
    // The three readings are independent: a card side without number or name still yields its
    // expiry date.
    QTest::newRow("back of the card") << "card_back_no_number.txt" << "" << "2030-05-12" << "";
  }
  void wholeCards() {
    QFETCH(QString, fixture);
    QFETCH(QString, cnic);
    QFETCH(QString, expiry);
    QFETCH(QString, name);
    // A missing fixture ends the whole process through qFatal instead of failing one row. Number
    // and expiry are read from the flat text, while the name uses the overload that takes the
    // whole recognised result.
    const RecognizedText text = cnic_fixtures::load(fixture);
    QCOMPARE(S::extractCnic(text.text), opt(cnic));
    QCOMPARE(S::extractExpiry(text.text), opt(expiry));
    QCOMPARE(S::extractName(text), opt(name));
  }
};

// Returns qExec's result, zero when all passed, which main adds to those of the other two test
// objects to form the exit code.
int runCnicExtractionTests(int argc, char** argv) {
  CnicExtractionTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_cnic_extraction.moc"
