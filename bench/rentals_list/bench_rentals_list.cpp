// Filtering the rentals list: 50,000 rentals narrowed by a search text and a status through the
// table's model (what a keystroke in the search field does), against a plain linear scan over the
// same prepared strings. Also counts the widgets of the table holding all 50,000 rows. Prints the
// ratio at the end.
#include <QApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

#include "core/json.h"
#include "platform/clock.h"
#include "screens/rentals/rentals_rows.h"
#include "screens/rentals/rentals_table.h"
#include "support/recording_reporter.h"

namespace {

constexpr int kRentals = 50000;

Json sampleRentals() {
  static const char* const kFirst[] = {"Ali", "Bilal", "Sana", "Ayesha", "Hamza", "Usman", "Fatima", "Zain", "Hira", "Omar"};
  static const char* const kLast[] = {"Khan", "Ahmed", "Malik", "Qureshi", "Butt", "Sheikh", "Raza", "Iqbal"};
  static const char* const kItems[] = {"Drill", "Ladder", "Generator", "Scaffold", "Mixer", "Jack hammer"};
  QRandomGenerator rng(42);
  Json list = Json::array();
  for (int i = 0; i < kRentals; ++i) {
    const QString name = QString::fromLatin1(kFirst[rng.bounded(10)]) + u' ' + QString::fromLatin1(kLast[rng.bounded(8)]);
    Json r = Json::object();
    r["id"] = i + 1;
    r["rental_number"] = QStringLiteral("RNT-2025-%1").arg(i + 1, 5, 10, QLatin1Char('0')).toStdString();
    r["status"] = rng.bounded(3) == 0 ? "returned" : "open";
    r["billing_name"] = name.toStdString();
    Json customer = Json::object();
    customer["name"] = name.toStdString();
    customer["phone"] = QStringLiteral("0300 %1").arg(rng.bounded(10000000), 7, 10, QLatin1Char('0')).toStdString();
    r["customer"] = customer;
    r["customer_phone"] = customer["phone"];
    r["cnic_number"] = QStringLiteral("35202-%1-%2").arg(rng.bounded(10000000), 7, 10, QLatin1Char('0')).arg(rng.bounded(10)).toStdString();
    r["reference_name"] = QString::fromLatin1(kFirst[rng.bounded(10)]).toStdString();
    r["reference_phone"] = QStringLiteral("0321-%1").arg(rng.bounded(10000000), 7, 10, QLatin1Char('0')).toStdString();
    r["start_datetime"] = "2026-03-05T10:30:00.000000Z";
    r["total_amount"] = 1500.0;
    r["current_due"] = 300.0;
    r["balance_amount"] = 0.0;
    Json line = Json::object();
    line["quantity"] = 2;
    line["item"] = Json{{"name", kItems[rng.bounded(6)]}};
    r["rental_items"] = Json::array({line});
    list.push_back(std::move(r));
  }
  return list;
}

rentals_table::RentalsTableModel& model() {
  static auto* m = [] {
    auto* model = new rentals_table::RentalsTableModel();
    model->setRecords(sampleRentals());
    return model;
  }();
  return *m;
}

// The rows the model holds, prepared the same way.
const std::vector<rentals_rows::RentalRow>& rows() {
  static const std::vector<rentals_rows::RentalRow> r = [] {
    std::vector<rentals_rows::RentalRow> out;
    for (const Json& rental : sampleRentals()) out.push_back(rentals_rows::makeRow(rental));
    return out;
  }();
  return r;
}

const QString kSearch = QStringLiteral("ali");
const QString kStatus = QStringLiteral("open");

// What a hand-written loop over the prepared strings does: status, then each search text.
void BM_LinearScan(benchmark::State& state) {
  const auto& all = rows();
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

// The model's filter, as the search field runs it (a model reset included).
void BM_ModelFilter(benchmark::State& state) {
  auto& m = model();
  rentals_rows::Filter filter;
  filter.search = kSearch;
  filter.status = kStatus;
  for (auto _ : state) {
    m.setFilter(filter);
    benchmark::DoNotOptimize(m.rowCount());
  }
  state.counters["kept"] = double(m.rowCount());
}

BENCHMARK(BM_LinearScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModelFilter)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Clock::install(std::make_unique<ManualClock>());
  benchmark::Initialize(&argc, argv);
  std::printf("sample: %d rentals\n", kRentals);
  {
    // The table with every row loaded: its widgets do not grow with the rows.
    rentals_table::RentalsTableView view;
    view.resize(1400, 800);
    view.rentalsModel()->setRecords(sampleRentals());
    view.show();
    app.processEvents();
    std::printf("table widgets with %d rows: %d\n", view.rentalsModel()->rowCount(),
                int(view.findChildren<QWidget*>().size()) + 1);
  }
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_LinearScan") && t.count("BM_ModelFilter")) {
    std::printf("model filter / linear scan: %.2fx (target: at most 2x)\n", t["BM_ModelFilter"] / t["BM_LinearScan"]);
  }
  benchmark::Shutdown();
  return 0;
}
