#include "services/sync_manager.h"

#include "core/startup_gate.h"

#include <QDebug>
#include <qcoro/qcorosignal.h>
#include <QSet>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "platform/clock.h"
#include "platform/connectivity.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/local_database_service.h"
#include "services/rental_list.h"
#include "services/server_changes.h"

namespace {

void syncLog(const QString& line) { qDebug().noquote() << line; }

QString failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return errorText(e);
  } catch (...) {
    return QStringLiteral("unknown failure");
  }
}

// A list member of a reply: absent or null reads as empty; anything else but a list is refused.
const Json& listMember(const Json& reply, const char* key) {
  static const Json empty = Json::array();
  const Json& v = json_read::member(reply, key);
  if (v.is_null()) return empty;
  if (!v.is_array()) throw AppError::type(QStringLiteral("The sync reply's %1 is not a list").arg(QLatin1String(key)));
  return v;
}

// A string-or-null member; any other type is refused.
std::optional<QString> optionalString(const Json& object, const char* key) {
  const Json& v = json_read::member(object, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) throw AppError::type(QStringLiteral("The sync reply's %1 is not a string").arg(QLatin1String(key)));
  return qstr(v.get_ref<const std::string&>());
}

// A record id of a result: one that names no record (0, "x", 2.5) counts as none, so the record
// keeps the id it has.
std::optional<qint64> optionalId(const Json& object, const char* key) {
  const std::optional<long long> id = json_read::readId(object, key);
  if (!id) return std::nullopt;
  return qint64(*id);
}

// Logs the pulled records of `entity` that were not stored, with why (ids only).
void logRefused(const QString& entity, const QStringList& reasons) {
  if (reasons.isEmpty()) return;
  const qsizetype shown = std::min<qsizetype>(reasons.size(), 5);
  QString line = QStringLiteral("[SYNC] REFUSED %1 pulled %2 record(s), not stored: ").arg(reasons.size()).arg(entity) +
                 reasons.mid(0, shown).join(QStringLiteral("; "));
  if (reasons.size() > shown) line += QStringLiteral("; and %1 more").arg(reasons.size() - shown);
  syncLog(line);
}

// Logs what the pulled records of `entity` contradicted and how the store settled it (ids and
// client uuids only).
void logSettled(const QString& entity, const QStringList& notes) {
  if (notes.isEmpty()) return;
  const qsizetype shown = std::min<qsizetype>(notes.size(), 5);
  QString line = QStringLiteral("[SYNC] CONTRADICTED %1 time(s) in the pulled %2, settled: ").arg(notes.size()).arg(entity) +
                 notes.mid(0, shown).join(QStringLiteral("; "));
  if (notes.size() > shown) line += QStringLiteral("; and %1 more").arg(notes.size() - shown);
  syncLog(line);
}

const Json& requireObject(const Json& v, const char* what) {
  if (!v.is_object()) throw AppError::type(QStringLiteral("A sync %1 is not an object").arg(QLatin1String(what)));
  return v;
}

// The result status that the server gives for each operation.
bool statusFits(const std::optional<QString>& status, const QString& operation) {
  if (!status) return false;
  static const QHash<QString, QString> fits = {
      {QStringLiteral("created"), QStringLiteral("create")},
      {QStringLiteral("updated"), QStringLiteral("update")},
      {QStringLiteral("returned"), QStringLiteral("return")},
      {QStringLiteral("deleted"), QStringLiteral("delete")},
  };
  return fits.value(*status) == operation;
}

struct Entry {
  qint64 id;
  QString entityType;
  QString operation;
  QString clientUuid;
  QString label;
};

struct PushResult {
  QString clientUuid;
  std::optional<qint64> serverId;
  std::optional<QString> status;
  int entry = -1;  // the queue entry it answers
};

struct PushError {
  QString clientUuid;
  std::optional<QString> message;
  int entry = -1;
};

}  // namespace

// What the server answered for one push, as the steps that record it in the store, and how far
// they got. (Not in the anonymous namespace: the manager keeps one that the store could not
// record.)
struct PushOutcome {
  enum class Kind {
    Deleted,  // the record's local row goes
    Synced,   // the record learns its server id; the operations it names have been applied
    Left,     // the operation leaves the queue
    Refused,  // the operation stays, refused, with the server's message
  };
  struct Step {
    Kind kind;
    QString table;
    QString clientUuid;
    std::optional<qint64> serverId;
    QList<qint64> appliedEntryIds;
    qint64 entryId = 0;
    std::optional<QString> message;
  };
  qint64 tenantId = 0;  // the shop that pushed
  std::vector<Step> steps;
  size_t recorded = 0;  // the steps the store has recorded, in order
  int answered = 0;     // operations that received a result or a refusal
  QList<SyncManager::RefusedOperation> refused;
};

namespace {

// The record's name for the user: the label kept with the operation, else the name it carries.
QString labelOf(const Json& entry) {
  const QString label = json_read::stringOf(entry, "label");
  if (!label.isEmpty()) return label;
  return json_read::stringOf(json_read::member(entry, "payload"), "name");
}

// Sends the operations and reads the reply into the steps that record it. Each result answers one
// operation of its client uuid (the one whose operation fits its status, else the first not yet
// answered); each error then names the first operation of its client uuid that is still
// unanswered, which the store keeps back, refused, with the server's message. Every other
// operation of a client uuid that received a result leaves the queue.
QCoro::Task<PushOutcome> sendPush(const Json& queue, SyncManager::Pass pass) {
  std::vector<Entry> entries;
  Json operations = Json::array();
  for (const Json& e : queue) {
    entries.push_back(Entry{e["id"].get<qint64>(), qstr(e["entity_type"].get<std::string>()),
                            qstr(e["operation"].get<std::string>()), qstr(e["client_uuid"].get<std::string>()),
                            labelOf(e)});
    Json op = Json::object();
    op["entity"] = e["entity_type"];
    op["operation"] = e["operation"];
    op["client_uuid"] = e["client_uuid"];
    op["data"] = e["payload"];
    operations.push_back(std::move(op));
  }

  auto pushing = ApiService::syncPush(std::move(operations), pass.token, pass.scope);
  const Json reply = co_await pushing;
  pass.requireCurrent();

  std::vector<bool> answered(entries.size(), false);
  const auto firstUnanswered = [&](const QString& uuid, const std::optional<QString>& status) {
    int fallback = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (answered[i] || entries[i].clientUuid != uuid) continue;
      if (statusFits(status, entries[i].operation)) return int(i);
      if (fallback < 0) fallback = int(i);
    }
    return fallback;
  };

  std::vector<PushResult> results;
  QSet<QString> resultUuids;
  for (const Json& r : listMember(reply, "results")) {
    requireObject(r, "result");
    const std::optional<QString> uuid = optionalString(r, "client_uuid");
    PushResult result{uuid.value_or(QString()), optionalId(r, "server_id"), optionalString(r, "status")};
    if (!uuid) continue;
    resultUuids.insert(*uuid);
    result.entry = firstUnanswered(*uuid, result.status);
    if (result.entry >= 0) answered[size_t(result.entry)] = true;
    results.push_back(std::move(result));
  }

  std::vector<PushError> errors;
  std::vector<bool> refused(entries.size(), false);
  for (const Json& x : listMember(reply, "errors")) {
    requireObject(x, "error");
    const std::optional<QString> uuid = optionalString(x, "client_uuid");
    if (!uuid) continue;
    const Json& message = json_read::member(x, "message");
    PushError error{*uuid, message.is_null() ? std::nullopt : std::optional<QString>(json_read::textForm(message))};
    error.entry = firstUnanswered(*uuid, std::nullopt);
    if (error.entry >= 0) {
      answered[size_t(error.entry)] = true;
      refused[size_t(error.entry)] = true;
    }
    errors.push_back(std::move(error));
  }

  // The operations that leave the queue.
  std::vector<bool> leaving(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    leaving[i] = resultUuids.contains(entries[i].clientUuid) && !refused[i];
  }
  const auto leavingIdsOf = [&](const QString& uuid) {
    QList<qint64> ids;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (leaving[i] && entries[i].clientUuid == uuid) ids.append(entries[i].id);
    }
    return ids;
  };

  PushOutcome outcome;
  outcome.tenantId = pass.tenantId;
  using Kind = PushOutcome::Kind;
  for (const PushResult& result : results) {
    if (result.entry < 0) continue;
    const Entry& entry = entries[size_t(result.entry)];
    if (result.status == QStringLiteral("deleted")) {
      outcome.steps.push_back({Kind::Deleted, entry.entityType, result.clientUuid, std::nullopt, {}, 0, std::nullopt});
    } else {
      outcome.steps.push_back({Kind::Synced, entry.entityType, result.clientUuid, result.serverId,
                               leavingIdsOf(result.clientUuid), 0, std::nullopt});
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (leaving[i]) outcome.steps.push_back({Kind::Left, QString(), QString(), std::nullopt, {}, entries[i].id, std::nullopt});
  }
  for (const PushError& error : errors) {
    if (error.entry < 0) continue;
    const Entry& entry = entries[size_t(error.entry)];
    outcome.steps.push_back({Kind::Refused, QString(), QString(), std::nullopt, {}, entry.id, error.message});
    outcome.refused.append(SyncManager::RefusedOperation{entry.id, entry.entityType, entry.operation,
                                                         entry.clientUuid, entry.label,
                                                         error.message.value_or(QString())});
  }
  for (const bool a : answered) outcome.answered += a ? 1 : 0;
  co_return outcome;
}

// Records a push's outcome in the store, from its first step not recorded yet; each step the
// store has taken is counted at once, so that a failure leaves `outcome.recorded` at the step
// that failed and a later call takes up from there. With a pass, stops once it is no longer
// current.
QCoro::Task<> recordPush(LocalDatabaseService& store, PushOutcome& outcome, const SyncManager::Pass* pass) {
  using Kind = PushOutcome::Kind;
  const qint64 tenant = outcome.tenantId;
  for (; outcome.recorded < outcome.steps.size(); ++outcome.recorded) {
    if (pass) pass->requireCurrent();
    const PushOutcome::Step& step = outcome.steps[outcome.recorded];
    switch (step.kind) {
      case Kind::Deleted: {
        auto deleting = store.deleteLocalRow(step.table, step.clientUuid, tenant);
        co_await deleting;
        break;
      }
      case Kind::Synced: {
        auto marking = store.markSynced(step.table, step.clientUuid, step.serverId, step.appliedEntryIds, tenant);
        co_await marking;
        break;
      }
      case Kind::Left: {
        auto removing = store.removeFromQueue(step.entryId);
        co_await removing;
        break;
      }
      case Kind::Refused: {
        auto refusing = store.markQueueRefused(step.entryId, step.message);
        co_await refusing;
        break;
      }
    }
  }
}

// The operations one push carries: those not refused, and of each record only as far as the
// first operation that repeats an operation of it already in the push (the server answers by
// client uuid and kind alone, so two updates of one record in one push could not be told
// apart). The record's later operations wait for the next push, in order.
Json nextBatch(const Json& queue, bool& heldBack) {
  heldBack = false;
  Json batch = Json::array();
  QHash<QString, QSet<QString>> kinds;
  QSet<QString> waiting;
  for (const Json& e : queue) {
    if (json_read::isTrue(json_read::member(e, "refused"))) continue;
    const QString uuid = json_read::stringOf(e, "client_uuid");
    const QString operation = json_read::stringOf(e, "operation");
    if (waiting.contains(uuid) || kinds[uuid].contains(operation)) {
      waiting.insert(uuid);
      heldBack = true;
      continue;
    }
    kinds[uuid].insert(operation);
    batch.push_back(e);
  }
  return batch;
}

}  // namespace

bool SyncManager::Pass::current() const {
  return !scope.isNull() && AuthService::sessionSerial() == serial;
}

void SyncManager::Pass::requireCurrent() const {
  if (!current()) throw AppError(QStringLiteral("The session changed during the sync pass; its results are dropped"));
}

QCoro::Task<> SyncManager::stopPass() {
  passAgain_ = false;
  if (!syncing_) co_return;
  delete passScope_.data();  // aborts the pass's request
  auto idle = untilIdle();
  co_await idle;
}

QCoro::Task<> SyncManager::untilIdle() {
  // passEnded comes after the pass has lowered its flag; another pass may have begun by then.
  while (syncing_) {
    auto ending = qCoro(this, &SyncManager::passEnded);
    co_await ending;
  }
}

SyncManager& SyncManager::instance() {
  static SyncManager* manager = new SyncManager();  // lives until the process ends
  return *manager;
}

const QStringList& SyncManager::pulledEntities() {
  static const QStringList entities = {
      QStringLiteral("items"),          QStringLiteral("customers"), QStringLiteral("rentals"),
      QStringLiteral("rental_items"),   QStringLiteral("payments"),  QStringLiteral("loader_incomes"),
      QStringLiteral("partners"),       QStringLiteral("partner_payments"),
      QStringLiteral("locations"),      QStringLiteral("item_locations"), QStringLiteral("purchases")};
  return entities;
}

QString SyncManager::lastPullKey(qint64 tenantId) { return LocalDatabaseService::lastPullKey(tenantId); }

QCoro::Task<qint64> SyncManager::currentTenant() {
  auto reading = AuthService::getUser();
  const Json user = co_await reading;
  const qint64 tenant = json_read::readId(user, "tenant_id").value_or(0);
  co_return tenant;
}

QCoro::Task<> SyncManager::init() {
  auto opening = LocalDatabaseService::instance().init();
  co_await opening;
  // A store that could not open (a full disk, say) is reported once start-up has the window;
  // passes then fail with "Local store is not available" and nothing is lost.
  const QString storeProblem = LocalDatabaseService::instance().openError();
  if (Connectivity::isInstalled()) {
    QObject::disconnect(subscription_);
    subscription_ = connect(&Connectivity::instance(), &Connectivity::onlineChanged, this, [this](bool online) {
      const bool wasOffline = !online_;
      updateConnectivityFromResult(online);
      if (online_ && wasOffline) spawn(syncNow(), QStringLiteral("[SYNC] pass"));
    });
  }
  spawn(firstPass(), QStringLiteral("[SYNC] pass"));
  if (!storeProblem.isEmpty()) throw AppError(storeProblem);
}

QCoro::Task<> SyncManager::firstPass() {
  // The connection state (the connectivity backend: plug-ins and a bus call) and the pass are
  // nothing the first page needs to be painted; without a session the pass ends at once, and the
  // backend loads when a pass first asks.
  auto painted = startup_gate::passed();
  co_await painted;
  auto passing = syncNow();
  co_await passing;
}

void SyncManager::readConnectivity() { updateConnectivity(); }

void SyncManager::updateConnectivity() {
  // Without a connectivity service the machine counts as online, as when a check fails.
  updateConnectivityFromResult(Connectivity::isInstalled() ? Connectivity::instance().isOnline() : true);
}

void SyncManager::updateConnectivityFromResult(bool online) { online_ = online; }

struct SyncManager::PassEnd {
  SyncManager* manager;
  ~PassEnd() {
    manager->syncing_ = false;
    delete manager->passScope_.data();
    // Told after this pass has fully ended, never from inside it; work queued meanwhile goes out
    // with the next pass.
    QMetaObject::invokeMethod(manager, [m = manager] { Q_EMIT m->passEnded(); }, Qt::QueuedConnection);
    if (std::exchange(manager->passAgain_, false)) {
      QMetaObject::invokeMethod(
          manager, [m = manager] { spawn(m->syncNow(), QStringLiteral("[SYNC] pass")); }, Qt::QueuedConnection);
    }
  }
};

QCoro::Task<bool> SyncManager::syncNow() {
  if (syncing_) {
    syncLog(QStringLiteral("[SYNC] skip: already syncing"));
    lastProblem_.clear();
    co_return false;
  }
  lastProblem_.clear();
  const std::optional<QString>& token = AuthService::token();
  if (!token || token->isEmpty()) {
    syncLog(QStringLiteral("[SYNC] SKIP: no auth token (token is null or empty)"));
    co_return false;
  }
  syncLog(QStringLiteral("[SYNC] Token OK (len=%1)").arg(token->size()));
  syncing_ = true;
  // The pass belongs to the session held now.
  Pass pass;
  pass.token = *token;
  pass.tenantId = AuthService::storedTenantId();
  pass.serial = AuthService::sessionSerial();
  pass.scope = new QObject(this);
  passScope_ = pass.scope;
  const PassEnd lower{this};

  updateConnectivity();
  if (!online_) {
    syncLog(QStringLiteral("[SYNC] SKIP: offline"));
    lastProblem_ = QStringLiteral("No Internet Connection");
    co_return false;
  }

  std::exception_ptr failure;
  QString stage = QStringLiteral("push");
  try {
    auto pushing = pushPending(pass);
    co_await pushing;
    stage = QStringLiteral("pull");
    auto pulling = pullServer(pass);
    co_await pulling;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // What the server holds is not known now: a pull that did not end may have missed changes
    // of others, so the lists read before count as out of date.
    server_changes::note();
    syncLog(QStringLiteral("[SYNC] ERROR: ") + failureText(failure));
    // C++ failures carry no stack trace; the line names the stage of the pass instead.
    syncLog(QStringLiteral("[SYNC] STACK: in the ") + stage);
    lastProblem_ = userText(failure);
    // A notice, not the server's page: a reply's body quoted in a refusal is cut short.
    if (lastProblem_.size() > 200) lastProblem_ = lastProblem_.left(200) + QStringLiteral("...");
    co_return false;
  }
  // Whatever any device of the shop changed before this pull is known now: a list read before it
  // and unchanged by it still holds.
  server_changes::notePassCompleted();
  const QDateTime now = Clock::current();
  syncLog(QStringLiteral("[SYNC] OK at ") + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
  co_return true;
}

QCoro::Task<qint64> SyncManager::enqueueOperation(QString clientUuid, QString entity, QString operation, Json payload,
                                                  QString label) {
  auto reading = currentTenant();
  const qint64 tenant = co_await reading;
  auto queueing = LocalDatabaseService::instance().enqueue(clientUuid, entity, operation, std::move(payload), tenant,
                                                           label);
  const qint64 id = co_await queueing;
  passForQueuedWork();
  co_return id;
}

QCoro::Task<qint64> SyncManager::saveAndQueue(QString table, QString clientUuid, Json record, QString syncStatus,
                                              std::optional<qint64> serverId, QString operation, Json payload,
                                              qint64 tenantId, QString label) {
  auto saving = LocalDatabaseService::instance().saveAndEnqueue(table, clientUuid, std::move(record), syncStatus,
                                                                serverId, operation, std::move(payload), tenantId,
                                                                label);
  const qint64 id = co_await saving;
  passForQueuedWork();
  co_return id;
}

void SyncManager::passForQueuedWork() {
  if (syncing_) {
    passAgain_ = true;
    return;
  }
  spawn(syncNow(), QStringLiteral("[SYNC] pass"));
}

// --- Refused operations ------------------------------------------------------------------

QString SyncManager::refusalText(const QString& entity, const QString& operation, const QString& label,
                                 const QString& message) {
  QString noun = QStringLiteral("record");
  if (entity == QLatin1String("items")) noun = QStringLiteral("item");
  else if (entity == QLatin1String("customers")) noun = QStringLiteral("customer");
  else if (entity == QLatin1String("rentals")) noun = QStringLiteral("rental");
  // A rental is named by its number as it stands; other records by their name in quotes.
  QString record;
  if (label.trimmed().isEmpty()) {
    record = (noun == QLatin1String("item") ? QStringLiteral("an ") : QStringLiteral("a ")) + noun;
  } else if (noun == QLatin1String("rental")) {
    record = noun + u' ' + label.simplified();
  } else {
    record = noun + QStringLiteral(" \"") + label.simplified() + u'"';
  }
  QString what;
  if (operation == QLatin1String("create")) what = QStringLiteral("the new ") + record;
  else if (operation == QLatin1String("update")) what = QStringLiteral("the changes to ") + record;
  else if (operation == QLatin1String("return")) what = QStringLiteral("the return of ") + record;
  else if (operation == QLatin1String("delete")) what = QStringLiteral("the deletion of ") + record;
  else what = QStringLiteral("a change to ") + record;
  QString text = QStringLiteral("The server refused ") + what;
  const QString said = message.simplified();
  return said.isEmpty() ? text + u'.' : text + QStringLiteral(": ") + said;
}

QString SyncManager::RefusedOperation::text() const { return refusalText(entity, operation, label, message); }

QCoro::Task<QList<SyncManager::RefusedOperation>> SyncManager::refusedOperations() {
  QList<RefusedOperation> out;
  if (!AuthService::hasToken()) co_return out;
  auto reading = LocalDatabaseService::instance().getPendingQueue(AuthService::storedTenantId());
  const Json queue = co_await reading;
  for (const Json& e : queue) {
    if (!json_read::isTrue(json_read::member(e, "refused"))) continue;
    out.append(RefusedOperation{e["id"].get<qint64>(), json_read::stringOf(e, "entity_type"),
                                json_read::stringOf(e, "operation"), json_read::stringOf(e, "client_uuid"), labelOf(e),
                                json_read::stringOf(e, "last_error")});
  }
  co_return out;
}

int SyncManager::refusedCount() const {
  if (!AuthService::hasToken() || refusedTenant_ != AuthService::storedTenantId()) return 0;
  return refusedCount_;
}

QCoro::Task<> SyncManager::refreshRefusedCount() {
  const qint64 tenant = AuthService::hasToken() ? AuthService::storedTenantId() : -1;
  int count = 0;
  try {
    auto reading = refusedOperations();
    const QList<RefusedOperation> refused = co_await reading;
    count = int(refused.size());
  } catch (const std::exception& e) {
    // No store: nothing can have been refused.
    syncLog(QStringLiteral("[SYNC] refused operations not read: ") + errorText(e));
  }
  const int before = refusedCount();
  refusedCount_ = count;
  refusedTenant_ = tenant;
  if (refusedCount() != before) Q_EMIT refusedCountChanged(refusedCount());
}

QCoro::Task<SyncManager::RetryOutcome> SyncManager::retryRefused(qint64 entryId) {
  LocalDatabaseService& store = LocalDatabaseService::instance();
  auto allowing = store.allowAgain(entryId);
  const bool allowed = co_await allowing;
  if (!allowed) {
    auto counting = refreshRefusedCount();
    co_await counting;
    co_return RetryOutcome::Gone;
  }
  // One pass of its own: a pass that is running may have read the queue before the entry was
  // let go again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto idle = untilIdle();
    co_await idle;
    auto syncing = syncNow();
    co_await syncing;
    if (!syncing_) break;
  }
  auto reading = store.getQueueEntry(entryId);
  const Json entry = co_await reading;
  auto counting = refreshRefusedCount();
  co_await counting;
  if (entry.is_null()) co_return RetryOutcome::Accepted;
  if (json_read::isTrue(json_read::member(entry, "refused"))) co_return RetryOutcome::RefusedAgain;
  co_return RetryOutcome::Waiting;
}

namespace {

// The server's copy of a record, read afresh; null when the server has none. Only the records
// whose operations the queue carries (items, customers, rentals) are read.
QCoro::Task<Json> serverCopy(QString entity, qint64 serverId) {
  // The list is read for the ids; the record found is decoded whole from its own text.
  const RecordFields idOnly = {RecordField("id")};
  const auto find = [serverId](const RecordSet& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      if (list.id(i, 0) == std::optional<long long>(serverId)) return decodeJson(list.rawJson(i));
    }
    return Json();
  };
  if (entity == QLatin1String("items")) {
    auto fetching = ApiService::fetchItems(idOnly);
    const Records list = co_await fetching;
    co_return find(*list);
  }
  if (entity == QLatin1String("customers")) {
    auto fetching = ApiService::fetchCustomers(idOnly);
    const Records list = co_await fetching;
    co_return find(*list);
  }
  if (entity == QLatin1String("rentals")) {
    auto fetching = ApiService::fetchRentalDetail(serverId);
    Json rental = co_await fetching;
    co_return rental;
  }
  co_return Json();
}

}  // namespace

QCoro::Task<QString> SyncManager::discardRefused(qint64 entryId) {
  LocalDatabaseService& store = LocalDatabaseService::instance();
  const qint64 tenant = AuthService::storedTenantId();
  auto reading = store.getQueueEntry(entryId);
  const Json entry = co_await reading;
  if (entry.is_null()) {
    auto counting = refreshRefusedCount();
    co_await counting;
    co_return QString();
  }
  const QString table = json_read::stringOf(entry, "entity_type");
  const QString uuid = json_read::stringOf(entry, "client_uuid");
  auto removing = store.removeFromQueue(entryId);
  co_await removing;
  auto counting = refreshRefusedCount();
  co_await counting;

  // The record as the server holds it takes the place of the local copy.
  QString problem;
  try {
    auto finding = store.getByClientUuid(table, uuid, tenant);
    const Json local = co_await finding;
    std::optional<long long> serverId = json_read::readId(json_read::member(entry, "payload"), "id");
    if (!serverId) serverId = json_read::readId(local, "_server_id");
    auto queueReading = store.getPendingQueue(tenant);
    const Json queue = co_await queueReading;
    bool stillQueued = false;
    for (const Json& e : queue) stillQueued = stillQueued || json_read::stringOf(e, "client_uuid") == uuid;
    Json record;
    if (serverId) {
      auto fetching = serverCopy(table, *serverId);
      record = co_await fetching;
    }
    if (record.is_object()) {
      Json records = Json::array();
      records.push_back(std::move(record));
      auto storing = store.replaceAll(table, std::move(records), tenant);
      const QStringList settled = co_await storing;
      logSettled(table, settled);
    } else if (!stillQueued) {
      // The server has no such record (a creation it refused): nothing of it stays here.
      auto dropping = store.deleteLocalRow(table, uuid, tenant);
      co_await dropping;
    }
  } catch (const std::exception& e) {
    syncLog(QStringLiteral("[SYNC] discarded entry %1 not read again: ").arg(entryId) + errorText(e));
    problem = userText(e);
  }
  co_return problem;
}

namespace {

// The failure of a pass that sends nothing because the store cannot record what the server would
// answer (the store's own failure goes to the log).
AppError storeCannotRecord(const std::exception_ptr& failure, const QString& what) {
  QString cause = failureText(failure);
  if (cause.startsWith(QLatin1String("Exception: "))) cause.remove(0, 11);
  return AppError::withUserText(what + QStringLiteral(": ") + cause,
                                failure_text::syncNotRecordable(userText(failure) == failure_text::outOfSpace()));
}

}  // namespace

QCoro::Task<> SyncManager::tellRefused(const QList<RefusedOperation>& refused) {
  if (refused.isEmpty()) co_return;
  for (const RefusedOperation& r : refused) {
    // The server's message may name a customer: it stays out of the log.
    syncLog(QStringLiteral("[SYNC] REFUSED: %1 %2 (queue entry %3)").arg(r.entity, r.operation).arg(r.id));
  }
  Q_EMIT operationsRefused(refused);
  auto counting = refreshRefusedCount();
  co_await counting;
}

QCoro::Task<> SyncManager::pushPending(Pass pass) {
  LocalDatabaseService& store = LocalDatabaseService::instance();
  // The answer to an earlier push that the store could not record comes first: until it is
  // recorded, nothing is sent (its operations would go out again as if never sent).
  if (const std::shared_ptr<PushOutcome> held = unrecorded_) {
    std::exception_ptr failure;
    try {
      auto recording = recordPush(store, *held, nullptr);
      co_await recording;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) throw storeCannotRecord(failure, QStringLiteral("The answer to an earlier push is still not recorded"));
    unrecorded_.reset();
    syncLog(QStringLiteral("[SYNC] the answer to an earlier push is recorded"));
    // Its refusals are told to the shop that pushed them.
    if (held->tenantId == pass.tenantId) {
      auto telling = tellRefused(held->refused);
      co_await telling;
    } else {
      auto counting = refreshRefusedCount();
      co_await counting;
    }
  }

  // A push per round while operations wait behind others of their record; each round must
  // settle something, and no more rounds than operations.
  for (int round = 0;; ++round) {
    auto reading = store.getPendingQueue(pass.tenantId);
    const Json queue = co_await reading;
    pass.requireCurrent();
    bool heldBack = false;
    const Json batch = nextBatch(queue, heldBack);
    if (batch.empty()) co_return;

    // Nothing goes out while the store cannot record what comes back.
    std::exception_ptr failure;
    try {
      auto checking = store.checkWritable();
      co_await checking;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) throw storeCannotRecord(failure, QStringLiteral("Nothing is pushed"));
    pass.requireCurrent();

    PushOutcome outcome;
    try {
      auto pushing = sendPush(batch, pass);
      outcome = co_await pushing;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // A pass of a session that has ended leaves the queue as it is.
      if (!pass.current()) std::rethrow_exception(failure);
      // Every operation sent keeps the failure's text and stays queued for the next pass; the
      // refused ones, not sent, keep the server's message.
      const QString text = failureText(failure);
      try {
        for (const Json& e : batch) {
          auto marking = store.markQueueError(e["id"].get<qint64>(), text);
          co_await marking;
        }
      } catch (...) {
        // The push's own failure is the one reported.
      }
      std::rethrow_exception(failure);
    }

    // The server has applied the push: what it answered is recorded, or kept for the next pass
    // when the store cannot take it now.
    try {
      auto recording = recordPush(store, outcome, &pass);
      co_await recording;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // A pass of a session that has ended drops its results.
      if (!pass.current()) std::rethrow_exception(failure);
      unrecorded_ = std::make_shared<PushOutcome>(std::move(outcome));
      throw storeCannotRecord(failure, QStringLiteral("The push's answer is not recorded"));
    }
    auto telling = tellRefused(outcome.refused);
    co_await telling;
    if (!heldBack || outcome.answered == 0 || round + 1 >= int(queue.size())) co_return;
  }
}

QCoro::Task<> SyncManager::pullServer(Pass pass) {
  LocalDatabaseService& store = LocalDatabaseService::instance();
  const qint64 tenantId = pass.tenantId;
  const QString key = lastPullKey(tenantId);
  auto reading = store.getMeta(key);
  const std::optional<QString> stored = co_await reading;
  const QString since = stored.value_or(QString::fromLatin1(kEpoch));
  pass.requireCurrent();

  auto pulling = ApiService::syncPull(since, pass.token, pass.scope);
  Json reply = co_await pulling;
  pass.requireCurrent();

  Json data = Json::object();
  if (Json* d = reply.is_object() && reply.contains("data") ? &reply["data"] : nullptr; d && !d->is_null()) {
    if (!d->is_object()) throw AppError::type(QStringLiteral("The sync reply's data is not an object"));
    data = std::move(*d);
  }
  const std::optional<QString> serverTime = optionalString(reply, "server_time");

  // Records that others changed: the lists read before this answer came may be out of date (those
  // read after it hold the changes already). The rentals list is out of date only when the records
  // it carries changed.
  bool changed = false;
  bool rentalsChanged = false;
  for (const QString& entity : pulledEntities()) {
    const Json& list = json_read::member(data, entity.toUtf8().constData());
    if (!list.is_array() || list.empty()) continue;
    changed = true;
    rentalsChanged = rentalsChanged || RentalList::carries(entity);
  }
  if (changed) {
    server_changes::note(rentalsChanged ? server_changes::Touches::Anything
                                        : server_changes::Touches::NotTheRentalsList);
  }

  // The whole reply is checked before anything is stored. A record without a usable id is
  // refused (reported here, not stored); the others are stored.
  for (const QString& entity : pulledEntities()) {
    const Json& list = json_read::member(data, entity.toUtf8().constData());
    if (list.is_null()) continue;
    if (!list.is_array()) throw AppError::type(QStringLiteral("The sync reply's %1 is not a list").arg(entity));
    QStringList reasons;
    for (const Json& record : list) {
      if (!record.is_object()) throw AppError::type(QStringLiteral("A pulled %1 record is not an object").arg(entity));
      if (const std::optional<QString> refusal = LocalDatabaseService::pulledRecordRefusal(record)) reasons << *refusal;
    }
    if (reasons.isEmpty()) continue;
    Json& records = data[entity.toStdString()];
    Json kept = Json::array();
    for (Json& record : records) {
      if (!LocalDatabaseService::pulledRecordRefusal(record)) kept.push_back(std::move(record));
    }
    records = std::move(kept);
    logRefused(entity, reasons);
  }
  for (const QString& entity : pulledEntities()) {
    const std::string name = entity.toStdString();
    if (!data.contains(name) || !data[name].is_array() || data[name].empty()) continue;
    pass.requireCurrent();
    auto storing = store.replaceAll(entity, std::move(data[name]), tenantId);
    const QStringList settled = co_await storing;
    logSettled(entity, settled);
  }
  if (serverTime) {
    pass.requireCurrent();
    auto saving = store.setMeta(key, *serverTime);
    co_await saving;
  }
}
