// The demo shop: something for every screen, built through the shop's own endpoints and dated
// around the shop's clock.
#include "core/json_read.h"
#include "support/fake_shop_impl.h"

namespace test_support {

using namespace fake;

// Fills a newly made shop with linked sample data and returns its owner's account, whose token
// stays valid. Most records are created by sending requests through handle() with that token;
// customers, the support message and a few field changes are written straight into the store. Ids
// answered by earlier steps are kept in local variables and lists and used by later ones, so
// places, items and customers must come before rentals, purchases and transfers. Dates are offsets
// from a single reading of the clock. A refused request throws Refusal and ends the seeding,
// leaving the records made so far.
FakeShop::Account FakeShop::Impl::seedDemo() {
  const Account owner = makeShop(QStringLiteral("Kestrelle Demo Rentals"), QStringLiteral("Demo Owner"),
                                 QString::fromLatin1(FakeShop::kDemoEmail), QString::fromLatin1(FakeShop::kDemoPassword),
                                 QStringLiteral("0300-1234567"));
  const long long shop = owner.tenantId;
  tenant(shop).business["address"] = "12 Mall Road, Lahore";
  const Account staff = makeUser(shop, QStringLiteral("Counter Staff"), QStringLiteral("staff@kestrelle.test"),
                                 QStringLiteral("staff1234"), QStringLiteral("staff"));
  // makeUser() returns an account that carries a token; dropping it leaves the staff user in place
  // but not signed in. The map is keyed by bytes, hence the conversion.
  tokens.erase(staff.token.toLatin1());
  googleEmail = owner.email;  // the stand-in Google page signs in the demo owner
  googleName = owner.name;

  // One request through the shop's own routes, as the owner.
  const auto call = [&](const char* method, const QString& path, const Json& body = nullptr) {
    RecordedRequest request;
    request.method = method;
    request.target = ("/api" + path).toUtf8();
    request.headers.append({"Authorization", "Bearer " + owner.token.toLatin1()});
    // A null body is sent as no bytes at all, as the DELETE below does, rather than as the JSON
    // text "null".
    if (!body.is_null()) request.body = QByteArray::fromStdString(body.dump());
    const Reply reply = *handle(request);
    Json out = decodeJson(reply.body);
    // The body is decoded before this test so that the thrown Refusal carries the route's own
    // message and field errors.
    if (reply.status >= 300) throw Refusal{reply.status, out};
    return out;
  };
  // Read once so that every offset below counts from the same moment, even if midnight passes
  // during seeding. The this-> is needed because the new variable already hides the method of the
  // same name here.
  const QDateTime now = this->now();
  const QDate today = now.date();
  // Counts in calendar days: with today at 2025-03-05, day(-2) gives "2025-03-03".
  const auto day = [&](int offset) { return dateText(today.addDays(offset)).toStdString(); };
  // A wall-clock time on a day relative to today, in local time: with today at 2025-03-05, at(-3,
  // 10, 0) gives "2025-03-02T10:00:00".
  const auto at = [&](int offset, int hour, int minute) {
    return localText(QDateTime(today.addDays(offset), QTime(hour, minute))).toStdString();
  };

  // Places and categories.
  const long long mainStore = defaultLocation(shop);
  Json loc = Json::object();
  loc["name"] = "Warehouse";
  loc["address"] = "Plot 18, Kot Lakhpat Industrial Area, Lahore";
  loc["is_active"] = true;
  const long long warehouse = idOf(call("POST", QStringLiteral("/locations"), loc), "id");
  // The same object is changed and posted again. That cannot alter the warehouse, because call()
  // had already turned the body into bytes.
  loc["name"] = "Gulberg Yard";
  loc["address"] = "Main Boulevard, Gulberg III, Lahore";
  loc["is_active"] = false;
  call("POST", QStringLiteral("/locations"), loc);
  // Maps category name to id for the item loop. The lookup there uses operator[], which yields 0
  // for an unknown name instead of failing, so each seed's category must match one of these names
  // exactly.
  std::map<std::string, long long> categories;
  for (const char* name :
       {"Power Tools", "Ladders & Access", "Construction", "Power & Generators", "Event Gear", "Spare Parts"}) {
    Json c = Json::object();
    c["name"] = name;
    c["description"] = nullptr;
    categories[name] = idOf(call("POST", QStringLiteral("/item-categories"), c), "id");
  }

  // Items.
  struct ItemSeed {
    const char* name;
    const char* category;
    double rate;
    long long quantity;
    double price;
    const char* description;
  };
  // The order matters: rentals, the purchase, the transfer and the maintenance logs refer to these
  // rows by position, such as items[5] for the generator. Add new rows at the end.
  const ItemSeed itemSeeds[] = {
      {"Hammer Drill", "Power Tools", 800, 4, 18000, "Bosch 750 W with SDS bits"},
      {"Angle Grinder", "Power Tools", 600, 3, 12500, "4.5 inch, with cutting and grinding discs"},
      {"Aluminium Ladder 12 ft", "Ladders & Access", 500, 5, 15000, "Foldable, rated 150 kg"},
      {"Scaffolding Set", "Ladders & Access", 1500, 3, 60000, "Two frames, braces and boards"},
      {"Concrete Mixer", "Construction", 2500, 2, 120000, "Half-bag diesel mixer"},
      {"Generator 5 kVA", "Power & Generators", 3000, 2, 150000, "Petrol, with 20 m extension"},
      {"Pressure Washer", "Power Tools", 1200, 3, 45000, "2000 psi electric"},
      {"Folding Chairs (pack of 10)", "Event Gear", 400, 20, 8000, "Steel frame, padded"},
      {"Canopy Tent 10x10", "Event Gear", 1800, 4, 35000, "Pop-up, with side walls"},
      {"Tile Cutter", "Construction", 700, 1, 22000, "Retired: cracked base plate"},
  };
  std::vector<long long> items;
  for (const ItemSeed& s : itemSeeds) {
    Json body = Json::object();
    body["name"] = s.name;
    body["daily_rate"] = s.rate;
    body["quantity"] = s.quantity;
    body["purchase_price"] = s.price;
    body["status"] = "available";
    body["description"] = s.description;
    const long long id = idOf(call("POST", QStringLiteral("/items"), body), "id");
    // The posted body has no category, so it is set on the stored record, followed by touch()
    // because this edit bypasses the routes.
    Json& item = *find(shop, "items", id);
    item["category_id"] = categories[s.category];
    touch(item);
    items.push_back(id);
  }
  // Every item is posted as available, so this one's status is changed afterwards, directly in the
  // store.
  Json& washer = *find(shop, "items", items[6]);
  washer["status"] = "maintenance";
  call("DELETE", QStringLiteral("/items/%1").arg(items[9]));  // in the recycle bin

  // Customers.
  struct CustomerSeed {
    const char* name;
    const char* phone;
    const char* email;
    const char* cnic;
    const char* expiry;
    const char* address;
  };
  const CustomerSeed customerSeeds[] = {
      {"Ahmed Raza", "0301-5550101", "ahmed.raza@example.com", "35202-1234567-1", "2030-05-31",
       "House 4, Street 9, Model Town, Lahore"},
      {"Sana Tariq", "0321-5550202", "sana.tariq@example.com", "35201-7654321-2", "2029-11-15",
       "Flat 12, Gulberg III, Lahore"},
      {"Bilal Khan", "0333-5550303", "", "61101-2345678-3", nullptr, "Plot 7, I-8/2, Islamabad"},
      {"Ayesha Malik", "0345-5550404", "ayesha.malik@example.com", "42101-3456789-4", "2031-02-28",
       "B-23, Clifton Block 5, Karachi"},
      {"Usman Ghani", "0300-5550505", "", "35202-9876543-5", nullptr, "Ferozepur Road, Lahore"},
  };
  // Filled in seed order; the rentals pick customers by position, so reordering the seeds would
  // move rentals to other people.
  std::vector<long long> customers;
  for (const CustomerSeed& s : customerSeeds) {
    Json c = Json::object();
    c["name"] = s.name;
    c["phone"] = s.phone;
    c["email"] = s.email;
    c["cnic"] = s.cnic;
    // Some seeds have no expiry. Building a string from a null pointer is undefined, so that case
    // needs its own branch, and both branches are Json to give the expression one type.
    c["cnic_expiry"] = s.expiry ? Json(s.expiry) : Json(nullptr);
    c["address"] = s.address;
    c["reference_name"] = "";
    c["reference_phone"] = "";
    customers.push_back(idOf(add(shop, "customers", c), "id"));
  }

  // Rentals: three open (one due tomorrow, one overdue, one from today), three returned.
  const auto line = [](long long item, long long quantity, long long days, double rate) {
    // In the calls below, the billing days equal the days from start to expected return, and the
    // rate repeats the item's daily rate. Change them together.
    Json l = Json::object();
    l["item_id"] = item;
    l["quantity"] = quantity;
    l["billing_days"] = days;
    l["rate_amount"] = rate;
    return l;
  };
  const auto rental = [&](long long customer, Json lines, double advance, const std::string& start,
                          const Json& expected, const char* walkIn = nullptr) {
    // Customer id 0 means a walk-in: nothing is looked up, customer_id is sent as null, the
    // billing name comes from walkIn, and CNIC, phone and email stay empty.
    const Json* c = customer ? find(shop, "customers", customer) : nullptr;
    Json body = Json::object();
    body["customer_id"] = customer ? Json(customer) : Json(nullptr);
    body["items"] = std::move(lines);
    body["advance_amount"] = advance;
    body["discount_amount"] = 0.0;
    body["notes"] = nullptr;
    body["billing_name"] = c ? str(*c, "name").toStdString() : std::string(walkIn ? walkIn : "");
    body["cnic_number"] = c ? str(*c, "cnic").toStdString() : std::string();
    body["cnic_expiry"] = nullptr;
    body["customer_phone"] = c ? str(*c, "phone").toStdString() : std::string();
    body["customer_email"] = c ? str(*c, "email").toStdString() : std::string();
    body["reference_name"] = "";
    body["reference_phone"] = "";
    body["expected_return_date"] = expected;
    body["start_datetime"] = start;
    return idOf(call("POST", QStringLiteral("/rentals"), body), "id");
  };
  const auto giveBack = [&](long long id, const std::string& when, double payment) {
    Json body = Json::object();
    body["payment_received"] = payment;
    body["return_datetime"] = when;
    body["manual_billing_days"] = 0;
    body["payment_method"] = "cash";
    call("POST", QStringLiteral("/rentals/%1/return").arg(id), body);
    for (Json* p : all(shop, "payments")) {
      // Moves what was paid at the return to the return time but leaves the advance alone, so the
      // advance keeps the date datePayments() gave it.
      if (idOf(*p, "rental_id") == id && str(*p, "type") != u"advance") (*p)["payment_date"] = when;
    }
  };
  const auto datePayments = [&](long long id, const std::string& when) {
    // Redates every payment of the rental, whatever its type. Call it straight after the rental is
    // made; after a later payment or return it would pull those payments back to the start date
    // too.
    for (Json* p : all(shop, "payments")) {
      if (idOf(*p, "rental_id") == id) (*p)["payment_date"] = when;
    }
  };

  const long long dueSoon = rental(customers[0], Json::array({line(items[0], 1, 4, 800), line(items[2], 1, 4, 500)}),
                                   1000, at(-3, 10, 0), day(1));
  datePayments(dueSoon, at(-3, 10, 0));
  // At the four days posted, the lines come to 2 x 4 x 1500 + 1 x 4 x 2500 = 22000, against an
  // advance of 5000 and the part payment of 2000 below.
  const long long overdue = rental(customers[4], Json::array({line(items[3], 2, 4, 1500), line(items[4], 1, 4, 2500)}),
                                   5000, at(-6, 9, 15), day(-2));
  datePayments(overdue, at(-6, 9, 15));
  Json payment = Json::object();
  payment["amount"] = 2000.0;
  payment["payment_method"] = "bank";
  payment["notes"] = "Part payment";
  call("POST", QStringLiteral("/rentals/%1/receive-payment").arg(overdue), payment);
  for (Json* p : all(shop, "payments")) {
    // Only the part payment moves to yesterday afternoon; the type test keeps the advance at the
    // rental's start.
    if (idOf(*p, "rental_id") == overdue && str(*p, "type") == u"payment") (*p)["payment_date"] = at(-1, 16, 30);
  }
  // Started two hours ago, so its payment needs no redating, and its id is not kept because no
  // later step uses it.
  rental(customers[1], Json::array({line(items[7], 3, 2, 400), line(items[8], 1, 2, 1800)}), 1500,
         localText(now.addSecs(-2 * 3600)).toStdString(), day(2));

  const long long generator = rental(customers[2], Json::array({line(items[5], 1, 3, 3000)}), 3000, at(-5, 9, 30), day(-2));
  datePayments(generator, at(-5, 9, 30));
  // Settles the rental on the posted figures: 3 days x 3000 = 9000, less the 3000 advance, leaves
  // 6000.
  giveBack(generator, at(-1, 19, 0), 6000);
  // Start and return are both measured back from the current time, since a fixed hour today could
  // still lie ahead. Two days at 1200 make 2400, met by the 1000 advance and 1400 at return.
  const long long washerRental = rental(customers[3], Json::array({line(items[6], 1, 2, 1200)}), 1000,
                                        localText(now.addDays(-2)).toStdString(), day(0));
  datePayments(washerRental, localText(now.addDays(-2)).toStdString());
  giveBack(washerRental, localText(now.addSecs(-3600)).toStdString(), 1400);
  const long long walkIn = rental(0, Json::array({line(items[1], 1, 2, 600)}), 1200, at(-12, 11, 0), day(-10),
                                  "Kamran (walk-in)");
  datePayments(walkIn, at(-12, 11, 0));
  // Nothing is due at return: the advance of 1200 already covers 2 days x 600.
  giveBack(walkIn, at(-10, 17, 0), 0);

  // Purchasing and stock.
  Json supplier = Json::object();
  supplier["name"] = "Lahore Tools Traders";
  supplier["phone"] = "042-35550111";
  supplier["email"] = "sales@lahoretools.example.com";
  supplier["cnic"] = nullptr;
  supplier["address"] = "Hall Road, Lahore";
  supplier["company"] = "Lahore Tools Traders (Pvt) Ltd";
  supplier["notes"] = "Delivers within two days";
  const long long tools = idOf(call("POST", QStringLiteral("/suppliers"), supplier), "id");
  supplier["name"] = "Ravi Equipment House";
  supplier["phone"] = "0300-5550999";
  // The object still holds the first supplier's values, so fields this one lacks must be set to
  // null or they would be carried over.
  supplier["email"] = nullptr;
  supplier["address"] = "Badami Bagh, Lahore";
  supplier["company"] = nullptr;
  supplier["notes"] = nullptr;
  call("POST", QStringLiteral("/suppliers"), supplier);
  Json purchaseLine = Json::object();
  Json purchase = Json::object();
  purchase["purchase_date"] = day(-20);
  purchase["location_id"] = mainStore;
  purchase["supplier_id"] = tools;
  purchase["invoice_number"] = "LTT-2291";
  // A part payment: 2 x 18000 + 12500 = 48500, less the 500 discount, is 48000, so 18000 stays
  // unpaid.
  purchase["amount_paid"] = 30000.0;
  purchase["discount"] = 500.0;
  purchase["tax"] = 0.0;
  purchase["payment_method"] = "bank";
  purchase["notes"] = "Restock of drills and grinders";
  Json lines = Json::array();
  // Only the first row names the tuple type; the braced rows after it take their type from it. The
  // later loops of this form work the same way.
  for (const auto& [item, quantity, price] :
       {std::tuple<long long, long long, double>{items[0], 2, 18000}, {items[1], 1, 12500}}) {
    Json l = Json::object();
    l["item_id"] = item;
    l["quantity"] = quantity;
    l["unit_price"] = price;
    l["discount"] = 0;
    l["tax"] = 0;
    lines.push_back(l);
  }
  purchase["items"] = lines;
  call("POST", QStringLiteral("/purchases"), purchase);
  Json transfer = Json::object();
  transfer["item_id"] = items[7];
  transfer["from_location_id"] = mainStore;
  transfer["to_location_id"] = warehouse;
  transfer["quantity"] = 5;
  transfer["transfer_date"] = day(-7);
  transfer["note"] = "Spare chairs to the warehouse";
  call("POST", QStringLiteral("/stock-transfers"), transfer);
  for (const auto& [item, offset, cost, note] :
       {std::tuple<long long, int, double, const char*>{items[5], -15, 3500, "Oil change and new spark plug"},
        {items[6], -1, 800, "Replaced the spray nozzle"}}) {
    Json log = Json::object();
    log["item_id"] = item;
    log["maintenance_date"] = day(offset);
    log["cost"] = cost;
    log["notes"] = note;
    call("POST", QStringLiteral("/maintenance-logs"), log);
  }

  // Partners and money.
  std::vector<long long> partners;
  // The shares add up to 100 with the third partner at 0. The ids are kept in this order for the
  // capital transactions and the drawing.
  for (const auto& [name, phone, percent] : {std::tuple<const char*, const char*, double>{"Imran Qureshi", "0300-4440101", 60},
                                             {"Farah Qureshi", "0321-4440202", 40},
                                             {"Nadia Aslam", "0345-4440303", 0}}) {
    Json p = Json::object();
    p["name"] = name;
    p["phone"] = phone;
    p["profit_percent"] = percent;
    p["address"] = "Lahore";
    partners.push_back(idOf(call("POST", QStringLiteral("/partners"), p), "id"));
  }
  for (const auto& [partner, type, value, offset] :
       {std::tuple<long long, const char*, double, int>{partners[0], "initial_investment", 500000, -200},
        {partners[1], "initial_investment", 300000, -200},
        {partners[0], "additional_investment", 100000, -60},
        {partners[1], "profit_share", 12000, -30}}) {
    Json t = Json::object();
    t["type"] = type;
    t["amount"] = value;
    t["date"] = day(offset);
    t["note"] = nullptr;
    t["item_id"] = nullptr;
    call("POST", QStringLiteral("/partners/%1/capital-transactions").arg(partner), t);
  }
  Json drawing = Json::object();
  drawing["partner_id"] = partners[0];
  drawing["amount"] = 25000.0;
  drawing["notes"] = "Monthly drawing";
  call("POST", QStringLiteral("/partner-payments"), drawing);
  // Income less fuel and the fixed driver expense of 1500 leaves 7000 for today and 5000 for
  // yesterday.
  for (const auto& [offset, income, trips, fuel] :
       {std::tuple<int, double, long long, double>{0, 12000, 3, 3500}, {-1, 9000, 2, 2500}}) {
    Json l = Json::object();
    l["income_date"] = day(offset);
    l["total_income"] = income;
    l["vehicle_number"] = "LES-4521";
    l["vehicle_type"] = "Shehzore";
    l["driver_name"] = "Nadeem";
    l["driver_phone"] = "0302-5551212";
    l["challan_number"] = nullptr;
    l["route_from"] = "Lahore";
    l["route_to"] = "Sheikhupura";
    l["trips_count"] = trips;
    l["fuel_expense"] = fuel;
    l["driver_expense"] = 1500.0;
    l["challan_expense"] = 0.0;
    l["vehicle_repair_expense"] = 0.0;
    l["has_partner_sharing"] = true;
    l["notes"] = nullptr;
    call("POST", QStringLiteral("/loader-incomes"), l);
  }
  // The figures depend on each other: 18000 - 6000 = 12000, of which 20 percent, 2400, is saved;
  // the remaining 9600 splits 60 to 40 into 5760 and 3840, like the first two partners'
  // percentages.
  Json split = Json::object();
  split["date"] = day(-1);
  split["total_income"] = 18000.0;
  split["total_expense"] = 6000.0;
  split["savings_percent"] = 20.0;
  split["savings_amount"] = nullptr;
  split["partner1_share"] = 5760.0;
  split["partner2_share"] = 3840.0;
  call("POST", QStringLiteral("/daily-profit-splits"), split);
  // Yesterday's deposit of 2400 is the saving from the split above, so change both together.
  // Deposits less the purchase come to 50000 + 2400 - 1500 = 50900.
  for (const auto& [offset, type, value, note] :
       {std::tuple<int, const char*, double, const char*>{-30, "deposit", 50000, "Opening balance"},
        {-1, "deposit", 2400, "From yesterday's split"},
        {-1, "purchase", 1500, "Drill bits"}}) {
    Json s = Json::object();
    s["date"] = day(offset);
    s["type"] = type;
    s["amount"] = value;
    s["note"] = note;
    s["purchase_id"] = nullptr;
    call("POST", QStringLiteral("/savings-account"), s);
  }

  // A welcome from support, unread.
  Json welcome = Json::object();
  welcome["sender_type"] = "admin";
  welcome["message"] = "Welcome to Kestrelle! Ask us anything here.";
  welcome["message_type"] = "text";
  // The null read time is what marks the message as unread.
  welcome["read_by_tenant_at"] = nullptr;
  add(shop, "support_messages", welcome);
  return owner;
}

}  // namespace test_support
