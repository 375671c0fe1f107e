#pragma once
// The pure figures and texts of the purchases list, the purchase form and the suppliers page.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/narrowing_search.h"

namespace purchasing {

// --- Purchases list ---------------------------------------------------------------------------

// What the list reads of each purchase (services/record_set.h), in the order of purchaseFields().
enum PurchaseField {
  PurchaseId, PurchaseNumber, PurchaseStatus, SupplierName, LocationName, PurchaseDate, PurchaseItems,
  PurchaseTotal, PurchasePaid, PurchaseBalance
};
const RecordFields& purchaseFields();

// The sums of the three summary cards over the loaded purchases (amounts by the number reading
// rule, signs kept).
struct PurchaseSums {
  double spent = 0;    // total_amount
  double paid = 0;     // amount_paid
  double balance = 0;  // balance
};
PurchaseSums purchaseSums(const RecordSet& purchases);
PurchaseSums purchaseSums(const Json& purchases);

// The money text of the list: whole number, groups of three, the minus sign kept.
QString listMoney(double amount);
// "5 Mar 2025" from 2025-03-05 or 2025-03-05T00:00:00Z; an unreadable value unchanged; a missing
// value empty.
QString listDate(const Json& value);
QString listDate(const RecordSet::Value& value);

// What a purchase card shows.
struct PurchaseCardText {
  QString number;        // symbols::kNone when missing
  QString status;        // upper case; UNPAID when missing
  unsigned statusColour; // 0xAARRGGBB
  QString parties;       // supplier, separator, location
  QString date;
  QString itemCount;     // "3 items"
  QString total;         // "Rs 1,500"
  QString due;           // "Due: Rs 500", empty when the balance is 0 or below
};
PurchaseCardText purchaseCardText(const RecordSet& purchases, size_t record);
PurchaseCardText purchaseCardText(const Json& purchase);
// What the card says, as assistive technology reads it: its texts in order, joined by ", ".
QString purchaseCardSaid(const PurchaseCardText& card);

// --- Purchase form ----------------------------------------------------------------------------

// A figure of the form: nearest whole number, halves away from zero, no group separators,
// a leading minus when negative ("12500", "-300", "13" for 12.5).
QString formWhole(double amount);
// The unit price as its field starts: the shortest text that reads back exactly, always with a
// fraction (1500 -> "1500.0", 12.75 -> "12.75").
QString priceFieldText(double price);

// The texts of one line as typed. Every number of the form is read by the forms' shared rule
// (core/typed_number.h).
struct LineTexts {
  QString quantity;
  QString unitPrice;
};
// The recorded quantity of a line: a whole number of 0 or more, or nothing when the text is not one.
std::optional<long long> lineQuantity(const QString& text);
// The recorded unit price of a line: a number of 0 or more, or nothing when the text is not one.
std::optional<double> linePrice(const QString& text);
// quantity x unit price, 0 while either does not read.
double lineTotal(const LineTexts& line);
// Why a line's figures cannot be sent ("the quantity must be a whole number above 0"), or
// nothing when it has a whole quantity above 0 and a unit price above 0.
std::optional<QString> lineFault(const LineTexts& line);
// What a line shows as its total: "Rs " and the figure; the line's fault (first letter upper-cased)
// when a field holds text that does not read. Empty fields count 0.
QString lineTotalText(const LineTexts& line);

// The summary of the form.
struct FormTotals {
  double subtotal = 0;
  double discount = 0;
  double tax = 0;
  double paid = 0;
  double grandTotal = 0;
  double balance = 0;
  // What a row shows in place of its figure when a value it is made of cannot be sent: the
  // field's message. Empty when the figure stands.
  QString subtotalProblem, discountProblem, taxProblem, paidProblem, grandTotalProblem, balanceProblem;
};
// Empty texts count 0 here (the summary follows the keystrokes); a text that does not read makes
// its row, and the rows worked out from it, show the message that saving would show.
FormTotals formTotals(const std::vector<LineTexts>& lines, const QString& discount,
                      const QString& tax, const QString& paid);

// Why the lines cannot be sent, naming the first faulty line (1-based), or nothing when every
// line has a whole quantity above 0 and a unit price above 0.
std::optional<QString> lineProblem(const std::vector<LineTexts>& lines);
// Why an amount field cannot be sent ("Discount must be a number", "Tax cannot be negative"),
// or nothing: an empty field counts 0, any other text must read as a number of 0 or more.
std::optional<QString> amountProblem(const QString& label, const QString& text);
// The amount of an amount field: 0 when empty.
double amountValue(const QString& text);
// Why the discount cannot be sent although it reads: more than the subtotal and the tax together
// ("Discount (Rs 13000) cannot be more than the subtotal and tax (Rs 12500)"); nothing otherwise.
std::optional<QString> discountProblem(double subtotal, double discount, double tax);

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

// What the suppliers page reads of each supplier (services/record_set.h), in the order of
// supplierFields(). The search looks in the name, the phone and the company (each as text,
// lower-cased, holding the query lower-cased and not trimmed: ui::ListPage::setSearchText).
enum SupplierField { SupId, SupName, SupPhone, SupCompany, SupAddress };
const RecordFields& supplierFields();

// The search of the suppliers page as one rule: a supplier stays when its name, phone or company
// holds the query. No filter (every supplier) for an empty query.
std::function<bool(const RecordSet& suppliers, size_t record)> supplierFilter(const QString& query);

// The same search as it is typed (the page's own, ui::ListPage::setSearchText): typing on looks
// only at the suppliers the shorter query kept, taking letters away finds the earlier answer again.
using SupplierSearch = ui::RecordSearch;

// The initial of the card: the first character upper-cased, "?" for an empty name.
QString supplierInitial(const QString& shownName);

// What a supplier card shows; the optional rows are empty when their text is.
struct SupplierCardText {
  QString name;     // "No name" when missing or null
  QString initial;
  QString company;
  QString phone;
  QString address;
};
SupplierCardText supplierCardText(const RecordSet& suppliers, size_t record);
// Whether the card has its phone row and its address row (without making the texts).
bool supplierHasPhone(const RecordSet& suppliers, size_t record);
bool supplierHasAddress(const RecordSet& suppliers, size_t record);
// What the card says, as assistive technology reads it: "Ravi, Steel, Phone 0300, Address Lahore".
QString supplierCardSaid(const SupplierCardText& card);

// An optional text as the forms send it: trimmed, or nothing when blank.
std::optional<QString> trimmedOrNull(const QString& text);

}  // namespace purchasing
