#pragma once
// Money and date texts. Nothing here depends on the system locale.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

#include "core/json.h"

namespace formats {

// A comma before each group of three digits, counted from the right of every run of digits:
// "1234567" -> "1,234,567", "-1234" -> "-1,234", "999" -> "999".
QString insertThousandsComma(const QString& text);

// The money text without its "Rs " prefix: rounded to a whole number, an exact half away from
// zero, grouped by insertThousandsComma. A rounded zero never shows a sign. Not finite -> "0".
QString fmt(double amount);
// The same for a value from a record: null gives "0", anything else is read as an amount.
QString fmt(const Json& value);

// "Jan" .. "Dec" for 1..12; empty otherwise.
QString monthAbbrev(int month);

// Reads ISO 8601 text: a date alone is local midnight; a date-time without a zone is local time;
// with "Z" or an offset it is a UTC time (returned with Qt::UTC). "T" or a blank separates date
// and time; seconds and fractions are optional. Unreadable or impossible dates give nothing.
std::optional<QDateTime> parseIso(QStringView text);
// parseIso, converted to local time.
std::optional<QDateTime> parseIsoLocal(QStringView text);
// The part of the text before the first "T" (all of it when there is none).
QString datePart(const QString& text);
// The date part read as year-month-day.
std::optional<QDate> parseDatePart(const QString& text);

// "5 Mar 2025".
QString dayMonthYear(const QDate& date);
// "2025-03-05".
QString isoDate(const QDate& date);
// Local ISO 8601 text without a zone: "2025-03-05T13:30:00.000".
QString localIsoString(const QDateTime& dateTime);
// Two-digit hour on the 12-hour clock ("12" for hours 0 and 12), two-digit minutes and
// " AM"/" PM": "01:30 PM".
QString time12(const QTime& time);

}  // namespace formats
