#pragma once
// What the separation calculator reads and shows, without widgets. Every figure comes from the
// server and is shown as it came: "Rs " followed by the value's own JSON text.
#include <QString>
#include <variant>

#include "core/json.h"

namespace separation {

// "Rs " and the member's JSON text as it came (a string without its quotation marks, 150000.0
// stays 150000.0); "Rs 0" when the member is absent or null.
QString figureText(const Json& object, const char* key);

// The reply's partners: its `partners` list; absent, null or not a list counts as empty.
const Json& partnersOf(const Json& reply);
// "<n> partners" (also for one).
QString partnerCountText(const Json& reply);

// One partner row.
struct PartnerRow {
  QString initial;  // the name's first character upper-cased; "?" for an empty name
  QString name;     // "Unknown" when absent or null
  QString initialInvestment;
  QString total;
};
PartnerRow partnerRow(const Json& partner);

// The two inputs read by the forms' shared rule (core/typed_number.h). An empty field counts 0;
// text that does not read as a plain number (1,000, a word), assets below 0 or a number too large
// to keep answer the message that names the field. Liabilities may be negative.
struct Inputs {
  double totalAssetsValue = 0;
  double externalLiabilities = 0;
};
std::variant<Inputs, QString> readInputs(const QString& assets, const QString& liabilities);

}  // namespace separation
