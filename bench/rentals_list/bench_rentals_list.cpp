// The rentals list of a large shop (50,000 rentals of the server's full shape, about 60 MB of
// JSON), measured on the program's real path: signed in, the store open and a sync pass run, the
// dashboard loaded as the first page, then the rentals page opened over it as Ctrl+R opens it.
// A local server in a process of its own answers the rentals list, the sync pull (a delta of a
// hundred changed rentals, as for a device that is in sync), the summary, the due rentals and
// the settings.
// - loading: a 1 ms timer on the window's thread records the longest stall of its event loop from
//   the dashboard's first paint until both loads have ended and the program has settled (replies,
//   decoding, figures and rows included); the making of the window until that first paint is
//   start-up's (bench_startup) and printed apart;
// - memory: the program's resident memory then, against the JSON text of the rentals (and the
//   peak along the way); the server's copy of the reply is in its own process, as a shop's is;
// - the dashboard's refresh (what its 30-second timer runs) under a module page shown inside the
//   frame, over the 50,000 rentals held: the longest stall of the window's event loop from the
//   refresh's start until what it left to the workers has ended, and how many times the server
//   was asked for the rentals list (GET /rentals, counted by the server), when nothing changed
//   and after a write sent from here; with the machine's load (/proc/loadavg) beside them, and the
//   peak over those refreshes;
// - the list read again as the clock makes it stale (a clock that moves: past the list's five
//   minutes, past the shop's cutoff, past midnight), by the dashboard's refresh with the rentals
//   page inside the frame, then by the rentals page pushed over the dashboard, which keeps its list
//   current itself: for each re-read the GET /rentals it sent, the time to the new list shown on
//   the dashboard and the page, the longest stall, the peak (against the JSON text) and what the
//   program holds once it has settled (which must not grow from one re-read to the next);
// - building the rows on load (what the worker does) and the decoder, timed;
// - a keystroke on the shown table (the filter run, and what it changed laid out and painted),
//   against a plain linear scan over the same prepared texts: a letter typed and taken back (the
//   table keeps the shorter search's answer), and a new word that looks at every row again.
// Prints the ratios at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/json_write.h"
#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/rentals/rentals_rows.h"
#include "screens/rentals/rentals_screen.h"
#include "screens/rentals/rentals_table.h"
#include "screens/screen_factory.h"
#include "services/auth_service.h"
#include "services/local_database_service.h"
#include "services/rental_list.h"
#include "services/sync_manager.h"
#include "support/app_fixture.h"
#include "support/fake_shop_server.h"
#include "services/server_changes.h"
#include "support/plain_fetch.h"
#include "support/process_meters.h"
#include "support/recording_reporter.h"
#include "support/server_process.h"
#include "support/rental_sample.h"
#include "support/test_env.h"
#include "support/ui_meters.h"
#include "ui/navigator.h"

namespace {

using bench_meters::machineLoad;
using bench_meters::mb;
using bench_meters::peakResidentBytes;
using bench_meters::residentBytes;
using bench_meters::runUntil;
using bench_meters::StallMeter;


// The server's time that each sync pull hands out.
constexpr const char* kServerTime = "2026-03-14T05:00:00Z";

// The sync pull: a hundred rentals changed since the last pass, or none.
QByteArray pullReply(int changed) {
  Json data = Json::object();
  data["rentals"] = changed ? Json::parse(bench_sample::makeRentalsText(changed)) : Json::array();
  Json reply = Json::object();
  reply["data"] = std::move(data);
  reply["server_time"] = kServerTime;
  return json_write::writeBytes(reply);
}

// BENCH_CHANGES=1: others change rentals all the time, so every sync pass brings changes and every
// list read before it is out of date. Otherwise the shop is quiet: the first pass of the device
// brings a hundred changes, and a pass since the server's time it handed out brings none, as a
// server answers a device that is in sync.
bool othersChangeRentals() { return qEnvironmentVariableIntValue("BENCH_CHANGES") == 1; }

// The dashboard's refreshes of one kind.
struct RefreshResult {
  int runs = 0;
  double longestStallMs = 0;  // the longest stall of any of them, to what each left behind ended
  double medianStallMs = 0;
  double longestMs = 0;       // the longest refresh, its start to its end
  long long mostGets = 0;     // GET /rentals that one refresh asked for, at most
  long long fewestGets = 0;   // and at least
  std::string load;           // the load average as they began
};

// The shared list read again as the clock makes it stale: one re-read of a series.
struct ReRead {
  std::string moment;     // the clock then, and why the list no longer held
  long long gets = 0;     // GET /rentals it sent
  double shownMs = 0;     // from its start to the new list shown on the dashboard and the rentals page
  double stallMs = 0;     // the longest stall of the window's loop meanwhile, to what it left behind ended
  double peak = 0;        // the process's peak meanwhile (reset as it began)
  double heldAfter = 0;   // what the process holds once it has settled (its heap given back)
  double heapAfter = 0;   // of which its heap has in use (the rest: pages the heap kept, Qt, code)
};

struct ReReadSeries {
  std::string driver;  // what read the list again
  std::string load;    // the machine's load as it began
  std::vector<ReRead> reads;
};

struct LoadResult {
  double stallMs = 0;
  double windowStallMs = 0;     // the window taken and the dashboard made and first painted
  double dashboardStallMs = 0;  // the dashboard's load
  double pageStallMs = 0;       // the rentals page opened and loaded
  double settleStallMs = 0;     // what follows
  double dashboardMs = 0;
  double pageMs = 0;
  double residentBefore = 0;
  double residentAfter = 0;
  double peak = 0;
  double dashboardPeak = 0;
  quint64 dashboardReads = 0;  // lists read from the server by the dashboard's load
  quint64 pageReads = 0;       // and by the rentals page's
  size_t textBytes = 0;
  int rows = 0;
  RefreshResult quietRefresh;    // nothing changed since the list was read
  RefreshResult changedRefresh;  // each after a write sent from here
  double refreshPeak = 0;        // the peak over both refresh series
  ReReadSeries framed;           // the dashboard's refresh, the rentals page inside the frame
  ReReadSeries pushed;           // the rentals page pushed over the dashboard (Ctrl+R), reading itself
};

RentalsScreen*& shownPage() {
  static RentalsScreen* page = nullptr;
  return page;
}

// The replies of the local server: the rentals list, the sync pull, the summary, the due rentals
// and the settings; and at /api/bench/rentals-gets, how many times the rentals list was asked
// for. Answers the size of the rentals' JSON text.
long long setUpServer(test_support::FakeShopServer& server) {
  using test_support::Reply;
  const std::string text = bench_sample::makeRentalsText();
  server.setReply("GET", "/api/rentals", Reply::json(200, QByteArray(text.data(), qsizetype(text.size()))));
  server.setReply("GET", "/api/sync/pull", Reply::json(200, pullReply(100)));
  auto gets = std::make_shared<long long>(0);
  server.setHandler([inSync = pullReply(0), gets](const test_support::RecordedRequest& r) -> std::optional<Reply> {
    if (r.path() == "/api/rentals") ++*gets;
    if (r.path() == "/api/bench/rentals-gets") return Reply::json(200, QByteArray::number(*gets));
    if (othersChangeRentals() || r.path() != "/api/sync/pull" ||
        !r.query().contains(QUrl::toPercentEncoding(kServerTime))) {
      return std::nullopt;
    }
    return Reply::json(200, inSync);
  });
  server.setReply("GET", "/api/dashboard-summary",
                  Reply::json(200, Json{{"open_rentals", 25000}, {"returns_today", 12}, {"total_receivable", 1.5e7},
                                        {"today_advance", 42000}, {"stock_value", 9.1e6}}));
  server.setReply("GET", "/api/notifications/due-rentals", Reply::json(200, Json{{"count", 0}, {"rentals", Json::array()}}));
  server.setReply("GET", "/api/settings/password-settings", Reply::json(200, Json::object()));
  server.setReply("GET", "/api/settings/sidebar-modules", Reply::json(200, Json{{"groups", Json::array()}}));
  server.setReply("GET", "/api/business-settings", Reply::json(200, Json{{"cutoff_time", "18:00"}}));
  for (const char* path : {"dashboard-cards", "rental-form-fields", "rental-actions", "rental-table-columns",
                           "return-form-fields", "payment-form-fields", "quick-actions"}) {
    server.setReply("GET", QByteArray("/api/settings/") + path, Reply::json(200, Json::object()));
  }
  return static_cast<long long>(text.size());
}

// How many times the server was asked for the rentals list so far.
long long rentalsGets(const bench_server::ServerProcess& server) {
  const simdjson::padded_string body = bench_floor::plainGet(QUrl(server.baseUrl() + QStringLiteral("/bench/rentals-gets")));
  return body.size() ? std::stoll(std::string(body.data(), body.size())) : -1;
}

// Runs the dashboard's automatic refresh `runs` times (with `change` before each: a write sent
// from here, as far as the program knows), each until it has ended and what it left to the
// workers has ended too (the snapshot written, the list it replaced let go, the heap's pages given
// back a second later), timing the window's stalls meanwhile.
RefreshResult refreshes(DashboardScreen* dashboard, const bench_server::ServerProcess& server, bench_meters::StallMeter& stall,
                        int runs, bool change) {
  RefreshResult out;
  out.load = machineLoad();
  std::vector<double> stalls;
  for (int i = 0; i < runs; ++i) {
    if (change) {
      // What a write sent from here leaves: the list read before it is no longer the server's.
      server_changes::note();
    }
    const long long getsBefore = rentalsGets(server);
    const int started = dashboard->loadsStarted();
    (void)stall.phaseMs();
    QElapsedTimer t;
    t.start();
    spawn(dashboard->smartRefresh(), QStringLiteral("dashboard refresh"));
    if (dashboard->loadsStarted() != started + 1) {
      std::fprintf(stderr, "the refresh did not start\n");
      break;
    }
    if (!runUntil([&] { return dashboard->loadsFinished() == dashboard->loadsStarted(); })) {
      std::fprintf(stderr, "the refresh did not end\n");
    }
    out.longestMs = std::max(out.longestMs, double(t.nsecsElapsed()) / 1e6);
    runUntil([] { return false; }, 1500);
    stalls.push_back(stall.phaseMs());
    const long long gets = rentalsGets(server) - getsBefore;
    out.mostGets = out.runs ? std::max(out.mostGets, gets) : gets;
    out.fewestGets = out.runs ? std::min(out.fewestGets, gets) : gets;
    ++out.runs;
  }
  if (!stalls.empty()) {
    out.longestStallMs = *std::max_element(stalls.begin(), stalls.end());
    std::sort(stalls.begin(), stalls.end());
    out.medianStallMs = stalls[stalls.size() / 2];
  }
  return out;
}

// The moments of a series: each makes the list read before it stale (its bound of five minutes,
// the shop's cutoff at 18:00, midnight), starting on `day`.
struct Moment {
  QDateTime at;
  const char* why;
};
std::vector<Moment> staleMoments(const QDate& day) {
  return {{QDateTime(day, QTime(10, 6)), "past the bound"},     {QDateTime(day, QTime(17, 57)), "past the bound"},
          {QDateTime(day, QTime(18, 1)), "past the cutoff"},    {QDateTime(day, QTime(23, 58)), "past the bound"},
          {QDateTime(day.addDays(1), QTime(0, 1)), "past midnight"}};
}

// Moves the clock to each moment of the series and lets `reRead` read the list again, timing each
// until the new list shows on the dashboard and on `page`, and then until what it left to the
// workers has ended and the heap's pages have been given back.
template <typename ReReadNow>
ReReadSeries reReads(const char* driver, const QDate& day, DashboardScreen* dashboard, RentalsScreen* page,
                     const bench_server::ServerProcess& server, StallMeter& stall, ReReadNow reReadNow) {
  ReReadSeries out;
  out.driver = driver;
  out.load = machineLoad();
  auto& clock = static_cast<ManualClock&>(Clock::instance());
  for (const Moment& m : staleMoments(day)) {
    ReRead r;
    r.moment = (m.at.toString(QStringLiteral("dd MMM hh:mm")) + QStringLiteral(", ")).toStdString() + m.why;
    const long long getsBefore = rentalsGets(server);
    const quint64 generation = RentalList::instance().generation();
    clock.set(m.at);
    runUntil([] { return false; }, 100);
    (void)stall.phaseMs();
    bench_meters::resetPeak();
    QElapsedTimer t;
    t.start();
    reReadNow();
    const auto shown = [&] {
      const RentalList& list = RentalList::instance();
      return list.generation() != generation && dashboard->state().rentals.records == list.snapshot() &&
             page->records() == list.snapshot();
    };
    if (!runUntil(shown)) std::fprintf(stderr, "the list read again was not shown (%s)\n", r.moment.c_str());
    r.shownMs = double(t.nsecsElapsed()) / 1e6;
    runUntil([] { return false; }, 1500);
    r.stallMs = stall.phaseMs();
    r.peak = peakResidentBytes();
    r.gets = rentalsGets(server) - getsBefore;
    r.heldAfter = residentBytes();
    r.heapAfter = bench_meters::heapInUseBytes();
    out.reads.push_back(r);
  }
  return out;
}

LoadResult loadTheRealPath(QApplication& app, bench_server::ServerProcess& server) {
  LoadResult out;
  out.residentBefore = residentBytes();
  out.textBytes = size_t(server.figure());
  app_config::setApiBaseUrl(server.baseUrl());

  // Signed in, as a stored session starts the program; the store opens and its first pass runs.
  Json user = Json::object();
  user["id"] = 7;
  user["name"] = "Sara Khan";
  user["email"] = "sara@shop.test";
  user["tenant_id"] = 3;
  user["business_name"] = "Sara Tools";
  QCoro::waitFor(AuthService::saveSession(QStringLiteral("bench-token"), user));

  StallMeter stall;
  stall.start();
  QElapsedTimer total;
  total.start();
  QCoro::waitFor(SyncManager::instance().init());
  const quint64 readsBefore = RentalList::instance().generation();
  auto* dashboard = new DashboardScreen();
  static test_support::AppFixture* fixture = nullptr;
  fixture = new test_support::AppFixture(dashboard, true);
  out.windowStallMs = stall.phaseMs();
  if (!runUntil([dashboard] { return dashboard->loadsFinished() >= 1; })) {
    std::fprintf(stderr, "the dashboard did not load\n");
  }
  out.dashboardMs = double(total.elapsed());
  out.dashboardStallMs = stall.phaseMs();
  out.dashboardPeak = peakResidentBytes();
  out.dashboardReads = RentalList::instance().generation() - readsBefore;
  // What the start left to the workers ends.
  runUntil([] { return false; }, 1500);
  (void)stall.phaseMs();

  // The 30-second refresh, under a module page shown inside the frame (the separation calculator,
  // which asks the server for nothing): first with nothing changed, then after a write each time.
  dashboard->onDesktopSidebarTap(9);
  runUntil([] { return false; }, 500);
  bench_meters::resetPeak();
  out.quietRefresh = refreshes(dashboard, server, stall, 5, false);
  out.changedRefresh = refreshes(dashboard, server, stall, 3, true);
  // The refreshes' own peak, read before the next series starts its own.
  out.refreshPeak = peakResidentBytes();

  // The dashboard's refresh as the clock makes the list stale, the rentals page shown inside the
  // frame (its rows built for each new list).
  dashboard->onDesktopSidebarTap(4);
  auto* framed = qobject_cast<RentalsScreen*>(dashboard->state().currentScreen.data());
  if (!framed || !runUntil([framed] { return !framed->loadRunning() && !framed->isLoading(); })) {
    std::fprintf(stderr, "the rentals page in the frame did not load\n");
  }
  runUntil([] { return false; }, 1500);
  out.framed = reReads("the dashboard's 30-second refresh, the rentals page shown inside the frame",
                       QDate(2026, 3, 14), dashboard, framed, server, stall,
                       [dashboard] { spawn(dashboard->smartRefresh(), QStringLiteral("dashboard refresh")); });
  dashboard->onDesktopSidebarTap(0);
  runUntil([] { return false; }, 1500);
  (void)stall.phaseMs();
  // The peak to the page settled counts the dashboard's start and the page (each series above has
  // printed its own).
  bench_meters::resetPeak();
  const quint64 readsAfterRefreshes = RentalList::instance().generation();

  // Ctrl+R: the rentals page over the dashboard.
  auto* page = qobject_cast<RentalsScreen*>(screens::rentalsScreen({}));
  bool finished = false;
  QObject::connect(page, &RentalsScreen::loadFinished, [&] { finished = true; });
  QElapsedTimer opening;
  opening.start();
  (void)fixture->navigator().pushPage(page);
  if (!runUntil([&] { return finished; })) std::fprintf(stderr, "the rentals page did not load\n");
  out.pageMs = double(opening.elapsed());
  out.pageReads = RentalList::instance().generation() - readsAfterRefreshes;
  out.pageStallMs = stall.phaseMs();
  // What the loads left behind settles (the dashboard follows the page's list).
  runUntil([] { return false; }, 3000);
  out.settleStallMs = stall.phaseMs();
  out.stallMs = std::max({out.dashboardStallMs, out.pageStallMs, out.settleStallMs});
  out.rows = page->listModel()->rowCount();
  out.peak = std::max(out.dashboardPeak, peakResidentBytes());
  // The rentals page pushed over the dashboard keeps its list current itself (what its timer runs
  // while it is shown), the dashboard behind it following.
  out.pushed = reReads("the rentals page pushed over the dashboard (Ctrl+R), reading the list again itself",
                       QDate(2026, 3, 15), dashboard, page, server, stall,
                       [] { spawn(RentalList::instance().keepCurrent(), QStringLiteral("rentals list kept current")); });
  (void)stall.stop();
  // The server goes (the dashboard's next refresh finds none and keeps its figures).
  server.stop();
  app.processEvents();
  out.residentAfter = residentBytes();
  shownPage() = page;
  return out;
}

const QString kSearch = QStringLiteral("ali");
const QString kOtherWord = QStringLiteral("hira");
const QString kStatus = QStringLiteral("open");

// What a hand-written loop over the prepared texts does: status, then the search texts (with the
// C library's search, as the filter searches them).
void BM_LinearScan(benchmark::State& state) {
  static const rentals_rows::RentalRows all = rentals_rows::makeRows(*RentalList::instance().snapshot());
  const std::string q = kSearch.toLower().trimmed().toStdString();
  size_t kept = 0;
  for (auto _ : state) {
    std::vector<int> out;
    out.reserve(all.size());
    for (int i = 0; i < int(all.rows.size()); ++i) {
      const rentals_rows::RentalRow& r = all.rows[size_t(i)];
      if (r.status != rentals_rows::StatusKind::Open) continue;
      const std::string_view texts = all.searchTexts(r);
      if (memmem(texts.data(), texts.size(), q.data(), q.size())) out.push_back(i);
    }
    kept = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["kept"] = double(kept);
}

// A keystroke in the search field of the shown page: the filter runs and the frame that follows
// is delivered (layout requests, the table's delayed layout, and one paint of what changed, the
// search field, the count and the table among it, as the window paints a frame after a keystroke).
// `other`: the second text of the pair, typed in turn with kSearch.
void runKeystrokes(benchmark::State& state, const QString& other) {
  RentalsScreen* page = shownPage();
  if (!page) {
    state.SkipWithError("the page did not load");
    return;
  }
  auto* search = page->findChild<QLineEdit*>(QStringLiteral("rentalsSearch"));
  page->setStatusFilter(kStatus);
  // The field starts at the pair's other text, so that every keystroke changes what it holds.
  search->setText(other);
  QCoreApplication::sendPostedEvents();
  bench_ui::Frame frame(page->table(), {search, page->table()->viewport()});
  bool flip = false;
  bool missed = false;
  for (auto _ : state) {
    search->setText(flip ? other : kSearch);
    flip = !flip;
    if (!frame.deliver()) missed = true;
    benchmark::DoNotOptimize(page->listModel()->rowCount());
  }
  if (missed) state.SkipWithError("a keystroke's frame left the search field or the table unpainted");
  search->setText(kSearch);
  state.counters["kept"] = double(page->listModel()->rowCount());
}

// "al" then "ali", as a person types and corrects.
void BM_Keystroke(benchmark::State& state) { runKeystrokes(state, kSearch.left(2)); }
// "ali" replaced by another name at once (pasted), and back: each looks at every open rental.
void BM_KeystrokeNewWord(benchmark::State& state) { runKeystrokes(state, kOtherWord); }

// Building the rows of the loaded records (the worker's part of a load).
void BM_BuildRows(benchmark::State& state) {
  const Records records = RentalList::instance().snapshot();
  for (auto _ : state) {
    auto rows = rentals_rows::makeRows(*records);
    benchmark::DoNotOptimize(rows.rows.data());
  }
  state.counters["rows"] = double(records->size());
}

// Decoding the reply's bytes into records (the worker's other part).
void BM_Decode(benchmark::State& state) {
  const std::string& text = bench_sample::rentalsText();
  for (auto _ : state) {
    state.PauseTiming();
    QByteArray reply(text.data(), qsizetype(text.size()));
    state.ResumeTiming();
    auto records = rental_decode::decodeRentalBytes(std::move(reply));
    benchmark::DoNotOptimize(records.get());
  }
}

BENCHMARK(BM_LinearScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_KeystrokeNewWord)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  bench_server::ServerProcess server;
  if (!server.start(setUpServer)) return 1;
  test_support::prepareProcess();
  QApplication app(argc, argv);
  test_support::installFakePlatform();
  Clock::install(std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(10, 0))));
  benchmark::Initialize(&argc, argv);

  const std::string loadBefore = machineLoad();
  const LoadResult load = loadTheRealPath(app, server);
  std::printf("machine load (1, 5, 15 minutes) as the run began: %s\n", loadBefore.c_str());
  std::printf("sample: %d rentals, %.1f MB of JSON (%.0f bytes each; BENCH_RENTALS sets how many)\n",
              bench_sample::rentalCount(), mb(double(load.textBytes)), double(load.textBytes) / bench_sample::rentalCount());
  std::printf("sync passes: %s\n", othersChangeRentals() ? "each brings a hundred rentals that others changed (BENCH_CHANGES=1)"
                                                          : "the first brings a hundred changed rentals, later ones none "
                                                            "(BENCH_CHANGES=1: each brings changes)");
  std::printf("dashboard loaded (list, figures, sync pass, summary, list again when changed): %.0f ms, the list read %llu "
              "times\n",
              load.dashboardMs, static_cast<unsigned long long>(load.dashboardReads));
  std::printf("rentals page over it loaded (shared list, sync pass, list again when changed): %.0f ms, %d rows shown, "
              "the list read %llu times\n",
              load.pageMs, load.rows, static_cast<unsigned long long>(load.pageReads));
  const auto printRefresh = [](const char* what, const RefreshResult& r) {
    std::printf("dashboard refresh under a module page, %s (load %s): %d refreshes, GET /rentals per refresh %lld"
                " to %lld; longest window stall %.1f ms, median %.1f ms (target: at most 16 ms); the longest refresh"
                " %.0f ms\n",
                what, r.load.c_str(), r.runs, r.fewestGets, r.mostGets, r.longestStallMs, r.medianStallMs, r.longestMs);
  };
  printRefresh(othersChangeRentals() ? "each pass bringing rentals others changed" : "nothing changed", load.quietRefresh);
  printRefresh("each after a write sent from here", load.changedRefresh);
  std::printf("peak over both refresh series: %.1f MB, %.2fx the JSON text (target: at most 4x)\n", mb(load.refreshPeak),
              load.refreshPeak / double(load.textBytes));
  const auto printReReads = [&load](const ReReadSeries& series) {
    std::printf("the list read again as the clock makes it stale, by %s (load %s):\n", series.driver.c_str(), series.load.c_str());
    double worst = 0;
    for (const ReRead& r : series.reads) {
      worst = std::max(worst, r.peak);
      std::printf("  %-28s GET /rentals %lld; shown after %.0f ms; longest window stall %.1f ms; peak %.1f MB, %.2fx the"
                  " JSON text; held after %.1f MB, %.2fx (the heap's in use %.1f MB)\n",
                  r.moment.c_str(), r.gets, r.shownMs, r.stallMs, mb(r.peak), r.peak / double(load.textBytes),
                  mb(r.heldAfter), r.heldAfter / double(load.textBytes), mb(r.heapAfter));
    }
    if (!series.reads.empty()) {
      std::printf("  the highest peak %.2fx the JSON text (target: at most 4x); held after the first %.1f MB, after the"
                  " last %.1f MB (target: no growth)\n",
                  worst / double(load.textBytes), mb(series.reads.front().heldAfter), mb(series.reads.back().heldAfter));
    }
  };
  printReReads(load.framed);
  printReReads(load.pushed);
  std::printf("longest event-loop stall from the dashboard's first paint to the page settled: %.1f ms (target: at most "
              "50 ms)\n  by phase: the dashboard's load %.1f ms; the rentals page opened and loaded %.1f ms; settling %.1f ms; "
              "(before: the window taken and the dashboard made until its first paint, start-up's part: %.1f ms)\n",
              load.stallMs, load.dashboardStallMs, load.pageStallMs, load.settleStallMs, load.windowStallMs);
  std::printf("resident: %.1f MB before the dashboard, %.1f MB with both pages loaded (+%.1f MB); peak %.1f MB\n",
              mb(load.residentBefore), mb(load.residentAfter), mb(load.residentAfter - load.residentBefore), mb(load.peak));
  std::printf("peak by the dashboard's start (before the rentals page): %.1f MB, %.2fx the JSON text; peak to the"
              " page settled: %.2fx the JSON text (target: at most 4x)\n",
              mb(load.dashboardPeak), load.dashboardPeak / double(load.textBytes), load.peak / double(load.textBytes));
  std::printf("resident / JSON text: %.2fx (target: at most 4x); growth / JSON text: %.2fx\n",
              load.residentAfter / double(load.textBytes),
              (load.residentAfter - load.residentBefore) / double(load.textBytes));

  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_LinearScan") && t.count("BM_Keystroke")) {
    std::printf("keystroke on the shown table / linear scan: %.2fx (target: at most 2x)\n",
                t["BM_Keystroke"] / t["BM_LinearScan"]);
  }
  if (t.count("BM_LinearScan") && t.count("BM_KeystrokeNewWord")) {
    std::printf("a new word on the shown table, every row looked at / linear scan: %.2fx\n",
                t["BM_KeystrokeNewWord"] / t["BM_LinearScan"]);
  }
  benchmark::Shutdown();
  // _Exit flushes nothing: what was printed into a pipe's buffer goes out first.
  std::fflush(stdout);
  std::_Exit(0);
}
