#include "screens/finance/savings_logic.h"

#include <QRegularExpression>
#include <cmath>

#include "core/json_read.h"
#include "core/typed_number.h"

namespace savings {

QString amountText(double amount) {
  if (!std::isfinite(amount)) amount = 0;
  QString digits = QString::number(amount, 'f', 2);
  if (digits == QStringLiteral("-0.00")) digits = QStringLiteral("0.00");
  return QStringLiteral("Rs ") + digits;
}

const RecordFields& entryFields() {
  static const RecordFields fields = {{"date"}, {"type"}, {"amount"}, {"balance_after"}};
  return fields;
}

EntryRow entryRow(const RecordSet& entries, size_t entry) {
  EntryRow row;
  row.deposit = entries.stringIs(entry, EntryType, "deposit");  // kDeposit
  row.title = amountText(entries.amount(entry, EntryAmount));
  row.subtitle = entries.text(entry, EntryDate) + QStringLiteral("  |  Balance: ") +
                 amountText(entries.amount(entry, EntryBalanceAfter));
  if (!entries.isNull(entry, EntryType)) row.typeLabel = entries.text(entry, EntryType).toUpper();
  return row;
}

EntryRow entryRow(const Json& entry) {
  Json list = Json::array();
  list.push_back(entry);
  return entryRow(*RecordSet::fromJson(list, entryFields()), 0);
}

QString entrySaid(const EntryRow& row) {
  QString text = row.title + QStringLiteral(", ") + row.subtitle;
  if (!row.typeLabel.isEmpty()) text += QStringLiteral(", ") + row.typeLabel;
  return text;
}

std::variant<Entry, QString> checkDraft(const Draft& draft) {
  Entry entry;
  const typed_number::Amount amount = typed_number::readAmount(draft.amount);
  switch (amount.fault) {
    case typed_number::Fault::None:
      break;
    case typed_number::Fault::Empty:
      return QStringLiteral("Enter the amount");
    case typed_number::Fault::NotNumber:
      return QStringLiteral("The amount must be a plain number, such as 1500 or 12.5");
    case typed_number::Fault::Negative:
      return QStringLiteral("The amount must be more than 0");
    default:
      return typed_number::faultText(QStringLiteral("The amount"), amount.fault);
  }
  if (!(amount.value > 0)) return QStringLiteral("The amount must be more than 0");
  entry.amount = amount.value;

  // Year-month-day with two-digit month and day, and a day that exists.
  static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  const QString date = draft.date.trimmed();
  if (!shape.match(date).hasMatch() || !QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).isValid()) {
    return QStringLiteral("Enter the date as year-month-day, such as 2025-03-07");
  }
  entry.date = date;

  entry.type = draft.type;
  const QString note = draft.note.trimmed();
  if (!note.isEmpty()) entry.note = note;
  return entry;
}

QString presetDate(const QDate& today) { return today.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace savings
