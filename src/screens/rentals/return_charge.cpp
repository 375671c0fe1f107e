/*
 * Turns a rental's record and the dialog's typed texts into billable days, a total, the amount
 * paid and the amount due. The centre is recalculate: it takes the days from billingDays, which
 * falls back on autoDays, charges the lines for them, takes off the discount and settles the typed
 * amount against the rest. Separate functions judge the typed texts when a return is confirmed.
 * Nothing is stored between calls; earlier figures come in as an argument.
 */
#include "screens/rentals/return_charge.h"


#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"

namespace return_charge {

namespace {

long long typedDays(const QString& text) { return typed_number::readCount(text).value; }

}  // namespace

long long autoDays(const Json& rental, const QDateTime& returnAt, const QString& cutoffTime) {
  const QString text = json_read::textOf(rental, "start_datetime");
  if (text.isEmpty()) return 1;
  const auto start = formats::parseIsoLocal(text);
  if (!start) return 1;
  const QDateTime back = returnAt.toLocalTime();
  // Calendar days, so that a day made 23 or 25 hours long by a clock change still counts one.
  long long days = start->date().daysTo(back.date());
  const long long returnMinutes = back.time().hour() * 60LL + back.time().minute();
  // With a cutoff of 18:00, a start on 1 May at 10:00 and a return on 3 May at 18:00 give 2
  // calendar days plus 1, so 3; at 17:59 it stays 2.
  if (returnMinutes >= parseCutoff(cutoffTime).minutes()) ++days;
  // A same-day return before the cutoff gives 0 and a return before the start gives less; both are
  // billed as 1.
  return days < 1 ? 1 : days;
}

Figures initialFigures(const Json& rental) {
  Figures f;
  f.currentDue = json_read::readAmount(rental, "current_due");
  return f;
}

long long billingDays(const Json& rental, const Inputs& inputs) {
  const long long manual = typedDays(inputs.manualDaysText);
  if (manual >= 1) return manual;
  const long long automatic = autoDays(rental, inputs.returnAt, inputs.cutoffTime);
  if (inputs.firstDayFree && automatic > 1) return automatic - 1;
  return automatic;
}

double advance(const Json& rental) { return json_read::readAmount(rental, "advance_amount"); }

double discount(const Json& rental) { return json_read::readAmount(rental, "discount_amount"); }

Figures recalculate(const Json& rental, const Inputs& inputs, const Figures& previous) {
  Figures f;
  f.billingDays = billingDays(rental, inputs);
  const Json& lines = json_read::member(rental, "rental_items");
  if (!lines.is_array() || lines.empty()) {
    f.totalAmount = 0;
    f.currentDue = json_read::readAmount(rental, "current_due");
    f.totalPaid = previous.totalPaid;
    return f;
  }
  double total = 0;
  for (const Json& line : lines) {
    const double rateAmount = json_read::readAmount(line, "rate_amount");
    // A rate_amount that is 0, negative or unreadable gives way to daily_rate.
    const double rate = rateAmount > 0 ? rateAmount : json_read::readAmount(line, "daily_rate");
    const long long quantity = json_read::readWhole(json_read::member(line, "quantity")).value_or(0);
    total += rate * double(f.billingDays) * double(quantity);
  }
  total -= discount(rental);
  f.totalAmount = total;
  f.totalPaid =
      json_read::tryReadAmount(json_read::member(rental, "total_paid_by_customer")).value_or(advance(rental));
  // Two items at 500 for 3 days less a discount of 200 make 2800. With 1000 paid, 1800 is due and
  // a typed 800 leaves 1000; with 3000 paid, due is -200 and a typed 200 brings it to 0.
  const double entered = typed_number::readAmount(inputs.paymentText).value;
  const double due = total - f.totalPaid;
  // Owed by the customer: the amount is a payment. Owed to the customer: it is a refund paid out.
  f.currentDue = due >= 0 ? due - entered : due + entered;
  return f;
}

std::variant<double, QString> readPayment(const QString& paymentText) {
  const typed_number::Amount a = typed_number::readAmount(paymentText);
  switch (a.fault) {
    case typed_number::Fault::None:
    case typed_number::Fault::Empty:
      return a.value;
    case typed_number::Fault::NotNumber:
      return QStringLiteral("Enter the amount as a number, without commas");
    case typed_number::Fault::Negative:
      return QStringLiteral("The amount cannot be negative");
    default:
      return typed_number::faultText(QStringLiteral("The amount"), a.fault);
  }
}

std::optional<QString> manualDaysProblem(const QString& manualDaysText) {
  // One rule both reads the text and words the refusal, so the message matches the check that
  // failed.
  const typed_number::CountRule rule;
  const typed_number::Count days = typed_number::readCount(manualDaysText, rule);
  if (days.ok() || days.fault == typed_number::Fault::Empty) return std::nullopt;
  return typed_number::faultText(QStringLiteral("Manual Billing Days"), days.fault, rule);
}

long long manualBillingDaysToSend(const QString& manualDaysText, bool firstDayFree,
                                  long long shownBillingDays) {
  long long days = typedDays(manualDaysText);
  if (days < 0) days = 0;
  if (firstDayFree && days == 0) days = shownBillingDays;
  return days;
}

}  // namespace return_charge
