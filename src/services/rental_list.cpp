#include "services/rental_list.h"

#include <QCryptographicHash>
#include <QFuture>
#include <cstring>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "core/app_config.h"
#include "core/app_error.h"
#include "core/cutoff_time.h"
#include "core/heap_trim.h"
#include "core/poll.h"
#include "core/worker_result.h"
#include "platform/clock.h"
#include "services/server_changes.h"
#include "services/settings_cache.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/sync_manager.h"

// --- The fields ------------------------------------------------------------------------------

namespace rental_fields {

const RecordFields& all() {
  // In the order of Field.
  static const RecordFields f = {
      {"id"},
      {"rental_number"},
      {"status"},
      {"billing_name"},
      {"customer_phone"},
      {"cnic_number"},
      {"reference_name"},
      {"reference_phone"},
      {"start_datetime"},
      {"created_at"},
      {"return_datetime"},
      {"expected_return_date"},
      {"billing_days"},
      {"total_amount"},
      {"current_due"},
      {"balance_amount"},
      {"advance_amount"},
      {"customer.name"},
      {"customer.phone"},
      RecordField::lines("rental_items", "quantity", "item.name"),
      RecordField::quantitySum("rental_items", "quantity"),
  };
  return f;
}

}  // namespace rental_fields

// --- Decoding ----------------------------------------------------------------------------

namespace rental_decode {

namespace {

// The records of a decoded reply, each of which must be an object.
Records objectsOnly(Records records) {
  for (const RecordRef r : *records) {
    if (!r.rawJson().starts_with('{')) {
      throw AppError::type(QStringLiteral("A record of the rental list is not an object"));
    }
  }
  return records;
}

}  // namespace

Records decodeRentals(std::string_view utf8) { return objectsOnly(record_set::decode(utf8, rental_fields::all())); }

Records decodeRentalBytes(QByteArray utf8) {
  // Room for the parser's padding where the bytes lie (a large block grows in place), so that
  // the records keep these bytes as their text and no copy of them is made.
  const qsizetype size = utf8.size();
  utf8.resize(size + record_set::paddedForDecode());
  std::memset(utf8.data() + size, 0, size_t(record_set::paddedForDecode()));
  utf8.resize(size);
  return objectsOnly(record_set::decode(std::move(utf8), rental_fields::all()));
}

Records decodeArrived(record_set::ListReading& reading, QByteArray utf8, QByteArray body) {
  return objectsOnly(reading.finish(std::move(utf8), std::move(body)));
}

Records fromJsonList(const Json& list) {
  Json objects = Json::array();
  if (list.is_array()) {
    for (const Json& r : list) {
      if (r.is_object()) objects.push_back(r);
    }
  }
  return RecordSet::fromJson(objects, rental_fields::all());
}

Records fromJson(const Json& rental) {
  Json one = Json::array();
  one.push_back(rental.is_object() ? rental : Json::object());
  return RecordSet::fromJson(one, rental_fields::all());
}

Json toJsonList(const RecordSet& records, size_t limit) {
  Json out = Json::array();
  for (size_t i = 0; i < records.size() && i < limit; ++i) out.push_back(records.json(i));
  return out;
}

}  // namespace rental_decode

// --- RentalList ----------------------------------------------------------------------------

struct RentalList::Pending {
  quint64 changes = 0;  // server_changes::rentalsCount() as the read began
  bool done = false;
  Records result;
  std::exception_ptr error;
};

RentalList::RentalList(QObject* parent)
    : QObject(parent), snapshot_(std::make_shared<const RecordSet>()) {}

RentalList& RentalList::instance() {
  static RentalList* list = new RentalList();
  return *list;
}

QByteArray RentalList::currentOwner() {
  const std::optional<QString>& token = AuthService::token();
  QCryptographicHash digest(QCryptographicHash::Sha256);
  digest.addData(app_config::apiBaseUrl().toUtf8());
  digest.addData(QByteArrayView("\n"));
  if (token) digest.addData(token->toUtf8());
  return digest.result();
}

Records RentalList::snapshot() const {
  if (loaded_ && owner_ != currentOwner()) return std::make_shared<const RecordSet>();
  return snapshot_;
}

bool RentalList::loaded() const { return loaded_ && owner_ == currentOwner(); }

namespace {

// The last moment at or before `now` at which the clock can change what an open rental owes: the
// day's start, or the shop's daily cutoff (read as the return charge reads it) once it has passed
// that day. A cutoff at or before midnight is the day's start; one past the day's end is never
// reached.
QDateTime lastDueMoment(const QDateTime& now, const QString& cutoffTime) {
  const QDateTime midnight(now.date(), QTime(0, 0));
  const long long minutes = cutoff_time::parse(cutoffTime).minutes();
  if (minutes <= 0 || minutes >= 24 * 60) return midnight;
  const QDateTime cutoff(now.date(), QTime(int(minutes / 60), int(minutes % 60)));
  return cutoff <= now ? cutoff : midnight;
}

}  // namespace

bool RentalList::holds() const {
  return loaded() && read_ && server_changes::rentalsCount() == changesAtRead_ &&
         server_changes::passesCompleted() > passesAtRead_ && withinBound();
}

bool RentalList::withinBound() const {
  const QDateTime now = Clock::current();
  return readAt_.isValid() && readAt_ <= now && readAt_.secsTo(now) < kHeldForSecs &&
         readAt_ >= lastDueMoment(now, SettingsCache::instance().cutoffTime());
}

bool RentalList::carries(const QString& entity) {
  return entity == u"rentals" || entity == u"rental_items" || entity == u"payments" || entity == u"customers" ||
         entity == u"items";
}

void RentalList::letGoOf(Records previous) {
  // A large list let go leaves its heap pages free: they are given back a little later, once the
  // pages that showed it have let it go too. Where this was its last holder, it is freed on a
  // worker thread, never on the window's.
  if (!previous) return;
  const bool large = previous->size() > heap_trim::kLargeList;
  heap_trim::letGo(std::move(previous), large);
}

void RentalList::replace(Records records) {
  letGoOf(std::exchange(snapshot_, records ? std::move(records) : std::make_shared<const RecordSet>()));
  read_ = false;
  loaded_ = true;
  owner_ = currentOwner();
  ++generation_;
  emit changed();
}

void RentalList::clear() {
  letGoOf(std::exchange(snapshot_, std::make_shared<const RecordSet>()));
  read_ = false;
  loaded_ = false;
  owner_.clear();
  ++generation_;
  emit changed();
}

QCoro::Task<Records> RentalList::fetchAndDecode() {
  // The list's first windows are read while its last bytes still come.
  auto reading = std::make_shared<record_set::ListReading>(rental_fields::all());
  auto fetching = ApiService::fetchRentalsRaw(reading);
  ApiService::RawReply reply = co_await fetching;
  auto decoding = runOnWorker<Records>([reply = std::move(reply), reading = std::move(reading)]() mutable {
    QByteArray text = ApiService::replyUtf8(reply.body, reply.contentType);
    // The reply's bytes become the records' text: one holder of them, so that they are kept
    // (and padded) where they lie.
    return rental_decode::decodeArrived(*reading, std::move(text), std::move(reply.body));
  });
  WorkerResult<Records> decoded = co_await decoding;
  co_return decoded.take();
}

QCoro::Task<Records> RentalList::current() {
  // A list whose read began once the last pass had ended, with nothing changed since, is as new
  // as a read now: the caller's pass (just ended) found nothing to change it. Two pages that synced
  // side by side so read it once.
  const bool readSinceLastPass = loaded() && read_ && server_changes::rentalsCount() == changesAtRead_ &&
                                 passesAtRead_ == server_changes::passesCompleted() && withinBound();
  if ((holds() || readSinceLastPass) && !pending_) co_return snapshot();
  auto reading = reload();
  Records records = co_await reading;
  co_return records;
}

QCoro::Task<> RentalList::keepCurrent() {
  if (keeping_ || !loaded() || holds() || !SyncManager::instance().isOnline() || !AuthService::hasToken()) co_return;
  keeping_ = true;
  try {
    auto syncing = SyncManager::instance().syncNow();
    co_await syncing;
    auto settling = SyncManager::instance().untilIdle();
    co_await settling;
    auto reading = current();
    co_await reading;
  } catch (const std::exception&) {
    // The list shown stays; the next call tries again.
  }
  keeping_ = false;
}

QCoro::Task<Records> RentalList::reload() {
  if (std::shared_ptr<Pending> running = pending_) {
    // A read that began before something it carries changed (a write the caller has just sent)
    // would answer what the server held before: the caller reads again once it has ended.
    const bool current = running->changes == server_changes::rentalsCount();
    auto waiting = poll::until([running] { return running->done; });
    co_await waiting;
    if (!current) {
      auto again = reload();
      Records records = co_await again;
      co_return records;
    }
    if (running->error) std::rethrow_exception(running->error);
    // A copy: QCoro's return_value moves from an lvalue it is given, which would empty the
    // shared result for the other callers still waiting.
    Records shared = running->result;
    co_return shared;
  }
  auto mine = std::make_shared<Pending>();
  mine->changes = server_changes::rentalsCount();
  pending_ = mine;
  try {
    const QByteArray owner = currentOwner();
    const quint64 changes = server_changes::rentalsCount();
    const quint64 passes = server_changes::passesCompleted();
    const QDateTime readAt = Clock::current();
    auto loading = fetchAndDecode();
    Records records = co_await loading;
    mine->result = records;
    // A list that arrives after a sign-out or a change of server is not kept.
    if (owner == currentOwner()) {
      replace(std::move(records));
      read_ = true;
      readAt_ = readAt;
      changesAtRead_ = changes;
      passesAtRead_ = passes;
    }
  } catch (...) {
    mine->error = std::current_exception();
  }
  mine->done = true;
  if (pending_ == mine) pending_.reset();
  if (mine->error) std::rethrow_exception(mine->error);
  Records result = mine->result;  // a copy, as above
  co_return result;
}
