#pragma once
// What the loader income list and form show and send, without widgets: the texts of a card, the
// totals, the live summary of the form, its check and its prefill from an entry.
#include <QDate>
#include <QString>
#include <optional>
#include <variant>

#include "core/json.h"
#include "services/record_set.h"

namespace loader_income {

// "Rs " and the money text (Rs 1,234,568; Rs -2,500).
QString moneyText(double amount);
// "7 Mar 2025" from the part before "T"; empty for no value; the raw text when it is no date.
QString dateText(const Json& value);

// The texts of one entry's card.
struct Card {
  QString vehicle;      // "No vehicle" when absent or null
  QString trips;        // "3x"; "1x" when absent or null
  QString driverRoute;  // "<driver> • <from> → <to>", a missing place "—"
  QString date;
  QString income;       // "Income: Rs 1,500"
  QString net;          // "Rs 1,200"
  bool netNegative = false;
  bool partnerSharing = false;  // JSON true or the number 1
};
Card card(const RecordSet& entries, size_t entry);
Card card(const Json& entry);
// What a card says, as assistive technology reads it: "LES-1, 3x, Ali • Lahore → Multan, 7 Mar
// 2025, Income: Rs 1,501, Net Rs -2,500, Partner" (the last only for a partner-sharing entry).
QString cardSaid(const Card& card);

// What the list reads of each entry (services/record_set.h), in the order of entryFields().
enum EntryField {
  EntryId,
  EntryVehicle,
  EntryTrips,
  EntryDriver,
  EntryRouteFrom,
  EntryRouteTo,
  EntryDate,
  EntryIncome,
  EntryNet,
  EntryPartnerSharing,
};
const RecordFields& entryFields();

double totalIncome(const RecordSet& entries);
double totalNet(const RecordSet& entries);
double totalIncome(const Json& entries);
double totalNet(const Json& entries);

// What the form holds.
struct Draft {
  QDate date;
  QString totalIncome;
  QString vehicleNumber;
  QString vehicleType;
  QString driverName;
  QString driverPhone;
  QString challanNumber;
  QString routeFrom;
  QString routeTo;
  QString trips = QStringLiteral("1");
  QString fuel;
  QString driverExpense;
  QString challanExpense;
  QString repairExpense;
  QString notes;
  bool partnerSharing = false;
};

// The form's starting state: a new entry on `today`, or an edit of `existing` (its date when it
// reads as one, else `today`; every text from its value's text form).
Draft prefill(const std::optional<Json>& existing, const QDate& today);

// The live summary: what the fields read as (the forms' shared rule, core/typed_number.h), an
// empty field counted as 0. A field whose text cannot be sent makes the rows worked out from it
// show its message in place of a figure.
struct Summary {
  double income = 0;
  double expenses = 0;
  double net = 0;
  QString incomeProblem;    // "Enter valid total income", ...; empty when the figure stands
  QString expensesProblem;  // the first expense's message
  QString netProblem;       // the income's message, else the expenses'
};
Summary summary(const Draft& draft);
// "Rs " and the whole number without comma groups (Rs 1234567, Rs -350).
QString summaryText(double amount);

// What is sent for a draft that passed the check.
struct Values {
  QString incomeDate;  // year-month-day
  double totalIncome = 0;
  std::optional<QString> vehicleNumber, vehicleType, driverName, driverPhone, challanNumber, routeFrom, routeTo;
  qint64 tripsCount = 1;
  double fuelExpense = 0, driverExpense = 0, challanExpense = 0, vehicleRepairExpense = 0;
  bool hasPartnerSharing = false;
  std::optional<QString> notes;
};
// The values, or the message that tells what is wrong: the total income must read as a number
// of 0 or more; every expense that is not empty a plain number of 0 or more; Trips a whole number
// of 0 or more (empty: 1). Every number is read by the forms' shared rule.
std::variant<Values, QString> check(const Draft& draft);

}  // namespace loader_income
