// The fake shop's catalogue, stock, purchasing, finance and report endpoints, and the views of its
// records.
#include <QUrl>
#include <algorithm>
#include <climits>
#include <set>

#include "core/json_read.h"
#include "support/fake_shop_impl.h"

namespace test_support {

using namespace fake;

namespace {


// Gives a related record as a small object with just its id and name, so a view doesn't carry the
// whole related record. A null pointer, which is what a failed find() hands over, becomes JSON
// null, so views can pass a lookup result straight in without testing it first.
Json refOf(const Json* record) {
  if (!record) return nullptr;
  Json ref = Json::object();
  ref["id"] = json_read::member(*record, "id");
  ref["name"] = json_read::member(*record, "name");
  return ref;
}

// A text member that is sent as null when blank.
Json optionalText(Fields& f, const char* key, int maxLength = 2000) {
  // A value that breaks the length limit is reported through f, so the caller still has to run its
  // error check before using the result. Blank means empty after trimming: "   " gives null, while
  // " Ali " gives "Ali".
  const auto value = f.text(key, Need::Optional, maxLength);
  if (!value || value->trimmed().isEmpty()) return nullptr;
  return value->trimmed().toStdString();
}

// Throws a 422 whose body repeats the reason twice, as the message and as the single entry of
// errors.delete. Because it throws, a caller may use it inside nested loops without a break or
// return, and nothing after the call runs.
[[noreturn]] void refuseDelete(const QString& reason) {
  Json errors = Json::object();
  errors["delete"] = Json::array({reason.toStdString()});
  Json body = Json::object();
  body["message"] = reason.toStdString();
  body["errors"] = errors;
  throw Refusal{422, body};
}

// Names the entities that list() turns round. Anything missing from the set keeps the order in
// which all() returns it, so a new entity that should show its latest record first has to be added
// here.
bool newestFirst(const std::string& entity) {
  static const std::set<std::string> entities = {"rentals",          "payments",          "stock_transfers",
                                                 "purchases",        "maintenance_logs",  "partner_payments",
                                                 "capital_transactions", "loader_incomes", "daily_profit_splits",
                                                 "savings_account"};
  return entities.count(entity) > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Views

Json FakeShop::Impl::itemView(const Json& item) const {
  // The view is built on a copy, so the derived members below don't reach the stored item. The
  // tenant id is read from the original record before the copy loses it, since it is needed for
  // the lookups but isn't sent out.
  const long long tenantId = idOf(item, "tenant_id");
  const long long id = idOf(item, "id");
  Json v = item;
  v.erase("tenant_id");
  const Json* category = find(tenantId, "item_categories", idOf(item, "category_id"));
  v["category"] = refOf(category);
  v["category_name"] = category ? json_read::member(*category, "name") : Json(nullptr);
  // Units on rent are not stored on the item; they are summed from the lines of open rentals on
  // each call. Rentals in another status are skipped, so changing a rental's status is enough to
  // free its units. One rental may hold several lines for the same item, and each of them counts.
  long long onRent = 0;
  for (const Json* r : all(tenantId, "rentals")) {
    if (str(*r, "status") != u"open") continue;
    for (const Json& line : json_read::member(*r, "rental_items")) {
      if (idOf(line, "item_id") == id) onRent += wholeOf(line, "quantity");
    }
  }
  v["on_rent"] = onRent;
  // With a quantity of 10 and open lines of 4 and 3 units, on_rent is 7 and available_quantity is
  // 3. The stored quantity stays at 10, as it counts owned units and not those on the shelf.
  v["available_quantity"] = wholeOf(item, "quantity") - onRent;
  return v;
}

// Turns a stored record into what a client receives. The five entities tested first have view
// functions of their own; the others are copied, lose tenant_id and may gain looked-up or computed
// members. An entity without a branch, such as suppliers or locations, goes out as stored apart
// from tenant_id. Computed members are worked out on each call and not written back, so they
// follow later changes in the records they depend on.
Json FakeShop::Impl::view(const std::string& entity, const Json& record) const {
  if (entity == "rentals") return rentalView(record);
  if (entity == "customers") return customerView(record);
  if (entity == "payments") return paymentView(record);
  if (entity == "items") return itemView(record);
  if (entity == "support_messages") return supportMessageView(record);
  const long long tenantId = idOf(record, "tenant_id");
  Json v = record;
  v.erase("tenant_id");
  if (entity == "item_categories") {
    long long count = 0;
    // Counted afresh from the items that all() returns, so no counter has to be kept in step when
    // items change category or are deleted.
    for (const Json* item : all(tenantId, "items")) count += idOf(*item, "category_id") == idOf(record, "id") ? 1 : 0;
    v["items_count"] = count;
  } else if (entity == "item_locations") {
    v["item"] = refOf(find(tenantId, "items", idOf(record, "item_id"), true));
    v["location"] = refOf(find(tenantId, "locations", idOf(record, "location_id")));
  } else if (entity == "stock_transfers") {
    v["item"] = refOf(find(tenantId, "items", idOf(record, "item_id"), true));
    v["from_location"] = refOf(find(tenantId, "locations", idOf(record, "from_location_id")));
    v["to_location"] = refOf(find(tenantId, "locations", idOf(record, "to_location_id")));
  } else if (entity == "purchases") {
    v["supplier"] = refOf(find(tenantId, "suppliers", idOf(record, "supplier_id")));
    v["location"] = refOf(find(tenantId, "locations", idOf(record, "location_id")));
    Json lines = Json::array();
    // Each line is taken by value so that the item reference can be added to it without changing
    // the stored purchase. The finished array then replaces the copied one in the view.
    for (Json line : json_read::member(record, "items")) {
      line["item"] = refOf(find(tenantId, "items", idOf(line, "item_id"), true));
      lines.push_back(std::move(line));
    }
    v["items"] = std::move(lines);
  } else if (entity == "maintenance_logs") {
    v["item"] = refOf(find(tenantId, "items", idOf(record, "item_id"), true));
  } else if (entity == "partner_payments") {
    v["partner"] = refOf(find(tenantId, "partners", idOf(record, "partner_id")));
  } else if (entity == "loader_incomes") {
    // Totals come from the four stored expense members, so an update can't leave them out of date.
    // With an income of 5000, fuel at 1200, driver at 800 and the other two at 0, total_expense is
    // 2000 and net_profit is 3000. A new kind of expense must be added to this list and to both
    // expense lists in the loader income routes.
    double expenses = 0;
    for (const char* key : {"fuel_expense", "driver_expense", "challan_expense", "vehicle_repair_expense"}) {
      expenses += amount(record, key);
    }
    v["total_expense"] = money(expenses);
    v["net_profit"] = money(amount(record, "total_income") - expenses);
  } else if (entity == "savings_account") {
    // The balance after an entry counts every entry up to it, by date and then by id.
    double balance = 0;
    // Dates are compared as text, so this relies on a stored form whose text order is also date
    // order. The id breaks ties between entries of the same day.
    const QString date = str(record, "date");
    const long long id = idOf(record, "id");
    for (const Json* e : all(tenantId, "savings_account")) {
      const QString d = str(*e, "date");
      if (d < date || (d == date && idOf(*e, "id") <= id)) {
        // Whatever is not a deposit is taken off, which covers both withdrawals and purchases.
        // Take a deposit of 500 on the 1st (id 1), a withdrawal of 200 on the 3rd (id 2) and a
        // deposit of 100 on the 2nd (id 3). Entry 3 shows 600 and entry 2 shows 400, so adding an
        // earlier-dated entry changes the balances of later ones.
        balance += str(*e, "type") == u"deposit" ? amount(*e, "amount") : -amount(*e, "amount");
      }
    }
    v["balance_after"] = money(balance);
  } else if (entity == "partners") {
    // Capital is the signed sum of the partner's capital transactions. Amounts are stored positive
    // and the type decides the sign: withdrawal and loss_share reduce it, the other types add to
    // it. For example, an initial investment of 1000, a profit share of 200 and a withdrawal of
    // 150 give 1050. Partner payments are a separate entity and have no part in this figure.
    double capital = 0;
    for (const Json* t : all(tenantId, "capital_transactions")) {
      if (idOf(*t, "partner_id") != idOf(record, "id")) continue;
      const QString type = str(*t, "type");
      const bool minus = type == u"withdrawal" || type == u"loss_share";
      capital += minus ? -amount(*t, "amount") : amount(*t, "amount");
    }
    v["capital_balance"] = money(capital);
  }
  return v;
}

// Renders each record of an entity through view(). For the entities named in newestFirst() the
// order is simply reversed; no dates are compared, so the result depends on the order that all()
// returns. The reversal acts on a vector of pointers and leaves the stored order alone.
Json FakeShop::Impl::list(long long tenantId, const std::string& entity) const {
  Json out = Json::array();
  std::vector<const Json*> records = all(tenantId, entity);
  if (newestFirst(entity)) std::reverse(records.begin(), records.end());
  for (const Json* r : records) out.push_back(view(entity, *r));
  return out;
}

// ---------------------------------------------------------------------------------------------
// Stock

long long FakeShop::Impl::defaultLocation(long long tenantId) {
  // Returns the first location flagged as default. Without one it falls back to the first location
  // of the tenant, and with no locations at all it returns 0, which addStock() takes as nothing to
  // do.
  long long first = 0;
  for (const Json* l : all(tenantId, "locations")) {
    if (flagOf(*l, "is_default")) return idOf(*l, "id");
    if (!first) first = idOf(*l, "id");
  }
  return first;
}

// Adjusts the units of one item at one location, with a negative quantity to take units away. It
// changes the item_locations row alone: the item's own total is the caller's job, which is why
// purchases update both while transfers call this twice and leave the total as it is. It does not
// test the resulting sum, so the transfer route checks the source before calling.
void FakeShop::Impl::addStock(long long tenantId, long long itemId, long long locationId, long long quantity) {
  // A location of 0 means there is none, as defaultLocation() reports for a tenant without
  // locations, and a zero change would otherwise create a row that holds nothing.
  if (!locationId || !quantity) return;
  for (Json* row : all(tenantId, "item_locations")) {
    if (idOf(*row, "item_id") == itemId && idOf(*row, "location_id") == locationId) {
      (*row)["quantity"] = wholeOf(*row, "quantity") + quantity;
      touch(*row);
      return;
    }
  }
  // No row exists yet for this pair, so the change itself becomes the starting quantity. Looking
  // for a row first keeps one row per item and location, which the transfer route counts on when
  // it reads the units at the source.
  Json row = Json::object();
  row["item_id"] = itemId;
  row["location_id"] = locationId;
  row["quantity"] = quantity;
  add(tenantId, "item_locations", row);
}

// Reads the item members of a request body. On creation, name and daily_rate are required and
// missing optional members get defaults. For an update nothing is required and an absent member is
// left out of the result, so a caller that merges it keeps the stored value. Problems are gathered
// in the Errors object behind f, and the caller must check that before it uses what is returned.
Json FakeShop::Impl::itemFields(Fields& f, bool forUpdate) {
  Json out = Json::object();
  const Need need = forUpdate ? Need::Optional : Need::Required;
  if (const auto name = f.text("name", need, 200)) out["name"] = name->trimmed().toStdString();
  if (const auto description = f.text("description", Need::Optional, 5000)) {
    out["description"] = description->toStdString();
  } else if (!forUpdate) {
    out["description"] = "";
  }
  if (const auto status = f.oneOf("status", Need::Optional, {"available", "rented", "maintenance", "damaged"})) {
    out["status"] = status->toStdString();
  } else if (!forUpdate) {
    out["status"] = "available";
  }
  // Required on creation like the name, so there is no default branch here: a missing rate is
  // reported as an error instead of becoming 0.
  if (const auto rate = f.number("daily_rate", need)) out["daily_rate"] = money(*rate);
  if (const auto price = f.number("purchase_price", Need::Optional)) {
    out["purchase_price"] = money(*price);
  } else if (!forUpdate) {
    out["purchase_price"] = 0;
  }
  // The lower bound is negative, so a count below zero is accepted as input. An absent quantity
  // becomes 0 on creation, and the create route's addStock() call then does nothing.
  if (const auto quantity = f.whole("quantity", Need::Optional, -kMaxCount, kMaxCount)) {
    out["quantity"] = *quantity;
  } else if (!forUpdate) {
    out["quantity"] = 0;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Routes

void FakeShop::Impl::addRecordRoutes(std::vector<Route>& routes) {
  // Registers one route. The path is split at the slashes and empty pieces are dropped, so
  // "/items/{id}" becomes the two segments "items" and "{id}" without the blank one before the
  // leading slash. It holds routes by reference and so must not outlive this function, unlike the
  // handlers it stores.
  const auto r = [&routes](const char* method, const char* path, Handler h) {
    std::vector<QByteArray> pattern;
    for (const QByteArray& s : QByteArray(path).split('/')) {
      if (!s.isEmpty()) pattern.push_back(s);
    }
    routes.push_back({method, pattern, true, std::move(h)});
  };
  // Builds a handler that answers with the tenant's whole list of one entity. The inner lambda
  // keeps the bare pointer to the name and runs long after this function has returned, so entity
  // has to be a string literal or something else that lives as long as the routes.
  const auto listOf = [this](const char* entity) {
    return [this, entity](Ctx& c) { return Reply::json(200, list(c.tenantId, entity)); };
  };

  // Items.
  r("GET", "/items", listOf("items"));
  // Creates an item and places its opening quantity in stock. The body is checked before a number
  // is taken or a record added, so a refused request leaves no trace in the store.
  r("POST", "/items", [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    Json fields = itemFields(f, false);
    e.check();
    Json item = Json::object();
    item["name"] = fields["name"];
    item["code"] = nextNumber(c.tenantId, "items", "ITM-").toStdString();
    // The name was set above, so it is skipped here. The code comes from nextNumber() and not from
    // the request, and itemFields() doesn't read one.
    for (const auto& [k, v] : fields.items()) {
      if (k != "name") item[k] = v;
    }
    // A new item starts without a category; a category_id in the body is not read by this route.
    item["category_id"] = nullptr;
    Json& stored = add(c.tenantId, "items", item);
    // The opening quantity goes to the default location, so that the item's total and its
    // per-location rows begin equal. If the tenant has no location, the item keeps its quantity
    // and gets no row. The reference to the stored item is used again after this call, so it must
    // stay valid while a row is added to item_locations.
    addStock(c.tenantId, idOf(stored, "id"), defaultLocation(c.tenantId), wholeOf(stored, "quantity"));
    return Reply::json(201, itemView(stored));
  });
  // A soft delete: the item is stamped with deleted_at and kept in the store, so rentals and
  // purchases that name it still have a record behind them. All open rentals are searched before
  // the stamp is set, so a refusal leaves the item unchanged.
  r("DELETE", "/items/{id}", [this](Ctx& c) {
    Json& item = get(c.tenantId, "items", c.id(), QStringLiteral("Item"));
    for (const Json* rental : all(c.tenantId, "rentals")) {
      if (str(*rental, "status") != u"open") continue;
      for (const Json& line : json_read::member(*rental, "rental_items")) {
        if (idOf(line, "item_id") == c.id()) refuseDelete(QStringLiteral("This item is on an open rental and cannot be deleted."));
      }
    }
    item["deleted_at"] = stamp().toStdString();
    touch(item);
    return Reply::json(200, message("Item moved to the recycle bin."));
  });
  // Gives an item's history as two lists. An entry stands for a matching line and not for a whole
  // document, so a rental with two lines for this item appears twice, each time with its own
  // quantity and days.
  r("GET", "/items/{id}/transactions", [this](Ctx& c) {
    const Json& item = get(c.tenantId, "items", c.id(), QStringLiteral("Item"));
    Json rentals = Json::array();
    std::vector<Json*> byNewest = all(c.tenantId, "rentals");
    // The rentals are walked backwards so that the latest come first, the same order list() gives
    // them. This reverses a vector of pointers and not the stored records.
    std::reverse(byNewest.begin(), byNewest.end());
    for (const Json* each : byNewest) {
      const Json& rental = *each;
      for (const Json& line : json_read::member(rental, "rental_items")) {
        if (idOf(line, "item_id") != c.id()) continue;
        // The total is taken from the rental's view, so this page shows the same figure as the
        // rental itself. It covers the entire rental, whereas quantity and days below belong to
        // the single line.
        const Json v = rentalView(rental);
        Json e = Json::object();
        e["rental_id"] = json_read::member(rental, "id");
        e["rental_number"] = json_read::member(rental, "rental_number");
        e["status"] = json_read::member(rental, "status");
        e["total"] = json_read::member(v, "total_amount");
        const QString name = str(rental, "billing_name");
        e["customer_name"] = name.trimmed().isEmpty() ? Json(nullptr) : Json(name.toStdString());
        e["quantity"] = json_read::member(line, "quantity");
        e["days"] = json_read::member(line, "billing_days");
        e["start_datetime"] = json_read::member(rental, "start_datetime");
        e["return_datetime"] = json_read::member(rental, "return_datetime");
        rentals.push_back(std::move(e));
      }
    }
    Json purchases = Json::array();
    for (const Json* p : all(c.tenantId, "purchases")) {
      for (const Json& line : json_read::member(*p, "items")) {
        if (idOf(line, "item_id") != c.id()) continue;
        Json e = Json::object();
        e["purchase_id"] = json_read::member(*p, "id");
        e["purchase_number"] = json_read::member(*p, "purchase_number");
        // For purchases the amount is that of the line, so other items bought on the same purchase
        // are not included.
        e["total_amount"] = json_read::member(line, "line_total");
        e["quantity"] = json_read::member(line, "quantity");
        e["unit_price"] = json_read::member(line, "unit_price");
        e["purchase_date"] = json_read::member(*p, "purchase_date");
        purchases.push_back(std::move(e));
      }
    }
    Json out = Json::object();
    out["item"] = itemView(item);
    out["rentals"] = std::move(rentals);
    out["purchases"] = std::move(purchases);
    return Reply::json(200, out);
  });

  // Item categories.
  const auto categoryFields = [this](Ctx& c, long long selfId) {
    Errors e;
    Fields f(c.object(), e);
    const auto name = f.text("name", Need::Required, 100);
    Json description = optionalText(f, "description");
    if (name) {
      for (const Json* other : all(c.tenantId, "item_categories")) {
        // The new name is trimmed and case is ignored, so " tents " clashes with an existing
        // "Tents". The search runs only when a name was read, as the optional would otherwise be
        // empty.
        if (idOf(*other, "id") != selfId && str(*other, "name").compare(name->trimmed(), Qt::CaseInsensitive) == 0) {
          f.fail("name", QStringLiteral("The name has already been taken."));
        }
      }
    }
    // Must come before the name is dereferenced below: the code relies on check() not returning
    // when a required member failed. The other field helpers and create routes in this function
    // follow the same pattern.
    e.check();
    Json out = Json::object();
    out["name"] = name->trimmed().toStdString();
    out["description"] = description;
    return out;
  };
  r("GET", "/item-categories", listOf("item_categories"));
  r("POST", "/item-categories", [this, categoryFields](Ctx& c) {
    return Reply::json(201, view("item_categories", add(c.tenantId, "item_categories", categoryFields(c, 0))));
  });
  r("PUT", "/item-categories/{id}", [this, categoryFields](Ctx& c) {
    Json& category = get(c.tenantId, "item_categories", c.id(), QStringLiteral("Category"));
    // The changes are read and checked in full before the stored category is altered, so a
    // rejected body can't leave it half updated. Merging key by key keeps members that the helper
    // doesn't produce, such as the id.
    const Json changes = categoryFields(c, c.id());
    for (const auto& [k, v] : changes.items()) category[k] = v;
    touch(category);
    // An item's view carries the name of its category, so renaming the category changes what those
    // items look like to a client. They are touched along with it for that reason.
    for (Json* item : all(c.tenantId, "items")) {
      if (idOf(*item, "category_id") == c.id()) touch(*item);
    }
    Json out = message("Category updated successfully.");
    out["category"] = view("item_categories", category);
    return Reply::json(200, out);
  });
  r("DELETE", "/item-categories/{id}", [this](Ctx& c) {
    get(c.tenantId, "item_categories", c.id(), QStringLiteral("Category"));
    // Items refer to their category by id, so a category still in use is refused. The loop
    // finishes before the erase, and a category without items passes straight through.
    for (const Json* item : all(c.tenantId, "items", true)) {
      if (idOf(*item, "category_id") == c.id()) refuse(422, QStringLiteral("This category has items and cannot be deleted."));
    }
    erase("item_categories", c.id());
    return Reply::json(200, message("Category deleted successfully."));
  });

  // Locations.
  const auto locationFields = [](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto name = f.text("name", Need::Required, 200);
    const auto address = f.text("address", Need::Optional, 1000);
    const auto active = f.flag("is_active", Need::Optional);
    e.check();
    Json out = Json::object();
    out["name"] = name->toStdString();
    out["address"] = address.value_or(QString()).toStdString();
    out["is_active"] = active.value_or(true);
    return out;
  };
  r("GET", "/locations", listOf("locations"));
  r("POST", "/locations", [this, locationFields](Ctx& c) {
    Json fields = locationFields(c);
    // Set here and not in the helper, so an update can't alter which location is the default. A
    // location made through this route is an ordinary one.
    fields["is_default"] = false;
    return Reply::json(201, view("locations", add(c.tenantId, "locations", fields)));
  });
  r("PUT", "/locations/{id}", [this, locationFields](Ctx& c) {
    Json& location = get(c.tenantId, "locations", c.id(), QStringLiteral("Location"));
    const Json changes = locationFields(c);
    for (const auto& [k, v] : changes.items()) location[k] = v;
    touch(location);
    Json out = message("Location updated successfully.");
    out["location"] = view("locations", location);
    return Reply::json(200, out);
  });
  r("DELETE", "/locations/{id}", [this](Ctx& c) {
    const Json& location = get(c.tenantId, "locations", c.id(), QStringLiteral("Location"));
    // The default location is where the opening stock of new items is placed, so it is kept.
    if (flagOf(location, "is_default")) refuse(422, QStringLiteral("The default location cannot be deleted."));
    // The rows are first collected and erased after the loop. That keeps the walk over the records
    // free of changes to them, and it means a location with rows of 0 and 5 units is refused with
    // both rows intact. Once every row is known to be empty, the rows go first and the location
    // last.
    std::vector<long long> empty;
    for (const Json* row : all(c.tenantId, "item_locations")) {
      if (idOf(*row, "location_id") != c.id()) continue;
      if (wholeOf(*row, "quantity") != 0) refuse(422, QStringLiteral("This location holds stock and cannot be deleted."));
      empty.push_back(idOf(*row, "id"));
    }
    for (const long long id : empty) erase("item_locations", id);
    erase("locations", c.id());
    return Reply::json(200, message("Location deleted successfully."));
  });

  // Stock transfers.
  r("GET", "/stock-transfers", listOf("stock_transfers"));
  // Moves units of one item between two locations. The item's own quantity does not change,
  // because the same number is taken from one row and added to another.
  r("POST", "/stock-transfers", [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto itemId = f.whole("item_id", Need::Required, 1, LLONG_MAX);
    const auto from = f.whole("from_location_id", Need::Required, 1, LLONG_MAX);
    const auto to = f.whole("to_location_id", Need::Required, 1, LLONG_MAX);
    const auto quantity = f.whole("quantity", Need::Required, 1, kMaxCount);
    const auto date = f.date("transfer_date", Need::Required);
    const Json note = optionalText(f, "note");
    // Each lookup runs only when its id was read, both to avoid dereferencing an empty optional
    // and to report one problem per bad value. The errors are gathered, so a request with a wrong
    // item and a wrong location is told about both.
    if (itemId && !find(c.tenantId, "items", *itemId)) f.fail("item_id", QStringLiteral("The selected item id is invalid."));
    if (from && !find(c.tenantId, "locations", *from)) {
      f.fail("from_location_id", QStringLiteral("The selected from location id is invalid."));
    }
    if (to && !find(c.tenantId, "locations", *to)) f.fail("to_location_id", QStringLiteral("The selected to location id is invalid."));
    if (from && to && *from == *to) {
      f.fail("to_location_id", QStringLiteral("The to location id and from location id must be different."));
    }
    e.check();
    // Stays 0 when the item has no row at the source, so such a transfer is refused as well: the
    // quantity must be at least 1. With 5 units there, a request for 7 is refused and a request
    // for 5 empties the row. This check waits until after e.check() because it needs the ids and
    // the quantity.
    long long atSource = 0;
    for (const Json* row : all(c.tenantId, "item_locations")) {
      if (idOf(*row, "item_id") == *itemId && idOf(*row, "location_id") == *from) atSource = wholeOf(*row, "quantity");
    }
    if (atSource < *quantity) {
      refuseField("quantity", QStringLiteral("Only %1 unit(s) of this item are at the source location.").arg(atSource));
    }
    addStock(c.tenantId, *itemId, *from, -*quantity);
    addStock(c.tenantId, *itemId, *to, *quantity);
    Json t = Json::object();
    t["item_id"] = *itemId;
    t["from_location_id"] = *from;
    t["to_location_id"] = *to;
    t["quantity"] = *quantity;
    t["transfer_date"] = dateText(*date).toStdString();
    t["note"] = note;
    return Reply::json(201, view("stock_transfers", add(c.tenantId, "stock_transfers", t)));
  });
  r("DELETE", "/stock-transfers/{id}", [this](Ctx& c) {
    // A copy and not a reference, so the figures stay fixed while the store is changed below. The
    // transfer is undone by running it backwards: the units leave the destination, return to the
    // source, and the record is then erased.
    const Json t = get(c.tenantId, "stock_transfers", c.id(), QStringLiteral("Stock transfer"));
    addStock(c.tenantId, idOf(t, "item_id"), idOf(t, "to_location_id"), -wholeOf(t, "quantity"));
    addStock(c.tenantId, idOf(t, "item_id"), idOf(t, "from_location_id"), wholeOf(t, "quantity"));
    erase("stock_transfers", c.id());
    return Reply::json(200, message("Stock transfer deleted successfully."));
  });

  // Purchases.
  r("GET", "/purchases", listOf("purchases"));
  // Records a purchase and takes its units into stock. The lines and totals are worked out first,
  // and item quantities and location rows change only after every check has passed, so a bad line
  // can't leave part of the delivery booked.
  r("POST", "/purchases", [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto date = f.date("purchase_date", Need::Required);
    const auto locationId = f.whole("location_id", Need::Required, 1, LLONG_MAX);
    const auto supplierId = f.whole("supplier_id", Need::Optional, 1, LLONG_MAX);
    const Json invoice = optionalText(f, "invoice_number", 100);
    const auto paid = f.number("amount_paid", Need::Optional);
    const auto discount = f.number("discount", Need::Optional);
    const auto tax = f.number("tax", Need::Optional);
    const auto method = f.oneOf("payment_method", Need::Optional, {"cash", "bank", "cheque", "online", "other"});
    const Json notes = optionalText(f, "notes");
    if (locationId && !find(c.tenantId, "locations", *locationId)) {
      f.fail("location_id", QStringLiteral("The selected location id is invalid."));
    }
    if (supplierId && !find(c.tenantId, "suppliers", *supplierId)) {
      f.fail("supplier_id", QStringLiteral("The selected supplier id is invalid."));
    }
    Json lines = Json::array();
    double subtotal = 0;
    if (const Json* items = f.array("items", Need::Required)) {
      if (items->empty()) f.fail("items", QStringLiteral("The items field must have at least 1 item."));
      for (size_t i = 0; i < items->size(); ++i) {
        // The prefix puts the position of the line into the error keys, as in "items.0.unit_price"
        // for the first line. The line's reader shares the same Errors object, so problems from
        // the lines and the header are reported together.
        const std::string prefix = "items." + std::to_string(i) + ".";
        const Json& el = (*items)[i];
        // An element that isn't an object has no members to read, so it gets an error under its
        // position, such as "items.2", and the loop goes on to check the remaining lines.
        if (!el.is_object()) {
          e.add("items." + std::to_string(i), QStringLiteral("Each purchase line must be an object."));
          continue;
        }
        Fields lf(el, e, prefix);
        const auto itemId = lf.whole("item_id", Need::Required, 1, LLONG_MAX);
        const auto quantity = lf.whole("quantity", Need::Required, 1, kMaxCount);
        const auto unit = lf.number("unit_price", Need::Required);
        const auto lineDiscount = lf.number("discount", Need::Optional);
        const auto lineTax = lf.number("tax", Need::Optional);
        if (itemId && !find(c.tenantId, "items", *itemId)) {
          lf.fail("item_id", QStringLiteral("The selected %1item id is invalid.").arg(qstr(prefix)));
        }
        // A line is built once its three required values are present. An incomplete line has
        // already been recorded as an error, so the gap it leaves in the list is not saved.
        if (itemId && quantity && unit) {
          // Discount and tax apply to the line as a whole and not per unit. For example, 3 units
          // at 100 with a discount of 20 and a tax of 10 come to 290. The subtotal adds these line
          // totals, so it already includes the line discounts and taxes.
          const double total = double(*quantity) * *unit - lineDiscount.value_or(0) + lineTax.value_or(0);
          subtotal += total;
          Json line = Json::object();
          line["id"] = ++nextIds["purchase_items"];
          line["item_id"] = *itemId;
          line["quantity"] = *quantity;
          line["unit_price"] = money(*unit);
          line["discount"] = money(lineDiscount.value_or(0));
          line["tax"] = money(lineTax.value_or(0));
          line["line_total"] = money(total);
          lines.push_back(std::move(line));
        }
      }
    }
    e.check();
    // The purchase has its own discount and tax on top of those of the lines. A subtotal of 290
    // with a discount of 40 gives a total of 250, and with 100 paid the balance is 150.
    const double total = subtotal - discount.value_or(0) + tax.value_or(0);
    // Rounded before it is compared with zero. Lines of 0.1 and 0.2 add up to slightly more than
    // 0.3 in binary floating point, and with 0.3 paid the tiny remainder would otherwise make a
    // settled purchase look partly paid.
    const double balance = round2(total - paid.value_or(0));
    Json p = Json::object();
    p["purchase_number"] = nextNumber(c.tenantId, "purchases", "PUR-").toStdString();
    p["purchase_date"] = dateText(*date).toStdString();
    p["location_id"] = *locationId;
    p["supplier_id"] = supplierId ? Json(*supplierId) : Json(nullptr);
    p["invoice_number"] = invoice;
    p["amount_paid"] = money(paid.value_or(0));
    p["discount"] = money(discount.value_or(0));
    p["tax"] = money(tax.value_or(0));
    p["payment_method"] = method.value_or(QStringLiteral("cash")).toStdString();
    p["notes"] = notes;
    p["items"] = lines;
    p["subtotal"] = money(subtotal);
    p["total_amount"] = money(total);
    p["balance"] = money(balance);
    // The balance is tested first, so an overpaid purchase, or one with a total of 0 and no
    // payment, counts as paid. With a total of 250, a payment of 100 gives "partial" and no
    // payment gives "unpaid".
    p["payment_status"] = balance <= 0 ? "paid" : (paid.value_or(0) > 0 ? "partial" : "unpaid");
    // Each line raises two figures that must move together: the item's total and its row at the
    // purchase's location. Two lines for the same item are applied one after the other, each
    // starting from the quantity the previous one left.
    for (const Json& line : lines) {
      Json& item = get(c.tenantId, "items", idOf(line, "item_id"), QStringLiteral("Item"));
      item["quantity"] = wholeOf(item, "quantity") + wholeOf(line, "quantity");
      touch(item);
      addStock(c.tenantId, idOf(line, "item_id"), *locationId, wholeOf(line, "quantity"));
    }
    return Reply::json(201, view("purchases", add(c.tenantId, "purchases", p)));
  });
  r("DELETE", "/purchases/{id}", [this](Ctx& c) {
    // Taken as a copy, so the lines can be read while items and stock rows change. Each line's
    // units are subtracted from both figures that the create route raised, before the record is
    // erased.
    const Json p = get(c.tenantId, "purchases", c.id(), QStringLiteral("Purchase"));
    for (const Json& line : json_read::member(p, "items")) {
      // An item that can't be found is passed over instead of stopping the delete, and the
      // location row is still adjusted for that line.
      if (Json* item = find(c.tenantId, "items", idOf(line, "item_id"), true)) {
        (*item)["quantity"] = wholeOf(*item, "quantity") - wholeOf(line, "quantity");
        touch(*item);
      }
      addStock(c.tenantId, idOf(line, "item_id"), idOf(p, "location_id"), -wholeOf(line, "quantity"));
    }
    erase("purchases", c.id());
    return Reply::json(200, message("Purchase deleted successfully."));
  });

  // Suppliers.
  const auto supplierFields = [](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto name = f.text("name", Need::Required, 200);
    Json out = Json::object();
    std::map<std::string, Json> rest;
    for (const char* key : {"phone", "email", "cnic", "address", "company", "notes"}) rest[key] = optionalText(f, key);
    e.check();
    out["name"] = name->trimmed().toStdString();
    for (const char* key : {"phone", "email", "cnic", "address", "company", "notes"}) out[key] = rest[key];
    return out;
  };
  r("GET", "/suppliers", listOf("suppliers"));
  r("POST", "/suppliers", [this, supplierFields](Ctx& c) {
    return Reply::json(201, view("suppliers", add(c.tenantId, "suppliers", supplierFields(c))));
  });
  r("PUT", "/suppliers/{id}", [this, supplierFields](Ctx& c) {
    Json& supplier = get(c.tenantId, "suppliers", c.id(), QStringLiteral("Supplier"));
    const Json changes = supplierFields(c);
    for (const auto& [k, v] : changes.items()) supplier[k] = v;
    touch(supplier);
    Json out = message("Supplier updated successfully.");
    out["supplier"] = view("suppliers", supplier);
    return Reply::json(200, out);
  });
  r("DELETE", "/suppliers/{id}", [this](Ctx& c) {
    get(c.tenantId, "suppliers", c.id(), QStringLiteral("Supplier"));
    // Purchases refer to their supplier by id and show its name in their view, so one purchase is
    // enough to keep the supplier.
    for (const Json* p : all(c.tenantId, "purchases")) {
      if (idOf(*p, "supplier_id") == c.id()) refuse(422, QStringLiteral("This supplier has purchases and cannot be deleted."));
    }
    erase("suppliers", c.id());
    return Reply::json(200, message("Supplier deleted successfully."));
  });

  // Maintenance logs.
  const auto maintenanceFields = [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto itemId = f.whole("item_id", Need::Required, 1, LLONG_MAX);
    const auto date = f.date("maintenance_date", Need::Required);
    // The lower bound is -kMaxAmount, so a negative cost is accepted here.
    const auto cost = f.number("cost", Need::Required, -kMaxAmount);
    const Json notes = optionalText(f, "notes");
    if (itemId && !find(c.tenantId, "items", *itemId)) f.fail("item_id", QStringLiteral("The selected item id is invalid."));
    e.check();
    Json out = Json::object();
    out["item_id"] = *itemId;
    out["maintenance_date"] = dateText(*date).toStdString();
    out["cost"] = money(*cost);
    out["notes"] = notes;
    return out;
  };
  r("GET", "/maintenance-logs", listOf("maintenance_logs"));
  r("POST", "/maintenance-logs", [this, maintenanceFields](Ctx& c) {
    return Reply::json(201, view("maintenance_logs", add(c.tenantId, "maintenance_logs", maintenanceFields(c))));
  });
  r("PUT", "/maintenance-logs/{id}", [this, maintenanceFields](Ctx& c) {
    Json& log = get(c.tenantId, "maintenance_logs", c.id(), QStringLiteral("Maintenance log"));
    const Json changes = maintenanceFields(c);
    for (const auto& [k, v] : changes.items()) log[k] = v;
    touch(log);
    Json out = message("Maintenance log updated successfully.");
    out["maintenance_log"] = view("maintenance_logs", log);
    return Reply::json(200, out);
  });
  r("DELETE", "/maintenance-logs/{id}", [this](Ctx& c) {
    get(c.tenantId, "maintenance_logs", c.id(), QStringLiteral("Maintenance log"));
    erase("maintenance_logs", c.id());
    return Reply::json(200, message("Maintenance log deleted successfully."));
  });

  // Partners and their money.
  const auto partnerFields = [](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto name = f.text("name", Need::Required, 200);
    const auto phone = f.text("phone", Need::Optional, 50);
    const auto percent = f.number("profit_percent", Need::Required, 0, 100);
    const auto address = f.text("address", Need::Optional, 1000);
    e.check();
    Json out = Json::object();
    out["name"] = name->toStdString();
    out["phone"] = phone.value_or(QString()).toStdString();
    out["profit_percent"] = money(*percent);
    out["address"] = address.value_or(QString()).toStdString();
    return out;
  };
  r("GET", "/partners", listOf("partners"));
  r("POST", "/partners", [this, partnerFields](Ctx& c) {
    return Reply::json(201, view("partners", add(c.tenantId, "partners", partnerFields(c))));
  });
  r("PUT", "/partners/{id}", [this, partnerFields](Ctx& c) {
    Json& partner = get(c.tenantId, "partners", c.id(), QStringLiteral("Partner"));
    const Json changes = partnerFields(c);
    for (const auto& [k, v] : changes.items()) partner[k] = v;
    touch(partner);
    Json out = message("Partner updated successfully.");
    out["partner"] = view("partners", partner);
    return Reply::json(200, out);
  });
  r("DELETE", "/partners/{id}", [this](Ctx& c) {
    get(c.tenantId, "partners", c.id(), QStringLiteral("Partner"));
    // A record of either kind blocks the delete, since both refer to the partner by id. The two
    // lists are searched in full before the partner is erased.
    for (const char* entity : {"partner_payments", "capital_transactions"}) {
      for (const Json* x : all(c.tenantId, entity)) {
        if (idOf(*x, "partner_id") == c.id()) {
          refuse(422, QStringLiteral("This partner has payments or capital records and cannot be deleted."));
        }
      }
    }
    erase("partners", c.id());
    return Reply::json(200, message("Partner deleted successfully."));
  });
  r("GET", "/partner-payments", listOf("partner_payments"));
  // Records money paid to a partner. The smallest amount is 0.01, so zero and negative payments
  // are rejected. It does not change the partner's capital_balance, which is built from capital
  // transactions.
  r("POST", "/partner-payments", [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto partnerId = f.whole("partner_id", Need::Required, 1, LLONG_MAX);
    const auto value = f.number("amount", Need::Required, 0.01);
    const auto notes = f.text("notes", Need::Optional, 2000);
    if (partnerId && !find(c.tenantId, "partners", *partnerId)) {
      f.fail("partner_id", QStringLiteral("The selected partner id is invalid."));
    }
    e.check();
    Json p = Json::object();
    p["partner_id"] = *partnerId;
    p["amount"] = money(*value);
    // The date is the shop's current day, and a payment_date in the body is not read.
    p["payment_date"] = dateText(today()).toStdString();
    p["notes"] = notes.value_or(QString()).toStdString();
    return Reply::json(201, view("partner_payments", add(c.tenantId, "partner_payments", p)));
  });
  // Filters the finished list instead of the stored records, so the entries arrive newest first
  // and already without tenant_id. The filter works on views because view() leaves partner_id in
  // place. The get() at the top makes an unknown partner an error and not an empty list.
  r("GET", "/partners/{id}/capital-transactions", [this](Ctx& c) {
    get(c.tenantId, "partners", c.id(), QStringLiteral("Partner"));
    Json out = Json::array();
    for (const Json& t : list(c.tenantId, "capital_transactions")) {
      if (idOf(t, "partner_id") == c.id()) out.push_back(t);
    }
    return Reply::json(200, out);
  });
  // The partner is taken from the path and looked up before the body is read, so a partner_id in
  // the body has no effect.
  r("POST", "/partners/{id}/capital-transactions", [this](Ctx& c) {
    get(c.tenantId, "partners", c.id(), QStringLiteral("Partner"));
    Errors e;
    Fields f(c.object(), e);
    const auto type = f.oneOf("type", Need::Required,
                              {"initial_investment", "additional_investment", "withdrawal", "savings_share",
                               "profit_share", "loss_share"});
    // Entered as a positive figure even for a withdrawal or a loss share. The sign is applied from
    // the type when the partner's capital is summed in view().
    const auto value = f.number("amount", Need::Required, 0.01);
    const auto date = f.date("date", Need::Required);
    const Json note = optionalText(f, "note");
    const auto itemId = f.whole("item_id", Need::Optional, 1, LLONG_MAX);
    e.check();
    Json t = Json::object();
    t["partner_id"] = c.id();
    t["type"] = type->toStdString();
    t["amount"] = money(*value);
    t["date"] = dateText(*date).toStdString();
    t["note"] = note;
    t["item_id"] = itemId ? Json(*itemId) : Json(nullptr);
    return Reply::json(201, view("capital_transactions", add(c.tenantId, "capital_transactions", t)));
  });

  // Loader incomes.
  const auto loaderFields = [](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    Json out = Json::object();
    const auto date = f.date("income_date", Need::Required);
    const auto income = f.number("total_income", Need::Required);
    std::map<std::string, Json> texts;
    for (const char* key : {"vehicle_number", "vehicle_type", "driver_name", "driver_phone", "challan_number",
                            "route_from", "route_to"}) {
      texts[key] = optionalText(f, key, 200);
    }
    const auto trips = f.whole("trips_count", Need::Optional, 0, 1000000);
    std::map<std::string, double> expenses;
    for (const char* key : {"fuel_expense", "driver_expense", "challan_expense", "vehicle_repair_expense"}) {
      // A missing expense counts as 0, so the sum in the view has a number for each of the four.
      expenses[key] = f.number(key, Need::Optional).value_or(0);
    }
    const auto sharing = f.flag("has_partner_sharing", Need::Optional);
    const Json notes = optionalText(f, "notes");
    e.check();
    out["income_date"] = dateText(*date).toStdString();
    out["total_income"] = money(*income);
    for (const char* key : {"vehicle_number", "vehicle_type", "driver_name", "driver_phone", "challan_number",
                            "route_from", "route_to"}) {
      out[key] = texts[key];
    }
    // A record without a trip count stands for one trip, while an explicit 0 is kept because it
    // lies within the allowed range.
    out["trips_count"] = trips.value_or(1);
    for (const char* key : {"fuel_expense", "driver_expense", "challan_expense", "vehicle_repair_expense"}) {
      out[key] = money(expenses[key]);
    }
    out["has_partner_sharing"] = sharing.value_or(false);
    out["notes"] = notes;
    return out;
  };
  r("GET", "/loader-incomes", listOf("loader_incomes"));
  r("POST", "/loader-incomes", [this, loaderFields](Ctx& c) {
    return Reply::json(201, view("loader_incomes", add(c.tenantId, "loader_incomes", loaderFields(c))));
  });
  r("PUT", "/loader-incomes/{id}", [this, loaderFields](Ctx& c) {
    Json& income = get(c.tenantId, "loader_incomes", c.id(), QStringLiteral("Loader income"));
    const Json changes = loaderFields(c);
    for (const auto& [k, v] : changes.items()) income[k] = v;
    touch(income);
    Json out = message("Loader income updated successfully.");
    out["loader_income"] = view("loader_incomes", income);
    return Reply::json(200, out);
  });
  r("DELETE", "/loader-incomes/{id}", [this](Ctx& c) {
    get(c.tenantId, "loader_incomes", c.id(), QStringLiteral("Loader income"));
    erase("loader_incomes", c.id());
    return Reply::json(200, message("Loader income deleted successfully."));
  });

  // Daily profit splits.
  r("GET", "/daily-profit-splits", listOf("daily_profit_splits"));
  // Splits one day's profit into a savings part and a part to distribute. The results are stored
  // with the record and not derived when it is viewed, unlike the totals of loader incomes. The
  // two partner shares are saved as sent, with 0 for a missing one, and may be negative.
  r("POST", "/daily-profit-splits", [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto date = f.date("date", Need::Required);
    const auto income = f.number("total_income", Need::Required);
    const auto expense = f.number("total_expense", Need::Required);
    const auto percent = f.number("savings_percent", Need::Optional, 0, 100);
    const auto share1 = f.number("partner1_share", Need::Optional, -kMaxAmount);
    const auto share2 = f.number("partner2_share", Need::Optional, -kMaxAmount);
    e.check();
    // Savings are taken from a profit and not from a loss, at 20 percent unless the request says
    // otherwise. Income of 1000 and expenses of 400 leave 600, of which 120 is saved and 480 can
    // be distributed. Income of 400 and expenses of 1000 give a net of -600, no savings, and the
    // full -600 as the distributable amount.
    const double net = *income - *expense;
    const double savings = net > 0 ? net * percent.value_or(20) / 100.0 : 0.0;
    Json s = Json::object();
    s["date"] = dateText(*date).toStdString();
    s["total_income"] = money(*income);
    s["total_expense"] = money(*expense);
    s["net_profit"] = money(net);
    s["savings_percent"] = money(percent.value_or(20));
    s["savings_amount"] = money(savings);
    s["distributable_amount"] = money(net - savings);
    s["partner1_share"] = money(share1.value_or(0));
    s["partner2_share"] = money(share2.value_or(0));
    s["status"] = "pending";
    return Reply::json(201, view("daily_profit_splits", add(c.tenantId, "daily_profit_splits", s)));
  });

  // Savings account.
  r("GET", "/savings-account", listOf("savings_account"));
  r("POST", "/savings-account", [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto date = f.date("date", Need::Required);
    const auto type = f.oneOf("type", Need::Required, {"deposit", "withdrawal", "purchase"});
    const auto value = f.number("amount", Need::Required, 0.01);
    const Json note = optionalText(f, "note");
    const auto purchaseId = f.whole("purchase_id", Need::Optional, 1, LLONG_MAX);
    e.check();
    // Money going out, as a withdrawal or a purchase, may not exceed what is in the account. The
    // balance is summed over all entries whatever their dates, unlike balance_after in the view,
    // which stops at the entry's own position.
    if (*type != u"deposit") {
      double balance = 0;
      for (const Json* x : all(c.tenantId, "savings_account")) {
        balance += str(*x, "type") == u"deposit" ? amount(*x, "amount") : -amount(*x, "amount");
      }
      // The margin of half a hundredth absorbs the small errors of adding doubles, so the full
      // balance can be taken out. With a balance of 100, an amount of 100 passes and 100.01 is
      // refused.
      if (*value > balance + 0.005) {
        refuseField("amount", QStringLiteral("The amount is more than the savings balance of Rs %1.")
                                  .arg(json_read::textForm(money(balance))));
      }
    }
    Json s = Json::object();
    s["date"] = dateText(*date).toStdString();
    s["type"] = type->toStdString();
    s["amount"] = money(*value);
    s["note"] = note;
    s["purchase_id"] = purchaseId ? Json(*purchaseId) : Json(nullptr);
    return Reply::json(201, view("savings_account", add(c.tenantId, "savings_account", s)));
  });

  // Separation calculator: the shop's net assets plus its joint savings, shared by the partners'
  // profit percentages.
  r("POST", "/separation-calculator", [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto assets = f.number("total_assets_value", Need::Required, -kMaxAmount);
    const auto liabilities = f.number("external_liabilities", Need::Required, -kMaxAmount);
    e.check();
    // The same signed sum that the savings route uses: deposits add, and the other types subtract.
    double savings = 0;
    for (const Json* x : all(c.tenantId, "savings_account")) {
      savings += str(*x, "type") == u"deposit" ? amount(*x, "amount") : -amount(*x, "amount");
    }
    const double net = *assets - *liabilities;
    const double pool = net + savings;
    double shared = 0;
    Json partners = Json::array();
    for (const Json* p : all(c.tenantId, "partners")) {
      // What the partner put in, shown for information: both kinds of investment are added up
      // under initial_investment. It has no influence on the partner's share, which follows from
      // the percentage alone.
      double invested = 0;
      for (const Json* t : all(c.tenantId, "capital_transactions")) {
        const QString type = str(*t, "type");
        if (idOf(*t, "partner_id") == idOf(*p, "id") &&
            (type == u"initial_investment" || type == u"additional_investment")) {
          invested += amount(*t, "amount");
        }
      }
      // Each share is rounded before it is added to the sum, so remaining matches the figures
      // shown. Assets of 1000, liabilities of 200 and savings of 200 make a pool of 1000; partners
      // at 60 and 40 percent get 600 and 400 and nothing remains. Three partners at 33.33 percent
      // get 333.30 each and leave 0.10.
      const double total = round2(pool * amount(*p, "profit_percent") / 100.0);
      shared += total;
      Json row = Json::object();
      row["id"] = json_read::member(*p, "id");
      row["name"] = json_read::member(*p, "name");
      row["profit_percent"] = json_read::member(*p, "profit_percent");
      row["initial_investment"] = money(invested);
      row["total"] = money(total);
      partners.push_back(std::move(row));
    }
    Json out = Json::object();
    out["net_assets"] = money(net);
    out["total_joint_savings"] = money(savings);
    out["remaining"] = money(pool - shared);
    out["partners"] = std::move(partners);
    return Reply::json(200, out);
  });

  // Reports: units rented and rental revenue by category and by item, and the stock.
  const auto rentedLines = [this](long long tenantId) {
    std::vector<std::pair<long long, std::pair<long long, double>>> out;  // item, (units, revenue)
    for (const Json* rental : all(tenantId, "rentals")) {
      if (str(*rental, "status") == u"cancelled") continue;
      for (const Json& line : json_read::member(*rental, "rental_items")) {
        const long long q = wholeOf(line, "quantity");
        // Revenue is rate times units times billed days: 2 units at 50 for 3 days make 300. It is
        // the plain line value; discounts or payments on the rental play no part in it.
        out.push_back({idOf(line, "item_id"),
                       {q, amount(line, "rate_amount") * double(q) * double(wholeOf(line, "billing_days"))}});
      }
    }
    return out;
  };
  // Starts from the items and not from the rentals, so an item that was not rented still gets a
  // row with 0 units and 0 revenue. Lines are gathered once before the loop, as each item scans
  // all of them.
  r("GET", "/reports/items", [this, rentedLines](Ctx& c) {
    Json out = Json::array();
    const auto lines = rentedLines(c.tenantId);
    for (const Json* item : all(c.tenantId, "items")) {
      long long units = 0;
      double revenue = 0;
      for (const auto& [itemId, figures] : lines) {
        if (itemId != idOf(*item, "id")) continue;
        units += figures.first;
        revenue += figures.second;
      }
      Json row = Json::object();
      row["id"] = json_read::member(*item, "id");
      row["name"] = json_read::member(*item, "name");
      row["quantity"] = units;
      row["revenue"] = money(revenue);
      out.push_back(std::move(row));
    }
    return Reply::json(200, out);
  });
  r("GET", "/reports/categories", [this, rentedLines](Ctx& c) {
    const auto lines = rentedLines(c.tenantId);
    std::map<long long, std::pair<long long, double>> byCategory;
    for (const auto& [itemId, figures] : lines) {
      const Json* item = find(c.tenantId, "items", itemId, true);
      // Slot 0 gathers lines whose item can't be found and those whose item has a category id that
      // reads as 0. It can't be mixed up with a real category as long as ids start at 1.
      auto& slot = byCategory[item ? idOf(*item, "category_id") : 0];
      slot.first += figures.first;
      slot.second += figures.second;
    }
    Json out = Json::array();
    for (const Json* category : all(c.tenantId, "item_categories")) {
      // Reading with [] creates a zero entry for a category without rentals, so each category gets
      // a row, if need be with zeros.
      const auto figures = byCategory[idOf(*category, "id")];
      Json row = Json::object();
      row["id"] = json_read::member(*category, "id");
      row["name"] = json_read::member(*category, "name");
      row["quantity"] = figures.first;
      row["revenue"] = money(figures.second);
      out.push_back(std::move(row));
    }
    // The extra row appears when units were collected in slot 0. The count() test comes first so
    // that the lookup doesn't create the slot. Its id is null because no category record stands
    // behind it.
    if (byCategory.count(0) && byCategory[0].first > 0) {
      Json row = Json::object();
      row["id"] = nullptr;
      row["name"] = "Uncategorised";
      row["quantity"] = byCategory[0].first;
      row["revenue"] = money(byCategory[0].second);
      out.push_back(std::move(row));
    }
    return Reply::json(200, out);
  });
  // Values the stock at purchase price, with the totals summed over the same items that are
  // listed. The quantity is the item's full count, and units out on rent are not taken off. For
  // example, 4 units bought at 250 add 4 to total_quantity and 1000 to total_value.
  r("GET", "/reports/stock-summary", [this](Ctx& c) {
    long long totalQuantity = 0;
    double totalValue = 0;
    Json rows = Json::array();
    for (const Json* item : all(c.tenantId, "items")) {
      const long long q = wholeOf(*item, "quantity");
      const double value = double(q) * amount(*item, "purchase_price");
      totalQuantity += q;
      // The total adds the values as calculated, before money() is applied to each row.
      totalValue += value;
      Json row = Json::object();
      row["id"] = json_read::member(*item, "id");
      row["name"] = json_read::member(*item, "name");
      row["quantity"] = q;
      row["purchase_price"] = json_read::member(*item, "purchase_price");
      row["total_value"] = money(value);
      rows.push_back(std::move(row));
    }
    Json out = Json::object();
    out["total_quantity"] = totalQuantity;
    out["total_value"] = money(totalValue);
    out["items"] = std::move(rows);
    return Reply::json(200, out);
  });
}

}  // namespace test_support
