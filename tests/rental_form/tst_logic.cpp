// The rental form's bookkeeping: the cart and its figures, reading an edited rental's lines and
// the point-of-sale lines, the start date of an edit, the item sheet's checks and the customer
// choice with the pending new customer.
#include <QTest>
#include <cmath>
#include <limits>

#include "core/app_error.h"
#include "core/json_write.h"
#include "core/typed_number.h"
#include "rental_form/form_fixture.h"
#include "screens/rentals/add_rental_screen_logic.h"

using namespace rental_form;
using form_test::parse;

namespace {

// Compares JSON as text, where 1200 and 1200.0 differ; a comparison by value could treat them as
// equal.
QString written(const Json& value) { return QString::fromUtf8(json_write::writeBytes(value)); }

// Takes rate, quantity, days in that order, whereas the sheet's functions take rate, days,
// quantity. The name is made from the id, so lines stay distinguishable.
CartLine line(long long id, double rate, long long qty, long long days) {
  CartLine l;
  l.item = Json::object();
  l.item["id"] = id;
  l.item["name"] = "Item " + std::to_string(id);
  l.rate = rate;
  l.qty = qty;
  l.days = days;
  return l;
}

// Gives the ids in the order of lines(), for example "7,9,4", so one comparison covers both
// content and order.
QString ids(const Cart& cart) {
  QStringList out;
  for (const auto& [id, l] : cart.lines()) out << QString::number(id);
  return out.join(u',');
}

// A customer choice driven by a list of events, written "load", "found:12", "found:null",
// "nobody", "name:<text>", "cnic:<digits>", "choose:<id>".
struct ChoiceRun {
  CustomerChoice choice;
  // The two texts stand for the form's fields. They are handed to the choice with the calls that
  // need them, so they have to be kept between events.
  QString cnic;
  QString name;

  void apply(const QString& event) {
    // Everything after the first colon. "name:" gives an empty text, which is how a cleared name
    // is written.
    const QString arg = event.section(u':', 1);
    if (event == QStringLiteral("load")) {
      // The second customer has no name and is listed as "Unknown".
      choice.setLoaded(parse(R"([{"id":12,"name":"Ali Raza"},{"id":13,"name":null}])"));
    } else if (event.startsWith(QStringLiteral("found:"))) {
      // "found:null" is a match whose record carries no id, which is different from finding
      // nobody.
      choice.foundCustomer(arg == QStringLiteral("null") ? std::nullopt
                                                         : std::optional<long long>(arg.toLongLong()));
    } else if (event == QStringLiteral("nobody")) {
      // Uses the name typed so far, so "name:Bilal" before or after "nobody" takes two different
      // paths to the same entry.
      choice.foundNobody(name);
    } else if (event.startsWith(QStringLiteral("name:"))) {
      // Stored before the call so that a later "nobody" sees the same name.
      name = arg;
      choice.billingNameChanged(cnic, name);
    } else if (event.startsWith(QStringLiteral("cnic:"))) {
      cnic = arg;  // the CNIC field is not listened to
    } else if (event.startsWith(QStringLiteral("choose:"))) {
      choice.choose(arg.toLongLong());
    } else {
      // Aborts, because a misspelt event that was skipped could let a row pass without testing its
      // case.
      qFatal("unknown event %s", qPrintable(event));
    }
  }

  QString options() const {
    QStringList out;
    for (const auto& o : choice.options()) out << QString::number(o.id) + u'=' + o.text;
    return out.join(u'|');
  }
  // "none" means no choice, while "-1" is the pending new customer.
  QString selected() const {
    return choice.selectedId() ? QString::number(*choice.selectedId()) : QStringLiteral("none");
  }
};

}  // namespace

// Works on the plain functions and classes without building a form. A slot ending in _data
// supplies rows to the slot of the same name, which runs once per row.
class RentalFormLogicTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // ---- Cart -------------------------------------------------------------------------------

  void cartKeepsOneLinePerItemInTheOrderAdded() {
    Cart cart;
    cart.put(7, line(7, 500, 2, 1));
    cart.put(9, line(9, 300, 1, 3));
    cart.put(4, line(4, 100, 1, 1));
    cart.put(9, line(9, 350, 3, 2));  // the same item: replaced in its place
    QCOMPARE(ids(cart), QStringLiteral("7,9,4"));
    QCOMPARE(cart.find(9)->rate, 350.0);
    // 1,000 + 2,100 + 100 = 3,200: rate × quantity × days for each line, with the second put of
    // item 9 counted and the first gone.
    QCOMPARE(cart.total(), 500.0 * 2 + 350.0 * 3 * 2 + 100.0);
    // Quantities alone, 2 + 3 + 1; days do not count.
    QCOMPARE(cart.units(), 6LL);

    // An edit that keeps its item replaces in place; one that picks another item drops the
    // edited line and puts the new one under its own id (in place when it has a line already).
    cart.replaceEdited(9, 9, line(9, 360, 1, 1));
    QCOMPARE(ids(cart), QStringLiteral("7,9,4"));
    // Item 11 has no line yet, so 7 is dropped and 11 goes to the end.
    cart.replaceEdited(7, 11, line(11, 50, 1, 1));
    QCOMPARE(ids(cart), QStringLiteral("9,4,11"));
    // Item 4 already has a line: 9 is dropped and 4 keeps its place ahead of 11, now with the new
    // figures.
    cart.replaceEdited(9, 4, line(4, 75, 2, 2));
    QCOMPARE(ids(cart), QStringLiteral("4,11"));
    QCOMPARE(cart.find(4)->rate, 75.0);
    cart.remove(4);
    cart.remove(11);
    QVERIFY(cart.isEmpty());
    QCOMPARE(cart.total(), 0.0);
  }

  void lineObjectsAreWrittenWithTheirTypes() {
    Cart cart;
    cart.put(7, line(7, 1200, 2, 3));
    cart.put(3, line(3, 1500.6, 1, 1));
    // Lines come out in the order added, 7 before 3, not sorted by id. The rate is written as a
    // decimal even when whole (1200.0), the id and counts as integers, and 1500.6 goes out
    // unrounded.
    QCOMPARE(written(cart.lineObjects()),
             QStringLiteral(R"([{"item_id":7,"quantity":2,"billing_days":3,"rate_amount":1200.0},)"
                            R"({"item_id":3,"quantity":1,"billing_days":1,"rate_amount":1500.6}])"));
  }

  // ---- Reading an edited rental's lines ---------------------------------------------------

  void rentalLines_data() {
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<QString>("expected");  // "id rate qty days name", or "-" when skipped
    const QByteArray none = "[]";
    // The line's own rate comes first, before the item's 300, and may be written as text.
    QTest::newRow("rate_amount wins") << QByteArray(R"({"item_id":7,"item":{"id":7,"name":"Drill","daily_rate":300},"rate_amount":"450","quantity":2,"billing_days":3})")
                                      << none << "7 450 2 3 Drill";
    // A rate of 0 counts as not given, so the search goes on from rate_amount to the line's
    // daily_rate and, in the next row, to the item's.
    QTest::newRow("rate_amount 0 uses daily_rate") << QByteArray(R"({"item_id":7,"item":{"id":7,"name":"Drill"},"rate_amount":0,"daily_rate":300})")
                                                   << none << "7 300 1 1 Drill";
    QTest::newRow("both 0 use the item's rate") << QByteArray(R"({"item_id":7,"item":{"id":7,"name":"Drill","daily_rate":250},"rate_amount":0,"daily_rate":0})")
                                                << none << "7 250 1 1 Drill";
    // The same rule for days: 0 in billing_days passes on to days. No rate is given here, so the
    // line ends with 0 and is still kept.
    QTest::newRow("billing_days 0 uses days") << QByteArray(R"({"item_id":7,"item":{"id":7,"name":"Drill"},"billing_days":0,"days":4})")
                                              << none << "7 0 1 4 Drill";
    QTest::newRow("no days at all is 1 day") << QByteArray(R"({"item_id":7,"item":{"id":7,"name":"Drill"}})")
                                             << none << "7 0 1 1 Drill";
    // Counts from the server must be whole numbers, so "2.0" falls back to 1. Typed into the item
    // sheet, the same text is read as 2.
    QTest::newRow("quantity 2.0 is unreadable: 1") << QByteArray(R"({"item_id":7,"item":{"id":7,"name":"Drill"},"quantity":"2.0"})")
                                                    << none << "7 0 1 1 Drill";
    // The list supplies the missing item with its name, but the line's rate of 80 is kept over the
    // list's 90.
    QTest::newRow("no item: taken from the list") << QByteArray(R"({"item_id":9,"item":null,"rate_amount":80})")
                                                   << QByteArray(R"([{"id":9,"name":"Ladder","daily_rate":90}])")
                                                   << "9 80 1 1 Ladder";
    // Without an item from either source there is nothing to show or edit, so no line is made.
    QTest::newRow("no item and not in the list: skipped") << QByteArray(R"({"item_id":9,"rate_amount":80})")
                                                          << QByteArray(R"([{"id":8,"name":"Saw"}])") << "-";
    // item_id decides. The nested item's id 7 is not used in its place.
    QTest::newRow("no item id: skipped") << QByteArray(R"({"item_id":null,"item":{"id":7,"name":"Drill"}})") << none << "-";
    QTest::newRow("item id 0: skipped") << QByteArray(R"({"item_id":0,"item":{"id":7,"name":"Drill"}})") << none << "-";
    QTest::newRow("item id with a fraction: skipped") << QByteArray(R"({"item_id":"7.0","item":{"id":7,"name":"Drill"}})") << none << "-";
  }

  void rentalLines() {
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, items);
    QFETCH(QString, expected);
    const auto entry = lineFromRentalItem(Json::parse(element.toStdString()), Json::parse(items.toStdString()));
    // A skipped line has no entry to read, so the test ends here.
    if (expected == QStringLiteral("-")) {
      QVERIFY(!entry);
      return;
    }
    QVERIFY(entry);
    const QString got = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(entry->first)
                            .arg(entry->second.rate)
                            .arg(entry->second.qty)
                            .arg(entry->second.days)
                            .arg(itemName(entry->second.item, QStringLiteral("?")));
    QCOMPARE(got, expected);
  }

  // ---- Point-of-sale lines ----------------------------------------------------------------

  void posLines_data() {
    // The failure texts share one column with the good results, so a row states exactly one
    // outcome.
    QTest::addColumn<QByteArray>("posLine");
    QTest::addColumn<QString>("expected");  // "id rate qty days", or the failure
    QTest::newRow("as the checkout hands it over") << QByteArray(R"({"item":{"id":7,"daily_rate":500},"qty":2,"rate":500})") << "7 500 2 1";
    // A daily rate written as text is accepted, whereas the line's own rate must be a number, as
    // the "rate as text" row shows.
    QTest::newRow("no rate: the daily rate") << QByteArray(R"({"item":{"id":7,"daily_rate":"450"},"qty":1})") << "7 450 1 1";
    // A null rate counts as absent, not as a wrong type.
    QTest::newRow("no daily rate: rate_amount") << QByteArray(R"({"item":{"id":7,"rate_amount":320},"qty":1,"rate":null})") << "7 320 1 1";
    // An unreadable daily rate gives 0 and not a failure, since it is the item's data and not the
    // line's.
    QTest::newRow("unreadable rate: 0") << QByteArray(R"({"item":{"id":7,"daily_rate":"n/a"},"qty":1})") << "7 0 1 1";
    // 2.9 becomes 2: cut off, not rounded.
    QTest::newRow("fraction of qty cut off") << QByteArray(R"({"item":{"id":7},"qty":2.9,"rate":100})") << "7 100 2 1";
    QTest::newRow("no qty: 1") << QByteArray(R"({"item":{"id":7},"rate":100})") << "7 100 1 1";
    QTest::newRow("no item") << QByteArray(R"({"qty":1,"rate":100})") << "Exception: the line has no item";
    // "7" is a whole number in text and is accepted; "7.0" in the next row is not, and 0 is
    // refused with the same message.
    QTest::newRow("id as a text of digits") << QByteArray(R"({"item":{"id":"7"},"qty":1})") << "7 0 1 1";
    QTest::newRow("id not an integer") << QByteArray(R"({"item":{"id":"7.0"},"qty":1})")
                                       << "Exception: the item's id is not an integer";
    QTest::newRow("id 0") << QByteArray(R"({"item":{"id":0},"qty":1})") << "Exception: the item's id is not an integer";
    QTest::newRow("rate as text") << QByteArray(R"({"item":{"id":7},"qty":1,"rate":"500"})")
                                  << "Exception: the rate is not a number";
    QTest::newRow("qty as text") << QByteArray(R"({"item":{"id":7},"qty":"2","rate":5})")
                                 << "Exception: the quantity is not a number";
  }

  void posLines() {
    QFETCH(QByteArray, posLine);
    QFETCH(QString, expected);
    // If a row expects a failure and nothing is thrown, the figures are compared with the failure
    // text and the row fails, so no separate check is needed.
    try {
      const auto [id, l] = lineFromPosItem(Json::parse(posLine.toStdString()));
      QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(id).arg(l.rate).arg(l.qty).arg(l.days), expected);
    } catch (const AppError& e) {
      QCOMPARE(e.text(), expected);
    }
  }

  // ---- Fields filled from a record --------------------------------------------------------

  void startDateOfAnEditKeepsItsLocalDay() {
    // A start written with a zone is shown as the local day it happened on.
    const QDateTime utc(QDate(2024, 3, 5), QTime(22, 30), Qt::UTC);
    // The expected day is worked out in the machine's own zone so the test holds wherever it runs.
    // At two hours ahead of UTC, 22:30 on 5 March is already 00:30 on 6 March.
    const QString expected = utc.toLocalTime().date().toString(Qt::ISODate);
    QCOMPARE(startDateOf(Json("2024-03-05T22:30:00.000000Z")), expected);
    // 01:15 at +05:00 is 20:15 UTC on 4 March, so the offset can move the day backwards.
    const QDateTime offset = QDateTime(QDate(2024, 3, 5), QTime(1, 15), Qt::UTC).addSecs(-5 * 3600);
    QCOMPARE(startDateOf(Json("2024-03-05T01:15:00+05:00")), offset.toLocalTime().date().toString(Qt::ISODate));
    // Without a zone, and a date alone, the day is taken as written.
    QCOMPARE(startDateOf(Json("2024-03-05T23:50:00")), QStringLiteral("2024-03-05"));
    // A space between date and time is accepted as well as "T".
    QCOMPARE(startDateOf(Json("2024-03-05 10:30:00")), QStringLiteral("2024-03-05"));
    QCOMPARE(startDateOf(Json("2024-03-05")), QStringLiteral("2024-03-05"));
    // Text that does not read as a date stays the text before "T".
    QCOMPARE(startDateOf(Json("someTday")), QStringLiteral("some"));
  }

  void wholeNumbers_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("1500.4") << 1500.4 << "1500";
    QTest::newRow("1500.6") << 1500.6 << "1501";
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3; rounding to even would give 2
    // and -2.
    QTest::newRow("2.5 away from zero") << 2.5 << "3";
    QTest::newRow("-2.5 away from zero") << -2.5 << "-3";
    // -0.2 rounds to negative zero, which must not be written as "-0".
    QTest::newRow("-0.2 has no sign") << -0.2 << "0";
    // 1e20 does not fit a 64-bit integer, so the text cannot be made by converting to one.
    QTest::newRow("large") << 1e20 << "100000000000000000000";
  }
  void wholeNumbers() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(wholeNumberText(amount), text);
  }

  void exactAmounts_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("1500.4") << 1500.4 << "1500.4";
    QTest::newRow("whole") << 1500.0 << "1500";
    // The shortest text that reads back as the same value, not the long decimal expansion of the
    // stored double.
    QTest::newRow("0.1 stays short") << 0.1 << "0.1";
    QTest::newRow("negative zero") << -0.0 << "0";
    // Written in plain digits because the form's fields refuse exponents, so "1e+21" could not be
    // read back.
    QTest::newRow("large, no exponent") << 1e21 << "1000000000000000000000";
    QTest::newRow("small, no exponent") << 1e-7 << "0.0000001";
    // Infinity has no digits a field could hold and is written as 0.
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << "0";
  }
  void exactAmounts() {
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(exactAmountText(amount), text);
    // What the field reads back: a number a field holds; one beyond it (1e21) is refused as 0.
    QCOMPARE(fieldAmount(text), std::isfinite(amount) && std::fabs(amount) <= typed_number::kLargestAmount ? amount + 0.0 : 0.0);
  }

  void textsOfTheItemsCardAndPanel() {
    QCOMPARE(lineDetail(line(1, 500, 2, 1)), QStringLiteral("2 × Rs 500 × 1 day"));
    // The detail rounds the rate to 1,501 and uses the plural from 3 days on here; the row before
    // has "1 day".
    QCOMPARE(lineDetail(line(1, 1500.6, 1, 3)), QStringLiteral("1 × Rs 1,501 × 3 days"));
    // money leaves out the minus, so a caller that cares about the sign has to show it in another
    // way.
    QCOMPARE(money(-1500), QStringLiteral("Rs 1,500"));
    QCOMPARE(money(-0.0), QStringLiteral("Rs 0"));
    Cart cart;
    cart.put(1, line(1, 1, 2, 1));
    cart.put(2, line(2, 1, 3, 1));
    QCOMPARE(quickInfo(cart), QStringLiteral("2 items • 5 units total"));
    QCOMPARE(fieldAmount(QStringLiteral(" 1500 ")), 1500.0);
    // Unreadable text counts as 0 without complaint; isAmountText is what tells it apart from a
    // real 0.
    QCOMPARE(fieldAmount(QStringLiteral("abc")), 0.0);
    // An empty field is an acceptable amount, so discount or advance may be left blank.
    QVERIFY(isAmountText(QString()) && isAmountText(QStringLiteral(" 12.5")));
    // Grouping commas are refused, although money writes them; field texts have to come from
    // wholeNumberText or exactAmountText.
    QVERIFY(!isAmountText(QStringLiteral("1,500")) && !isAmountText(QStringLiteral("abc")));
    QVERIFY(isAmountText(QStringLiteral("-250")) && !isAmountText(QStringLiteral("1e3")));
    // value_or turns "no problem" into an empty text, so a missing message fails the comparison
    // instead of reading an empty optional.
    QCOMPARE(amountFieldProblem(QStringLiteral("Advance (Rs)"), QStringLiteral("1e3")).value_or(QString()),
             QStringLiteral("Advance (Rs) must be a number"));
    // Twenty digits are a well-formed number, so this gets the range message and not the one about
    // numbers.
    QCOMPARE(amountFieldProblem(QStringLiteral("Advance (Rs)"), QStringLiteral("12345678901234567890")).value_or(QString()),
             QStringLiteral("Advance (Rs) must be from -999,999,999,999,999 to 999,999,999,999,999"));
    QCOMPARE(fieldAmount(QStringLiteral("-0")), 0.0);
    QCOMPARE(startDatetime(QStringLiteral("2024-03-05"), QTime(9, 5, 3)),
             std::optional<QString>(QStringLiteral("2024-03-05 09:05:03")));
    // No date means no start at all, even though a time is given.
    QCOMPARE(startDatetime(QString(), QTime(9, 5, 3)), std::nullopt);
  }

  // ---- The item sheet's checks ------------------------------------------------------------

  void sheetChecks_data() {
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("expected");  // "rate days qty", or "refused"
    QTest::addColumn<double>("total");
    // Total 500 × 1 × 2. The total column follows its own rules: sheetTotal gives a figure even
    // where checkSheet refuses, so the sheet can show one while the user types.
    QTest::newRow("empty days are one") << "500" << "" << "2" << "500 1 2" << 1000.0;
    QTest::newRow("fraction of a rupee kept") << "1500.6" << "1" << "1" << "1500.6 1 1" << 1500.6;
    QTest::newRow("empty rate") << "" << "1" << "1" << "refused" << 0.0;
    QTest::newRow("quantity 0") << "500" << "1" << "0" << "refused" << 0.0;
    // Refused, yet the total is 500 × -1 × 1 = -500: a number that reads is used as it is,
    // whatever its sign.
    QTest::newRow("days -1") << "500" << "-1" << "1" << "refused" << -500.0;
    QTest::newRow("rate 0") << "0" << "1" << "1" << "refused" << 0.0;
    // A quantity that does not read counts as 1 in the total, so it stays at 500.
    QTest::newRow("letters in the quantity") << "500" << "1" << "two" << "refused" << 500.0;
    // Days must be whole. 2.5 is treated like unreadable text, giving 500 × 1 and not 1,250.
    QTest::newRow("days with a fraction") << "500" << "2.5" << "1" << "refused" << 500.0;
    // An unreadable rate counts as 0, unlike days and quantity, which count as 1.
    QTest::newRow("rate in letters") << "abc" << "1" << "1" << "refused" << 0.0;
    QTest::newRow("rate in exponent form") << "1e3" << "1" << "1" << "refused" << 0.0;
    QTest::newRow("rate of twenty digits") << "12345678901234567890" << "1" << "1" << "refused" << 0.0;
    // Well formed but too large for a count, so it is refused and the total falls back to one day.
    QTest::newRow("days beyond a count") << "500" << "3000000000" << "1" << "refused" << 500.0;
    // Spaces around a figure are ignored, and a fraction of zero still makes a whole number.
    QTest::newRow("a whole quantity written 2.0") << "500" << " 1 " << "2.0" << "500 1 2" << 1000.0;
  }
  void sheetChecks() {
    QFETCH(QString, rate);
    QFETCH(QString, days);
    QFETCH(QString, qty);
    QFETCH(QString, expected);
    QFETCH(double, total);
    const auto v = checkSheet(rate, days, qty);
    // The text is built as rate, days, quantity, matching the order of the input columns.
    QCOMPARE(v ? QStringLiteral("%1 %2 %3").arg(v->rate).arg(v->days).arg(v->qty) : QStringLiteral("refused"),
             expected);
    QCOMPARE(sheetTotal(rate, days, qty), total);
  }

  void itemTexts() {
    QCOMPARE(itemRate(parse(R"({"daily_rate":"450.4"})")), std::optional<double>(450.4));
    QCOMPARE(itemRate(parse(R"({"daily_rate":null,"rate_amount":90})")), std::optional<double>(90));
    // rate_amount stands in for a missing daily rate, not for an unreadable one, so the 90 is not
    // used here.
    QCOMPARE(itemRate(parse(R"({"daily_rate":"n/a","rate_amount":90})")), std::nullopt);
    QCOMPARE(itemStock(parse(R"({"quantity":-3})")), -3LL);
    // Unreadable stock is 0, which the sheet's tile shows as out of stock; the negative stock
    // above stays negative.
    QCOMPARE(itemStock(parse(R"({"quantity":"2.0"})")), 0LL);
    QCOMPARE(itemStock(parse(R"({"quantity":4})")), 4LL);
  }

  // ---- The customer choice ----------------------------------------------------------------

  void customerChoice_data() {
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("sent");  // the customer_id of a new rental
    const QString loaded = QStringLiteral("12=Ali Raza|13=Unknown");
    const QString cnic = QStringLiteral("cnic:3520212345671");
    // Loading the list chooses nobody.
    QTest::newRow("nothing chosen") << QStringList{"load"} << "none" << loaded << "null";
    QTest::newRow("a registered customer") << QStringList{"load", "choose:12"} << "12" << loaded << "12";
    // The pending customer has id -1, stands first in the list and has "  (new)" after the name.
    // It is not registered yet, so null is sent and not -1.
    QTest::newRow("lookup finds nobody, name typed")
        << QStringList{"load", cnic, "name:Bilal", "nobody"} << "-1" << "-1=Bilal  (new)|" + loaded << "null";
    // A pending entry needs a name, so a failed lookup alone adds nothing.
    QTest::newRow("lookup finds nobody, no name") << QStringList{"load", cnic, "nobody"} << "none" << loaded << "null";
    QTest::newRow("name typed after the lookup")
        << QStringList{"load", cnic, "nobody", "name:Bilal"} << "-1" << "-1=Bilal  (new)|" + loaded << "null";
    // The entry follows the name as it is typed, and the trailing space is trimmed.
    QTest::newRow("typing more of the name renames the entry")
        << QStringList{"load", cnic, "name:Bil", "nobody", "name:Bilal Ahmed "} << "-1"
        << "-1=Bilal Ahmed  (new)|" + loaded << "null";
    // A name of spaces counts as empty: the entry goes and the choice goes with it, so no selected
    // id is left pointing at nothing.
    QTest::newRow("clearing the name removes the entry")
        << QStringList{"load", cnic, "name:Bilal", "nobody", "name:  "} << "none" << loaded << "null";
    // Twelve digits; the CNIC has to be complete before a name makes an entry.
    QTest::newRow("no entry without 13 digits") << QStringList{"load", "cnic:352021234567", "name:Bilal"} << "none"
                                                << loaded << "null";
    // With the CNIC cut to four digits a changed name no longer reaches the entry, so it stays as
    // "Bilal" and remains chosen.
    QTest::newRow("pending stays chosen after the CNIC is cut short")
        << QStringList{"load", cnic, "name:Bilal", "cnic:3520", "name:Bilal A"} << "-1"
        << "-1=Bilal  (new)|" + loaded << "null";
    // Neither typing nor clearing a name may undo a choice of a registered customer.
    QTest::newRow("a registered choice ignores the name")
        << QStringList{"load", cnic, "choose:13", "name:Bilal", "name:"} << "13" << loaded << "13";
    // The pending entry leaves the list once a lookup matches, so it cannot be picked any more.
    QTest::newRow("lookup found a customer") << QStringList{"load", cnic, "name:Bilal", "found:12"} << "12"
                                             << loaded << "12";
    // Without an id there is no list entry to select, so the name that follows makes a pending
    // one.
    QTest::newRow("found customer without id, name set afterwards")
        << QStringList{"load", cnic, "found:null", "name:Ali Raza"} << "-1" << "-1=Ali Raza  (new)|" + loaded << "null";
    // Loading puts the customers behind the pending entry and leaves the choice as it was.
    QTest::newRow("the list arrives after the pending entry")
        << QStringList{cnic, "name:Bilal", "load"} << "-1" << "-1=Bilal  (new)|" + loaded << "null";
    // A repeated lookup must not add a second entry with id -1.
    QTest::newRow("a second no-match leaves one entry")
        << QStringList{"load", cnic, "name:Bilal", "nobody", "nobody"} << "-1" << "-1=Bilal  (new)|" + loaded << "null";
  }

  void customerChoice() {
    QFETCH(QStringList, events);
    QFETCH(QString, selected);
    QFETCH(QString, options);
    QFETCH(QString, sent);
    // Starts from an empty choice, so a row has to list "load" itself if it needs the customers.
    ChoiceRun run;
    for (const QString& e : events) run.apply(e);
    QCOMPARE(run.selected(), selected);
    QCOMPARE(run.options(), options);
    // Empty both for no choice and for the pending entry; the selected column is what tells those
    // two apart.
    const auto id = run.choice.idToSend();
    QCOMPARE(id ? QString::number(*id) : QStringLiteral("null"), sent);
  }
};

// Passes the arguments on to Qt Test, so a single function or data row can be chosen on the
// command line, and hands back its result.
int runRentalFormLogicTests(int argc, char** argv) {
  RentalFormLogicTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_logic.moc"
