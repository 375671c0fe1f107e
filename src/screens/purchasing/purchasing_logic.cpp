/*
 * Turns purchase and supplier records into card texts, and the texts typed into the purchase form
 * into numbers, sums and messages, without touching a widget. Typed texts take two parallel paths:
 * one gives a value, with a line that does not read counting as 0, and the other gives the fault
 * in words. formTotals brings both together, so a figure can be shown along with the reason not to
 * rely on it. While typing, lineReadFault excuses empty texts; lineFault and lineProblem are
 * stricter and do not. The functions keep no state beyond constant tables built on first use.
 */
#include "screens/purchasing/purchasing_logic.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "ui/colours.h"
#include "ui/symbols.h"

namespace purchasing {

using json_read::member;
using json_read::readAmount;
using json_read::textOf;

// The entries carry no link to constants such as PurchaseNumber other than their place, so a field
// added or moved here needs the same change in that list. Of "items" just the count is read, which
// the card gets through count().
const RecordFields& purchaseFields() {
  static const RecordFields fields = {
      {"id"},           {"purchase_number"}, {"payment_status"}, {"supplier.name"},
      {"location.name"}, {"purchase_date"},  {"items", RecordField::Read::Count},
      {"total_amount"}, {"amount_paid"},     {"balance"},
  };
  return fields;
}

// The balance is added up from the records' own field, not worked out as spent less paid. The
// function reads nothing but its argument, which lets PurchasesScreen run it on a worker.
PurchaseSums purchaseSums(const RecordSet& purchases) {
  PurchaseSums sums;
  for (size_t i = 0; i < purchases.size(); ++i) {
    sums.spent += purchases.amount(i, PurchaseTotal);
    sums.paid += purchases.amount(i, PurchasePaid);
    sums.balance += purchases.amount(i, PurchaseBalance);
  }
  return sums;
}

PurchaseSums purchaseSums(const Json& purchases) { return purchaseSums(*RecordSet::fromJson(purchases, purchaseFields())); }

QString listMoney(double amount) { return formats::fmt(amount); }

namespace {

// Text that is not a date is returned as it came, so an odd value is still shown rather than lost.
QString listDateText(const QString& text) {
  const QString part = formats::datePart(text);
  // A time after a blank is allowed: "2025-03-05 10:00:00".
  const QString day = part.section(QLatin1Char(' '), 0, 0);
  static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}$"));
  // Months and days of one digit pass too: "2025-3-5" splits into 2025, 3 and 5.
  if (shape.match(day).hasMatch()) {
    const QStringList bits = day.split(QLatin1Char('-'));
    const QDate d(bits[0].toInt(), bits[1].toInt(), bits[2].toInt());
    // The shape alone lets "2025-02-30" through; QDate refuses it and the original text is shown.
    if (d.isValid()) return formats::dayMonthYear(d);
  }
  return text;
}

}  // namespace

QString listDate(const Json& value) {
  // Null must give an empty text, since the card uses that to drop the gap behind the date.
  if (value.is_null()) return {};
  return listDateText(json_read::textForm(value));
}

QString listDate(const RecordSet::Value& value) {
  if (value.isNull()) return {};
  return listDateText(QString::fromUtf8(value.text.data(), qsizetype(value.text.size())));
}

PurchaseCardText purchaseCardText(const RecordSet& p, size_t r) {
  PurchaseCardText t;
  t.number = p.text(r, PurchaseNumber, symbols::kNone);
  // A purchase without a status counts as unpaid. The colour is chosen on the text as received,
  // before upper-casing, and a status other than "paid" or "partial" gets red.
  const QString status = p.text(r, PurchaseStatus, QStringLiteral("unpaid"));
  t.status = status.toUpper();
  t.statusColour = status == QLatin1String("paid")      ? colours::emerald500.rgba()
                   : status == QLatin1String("partial") ? colours::amber500.rgba()
                                                        : colours::red500.rgba();
  const QString supplier = p.text(r, SupplierName);
  const QString location = p.text(r, LocationName);
  t.parties = (supplier.isEmpty() ? QStringLiteral("No supplier") : supplier) + QStringLiteral(" \u2022 ") + location;
  t.date = listDate(p.value(r, PurchaseDate));
  t.itemCount = QString::number(p.count(r, PurchaseItems)) + QStringLiteral(" items");
  t.total = QStringLiteral("Rs ") + listMoney(p.amount(r, PurchaseTotal));
  const double balance = p.amount(r, PurchaseBalance);
  // A balance of 0 or below leaves `due` empty, which is the sign for the painter and
  // purchaseCardSaid to leave it out.
  if (balance > 0) t.due = QStringLiteral("Due: Rs ") + listMoney(balance);
  return t;
}

PurchaseCardText purchaseCardText(const Json& p) {
  // Goes through a set of one record, so that a single Json purchase follows the same field rules
  // as the list. The set is a temporary, but the returned texts are their own copies.
  return purchaseCardText(*RecordSet::fromJson(Json::array({p}), purchaseFields()), 0);
}

QString purchaseCardSaid(const PurchaseCardText& t) {
  QStringList said{t.number, t.status, t.parties, t.date, t.itemCount, t.total};
  if (!t.due.isEmpty()) said << t.due;
  return said.join(QStringLiteral(", "));
}

// Rounds halves away from zero: 37.5 gives "38" and -2.5 gives "-3".
QString formWhole(double amount) {
  if (!std::isfinite(amount)) return QStringLiteral("0");
  const double r = std::round(amount);
  // Catches negative zero as well, as when -0.4 is rounded.
  if (r == 0) return QStringLiteral("0");
  // The bound lies below the largest long long, about 9.22e18, because converting a double beyond
  // that range is undefined. Larger amounts are printed from the double.
  if (std::fabs(r) < 9.0e18) return QString::number(static_cast<long long>(r));
  return QString::number(r, 'f', 0);
}

QString priceFieldText(double price) {
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 stays "0.1". Plain digits then get a decimal part: 150 becomes "150.0".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, price);
  if (ec != std::errc()) return QStringLiteral("0.0");
  QString s = QString::fromLatin1(buf, int(end - buf));
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')) &&
      !s.contains(QLatin1Char('i'))) {
    s += QStringLiteral(".0");
  }
  return s;
}

// Tells only whether the text reads as a count; that it must be above 0 is checked in lineFault.
std::optional<long long> lineQuantity(const QString& text) {
  const typed_number::Count q = typed_number::readCount(text);
  if (!q.ok()) return std::nullopt;
  return q.value;
}

std::optional<double> linePrice(const QString& text) {
  const typed_number::Amount p = typed_number::readAmount(text);
  if (!p.ok()) return std::nullopt;
  return p.value;
}

double lineTotal(const LineTexts& line) {
  const auto q = lineQuantity(line.quantity);
  const auto p = linePrice(line.unitPrice);
  // A half-typed line adds nothing to the subtotal instead of spoiling it: "3" and "12.5" give
  // 37.5, "3" and an empty price give 0.
  if (!q || !p) return 0;
  return double(*q) * *p;
}

namespace {

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// A size the field cannot hold says so; every other fault keeps the form's own message.
QString quantityFault(const QString& text) {
  // The same rule goes to the reader and to the message, so the limit named is the one applied.
  // lineFault also comes here with a readable 0, which ends in the general message below.
  const typed_number::CountRule rule;
  const typed_number::Fault fault = typed_number::readCount(text, rule).fault;
  if (fault == typed_number::Fault::TooLarge || fault == typed_number::Fault::TooManyDigits) {
    return typed_number::faultText(QStringLiteral("the quantity"), fault, rule);
  }
  return QStringLiteral("the quantity must be a whole number above 0");
}

QString priceFault(const QString& text) {
  const typed_number::Fault fault = typed_number::readAmount(text).fault;
  if (fault == typed_number::Fault::TooLarge || fault == typed_number::Fault::TooManyDigits) {
    return typed_number::faultText(QStringLiteral("the unit price"), fault);
  }
  return QStringLiteral("the unit price must be a number above 0");
}

// The fault of a line's text that does not read; empty texts and readable ones have none.
std::optional<QString> lineReadFault(const LineTexts& line) {
  // Quantity comes before price, so a line with two bad texts reports its quantity first.
  if (!isBlank(line.quantity) && !lineQuantity(line.quantity)) return quantityFault(line.quantity);
  if (!isBlank(line.unitPrice) && !linePrice(line.unitPrice)) return priceFault(line.unitPrice);
  return std::nullopt;
}

QString capitalised(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

}  // namespace

// The strict check: it makes no exception for empty texts and also refuses values of 0 or less,
// which lineReadFault lets pass.
std::optional<QString> lineFault(const LineTexts& line) {
  const auto q = lineQuantity(line.quantity);
  if (!q || *q <= 0) return quantityFault(line.quantity);
  const auto p = linePrice(line.unitPrice);
  if (!p || *p <= 0) return priceFault(line.unitPrice);
  return std::nullopt;
}

QString lineTotalText(const LineTexts& line) {
  // The fault takes the place of the total, so text that does not read is never shown as a plain
  // "Rs 0".
  if (const auto fault = lineReadFault(line)) return capitalised(*fault);
  return QStringLiteral("Rs ") + formWhole(lineTotal(line));
}

FormTotals formTotals(const std::vector<LineTexts>& lines, const QString& discount, const QString& tax,
                      const QString& paid) {
  FormTotals t;
  for (size_t i = 0; i < lines.size(); ++i) {
    t.subtotal += lineTotal(lines[i]);
    // Only the first faulty line is named, but the loop goes on so that the remaining lines still
    // count in the subtotal.
    if (t.subtotalProblem.isEmpty()) {
      if (const auto fault = lineReadFault(lines[i])) t.subtotalProblem = QStringLiteral("Line %1: ").arg(i + 1) + *fault;
    }
  }
  t.discount = amountValue(discount);
  t.tax = amountValue(tax);
  t.paid = amountValue(paid);
  t.discountProblem = amountProblem(QStringLiteral("Discount"), discount).value_or(QString());
  t.taxProblem = amountProblem(QStringLiteral("Tax"), tax).value_or(QString());
  t.paidProblem = amountProblem(QStringLiteral("Amount Paid"), paid).value_or(QString());
  // With a subtotal of 1000, a discount of 100, a tax of 50 and 600 paid, the grand total is 950
  // and the balance 350. Both are worked out even when a problem is set.
  t.grandTotal = t.subtotal - t.discount + t.tax;
  t.balance = t.grandTotal - t.paid;
  // The first problem in this order wins. The paid amount is left out because it has no part in
  // the grand total.
  for (const QString* p : {&t.subtotalProblem, &t.discountProblem, &t.taxProblem}) {
    if (t.grandTotalProblem.isEmpty()) t.grandTotalProblem = *p;
  }
  // The discount is compared only once its inputs read; against an incomplete subtotal the message
  // would mislead.
  if (t.grandTotalProblem.isEmpty()) {
    t.grandTotalProblem = discountProblem(t.subtotal, t.discount, t.tax).value_or(QString());
  }
  // The balance rests on the grand total and the paid amount, so it takes over the problem of
  // either, the grand total's first.
  t.balanceProblem = t.grandTotalProblem.isEmpty() ? t.paidProblem : t.grandTotalProblem;
  return t;
}

// Lines are numbered from 1 for the message. An empty list gives no problem, so a caller that
// needs at least one line must check that itself.
std::optional<QString> lineProblem(const std::vector<LineTexts>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (const auto fault = lineFault(lines[i])) return QStringLiteral("Line %1: ").arg(i + 1) + *fault;
  }
  return std::nullopt;
}

std::optional<QString> amountProblem(const QString& label, const QString& text) {
  // These amounts are optional, so an empty field is no fault.
  if (isBlank(text)) return std::nullopt;
  const typed_number::Amount a = typed_number::readAmount(text);
  if (a.ok()) return std::nullopt;
  if (a.fault == typed_number::Fault::NotNumber) return label + QStringLiteral(" must be a number");
  return typed_number::faultText(label, a.fault);
}

double amountValue(const QString& text) { return typed_number::readAmount(text).value; }

std::optional<QString> discountProblem(double subtotal, double discount, double tax) {
  // The same limit as a grand total of at least 0. The slack grows with the amount: 0.001 at
  // 1,000,000, and never less than 1e-9.
  const double most = subtotal + tax;
  // A sum of binary fractions may fall a hair short of the same decimal typed whole.
  if (discount - most <= 1e-9 * std::max(1.0, std::fabs(most))) return std::nullopt;
  QString shownDiscount = formWhole(discount);
  QString shownMost = formWhole(most);
  // For example, 100.40 against 100.20 would both read "100"; they become "100.40" and "100.20".
  if (shownDiscount == shownMost) {  // apart by less than a rupee: show the paisas
    shownDiscount = QString::number(discount, 'f', 2);
    shownMost = QString::number(most, 'f', 2);
  }
  return QStringLiteral("Discount (Rs %1) cannot be more than the subtotal and tax (Rs %2)").arg(shownDiscount, shownMost);
}

Json purchaseLine(long long itemId, long long quantity, double unitPrice) {
  Json line = Json::object();
  line["item_id"] = itemId;
  line["quantity"] = quantity;
  line["unit_price"] = unitPrice;
  // Discount and tax are entered for the whole purchase, so a line carries none; otherwise they
  // could count twice.
  line["discount"] = 0;
  line["tax"] = 0;
  return line;
}

const std::vector<PaymentMethod>& paymentMethods() {
  // The form starts with "cash" as its method, so that key has to stay in the list.
  static const std::vector<PaymentMethod> methods = {
      {"cash", "Cash"}, {"bank", "Bank"}, {"cheque", "Cheque"}, {"online", "Online"}, {"other", "Other"}};
  return methods;
}

// Name, phone and company are marked for searching; a query that matches just the address finds
// nothing. As with the purchase fields, the order ties the entries to their constants.
const RecordFields& supplierFields() {
  static const RecordFields fields = {
      {"id"}, RecordField::searched("name"), RecordField::searched("phone"), RecordField::searched("company"), {"address"},
  };
  return fields;
}

std::function<bool(const RecordSet&, size_t)> supplierFilter(const QString& query) {
  // An empty query gives an empty function, not one that accepts everything. It must be tested
  // before use, as calling it throws.
  if (query.isEmpty()) return {};
  // The query is lower-cased once here and kept in the filter, not again for every record.
  return [needle = record_set::lowerForSearch(query)](const RecordSet& s, size_t r) { return s.matches(r, needle); };
}

QString supplierInitial(const QString& shownName) {
  if (shownName.isEmpty()) return symbols::kUnknownInitial;
  // A first character outside the basic plane, such as an emoji, takes two QChars, and cutting
  // after one would leave half a character.
  if (shownName.size() > 1 && shownName.at(0).isHighSurrogate()) return shownName.left(2);
  return shownName.left(1).toUpper();
}

namespace {
// Null and an empty text both count as not filled in.
bool filledText(const RecordSet::Value& v) { return !v.isNull() && !v.text.empty(); }
}  // namespace

bool supplierHasPhone(const RecordSet& s, size_t r) { return filledText(s.value(r, SupPhone)); }
bool supplierHasAddress(const RecordSet& s, size_t r) { return filledText(s.value(r, SupAddress)); }

SupplierCardText supplierCardText(const RecordSet& s, size_t r) {
  SupplierCardText t;
  t.name = s.text(r, SupName, QStringLiteral("No name"));
  // Taken from the name as shown, so a supplier without one gets the "N" of "No name".
  t.initial = supplierInitial(t.name);
  t.company = s.text(r, SupCompany);
  t.phone = s.text(r, SupPhone);
  t.address = s.text(r, SupAddress);
  return t;
}

QString supplierCardSaid(const SupplierCardText& t) {
  // Empty parts are skipped so that no stray commas are read out; phone and address are announced
  // by a word because their text alone may not tell what it is.
  QStringList said{t.name};
  if (!t.company.isEmpty()) said << t.company;
  if (!t.phone.isEmpty()) said << QStringLiteral("Phone ") + t.phone;
  if (!t.address.isEmpty()) said << QStringLiteral("Address ") + t.address;
  return said.join(QStringLiteral(", "));
}

// Text of blanks alone counts as nothing, so "  " gives no value and " abc " gives "abc".
std::optional<QString> trimmedOrNull(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace purchasing
