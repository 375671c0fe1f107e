// The fake shop's settings, team members, recycle bin, support chat and Google sign-in.
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include "core/json_read.h"
#include "support/fake_shop_impl.h"

namespace test_support {

using namespace fake;

namespace {


// Builds the smallest entry a configurable list can hold. Entries are shown unless the caller
// passes false, so the defaults below spell out only the ones a new shop hides, such as
// cnic_front.
Json entry(const char* key, const char* label, bool show = true) {
  Json e = Json::object();
  e["key"] = key;
  e["label"] = label;
  e["show"] = show;
  return e;
}

// Extends entry() with `required`. Use it for lists whose row in kLists has required set to true
// and entry() for the others, so the defaults have the same shape as what the POST route saves.
Json field(const char* key, const char* label, bool show = true, bool required = false) {
  Json e = entry(key, label, show);
  e["required"] = required;
  return e;
}

// Adds a group heading on top of field(). `show` is fixed to true here, so form fields built this
// way all start visible.
Json grouped(const char* key, const char* label, const char* group, bool required = false) {
  Json e = field(key, label, true, required);
  e["group"] = group;
  return e;
}

// The list member of each configurable list, and whether its entries carry `required`.
struct ListSpec {
  // Serves both as the key into a tenant's lists and as the last part of the path, so
  // "quick-actions" answers at /settings/quick-actions.
  const char* name;
  // The same member name is used in the request body, the stored object and the reply.
  const char* member;
  // When false, a `required` flag sent by the client is not read and not stored.
  bool required;
};
// Drives both the defaults of a new shop and the pair of routes registered for each list. A new
// row also needs a branch in defaultList(), or the shop starts with an empty object under that
// name. The sidebar modules are handled apart because they are nested in groups.
const ListSpec kLists[] = {
    {"dashboard-cards", "cards", false},        {"rental-form-fields", "fields", true},
    {"return-form-fields", "fields", false},    {"payment-form-fields", "fields", true},
    {"rental-table-columns", "columns", false}, {"rental-actions", "actions", false},
    {"quick-actions", "actions", false},
};

// Keep these in step with the branches of defaultFormFields(). A type listed only here would pass
// validation and then be given an empty field list.
const char* const kFormTypes[] = {"items", "customers", "loader_incomes", "partner_payments", "purchases"};

bool isLoopback(const QUrl& url) {
  const QString host = url.host();
  return url.isValid() && url.scheme() == u"http" &&
         (host == u"127.0.0.1" || host == u"localhost" || host == u"::1");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Defaults of a new shop

Json FakeShop::Impl::defaultList(const std::string& name) {
  // Starts as an object, so a name that matches no branch gives {} and not null.
  Json out = Json::object();
  if (name == "sidebar-modules") {
    // Builds one sidebar group. Its modules sit in an object keyed by module name, not in an
    // array, because the POST route finds the module to change by looking its key up in each
    // group.
    const auto group = [](const char* title, std::initializer_list<std::pair<const char*, const char*>> modules) {
      Json g = Json::object();
      g["group"] = title;
      Json items = Json::object();
      for (const auto& [key, label] : modules) {
        Json m = Json::object();
        m["label"] = label;
        m["show"] = true;
        items[key] = m;
      }
      g["items"] = items;
      return g;
    };
    Json groups = Json::array();
    groups.push_back(group("Main", {{"dashboard", "Dashboard"},
                                    {"tillora", "Tillora"},
                                    {"items", "Assets"},
                                    {"customers", "Customers"},
                                    {"rentals", "Rentals"}}));
    groups.push_back(group("Finance", {{"reports", "Reports"},
                                       {"partners", "Partners"},
                                       {"partner_payments", "Partner Payments"},
                                       {"loader_income", "Loader Income"},
                                       {"separation_calculator", "Separation Calculator"},
                                       {"savings_account", "Savings Account"},
                                       {"daily_profit_splits", "Profit Splits"}}));
    groups.push_back(group("Inventory", {{"locations", "Locations"},
                                         {"suppliers", "Suppliers"},
                                         {"purchases", "Purchases"},
                                         {"stock_transfers", "Stock Transfers"},
                                         {"maintenance_logs", "Maintenance"}}));
    out["groups"] = groups;
  } else if (name == "dashboard-cards") {
    out["cards"] = Json::array({entry("stock_value", "Current Stock Value"), entry("open_rentals", "Open Rentals"),
                                entry("returns_today", "Returns Today"), entry("total_receivable", "Total Receivable"),
                                entry("today_advance", "Today's Advance"), entry("today_profit", "Today's Profit"),
                                entry("today_loader_income", "Today's Loader")});
  } else if (name == "rental-form-fields") {
    // These entries come from field() because rental-form-fields carries `required`. Only
    // billing_name starts out mandatory, and the two CNIC images start hidden.
    out["fields"] = Json::array(
        {field("cnic_number", "CNIC Number"), field("cnic_expiry", "CNIC Expiry"),
         field("select_customer", "Select Customer"), field("billing_name", "Billing Name", true, true),
         field("customer_phone", "Customer Phone"), field("customer_email", "Customer Email"),
         field("reference_name", "Reference Name"), field("reference_phone", "Reference Phone"),
         field("cnic_front", "CNIC Front", false), field("cnic_back", "CNIC Back", false),
         field("start_datetime", "Start Date"), field("expected_return", "Expected Return"),
         field("is_first_day_free", "First Day Free"), field("location", "Location")});
  } else if (name == "return-form-fields") {
    // Plain entry() is enough here, as this list has no `required` flag.
    out["fields"] = Json::array(
        {entry("return_datetime", "Return Date & Time"), entry("return_location_id", "Return Location", false),
         entry("manual_billing_days", "Manual Billing Days"), entry("items_total", "Items Total"),
         entry("advance_display", "Advance"), entry("discount_amount", "Discount"),
         entry("current_due", "Current Due"), entry("payment_received", "Payment Received"),
         entry("payment_method", "Payment Method"), entry("notes", "Notes", false)});
  } else if (name == "payment-form-fields") {
    out["fields"] = Json::array({field("amount", "Amount", true, true), field("payment_method", "Payment Method"),
                                 field("payment_date", "Payment Date", false), field("notes", "Notes")});
  } else if (name == "rental-table-columns") {
    out["columns"] = Json::array({entry("customer", "Customer"), entry("items", "Items"), entry("days", "Days"),
                                  entry("balance", "Balance"), entry("start_date", "Start Date"),
                                  entry("expected_return", "Expected Return"), entry("status", "Status"),
                                  entry("reference", "Reference", false), entry("phone", "Phone"),
                                  entry("cnic", "CNIC", false)});
  } else if (name == "rental-actions") {
    out["actions"] = Json::array({entry("return", "Return"), entry("receivePayment", "Receive Payment"),
                                  entry("reopen", "Reopen"), entry("edit", "Edit"), entry("delete", "Delete")});
  } else if (name == "quick-actions") {
    out["actions"] = Json::array({entry("new_rental", "New Rental"), entry("new_customer", "New Customer"),
                                  entry("new_item", "New Item"), entry("receive_payment", "Receive Payment"),
                                  entry("return_rental", "Return Rental"), entry("reports", "Reports")});
  }
  return out;
}

// Supplies the starting fields of one form. The form-fields routes call it the first time a shop
// reads or saves that type, and from then on the shop's own copy is used. The group names matter
// beyond display, since a save takes each field's group from the previous copy.
Json FakeShop::Impl::defaultFormFields(const std::string& type) {
  if (type == "items") {
    return Json::array({grouped("name", "Name", "Basic", true), grouped("category_id", "Category", "Basic"),
                        grouped("status", "Status", "Basic"), grouped("daily_rate", "Daily Rate", "Pricing", true),
                        grouped("rate_amount", "Rate Amount", "Pricing"), grouped("quantity", "Quantity", "Stock"),
                        grouped("notes", "Notes", "Other")});
  }
  if (type == "customers") {
    return Json::array({grouped("name", "Full Name", "Basic", true), grouped("phone", "Phone", "Contact"),
                        grouped("email", "Email", "Contact"), grouped("address", "Address", "Contact"),
                        grouped("cnic", "CNIC", "Identity"), grouped("cnic_expiry", "CNIC Expiry", "Identity"),
                        grouped("cnic_front", "CNIC Front", "Identity"), grouped("cnic_back", "CNIC Back", "Identity")});
  }
  if (type == "loader_incomes") {
    return Json::array({grouped("date", "Date", "Basic", true), grouped("vehicle_number", "Vehicle Number", "Vehicle"),
                        grouped("driver_name", "Driver Name", "Vehicle"), grouped("amount", "Amount", "Money", true),
                        grouped("notes", "Notes", "Other")});
  }
  if (type == "partner_payments") {
    return Json::array({grouped("partner_id", "Partner", "Basic", true), grouped("amount", "Amount", "Basic", true),
                        grouped("payment_date", "Payment Date", "Basic"), grouped("notes", "Notes", "Other")});
  }
  if (type == "purchases") {
    return Json::array({grouped("supplier_id", "Supplier", "Basic"), grouped("purchase_date", "Purchase Date", "Basic", true),
                        grouped("invoice_number", "Invoice Number", "Basic"), grouped("amount", "Amount Paid", "Payment"),
                        grouped("notes", "Notes", "Other")});
  }
  // Both callers check the type against kFormTypes first, so this is reached only when a type
  // listed there has no branch above.
  return Json::array();
}

// Gives a tenant its starting settings, replacing any already in these objects. Form fields are
// left out because their routes fill them in on first use, and the PIN hash is not touched, so
// only the flags that ask for a PIN are set here.
void FakeShop::Impl::initTenantSettings(Tenant& t, const QString& businessName, const QString& email,
                                        const QString& phone) {
  t.business = Json::object();
  t.business["cutoff_time"] = "18:00";
  t.business["free_days_after_pickup"] = 0;
  t.business["default_savings_percent"] = 20;
  t.business["business_name"] = businessName.toStdString();
  t.business["phone"] = phone.toStdString();
  t.business["email"] = email.toStdString();
  // Null means "not set" for these two. The POST route stores null for a blank value as well, so
  // readers meet one form of empty.
  t.business["notification_email"] = nullptr;
  t.business["additional_recipients"] = nullptr;
  t.business["address"] = "";
  t.pinFlags = Json::object();
  // The same five action names are listed again in the POST password-settings route. An action
  // added in one place must be added in the other. "delete" becomes require_password_for_delete.
  for (const char* action : {"delete", "edit", "reopen", "return", "payment"}) {
    t.pinFlags[std::string("require_password_for_") + action] = false;
  }
  t.print = Json::object();
  t.print["printer_type"] = "thermal";
  t.print["paper_size"] = "80mm";
  t.print["print_copies"] = 1;
  t.print["auto_print_receipt"] = false;
  // Null stands for no text, matching what the POST route stores when a receipt text is sent
  // blank.
  t.print["receipt_header"] = nullptr;
  t.print["receipt_footer"] = "Thank you for your business!";
  t.print["receipt_terms"] = nullptr;
  t.print["show_logo_on_receipt"] = true;
  t.print["show_qr_on_receipt"] = false;
  t.print["thermal_font_size"] = "medium";
  t.print["print_padding"] = "normal";
  t.print["a4_margin"] = "normal";
  // Set separately because sidebar-modules has no row in kLists.
  t.lists["sidebar-modules"] = defaultList("sidebar-modules");
  for (const ListSpec& l : kLists) t.lists[l.name] = defaultList(l.name);
}

// Works on a copy of the flags, so the two derived members do not end up in the stored settings.
// Clients learn only whether a PIN exists; the hash and salt stay out of the reply. Both has_pin
// and has_pin_set carry the same value.
Json FakeShop::Impl::passwordSettingsJson(const Tenant& t) const {
  Json out = t.pinFlags;
  const bool hasPin = !t.pinHash.isEmpty();
  out["has_pin"] = hasPin;
  out["has_pin_set"] = hasPin;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Support chat

Json FakeShop::Impl::supportMessageView(const Json& m) const {
  Json v = Json::object();
  // Works as an allow list: a member of the stored record that is not named here does not reach
  // the client. A new message property has to be added to this list to become visible.
  for (const char* key : {"id", "sender_type", "message", "message_type", "created_at", "read_by_tenant_at"}) {
    v[key] = json_read::member(m, key);
  }
  return v;
}

Json FakeShop::Impl::supportConversation(long long tenantId) const {
  // There is no stored conversation record. The summary is worked out from the messages at each
  // call, and the tenant's own id serves as the conversation id.
  const auto messages = all(tenantId, "support_messages");
  // A shop that has not written yet has no conversation, so the route answers with "conversation":
  // null.
  if (messages.empty()) return nullptr;
  long long unread = 0;
  for (const Json* m : messages) {
    // A message is unread when support sent it and it has no read time. The unread-count and
    // mark-read routes use the same test, so all three must change together or the counts will
    // disagree.
    if (str(*m, "sender_type") == u"admin" && json_read::member(*m, "read_by_tenant_at").is_null()) ++unread;
  }
  // Takes the last element as the newest message, which relies on the order in which all() returns
  // them. The empty case has already returned above.
  const Json& last = *messages.back();
  Json c = Json::object();
  c["id"] = tenantId;
  c["subject"] = "Support";
  c["status"] = "open";
  c["category"] = "general";
  c["last_message_at"] = json_read::member(last, "created_at");
  // Keeps the first 80 characters as the preview, and a shorter message whole.
  c["last_message_preview"] = str(last, "message").left(80).toStdString();
  c["unread_count"] = unread;
  c["total_messages"] = static_cast<long long>(messages.size());
  return c;
}

// ---------------------------------------------------------------------------------------------
// Google sign-in stand-in

Reply FakeShop::Impl::googleAuthorize(const RecordedRequest& request) {
  // First half of the sign-in. It checks the request, stores a grant under a fresh code and sends
  // the browser back to the program. The program then trades the code for a session at
  // /auth/google/desktop, where the stored grant is checked.
  const QUrlQuery q(QString::fromUtf8(request.query()));
  // Full decoding matters for redirect_uri and state. QUrlQuery's default leaves some percent
  // escapes in place, and the text would then differ from the plain value the client sends in the
  // exchange.
  const auto param = [&q](const char* key) { return q.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
  const QUrl redirect(param("redirect_uri"));
  // This refusal is shown as a page and not sent as a redirect, because the address to redirect to
  // is the very thing being refused.
  if (!isLoopback(redirect)) {
    return Reply::raw(400, "text/html; charset=utf-8",
                      "<!doctype html><title>Sign-in refused</title><p>The redirect_uri must be a loopback http "
                      "address.</p>");
  }
  QByteArray back;
  // Collects the answer's parameters in `back`, putting & between them. Values are percent-encoded
  // so that a & or = inside `state` does not split the query.
  const auto append = [&back](const char* key, const QString& value) {
    back += (back.isEmpty() ? "" : "&") + QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
  };
  // An S256 challenge is a SHA-256 digest in base64url without padding: 32 bytes are 256 bits, and
  // at 6 bits a character that takes 43 characters.
  static const QRegularExpression challengeForm(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
  // From here on the redirect address is accepted, so a bad request is reported to the program
  // through its own callback as error=invalid_request. Only the S256 method is taken, since the
  // exchange has no other way to compare.
  if (param("response_type") != u"code" || param("code_challenge_method") != u"S256" ||
      !challengeForm.match(param("code_challenge")).hasMatch()) {
    append("error", QStringLiteral("invalid_request"));
  } else {
    const QString hint = param("login_hint");
    const QString email = hint.isEmpty() ? googleEmail : hint;
    const QString name = hint.isEmpty() ? googleName : hint.section(u'@', 0, 0);
    // The slash in the prefix is sent as %2F by append(), so a client has to decode the code
    // before it posts it back.
    const QString code = QStringLiteral("4/") + QString::fromLatin1(randomHex(16));
    // Keeps redirect_uri as the text that was sent, not as a parsed URL, because the exchange
    // compares the two strings exactly.
    grants[code] = Grant{param("code_challenge"), param("redirect_uri"), email, name};
    append("code", code);
  }
  // Echoed on success and on error alike, and also when it is present but empty, so the client can
  // match the answer to its request.
  if (q.hasQueryItem(QStringLiteral("state"))) append("state", param("state"));
  QByteArray location = redirect.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
  const QByteArray query = redirect.query(QUrl::FullyEncoded).toLatin1();
  location += '?' + (query.isEmpty() ? back : query + '&' + back);
  Reply reply = Reply::raw(302, "text/html; charset=utf-8",
                           "<!doctype html><title>Redirecting</title><p>Signing in...</p>");
  reply.headers.append({"Location", location});
  return reply;
}

// ---------------------------------------------------------------------------------------------
// Routes

void FakeShop::Impl::addSettingsRoutes(std::vector<Route>& routes) {
  // Registers one route. The path is cut at its slashes, so "/users/{id}" becomes the two parts
  // "users" and "{id}".
  const auto r = [&routes](const char* method, const char* path, bool auth, Handler h) {
    std::vector<QByteArray> pattern;
    for (const QByteArray& s : QByteArray(path).split('/')) {
      // The leading slash makes split() return an empty first part, which must not become part of
      // the pattern.
      if (!s.isEmpty()) pattern.push_back(s);
    }
    routes.push_back({method, pattern, auth, std::move(h)});
  };

  // Second half of the sign-in, and the only route here registered without authentication, since
  // it is what hands out the session. The checks run from the code to its redirect address and
  // then the verifier, and only after all of them is an account looked up or made.
  r("POST", "/auth/google/desktop", false, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto code = f.text("code", Need::Required, 512);
    const auto verifier = f.text("code_verifier", Need::Required, 256);
    const auto redirect = f.text("redirect_uri", Need::Required, 2000);
    // The optionals are dereferenced below without another test, so this call must stay ahead of
    // them and must not return once an error has been recorded.
    e.check();
    const auto it = grants.find(*code);
    if (it == grants.end()) refuse(401, QStringLiteral("Invalid or expired authorization code."));
    // Copied out because the erase on the next line invalidates the iterator.
    const Grant grant = it->second;
    grants.erase(it);  // a code is good for one exchange, right or wrong
    if (grant.redirectUri != *redirect) {
      refuse(401, QStringLiteral("The redirect_uri does not match the authorization request."));
    }
    // The length and characters PKCE allows for a code verifier: 43 to 128 from the unreserved
    // set.
    static const QRegularExpression verifierForm(QStringLiteral(R"(^[A-Za-z0-9\-._~]{43,128}$)"));
    // Repeats what the client did to make its challenge: SHA-256 of the verifier, then base64url.
    // The stored challenge has exactly 43 characters and no =, so a padded result here could not
    // match.
    const QString challenge = base64Url(QCryptographicHash::hash(verifier->toUtf8(), QCryptographicHash::Sha256));
    if (!verifierForm.match(*verifier).hasMatch() || challenge != grant.challenge) {
      refuse(401, QStringLiteral("Invalid code verifier."));
    }
    // An email that already has an account signs in to it. An unknown one gets a new shop on the
    // spot, so the first sign-in with Google also registers.
    User* user = userByEmail(grant.email);
    if (!user) {
      // The name can be empty, for example with a hint that starts with @ or when no Google name
      // is configured. The part of the email before the @ is then used, so "ana" leads to a shop
      // called "ana's Shop".
      const QString name = grant.name.isEmpty() ? grant.email.section(u'@', 0, 0) : grant.name;
      // makeShop() already returns a token with the account, so newToken() is needed only for a
      // user who existed before.
      const Account a = makeShop(name + QStringLiteral("'s Shop"), name, grant.email, QString::fromLatin1(randomHex(16)));
      return Reply::json(200, authResponse(a.userId, a.token));
    }
    return Reply::json(200, authResponse(user->id, newToken(user->id)));
  });

  // Business profile.
  r("GET", "/business-settings", true, [this](Ctx& c) { return Reply::json(200, tenant(c.tenantId).business); });
  // Reads and checks every field before the first write, so a rejected request leaves the stored
  // profile as it was.
  r("POST", "/business-settings", true, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto cutoff = f.text("cutoff_time", Need::Required, 10);
    const auto freeDays = f.whole("free_days_after_pickup", Need::Optional, 0, 365);
    const auto savings = f.number("default_savings_percent", Need::Optional, 0, 100);
    const auto name = f.text("business_name", Need::Required, 100);
    const auto phone = f.text("phone", Need::Optional, 50);
    const auto email = f.text("email", Need::Optional, 150);
    const auto notification = f.text("notification_email", Need::Optional, 150);
    const auto recipients = f.text("additional_recipients", Need::Optional, 1000);
    const auto address = f.text("address", Need::Optional, 1000);
    // Accepts 9:05 and 23:59 but not 24:00 or 9:5. Group 1 is the hour and group 2 the minutes;
    // both are used again when the value is stored.
    static const QRegularExpression timeForm(QStringLiteral(R"(^([01]?\d|2[0-3]):([0-5]\d)$)"));
    // A missing cutoff gets an empty match. The required error is already recorded then, and the
    // test on the next line skips it so the field is not reported twice.
    const auto time = cutoff ? timeForm.match(cutoff->trimmed()) : QRegularExpressionMatch();
    if (cutoff && !time.hasMatch()) f.fail("cutoff_time", QStringLiteral("The cutoff time must be a time of day (HH:MM)."));
    static const QRegularExpression emailForm(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    // A blank address passes on purpose: it is how the client clears the setting, and it is stored
    // as null below.
    if (notification && !notification->trimmed().isEmpty() && !emailForm.match(notification->trimmed()).hasMatch()) {
      f.fail("notification_email", QStringLiteral("The notification email must be a valid email address."));
    }
    e.check();
    Json& b = tenant(c.tenantId).business;
    // Pads the hour to two digits so that stored times share one form: "9:05" is saved as "09:05".
    // The pattern already guarantees two digits for the minutes.
    b["cutoff_time"] = QStringLiteral("%1:%2").arg(time.captured(1).toInt(), 2, 10, QLatin1Char('0')).arg(time.captured(2)).toStdString();
    // An optional field that was not sent keeps its stored value; the same holds for the savings
    // percent, phone, email and address.
    if (freeDays) b["free_days_after_pickup"] = *freeDays;
    if (savings) b["default_savings_percent"] = money(*savings);
    b["business_name"] = name->trimmed().toStdString();
    if (phone) b["phone"] = phone->trimmed().toStdString();
    if (email) b["email"] = email->trimmed().toStdString();
    // These two differ from the other optional fields: a blank value and an absent one both store
    // null, so a client must send them each time to keep them.
    b["notification_email"] = notification && !notification->trimmed().isEmpty() ? Json(notification->trimmed().toStdString()) : Json(nullptr);
    b["additional_recipients"] = recipients && !recipients->trimmed().isEmpty() ? Json(recipients->trimmed().toStdString()) : Json(nullptr);
    if (address) b["address"] = address->trimmed().toStdString();
    Json out = message("Business settings saved successfully.");
    out["settings"] = b;
    return Reply::json(200, out);
  });

  // The configurable lists.
  for (const ListSpec& spec : kLists) {
    const std::string name = spec.name;
    const std::string path = "/settings/" + name;
    r("GET", path.c_str(), true, [this, name](Ctx& c) { return Reply::json(200, tenant(c.tenantId).lists[name]); });
    // Saves a whole list at once. Entries are rebuilt member by member, so anything the client
    // adds beyond the known members is dropped.
    r("POST", path.c_str(), true, [this, spec, name](Ctx& c) {
      Errors e;
      Fields f(c.object(), e);
      Json saved = Json::array();
      if (const Json* list = f.array(spec.member, Need::Required)) {
        for (size_t i = 0; i < list->size(); ++i) {
          // Puts the position into error names, so a missing key in the third field is reported as
          // "fields.2.key".
          const std::string prefix = std::string(spec.member) + "." + std::to_string(i) + ".";
          if (!(*list)[i].is_object()) {
            // Carries on after a bad entry so that one reply can report the problems of the whole
            // list.
            e.add(std::string(spec.member) + "." + std::to_string(i), QStringLiteral("Each entry must be an object."));
            continue;
          }
          Fields ef((*list)[i], e, prefix);
          const auto key = ef.text("key", Need::Required, 100);
          const auto label = ef.text("label", Need::Optional, 200);
          const auto show = ef.flag("show", Need::Optional);
          const auto required = spec.required ? ef.flag("required", Need::Optional) : std::nullopt;
          // The missing key is already recorded as an error and will fail the request at check();
          // skipping only avoids reading an empty optional.
          if (!key) continue;
          Json out = Json::object();
          out["key"] = key->toStdString();
          // Without a label the key is displayed instead. An entry sent without `show` is stored
          // as hidden, the opposite of the default in entry().
          out["label"] = label.value_or(*key).toStdString();
          out["show"] = show.value_or(false);
          if (spec.required) out["required"] = required.value_or(false);
          saved.push_back(std::move(out));
        }
      }
      // One bad entry rejects the whole list, because nothing has been stored yet at this point.
      e.check();
      Json& stored = tenant(c.tenantId).lists[name];
      // Replaces the list and does not merge: entries the client left out are gone, and the order
      // is the one that was sent.
      stored[spec.member] = saved;
      Json out = message("Settings saved successfully.");
      out[spec.member] = saved;
      return Reply::json(200, out);
    });
  }
  r("GET", "/settings/sidebar-modules", true,
    [this](Ctx& c) { return Reply::json(200, tenant(c.tenantId).lists["sidebar-modules"]); });
  // Unlike the flat lists, this save merges. Modules that are not mentioned stay as they are, and
  // the groups themselves cannot be renamed or moved through it.
  r("POST", "/settings/sidebar-modules", true, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const Json* modules = f.object("modules", Need::Required);
    // Changes are gathered first and applied only after check(), so an invalid module does not
    // leave the sidebar half updated.
    std::vector<std::pair<std::string, Json>> changes;
    if (modules) {
      for (const auto& [key, value] : modules->items()) {
        if (!value.is_object()) {
          e.add("modules." + key, QStringLiteral("Each module must be an object."));
          continue;
        }
        Fields mf(value, e, "modules." + key + ".");
        const auto label = mf.text("label", Need::Optional, 200);
        const auto show = mf.flag("show", Need::Optional);
        Json m = Json::object();
        // The stored module is replaced as a whole, so leaving out the label resets it to the key
        // and does not keep the old label.
        m["label"] = label.value_or(qstr(key)).toStdString();
        m["show"] = show.value_or(false);
        changes.emplace_back(key, m);
      }
    }
    e.check();
    Json& stored = tenant(c.tenantId).lists["sidebar-modules"];
    // The code below walks and appends to `groups`, so it has to be an array even if the stored
    // object lacks one.
    if (!stored.contains("groups") || !stored["groups"].is_array()) stored["groups"] = Json::array();
    Json& groups = stored["groups"];
    for (const auto& [key, m] : changes) {
      bool placed = false;
      for (Json& g : groups) {
        if (g.is_object() && g.contains("items") && g["items"].is_object() && g["items"].contains(key)) {
          // The search does not stop at the first hit, so a key that appears in several groups is
          // updated in each of them.
          g["items"][key] = m;
          placed = true;
        }
      }
      // A module that no group knows goes into the last group, which for a default sidebar is
      // Inventory. Only when there are no groups is one named "Other" created; the next unknown
      // module then finds that group and joins it.
      if (!placed) {
        if (groups.empty()) {
          Json g = Json::object();
          g["group"] = "Other";
          g["items"] = Json::object();
          groups.push_back(g);
        }
        Json& last = groups.back();
        if (!last.contains("items") || !last["items"].is_object()) last["items"] = Json::object();
        last["items"][key] = m;
      }
    }
    Json out = message("Sidebar modules saved successfully.");
    // Returns the full merged sidebar and not just the changed modules.
    out["groups"] = groups;
    return Reply::json(200, out);
  });

  // The fields of the other forms.
  const auto formType = [](const QString& type) {
    for (const char* t : kFormTypes) {
      if (type == QLatin1String(t)) return true;
    }
    return false;
  };
  r("GET", "/settings/form-fields", true, [this, formType](Ctx& c) {
    const QString type = c.query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded);
    if (!formType(type)) refuseField("type", QStringLiteral("The selected type is invalid."));
    Tenant& t = tenant(c.tenantId);
    const std::string key = type.toStdString();
    // Fills in the defaults on first use, so even this GET can write to the tenant. The count()
    // test comes first because operator[] would itself insert an empty entry.
    if (!t.formFields.count(key)) t.formFields[key] = defaultFormFields(key);
    Json out = Json::object();
    out["type"] = key;
    out["fields"] = t.formFields[key];
    return Reply::json(200, out);
  });
  r("POST", "/settings/form-fields", true, [this, formType](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto type = f.text("type", Need::Required, 40);
    if (type && !formType(*type)) f.fail("type", QStringLiteral("The selected type is invalid."));
    const Json* list = f.array("fields", Need::Required);
    // Checks early because `type` and `list` are dereferenced right below. Errors in single
    // entries are collected later and need the second check() after the loop.
    e.check();
    Tenant& t = tenant(c.tenantId);
    const std::string key = type->toStdString();
    // The defaults must be in place even when a shop saves before it has ever read the form, since
    // the groups are looked up in them.
    if (!t.formFields.count(key)) t.formFields[key] = defaultFormFields(key);
    // The previous fields, kept as the source of the groups while the new list is built.
    const Json before = t.formFields[key];
    Json saved = Json::array();
    for (size_t i = 0; i < list->size(); ++i) {
      if (!(*list)[i].is_object()) {
        e.add("fields." + std::to_string(i), QStringLiteral("Each entry must be an object."));
        continue;
      }
      Fields ef((*list)[i], e, "fields." + std::to_string(i) + ".");
      const auto k = ef.text("key", Need::Required, 100);
      const auto label = ef.text("label", Need::Optional, 200);
      const auto show = ef.flag("show", Need::Optional);
      const auto required = ef.flag("required", Need::Optional);
      if (!k) continue;
      QString group = QStringLiteral("Other");
      // The group comes from the stored field of the same key, and one sent by the client is not
      // read. For customers, "phone" stays under "Contact", while a key with no stored field lands
      // in "Other". That includes a field an earlier save left out.
      for (const Json& old : before) {
        if (str(old, "key") == *k && !str(old, "group").isEmpty()) group = str(old, "group");
      }
      Json out = Json::object();
      out["key"] = k->toStdString();
      out["label"] = label.value_or(*k).toStdString();
      out["show"] = show.value_or(false);
      out["required"] = required.value_or(false);
      out["group"] = group.toStdString();
      saved.push_back(std::move(out));
    }
    e.check();
    // Reached only when every entry is valid. The new list replaces the old one completely.
    t.formFields[key] = saved;
    Json out = message("Form fields saved successfully.");
    out["type"] = key;
    out["fields"] = saved;
    return Reply::json(200, out);
  });

  // Security PIN.
  r("GET", "/settings/password-settings", true,
    [this](Ctx& c) { return Reply::json(200, passwordSettingsJson(tenant(c.tenantId))); });
  r("POST", "/settings/password-settings", true, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    // An empty optional means the flag was not sent, which has to be told apart from false so that
    // the stored value can be kept.
    std::map<std::string, std::optional<bool>> flags;
    for (const char* action : {"delete", "edit", "reopen", "return", "payment"}) {
      const std::string key = std::string("require_password_for_") + action;
      flags[key] = f.flag(key.c_str(), Need::Optional);
    }
    const auto pin = f.text("new_pin", Need::Optional, 100);
    // Lengths are measured after trimming, so " 12 " counts as two characters and is refused. A
    // blank PIN means "leave it as it is", so this route can set or change a PIN but does not
    // remove one.
    const QString newPin = pin.value_or(QString()).trimmed();
    if (pin && !newPin.isEmpty() && newPin.size() < 4) f.fail("new_pin", QStringLiteral("The new pin must be at least 4 characters."));
    if (newPin.size() > 10) f.fail("new_pin", QStringLiteral("The new pin must not be greater than 10 characters."));
    e.check();
    Tenant& t = tenant(c.tenantId);
    for (const auto& [key, value] : flags) {
      if (value) t.pinFlags[key] = *value;
    }
    if (!newPin.isEmpty()) {
      // The hash depends on the salt, so the two are always replaced together, with a new salt for
      // each new PIN.
      t.pinSalt = randomHex(8);
      t.pinHash = passwordHash(t.pinSalt, newPin);
    }
    Json out = message("Security settings saved successfully.");
    out["settings"] = passwordSettingsJson(t);
    return Reply::json(200, out);
  });
  // Builds its replies by hand, without Fields, because the client expects `valid` next to the
  // message on failures too. Every failure answers 422.
  r("POST", "/settings/verify-pin", true, [this](Ctx& c) {
    const Json& body = c.object();
    const Json& pin = json_read::member(body, "pin");
    Json out = Json::object();
    out["valid"] = false;
    const Tenant& t = tenant(c.tenantId);
    // The type is tested before the value is read, since get() throws on anything but a string. A
    // PIN sent as the number 1234 is therefore refused here.
    if (!pin.is_string() || pin.get<std::string>().empty()) {
      out["message"] = "The pin field is required.";
      return Reply::json(422, out);
    }
    // Gets its own message, so that a shop without a PIN is not told that the one entered was
    // wrong.
    if (t.pinHash.isEmpty()) {
      out["message"] = "No PIN has been set for this shop.";
      return Reply::json(422, out);
    }
    if (passwordHash(t.pinSalt, qstr(pin.get<std::string>())) != t.pinHash) {
      out["message"] = "Incorrect PIN";
      return Reply::json(422, out);
    }
    out["valid"] = true;
    out["message"] = "PIN verified.";
    return Reply::json(200, out);
  });

  // Print settings.
  r("GET", "/settings/print-settings", true, [this](Ctx& c) { return Reply::json(200, tenant(c.tenantId).print); });
  r("POST", "/settings/print-settings", true, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    // Holds only the settings that were sent and passed their checks. They are merged into the
    // stored ones after check(), so the rest keep their values.
    Json changes = Json::object();
    for (const char* key : {"printer_type", "paper_size", "thermal_font_size", "print_padding", "a4_margin"}) {
      if (const auto v = f.text(key, Need::Optional, 20)) changes[key] = v->toStdString();
    }
    if (const auto copies = f.whole("print_copies", Need::Optional, 1, 10)) changes["print_copies"] = *copies;
    for (const char* key : {"auto_print_receipt", "show_logo_on_receipt", "show_qr_on_receipt"}) {
      if (const auto v = f.flag(key, Need::Optional)) changes[key] = *v;
    }
    // The raw body is needed next to Fields to tell a member that is null from one that is absent.
    const Json& body = c.object();
    for (const char* key : {"receipt_header", "receipt_footer", "receipt_terms"}) {
      const auto v = f.text(key, Need::Optional, 2000);
      if (v) {
        // A blank text and an explicit null both clear the setting, while an absent member leaves
        // it alone. Other text is stored untrimmed, so spaces used to indent a receipt line
        // survive.
        changes[key] = v->trimmed().isEmpty() ? Json(nullptr) : Json(v->toStdString());
      } else if (body.contains(key) && body[key].is_null()) {
        changes[key] = nullptr;
      }
    }
    e.check();
    Json& print = tenant(c.tenantId).print;
    for (const auto& [k, v] : changes.items()) print[k] = v;
    Json out = message("Print settings saved successfully.");
    out["settings"] = print;
    return Reply::json(200, out);
  });

  // Team members.
  r("GET", "/users", true, [this](Ctx& c) {
    Json out = Json::array();
    for (const auto& [id, u] : users) {
      // `users` holds the members of every shop, so each one has to be matched against the
      // caller's tenant.
      if (u.tenantId == c.tenantId) out.push_back(memberJson(u));
    }
    return Reply::json(200, out);
  });
  r("POST", "/users", true, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto name = f.text("name", Need::Required, 100);
    const auto email = f.email("email", Need::Required);
    const auto password = f.text("password", Need::Required, 100);
    // The lookup takes no tenant, so an email used in another shop is refused as well. Sign-in
    // depends on this, because it finds the account by email alone.
    if (email && userByEmail(*email)) f.fail("email", QStringLiteral("The email has already been taken."));
    if (password && password->size() < 6) f.fail("password", QStringLiteral("The password must be at least 6 characters."));
    e.check();
    // Members added here are always staff; the role is not read from the request.
    const Account a = makeUser(c.tenantId, name->trimmed(), *email, *password, QStringLiteral("staff"));
    tokens.erase(a.token.toLatin1());  // a member signs in for themselves
    return Reply::json(201, memberJson(users.at(a.userId)));
  });
  r("PUT", "/users/{id}", true, [this](Ctx& c) {
    const auto it = users.find(c.id());
    // A member of another shop is answered exactly like an id that does not exist. notFound() must
    // not return, as the iterator is dereferenced next.
    if (it == users.end() || it->second.tenantId != c.tenantId) notFound(QStringLiteral("User"));
    User& u = it->second;
    Errors e;
    Fields f(c.object(), e);
    const auto name = f.text("name", Need::Required, 100);
    const auto email = f.email("email", Need::Required);
    const auto password = f.text("password", Need::Optional, 100);
    if (email) {
      const User* other = userByEmail(*email);
      // Comparing ids lets a member keep their own email when only the name or password changes.
      if (other && other->id != u.id) f.fail("email", QStringLiteral("The email has already been taken."));
    }
    // An empty password is treated like an absent one and keeps the current password, so a form
    // may send the box blank.
    if (password && !password->isEmpty() && password->size() < 6) {
      f.fail("password", QStringLiteral("The password must be at least 6 characters."));
    }
    e.check();
    u.name = name->trimmed();
    u.email = *email;
    if (password && !password->isEmpty()) {
      // A new password gets a new salt, and the hash is made from that pair, so both must be
      // stored together.
      u.salt = randomHex(8);
      u.hash = passwordHash(u.salt, *password);
    }
    Json out = message("User updated successfully.");
    out["user"] = memberJson(u);
    return Reply::json(200, out);
  });
  r("DELETE", "/users/{id}", true, [this](Ctx& c) {
    const auto it = users.find(c.id());
    if (it == users.end() || it->second.tenantId != c.tenantId) notFound(QStringLiteral("User"));
    // A member may remove their own account (the program then signs out); the owner stays.
    if (it->second.role == u"owner") refuse(422, QStringLiteral("The shop owner cannot be deleted."));
    users.erase(it);
    // Drops every token of the removed user so that none points at a user who is gone. erase()
    // returns the next position; stepping the old iterator after erasing would be invalid. The id
    // is read from the request because `it` is no longer usable.
    for (auto t = tokens.begin(); t != tokens.end();) t = t->second == c.id() ? tokens.erase(t) : std::next(t);
    return Reply::json(200, message("User deleted successfully."));
  });

  // Recycle bin: deleted items and rentals.
  const auto binType = [](const QString& type) -> std::string {
    if (type == u"items" || type == u"rentals") return type.toStdString();
    notFound(QStringLiteral("Record type"));
  };
  r("GET", "/recycle-bin/{type}", true, [this, binType](Ctx& c) {
    const std::string entity = binType(c.word);
    std::vector<std::pair<QString, Json>> entries;
    // Passing true includes deleted records in the result, which also holds live ones, so the next
    // test skips those.
    for (const Json* rec : all(c.tenantId, entity, true)) {
      if (json_read::member(*rec, "deleted_at").is_null()) continue;
      Json e = Json::object();
      e["id"] = json_read::member(*rec, "id");
      QString name = str(*rec, "name");
      if (entity == "rentals") {
        // Rentals are listed by number, with the billing name added when there is one: "R-7 -
        // Ana", or just "R-7".
        name = str(*rec, "rental_number");
        if (!str(*rec, "billing_name").trimmed().isEmpty()) name += QStringLiteral(" - ") + str(*rec, "billing_name");
      }
      e["name"] = name.toStdString();
      e["type"] = entity;
      e["deleted_at"] = json_read::member(*rec, "deleted_at");
      // The deletion time is kept beside the entry as its sort key.
      entries.emplace_back(str(*rec, "deleted_at"), std::move(e));
    }
    // Newest deletions come first. The times are compared as text, which gives the right order
    // only while the stamps share one fixed format that starts with the year. The stable sort
    // keeps entries with equal stamps in the order they were read.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    Json out = Json::array();
    for (auto& [when, e] : entries) out.push_back(std::move(e));
    return Reply::json(200, out);
  });
  r("POST", "/recycle-bin/{type}/{id}/restore", true, [this, binType](Ctx& c) {
    const std::string entity = binType(c.word);
    Json* rec = find(c.tenantId, entity, c.id(), true);
    // A record that exists but is not deleted is refused too, so restoring twice fails the second
    // time.
    if (!rec || json_read::member(*rec, "deleted_at").is_null()) notFound(QStringLiteral("Recycle bin entry"));
    (*rec)["deleted_at"] = nullptr;
    if (entity == "rentals") {
      // Restoring undoes the delete, so the ledger row that recorded it has to go too. The row is
      // found by tenant, entity, the rental's client_uuid and the operation.
      syncLedger.erase({c.tenantId, "rentals", str(*rec, "client_uuid").toStdString(), "delete"});
      touchRental(c.tenantId, *rec);
    } else {
      touch(*rec);
    }
    return Reply::json(200, message("Restored successfully."));
  });
  r("DELETE", "/recycle-bin/{type}/{id}/force", true, [this, binType](Ctx& c) {
    const std::string entity = binType(c.word);
    Json* rec = find(c.tenantId, entity, c.id(), true);
    // Only something already in the bin can be removed for good; a live record has to be deleted
    // first.
    if (!rec || json_read::member(*rec, "deleted_at").is_null()) notFound(QStringLiteral("Recycle bin entry"));
    if (entity == "rentals") {
      // The ids are collected before anything is erased, because all() hands out pointers to
      // stored records and erasing during the walk could leave some of them dangling.
      std::vector<long long> payments;
      for (const Json* p : all(c.tenantId, "payments")) {
        if (idOf(*p, "rental_id") == c.id()) payments.push_back(idOf(*p, "id"));
      }
      for (const long long id : payments) erase("payments", id);
      // Must run before the rental itself is erased, since `rec` points to that record and
      // supplies the customer's id. A customer who can no longer be found is skipped.
      if (Json* customer = find(c.tenantId, "customers", idOf(*rec, "customer_id"))) touch(*customer);
    }
    erase(entity, c.id());
    return Reply::json(200, message("Deleted permanently."));
  });

  // Support chat.
  r("GET", "/settings/support/unread-count", true, [this](Ctx& c) {
    long long unread = 0;
    for (const Json* m : all(c.tenantId, "support_messages")) {
      if (str(*m, "sender_type") == u"admin" && json_read::member(*m, "read_by_tenant_at").is_null()) ++unread;
    }
    Json out = Json::object();
    out["unread"] = unread;
    return Reply::json(200, out);
  });
  r("GET", "/settings/support/conversation", true, [this](Ctx& c) {
    Json out = Json::object();
    out["conversation"] = supportConversation(c.tenantId);
    return Reply::json(200, out);
  });
  r("GET", "/settings/support/messages", true, [this](Ctx& c) {
    // Zero asks for the full history. A client that polls sends the last id it has seen, so
    // since_id=12 returns message 13 and later.
    long long since = 0;
    const QString sinceText = c.query.queryItemValue(QStringLiteral("since_id"), QUrl::FullyDecoded);
    if (!sinceText.isEmpty()) {
      const auto n = json_read::parseWhole(sinceText);
      if (!n) refuseField("since_id", QStringLiteral("The since id must be an integer."));
      since = *n;
    }
    Json messages = Json::array();
    for (const Json* m : all(c.tenantId, "support_messages")) {
      if (idOf(*m, "id") > since) messages.push_back(supportMessageView(*m));
    }
    Json out = Json::object();
    out["messages"] = std::move(messages);
    return Reply::json(200, out);
  });
  r("POST", "/settings/support/messages", true, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto text = f.text("message", Need::Required, 5000);
    e.check();
    bool first = true;
    // Has to run before the new message is added, or that message would count and `first` could
    // not be true. Messages from support do not matter here.
    for (const Json* m : all(c.tenantId, "support_messages")) first = first && str(*m, "sender_type") != u"tenant";
    Json m = Json::object();
    m["sender_type"] = "tenant";
    m["message"] = text->toStdString();
    m["message_type"] = "text";
    // The shop's own message is stored as already read.
    m["read_by_tenant_at"] = stamp().toStdString();
    // Kept as a copy, so the reply below does not depend on what the second add() does to the
    // stored records.
    const Json stored = add(c.tenantId, "support_messages", m);
    // The automatic answer is sent once, after the shop's first message. Its null read time makes
    // the unread count go up by one, which gives tests something to mark as read.
    if (first) {
      Json reply = Json::object();
      reply["sender_type"] = "admin";
      reply["message"] = "Thanks for reaching out. Our support team will reply here shortly.";
      reply["message_type"] = "text";
      reply["read_by_tenant_at"] = nullptr;
      add(c.tenantId, "support_messages", reply);
    }
    Json out = Json::object();
    // Returns only the shop's message. The automatic answer reaches the client when it next
    // fetches messages.
    out["message"] = supportMessageView(stored);
    return Reply::json(200, out);
  });
  r("POST", "/settings/support/mark-read", true, [this](Ctx& c) {
    for (Json* m : all(c.tenantId, "support_messages")) {
      // Messages that were read earlier are skipped, so they keep the time at which they were
      // first read.
      if (str(*m, "sender_type") == u"admin" && json_read::member(*m, "read_by_tenant_at").is_null()) {
        (*m)["read_by_tenant_at"] = stamp().toStdString();
      }
    }
    return Reply::json(200, message("Marked as read."));
  });
}

}  // namespace test_support
