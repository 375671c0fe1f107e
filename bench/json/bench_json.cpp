// Decoding a 20 MB array of rental records and writing it back with the program's writer, side by
// side with nlohmann's own parse and dump of the same data. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "core/json.h"
#include "core/json_write.h"
#include "support/recording_reporter.h"

namespace {

const std::string& sampleText() {
  static const std::string text = [] {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> money(0, 50000);
    Json rentals = Json::array();
    std::string out;
    int id = 1;
    while (out.size() < 20u * 1024 * 1024) {
      Json batch = Json::array();
      for (int i = 0; i < 1000; ++i, ++id) {
        Json r = Json::object();
        r["id"] = id;
        r["rental_number"] = "RNT-" + std::to_string(100000 + id);
        r["status"] = id % 3 == 0 ? "returned" : "open";
        r["customer_name"] = "Customer " + std::to_string(id % 977) + " علی";
        r["customer_phone"] = "0300-" + std::to_string(1000000 + id);
        r["cnic"] = "35202-" + std::to_string(1000000 + id % 9000000) + "-1";
        r["start_datetime"] = "2026-03-05T10:15:00.000000Z";
        r["expected_return_date"] = "2026-03-09";
        r["advance_amount"] = double(int(money(rng)));
        r["discount_amount"] = 0.0;
        r["total_amount"] = money(rng);
        r["balance"] = money(rng) - 25000;
        r["is_first_day_free"] = id % 2 == 0;
        r["notes"] = nullptr;
        Json items = Json::array();
        for (int k = 0; k < 3; ++k) {
          items.push_back(Json{{"item_id", k + 1}, {"quantity", 2}, {"rate_amount", 250.0 + k},
                               {"billing_days", 3}, {"item", Json{{"id", k + 1}, {"name", "Scaffold pipe\n10ft"}}}});
        }
        r["items"] = std::move(items);
        batch.push_back(std::move(r));
      }
      for (auto& r : batch) rentals.push_back(std::move(r));
      out = rentals.dump();
    }
    return out;
  }();
  return text;
}

const Json& sampleValue() {
  static const Json value = Json::parse(sampleText());
  return value;
}

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = sampleText();
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_DecodeJson(benchmark::State& state) {
  const std::string& text = sampleText();
  for (auto _ : state) benchmark::DoNotOptimize(decodeJson(std::string_view(text)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_NlohmannDump(benchmark::State& state) {
  const Json& value = sampleValue();
  for (auto _ : state) benchmark::DoNotOptimize(value.dump());
}

void BM_Writer(benchmark::State& state) {
  const Json& value = sampleValue();
  for (auto _ : state) benchmark::DoNotOptimize(json_write::write(value));
}

BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Writer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("sample: %.1f MB\n", double(sampleText().size()) / (1024 * 1024));
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_NlohmannParse") && t.count("BM_DecodeJson")) {
    std::printf("decode / nlohmann parse: %.2fx (target: 1.0x, same parser)\n",
                t["BM_DecodeJson"] / t["BM_NlohmannParse"]);
  }
  if (t.count("BM_NlohmannDump") && t.count("BM_Writer")) {
    std::printf("writer / nlohmann dump:  %.2fx (target: at most 1.5x)\n",
                t["BM_Writer"] / t["BM_NlohmannDump"]);
  }
  benchmark::Shutdown();
  return 0;
}
