#pragma once
// What the savings account shows and sends, without widgets: the texts of one entry's row and the
// check of the add-entry sheet.
#include <QDate>
#include <QString>
#include <optional>
#include <variant>

#include "core/json.h"
#include "services/record_set.h"

namespace savings {

// The three kinds of entry, in the order the sheet offers them.
inline const QString kDeposit = QStringLiteral("deposit");
inline const QString kWithdrawal = QStringLiteral("withdrawal");
inline const QString kPurchase = QStringLiteral("purchase");

// "Rs " and the amount with exactly two decimals and no comma groups (Rs 1500.00); a rounded
// zero never shows a sign.
QString amountText(double amount);

// The texts of one entry as its card shows them.
struct EntryRow {
  bool deposit = false;  // a green downward arrow; otherwise a red upward arrow
  QString title;         // "Rs 1500.00"
  QString subtitle;      // "<date>  |  Balance: Rs 2500.50"
  QString typeLabel;     // "DEPOSIT"; empty when the entry has no type
};
EntryRow entryRow(const RecordSet& entries, size_t entry);
EntryRow entryRow(const Json& entry);
// What a row says, as assistive technology reads it: "Rs 1500.00, 2025-03-07  |  Balance: Rs
// 2500.50, DEPOSIT" (no type: the first two alone).
QString entrySaid(const EntryRow& row);

// What the list reads of each entry (services/record_set.h), in the order of entryFields().
enum EntryField { EntryDate, EntryType, EntryAmount, EntryBalanceAfter };
const RecordFields& entryFields();

// What the sheet holds when "Save Entry" is pressed.
struct Draft {
  QString date;
  QString type = kDeposit;
  QString amount;
  QString note;
};

// What is sent for a draft that passed the check.
struct Entry {
  QString date;  // year-month-day
  QString type;
  double amount = 0;
  std::optional<QString> note;  // none when blank
};

// The draft as an entry, or the message that tells what is wrong with it: the amount must read
// as a plain number above 0 (the forms' shared rule, core/typed_number.h), the date as a real
// year-month-day.
std::variant<Entry, QString> checkDraft(const Draft& draft);

// Today's date as the sheet presets it (2025-03-07).
QString presetDate(const QDate& today);

}  // namespace savings
