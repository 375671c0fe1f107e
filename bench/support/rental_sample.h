#pragma once
// The rentals reply of a large shop: 50,000 rentals shaped like the fake shop's, with the
// server's full set of 33 fields (money as the server's decimal texts, dates in its three
// written forms, a customer and two item lines each), about 1.2 KB of JSON per rental.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace bench_sample {

inline constexpr int kRentals = 50000;

// How many rentals a benchmark's server sends: BENCH_RENTALS from the environment (200000 for
// the largest shop the program promises to open), else kRentals.
inline int rentalCount() {
  const char* set = std::getenv("BENCH_RENTALS");
  const int count = set ? std::atoi(set) : 0;
  return count > 0 ? count : kRentals;
}

// The reply's text, made afresh.
inline std::string makeRentalsText(int count = rentalCount()) {
  std::string text;
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> day(1, 28);
  std::uniform_int_distribution<int> hour(0, 23);
  std::uniform_int_distribution<int> cents(0, 5000000);
  static const char* const kFirst[] = {"Ali", "Bilal", "Sana", "Ayesha", "Hamza", "Usman", "Fatima", "Zain", "Hira", "Omar"};
  static const char* const kLast[] = {"Khan", "Ahmed", "Malik", "Qureshi", "Butt", "Sheikh", "Raza", "Iqbal"};
  static const char* const kItems[] = {"Drill", "Ladder", "Generator", "Scaffold pipe 10ft", "Mixer", "Jack hammer"};
  static const char* const kStatus[] = {"open", "returned", "returned", "open"};
  const auto money = [&](int c) {
    char b[32];
    std::snprintf(b, sizeof b, "\"%d.%02d\"", c / 100, c % 100);
    return std::string(b);
  };
  char buf[4096];
  text.reserve(size_t(count) * 1300);
  text += '[';
  for (int i = 0; i < count; ++i) {
    const int id = i + 1;
    const std::string name = std::string(kFirst[rng() % 10]) + ' ' + kLast[rng() % 8];
    const char* status = kStatus[i % 4];
    const bool open = status[0] == 'o';
    const int phone = int(rng() % 10000000);
    const int cnic = int(rng() % 10000000);
    const int d1 = day(rng), d2 = day(rng), d3 = day(rng), h1 = hour(rng), h2 = hour(rng);
    const int total = cents(rng), paid = cents(rng) / 2, advance = cents(rng) / 10;
    char ret[64];
    if (open) {
      std::snprintf(ret, sizeof ret, "null");
    } else {
      std::snprintf(ret, sizeof ret, "\"2026-03-%02dT%02d:45:00.000000Z\"", d3, h2);
    }
    const int n = std::snprintf(
        buf, sizeof buf,
        "%s{\"id\":%d,\"tenant_id\":1,\"rental_number\":\"RNT-%05d\",\"status\":\"%s\",\"customer_id\":%d,"
        "\"billing_name\":\"%s\",\"cnic_number\":\"35202-%07d-%d\",\"cnic_expiry\":\"2030-01-%02d\","
        "\"customer_phone\":\"0300-%07d\",\"customer_email\":\"customer%d@example.com\","
        "\"reference_name\":\"%s\",\"reference_phone\":\"0321-%07d\","
        "\"start_datetime\":\"2026-03-%02d %02d:15:00\",\"expected_return_date\":\"2026-03-%02d\","
        "\"return_datetime\":%s,\"advance_amount\":%s,\"discount_amount\":\"0.00\",\"billing_days\":%d,"
        "\"is_first_day_free\":%s,\"notes\":%s,\"total_amount\":%s,\"total_paid\":%s,\"balance_amount\":%s,"
        "\"current_due\":%s,\"manual_billing_days\":null,\"payment_method\":\"cash\","
        "\"client_uuid\":\"6f1c2a3b-%04x-4d5e-8f90-%012x\",\"created_by\":3,"
        "\"created_at\":\"2026-03-%02dT%02d:30:00.000000Z\",\"updated_at\":\"2026-03-%02dT%02d:31:00.000000Z\","
        "\"deleted_at\":null,"
        "\"customer\":{\"id\":%d,\"name\":\"%s\",\"phone\":\"0300-%07d\",\"cnic\":\"35202-%07d-%d\"},"
        "\"rental_items\":[{\"id\":%d,\"item_id\":%d,\"quantity\":%d,\"rate_amount\":\"250.00\",\"billing_days\":3,"
        "\"item\":{\"id\":%d,\"name\":\"%s\"}},{\"id\":%d,\"item_id\":%d,\"quantity\":1,\"rate_amount\":\"1200.50\","
        "\"billing_days\":3,\"item\":{\"id\":%d,\"name\":\"%s\"}}]}",
        i == 0 ? "" : ",", id, id, status, 1 + i % 997, name.c_str(), cnic, i % 10, d1, phone, id,
        kFirst[(i + 3) % 10], phone, d1, h1, d2, ret, money(advance).c_str(), 1 + i % 9, i % 2 ? "true" : "false",
        i % 3 ? "null" : "\"Handle with care; deliver to the back gate\"", money(total).c_str(), money(paid).c_str(),
        money(total - paid).c_str(), money(open ? total - paid : 0).c_str(), unsigned(i & 0xffff), unsigned(id),
        d1, h1, d1, h1, 1 + i % 997, name.c_str(), phone, cnic, i % 10, id * 2, 1 + i % 6, 1 + i % 4, 1 + i % 6,
        kItems[i % 6], id * 2 + 1, 1 + (i + 1) % 6, 1 + (i + 1) % 6, kItems[(i + 1) % 6]);
    text.append(buf, size_t(n));
  }
  text += ']';
  return text;
}

// The reply's text, made once.
inline const std::string& rentalsText() {
  static const std::string text = makeRentalsText();
  return text;
}

}  // namespace bench_sample
