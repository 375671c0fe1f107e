#pragma once
// The items reply of a large shop: 20,000 items shaped like the fake shop's, with the server's
// fields (money as the server's decimal texts, a category, the quantities on rent), about 500
// bytes of JSON per item.
#include <cstdio>
#include <random>
#include <string>

namespace bench_sample {

inline constexpr int kItems = 20000;

inline std::string makeItemsText(int count = kItems) {
  std::string text;
  std::mt19937 rng(7);
  static const char* const kKinds[] = {"Drill", "Ladder", "Generator", "Scaffold pipe", "Mixer", "Jack hammer",
                                       "Tile cutter", "Welding plant", "Water pump", "Tent"};
  static const char* const kMakes[] = {"Bosch", "Makita", "Honda", "Hilti", "DeWalt", "Stihl", "Karcher"};
  static const char* const kStatus[] = {"available", "available", "rented", "maintenance", "available", "damaged"};
  char buf[2048];
  text.reserve(size_t(count) * 560);
  text += '[';
  for (int i = 0; i < count; ++i) {
    const int id = i + 1;
    const char* kind = kKinds[rng() % 10];
    const char* make = kMakes[rng() % 7];
    const int rate = 200 + int(rng() % 5000);
    const int price = rate * (20 + int(rng() % 40));
    const int quantity = int(rng() % 12) - 1;
    const int category = 1 + int(rng() % 25);
    const int onRent = quantity > 0 ? int(rng() % (quantity + 1)) : 0;
    const int n = std::snprintf(
        buf, sizeof buf,
        "%s{\"id\":%d,\"name\":\"%s %s %d\",\"description\":\"%s %s, serial %07d; kept in store %d, checked before "
        "every rental\",\"category_id\":%d,\"status\":\"%s\",\"daily_rate\":\"%d.00\",\"purchase_price\":\"%d.00\","
        "\"quantity\":%d,\"client_uuid\":\"4b2d8c1e-%04x-4f6a-9b3c-%012x\",\"created_at\":\"2025-0%d-%02dT09:%02d:00.000000Z\","
        "\"updated_at\":\"2026-03-%02dT11:%02d:00.000000Z\",\"deleted_at\":null,\"category\":{\"id\":%d,\"name\":\"%s\"},"
        "\"category_name\":\"%s\",\"on_rent\":%d,\"available_quantity\":%d}",
        i == 0 ? "" : ",", id, make, kind, id, make, kind, int(rng() % 10000000), 1 + int(rng() % 4), category,
        kStatus[rng() % 6], rate, price, quantity, unsigned(i & 0xffff), unsigned(id), 1 + int(rng() % 9),
        1 + int(rng() % 28), int(rng() % 60), 1 + int(rng() % 13), int(rng() % 60), category, kind, kind, onRent,
        quantity - onRent);
    text.append(buf, size_t(n));
  }
  text += ']';
  return text;
}

}  // namespace bench_sample
