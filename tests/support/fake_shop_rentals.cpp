// The fake shop's rentals, customers, payments, dashboard figures and sync.
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/json_read.h"
#include "support/fake_shop_impl.h"

namespace test_support {

using namespace fake;

namespace {

// paymentMethod takes these entries by index, so a method added here is accepted only once it is
// listed there too.
const char* const kMethods[] = {"cash", "bank", "cheque", "other"};

// The field is optional. Callers that book money use cash when it comes back empty.
std::optional<QString> paymentMethod(Fields& f, const char* key) {
  return f.oneOf(key, Need::Optional, {kMethods[0], kMethods[1], kMethods[2], kMethods[3]});
}

// "HH:MM" read as the program reads it: an unreadable hour counts 18, an unreadable minute 0.
int cutoffMinutes(const QString& cutoff) {
  // The result is minutes since midnight, which autoDays compares with the time of return: "9:30"
  // gives 9 * 60 + 30 = 570.
  const QStringList parts = cutoff.split(u':');
  // Text without a colon has no hour to read, so the whole cutoff becomes 18:00, or 1080 minutes.
  if (parts.size() < 2) return 18 * 60;
  const auto h = json_read::parseWhole(parts.at(0));
  const auto m = json_read::parseWhole(parts.at(1));
  // Hours above 23 are let through on purpose of the bound: "24:00" gives 1440, later than the
  // last minute of a day (1439), so with such a cutoff autoDays adds no extra day. The bounds here
  // and on the minutes keep the sum at 160000 or less, well inside an int.
  const long long hours = h && *h >= 0 && *h <= 1000 ? *h : 18;
  const long long minutes = m && *m >= 0 && *m <= 100000 ? *m : 0;
  return int(hours * 60 + minutes);
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// Figures

long long FakeShop::Impl::lineDays(const Json& rental, const Json& line) const {
  // Once a rental is no longer open, the days stored on the line are final. applyReturn writes the
  // billed days there, so the charge stops growing with the clock.
  const long long booked = wholeOf(line, "billing_days");
  if (str(rental, "status") != u"open") return booked;
  // An open rental is charged up to now: the days counted from its start to the shop's clock
  // against the cutoff, as a return now would bill them, and never less than the days booked.
  const auto start = localOf(rental, "start_datetime");
  // Without a readable start there is nothing to count from, so the booked days stand.
  if (!start) return booked;
  long long days = autoDays(idOf(rental, "tenant_id"), *start, now());
  // The free day is taken off only when more than one day was counted, so the count stays at 1 or
  // more. applyReturn applies the same rule, and the two must stay in step or the charge would
  // jump at the moment of return.
  if (flagOf(rental, "is_first_day_free") && days > 1) --days;
  // Booked 3 days and counted 5 with the first day free gives max(3, 4) = 4. On the first day the
  // same rental still costs its 3 booked days.
  return std::max(booked, days);
}

// Adds rate * quantity * days over the lines, takes the discount off once, and rounds only the
// final figure. Two pieces at 150 for 3 days with a discount of 50 come to 900 - 50 = 850. For an
// open rental the answer depends on the shop's clock through lineDays.
double FakeShop::Impl::rentalCharge(const Json& rental) const {
  double total = 0;
  for (const Json& line : json_read::member(rental, "rental_items")) {
    total += amount(line, "rate_amount") * double(wholeOf(line, "quantity")) * double(lineDays(rental, line));
  }
  return round2(total - amount(rental, "discount_amount"));
}

// Sums the rental's payment records. Refunds are stored as negative amounts and so lower the sum.
// The advance is counted through its own payment record, so the rental's advance_amount must not
// be added on top or it would count twice.
double FakeShop::Impl::rentalPaid(const Json& rental) const {
  const long long tenantId = idOf(rental, "tenant_id");
  const long long id = idOf(rental, "id");
  double paid = 0;
  for (const Json* p : all(tenantId, "payments")) {
    if (idOf(*p, "rental_id") == id) paid += amount(*p, "amount");
  }
  return round2(paid);
}

// Counts calendar days between the two dates and adds one when the return falls at or after the
// cutoff. With a cutoff of 18:00, out on Monday and back on Wednesday at 17:59 is 2 days, and at
// 18:00 it is 3. The hour of the start plays no part.
int FakeShop::Impl::autoDays(long long tenantId, const QDateTime& start, const QDateTime& returned) const {
  // Both moments are brought to local time first, because the date difference and the cutoff
  // depend on the zone they are read in.
  const QDateTime s = start.toLocalTime();
  const QDateTime r = returned.toLocalTime();
  long long days = s.date().daysTo(r.date());
  const int returnMinutes = r.time().hour() * 60 + r.time().minute();
  if (returnMinutes >= cutoffMinutes(str(tenant(tenantId).business, "cutoff_time"))) ++days;
  // A return on the same day before the cutoff counts 0, and one dated before the start counts
  // less than that; both are billed as 1 day.
  return int(std::clamp<long long>(days, 1, kMaxDays));
}

Json FakeShop::Impl::itemRef(long long tenantId, long long itemId) const {
  const Json* item = find(tenantId, "items", itemId, true);
  // Callers must expect null here: itemsSummary then writes "Item" for the name, and rentalView
  // gives a null daily rate.
  if (!item) return nullptr;
  Json ref = Json::object();
  ref["id"] = itemId;
  ref["name"] = json_read::member(*item, "name");
  ref["daily_rate"] = json_read::member(*item, "daily_rate");
  return ref;
}

// Gives text such as "Ladder x2, Drill x1", in the order of the stored lines.
QString FakeShop::Impl::itemsSummary(const Json& rental) const {
  QStringList parts;
  const long long tenantId = idOf(rental, "tenant_id");
  for (const Json& line : json_read::member(rental, "rental_items")) {
    const Json item = itemRef(tenantId, idOf(line, "item_id"));
    const QString name = item.is_null() ? QStringLiteral("Item") : str(item, "name");
    parts << QStringLiteral("%1 x%2").arg(name).arg(wholeOf(line, "quantity"));
  }
  return parts.join(QStringLiteral(", "));
}

// Works out charge, paid and balance afresh on each call, since none of them is stored on the
// rental. It needs the stored record: the view it returns carries no tenant_id, so it cannot be
// fed back into the functions that look up the tenant, its items or its payments.
Json FakeShop::Impl::rentalView(const Json& rental) const {
  const long long tenantId = idOf(rental, "tenant_id");
  const bool open = str(rental, "status") == u"open";
  const double charge = rentalCharge(rental);
  const double paid = rentalPaid(rental);
  const double due = round2(charge - paid);

  Json v = Json::object();
  for (const char* key : {"id", "rental_number", "status", "customer_id"}) v[key] = json_read::member(rental, key);
  const long long customerId = idOf(rental, "customer_id");
  const Json* customer = customerId ? find(tenantId, "customers", customerId) : nullptr;
  if (customer) {
    Json c = Json::object();
    for (const char* key : {"id", "name", "phone", "cnic"}) c[key] = json_read::member(*customer, key);
    v["customer"] = c;
  } else {
    v["customer"] = nullptr;
  }
  for (const char* key : {"billing_name", "cnic_number", "cnic_expiry", "customer_phone", "customer_email",
                          "reference_name", "reference_phone", "start_datetime", "expected_return_date",
                          "return_datetime", "advance_amount", "discount_amount"}) {
    v[key] = json_read::member(rental, key);
  }
  v["total_amount"] = money(charge);
  v["total_paid_by_customer"] = money(paid);
  v["balance_amount"] = money(due);
  // Only an open rental has a current due. After the return this is 0, while balance_amount still
  // shows what is unpaid.
  v["current_due"] = money(open ? due : 0.0);
  long long days = wholeOf(rental, "billing_days", 0);
  // A closed rental shows the days it was billed for. An open one, or one with no stored days,
  // shows the longest booking among its lines: lines of 3 and 5 days give 5.
  if (open || days <= 0) {
    days = 0;
    for (const Json& line : json_read::member(rental, "rental_items")) days = std::max(days, wholeOf(line, "billing_days"));
  }
  v["billing_days"] = days;
  v["is_first_day_free"] = flagOf(rental, "is_first_day_free");
  v["notes"] = json_read::member(rental, "notes");
  Json lines = Json::array();
  for (const Json& line : json_read::member(rental, "rental_items")) {
    Json l = Json::object();
    l["id"] = json_read::member(line, "id");
    l["rental_id"] = json_read::member(rental, "id");
    l["item_id"] = json_read::member(line, "item_id");
    const Json item = itemRef(tenantId, idOf(line, "item_id"));
    l["item"] = item;
    l["quantity"] = json_read::member(line, "quantity");
    // The rate agreed for this rental, which may differ from the item's present daily rate given
    // just below as daily_rate.
    l["rate_amount"] = json_read::member(line, "rate_amount");
    l["daily_rate"] = item.is_null() ? Json(nullptr) : item["daily_rate"];
    l["billing_days"] = json_read::member(line, "billing_days");
    l["days"] = json_read::member(line, "billing_days");
    // Uses the days charged, not the days booked that are shown beside it. An open line booked for
    // 2 days but out for 4 shows billing_days 2 and a total for 4 days.
    l["line_total"] = money(amount(line, "rate_amount") * double(wholeOf(line, "quantity")) *
                            double(lineDays(rental, line)));
    lines.push_back(std::move(l));
  }
  v["rental_items"] = std::move(lines);
  v["items_summary"] = itemsSummary(rental).toStdString();
  for (const char* key : {"client_uuid", "created_at", "updated_at", "deleted_at"}) v[key] = json_read::member(rental, key);
  return v;
}

Json FakeShop::Impl::paymentView(const Json& payment) const {
  // Works on a copy, so removing tenant_id leaves the stored payment as it was.
  Json v = payment;
  v.erase("tenant_id");
  const Json* rental = find(idOf(payment, "tenant_id"), "rentals", idOf(payment, "rental_id"), true);
  v["rental_number"] = rental ? json_read::member(*rental, "rental_number") : Json(nullptr);
  return v;
}

// Sums charge minus paid over the customer's rentals, leaving out cancelled ones along with the
// money paid on them. Overpaid rentals offset unpaid ones: 500 due on one and 100 too much on
// another give 400.
double FakeShop::Impl::customerBalance(long long tenantId, long long customerId) const {
  double balance = 0;
  for (const Json* r : all(tenantId, "rentals")) {
    if (idOf(*r, "customer_id") == customerId && str(*r, "status") != u"cancelled") {
      balance += rentalCharge(*r) - rentalPaid(*r);
    }
  }
  return round2(balance);
}

Json FakeShop::Impl::customerView(const Json& customer) const {
  const long long tenantId = idOf(customer, "tenant_id");
  const long long id = idOf(customer, "id");
  Json v = customer;
  v.erase("tenant_id");
  v["balance"] = money(customerBalance(tenantId, id));
  int count = 0;
  // Counts cancelled rentals as well, although the balance above leaves them out.
  for (const Json* r : all(tenantId, "rentals")) count += idOf(*r, "customer_id") == id ? 1 : 0;
  v["rentals_count"] = count;
  return v;
}

// ---------------------------------------------------------------------------------------------
// Changes

void FakeShop::Impl::touchRental(long long tenantId, Json& rental) {
  // The customer's view contains a balance and a rental count drawn from its rentals, so a change
  // to a rental changes the customer too. Both records are touched for that reason; syncPull picks
  // records by their updated_at.
  touch(rental);
  if (Json* c = find(tenantId, "customers", idOf(rental, "customer_id"))) touch(*c);
}

// Books one payment against a rental, dated by the shop's clock, and returns the stored record. A
// negative value is a refund. The type "advance" matters later: updateRentalRecord finds the
// advance by it, and customerLedger folds it into the rental's row. The rental itself is not
// touched here, so callers follow up with touchRental.
Json& FakeShop::Impl::addPayment(long long tenantId, Json& rental, double value, const QString& method,
                                 const QString& notes, const char* type) {
  Json p = Json::object();
  p["rental_id"] = json_read::member(rental, "id");
  p["customer_id"] = json_read::member(rental, "customer_id");
  p["amount"] = money(value);
  p["payment_method"] = method.toStdString();
  p["notes"] = notes.isEmpty() ? Json(nullptr) : Json(notes.toStdString());
  p["type"] = type;
  p["payment_date"] = localText(now()).toStdString();
  return add(tenantId, "payments", p);
}

// On create, absent fields get an empty or null value so that a new record has the full set of
// keys. On update they are left out of the result, so merging it over a stored customer keeps the
// old values. Problems are only collected in the reader, so the caller has to check its errors
// before using the result.
Json FakeShop::Impl::customerFields(Fields& f, bool forUpdate) {
  Json out = Json::object();
  const auto name = f.text("name", forUpdate ? Need::Optional : Need::Required, 200);
  if (name) out["name"] = name->trimmed().toStdString();
  for (const char* key : {"phone", "email", "cnic", "address", "reference_name", "reference_phone"}) {
    const auto value = f.text(key, Need::Optional, 500);
    if (value) {
      out[key] = value->trimmed().toStdString();
    } else if (!forUpdate) {
      out[key] = "";
    }
  }
  if (f.has("cnic_expiry")) {
    if (const auto d = f.date("cnic_expiry", Need::Optional)) out["cnic_expiry"] = dateText(*d).toStdString();
  } else if (!forUpdate) {
    out["cnic_expiry"] = nullptr;
  }
  return out;
}

namespace {

// Holds a line that has been read until the whole request passes its checks. Line ids are handed
// out only after that, when the stored lines are built.
struct LineIn {
  long long itemId;
  long long quantity;
  long long days;
  double rate;
};

}  // namespace

// Reads and checks the whole body first, then settles the customer, stores the rental and books
// the advance. storeRental and the sync "create" both come through here. The reference returned is
// to the stored record, not to a copy.
Json& FakeShop::Impl::createRentalRecord(long long tenantId, const Json& body) {
  tenant(tenantId);
  if (!body.is_object()) refuseField("body", QStringLiteral("The request body must be a JSON object."));
  Errors e;
  Fields f(body, e);
  const auto customerId = f.whole("customer_id", Need::Optional, 1, LLONG_MAX);
  const Json* customer = nullptr;
  if (customerId) {
    customer = find(tenantId, "customers", *customerId);
    if (!customer) f.fail("customer_id", QStringLiteral("The selected customer id is invalid."));
  }
  std::vector<LineIn> lines;
  if (const Json* items = f.array("items", Need::Required)) {
    if (items->empty()) f.fail("items", QStringLiteral("The items field must have at least 1 item."));
    for (size_t i = 0; i < items->size(); ++i) {
      // The prefix ties a problem to its line. For the first line it is "items.0.", which makes
      // the message below read "The selected items.0.item id is invalid."
      const std::string prefix = "items." + std::to_string(i) + ".";
      const Json& el = (*items)[i];
      if (!el.is_object()) {
        e.add("items." + std::to_string(i), QStringLiteral("Each item line must be an object."));
        continue;
      }
      Fields lf(el, e, prefix);
      const auto itemId = lf.whole("item_id", Need::Required, 1, LLONG_MAX);
      const auto quantity = lf.whole("quantity", Need::Required, 1, 1000000);
      const auto days = lf.whole("billing_days", Need::Optional, 0, kMaxDays);
      const auto rate = lf.number("rate_amount", Need::Optional);
      const Json* item = itemId ? find(tenantId, "items", *itemId) : nullptr;
      if (itemId && !item) lf.fail("item_id", QStringLiteral("The selected %1item id is invalid.").arg(qstr(prefix)));
      // A line with an unknown item or an unread quantity is left out here, and the loop goes on
      // so that problems in later lines are reported too.
      if (item && quantity) {
        // A missing rate falls back to the item's daily rate at this moment and missing days to 1.
        // The rate is then stored with the line, so a later price change does not alter this
        // rental. Days sent as 0 stay 0.
        lines.push_back({*itemId, *quantity, days.value_or(1), rate.value_or(amount(*item, "daily_rate"))});
      }
    }
  }
  const auto advance = f.number("advance_amount", Need::Optional);
  const auto discount = f.number("discount_amount", Need::Optional);
  std::map<std::string, QString> texts;
  for (const char* key : {"billing_name", "cnic_number", "customer_phone", "customer_email", "reference_name",
                          "reference_phone"}) {
    texts[key] = f.text(key, Need::Optional, 500).value_or(QString());
  }
  const auto notes = f.text("notes", Need::Optional, 5000);
  const auto cnicExpiry = f.date("cnic_expiry", Need::Optional);
  const auto expected = f.date("expected_return_date", Need::Optional);
  const auto start = f.dateTime("start_datetime", Need::Optional);
  const auto firstDayFree = f.flag("is_first_day_free", Need::Optional);
  // All fields are read before this check, so one reply can name several problems. Nothing has
  // been stored up to this point.
  e.check();

  // A rental without a chosen customer but with a whole CNIC belongs to the customer with that
  // CNIC, or registers one from the billing details.
  long long linked = customer ? *customerId : 0;
  const QString cnicDigits = digitsOf(texts["cnic_number"]);
  // Runs only when the request named no customer. A number with more or fewer than 13 digits is
  // still stored on the rental but links nobody.
  if (!linked && cnicDigits.size() == 13) {
    for (const Json* c : all(tenantId, "customers")) {
      // Compares digits only, so dashes or spaces in either number do not prevent a match. The
      // first match wins.
      if (digitsOf(str(*c, "cnic")) == cnicDigits) {
        linked = idOf(*c, "id");
        break;
      }
    }
    // Registering a customer needs a name. Without a billing name the rental is stored with no
    // customer.
    if (!linked && !texts["billing_name"].trimmed().isEmpty()) {
      Json c = Json::object();
      c["name"] = texts["billing_name"].trimmed().toStdString();
      c["phone"] = texts["customer_phone"].toStdString();
      c["email"] = texts["customer_email"].toStdString();
      c["cnic"] = cnicText(cnicDigits).toStdString();
      c["cnic_expiry"] = cnicExpiry ? Json(dateText(*cnicExpiry).toStdString()) : Json(nullptr);
      c["address"] = "";
      c["reference_name"] = texts["reference_name"].toStdString();
      c["reference_phone"] = texts["reference_phone"].toStdString();
      linked = idOf(add(tenantId, "customers", c), "id");
    }
  }
  // Looked up by id again because the owner may be the chosen customer, the one matched by CNIC or
  // the one just added. Its details fill the blanks in the billing fields below.
  const Json* owner = linked ? find(tenantId, "customers", linked) : nullptr;

  Json r = Json::object();
  r["rental_number"] = nextNumber(tenantId, "rentals", "RNT-").toStdString();
  r["status"] = "open";
  r["customer_id"] = linked ? Json(linked) : Json(nullptr);
  QString billingName = texts["billing_name"];
  // A billing name of spaces counts as missing, whereas the CNIC and phone below are replaced only
  // when wholly empty.
  if (billingName.trimmed().isEmpty() && owner) billingName = str(*owner, "name");
  r["billing_name"] = billingName.toStdString();
  QString cnic = texts["cnic_number"];
  if (cnic.isEmpty() && owner) cnic = str(*owner, "cnic");
  r["cnic_number"] = cnic.toStdString();
  r["cnic_expiry"] = cnicExpiry ? Json(dateText(*cnicExpiry).toStdString()) : Json(nullptr);
  QString phone = texts["customer_phone"];
  if (phone.isEmpty() && owner) phone = str(*owner, "phone");
  r["customer_phone"] = phone.toStdString();
  r["customer_email"] = texts["customer_email"].toStdString();
  r["reference_name"] = texts["reference_name"].toStdString();
  r["reference_phone"] = texts["reference_phone"].toStdString();
  r["start_datetime"] = localText(start.value_or(now())).toStdString();
  r["expected_return_date"] = expected ? Json(dateText(*expected).toStdString()) : Json(nullptr);
  r["return_datetime"] = nullptr;
  r["advance_amount"] = money(advance.value_or(0));
  r["discount_amount"] = money(discount.value_or(0));
  // Stays null until applyReturn stores the billed days. rentalView then falls back to the booked
  // days of the lines.
  r["billing_days"] = nullptr;
  r["is_first_day_free"] = firstDayFree.value_or(false);
  r["notes"] = textOrNull(notes);
  Json stored = Json::array();
  for (const LineIn& l : lines) {
    Json line = Json::object();
    line["id"] = ++nextIds["rental_items"];
    line["item_id"] = l.itemId;
    line["quantity"] = l.quantity;
    line["rate_amount"] = money(l.rate);
    line["billing_days"] = l.days;
    stored.push_back(std::move(line));
  }
  r["rental_items"] = std::move(stored);
  // Keeps the client's own id on the record, which is how a later sync "return" or "delete" finds
  // this rental.
  if (body.contains("client_uuid") && body["client_uuid"].is_string()) r["client_uuid"] = body["client_uuid"];
  Json& rental = add(tenantId, "rentals", r);
  // The advance is held twice: as a field on the rental and as a payment of type "advance", which
  // is the one rentalPaid counts. An advance of 0 books no payment.
  if (advance.value_or(0) > 0) {
    addPayment(tenantId, rental, *advance, QStringLiteral("cash"), QStringLiteral("Advance"), "advance");
  }
  touchRental(tenantId, rental);
  return rental;
}

// Replaces all the lines, which must be sent in full, and changes other fields only when they are
// present. The linked customer and the free first day are not changed here. The rental is left
// alone until the errors have been checked.
void FakeShop::Impl::updateRentalRecord(long long tenantId, Json& rental, const Json& body) {
  Errors e;
  Fields f(body, e);
  Json lines = Json::array();
  if (const Json* items = f.array("items", Need::Required)) {
    if (items->empty()) f.fail("items", QStringLiteral("The items field must have at least 1 item."));
    for (size_t i = 0; i < items->size(); ++i) {
      const std::string prefix = "items." + std::to_string(i) + ".";
      const Json& el = (*items)[i];
      if (!el.is_object()) {
        e.add("items." + std::to_string(i), QStringLiteral("Each item line must be an object."));
        continue;
      }
      Fields lf(el, e, prefix);
      const auto itemId = lf.whole("item_id", Need::Required, 1, LLONG_MAX);
      const auto quantity = lf.whole("quantity", Need::Required, 1, 1000000);
      const auto days = lf.whole("billing_days", Need::Optional, 0, kMaxDays);
      const auto rate = lf.number("rate_amount", Need::Optional);
      const Json* item = itemId ? find(tenantId, "items", *itemId, true) : nullptr;
      if (itemId && !item) lf.fail("item_id", QStringLiteral("The selected %1item id is invalid.").arg(qstr(prefix)));
      if (item && quantity) {
        Json line = Json::object();
        // Lines get fresh ids on each update, so a line's id does not survive an edit. The ids are
        // drawn before the check below, so a refused request can leave gaps in the numbering.
        line["id"] = ++nextIds["rental_items"];
        line["item_id"] = *itemId;
        line["quantity"] = *quantity;
        line["rate_amount"] = money(rate.value_or(amount(*item, "daily_rate")));
        line["billing_days"] = days.value_or(1);
        lines.push_back(std::move(line));
      }
    }
  }
  std::map<std::string, std::optional<QString>> texts;
  for (const char* key : {"billing_name", "cnic_number", "customer_phone", "customer_email", "reference_name",
                          "reference_phone"}) {
    texts[key] = f.text(key, Need::Optional, 500);
  }
  const auto advance = f.number("advance_amount", Need::Optional);
  const auto discount = f.number("discount_amount", Need::Optional);
  const auto start = f.dateTime("start_datetime", Need::Optional);
  const auto expected = f.date("expected_return_date", Need::Optional);
  const auto cnicExpiry = f.date("cnic_expiry", Need::Optional);
  e.check();

  for (const auto& [key, value] : texts) {
    // An absent field keeps its stored text, while an empty one that was sent overwrites it.
    if (value) rental[key] = value->toStdString();
  }
  if (cnicExpiry) rental["cnic_expiry"] = dateText(*cnicExpiry).toStdString();
  if (discount) rental["discount_amount"] = money(*discount);
  if (start) rental["start_datetime"] = localText(*start).toStdString();
  if (expected) rental["expected_return_date"] = dateText(*expected).toStdString();
  if (str(rental, "status") != u"open") {
    // A returned rental keeps the days it was billed for.
    const long long billed = wholeOf(rental, "billing_days", 0);
    // rentalCharge reads the days from the lines. For a rental billed for 4 days, new lines sent
    // with 1 day are set to 4 before they are stored.
    if (billed > 0) {
      for (Json& line : lines) line["billing_days"] = billed;
    }
  }
  rental["rental_items"] = std::move(lines);
  // Keeps the advance field and its payment record equal. Going from 500 to 300 rewrites the
  // payment, going to 0 removes it, and a first advance adds one. When no advance is sent, both
  // stay as they are.
  if (advance) {
    rental["advance_amount"] = money(*advance);
    const long long id = idOf(rental, "id");
    Json* advancePayment = nullptr;
    for (Json* p : all(tenantId, "payments")) {
      if (idOf(*p, "rental_id") == id && str(*p, "type") == u"advance") advancePayment = p;
    }
    if (advancePayment && *advance > 0) {
      (*advancePayment)["amount"] = money(*advance);
      // The payment is a record of its own in syncPull, so it has to be touched apart from the
      // rental.
      touch(*advancePayment);
    } else if (advancePayment) {
      erase("payments", idOf(*advancePayment, "id"));
    } else if (*advance > 0) {
      addPayment(tenantId, rental, *advance, QStringLiteral("cash"), QStringLiteral("Advance"), "advance");
    }
  }
  touchRental(tenantId, rental);
}

// Closes an open rental: fixes the billed days, marks it returned, then books money received or
// given back. The return endpoint and the sync "return" share it. Both refusals on status come
// before the first change, so a refused return leaves the rental as it was.
void FakeShop::Impl::applyReturn(long long tenantId, Json& rental, const Json& body) {
  if (!body.is_object()) refuseField("body", QStringLiteral("The request body must be a JSON object."));
  Errors e;
  Fields f(body, e);
  const auto received = f.number("payment_received", Need::Optional);
  const auto returned = f.dateTime("return_datetime", Need::Required);
  const auto manual = f.whole("manual_billing_days", Need::Optional, 0, kMaxDays);
  const auto method = paymentMethod(f, "payment_method");
  e.check();
  const QString status = str(rental, "status");
  if (status == u"returned") refuse(422, QStringLiteral("This rental has already been returned."));
  if (status != u"open") refuse(422, QStringLiteral("Only an open rental can be returned."));

  // Days of 0 entered by hand mean the same as none: they are counted from the dates instead.
  long long days = manual.value_or(0);
  if (days <= 0) {
    // Without a readable start the return moment serves as the start, which autoDays turns into 1
    // day whether or not the cutoff has passed.
    const QDateTime start = localOf(rental, "start_datetime").value_or(*returned);
    days = autoDays(tenantId, start, *returned);
    if (flagOf(rental, "is_first_day_free") && days > 1) --days;
  }
  // The billed days replace the booked ones on each line, even when they are fewer: booked for 5
  // and returned after 3 is billed as 3.
  for (Json& line : rental["rental_items"]) line["billing_days"] = days;
  rental["billing_days"] = days;
  rental["status"] = "returned";
  rental["return_datetime"] = localText(*returned).toStdString();

  const double pay = received.value_or(0);
  if (pay > 0) {
    // Must come after the status and days are set. While the status is open, lineDays counts up to
    // the shop's clock and not to the return time given in the request.
    const double due = rentalCharge(rental) - rentalPaid(rental);
    if (due >= 0) {
      addPayment(tenantId, rental, pay, method.value_or(QStringLiteral("cash")), QStringLiteral("Payment on return"), "return");
    } else {
      // Less than nothing due means the shop owes the customer, so the amount is booked as
      // negative. With a charge of 800 and an advance of 1000, due is -200; handing back 200 is
      // stored as -200 and brings the paid sum to 800.
      addPayment(tenantId, rental, -pay, method.value_or(QStringLiteral("cash")), QStringLiteral("Refund on return"), "refund");
    }
  }
  touchRental(tenantId, rental);
}

// ---------------------------------------------------------------------------------------------
// Rental endpoints

Reply FakeShop::Impl::listRentals(Ctx& c) { return Reply::json(200, list(c.tenantId, "rentals")); }

Reply FakeShop::Impl::showRental(Ctx& c) {
  return Reply::json(200, rentalView(get(c.tenantId, "rentals", c.id(), QStringLiteral("Rental"))));
}

Reply FakeShop::Impl::storeRental(Ctx& c) {
  return Reply::json(201, rentalView(createRentalRecord(c.tenantId, c.object())));
}

Reply FakeShop::Impl::putRental(Ctx& c) {
  Json& rental = get(c.tenantId, "rentals", c.id(), QStringLiteral("Rental"));
  updateRentalRecord(c.tenantId, rental, c.object());
  Json out = message("Rental updated successfully.");
  out["rental"] = rentalView(rental);
  return Reply::json(200, out);
}

Reply FakeShop::Impl::deleteRental(Ctx& c) {
  Json& rental = get(c.tenantId, "rentals", c.id(), QStringLiteral("Rental"));
  // The record stays in place with a deletion stamp, and its payments are not changed.
  rental["deleted_at"] = stamp().toStdString();
  touchRental(c.tenantId, rental);
  return Reply::json(200, message("Rental moved to the recycle bin."));
}

Reply FakeShop::Impl::returnRentalRoute(Ctx& c) {
  Json& rental = get(c.tenantId, "rentals", c.id(), QStringLiteral("Rental"));
  applyReturn(c.tenantId, rental, c.object());
  Json out = message("Rental returned successfully.");
  out["rental"] = rentalView(rental);
  return Reply::json(200, out);
}

Reply FakeShop::Impl::receivePaymentRoute(Ctx& c) {
  Json& rental = get(c.tenantId, "rentals", c.id(), QStringLiteral("Rental"));
  Errors e;
  Fields f(c.object(), e);
  // The least amount is 0.01, so a refund cannot be entered here; negative payments come from
  // applyReturn.
  const auto value = f.number("amount", Need::Required, 0.01);
  const auto method = paymentMethod(f, "payment_method");
  const auto notes = f.text("notes", Need::Optional, 2000);
  e.check();
  // Only cancelled rentals are turned away. A returned rental can still be paid off.
  if (str(rental, "status") == u"cancelled") refuse(422, QStringLiteral("A cancelled rental takes no payments."));
  Json& payment = addPayment(c.tenantId, rental, *value, method.value_or(QStringLiteral("cash")),
                             notes.value_or(QString()).trimmed(), "payment");
  touchRental(c.tenantId, rental);
  Json out = message("Payment received successfully.");
  out["payment"] = paymentView(payment);
  // Worked out after the payment is stored, so it already includes it. Paying 600 on 500 due gives
  // -100.
  out["remaining"] = money(rentalCharge(rental) - rentalPaid(rental));
  out["rental"] = rentalView(rental);
  return Reply::json(200, out);
}

// Undoes the closing of a return but not its payments, which stay booked. The lines also keep the
// days billed at the return, and lineDays treats those as the least to charge while the rental is
// open. The ledger key removed below must match the one syncApply builds; if it stayed, a second
// "return" would be answered from the ledger without being applied.
Reply FakeShop::Impl::reopenRental(Ctx& c) {
  Json& rental = get(c.tenantId, "rentals", c.id(), QStringLiteral("Rental"));
  if (str(rental, "status") != u"returned") refuse(422, QStringLiteral("Only a returned rental can be reopened."));
  rental["status"] = "open";
  rental["return_datetime"] = nullptr;
  rental["billing_days"] = nullptr;
  // The device that returned it may return it again through the sync queue.
  syncLedger.erase({c.tenantId, "rentals", str(rental, "client_uuid").toStdString(), "return"});
  touchRental(c.tenantId, rental);
  Json out = message("Rental reopened successfully.");
  out["rental"] = rentalView(rental);
  return Reply::json(200, out);
}

// Writes a one-page PDF by hand: the text lines become a content stream, five numbered objects
// follow, and then a table of their byte positions. The text comes from rentalView, so its amounts
// match the API's.
QByteArray FakeShop::Impl::rentalPdf(const Json& stored) const {
  const Json rental = rentalView(stored);
  const auto esc = [](const QString& s) {
    QByteArray out;
    for (const QChar ch : s) {
      const char16_t u = ch.unicode();
      // Parentheses delimit a PDF string and a backslash escapes within it, so these three get a
      // backslash in front. Characters outside printable ASCII become a question mark.
      if (u == '\\' || u == '(' || u == ')') {
        out += '\\';
        out += char(u);
      } else if (u >= 0x20 && u < 0x7f) {
        out += char(u);
      } else {
        out += '?';
      }
    }
    return out;
  };
  // The tenant is read from the stored record because the view has no tenant_id.
  const Tenant& t = tenant(idOf(stored, "tenant_id"));
  QStringList lines;
  lines << str(t.business, "business_name") << QStringLiteral("Invoice %1").arg(str(rental, "rental_number"))
        << QStringLiteral("Billed to: %1").arg(str(rental, "billing_name"))
        << QStringLiteral("Start: %1").arg(str(rental, "start_datetime"))
        << QStringLiteral("Status: %1").arg(str(rental, "status")) << QString();
  for (const Json& line : json_read::member(rental, "rental_items")) {
    lines << QStringLiteral("%1 x%2 at Rs %3 for %4 day(s): Rs %5")
                 .arg(str(json_read::member(line, "item"), "name"), json_read::textOf(line, "quantity"),
                      json_read::textOf(line, "rate_amount"), json_read::textOf(line, "billing_days"),
                      json_read::textOf(line, "line_total"));
  }
  lines << QString() << QStringLiteral("Total: Rs %1").arg(json_read::textOf(rental, "total_amount"))
        << QStringLiteral("Paid: Rs %1").arg(json_read::textOf(rental, "total_paid_by_customer"))
        << QStringLiteral("Balance: Rs %1").arg(json_read::textOf(rental, "balance_amount"));
  // Td places the first line at 50, 790 and TL sets an 18 point step, so each T* moves down by
  // that much: the second line sits at 772. An empty text line leaves a gap.
  QByteArray content = "BT /F1 12 Tf 50 790 Td 18 TL\n";
  for (const QString& l : lines) content += "(" + esc(l) + ") Tj T*\n";
  content += "ET\n";

  QByteArray pdf = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  // Notes the byte position before writing and numbers the object by how many there are so far.
  // The order of the calls therefore fixes the numbers, and references such as "5 0 R" rely on it:
  // 1 catalog, 2 pages, 3 page, 4 font, 5 content.
  const auto object = [&](const QByteArray& body) {
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
         "/Contents 5 0 R >>");
  object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // The length has to equal the bytes between "stream" and "endstream", which is why the content
  // is finished before this object is written.
  object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
  const qsizetype xref = pdf.size();
  // The count is 6: the five objects and the free entry 0 that opens the table.
  pdf += "xref\n0 " + QByteArray::number(qsizetype(offsets.size() + 1)) + "\n0000000000 65535 f \n";
  // A PDF reader expects entries of exactly 20 bytes: ten digits, a space, five digits, a space,
  // "n", a space and the newline. The padding and the trailing space are both needed.
  for (const qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size() + 1)) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

Reply FakeShop::Impl::rentalPdfRoute(Ctx& c) {
  const Json& rental = get(c.tenantId, "rentals", c.id(), QStringLiteral("Rental"));
  Reply reply = Reply::raw(200, "application/pdf", rentalPdf(rental));
  QByteArray number;
  for (const QChar ch : str(rental, "rental_number")) {
    // Characters other than ASCII letters and digits become an underscore, so the "RNT-" prefix
    // turns into "RNT_" and no quote can break the header.
    number += ch.isLetterOrNumber() && ch.unicode() < 0x80 ? char(ch.unicode()) : '_';
  }
  reply.headers.append({"Content-Disposition", "inline; filename=\"Invoice-" + number + ".pdf\""});
  return reply;
}

// ---------------------------------------------------------------------------------------------
// Customers

Reply FakeShop::Impl::listCustomers(Ctx& c) { return Reply::json(200, list(c.tenantId, "customers")); }

Reply FakeShop::Impl::lookupCustomer(Ctx& c) {
  const QString digits = digitsOf(c.query.queryItemValue(QStringLiteral("cnic"), QUrl::FullyDecoded));
  Json out = Json::object();
  out["customer"] = nullptr;
  // With fewer than 5 digits no search is made. The match is on all the digits, not on a
  // beginning, and no match is answered with status 200 and a null customer.
  if (digits.size() >= 5) {
    for (const Json* customer : all(c.tenantId, "customers")) {
      if (digitsOf(str(*customer, "cnic")) == digits) {
        out["customer"] = customerView(*customer);
        break;
      }
    }
  }
  return Reply::json(200, out);
}

// Builds one row per rental and one per payment that is not an advance, sorts them together by
// date, and then runs a balance down the list. Cancelled rentals are included here, while the
// balance in the customer's view leaves them out.
Reply FakeShop::Impl::customerLedger(Ctx& c) {
  const Json& customer = get(c.tenantId, "customers", c.id(), QStringLiteral("Customer"));
  const long long customerId = c.id();
  // Carries the sort keys and the signed effect on the balance next to the row that is sent. Order
  // breaks ties on the same date: rentals get even numbers and payments odd ones, so a rental and
  // a payment never share one.
  struct Entry {
    QString date;
    long long order;
    Json json;
    double change;
  };
  std::vector<Entry> entries;
  double billed = 0;
  double payments = 0;
  for (const Json* r : all(c.tenantId, "rentals")) {
    if (idOf(*r, "customer_id") != customerId) continue;
    const double charge = rentalCharge(*r);
    double advance = 0;
    for (const Json* p : all(c.tenantId, "payments")) {
      if (idOf(*p, "rental_id") != idOf(*r, "id")) continue;
      const double value = amount(*p, "amount");
      payments += value;
      // An advance appears as the credit on its rental's row, so it gets no row of its own. It has
      // already been added to the payments total above.
      if (str(*p, "type") == u"advance") {
        advance += value;
        continue;
      }
      Json e = Json::object();
      const bool refund = value < 0;
      e["type"] = refund ? "refund" : "payment";
      e["date"] = json_read::member(*p, "payment_date");
      e["reference"] = json_read::member(*r, "rental_number");
      QString description = refund ? QStringLiteral("Refund") : QStringLiteral("Payment received");
      description += QStringLiteral(" (%1)").arg(str(*p, "payment_method"));
      if (!str(*p, "notes").isEmpty()) description += QStringLiteral(": ") + str(*p, "notes");
      e["description"] = description.toStdString();
      // A refund is shown as a positive debit: a stored -200 gives debit 200, credit 0, and a
      // change of +200 to the balance.
      e["debit"] = money(refund ? -value : 0);
      e["credit"] = money(refund ? 0 : value);
      e["rental_id"] = json_read::member(*r, "id");
      e["payment_id"] = json_read::member(*p, "id");
      entries.push_back({str(*p, "payment_date"), idOf(*p, "id") * 2 + 1, std::move(e), -value});
    }
    billed += charge;
    Json e = Json::object();
    e["type"] = "rental";
    e["date"] = json_read::member(*r, "start_datetime");
    e["reference"] = json_read::member(*r, "rental_number");
    e["description"] = itemsSummary(*r).toStdString();
    e["debit"] = money(charge);
    e["credit"] = money(advance);
    e["status"] = json_read::member(*r, "status");
    e["rental_id"] = json_read::member(*r, "id");
    entries.push_back({str(*r, "start_datetime"), idOf(*r, "id") * 2, std::move(e), charge - advance});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.date != b.date) return a.date < b.date;
    return a.order < b.order;
  });
  Json timeline = Json::array();
  double running = 0;
  for (Entry& e : entries) {
    // The balance can be run only after sorting, as it depends on the rows before. A charge of
    // 1000 with an advance of 300 gives 700, and a payment of 700 then brings it to 0.
    running += e.change;
    e.json["balance"] = money(running);
    timeline.push_back(std::move(e.json));
  }
  Json out = Json::object();
  out["customer"] = customerView(customer);
  out["timeline"] = std::move(timeline);
  Json totals = Json::object();
  totals["total_billed"] = money(billed);
  totals["total_payments"] = money(payments);
  totals["balance"] = money(billed - payments);
  out["totals"] = std::move(totals);
  return Reply::json(200, out);
}

Reply FakeShop::Impl::deleteCustomer(Ctx& c) {
  get(c.tenantId, "customers", c.id(), QStringLiteral("Customer"));
  // One rental, whatever its status, is enough to keep the customer, since rentals refer to the
  // customer by id.
  for (const Json* r : all(c.tenantId, "rentals", true)) {
    if (idOf(*r, "customer_id") == c.id()) {
      const QString reason = QStringLiteral("This customer has rentals and cannot be deleted.");
      Json errors = Json::object();
      errors["delete"] = Json::array({reason.toStdString()});
      Json body = message("This customer cannot be deleted.");
      body["errors"] = errors;
      throw Refusal{422, body};
    }
  }
  // Unlike a rental, a customer is erased outright and gets no deletion stamp.
  erase("customers", c.id());
  return Reply::json(200, message("Customer deleted successfully."));
}

// ---------------------------------------------------------------------------------------------
// Dashboard

Reply FakeShop::Impl::dashboardSummary(Ctx& c) {
  const QDate today = this->today();
  // A record whose date is missing or unreadable belongs to no day.
  const auto onDay = [&](const Json& record, const char* key, const QDate& day) {
    const auto d = dateOf(record, key);
    return d && *d == day;
  };
  const auto inMonth = [&](const std::optional<QDate>& d) {
    return d && d->year() == today.year() && d->month() == today.month();
  };
  double stockValue = 0;
  long long stockQuantity = 0;
  for (const Json* item : all(c.tenantId, "items")) {
    const long long q = wholeOf(*item, "quantity");
    stockQuantity += q;
    stockValue += double(q) * amount(*item, "purchase_price");
  }
  long long open = 0;
  long long returnsToday = 0;
  double openPotential = 0;
  double returnsValue = 0;
  double receivable = 0;
  double advanceToday = 0;
  for (const Json* r : all(c.tenantId, "rentals")) {
    const QString status = str(*r, "status");
    const double charge = rentalCharge(*r);
    // An open rental adds to the potential but not to the receivable, which counts returned
    // rentals only. A cancelled one adds to neither.
    if (status == u"open") {
      ++open;
      openPotential += charge;
    } else if (status == u"returned") {
      if (onDay(*r, "return_datetime", today)) {
        ++returnsToday;
        returnsValue += charge;
      }
      const double due = charge - rentalPaid(*r);
      // Overpaid rentals are skipped so that they do not lower what others owe: dues of 500 and
      // -100 give 500.
      if (due > 0) receivable += due;
    }
    // Goes by the day the rental starts, whatever its status, and reads the field on the rental
    // and not the payment date.
    if (onDay(*r, "start_datetime", today)) advanceToday += amount(*r, "advance_amount");
  }
  double paymentsToday = 0;
  double monthRevenue = 0;
  for (const Json* p : all(c.tenantId, "payments")) {
    const Json* r = find(c.tenantId, "rentals", idOf(*p, "rental_id"));
    // Payments whose rental this lookup does not find count in neither sum. Refunds are negative
    // and lower both.
    if (!r) continue;
    if (onDay(*p, "payment_date", today)) paymentsToday += amount(*p, "amount");
    if (inMonth(dateOf(*p, "payment_date"))) monthRevenue += amount(*p, "amount");
  }
  double maintenanceToday = 0;
  for (const Json* m : all(c.tenantId, "maintenance_logs")) {
    if (onDay(*m, "maintenance_date", today)) maintenanceToday += amount(*m, "cost");
  }
  double loaderToday = 0;
  for (const Json* l : all(c.tenantId, "loader_incomes")) {
    // The net profit is read from the record's view, not from the stored record.
    if (onDay(*l, "income_date", today)) loaderToday += amount(view("loader_incomes", *l), "net_profit");
  }
  long long newCustomers = 0;
  for (const Json* cu : all(c.tenantId, "customers")) {
    const auto created = localOf(*cu, "created_at");
    if (created && inMonth(created->date())) ++newCustomers;
  }
  Json s = Json::object();
  s["stock_value"] = money(stockValue);
  s["stock_quantity"] = stockQuantity;
  s["open_rentals"] = open;
  s["open_rentals_potential"] = money(openPotential);
  s["returns_today"] = returnsToday;
  s["returns_today_value"] = money(returnsValue);
  s["total_receivable"] = money(receivable);
  s["today_advance"] = money(advanceToday);
  // Loader income is not part of this figure; it is reported on its own below.
  s["today_profit"] = money(paymentsToday - maintenanceToday);
  s["today_loader_income"] = money(loaderToday);
  s["month_revenue"] = money(monthRevenue);
  s["new_customers"] = newCustomers;
  return Reply::json(200, s);
}

// Lists open rentals that are overdue or due within two days, the most overdue first.
Reply FakeShop::Impl::dueRentals(Ctx& c) {
  const QDate today = this->today();
  struct Due {
    long long days;
    long long id;
    Json json;
  };
  std::vector<Due> due;
  for (const Json* r : all(c.tenantId, "rentals")) {
    if (str(*r, "status") != u"open") continue;
    const auto expected = dateOf(*r, "expected_return_date");
    if (!expected) continue;
    const long long days = today.daysTo(*expected);
    // Overdue rentals have negative days and stay in. On the 10th, a return expected on the 12th
    // gives 2 and is listed, one on the 13th gives 3 and is not, and one on the 8th gives -2.
    if (days > 2) continue;
    Json v = rentalView(*r);
    Json d = Json::object();
    d["id"] = v["id"];
    d["rental_number"] = v["rental_number"];
    QString name = str(v, "billing_name");
    if (name.trimmed().isEmpty()) name = str(json_read::member(v, "customer"), "name");
    d["customer_name"] = name.isEmpty() ? Json(nullptr) : Json(name.toStdString());
    d["customer_phone"] = v["customer_phone"];
    d["items_summary"] = v["items_summary"];
    d["expected_return_date"] = v["expected_return_date"];
    d["days_remaining"] = days;
    d["current_due"] = v["current_due"];
    due.push_back({days, idOf(*r, "id"), std::move(d)});
  }
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return a.days != b.days ? a.days < b.days : a.id < b.id;
  });
  Json rentals = Json::array();
  for (Due& d : due) rentals.push_back(std::move(d.json));
  Json out = Json::object();
  // Counted before the list is moved into the reply on the next line.
  out["count"] = static_cast<long long>(rentals.size());
  out["rentals"] = std::move(rentals);
  return Reply::json(200, out);
}

// ---------------------------------------------------------------------------------------------
// Sync

Json FakeShop::Impl::syncApply(long long tenantId, const Json& op, Json& errorOut) {
  // Applies one queued operation and returns its result, or returns null with the reason in
  // errorOut. It works through the same record functions as the endpoints, so both follow the same
  // rules.
  const QString uuid = str(op, "client_uuid");
  const std::string entity = str(op, "entity").toStdString();
  const std::string operation = str(op, "operation").toStdString();
  const auto fail = [&](const QString& text) {
    errorOut = Json::object();
    errorOut["client_uuid"] = uuid.isEmpty() ? Json(nullptr) : Json(uuid.toStdString());
    errorOut["message"] = text.toStdString();
    return Json(nullptr);
  };
  if (uuid.isEmpty()) return fail(QStringLiteral("The client uuid is required."));
  const Json& dataMember = json_read::member(op, "data");
  if (!dataMember.is_null() && !dataMember.is_object()) return fail(QStringLiteral("The data must be an object."));
  const Json data = dataMember.is_object() ? dataMember : Json::object();

  // Creates, returns and deletes are remembered and take effect once. Updates are applied each
  // time they arrive.
  const bool once = operation != "update";
  const auto key = std::make_tuple(tenantId, entity, uuid.toStdString(), operation);
  if (once) {
    const auto seen = syncLedger.find(key);
    // A repeated operation gets the first answer again and changes nothing, so a device that
    // missed the reply can send it again without a second rental or payment.
    if (seen != syncLedger.end()) return seen->second;
  }
  const auto result = [&](const Json* record, const char* status) {
    Json res = Json::object();
    res["client_uuid"] = uuid.toStdString();
    res["server_id"] = record ? json_read::member(*record, "id") : Json(nullptr);
    res["status"] = status;
    return res;
  };
  // Tries the client's uuid first, then a server id from the data, which covers records that do
  // not carry that uuid.
  const auto byUuidOrId = [&](const std::string& table) -> Json* {
    if (Json* r = findByUuid(tenantId, table, uuid)) return r;
    for (const char* k : {"server_id", "id"}) {
      if (const long long id = idOf(data, k)) {
        if (Json* r = find(tenantId, table, id, true)) return r;
      }
    }
    return nullptr;
  };

  Json res;
  // A refusal thrown by the shared functions turns into this operation's error, so the rest of the
  // batch still runs.
  try {
    Errors e;
    Fields f(data, e);
    if (entity == "customers" && operation == "create") {
      // A record that already has this uuid is reported as created and is not altered, even when
      // the ledger holds no entry for it.
      Json* existing = findByUuid(tenantId, "customers", uuid);
      if (!existing) {
        Json fields = customerFields(f, false);
        e.check();
        fields["client_uuid"] = uuid.toStdString();
        existing = &add(tenantId, "customers", fields);
      }
      res = result(existing, "created");
    } else if (entity == "customers" && operation == "update") {
      Json* customer = byUuidOrId("customers");
      if (!customer) return fail(QStringLiteral("Customer not found."));
      const Json fields = customerFields(f, true);
      e.check();
      for (const auto& [k, v] : fields.items()) (*customer)[k] = v;
      // customerFields writes the expiry only when it reads a date, so a request to clear it with
      // null does not show up in the fields and is handled here.
      if (data.contains("cnic_expiry") && data["cnic_expiry"].is_null()) (*customer)["cnic_expiry"] = nullptr;
      touch(*customer);
      res = result(customer, "updated");
    } else if (entity == "customers" && operation == "delete") {
      Json* customer = byUuidOrId("customers");
      if (customer) {
        for (const Json* r : all(tenantId, "rentals", true)) {
          if (idOf(*r, "customer_id") == idOf(*customer, "id")) {
            return fail(QStringLiteral("This customer has rentals and cannot be deleted."));
          }
        }
        // The result reads the customer's id, so it must be built before the record is erased.
        res = result(customer, "deleted");
        erase("customers", idOf(*customer, "id"));
      } else {
        // Deleting a customer that is not there counts as done, with a null server id. The device
        // is not left with an operation that keeps failing.
        res = result(nullptr, "deleted");
      }
    } else if (entity == "items" && operation == "create") {
      Json* existing = findByUuid(tenantId, "items", uuid);
      if (!existing) {
        Json fields = itemFields(f, false);
        e.check();
        fields["client_uuid"] = uuid.toStdString();
        existing = &add(tenantId, "items", fields);
        // A new item's quantity is also booked at the default location, so that the stock per
        // location starts out equal to the total.
        addStock(tenantId, idOf(*existing, "id"), defaultLocation(tenantId), wholeOf(*existing, "quantity"));
      }
      res = result(existing, "created");
    } else if (entity == "items" && operation == "update") {
      Json* item = byUuidOrId("items");
      if (!item || !json_read::member(*item, "deleted_at").is_null()) return fail(QStringLiteral("Item not found."));
      const Json fields = itemFields(f, true);
      e.check();
      for (const auto& [k, v] : fields.items()) (*item)[k] = v;
      touch(*item);
      res = result(item, "updated");
    } else if (entity == "items" && operation == "delete") {
      Json* item = byUuidOrId("items");
      // An item already deleted keeps its first deletion stamp, and the answer is still "deleted".
      if (item && json_read::member(*item, "deleted_at").is_null()) {
        (*item)["deleted_at"] = stamp().toStdString();
        touch(*item);
      }
      res = result(item, "deleted");
    } else if (entity == "rentals" && operation == "create") {
      Json* existing = findByUuid(tenantId, "rentals", uuid);
      if (!existing) {
        Json body = data;
        // The uuid of the operation overrides any in the data, so the rental is stored under the
        // id that later operations will use.
        body["client_uuid"] = uuid.toStdString();
        existing = &createRentalRecord(tenantId, body);
      }
      res = result(existing, "created");
    } else if (entity == "rentals" && operation == "return") {
      // Found by uuid alone; a server id in the data is not considered here.
      Json* rental = findByUuid(tenantId, "rentals", uuid);
      if (!rental || !json_read::member(*rental, "deleted_at").is_null()) return fail(QStringLiteral("Rental not found."));
      applyReturn(tenantId, *rental, data);
      res = result(rental, "returned");
    } else if (entity == "rentals" && operation == "delete") {
      Json* rental = findByUuid(tenantId, "rentals", uuid);
      if (rental && json_read::member(*rental, "deleted_at").is_null()) {
        (*rental)["deleted_at"] = stamp().toStdString();
        touchRental(tenantId, *rental);
      }
      res = result(rental, "deleted");
    } else {
      return fail(QStringLiteral("Unsupported operation %1 on %2.").arg(qstr(operation), qstr(entity)));
    }
  } catch (const Refusal& r) {
    return fail(str(r.body, "message"));
  }
  // Only successes reach this line. A failed operation is not remembered and can be sent again
  // once its cause is gone.
  if (once) syncLedger[key] = res;
  ++syncApplied[tenantId];
  return res;
}

// Runs the operations in the order sent, so a "return" may follow the "create" of the same rental
// in one batch. Failures are listed next to the results, and the reply is 200 even if every
// operation failed.
Reply FakeShop::Impl::syncPush(Ctx& c) {
  Errors e;
  Fields f(c.object(), e);
  const Json* operations = f.array("operations", Need::Required);
  e.check();
  Json results = Json::array();
  Json errors = Json::array();
  for (const Json& op : *operations) {
    if (!op.is_object()) {
      Json err = Json::object();
      err["client_uuid"] = nullptr;
      err["message"] = "Each operation must be an object.";
      errors.push_back(std::move(err));
      continue;
    }
    Json err;
    Json res = syncApply(c.tenantId, op, err);
    if (res.is_null()) {
      errors.push_back(std::move(err));
    } else {
      results.push_back(std::move(res));
    }
  }
  Json out = Json::object();
  out["results"] = std::move(results);
  out["errors"] = std::move(errors);
  return Reply::json(200, out);
}

Reply FakeShop::Impl::syncPull(Ctx& c) {
  // Without a "since" the lowest possible value lets through each record that has a readable
  // updated_at.
  qint64 since = LLONG_MIN;
  const QString sinceText = c.query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
  if (!sinceText.isEmpty()) {
    const auto s = stampOf(sinceText);
    if (!s) refuseField("since", QStringLiteral("The since is not a valid date."));
    since = *s;
  }
  const qint64 serverTime = pullTime();
  const auto changed = [&](const Json& record) {
    const auto t = stampOf(str(record, "updated_at"));
    // Strictly later: a record stamped exactly at "since" is not sent again.
    return t && *t > since;
  };
  Json data = Json::object();
  for (const char* entity : {"items", "customers", "rentals", "rental_items", "payments", "loader_incomes", "partners",
                             "partner_payments", "locations", "item_locations", "purchases"}) {
    Json list = Json::array();
    // Rental lines live inside their rentals and have no stamp of their own. They are taken from
    // the view of each changed rental and given its updated_at, so touching a rental sends all its
    // lines again.
    if (std::string(entity) == "rental_items") {
      for (const Json* r : all(c.tenantId, "rentals", true)) {
        if (!changed(*r)) continue;
        const Json v = rentalView(*r);
        // Each line is copied, because the view is constant and the line gets two more fields
        // before it is moved into the list.
        for (Json line : json_read::member(v, "rental_items")) {
          line["client_uuid"] = uuidFor(c.tenantId, "rental_items", idOf(line, "id")).toStdString();
          line["updated_at"] = json_read::member(*r, "updated_at");
          list.push_back(std::move(line));
        }
      }
    } else {
      for (const Json* r : all(c.tenantId, entity, true)) {
        if (changed(*r)) list.push_back(view(entity, *r));
      }
    }
    data[entity] = std::move(list);
  }
  Json out = Json::object();
  out["data"] = std::move(data);
  out["server_time"] = stampText(serverTime).toStdString();
  return Reply::json(200, out);
}

}  // namespace test_support
