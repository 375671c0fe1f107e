// The rentals report's filter and figures over the 50,000 rentals of the shared list, side by side
// with one plain pass over the same fields of the same records: each start read and compared with
// the range, the status looked at, the three amounts and the item count read and added. The
// report reads the records in place at every redraw (nothing is made per read, and the rows are a
// model over the filtered indices, no widget per row). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <cstdio>

#include "screens/dashboard/dashboard_home_data.h"
#include "screens/reports/rentals_report_logic.h"
#include "services/rental_list.h"
#include "support/recording_reporter.h"
#include "support/rental_sample.h"

namespace {

using F = RentalRecord::Field;

const QTimeZone& zone() {
  static const QTimeZone z(5 * 3600);
  return z;
}

const RentalRecords& sample() {
  static const RentalRecords records = rental_decode::decodeRentals(bench_sample::rentalsText());
  return records;
}

// The sample's rentals start in March 2026: the whole month keeps every one of them (the
// figures then read every record), one week about a quarter.
rentals_report::Filter filter(int firstDay, int lastDay) {
  return {.first = QDate(2026, 3, firstDay), .last = QDate(2026, 3, lastDay),
          .status = rentals_report::StatusFilter::All, .zone = zone()};
}

void reportPass(benchmark::State& state, const rentals_report::Filter& f) {
  const RentalRecords& r = sample();
  for (auto _ : state) benchmark::DoNotOptimize(rentals_report::report(r, f));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.size()));
}

// What a redraw computes: the filtered rows and the four figures.
void BM_ReportMonth(benchmark::State& state) { reportPass(state, filter(1, 31)); }
void BM_ReportWeek(benchmark::State& state) { reportPass(state, filter(8, 14)); }

// One plain pass over the same fields: every start read and compared with the month's days,
// every status, amount and item count read and added.
void BM_PlainPass(benchmark::State& state) {
  const RentalRecords& r = sample();
  const long long firstDay = dashboard::dayNumber(QDate(2026, 3, 1));
  const long long lastDay = dashboard::dayNumber(QDate(2026, 3, 31));
  for (auto _ : state) {
    long long kept = 0;
    long long items = 0;
    double sum = 0;
    for (const RentalRecord& x : r) {
      const auto start = dashboard::readIso(x.value(F::StartDatetime).text);
      kept += start && start->writtenDay() >= firstDay && start->writtenDay() <= lastDay;
      const bool open = x.stringIs(F::Status, "open");
      sum += x.amount(F::AdvanceAmount) + x.amount(F::TotalAmount) +
             x.amount(open ? F::CurrentDue : F::BalanceAmount);
      items += x.itemCount();
    }
    benchmark::DoNotOptimize(kept);
    benchmark::DoNotOptimize(items);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.size()));
}

BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReportMonth)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReportWeek)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("sample: %zu rentals; in the month %zu, in the week %zu\n", sample().size(),
              rentals_report::filtered(sample(), filter(1, 31)).size(),
              rentals_report::filtered(sample(), filter(8, 14)).size());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_PlainPass") && t.count("BM_ReportMonth") && t.count("BM_ReportWeek")) {
    std::printf("report filter and figures / plain pass: %.2fx every rental kept, %.2fx one week kept"
                " (target: at most 2x)\n",
                t["BM_ReportMonth"] / t["BM_PlainPass"], t["BM_ReportWeek"] / t["BM_PlainPass"]);
  }
  benchmark::Shutdown();
  return 0;
}
