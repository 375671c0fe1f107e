#pragma once
// The three catalogue reports (revenue by category, revenue by item, stock summary) without
// widgets: totals, order and bar lengths from the server's reply.
#include <QString>
#include <vector>

#include "core/json.h"
#include "services/record_set.h"

namespace catalogue_report {

enum class Kind { Categories, Items, Stock };

// A quantity as a whole number: a JSON number without its fraction (3.9 counts 3); a numeric text
// the same way; anything else 0.
qint64 wholeQuantity(const Json& value);

// A sum of quantities: each fits in 64 bits, their sum over any reply the program takes in 128
// (a reply holds fewer than 2^26 rows), so it never wraps.
__extension__ typedef __int128 WholeSum;
// The sum's digits, with a leading "-" when it is negative (no grouping, as counts are shown).
QString wholeText(WholeSum sum);

struct Row {
  QString name;  // "Unknown" when absent or null
  qint64 quantity = 0;
  double revenue = 0;        // revenue reports
  double purchasePrice = 0;  // stock summary
  double value = 0;          // stock summary: the item's stock value
  double bar = 0;            // revenue reports: 0..1
};

struct View {
  double totalMoney = 0;  // the revenue sum, or the server's total_value
  WholeSum totalQty = 0;  // the quantity sum, or the server's total_quantity
  std::vector<Row> rows;  // larger revenue (stock: value) first
  std::vector<size_t> order;  // the entry of each row: its index in entriesOf(kind, reply)
};
View viewOf(Kind kind, const Json& reply);

// The reply's entries: the reply itself, or the stock summary's "items" (null when absent).
const Json& entriesOf(Kind kind, const Json& reply);
// The entries as records (services/record_set.h), in the order of the view's rows: record i is
// the entry of rows[i].
Records shownEntries(Kind kind, const Json& reply, const View& view);

// "Rs " and the money text with its sign.
QString catalogueMoneyText(double amount);

}  // namespace catalogue_report
