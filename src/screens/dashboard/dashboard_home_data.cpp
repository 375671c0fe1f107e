/*
 * Computes what the dashboard's home content draws from a rental list and a summary object. The
 * Json overloads decode their input into records and hand over to the RecordSet and RecordRef
 * overloads, where the rules live. Dates pass through readIso, which yields an IsoTime; from there
 * a date is used either as a day number, for the charts and the days left, or as a moment in
 * milliseconds, for sorting and the overdue test. homeFigures walks the list once and fills both
 * chart series, the recent and due-soon rows and the counts, so a caller needing several of them
 * should call it once. Nothing is kept between calls except one fixed sort key.
 */
#include "screens/dashboard/dashboard_home_data.h"

#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "ui/colours.h"
#include "ui/symbols.h"

namespace dashboard {

namespace {

// A 64-bit constant, so that a product with a day number is computed in 64 bits; 20000 days
// already exceed what an int holds in milliseconds.
constexpr long long kMsPerDay = 86400000;


bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The caller must have checked that the range lies inside the text and holds digits. The longest
// run passed is a six-digit year, so the int cannot overflow.
int digitsValue(std::string_view s, size_t from, size_t count) {
  int v = 0;
  for (size_t i = from; i < from + count; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// The bounds test comes first, so an index at or past the end gives false without reading.
bool twoDigitsAt(std::string_view s, size_t i) { return i + 1 < s.size() && isDigit(s[i]) && isDigit(s[i + 1]); }

// Days since 1970-01-01 of a proleptic Gregorian date with an astronomical year.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day last; January and February therefore
  // belong to the year before.
  y -= m <= 2;
  // Rounds down to the 400-year cycle for negative years too: year -1 gives era -1 and year 399 of
  // that era, where plain division would give era 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A cycle of 400 years has 146097 days, and the last term moves day 0 to 1970-01-01. That date
  // gives 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + (long long)doe - 719468;
}

bool isLeap(long long astronomicalYear) {
  return astronomicalYear % 4 == 0 && (astronomicalYear % 100 != 0 || astronomicalYear % 400 == 0);
}

// The month must already be known to be 1 to 12, since it indexes the table; readIso checks it
// before calling.
int daysInMonth(long long astronomicalYear, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeap(astronomicalYear)) return 29;
  return kDays[month - 1];
}

// Division that rounds down instead of towards zero, needed for moments before 1970: -1 ms belongs
// to day -1, not to day 0.
long long floorDiv(long long a, long long b) {
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The fields as the pattern of formats::parseIso captures them, before any check of ranges.
struct Captured {
  long long year = 0;
  int month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  bool zoned = false;
  int offSign = 1, offHour = 0, offMinute = 0;
};

// Everything after the year: -?MM-?DD, then optionally [ T]hh(:?mm(:?ss([.,]f+)?)?)? and a zone
// ( ?[zZ] or  ?[+-]hh(:?mm)?), then the end.
bool captureRest(std::string_view s, size_t i, Captured& c) {
  // Each hyphen is optional on its own, so "2024-01-05", "20240105" and "2024-0105" all read
  // alike.
  if (i < s.size() && s[i] == '-') ++i;
  if (!twoDigitsAt(s, i)) return false;
  c.month = digitsValue(s, i, 2);
  i += 2;
  if (i < s.size() && s[i] == '-') ++i;
  if (!twoDigitsAt(s, i)) return false;
  c.day = digitsValue(s, i, 2);
  i += 2;
  // A date alone is complete; the time fields keep their zeros, which means midnight.
  if (i == s.size()) return true;
  if (s[i] != ' ' && s[i] != 'T') return false;
  ++i;
  if (!twoDigitsAt(s, i)) return false;
  c.hour = digitsValue(s, i, 2);
  i += 2;
  // Minutes, seconds and the fraction, each only after the one before.
  const auto takeTwo = [&](int& out) {
    // The position moves on only after two digits were read. In "10:3" the colon stays unread, and
    // the zone check below then refuses the text.
    size_t j = i;
    if (j < s.size() && s[j] == ':') ++j;
    if (!twoDigitsAt(s, j)) return false;
    out = digitsValue(s, j, 2);
    i = j + 2;
    return true;
  };
  // The short circuit keeps the order: seconds are tried only after minutes, a fraction only after
  // seconds. A separator without a digit after it is left over and fails as a zone.
  if (takeTwo(c.minute) && takeTwo(c.second) && i + 1 < s.size() && (s[i] == '.' || s[i] == ',') &&
      isDigit(s[i + 1])) {
    ++i;
    const size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    // Milliseconds come from the first three digits, padded with zeros: ".5" gives 500, ".1239"
    // gives 123. Further digits are consumed without rounding.
    const size_t n = std::min<size_t>(3, i - start);
    int ms = digitsValue(s, start, n);
    for (size_t k = n; k < 3; ++k) ms *= 10;
    c.msec = ms;
  }
  if (i == s.size()) return true;
  // The zone.
  size_t j = i;
  // One space may stand before the zone; a trailing space with nothing after it is refused by the
  // next check.
  if (s[j] == ' ') ++j;
  if (j >= s.size()) return false;
  if (s[j] == 'z' || s[j] == 'Z') {
    c.zoned = true;
    return j + 1 == s.size();
  }
  if (s[j] != '+' && s[j] != '-') return false;
  c.zoned = true;
  c.offSign = s[j] == '-' ? -1 : 1;
  ++j;
  if (!twoDigitsAt(s, j)) return false;
  c.offHour = digitsValue(s, j, 2);
  j += 2;
  if (j == s.size()) return true;
  // Offset minutes are optional, so "+05", "+0530" and "+05:30" are read, but a colon must be
  // followed by two digits.
  if (s[j] == ':') ++j;
  if (!twoDigitsAt(s, j)) return false;
  c.offMinute = digitsValue(s, j, 2);
  return j + 2 == s.size();
}

}  // namespace

// --- Summary -------------------------------------------------------------------------------

Json buildLocalSummary(const Json& rentals, const QDateTime& now) {
  return buildLocalSummary(*rental_decode::fromJsonList(rentals), now);
}

Json buildLocalSummary(const RecordSet& rentals, const QDateTime& now) {
  using F = rental_fields::Field;
  // This byte array must outlive the view taken of it, which the lambda and the whole loop use.
  const QByteArray todayText = formats::isoDate(now.date()).toLatin1();
  const std::string_view today(todayText.constData(), size_t(todayText.size()));
  // Compares the written text, unlike the charts, which count by countedDay:
  // "2024-05-10T23:00:00-05:00" belongs to the 10th here and to the 11th there.
  const auto beginsWithToday = [today](const RecordRef& r, F f) {
    const RecordSet::Value v = r.value(f);
    return !v.isNull() && v.text.starts_with(today);
  };
  long long open = 0;
  long long returnedToday = 0;
  double receivable = 0.0;
  double advanceToday = 0.0;
  for (const RecordRef& rental : rentals) {
    if (rental.stringIs(F::Status, "open")) {
      ++open;
    } else if (rental.stringIs(F::Status, "returned")) {
      if (beginsWithToday(rental, F::ReturnDatetime)) ++returnedToday;
      const double balance = rental.amount(F::BalanceAmount);
      // A negative balance is left out rather than subtracted, so money owed to one customer does
      // not reduce what others owe.
      if (balance > 0) receivable += balance;
    }
    // Stands outside the status branches: an advance counts on the start day whatever the rental's
    // status.
    if (beginsWithToday(rental, F::StartDatetime)) advanceToday += rental.amount(F::AdvanceAmount);
  }
  Json summary = Json::object();
  summary["open_rentals"] = open;
  summary["returns_today"] = returnedToday;
  summary["total_receivable"] = receivable;
  summary["today_advance"] = advanceToday;
  summary["today_profit"] = 0;
  summary["today_loader_income"] = 0;
  summary["stock_value"] = 0;
  return summary;
}

QString friendlyError(const QString& failureText) {
  // The server was reached and broke off during its reply: not a missing connection.
  if (failureText.contains(failure_text::connectionLost())) return failure_text::connectionLost();
  // The words below are matched anywhere in the lowered text, so each entry must itself be in
  // lower case.
  const QString lower = failureText.toLower();
  static const char* const kWords[] = {"socket",  "connection",  "host",
                                       "timeout", "network",     "unreachable",
                                       "failed host lookup"};
  for (const char* word : kWords) {
    if (lower.contains(QLatin1String(word))) return QStringLiteral("No Internet Connection");
  }
  return QStringLiteral("Something went wrong. Please try again.");
}

QString fmtField(const Json& summary, const char* key) { return formats::fmt(json_read::member(summary, key)); }

QString moneyText(const Json& summary, const char* key) { return QStringLiteral("Rs ") + fmtField(summary, key); }

QString countText(const Json& summary, const char* key) {
  const Json& v = json_read::member(summary, key);
  if (v.is_null()) return QStringLiteral("0");
  return json_read::textForm(v);
}

// --- Dates ---------------------------------------------------------------------------------

long long IsoTime::writtenDay() const { return daysFromCivil(year, unsigned(month), unsigned(day)); }

// Without a zone the time of day cannot change the date. With one, 2024-01-05 02:00 at +05:30 lies
// 3.5 hours before midnight UTC, and rounding down gives 4 January.
long long IsoTime::countedDay() const {
  if (!zoned) return writtenDay();
  return floorDiv(writtenDay() * kMsPerDay + msOfDay - (long long)offsetSecs * 1000, kMsPerDay);
}

std::optional<IsoTime> readIso(std::string_view s) {
  // The pattern's "$" also matches before one final line break.
  if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  size_t i = 0;
  int sign = 1;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    sign = s[i] == '-' ? -1 : 1;
    ++i;
  }
  size_t run = 0;
  while (i + run < s.size() && isDigit(s[i + run])) ++run;
  // The year takes as many digits (6, 5, 4) as leave a text the rest of the pattern reads.
  Captured c;
  bool matched = false;
  // The longest year that lets the rest match wins. In "20240105", six digits leave "05" and five
  // leave "105", neither a month and day, so four are taken. "2024010512" already matches with
  // six: year 202401, 12 May.
  for (size_t yearDigits = 6; yearDigits >= 4 && !matched; --yearDigits) {
    if (yearDigits > run) continue;
    // Started afresh each time, so fields set by a failed attempt do not leak into the next one.
    Captured attempt;
    if (captureRest(s, i + yearDigits, attempt)) {
      attempt.year = sign * (long long)digitsValue(s, i, yearDigits);
      c = attempt;
      matched = true;
    }
  }
  if (!matched) return std::nullopt;

  // The checks of QDate, QTime and the offset's minutes. Year 0 does not exist; year -1 is the
  // astronomical year 0.
  if (c.year == 0 || c.month < 1 || c.month > 12) return std::nullopt;
  // Closes the gap at the missing year 0 (-1 becomes 0, -2 becomes -1), so that the leap-year rule
  // and the day count run on evenly.
  const long long astronomical = c.year < 0 ? c.year + 1 : c.year;
  if (c.day < 1 || c.day > daysInMonth(astronomical, c.month)) return std::nullopt;
  if (c.hour > 23 || c.minute > 59 || c.second > 59) return std::nullopt;
  if (c.offMinute > 59) return std::nullopt;
  IsoTime t;
  t.year = int(astronomical);
  t.month = c.month;
  t.day = c.day;
  // At most 86399999, which fits an int.
  t.msOfDay = ((c.hour * 60 + c.minute) * 60 + c.second) * 1000 + c.msec;
  t.zoned = c.zoned;
  // The sign covers hours and minutes together: "-05:30" gives -19800 seconds.
  t.offsetSecs = c.zoned ? c.offSign * (c.offHour * 3600 + c.offMinute * 60) : 0;
  return t;
}

std::optional<IsoTime> readIsoMember(const Json& record, const char* key) {
  const Json& v = json_read::member(record, key);
  if (v.is_string()) return readIso(v.get_ref<const std::string&>());
  if (v.is_null()) return std::nullopt;
  // Holds the bytes while readIso looks at them; the result keeps no reference to the text.
  const QByteArray text = json_read::textForm(v).toUtf8();
  return readIso(std::string_view(text.constData(), size_t(text.size())));
}

std::optional<IsoTime> readIsoField(const RecordRef& record, rental_fields::Field field) {
  const RecordSet::Value v = record.value(field);
  if (v.isNull()) return std::nullopt;
  return readIso(v.text);
}

// Subtracts the Julian day of 1970-01-01, which puts calendar dates on the same scale as
// writtenDay and countedDay.
long long dayNumber(const QDate& date) { return date.toJulianDay() - 2440588; }

long long LocalZone::msecsSinceEpoch(const IsoTime& t) {
  const long long day = t.writtenDay();
  if (t.zoned) return day * kMsPerDay + t.msOfDay - (long long)t.offsetSecs * 1000;
  // Asking Qt for an offset is done once per distinct day; later rentals on that day need only
  // arithmetic.
  auto it = days_.find(day);
  if (it == days_.end()) {
    const QDate date = QDate::fromJulianDay(day + 2440588);
    DayOffset o;
    o.offsetSecs = QDateTime(date, QTime(12, 0)).offsetFromUtc();
    const int atStart = QDateTime(date, QTime(0, 0)).offsetFromUtc();
    const int atEnd = QDateTime(date, QTime(23, 59, 59, 999)).offsetFromUtc();
    // Noon stands for the whole day when the first and last moments share its offset; otherwise
    // each time on that day takes the exact conversion below.
    o.changes = atStart != o.offsetSecs || atEnd != o.offsetSecs;
    it = days_.insert(day, o);
  }
  if (it->changes) {
    const QDate date = QDate::fromJulianDay(day + 2440588);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(t.msOfDay)).toMSecsSinceEpoch();
  }
  // Local time less the eastward offset: 1970-01-02 00:00 at five hours east is 86400000 -
  // 18000000 = 68400000.
  return day * kMsPerDay + t.msOfDay - (long long)it->offsetSecs * 1000;
}

// --- Charts --------------------------------------------------------------------------------

int donutShare(double value, double total) {
  // Written as a negation so that a NaN total gives 0 as well. Shares are rounded one by one and
  // need not add up to 100: three equal parts give 33 each.
  if (!(total > 0)) return 0;
  return int(std::lround(value / total * 100.0));
}

QString wholeText(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  const double r = std::round(value);
  // In this range the conversion to an integer is exact and cannot overflow, and it turns a
  // rounded -0.4 into "0" instead of "-0". Larger values are printed from the double.
  if (std::fabs(r) < 9e15) return QString::number((long long)r);
  return QString::number(r, 'f', 0);
}

QList<ChartPoint> revenueSeries(const Json& rentals, const QDateTime& now) { return homeFigures(rentals, now).revenue; }

QList<ChartPoint> donutSeries(const Json& rentals, const QDateTime& now) { return homeFigures(rentals, now).donut; }

// --- Lists ---------------------------------------------------------------------------------

DueInfo dueInfo(const Json& rental) { return dueInfo(rental_decode::fromJson(rental)->at(0)); }

DueInfo dueInfo(const RecordRef& rental) {
  using F = rental_fields::Field;
  const bool open = rental.stringIs(F::Status, "open");
  // An open rental is judged by its current due, every other status by its balance.
  const double amount = rental.amount(open ? F::CurrentDue : F::BalanceAmount);
  DueInfo info;
  // Less than a hundredth in either direction counts as settled, so rounding remainders of sums do
  // not show as a debt.
  if (amount == 0 || std::fabs(amount) < 0.01) {
    info.value = 0;
    info.label = QStringLiteral("Settled");
    info.color = colours::grey500;
    info.isZero = true;
  } else if (amount > 0) {
    info.value = amount;
    info.label = QStringLiteral("You'll Get");
    info.color = colours::emerald600;
    info.isZero = false;
  } else {
    info.value = -amount;
    info.label = QStringLiteral("You'll Give");
    info.color = colours::red600;
    info.isZero = false;
  }
  return info;
}

DueText dueTextFor(std::optional<long long> days) {
  if (!days) return {QStringLiteral("No date"), colours::grey500};
  const long long d = *days;
  if (d < 0) return {QString::number(-d) + QStringLiteral("d overdue"), colours::red600};
  if (d == 0) return {QStringLiteral("Today"), colours::red500};
  if (d == 1) return {QStringLiteral("Tomorrow"), colours::amber500};
  // Same wording as the line below; only the colour differs, amber up to 3 days and emerald from
  // 4.
  if (d <= 3) return {QString::number(d) + QStringLiteral("d left"), colours::amber500};
  return {QString::number(d) + QStringLiteral("d left"), colours::emerald500};
}

std::optional<long long> daysLeft(const Json& rental, const QDate& today) {
  return daysLeft(rental_decode::fromJson(rental)->at(0), today);
}

std::optional<long long> daysLeft(const RecordRef& rental, const QDate& today) {
  const auto t = readIsoField(rental, rental_fields::ExpectedReturnDate);
  if (!t) return std::nullopt;  // absent, null, empty and unreadable alike
  // Compares dates and ignores the time of day: a return expected on the 10th gives 2 on the 8th
  // and -1 on the 11th.
  return t->countedDay() - dayNumber(today);
}

QString RentalRow::accessibleText(bool dueRow) const {
  QStringList parts{name};
  parts << (dueRow ? dueText.text : (open ? QStringLiteral("OPEN") : QStringLiteral("RETURNED")));
  parts << number;
  parts << (due.isZero ? due.label : due.label + QStringLiteral(" Rs ") + formats::fmt(due.value));
  // Drops empty parts, such as an empty name, which would otherwise leave a stray comma.
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

RentalRow rentalRow(const Json& rental, const QDate& today, bool dueRow) {
  return rentalRow(rental_decode::fromJson(rental)->at(0), today, dueRow);
}

RentalRow rentalRow(const RecordRef& rental, const QDate& today, bool dueRow) {
  using F = rental_fields::Field;
  RentalRow row;
  row.name = rental.text(F::BillingName, QStringLiteral("Walk-in"));
  if (row.name.isEmpty()) {
    row.initial = symbols::kUnknownInitial;
  } else {
    // A character outside the basic plane takes two UTF-16 units; cutting after the first would
    // leave half a character.
    const int n = row.name.at(0).isHighSurrogate() && row.name.size() > 1 ? 2 : 1;
    row.initial = row.name.left(n).toUpper();
  }
  row.number = QStringLiteral("#") +
               (rental.value(F::RentalNumber).isNull() ? rental.text(F::Id) : rental.text(F::RentalNumber));
  row.open = rental.stringIs(F::Status, "open");
  row.due = dueInfo(rental);
  if (dueRow) row.dueText = dueTextFor(daysLeft(rental, today));
  return row;
}

HomeFigures homeFigures(const Json& rentals, const QDateTime& now) {
  HomeFigures f = homeFigures(*rental_decode::fromJsonList(rentals), now);
  // Replaces the count of decoded records with the number of entries in the array itself; input
  // that is not an array counts 0.
  f.totalRentals = rentals.is_array() ? int(rentals.size()) : 0;
  return f;
}

HomeFigures homeFigures(const RecordSet& rentals, const QDateTime& now) {
  using F = rental_fields::Field;
  HomeFigures f;
  static const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

  // The seven days, taken once from the same moment.
  std::array<long long, 7> days{};
  long long firstDay = std::numeric_limits<long long>::max();
  long long lastDay = std::numeric_limits<long long>::min();
  for (int k = 0; k < 7; ++k) {
    // Steps of 24 hours, not calendar days: around a clock change two points can share a date, or
    // a date can be skipped. The moment passed in must be valid, as its weekday indexes the names
    // below.
    const QDate d = now.addSecs(-qint64(6 - k) * 86400).date();
    days[size_t(k)] = dayNumber(d);
    firstDay = std::min(firstDay, days[size_t(k)]);
    lastDay = std::max(lastDay, days[size_t(k)]);
    f.revenue.append({QString::fromLatin1(kDayNames[d.dayOfWeek() - 1]), 0.0, colours::indigo600});
  }
  std::array<double, 7> sums{};

  const QDate today = now.date();
  const long long nowMs = now.toMSecsSinceEpoch();
  LocalZone zone;
  // Stands in for an expected return that is absent or unreadable, so such rentals sort after
  // those due before 2100.
  static const long long kNoDateKey = QDateTime(QDate(2100, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();

  long long open = 0, returned = 0, overdue = 0;
  // The five earliest open rentals by expected return, kept sorted (key, then list position).
  struct Candidate {
    long long key;
    long long position;
    size_t rental;
  };
  std::array<Candidate, 5> best{};
  size_t bestCount = 0;

  {
    f.totalRentals = int(rentals.size());
    long long position = -1;
    for (const RecordRef& rental : rentals) {
      ++position;
      if (f.recent.size() < 5) f.recent.append(rentalRow(rental, today, false));

      const bool isOpen = rental.stringIs(F::Status, "open");
      const bool isReturned = !isOpen && rental.stringIs(F::Status, "returned");

      // Revenue, and which rentals the donut counts: those created on the seven days.
      bool inWeek = false;
      if (const auto created = readIsoField(rental, F::CreatedAt)) {
        const long long day = created->countedDay();
        // A quick range test that spares most older rentals the loop; a skipped date can pass it
        // and still match no point.
        if (day >= firstDay && day <= lastDay) {
          // NaN marks an amount not read yet, so it is fetched only once a day matches and then
          // reused if a second point has the same date.
          double amount = std::numeric_limits<double>::quiet_NaN();
          for (size_t k = 0; k < 7; ++k) {
            if (days[k] != day) continue;
            if (std::isnan(amount)) amount = rental.amount(F::TotalAmount);
            sums[k] += amount;
            inWeek = true;
          }
        }
      }

      if (!isOpen) {
        if (isReturned && inWeek) ++returned;
        continue;
      }
      // Counted before the week test, so the badge covers open rentals of any age while the donut
      // counts only the week's.
      ++f.openCount;
      const auto expected = readIsoField(rental, F::ExpectedReturnDate);
      const long long key = expected ? zone.msecsSinceEpoch(*expected) : kNoDateKey;
      if (inWeek) {
        // Compares moments, whereas the row's text compares dates: a return due today at midnight
        // is overdue here and still reads "Today" in the list.
        if (expected && key < nowMs) {
          ++overdue;
        } else {
          ++open;
        }
      }
      // The strict comparison lets the rental that comes earlier in the list keep its place when
      // keys are equal.
      if (bestCount < best.size() || key < best[bestCount - 1].key) {
        // With five held, insertion starts at the last slot and drops its entry. For keys 10, 20,
        // 30, 40, 50 and a new 25, 40 and 30 move down one slot, 25 lands third and 50 is gone.
        size_t at = std::min(bestCount, best.size() - 1);
        while (at > 0 && best[at - 1].key > key) {
          best[at] = best[at - 1];
          --at;
        }
        best[at] = Candidate{key, position, rental.index()};
        if (bestCount < best.size()) ++bestCount;
      }
    }
  }

  for (size_t k = 0; k < 7; ++k) f.revenue[qsizetype(k)].value = sums[k];
  f.donut = {{QStringLiteral("Open"), double(open), colours::indigo600},
             {QStringLiteral("Returned"), double(returned), colours::emerald500},
             {QStringLiteral("Overdue"), double(overdue), colours::red500}};
  // Rows are built only now, for the final candidates, so rentals pushed out during the walk cost
  // no text formatting.
  for (size_t i = 0; i < bestCount; ++i) f.dueSoon.append(rentalRow(rentals.at(best[i].rental), today, true));
  return f;
}

}  // namespace dashboard
