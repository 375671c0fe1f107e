#pragma once
// The reading of the money amounts, percentages and counts that people type into the program's
// forms. One rule for every form:
// - blanks around the text are ignored;
// - then ASCII digits with at most one decimal point ("1500", "1500.50", ".5", "5."), after a
//   leading minus only where the field allows negatives;
// - no plus sign, exponent ("1e5"), thousands separator ("1,500"), word, "nan" or "inf";
// - "-0" (and "-0.00") reads as 0, in every field;
// - a value beyond the field's largest is refused, and so is a number with more than 15 digits
//   once the leading zeros of its whole part and the trailing zeros of its fraction are left
//   out: a double keeps 15 digits exactly, so what is accepted goes out as it was typed.
// Values read from the server's records follow json_read, not this.
#include <QString>
#include <QStringView>

namespace typed_number {

inline constexpr int kMostDigits = 15;
// The largest amount of money a field holds: fifteen digits before the point.
inline constexpr double kLargestAmount = 999'999'999'999'999.0;
// The largest count (a quantity, a number of trips or days): what a 32-bit integer holds.
inline constexpr long long kLargestCount = 2'147'483'647;

enum class Fault {
  None,
  Empty,          // nothing but blanks
  NotNumber,      // not the shape above
  Negative,       // below 0 where the field allows no negatives
  TooLarge,       // beyond the field's largest value (either side of 0)
  TooManyDigits,  // more than kMostDigits digits
  NotWhole,       // a fraction where a count is asked for
};

struct AmountRule {
  bool negatives = false;
  double largest = kLargestAmount;
};

struct CountRule {
  bool negatives = false;
  long long largest = kLargestCount;
};

struct Amount {
  double value = 0;
  Fault fault = Fault::None;
  bool ok() const { return fault == Fault::None; }
};

struct Count {
  long long value = 0;
  Fault fault = Fault::None;
  bool ok() const { return fault == Fault::None; }
};

// An amount; its value is 0 whenever it carries a fault.
Amount readAmount(QStringView text, AmountRule rule = {});
// A whole number. A whole value written with a fraction of zeros ("5.0") counts as that number.
Count readCount(QStringView text, CountRule rule = {});

// The message of a fault, for a field whose form has none of its own; it says what to type:
//   Empty, NotNumber: "<label> must be a plain number, such as 1500"
//                     (a count: "<label> must be a whole number, such as 3")
//   NotWhole:         "<label> must be a whole number, such as 3"
//   Negative:         "<label> cannot be negative"
//   TooLarge:         "<label> can be at most 999,999,999,999,999"
//                     (negatives allowed: "<label> must be from -X to X")
//   TooManyDigits:    "<label> can have at most 15 digits"
// Empty for Fault::None.
QString faultText(const QString& label, Fault fault, AmountRule rule = {});
QString faultText(const QString& label, Fault fault, CountRule rule);

}  // namespace typed_number
