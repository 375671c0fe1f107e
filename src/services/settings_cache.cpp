#include "services/settings_cache.h"

#include <QDebug>
#include <exception>
#include <functional>

#include "core/app_error.h"
#include "core/json_read.h"
#include "services/api_service.h"

namespace {

const QString kDefaultCutoff = QStringLiteral("18:00");

QString kindOf(const Json& v) {
  if (v.is_object()) return QStringLiteral("an object");
  if (v.is_array()) return QStringLiteral("a list");
  if (v.is_string()) return QStringLiteral("a string");
  if (v.is_boolean()) return QStringLiteral("a bool");
  if (v.is_null()) return QStringLiteral("null");
  return QStringLiteral("a number");
}

// The list under `key` of a reply, each element a JSON object: an empty list when the key is
// absent or null; anything else fails with a type error.
Json listOf(const Json& reply, const char* key) {
  const Json& value = json_read::member(reply, key);
  if (value.is_null()) return Json::array();
  if (!value.is_array()) {
    throw AppError::type(QStringLiteral("Expected a list under \"%1\", got %2").arg(QLatin1String(key), kindOf(value)));
  }
  for (const Json& entry : value) {
    if (!entry.is_object()) {
      throw AppError::type(
          QStringLiteral("Expected objects in the list \"%1\", got %2").arg(QLatin1String(key), kindOf(entry)));
    }
  }
  return value;
}

// The sidebar-modules reply, flattened: every entry of every group's `items`, in order, a later
// entry with the same key replacing an earlier one.
QMap<QString, SettingsCache::Module> readModules(const Json& reply) {
  QMap<QString, SettingsCache::Module> modules;
  const Json& groups = json_read::member(reply, "groups");
  if (groups.is_null()) return modules;
  if (!groups.is_array()) throw AppError::type(QStringLiteral("Expected a list of module groups, got ") + kindOf(groups));
  for (const Json& group : groups) {
    if (!group.is_object()) throw AppError::type(QStringLiteral("Expected a module group object, got ") + kindOf(group));
    const Json& items = json_read::member(group, "items");
    if (items.is_null()) continue;
    if (!items.is_object()) throw AppError::type(QStringLiteral("Expected a module map, got ") + kindOf(items));
    for (const auto& [key, entry] : items.items()) {
      if (!entry.is_object()) throw AppError::type(QStringLiteral("Expected a module object, got ") + kindOf(entry));
      const QString moduleKey = qstr(key);
      const Json& label = json_read::member(entry, "label");
      modules.insert(moduleKey, SettingsCache::Module{label.is_null() ? moduleKey : json_read::textForm(label),
                                                      json_read::isFlagOn(entry, "show")});
    }
  }
  return modules;
}

// The first entry of a list whose `key` is `key`, or nullptr.
const Json* entryFor(const Json& list, const QString& key) {
  const std::string wanted = key.toStdString();
  for (const Json& entry : list) {
    const Json& k = json_read::member(entry, "key");
    if (k.is_string() && k.get_ref<const std::string&>() == wanted) return &entry;
  }
  return nullptr;
}

// Shown when the list is empty or has no entry for the key; otherwise the entry's `show`.
bool visibleIn(const Json& list, const QString& key) {
  if (list.empty()) return true;
  const Json* entry = entryFor(list, key);
  return !entry || json_read::isFlagOn(*entry, "show");
}

}  // namespace

SettingsCache& SettingsCache::instance() {
  static SettingsCache* cache = new SettingsCache();  // lives for the whole process
  return *cache;
}

SettingsCache::SettingsCache() { reset(); }

void SettingsCache::reset() {
  modules_.clear();
  cutoffTime_ = kDefaultCutoff;
  cards_ = Json::array();
  rentalFormFields_ = Json::array();
  tableColumns_ = Json::array();
  rentalActions_ = Json::array();
  returnFormFields_ = Json::array();
  paymentFormFields_ = Json::array();
  quickActions_ = Json::array();
  passwordSettings_ = Json::object();
}

void SettingsCache::clear() {
  ++generation_;
  reset();
  Q_EMIT changed();
}

// One of the lists the load reads: its request, the member of the reply that holds it and where
// it is kept. (Not in the anonymous namespace: the frame of loadAll holds one.)
struct SettingsListStep {
  QCoro::Task<Json> (*fetch)();
  const char* key;
  Json SettingsCache::*field;
};

QCoro::Task<> SettingsCache::loadAll() {
  const quint64 generation = generation_;
  // (A std::function, not a bare lambda: the coroutine's frame holds it.)
  const std::function<bool()> cleared = [this, generation] { return generation != generation_; };

  // 1. The PIN settings; a failure keeps the old ones and the load goes on.
  try {
    QCoro::Task<Json> fetch = ApiService::fetchPasswordSettings();
    Json settings = co_await fetch;
    if (cleared()) co_return;
    passwordSettings_ = std::move(settings);
  } catch (const std::exception& e) {
    qWarning().noquote() << QStringLiteral("PinSettings failed: ") + errorText(e);
  }
  if (cleared()) co_return;

  try {
    // 2. The sidebar modules (the map is replaced only once the whole reply has been read).
    {
      QCoro::Task<Json> fetch = ApiService::fetchSidebarModules();
      const Json reply = co_await fetch;
      if (cleared()) co_return;
      modules_ = readModules(reply);
    }

    // 3. The cutoff time; a failed request keeps the last loaded value ("18:00" before any).
    try {
      QCoro::Task<Json> fetch = ApiService::fetchBusinessSettings();
      const Json reply = co_await fetch;
      if (cleared()) co_return;
      const Json& cutoff = json_read::member(reply, "cutoff_time");
      cutoffTime_ = cutoff.is_null() ? kDefaultCutoff : json_read::textForm(cutoff);
    } catch (const std::exception& e) {
      qWarning().noquote() << QStringLiteral("SettingsCache: cutoff time not loaded: ") + errorText(e);
    }
    if (cleared()) co_return;

    // 4 to 10. The lists, each replaced as a whole.
    static const SettingsListStep steps[] = {
        {&ApiService::fetchDashboardCards, "cards", &SettingsCache::cards_},
        {&ApiService::fetchRentalFormFields, "fields", &SettingsCache::rentalFormFields_},
        {&ApiService::fetchRentalActions, "actions", &SettingsCache::rentalActions_},
        {&ApiService::fetchRentalTableColumns, "columns", &SettingsCache::tableColumns_},
        {&ApiService::fetchReturnFormFields, "fields", &SettingsCache::returnFormFields_},
        {&ApiService::fetchPaymentFormFields, "fields", &SettingsCache::paymentFormFields_},
        {&ApiService::fetchQuickActions, "actions", &SettingsCache::quickActions_},
    };
    for (const SettingsListStep& step : steps) {
      QCoro::Task<Json> fetch = step.fetch();
      const Json reply = co_await fetch;
      if (cleared()) co_return;
      this->*step.field = listOf(reply, step.key);
    }

    // 11.
    qDebug().noquote() << QStringLiteral("SettingsCache: Loaded ") + QString::number(modules_.size()) +
                              QStringLiteral(" modules");
    qDebug().noquote() << QStringLiteral("[PIN] passwordSettings loaded: ") + json_read::textForm(passwordSettings_);
  } catch (const std::exception& e) {
    qWarning().noquote() << QStringLiteral("SettingsCache load failed: ") + errorText(e);
    co_return;
  }
  Q_EMIT changed();
}

bool SettingsCache::isModuleVisible(const QString& key) const {
  const auto it = modules_.constFind(key);
  return it == modules_.constEnd() || it->show;
}

bool SettingsCache::isCardVisible(const QString& key) const { return visibleIn(cards_, key); }

bool SettingsCache::isRentalFormFieldVisible(const QString& key) const { return visibleIn(rentalFormFields_, key); }

bool SettingsCache::isReturnFieldVisible(const QString& key) const { return visibleIn(returnFormFields_, key); }

bool SettingsCache::isPaymentFieldVisible(const QString& key) const { return visibleIn(paymentFormFields_, key); }

bool SettingsCache::isRentalFormFieldRequired(const QString& key) const {
  const Json* entry = entryFor(rentalFormFields_, key);
  return entry && json_read::isFlagOn(*entry, "required");
}

QString SettingsCache::getRentalFormFieldLabel(const QString& key, const QString& fallback) const {
  const Json* entry = entryFor(rentalFormFields_, key);
  if (!entry) return fallback;
  const Json& label = json_read::member(*entry, "label");
  return label.is_null() ? fallback : json_read::textForm(label);
}
