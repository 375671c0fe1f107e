#include "screens/reports/catalogue_report_logic.h"

#include <algorithm>
#include <cmath>

#include "core/formats.h"
#include "core/json_read.h"

namespace catalogue_report {

qint64 wholeQuantity(const Json& value) {
  // An integer past the signed 64-bit range (kept unsigned by the decoder) is no count: 0.
  if (value.is_number_integer()) return json_read::readWhole(value).value_or(0);
  if (!value.is_number() && !value.is_string()) return 0;
  const auto number = json_read::tryReadAmount(value);
  if (!number || std::fabs(*number) > 1e15) return 0;
  return qint64(std::trunc(*number));
}

QString wholeText(WholeSum sum) {
  // Digit by digit from the end, on the magnitude (which the most negative sum still has).
  const bool negative = sum < 0;
  unsigned __int128 left = negative ? -static_cast<unsigned __int128>(sum) : static_cast<unsigned __int128>(sum);
  QString digits;
  do {
    digits.prepend(QChar(u'0' + int(left % 10)));
    left /= 10;
  } while (left != 0);
  if (negative) digits.prepend(u'-');
  return digits;
}

QString catalogueMoneyText(double amount) { return QStringLiteral("Rs ") + formats::fmt(amount); }

namespace {
Row rowOf(Kind kind, const Json& r) {
  Row row;
  const Json& name = json_read::member(r, "name");
  row.name = name.is_null() ? QStringLiteral("Unknown") : json_read::textForm(name);
  row.quantity = wholeQuantity(json_read::member(r, "quantity"));
  if (kind == Kind::Stock) {
    row.purchasePrice = json_read::readAmount(r, "purchase_price");
    row.value = json_read::readAmount(r, "total_value");
  } else {
    row.revenue = json_read::readAmount(r, "revenue");
  }
  return row;
}

// The top revenue as the bars read it: absent counts 0, a text that is no number 1.
double topRevenue(const Json& r) {
  const Json& v = json_read::member(r, "revenue");
  if (v.is_null()) return 0;
  return json_read::tryReadAmount(v).value_or(1.0);
}
}  // namespace

const Json& entriesOf(Kind kind, const Json& reply) {
  return kind == Kind::Stock ? json_read::member(reply, "items") : reply;
}

View viewOf(Kind kind, const Json& reply) {
  View view;
  const Json& list = entriesOf(kind, reply);
  std::vector<std::pair<size_t, Row>> rows;
  if (list.is_array()) {
    rows.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) rows.emplace_back(i, rowOf(kind, list[i]));
  }
  if (kind == Kind::Stock) {
    view.totalMoney = json_read::readAmount(reply, "total_value");
    view.totalQty = wholeQuantity(json_read::member(reply, "total_quantity"));
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.value > b.second.value; });
  } else {
    for (const auto& [entry, row] : rows) {
      view.totalMoney += row.revenue;
      view.totalQty += row.quantity;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.revenue > b.second.revenue; });
    const double top = rows.empty() ? 1.0 : topRevenue(list[rows.front().first]);
    for (auto& [entry, row] : rows) row.bar = top > 0 ? std::clamp(row.revenue / top, 0.0, 1.0) : 0.0;
  }
  view.rows.reserve(rows.size());
  view.order.reserve(rows.size());
  for (auto& [entry, row] : rows) {
    view.rows.push_back(std::move(row));
    view.order.push_back(entry);
  }
  return view;
}

Records shownEntries(Kind kind, const Json& reply, const View& view) {
  const Json& list = entriesOf(kind, reply);
  Json shown = Json::array();
  for (size_t entry : view.order) shown.push_back(list[entry]);
  // The rows already hold what the cards show: the records only keep each entry in its place.
  static const RecordFields fields = {{"name"}};
  return record_set::decode(shown.dump(), fields);
}

}  // namespace catalogue_report
