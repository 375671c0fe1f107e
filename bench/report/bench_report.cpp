// The rentals report's filter and figures over 50,000 rentals, side by side with one plain pass
// over the same fields of the same records. The report redraws from records made once per read
// (no widget per row: the rows are a model over the filtered indices); the read itself is
// measured apart. Prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <cstdio>
#include <random>
#include <string>

#include "core/json.h"
#include "screens/reports/rentals_report_logic.h"
#include "support/recording_reporter.h"

namespace {

const QTimeZone& zone() {
  static const QTimeZone z(5 * 3600);
  return z;
}

const Json& sample() {
  static const Json rentals = [] {
    std::mt19937 rng(11);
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
      r["customer_phone"] = "0300-" + std::to_string(1000000 + i);
      if (i % 3 == 0) {
        std::snprintf(buf, sizeof buf, "2026-%02d-%02dT%02d:15:00.000000Z", 1 + i % 3, day(rng), hour(rng));
      } else {
        std::snprintf(buf, sizeof buf, "2026-%02d-%02dT%02d:15:00", 1 + i % 3, day(rng), hour(rng));
      }
      r["start_datetime"] = buf;
      if (i % 4 != 0) {
        std::snprintf(buf, sizeof buf, "2026-03-%02dT%02d:45:00", day(rng), hour(rng));
        r["return_datetime"] = buf;
      }
      r["advance_amount"] = i % 5 == 0 ? Json(std::to_string(int(money(rng)))) : Json(double(int(money(rng))));
      r["total_amount"] = money(rng);
      r["balance_amount"] = money(rng) - 20000;
      r["current_due"] = i % 7 == 0 ? Json("1250.50") : Json(money(rng));
      Json lines = Json::array();
      for (int k = 0; k < 1 + i % 3; ++k) {
        Json line = Json::object();
        line["quantity"] = k % 2 ? Json("2") : Json(1 + k);
        lines.push_back(std::move(line));
      }
      r["rental_items"] = std::move(lines);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return rentals;
}

const std::vector<rentals_report::ReportRental>& records() {
  static const auto r = rentals_report::reportRentalsFrom(sample(), zone());
  return r;
}

const rentals_report::Filter& filter() {
  static const rentals_report::Filter f{.first = QDate(2026, 2, 1),
                                        .last = QDate(2026, 2, 28),
                                        .status = rentals_report::StatusFilter::All,
                                        .zone = zone()};
  return f;
}

// What a redraw computes: the filtered rows and the four figures.
void BM_ReportFilterAndFigures(benchmark::State& state) {
  const auto& r = records();
  for (auto _ : state) {
    const auto rows = rentals_report::filtered(r, filter());
    benchmark::DoNotOptimize(rentals_report::figures(r, rows));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.size()));
}

// One plain pass over the same fields of the same records: every start compared with the two
// bounds, every amount and count added.
void BM_PlainPass(benchmark::State& state) {
  const auto& r = records();
  const qint64 from = filter().first.startOfDay(zone()).toMSecsSinceEpoch();
  const qint64 until = filter().last.addDays(1).startOfDay(zone()).toMSecsSinceEpoch();
  for (auto _ : state) {
    qint64 kept = 0;
    qint64 items = 0;
    double sum = 0;
    for (const auto& x : r) {
      kept += (x.startMs >= from) & (x.startMs < until);
      items += x.items;
      sum += x.advance + x.total + x.due + double(x.status);
    }
    benchmark::DoNotOptimize(kept);
    benchmark::DoNotOptimize(items);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.size()));
}

// Making the records once per read of the list.
void BM_RecordsFromList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rentals_report::reportRentalsFrom(sample(), zone()));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sample().size()));
}

BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ReportFilterAndFigures)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RecordsFromList)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("sample: %zu rentals, %zu in the range\n", sample().size(),
              rentals_report::filtered(records(), filter()).size());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_PlainPass") && t.count("BM_ReportFilterAndFigures")) {
    std::printf("report filter and figures / plain pass: %.2fx (target: at most 2x)\n",
                t["BM_ReportFilterAndFigures"] / t["BM_PlainPass"]);
  }
  benchmark::Shutdown();
  return 0;
}
