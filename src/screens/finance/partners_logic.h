#pragma once
// The pure rules of the partner pages: the profit share typed in the partner form, the figures
// of the partner payments, and the capital ledger's transaction types, totals and order.
#include <QColor>
#include <QString>
#include <QVariant>
#include <optional>
#include <variant>
#include <vector>

#include "core/json.h"
#include "services/record_set.h"

namespace partners {

// --- Partners ---------------------------------------------------------------------------------

// Every number typed in these forms is read by the forms' shared rule (core/typed_number.h).

// What the partners page reads of each partner (services/record_set.h), in the order of
// partnerFields().
enum PartnerField { PartnerId, PartnerName, PartnerPhone, PartnerAddress, PartnerProfit };
const RecordFields& partnerFields();

// The Profit % field read as a number from 0 to 100 (blanks around allowed), or the message.
std::variant<double, QString> readProfitPercent(const QString& text);
// The message shown when the Profit % field does not read as a number from 0 to 100.
QString profitPercentMessage();
// The sum of `profit_percent` over the partners other than the one with `editedId` (all of them
// for a new partner); unreadable shares count 0.
double othersProfitPercent(const RecordSet& partners, std::optional<long long> editedId);
double othersProfitPercent(const Json& partners, std::optional<long long> editedId);
// Why `percent` cannot be given: it would bring the partners' total above 100 (a share of 0
// always can). The message names what the others already hold.
std::optional<QString> profitTotalProblem(double others, double percent);
// The name a card shows: the text form of `name`, "No name" when absent.
QString partnerShownName(const RecordSet& partners, size_t record);
QString partnerShownName(const Json& partner);
// The first character of a shown name, upper-cased; "?" for the empty text.
QString initialOf(const QString& shownName);
// "34% profit" for 33.5 (absent or unreadable counts 0).
QString profitChipText(const RecordSet& partners, size_t record);
QString profitChipText(const Json& partner);

// What a partner card shows.
struct PartnerCardText {
  QString name;     // "No name" when absent
  QString initial;
  QString chip;     // "34% profit"
  QString phone;    // empty: no phone row
  QString address;  // empty: no address row
};
PartnerCardText partnerCardText(const RecordSet& partners, size_t record);
// What the card says, as assistive technology reads it: name, chip, "Phone ...", "Address ...".
QString partnerCardSaid(const PartnerCardText& card);

// --- Partner payments ---------------------------------------------------------------------

// What the payments page reads of each payment (services/record_set.h), in the order of
// paymentFields().
enum PaymentField { PaymentPartnerId, PaymentPartnerObjectId, PaymentPartnerName, PaymentAmount, PaymentDate, PaymentNotes };
const RecordFields& paymentFields();

// The sum of `amount` over the payments, signs kept.
double totalPaid(const RecordSet& payments);
double totalPaid(const Json& payments);
// The number of distinct partner ids: `partner_id`, else the `id` inside `partner`; only JSON
// integers count.
int partnerCount(const RecordSet& payments);
int partnerCount(const Json& payments);
// The name on a payment card: the partner's name, "Unknown Partner" when absent.
QString paymentPartnerName(const RecordSet& payments, size_t record);
QString paymentPartnerName(const Json& payment);

// What a payment card shows.
struct PaymentCardText {
  QString name;
  QString initial;
  QString date;    // as received; empty when absent
  QString amount;  // "Rs 500"
  QString notes;   // empty: no notes box
};
PaymentCardText paymentCardText(const RecordSet& payments, size_t record);
// What the card says, as assistive technology reads it: name, date, amount, "PAID", the notes.
QString paymentCardSaid(const PaymentCardText& card);
// The Amount field of the payment form read as a number above 0, or the message.
std::variant<double, QString> readPaymentAmount(const QString& text);

// --- Capital transactions -------------------------------------------------------------------

enum class CapitalTotal { Investments, Withdrawals, None };

struct CapitalType {
  QString key;
  QString label;
  QString sign;   // "+", "-" or empty
  QColor colour;
  QString glyph;  // an icon name
  CapitalTotal total;
};

// The six types in chip order.
const std::vector<CapitalType>& capitalTypes();
// The row of a type key; a key outside the table gives its own text as label, no sign, grey.
CapitalType capitalType(const QString& key);

struct CapitalSums {
  double investments = 0;
  double withdrawals = 0;
  double net() const { return investments - withdrawals; }
};
// What the ledger reads of each transaction, in the order of capitalFields().
enum CapitalField { CapitalTypeKey, CapitalAmount, CapitalDate, CapitalNote };
const RecordFields& capitalFields();

CapitalSums capitalSums(const RecordSet& transactions);
CapitalSums capitalSums(const Json& transactions);

// The order of the ledger: by the text form of `date` (empty when absent), greatest first;
// equal texts keep their order. The indexes of the records, in that order.
std::vector<size_t> newestFirst(const RecordSet& transactions);
Json sortedByDateText(const Json& transactions);

// The date of a card: "5 Mar 2024" from 2024-03-05 or 2024-03-05T10:00:00; a text that is not a
// date unchanged; absent: empty.
QString ledgerDate(const QString& text);
QString ledgerDate(const Json& value);

// What a transaction card shows.
struct CapitalCardText {
  CapitalType type;
  QString date;
  QString note;    // empty: no note line
  QString amount;  // "+ Rs 500"; " Rs 100" for a type outside the table
};
CapitalCardText capitalCardText(const RecordSet& transactions, size_t record);
// What the card says: type, date, note, amount.
QString capitalCardSaid(const CapitalCardText& card);
// The Amount field of the capital form read as a number above 0, or the message.
std::variant<double, QString> readCapitalAmount(const QString& text);

// A partner as a picker entry holds it: its id, or no data when the record has none (such an
// entry is refused when chosen, never sent as partner 0).
QVariant partnerIdData(const RecordSet& partners, size_t record);

}  // namespace partners
