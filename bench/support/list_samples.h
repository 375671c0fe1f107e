#pragma once
// Replies of a shop with years of history for the list pages, each record with every field the
// server sends (optional ones filled in most records, null or empty in the rest), made afresh.
// One function per list; bench/list_pages serves them.
#include <cstdio>
#include <random>
#include <string>

namespace list_samples {

namespace detail {
inline const char* const kNames[] = {"Ali Khan", "Bilal Ahmed", "Sana Malik", "Ayesha Qureshi", "Hamza Butt",
                                     "Usman Sheikh", "Fatima Raza", "Zain Iqbal", "Hira Traders", "Omar & Sons"};
inline const char* const kItems[] = {"Drill", "Ladder", "Generator", "Scaffold pipe 10ft", "Mixer", "Jack hammer"};
inline std::string money(int cents) {
  char b[32];
  std::snprintf(b, sizeof b, "\"%d.%02d\"", cents / 100, cents % 100);
  return b;
}
}  // namespace detail

// GET /purchases: about 915 bytes a purchase, as a real shop's server sends them: the supplier
// with its contact details (missing on one in seven), the location, and one to three lines each
// with its item.
inline std::string purchases(int count) {
  using namespace detail;
  std::mt19937 rng(7);
  std::string text;
  text.reserve(size_t(count) * 940);
  text += '[';
  char buf[4096];
  for (int i = 0; i < count; ++i) {
    const int id = i + 1;
    const int total = int(rng() % 5000000);
    const int paid = i % 3 == 0 ? total : int(rng() % std::max(total, 1));
    const char* status = paid >= total ? "paid" : paid == 0 ? "unpaid" : "partial";
    const bool supplier = i % 7 != 0;
    const int lines = 1 + i % 3;
    std::string items = "[";
    for (int l = 0; l < lines; ++l) {
      const int quantity = 1 + int(rng() % 20);
      const int price = int(rng() % 500000);
      std::snprintf(buf, sizeof buf,
                    R"(%s{"id":%d,"purchase_id":%d,"item_id":%d,"quantity":%d,"unit_price":%s,)"
                    R"("created_at":"2025-03-05T10:00:00.000000Z","item":{"id":%d,"name":"%s"}})",
                    l ? "," : "", id * 3 + l, id, 1 + int(rng() % 300), quantity, money(price).c_str(), 1 + l,
                    kItems[rng() % 6]);
      items += buf;
    }
    items += ']';
    std::string supplierText = "null";
    if (supplier) {
      std::snprintf(buf, sizeof buf,
                    R"({"id":%d,"name":"%s","phone":"0300%07d","email":"orders@example.com",)"
                    R"("address":"Shop 12, Hall Road, Lahore"})",
                    1 + i % 40, kNames[i % 10], int(rng() % 10000000));
      supplierText = buf;
    }
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"purchase_number":"PUR-%06d","purchase_date":"20%02d-%02d-%02dT00:00:00.000000Z",)"
                  R"("location_id":%d,"supplier_id":%s,"invoice_number":%s,"amount_paid":%s,"discount":"0.00","tax":"0.00",)"
                  R"("payment_method":"cash","notes":%s,"total_amount":%s,"balance":%s,"payment_status":"%s",)"
                  R"("created_by":%d,"created_at":"2025-03-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z",)"
                  R"("supplier":%s,"location":{"id":%d,"name":"Main Store"},"items":%s})",
                  i ? "," : "", id, id, 20 + i % 6, 1 + i % 12, 1 + i % 28, 1 + i % 3,
                  supplier ? std::to_string(1 + i % 40).c_str() : "null", i % 4 ? "\"INV-77\"" : "null",
                  money(paid).c_str(), i % 5 ? "\"Delivered to the back gate\"" : "null", money(total).c_str(),
                  money(total - paid).c_str(), status, 1 + i % 4, supplierText.c_str(), 1 + i % 3, items.c_str());
    text += buf;
  }
  text += ']';
  return text;
}

// GET /partner-payments: about 300 bytes a payment (the partner and notes on most of them).
inline std::string partnerPayments(int count) {
  using namespace detail;
  std::mt19937 rng(11);
  std::string text;
  text.reserve(size_t(count) * 320);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    const int partner = 1 + i % 6;
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"partner_id":%d,"amount":%s,"payment_date":"20%02d-%02d-%02d","notes":%s,)"
                  R"("created_at":"2025-03-05T10:00:00.000000Z","partner":{"id":%d,"name":"%s","profit_percent":"50.00"}})",
                  i ? "," : "", i + 1, partner, detail::money(int(rng() % 2000000)).c_str(), 20 + i % 6, 1 + i % 12,
                  1 + i % 28, i % 3 ? "\"Monthly drawing for the family, paid in cash at the shop\"" : "\"\"", partner,
                  kNames[partner]);
    text += buf;
  }
  text += ']';
  return text;
}

// GET /maintenance-logs: about 330 bytes an entry (the item and notes on most of them).
inline std::string maintenanceLogs(int count) {
  using namespace detail;
  std::mt19937 rng(13);
  std::string text;
  text.reserve(size_t(count) * 340);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    const int item = 1 + i % 6;
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"item_id":%d,"maintenance_date":"20%02d-%02d-%02d","cost":%s,"notes":%s,)"
                  R"("created_at":"2025-03-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z",)"
                  R"("item":{"id":%d,"name":"%s","status":"available"}})",
                  i ? "," : "", i + 1, item, 20 + i % 6, 1 + i % 12, 1 + i % 28, money(int(rng() % 2000000)).c_str(),
                  i % 4 ? "\"Oil change, new spark plug and a cleaned air filter\"" : "null", item, kItems[item - 1]);
    text += buf;
  }
  text += ']';
  return text;
}

// GET /stock-transfers: about 420 bytes a transfer (the item, both places and a note on most).
inline std::string stockTransfers(int count) {
  using namespace detail;
  std::mt19937 rng(17);
  std::string text;
  text.reserve(size_t(count) * 430);
  text += '[';
  char buf[1024];
  static const char* const kPlaces[] = {"Main Store", "Warehouse", "Gulberg Branch", "DHA Yard"};
  for (int i = 0; i < count; ++i) {
    const int item = 1 + i % 6;
    const int from = i % 4;
    const int to = (from + 1 + i % 3) % 4;
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"item_id":%d,"from_location_id":%d,"to_location_id":%d,"quantity":%d,)"
                  R"("transfer_date":"20%02d-%02d-%02d","note":%s,"created_at":"2025-03-05T10:00:00.000000Z",)"
                  R"("item":{"id":%d,"name":"%s"},"from_location":{"id":%d,"name":"%s"},"to_location":{"id":%d,"name":"%s"}})",
                  i ? "," : "", i + 1, item, from + 1, to + 1, 1 + int(rng() % 40), 20 + i % 6, 1 + i % 12, 1 + i % 28,
                  i % 3 ? "\"Spare chairs for the wedding season\"" : "null", item, kItems[item - 1], from + 1, kPlaces[from],
                  to + 1, kPlaces[to]);
    text += buf;
  }
  text += ']';
  return text;
}

// GET /locations: about 200 bytes a location (an address on most).
inline std::string locations(int count) {
  std::string text;
  text.reserve(size_t(count) * 210);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"name":"Branch %d","address":%s,"is_active":%s,"is_default":%s,)"
                  R"("created_at":"2025-03-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z"})",
                  i ? "," : "", i + 1, i + 1, i % 5 ? "\"Shop 4, Main Boulevard, Gulberg III, Lahore\"" : "\"\"",
                  i % 7 ? "true" : "false", i == 0 ? "true" : "false");
    text += buf;
  }
  text += ']';
  return text;
}

// GET /partners: about 260 bytes a partner (phone and address on most, a long address on some).
inline std::string partners(int count) {
  using namespace detail;
  std::string text;
  text.reserve(size_t(count) * 280);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    const char* address = i % 5 == 0   ? "\"Plot 45-B, Block C, Main Boulevard, Gulberg III, Lahore\""
                          : i % 5 == 1 ? "null"
                                       : "\"Shop 12, Hall Road, Lahore\"";
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"name":"%s %d","phone":%s,"address":%s,"profit_percent":"%d.00",)"
                  R"("created_at":"2025-03-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z"})",
                  i ? "," : "", i + 1, kNames[i % 10], i + 1, i % 4 ? "\"0300-4440101\"" : "\"\"", address, i % 50);
    text += buf;
  }
  text += ']';
  return text;
}

// GET /partners/{id}/capital-transactions: about 250 bytes a transaction (a note on most).
inline std::string capitalTransactions(int count) {
  std::mt19937 rng(13);
  static const char* const kTypes[] = {"initial_investment", "additional_investment", "withdrawal",
                                       "savings_share",      "profit_share",          "loss_share"};
  std::string text;
  text.reserve(size_t(count) * 270);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"partner_id":1,"type":"%s","amount":%s,"date":"20%02d-%02d-%02d","note":%s,"item_id":null,)"
                  R"("created_at":"2025-03-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z"})",
                  i ? "," : "", i + 1, kTypes[rng() % 6], detail::money(int(rng() % 50000000)).c_str(), 18 + i % 8,
                  1 + i % 12, 1 + i % 28, i % 3 ? "\"Cash at the Hall Road counter, receipt 4471\"" : "null");
    text += buf;
  }
  text += ']';
  return text;
}

// GET /items/{id}/transactions: the item, nine rentals in ten records (about 300 bytes each) and
// one purchase in ten (about 150 bytes).
inline std::string itemTransactions(int count) {
  using namespace detail;
  std::mt19937 rng(17);
  const int purchases = count / 10;
  const int rentals = count - purchases;
  std::string text;
  text.reserve(size_t(rentals) * 300 + size_t(purchases) * 160 + 512);
  text += R"({"item":{"id":1,"name":"Generator 5 kVA","quantity":12,"status":"available","rate_amount":"3000.00",)"
          R"("daily_rate":"3000.00","purchase_price":"150000.00","description":"Petrol, electric start"},"rentals":[)";
  char buf[1024];
  for (int i = 0; i < rentals; ++i) {
    const bool open = i % 9 == 0;
    std::snprintf(buf, sizeof buf,
                  R"(%s{"rental_id":%d,"rental_number":"RNT-%06d","status":"%s","total":%s,"customer_name":%s,)"
                  R"("quantity":%d,"days":%d,"start_datetime":"20%02d-%02d-%02dT09:30:00.000000Z","return_datetime":%s})",
                  i ? "," : "", i + 1, i + 1, open ? "open" : "returned", money(int(rng() % 5000000)).c_str(),
                  i % 7 ? (std::string("\"") + kNames[i % 10] + "\"").c_str() : "null", 1 + i % 4, 1 + i % 9, 18 + i % 8,
                  1 + i % 12, 1 + i % 28, open ? "null" : "\"2025-03-08T17:00:00.000000Z\"");
    text += buf;
  }
  text += R"(],"purchases":[)";
  for (int i = 0; i < purchases; ++i) {
    std::snprintf(buf, sizeof buf,
                  R"(%s{"purchase_number":"PUR-%06d","total_amount":%s,"quantity":%d,"unit_price":%s,"purchase_date":"20%02d-%02d-%02d"})",
                  i ? "," : "", i + 1, money(int(rng() % 50000000)).c_str(), 1 + i % 5, money(int(rng() % 10000000)).c_str(),
                  18 + i % 8, 1 + i % 12, 1 + i % 28);
    text += buf;
  }
  text += "]}";
  return text;
}

// GET /suppliers: about 330 bytes a supplier (company, phone and address on most of them).
inline std::string suppliers(int count) {
  using namespace detail;
  std::mt19937 rng(13);
  std::string text;
  text.reserve(size_t(count) * 360);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    const char* name = kNames[i % 10];
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"name":"%s %d","phone":%s,"email":%s,"cnic":%s,"address":%s,"company":%s,"notes":%s,)"
                  R"("created_at":"2025-03-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z"})",
                  i ? "," : "", i + 1, name, i + 1,
                  i % 6 ? ("\"0300-" + std::to_string(1000000 + rng() % 9000000) + "\"").c_str() : "null",
                  i % 3 ? "\"orders@example.com\"" : "null", i % 4 ? "\"35202-1234567-1\"" : "null",
                  i % 5 ? "\"Shop 12, Hall Road, Lahore\"" : "null",
                  i % 2 ? ("\"" + std::string(name) + " (Pvt) Ltd\"").c_str() : "null",
                  i % 7 ? "\"Pays on delivery\"" : "null");
    text += buf;
  }
  text += ']';
  return text;
}

// GET /item-categories: about 200 bytes a category (a description on most of them).
inline std::string itemCategories(int count) {
  using namespace detail;
  std::mt19937 rng(17);
  std::string text;
  text.reserve(size_t(count) * 220);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"name":"%s %d","description":%s,"items_count":%d,)"
                  R"("created_at":"2025-03-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z"})",
                  i ? "," : "", i + 1, kItems[i % 6], i + 1,
                  i % 3 ? "\"Heavy gear kept in the back store\"" : "null", int(rng() % 400));
    text += buf;
  }
  text += ']';
  return text;
}

// GET /users: about 190 bytes a member.
inline std::string users(int count) {
  using namespace detail;
  std::string text;
  text.reserve(size_t(count) * 200);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"name":"%s %d","email":"member%d@shop.example.com","tenant_id":1,)"
                  R"("email_verified_at":null,"created_at":"2025-03-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z"})",
                  i ? "," : "", i + 1, kNames[i % 10], i + 1, i + 1);
    text += buf;
  }
  text += ']';
  return text;
}

// GET /recycle-bin/items: about 330 bytes a deleted item (the item as it was, with deleted_at).
inline std::string recycleBinItems(int count) {
  using namespace detail;
  std::mt19937 rng(19);
  std::string text;
  text.reserve(size_t(count) * 360);
  text += '[';
  char buf[1024];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id":%d,"name":"%s %d","description":%s,"status":"available","daily_rate":%s,"quantity":%d,)"
                  R"("category_id":%s,"created_at":"2024-01-05T10:00:00.000000Z","updated_at":"2025-03-05T10:00:00.000000Z",)"
                  R"("deleted_at":"20%02d-%02d-%02dT10:20:00.000000Z"})",
                  i ? "," : "", i + 1, kItems[i % 6], i + 1, i % 3 ? "\"Worn out, kept for parts\"" : "null",
                  money(int(rng() % 500000)).c_str(), 1 + i % 9, i % 4 ? std::to_string(1 + i % 12).c_str() : "null",
                  20 + i % 6, 1 + i % 12, 1 + i % 28);
    text += buf;
  }
  text += ']';
  return text;
}

}  // namespace list_samples
