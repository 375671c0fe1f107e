// The return computation: any rental record, typed amounts, cutoff and return time give figures
// without a fault (UBSan stops on an overflow), at least one billable day, and finite or
// consistent sums.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstring>

#include "core/app_error.h"
#include "core/json.h"
#include "fuzz_util.h"
#include "screens/rentals/return_charge.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A zone with summer time, so that days of 23 and 25 hours are met.
  setenv("TZ", "Europe/London", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  // Eight bytes: the return time, within the years 1 to 9999; one byte: the free first day; the
  // rest, split at 0 bytes: manual days, payment, cutoff and the rental record's JSON.
  qint64 raw = 0;
  std::memcpy(&raw, data, sizeof raw);
  constexpr qint64 kSpan = 315537897599999LL + 62135596800000LL;
  const qint64 ms = qint64(quint64(raw) % quint64(kSpan)) - 62135596800000LL;
  const bool firstDayFree = data[8] & 1;
  const std::string_view rest = fuzz::bytes(data + 9, size - 9);
  QStringList parts = QString::fromUtf8(rest.data(), qsizetype(rest.size())).split(QChar(0));
  while (parts.size() < 4) parts << QString();

  Json rental;
  try {
    rental = decodeJson(parts.mid(3).join(QChar(0)));
  } catch (const AppError&) {
    rental = Json::object();
  }

  return_charge::Inputs inputs;
  inputs.manualDaysText = parts[0];
  inputs.paymentText = parts[1];
  inputs.cutoffTime = parts[2];
  inputs.firstDayFree = firstDayFree;
  inputs.returnAt = QDateTime::fromMSecsSinceEpoch(ms);

  (void)return_charge::parseCutoff(inputs.cutoffTime);
  const long long days = return_charge::autoDays(rental, inputs.returnAt, inputs.cutoffTime);
  FUZZ_CHECK(days >= 1, "fewer than one automatic day");
  const long long billing = return_charge::billingDays(rental, inputs);
  FUZZ_CHECK(billing >= 1, "fewer than one billable day");
  const return_charge::Figures before = return_charge::initialFigures(rental);
  const return_charge::Figures after = return_charge::recalculate(rental, inputs, before);
  FUZZ_CHECK(after.billingDays >= 1, "fewer than one billable day shown");
  (void)return_charge::advance(rental);
  (void)return_charge::discount(rental);
  const long long sent = return_charge::manualBillingDaysToSend(inputs.manualDaysText, firstDayFree, after.billingDays);
  // Days the dialog lets through are never negative; a payment it takes is a plain number of 0 or more.
  if (!return_charge::manualDaysProblem(inputs.manualDaysText)) FUZZ_CHECK(sent >= 0, "negative billing days sent");
  const auto payment = return_charge::readPayment(inputs.paymentText);
  if (const double* amount = std::get_if<double>(&payment)) FUZZ_CHECK(*amount >= 0, "a negative payment taken");
  return 0;
}
