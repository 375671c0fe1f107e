#include "screens/finance/partners_logic.h"

#include <QSet>
#include <algorithm>
#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"

namespace partners {

using json_read::member;
using json_read::readAmount;
using json_read::readId;
using json_read::textOf;

std::optional<double> readProfitPercent(const QString& text) {
  const auto v = json_read::parseDecimal(QStringView(text));
  if (!v || *v < 0 || *v > 100) return std::nullopt;
  return *v;
}

QString profitPercentMessage() { return QStringLiteral("Profit % must be a number from 0 to 100"); }

QString partnerShownName(const Json& partner) { return textOf(partner, "name", QStringLiteral("No name")); }

QString initialOf(const QString& shownName) {
  if (shownName.isEmpty()) return QStringLiteral("?");
  if (shownName.size() > 1 && shownName.at(0).isHighSurrogate()) return shownName.left(2);
  return shownName.left(1).toUpper();
}

QString profitChipText(const Json& partner) {
  return formats::fmt(readAmount(partner, "profit_percent")) + QStringLiteral("% profit");
}

double totalPaid(const Json& payments) {
  double sum = 0;
  if (payments.is_array()) {
    for (const Json& p : payments) sum += readAmount(p, "amount");
  }
  return sum;
}

int partnerCount(const Json& payments) {
  QSet<long long> ids;
  if (!payments.is_array()) return 0;
  for (const Json& p : payments) {
    std::optional<long long> id;
    const Json& direct = member(p, "partner_id");
    if (!direct.is_null()) {
      id = readId(direct);
    } else {
      id = readId(member(p, "partner"), "id");
    }
    if (id) ids.insert(*id);
  }
  return int(ids.size());
}

QString paymentPartnerName(const Json& payment) {
  return textOf(member(payment, "partner"), "name", QStringLiteral("Unknown Partner"));
}

std::optional<double> readPaymentAmount(const QString& text) {
  const auto v = json_read::parseDecimal(QStringView(text));
  if (!v || !(*v > 0)) return std::nullopt;
  return *v;
}

const std::vector<CapitalType>& capitalTypes() {
  static const std::vector<CapitalType> types = {
      {"initial_investment", "Initial Investment", "+", QColor::fromRgba(0xFF10B981), "savings", CapitalTotal::Investments},
      {"additional_investment", "Additional Investment", "+", QColor::fromRgba(0xFF10B981), "add_circle",
       CapitalTotal::Investments},
      {"withdrawal", "Withdrawal", "-", QColor::fromRgba(0xFFEF4444), "arrow_downward", CapitalTotal::Withdrawals},
      {"savings_share", "Savings Share", "+", QColor::fromRgba(0xFF3B82F6), "wallet", CapitalTotal::Investments},
      {"profit_share", "Profit Share", "+", QColor::fromRgba(0xFF10B981), "trending_up", CapitalTotal::Investments},
      {"loss_share", "Loss Share", "-", QColor::fromRgba(0xFFEF4444), "arrow_downward", CapitalTotal::Withdrawals},
  };
  return types;
}

CapitalType capitalType(const QString& key) {
  for (const CapitalType& t : capitalTypes()) {
    if (t.key == key) return t;
  }
  return {key, key, QString(), QColor::fromRgba(0xFF6B7280), QStringLiteral("help"), CapitalTotal::None};
}

CapitalSums capitalSums(const Json& transactions) {
  CapitalSums s;
  if (!transactions.is_array()) return s;
  for (const Json& t : transactions) {
    const CapitalType type = capitalType(json_read::stringOf(t, "type"));
    if (type.total == CapitalTotal::Investments) s.investments += readAmount(t, "amount");
    if (type.total == CapitalTotal::Withdrawals) s.withdrawals += readAmount(t, "amount");
  }
  return s;
}

Json sortedByDateText(const Json& transactions) {
  std::vector<Json> rows;
  if (transactions.is_array()) rows.assign(transactions.begin(), transactions.end());
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    return textOf(a, "date") > textOf(b, "date");
  });
  Json out = Json::array();
  for (Json& r : rows) out.push_back(std::move(r));
  return out;
}

QString ledgerDate(const Json& value) {
  if (value.is_null()) return {};
  const QString text = json_read::textForm(value);
  if (const auto d = formats::parseDatePart(text)) return formats::dayMonthYear(*d);
  return text;
}

std::optional<double> readCapitalAmount(const QString& text) { return readPaymentAmount(text); }

}  // namespace partners
