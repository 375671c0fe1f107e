/*
 * Checks the way of JSON through the program: decodeJson turns bytes into a Json value or throws
 * an AppError of kind Format, the json_read functions take amounts, ids and flags out of it,
 * json_write turns it back into bytes, and textForm gives a plain text for showing. Most reading
 * tests start from JSON text and not from a C++ value, because the difference between 2, 2.0 and
 * "2.0" decides the result. The slots share no fields, so none depends on another having run. The
 * last slot covers the texts of AppError itself.
 */
#include <QTest>
#include <stdexcept>
#include <cmath>
#include <limits>

#include "core/app_error.h"
#include "core/json.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "services/record_set.h"

using namespace json_read;

// The class is declared in a .cpp file, so its moc output has to be included at the end of this
// file, after the class is complete.
class JsonTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // A double must stay recognisable as one in the written text: each finite value gets a fraction
  // or an exponent, since a bare 1500 would be read back as an integer. Fixed notation runs from
  // 1e-6 up to just below 1e21, and the rows sit on both sides of each limit.
  void writesNumbers_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole amount gets a fraction") << 1500.0 << "1500.0";
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("twenty") << 20.0 << "20.0";
    QTest::newRow("1e21 is exponent form") << 1e21 << "1e+21";
    QTest::newRow("below 1e-6 is exponent form") << 1.5e-7 << "1.5e-7";
    QTest::newRow("1e-7") << 1e-7 << "1e-7";
    QTest::newRow("1e-6 stays fixed") << 0.000001 << "0.000001";
    QTest::newRow("1e20 stays fixed") << 100000000000000000000.0 << "100000000000000000000.0";
    // The sign of zero is kept here, unlike in the money text, where -0.0 becomes "0".
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("shortest digits") << 0.1 << "0.1";
    // The sum is not the double nearest to 0.3, so the shortest digits that read back as the same
    // value are 0.30000000000000004.
    QTest::newRow("binary fraction") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("negative") << -2.5 << "-2.5";
    QTest::newRow("large exponent with digits") << 1.2345e22 << "1.2345e+22";
    QTest::newRow("max double") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
    QTest::newRow("just below 1e21") << 999999999999999900000.0 << "999999999999999900000.0";
  }
  void writesNumbers() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(json_write::write(Json(value))), expected);
  }

  void refusesNonFiniteNumbers_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("NaN") << std::nan("");
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
  }
  void refusesNonFiniteNumbers() {
    QFETCH(double, value);
    // JSON has no notation for NaN or infinity. The number sits inside an object, so the refusal
    // must also come through from a nested member.
    Json body = {{"amount", value}};
    QVERIFY_THROWS_EXCEPTION(AppError, json_write::write(body));
  }

  // The keys are not in alphabetical order, so a Json type that sorts its keys would fail the
  // compare. The integer 7 is written bare while the double 1500.0 keeps its fraction.
  void writesObjectsInInsertionOrder() {
    Json body = Json::object();
    body["rental_id"] = 7;
    body["amount"] = 1500.0;
    body["notes"] = nullptr;
    body["quantity"] = 3;
    body["is_first_day_free"] = false;
    body["items"] = Json::array({Json{{"item_id", 2}, {"rate_amount", 250.0}}});
    body["name"] = "علی احمد";  // raw UTF-8, not \u escapes
    QCOMPARE(QString::fromStdString(json_write::write(body)),
             QString::fromUtf8(R"({"rental_id":7,"amount":1500.0,"notes":null,"quantity":3,)"
                               R"("is_first_day_free":false,"items":[{"item_id":2,"rate_amount":250.0}],)"
                               R"("name":"علی احمد"})"));
  }

  void escapesControlCharacters() {
    const Json s = std::string("a\"b\\c\n\t\r\b\f\x01/\x7f");
    QCOMPARE(QString::fromStdString(json_write::write(s)),
             QStringLiteral(R"("a\"b\\c\n\t\r\b\f\u0001/)") + QChar(0x7f) + u'"');
  }

  void refusesInvalidUtf8() {
    // The byte 0xFF cannot occur in UTF-8. Building the value stands outside the throwing check,
    // so it is the writer that has to refuse it.
    const Json s = std::string("ab\xff");
    QVERIFY_THROWS_EXCEPTION(AppError, json_write::write(s));
  }

  void writerRoundTripsThroughParser() {
    // The text is already in the writer's own form: no blanks, "b" before "a", 1 and 2.0 kept
    // apart, a small number with an exponent. That is why the result can be compared byte for
    // byte.
    const QByteArray text = R"({"b":[1,2.0,"x",{"z":null,"a":true}],"a":-3.25e-9})";
    const Json decoded = decodeJson(text);
    QCOMPARE(json_write::writeBytes(decoded), QByteArray(R"({"b":[1,2.0,"x",{"z":null,"a":true}],"a":-3.25e-9})"));
  }

  void decodeFailureIsFormatError() {
    try {
      decodeJson(QByteArray("<html>oops</html>"));
      // Reached only when decodeJson returns without throwing; without this line a decoder that
      // accepts HTML would pass the test.
      QFAIL("no failure");
    } catch (const AppError& e) {
      QCOMPARE(e.kind(), AppError::Kind::Format);
      QVERIFY(e.text().startsWith(QStringLiteral("FormatException: ")));
    }
  }

  // Bytes after the value are refused, a NUL byte too (the parser alone would take it for the end
  // of the text and pass over what follows); a byte-order mark at the very start is passed over.
  void decodeTakesOneValueOnly_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a list") << QByteArray("[1,{\"a\":\"\\u0000\"}]\n") << true;
    // The length is given because a QByteArray made from a plain C string ends at the first NUL: 3
    // bytes of list, 1 NUL and 7 letters make 11.
    QTest::newRow("NUL after the list") << QByteArray("[1]\0garbage", 11) << false;
    QTest::newRow("NUL after the list, then spaces") << QByteArray("[1]\0\n ", 6) << false;
    QTest::newRow("NUL in a text") << QByteArray("[\"a\0b\"]", 7) << false;
    QTest::newRow("a second value") << QByteArray("[1] [2]") << false;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\":1}") << true;
    QTest::newRow("byte-order mark after a space") << QByteArray(" \xEF\xBB\xBF{\"a\":1}") << false;
  }
  void decodeTakesOneValueOnly() {
    QFETCH(QByteArray, text);
    QFETCH(bool, taken);
    bool got = true;
    try {
      decodeJson(text);
    } catch (const AppError& e) {
      // A refusal must be of kind Format; another type of exception is not caught here and fails
      // the test.
      QCOMPARE(e.kind(), AppError::Kind::Format);
      got = false;
    }
    QCOMPARE(got, taken);
  }

  // A reply nested deeper than the program reads is refused before parsing, whatever its size;
  // brackets inside strings do not count.
  void refusesRepliesNestedTooDeeply_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("refused");
    // Builds the opening brackets followed by as many closing ones, so nested(3, '[', ']') gives
    // [[[]]].
    const auto nested = [](int depth, char open, char close) {
      return QByteArray(depth, open) + QByteArray(depth, close);
    };
    QTest::newRow("60,000 lists, unclosed") << QByteArray(60000, '[') << true;
    QTest::newRow("60,000 lists") << nested(60000, '[', ']') << true;
    // 257 and 256 lists stand on either side of the limit: 256 levels are still read, one more is
    // refused.
    QTest::newRow("257 lists") << nested(257, '[', ']') << true;
    QTest::newRow("256 lists") << nested(256, '[', ']') << false;
    QByteArray objects;
    // Each round opens one more object as the value of "a"; the innermost value is 1, and 300
    // closing braces balance the text, so depth is the only ground for refusing it.
    for (int i = 0; i < 300; ++i) objects += "{\"a\":";
    objects += "1" + QByteArray(300, '}');
    QTest::newRow("300 objects") << objects << true;
    // The real depth is 1. The escaped quote between the two runs must not be taken for the end of
    // the string, or the 1,000 braces after it would count as nesting.
    QTest::newRow("brackets in a string")
        << QByteArray("[\"" + QByteArray(1000, '[') + "\\\"" + QByteArray(1000, '{') + "\"]") << false;
    QTest::newRow("a sync pull of nested lists")
        << QByteArray(R"({"data":{"customers":)" + QByteArray(60000, '[') + "}}") << true;
  }
  void refusesRepliesNestedTooDeeply() {
    QFETCH(QByteArray, text);
    QFETCH(bool, refused);
    try {
      const Json v = decodeJson(text);
      // A row that should have been refused but was decoded fails here; the opposite case, a good
      // row that was refused, fails at the first check in the catch block.
      QVERIFY(!refused);
      // What was read can be written and shown again.
      QCOMPARE(json_write::writeBytes(v), text);
      QVERIFY(!textForm(v).isEmpty());
    } catch (const AppError& e) {
      QVERIFY2(refused, qPrintable(e.text()));
      QCOMPARE(e.kind(), AppError::Kind::Format);
      // The start of the message shows that the reply was turned down as unreadable, and the full
      // text is printed when it differs.
      QVERIFY2(e.text().startsWith(QStringLiteral("FormatException: The server sent an unreadable reply")),
               qPrintable(e.text()));
    }
  }

  // A value built deeper than any reply is refused by the writer and cut short in its text form,
  // without walking down its whole depth.
  void deepValuesAreBoundedWhenWrittenOrShown() {
    // Each round moves the list built so far into a new outer one, which avoids copying the whole
    // depth every time. One starting list and 20,000 rounds give 20,001 levels.
    Json deep = Json::array();
    for (int i = 0; i < 20000; ++i) {
      Json outer = Json::array();
      outer.push_back(std::move(deep));
      deep = std::move(outer);
    }
    QVERIFY(jsonValueTooDeep(deep));
    QVERIFY_THROWS_EXCEPTION(AppError, json_write::write(deep));
    const QString shown = textForm(deep);
    QVERIFY(shown.startsWith(QStringLiteral("[[[")));
    QVERIFY(shown.contains(QStringLiteral("[...]")));
    // Written in full, the value would take 40,002 characters, two for each level, so staying
    // under 1000 shows that the text was cut.
    QVERIFY(shown.size() < 1000);

    Json writable = Json::array();
    // Counting starts at 1 because the empty list is already one level, so the result has exactly
    // kMaxWriteDepth levels. Each level adds one opening and one closing bracket, hence the size
    // of twice that depth.
    for (int i = 1; i < json_write::kMaxWriteDepth; ++i) {
      Json outer = Json::array();
      outer.push_back(std::move(writable));
      writable = std::move(outer);
    }
    QCOMPARE(json_write::write(writable).size(), size_t(2 * json_write::kMaxWriteDepth));
    // The deepest reply that can be read must still be within the limit for values; raising the
    // reading limit alone could break this.
    QVERIFY(!jsonValueTooDeep(decodeJson(QByteArray(256, '[') + QByteArray(256, ']'))));
  }

  // Whatever cannot be read as a finite number gives 0.0 and no exception, so a caller cannot tell
  // a real 0 from an unreadable value.
  void readsAmounts_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("expected");
    QTest::newRow("integer") << QByteArray("2") << 2.0;
    QTest::newRow("float") << QByteArray("2.0") << 2.0;
    QTest::newRow("numeric text") << QByteArray(R"("2.0")") << 2.0;
    // Blanks around the number are accepted, but the rest must be a number as a whole: "12abc"
    // gives 0 and not 12.
    QTest::newRow("text with blanks") << QByteArray(R"(" 12 ")") << 12.0;
    QTest::newRow("thousands comma is unreadable") << QByteArray(R"("1,500")") << 0.0;
    QTest::newRow("inf is unreadable") << QByteArray(R"("inf")") << 0.0;
    QTest::newRow("Infinity is not finite") << QByteArray(R"("Infinity")") << 0.0;
    QTest::newRow("NaN text") << QByteArray(R"("NaN")") << 0.0;
    // 1e400 is well-formed but beyond the largest double, about 1.8e308, so it would become
    // infinity and is read as 0.
    QTest::newRow("huge exponent is not finite") << QByteArray(R"("1e400")") << 0.0;
    QTest::newRow("null") << QByteArray("null") << 0.0;
    QTest::newRow("true") << QByteArray("true") << 0.0;
    QTest::newRow("empty text") << QByteArray(R"("")") << 0.0;
    QTest::newRow("negative text") << QByteArray(R"("-2.5")") << -2.5;
    QTest::newRow("plus sign") << QByteArray(R"("+7")") << 7.0;
    QTest::newRow("double sign") << QByteArray(R"("+-7")") << 0.0;
    QTest::newRow("exponent text") << QByteArray(R"("1.5e3")") << 1500.0;
    QTest::newRow("leading dot") << QByteArray(R"(".5")") << 0.5;
    QTest::newRow("trailing garbage") << QByteArray(R"("12abc")") << 0.0;
    QTest::newRow("hex is unreadable") << QByteArray(R"("0x10")") << 0.0;
    QTest::newRow("list") << QByteArray("[1]") << 0.0;
  }
  void readsAmounts() {
    QFETCH(QByteArray, json);
    QFETCH(double, expected);
    QCOMPARE(readAmount(decodeJson(json)), expected);
  }

  void readsWholeNumbers_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("integer") << QByteArray("2") << true << qint64(2);
    // Stricter than readAmount: a value with a fraction part is refused even when that part is
    // zero. The result is an optional, so an unreadable value can be told from a real 0.
    QTest::newRow("float 2.0 is not whole") << QByteArray("2.0") << false << qint64(0);
    QTest::newRow("text 2.0 is not whole") << QByteArray(R"("2.0")") << false << qint64(0);
    QTest::newRow("text with blanks") << QByteArray(R"(" 12 ")") << true << qint64(12);
    QTest::newRow("negative text") << QByteArray(R"("-3")") << true << qint64(-3);
    QTest::newRow("comma") << QByteArray(R"("1,500")") << false << qint64(0);
    QTest::newRow("null") << QByteArray("null") << false << qint64(0);
    QTest::newRow("bool") << QByteArray("true") << false << qint64(0);
  }
  void readsWholeNumbers() {
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(qint64, expected);
    const auto v = readWhole(decodeJson(json));
    QCOMPARE(v.has_value(), readable);
    // An empty optional must not be dereferenced, so the expected number of an unreadable row is
    // not looked at.
    if (readable) QCOMPARE(*v, expected);
  }

  // One rule for a record id, whether read from a record (json_read) or from a list's compact
  // records (the list pages): a whole number above 0, as a JSON integer or a text of digits.
  void readsRecordIds_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");  // 0: names no record
    QTest::addColumn<QString>("problem");
    QTest::newRow("integer") << QByteArray("5") << qint64(5) << "";
    QTest::newRow("text of digits") << QByteArray(R"("103")") << qint64(103) << "";
    QTest::newRow("text with leading zeros") << QByteArray(R"("007")") << qint64(7) << "";
    // This is 2^63 - 1, the most a qint64 can hold; the row "2^63" below is one more and must be
    // reported as too large, not wrap to a negative id.
    QTest::newRow("the largest") << QByteArray("9223372036854775807") << qint64(9223372036854775807LL) << "";
    QTest::newRow("0") << QByteArray("0") << qint64(0) << "is not above 0";
    QTest::newRow("negative") << QByteArray("-5") << qint64(0) << "is not above 0";
    QTest::newRow("negative text") << QByteArray(R"("-5")") << qint64(0) << "is not above 0";
    QTest::newRow("text 0") << QByteArray(R"("000")") << qint64(0) << "is not above 0";
    QTest::newRow("5.0") << QByteArray("5.0") << qint64(0) << "is not a whole number";
    QTest::newRow("text 5.0") << QByteArray(R"("5.0")") << qint64(0) << "is not a whole number";
    QTest::newRow("a fraction") << QByteArray("1.9") << qint64(0) << "is not a whole number";
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << qint64(0) << "is too large";
    // Twenty nines do not fit in 64 bits even without a sign, yet the reason must still be the
    // size and not "is not a whole number".
    QTest::newRow("20 digits") << QByteArray("99999999999999999999") << qint64(0) << "is too large";
    QTest::newRow("text of 20 digits") << QByteArray(R"("99999999999999999999")") << qint64(0) << "is too large";
    // Ids are stricter than the other readers: readWhole accepts blanks around the digits and
    // readAmount accepts a plus sign, but here both are refused.
    QTest::newRow("text with blanks") << QByteArray(R"(" 5")") << qint64(0) << "is not a number";
    QTest::newRow("text with a sign") << QByteArray(R"("+5")") << qint64(0) << "is not a number";
    QTest::newRow("word") << QByteArray(R"("five")") << qint64(0) << "is not a number";
    QTest::newRow("empty text") << QByteArray(R"("")") << qint64(0) << "is not a number";
    QTest::newRow("bool") << QByteArray("true") << qint64(0) << "is not a number";
    QTest::newRow("list") << QByteArray("[5]") << qint64(0) << "is not a number";
  }
  void readsRecordIds() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, problem);
    const Json value = decodeJson(json);
    // 0 can stand for "no id" because a valid id is above 0.
    QCOMPARE(readId(value).value_or(0), id);
    QCOMPARE(idProblem(value).value_or(QString()), problem);
    // The same JSON text is placed in a list with one record, so record_set meets the very same
    // token, and both ways of reading must agree on each row.
    const Records listed = record_set::decode("[{\"id\": " + json + "}]", RecordFields{{"id"}});
    QCOMPARE(qint64(listed->id(0, 0).value_or(0)), id);
  }

  void readsIdsAndFlags() {
    const Json r = decodeJson(QByteArray(
        R"({"id":5,"float_id":5.0,"text_id":"5","on":true,"one":1,"one_f":1.0,"text_true":"true","zero":0})"));
    // The member form follows the rule for single values: 5 and "5" name a record, 5.0 does not,
    // and a missing key gives an empty result and no exception.
    QCOMPARE(readId(r, "id"), std::optional<long long>(5));
    QVERIFY(!readId(r, "float_id"));
    QCOMPARE(readId(r, "text_id"), std::optional<long long>(5));
    QVERIFY(!readId(r, "missing"));
    // The three flag readers accept more step by step: isTrue takes only a JSON true, isTrueOrOne
    // also the number 1 or 1.0, and isFlagOn also the text "true".
    QVERIFY(isTrue(r, "on"));
    QVERIFY(!isTrue(r, "one"));
    QVERIFY(!isTrue(r, "text_true"));
    QVERIFY(isTrueOrOne(member(r, "one")));
    QVERIFY(isTrueOrOne(member(r, "one_f")));
    QVERIFY(isTrueOrOne(member(r, "on")));
    QVERIFY(!isTrueOrOne(member(r, "zero")));
    QVERIFY(!isTrueOrOne(member(r, "text_true")));
    // Settings flags also take the text "true", and nothing else.
    QVERIFY(isFlagOn(r, "on") && isFlagOn(r, "one") && isFlagOn(r, "one_f") && isFlagOn(r, "text_true"));
    // Being non-zero is not enough: the id 5 does not count as on.
    QVERIFY(!isFlagOn(r, "zero") && !isFlagOn(r, "id") && !isFlagOn(r, "text_id") && !isFlagOn(r, "missing"));
    // The text must match exactly, so "True" and "1" are off, and a list holding true is not
    // looked into.
    QVERIFY(!isFlagOn(Json("True")) && !isFlagOn(Json("1")) && !isFlagOn(Json::array({true})));
    QVERIFY(!isTrue(Json("x"), "on"));  // not an object
  }

  void textForms_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("string") << QByteArray(R"("abc")") << "abc";
    QTest::newRow("int") << QByteArray("42") << "42";
    QTest::newRow("float keeps fraction") << QByteArray("2.0") << "2.0";
    QTest::newRow("big float") << QByteArray("1e21") << "1e+21";
    QTest::newRow("bool") << QByteArray("false") << "false";
    QTest::newRow("null") << QByteArray("null") << "null";
    QTest::newRow("list") << QByteArray(R"([1,"a",2.5])") << "[1, a, 2.5]";
    // Keys and strings lose their quotes, so this form is for reading by people and cannot in
    // general be parsed again.
    QTest::newRow("object") << QByteArray(R"({"k":1,"j":"v"})") << "{k: 1, j: v}";
  }
  void textForms() {
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(textForm(decodeJson(json)), expected);
  }

  void errorTextForms() {
    // A plain AppError gets the prefix "Exception: " in text(), while a network error gives its
    // message alone.
    QCOMPARE(AppError(QStringLiteral("Failed to load items")).text(),
             QStringLiteral("Exception: Failed to load items"));
    QCOMPARE(AppError::network(QStringLiteral("SSL handshake failed")).text(),
             QStringLiteral("SSL handshake failed"));
    // The log keeps the prefix and the server's reason; a user reads the message and the reason.
    const AppError refused = AppError::refused(QStringLiteral("Failed to create user"),
                                               QStringLiteral(" The email has already been taken. "));
    // The blanks around the server's reason are trimmed before it is joined to the message with a
    // colon.
    QCOMPARE(refused.text(), QStringLiteral("Exception: Failed to create user: The email has already been taken."));
    QCOMPARE(refused.userText(), QStringLiteral("Failed to create user: The email has already been taken."));
    // Without a reason the message stands alone, with no colon left at its end.
    QCOMPARE(AppError::refused(QStringLiteral("Failed to load items"), QString()).userText(),
             QStringLiteral("Failed to load items"));
    // A message that carries the reply's body: the reason in its place for a user.
    const AppError withBody = AppError::refusedWithBody(QStringLiteral("Update failed: "),
                                                        QStringLiteral(R"({"message":"no"})"), QStringLiteral("no"));
    // message() keeps the whole body, while userText() puts the reason in its place. With an empty
    // reason, as in the next case, the body stays, so the text does not end after the colon.
    QCOMPARE(withBody.message(), QStringLiteral(R"(Update failed: {"message":"no"})"));
    QCOMPARE(withBody.userText(), QStringLiteral("Update failed: no"));
    QCOMPARE(AppError::refusedWithBody(QStringLiteral("Update failed: "), QStringLiteral("<html>"), QString()).userText(),
             QStringLiteral("Update failed: <html>"));
    // An exception that is not an AppError may carry internal wording, so the user gets a general
    // sentence instead of what().
    QCOMPARE(userText(std::runtime_error("std::bad_variant_access")), QStringLiteral("Something went wrong"));
  }
};

int runJsonTests(int argc, char** argv) {
  JsonTest t;
  // qExec returns 0 when all tests pass, so main can add up the results of the three objects.
  return QTest::qExec(&t, argc, argv);
}

#include "tst_json.moc"
