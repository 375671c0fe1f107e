#pragma once
// What a return costs: the billable days counted from the rental's start to the chosen return
// time against the shop's daily cutoff time, the charge of the lines over those days, what the
// customer has paid so far and what is still due once the amount typed in the return dialog is
// taken (or, when the shop owes a refund, paid out).
//
// Pure functions of the rental record and the dialog's inputs: the caller supplies the return
// time (the clock) and the cutoff time; dates are compared in the process's local time zone.
//
// Reading rules: amounts by json_read::readAmount (missing or unreadable counts 0), quantities as
// whole numbers ("2.0" counts 0), what is typed in the dialog by the forms' shared rule
// (core/typed_number.h), start times by formats::parseIso (no zone: local time; "Z" or an offset:
// converted to local time).
#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>

#include "core/cutoff_time.h"
#include "core/json.h"

namespace return_charge {

// The shop's daily cutoff as hour and minute, read by the program's one rule (core/cutoff_time.h).
using Cutoff = cutoff_time::Cutoff;
inline Cutoff parseCutoff(const QString& cutoffTime) { return cutoff_time::parse(cutoffTime); }

// The automatic billable days, at least 1: the calendar days from the start's local date to the
// return's local date, plus 1 when the return's time of day is at or after the cutoff. A start
// that is missing, empty or unreadable counts 1 day.
long long autoDays(const Json& rental, const QDateTime& returnAt, const QString& cutoffTime);

// The inputs of the return dialog.
struct Inputs {
  QString manualDaysText = QStringLiteral("0");  // as typed
  QString paymentText = QStringLiteral("0");     // as typed
  bool firstDayFree = false;
  QDateTime returnAt;                             // the chosen return time
  QString cutoffTime = QStringLiteral("18:00");
};

// The four figures the dialog shows.
struct Figures {
  long long billingDays = 1;
  double totalAmount = 0;
  double totalPaid = 0;
  double currentDue = 0;  // below 0: the shop owes the customer a refund
};

// The figures before the first computation: 1 day, nothing charged or paid, the rental's own
// `current_due`.
Figures initialFigures(const Json& rental);

// The billable days: the typed manual days when they are 1 or more (never reduced for a free
// first day); otherwise the automatic days, less one when the first day is free and more than
// one day is counted.
long long billingDays(const Json& rental, const Inputs& inputs);

// All four figures afresh. A rental without lines keeps `previous.totalPaid`, shows a total of 0
// and its own `current_due`, and ignores the typed amount.
Figures recalculate(const Json& rental, const Inputs& inputs, const Figures& previous);

// The rental's `advance_amount` and `discount_amount`.
double advance(const Json& rental);
double discount(const Json& rental);

// The payment typed in the dialog (the forms' shared rule, core/typed_number.h): empty counts 0;
// otherwise a plain number of 0 or more, or the message that refuses it.
std::variant<double, QString> readPayment(const QString& paymentText);
// The message that refuses the typed manual days, or nothing when they read (empty counts 0).
std::optional<QString> manualDaysProblem(const QString& manualDaysText);

// The `manual_billing_days` a confirmed return sends: the typed days (0 when empty or refused by
// the shared rule), replaced by the shown billing days when the first day is free and the typed days
// read 0.
long long manualBillingDaysToSend(const QString& manualDaysText, bool firstDayFree,
                                  long long shownBillingDays);

}  // namespace return_charge
