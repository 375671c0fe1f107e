#pragma once
// The arithmetic and texts of the daily profit splits, without widgets.
#include <QDate>
#include <QString>
#include <variant>

#include "core/json.h"
#include "services/record_set.h"

namespace profit_split {

// Net profit, the part put into savings and what is left to distribute. Savings are never below
// 0: on a day with a loss nothing goes into savings and the distributable equals the (negative)
// net profit.
struct Figures {
  double net = 0;
  double savings = 0;
  double distributable = 0;
};
Figures figures(double income, double expense, double savingsPercent);
// The live tiles: the figures from the form's texts, each read by the forms' shared rule
// (core/typed_number.h) with an empty field counted 0. A tile made of a field whose text cannot
// be sent shows that field's message in place of its figure.
struct LiveFigures {
  Figures figures;
  QString netProblem;            // income's message, else expense's; empty when the figure stands
  QString savingsProblem;        // the net's, else the percent's
  QString distributableProblem;  // as the savings
};
LiveFigures figuresFromTexts(const QString& income, const QString& expense, const QString& savingsPercent);

// "Rs " and the money text, sign kept (Rs -2,000).
QString moneyText(double amount);

// What the form holds.
struct Draft {
  QDate date;
  QString income = QStringLiteral("0");
  QString expense = QStringLiteral("0");
  QString savingsPercent = QStringLiteral("20");
  QString partner1 = QStringLiteral("0");
  QString partner2 = QStringLiteral("0");
};
// What is sent.
struct Values {
  QString date;  // year-month-day
  double income = 0, expense = 0, savingsPercent = 0, partner1 = 0, partner2 = 0;
};
// The values, or the message: each field that is not empty must read as a plain number of 0 or
// more (empty counts 0), the percent from 0 to 100, income or expense above 0, and the partner
// shares together no more than the distributable amount (nor above 0 on a day with a loss),
// give or take the half rupee the tiles round away.
std::variant<Values, QString> check(const Draft& draft);

// The texts of one split's card.
struct Card {
  QString date;     // "7 Mar 2025"; the raw text when it is no date
  QString status;   // upper-cased; "PENDING" when absent or null
  bool finalized = false;  // exactly "finalized": green; amber otherwise
  QString netLine;  // "Net: Rs 6,000  •  Savings: Rs 1,200"
  QString distributable, partner1, partner2;
};
// What the list reads of each split (services/record_set.h), in the order of splitFields().
enum SplitField {
  SplitDate, SplitStatus, SplitIncome, SplitExpense, SplitNet, SplitSavings, SplitDistributable, SplitPartner1,
  SplitPartner2
};
const RecordFields& splitFields();

Card card(const RecordSet& splits, size_t split);
Card card(const Json& split);
// What a card says, as assistive technology reads it: "7 Mar 2025, PENDING, Net: ..., Distributable
// Rs 4,800, Partner 1 Rs 2,400, Partner 2 Rs 0".
QString cardSaid(const Card& card);

// The four totals over the splits.
struct Totals {
  double income = 0, expense = 0, net = 0, savings = 0;
};
Totals totals(const RecordSet& splits);

}  // namespace profit_split
