/*
 * Turns loader income entries into card texts and totals for the list, and turns what was typed in
 * the form into a live summary or into values to send. An entry given as Json is first made into a
 * RecordSet, so it takes the same path as the list's rows. prefill() fills a Draft, which
 * summary() and check() each read through typed_number with the same two fault functions, so they
 * word a bad field alike. They differ on an empty total income, which only check() refuses.
 */
#include "screens/finance/loader_income_logic.h"

#include <QStringList>
#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "ui/symbols.h"

namespace loader_income {

QString moneyText(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }

namespace {
// "7 Mar 2025" from the part before "T"; the text itself when it is no date.
QString dateOfText(const QString& text) {
  // Also takes the non-date case, so an odd value in an entry stays visible on its card.
  if (const auto d = formats::parseDatePart(text)) return formats::dayMonthYear(*d);
  return text;
}
}  // namespace

QString dateText(const Json& value) {
  if (value.is_null()) return {};
  return dateOfText(json_read::textForm(value));
}

const RecordFields& entryFields() {
  // Positions must follow the EntryField enum, since the cards and totals read by index: EntryDate
  // is 6 and finds "income_date" here. Add or move a field in both places at once.
  static const RecordFields fields = {{"id"},         {"vehicle_number"}, {"trips_count"}, {"driver_name"},
                                      {"route_from"}, {"route_to"},       {"income_date"}, {"total_income"},
                                      {"net_profit"}, {"has_partner_sharing"}};
  return fields;
}

namespace {
// JSON true or the number 1 (json_read::isTrueOrOne).
bool trueOrOne(const RecordSet& entries, size_t entry, int field) {
  // Null and text fall to the default, so a missing flag or the text "true" counts as not shared.
  // 1 and 1.0 count as shared, 2 does not.
  switch (entries.value(entry, field).kind) {
    case RecordSet::Kind::True: return true;
    case RecordSet::Kind::Integer: return entries.whole(entry, field) == 1;
    case RecordSet::Kind::Real: return entries.amount(entry, field) == 1.0;
    default: return false;
  }
}
}  // namespace

Card card(const RecordSet& entries, size_t entry) {
  Card c;
  c.vehicle = entries.text(entry, EntryVehicle, QStringLiteral("No vehicle"));
  c.trips = entries.text(entry, EntryTrips, QStringLiteral("1")) + QStringLiteral("x");
  // The driver, then the route from one place to the other; a place not given shows the mark of a
  // missing value.
  c.driverRoute = entries.text(entry, EntryDriver, QStringLiteral("No driver")) + u' ' + symbols::kBullet + u' ' +
                  entries.text(entry, EntryRouteFrom, symbols::kNone) + u' ' + symbols::kArrow + u' ' +
                  entries.text(entry, EntryRouteTo, symbols::kNone);
  c.date = entries.isNull(entry, EntryDate) ? QString() : dateOfText(entries.text(entry, EntryDate));
  c.income = QStringLiteral("Income: ") + moneyText(entries.amount(entry, EntryIncome));
  const double net = entries.amount(entry, EntryNet);
  c.net = moneyText(net);
  // A net of exactly 0 is not negative, so the card paints it in the colour of a profit.
  c.netNegative = net < 0;
  c.partnerSharing = trueOrOne(entries, entry, EntryPartnerSharing);
  return c;
}

// The array of one makes the entry record 0 of a temporary set, which lives until the Card is
// built.
Card card(const Json& entry) { return card(*RecordSet::fromJson(Json::array({entry}), entryFields()), 0); }

QString cardSaid(const Card& c) {
  QStringList parts{c.vehicle, c.trips, c.driverRoute, c.date, c.income, QStringLiteral("Net ") + c.net};
  if (c.partnerSharing) parts << QStringLiteral("Partner");
  return parts.join(QStringLiteral(", "));
}

namespace {
double sumOf(const RecordSet& entries, int field) {
  double total = 0;
  for (size_t e = 0; e < entries.size(); ++e) total += entries.amount(e, field);
  return total;
}
}  // namespace

double totalIncome(const RecordSet& entries) { return sumOf(entries, EntryIncome); }
double totalNet(const RecordSet& entries) { return sumOf(entries, EntryNet); }
double totalIncome(const Json& entries) {
  // Anything but an array totals 0 and never reaches fromJson(), whose result is dereferenced
  // without a check.
  return entries.is_array() ? totalIncome(*RecordSet::fromJson(entries, entryFields())) : 0;
}
double totalNet(const Json& entries) {
  return entries.is_array() ? totalNet(*RecordSet::fromJson(entries, entryFields())) : 0;
}

Draft prefill(const std::optional<Json>& existing, const QDate& today) {
  Draft d;
  // Set before the entry is read, so today stays when its date is missing, is not text or does not
  // parse.
  d.date = today;
  if (!existing) return d;
  const Json& e = *existing;
  const Json& date = json_read::member(e, "income_date");
  if (date.is_string()) {
    if (const auto day = formats::parseDatePart(json_read::textForm(date))) d.date = *day;
  }
  const auto textOf = [&e](const char* key) { return json_read::textOf(e, key); };
  d.totalIncome = textOf("total_income");
  d.vehicleNumber = textOf("vehicle_number");
  d.vehicleType = textOf("vehicle_type");
  d.driverName = textOf("driver_name");
  d.driverPhone = textOf("driver_phone");
  d.challanNumber = textOf("challan_number");
  d.routeFrom = textOf("route_from");
  d.routeTo = textOf("route_to");
  // The same fallback as Draft's own default, so an edit of an entry without trips starts like a
  // new one.
  d.trips = json_read::textOf(e, "trips_count", QStringLiteral("1"));
  d.fuel = textOf("fuel_expense");
  d.driverExpense = textOf("driver_expense");
  d.challanExpense = textOf("challan_expense");
  d.repairExpense = textOf("vehicle_repair_expense");
  d.notes = textOf("notes");
  d.partnerSharing = json_read::isTrueOrOne(json_read::member(e, "has_partner_sharing"));
  return d;
}

namespace {

using typed_number::Fault;

// The total income: a number of 0 or more. An empty field is refused here; the summary counts it 0.
std::optional<QString> incomeFault(const QString& text) {
  const typed_number::Amount income = typed_number::readAmount(text);
  if (income.ok()) return std::nullopt;
  // These two faults keep their own messages, since the text was a number but outside the limits.
  // The rest, an empty field included, share the general message below.
  if (income.fault == Fault::TooLarge || income.fault == Fault::TooManyDigits) {
    return typed_number::faultText(QStringLiteral("Total Income"), income.fault);
  }
  return QStringLiteral("Enter valid total income");
}

// An expense: empty counts 0; otherwise a plain number of 0 or more.
std::optional<QString> expenseFault(const QString& text, const QString& label) {
  const typed_number::Amount expense = typed_number::readAmount(text);
  if (expense.ok() || expense.fault == Fault::Empty) return std::nullopt;
  if (expense.fault == Fault::NotNumber) return label + QStringLiteral(" must be a plain number, such as 1500");
  return typed_number::faultText(label, expense.fault);
}

// Pairs a Draft member with its name in messages, so summary() and check() loop over the same
// expenses. The order of the table decides which bad expense is reported first.
struct ExpenseField {
  const QString Draft::*text;
  const char* label;
};
const ExpenseField kExpenses[] = {{&Draft::fuel, "Fuel expense"},
                                  {&Draft::driverExpense, "Driver expense"},
                                  {&Draft::challanExpense, "Challan expense"},
                                  {&Draft::repairExpense, "Repair expense"}};

}  // namespace

Summary summary(const Draft& d) {
  Summary s;
  // The figures are read whether or not a field has a fault; the problem texts tell the form when
  // not to show them. With income 5000, fuel 1200 and driver 300, expenses come to 1500 and net to
  // 3500.
  s.income = typed_number::readAmount(d.totalIncome).value;
  // A blank income gives no message here, so a new form does not open with an error.
  if (!d.totalIncome.trimmed().isEmpty()) s.incomeProblem = incomeFault(d.totalIncome).value_or(QString());
  for (const ExpenseField& e : kExpenses) {
    s.expenses += typed_number::readAmount(d.*e.text).value;
    if (s.expensesProblem.isEmpty()) {
      s.expensesProblem = expenseFault(d.*e.text, QString::fromLatin1(e.label)).value_or(QString());
    }
  }
  s.net = s.income - s.expenses;
  s.netProblem = s.incomeProblem.isEmpty() ? s.expensesProblem : s.incomeProblem;
  return s;
}

QString summaryText(double amount) {
  // llround() has no defined result for infinity or NaN, so these become 0 first. Halves round
  // away from zero: 1499.5 shows 1500 and -2.5 shows -3.
  if (!std::isfinite(amount)) amount = 0;
  const long long whole = std::llround(amount);
  return QStringLiteral("Rs ") + QString::number(whole);
}

namespace {
std::optional<QString> trimmedOrNull(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}
}  // namespace

// Stops at the first fault and returns its message, in the order income, expenses, trips, date.
// Values are returned only when all of these pass.
std::variant<Values, QString> check(const Draft& d) {
  Values v;
  if (const auto fault = incomeFault(d.totalIncome)) return *fault;
  v.totalIncome = typed_number::readAmount(d.totalIncome).value;

  for (const ExpenseField& e : kExpenses) {
    if (const auto fault = expenseFault(d.*e.text, QString::fromLatin1(e.label))) return *fault;
  }
  // Every expense has passed by now, so what is read here is either a good number or an empty
  // field.
  v.fuelExpense = typed_number::readAmount(d.fuel).value;
  v.driverExpense = typed_number::readAmount(d.driverExpense).value;
  v.challanExpense = typed_number::readAmount(d.challanExpense).value;
  v.vehicleRepairExpense = typed_number::readAmount(d.repairExpense).value;

  // One rule serves both the reading and the message, so the limit named is the one applied.
  const typed_number::CountRule tripsRule;
  const typed_number::Count trips = typed_number::readCount(d.trips, tripsRule);
  if (trips.fault == Fault::Empty) {
    // Only an empty field becomes 1; a typed 0 is kept as 0.
    v.tripsCount = 1;
  } else if (trips.fault == Fault::TooLarge) {
    return typed_number::faultText(QStringLiteral("Trips"), trips.fault, tripsRule);
  } else if (!trips.ok()) {
    return QStringLiteral("Trips must be a whole number of 0 or more");
  } else {
    v.tripsCount = trips.value;
  }

  if (!d.date.isValid()) return QStringLiteral("Choose the income date");
  v.incomeDate = d.date.toString(QStringLiteral("yyyy-MM-dd"));
  // Spaces around a text are dropped, and a text of spaces alone is sent as no value, not as an
  // empty one.
  v.vehicleNumber = trimmedOrNull(d.vehicleNumber);
  v.vehicleType = trimmedOrNull(d.vehicleType);
  v.driverName = trimmedOrNull(d.driverName);
  v.driverPhone = trimmedOrNull(d.driverPhone);
  v.challanNumber = trimmedOrNull(d.challanNumber);
  v.routeFrom = trimmedOrNull(d.routeFrom);
  v.routeTo = trimmedOrNull(d.routeTo);
  v.notes = trimmedOrNull(d.notes);
  v.hasPartnerSharing = d.partnerSharing;
  return v;
}

}  // namespace loader_income
