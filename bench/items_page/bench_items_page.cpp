// The items page of a large shop: 20,000 items and 50,000 rentals (about 10 MB and 60 MB of
// JSON), opened as the sidebar opens it, signed in, against a local server in a process of its own
// (the items, the rentals, a sync pull of a device that is in sync). Measured:
// - time to the first cards (the first pass: items, rentals, cards and figures), against the
//   floor: fetching the same two replies over a plain socket and parsing them with simdjson alone
//   (the items whole, every key and value token of every rental by the on-demand parser); the same
//   with the program's network manager and nlohmann's parser for the items is printed beside it;
// - the longest stall of the window's event loop from opening to the end of the second pass and
//   two seconds after;
// - the resident memory the page adds then, against the two replies' text;
// - words typed into the search field letter by letter, before anything else was typed there (the
//   first letter of each word included), each keystroke against a plain scan of the page's records
//   for the field's text then; and a keystroke into the warmed field (the cards filtered, and what
//   that changed laid out and painted), against a plain scan for the same text;
// - scrolling the grid of cards to its end.
// Prints the ratios at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/app_config.h"
#include "core/json.h"
#include "core/json_write.h"
#include "platform/clock.h"
#include "screens/inventory/items_screen.h"
#include "services/auth_service.h"
#include "services/record_set.h"
#include "services/sync_manager.h"
#include "support/app_fixture.h"
#include "support/fake_shop_server.h"
#include "support/item_sample.h"
#include "support/plain_fetch.h"
#include "support/process_meters.h"
#include "support/recording_reporter.h"
#include "support/server_process.h"
#include "support/ui_meters.h"
#include "support/rental_sample.h"
#include "support/test_env.h"
#include "ui/navigator.h"

namespace {

using bench_meters::mb;
using bench_meters::residentBytes;
using bench_meters::runUntil;
using bench_meters::StallMeter;

// The server's replies: the items, the rentals, and a sync pull of a device that is in sync.
// Answers the size of the items' text.
long long putReplies(test_support::FakeShopServer& server) {
  using test_support::Reply;
  const std::string items = bench_sample::makeItemsText();
  server.setReply("GET", "/api/items", Reply::json(200, QByteArray(items.data(), qsizetype(items.size()))));
  {
    const std::string rentals = bench_sample::makeRentalsText();
    server.setReply("GET", "/api/rentals", Reply::json(200, QByteArray(rentals.data(), qsizetype(rentals.size()))));
  }
  Json pull = Json::object();
  pull["data"] = Json::object();
  pull["server_time"] = "2026-03-14T05:00:00Z";
  server.setReply("GET", "/api/sync/pull", Reply::json(200, json_write::writeBytes(pull)));
  return (long long)items.size();
}

// Every field of every rental walked by simdjson's on-demand parser (kept between runs).
size_t walkRentals(const char* text, size_t size, size_t capacity) {
  static simdjson::ondemand::parser parser;
  size_t fields = 0;
  simdjson::ondemand::document doc = parser.iterate(text, size, capacity);
  for (simdjson::ondemand::object rental : doc.get_array()) {
    for (auto field : rental) {
      (void)field.unescaped_key();
      simdjson::ondemand::value value = field.value();
      fields += value.raw_json_token().size();
    }
  }
  return fields;
}

// The floor: the items reply fetched over a plain socket and parsed whole by simdjson (the cards
// need no more); then the rentals reply fetched the same way and every field of every rental
// walked. Answers the milliseconds to the items parsed and to both.
std::pair<double, double> plainFetchAndParse() {
  QElapsedTimer t;
  t.start();
  const simdjson::padded_string items = bench_floor::plainGet(QUrl(app_config::apiBaseUrl() + "/items"), "bench-token");
  // Kept from one reply to the next, as a well-made native client keeps it.
  static simdjson::dom::parser parser;
  simdjson::dom::element doc;
  if (parser.parse(items).get(doc)) std::fprintf(stderr, "the floor's items did not parse\n");
  const double itemsMs = double(t.nsecsElapsed()) / 1e6;
  const simdjson::padded_string rentals = bench_floor::plainGet(QUrl(app_config::apiBaseUrl() + "/rentals"), "bench-token");
  benchmark::DoNotOptimize(walkRentals(rentals.data(), rentals.size(), rentals.size() + simdjson::SIMDJSON_PADDING));
  return {itemsMs, double(t.nsecsElapsed()) / 1e6};
}

// Beside it, with the program's transport: both replies fetched through one manager kept between
// runs, the items parsed by nlohmann's parser and every field of every rental walked.
double fetchAndParse(QNetworkAccessManager& manager) {
  QElapsedTimer t;
  t.start();
  const auto fetch = [&manager](const QString& path) {
    QNetworkRequest request(QUrl(app_config::apiBaseUrl() + path));
    request.setRawHeader("Authorization", "Bearer bench-token");
    QNetworkReply* reply = manager.get(request);
    runUntil([reply] { return reply->isFinished(); });
    QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
  };
  const QByteArray items = fetch(QStringLiteral("/items"));
  const Json parsedItems = Json::parse(items.constData(), items.constData() + items.size());
  QByteArray rentals = fetch(QStringLiteral("/rentals"));
  const qsizetype size = rentals.size();
  rentals.resize(size + qsizetype(simdjson::SIMDJSON_PADDING));
  benchmark::DoNotOptimize(walkRentals(rentals.constData(), size_t(size), size_t(rentals.size())));
  benchmark::DoNotOptimize(parsedItems.size());
  return double(t.elapsed());
}

struct PageResult {
  double firstRowsMs = 0;
  double firstPassMs = 0;  // the cards and every figure of the first pass shown
  double loadedMs = 0;
  double stallMs = 0;
  double firstPassStallMs = 0;
  double secondPassStallMs = 0;
  double settleStallMs = 0;
  double added = 0;
  int rows = 0;
};

ItemsScreen*& shownPage() {
  static ItemsScreen* page = nullptr;
  return page;
}

PageResult openThePage(test_support::AppFixture& fixture) {
  PageResult out;
  runUntil([] { return false; }, 500);
  const double before = residentBytes();
  StallMeter stall;
  QElapsedTimer t;
  stall.start();
  t.start();
  auto* page = new ItemsScreen(QStringLiteral("all"));
  bool finished = false;
  QObject::connect(page, &ItemsScreen::loadFinished, [&] { finished = true; });
  (void)fixture.navigator().pushPage(page);
  runUntil([page] { return !page->isLoading() && page->listView()->model()->rowCount() > 0; });
  // The first cards painted.
  page->repaint();
  out.firstRowsMs = double(t.nsecsElapsed()) / 1e6;
  // "On Rent" follows with the rentals (the sample's open rentals put it above 0).
  auto* onRent = page->findChild<QLabel*>(QStringLiteral("statOnRent"));
  runUntil([onRent] { return onRent && onRent->text() != QLatin1String("0"); });
  out.firstPassMs = double(t.elapsed());
  out.firstPassStallMs = stall.phaseMs();
  runUntil([&] { return finished; });
  out.loadedMs = double(t.elapsed());
  out.secondPassStallMs = stall.phaseMs();
  runUntil([] { return false; }, 2000);
  out.settleStallMs = stall.phaseMs();
  out.stallMs = stall.stop();
  out.added = residentBytes() - before;

  out.rows = page->listView()->model()->rowCount();
  shownPage() = page;
  return out;
}

const QString kSearch = QStringLiteral("dril");

// A plain scan of the page's records (their searched texts: the name and the description).
void BM_PlainScan(benchmark::State& state) {
  const Records records = shownPage()->records();
  const std::string needle = record_set::lowerForSearch(kSearch);
  size_t kept = 0;
  for (auto _ : state) {
    std::vector<size_t> out;
    out.reserve(records->size());
    for (size_t r = 0; r < records->size(); ++r) {
      if (bench_ui::plainMatch(*records, r, needle)) out.push_back(r);
    }
    kept = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["kept"] = double(kept);
}

// A keystroke in the page's search field: the cards filtered and the frame that follows delivered
// (layout requests, the grid's delayed layout, and one paint of what changed, the search field and
// the cards among it, as the window paints a frame after a keystroke).
void BM_Keystroke(benchmark::State& state) {
  ItemsScreen* page = shownPage();
  auto* search = page->findChild<QLineEdit*>(QStringLiteral("itemSearch"));
  // "dri" then "dril", as a person types and corrects; the field starts at the other text, so
  // that every keystroke changes what it holds.
  search->setText(kSearch.left(3));
  QCoreApplication::sendPostedEvents();
  bench_ui::Frame frame(page->listView(), {search, page->listView()->viewport()});
  bool flip = false;
  bool missed = false;
  for (auto _ : state) {
    search->setText(flip ? kSearch.left(3) : kSearch);
    flip = !flip;
    if (!frame.deliver()) missed = true;
    benchmark::DoNotOptimize(page->listView()->model()->rowCount());
  }
  if (missed) state.SkipWithError("a keystroke's frame left the search field or the cards unpainted");
  search->setText(kSearch);
  state.counters["kept"] = double(page->listView()->model()->rowCount());
}

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // The server in a process of its own, as a shop's server is: its work, and the memory it lays
  // out and gives back, are not the program's.
  bench_server::ServerProcess server;
  if (!server.start(putReplies)) return 1;
  test_support::prepareProcess();
  QApplication app(argc, argv);
  test_support::installFakePlatform();
  Clock::install(std::make_unique<ManualClock>(QDateTime(QDate(2026, 3, 14), QTime(10, 0))));
  benchmark::Initialize(&argc, argv);

  app_config::setApiBaseUrl(server.baseUrl());
  const size_t itemsBytes = size_t(server.figure());
  Json user = Json::object();
  user["id"] = 7;
  user["name"] = "Sara Khan";
  user["tenant_id"] = 3;
  QCoro::waitFor(AuthService::saveSession(QStringLiteral("bench-token"), user));
  QCoro::waitFor(SyncManager::instance().init());
  test_support::AppFixture fixture;

  // Each reply asked once before anything is timed: the server's first answer lays out its own
  // buffers; the page and the floor then find it alike.
  (void)bench_floor::plainGet(QUrl(app_config::apiBaseUrl() + "/items"), "bench-token");
  const size_t rentalsBytes = bench_floor::plainGet(QUrl(app_config::apiBaseUrl() + "/rentals"), "bench-token").size();
  const PageResult page = openThePage(fixture);
  // The floor, three times after the page; the fastest counts.
  std::vector<double> itemFloors, floors, qtFloors;
  QNetworkAccessManager manager;
  for (int i = 0; i < 3; ++i) {
    const auto [itemsMs, bothMs] = plainFetchAndParse();
    itemFloors.push_back(itemsMs);
    floors.push_back(bothMs);
    qtFloors.push_back(fetchAndParse(manager));
  }
  const double itemFloor = *std::min_element(itemFloors.begin(), itemFloors.end());
  const double floor = *std::min_element(floors.begin(), floors.end());
  const double qtFloor = *std::min_element(qtFloors.begin(), qtFloors.end());
  const double text = double(itemsBytes + rentalsBytes);
  // The general reader on the items reply: where the REST client decodes replies on the window's
  // thread, this is a stall of its own.
  double readerMs = 0;
  {
    const std::string items = bench_sample::makeItemsText();
    QElapsedTimer t;
    t.start();
    const Json decoded = decodeJson(std::string_view(items));
    readerMs = double(t.nsecsElapsed()) / 1e6;
    benchmark::DoNotOptimize(decoded.size());
  }

  std::printf("sample: %d items (%.1f MB of JSON), %d rentals (%.1f MB)\n", bench_sample::kItems,
              mb(double(itemsBytes)), bench_sample::kRentals, mb(double(rentalsBytes)));
  std::printf("first cards: %.0f ms; the items reply fetched over a plain socket and parsed: %.1f ms; ratio %.2fx"
              " (target: at most 3x)\n",
              page.firstRowsMs, itemFloor, page.firstRowsMs / itemFloor);
  std::printf("both replies fetched over a plain socket and parsed: %.0f ms (the whole first pass, %.0f ms, %.2fx); with"
              " the program's network manager and nlohmann's parser for the items: %.0f ms\n",
              floor, page.firstPassMs, page.firstPassMs / floor, qtFloor);
  std::printf("whole load with the sync pass and the second pass: %.0f ms, %d cards\n", page.loadedMs, page.rows);
  std::printf("longest event-loop stall from opening to the end of the load: %.1f ms (target: at most 50 ms); "
              "to the first cards %.1f ms, the sync pass and second pass %.1f ms, settling %.1f ms; the general reader "
              "takes %.1f ms over the items reply\n",
              page.stallMs, page.firstPassStallMs, page.secondPassStallMs, page.settleStallMs, readerMs);
  std::printf("resident memory the page added: %.1f MB, %.2fx the replies' text (target: at most 4x)\n",
              mb(page.added), page.added / text);
  {
    ItemsScreen* shown = shownPage();
    auto* search = shown->findChild<QLineEdit*>(QStringLiteral("itemSearch"));
    const Records records = shown->records();
    // Before anything is typed there: the first letter of the first word typed below.
    bench_ui::printFirstLetter(bench_ui::firstLetter(search, shown->listView(), *records, QStringLiteral("m"),
                                                      [shown] { return (long long)shown->cardPictures().made(); }));
    bench_ui::printTyping(bench_ui::typeWords(search, shown->listView(), *records,
                                              {QStringLiteral("makita l"), QStringLiteral("honda g"),
                                               QStringLiteral("dewalt t"), QStringLiteral("stihl w")}));
    bench_ui::printScrolling(bench_ui::scrollToEnd(shown->listView()));
  }

  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_PlainScan") && t.count("BM_Keystroke")) {
    std::printf("keystroke / plain scan: %.2fx (target: at most 2x)\n", t["BM_Keystroke"] / t["BM_PlainScan"]);
  }
  benchmark::Shutdown();
  // _Exit flushes nothing: what was printed into a pipe's buffer goes out first.
  std::fflush(stdout);
  std::_Exit(0);
}
