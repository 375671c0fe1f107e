#include "screens/finance/separation_logic.h"

#include <optional>

#include "core/json_read.h"
#include "core/typed_number.h"
#include "ui/symbols.h"

namespace separation {

QString figureText(const Json& object, const char* key) {
  const Json& value = json_read::member(object, key);
  if (value.is_null()) return QStringLiteral("Rs 0");
  return QStringLiteral("Rs ") + json_read::textForm(value);
}

const Json& partnersOf(const Json& reply) {
  static const Json empty = Json::array();
  const Json& list = json_read::member(reply, "partners");
  return list.is_array() ? list : empty;
}

QString partnerCountText(const Json& reply) {
  return QString::number(partnersOf(reply).size()) + QStringLiteral(" partners");
}

PartnerRow partnerRow(const Json& partner) {
  PartnerRow row;
  const Json& name = json_read::member(partner, "name");
  row.name = name.is_null() ? QStringLiteral("Unknown") : json_read::textForm(name);
  row.initial = row.name.isEmpty() ? symbols::kUnknownInitial : row.name.left(1).toUpper();
  row.initialInvestment = figureText(partner, "initial_investment");
  row.total = figureText(partner, "total");
  return row;
}

namespace {
std::optional<double> readSeparationField(const QString& text, const QString& label, typed_number::AmountRule rule,
                                          QString& message) {
  const typed_number::Amount a = typed_number::readAmount(text, rule);
  if (a.ok() || a.fault == typed_number::Fault::Empty) return a.value;
  message = a.fault == typed_number::Fault::NotNumber
                ? label + QStringLiteral(" must be a plain number, such as 150000 or 2500.50")
                : typed_number::faultText(label, a.fault, rule);
  return std::nullopt;
}
}  // namespace

std::variant<Inputs, QString> readInputs(const QString& assets, const QString& liabilities) {
  Inputs in;
  QString message;
  const auto a = readSeparationField(assets, QStringLiteral("Total Assets Current Value"), {}, message);
  if (!a) return message;
  const auto l = readSeparationField(liabilities, QStringLiteral("External Liabilities / Loans"),
                                     {true, typed_number::kLargestAmount}, message);
  if (!l) return message;
  in.totalAssetsValue = *a;
  in.externalLiabilities = *l;
  return in;
}

}  // namespace separation
