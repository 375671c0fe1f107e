// The list pages of a shop with years of history, measured as the program runs them. Each page of
// kPages is opened against a local server (on its own thread) that answers the page's GET with
// generated records, and the program's own window thread is timed:
// - 20,000 records: the time from making the page to its first rows painted, against the floor:
//   fetching the same reply over a plain blocking socket and parsing it whole with simdjson (a
//   parser kept from one reply to the next, as a well-made native client keeps it; target: at most 3x; the same fetched with a bare
//   QNetworkAccessManager, the program's own transport, is printed beside it); the longest stall of the window's
//   event loop from making the page until it has been idle for a while after its rows showed
//   (target: at most 50 ms); the memory the open page holds (the heap in use just before and
//   after opening it once more, the resident size beside it), against the reply's text (target: at most 4x); a keystroke in its search field, where it has one, against a plain scan
//   of the same records for the same text (target: at most 2x), and words typed into it letter by
//   letter, the first letter of each included (target: each keystroke at most 2x the plain scan
//   and no stall over 50 ms); scrolling the list to its end (no stall over 50 ms); and closing the
//   page, against opening it.
//   The time from making the page to its request read by the server (target: at most 20 ms).
// - 100,000 records: the page shows them, the process stays under 1 GB, and the page closes in
//   under a second (the capital ledger in under 16 ms).
// - The purchases at the limit the program promises, 200,000 purchases of a real shop's size
//   (about 180 MB of JSON): the page opens, and the process stays under 1 GB.
// BENCH_DECODE_ONLY=1 measures each page's decoder alone (21 runs) and nothing else.
// A page is one line of kPages: its name, the path it reads, the sample of bench/support, the
// fields it reads and the page itself (and the objectName of its search field when it has one; a
// second path the page reads with its small reply; how its reply is decoded when it is not one
// list).
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <simdjson.h>

#include "core/app_config.h"
#include "platform/credential_store.h"
#include "platform/preferences.h"
#include "screens/finance/capital_transactions_screen.h"
#include "screens/finance/partner_payments_screen.h"
#include "screens/finance/partners_logic.h"
#include "screens/finance/partners_screen.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/item_detail_screen.h"
#include "screens/inventory/item_history.h"
#include "screens/inventory/locations_screen.h"
#include "screens/inventory/maintenance_logs_screen.h"
#include "screens/inventory/stock_transfers_screen.h"
#include "screens/purchasing/purchases_screen.h"
#include "screens/purchasing/purchasing_logic.h"
#include "screens/purchasing/suppliers_screen.h"
#include "screens/inventory/item_categories_screen.h"
#include "screens/settings/recycle_bin_screen.h"
#include "screens/settings/users_screen.h"
#include "services/auth_service.h"
#include "support/fake_shop_server.h"
#include "support/list_samples.h"
#include "support/plain_fetch.h"
#include "support/process_meters.h"
#include "support/ui_meters.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/list_page.h"
#include "ui/record_list.h"

namespace {

using bench_meters::machineLoad;
using bench_meters::mb;
using bench_meters::residentBytes;
using bench_meters::StallMeter;

struct PageCase {
  const char* name;
  const char* path;                     // the GET the page reads (after /api)
  std::string (*sample)(int count);     // the server's reply with `count` records
  const RecordFields& (*fields)();      // what the page reads of each record
  QWidget* (*make)();                   // the page
  const char* search = nullptr;      // the objectName of its search field, if it has one
  const char* otherPath = nullptr;   // another GET the page reads, answered with
  std::string (*otherSample)(int count) = nullptr;  // a few records
  size_t (*decode)(const std::string& text) = nullptr;  // the decoder of a reply that is no list
};

const PageCase kPages[] = {
    {"purchases", "/purchases", list_samples::purchases, purchasing::purchaseFields,
     []() -> QWidget* { return new PurchasesScreen(); }},
    {"partner payments", "/partner-payments", list_samples::partnerPayments, partners::paymentFields,
     []() -> QWidget* { return new PartnerPaymentsScreen(); }},
    {"maintenance logs", "/maintenance-logs", list_samples::maintenanceLogs, inventory_logic::maintenanceFields,
     []() -> QWidget* { return new MaintenanceLogsScreen(); }},
    {"stock transfers", "/stock-transfers", list_samples::stockTransfers, inventory_logic::transferFields,
     []() -> QWidget* { return new StockTransfersScreen(); }},
    {"locations", "/locations", list_samples::locations, inventory_logic::locationFields,
     []() -> QWidget* { return new LocationsScreen(); }},
    {"partners", "/partners", list_samples::partners, partners::partnerFields,
     []() -> QWidget* { return new PartnersScreen(); }},
    {"capital ledger", "/partners/1/capital-transactions", list_samples::capitalTransactions, partners::capitalFields,
     []() -> QWidget* { return new CapitalTransactionsScreen(1, QStringLiteral("Imran Qureshi")); }, nullptr, "/partners",
     list_samples::partners},
    {"item history", "/items/1/transactions", list_samples::itemTransactions, nullptr,
     []() -> QWidget* { return new ItemDetailScreen(1); }, nullptr, nullptr, nullptr,
     [](const std::string& text) {
       const record_set::ObjectReply r = record_set::decodeObject(QByteArray(text.data(), qsizetype(text.size())),
                                                                  item_history::lists());
       return r.lists[0]->size() + r.lists[1]->size();
     }},
    {"suppliers", "/suppliers", list_samples::suppliers, purchasing::supplierFields,
     []() -> QWidget* { return new SuppliersScreen(); }, "supplierSearch"},
    {"item categories", "/item-categories", list_samples::itemCategories, item_categories::categoryFields,
     []() -> QWidget* { return new ItemCategoriesScreen(); }},
    {"team members", "/users", list_samples::users, users_ui::memberFields, []() -> QWidget* { return new UsersScreen(); }},
    {"recycle bin", "/recycle-bin/items", list_samples::recycleBinItems, recycle_bin_ui::entryFields,
     []() -> QWidget* { return new RecycleBinScreen(); }},
};

constexpr int kRecords = 20000;
constexpr int kManyRecords = 100000;
constexpr int kMostRecords = 200000;  // the most a list holds that the program promises to open
constexpr const char* kPageAtTheLimit = "purchases";
constexpr int kRuns = 3;

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// When the local server read the page's request, on the clock below (-1: not yet).
std::atomic<qint64> requestReadNs{-1};
const QElapsedTimer& benchClock() {
  static const QElapsedTimer clock = [] {
    QElapsedTimer c;
    c.start();
    return c;
  }();
  return clock;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A local server on a thread of its own answering one path with one reply (and the page's other
// path, if it has one, with a few records).
class LocalServer {
public:
  LocalServer(const PageCase& c, const std::string& text) : server_(new test_support::FakeShopServer()) {
    const char* path = c.path;
    server_->setRecording(false);
    server_->setReply("GET", QByteArray("/api") + path,
                      test_support::Reply::json(200, QByteArray(text.data(), qsizetype(text.size()))));
    if (c.otherPath) {
      const std::string other = c.otherSample(5);
      server_->setReply("GET", QByteArray("/api") + c.otherPath,
                        test_support::Reply::json(200, QByteArray(other.data(), qsizetype(other.size()))));
    }
    // The page's request read, on the server's thread.
    QObject::connect(
        server_, &test_support::FakeShopServer::requestReceived, server_,
        [wanted = QByteArray("/api") + path](const test_support::RecordedRequest& r) {
          qint64 none = -1;
          if (r.path() == wanted) requestReadNs.compare_exchange_strong(none, benchClock().nsecsElapsed());
        },
        Qt::DirectConnection);
    ok_ = server_->listen();
    app_config::setApiBaseUrl(server_->baseUrl());
    url_ = server_->baseUrl() + QString::fromLatin1(path);
    server_->moveToThread(&thread_);
    thread_.start();
  }
  ~LocalServer() {
    QMetaObject::invokeMethod(server_, [s = server_] { delete s; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  bool ok() const { return ok_; }
  QString url() const { return url_; }

private:
  QThread thread_;
  test_support::FakeShopServer* server_;
  QString url_;
  bool ok_ = false;
};

// The page's list on screen (a page with tabs has one per tab).
ui::RecordListView* listOf(QWidget* page) {
  const QList<ui::RecordListView*> lists = page->findChildren<ui::RecordListView*>();
  for (ui::RecordListView* list : lists) {
    if (list->isVisible()) return list;
  }
  return lists.isEmpty() ? nullptr : lists.first();
}
int rowsOf(QWidget* page) {
  ui::RecordListView* list = listOf(page);
  return list && list->isVisible() && list->model() ? list->model()->rowCount() : 0;
}

using bench_meters::runUntil;

void runFor(QApplication&, double ms) {
  runUntil([] { return false; }, ms);
}

struct Opened {
  QWidget* page = nullptr;
  double firstRowsMs = 0;
  double stallMs = 0;
  double requestMs = -1;  // from making the page to its request read by the server
  int rows = 0;
};

// The window the pages open in, shown once before anything is timed, as the program's window holds
// its pages: a page opened as a window of its own would count a native window and its backing
// store (some 5 MB at this size) in its time and its memory.
QWidget* window() {
  static QWidget* host = [] {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    w->resize(1400, 900);
    w->show();
    QCoreApplication::processEvents();
    return w;
  }();
  return host;
}

// Makes the page inside the window and waits for its first rows painted; then lets it run idle for `settleMs`
// (whatever it still does on the window's thread counts in the stall).
Opened openPage(QApplication& app, const PageCase& c, int timeoutMs, double settleMs) {
  Opened out;
  StallMeter stall;
  stall.start();
  QElapsedTimer t;
  t.start();
  requestReadNs = -1;
  const qint64 madeNs = benchClock().nsecsElapsed();
  out.page = c.make();
  window()->layout()->addWidget(out.page);
  out.page->show();
  runUntil([&] { return rowsOf(out.page) > 0; }, timeoutMs - msSince(t));
  out.page->repaint();
  out.firstRowsMs = msSince(t);
  out.rows = rowsOf(out.page);
  if (requestReadNs >= 0) out.requestMs = double(requestReadNs - madeNs) / 1e6;
  runFor(app, settleMs);
  out.stallMs = stall.stop();
  return out;
}

double closePage(QApplication& app, QWidget* page) {
  QElapsedTimer t;
  t.start();
  delete page;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  app.processEvents();
  return msSince(t);
}

// The floor: the same reply fetched over a plain socket and parsed whole.
double plainFetchAndParse(const QString& url) {
  QElapsedTimer t;
  t.start();
  const simdjson::padded_string body = bench_floor::plainGet(QUrl(url));
  // Kept from one reply to the next: its buffers are already the reply's size.
  static simdjson::dom::parser parser;
  simdjson::dom::element doc;
  if (parser.parse(body).get(doc) || !(doc.is_array() || doc.is_object())) {
    std::fprintf(stderr, "the floor's reply did not parse\n");
  }
  return msSince(t);
}

// The same with the program's transport: fetched with a bare network manager and parsed whole.
double fetchAndParse(QApplication& app, const QString& url) {
  QNetworkAccessManager manager;
  QElapsedTimer t;
  t.start();
  QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
  runUntil([reply] { return reply->isFinished(); }, 60000);
  const QByteArray body = reply->readAll();
  simdjson::dom::parser parser;
  const simdjson::padded_string text(body.constData(), size_t(body.size()));
  simdjson::dom::element doc;
  if (parser.parse(text).get(doc) || !(doc.is_array() || doc.is_object())) {
    std::fprintf(stderr, "the floor's reply did not parse\n");
  }
  const double ms = msSince(t);
  reply->deleteLater();
  return ms;
}

// A keystroke in the page's search field (the filter runs and the frame that follows is delivered:
// layout requests, the list's delayed layout and one paint of what changed, the field, the count
// beside it and the list among it, as the window paints a frame after a keystroke), against a
// plain scan of the same records for the same text.
void measureSearch(QWidget* page, const char* search) {
  auto* field = page->findChild<QLineEdit*>(QString::fromLatin1(search));
  ui::RecordListView* list = listOf(page);
  const auto* model = list ? qobject_cast<const ui::RecordListModel*>(list->model()) : nullptr;
  if (!field || !model) {
    std::printf("  the search field \"%s\" was not found\n", search);
    return;
  }
  const Records records = model->records();
  // Before anything is typed there: the first letter of the first word typed below.
  auto* listPage = qobject_cast<ui::ListPage*>(page);
  bench_ui::printFirstLetter(bench_ui::firstLetter(field, list, *records, QStringLiteral("o"), [listPage] {
    return listPage ? (long long)listPage->cardPictures().made() : -1LL;
  }));
  const QString query = QStringLiteral("ali");
  std::vector<double> scans, keys;
  size_t found = 0;
  QElapsedTimer t;
  for (int i = 0; i < 21; ++i) {
    // "al" then "ali", as a person types and corrects.
    t.start();
    const std::string needle = record_set::lowerForSearch(i % 2 ? query.left(2) : query);
    std::vector<size_t> kept;
    for (size_t r = 0; r < records->size(); ++r) {
      if (bench_ui::plainMatch(*records, r, needle)) kept.push_back(r);
    }
    found = kept.size();
    scans.push_back(msSince(t));
  }
  // The field starts at the pair's other text, so that every keystroke changes what it holds.
  field->setText(query.left(2));
  QCoreApplication::sendPostedEvents();
  bool missed = false;
  {
    bench_ui::Frame frame(list, {field, list->viewport()});
    for (int i = 0; i < 21; ++i) {
      t.start();
      field->setText(i % 2 ? query.left(2) : query);
      if (!frame.deliver()) missed = true;
      keys.push_back(msSince(t));
    }
  }
  if (missed) std::printf("  NOTE: a keystroke's frame left the field or the list unpainted; its time is too low\n");
  std::printf("  a keystroke in the search: %.2f ms; a plain scan of the same records: %.2f ms (%zu found): %.2fx"
              " (target: at most 2x)\n",
              median(keys), median(scans), found, median(keys) / median(scans));
  // Words the records hold, none beginning as another does.
  bench_ui::printTyping(bench_ui::typeWords(field, list, *records,
                                            {QStringLiteral("omar & s"), QStringLiteral("hira t"),
                                             QStringLiteral("bilal a"), QStringLiteral("zain i")}));
}

// The most records the program promises to open: the page opens them, and the process peaks under
// 1 GB on the way (the server's copy of the reply included).
void measureAtTheLimit(QApplication& app, const PageCase& c) {
  malloc_trim(0);
  bench_meters::resetPeak();
  size_t bytes = 0;
  std::optional<LocalServer> server;
  {
    const std::string most = c.sample(kMostRecords);
    bytes = most.size();
    server.emplace(c, most);
  }
  const double before = residentBytes();
  const Opened o = openPage(app, c, 300000, 300);
  const double resident = residentBytes();
  const double close = closePage(app, o.page);
  server.reset();
  std::printf("  %d records at the limit (%.1f MB of JSON, %.0f bytes each): %d rows shown after %.0f ms, longest"
              " stall %.1f ms; resident %.0f MB with the page open (%.0f MB before it, the server's copy included),"
              " peak from there %.0f MB (target: under 1 GB); closed in %.1f ms\n",
              kMostRecords, mb(double(bytes)), double(bytes) / kMostRecords, o.rows, o.firstRowsMs, o.stallMs,
              mb(resident), mb(before), mb(bench_meters::peakResidentBytes()), close);
}

// The decoder alone (the worker's part) against parsing the same text whole, both with a fresh
// parser: the medians of `runs`.
void measureDecode(const PageCase& c, int runs) {
  const std::string text = c.sample(kRecords);
  std::vector<double> decodes, parses;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    if (c.decode) {
      c.decode(text);
    } else {
      const Records records = record_set::decode(text, c.fields());
    }
    decodes.push_back(msSince(t));
    t.start();
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    simdjson::dom::element doc;
    if (parser.parse(padded).get(doc)) std::fprintf(stderr, "the sample did not parse\n");
    parses.push_back(msSince(t));
  }
  std::printf("  decoding the reply into records: %.1f ms; parsing it whole: %.1f ms (medians of %d)\n",
              median(decodes), median(parses), runs);
}

void measure(QApplication& app, const PageCase& c) {
  std::printf("\n%s\n", c.name);
  size_t textBytes = 0;
  std::optional<LocalServer> server;
  {
    const std::string text = c.sample(kRecords);
    textBytes = text.size();
    server.emplace(c, text);
  }
  if (!server->ok()) {
    std::printf("  the local server did not start\n");
    return;
  }
  std::printf("  sample: %d records, %.1f MB of JSON (%.0f bytes each)\n", kRecords, mb(double(textBytes)),
              double(textBytes) / kRecords);
  measureDecode(c, 7);
  std::vector<double> floors, qtFloors, opens, closes, stalls, requests;
  for (int i = 0; i < kRuns; ++i) {
    floors.push_back(plainFetchAndParse(server->url()));
    qtFloors.push_back(fetchAndParse(app, server->url()));
    if (std::getenv("BENCH_EACH_KEY")) std::printf("    floors: %.1f ms plain, %.1f ms Qt\n", floors.back(), qtFloors.back());
  }
  int rows = 0;
  for (int i = 0; i < kRuns; ++i) {
    const Opened o = openPage(app, c, 60000, 500);
    opens.push_back(o.firstRowsMs);
    stalls.push_back(o.stallMs);
    requests.push_back(o.requestMs);
    rows = o.rows;
    closes.push_back(closePage(app, o.page));
    runFor(app, 100);
  }
  const double floor = median(floors);
  const double open = median(opens);
  std::printf("  first rows painted: %.0f ms (median of %d, %d rows); fetching the same reply over a plain socket"
              " and parsing it: %.0f ms: %.2fx (target: at most 3x); with a bare network manager: %.0f ms, %.2fx\n",
              open, kRuns, rows, floor, open / floor, median(qtFloors), open / median(qtFloors));
  std::printf("  from making the page to its request read by the server: %.1f ms (median), %.1f ms at most"
              " (target: at most 20 ms)\n",
              median(requests), *std::max_element(requests.begin(), requests.end()));
  std::printf("  longest event-loop stall while opening: %.1f ms (median), %.1f ms at most (target: at most 50 ms)\n",
              median(stalls), *std::max_element(stalls.begin(), stalls.end()));
  std::printf("  closing the page: %.1f ms (median; opening it: %.0f ms)\n", median(closes), open);

  // The page open with its rows, against the same process just before (the server and its copy of
  // the reply in both, the openings above having warmed up what any page needs): what the heap
  // holds in use, and the resident size beside it. The resident size also moves with what the heap
  // gives back meanwhile (the program gives back what a long list left a second after it goes, and
  // the server's thread frees what it answered before), and read below zero for some pages.
  runFor(app, 1500);
  malloc_trim(0);
  const double before = residentBytes();
  const double heapBefore = bench_meters::heapInUseBytes();
  const Opened kept = openPage(app, c, 60000, 300);
  malloc_trim(0);
  const double after = residentBytes();
  const double held = bench_meters::heapInUseBytes() - heapBefore;
  const auto* model = qobject_cast<const ui::RecordListModel*>(listOf(kept.page)->model());
  std::printf("  memory the open page holds: %.1f MB on the heap, %.2fx the reply's text (target: at most 4x);"
              " the resident size grew %.1f MB; its records hold %.1f MB\n",
              mb(held), held / double(textBytes), mb(after - before),
              model ? mb(double(model->records()->footprint())) : 0.0);
  if (c.search) {
    measureSearch(kept.page, c.search);
  } else {
    std::printf("  no search on this page\n");
  }
  if (ui::RecordListView* list = listOf(kept.page)) bench_ui::printScrolling(bench_ui::scrollToEnd(list));
  closePage(app, kept.page);
  server.reset();
  malloc_trim(0);

  // A very long history.
  size_t manyBytes = 0;
  {
    const std::string many = c.sample(kManyRecords);
    manyBytes = many.size();
    server.emplace(c, many);
  }
  const Opened o = openPage(app, c, 120000, 300);
  malloc_trim(0);
  const double resident = residentBytes();
  const double close = closePage(app, o.page);
  server.reset();
  const bool ledger = std::string(c.name) == "capital ledger";
  std::printf("  %d records (%.1f MB of JSON): %d rows shown after %.0f ms, longest stall %.1f ms; resident %.0f MB"
              " (target: under 1 GB); closed in %.1f ms (target: under %s)\n",
              kManyRecords, mb(double(manyBytes)), o.rows, o.firstRowsMs, o.stallMs, mb(resident), close,
              ledger ? "16 ms" : "1 s");
  if (std::string(c.name) == kPageAtTheLimit) measureAtTheLimit(app, c);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Signed in, as a shop's staff are (nothing that needs the session is sent without one); the
  // session kept in memory, not in this machine's keyring or settings.
  CredentialStore::install(createMemoryCredentialStore());
  Preferences::install(createMemoryPreferences());
  QCoro::waitFor(AuthService::saveSession(QStringLiteral("bench-token"), Json{{"id", 1}, {"tenant_id", 1}}));
  // Styled as the program's window styles every page, fields and buttons drawn by the style sheet.
  app.setStyleSheet(appStyleSheet(ThemeService::current().value()));
  std::printf("list pages: %d records (and %d), the median of %d openings; load at the start: %s\n", kRecords,
              kManyRecords, kRuns, machineLoad().c_str());
  // BENCH_DECODE_ONLY=1: each page's decoder alone, over 21 runs, and nothing else.
  const bool decodeOnly = qEnvironmentVariableIsSet("BENCH_DECODE_ONLY");
  for (const PageCase& c : kPages) {
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) != QString::fromLatin1(c.name)) continue;
    if (decodeOnly) {
      std::printf("\n%s\n", c.name);
      measureDecode(c, 21);
      continue;
    }
    measure(app, c);
  }
  std::printf("\nload at the end: %s\n", machineLoad().c_str());
  return 0;
}
