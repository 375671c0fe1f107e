/*
 * Turns the typed texts of a day's income, expense, savings percent and partner shares into
 * figures, messages and values to send. Live typing goes through figuresFromTexts and submitting
 * through check; both judge a field with the same fault helpers and share the sums in figures().
 * Stored splits take another path: splitFields names the columns to read, and card and totals pick
 * them out by their SplitField numbers.
 */
#include "screens/finance/profit_split_logic.h"

#include <QStringList>
#include <algorithm>
#include <optional>

#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "ui/symbols.h"

namespace profit_split {

// Income 10000, expense 4000 and 20 percent give net 6000, savings 1200 and distributable 4800.
// Income 1000 and expense 3000 give net -2000; the raw savings of -400 are raised to 0, so the
// distributable stays at -2000.
Figures figures(double income, double expense, double savingsPercent) {
  Figures f;
  f.net = income - expense;
  f.savings = f.net * savingsPercent / 100.0;
  if (f.savings < 0) f.savings = 0;
  f.distributable = f.net - f.savings;
  return f;
}

namespace {

using typed_number::Fault;

const typed_number::AmountRule kPercentRule{false, 100};

// A money field: empty counts 0; otherwise a plain number of 0 or more.
std::optional<QString> moneyFault(const QString& text, const QString& label) {
  const typed_number::Amount a = typed_number::readAmount(text);
  if (a.ok() || a.fault == Fault::Empty) return std::nullopt;
  if (a.fault == Fault::NotNumber) return label + QStringLiteral(" must be a plain number, such as 1500");
  return typed_number::faultText(label, a.fault);
}

// The Savings % field: empty counts 0; otherwise a plain number from 0 to 100.
std::optional<QString> percentFault(const QString& text) {
  const typed_number::Amount a = typed_number::readAmount(text, kPercentRule);
  if (a.ok() || a.fault == Fault::Empty) return std::nullopt;
  if (a.fault == Fault::NotNumber) return QStringLiteral("Savings % must be a plain number, such as 1500");
  // Too many digits keeps its own message; the faults left after this line are all answered with
  // the allowed range.
  if (a.fault == Fault::TooManyDigits) return typed_number::faultText(QStringLiteral("Savings %"), a.fault, kPercentRule);
  return QStringLiteral("Savings % must be from 0 to 100");
}

// Reads the value without looking at the fault, so a caller must test the text with moneyFault or
// show the problem in place of the figure.
double moneyValue(const QString& text) { return typed_number::readAmount(text).value; }
double percentValue(const QString& text) { return typed_number::readAmount(text, kPercentRule).value; }

}  // namespace

LiveFigures figuresFromTexts(const QString& income, const QString& expense, const QString& savingsPercent) {
  LiveFigures live;
  live.figures = figures(moneyValue(income), moneyValue(expense), percentValue(savingsPercent));
  live.netProblem = moneyFault(income, QStringLiteral("Total Income"))
                        .value_or(moneyFault(expense, QStringLiteral("Total Expense")).value_or(QString()));
  // Savings are a share of the net, so a fault in income or expense carries over and hides a
  // percent fault until it is mended.
  live.savingsProblem = live.netProblem.isEmpty() ? percentFault(savingsPercent).value_or(QString()) : live.netProblem;
  live.distributableProblem = live.savingsProblem;
  return live;
}

QString moneyText(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }

// The first fault found is the one returned, in the order of the tests below. Values are read only
// after all five number fields have passed.
std::variant<Values, QString> check(const Draft& d) {
  Values v;
  if (const auto fault = moneyFault(d.income, QStringLiteral("Total Income"))) return *fault;
  if (const auto fault = moneyFault(d.expense, QStringLiteral("Total Expense"))) return *fault;
  if (const auto fault = percentFault(d.savingsPercent)) return *fault;
  if (const auto fault = moneyFault(d.partner1, QStringLiteral("Partner 1"))) return *fault;
  if (const auto fault = moneyFault(d.partner2, QStringLiteral("Partner 2"))) return *fault;
  v.income = moneyValue(d.income);
  v.expense = moneyValue(d.expense);
  v.savingsPercent = percentValue(d.savingsPercent);
  v.partner1 = moneyValue(d.partner1);
  v.partner2 = moneyValue(d.partner2);
  // One of the two is enough: income 0 with expense 500 passes, while two empty fields are refused
  // here.
  if (!(v.income > 0) && !(v.expense > 0)) return QStringLiteral("Enter income or expense");
  // The tiles show whole rupees, so shares typed to match the rounded figure still pass.
  const double distributable = figures(v.income, v.expense, v.savingsPercent).distributable;
  const double shares = v.partner1 + v.partner2;
  // A distributable of 4799.6 allows shares up to 4800.1, so a typed 4800 passes. On a loss the
  // limit is 0.5, whatever the size of the loss.
  if (shares > std::max(distributable, 0.0) + 0.5) {
    return QStringLiteral("Partner shares (%1) are more than the distributable amount (%2)")
        .arg(moneyText(shares), moneyText(distributable));
  }
  if (!d.date.isValid()) return QStringLiteral("Choose the day");
  v.date = d.date.toString(QStringLiteral("yyyy-MM-dd"));
  return v;
}

// The order must match SplitField, whose numbers index these columns; a name added or moved in one
// has to be changed in the other.
const RecordFields& splitFields() {
  static const RecordFields fields = {{"date"},          {"status"},         {"total_income"},
                                      {"total_expense"}, {"net_profit"},     {"savings_amount"},
                                      {"distributable_amount"}, {"partner1_share"}, {"partner2_share"}};
  return fields;
}

Card card(const RecordSet& splits, size_t split) {
  Card c;
  if (!splits.isNull(split, SplitDate)) {
    const QString text = splits.text(split, SplitDate);
    const auto day = formats::parseDatePart(text);
    // A date that does not parse is shown as stored; a null one leaves the text empty.
    c.date = day ? formats::dayMonthYear(*day) : text;
  }
  const QString statusText = splits.text(split, SplitStatus, QStringLiteral("pending"));
  // Compared before upper-casing and with case counted, so "Finalized" would read FINALIZED yet
  // not count as finalized.
  c.finalized = statusText == QStringLiteral("finalized");
  c.status = statusText.toUpper();
  c.netLine = QStringLiteral("Net: ") + moneyText(splits.amount(split, SplitNet)) + QStringLiteral("  ") +
              symbols::kBullet + QStringLiteral("  Savings: ") + moneyText(splits.amount(split, SplitSavings));
  c.distributable = moneyText(splits.amount(split, SplitDistributable));
  c.partner1 = moneyText(splits.amount(split, SplitPartner1));
  c.partner2 = moneyText(splits.amount(split, SplitPartner2));
  return c;
}

// Wraps the one split in an array, so that it is read by the same column rules as a whole list, as
// record 0.
Card card(const Json& split) { return card(*RecordSet::fromJson(Json::array({split}), splitFields()), 0); }

QString cardSaid(const Card& c) {
  return QStringList{c.date, c.status, c.netLine, QStringLiteral("Distributable ") + c.distributable,
                     QStringLiteral("Partner 1 ") + c.partner1, QStringLiteral("Partner 2 ") + c.partner2}
      .join(QStringLiteral(", "));
}

// Adds up the stored net and savings instead of working them out again, and counts splits of every
// status. An empty set gives zeros.
Totals totals(const RecordSet& splits) {
  Totals t;
  for (size_t s = 0; s < splits.size(); ++s) {
    t.income += splits.amount(s, SplitIncome);
    t.expense += splits.amount(s, SplitExpense);
    t.net += splits.amount(s, SplitNet);
    t.savings += splits.amount(s, SplitSavings);
  }
  return t;
}

}  // namespace profit_split
