#include "screens/finance/loader_income_logic.h"

#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "ui/symbols.h"

namespace loader_income {

QString moneyText(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }

QString dateText(const Json& value) {
  if (value.is_null()) return {};
  const QString text = json_read::textForm(value);
  if (const auto d = formats::parseDatePart(text)) return formats::dayMonthYear(*d);
  return text;
}

namespace {
QString orFallback(const Json& entry, const char* key, const QString& fallback) {
  const Json& v = json_read::member(entry, key);
  return v.is_null() ? fallback : json_read::textForm(v);
}
}  // namespace

Card card(const Json& entry) {
  Card c;
  c.vehicle = orFallback(entry, "vehicle_number", QStringLiteral("No vehicle"));
  c.trips = orFallback(entry, "trips_count", QStringLiteral("1")) + QStringLiteral("x");
  // The driver, then the route from one place to the other; a place not given shows the mark of a
  // missing value.
  c.driverRoute = orFallback(entry, "driver_name", QStringLiteral("No driver")) + u' ' + symbols::kBullet + u' ' +
                  orFallback(entry, "route_from", symbols::kNone) + u' ' + symbols::kArrow + u' ' +
                  orFallback(entry, "route_to", symbols::kNone);
  c.date = dateText(json_read::member(entry, "income_date"));
  c.income = QStringLiteral("Income: ") + moneyText(json_read::readAmount(entry, "total_income"));
  const double net = json_read::readAmount(entry, "net_profit");
  c.net = moneyText(net);
  c.netNegative = net < 0;
  c.partnerSharing = json_read::isTrueOrOne(json_read::member(entry, "has_partner_sharing"));
  return c;
}

namespace {
double sumOf(const Json& entries, const char* key) {
  double total = 0;
  if (!entries.is_array()) return total;
  for (const Json& e : entries) total += json_read::readAmount(e, key);
  return total;
}
}  // namespace

double totalIncome(const Json& entries) { return sumOf(entries, "total_income"); }
double totalNet(const Json& entries) { return sumOf(entries, "net_profit"); }

Draft prefill(const std::optional<Json>& existing, const QDate& today) {
  Draft d;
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
  s.income = typed_number::readAmount(d.totalIncome).value;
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

std::variant<Values, QString> check(const Draft& d) {
  Values v;
  if (const auto fault = incomeFault(d.totalIncome)) return *fault;
  v.totalIncome = typed_number::readAmount(d.totalIncome).value;

  for (const ExpenseField& e : kExpenses) {
    if (const auto fault = expenseFault(d.*e.text, QString::fromLatin1(e.label))) return *fault;
  }
  v.fuelExpense = typed_number::readAmount(d.fuel).value;
  v.driverExpense = typed_number::readAmount(d.driverExpense).value;
  v.challanExpense = typed_number::readAmount(d.challanExpense).value;
  v.vehicleRepairExpense = typed_number::readAmount(d.repairExpense).value;

  const typed_number::CountRule tripsRule;
  const typed_number::Count trips = typed_number::readCount(d.trips, tripsRule);
  if (trips.fault == Fault::Empty) {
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
