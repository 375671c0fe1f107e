// The dashboard's figures over 50,000 rentals (the summary computed on the device, both chart
// series, the recent and due-soon lists), side by side with one plain pass over the same records
// that reads the same fields. Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "core/json.h"
#include "core/json_read.h"
#include "screens/dashboard/dashboard_home_data.h"
#include "support/recording_reporter.h"

namespace {

const QDateTime& now() {
  static const QDateTime at(QDate(2026, 3, 14), QTime(10, 0));
  return at;
}

const Json& sample() {
  static const Json rentals = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> day(1, 28);
    std::uniform_int_distribution<int> hour(0, 23);
    std::uniform_real_distribution<double> money(-2000, 50000);
    Json out = Json::array();
    const char* statuses[] = {"open", "returned", "returned", "cancelled"};
    char buf[64];
    for (int i = 0; i < 50000; ++i) {
      Json r = Json::object();
      r["id"] = i + 1;
      r["rental_number"] = "RNT-" + std::to_string(100000 + i);
      r["status"] = statuses[i % 4];
      r["billing_name"] = "Customer " + std::to_string(i % 977);
      // Dates in the three written forms: zone-less, UTC and a date alone.
      std::snprintf(buf, sizeof buf, "2026-03-%02dT%02d:15:00", day(rng), hour(rng));
      r["start_datetime"] = buf;
      std::snprintf(buf, sizeof buf, "2026-03-%02dT%02d:30:00.000000Z", day(rng), hour(rng));
      r["created_at"] = buf;
      std::snprintf(buf, sizeof buf, "2026-03-%02d", day(rng));
      r["expected_return_date"] = buf;
      if (i % 4 != 0) {
        std::snprintf(buf, sizeof buf, "2026-03-%02dT%02d:45:00", day(rng), hour(rng));
        r["return_datetime"] = buf;
      }
      r["advance_amount"] = i % 5 == 0 ? Json(std::to_string(int(money(rng)))) : Json(double(int(money(rng))));
      r["total_amount"] = money(rng);
      r["balance_amount"] = money(rng) - 20000;
      r["current_due"] = i % 7 == 0 ? Json("1250.50") : Json(money(rng));
      out.push_back(std::move(r));
    }
    return out;
  }();
  return rentals;
}

// What the home content computes at each build.
void BM_DashboardFigures(benchmark::State& state) {
  const Json& rentals = sample();
  for (auto _ : state) {
    benchmark::DoNotOptimize(dashboard::buildLocalSummary(rentals, now()));
    benchmark::DoNotOptimize(dashboard::homeFigures(rentals, now()));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rentals.size()));
}

// One pass reading the same fields: each member found, texts measured, amounts read.
void BM_PlainPass(benchmark::State& state) {
  const Json& rentals = sample();
  static const char* const kTexts[] = {"status", "start_datetime", "return_datetime", "created_at",
                                       "expected_return_date", "billing_name", "rental_number"};
  static const char* const kAmounts[] = {"advance_amount", "balance_amount", "total_amount", "current_due"};
  for (auto _ : state) {
    size_t chars = 0;
    double sum = 0;
    for (const Json& r : rentals) {
      for (const char* key : kTexts) {
        const Json& v = json_read::member(r, key);
        if (v.is_string()) chars += v.get_ref<const std::string&>().size();
      }
      for (const char* key : kAmounts) sum += json_read::readAmount(json_read::member(r, key));
      sum += double(json_read::readId(r, "id").value_or(0));
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rentals.size()));
}

BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DashboardFigures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("sample: %zu rentals\n", sample().size());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_PlainPass") && t.count("BM_DashboardFigures")) {
    std::printf("dashboard figures / plain pass: %.2fx (target: at most 3x)\n",
                t["BM_DashboardFigures"] / t["BM_PlainPass"]);
  }
  benchmark::Shutdown();
  return 0;
}
