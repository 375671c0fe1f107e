// Compact records decoded from a list reply: the fields at their paths, the reading rules, each
// record's own text, the search texts, and the replies the general reader refuses.
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <functional>
#include <memory>

#include "core/app_error.h"
#include "core/text_find.h"
#include "services/record_set.h"

namespace {

enum Field { Id, Name, City, Amount, Lines, Tags, Note, kFieldCount };

const RecordFields& fields() {
  static const RecordFields f = {{"id"},
                                 RecordField::searched("name"),
                                 RecordField::searched("address.city"),
                                 {"amount"},
                                 {"lines", RecordField::Read::Count},
                                 {"tags"},
                                 {"note"}};
  return f;
}

Records decode(const char* text) { return record_set::decode(std::string_view(text), fields()); }

QByteArray bytes(std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

// The failure of a decode, or an empty text.
QString failureOf(const char* text) {
  try {
    decode(text);
  } catch (const AppError& e) {
    return e.text();
  }
  return {};
}

}  // namespace

class RecordSetTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Each field from its path, as the server sent it; what a record lacks reads as absent.
  void fieldsComeFromTheirPaths() {
    const char* text = R"([
      {"id": 7, "name": "Ravi \u0022RT\u0022 Tools", "address": {"street": {"no": 4}, "city": "Lahore"},
       "amount": 1250.50, "lines": [{"a": [1, 2]}, {}, 3], "tags": ["x", 2], "note": null, "extra": {"deep": [[]]}},
      {"name": "Sana", "address": "not an object", "amount": "12,500", "lines": 5},
      42,
      {"id": "8", "lines": [], "address": {"city": 12}}
    ])";
    const Records r = decode(text);
    QCOMPARE(r->size(), size_t(4));
    QCOMPARE(r->fieldCount(), int(kFieldCount));
    // First record: nested path, escaped text kept decoded, digits as sent, counted list, a list
    // field in its text form, null.
    QCOMPARE(r->id(0, Id), std::optional<long long>(7));
    QCOMPARE(r->text(0, Name), QStringLiteral("Ravi \"RT\" Tools"));
    QCOMPARE(r->text(0, City), QStringLiteral("Lahore"));
    QCOMPARE(QByteArray(r->value(0, Amount).text.data(), qsizetype(r->value(0, Amount).text.size())),
             QByteArray("1250.50"));
    QCOMPARE(r->amount(0, Amount), 1250.5);
    QCOMPARE(r->count(0, Lines), 3LL);
    QCOMPARE(r->text(0, Tags), QStringLiteral("[x, 2]"));
    QCOMPARE(r->value(0, Note).kind, RecordSet::Kind::Null);
    QCOMPARE(r->text(0, Note, QStringLiteral("none")), QStringLiteral("none"));
    // Second: no id, a path through a text, an amount with a separator, a count that is no list.
    QVERIFY(!r->id(1, Id));
    QCOMPARE(r->value(1, City).kind, RecordSet::Kind::Absent);
    QCOMPARE(r->amount(1, Amount), 0.0);
    QCOMPARE(r->count(1, Lines), 0LL);
    // Third: a number in place of a record is a record without fields.
    QCOMPARE(r->value(2, Name).kind, RecordSet::Kind::Absent);
    QCOMPARE(r->rawJson(2), std::string_view("42"));
    // Fourth: an id sent as a text of digits is the id; an empty list counts 0; a number reads as
    // its digits.
    QCOMPARE(r->id(3, Id), std::optional<long long>(8));
    QCOMPARE(r->whole(3, Id), std::optional<long long>(8));
    QCOMPARE(r->count(3, Lines), 0LL);
    QCOMPARE(r->text(3, City), QStringLiteral("12"));

    // Each record keeps its own text; the whole record decodes from it.
    QVERIFY(r->rawJson(1).starts_with(R"({"name": "Sana")"));
    QVERIFY(r->rawJson(1).ends_with(R"("lines": 5})"));
    const Json first = r->json(0);
    QCOMPARE(QString::fromStdString(first["address"]["street"]["no"].dump()), QStringLiteral("4"));
    QCOMPARE(QString::fromStdString(first["extra"].dump()), QStringLiteral(R"({"deep":[[]]})"));

    // A key named twice counts once, the last, as the general reader counts it.
    const Records twice = decode(R"([{"address":{"city":"Lahore"},"address":"none"},
                                     {"address":{"city":"Multan"},"address":{"zip":1}},
                                     {"address":7,"address":{"city":"Quetta"}}])");
    QCOMPARE(twice->value(0, City).kind, RecordSet::Kind::Absent);
    QCOMPARE(twice->value(1, City).kind, RecordSet::Kind::Absent);
    QCOMPARE(twice->text(2, City), QStringLiteral("Quetta"));
  }

  // A list the page holds as JSON reads the same as the reply.
  void fromJsonReadsAsTheReply() {
    const Json list = Json::parse(R"([{"id":1,"name":"A","lines":[1,2]},{"id":2,"address":{"city":"Multan"}}])");
    const Records r = RecordSet::fromJson(list, fields());
    QCOMPARE(r->size(), size_t(2));
    QCOMPARE(r->text(0, Name), QStringLiteral("A"));
    QCOMPARE(r->count(0, Lines), 2LL);
    QCOMPARE(r->text(1, City), QStringLiteral("Multan"));
    QCOMPARE(RecordSet::fromJson(Json::object(), fields())->size(), size_t(0));
  }

  // A list of lines read as one text ("2× Drill") and as the sum of its whole quantities.
  void linesOfAList_data() {
    QTest::addColumn<QByteArray>("value");  // the record's "rental_items"; empty: no such key
    QTest::addColumn<QString>("text");      // empty: absent
    QTest::addColumn<qlonglong>("sum");     // -1: absent
    QTest::newRow("two lines") << QByteArray(R"([{"quantity":2,"item":{"name":"Drill"}},{"item":{"name":"Ladder"},"quantity":1}])")
                               << QStringLiteral("2\u00D7 Drill, 1\u00D7 Ladder") << 3LL;
    QTest::newRow("missing or null quantity")
        << QByteArray(R"([{"item":{"name":"Drill"}},{"quantity":null,"item":{"name":"Saw"}},{"quantity":3}])")
        << QStringLiteral("1\u00D7 Drill, 1\u00D7 Saw, 3\u00D7 Item") << 3LL;
    QTest::newRow("missing or null name")
        << QByteArray(R"([{"quantity":2},{"quantity":3,"item":null},{"quantity":1,"item":"Saw"},{"quantity":1,"item":{"name":null,"id":4}}])")
        << QStringLiteral("2\u00D7 Item, 3\u00D7 Item, 1\u00D7 Item, 1\u00D7 Item") << 7LL;
    QTest::newRow("lines that are no objects") << QByteArray(R"([5, null, [{"quantity":2}]])")
                                               << QStringLiteral("1\u00D7 Item, 1\u00D7 Item, 1\u00D7 Item") << 0LL;
    QTest::newRow("whole quantities count")
        << QByteArray(R"([{"quantity":"2"},{"quantity":2.0},{"quantity":"2.0"},{"quantity":-1},{"quantity":0}])")
        << QStringLiteral("2\u00D7 Item, 2.0\u00D7 Item, 2.0\u00D7 Item, -1\u00D7 Item, 0\u00D7 Item") << 5LL;
    QTest::newRow("other quantities count 0")
        << QByteArray(R"([{"quantity":2.5},{"quantity":"two"},{"quantity":true},{"quantity":[1]},{"quantity":1e16},{"quantity":"2,0"}])")
        << QStringLiteral("2.5\u00D7 Item, two\u00D7 Item, true\u00D7 Item, [1]\u00D7 Item, 1e16\u00D7 Item, 2,0\u00D7 Item") << 0LL;
    QTest::newRow("escapes and non-ASCII")
        << QByteArray(R"([{"qu\u0061ntity":"\u0033","item":{"n\u0061me":"Dr\u00efll \u0022XL\u0022"}},{"quantity":1,"item":{"name":"کرسی"}}])")
        << QStringLiteral("3\u00D7 Dr\u00EFll \"XL\", 1\u00D7 \u06A9\u0631\u0633\u06CC") << 4LL;
    QTest::newRow("a key named twice counts once, the last")
        << QByteArray(R"([{"quantity":1,"item":{"name":"A"},"quantity":4,"item":7}])") << QStringLiteral("4\u00D7 Item") << 4LL;
    QTest::newRow("a sum past the largest stays")
        << QByteArray(R"([{"quantity":9223372036854775807},{"quantity":1}])")
        << QStringLiteral("9223372036854775807\u00D7 Item, 1\u00D7 Item") << 9223372036854775807LL;
    QTest::newRow("empty list") << QByteArray("[]") << QString() << -1LL;
    QTest::newRow("no list") << QByteArray(R"({"quantity":2})") << QString() << -1LL;
    QTest::newRow("null") << QByteArray("null") << QString() << -1LL;
    QTest::newRow("no key") << QByteArray() << QString() << -1LL;
  }
  void linesOfAList() {
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    QFETCH(qlonglong, sum);
    enum { Id, Lines, Sum, Count };
    const RecordFields lineFields = {{"id"},
                                     RecordField::lines("rental_items", "quantity", "item.name"),
                                     RecordField::quantitySum("rental_items", "quantity"),
                                     {"rental_items", RecordField::Read::Count}};
    QByteArray record = R"({"id":1)";
    if (!value.isNull()) record += R"(,"rental_items":)" + value;
    // A list named twice counts once: the last.
    const Records r = record_set::decode("[" + record + R"(,"id":2},{"rental_items":[{"quantity":9}]}])", lineFields);
    QCOMPARE(r->size(), size_t(2));
    QCOMPARE(r->id(0, Id), std::optional<long long>(2));
    QCOMPARE(r->value(0, Lines).kind, text.isEmpty() ? RecordSet::Kind::Absent : RecordSet::Kind::String);
    QCOMPARE(r->text(0, Lines), text);
    QCOMPARE(r->value(0, Sum).kind, sum < 0 ? RecordSet::Kind::Absent : RecordSet::Kind::Integer);
    QCOMPARE(r->count(0, Sum), std::max(sum, 0LL));
    // A count of the same list beside them.
    const Json list = value.isNull() ? Json() : Json::parse(value.toStdString());
    QCOMPARE(r->count(0, Count), list.is_array() ? (long long)list.size() : 0LL);
    QCOMPARE(r->text(1, Lines), QStringLiteral("9\u00D7 Item"));
    QCOMPARE(r->count(1, Sum), 9LL);
    QCOMPARE(r->count(1, Count), 1LL);
    // The record's own text as sent.
    QCOMPARE(r->json(0), Json::parse(record.toStdString() + R"(,"id":2})"));

    const RecordFields twice = {RecordField::quantitySum("rental_items", "quantity"),
                                RecordField::lines("rental_items", "item.name", "quantity")};
    const Records swapped = record_set::decode("[" + record + "}]", twice);
    QCOMPARE(swapped->count(0, 0), std::max(sum, 0LL));
    QCOMPARE(swapped->value(0, 1).kind, text.isEmpty() ? RecordSet::Kind::Absent : RecordSet::Kind::String);
  }

  // Each record read on its own, as the set reads it by index.
  void recordsReadOneByOne() {
    const Records r = decode(R"([{"id":1,"name":"A","lines":[1]},{"id":2},3])");
    size_t i = 0;
    for (const RecordRef record : *r) {
      QCOMPARE(record.index(), i);
      QCOMPARE(&record.set(), r.get());
      QCOMPARE(record.id(Id), r->id(i, Id));
      QCOMPARE(record.text(Name, QStringLiteral("-")), r->text(i, Name, QStringLiteral("-")));
      QCOMPARE(record.count(Lines), r->count(i, Lines));
      QCOMPARE(record.rawJson(), r->rawJson(i));
      ++i;
    }
    QCOMPARE(i, size_t(3));
    QCOMPARE(r->at(1).id(Id), std::optional<long long>(2));
    QVERIFY(record_set::none()->begin() == record_set::none()->end());
  }

  // What a page worked out of a list is kept for that very list: not for an equal list read
  // again, nor for a new list that took the place (and perhaps the address) of a dropped one.
  void aKeptListIsKnownOnlyAsItself() {
    const char* text = R"([{"id":1,"name":"A"}])";
    Records list = decode(text);
    std::weak_ptr<const RecordSet> kept = list;
    QVERIFY(sameList(kept, list));
    QVERIFY(!sameList(kept, decode(text)));
    QVERIFY(!sameList(kept, nullptr));
    QVERIFY(!sameList({}, list));
    QVERIFY(!sameList({}, nullptr));
    const RecordSet* where = list.get();
    list.reset();
    for (int i = 0; i < 8 && list.get() != where; ++i) list = decode(text);
    QVERIFY(!sameList(kept, list));
  }

  // The searched fields, lower-cased (also beyond ASCII); a match never spans two fields.
  void searchLooksInTheSearchedFields_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("empty finds all") << "" << QList<int>{0, 1, 2};
    QTest::newRow("any case") << "RAVI" << QList<int>{0};
    QTest::newRow("nested field") << "lahore" << QList<int>{0, 1};
    QTest::newRow("beyond ASCII") << QStringLiteral("\u00E7a\u011Fri") << QList<int>{2};
    QTest::newRow("not across fields") << "tools\nlahore" << QList<int>{};
    QTest::newRow("unsearched field") << "secret" << QList<int>{};
  }
  void searchLooksInTheSearchedFields() {
    QFETCH(QString, query);
    QFETCH(QList<int>, found);
    const Records r = decode(R"([{"name":"Ravi Tools","address":{"city":"Lahore"},"note":"secret"},
                                 {"name":"Sana","address":{"city":"Lahore"}},
                                 {"name":"\u00c7A\u011eRI Ltd"}])");
    const std::string needle = record_set::lowerForSearch(query);
    QList<int> got;
    for (size_t i = 0; i < r->size(); ++i) {
      if (r->matches(i, needle)) got << int(i);
    }
    QCOMPARE(got, found);
  }

  // The searches' finder answers as a plain find, wherever the needle stands: at the start, at
  // the very end (where a wide comparison could read past the text), across the sixteen-byte
  // steps it takes, nowhere (near misses that share its first and last bytes), with zero bytes.
  void finderFindsWhatAPlainFindFinds() {
    std::vector<std::string> needles = {"", "a", "ab", "aba", "abc", "a\0b", "lahore", "zzzzzzzzzzzzzzzzzzzz"};
    for (int n = 1; n <= 20; ++n) needles.push_back(std::string(size_t(n - 1), 'x') + 'y');
    for (size_t len = 0; len <= 50; ++len) {
      for (const std::string& needle : needles) {
        // Texts of near misses, with the needle put at each place in turn (and nowhere).
        std::string base(len, 'x');
        for (size_t i = 0; i < len; i += 3) base[i] = needle.empty() ? 'a' : needle.front();
        for (size_t i = 2; i < len; i += 5) base[i] = needle.empty() ? 'b' : needle.back();
        for (size_t at = 0; at <= len + 1; ++at) {
          std::string text = base;
          if (at <= len && needle.size() <= len - at) text.replace(at, needle.size(), needle);
          // The text in a block of exactly its size, so that a read past its end is caught by the
          // address sanitizer of the test build.
          const auto block = std::make_unique<char[]>(std::max<size_t>(text.size(), 1));
          std::copy(text.begin(), text.end(), block.get());
          const std::string_view t(block.get(), text.size()), nd(needle);
          if (TextFinder::find(t, nd) != t.find(nd)) {
            QFAIL(qPrintable(QStringLiteral("\"%1\" in \"%2\": %3, a plain find says %4")
                                 .arg(QString::fromStdString(needle), QString::fromStdString(text))
                                 .arg(qlonglong(TextFinder::find(t, nd)))
                                 .arg(qlonglong(t.find(nd)))));
          }
        }
      }
    }
    const std::string tail = std::string(37, 'q') + "drill";
    QCOMPARE(TextFinder::find(std::string_view(tail), "drill"), size_t(37));
    QCOMPARE(TextFinder::find(std::string_view(tail).substr(0, tail.size() - 1), "drill"), std::string_view::npos);
    QVERIFY(TextFinder(std::string("rill")).in(tail));
  }

  // An object whose members hold lists: each list asked for as records (sharing the reply's
  // bytes), empty where the member is missing or no list, a member named twice counting once (the
  // last); the other members whole.
  void objectRepliesKeepTheirListsAsRecords() {
    const std::vector<record_set::ListMember> lists = {{"rentals", fields()}, {"purchases", fields()}, {"absent", fields()}};
    const record_set::ObjectReply reply = record_set::decodeObject(QByteArray(R"({
      "item": {"id": 7, "name": "Generator", "tags": [1, {"a": null}]},
      "purchases": [{"id": 1}],
      "rentals": [{"id": 31, "name": "Ravi", "address": {"city": "Lahore"}, "lines": [1, 2]}, 5, {"id": 32}],
      "count": 3,
      "purchases": [{"id": 2, "name": "Second"}, {"id": 3}],
      "note": "x\ny"
    })"), lists);
    QCOMPARE(reply.lists.size(), size_t(3));
    const RecordSet& rentals = *reply.lists[0];
    QCOMPARE(rentals.size(), size_t(3));
    QCOMPARE(rentals.id(0, Id), std::optional<long long>(31));
    QCOMPARE(rentals.text(0, City), QStringLiteral("Lahore"));
    QCOMPARE(rentals.count(0, Lines), 2LL);
    QVERIFY(rentals.matches(0, "lahore"));
    QCOMPARE(rentals.rawJson(1), std::string_view("5"));
    QCOMPARE(rentals.json(2), Json::parse(R"({"id":32})"));
    QCOMPARE(reply.lists[1]->size(), size_t(2));
    QCOMPARE(reply.lists[1]->text(0, Name), QStringLiteral("Second"));
    QCOMPARE(reply.lists[2]->size(), size_t(0));
    QCOMPARE(reply.rest, Json::parse(R"({"item":{"id":7,"name":"Generator","tags":[1,{"a":null}]},"count":3,"note":"x\ny"})"));

    const record_set::ObjectReply odd =
        record_set::decodeObject(QByteArray(R"({"rentals": {"id": 1}, "purchases": null})"), lists);
    QCOMPARE(odd.lists[0]->size(), size_t(0));
    QCOMPARE(odd.lists[1]->size(), size_t(0));
    QCOMPARE(odd.rest, Json::object());
  }

  void refusedObjectReplies_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("failure");
    QTest::newRow("a list") << QByteArray("[]") << "Expected a JSON object in the reply, got a list";
    QTest::newRow("cut short") << QByteArray(R"({"rentals":[{"id":1}])") << "FormatException: ";
    QTest::newRow("bad record") << QByteArray(R"({"rentals":[{"amount":1.2.3}]})") << "FormatException: ";
    QTest::newRow("bad other member") << QByteArray(R"({"item":{"a":tru}})") << "FormatException: ";
    QTest::newRow("after the object") << QByteArray(R"({} {})") << "FormatException: ";
    QByteArray deep = "{\"rentals\":[{\"extra\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}]}";
    QTest::newRow("too deep in a record") << deep << "FormatException: ";
  }
  void refusedObjectReplies() {
    QFETCH(QByteArray, text);
    QFETCH(QString, failure);
    QString got;
    try {
      record_set::decodeObject(text, {{"rentals", fields()}});
    } catch (const AppError& e) {
      got = e.text();
    }
    QVERIFY2(got.startsWith(failure), qPrintable(got));
  }

  // What the general reader refuses is refused, with its words.
  void refusedReplies_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("failure");
    QTest::newRow("object") << QByteArray(R"({"data":[]})") << "Expected a JSON list in the reply, got an object";
    QTest::newRow("not JSON") << QByteArray("[{\"id\":1},]") << "FormatException: ";
    QTest::newRow("cut short") << QByteArray("[{\"id\":1}") << "FormatException: ";
    QTest::newRow("after the list") << QByteArray("[] []") << "FormatException: ";
    QTest::newRow("bad number in a field") << QByteArray("[{\"amount\":1.2.3}]") << "FormatException: ";
    // A colon where a comma belongs, after a text: the rest must not be read on as the record's
    // members (here the element "id" and its "1" would become the record's id).
    QTest::newRow("a colon after a read text") << QByteArray("[{\"name\":\"A\":1},\"id\":\"1\",\"x\":{2}]") << "FormatException: ";
    QTest::newRow("a colon after a text not read") << QByteArray("[{\"x\":\"A\":1},\"id\":\"1\",\"y\":{2}]") << "FormatException: ";
    QTest::newRow("a colon after a text element") << QByteArray("[{\"id\":1},\"a\":{\"b\":2}]") << "FormatException: ";
    QTest::newRow("a colon after a text element, more after it") << QByteArray("[{\"id\":1},\"a\":1,{\"id\":2}]") << "FormatException: ";
    QTest::newRow("a colon after a text read within") << QByteArray("[{\"address\":{\"city\":\"A\":1},\"x\":{2}},{\"id\":2}]") << "FormatException: ";
    QByteArray deep = "[{\"extra\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}]";
    QTest::newRow("too deep where not read") << deep << "FormatException: ";
  }
  void refusedReplies() {
    QFETCH(QByteArray, text);
    QFETCH(QString, failure);
    const QString got = failureOf(text.constData());
    QVERIFY2(got.startsWith(failure), qPrintable(got));
  }

  // A list reply is taken exactly where the general reader takes it, whichever of its parts the
  // page reads: what lies in a record's members that no field reads is checked as strictly as a
  // field that is read, read whole or a window at a time, and a byte-order mark before the list is
  // passed over as the general reader passes over it.
  void oneVerdictWithTheGeneralReader_data() {
    QTest::addColumn<QByteArray>("text");
    // Brackets of the wrong kind, commas and colons missing or left over, broken literals and
    // numbers, texts with bad escapes: in a member not read, in a list counted, within an object
    // that a read path leads through, and as a list's element.
    QTest::newRow("brackets crossed where not read") << QByteArray("[{\"\":[}],\"\":{2}]");
    QTest::newRow("a customers reply") << QByteArray("[{\"id\":7,\"name\":\"Ok\"},{\"id\":1,\"name\":\"A\",\"x\":[}],\"\":{2}]");
    QTest::newRow("object closed by a bracket") << QByteArray("[{\"id\":1,\"x\":{]}]");
    QTest::newRow("missing comma in a list") << QByteArray("[{\"id\":1,\"x\":[1 2]}]");
    QTest::newRow("comma before a brace") << QByteArray("[{\"id\":1,\"x\":{\"a\":1,}}]");
    QTest::newRow("comma before a bracket") << QByteArray("[{\"id\":1,\"x\":[1,]}]");
    QTest::newRow("no value after a colon") << QByteArray("[{\"id\":1,\"x\":{\"a\":}}]");
    QTest::newRow("key not a text") << QByteArray("[{\"id\":1,\"x\":{1:2}}]");
    QTest::newRow("literal cut short in a list") << QByteArray("[{\"id\":1,\"x\":[tru]}]");
    QTest::newRow("literal cut short") << QByteArray("[{\"id\":1,\"x\":nul}]");
    QTest::newRow("literal run on") << QByteArray("[{\"id\":1,\"x\":falsey}]");
    QTest::newRow("number with a leading zero") << QByteArray("[{\"id\":1,\"x\":01}]");
    QTest::newRow("number with a bare point") << QByteArray("[{\"id\":1,\"x\":[1.]}]");
    QTest::newRow("a lone minus") << QByteArray("[{\"id\":1,\"x\":-}]");
    QTest::newRow("number past a double") << QByteArray("[{\"id\":1,\"x\":1e400}]");
    QTest::newRow("number with a plus") << QByteArray("[{\"id\":1,\"x\":+1}]");
    QTest::newRow("exponent past a double, read") << QByteArray("[{\"id\":1,\"amount\":2.5e309}]");
    QTest::newRow("310 digits") << "[{\"id\":1,\"x\":" + QByteArray(310, '9') + "}]";
    QTest::newRow("exponent without digits") << QByteArray("[{\"id\":1,\"x\":1e+}]");
    // Numbers too small for a double, which the general reader takes as 0, and a zero with an
    // exponent of many digits.
    QTest::newRow("exponent far below a double") << QByteArray("[{\"id\":1,\"amount\":4787.7e-840004444477777744444233,\"x\":1e-400}]");
    QTest::newRow("zero with a long exponent") << QByteArray("[{\"id\":1,\"amount\":0e7777777777777777777777777780,\"x\":[0.000e99999]}]");
    QTest::newRow("small mantissa, large exponent") << QByteArray("[{\"id\":1,\"x\":0.0000000001e310}]");
    QTest::newRow("300 digits") << "[{\"id\":1,\"x\":" + QByteArray(300, '9') + "}]";
    QTest::newRow("bad escape") << QByteArray("[{\"id\":1,\"x\":\"a\\qb\"}]");
    QTest::newRow("short unicode escape") << QByteArray("[{\"id\":1,\"x\":[\"\\u12\"]}]");
    QTest::newRow("lone low surrogate") << QByteArray("[{\"id\":1,\"x\":\"\\udc00\"}]");
    QTest::newRow("lone high surrogate") << QByteArray("[{\"id\":1,\"x\":\"\\ud800x\"}]");
    QTest::newRow("bad escape in a key") << QByteArray("[{\"id\":1,\"x\":{\"\\x\":1}}]");
    QTest::newRow("bad in a counted list") << QByteArray("[{\"id\":1,\"lines\":[{\"a\":[}]]}]");
    QTest::newRow("bad beside a read path") << QByteArray("[{\"address\":{\"zip\":[1 2],\"city\":\"L\"}}]");
    QTest::newRow("bad in a list element") << QByteArray("[{\"id\":1},[1,{]]]");
    QTest::newRow("bad after many records") << QByteArray("[{\"id\":1},{\"id\":2},{\"id\":3,\"x\":{\"a\":[1,2}}]");
    // Nesting: the reader's deepest, and one level more, in a member not read.
    QTest::newRow("deepest nesting") << "[{\"x\":" + QByteArray(254, '[') + "1" + QByteArray(254, ']') + "}]";
    QTest::newRow("one level too deep") << "[{\"x\":" + QByteArray(255, '[') + "1" + QByteArray(255, ']') + "}]";
    // What the general reader takes.
    QTest::newRow("everything well formed") << QByteArray(" [{\"id\":1,\"x\":{\"a\":[1,-2.5e-3,0,-0.0,1E+2,true,false,null,\"\\u00e9\\ud83d\\ude00\\n\"],\"\\u0062\":{}},\"y\":[[],[{}]],\"z\":123456789012345678901234567890},[1,{\"a\":[]}],\"t\",2,null] ");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[{\"id\":1,\"name\":\"A\"},{\"id\":2}]");
    QTest::newRow("byte-order mark, spaces") << QByteArray("\xEF\xBB\xBF \n[{\"id\":1}]");
    QTest::newRow("byte-order mark after a space") << QByteArray(" \xEF\xBB\xBF[{\"id\":1}]");
    QTest::newRow("byte-order mark twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[{\"id\":1}]");
    QTest::newRow("NUL after the list") << QByteArray("[{\"id\":1},{\"id\":2}]\0{", 22);
    QTest::newRow("half a byte-order mark") << QByteArray("\xEF\xBB[{\"id\":1}]");
  }
  void oneVerdictWithTheGeneralReader() {
    QFETCH(QByteArray, text);
    bool generalTakes = true;
    try {
      generalTakes = decodeJson(text).is_array();
    } catch (const AppError&) {
      generalTakes = false;
    }
    // Read whole, a window at a time, and while arriving a few bytes at a time.
    const auto [whole, wholeFailure] = readWith([&text] { return record_set::decode(QByteArray(text), fields(), SIZE_MAX); });
    const auto [windows, windowsFailure] = readWith([&text] { return record_set::decode(QByteArray(text), fields(), 1); });
    record_set::ListReading reading(fields(), 1);
    QByteArray body;
    body.reserve(text.size() + 64);
    for (qsizetype at = 0; at < text.size(); at += 2) {
      body.append(text.constData() + at, std::min(qsizetype(2), text.size() - at));
      reading.grew(body);
    }
    const auto [arrived, arrivedFailure] = readWith([&] { return reading.finish(body, body); });
    QVERIFY2(bool(whole) == generalTakes, qPrintable(wholeFailure));
    QVERIFY2(bool(windows) == generalTakes, qPrintable(windowsFailure));
    QVERIFY2(bool(arrived) == generalTakes, qPrintable(arrivedFailure));
    if (!generalTakes) {
      QVERIFY2(wholeFailure.startsWith(QStringLiteral("FormatException: ")), qPrintable(wholeFailure));
      return;
    }
    compareRecords(*windows, *whole);
    compareRecords(*arrived, *whole);
    // Every record reads back whole as the general reader reads it.
    const Json list = decodeJson(text);
    QCOMPARE(whole->size(), list.size());
    for (size_t r = 0; r < whole->size(); ++r) {
      if (list[r].is_object()) QCOMPARE(whole->json(r), list[r]);
    }
  }

  // A long list is read a window at a time. Windows of one element each read exactly what one
  // read of the whole does, and refuse what it refuses with the same words: commas and brackets
  // in texts, spaces around the cuts, elements that are not objects, and lists broken anywhere.
  void windowsReadAsTheWhole_data() {
    QTest::addColumn<QByteArray>("text");
    // Plain literals: moc does not follow braces and quotes inside raw strings.
    QTest::newRow("records") << QByteArray(" [ {\"id\":1,\"name\":\"Ali, \\\"Raza\\\" ]}\",\"lines\":[1,[2,3]]} ,\n  {\"id\":\"2\",\"address\":{\"city\":\"La{hore\"}},7,null,[1,{\"a\":\",\"}],\"x\\\",\",{\"amount\":12.50,\"tags\":{\"a\":[]}} ]\n");
    QTest::newRow("one record") << QByteArray("[{\"id\":1}]");
    QTest::newRow("empty") << QByteArray("[ ]");
    QTest::newRow("comma at the end") << QByteArray("[{\"id\":1},{\"id\":2},]");
    QTest::newRow("comma at the start") << QByteArray("[,{\"id\":1},{\"id\":2}]");
    QTest::newRow("two commas") << QByteArray("[{\"id\":1},,{\"id\":2}]");
    QTest::newRow("missing comma") << QByteArray("[{\"id\":1} {\"id\":2},{\"id\":3}]");
    QTest::newRow("bad number later") << QByteArray("[{\"id\":1},{\"id\":2},{\"amount\":1.2.3}]");
    QTest::newRow("after the list") << QByteArray("[{\"id\":1},{\"id\":2}] []");
    QTest::newRow("brackets crossed") << QByteArray("[{\"id\":1},{\"id\":2]}]");
    QTest::newRow("closed by a brace") << QByteArray("[{\"id\":1},{\"id\":2}}");
    QTest::newRow("cut short in a text") << QByteArray("[{\"id\":1},{\"name\":\"Al");
    QTest::newRow("cut short after a comma") << QByteArray("[{\"id\":1},");
    QTest::newRow("object") << QByteArray("{\"data\":[{\"id\":1},{\"id\":2}]}");
    QTest::newRow("a quote escaped outside a text") << QByteArray("[[\"am:\", \\\"R\\id\"{\"a\":\",\"}],\"x\\\",\",{\"amount\":1e\":\", \\\"R\\id\"{\"a\":\",\"}],\"x\\\",\",{\"amount\":11.50}]");
    QTest::newRow("a colon after a text") << QByteArray("[{\"id\":1},{\"name\":\"A\":1},\"id\":\"1\",\"x\":{2}]");
    QTest::newRow("bad UTF-8 later") << QByteArray("[{\"id\":1},{\"name\":\"\xC3\x28\"}]");
    QByteArray deep = "[{\"id\":1},{\"extra\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}]";
    QTest::newRow("too deep later") << deep;
    // Long texts, passed over many bytes at a time: escaped quotes, runs of backslashes, commas and
    // brackets inside them, at every place within those bytes.
    QByteArray texts = "[";
    for (int i = 0; i < 40; ++i) {
      if (i) texts += ",";
      const QByteArray before(i, 'a');
      texts += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"" + before + "\\\"],{" + before +
               "\\\\\",\"address\":{\"city\":\"" + before + "\\\\\\\"}\\\\\"}}";
    }
    QTest::newRow("long texts") << texts + "]";
    // Texts as the list's elements, an escaped quote and a comma in each: a quote taken for the end
    // of a text would cut the list inside one.
    QByteArray list = "[";
    for (int i = 0; i < 40; ++i) list += (i ? ",\"" : "\"") + QByteArray(i, 'a') + "\\\",b" + QByteArray(i, 'b') + "\"";
    QTest::newRow("texts with escaped quotes") << list + "]";
    // Long lists that fail in their middle or only at their end: read while arriving, the windows
    // before the fault have been read when it shows.
    QByteArray records = "[";
    for (int i = 0; i < 40; ++i) records += (i ? ",{\"id\":" : "{\"id\":") + QByteArray::number(i) + ",\"name\":\"Ali " + QByteArray(i, 'a') + "\"}";
    QByteArray faulty = records;
    faulty.replace("\"id\":20,", "\"id\":20,\"amount\":1.2.3,");
    QTest::newRow("long list, bad number in the middle") << faulty + "]";
    QTest::newRow("long list, more after it") << records + "] [1]";
    QTest::newRow("long list, cut short") << records;
    QTest::newRow("long list, closed by a brace") << records + "}";
  }
  void windowsReadAsTheWhole() {
    QFETCH(QByteArray, text);
    const auto [whole, wholeFailure] = readWith([&text] { return record_set::decode(QByteArray(text), fields(), SIZE_MAX); });
    const auto [windows, windowsFailure] = readWith([&text] { return record_set::decode(QByteArray(text), fields(), 1); });
    QCOMPARE(windowsFailure, wholeFailure);
    if (whole) compareRecords(*windows, *whole);
  }

  // The same lists read while they arrive, in pieces of a few bytes to all at once: the windows
  // that are in before the end are read meanwhile (from copies), the rest at the end, and the
  // records and failures are those of one read of the whole.
  void readWhileArriving_data() { windowsReadAsTheWhole_data(); }
  void readWhileArriving() {
    QFETCH(QByteArray, text);
    const auto [whole, wholeFailure] = readWith([&text] { return record_set::decode(QByteArray(text), fields(), SIZE_MAX); });
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(64), qsizetype(100), text.size()}) {
      for (const bool waitForWindows : {false, true}) {
        record_set::ListReading reading(fields(), 1);
        // The body grows in place, as the reply's body does.
        QByteArray body;
        body.reserve(text.size() + 64);
        for (qsizetype at = 0; at < text.size(); at += piece) {
          body.append(text.constData() + at, std::min(piece, text.size() - at));
          reading.grew(body);
        }
        if (waitForWindows) QThreadPool::globalInstance()->waitForDone();
        const size_t early = reading.windowsReadEarly();
        const auto [got, failure] = readWith([&] { return reading.finish(body, body); });
        const QByteArray row = QByteArray::number(piece) + (waitForWindows ? " waited" : "");
        QVERIFY2(failure == wholeFailure, (row + ": " + failure.toUtf8()).constData());
        if (whole) compareRecords(*got, *whole);
        if (QTest::currentTestFailed()) return;
        // Where the text is one list of many elements over several blocks of the scan, the windows
        // cut before its end were read before it.
        if (waitForWindows && whole && text.size() >= 256 && piece < text.size()) {
          QVERIFY2(early > 0, row.constData());
        }
      }
    }
  }

private:
  static std::pair<Records, QString> readWith(const std::function<Records()>& read) {
    try {
      return {read(), QString()};
    } catch (const AppError& e) {
      return {nullptr, e.text()};
    }
  }

  static void compareRecords(const RecordSet& got, const RecordSet& whole) {
    QCOMPARE(got.size(), whole.size());
    for (size_t r = 0; r < whole.size(); ++r) {
      QCOMPARE(bytes(got.rawJson(r)), bytes(whole.rawJson(r)));
      for (int f = 0; f < kFieldCount; ++f) {
        QCOMPARE(int(got.value(r, f).kind), int(whole.value(r, f).kind));
        QCOMPARE(bytes(got.value(r, f).text), bytes(whole.value(r, f).text));
      }
      QCOMPARE(got.matches(r, "ali"), whole.matches(r, "ali"));
      QCOMPARE(bytes(got.searchText(r)), bytes(whole.searchText(r)));
    }
  }
};

int runRecordSetTests(int argc, char** argv) {
  RecordSetTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_record_set.moc"
