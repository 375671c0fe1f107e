// The rentals list of a large shop (50,000 rentals of the server's full shape, about 60 MB of
// JSON), measured as the program runs it:
// - loading: the rentals page opened against a local server that answers GET /rentals, while a
//   1 ms timer on the window's thread records the longest stall of its event loop until the
//   table shows the rows (reply, decoding and row building included);
// - memory: the process's resident memory with the list loaded in the rentals page and the
//   dashboard's figures made from the same list, against the JSON text of those rentals;
// - building the rows on load (what the worker does) and the decoder, timed;
// - a keystroke on the shown table (the filter run and the table painted), against a plain linear
//   scan over the same prepared strings.
// Prints the ratios at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/app_config.h"
#include "platform/clock.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "screens/rentals/rentals_rows.h"
#include "screens/rentals/rentals_screen.h"
#include "screens/rentals/rentals_table.h"
#include "services/rental_list.h"
#include "support/fake_shop_server.h"
#include "support/recording_reporter.h"
#include "support/rental_sample.h"

namespace {

// Resident memory of the process, in bytes.
double residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

double mb(double bytes) { return bytes / (1024.0 * 1024.0); }

struct LoadResult {
  double stallMs = 0;
  double loadMs = 0;
  double residentBefore = 0;
  double residentAfter = 0;
  size_t textBytes = 0;
  int rows = 0;
};

// Opens the rentals page against a server on its own thread and waits for the rows.
LoadResult loadThroughThePage(QApplication& app) {
  LoadResult out;
  malloc_trim(0);
  out.residentBefore = residentBytes();
  QThread serverThread;
  auto* server = new test_support::FakeShopServer();
  {
    std::string text = bench_sample::makeRentalsText();
    out.textBytes = text.size();
    server->setRecording(false);
    server->setReply("GET", "/api/rentals",
                     test_support::Reply::json(200, QByteArray(text.data(), qsizetype(text.size()))));
  }
  if (!server->listen()) {
    std::fprintf(stderr, "the local server did not start\n");
    return out;
  }
  app_config::setApiBaseUrl(server->baseUrl());
  server->moveToThread(&serverThread);
  serverThread.start();

  QElapsedTimer sinceTick;
  double longest = 0;
  QTimer ticker;
  ticker.setInterval(1);
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
    sinceTick.restart();
  });

  auto* page = new RentalsScreen();
  page->resize(1400, 900);
  page->show();
  bool finished = false;
  QObject::connect(page, &RentalsScreen::loadFinished, [&] { finished = true; });
  QElapsedTimer total;
  total.start();
  sinceTick.start();
  ticker.start();
  while (!finished && total.elapsed() < 120000) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
  ticker.stop();
  out.loadMs = double(total.elapsed());
  out.stallMs = longest;
  out.rows = page->model()->rowCount();

  // The server and its copy of the reply go; what stays is what the program holds.
  QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
  serverThread.quit();
  serverThread.wait();
  app.processEvents();

  // The dashboard shows the same list: its figures are made from the shared records.
  static dashboard::HomeFigures figures;
  figures = dashboard::homeFigures(*RentalList::instance().snapshot(), QDateTime::currentDateTime());
  static RentalSnapshot dashboardList;
  dashboardList = RentalList::instance().snapshot();
  malloc_trim(0);
  out.residentAfter = residentBytes();
  // The page stays open (its rows stay resident) for the keystroke benchmark.
  return out;
}

RentalsScreen* shownPage(QApplication* app = nullptr) {
  static RentalsScreen* page = nullptr;
  if (!page && app) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<RentalsScreen*>(w)) page = p;
    }
  }
  return page;
}

const QString kSearch = QStringLiteral("ali");
const QString kStatus = QStringLiteral("open");

// What a hand-written loop over the prepared strings does: status, then each search text.
void BM_LinearScan(benchmark::State& state) {
  static const std::vector<rentals_rows::RentalRow> all =
      rentals_rows::makeRows(rental_decode::decodeRentals(bench_sample::rentalsText()));
  const QString q = kSearch.toLower().trimmed();
  size_t kept = 0;
  for (auto _ : state) {
    std::vector<int> out;
    out.reserve(all.size());
    for (int i = 0; i < int(all.size()); ++i) {
      const auto& r = all[size_t(i)];
      if (r.statusLower != kStatus) continue;
      if (r.customerName.contains(q) || r.billingName.contains(q) || r.rentalNumber.contains(q) || r.cnic.contains(q) ||
          r.phone.contains(q) || r.referenceName.contains(q)) {
        out.push_back(i);
      }
    }
    kept = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["kept"] = double(kept);
}

// A keystroke in the search field of the shown page: the filter runs and the table repaints.
void BM_Keystroke(benchmark::State& state) {
  RentalsScreen* page = shownPage();
  if (!page) {
    state.SkipWithError("the page did not load");
    return;
  }
  auto* search = page->findChild<QLineEdit*>(QStringLiteral("rentalsSearch"));
  page->setStatusFilter(kStatus);
  bool flip = false;
  for (auto _ : state) {
    // "al" then "ali", as a person types and corrects.
    search->setText(flip ? kSearch.left(2) : kSearch);
    flip = !flip;
    page->repaint();
    benchmark::DoNotOptimize(page->model()->rowCount());
  }
  search->setText(kSearch);
  state.counters["kept"] = double(page->model()->rowCount());
}

// Building the rows of the loaded records (the worker's part of a load).
void BM_BuildRows(benchmark::State& state) {
  const RentalSnapshot records = RentalList::instance().snapshot();
  for (auto _ : state) {
    auto rows = rentals_rows::makeRows(*records);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = double(records->size());
}

// Decoding the reply into records (the worker's other part).
void BM_Decode(benchmark::State& state) {
  const std::string& text = bench_sample::rentalsText();
  for (auto _ : state) {
    auto records = rental_decode::decodeRentals(text);
    benchmark::DoNotOptimize(records.data());
  }
}

BENCHMARK(BM_LinearScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildRows)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Clock::install(std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(10, 0))));
  benchmark::Initialize(&argc, argv);

  const LoadResult load = loadThroughThePage(app);
  shownPage(&app);
  std::printf("sample: %d rentals, %.1f MB of JSON (%.0f bytes each)\n", bench_sample::kRentals, mb(double(load.textBytes)),
              double(load.textBytes) / bench_sample::kRentals);
  std::printf("load through the page: %.0f ms, %d rows shown\n", load.loadMs, load.rows);
  std::printf("longest event-loop stall while loading: %.1f ms (target: at most 50 ms)\n", load.stallMs);
  std::printf("resident: %.1f MB before, %.1f MB with the list and the dashboard's figures (+%.1f MB)\n",
              mb(load.residentBefore), mb(load.residentAfter), mb(load.residentAfter - load.residentBefore));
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
  benchmark::Shutdown();
  return 0;
}
