#include "services/dashboard_cache.h"

#include <optional>

#include "core/json_read.h"
#include "core/json_write.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "services/auth_service.h"

namespace {

const QString kSummary = QStringLiteral("dash_summary_v1");
const QString kSummaryTime = QStringLiteral("dash_summary_ts_v1");
const QString kSummaryShop = QStringLiteral("dash_summary_tenant_v1");
const QString kRentals = QStringLiteral("dash_rentals_v1");
const QString kRentalsShop = QStringLiteral("dash_rentals_tenant_v1");

constexpr std::size_t kMaxRentals = 30;

// The shop of the signed-in session, when there is one.
QCoro::Task<std::optional<qint64>> currentShop() {
  QCoro::Task<Json> reading = AuthService::getUser();
  const Json user = co_await reading;
  const std::optional<long long> tenant = json_read::readId(user, "tenant_id");
  if (!tenant || *tenant <= 0) co_return std::nullopt;
  co_return qint64(*tenant);
}

// Writes a value under `key` stamped with `shop`: the old stamp goes first, so a half-finished
// save never shows one shop's value under another shop's stamp.
void writeStamped(const QString& key, const QString& shopKey, qint64 shop, const Json& value) {
  const QString text = QString::fromStdString(json_write::write(value));
  Preferences& prefs = Preferences::instance();
  prefs.remove(shopKey);
  prefs.setString(key, text);
  prefs.setInt(shopKey, shop);
}

// The value under `key` when it was stamped with the current shop; null otherwise or when the
// text is empty or not JSON.
QCoro::Task<Json> readStamped(QString key, QString shopKey) {
  QCoro::Task<std::optional<qint64>> asking = currentShop();
  const std::optional<qint64> shop = co_await asking;
  if (!shop) co_return Json();
  const Preferences& prefs = Preferences::instance();
  if (prefs.getInt(shopKey) != shop) co_return Json();
  const std::optional<QString> text = prefs.getString(key);
  if (!text || text->isEmpty()) co_return Json();
  Json value = decodeJson(*text);
  co_return value;
}

}  // namespace

QCoro::Task<> DashboardCache::saveSummary(Json summary) {
  try {
    QCoro::Task<std::optional<qint64>> asking = currentShop();
    const std::optional<qint64> shop = co_await asking;
    if (!shop) co_return;
    writeStamped(kSummary, kSummaryShop, *shop, summary);
    Preferences::instance().setInt(kSummaryTime, Clock::instance().now().toMSecsSinceEpoch());
  } catch (...) {
  }
}

QCoro::Task<> DashboardCache::saveRentals(Json rentals) {
  try {
    if (!rentals.is_array()) co_return;
    QCoro::Task<std::optional<qint64>> asking = currentShop();
    const std::optional<qint64> shop = co_await asking;
    if (!shop) co_return;
    Json first = Json::array();
    for (std::size_t i = 0; i < rentals.size() && i < kMaxRentals; ++i) first.push_back(rentals[i]);
    writeStamped(kRentals, kRentalsShop, *shop, first);
  } catch (...) {
  }
}

QCoro::Task<Json> DashboardCache::loadSummary() {
  Json value;
  try {
    QCoro::Task<Json> reading = readStamped(kSummary, kSummaryShop);
    value = co_await reading;
  } catch (...) {
    value = Json();
  }
  if (!value.is_object()) value = Json();
  co_return value;
}

QCoro::Task<Json> DashboardCache::loadRentals() {
  Json value;
  try {
    QCoro::Task<Json> reading = readStamped(kRentals, kRentalsShop);
    value = co_await reading;
  } catch (...) {
    value = Json();
  }
  if (!value.is_array()) value = Json();
  co_return value;
}

Json DashboardCache::figuresOnly(const Json& summary) {
  if (!summary.is_object()) return Json();
  Json out = Json::object();
  for (auto it = summary.begin(); it != summary.end(); ++it) {
    const Json& v = it.value();
    const bool figure = v.is_number() || v.is_boolean() || v.is_null() ||
                        (v.is_string() && json_read::tryReadAmount(v).has_value());
    if (figure) out[it.key()] = v;
  }
  return out;
}

void DashboardCache::forgetCustomers() {
  try {
    Preferences& prefs = Preferences::instance();
    prefs.remove(kRentals);
    prefs.remove(kRentalsShop);
    // The summary stays for its shop, with its figures alone.
    const std::optional<QString> text = prefs.getString(kSummary);
    if (!text || text->isEmpty()) return;
    Json summary;
    try {
      summary = decodeJson(*text);
    } catch (...) {
    }
    if (!summary.is_object()) {
      prefs.remove(kSummary);  // not readable as a summary, so nothing worth keeping
      return;
    }
    const Json kept = figuresOnly(summary);
    if (kept != summary) prefs.setString(kSummary, QString::fromStdString(json_write::write(kept)));
  } catch (...) {
  }
}
