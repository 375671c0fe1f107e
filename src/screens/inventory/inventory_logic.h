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
#include "services/record_set.h"
#include "services/rental_list.h"

namespace inventory_logic {

// A quantity of a record: a whole number written as a number or as text; a whole-valued number
// such as 5.0 counts as 5. Anything else (2.5, a word, missing) counts as 0.
long long readQuantity(const Json& value);
long long readQuantity(const Json& object, const char* key);

// --- The items list, as its page reads it ------------------------------------------------------

// What the items page reads of each item, in the order of itemFields(); the search looks in the
// name and the description.
enum ItemField { ItemId, ItemName, ItemDescription, ItemStatus, ItemDailyRate, ItemPurchasePrice, ItemQuantity };
const RecordFields& itemFields();
// The items of a JSON list as the page holds them (a test, a stored copy).
Records itemRecords(const Json& items);

// What a card of the items list shows of one item, made when the card is drawn.
struct ItemRow {
  QString name;            // "-" when missing
  QString description;     // empty when missing
  QString status;          // lower-cased; empty when missing (chips and filters)
  QString shownStatus;     // "available" when missing (the card's pill)
  double dailyRate = 0;
  double purchasePrice = 0;
  long long quantity = 0;
  bool out() const { return quantity < 1; }
};
ItemRow itemRow(const RecordSet& items, size_t record);
// What assistive technology reads for the card: the name, the pill, the description when there is
// one, the rent, the cost and the quantity, joined by ", ".
QString itemRowSaid(const ItemRow& row);
// The item's quantity by readQuantity's rule.
long long itemQuantity(const RecordSet& items, size_t record);

struct ItemStats {
  long long totalStock = 0;   // the sum of every item's quantity
  long long onRent = 0;       // the quantities of the lines of rentals whose status is "open"
  double stockValue = 0;      // purchase price times quantity, summed
};
// Over every item, and over the rentals of the shared list: "On Rent" adds up the items of the
// rentals whose status is exactly "open" (rental_fields::ItemCount: a line's quantity counts when
// it is a whole number, 2, "2" or 2.0).
ItemStats itemStats(const RecordSet& items, const RecordSet& rentals);

// Every element of an item list is an item: throws AppError (kind Type) "A record of the item list
// is not an object" for a list that holds anything else.
void checkItems(const RecordSet& items);

// The numbers on the chips, counted once per load.
struct ItemCounts {
  int all = 0;
  int available = 0;
  int rented = 0;
  int out = 0;
};
ItemCounts itemCounts(const RecordSet& items);

// Whether the chip `key` keeps the item: "all" every item, "out" the items below 1 in stock, any
// other key the items whose lower-cased status is the key.
bool chipKeeps(const RecordSet& items, size_t record, const QString& key);
// The number on a chip: the items it keeps.
int countBy(const RecordSet& items, const QString& key);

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
QString dayText(const RecordSet::Value& value);

// The badge of a rental in an item's history.
struct RentalBadge {
  QString text;   // "OPEN", "CANCELLED" or "RETURNED"
  QColor colour;
};
RentalBadge rentalBadge(const Json& entry);

// --- Maintenance logs, stock transfers and locations, as their list pages read them --------------
// (services/record_set.h: each page decodes only these fields of its records, off the window's
// thread; a card's texts are made from them when the card is drawn.)

// What the maintenance list reads of each entry, in the order of maintenanceFields().
enum MaintenanceField { LogId, LogItemName, LogDate, LogCost, LogNotes };
const RecordFields& maintenanceFields();

struct MaintenanceCardText {
  QString item;   // "Unknown item" when the entry has no item or the item no name
  QString date;   // dayText of maintenance_date
  QString cost;   // "Rs " and the money text, sign kept
  QString notes;  // empty: no notes box
};
MaintenanceCardText maintenanceCardText(const RecordSet& logs, size_t record);
// What the card says, as assistive technology reads it: its texts in order, joined by ", ".
QString maintenanceCardSaid(const MaintenanceCardText& card);
// Which entry a card's buttons act on: the item and, when there is one, the day.
QString maintenanceRecordName(const MaintenanceCardText& card);
// The banner's figure: every cost by the number reading rule (0 when missing or unreadable),
// negative ones lowering it.
double totalCost(const RecordSet& logs);

// What the transfer list reads of each transfer, in the order of transferFields().
enum TransferField { TransferId, TransferItemName, TransferFromName, TransferToName, TransferQuantity, TransferDate, TransferNote };
const RecordFields& transferFields();

struct TransferCardText {
  QString item;      // "Unknown item" when missing
  QString from;      // the source's name; a dash when missing
  QString to;        // the target's name; a dash when missing
  QString date;      // dayText of transfer_date
  QString quantity;  // transferQuantity
  QString note;      // empty: no note box
};
TransferCardText transferCardText(const RecordSet& transfers, size_t record);
QString transferCardSaid(const TransferCardText& card);
// A transfer's quantity on its card and in the total: a number cut to its whole part (text that
// reads as a number too); missing, null, unreadable or beyond 9e15 counts 0.
long long transferQuantity(const RecordSet& transfers, size_t record);
// The quantities of all transfers added up.
long long totalQuantity(const RecordSet& transfers);
// The summary bar's figures: "3  •  7 qty".
QString transfersSummary(size_t count, long long total);

// What the locations page reads of each location, in the order of locationFields().
enum LocationField { LocationId, LocationName, LocationAddress, LocationActive, LocationDefault };
const RecordFields& locationFields();

struct LocationCardText {
  QString name;      // "No name" when missing
  QString address;   // empty: no address row
  bool active = false;
  bool isDefault = false;
};
LocationCardText locationCardText(const RecordSet& locations, size_t record);
QString locationCardSaid(const LocationCardText& card);
// A location's flags (is_active, is_default): JSON true or the number 1; anything else, the text
// "1" and a missing key included, is off.
bool locationFlag(const RecordSet& locations, size_t record, int field);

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
