#include "screens/finance/loader_income_logic.h"

#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"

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
  c.driverRoute = orFallback(entry, "driver_name", QStringLiteral("No driver")) + QStringLiteral(" ? ") +
                  orFallback(entry, "route_from", QStringLiteral("?")) + QStringLiteral(" ? ") +
                  orFallback(entry, "route_to", QStringLiteral("?"));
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
double readOrZero(const QString& text) { return json_read::parseDecimal(QStringView(text)).value_or(0.0); }
}  // namespace

Summary summary(const Draft& d) {
  Summary s;
  s.income = readOrZero(d.totalIncome);
  s.expenses = readOrZero(d.fuel) + readOrZero(d.driverExpense) + readOrZero(d.challanExpense) +
               readOrZero(d.repairExpense);
  s.net = s.income - s.expenses;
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

// An expense: empty counts 0; otherwise a plain number of 0 or more.
std::optional<double> readExpense(const QString& text, const QString& label, QString& message) {
  if (text.trimmed().isEmpty()) return 0.0;
  const auto v = json_read::parseDecimal(QStringView(text));
  if (!v) {
    message = label + QStringLiteral(" must be a plain number, such as 1500");
    return std::nullopt;
  }
  if (*v < 0) {
    message = label + QStringLiteral(" cannot be negative");
    return std::nullopt;
  }
  return *v;
}
}  // namespace

std::variant<Values, QString> check(const Draft& d) {
  Values v;
  const auto income = json_read::parseDecimal(QStringView(d.totalIncome));
  if (!income || *income < 0) return QStringLiteral("Enter valid total income");
  v.totalIncome = *income;

  QString message;
  const auto fuel = readExpense(d.fuel, QStringLiteral("Fuel expense"), message);
  if (!fuel) return message;
  const auto driver = readExpense(d.driverExpense, QStringLiteral("Driver expense"), message);
  if (!driver) return message;
  const auto challan = readExpense(d.challanExpense, QStringLiteral("Challan expense"), message);
  if (!challan) return message;
  const auto repair = readExpense(d.repairExpense, QStringLiteral("Repair expense"), message);
  if (!repair) return message;
  v.fuelExpense = *fuel;
  v.driverExpense = *driver;
  v.challanExpense = *challan;
  v.vehicleRepairExpense = *repair;

  if (d.trips.trimmed().isEmpty()) {
    v.tripsCount = 1;
  } else {
    const auto trips = json_read::parseWhole(QStringView(d.trips));
    if (!trips || *trips < 0) return QStringLiteral("Trips must be a whole number of 0 or more");
    v.tripsCount = *trips;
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
