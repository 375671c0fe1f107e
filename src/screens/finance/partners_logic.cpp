/*
 * Turns the compact records of partners, payments and capital entries into the figures, texts and
 * checks that their screens show. The work is done on a RecordSet; several Json overloads first
 * compact their value with the matching field list and then call the same function, so both forms
 * agree. Records are read by field index, so the order of a field list and the index names, such
 * as PaymentAmount, must change together. No state is kept apart from constant tables built on
 * first use. The readers of typed numbers return either the number or the message to show.
 */
#include "screens/finance/partners_logic.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "ui/colours.h"
#include "ui/symbols.h"

namespace partners {

using json_read::member;
using json_read::readAmount;
using json_read::readId;
using json_read::textOf;

// Too many digits gets the shared rule's own text, because the number may well lie in the range.
// All other faults share the one message that names the range.
std::variant<double, QString> readProfitPercent(const QString& text) {
  const typed_number::AmountRule rule{false, 100};
  const typed_number::Amount a = typed_number::readAmount(text, rule);
  if (a.ok()) return a.value;
  if (a.fault == typed_number::Fault::TooManyDigits) return typed_number::faultText(QStringLiteral("Profit %"), a.fault, rule);
  return profitPercentMessage();
}

QString profitPercentMessage() { return QStringLiteral("Profit % must be a number from 0 to 100"); }

const RecordFields& partnerFields() {
  static const RecordFields fields = {{"id"}, {"name"}, {"phone"}, {"address"}, {"profit_percent"}};
  return fields;
}

// Shares of 40, 30 and 20 with the second partner being edited give 60; without an `editedId`, as
// for a new partner, they give 90.
double othersProfitPercent(const RecordSet& partners, std::optional<long long> editedId) {
  double sum = 0;
  for (size_t i = 0; i < partners.size(); ++i) {
    // The first test matters when nobody is being edited: two empty optionals compare equal, so a
    // partner without an id would otherwise be left out of the sum.
    if (editedId && partners.id(i, PartnerId) == editedId) continue;
    sum += partners.amount(i, PartnerProfit);
  }
  return sum;
}

double othersProfitPercent(const Json& partners, std::optional<long long> editedId) {
  return othersProfitPercent(*RecordSet::fromJson(partners, partnerFields()), editedId);
}

// Returns nothing when the share fits. With 70 held by the others, 30 passes and 35 gives a
// message naming 70% and 30. The room never falls below 0, so a share of 0 passes even if the
// others already exceed 100.
std::optional<QString> profitTotalProblem(double others, double percent) {
  const double room = std::max(0.0, 100.0 - others);
  // Shares such as 33.3 + 33.3 + 33.4 add up to a hair over 100 in binary.
  if (percent <= room + 1e-9) return std::nullopt;
  // 15 significant digits drop the binary noise: 100 - 66.6 is stored as about 33.400000000000006
  // and shows as 33.4.
  const auto shown = [](double v) { return QString::number(v, 'g', 15); };
  return QStringLiteral("The other partners already hold %1% of the profit: Profit % can be at most %2")
      .arg(shown(others), shown(room));
}

QString partnerShownName(const RecordSet& partners, size_t record) {
  return partners.text(record, PartnerName, QStringLiteral("No name"));
}

QString partnerShownName(const Json& partner) { return textOf(partner, "name", QStringLiteral("No name")); }

// A character outside the basic plane takes two UTF-16 units, so a leading high surrogate is
// returned with the unit after it; one unit alone would be half a character. Other names give
// their first letter in upper case, and an empty name gives the symbol for an unknown one.
QString initialOf(const QString& shownName) {
  if (shownName.isEmpty()) return symbols::kUnknownInitial;
  if (shownName.size() > 1 && shownName.at(0).isHighSurrogate()) return shownName.left(2);
  return shownName.left(1).toUpper();
}

QString profitChipText(const RecordSet& partners, size_t record) {
  return formats::fmt(partners.amount(record, PartnerProfit)) + QStringLiteral("% profit");
}

// Wraps the partner in an array of one, because a RecordSet is built from a list; it is then
// record 0.
QString profitChipText(const Json& partner) {
  return profitChipText(*RecordSet::fromJson(Json::array({partner}), partnerFields()), 0);
}

PartnerCardText partnerCardText(const RecordSet& partners, size_t record) {
  PartnerCardText t;
  t.name = partnerShownName(partners, record);
  t.initial = initialOf(t.name);
  t.chip = profitChipText(partners, record);
  t.phone = partners.text(record, PartnerPhone);
  t.address = partners.text(record, PartnerAddress);
  return t;
}

// The name and the profit are said for each partner; the phone and address are left out when
// empty, so that no label is heard without its value.
QString partnerCardSaid(const PartnerCardText& t) {
  QStringList said{t.name, t.chip};
  if (!t.phone.isEmpty()) said << QStringLiteral("Phone ") + t.phone;
  if (!t.address.isEmpty()) said << QStringLiteral("Address ") + t.address;
  return said.join(QStringLiteral(", "));
}

// The dotted names read from the nested `partner` object. The partner's id is listed twice because
// partnerCount falls back from one place to the other.
const RecordFields& paymentFields() {
  static const RecordFields fields = {{"partner_id"}, {"partner.id"}, {"partner.name"},
                                      {"amount"},     {"payment_date"}, {"notes"}};
  return fields;
}

double totalPaid(const RecordSet& payments) {
  double sum = 0;
  for (size_t i = 0; i < payments.size(); ++i) sum += payments.amount(i, PaymentAmount);
  return sum;
}

double totalPaid(const Json& payments) { return totalPaid(*RecordSet::fromJson(payments, paymentFields())); }

// Counts distinct partners, not payments: ids 4, 4 and 7 and a payment without an id give 2.
int partnerCount(const RecordSet& payments) {
  QSet<long long> ids;
  for (size_t i = 0; i < payments.size(); ++i) {
    // The nested id is used only where `partner_id` is null, not where it is present but does not
    // read as an id.
    const std::optional<long long> id = payments.isNull(i, PaymentPartnerId) ? payments.id(i, PaymentPartnerObjectId)
                                                                             : payments.id(i, PaymentPartnerId);
    if (id) ids.insert(*id);
  }
  return int(ids.size());
}

int partnerCount(const Json& payments) { return partnerCount(*RecordSet::fromJson(payments, paymentFields())); }

QString paymentPartnerName(const RecordSet& payments, size_t record) {
  return payments.text(record, PaymentPartnerName, QStringLiteral("Unknown Partner"));
}

QString paymentPartnerName(const Json& payment) {
  return paymentPartnerName(*RecordSet::fromJson(Json::array({payment}), paymentFields()), 0);
}

PaymentCardText paymentCardText(const RecordSet& payments, size_t record) {
  PaymentCardText t;
  t.name = paymentPartnerName(payments, record);
  t.initial = initialOf(t.name);
  // Kept as received, unlike the capital cards, whose dates go through ledgerDate.
  t.date = payments.text(record, PaymentDate);
  t.amount = QStringLiteral("Rs ") + formats::fmt(payments.amount(record, PaymentAmount));
  t.notes = payments.text(record, PaymentNotes);
  return t;
}

QString paymentCardSaid(const PaymentCardText& t) {
  // PAID is said as well, because on the card it is only painted and a screen reader could not
  // find it there.
  QStringList said{t.name, t.date, t.amount, QStringLiteral("PAID")};
  if (!t.notes.isEmpty()) said << t.notes;
  return said.join(QStringLiteral(", "));
}

namespace {
// An amount above 0: `message` for what does not read or is not above 0, the shared rule's own
// text for a number too large to keep.
std::variant<double, QString> readAmountAbove0(const QString& text, const QString& message) {
  const typed_number::Amount a = typed_number::readAmount(text);
  // Tested before the general refusal: a number too large to keep would otherwise be answered with
  // `message`, which may ask for an amount above 0.
  if (a.fault == typed_number::Fault::TooLarge || a.fault == typed_number::Fault::TooManyDigits) {
    return typed_number::faultText(QStringLiteral("Amount"), a.fault);
  }
  // Written as a negated comparison so that NaN is refused too; `a.value <= 0` would be false for
  // it.
  if (!a.ok() || !(a.value > 0)) return message;
  return a.value;
}
}  // namespace

std::variant<double, QString> readPaymentAmount(const QString& text) {
  return readAmountAbove0(text, QStringLiteral("Enter an amount above 0"));
}

// One row decides a type's label, sign, colour, icon and total, and both capitalType and
// capitalSums read it from here. The sign and the total must agree: the "+" rows count as
// investments and the "-" rows as withdrawals.
const std::vector<CapitalType>& capitalTypes() {
  static const std::vector<CapitalType> types = {
      {"initial_investment", "Initial Investment", "+", colours::emerald500, "savings", CapitalTotal::Investments},
      {"additional_investment", "Additional Investment", "+", colours::emerald500, "add_circle",
       CapitalTotal::Investments},
      {"withdrawal", "Withdrawal", "-", colours::red500, "arrow_downward", CapitalTotal::Withdrawals},
      {"savings_share", "Savings Share", "+", colours::blue500, "wallet", CapitalTotal::Investments},
      {"profit_share", "Profit Share", "+", colours::emerald500, "trending_up", CapitalTotal::Investments},
      {"loss_share", "Loss Share", "-", colours::red500, "arrow_downward", CapitalTotal::Withdrawals},
  };
  return types;
}

// An unknown key is shown as its own label, in grey and without a sign, and belongs to no total,
// just as capitalSums leaves it out.
CapitalType capitalType(const QString& key) {
  for (const CapitalType& t : capitalTypes()) {
    if (t.key == key) return t;
  }
  return {key, key, QString(), colours::grey500, QStringLiteral("help"), CapitalTotal::None};
}

const RecordFields& capitalFields() {
  static const RecordFields fields = {{"type"}, {"amount"}, {"date"}, {"note"}};
  return fields;
}

// Adds each amount to at most one total: 1000 as initial_investment, 200 as profit_share and 300
// as withdrawal give investments of 1200 and withdrawals of 300.
CapitalSums capitalSums(const RecordSet& transactions) {
  // The keys of each total, as the reply's text holds them.
  std::vector<std::string> investments, withdrawals;
  for (const CapitalType& t : capitalTypes()) {
    if (t.total == CapitalTotal::Investments) investments.push_back(t.key.toStdString());
    if (t.total == CapitalTotal::Withdrawals) withdrawals.push_back(t.key.toStdString());
  }
  const auto isOneOf = [&transactions](size_t r, const std::vector<std::string>& keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::string& key) { return transactions.stringIs(r, CapitalTypeKey, key); });
  };
  CapitalSums s;
  for (size_t r = 0; r < transactions.size(); ++r) {
    if (isOneOf(r, investments)) {
      s.investments += transactions.amount(r, CapitalAmount);
    } else if (isOneOf(r, withdrawals)) {
      s.withdrawals += transactions.amount(r, CapitalAmount);
    }
  }
  return s;
}

CapitalSums capitalSums(const Json& transactions) {
  return capitalSums(*RecordSet::fromJson(transactions, capitalFields()));
}

// Returns record indices and leaves the records where they are. Dates are compared as text, which
// follows time only when the year comes first, then month and day, at fixed widths. A null date
// counts as empty text and goes last. The keys are views into the records' text, so `transactions`
// must outlive the sort.
std::vector<size_t> newestFirst(const RecordSet& transactions) {
  // Each record's date text, read once.
  std::vector<std::pair<std::string_view, size_t>> keyed(transactions.size());
  bool sorted = true;
  for (size_t r = 0; r < keyed.size(); ++r) {
    const RecordSet::Value v = transactions.value(r, CapitalDate);
    keyed[r] = {v.isNull() ? std::string_view() : v.text, r};
    // Equal neighbours count as sorted, which matches the stable sort below: records with the same
    // date keep the server's order either way.
    sorted = sorted && (r == 0 || keyed[r - 1].first >= keyed[r].first);
  }
  // A server that sends the newest first is not sorted again.
  if (!sorted) {
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  }
  std::vector<size_t> order(keyed.size());
  for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
  return order;
}

// The indices are applied to the Json array itself, so record r must stand for element r. Anything
// but an array gives an empty array.
Json sortedByDateText(const Json& transactions) {
  Json out = Json::array();
  if (!transactions.is_array()) return out;
  for (const size_t r : newestFirst(*RecordSet::fromJson(transactions, capitalFields()))) out.push_back(transactions[r]);
  return out;
}

// Text without a readable date is returned unchanged, so the card still shows what was received.
QString ledgerDate(const QString& text) {
  if (const auto d = formats::parseDatePart(text)) return formats::dayMonthYear(*d);
  return text;
}

QString ledgerDate(const Json& value) {
  if (value.is_null()) return {};
  return ledgerDate(json_read::textForm(value));
}

CapitalCardText capitalCardText(const RecordSet& transactions, size_t record) {
  CapitalCardText t;
  t.type = capitalType(transactions.text(record, CapitalTypeKey));
  t.date = transactions.isNull(record, CapitalDate) ? QString() : ledgerDate(transactions.text(record, CapitalDate));
  t.note = transactions.text(record, CapitalNote);
  // A withdrawal of 300 starts with "- Rs ". An unknown type has no sign, which leaves a space in
  // front; capitalCardSaid trims it.
  t.amount = t.type.sign + QStringLiteral(" Rs ") + formats::fmt(transactions.amount(record, CapitalAmount));
  return t;
}

QString capitalCardSaid(const CapitalCardText& t) {
  QStringList said{t.type.label, t.date};
  if (!t.note.isEmpty()) said << t.note;
  said << t.amount.trimmed();
  return said.join(QStringLiteral(", "));
}

std::variant<double, QString> readCapitalAmount(const QString& text) {
  return readAmountAbove0(text, QStringLiteral("Enter a valid amount"));
}

// A missing id becomes an invalid QVariant rather than 0, so that the payment form can tell it
// from a real id with isValid().
QVariant partnerIdData(const RecordSet& partners, size_t record) {
  const std::optional<long long> id = partners.id(record, PartnerId);
  return id ? QVariant::fromValue<qlonglong>(*id) : QVariant();
}

}  // namespace partners
