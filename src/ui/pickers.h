#pragma once
// Date, date-range and time pickers, shown as dialogs of the navigator (never windows of their
// own). Each answers the picked value, or nothing when it is cancelled or dismissed.
//
//   auto picking = ui::showDatePicker(*nav, {.initial = d, .first = QDate(2000, 1, 1),
//                                            .last = QDate(2100, 1, 1)});
//   const std::optional<QDate> day = co_await picking;
//   if (!self) co_return;         // the page closed meanwhile
//   if (day) ...
//
// The dialogs' buttons are "Cancel" and "OK" (objectNames "pickerCancel", "pickerOk"); the
// calendar is a QCalendarWidget (objectName "pickerCalendar"), the time fields are spin boxes
// ("pickerHour", "pickerMinute") with an AM/PM choice ("pickerAm", "pickerPm").
#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ui {

class Navigator;

struct DatePickerOptions {
  QDate initial;  // invalid: today; outside first..last: the nearest end of the range
  QDate first = QDate(1900, 1, 1);
  QDate last = QDate(2100, 12, 31);
  QString helpText = QStringLiteral("Select date");
};

struct DateRange {
  QDate start;
  QDate end;
  bool operator==(const DateRange&) const = default;
};

struct DateRangePickerOptions {
  std::optional<DateRange> initial;
  QDate first = QDate(1900, 1, 1);
  QDate last = QDate(2100, 12, 31);
  QString helpText = QStringLiteral("Select range");
};

struct TimePickerOptions {
  QTime initial;  // invalid: the current time
  QString helpText = QStringLiteral("Select time");
};

QCoro::Task<std::optional<QDate>> showDatePicker(Navigator& navigator, DatePickerOptions options);
// The first click picks the start, the second the end (a day before the start begins anew);
// "OK" with only a start picks that one day. By keys: the arrows move over the days, Enter,
// Return or Space picks the day as a click does.
QCoro::Task<std::optional<DateRange>> showDateRangePicker(Navigator& navigator,
                                                          DateRangePickerOptions options);
QCoro::Task<std::optional<QTime>> showTimePicker(Navigator& navigator, TimePickerOptions options);

// The headline texts of the pickers, without the system locale: "Thu, 5 Mar 2026", "09:05 PM".
QString pickerDateText(const QDate& date);

}  // namespace ui
