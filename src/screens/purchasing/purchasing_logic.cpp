#include "screens/purchasing/purchasing_logic.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"

namespace purchasing {

using json_read::member;
using json_read::readAmount;
using json_read::textOf;

PurchaseSums purchaseSums(const Json& purchases) {
  PurchaseSums sums;
  if (!purchases.is_array()) return sums;
  for (const Json& p : purchases) {
    sums.spent += readAmount(p, "total_amount");
    sums.paid += readAmount(p, "amount_paid");
    sums.balance += readAmount(p, "balance");
  }
  return sums;
}

QString listMoney(double amount) { return formats::fmt(amount); }

QString listDate(const Json& value) {
  if (value.is_null()) return {};
  const QString text = json_read::textForm(value);
  const QString part = formats::datePart(text);
  // A time after a blank is allowed: "2025-03-05 10:00:00".
  const QString day = part.section(QLatin1Char(' '), 0, 0);
  static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}$"));
  if (shape.match(day).hasMatch()) {
    const QStringList bits = day.split(QLatin1Char('-'));
    const QDate d(bits[0].toInt(), bits[1].toInt(), bits[2].toInt());
    if (d.isValid()) return formats::dayMonthYear(d);
  }
  return text;
}

PurchaseCardText purchaseCardText(const Json& p) {
  PurchaseCardText t;
  t.number = textOf(p, "purchase_number", QStringLiteral("?"));
  const QString status = textOf(p, "payment_status", QStringLiteral("unpaid"));
  t.status = status.toUpper();
  t.statusColour = status == QLatin1String("paid")      ? 0xFF10B981u
                   : status == QLatin1String("partial") ? 0xFFF59E0Bu
                                                        : 0xFFEF4444u;
  const QString supplier = textOf(member(p, "supplier"), "name");
  const QString location = textOf(member(p, "location"), "name");
  t.parties = (supplier.isEmpty() ? QStringLiteral("No supplier") : supplier) + QStringLiteral(" \u2022 ") + location;
  t.date = listDate(member(p, "purchase_date"));
  const Json& items = member(p, "items");
  t.itemCount = QString::number(items.is_array() ? items.size() : 0) + QStringLiteral(" items");
  t.total = QStringLiteral("Rs ") + listMoney(readAmount(p, "total_amount"));
  const double balance = readAmount(p, "balance");
  if (balance > 0) t.due = QStringLiteral("Due: Rs ") + listMoney(balance);
  return t;
}

std::optional<double> readTyped(const QString& text) { return json_read::parseDecimal(QStringView(text)); }

QString formWhole(double amount) {
  if (!std::isfinite(amount)) return QStringLiteral("0");
  const double r = std::round(amount);
  if (r == 0) return QStringLiteral("0");
  if (std::fabs(r) < 9.0e18) return QString::number(static_cast<long long>(r));
  return QString::number(r, 'f', 0);
}

QString priceFieldText(double price) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, price);
  if (ec != std::errc()) return QStringLiteral("0.0");
  QString s = QString::fromLatin1(buf, int(end - buf));
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')) &&
      !s.contains(QLatin1Char('i'))) {
    s += QStringLiteral(".0");
  }
  return s;
}

std::optional<long long> lineQuantity(const QString& text) { return json_read::parseWhole(QStringView(text)); }

std::optional<double> linePrice(const QString& text) { return readTyped(text); }

double lineTotal(const LineTexts& line) {
  const auto q = lineQuantity(line.quantity);
  const auto p = linePrice(line.unitPrice);
  if (!q || !p) return 0;
  return double(*q) * *p;
}

FormTotals formTotals(const std::vector<LineTexts>& lines, const QString& discount, const QString& tax,
                      const QString& paid) {
  FormTotals t;
  for (const LineTexts& l : lines) t.subtotal += lineTotal(l);
  t.discount = readTyped(discount).value_or(0);
  t.tax = readTyped(tax).value_or(0);
  t.paid = readTyped(paid).value_or(0);
  t.grandTotal = t.subtotal - t.discount + t.tax;
  t.balance = t.grandTotal - t.paid;
  return t;
}

std::optional<QString> lineProblem(const std::vector<LineTexts>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const QString n = QString::number(i + 1);
    const auto q = lineQuantity(lines[i].quantity);
    if (!q || *q <= 0) return QStringLiteral("Line %1: the quantity must be a whole number above 0").arg(n);
    const auto p = linePrice(lines[i].unitPrice);
    if (!p || *p <= 0) return QStringLiteral("Line %1: the unit price must be a number above 0").arg(n);
  }
  return std::nullopt;
}

std::optional<QString> amountProblem(const QString& label, const QString& text) {
  if (text.trimmed().isEmpty() || readTyped(text)) return std::nullopt;
  return label + QStringLiteral(" must be a number");
}

double amountValue(const QString& text) { return readTyped(text).value_or(0); }

Json purchaseLine(long long itemId, long long quantity, double unitPrice) {
  Json line = Json::object();
  line["item_id"] = itemId;
  line["quantity"] = quantity;
  line["unit_price"] = unitPrice;
  line["discount"] = 0;
  line["tax"] = 0;
  return line;
}

const std::vector<PaymentMethod>& paymentMethods() {
  static const std::vector<PaymentMethod> methods = {
      {"cash", "Cash"}, {"bank", "Bank"}, {"cheque", "Cheque"}, {"online", "Online"}, {"other", "Other"}};
  return methods;
}

Json filterSuppliers(const Json& suppliers, const QString& query) {
  Json out = Json::array();
  if (!suppliers.is_array()) return out;
  const QString q = query.toLower();
  for (const Json& s : suppliers) {
    if (q.isEmpty() || textOf(s, "name").toLower().contains(q) || textOf(s, "phone").toLower().contains(q) ||
        textOf(s, "company").toLower().contains(q)) {
      out.push_back(s);
    }
  }
  return out;
}

QString supplierShownName(const Json& supplier) { return textOf(supplier, "name", QStringLiteral("No name")); }

QString supplierInitial(const QString& shownName) {
  if (shownName.isEmpty()) return QStringLiteral("?");
  if (shownName.size() > 1 && shownName.at(0).isHighSurrogate()) return shownName.left(2);
  return shownName.left(1).toUpper();
}

std::optional<QString> trimmedOrNull(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace purchasing
