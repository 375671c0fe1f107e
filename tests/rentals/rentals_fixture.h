#pragma once
// Helpers shared by the rentals tests: the local time zone and the clock set for one test, snack
// bars collected as they are queued, a shop on the fake shop server with a rental made as the
// rental form makes it.
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "api/api_test_util.h"
#include "core/json.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "platform/clock.h"
#include "services/api_service.h"
#include "services/settings_cache.h"
#include "store/sync_fixture.h"
#include "support/fake_shop.h"
#include "ui/messenger.h"

namespace rentals_test {

using api_test::failureOf;
using api_test::run;

inline Json parse(const char* text) { return Json::parse(text); }

// The process's local time zone for the life of the guard (TZ and tzset, as the C library and Qt
// read it).
class TzGuard {
public:
  explicit TzGuard(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~TzGuard() {
    if (had_) {
      qputenv("TZ", old_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }
  TzGuard(const TzGuard&) = delete;
  TzGuard& operator=(const TzGuard&) = delete;

private:
  bool had_;
  QByteArray old_;
};

// A manual clock standing at `now` for the life of the guard.
class ClockGuard {
public:
  explicit ClockGuard(const QDateTime& now) {
    auto clock = std::make_unique<ManualClock>(now);
    clock_ = clock.get();
    previous_ = Clock::install(std::move(clock));
  }
  ~ClockGuard() { Clock::install(std::move(previous_)); }
  ManualClock& clock() { return *clock_; }

private:
  ManualClock* clock_;
  std::unique_ptr<Clock> previous_;
};

// Every snack bar the messenger shows, each hidden at once so that the next one follows.
class Snacks {
public:
  explicit Snacks(ui::Messenger& messenger) : messenger_(&messenger) {
    connection_ = QObject::connect(&messenger, &ui::Messenger::snackBarShown, &messenger, [this](const QString& text) {
      texts.append(text);
      QTimer::singleShot(0, messenger_, [m = messenger_] { m->hideCurrentSnackBar(); });
    });
  }
  ~Snacks() { QObject::disconnect(connection_); }
  Snacks(const Snacks&) = delete;
  Snacks& operator=(const Snacks&) = delete;
  // The texts without the PIN guard's "PIN skip" notices.
  QStringList shown() const {
    QStringList out;
    for (const QString& t : texts) {
      if (!t.startsWith(QStringLiteral("PIN skip"))) out << t;
    }
    return out;
  }
  bool waitFor(const QString& text, int timeoutMs = test_support::ceilingMs()) const {
    return QTest::qWaitFor([this, text] { return shown().contains(text); }, timeoutMs);
  }
  QStringList texts;

private:
  ui::Messenger* messenger_;
  QMetaObject::Connection connection_;
};

// A line object of the rental form's body.
inline Json formLine(long long itemId, long long quantity, long long days, double rate) {
  Json line = Json::object();
  line["item_id"] = itemId;
  line["quantity"] = quantity;
  line["billing_days"] = days;
  line["rate_amount"] = rate;
  return line;
}

// A rental created through the REST client as the rental form creates it; answers the server's
// record.
// Without a CNIC the shop registers no customer for it.
inline Json createRentalAsTheForm(Json lines, double advance, const QString& billingName, const QString& start,
                                  const QString& cnic = QString()) {
  return run(ApiService::createRental(std::nullopt, std::move(lines), advance, 0.0, billingName, cnic, std::nullopt,
                                      QStringLiteral("0300 1234567"),
                                      QString(), QStringLiteral("Asad"), QStringLiteral("0321 7654321"),
                                      std::nullopt, start));
}

// One signed-in shop on the stateful fake shop server for the whole process, with a fresh local
// store per case (store_test::SyncFixture).
inline store_test::SyncFixture& shopFixture() {
  static store_test::SyncFixture* fixture = [] {
    auto* f = new store_test::SyncFixture();
    f->start();
    return f;
  }();
  return *fixture;
}

// The shared shop's clock standing at `now` for the life of the guard (the system clock after):
// the shop charges an open rental up to its clock, so a test of what is due on a rental dated in
// the past sets it to the rental's first day.
class ShopClockAt {
public:
  explicit ShopClockAt(const QDateTime& now) { shopFixture().shop.setClock([now] { return now; }); }
  ~ShopClockAt() { shopFixture().shop.setClock({}); }
  ShopClockAt(const ShopClockAt&) = delete;
  ShopClockAt& operator=(const ShopClockAt&) = delete;
};

struct ShopCase {
  test_support::FakeShop::Account account;
  long long itemId = 0;  // "Drill", Rs 500 a day
  long long tenant() const { return account.tenantId; }
};

// A new shop signed in, online, its settings loaded, with one item; nothing recorded yet.
inline ShopCase newShopCase() {
  store_test::SyncFixture& f = shopFixture();
  store_test::connectivity().setOnline(true);
  ShopCase c;
  c.account = f.newCase();
  run(SettingsCache::instance().loadAll());
  Json item = Json::object();
  item["name"] = "Drill";
  item["daily_rate"] = 500.0;
  item["quantity"] = 10;
  item["status"] = "available";
  c.itemId = f.shop.insert(c.account.tenantId, "items", item);
  f.server.clearRequests();
  return c;
}

// The requests to a path under the base address ("/rentals/3/return").
inline QList<test_support::RecordedRequest> requestsTo(const QByteArray& path) { return shopFixture().requestsTo(path); }

// A value as the program's writer writes it.
inline QString jsonText(const Json& v) { return QString::fromStdString(json_write::write(v)); }

// The child named `name` of type T under `root`.
template <typename T>
T* part(QWidget* root, const char* name) {
  return root->findChild<T*>(QString::fromLatin1(name));
}

// A record's integer id, 0 when it has none.
inline long long idOf(const Json& record) { return json_read::readId(record, "id").value_or(0); }

}  // namespace rentals_test
