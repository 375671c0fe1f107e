#pragma once
// The rental form's bookkeeping apart from its widgets: the cart of item lines and its figures,
// reading an edited rental and point-of-sale lines into cart lines, the customer choice with the
// pending new customer, the item sheet's checks and the texts the form shows and sends.
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

namespace rental_form {

// One line of the rental: an item handed out at a rate per unit and day.
struct CartLine {
  Json item = Json::object();  // the Item record (at least `id` and `name`)
  double rate = 0;             // rupees per unit and day
  long long qty = 1;           // units
  long long days = 1;          // days billed
};

// The rental's lines keyed by item id, one line per item, in the order they were added.
class Cart {
public:
  using Entry = std::pair<long long, CartLine>;

  bool isEmpty() const { return lines_.empty(); }
  int size() const { return int(lines_.size()); }
  const std::vector<Entry>& lines() const { return lines_; }
  const CartLine* find(long long itemId) const;
  // Replaces the item's line in its place, or adds the line at the end.
  void put(long long itemId, CartLine line);
  void remove(long long itemId);
  void clear() { lines_.clear(); }
  // The edit of the line under `editedId` answered a line of `newId`: the same item replaces
  // the line in its place; another item drops the edited line and is put under its own id.
  void replaceEdited(long long editedId, long long newId, CartLine line);

  // The sum of rate x qty x days over the lines.
  double total() const;
  // The sum of the quantities.
  long long units() const;
  // The request bodies' `items`: {item_id, quantity, billing_days, rate_amount} per line, in
  // cart order.
  Json lineObjects() const;

private:
  std::vector<Entry> lines_;
};

// --- Reading records ----------------------------------------------------------------------------

// A line of the edited rental's `rental_items`, with its item id; nothing when the element has
// no integer `item_id`, or has no `item` and `items` (the loaded item list) has none of that id.
std::optional<Cart::Entry> lineFromRentalItem(const Json& element, const Json& items);
// A point-of-sale line {item, qty, rate} as a cart line of 1 day. Throws AppError when it
// cannot be read (no item, an id that is not an integer, a rate or quantity that is not a number).
Cart::Entry lineFromPosItem(const Json& posLine);
// The start field's text for an edited rental's `start_datetime`: the local day of the time it
// names (a time written with a zone, Z or an offset, is converted), or the text before "T" when it
// does not read as a date.
QString startDateOf(const Json& startDatetime);
// An amount written as the nearest whole number (an exact half away from zero), no fraction:
// 1500.4 -> "1500", 1500.6 -> "1501", -0.2 -> "0".
QString wholeNumberText(double amount);
// An amount as an edited record holds it, for a field that shows it again: the fewest digits that
// read back as the same number, no exponent, no fraction when it is whole: 1500.4 -> "1500.4",
// 1500.0 -> "1500", -0.0 -> "0"; a non-finite amount gives "0".
QString exactAmountText(double amount);
// The daily rate the item offers: `daily_rate`, or `rate_amount` when `daily_rate` is absent or
// null, read as a decimal number; nothing when it does not read.
std::optional<double> itemRate(const Json& item);
// The item's stock: `quantity` read as a whole number (unreadable 0).
long long itemStock(const Json& item);
// The item's name, or `fallback` when it has none.
QString itemName(const Json& item, const QString& fallback);

// --- Texts --------------------------------------------------------------------------------------

// The money text of the form: "Rs " and the absolute amount, whole, grouped by commas.
QString money(double amount);
// A field's amount: the text read by the forms' shared rule (core/typed_number.h), a minus sign
// allowed; empty or unreadable counts as 0.
double fieldAmount(const QString& text);
// Whether a field's text can be sent as an amount: empty, or a number by that rule.
bool isAmountText(const QString& text);
// Why a field's text cannot be sent as an amount ("Discount (Rs) must be a number"), or nothing.
std::optional<QString> amountFieldProblem(const QString& label, const QString& text);
// yyyy-MM-dd.
QString dateStr(const QDate& date);
// The start date-time sent on save: the start field's text, a blank and the time of day
// HH:mm:ss; nothing when the field is empty.
std::optional<QString> startDatetime(const QString& startField, const QTime& now);
// The CNIC expiry field as the creation body sends it: YYYY-MM-DD when the text (or the part of
// it before "T") is a real calendar date, nothing otherwise.
std::optional<QString> cnicExpiryToSend(const QString& expiryField);
// The start field of an edited rental after First Day Free is switched: the stored start's day
// when the switch is back where the rental was saved with, one day later when it was saved
// without the free day and is switched on, one day earlier in the reverse case. Nothing when the
// stored start is not a date.
std::optional<QString> editedStartForFirstDayFree(const QString& storedStartDay, bool storedFree, bool on);
// The digits of a CNIC text.
QString cnicDigits(const QString& text);
// One row of the Items card under the item's name: "2 × Rs 500 × 3 days".
QString lineDetail(const CartLine& line);
// The Quick Info line: "2 items • 5 units total".
QString quickInfo(const Cart& cart);

// --- The customer choice ------------------------------------------------------------------------

// The customers offered by the form and the one chosen. The pending new customer is an entry
// {id: -1, name, _pending: true} in front of the loaded customers; it is never sent.
class CustomerChoice {
public:
  static constexpr long long kPendingId = -1;

  const Json& customers() const { return customers_; }
  const std::optional<long long>& selectedId() const { return selectedId_; }
  bool hasPending() const;
  // A registered customer is chosen (neither none nor the pending one).
  bool hasRegistered() const { return selectedId_ && *selectedId_ != kPendingId; }

  // The customers loaded from the server; a pending entry made meanwhile stays in front.
  void setLoaded(const Json& list);
  // A choice in the drop-down.
  void choose(std::optional<long long> id) { selectedId_ = id; }
  // A lookup found a customer with this id (none when the reply had no id). The pending new
  // customer is no longer wanted and leaves the list.
  void foundCustomer(std::optional<long long> id);
  // A lookup found nobody: every pending entry goes; a non-blank billing name makes a fresh one
  // and chooses it, a blank one leaves nothing chosen.
  void foundNobody(const QString& billingName);
  // The billing name changed: keeps the pending entry in step with it while no registered
  // customer is chosen (creates it when the CNIC holds 13 digits, renames it, or drops it when
  // the name is blanked).
  void billingNameChanged(const QString& cnicDigits, const QString& billingName);

  // The id sent with a new rental: none for no customer and for the pending one.
  std::optional<long long> idToSend() const;

  // The drop-down's choices: the id and text of each entry with an integer id, in order.
  struct Option {
    long long id;
    QString text;
  };
  std::vector<Option> options() const;

private:
  void removePending();
  static Json pendingEntry(const QString& name);

  Json customers_ = Json::array();
  std::optional<long long> selectedId_;
};

// --- The item sheet -----------------------------------------------------------------------------

// The sheet's total: rate (unreadable 0) x days (unreadable 1) x quantity (unreadable 1), each
// read by the forms' shared rule.
double sheetTotal(const QString& rate, const QString& days, const QString& qty);
// The line the sheet's three fields give, or nothing when one of them is refused: a rate that is
// empty, unreadable or not above 0; days or a quantity that are unreadable or not above 0 (empty
// days and quantity count 1).
struct SheetValues {
  double rate = 0;
  long long days = 1;
  long long qty = 1;
};
std::optional<SheetValues> checkSheet(const QString& rate, const QString& days, const QString& qty);

}  // namespace rental_form
