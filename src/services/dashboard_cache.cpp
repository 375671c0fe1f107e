#include "services/dashboard_cache.h"

#include <QFuture>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <functional>
#include <optional>

#include <qcoro/qcorofuture.h>

#include "core/json_read.h"
#include "core/json_write.h"
#include "core/poll.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "services/auth_service.h"
#include "services/rental_list.h"

namespace {

const QString kSummary = QStringLiteral("dash_summary_v1");
const QString kSummaryTime = QStringLiteral("dash_summary_ts_v1");
const QString kSummaryShop = QStringLiteral("dash_summary_tenant_v1");
const QString kRentals = QStringLiteral("dash_rentals_v1");
const QString kRentalsShop = QStringLiteral("dash_rentals_tenant_v1");

constexpr std::size_t kMaxRentals = 30;

// The saves, written on workers of the thread pool: one at a time, each kind's newest asked for
// winning, and never beside a sign-out's removal.
struct Writes {
  QMutex lock;
  // The order number of the last summary and of the last rentals written (under the lock).
  quint64 summaryWritten = 0;
  quint64 rentalsWritten = 0;
};
Writes& writes() {
  static Writes* w = new Writes();  // lives until the process ends, as the workers may
  return *w;
}
// Order numbers handed out to the saves (on the window's thread).
std::atomic<quint64> asked{0};
// Sign-outs so far (changed under the lock).
std::atomic<quint64> signOuts{0};
// Saves handed to a worker and not yet written.
std::atomic<int> pending{0};

// The shop of the signed-in session, when there is one.
QCoro::Task<std::optional<qint64>> currentShop() {
  QCoro::Task<Json> reading = AuthService::getUser();
  const Json user = co_await reading;
  const std::optional<long long> tenant = json_read::readId(user, "tenant_id");
  if (!tenant || *tenant <= 0) co_return std::nullopt;
  co_return qint64(*tenant);
}

// The changes that store `text` under `key` stamped with `shop`: the old stamp goes first, so a
// half-finished save never shows one shop's value under another shop's stamp.
QList<Preferences::Change> stamped(const QString& key, const QString& shopKey, qint64 shop, const QString& text) {
  return {{shopKey, std::nullopt}, {key, QVariant(text)}, {shopKey, QVariant(shop)}};
}

// What a sign-out leaves of a stored summary text: the figures alone (the same text when that is
// all it holds), or nothing when it is not a summary.
std::optional<QString> figuresLeft(const QString& text) {
  Json summary;
  try {
    summary = decodeJson(text);
  } catch (...) {
  }
  if (!summary.is_object()) return std::nullopt;
  const Json kept = DashboardCache::figuresOnly(summary);
  if (kept == summary) return text;
  return QString::fromStdString(json_write::write(kept));
}

// Runs `write` on a worker and completes when it has run; the loads wait for it meanwhile.
QCoro::Task<> onWorker(std::function<void()> write) {
  ++pending;
  QFuture<void> writing = QtConcurrent::run([write = std::move(write)] {
    try {
      write();
    } catch (...) {
      // A save that fails leaves what was stored before.
    }
    --pending;
  });
  co_await writing;
}

// Writes the first rentals of a list (made by `first` on the worker) stamped with `shop`.
QCoro::Task<> writeRentals(std::function<Json()> first, qint64 shop) {
  const quint64 order = ++asked;
  const quint64 signOutsThen = signOuts.load();
  auto writing = onWorker([first = std::move(first), shop, order, signOutsThen] {
    const QString text = QString::fromStdString(json_write::write(first()));
    Writes& w = writes();
    const QMutexLocker locked(&w.lock);
    // A sign-out since this was asked for removed what it would have written; a later save wins.
    if (signOuts.load() != signOutsThen || order < w.rentalsWritten) return;
    w.rentalsWritten = order;
    Preferences::instance().write(stamped(kRentals, kRentalsShop, shop, text));
  });
  co_await writing;
}

// The value under `key` when it was stamped with the current shop; null otherwise or when the
// text is empty or not JSON. Waits for the saves asked for before.
QCoro::Task<Json> readStamped(QString key, QString shopKey) {
  auto saved = poll::until([] { return pending.load() == 0; });
  co_await saved;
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
    const quint64 order = ++asked;
    const quint64 signOutsThen = signOuts.load();
    const qint64 writtenAt = Clock::instance().now().toMSecsSinceEpoch();
    auto writing = onWorker([summary = std::move(summary), shop = *shop, order, signOutsThen, writtenAt] {
      QString text = QString::fromStdString(json_write::write(summary));
      Writes& w = writes();
      const QMutexLocker locked(&w.lock);
      if (order < w.summaryWritten) return;  // a later save wins
      w.summaryWritten = order;
      Preferences& prefs = Preferences::instance();
      if (signOuts.load() != signOutsThen) {
        // A sign-out came between the save and this write: what it would have left of it.
        const std::optional<QString> left = figuresLeft(text);
        if (!left) {
          prefs.write({{kSummary, std::nullopt}});
          return;
        }
        text = *left;
      }
      QList<Preferences::Change> changes = stamped(kSummary, kSummaryShop, shop, text);
      changes.append({kSummaryTime, QVariant(writtenAt)});
      prefs.write(changes);
    });
    co_await writing;
  } catch (...) {
  }
}

QCoro::Task<> DashboardCache::saveRentals(Json rentals) {
  try {
    if (!rentals.is_array()) co_return;
    QCoro::Task<std::optional<qint64>> asking = currentShop();
    const std::optional<qint64> shop = co_await asking;
    if (!shop) co_return;
    auto writing = writeRentals(
        [rentals = std::move(rentals)] {
          Json first = Json::array();
          for (std::size_t i = 0; i < rentals.size() && i < kMaxRentals; ++i) first.push_back(rentals[i]);
          return first;
        },
        *shop);
    co_await writing;
  } catch (...) {
  }
}

QCoro::Task<> DashboardCache::saveRentalRecords(Records rentals) {
  try {
    if (!rentals) co_return;
    QCoro::Task<std::optional<qint64>> asking = currentShop();
    const std::optional<qint64> shop = co_await asking;
    if (!shop) co_return;
    auto writing = writeRentals(
        [rentals = std::move(rentals)]() mutable {
          Json first = rental_decode::toJsonList(*rentals, kMaxRentals);
          // The list is let go here, on the worker, should this be its last holder.
          rentals.reset();
          return first;
        },
        *shop);
    co_await writing;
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
    // A save being written now ends first; those asked for before and not yet written see the
    // sign-out and leave what it leaves.
    Writes& w = writes();
    const QMutexLocker locked(&w.lock);
    ++signOuts;
    Preferences& prefs = Preferences::instance();
    prefs.remove(kRentals);
    prefs.remove(kRentalsShop);
    // The summary stays for its shop, with its figures alone.
    const std::optional<QString> text = prefs.getString(kSummary);
    if (!text || text->isEmpty()) return;
    const std::optional<QString> left = figuresLeft(*text);
    if (!left) {
      prefs.remove(kSummary);  // not readable as a summary, so nothing worth keeping
      return;
    }
    if (*left != *text) prefs.setString(kSummary, *left);
  } catch (...) {
  }
}
