// The dashboard's figures over 50,000 rentals (the summary computed on the device, both chart
// series, the recent and due-soon lists) from the shared list's records, side by side with the
// floor: one walk over each record's fields that reads the same fields. Prints the ratio at the
// end.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <cstdio>
#include <map>
#include <string>

#include "screens/dashboard/dashboard_home_data.h"
#include "services/rental_list.h"
#include "support/recording_reporter.h"
#include "support/rental_sample.h"

namespace {

const QDateTime& now() {
  static const QDateTime at(QDate(2026, 3, 14), QTime(10, 0));
  return at;
}

const RecordSet& sample() {
  static const Records records = rental_decode::decodeRentals(bench_sample::rentalsText());
  return *records;
}

// What the home content computes once per new list.
void BM_DashboardFigures(benchmark::State& state) {
  const RecordSet& rentals = sample();
  for (auto _ : state) {
    benchmark::DoNotOptimize(dashboard::buildLocalSummary(rentals, now()));
    benchmark::DoNotOptimize(dashboard::homeFigures(rentals, now()));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rentals.size()));
}

// The floor: one walk over each record's fields that the figures read, each text looked at and
// each amount read.
void BM_FieldWalk(benchmark::State& state) {
  using F = rental_fields::Field;
  const RecordSet& rentals = sample();
  static const F kTexts[] = {F::Status, F::StartDatetime, F::ReturnDatetime, F::CreatedAt,
                             F::ExpectedReturnDate, F::BillingName, F::RentalNumber};
  static const F kAmounts[] = {F::AdvanceAmount, F::BalanceAmount, F::TotalAmount, F::CurrentDue};
  for (auto _ : state) {
    size_t chars = 0;
    double sum = 0;
    for (const RecordRef& r : rentals) {
      for (F f : kTexts) {
        const RecordSet::Value v = r.value(f);
        if (!v.isNull()) chars += v.text.size() + size_t(v.text.empty() ? 0 : v.text.front());
      }
      for (F f : kAmounts) sum += r.amount(f);
      sum += double(r.id(rental_fields::Id).value_or(0));
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rentals.size()));
}

BENCHMARK(BM_FieldWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DashboardFigures)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("sample: %zu rentals\n", sample().size());
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_FieldWalk") && t.count("BM_DashboardFigures")) {
    std::printf("dashboard figures / one walk over the fields: %.2fx (target: at most 3x)\n",
                t["BM_DashboardFigures"] / t["BM_FieldWalk"]);
  }
  benchmark::Shutdown();
  return 0;
}
