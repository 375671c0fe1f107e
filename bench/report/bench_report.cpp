// The rentals report's filter and figures over the 50,000 rentals of the shared list, side by side
// with one plain pass over the same fields of the same records, written without any reader of the
// program (the fields' texts laid out beforehand, each start's day, amount and count read with
// the standard library): each start read and compared with the range, the status looked at, the
// three amounts and the item count read and added. The report reads the records in place at every
// redraw (nothing is made per read, and the rows are a model over the filtered indices, no widget
// per row). Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "screens/reports/rentals_report_logic.h"
#include "services/rental_list.h"
#include "support/recording_reporter.h"
#include "support/rental_sample.h"

namespace {

using F = rental_fields::Field;

const QTimeZone& zone() {
  static const QTimeZone z(5 * 3600);
  return z;
}

const RecordSet& sample() {
  static const Records records = rental_decode::decodeRentals(bench_sample::rentalsText());
  return *records;
}

// The sample's rentals start in March 2026: the whole month keeps every one of them (the
// figures then read every record), one week about a quarter.
rentals_report::Filter filter(int firstDay, int lastDay) {
  return {.first = QDate(2026, 3, firstDay), .last = QDate(2026, 3, lastDay),
          .status = rentals_report::StatusFilter::All, .zone = zone()};
}

void reportPass(benchmark::State& state, const rentals_report::Filter& f) {
  const RecordSet& r = sample();
  for (auto _ : state) benchmark::DoNotOptimize(rentals_report::report(r, f));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(r.size()));
}

// What a redraw computes: the filtered rows and the four figures.
void BM_ReportMonth(benchmark::State& state) { reportPass(state, filter(1, 31)); }
void BM_ReportWeek(benchmark::State& state) { reportPass(state, filter(8, 14)); }

// The fields the report reads, as texts in the records' own bytes, laid out once before the
// floor runs (so that the floor reads them without any reader of the program).
struct PlainFields {
  std::string_view start, status, advance, total, due, balance, items;
};

const std::vector<PlainFields>& plainFields() {
  static const std::vector<PlainFields> fields = [] {
    std::vector<PlainFields> out;
    out.reserve(sample().size());
    const auto text = [](const RecordRef& r, F f) { return r.value(f).text; };
    for (const RecordRef& r : sample()) {
      out.push_back({text(r, F::StartDatetime), text(r, F::Status), text(r, F::AdvanceAmount), text(r, F::TotalAmount),
                     text(r, F::CurrentDue), text(r, F::BalanceAmount), text(r, F::ItemCount)});
    }
    return out;
  }();
  return fields;
}

// Days since 1970-01-01 of a civil date (the usual arithmetic).
long long civilDay(int y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The day of a "YYYY-MM-DD..." text, or -1.
long long plainDay(std::string_view t) {
  if (t.size() < 10 || t[4] != '-' || t[7] != '-') return -1;
  int y = 0, m = 0, d = 0;
  if (std::from_chars(t.data(), t.data() + 4, y).ec != std::errc() ||
      std::from_chars(t.data() + 5, t.data() + 7, m).ec != std::errc() ||
      std::from_chars(t.data() + 8, t.data() + 10, d).ec != std::errc()) {
    return -1;
  }
  return civilDay(y, m, d);
}

double plainAmount(std::string_view t) {
  double v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

// The floor: one plain pass over the same fields of the same records, with no reader of the
// program: every start's day read and compared with the month's days, every status looked at,
// the amounts read and added, every item count read and added.
void BM_PlainPass(benchmark::State& state) {
  const std::vector<PlainFields>& fields = plainFields();
  const long long firstDay = civilDay(2026, 3, 1);
  const long long lastDay = civilDay(2026, 3, 31);
  for (auto _ : state) {
    long long kept = 0;
    long long items = 0;
    double sum = 0;
    for (const PlainFields& x : fields) {
      const long long day = plainDay(x.start);
      kept += day >= firstDay && day <= lastDay;
      const bool open = x.status == "open";
      sum += plainAmount(x.advance) + plainAmount(x.total) + plainAmount(open ? x.due : x.balance);
      long long n = 0;
      std::from_chars(x.items.data(), x.items.data() + x.items.size(), n);
      items += n;
    }
    benchmark::DoNotOptimize(kept);
    benchmark::DoNotOptimize(items);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(fields.size()));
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
