// The fake shop's core: request dispatch, field checks, the in-memory store, accounts and tokens.
#include "support/fake_shop.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <QtDebug>
#include <cmath>

#include "core/app_error.h"
#include "core/build_config.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "support/fake_shop_impl.h"

namespace test_support {

using namespace fake;

namespace fake {

// ---------------------------------------------------------------------------------------------
// Refusals and field errors

void refuse(int status, const QString& message) {
  // The refusal travels as an exception, so nothing after a call to refuse runs. Impl::handle
  // catches it and answers with this status and body.
  Json body = Json::object();
  body["message"] = message.toStdString();
  throw Refusal{status, std::move(body)};
}

// Stops at once with a single field's error, where an Errors object gathers several before check
// throws. Both build the reply through Errors::body, so a client sees the same shape.
void refuseField(const std::string& key, const QString& message) {
  Json errors = Json::object();
  errors[key] = Json::array({message.toStdString()});
  throw Refusal{422, Errors::body(errors)};
}

// Does not return. Impl::get and Impl::tenant rely on that: they dereference their result right
// after the call.
void notFound(const QString& what) { refuse(404, what + QStringLiteral(" not found.")); }

// Several messages for one key are kept in order in its array; nothing is thrown until check is
// called.
void Errors::add(const std::string& key, const QString& message) {
  if (!errors_.contains(key)) errors_[key] = Json::array();
  errors_[key].push_back(message.toStdString());
}

// The headline message is the first one met, plus a count of the rest. Two messages in all give
// "... (and 1 more error)", three give "... (and 2 more errors)". The count is of messages, not of
// fields, so two complaints about one field also count as two.
Json Errors::body(const Json& errors) {
  Json out = Json::object();
  int total = 0;
  std::string first;
  for (const auto& [key, list] : errors.items()) {
    for (const auto& m : list) {
      if (total == 0 && m.is_string()) first = m.get<std::string>();
      ++total;
    }
  }
  if (total > 1) {
    first += " (and " + std::to_string(total - 1) + (total == 2 ? " more error)" : " more errors)");
  }
  out["message"] = total == 0 ? std::string("The given data was invalid.") : first;
  out["errors"] = errors;
  return out;
}

// Handlers call this after reading their fields. Once it returns, no field has failed, so the
// optionals of required fields hold values and may be dereferenced.
void Errors::check() const {
  if (!errors_.empty()) throw Refusal{422, body(errors_)};
}

Fields::Fields(const Json& object, Errors& errors, std::string prefix)
    : object_(object), errors_(errors), prefix_(std::move(prefix)) {}

// Turns a key into the words used in messages: "business_name" becomes "business name". The prefix
// is part of the label, and its underscores are replaced too.
QString Fields::label(const char* key) const {
  return QString::fromStdString(prefix_ + key).replace(u'_', u' ');
}

void Fields::fail(const char* key, const QString& message) { errors_.add(path(key), message); }

// A member that is present but null counts as absent, the same rule as in member.
bool Fields::has(const char* key) const {
  if (!object_.is_object()) return false;
  const auto it = object_.find(key);
  return it != object_.end() && !it->is_null();
}

// The first step of the typed readers. A missing or null member yields nullptr, and the "required"
// error is recorded here, so a reader that gets nullptr just returns without adding a second
// message. The pointer leads into the request's own JSON and must not outlive it.
const Json* Fields::member(const char* key, Need need) {
  if (object_.is_object()) {
    const auto it = object_.find(key);
    if (it != object_.end() && !it->is_null()) return &*it;
  }
  if (need == Need::Required) fail(key, QStringLiteral("The %1 field is required.").arg(label(key)));
  return nullptr;
}

// A required text must hold more than white space, but the value is returned untrimmed, so callers
// trim it where it matters. An optional text sent as "" comes back as an empty string, not as
// nullopt.
std::optional<QString> Fields::text(const char* key, Need need, int maxLength) {
  const Json* v = member(key, need);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(key, QStringLiteral("The %1 must be a string.").arg(label(key)));
    return std::nullopt;
  }
  const QString s = qstr(v->get<std::string>());
  if (need == Need::Required && s.trimmed().isEmpty()) {
    fail(key, QStringLiteral("The %1 field is required.").arg(label(key)));
    return std::nullopt;
  }
  // The size is in UTF-16 units, so a character outside the basic plane, such as an emoji, counts
  // as two.
  if (s.size() > maxLength) {
    fail(key, QStringLiteral("The %1 must not be greater than %2 characters.").arg(label(key)).arg(maxLength));
    return std::nullopt;
  }
  return s;
}

// Accepts a JSON number or a string holding a decimal. Both bounds are inclusive, and one message
// at most is recorded: not a number, too small or too large.
std::optional<double> Fields::number(const char* key, Need need, double min, double max) {
  const Json* v = member(key, need);
  if (!v) return std::nullopt;
  std::optional<double> x;
  if (v->is_number()) {
    x = v->get<double>();
  } else if (v->is_string()) {
    x = json_read::parseDecimal(v->get<std::string>());
  }
  if (!x || !std::isfinite(*x)) {
    fail(key, QStringLiteral("The %1 must be a number.").arg(label(key)));
    return std::nullopt;
  }
  if (*x < min) {
    fail(key, QStringLiteral("The %1 must be at least %2.").arg(label(key)).arg(min));
    return std::nullopt;
  }
  if (*x > max) {
    // Fifteen significant digits keep a limit such as 9999999.99 in plain figures rather than with
    // an exponent.
    fail(key, QStringLiteral("The %1 must not be greater than %2.").arg(label(key)).arg(max, 0, 'g', 15));
    return std::nullopt;
  }
  return *x + 0.0;  // no negative zero
}

std::optional<long long> Fields::whole(const char* key, Need need, long long min, long long max) {
  const Json* v = member(key, need);
  if (!v) return std::nullopt;
  std::optional<long long> x;
  // Tested before the signed case, because the JSON library reports unsigned values as integers
  // too. A value beyond the signed range would turn negative on conversion, so the size is checked
  // first; one that is too large leaves x empty and is reported as not an integer.
  if (v->is_number_unsigned()) {
    const auto u = v->get<unsigned long long>();
    if (u <= static_cast<unsigned long long>(kMaxCount) * 1000) x = static_cast<long long>(u);
  } else if (v->is_number_integer()) {
    x = v->get<long long>();
  } else if (v->is_number_float()) {
    const double d = v->get<double>();
    // A float passes when it has no fraction: 3.0 becomes 3, while 2.5 is refused. The 1e15 limit
    // keeps the cast well inside the range of long long.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= 1e15) x = static_cast<long long>(d);
  } else if (v->is_string()) {
    x = json_read::parseWhole(qstr(v->get<std::string>()));
  }
  if (!x) {
    fail(key, QStringLiteral("The %1 must be an integer.").arg(label(key)));
    return std::nullopt;
  }
  if (*x < min) {
    fail(key, QStringLiteral("The %1 must be at least %2.").arg(label(key)).arg(min));
    return std::nullopt;
  }
  if (*x > max) {
    fail(key, QStringLiteral("The %1 must not be greater than %2.").arg(label(key)).arg(max));
    return std::nullopt;
  }
  return x;
}

// Takes true and false, the integers 0 and 1, and the strings "0", "1", "true" and "false".
// Anything else, such as 2, 1.0 or "True", falls through to the error at the end.
std::optional<bool> Fields::flag(const char* key, Need need) {
  const Json* v = member(key, need);
  if (!v) return std::nullopt;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer()) {
    const long long n = v->get<long long>();
    if (n == 0 || n == 1) return n == 1;
  }
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    if (s == "1" || s == "true") return true;
    if (s == "0" || s == "false") return false;
  }
  fail(key, QStringLiteral("The %1 field must be true or false.").arg(label(key)));
  return std::nullopt;
}

// The day is taken from the parsed value as it stands, whereas dateTime converts to local time
// first. For a text with a time zone the two may therefore fall on different days.
std::optional<QDate> Fields::date(const char* key, Need need) {
  const Json* v = member(key, need);
  if (!v) return std::nullopt;
  if (v->is_string()) {
    if (const auto dt = formats::parseIso(qstr(v->get<std::string>()))) return dt->date();
  }
  fail(key, QStringLiteral("The %1 is not a valid date.").arg(label(key)));
  return std::nullopt;
}

std::optional<QDateTime> Fields::dateTime(const char* key, Need need) {
  const Json* v = member(key, need);
  if (!v) return std::nullopt;
  if (v->is_string()) {
    if (const auto dt = formats::parseIso(qstr(v->get<std::string>()))) return dt->toLocalTime();
  }
  fail(key, QStringLiteral("The %1 is not a valid date.").arg(label(key)));
  return std::nullopt;
}

// The comparison is exact, including case. A value that is not a string gets the same message as
// an unlisted one.
std::optional<QString> Fields::oneOf(const char* key, Need need, std::initializer_list<const char*> values) {
  const Json* v = member(key, need);
  if (!v) return std::nullopt;
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    for (const char* allowed : values) {
      if (s == allowed) return qstr(s);
    }
  }
  fail(key, QStringLiteral("The selected %1 is invalid.").arg(label(key)));
  return std::nullopt;
}

std::optional<QString> Fields::email(const char* key, Need need) {
  const auto s = text(key, need, 150);
  if (!s) return std::nullopt;
  static const QRegularExpression re(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
  const QString t = s->trimmed();
  if (!re.match(t).hasMatch()) {
    fail(key, QStringLiteral("The %1 must be a valid email address.").arg(label(key)));
    return std::nullopt;
  }
  return t;
}

// Checks the container alone; the caller has to check the elements. As with object below, the
// result points into the request's JSON.
const Json* Fields::array(const char* key, Need need) {
  const Json* v = member(key, need);
  if (!v) return nullptr;
  if (!v->is_array()) {
    fail(key, QStringLiteral("The %1 must be an array.").arg(label(key)));
    return nullptr;
  }
  return v;
}

const Json* Fields::object(const char* key, Need need) {
  const Json* v = member(key, need);
  if (!v) return nullptr;
  if (!v->is_object()) {
    fail(key, QStringLiteral("The %1 must be an object.").arg(label(key)));
    return nullptr;
  }
  return v;
}

// ---------------------------------------------------------------------------------------------
// Values

double round2(double amount) {
  const double r = std::round(amount * 100.0) / 100.0;
  // An amount such as -0.001 rounds to negative zero, which equals 0 and is replaced here by plain
  // 0.0, so that no "-0.0" reaches a reply.
  return r == 0 ? 0.0 : r;
}

Json money(double amount) {
  const double r = round2(amount);
  // Whole amounts are written as integers: 1500.0 becomes 1500, while 1500.5 stays a decimal.
  // Below 9e15 a double still holds each whole number exactly and the cast cannot overflow.
  if (std::fabs(r) < 9e15 && r == std::floor(r)) return Json(static_cast<long long>(r));
  return Json(r);
}

Json text(const QString& value) { return jsonString(value); }

Json message(const char* text) {
  Json out = Json::object();
  out["message"] = text;
  return out;
}

Json textOrNull(const std::optional<QString>& value) {
  if (!value) return nullptr;
  return jsonString(*value);
}

// Keeps ASCII digits alone, so "12-34 a5" gives "12345"; digits of other scripts are dropped.
QString digitsOf(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') out += c;
  }
  return out;
}

QString dateText(const QDate& date) { return formats::isoDate(date); }

QString localText(const QDateTime& local) {
  // The result is local wall-clock time without a zone suffix, unlike stampText, which writes UTC
  // and marks it with Z.
  const QDateTime t = local.toLocalTime();
  return dateText(t.date()) + u'T' + t.time().toString(QStringLiteral("HH:mm:ss"));
}

QString stampText(qint64 msSinceEpoch) {
  // Three digits of milliseconds followed by "000" make a six-digit fraction: 1234 ms after the
  // epoch ends in "00:00:01.234000Z".
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC);
  return dateText(t.date()) + u'T' + t.time().toString(QStringLiteral("HH:mm:ss.zzz")) +
         QStringLiteral("000Z");
}

// Reads a time text back into milliseconds; nullopt tells an unreadable text apart from the valid
// value 0.
std::optional<qint64> stampOf(const QString& text) {
  const auto dt = formats::parseIso(text);
  if (!dt) return std::nullopt;
  return dt->toMSecsSinceEpoch();
}

QString str(const Json& object, const char* key) { return json_read::stringOf(object, key); }

double amount(const Json& object, const char* key) { return json_read::readAmount(object, key); }

long long wholeOf(const Json& object, const char* key, long long fallback) {
  return json_read::readWhole(json_read::member(object, key), fallback);
}

// Answers 0 when there is no readable id. Impl::add takes that as a request to assign one.
long long idOf(const Json& object, const char* key) { return json_read::readId(object, key).value_or(0); }

bool flagOf(const Json& object, const char* key) { return json_read::isTrue(object, key); }

// An empty and an unreadable text both give nullopt. The day is not shifted to local time; localOf
// does that conversion.
std::optional<QDate> dateOf(const Json& object, const char* key) {
  const QString s = str(object, key);
  if (s.isEmpty()) return std::nullopt;
  const auto dt = formats::parseIso(s);
  if (!dt) return std::nullopt;
  return dt->date();
}

std::optional<QDateTime> localOf(const Json& object, const char* key) {
  const QString s = str(object, key);
  if (s.isEmpty()) return std::nullopt;
  const auto dt = formats::parseIso(s);
  if (!dt) return std::nullopt;
  return dt->toLocalTime();
}

// The salt goes in front of the secret, so two users with the same password store different
// hashes. Checking a secret means hashing it again with the stored salt, as the login route does.
// The shop's PIN goes through the same function.
QByteArray passwordHash(const QByteArray& salt, const QString& secret) {
  return QCryptographicHash::hash(salt + secret.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Each byte becomes two characters: the 20 bytes of a token give 40, the 8 of a salt give 16.
QByteArray randomHex(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(raw.begin(), raw.end());
  return raw.toHex();
}

QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Groups 13 digits as 5-7-1: "1234512345671" becomes "12345-1234567-1". Text of another length is
// returned unchanged.
QString cnicText(const QString& digits) {
  if (digits.size() != 13) return digits;
  return digits.left(5) + u'-' + digits.mid(5, 7) + u'-' + digits.right(1);
}

const Json& Ctx::object() const {
  // A request without a body passes, since handle starts from an empty object, and its required
  // fields then fail one by one. A body that is an array or a plain value ends in check, which
  // throws.
  if (!body.is_object()) {
    Errors e;
    e.add("body", QStringLiteral("The request body must be a JSON object."));
    e.check();
  }
  return body;
}

}  // namespace fake

// ---------------------------------------------------------------------------------------------
// Dispatch

namespace {

// Deeper nesting than any request of the program is refused before it is decoded.
bool nestedTooDeeply(const QByteArray& body, int limit) {
  // Scans the raw bytes and counts open brackets outside strings, so {"a":"[["} has depth 1.
  // Whether the brackets match is left to the decoder.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : body) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::vector<QByteArray> segmentsOf(const QByteArray& path) {
  std::vector<QByteArray> out;
  for (const QByteArray& s : path.split('/')) {
    // Empty parts are dropped, so "/rentals//5/" and "/rentals/5" give the same two segments.
    // Route patterns are split by this function as well, which keeps the two sides comparable.
    if (!s.isEmpty()) out.push_back(s);
  }
  return out;
}

// Compares segment by segment; "{id}" takes digits and "{type}" takes lower-case letters, "_" and
// "-". With a null ctx it only tests the path, which is how handle searches the table before it
// has a context to fill.
bool matchRoute(const fake::Route& route, const std::vector<QByteArray>& segments, fake::Ctx* ctx) {
  if (route.pattern.size() != segments.size()) return false;
  std::vector<long long> ids;
  QString word;
  for (size_t i = 0; i < segments.size(); ++i) {
    const QByteArray& p = route.pattern[i];
    const QByteArray& s = segments[i];
    if (p == "{id}") {
      // Fifteen digits fit easily into long long, so the conversion below cannot overflow.
      if (s.size() > 15) return false;
      for (const char c : s) {
        if (c < '0' || c > '9') return false;
      }
      ids.push_back(s.toLongLong());
    } else if (p == "{type}") {
      if (s.size() > 40) return false;
      for (const char c : s) {
        if (!((c >= 'a' && c <= 'z') || c == '_' || c == '-')) return false;
      }
      word = QString::fromLatin1(s);
    } else if (p != s) {
      return false;
    }
  }
  // Reached after the whole path has matched, so a failed match leaves the context untouched. The
  // ids are in path order.
  if (ctx) {
    ctx->ids = std::move(ids);
    ctx->word = word;
  }
  return true;
}

}  // namespace

FakeShop::Impl::Impl() {
  googleEmail = QStringLiteral("google.user@kestrelle.test");
  googleName = QStringLiteral("Google User");
  appVersion = Json::object();
  // By default the newest version reported is the one this build carries, and the update is not
  // mandatory. A test replaces the entire reply through setAppVersionReply.
  appVersion["success"] = true;
  appVersion["latest_version"] = build_config::kAppVersion;
  appVersion["download_url"] = nullptr;
  appVersion["file_size_bytes"] = nullptr;
  appVersion["file_size_human"] = nullptr;
  appVersion["release_notes"] = nullptr;
  appVersion["is_mandatory"] = false;
  appVersion["min_supported_version"] = nullptr;

  // The auth flag decides whether handle demands a valid bearer token before it calls the handler.
  // Handlers of routes without it find user and shop ids of 0 in the context.
  const auto r = [this](const char* method, const char* path, bool auth, Handler h) {
    routes.push_back({method, segmentsOf(path), auth, std::move(h)});
  };
  // Wraps a member function as a handler. The handlers capture this, so the Impl has to stay at
  // its address for as long as the routes are used.
  const auto bind = [this](Reply (Impl::*fn)(Ctx&)) { return [this, fn](Ctx& c) { return (this->*fn)(c); }; };

  // Accounts.
  r("POST", "/register", false, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto business = f.text("business_name", Need::Required, 100);
    const auto name = f.text("name", Need::Required, 100);
    const auto email = f.email("email", Need::Required);
    const auto phone = f.text("phone", Need::Optional, 30);
    const auto password = f.text("password", Need::Required, 100);
    const auto confirmation = f.text("password_confirmation", Need::Optional, 100);
    // Added to the same list as the field errors, so one reply can report a taken email together
    // with, say, a short password.
    if (email && userByEmail(*email)) e.add("email", QStringLiteral("The email has already been taken."));
    if (password && password->size() < 6) {
      e.add("password", QStringLiteral("The password must be at least 6 characters."));
    } else if (password && confirmation.value_or(QString()) != *password) {
      // A missing confirmation is compared as an empty string and therefore fails too. The else
      // keeps a password that is too short from getting a second message.
      e.add("password", QStringLiteral("The password field confirmation does not match."));
    }
    e.check();
    const Account a = makeShop(business->trimmed(), name->trimmed(), *email, *password,
                               phone.value_or(QString()).trimmed());
    return Reply::json(201, authResponse(a.userId, a.token));
  });
  r("POST", "/login", false, [this](Ctx& c) {
    Errors e;
    Fields f(c.object(), e);
    const auto email = f.text("email", Need::Required, 150);
    const auto password = f.text("password", Need::Required, 100);
    e.check();
    User* u = userByEmail(email->trimmed());
    // An unknown email and a wrong password get the same answer.
    if (!u || passwordHash(u->salt, *password) != u->hash) {
      refuse(401, QStringLiteral("Invalid email or password."));
    }
    return Reply::json(200, authResponse(u->id, newToken(u->id)));
  });
  r("POST", "/logout", true, [this](Ctx& c) {
    // Ends the session of this request alone; other tokens of the same user stay valid until
    // revokeTokens removes them.
    tokens.erase(c.token);
    Json out = Json::object();
    out["message"] = "Logged out successfully.";
    return Reply::json(200, out);
  });
  r("GET", "/app-version", false, [this](Ctx&) { return Reply::json(200, appVersion); });

  // Rentals, customers, dashboard, sync.
  r("GET", "/rentals", true, bind(&Impl::listRentals));
  r("POST", "/rentals", true, bind(&Impl::storeRental));
  r("GET", "/rentals/{id}", true, bind(&Impl::showRental));
  r("PUT", "/rentals/{id}", true, bind(&Impl::putRental));
  r("DELETE", "/rentals/{id}", true, bind(&Impl::deleteRental));
  r("POST", "/rentals/{id}/return", true, bind(&Impl::returnRentalRoute));
  r("POST", "/rentals/{id}/receive-payment", true, bind(&Impl::receivePaymentRoute));
  r("POST", "/rentals/{id}/reopen", true, bind(&Impl::reopenRental));
  r("GET", "/rentals/{id}/pdf-a4", true, bind(&Impl::rentalPdfRoute));
  r("GET", "/customers", true, bind(&Impl::listCustomers));
  // Does not clash with the id routes, because "{id}" matches nothing but digits.
  r("GET", "/customers/lookup", true, bind(&Impl::lookupCustomer));
  r("GET", "/customers/{id}/ledger", true, bind(&Impl::customerLedger));
  r("DELETE", "/customers/{id}", true, bind(&Impl::deleteCustomer));
  r("GET", "/dashboard-summary", true, bind(&Impl::dashboardSummary));
  r("GET", "/notifications/due-rentals", true, bind(&Impl::dueRentals));
  r("POST", "/sync/push", true, bind(&Impl::syncPush));
  r("GET", "/sync/pull", true, bind(&Impl::syncPull));

  // These add to the same table. On lookup the first entry that fits both path and method wins, so
  // a later duplicate would have no effect.
  addRecordRoutes(routes);
  addSettingsRoutes(routes);
}

// Works in a fixed order: find the route, check the token, decode the body, call the handler.
// nullopt means the path is not one of the shop's and leaves the answer to the caller. Refusals
// thrown at any stage become replies in the catch blocks, so handlers need no error handling of
// their own.
std::optional<Reply> FakeShop::Impl::handle(const RecordedRequest& request) {
  try {
    const QByteArray path = request.path();
    // This address lies outside "/api/", so it has to be handled before the prefix test, which
    // would turn it away.
    if (path == "/o/oauth2/v2/auth") {
      if (request.method != "GET") refuse(405, QStringLiteral("Method not allowed."));
      return googleAuthorize(request);
    }
    if (!path.startsWith("/api/")) return std::nullopt;
    // Dropping four characters removes "/api" and keeps the slash: "/api/rentals/5" is matched as
    // "/rentals/5".
    const std::vector<QByteArray> segments = segmentsOf(path.mid(4));

    const fake::Route* route = nullptr;
    bool pathKnown = false;
    for (const auto& candidate : routes) {
      if (!matchRoute(candidate, segments, nullptr)) continue;
      // The search goes on after a path match with another method. Remembering it separates a
      // known path used with the wrong method, answered with 405, from an unknown path, answered
      // with nullopt.
      pathKnown = true;
      if (candidate.method == request.method) {
        route = &candidate;
        break;
      }
    }
    if (!route) {
      if (!pathKnown) return std::nullopt;
      refuse(405, QStringLiteral("The %1 method is not supported for this route.")
                      .arg(QString::fromLatin1(request.method)));
    }

    Ctx ctx{request, QUrlQuery(QString::fromUtf8(request.query())), Json::object(), {}, {}, 0, 0, {}};
    // Matches the chosen route a second time, now to store the ids and the word from the path.
    matchRoute(*route, segments, &ctx);

    if (route->auth) {
      const QByteArray header = request.header("Authorization").trimmed();
      QByteArray token;
      // Seven is the length of "bearer " with its space. The scheme is compared without regard to
      // case, and a header holding no more than the scheme leaves the token empty.
      if (header.size() > 7 && header.left(7).compare("bearer ", Qt::CaseInsensitive) == 0) {
        token = header.mid(7).trimmed();
      }
      const auto t = tokens.find(token);
      // An unknown token and a token whose user is gone both end at users.end(), so a single test
      // below covers them.
      const auto u = t == tokens.end() ? users.end() : users.find(t->second);
      if (token.isEmpty() || u == users.end()) refuse(401, QStringLiteral("Unauthenticated."));
      ctx.token = token;
      ctx.userId = u->first;
      // The shop comes from the token's user, not from the request. Handlers pass it to find and
      // all, which is what keeps one shop's records apart from another's.
      ctx.tenantId = u->second.tenantId;
    }

    // Comes after the token check, so a caller who is not signed in gets 401 even when the body is
    // malformed. An empty body leaves the empty object set above.
    if (!request.body.trimmed().isEmpty()) {
      const QString bad = QStringLiteral("The request body is not valid JSON.");
      if (nestedTooDeeply(request.body, 64)) refuseField("body", QStringLiteral("The request body is nested too deeply."));
      try {
        ctx.body = decodeJson(request.body);
      } catch (const AppError&) {
        // Turns a decoding failure into a 422 for the client; uncaught, it would not be answered
        // as a refusal.
        refuseField("body", bad);
      }
    }
    return route->handler(ctx);
  } catch (const fake::Refusal& r) {
    return Reply::json(r.status, r.body);
  } catch (const std::exception& e) {
    // An unexpected exception is logged with method and path and answered with 500, so the program
    // under test sees a server error while the test log shows the cause.
    qWarning("fake shop: %s %s failed: %s", request.method.constData(), request.path().constData(), e.what());
    Json body = Json::object();
    body["message"] = "Server Error";
    return Reply::json(500, body);
  }
}

// ---------------------------------------------------------------------------------------------
// Store

QString FakeShop::Impl::stamp() {
  // Strictly increasing, even when the clock stands still or is set back: with the clock fixed at
  // 1000, two calls give 1000 and 1001. Records changed within one millisecond therefore still
  // have distinct, ordered times.
  lastStamp = std::max(now().toMSecsSinceEpoch(), lastStamp + 1);
  return stampText(lastStamp);
}

qint64 FakeShop::Impl::pullTime() {
  // Does not fall behind the latest stamp, and remembers the result. The next stamp is at least 1
  // ms later, so a change made after a pull carries a later time than the pull did.
  lastStamp = std::max(now().toMSecsSinceEpoch(), lastStamp);
  return lastStamp;
}

namespace {
// Records of these two kinds get a deleted_at member in add; erase is the other way for a record
// to go, and it leaves nothing behind.
bool softDeletes(const std::string& entity) { return entity == "items" || entity == "rentals"; }
bool isDeleted(const Json& record) {
  const Json& d = json_read::member(record, "deleted_at");
  return !d.is_null();
}
}  // namespace

Json& FakeShop::Impl::add(long long tenantId, const std::string& entity, Json fields) {
  // A positive id in the fields is kept, otherwise the next free one is used. Ids are counted per
  // entity across all shops. Raising the counter to the given id prevents later collisions: after
  // inserting id 10 the next is 11. Adding under an id already in the table replaces that record.
  long long id = fields.is_object() ? idOf(fields, "id") : 0;
  if (id <= 0) id = nextIds[entity] + 1;
  nextIds[entity] = std::max(nextIds[entity], id);
  Json rec = Json::object();
  rec["id"] = id;
  if (fields.is_object()) {
    for (auto& [k, v] : fields.items()) {
      if (k != "id") rec[k] = std::move(v);
    }
  }
  if (!rec.contains("client_uuid") || !rec["client_uuid"].is_string()) {
    // A record created without a client_uuid gets one derived from shop, entity and id, so
    // findByUuid can reach it too.
    rec["client_uuid"] = uuidFor(tenantId, entity, id).toStdString();
  }
  // Overrides a tenant_id given in the fields. A given created_at is kept, which lets a test
  // backdate a record, while updated_at is set to a fresh stamp regardless.
  rec["tenant_id"] = tenantId;
  const QString s = stamp();
  if (!rec.contains("created_at")) rec["created_at"] = s.toStdString();
  rec["updated_at"] = s.toStdString();
  if (softDeletes(entity) && !rec.contains("deleted_at")) rec["deleted_at"] = nullptr;
  Json& slot = tables[entity][id];
  slot = std::move(rec);
  return slot;
}

Json* FakeShop::Impl::find(long long tenantId, const std::string& entity, long long id, bool withDeleted) {
  const auto t = tables.find(entity);
  if (t == tables.end()) return nullptr;
  const auto r = t->second.find(id);
  if (r == t->second.end()) return nullptr;
  // A record of another shop looks exactly like a missing one, so callers cannot tell that it
  // exists.
  if (idOf(r->second, "tenant_id") != tenantId) return nullptr;
  if (!withDeleted && isDeleted(r->second)) return nullptr;
  return &r->second;
}

const Json* FakeShop::Impl::find(long long tenantId, const std::string& entity, long long id,
                                 bool withDeleted) const {
  // The cast is sound because the non-const version merely reads; the result is const again for
  // the caller.
  return const_cast<Impl*>(this)->find(tenantId, entity, id, withDeleted);
}

Json& FakeShop::Impl::get(long long tenantId, const std::string& entity, long long id, const QString& what) {
  Json* r = find(tenantId, entity, id);
  if (!r) notFound(what);
  return *r;
}

Json* FakeShop::Impl::findByUuid(long long tenantId, const std::string& entity, const QString& uuid) {
  if (uuid.isEmpty()) return nullptr;
  // Deleted records are searched as well, so a uuid that was used once is still recognised after
  // its record was soft-deleted. The search runs through all records of the shop's entity.
  for (Json* r : all(tenantId, entity, true)) {
    if (str(*r, "client_uuid") == uuid) return r;
  }
  return nullptr;
}

// The pointers lead into the store itself: writing through them changes the records, and erasing a
// record leaves its pointer dangling. An entity with no table gives an empty list.
std::vector<Json*> FakeShop::Impl::all(long long tenantId, const std::string& entity, bool withDeleted) {
  std::vector<Json*> out;
  const auto t = tables.find(entity);
  if (t == tables.end()) return out;
  for (auto& [id, rec] : t->second) {
    if (idOf(rec, "tenant_id") != tenantId) continue;
    if (!withDeleted && isDeleted(rec)) continue;
    out.push_back(&rec);
  }
  return out;
}

std::vector<const Json*> FakeShop::Impl::all(long long tenantId, const std::string& entity, bool withDeleted) const {
  std::vector<const Json*> out;
  for (Json* r : const_cast<Impl*>(this)->all(tenantId, entity, withDeleted)) out.push_back(r);
  return out;
}

void FakeShop::Impl::touch(Json& record) { record["updated_at"] = stamp().toStdString(); }

void FakeShop::Impl::erase(const std::string& entity, long long id) {
  const auto t = tables.find(entity);
  // Removes the record outright and ignores an unknown id. The shop is not checked here, so the
  // caller must have made sure that the record belongs to it.
  if (t != tables.end()) t->second.erase(id);
}

QString FakeShop::Impl::nextNumber(long long tenantId, const std::string& counter, const char* prefix) {
  // Each shop counts separately under each counter name, starting at 1. With the prefix "R-" the
  // seventh number is "R-0007"; from 10000 on the number simply grows longer.
  const long long n = ++tenant(tenantId).counters[counter];
  return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString FakeShop::Impl::uuidFor(long long tenantId, const std::string& entity, long long id) const {
  static const QUuid ns(QStringLiteral("6f0b5a52-3d1e-4a51-9f5e-6b1c9e0d2a41"));
  // A version 5 UUID is computed from its name, here for example "3/items/12", so the same record
  // gets the same uuid in each run.
  return QUuid::createUuidV5(ns, QStringLiteral("%1/%2/%3").arg(tenantId).arg(qstr(entity)).arg(id))
      .toString(QUuid::WithoutBraces);
}

fake::Tenant& FakeShop::Impl::tenant(long long tenantId) {
  const auto t = tenants.find(tenantId);
  // An unknown shop raises the internal Refusal. Public functions that come through here wrap the
  // call in refusedAsException so that tests receive a Refused instead.
  if (t == tenants.end()) notFound(QStringLiteral("Shop"));
  return t->second;
}

const fake::Tenant& FakeShop::Impl::tenant(long long tenantId) const {
  return const_cast<Impl*>(this)->tenant(tenantId);
}

// ---------------------------------------------------------------------------------------------
// Accounts

fake::User* FakeShop::Impl::userByEmail(const QString& email) {
  const QString e = email.trimmed();
  // Searches the users of all shops and ignores case, so registration treats an email as taken
  // even when another shop uses it.
  for (auto& [id, u] : users) {
    if (u.email.compare(e, Qt::CaseInsensitive) == 0) return &u;
  }
  return nullptr;
}

QString FakeShop::Impl::newToken(long long userId) {
  const QByteArray token = randomHex(20);
  // Adds to the user's tokens without ending earlier ones, so several sessions can be open at
  // once.
  tokens[token] = userId;
  return QString::fromLatin1(token);
}

Json FakeShop::Impl::userJson(const fake::User& user) const {
  Json u = Json::object();
  u["id"] = user.id;
  u["name"] = user.name.toStdString();
  u["email"] = user.email.toStdString();
  u["tenant_id"] = user.tenantId;
  const auto t = tenants.find(user.tenantId);
  u["business_name"] = t == tenants.end() ? std::string() : str(t->second.business, "business_name").toStdString();
  return u;
}

// Adds the role and the creation time but leaves out the business name that userJson includes.
// Salt and hash appear in neither.
Json FakeShop::Impl::memberJson(const fake::User& user) const {
  Json u = Json::object();
  u["id"] = user.id;
  u["name"] = user.name.toStdString();
  u["email"] = user.email.toStdString();
  u["role"] = user.role.toStdString();
  u["tenant_id"] = user.tenantId;
  u["created_at"] = user.createdAt.toStdString();
  return u;
}

Json FakeShop::Impl::authResponse(long long userId, const QString& token) const {
  Json out = Json::object();
  out["token"] = token.toStdString();
  out["user"] = userJson(users.at(userId));
  return out;
}

FakeShop::Account FakeShop::Impl::makeUser(long long tenantId, const QString& name, const QString& email,
                                           const QString& password, const QString& role) {
  User u;
  u.id = nextUserId++;
  u.tenantId = tenantId;
  u.name = name;
  u.email = email.trimmed();
  u.salt = randomHex(8);
  // The stored user keeps salt and hash. The plain password goes into the returned Account alone,
  // where a test can use it to sign in.
  u.hash = passwordHash(u.salt, password);
  u.role = role;
  u.createdAt = stamp();
  users[u.id] = u;
  Account a;
  a.userId = u.id;
  a.tenantId = tenantId;
  a.name = name;
  a.email = u.email;
  a.password = password;
  a.businessName = str(tenant(tenantId).business, "business_name");
  a.token = newToken(u.id);
  return a;
}

FakeShop::Account FakeShop::Impl::makeShop(const QString& businessName, const QString& name,
                                           const QString& email, const QString& password,
                                           const QString& phone) {
  Tenant t;
  t.id = nextTenantId++;
  initTenantSettings(t, businessName, email.trimmed(), phone);
  // Stored before makeUser runs, because makeUser reads the business name back from the shop.
  tenants[t.id] = t;
  // A new shop starts with one active default location, so it does not begin with an empty list.
  Json location = Json::object();
  location["name"] = "Main Store";
  location["address"] = "";
  location["is_active"] = true;
  location["is_default"] = true;
  add(t.id, "locations", location);
  return makeUser(t.id, name, email, password, QStringLiteral("owner"));
}

// ---------------------------------------------------------------------------------------------
// Public interface

Json FakeShop::Account::sessionUser() const {
  // The same members as userJson, so a test can set up a signed-in session without going through
  // the login route.
  Json user = Json::object();
  user["id"] = userId;
  user["name"] = name.toStdString();
  user["email"] = email.toStdString();
  user["tenant_id"] = tenantId;
  user["business_name"] = businessName.toStdString();
  return user;
}

// The base class is initialised first, so the message is read from the body before the body is
// moved into its member.
FakeShop::Refused::Refused(int status, Json body)
    : std::runtime_error(json_read::stringOf(body, "message").toStdString()), status(status), body(std::move(body)) {}

FakeShop::FakeShop() : d(std::make_unique<Impl>()) {}
FakeShop::~FakeShop() = default;

void FakeShop::install(FakeShopServer& server) {
  // The server keeps the handler and may outlive the shop. Once the shop is gone the weak pointer
  // has expired, and the handler returns before it touches this.
  std::weak_ptr<const bool> alive = alive_;
  server.setHandler([this, alive](const RecordedRequest& request) -> std::optional<Reply> {
    if (alive.expired()) return std::nullopt;
    return handle(request);
  });
}

std::optional<Reply> FakeShop::handle(const RecordedRequest& request) { return d->handle(request); }

void FakeShop::setClock(std::function<QDateTime()> clock) { d->clock = std::move(clock); }

QDateTime FakeShop::now() const { return d->now(); }

namespace {
// Converts the internal Refusal into the public Refused with the same status and body, because
// these calls do not pass through handle, where a refusal would become a reply.
template <typename F>
auto refusedAsException(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const fake::Refusal& r) {
    throw FakeShop::Refused(r.status, r.body);
  }
}
}  // namespace

FakeShop::Account FakeShop::addShop(const QString& businessName, const QString& ownerName,
                                    const QString& email, const QString& password) {
  return d->makeShop(businessName, ownerName, email, password);
}

FakeShop::Account FakeShop::addUser(long long tenantId, const QString& name, const QString& email,
                                    const QString& password) {
  // Users added this way are "staff"; the one created along with a shop is its "owner".
  return refusedAsException([&] { return d->makeUser(tenantId, name, email, password, QStringLiteral("staff")); });
}

QString FakeShop::issueToken(long long userId) {
  // Checked here because newToken itself would store a token for an id that has no user.
  if (!d->users.count(userId)) throw Refused(404, Json::object());
  return d->newToken(userId);
}

void FakeShop::revokeTokens(long long userId) {
  for (auto it = d->tokens.begin(); it != d->tokens.end();) {
    // Erasing returns the following entry, so the loop moves on without using the iterator it has
    // just invalidated.
    it = it->second == userId ? d->tokens.erase(it) : std::next(it);
  }
}

bool FakeShop::isTokenValid(const QString& token) const { return d->tokens.count(token.toLatin1()) > 0; }

FakeShop::Account FakeShop::seedDemo() { return refusedAsException([&] { return d->seedDemo(); }); }

long long FakeShop::insert(long long tenantId, const std::string& entity, Json fields) {
  return refusedAsException([&] {
    // Called for its check alone: an unknown shop is refused before anything is stored.
    d->tenant(tenantId);
    return idOf(d->add(tenantId, entity, std::move(fields)), "id");
  });
}

void FakeShop::update(long long tenantId, const std::string& entity, long long id, const Json& changes) {
  refusedAsException([&] {
    // Finds deleted records too, so a test can bring one back by setting deleted_at to null.
    Json* r = d->find(tenantId, entity, id, true);
    if (!r) notFound(QStringLiteral("Record"));
    // Replaces whole top-level members; a nested object or array is not merged. The touch
    // afterwards overrides an updated_at given in the changes.
    for (const auto& [k, v] : changes.items()) (*r)[k] = v;
    d->touch(*r);
    return 0;
  });
}

Json FakeShop::createRental(long long tenantId, const Json& creationBody) {
  return refusedAsException([&] { return d->rentalView(d->createRentalRecord(tenantId, creationBody)); });
}

Json FakeShop::returnRental(long long tenantId, long long rentalId, const Json& returnBody) {
  return refusedAsException([&] {
    Json& rental = d->get(tenantId, "rentals", rentalId, QStringLiteral("Rental"));
    d->applyReturn(tenantId, rental, returnBody);
    return d->rentalView(rental);
  });
}

Json FakeShop::receivePayment(long long tenantId, long long rentalId, const Json& paymentBody) {
  return refusedAsException([&] {
    const RecordedRequest none;
    // Calls the route's handler directly, without handle and its token check. The context
    // therefore carries the body, the rental id and the shop by hand, with an empty request and no
    // user.
    Ctx c{none, {}, paymentBody, {rentalId}, {}, 0, tenantId, {}};
    (void)d->receivePaymentRoute(c);
    return d->rentalView(*d->find(tenantId, "rentals", rentalId));
  });
}

Json FakeShop::record(long long tenantId, const std::string& entity, long long id) const {
  // Includes deleted records, so a test can inspect one after its removal. An unknown id gives
  // JSON null rather than an exception.
  const Json* r = d->find(tenantId, entity, id, true);
  if (!r) return nullptr;
  return d->view(entity, *r);
}

Json FakeShop::records(long long tenantId, const std::string& entity) const { return d->list(tenantId, entity); }

int FakeShop::appliedSyncOperations(long long tenantId) const {
  const auto it = d->syncApplied.find(tenantId);
  // A shop that has not synchronised yet has no entry and reads as 0.
  return it == d->syncApplied.end() ? 0 : it->second;
}

Json FakeShop::businessSettings(long long tenantId) const {
  // The lambda returns by value, so the caller gets a copy and changes to it do not reach the
  // shop.
  return refusedAsException([&] { return d->tenant(tenantId).business; });
}

void FakeShop::setBusinessSettings(long long tenantId, const Json& changes) {
  refusedAsException([&] {
    Json& b = d->tenant(tenantId).business;
    // Members not named in the changes keep their values.
    for (const auto& [k, v] : changes.items()) b[k] = v;
    return 0;
  });
}

void FakeShop::setPin(long long tenantId, const QString& pin, const Json& flags) {
  refusedAsException([&] {
    Tenant& t = d->tenant(tenantId);
    // An empty PIN removes the stored one; otherwise each call draws a new salt. The flags below
    // are merged in either case, so they can be changed together with the removal.
    if (pin.isEmpty()) {
      t.pinSalt.clear();
      t.pinHash.clear();
    } else {
      t.pinSalt = randomHex(8);
      t.pinHash = passwordHash(t.pinSalt, pin);
    }
    for (const auto& [k, v] : flags.items()) t.pinFlags[k] = v;
    return 0;
  });
}

Json FakeShop::settingsList(long long tenantId, const std::string& name) const {
  return refusedAsException([&] {
    const Tenant& t = d->tenant(tenantId);
    const auto it = t.lists.find(name);
    // JSON null stands for a list that has not been set, as distinct from one set to an empty
    // array.
    return it == t.lists.end() ? Json(nullptr) : it->second;
  });
}

void FakeShop::setSettingsList(long long tenantId, const std::string& name, const Json& reply) {
  refusedAsException([&] {
    d->tenant(tenantId).lists[name] = reply;
    return 0;
  });
}

void FakeShop::setGoogleAccount(const QString& email, const QString& name) {
  d->googleEmail = email;
  d->googleName = name;
}

QString FakeShop::issueGoogleCode(const QString& email, const QString& name, const QString& codeChallenge,
                                  const QString& redirectUri) {
  const QString code = QStringLiteral("4/") + QString::fromLatin1(randomHex(16));
  // The code is the key to what was agreed when it was issued: the challenge, the redirect address
  // and the account. Each call makes a new code and leaves earlier grants in place.
  d->grants[code] = Grant{codeChallenge, redirectUri, email, name};
  return code;
}

// Replaces the reply as a whole, so members left out here do not fall back to the defaults from
// the constructor.
void FakeShop::setAppVersionReply(const Json& reply) { d->appVersion = reply; }

void FakeShop::addSupportReply(long long tenantId, const QString& text) {
  refusedAsException([&] {
    d->tenant(tenantId);
    Json m = Json::object();
    m["sender_type"] = "admin";
    m["message"] = text.toStdString();
    m["message_type"] = "text";
    // The null marks the message as not yet read by the shop.
    m["read_by_tenant_at"] = nullptr;
    d->add(tenantId, "support_messages", m);
    return 0;
  });
}

}  // namespace test_support
