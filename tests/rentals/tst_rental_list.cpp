// The shared list of rentals: the decoder of the server's reply (the same fields as a record read
// from JSON, every number's own digits, the reply's limits) and the list's loading.
#include <QSignalSpy>
#include <QTest>

#include "core/app_config.h"
#include "rentals/rentals_fixture.h"
#include "services/rental_list.h"
#include "services/server_changes.h"
#include "support/fake_shop_server.h"

using namespace rentals_test;
using Field = rental_fields::Field;
using Kind = RecordSet::Kind;

namespace {

const char* const kSample = R"([
  {"id":7,"rental_number":"RNT-0007","status":"open","billing_name":"Ali \"Bhai\" Khan\u00e9",
   "customer":{"name":"Ali","phone":"0300-1111111","id":3},"customer_phone":null,
   "cnic_number":"35202-1234567-1","reference_name":"","reference_phone":"0300 1234567",
   "start_datetime":"2026-03-10 23:30:00","created_at":"2026-03-10T18:30:00Z","expected_return_date":"2026-03-12",
   "billing_days":3,"total_amount":1500.50,"current_due":"250","balance_amount":-12.0,"advance_amount":1e2,
   "rental_items":[{"quantity":2,"item":{"name":"Drill"}},{"quantity":null,"item":null},{"item":{"name":"Lad\\der"}}],
   "notes":{"deep":[[[{"x":1}]]]}},
  {"id":"8","status":"returned","billing_name":{"first":"Sana"},"customer":"none","rental_items":[],
   "return_datetime":"2026-03-12T10:00:00","total_amount":true,"billing_days":"2.0"},
  {},
  {"st\u0061tus":"overdue","customer":{"n\u0061me":"Zed"},"rental_items":[{"qu\u0061ntity":3,"item":{"n\u0061me":"Saw"}}]}
])";

QString textOf(const RecordRef& r, Field f) { return r.text(f, QStringLiteral("<null>")); }

// Nested lists `depth` deep inside one record's field.
QByteArray nested(int depth) {
  return "[{\"id\":1,\"notes\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}]";
}

}  // namespace

class RentalListTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The decoder reads every field the pages read as a record made from the same JSON does,
  // except that a number keeps its own digits.
  void decoderAgreesWithJsonRecords() {
    const Records decodedSet = rental_decode::decodeRentals(kSample);
    const Records fromJsonSet = rental_decode::fromJsonList(parse(kSample));
    const RecordSet& decoded = *decodedSet;
    const RecordSet& fromJson = *fromJsonSet;
    QCOMPARE(decoded.size(), size_t(4));
    QCOMPARE(fromJson.size(), size_t(4));
    for (size_t i = 0; i < decoded.size(); ++i) {
      COMPARE_JSON(decoded.json(i), parse(kSample)[i]);
      for (int f = 0; f < rental_fields::FieldCount; ++f) {
        const auto field = Field(f);
        const auto a = decoded.value(i, field);
        const auto b = fromJson.value(i, field);
        QCOMPARE(int(a.kind), int(b.kind));
        if (!a.isNumber()) QCOMPARE(textOf(decoded.at(i), field), textOf(fromJson.at(i), field));
        QCOMPARE(decoded.amount(i, field), fromJson.amount(i, field));
        QCOMPARE(decoded.whole(i, field), fromJson.whole(i, field));
        QCOMPARE(decoded.count(i, field), fromJson.count(i, field));
      }
    }
    const RecordRef first = decoded.at(0);
    QCOMPARE(textOf(first, Field::TotalAmount), QStringLiteral("1500.50"));  // the server's digits
    QCOMPARE(textOf(fromJson.at(0), Field::TotalAmount), QStringLiteral("1500.5"));
    QCOMPARE(first.amount(Field::TotalAmount), 1500.5);
    QCOMPARE(first.amount(Field::CurrentDue), 250.0);
    QCOMPARE(first.amount(Field::AdvanceAmount), 100.0);
    QCOMPARE(first.whole(Field::BillingDays), std::optional<long long>(3));
    QCOMPARE(first.id(Field::Id), std::optional<long long>(7));
    QCOMPARE(textOf(first, Field::BillingName), QStringLiteral("Ali \"Bhai\" Khan\u00e9"));
    QCOMPARE(textOf(first, Field::CustomerOwnPhone), QStringLiteral("0300-1111111"));
    QCOMPARE(int(first.value(Field::CustomerPhone).kind), int(Kind::Null));
    QCOMPARE(textOf(first, Field::ItemsText), QStringLiteral("2\u00D7 Drill, 1\u00D7 Item, 1\u00D7 Lad\\der"));
    QCOMPARE(first.count(Field::ItemCount), 2LL);  // a missing or null quantity counts no item here
    QVERIFY(first.stringIs(Field::Status, "open"));

    const RecordRef second = decoded.at(1);
    QCOMPARE(second.id(Field::Id), std::optional<long long>(8));  // a text of digits names the record too
    QCOMPARE(second.whole(Field::BillingDays), std::nullopt);
    QCOMPARE(second.amount(Field::TotalAmount), 0.0);
    QCOMPARE(textOf(second, Field::BillingName), QStringLiteral("{first: Sana}"));
    QCOMPARE(int(second.value(Field::CustomerName).kind), int(Kind::Absent));
    QCOMPARE(int(second.value(Field::ItemsText).kind), int(Kind::Absent));
    QCOMPARE(second.count(Field::ItemCount), 0LL);
    QCOMPARE(int(decoded.value(2, Field::Status).kind), int(Kind::Absent));

    // The reply's own bytes, kept as the records' text, give the same records (and the text
    // outlives the caller's copy of the bytes).
    Records kept;
    {
      QByteArray bytes(kSample);
      kept = rental_decode::decodeRentalBytes(std::move(bytes));
    }
    QCOMPARE(kept->size(), decoded.size());
    for (size_t i = 0; i < kept->size(); ++i) {
      QCOMPARE(kept->rawJson(i), decoded.rawJson(i));
      for (int f = 0; f < rental_fields::FieldCount; ++f) {
        QCOMPARE(int(kept->value(i, f).kind), int(decoded.value(i, f).kind));
        QCOMPARE(kept->value(i, f).text, decoded.value(i, f).text);
      }
    }

    // Keys are read in place when they have no escapes; one with escapes is decoded first.
    const RecordRef escaped = decoded.at(3);
    QVERIFY(escaped.stringIs(Field::Status, "overdue"));
    QCOMPARE(textOf(escaped, Field::CustomerName), QStringLiteral("Zed"));
    QCOMPARE(textOf(escaped, Field::ItemsText), QStringLiteral("3\u00D7 Saw"));
  }

  void decoderRefusesWhatTheReaderRefuses_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int format = int(AppError::Kind::Format);
    const int type = int(AppError::Kind::Type);
    QTest::newRow("not JSON") << QByteArray("[{\"id\":1,}") << format << QString();
    QTest::newRow("trailing text") << QByteArray("[] x") << format << QString();
    QTest::newRow("bad string in a read field") << QByteArray("[{\"billing_name\":\"\\q\"}]") << format << QString();
    QTest::newRow("nested 255 deep") << nested(255) << format << QString();
    QTest::newRow("bad number in a read field") << QByteArray("[{\"total_amount\":01}]") << format << QString();
    QTest::newRow("nested 300 deep") << nested(300) << format << QString();
    QTest::newRow("an object") << QByteArray("{\"data\":[]}") << type
                               << QStringLiteral("Expected a JSON list in the reply, got an object");
    QTest::newRow("an element not an object") << QByteArray("[{},3]") << type
                                               << QStringLiteral("A record of the rental list is not an object");
  }
  void decoderRefusesWhatTheReaderRefuses() {
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(QString, text);
    for (const bool ownBytes : {false, true}) {
      try {
        if (ownBytes) {
          rental_decode::decodeRentalBytes(QByteArray(reply));
        } else {
          rental_decode::decodeRentals(std::string_view(reply.constData(), size_t(reply.size())));
        }
        QFAIL("the reply was accepted");
      } catch (const AppError& e) {
        QCOMPARE(int(e.kind()), kind);
        if (kind == int(AppError::Kind::Format)) QVERIFY(e.text().contains(QStringLiteral("FormatException")));
        if (!text.isEmpty()) QVERIFY2(e.text().contains(text), qPrintable(e.text()));
      }
    }
  }

  void decoderTakesNestingUpTo256Levels() {
    // The list is one level and the record another: 254 more fit.
    const QByteArray deep = nested(254);
    const Records records = rental_decode::decodeRentals(std::string_view(deep.constData(), size_t(deep.size())));
    QCOMPARE(records->size(), size_t(1));
    QCOMPARE(records->id(0, Field::Id), std::optional<long long>(1));
  }

  // A field the pages do not read is checked as the general reader checks it: a list holding one
  // that the reader refuses is an unreadable reply, not a list of what could be read.
  void unreadFieldThatTheReaderRefuses() {
    const char* text = R"([{"id":4,"status":"open","total_amount":12.50,"notes":"\q"}])";
    try {
      rental_decode::decodeRentals(text);
      QFAIL("the list was taken");
    } catch (const AppError& e) {
      QCOMPARE(e.kind(), AppError::Kind::Format);
    }
  }

  // One load per call (a call made while one runs shares it), a new snapshot with changed(), and
  // a failed load that keeps the records shown.
  void listLoadsOnceAndKeepsRecordsOnFailure() {
    test_support::FakeShopServer server;
    QVERIFY(server.listen());
    app_config::setApiBaseUrl(server.baseUrl());
    server.setReply("GET", "/api/rentals", test_support::Reply::json(200, QByteArray(kSample)));
    RentalList& list = RentalList::instance();
    list.clear();
    QSignalSpy changed(&list, &RentalList::changed);
    const Records before = list.snapshot();

    auto first = list.reload();
    auto second = list.reload();
    const Records a = run(std::move(first));
    const Records b = run(std::move(second));
    QCOMPARE(a.get(), b.get());
    QCOMPARE(a->size(), size_t(4));
    QCOMPARE(list.snapshot().get(), a.get());
    QVERIFY(list.loaded());
    QCOMPARE(changed.count(), 1);
    int gets = 0;
    for (const auto& r : server.requests()) gets += r.path().endsWith("/rentals") ? 1 : 0;
    QCOMPARE(gets, 1);
    QVERIFY(before->empty());  // an older snapshot stays as it was

    server.setReply("GET", "/api/rentals", test_support::Reply::json(500, QByteArray("{}")));
    const auto failure = failureOf(list.reload());
    QVERIFY(failure);
    QCOMPARE(failure->text(), QStringLiteral("Exception: Failed to load rentals"));
    QCOMPARE(list.snapshot().get(), a.get());

    server.setReply("GET", "/api/rentals", test_support::Reply::json(200, QByteArray("[1]")));
    QVERIFY(failureOf(list.reload()));
    QCOMPARE(list.snapshot().get(), a.get());
    list.clear();
  }

  // A call made while a read runs shares it, unless something the list carries changed since that
  // read began (a write the caller has just sent): it then reads again once that read has ended,
  // and answers what the server holds after the change.
  void aCallAfterAChangeReadsAgain() {
    test_support::FakeShopServer server;
    QVERIFY(server.listen());
    app_config::setApiBaseUrl(server.baseUrl());
    server.setReply("GET", "/api/rentals", test_support::Reply::json(200, QByteArray(R"([{"id":1,"status":"open"}])")));
    RentalList& list = RentalList::instance();
    list.clear();
    server.holdNext("GET", "/api/rentals");
    auto first = list.reload();
    QTRY_COMPARE(server.heldCount(), 1);
    auto sharing = list.reload();
    // The rental returned from here while the first read is on its way.
    server_changes::note();
    server.setReply("GET", "/api/rentals", test_support::Reply::json(200, QByteArray(R"([{"id":1,"status":"returned"}])")));
    auto afterTheChange = list.reload();
    QCOMPARE(server.releaseHeld(), 1);
    const Records a = run(std::move(first));
    const Records b = run(std::move(sharing));
    const Records c = run(std::move(afterTheChange));
    QCOMPARE(b.get(), a.get());
    QCOMPARE(a->text(0, Field::Status), QStringLiteral("open"));
    QCOMPARE(c->text(0, Field::Status), QStringLiteral("returned"));
    QCOMPARE(list.snapshot().get(), c.get());
    int gets = 0;
    for (const auto& r : server.requests()) gets += r.path().endsWith("/rentals") ? 1 : 0;
    QCOMPARE(gets, 2);
    list.clear();
  }

  // A long list read as it arrives (its windows read before its last byte comes) gives the records
  // of one read of the whole text; an element that is no object, far into it, still fails it.
  void longListReadAsItArrives() {
    QByteArray inner = QByteArray(kSample).trimmed();
    inner = inner.mid(1, inner.size() - 2);
    QByteArray text = "[";
    for (int i = 0; i < 1500; ++i) text += (i ? "," : "") + inner;
    text += "]";
    QVERIFY(text.size() > 1024 * 1024);
    test_support::FakeShopServer server;
    QVERIFY(server.listen());
    app_config::setApiBaseUrl(server.baseUrl());
    server.setReply("GET", "/api/rentals", test_support::Reply::json(200, text));
    RentalList& list = RentalList::instance();
    list.clear();
    const Records got = run(list.reload());
    const Records whole = rental_decode::decodeRentals(std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(got->size(), whole->size());
    for (size_t r = 0; r < whole->size(); ++r) {
      QCOMPARE(got->rawJson(r), whole->rawJson(r));
      for (int f = 0; f < got->fieldCount(); ++f) QCOMPARE(got->value(r, f).text, whole->value(r, f).text);
    }
    QByteArray faulty = text;
    const qsizetype middle = faulty.indexOf("{\"id\":7,", faulty.size() / 2);
    QVERIFY(middle > 0);
    faulty.insert(middle, "7,");
    server.setReply("GET", "/api/rentals", test_support::Reply::json(200, faulty));
    const auto failure = failureOf(list.reload());
    QVERIFY(failure);
    QCOMPARE(failure->message(), QStringLiteral("A record of the rental list is not an object"));
    list.clear();
  }
};

int runRentalListTests(int argc, char** argv) {
  RentalListTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_rental_list.moc"
