#include "screens/rentals/add_rental_screen_logic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"

namespace rental_form {

using json_read::member;

// --- Cart ---------------------------------------------------------------------------------------

const CartLine* Cart::find(long long itemId) const {
  for (const Entry& e : lines_) {
    if (e.first == itemId) return &e.second;
  }
  return nullptr;
}

void Cart::put(long long itemId, CartLine line) {
  for (Entry& e : lines_) {
    if (e.first == itemId) {
      e.second = std::move(line);
      return;
    }
  }
  lines_.emplace_back(itemId, std::move(line));
}

void Cart::remove(long long itemId) {
  lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                              [itemId](const Entry& e) { return e.first == itemId; }),
               lines_.end());
}

void Cart::replaceEdited(long long editedId, long long newId, CartLine line) {
  if (newId != editedId) remove(editedId);
  put(newId, std::move(line));
}

double Cart::total() const {
  double sum = 0;
  for (const Entry& e : lines_) {
    sum += e.second.rate * double(e.second.qty) * double(e.second.days);
  }
  return sum;
}

long long Cart::units() const {
  long long sum = 0;
  for (const Entry& e : lines_) sum += e.second.qty;
  return sum;
}

Json Cart::lineObjects() const {
  Json list = Json::array();
  for (const Entry& e : lines_) {
    Json line = Json::object();
    line["item_id"] = e.first;
    line["quantity"] = e.second.qty;
    line["billing_days"] = e.second.days;
    line["rate_amount"] = e.second.rate;
    list.push_back(std::move(line));
  }
  return list;
}

// --- Reading records ----------------------------------------------------------------------------

namespace {

const Json* findById(const Json& list, long long id) {
  if (!list.is_array()) return nullptr;
  for (const Json& entry : list) {
    if (json_read::readId(entry, "id") == id) return &entry;
  }
  return nullptr;
}

}  // namespace

std::optional<Cart::Entry> lineFromRentalItem(const Json& element, const Json& items) {
  const std::optional<long long> itemId = json_read::readId(element, "item_id");
  if (!itemId) return std::nullopt;
  Json item = member(element, "item");
  if (!item.is_object()) {
    const Json* loaded = findById(items, *itemId);
    if (!loaded) return std::nullopt;
    item = *loaded;
  }
  CartLine line;
  const double rateAmount = json_read::readAmount(element, "rate_amount");
  const double dailyRate = json_read::readAmount(element, "daily_rate");
  if (rateAmount > 0) {
    line.rate = rateAmount;
  } else if (dailyRate > 0) {
    line.rate = dailyRate;
  } else {
    line.rate = json_read::readAmount(item, "daily_rate");
  }
  const long long billingDays = json_read::readWhole(member(element, "billing_days"), 0);
  line.days = billingDays >= 1 ? billingDays : json_read::readWhole(member(element, "days"), 1);
  line.qty = json_read::readWhole(member(element, "quantity"), 1);
  line.item = std::move(item);
  return Cart::Entry{*itemId, std::move(line)};
}

Cart::Entry lineFromPosItem(const Json& posLine) {
  const Json& item = member(posLine, "item");
  if (!item.is_object()) throw AppError(QStringLiteral("the line has no item"));
  const std::optional<long long> id = json_read::readId(item, "id");
  if (!id) throw AppError(QStringLiteral("the item's id is not an integer"));

  CartLine line;
  const Json& rate = member(posLine, "rate");
  if (!rate.is_null()) {
    if (!rate.is_number()) throw AppError(QStringLiteral("the rate is not a number"));
    line.rate = rate.get<double>();
    if (!std::isfinite(line.rate)) throw AppError(QStringLiteral("the rate is not a number"));
  } else {
    const Json& daily = member(item, "daily_rate");
    line.rate = json_read::readAmount(daily.is_null() ? member(item, "rate_amount") : daily);
  }

  const Json& qty = member(posLine, "qty");
  if (qty.is_null()) {
    line.qty = 1;
  } else if (qty.is_number_unsigned()) {
    const auto value = qty.get<unsigned long long>();
    if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
      throw AppError(QStringLiteral("the quantity is out of range"));
    }
    line.qty = static_cast<long long>(value);
  } else if (qty.is_number_integer()) {
    line.qty = qty.get<long long>();
  } else if (qty.is_number_float()) {
    const double whole = std::trunc(qty.get<double>());
    if (!std::isfinite(whole) || std::abs(whole) > 1e15) {
      throw AppError(QStringLiteral("the quantity is out of range"));
    }
    line.qty = static_cast<long long>(whole);
  } else {
    throw AppError(QStringLiteral("the quantity is not a number"));
  }
  line.days = 1;
  line.item = item;
  return {*id, std::move(line)};
}

QString startDateOf(const Json& startDatetime) {
  const QString text = json_read::textForm(startDatetime);
  // A time written with a zone is a UTC time: its day is the local one. Text that does not read
  // as a date keeps what stands before "T".
  if (const std::optional<QDateTime> moment = formats::parseIsoLocal(text)) {
    return formats::isoDate(moment->date());
  }
  return formats::datePart(text);
}

QString wholeNumberText(double amount) {
  if (!std::isfinite(amount)) return QStringLiteral("0");
  const double rounded = std::round(amount);  // halves away from zero
  if (rounded == 0) return QStringLiteral("0");
  return QString::number(rounded, 'f', 0);
}

QString exactAmountText(double amount) {
  if (!std::isfinite(amount) || amount == 0) return QStringLiteral("0");
  char buffer[400];
  const auto out = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed);
  if (out.ec != std::errc()) return QStringLiteral("0");
  return QString::fromLatin1(buffer, int(out.ptr - buffer));
}

std::optional<double> itemRate(const Json& item) {
  const Json& daily = member(item, "daily_rate");
  return json_read::tryReadAmount(daily.is_null() ? member(item, "rate_amount") : daily);
}

long long itemStock(const Json& item) { return json_read::readWhole(member(item, "quantity"), 0); }

QString itemName(const Json& item, const QString& fallback) {
  return json_read::textOf(item, "name", fallback);
}

// --- Texts --------------------------------------------------------------------------------------

QString money(double amount) { return QStringLiteral("Rs ") + formats::fmt(std::abs(amount)); }

namespace {
const typed_number::AmountRule kSignedAmount{true, typed_number::kLargestAmount};
const typed_number::CountRule kSignedCount{true, typed_number::kLargestCount};
}  // namespace

double fieldAmount(const QString& text) { return typed_number::readAmount(text, kSignedAmount).value; }

bool isAmountText(const QString& text) { return !amountFieldProblem(QString(), text); }

std::optional<QString> amountFieldProblem(const QString& label, const QString& text) {
  const typed_number::Amount a = typed_number::readAmount(text, kSignedAmount);
  if (a.ok() || a.fault == typed_number::Fault::Empty) return std::nullopt;
  if (a.fault == typed_number::Fault::NotNumber) return label + QStringLiteral(" must be a number");
  return typed_number::faultText(label, a.fault, kSignedAmount);
}

QString dateStr(const QDate& date) { return formats::isoDate(date); }

std::optional<QString> startDatetime(const QString& startField, const QTime& now) {
  if (startField.isEmpty()) return std::nullopt;
  return startField + u' ' + now.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QString> cnicExpiryToSend(const QString& expiryField) {
  const QString text = formats::datePart(expiryField.trimmed());
  // Only the YYYY-MM-DD form, so that what goes out is what was typed.
  if (text.size() != 10) return std::nullopt;
  const QDate day = QDate::fromString(text, Qt::ISODate);
  if (!day.isValid()) return std::nullopt;
  return formats::isoDate(day);
}

std::optional<QString> editedStartForFirstDayFree(const QString& storedStartDay, bool storedFree, bool on) {
  const QDate stored = QDate::fromString(storedStartDay, Qt::ISODate);
  if (!stored.isValid()) return std::nullopt;
  int shift = 0;
  if (on && !storedFree) shift = 1;
  if (!on && storedFree) shift = -1;
  return formats::isoDate(stored.addDays(shift));
}

QString cnicDigits(const QString& text) {
  QString digits;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') digits += c;
  }
  return digits;
}

QString lineDetail(const CartLine& line) {
  return QString::number(line.qty) + QStringLiteral(" × Rs ") + formats::fmt(std::abs(line.rate)) +
         QStringLiteral(" × ") + QString::number(line.days) + QStringLiteral(" day") +
         (line.days >= 2 ? QStringLiteral("s") : QString());
}

QString quickInfo(const Cart& cart) {
  return QString::number(cart.size()) + QStringLiteral(" items • ") + QString::number(cart.units()) +
         QStringLiteral(" units total");
}

// --- The customer choice ------------------------------------------------------------------------

Json CustomerChoice::pendingEntry(const QString& name) {
  Json entry = Json::object();
  entry["id"] = kPendingId;
  entry["name"] = jsonString(name);
  entry["_pending"] = true;
  return entry;
}

bool CustomerChoice::hasPending() const {
  return std::any_of(customers_.begin(), customers_.end(),
                     [](const Json& c) { return json_read::isTrue(c, "_pending"); });
}

void CustomerChoice::removePending() {
  Json kept = Json::array();
  for (const Json& c : customers_) {
    if (!json_read::isTrue(c, "_pending")) kept.push_back(c);
  }
  customers_ = std::move(kept);
}

void CustomerChoice::setLoaded(const Json& list) {
  Json merged = Json::array();
  for (const Json& c : customers_) {
    if (json_read::isTrue(c, "_pending")) {
      merged.push_back(c);
      break;
    }
  }
  if (list.is_array()) {
    for (const Json& c : list) merged.push_back(c);
  }
  customers_ = std::move(merged);
}

void CustomerChoice::foundCustomer(std::optional<long long> id) {
  removePending();
  selectedId_ = id;
}

void CustomerChoice::foundNobody(const QString& billingName) {
  removePending();
  const QString name = billingName.trimmed();
  if (!name.isEmpty()) {
    customers_.insert(customers_.begin(), pendingEntry(name));
    selectedId_ = kPendingId;
  } else {
    selectedId_.reset();
  }
}

void CustomerChoice::billingNameChanged(const QString& digits, const QString& billingName) {
  if (hasRegistered()) return;
  const QString name = billingName.trimmed();
  if (!name.isEmpty() && digits.size() == 13) {
    for (Json& c : customers_) {
      if (json_read::isTrue(c, "_pending")) {
        c = pendingEntry(name);
        return;
      }
    }
    customers_.insert(customers_.begin(), pendingEntry(name));
    selectedId_ = kPendingId;
    return;
  }
  if (name.isEmpty() && selectedId_ == kPendingId) {
    removePending();
    selectedId_.reset();
  }
}

std::optional<long long> CustomerChoice::idToSend() const {
  if (selectedId_ == kPendingId) return std::nullopt;
  return selectedId_;
}

std::vector<CustomerChoice::Option> CustomerChoice::options() const {
  std::vector<Option> out;
  for (const Json& c : customers_) {
    // The customer still to be made is the one entry under the form's own id.
    const bool pending = json_read::isTrue(c, "_pending");
    const std::optional<long long> id = pending ? std::optional<long long>(kPendingId) : json_read::readId(c, "id");
    if (!id) continue;
    QString text = json_read::textOf(c, "name", QStringLiteral("Unknown"));
    if (pending) text += QStringLiteral("  (new)");
    out.push_back({*id, text});
  }
  return out;
}

// --- The item sheet -----------------------------------------------------------------------------

double sheetTotal(const QString& rate, const QString& days, const QString& qty) {
  const double r = typed_number::readAmount(rate, kSignedAmount).value;
  const typed_number::Count d = typed_number::readCount(days, kSignedCount);
  const typed_number::Count q = typed_number::readCount(qty, kSignedCount);
  return r * double(d.ok() ? d.value : 1) * double(q.ok() ? q.value : 1);
}

std::optional<SheetValues> checkSheet(const QString& rate, const QString& days, const QString& qty) {
  SheetValues v;
  // An empty rate is no rate; empty days and quantity mean one.
  const typed_number::Amount r = typed_number::readAmount(rate);
  if (!r.ok()) return std::nullopt;
  v.rate = r.value;
  if (!days.trimmed().isEmpty()) {
    const typed_number::Count d = typed_number::readCount(days);
    if (!d.ok()) return std::nullopt;
    v.days = d.value;
  }
  if (!qty.trimmed().isEmpty()) {
    const typed_number::Count q = typed_number::readCount(qty);
    if (!q.ok()) return std::nullopt;
    v.qty = q.value;
  }
  if (v.rate <= 0 || v.days <= 0 || v.qty <= 0) return std::nullopt;
  return v;
}

}  // namespace rental_form
