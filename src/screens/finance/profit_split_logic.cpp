#include "screens/finance/profit_split_logic.h"

#include <optional>

#include "core/formats.h"
#include "core/json_read.h"

namespace profit_split {

Figures figures(double income, double expense, double savingsPercent) {
  Figures f;
  f.net = income - expense;
  f.savings = f.net * savingsPercent / 100.0;
  if (f.savings < 0) f.savings = 0;
  f.distributable = f.net - f.savings;
  return f;
}

namespace {
double splitNumberOrZero(const QString& text) { return json_read::parseDecimal(QStringView(text)).value_or(0.0); }
}  // namespace

Figures figuresFromTexts(const QString& income, const QString& expense, const QString& savingsPercent) {
  return figures(splitNumberOrZero(income), splitNumberOrZero(expense), splitNumberOrZero(savingsPercent));
}

QString moneyText(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }

namespace {
std::optional<double> readSplitField(const QString& text, const QString& label, QString& message) {
  if (text.trimmed().isEmpty()) return 0.0;
  const auto v = json_read::parseDecimal(QStringView(text));
  if (!v) message = label + QStringLiteral(" must be a plain number, such as 1500");
  return v;
}
}  // namespace

std::variant<Values, QString> check(const Draft& d) {
  Values v;
  QString message;
  const auto income = readSplitField(d.income, QStringLiteral("Total Income"), message);
  if (!income) return message;
  const auto expense = readSplitField(d.expense, QStringLiteral("Total Expense"), message);
  if (!expense) return message;
  const auto percent = readSplitField(d.savingsPercent, QStringLiteral("Savings %"), message);
  if (!percent) return message;
  if (*percent < 0 || *percent > 100) return QStringLiteral("Savings % must be from 0 to 100");
  const auto p1 = readSplitField(d.partner1, QStringLiteral("Partner 1"), message);
  if (!p1) return message;
  const auto p2 = readSplitField(d.partner2, QStringLiteral("Partner 2"), message);
  if (!p2) return message;
  if (!(*income > 0) && !(*expense > 0)) return QStringLiteral("Enter income or expense");
  if (!d.date.isValid()) return QStringLiteral("Choose the day");
  v.date = d.date.toString(QStringLiteral("yyyy-MM-dd"));
  v.income = *income;
  v.expense = *expense;
  v.savingsPercent = *percent;
  v.partner1 = *p1;
  v.partner2 = *p2;
  return v;
}

Card card(const Json& split) {
  Card c;
  const Json& date = json_read::member(split, "date");
  if (!date.is_null()) {
    const QString text = json_read::textForm(date);
    const auto day = formats::parseDatePart(text);
    c.date = day ? formats::dayMonthYear(*day) : text;
  }
  const Json& status = json_read::member(split, "status");
  const QString statusText = status.is_null() ? QStringLiteral("pending") : json_read::textForm(status);
  c.finalized = statusText == QStringLiteral("finalized");
  c.status = statusText.toUpper();
  c.netLine = QStringLiteral("Net: ") + moneyText(json_read::readAmount(split, "net_profit")) +
              QStringLiteral("  ?  Savings: ") + moneyText(json_read::readAmount(split, "savings_amount"));
  c.distributable = moneyText(json_read::readAmount(split, "distributable_amount"));
  c.partner1 = moneyText(json_read::readAmount(split, "partner1_share"));
  c.partner2 = moneyText(json_read::readAmount(split, "partner2_share"));
  return c;
}

Totals totals(const Json& splits) {
  Totals t;
  if (!splits.is_array()) return t;
  for (const Json& s : splits) {
    t.income += json_read::readAmount(s, "total_income");
    t.expense += json_read::readAmount(s, "total_expense");
    t.net += json_read::readAmount(s, "net_profit");
    t.savings += json_read::readAmount(s, "savings_amount");
  }
  return t;
}

}  // namespace profit_split
