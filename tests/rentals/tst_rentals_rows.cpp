// The rows of the rentals list: the filter (date range, search, status), the days badge, the
// balance cell, the customer and items texts and the actions each row offers.
#include <QTest>

#include "rentals/rentals_fixture.h"
#include "screens/rentals/rentals_rows.h"
#include "screens/rentals/rentals_table.h"

using namespace rentals_test;
using namespace rentals_rows;


namespace {

// The rentals the filter table works on (index = position).
Json filterSample() {
  // Test tables name rentals by position, which is one less than the id: position 2 is rental 3.
  // The records differ on purpose. Status comes in mixed case, two rentals have no customer_phone
  // key and one has it null, position 3 has a start that cannot be read as a date, and position 4
  // has no start but has a created_at. Adding or moving a record shifts the positions expected
  // below.
  return parse(R"([
    {"id":1,"rental_number":"RNT-0001","status":"open","billing_name":"Ali Khan","customer":{"name":"Ali Khan","phone":"0300-1111111"},
     "customer_phone":"0300-1111111","cnic_number":"35202-1234567-1","reference_name":"Bilal","reference_phone":"0300 1234567",
     "start_datetime":"2026-03-10 23:30:00"},
    {"id":2,"rental_number":"RNT-0002","status":"Returned","billing_name":"Sana Malik","customer":null,"customer_phone":null,
     "cnic_number":"42101-7654321-3","reference_name":"","reference_phone":"",
     "start_datetime":"2026-03-11T02:00:00+05:00","return_datetime":"2026-03-12T10:00:00"},
    {"id":3,"rental_number":"RNT-0003","status":"OPEN","billing_name":"Walk In","customer":{"name":"Zain","phone":"0333 9999999"},
     "start_datetime":"2026-03-11 00:10:00"},
    {"id":4,"rental_number":"RNT-0004","status":"cancelled","billing_name":"Hira","start_datetime":"10 March 2026"},
    {"id":5,"rental_number":"RNT-0005","status":"returned","billing_name":"Omar","created_at":"2026-03-09T12:00:00",
     "return_datetime":"2026-03-10T21:30:00Z"}
  ])");
}

// The record set made here is held by a temporary that ends with this statement, while the rows
// are used afterwards, so callers must not count on the records still being there.
RentalRows rowsOf(const Json& list) { return makeRows(*rental_decode::fromJsonList(list)); }

// The filter's row of one rental.
RentalRow rowOf(const Json& rental) { return rowsOf(Json::array({rental})).rows.at(0); }

// What the row of one rental shows.
RowTexts textsOf(const Json& rental) { return rowTexts(rental_decode::fromJson(rental)->at(0)); }

}  // namespace

// Qt Test runs the private slots as test functions and calls a slot again for each row of the
// matching slot whose name ends in _data. Column names there must match the QFETCH variables in
// name and type. The class is defined in a source file, so its generated moc code is included at
// the end of that file.
class RentalsRowsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The kept column holds positions in filterSample(). They may be written in whatever order
  // explains the case best, as the test sorts them before comparing.
  void filterKeepsTheMatchingRowsInOrder_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QList<int>>("kept");
    const QString utc = QStringLiteral("UTC");
    const QString karachi = QStringLiteral("Asia/Karachi");
    // A default QDate is invalid. The test takes that as no limit and leaves the filter's date
    // unset.
    const QDate none;
    const QDate d10(2026, 3, 10);
    QTest::newRow("nothing set") << utc << "" << "all" << none << none << false << QList<int>{0, 1, 2, 3, 4};
    // Position 0 has "open" and position 2 has "OPEN"; the filter keeps both.
    QTest::newRow("status open, any case") << utc << "" << "open" << none << none << false << QList<int>{0, 2};
    QTest::newRow("status returned") << utc << "" << "returned" << none << none << false << QList<int>{1, 4};
    // A status key the filter does not know must not empty the list, so even the cancelled rental
    // stays.
    QTest::newRow("unknown status filters nothing") << utc << "" << "pending" << none << none << false << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("name, any case, trimmed") << utc << "  ALI " << "all" << none << none << false << QList<int>{0, 1};  // Ali, Malik
    // This rental's billing name is "Walk In" and its customer is "Zain", so the customer's name
    // is searched beside the billing name.
    QTest::newRow("customer name") << utc << "zain" << "all" << none << none << false << QList<int>{2};
    QTest::newRow("rental number") << utc << "rnt-0005" << "all" << none << none << false << QList<int>{4};
    QTest::newRow("phone falls back to the customer's") << utc << "0333" << "all" << none << none << false << QList<int>{2};
    QTest::newRow("cnic digits") << utc << "7654321" << "all" << none << none << false << QList<int>{1};
    // Reference phones are compared by digits: the query "0300-12" becomes 030012, which is found
    // in 03001234567 although the stored text has a space where the query has a hyphen.
    QTest::newRow("reference phone by its digits") << utc << "0300-12" << "all" << none << none << false << QList<int>{0};
    // A query without digits leaves an empty digit string, and an empty string is contained in any
    // text. Without a guard for that, "abc" would match the rentals that have a reference phone.
    QTest::newRow("letters never match a reference phone") << utc << "abc" << "all" << none << none << false << QList<int>{};
    QTest::newRow("reference name") << utc << "bilal" << "all" << none << none << false << QList<int>{0};
    // The name and the rental number lie side by side; a query never runs from one into the next.
    QTest::newRow("a query spans no two texts") << utc << "khanali" << "all" << none << none << false << QList<int>{};
    // Trimming leaves nothing to look for, so this equals having no search.
    QTest::newRow("blanks only match every row") << utc << "   " << "all" << none << none << false << QList<int>{0, 1, 2, 3, 4};
    // Both conditions must hold: "rnt" alone matches the five rental numbers, and the status then
    // leaves positions 1 and 4.
    QTest::newRow("search and status together") << utc << "rnt" << "returned" << none << none << false << QList<int>{1, 4};
    // 10 March to 10 March by start date, in UTC: 23:30 local (10th) and 02:00+05:00 (21:00 UTC on
    // the 10th) are listed; 00:10 on the 11th and an unreadable start are not; the fifth row has
    // no start and is dated by created_at (9th).
    QTest::newRow("one day, UTC") << utc << "" << "all" << d10 << d10 << false << QList<int>{0, 1};
    // In Karachi the +05:00 start is 02:00 on the 11th.
    QTest::newRow("one day, Karachi") << karachi << "" << "all" << d10 << d10 << false << QList<int>{0};
    // With one limit set, the other side stays open. Position 1 began at 21:00 UTC on the 10th and
    // position 4 is dated the 9th, so both fall before the limit; position 3 has no readable date
    // and drops out as soon as a limit is set.
    QTest::newRow("from only") << utc << "" << "all" << QDate(2026, 3, 11) << none << false << QList<int>{2};
    QTest::newRow("to only, created_at counts") << utc << "" << "all" << none << QDate(2026, 3, 9) << false << QList<int>{4};
    // By return date: 21:30Z on the 10th is the 11th in Karachi; rows without a return are left out.
    QTest::newRow("return date, UTC") << utc << "" << "all" << d10 << d10 << true << QList<int>{4};
    // Position 4 came back at 21:30Z on the 10th, which is 02:30 on the 11th in Karachi; position
    // 1 came back on the 12th, local time. Both end days are therefore included in the range.
    QTest::newRow("return date, Karachi") << karachi << "" << "all" << QDate(2026, 3, 11) << QDate(2026, 3, 12) << true
                                          << QList<int>{4, 1};
  }
  void filterKeepsTheMatchingRowsInOrder() {
    QFETCH(QString, zone);
    QFETCH(QString, search);
    QFETCH(QString, status);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, byReturn);
    QFETCH(QList<int>, kept);
    // The zone is set before the rows are made and stays for the whole test, because times without
    // an offset are read as local time. Making the rows first could date them in the zone of the
    // machine.
    TzGuard tz(zone.toLatin1().constData());
    const auto rows = rowsOf(filterSample());
    Filter f;
    f.search = search;
    f.status = status;
    // An invalid date must not be stored: the filter would then have a limit set instead of none.
    if (from.isValid()) f.from = from;
    if (to.isValid()) f.to = to;
    f.byReturnDate = byReturn;
    const std::vector<int> filtered = applyFilter(rows, f);
    const QList<int> got(filtered.begin(), filtered.end());
    // The expected positions are sorted but the filter's answer is not, so the comparison also
    // checks that rows come back in list order.
    std::sort(kept.begin(), kept.end());
    QCOMPARE(got, kept);
  }

  // Typing on narrows what is shown: filtering only the rows shown gives what filtering the whole
  // list gives, whatever is typed (letters, digits, both, a deletion).
  void typingOnFiltersTheRowsShown_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("status");
    QTest::newRow("letters") << QStringList{"", "a", "al", "ali", "ali ", "ali k"} << "all";
    QTest::newRow("letters, open only") << QStringList{"", "r", "rn", "rnt"} << "open";
    QTest::newRow("digits") << QStringList{"0", "03", "030", "0300", "0300-1", "0300-12"} << "all";
    // The query passes from having no digits to having some, which is where matching by digits
    // comes in, so a longer text is not plainly a narrower search here.
    QTest::newRow("letters, then digits") << QStringList{"r", "rnt", "rnt-", "rnt-0", "rnt-00"} << "all";
    QTest::newRow("digits, then letters") << QStringList{"7654", "7654 ", "7654 x"} << "all";
    // Deleting widens the answer: "ali" keeps positions 0 and 1, while "al" also finds "Walk In"
    // at position 2. Filtering the rows already shown would lose that one.
    QTest::newRow("a deletion") << QStringList{"ali", "al", "a", ""} << "all";
    // Neither word contains the other. "sana" leaves position 1, and looking for "zain" among that
    // row alone would find nothing instead of position 2.
    QTest::newRow("another word") << QStringList{"sana", "zain"} << "all";
  }
  void typingOnFiltersTheRowsShown() {
    QFETCH(QStringList, typed);
    QFETCH(QString, status);
    TzGuard tz("UTC");
    const RentalRows rows = rowsOf(filterSample());
    Filter before;
    before.status = status;
    // The starting rows are the answer to the status alone, before anything is typed.
    std::vector<int> shown = applyFilter(rows, before);
    for (const QString& text : typed) {
      Filter after = before;
      after.search = text;
      const std::vector<int> whole = applyFilter(rows, after);
      // The third argument limits the work to the rows shown. Where narrows() says no, the whole
      // answer stands in and the comparison below holds by itself, so the check bites when
      // narrows() says yes wrongly.
      const std::vector<int> narrowed = narrows(before, after) ? applyFilter(rows, after, &shown) : whole;
      QCOMPARE(narrowed, whole);
      // The filter and the rows shown must move on together: narrowing is valid only from the rows
      // that belong to the earlier filter.
      before = after;
      shown = whole;
    }
    Filter al;
    al.search = QStringLiteral("al");
    Filter ali;
    ali.search = QStringLiteral("ali");
    // These fixed cases keep the loop above honest, as it would also pass if narrows() refused
    // everything.
    QVERIFY(narrows(al, ali));
    QVERIFY(!narrows(ali, al));
    ali.status = QStringLiteral("open");
    // A different status stops narrowing even though the search text only grew.
    QVERIFY(!narrows(al, ali));
  }

  // The table keeps the answers of the wider searches typed on the way: whatever a person types,
  // takes away or changes, and whatever status or dates are chosen meanwhile, or whichever list
  // of rentals arrives meanwhile, it shows what filtering the whole list shows.
  void tableShowsTheWholeListsAnswerWhileTypingAndCorrecting_data() {
    QTest::addColumn<QStringList>("steps");  // a search, "status:<key>", "from:<date>" or "list:<a|b>"
    QTest::newRow("typed, taken back to nothing")
        << QStringList{"a", "al", "ali", "ali ", "ali k", "ali", "al", "a", ""};
    QTest::newRow("typed and corrected, as the benchmark does") << QStringList{"al", "ali", "al", "ali", "al"};
    // "rnx" finds nothing and does not continue "rnt", so it has to start from the answer for
    // "rn". Going back to "rn" must not reuse the empty answer.
    QTest::newRow("another last letter") << QStringList{"r", "rn", "rnt", "rnx", "rn", "rnt-0003"};
    QTest::newRow("digits, then letters, then back") << QStringList{"0300", "0300-12", "0300", "03", "rnt"};
    // After the status changes, "a" and "al" are typed again: answers kept under the earlier
    // status must not be given for the new one.
    QTest::newRow("status changed while a search stands")
        << QStringList{"a", "al", "status:open", "a", "al", "status:returned", "al", "", "status:all", "a"};
    QTest::newRow("dates changed while a search stands")
        << QStringList{"r", "rnt", "from:2026-03-11", "rn", "rnt", "from:", "rn", "r"};
    QTest::newRow("the same search twice") << QStringList{"ali", "ali", "al", "al", "ali"};
    // An empty answer is a real answer, yet it must not serve a wider search: "zz" finds nothing,
    // while "z" finds Zain.
    QTest::newRow("a search that finds nothing, then one that finds") << QStringList{"zz", "zzz", "z", "", "sana"};
    // The same position means another rental in the other list. Rental 2 is at position 1 in list
    // a and at position 0 in list b, so an answer kept for one list would show wrong rows in the
    // other.
    QTest::newRow("another list while a search stands")
        << QStringList{"a", "al", "list:b", "al", "a", "list:a", "a", "al", "list:b", "status:open"};
  }
  void tableShowsTheWholeListsAnswerWhileTypingAndCorrecting() {
    QFETCH(QStringList, steps);
    TzGuard tz("UTC");
    // Two lists as two loads bring them: the sample, and the sample without its first rental.
    Json shorter = filterSample();
    shorter.erase(shorter.begin());
    const Records lists[] = {rental_decode::fromJsonList(filterSample()), rental_decode::fromJsonList(shorter)};
    rentals_table::RentalRowsStore store;
    // Both lists and their rows are handed to the store before the first filter is asked for, so a
    // list step only switches between them.
    for (const Records& list : lists) store.add(list, std::make_shared<const RentalRows>(makeRows(*list)));
    ui::RecordListModel model({});
    Records shown = lists[0];
    Filter f;
    model.setRecords(shown, store.keep(f));
    for (const QString& step : steps) {
      if (step.startsWith(u"status:")) {
        // The seven characters of "status:" are cut off, leaving the key.
        f.status = step.mid(7);
      } else if (step.startsWith(u"from:")) {
        // "from:" with nothing after it parses to an invalid date, which clears the limit on the
        // next line.
        const QDate from = QDate::fromString(step.mid(5), Qt::ISODate);
        f.from = from.isValid() ? std::optional<QDate>(from) : std::nullopt;
      } else if (step.startsWith(u"list:")) {
        shown = lists[step.endsWith(u'a') ? 0 : 1];
        // The new records arrive together with the filter that stands, so search, status and date
        // outlast a change of list.
        model.setRecords(shown, store.keep(f));
      } else {
        f.search = step;
      }
      // A list step has already passed its filter with the records. Leaving out the second call
      // checks that setRecords() alone brings the right rows.
      if (!step.startsWith(u"list:")) model.setFilter(store.keep(f));
      std::vector<int> rows;
      for (int row = 0; row < model.rowCount(); ++row) rows.push_back(int(model.recordAt(row)));
      // The expected rows are built afresh from the list shown, without the store, so a stale
      // answer kept there cannot hide in both sides of the comparison.
      QCOMPARE(rows, applyFilter(makeRows(*shown), f));
    }
  }

  // Letters beyond ASCII are folded as QString::toLower folds them, in the row and in the query.
  void searchFoldsLettersBeyondAscii_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("found");
    QTest::newRow("lower case query") << QStringLiteral("\u00E7a\u011Fri") << true;
    QTest::newRow("upper case query") << QStringLiteral("\u00C7A\u011ERI") << true;
    QTest::newRow("a dotless i is another letter") << QStringLiteral("\u00E7a\u011Fr\u0131") << false;
    QTest::newRow("accented surname") << QStringLiteral("\u00F6z") << true;
    // Folding changes case and leaves accents alone.
    QTest::newRow("plain o is not \u00F6") << QStringLiteral("oz") << false;
    QTest::newRow("Urdu text") << QStringLiteral("\u0639\u0644\u06CC") << true;
  }
  void searchFoldsLettersBeyondAscii() {
    QFETCH(QString, search);
    QFETCH(bool, found);
    Json rental = Json::object();
    rental["billing_name"] = QStringLiteral("\u00C7A\u011ERI \u00D6Z").toStdString();
    rental["reference_name"] = QStringLiteral("\u0639\u0644\u06CC").toStdString();
    Filter f;
    f.search = search;
    // The list has one rental, so the size is 1 when it is found and 0 when it is not.
    QCOMPARE(applyFilter(rowsOf(Json::array({rental})), f).size(), size_t(found ? 1 : 0));
  }

  void daysBadge_data() {
    QTest::addColumn<QByteArray>("rental");
    QTest::addColumn<QString>("now");
    QTest::addColumn<qlonglong>("days");
    QTest::addColumn<QString>("colour");  // text colour
    // For open rentals the cases expect green up to 2 days, amber from 3 to 7 and red from 8.
    // Rentals that are not open are grey, whatever their count.
    const QString green = QStringLiteral("#059669");
    const QString amber = QStringLiteral("#d97706");
    const QString red = QStringLiteral("#dc2626");
    const QString grey = QStringLiteral("#6b7280");
    const QByteArray open = R"({"status":"open","start_datetime":"2026-03-01T10:00:00"})";
    // Days are started periods of 24 hours: 30 hours are 1.25 days and count as 2. In the next
    // case 49 hours count as 3.
    QTest::newRow("30 hours") << open << "2026-03-02T16:00:00" << 2LL << green;
    QTest::newRow("2 days 1 hour") << open << "2026-03-03T11:00:00" << 3LL << amber;
    QTest::newRow("6 days 1 hour") << open << "2026-03-07T11:00:00" << 7LL << amber;
    QTest::newRow("7 days 1 hour") << open << "2026-03-08T11:00:00" << 8LL << red;
    // Thirteen hours make one day although they touch two dates, so elapsed time is counted and
    // not calendar days.
    QTest::newRow("yesterday evening, this morning") << QByteArray(R"({"status":"open","start_datetime":"2026-03-01 20:00:00"})")
                                                     << "2026-03-02T09:00:00" << 1LL << green;
    // With a readable start the count does not fall below 1, even if the start lies ahead. Without
    // a readable start it is 0, as the cases below show.
    QTest::newRow("started in the future") << open << "2026-02-25T10:00:00" << 1LL << green;
    QTest::newRow("zoned start") << QByteArray(R"({"status":"open","start_datetime":"2026-03-01T05:00:00Z"})")
                                 << "2026-03-03T11:00:00" << 3LL << amber;  // 10:00 local in Karachi
    QTest::newRow("open, no start") << QByteArray(R"({"status":"open"})") << "2026-03-08T11:00:00" << 0LL << green;
    QTest::newRow("open, unreadable start") << QByteArray(R"({"status":"open","start_datetime":"soon"})") << "2026-03-08T11:00:00"
                                            << 0LL << green;
    // Once returned, the badge takes billing_days, here digits in a text, and ignores the start
    // date of years before.
    QTest::newRow("returned shows billing days") << QByteArray(R"({"status":"returned","start_datetime":"2020-01-01","billing_days":"12"})")
                                                 << "2026-03-08T11:00:00" << 12LL << grey;
    // A number written with a fraction is not taken as a whole number, so 2.0 gives 0.
    QTest::newRow("returned, days 2.0") << QByteArray(R"({"status":"returned","billing_days":2.0})") << "2026-03-08T11:00:00" << 0LL << grey;
    // The badge compares the status exactly, unlike the list's filter, which takes "OPEN" as open.
    // This rental therefore shows its 4 billing days in grey.
    QTest::newRow("Open in capitals is not open") << QByteArray(R"({"status":"Open","start_datetime":"2026-03-01T10:00:00","billing_days":4})")
                                                  << "2026-03-08T11:00:00" << 4LL << grey;
  }
  void daysBadge() {
    QFETCH(QByteArray, rental);
    QFETCH(QString, now);
    QFETCH(qlonglong, days);
    QFETCH(QString, colour);
    TzGuard tz("Asia/Karachi");
    const RowTexts row = textsOf(Json::parse(rental.toStdString()));
    // The current time is passed in, so the result does not depend on the clock. It has no offset
    // and is read in the zone set above, like the starts without one.
    const long long n = rentals_rows::daysBadge(row, QDateTime::fromString(now, Qt::ISODate));
    QCOMPARE(n, days);
    QCOMPARE(badgeColours(row, n).text.name(), colour);
  }

  void balanceCell_data() {
    QTest::addColumn<QByteArray>("rental");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("offersPay");
    const QString green = QStringLiteral("#10b981");
    const QString red = QStringLiteral("#dc2626");
    // An open rental shows current_due, here a number in a text, and not balance_amount: 300
    // rather than 5.
    QTest::newRow("open, due 300") << QByteArray(R"({"status":"open","current_due":"300","balance_amount":5})") << "Rs 300" << green << true;
    // Amounts are rounded to whole rupees with a comma between thousands, so 1234567.5 becomes
    // 1,234,568.
    QTest::newRow("open, due 1234567.5") << QByteArray(R"({"status":"open","current_due":1234567.5})") << "Rs 1,234,568" << green << true;
    // Text and sign are judged apart. One hundredth is small enough to read as settled, yet it is
    // above zero, so the colour is green and Pay is offered; at -0.01 the text is the same but red
    // and without Pay.
    QTest::newRow("open, due 0.01") << QByteArray(R"({"status":"open","current_due":0.01})") << kSettled << green << true;
    QTest::newRow("open, due -0.01") << QByteArray(R"({"status":"open","current_due":-0.01})") << kSettled << red << false;
    QTest::newRow("open, due 0.005") << QByteArray(R"({"status":"open","current_due":0.005})") << kSettled << green << true;
    QTest::newRow("open, due 0") << QByteArray(R"({"status":"open","current_due":0})") << kSettled << red << false;
    // A returned rental shows balance_amount, so the current_due of 99 plays no part.
    QTest::newRow("returned, -1250") << QByteArray(R"({"status":"returned","current_due":99,"balance_amount":-1250})") << "Rs -1,250" << red << false;
    // A positive balance is green here too, but Pay also needs the rental to be open.
    QTest::newRow("returned, 300") << QByteArray(R"({"status":"returned","balance_amount":"300"})") << "Rs 300" << green << false;
    // A text with a thousands comma is not read as a number. It counts as 0, which shows as
    // settled.
    QTest::newRow("unreadable balance") << QByteArray(R"({"status":"returned","balance_amount":"1,000"})") << kSettled << red << false;
  }
  void balanceCell() {
    QFETCH(QByteArray, rental);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(bool, offersPay);
    const Json record = Json::parse(rental.toStdString());
    const RowTexts row = textsOf(record);
    QCOMPARE(row.balanceText, text);
    QCOMPARE(balanceColour(row.balance).name(), colour);
    // The text and colour come from the row's texts, while the actions come from the filter's row.
    // Building both from one record checks that they agree.
    QCOMPARE(actionsFor(rowOf(record)).contains(RowAction::Pay), offersPay);
  }

  void actionsFitTheState() {
    const RentalRow open = rowOf(parse(R"({"status":"open","current_due":100})"));
    // The lists are compared in order, so this also fixes the order in which the actions are
    // offered.
    QCOMPARE(actionsFor(open), (QList<RowAction>{RowAction::View, RowAction::Return, RowAction::Pay, RowAction::Pdf, RowAction::Delete}));
    const RentalRow returned = rowOf(parse(R"({"status":"returned","balance_amount":100})"));
    QCOMPARE(actionsFor(returned), (QList<RowAction>{RowAction::View, RowAction::Reopen, RowAction::Pdf, RowAction::Delete}));
    const RentalRow noStatus = rowOf(parse(R"({})"));
    // A record without a status is treated as not open, so it offers Reopen in place of Return and
    // has no Pay.
    QCOMPARE(actionsFor(noStatus), (QList<RowAction>{RowAction::View, RowAction::Reopen, RowAction::Pdf, RowAction::Delete}));
    QCOMPARE(actionLabel(RowAction::Pdf), QStringLiteral("PDF"));
  }

  void customerAndItemsTexts_data() {
    QTest::addColumn<QByteArray>("rental");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("items");
    QTest::addColumn<QString>("total");
    // A line without a quantity shows as 1, and one without an item is called "Item". A quantity
    // that came as text is shown as written, hence 2.0, and the total of 1500.4 is rounded to
    // 1,500.
    QTest::newRow("full") << QByteArray(R"({"id":7,"rental_number":"RNT-0007","billing_name":"Ali","customer_phone":"0300",
        "total_amount":"1500.4","rental_items":[{"quantity":2,"item":{"name":"Drill"}},{"item":{"name":"Ladder"}},{"quantity":"2.0"}]})")
                          << "Ali" << "#RNT-0007" << "0300" << QStringLiteral("2\u00D7 Drill, 1\u00D7 Ladder, 2.0\u00D7 Item") << "Rs 1,500";
    QTest::newRow("no name, no number, no lines") << QByteArray(R"({"id":7,"rental_items":[]})") << "Walk-in" << "#7" << "" << kPlaceholder
                                                  << "Rs 0";
    // "Walk-in" replaces a missing name and not an empty one. The phone cell stays empty although
    // the customer has a number, while the search does fall back to the customer's phone.
    QTest::newRow("empty name stays empty") << QByteArray(R"({"id":8,"billing_name":"","customer":{"phone":"0311"}})") << "" << "#8" << ""
                                            << kPlaceholder << "Rs 0";
  }
  void customerAndItemsTexts() {
    QFETCH(QByteArray, rental);
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, phone);
    QFETCH(QString, items);
    QFETCH(QString, total);
    const RowTexts row = textsOf(Json::parse(rental.toStdString()));
    QCOMPARE(row.nameText, name);
    QCOMPARE(row.numberText, number);
    QCOMPARE(row.phoneText, phone);
    QCOMPARE(row.itemsText, items);
    QCOMPARE(row.totalText, total);
  }
};

// Gives the test program's caller one function to run this class. qExec returns 0 when no test
// failed, so the caller can use the result as a failure count.
int runRentalsRowsTests(int argc, char** argv) {
  RentalsRowsTest t;
  return QTest::qExec(&t, argc, argv);
}

#include "tst_rentals_rows.moc"
