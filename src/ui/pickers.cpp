/*
 * Builds three modal pickers, for a day, a range of days and a time of day, and hands the chosen
 * value back to a coroutine. Each plain route function lays out a coloured header, the input
 * widgets and a Cancel/OK row on one content widget, which is wrapped in a DialogRoute. The
 * matching coroutine pushes that route and waits; whatever Navigator::closeRouteOf is given for
 * the content comes back as a QVariant. A result of another type than the picker's own, as after
 * Cancel, becomes nullopt. The header text follows the input through signals, so it is filled once
 * by hand while the dialog is built.
 */
#include "ui/pickers.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QKeyEvent>
#include <QTextCharFormat>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "core/formats.h"
#include "platform/clock.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/choice_group.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"

// Lets a DateRange travel inside the QVariant that closes the range dialog. The macro has to stand
// outside the namespace, with the type's full name.
Q_DECLARE_METATYPE(ui::DateRange)

namespace ui {

namespace {

// The app's clock comes first, so a replaced clock also moves the pickers' default day; without an
// installed one the system date serves.
QDate today() { return Clock::isInstalled() ? Clock::instance().now().date() : QDate::currentDate(); }

// Answers a day inside the bounds, starting from today when `d` is invalid. An invalid bound
// leaves its side open. With bounds 10 to 20 March, 25 March gives 20 March and 2 March gives 10
// March. The upper bound is applied last, so it wins if the two are crossed.
QDate clampDate(QDate d, const QDate& first, const QDate& last) {
  if (!d.isValid()) d = today();
  if (first.isValid() && d < first) d = first;
  if (last.isValid() && d > last) d = last;
  return d;
}

// The coloured header of a picker: the help text over the value being picked.
struct Header {
  // Both pointers are plain handles: the widget belongs to the parent given to makeHeader, and the
  // label to the widget. `value` is what the pickers rewrite as the choice changes.
  QWidget* widget;
  QLabel* value;
};

Header makeHeader(const QString& help, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("pickerHeader"));
  w->setAttribute(Qt::WA_StyledBackground);
  // The selector by object name keeps the background and the round corners off the labels inside,
  // which a bare rule would reach too.
  w->setStyleSheet(QStringLiteral("#pickerHeader { background-color: %1; border-top-left-radius: "
                                  "16px; border-top-right-radius: 16px; }")
                       .arg(ThemeService::current().value().primary.name()));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(24, 16, 24, 16);
  l->setSpacing(6);
  auto* helpLabel = new QLabel(w);
  // Plain text, so that characters such as < in the help text are shown as they are and not read
  // as markup.
  helpLabel->setTextFormat(Qt::PlainText);
  helpLabel->setText(help);
  helpLabel->setStyleSheet(QStringLiteral("color: rgba(255,255,255,200); font-size: 12px;"));
  auto* value = new QLabel(w);
  value->setObjectName(QStringLiteral("pickerValue"));
  value->setTextFormat(Qt::PlainText);
  value->setStyleSheet(QStringLiteral("color: white; font-size: 22px; font-weight: 600;"));
  l->addWidget(helpLabel);
  l->addWidget(value);
  return {w, value};
}

QCalendarWidget* makeCalendar(const QDate& first, const QDate& last, const QDate& shown,
                              QWidget* parent) {
  auto* cal = new QCalendarWidget(parent);
  cal->setObjectName(QStringLiteral("pickerCalendar"));
  cal->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  cal->setFirstDayOfWeek(Qt::Sunday);
  cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  cal->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
  cal->setGridVisible(false);
  // The bounds go in before the selected day. Both callers pass a `shown` already clamped to the
  // same bounds, so the selection lies inside them. An invalid bound is not set, which leaves Qt's
  // own limit.
  if (first.isValid()) cal->setMinimumDate(first);
  if (last.isValid()) cal->setMaximumDate(last);
  cal->setSelectedDate(shown);
  cal->setMinimumSize(320, 280);
  const QString primary = ThemeService::current().value().primary.name();
  cal->setStyleSheet(
      QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: white; }"
                     "QCalendarWidget QToolButton { color: #111827; background: transparent; "
                     "font-weight: 600; padding: 4px 8px; border: none; }"
                     "QCalendarWidget QToolButton:hover { background: #F3F4F6; border-radius: 6px; }"
                     "QCalendarWidget QToolButton:focus { border: 2px solid %1; border-radius: 6px; }"
                     "QCalendarWidget QAbstractItemView { selection-background-color: %1; "
                     "selection-color: white; outline: none; }")
          .arg(primary));
  const QColor arrow(0x37, 0x41, 0x51);
  // The arrows are found by the object names Qt gives its inner buttons. If a name is not found,
  // the calendar keeps its default arrow and goes on working.
  if (auto* prev = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
    prev->setIcon(icon(QStringLiteral("chevron_left"), arrow, 18));
    prev->setAccessibleName(QStringLiteral("Previous month"));
  }
  if (auto* next = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
    next->setIcon(icon(QStringLiteral("chevron_right"), arrow, 18));
    next->setAccessibleName(QStringLiteral("Next month"));
  }
  // The calendar hands the keyboard to its days: no stop of its own, which would be read as a
  // nameless control around the named days. (Qt passes the policy on to the days, which take
  // theirs below.)
  cal->setFocusPolicy(Qt::NoFocus);
  // The month controls are stops of Tab, in the order they stand, before the days; the days are
  // read as the calendar.
  QWidget* previous = nullptr;
  // Chains each part found to the one found before it; a missing part is skipped and its
  // neighbours are joined directly.
  for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_monthbutton", "qt_calendar_yearbutton",
                           "qt_calendar_nextmonth", "qt_calendar_calendarview"}) {
    auto* part = cal->findChild<QWidget*>(QString::fromLatin1(name));
    if (!part) continue;
    part->setFocusPolicy(Qt::StrongFocus);
    if (previous) QWidget::setTabOrder(previous, part);
    previous = part;
  }
  if (auto* days = cal->findChild<QAbstractItemView*>()) days->setAccessibleName(QStringLiteral("Calendar"));
  // Qt draws Saturdays and Sundays in red by default; this gives them a dark text colour instead.
  QTextCharFormat weekend;
  weekend.setForeground(QColor(0x11, 0x18, 0x27));
  cal->setWeekdayTextFormat(Qt::Saturday, weekend);
  cal->setWeekdayTextFormat(Qt::Sunday, weekend);
  // The days take the keyboard when the dialog opens: the arrow keys move from the shown day.
  QTimer::singleShot(0, cal, [cal] {
    // Runs once the event loop turns, when the dialog has had its chance to be shown, as focus
    // cannot usefully be given to a hidden view. With `cal` as the timer's context, nothing runs
    // if the calendar is destroyed first.
    QWidget* days = cal->findChild<QAbstractItemView*>();
    if (cal->isVisible() && days) days->setFocus(Qt::OtherFocusReason);
  });
  return cal;
}

// Enter, Return or Space on the day the keyboard is on picks it, as a click on it does.
class DayKeys : public QObject {
public:
  DayKeys(QCalendarWidget* cal, std::function<void(const QDate&)> pick)
      : QObject(cal), cal_(cal), pick_(std::move(pick)) {
    // The filter sits on the inner day view, since that is the widget that holds the focus and
    // receives the keys, not the calendar around it.
    if (auto* days = cal->findChild<QAbstractItemView*>()) days->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The Enter of the number pad arrives with KeypadModifier, so that one is ignored. Any other
    // modifier, as in Ctrl+Enter, lets the key pass on to the dialog's own key handling.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
      pick_(cal_->selectedDate());
      // The key is used up here, so the view does not act on it a second time.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  QCalendarWidget* cal_;
  std::function<void(const QDate&)> pick_;
};

// "Cancel" and "OK" at the bottom right.
QPushButton* addButtons(QVBoxLayout* layout, QWidget* content) {
  auto* row = new QHBoxLayout();
  row->setContentsMargins(16, 4, 16, 12);
  row->addStretch();
  auto* cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::Text, content);
  cancel->setObjectName(QStringLiteral("pickerCancel"));
  auto* ok = makeButton(QStringLiteral("OK"), ButtonVariant::Text, content);
  ok->setObjectName(QStringLiteral("pickerOk"));
  row->addWidget(cancel);
  row->addWidget(ok);
  layout->addLayout(row);
  // Closes with no value, which the waiting coroutine turns into nullopt. OK is returned
  // unconnected, because only the caller knows which value to close with.
  QObject::connect(cancel, &QPushButton::clicked, content,
                   [content] { Navigator::closeRouteOf(content); });
  // Ctrl+Enter takes the value, as "OK" does.
  setFormKeys(content, ok, cancel);
  return ok;
}

// Minutes always with two digits ("05").
class TwoDigitSpinBox : public QSpinBox {
public:
  using QSpinBox::QSpinBox;

protected:
  QString textFromValue(int value) const override {
    // At least two places, base 10, filled with zeros: 5 gives "05" and 42 stays "42".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
  }
};

QWidget* newContent() {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("pickerDialog"));
  return content;
}

}  // namespace

QString pickerDateText(const QDate& date) {
  static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  // Must come before the lookup: dayOfWeek() is 1 for Monday to 7 for Sunday but 0 for an invalid
  // date, which would index before the array.
  if (!date.isValid()) return {};
  return QString::fromLatin1(days[date.dayOfWeek() - 1]) + QStringLiteral(", ") +
         formats::dayMonthYear(date);
}

// The pickers' dialogs are built by plain functions and only shown by the coroutines below, whose
// frames then hold nothing of the building.

// The date picker's dialog.
static std::unique_ptr<DialogRoute> datePickerRoute(const DatePickerOptions& options) {
  const QDate shown = clampDate(options.initial, options.first, options.last);
  QWidget* content = newContent();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const Header header = makeHeader(options.helpText, content);
  layout->addWidget(header.widget);
  QCalendarWidget* cal = makeCalendar(options.first, options.last, shown, content);
  auto* calBox = new QHBoxLayout();
  calBox->setContentsMargins(12, 0, 12, 0);
  calBox->addWidget(cal);
  layout->addLayout(calBox);
  // The day was selected inside makeCalendar, before the connection below exists, so the first
  // text is set by hand.
  header.value->setText(pickerDateText(shown));
  QObject::connect(cal, &QCalendarWidget::selectionChanged, content,
                   [cal, v = header.value] { v->setText(pickerDateText(cal->selectedDate())); });
  QPushButton* ok = addButtons(layout, content);
  QObject::connect(ok, &QPushButton::clicked, content,
                   [content, cal] { Navigator::closeRouteOf(content, cal->selectedDate()); });
  // Qt sends `activated` for Enter, Return or a double click on a day, so these pick and close in
  // one step, while a single click only moves the selection.
  QObject::connect(cal, &QCalendarWidget::activated, content,
                   [content](const QDate& d) { Navigator::closeRouteOf(content, d); });

  auto route = std::make_unique<DialogRoute>(content, DialogOptions{.maxWidth = 360});
  route->setName(QStringLiteral("date_picker"));
  return route;
}

QCoro::Task<std::optional<QDate>> showDatePicker(Navigator& navigator, DatePickerOptions options) {
  auto showing = navigator.push(datePickerRoute(options));
  const QVariant result = co_await showing;
  // The type is compared before converting, since toDate() would also accept other types, such as
  // a string holding a date.
  if (result.typeId() != QMetaType::QDate) co_return std::nullopt;
  co_return result.toDate();
}

// The date range picker's dialog.
static std::unique_ptr<DialogRoute> dateRangePickerRoute(const DateRangePickerOptions& options) {
  QWidget* content = newContent();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const Header header = makeHeader(options.helpText, content);
  layout->addWidget(header.widget);

  // The two ends are shared by the lambdas below, which outlive this function; the last lambda
  // destroyed with the dialog frees them. An invalid date means "not picked yet", and an end is
  // set only while there is a start.
  auto start = std::make_shared<QDate>();
  auto end = std::make_shared<QDate>();
  if (options.initial && options.initial->start.isValid()) {
    *start = clampDate(options.initial->start, options.first, options.last);
    *end = options.initial->end.isValid()
               ? clampDate(options.initial->end, options.first, options.last)
               : *start;
    // Keeps the end from lying before the start when the initial range came in reversed.
    if (*end < *start) *end = *start;
  }
  // Without a start the calendar opens on today, moved into the bounds. That day is only shown:
  // `start` stays invalid until a day is picked.
  QCalendarWidget* cal = makeCalendar(options.first, options.last,
                                      start->isValid() ? *start : clampDate({}, options.first,
                                                                            options.last),
                                      content);
  auto* calBox = new QHBoxLayout();
  calBox->setContentsMargins(12, 0, 12, 0);
  calBox->addWidget(cal);
  layout->addLayout(calBox);
  // Made before `refresh`, which captures the OK button to switch it on and off.
  QPushButton* ok = addButtons(layout, content);

  auto refresh = [cal, start, end, value = header.value, ok] {
    // A null date clears the formats of all single days, so the marks of the former range go
    // before the new one is painted. The weekend colours are set by weekday and stay.
    cal->setDateTextFormat(QDate(), QTextCharFormat());
    if (start->isValid()) {
      QTextCharFormat inRange;
      inRange.setBackground(ThemeService::current().value().primary.lighter(185));
      const QDate last = end->isValid() ? *end : *start;
      // Both ends are included: 5 to 8 March marks four days. With no end yet, just the start is
      // marked.
      for (QDate d = *start; d <= last; d = d.addDays(1)) cal->setDateTextFormat(d, inRange);
    }
    const QString from = start->isValid() ? formats::dayMonthYear(*start) : QStringLiteral("Start date");
    const QString to = end->isValid() ? formats::dayMonthYear(*end) : QStringLiteral("End date");
    value->setText(from + QStringLiteral(" \u2013 ") + to);
    ok->setEnabled(start->isValid());
  };
  refresh();
  const auto pick = [start, end, refresh](const QDate& d) {
    // A day starts a new range when there is no start, when the range is complete, or when it lies
    // before the start; otherwise it becomes the end. Picking 5, 9, 3 gives "5 to open", "5 to 9",
    // then "3 to open". Picking 5 twice gives the one-day range 5 to 5.
    if (!start->isValid() || end->isValid() || d < *start) {
      *start = d;
      *end = QDate();
    } else {
      *end = d;
    }
    refresh();
  };
  QObject::connect(cal, &QCalendarWidget::clicked, content, pick);
  // `clicked` comes from the mouse alone, so the keys need this helper to reach the same `pick`.
  // The calendar is its parent and deletes it.
  new DayKeys(cal, pick);
  QObject::connect(ok, &QPushButton::clicked, content, [content, start, end] {
    if (!start->isValid()) return;
    // A start with no end is accepted as a range of one day, so the caller receives both ends set.
    const DateRange r{*start, end->isValid() ? *end : *start};
    Navigator::closeRouteOf(content, QVariant::fromValue(r));
  });

  auto route = std::make_unique<DialogRoute>(content, DialogOptions{.maxWidth = 360});
  route->setName(QStringLiteral("date_range_picker"));
  return route;
}

QCoro::Task<std::optional<DateRange>> showDateRangePicker(Navigator& navigator,
                                                          DateRangePickerOptions options) {
  auto showing = navigator.push(dateRangePickerRoute(options));
  const QVariant result = co_await showing;
  // Both the convertibility and the exact type are checked, so an empty result from Cancel is not
  // mistaken for a default DateRange.
  if (!result.canConvert<DateRange>() || result.typeId() != qMetaTypeId<DateRange>()) {
    co_return std::nullopt;
  }
  co_return result.value<DateRange>();
}

// The time picker's dialog.
static std::unique_ptr<DialogRoute> timePickerRoute(const TimePickerOptions& options) {
  QTime initial = options.initial.isValid()
                      ? options.initial
                      : (Clock::isInstalled() ? Clock::instance().now().time() : QTime::currentTime());
  QWidget* content = newContent();
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  const Header header = makeHeader(options.helpText, content);
  layout->addWidget(header.widget);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(24, 8, 24, 8);
  row->setSpacing(8);
  auto* hour = new QSpinBox(content);
  hour->setObjectName(QStringLiteral("pickerHour"));
  hour->setRange(1, 12);
  // Stepping past an end goes round: 12 is followed by 1, and the minutes go from 59 to 0. Neither
  // box changes the other or the AM/PM choice.
  hour->setWrapping(true);
  hour->setAccessibleName(QStringLiteral("Hour"));
  auto* minute = new TwoDigitSpinBox(content);
  minute->setObjectName(QStringLiteral("pickerMinute"));
  minute->setRange(0, 59);
  minute->setWrapping(true);
  minute->setAccessibleName(QStringLiteral("Minute"));
  // The cast gives both entries one type, which the braced list needs for its element type to be
  // deduced.
  for (QSpinBox* box : {hour, static_cast<QSpinBox*>(minute)}) {
    box->setAlignment(Qt::AlignCenter);
    // Typed, or changed with the arrow keys and the wheel.
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setMinimumWidth(84);
    box->setStyleSheet(QStringLiteral("font-size: 22px;"));
    // The text field inside takes the keyboard: it is read by the box's name too.
    if (auto* text = box->findChild<QLineEdit*>()) text->setAccessibleName(box->accessibleName());
  }
  auto* colon = new QLabel(QStringLiteral(":"), content);
  colon->setStyleSheet(QStringLiteral("font-size: 22px; color: #111827;"));
  auto* am = makeButton(QStringLiteral("AM"), ButtonVariant::Outlined, content);
  am->setObjectName(QStringLiteral("pickerAm"));
  auto* pm = makeButton(QStringLiteral("PM"), ButtonVariant::Outlined, content);
  pm->setObjectName(QStringLiteral("pickerPm"));
  for (QPushButton* b : {am, pm}) {
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 12px; } QPushButton:checked { "
                                    "background-color: %1; color: white; border: none; }")
                         .arg(ThemeService::current().value().primary.name()));
  }
  auto* group = new ChoiceGroup(content);
  group->add(am, QStringLiteral("am"));
  group->add(pm, QStringLiteral("pm"));
  row->addStretch();
  row->addWidget(hour);
  row->addWidget(colon);
  row->addWidget(minute);
  row->addSpacing(12);
  row->addWidget(am);
  row->addWidget(pm);
  row->addStretch();
  layout->addLayout(row);

  // From 24 hours to the dial's 1 to 12: 0 and 12 both show as 12, and 15 shows as 3. The AM/PM
  // choice below keeps the half of the day that this drops.
  const int h12 = initial.hour() % 12 == 0 ? 12 : initial.hour() % 12;
  hour->setValue(h12);
  minute->setValue(initial.minute());
  group->select(initial.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm"));

  auto picked = [hour, minute, pm] {
    // The way back: % 12 turns the dial's 12 into 0 before the afternoon's 12 is added. So 12 AM
    // gives 0, 12 PM gives 12 and 3 PM gives 15, and the hour stays within 0 to 23.
    const int h = hour->value() % 12 + (pm->isChecked() ? 12 : 0);
    return QTime(h, minute->value());
  };
  auto show = [value = header.value, picked] { value->setText(formats::time12(picked())); };
  // The boxes and the group got their values before the connections below, so the header is filled
  // once here.
  show();
  QObject::connect(hour, &QSpinBox::valueChanged, content, show);
  QObject::connect(minute, &QSpinBox::valueChanged, content, show);
  QObject::connect(group, &ChoiceGroup::chosen, content, show);

  QPushButton* ok = addButtons(layout, content);
  // The time is read when OK is clicked, not when the dialog is built, and has no seconds.
  QObject::connect(ok, &QPushButton::clicked, content,
                   [content, picked] { Navigator::closeRouteOf(content, picked()); });

  auto route = std::make_unique<DialogRoute>(content, DialogOptions{.maxWidth = 360});
  route->setName(QStringLiteral("time_picker"));
  return route;
}

QCoro::Task<std::optional<QTime>> showTimePicker(Navigator& navigator, TimePickerOptions options) {
  auto showing = navigator.push(timePickerRoute(options));
  const QVariant result = co_await showing;
  // As with the date, only a real QTime counts as a choice; Cancel's result ends here as nullopt.
  if (result.typeId() != QMetaType::QTime) co_return std::nullopt;
  co_return result.toTime();
}

}  // namespace ui
