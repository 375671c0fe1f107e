// Writing a 20 MB array of rental records with the program's writer, side by side with nlohmann's
// dump of the same data; and decoding the rentals reply of a large shop (50,000 rentals, about
// 60 MB) into the records the program keeps, side by side with simdjson's on-demand parser walking
// the same bytes and reading the same fields with its parser kept between runs (the program makes
// a parser for each decode: the walk with a fresh parser each time shows what that costs). Prints
// the ratios at the end.
#include <QByteArray>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/json.h"
#include "core/json_write.h"
#include "services/rental_list.h"
#include "support/rental_sample.h"

#include <simdjson.h>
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

namespace od = simdjson::ondemand;

// Reads one value as the decoder does: a string's text, a number's value, a flag.
size_t touch(od::value v, double& sum) {
  od::json_type type;
  if (v.type().get(type)) return 0;
  switch (type) {
    case od::json_type::string: {
      std::string_view s;
      if (!v.get_string().get(s)) return s.size();
      return 0;
    }
    case od::json_type::number: {
      double d = 0;
      if (!v.get_double().get(d)) sum += d;
      return 0;
    }
    case od::json_type::boolean: {
      bool b = false;
      if (v.get_bool().get(b)) return 0;
      return b ? 1 : 0;
    }
    default: return 0;
  }
}

bool isReadKey(std::string_view key) {
  static const std::string_view kKeys[] = {"id", "rental_number", "status", "billing_name", "customer_phone",
                                           "cnic_number", "reference_name", "reference_phone", "start_datetime",
                                           "created_at", "return_datetime", "expected_return_date", "billing_days",
                                           "total_amount", "current_due", "balance_amount", "advance_amount"};
  for (std::string_view k : kKeys) {
    if (k == key) return true;
  }
  return false;
}

// The floor: simdjson's on-demand parser over the (already padded) reply, reading the fields the
// records keep: the 17 read fields, the customer's name and phone, each line's quantity and item
// name. `parser` is made once and kept between runs, or (freshParser) made for each run, as the
// program's decoder does: the difference is what the parser's fresh buffers cost.
void simdjsonWalk(benchmark::State& state, bool freshParser) {
  const simdjson::padded_string padded(bench_sample::rentalsText());
  auto kept = std::make_unique<od::parser>();
  size_t records = 0;
  for (auto _ : state) {
    size_t chars = 0;
    double sum = 0;
    records = 0;
    std::unique_ptr<od::parser> fresh = freshParser ? std::make_unique<od::parser>() : nullptr;
    od::parser& parser = freshParser ? *fresh : *kept;
    od::document doc = parser.iterate(padded);
    for (od::object rental : doc.get_array()) {
      ++records;
      for (auto field : rental) {
        const std::string_view key = field.unescaped_key();
        if (isReadKey(key)) {
          chars += touch(field.value(), sum);
        } else if (key == "customer") {
          for (auto c : field.value().get_object()) {
            const std::string_view ck = c.unescaped_key();
            if (ck == "name" || ck == "phone") chars += touch(c.value(), sum);
          }
        } else if (key == "rental_items") {
          for (od::object line : field.value().get_array()) {
            for (auto lf : line) {
              const std::string_view lk = lf.unescaped_key();
              if (lk == "quantity") {
                chars += touch(lf.value(), sum);
              } else if (lk == "item") {
                for (auto itf : lf.value().get_object()) {
                  if (std::string_view(itf.unescaped_key()) == "name") chars += touch(itf.value(), sum);
                }
              }
            }
          }
        }
      }
    }
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["records"] = double(records);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(padded.size()));
}

void BM_SimdjsonWalk(benchmark::State& state) { simdjsonWalk(state, false); }
void BM_SimdjsonWalkFreshParser(benchmark::State& state) { simdjsonWalk(state, true); }

// The program's decoder as the rentals list runs it: the reply's bytes (as they came off the
// network, already in memory) in, the list's compact records out, the bytes kept as their text.
void BM_DecodeRentals(benchmark::State& state) {
  const std::string& text = bench_sample::rentalsText();
  size_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QByteArray reply(text.data(), qsizetype(text.size()));
    state.ResumeTiming();
    Records out = rental_decode::decodeRentalBytes(std::move(reply));
    records = out->size();
    benchmark::DoNotOptimize(out.get());
  }
  state.counters["records"] = double(records);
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

BENCHMARK(BM_SimdjsonWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SimdjsonWalkFreshParser)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeRentals)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Writer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("sample: %.1f MB to write; rentals reply: %d rentals, %.1f MB (%.0f bytes each)\n",
              double(sampleText().size()) / (1024 * 1024), bench_sample::kRentals,
              double(bench_sample::rentalsText().size()) / (1024 * 1024),
              double(bench_sample::rentalsText().size()) / bench_sample::kRentals);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  if (t.count("BM_SimdjsonWalk") && t.count("BM_DecodeRentals")) {
    std::printf("rentals decode / simdjson on-demand walk, its parser kept: %.2fx (target: at most 2x)\n",
                t["BM_DecodeRentals"] / t["BM_SimdjsonWalk"]);
  }
  if (t.count("BM_SimdjsonWalk") && t.count("BM_SimdjsonWalkFreshParser")) {
    std::printf("a parser made for each walk costs %.1f ms more (%.2fx the walk with its parser kept)\n",
                t["BM_SimdjsonWalkFreshParser"] - t["BM_SimdjsonWalk"],
                t["BM_SimdjsonWalkFreshParser"] / t["BM_SimdjsonWalk"]);
  }
  if (t.count("BM_NlohmannDump") && t.count("BM_Writer")) {
    std::printf("writer / nlohmann dump:  %.2fx (target: at most 1.5x)\n",
                t["BM_Writer"] / t["BM_NlohmannDump"]);
  }
  benchmark::Shutdown();
  return 0;
}
