#pragma once
// The figures, filters and texts of the inventory pages, worked out from the records the server
// sends, free of widgets so that they can be checked on their own.
#include <QColor>
#include <QDate>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "core/json.h"

namespace inventory_logic {

// A quantity of a record: a whole number written as a number or as text; a whole-valued number
// such as 5.0 counts as 5. Anything else (2.5, a word, missing) counts as 0.
long long readQuantity(const Json& value);
long long readQuantity(const Json& object, const char* key);

// What a card of the items list shows of one item, worked out once per load.
struct ItemRow {
  int source = 0;          // position in the loaded list
  QString name;            // "-" when missing
  QString description;     // empty when missing
  QString status;          // lower-cased; empty when missing (chips and filters)
  QString shownStatus;     // "available" when missing (the card's pill)
  double dailyRate = 0;
  double purchasePrice = 0;
  long long quantity = 0;
  QString nameLower;
  QString descriptionLower;
  bool out() const { return quantity < 1; }
};

ItemRow makeItemRow(const Json& item, int source);
std::vector<ItemRow> makeItemRows(const Json& items);

struct ItemStats {
  long long totalStock = 0;   // the sum of every item's quantity
  long long onRent = 0;       // the quantities of the lines of rentals whose status is "open"
  double stockValue = 0;      // purchase price times quantity, summed
};
ItemStats itemStats(const std::vector<ItemRow>& rows, const Json& rentals);

// The number on a chip: "out" counts the items below 1 in stock; any other key the items whose
// lower-cased status is the key.
int countBy(const std::vector<ItemRow>& rows, const QString& key);
// The positions of the items the chip (`all`, `available`, `rented`, `out`) and the search text
// keep, in the server's order. The search matches the name or the description, ignoring case.
std::vector<int> filterItems(const std::vector<ItemRow>& rows, const QString& key, const QString& search);

// The colour of an item status (lower-cased first).
QColor statusColor(const QString& status);

// "Rs " and the money text with its sign kept: -1234.5 gives "Rs -1,235".
QString rupees(double amount);
QString rupees(const Json& value);

// "5 Mar 2025" of a date or date-time text (a zone converts to local time); a text that does
// not read as one is shown up to its first "T"; a missing value gives `missing`.
QString dateText(const Json& value, const QString& missing);
// "5 Mar 2025" of the part before the first "T" read as a calendar day; an unreadable text is
// shown as it came; a missing value gives empty text.
QString dayText(const Json& value);

// The badge of a rental in an item's history.
struct RentalBadge {
  QString text;   // "OPEN", "CANCELLED" or "RETURNED"
  QColor colour;
};
RentalBadge rentalBadge(const Json& entry);

// A location's flags: JSON true or the number 1.
bool locationFlag(const Json& location, const char* key);

// A transfer's quantity on its card and in the total: a number cut to its whole part (text that
// reads as a number too); missing, null or unreadable counts 0.
long long transferQuantity(const Json& transfer);

// The checks of a new transfer, in order; nothing when it may be sent. The quantity is read by
// the forms' shared rule (typed_number::readCount) and must be above 0.
std::optional<QString> transferProblem(std::optional<long long> itemId, std::optional<long long> fromId,
                                       std::optional<long long> toId, const QString& quantityText);

// The numbers typed in the item form, as they are sent.
struct ItemNumbers {
  double dailyRate = 0;
  long long quantity = 0;
  double purchasePrice = 0;  // 0 when the field is empty
};
// The three numbers read by the forms' shared rule, none of them below 0, or the message of the
// first that cannot be sent (Daily Rent, then Quantity, then Purchase Price). A quantity written
// as a whole number with a fraction of zeros (5.0, as the server may send it) counts.
std::variant<ItemNumbers, QString> readItemNumbers(const QString& dailyRent, const QString& quantity,
                                                   const QString& purchasePrice);

// A maintenance cost typed in the form: a plain number of 0 or more, blanks around it allowed; or
// the message when it cannot be sent ("1,500", "-500", a word, an empty field).
std::variant<double, QString> readCost(const QString& text);

// The day of a record's date or date-time text (the part before the first "T").
std::optional<QDate> recordDay(const Json& value);

// "7/3/2025": day, month and year without leading zeros.
QString slashDate(const QDate& date);

}  // namespace inventory_logic
