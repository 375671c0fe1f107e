#pragma once
// The pure figures and texts of the purchases list, the purchase form and the suppliers page.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/json.h"

namespace purchasing {

// --- Purchases list ---------------------------------------------------------------------------

// The sums of the three summary cards over the loaded purchases (amounts by the number reading
// rule, signs kept).
struct PurchaseSums {
  double spent = 0;    // total_amount
  double paid = 0;     // amount_paid
  double balance = 0;  // balance
};
PurchaseSums purchaseSums(const Json& purchases);

// The money text of the list: whole number, groups of three, the minus sign kept.
QString listMoney(double amount);
// "5 Mar 2025" from 2025-03-05 or 2025-03-05T00:00:00Z; an unreadable value unchanged; a missing
// value empty.
QString listDate(const Json& value);

// What a purchase card shows.
struct PurchaseCardText {
  QString number;        // "?" when missing
  QString status;        // upper case; UNPAID when missing
  unsigned statusColour; // 0xAARRGGBB
  QString parties;       // supplier, separator, location
  QString date;
  QString itemCount;     // "3 items"
  QString total;         // "Rs 1,500"
  QString due;           // "Due: Rs 500", empty when the balance is 0 or below
};
PurchaseCardText purchaseCardText(const Json& purchase);

// --- Purchase form ----------------------------------------------------------------------------

// A typed number: blanks around ignored, an optional sign, digits with an optional fraction and
// exponent. Nothing for any other text (the empty text included).
std::optional<double> readTyped(const QString& text);

// A figure of the form: nearest whole number, halves away from zero, no group separators,
// a leading minus when negative ("12500", "-300", "13" for 12.5).
QString formWhole(double amount);
// The unit price as its field starts: the shortest text that reads back exactly, always with a
// fraction (1500 -> "1500.0", 12.75 -> "12.75").
QString priceFieldText(double price);

// The texts of one line as typed.
struct LineTexts {
  QString quantity;
  QString unitPrice;
};
// The recorded quantity of a line: a whole number, or nothing when the text is not one.
std::optional<long long> lineQuantity(const QString& text);
// The recorded unit price of a line, or nothing when the text is not a number.
std::optional<double> linePrice(const QString& text);
// quantity x unit price, 0 while either does not read.
double lineTotal(const LineTexts& line);

// The summary of the form.
struct FormTotals {
  double subtotal = 0;
  double discount = 0;
  double tax = 0;
  double paid = 0;
  double grandTotal = 0;
  double balance = 0;
};
// Amount texts that do not read count 0 here (the summary follows the keystrokes); saving
// refuses them.
FormTotals formTotals(const std::vector<LineTexts>& lines, const QString& discount,
                      const QString& tax, const QString& paid);

// Why the lines cannot be sent, naming the first faulty line (1-based), or nothing when every
// line has a whole quantity above 0 and a unit price above 0.
std::optional<QString> lineProblem(const std::vector<LineTexts>& lines);
// Why an amount field cannot be sent ("Discount must be a number"), or nothing: an empty field
// counts 0, any other text must read as a number.
std::optional<QString> amountProblem(const QString& label, const QString& text);
// The amount of an amount field: 0 when empty.
double amountValue(const QString& text);

// A `PurchaseLine` object: item_id, quantity, unit_price (always with a fraction), discount 0,
// tax 0 (integers).
Json purchaseLine(long long itemId, long long quantity, double unitPrice);

// The payment methods of the form, in picker order: value and label.
struct PaymentMethod {
  const char* value;
  const char* label;
};
const std::vector<PaymentMethod>& paymentMethods();

// --- Suppliers --------------------------------------------------------------------------------

// The suppliers whose name, phone or company holds the query (lower-cased, not trimmed), in
// list order; all of them for an empty query.
Json filterSuppliers(const Json& suppliers, const QString& query);
// The name a supplier card shows ("No name" when missing or null).
QString supplierShownName(const Json& supplier);
// The initial of the card: the first character upper-cased, "?" for an empty name.
QString supplierInitial(const QString& shownName);

// An optional text as the forms send it: trimmed, or nothing when blank.
std::optional<QString> trimmedOrNull(const QString& text);

}  // namespace purchasing
