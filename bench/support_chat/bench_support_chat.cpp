// The support chat with a long conversation (100,000 messages of 20 to 300 characters, about
// 20 MB of JSON), measured as the program runs it against a local server in a process of its own:
// - opening: the sheet loads the conversation and shows its last messages, while a 1 ms timer on
//   the window's thread records the longest stall of its event loop, until the worker has
//   measured every message (reply, reading, model and first paint included); against fetching the
//   same reply and parsing it on one thread, with no reader of the program;
// - memory: the process's resident memory with the conversation shown, against its JSON text;
// - a poll that brings one new message, a jump to the top and back, and closing the sheet, each
//   with the longest stall it caused;
// - painting the shown list, timed.
// Prints the ratios at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollBar>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "core/app_config.h"
#include "core/json.h"
#include "platform/clock.h"
#include "screens/support/support_chat_sheet.h"
#include "screens/support/support_messages_model.h"
#include "services/auth_service.h"
#include "support/fake_shop_server.h"
#include "support/plain_fetch.h"
#include "support/process_meters.h"
#include "support/recording_reporter.h"
#include "support/server_process.h"
#include "support/test_env.h"

namespace {

using bench_meters::mb;
using bench_meters::residentBytes;
using bench_meters::StallMeter;

constexpr int kMessages = 100000;

// The conversation's reply: messages of the shop and of support taking turns, of 20 to 300
// characters, some over several lines.
std::string makeConversation() {
  static const char* words[] = {"the",   "tent",   "poles",    "arrived", "but",    "two",     "chairs",
                                "were",  "broken", "please",   "send",    "a",      "new",     "invoice",
                                "for",   "order",  "RNT-1042", "thanks",  "we",     "will",    "check",
                                "today", "and",    "call",     "you",     "back",   "payment", "received"};
  std::mt19937 random(42);
  std::string out = "{\"messages\":[";
  out.reserve(size_t(kMessages) * 220);
  for (int i = 1; i <= kMessages; ++i) {
    if (i > 1) out += ',';
    const int length = 20 + int(random() % 281);
    std::string text;
    while (int(text.size()) < length) {
      if (!text.empty()) text += (random() % 40 == 0) ? "\\n" : " ";
      text += words[random() % (sizeof(words) / sizeof(*words))];
    }
    const int minute = (kMessages - i) / 3;
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "2025-%02d-%02dT%02d:%02d:00Z", 1 + (i * 11 / kMessages) % 12,
                  1 + (i / 500) % 28, (minute / 60) % 24, minute % 60);
    out += "{\"id\":" + std::to_string(i) + ",\"sender_type\":\"" + (i % 2 ? "admin" : "tenant") +
           "\",\"message\":\"" + text + "\",\"message_type\":\"text\",\"created_at\":\"" + stamp +
           "\",\"read_by_tenant_at\":null}";
  }
  out += "]}";
  return out;
}

// The window's event loop run until `done` (at most `timeoutMs`), asleep between events.
void waitUntil(QApplication&, const std::function<bool()>& done, int timeoutMs = 300000) {
  bench_meters::runUntil(done, timeoutMs);
}

struct Figures {
  size_t textBytes = 0;
  double floorMs = 0;
  double qtFloorMs = 0;
  double firstRowsMs = 0, measuredMs = 0, openStallMs = 0;
  double residentBefore = 0, residentAfter = 0;
  double pollMs = 0, pollStallMs = 0;
  double jumpStallMs = 0;
  double closeMs = 0, closeStallMs = 0;
  int rows = 0;
};

SupportChatSheet* shownSheet = nullptr;

// The server's replies: the conversation, and one new message for a poll (asked with since_id).
// Answers the size of the conversation's text.
long long putConversation(test_support::FakeShopServer& server) {
  const std::string text = makeConversation();
  server.setReply("GET", "/api/settings/support/messages",
                  test_support::Reply::json(200, QByteArray(text.data(), qsizetype(text.size()))));
  server.setHandler([](const test_support::RecordedRequest& request) -> std::optional<test_support::Reply> {
    if (!request.query().contains("since_id")) return std::nullopt;
    return test_support::Reply::json(
        200, QByteArray(R"({"messages":[{"id":100001,"sender_type":"admin","message":"One more thing: the poles are )"
                        R"(on their way.","created_at":"2025-12-28T10:00:00Z"}]})"));
  });
  server.setReply("GET", "/api/settings/support/conversation", test_support::Reply::json(200, QByteArray("{}")));
  server.setReply("POST", "/api/settings/support/mark-read", test_support::Reply::json(200, QByteArray("{}")));
  return (long long)text.size();
}

Figures run(QApplication& app, const QString& baseUrl, size_t textBytes) {
  Figures out;
  out.textBytes = textBytes;
  app_config::setApiBaseUrl(baseUrl);
  // The reply asked once before anything is timed: the server's first answer lays out its own
  // buffers; the floor and the sheet then find it alike.
  (void)bench_floor::plainGet(QUrl(baseUrl + "/settings/support/messages"));

  // The floor: the same reply fetched over a plain socket and parsed with simdjson, on one thread.
  {
    QElapsedTimer t;
    t.start();
    const simdjson::padded_string body = bench_floor::plainGet(QUrl(baseUrl + "/settings/support/messages"));
    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    if (parser.parse(body).get(doc)) std::fprintf(stderr, "the floor's reply did not parse\n");
    out.floorMs = double(t.nsecsElapsed()) / 1e6;
  }
  // Beside it: with the program's transport and the program's JSON library.
  {
    QNetworkAccessManager manager;
    QElapsedTimer t;
    t.start();
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(baseUrl + "/settings/support/messages")));
    waitUntil(app, [&] { return reply->isFinished(); });
    const QByteArray body = reply->readAll();
    const Json parsed = Json::parse(body.constData(), body.constData() + body.size());
    out.qtFloorMs = double(t.nsecsElapsed()) / 1e6;
    benchmark::DoNotOptimize(parsed.size());
    reply->deleteLater();
  }
  malloc_trim(0);
  out.residentBefore = residentBytes();

  // Opening.
  SupportChatSheet::pollInterval = std::chrono::hours(1);  // polls are run by hand
  StallMeter meter;
  QElapsedTimer total;
  total.start();
  meter.start();
  auto* sheet = new SupportChatSheet();
  sheet->resize(640, 860);
  sheet->show();
  bool loaded = false;
  QObject::connect(sheet, &SupportChatSheet::loadFinished, [&] { loaded = true; });
  waitUntil(app, [&] { return loaded; });
  app.processEvents();  // the list's first paint
  out.firstRowsMs = double(total.nsecsElapsed()) / 1e6;
  waitUntil(app, [&] { return !sheet->model()->isMeasuring(); });
  app.processEvents();
  out.measuredMs = double(total.nsecsElapsed()) / 1e6;
  out.openStallMs = meter.stop();
  out.rows = sheet->model()->rowCount();

  malloc_trim(0);
  out.residentAfter = residentBytes();

  // A poll that brings one message.
  {
    bool polled = false;
    QObject::connect(sheet, &SupportChatSheet::pollFinished, [&] { polled = true; });
    QElapsedTimer t;
    t.start();
    meter.start();
    auto polling = sheet->pollNew();
    waitUntil(app, [&] { return polled; });
    app.processEvents();
    out.pollMs = double(t.nsecsElapsed()) / 1e6;
    out.pollStallMs = meter.stop();
  }

  // To the top and back to the end.
  meter.start();
  sheet->list()->scrollToTop();
  app.processEvents();
  sheet->list()->scrollToEnd();
  waitUntil(app, [&] { return sheet->list()->isAtEnd(); }, 2000);
  waitUntil(app, [] { return false; }, 300);  // the slide's end
  out.jumpStallMs = meter.stop();

  shownSheet = sheet;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& times = reporter.times;

  // Closing.
  {
    QElapsedTimer t;
    t.start();
    meter.start();
    delete sheet;
    shownSheet = nullptr;
    app.processEvents();
    out.closeMs = double(t.nsecsElapsed()) / 1e6;
    out.closeStallMs = meter.stop();
  }

  std::printf("\nconversation: %d messages, %.1f MB of JSON (%.0f bytes each)\n", kMessages, mb(double(out.textBytes)),
              double(out.textBytes) / kMessages);
  std::printf("floor (fetched over a plain socket and parsed with simdjson on one thread): %.0f ms; with the"
              " program's network manager and JSON library: %.0f ms\n",
              out.floorMs, out.qtFloorMs);
  std::printf("opening: last messages shown after %.0f ms (%d rows), every message measured after %.0f ms\n",
              out.firstRowsMs, out.rows, out.measuredMs);
  std::printf("first rows / floor: %.2fx (target: at most 3x)\n", out.firstRowsMs / out.floorMs);
  std::printf("longest event-loop stall while opening: %.1f ms (target: at most 50 ms)\n", out.openStallMs);
  std::printf("resident: %.1f MB before, %.1f MB with the conversation shown (+%.1f MB); growth / JSON text: %.2fx "
              "(target: at most 4x)\n",
              mb(out.residentBefore), mb(out.residentAfter), mb(out.residentAfter - out.residentBefore),
              (out.residentAfter - out.residentBefore) / double(out.textBytes));
  std::printf("poll with one new message: %.0f ms, longest stall %.1f ms\n", out.pollMs, out.pollStallMs);
  std::printf("jump to the top and back: longest stall %.1f ms\n", out.jumpStallMs);
  std::printf("closing the sheet: %.0f ms, longest stall %.1f ms (target: under 1 s)\n", out.closeMs, out.closeStallMs);
  if (times.count("BM_PaintList")) std::printf("painting the shown list: %.2f ms\n", times["BM_PaintList"]);
  return out;
}

// Painting the list as shown (the last messages of the conversation).
void BM_PaintList(benchmark::State& state) {
  if (!shownSheet) {
    state.SkipWithError("the sheet did not load");
    return;
  }
  for (auto _ : state) shownSheet->list()->viewport()->repaint();
}
BENCHMARK(BM_PaintList)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  // The server in a process of its own, as a shop's server is: its work, and the memory it lays
  // out and gives back, are not the program's.
  bench_server::ServerProcess server;
  if (!server.start(putConversation)) return 1;
  test_support::prepareProcess();
  QApplication app(argc, argv);
  test_support::installFakePlatform();
  Clock::install(std::make_unique<ManualClock>(QDateTime(QDate(2026, 1, 2), QTime(10, 0))));
  benchmark::Initialize(&argc, argv);
  // Signed in: every support request belongs to the session, and without one none is sent.
  Json user = Json::object();
  user["id"] = 7;
  user["name"] = "Sara Khan";
  user["tenant_id"] = 3;
  QCoro::waitFor(AuthService::saveSession(QStringLiteral("bench-token"), user));
  run(app, server.baseUrl(), size_t(server.figure()));
  benchmark::Shutdown();
  return 0;
}
