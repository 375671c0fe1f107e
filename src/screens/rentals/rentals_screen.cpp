/*
 * Draws the rentals list with its toolbar (search, date range, status chips) and carries out the
 * row actions. The toolbar controls write into `filter_` and call `refilter()`, which hands the
 * new selection to the list page and, except while typing, copies the filter back into the
 * controls. A record set reaches the table only after its rows were built in `rows_`; a request
 * counter lets the latest set win when several builds overlap. An action takes its own copy of the
 * record, asks for what it needs (PIN, dialog), calls `rental_actions` and reads the list again on
 * success. The coroutines that go on using the page after a wait hold it by QPointer, as it can be
 * deleted meanwhile.
 */
#include "screens/rentals/rentals_screen.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "platform/clock.h"
#include "repositories/rentals_repository.h"
#include "services/rental_list.h"
#include "screens/rentals/rental_actions.h"
#include "screens/rentals/rentals_table.h"
#include "screens/rentals/return_rental_dialog.h"
#include "services/auth_service.h"
#include "ui/form_keys.h"
#include "ui/app_keys.h"
#include "services/sync_manager.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/choice_group.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/notice.h"
#include "ui/pickers.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "ui/while_shown.h"
#include "widgets/delete_confirm_sheet.h"
#include "screens/rentals/rental_parts.h"
#include "widgets/pin_helper.h"

using rentals_rows::RowAction;
using rentals_table::RentalsTableView;

namespace {


// One status chip. `key` does double duty: it is the value that ends up in `filter_.status` when
// the chip is chosen, and the tail of the chip's object name ("chip_open"), so changing it changes
// both the filtering and the name by which the widget is found.
struct ChipSpec {
  const char* key;
  const char* label;
  QColor colour;
};
constexpr ChipSpec kChips[] = {
    {"all", "All", colours::indigo600}, {"open", "Open", colours::amber500}, {"returned", "Returned", colours::emerald500}};

// A status chip: selected, its colour at 15 % with a border and bold text in the colour;
// otherwise white with a grey border and grey text.
class StatusChip : public QAbstractButton {
public:
  StatusChip(const QString& key, const QString& label, QColor colour, QWidget* parent)
      : QAbstractButton(parent), key_(key), colour_(colour) {
    setObjectName(QStringLiteral("chip_") + key);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(34);
  }
  QString key() const { return key_; }
  // Measured in bold even while the chip is drawn in normal weight, so that selecting it never
  // changes its width and the toolbar does not shift. A label 40 px wide in bold gives a chip of
  // 72 px, 16 px free on each side.
  QSize sizeHint() const override {
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    return {QFontMetrics(f).horizontalAdvance(text()) + 32, 34};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    QColor fill = colour_;
    fill.setAlphaF(0.15);
    p.setPen(QPen(on ? colour_ : colours::grey200, on ? 1.5 : 1));
    p.setBrush(on ? fill : QColor(Qt::white));
    // Drawn 1 px inside the widget, as a pen is centred on its line and half of the 1.5 px border
    // would otherwise be cut off at the edge. At 34 px height this leaves 32 px and a corner
    // radius of 16, a full pill.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(on);
    p.setFont(f);
    p.setPen(on ? colour_ : colours::grey500);
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
      p.setPen(QPen(colour_.darker(120), 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      // The focus ring lies 2 px further in and its radius shrinks by the same 2 px, so that it
      // runs parallel to the border: 28 px high with a radius of 14.
      p.drawRoundedRect(r.adjusted(2, 2, -2, -2), r.height() / 2 - 2, r.height() / 2 - 2);
    }
  }

private:
  QString key_;
  QColor colour_;
};

// The face of a date bound: "From" / "To" in grey, or the date (05/03/26) in indigo. A long
// press clears the bound instead of opening the picker.
class DateFace : public QAbstractButton {
public:
  // The button tells a long press from a click with a single-shot timer started on press and
  // stopped on release. Qt emits `released` before `clicked`, so the long press is remembered in
  // `longPressed_` beyond the release, for the click handler to ask about.
  DateFace(const QString& placeholder, QWidget* parent) : QAbstractButton(parent), placeholder_(placeholder) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(34);
    longPress_.setSingleShot(true);
    longPress_.setInterval(600);
    connect(&longPress_, &QTimer::timeout, this, [this] {
      // Qt lifts the button when the pointer is dragged off it, without ending the press; a
      // timeout in that state must not clear the date.
      if (!isDown()) return;
      longPressed_ = true;
      if (onLongPress) onLongPress();
    });
    connect(this, &QAbstractButton::pressed, this, [this] {
      // Reset on each press: a long press that ends with the pointer outside the button emits no
      // `clicked`, so nothing consumes the flag, and it would otherwise swallow the next real
      // click.
      longPressed_ = false;
      longPress_.start();
    });
    connect(this, &QAbstractButton::released, this, [this] { longPress_.stop(); });
  }
  // The one place that sets the face's text, so the text, the accessible name ("From 05/03/26")
  // and the size stay in step. `updateGeometry()` is needed because `sizeHint()` depends on both
  // the text and whether a date is set (bold).
  void setDate(const std::optional<QDate>& date) {
    date_ = date;
    setText(date ? date->toString(QStringLiteral("dd/MM/yy")) : placeholder_);
    setAccessibleName(date ? placeholder_ + u' ' + text() : placeholder_);
    updateGeometry();
    update();
  }
  // A click that ends a long press does not open the picker.
  bool consumeLongPress() {
    // Reads and clears the flag in one step, so that a long press cancels just the one click that
    // follows it.
    const bool was = longPressed_;
    longPressed_ = false;
    return was;
  }
  std::function<void()> onLongPress;
  // The 40 px beside the text are the 32 px where `paintEvent` starts it (10 px margin, 16 px
  // icon, 6 px gap) and 8 px to the right. The font must match the one in `paintEvent`, bold with
  // a date, or the text would be cut off.
  QSize sizeHint() const override {
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(date_.has_value());
    return {QFontMetrics(f).horizontalAdvance(text()) + 40, 34};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = date_ ? colours::indigo600 : colours::grey400;
    p.drawPixmap(10, (height() - 16) / 2, ui::iconPixmap(QStringLiteral("calendar"), ink, 16));
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(date_.has_value());
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRect(32, 0, width() - 36, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

private:
  QString placeholder_;
  std::optional<QDate> date_;
  QTimer longPress_;
  bool longPressed_ = false;
};

// Puts `inside` into a white bordered box and returns the box, which is what the caller must
// place: adding the widget to the box's layout makes the box its parent.
QWidget* framed(QWidget* inside, QWidget* parent) {
  auto* box = new rental_parts::TintBox(Qt::white, colours::grey200, 10, parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 4, 0);
  layout->setSpacing(0);
  layout->addWidget(inside);
  return box;
}

// Asks before a reopen and gives true only for a confirmed answer; without a navigator there is
// nobody to ask, so it answers false and nothing is reopened. `rentalNumber` is taken by value, so
// the coroutine has its own copy, whatever the caller does with the original.
QCoro::Task<bool> confirmReopen(QWidget* context, QString rentalNumber) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav) co_return false;
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("reopenConfirm"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(24, 22, 24, 16);
  layout->setSpacing(12);
  auto* title = ui::plainLabel(QStringLiteral("Reopen Rental"),
                               QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ui::hex(colours::grey900)), content);
  auto* text = ui::plainLabel(
      QStringLiteral("Reopen ") + rentalNumber + QStringLiteral("?\n\nAll final payments will be deleted."),
      QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::grey700)), content);
  text->setObjectName(QStringLiteral("reopenConfirmText"));
  text->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(text);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, content);
  cancel->setObjectName(QStringLiteral("reopenCancel"));
  QObject::connect(cancel, &QPushButton::clicked, content, [content] { ui::closeDialogCancelled(content); });
  auto* reopen = ui::makeButton(QStringLiteral("Reopen"), ui::ButtonVariant::Raised, content);
  reopen->setObjectName(QStringLiteral("reopenConfirmButton"));
  reopen->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }").arg(ui::hex(colours::materialBlue700)));
  QObject::connect(reopen, &QPushButton::clicked, content, [content] { ui::closeDialogConfirmed(content); });
  buttons->addWidget(cancel);
  buttons->addWidget(reopen);
  layout->addLayout(buttons);
  ui::setFormKeys(content, reopen, cancel);  // Ctrl+Enter reopens, as the button does
  ui::DialogOptions options;
  options.maxWidth = 420;
  auto route = std::make_unique<ui::DialogRoute>(content, options);
  route->setName(QStringLiteral("reopen_confirm"));
  auto asking = nav->push(std::move(route));
  const QVariant answer = co_await asking;
  co_return ui::isConfirmed(answer);
}

}  // namespace

RentalsScreen::RentalsScreen(const screens::RentalsScreenArgs& args, QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("RentalsScreen"),
                    .body = {.loadingName = QStringLiteral("rentalsLoading"),
                             .failureText = FailureText::OnlyWhenEmpty,
                             .margins = QMargins(20, 16, 20, 16),
                             .spacing = 12}},
                   parent) {
  // The starting filter is set before any control exists. The controls learn of it from the first
  // `refilter()` further down, which also has to come before the first load shows its records.
  filter_.status = args.initialStatus;
  filter_.from = args.fromDate;
  filter_.to = args.toDate;
  filter_.byReturnDate = args.filterByReturnDate;
  // Pushed by its shortcut, the page has a title and a way back; inside the frame it has neither.
  ui::addAppBarWhenPushed(this, static_cast<QVBoxLayout*>(layout()), QStringLiteral("Rentals"));

  // The failure shows only while no rentals are held.
  QLabel* error = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::red600)), this);
  error->setObjectName(QStringLiteral("rentalsError"));
  error->setAlignment(Qt::AlignCenter);
  error->setWordWrap(true);
  setFailureView(error, error);

  // Toolbar.
  auto* toolbar = new QHBoxLayout();
  toolbar->setSpacing(10);
  search_ = new QLineEdit(content());
  search_->setObjectName(QStringLiteral("rentalsSearch"));
  search_->setPlaceholderText(QStringLiteral("Search..."));
  search_->setAccessibleName(QStringLiteral("Search rentals"));
  ui::addFieldIcon(search_, ui::icon(QStringLiteral("search"), colours::grey500, 18));
  search_->setMinimumWidth(260);
  search_->setMaximumWidth(420);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_.search = text;
    // `false` leaves the other controls alone: typing changes neither dates nor status, and the
    // field already shows its own text, so there is nothing to copy back on each key press.
    refilter(false);
  });
  toolbar->addWidget(search_, 1);

  // Builds one date bound, face and clear button, and stores both in the members that
  // `updateToolbar()` reads. Both calls must therefore come before the first `refilter()`. The
  // handlers capture `from` by value, as they outlive this call.
  auto makeDateField = [this](bool from) {
    auto* container = new QWidget(content());
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* face = new DateFace(from ? QStringLiteral("From") : QStringLiteral("To"), container);
    face->setObjectName(from ? QStringLiteral("rentalsFromDate") : QStringLiteral("rentalsToDate"));
    face->onLongPress = [this, from] { clearDate(from); };
    connect(face, &QAbstractButton::clicked, this, [this, face, from] {
      // Letting go after a long press still emits `clicked`; without this check the picker would
      // open right after the date was cleared.
      if (face->consumeLongPress()) return;
      spawn(pickDate(from), QStringLiteral("rentals date picker"));
    });
    auto* clear = new QToolButton(container);
    clear->setObjectName(from ? QStringLiteral("rentalsFromDateClear") : QStringLiteral("rentalsToDateClear"));
    clear->setIcon(ui::icon(QStringLiteral("close"), colours::indigo600, 14));
    clear->setIconSize(QSize(14, 14));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::PointingHandCursor);
    const QString name = from ? QStringLiteral("Clear From date") : QStringLiteral("Clear To date");
    clear->setToolTip(name);
    clear->setAccessibleName(name);
    clear->setText(name);
    connect(clear, &QToolButton::clicked, this, [this, from] { clearDate(from); });
    row->addWidget(face);
    row->addWidget(clear);
    if (from) {
      fromField_ = face;
      fromClear_ = clear;
    } else {
      toField_ = face;
      toClear_ = clear;
    }
    return framed(container, content());
  };
  toolbar->addWidget(makeDateField(true));
  toolbar->addWidget(makeDateField(false));

  statusChips_ = new ui::ChoiceGroup(content());
  for (const ChipSpec& spec : kChips) {
    const QString key = QString::fromLatin1(spec.key);
    auto* chip = new StatusChip(key, QString::fromLatin1(spec.label), spec.colour, content());
    connect(chip, &QAbstractButton::pressed, this, [key] { qDebug().noquote() << ">>> DESKTOP TAP DOWN: " + key; });
    connect(chip, &QAbstractButton::clicked, this, [key] { qDebug().noquote() << ">>> DESKTOP CHIP TAPPED: " + key; });
    statusChips_->add(chip, key);
    toolbar->addWidget(chip);
  }
  // A chosen chip comes back to the group through `setStatusFilter()`, `refilter()` and
  // `updateToolbar()`, which selects the chip of `filter_.status`. The filter, not the group, thus
  // decides which chip is lit.
  connect(statusChips_, &ui::ChoiceGroup::chosen, this, &RentalsScreen::setStatusFilter);
  toolbar->addStretch();
  count_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey500)),
                          content());
  count_->setObjectName(QStringLiteral("rentalsCount"));
  toolbar->addWidget(count_);
  header()->addLayout(toolbar);

  // The table on a white card: the header row above the rows while a row shows, else the empty view.
  auto* card = new rental_parts::TintBox(Qt::white, colours::grey200, 12, content());
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(1, 1, 1, 1);
  cardLayout->setSpacing(0);
  header()->addWidget(card, 1);
  table_ = new RentalsTableView(rows_);
  addList({.name = QStringLiteral("rentalsTable"),
           .accessibleName = QStringLiteral("Rentals"),
           .describe = [rows = rows_](const RecordSet& records, size_t record) {
             // The texts and the days badge are made when the description is asked for, with the
             // clock of that moment, so an open rental is read out with its current number of
             // days, not the number at load time.
             const rentals_rows::RowTexts texts = rows.textsOf(records, record);
             return rentals_rows::accessibleText(texts, rentals_rows::daysBadge(texts, Clock::instance().now()));
           },
           .delegate = new rentals_table::RentalRowDelegate(rows_),
           .layout = Layout::Table,
           .column = cardLayout,
           .view = table_,
           .key = [](const RecordSet& records, size_t record) { return records.at(record).text(rental_fields::Id); }});
  tableHeader_ = new rentals_table::RentalsTableHeader(table_, card);
  // Inserted at index 0, so the header stands above whatever the card's layout already holds.
  cardLayout->insertWidget(0, tableHeader_);
  auto* empty = new ui::EmptyView(QStringLiteral("inbox"), QStringLiteral("No rentals found"),
                                  QStringLiteral("Try a different filter or search"), card);
  empty->setObjectName(QStringLiteral("rentalsEmpty"));
  table_->setEmptyView(empty);
  onRowAction([this](const Records& records, size_t record, int action) { runAction(records, record, action); });
  // A load whose second read finds the list unchanged leaves the table (its current row) alone.
  keepListForSameRecords();

  // Needs the date fields, clear buttons and chips made above, as `updateToolbar()` uses them
  // without a null check.
  refilter();
  connect(&RentalList::instance(), &RentalList::changed, this, &RentalsScreen::onListChanged);
  // While the page is shown, the list is read again once it no longer holds (what an open rental
  // owes moves with the clock): the new list shows here as every new read of it does, with the
  // search, filters, current row and scroll position as they were.
  ui::everyWhileShown(this, RentalList::keepCurrentEvery, [this] {
    // A load already under way reads the shared list itself, so the timer leaves that turn out.
    if (!loadRunning()) spawn(RentalList::instance().keepCurrent(), QStringLiteral("rentals list kept current"));
  });
  setFetch(
      [this](Meanwhile meanwhile) {
        // True for the first fetch of this page only, since `opened_` is set right away. Later
        // loads, such as those after an action, pass false and so always read the shared list
        // first instead of taking its snapshot.
        const bool opening = !opened_;
        opened_ = true;
        return read(QPointer<RentalsScreen>(this), opening, meanwhile);
      },
      QStringLiteral("rentals load"));
  startLoading();
}

// `row` counts the rows shown, not the records, and the model translates it: when the filter
// leaves records 2 and 5, row 1 gives record 5. The row must be one the model has.
Json RentalsScreen::rentalAt(int row) const { return records()->json(listModel()->recordAt(row)); }

// Applies `filter_` to the list; called after each change of it. `controls` says whether the
// toolbar has to follow, which the search field alone turns off.
void RentalsScreen::refilter(bool controls) {
  setFilter(rows_.keep(filter_));
  if (controls) updateToolbar();
}

// `shown` is the number of rows that pass the filter, so the header also disappears when records
// are held but none of them match.
void RentalsScreen::showSummary(const RecordSet& records, int shown) {
  count_->setText(QString::number(shown) + QStringLiteral(" rentals"));
  tableHeader_->setVisible(shown > 0);
  // The rows of the list shown before are of no more use here, even while another page still
  // shows that list.
  rows_.keepOnly(records);
}

void RentalsScreen::updateToolbar() {
  // The cast holds because the constructor stores nothing but a DateFace in these two members;
  // whoever changes `makeDateField` must keep it so.
  static_cast<DateFace*>(fromField_)->setDate(filter_.from);
  static_cast<DateFace*>(toField_)->setDate(filter_.to);
  fromClear_->setVisible(filter_.from.has_value());
  toClear_->setVisible(filter_.to.has_value());
  statusChips_->select(filter_.status);
}

void RentalsScreen::setStatusFilter(const QString& key) {
  filter_.status = key;
  refilter();
}

void RentalsScreen::clearDate(bool from) {
  if (from) {
    filter_.from.reset();
  } else {
    filter_.to.reset();
  }
  refilter();
}

// Keeps From on or before To by moving the other bound onto the picked date. With 1 to 10 March
// set, picking 15 March as From gives 15 to 15 March, a single day, not a range that nothing can
// match. An unset bound stays unset, so the range remains open on that side.
void RentalsScreen::applyPickedDate(bool from, const QDate& date) {
  if (from) {
    filter_.from = date;
    if (filter_.to && *filter_.to < date) filter_.to = date;
  } else {
    filter_.to = date;
    if (filter_.from && *filter_.from > date) filter_.from = date;
  }
  refilter();
}

QCoro::Task<> RentalsScreen::pickDate(bool from) {
  QPointer<RentalsScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  const QDate today = Clock::instance().now().date();
  ui::DatePickerOptions options;
  // The To picker opens on the To date, else on the From date, else on today: with only From set
  // to 5 March it starts at 5 March, near where the end of the range is likely to lie.
  options.initial = from ? filter_.from.value_or(today) : filter_.to.value_or(filter_.from.value_or(today));
  options.first = QDate(2020, 1, 1);
  options.last = QDate(2100, 1, 1);
  options.helpText = from ? QStringLiteral("Select From Date") : QStringLiteral("Select To Date");
  auto picking = ui::showDatePicker(*nav, options);
  const std::optional<QDate> picked = co_await picking;
  if (!picked || !self) co_return;
  // The filter changes 100 ms after the picker has answered. The page can be closed during that
  // time as well, hence the second check of `self`.
  auto waiting = QCoro::sleepFor(std::chrono::milliseconds(100));
  co_await waiting;
  if (!self) co_return;
  applyPickedDate(from, *picked);
}

// Makes sure `rows_` holds the rows of `records` and tells whether this set may still be shown.
// Each call takes a number: if set A takes 1 and set B takes 2 while A is building, A finds 1 != 2
// afterwards and gets false. The number goes up even when the rows are already there, so that an
// earlier set still building cannot replace this one later.
QCoro::Task<bool> RentalsScreen::buildRows(Records records) {
  QPointer<RentalsScreen> self(this);
  const quint64 mine = ++shownRequests_;
  if (!rows_.has(records)) {
    // Built once, whoever asks first (a new read of the shared list is shown by the page's own
    // load and by the list's announcement alike): a second ask shares the build.
    auto building = rows_.build(records);
    co_await building;
    // A later set (or a closed page) wins over this one.
    if (!self || mine != shownRequests_) co_return false;
  }
  co_return true;
}

// Shows a set while the load is still running. The rows come first and `meanwhile` second, so that
// the table never gets records without rows; false means that a later set took over or the page is
// gone.
QCoro::Task<bool> RentalsScreen::showSnapshot(Records records, Meanwhile meanwhile) {
  QPointer<RentalsScreen> self(this);
  auto building = buildRows(records);
  const bool built = co_await building;
  if (!built || !self) co_return false;
  meanwhile(std::move(records));
  co_return true;
}

QCoro::Task<> RentalsScreen::loadRentals() {
  auto loading = load();
  co_await loading;
}

// Loads in two steps: a first list shown at once through `meanwhile`, then, after a sync pass, the
// list to end with. An exception in the first step is dropped, one from the sync or the second
// read goes on to the caller. The page is reached through `self` throughout, and an empty set is
// returned once it is gone.
QCoro::Task<Records> RentalsScreen::read(QPointer<RentalsScreen> self, bool opening, Meanwhile meanwhile) {
  // A page that opens while the shared list holds this session's rentals (another page loaded
  // them) shows those at once: after the sync pass the list is read again when the server may
  // hold a newer one, so reading it first as well would only fetch it twice. Offline, or after an
  // action, it is read first.
  RentalList& shared = RentalList::instance();
  try {
    Records first;
    // The snapshot may stand in for a read only when the sync and second read below will run,
    // which is why being online and having a token are asked here too; otherwise an old snapshot
    // would be the final result.
    if (opening && shared.loaded() && SyncManager::instance().isOnline() && AuthService::hasToken()) {
      first = shared.snapshot();
    } else {
      auto reading = shared.reload();
      first = co_await reading;
    }
    if (self) {
      auto showing = self->showSnapshot(std::move(first), meanwhile);
      co_await showing;
    }
  } catch (const std::exception&) {
    // The list is read again after the sync pass; offline, the page keeps what it shows.
  }
  if (!SyncManager::instance().isOnline() || !AuthService::hasToken()) {
    // Without a sync there is no second read, so the load ends with what the page already shows,
    // be it the first list or the one from before.
    co_return self ? self->records() : record_set::none();
  }
  auto syncing = SyncManager::instance().syncNow();
  co_await syncing;
  // A pass that was already running (one an action's queued operation started) ends before the
  // second read, so that the list shows what it pushed.
  auto settling = SyncManager::instance().untilIdle();
  co_await settling;
  // Read again only when the server may hold a newer list than the one shown: nothing is
  // downloaded twice while nothing the list carries has changed there since the last read
  // (RentalList::current).
  auto reading = shared.current();
  Records second = co_await reading;
  if (!self) co_return record_set::none();
  // A set the page already shows had its rows built before it was shown, so only a different one
  // needs a build.
  if (second != self->records()) {
    auto building = self->buildRows(second);
    const bool built = co_await building;
    if (!self) co_return record_set::none();
    // A later set is being shown: the table keeps what it shows until then.
    if (!built) co_return self->records();
  }
  co_return second;
}

void RentalsScreen::onListChanged() {
  // Every new read of the shared list shows here, this page's own loads' and other pages', also
  // while a load of this page runs: it is the newest list (ui::ListPage::showOutsideLoad).
  Records latest = RentalList::instance().snapshot();
  // The page's own load may have shown this set already; showing it again would be wasted work.
  if (latest == records()) return;
  // The lambda captures nothing and gets all it needs as parameters, which the coroutine copies
  // into its own frame. Captures would live in the lambda object, which is gone by the time the
  // coroutine resumes after its wait.
  spawn([](QPointer<RentalsScreen> self, Records records) -> QCoro::Task<> {
    if (!self) co_return;
    auto building = self->buildRows(records);
    const bool built = co_await building;
    // Not shown when a later set's rows were asked for meanwhile: that set shows.
    if (built && self) self->showOutsideLoad(std::move(records));
  }(QPointer<RentalsScreen>(this), std::move(latest)), QStringLiteral("rentals list update"));
}

void RentalsScreen::reload() { spawn(loadRentals(), QStringLiteral("rentals load")); }

// Runs an action on the current row for `returnSelected()` and `paySelected()`. A hidden table, as
// when the empty view stands in its place, may still have a current row, and an action must not
// hit a rental the user can't see.
void RentalsScreen::runOnSelected(RowAction action) {
  const QModelIndex current = table_->currentIndex();
  if (!current.isValid() || !table_->isVisible()) return;
  table_->trigger(current.row(), action);
}

void RentalsScreen::returnSelected() { runOnSelected(RowAction::Return); }

void RentalsScreen::paySelected() { runOnSelected(RowAction::Pay); }

void RentalsScreen::runAction(const Records& records, size_t record, int action) {
  qDebug().noquote() << "[BTN] tapped";
  // Copied out before any waiting: the handler keeps this rental through its PIN and dialogs even
  // if a newer list replaces the records or moves the rows meanwhile.
  Json rental = records->json(record);
  switch (RowAction(action)) {
    case RowAction::View:
      spawn(openDetail(std::move(rental)), QStringLiteral("rental detail"));
      break;
    case RowAction::Return:
      spawn(handleReturn(std::move(rental)), QStringLiteral("rental return"));
      break;
    case RowAction::Pay:
      spawn(handleReceivePayment(std::move(rental)), QStringLiteral("rental payment"));
      break;
    case RowAction::Reopen:
      spawn(handleReopen(std::move(rental)), QStringLiteral("rental reopen"));
      break;
    case RowAction::Pdf:
      spawn(handleSharePdf(std::move(rental)), QStringLiteral("rental PDF"));
      break;
    case RowAction::Delete:
      spawn(handleDelete(std::move(rental)), QStringLiteral("rental delete"));
      break;
  }
}

// Asks for the PIN, then for the details of the return, and only then sends it; leaving either
// step ends the action with nothing sent. On failure a notice appears and the list is not read
// again.
QCoro::Task<> RentalsScreen::handleReturn(Json row) {
  qDebug().noquote() << "[LIST] _handleReturn called";
  QPointer<RentalsScreen> self(this);
  auto guarding = PinHelper::requirePin(this, QStringLiteral("return"),
                                        QStringLiteral("Enter your PIN to proceed with the return"),
                                        QStringLiteral("Return Rental"));
  const bool allowed = co_await guarding;
  if (!allowed || !self) co_return;
  auto asking = showReturnRentalDialog(this, row);
  const std::optional<Json> result = co_await asking;
  if (!result || !self) co_return;
  try {
    auto sending = rental_actions::sendReturn(row, *result);
    co_await sending;
    // The return has been sent by now; a page closed meanwhile only misses the notice and the new
    // read.
    if (!self) co_return;
    rental_actions::showSuccess(QStringLiteral("Returned"));
    reload();
  } catch (const std::exception& e) {
    if (self) ui::notify(ui::Notice::Error, QStringLiteral("Failed: ") + userText(e), {.background = colours::materialRed700});
  }
}

QCoro::Task<> RentalsScreen::handleReceivePayment(Json row) {
  qDebug().noquote() << "[LIST] _handleReceivePayment called";
  QPointer<RentalsScreen> self(this);
  const bool open = json_read::textOf(row, "status") == u"open";
  // The amount owed lies in a different field depending on the status: `current_due` while the
  // rental is open, `balance_amount` otherwise, the same choice as for the balance in the row.
  const double due = json_read::readAmount(row, open ? "current_due" : "balance_amount");
  // Written as "not above 0" so that a NaN ends here too, which `due <= 0` would let through.
  if (!(due > 0)) co_return;
  auto paying = rental_actions::takePayment(self.data(), row, due);
  const bool recorded = co_await paying;
  if (recorded && self) reload();
}

// The PIN comes before the confirmation here, while `handleDelete` asks the other way round. Both
// must succeed before the rental is reopened, which deletes its final payments.
QCoro::Task<> RentalsScreen::handleReopen(Json row) {
  qDebug().noquote() << "[LIST] _handleReopen called";
  QPointer<RentalsScreen> self(this);
  auto guarding = PinHelper::requirePin(this, QStringLiteral("reopen"), QStringLiteral("Enter your PIN to reopen this rental"),
                                        QStringLiteral("Reopen Rental"));
  const bool allowed = co_await guarding;
  if (!allowed || !self) co_return;
  auto asking = confirmReopen(this, json_read::textOf(row, "rental_number"));
  const bool confirmed = co_await asking;
  if (!confirmed || !self) co_return;
  try {
    auto reopening = rental_actions::reopenRental(row);
    co_await reopening;
    if (!self) co_return;
    ui::notify(ui::Notice::Info, QStringLiteral("Reopened"));
    reload();
  } catch (const std::exception& e) {
    if (self) ui::notify(ui::Notice::Error, QStringLiteral("Failed: ") + userText(e), {.background = colours::materialRed700});
  }
}

// Confirmation first, then a pause of 700 ms, then the PIN; nothing is deleted until both were
// given. The page may be closed during any of the three waits, so `self` is checked after each
// one, before `this` is used again as the parent of the next question.
QCoro::Task<> RentalsScreen::handleDelete(Json row) {
  qDebug().noquote() << "[LIST] _handleDelete called";
  QPointer<RentalsScreen> self(this);
  DeleteConfirmOptions options;
  options.rentalNumber = json_read::textOf(row, "rental_number");
  auto asking = showDeleteConfirmSheet(this, options);
  const bool confirmed = co_await asking;
  if (!confirmed || !self) co_return;
  auto waiting = QCoro::sleepFor(std::chrono::milliseconds(700));
  co_await waiting;
  if (!self) co_return;
  auto guarding = PinHelper::requirePin(this, QStringLiteral("delete"), QStringLiteral("Enter your PIN to delete this rental"),
                                        QStringLiteral("Delete Rental"));
  const bool allowed = co_await guarding;
  if (!allowed || !self) co_return;
  try {
    auto deleting = rental_actions::deleteRental(row);
    co_await deleting;
    if (!self) co_return;
    rental_actions::showSuccess(QStringLiteral("Deleted"));
    reload();
  } catch (const std::exception& e) {
    if (self) ui::notify(ui::Notice::Error, QStringLiteral("Failed: ") + userText(e), {.background = colours::materialRed700});
  }
}

// Changes nothing in the list, so no reload follows. `row` belongs to this coroutine and lives
// until the sharing has ended.
QCoro::Task<> RentalsScreen::handleSharePdf(Json row) {
  auto sharing = rental_actions::sharePdf(QPointer<QWidget>(this), row);
  co_await sharing;
}

QCoro::Task<> RentalsScreen::openDetail(Json row) {
  QPointer<RentalsScreen> self(this);
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  screens::RentalDetailScreenArgs args;
  args.rental = std::move(row);
  auto showing = nav->pushPage(screens::rentalDetailScreen(args));
  const QVariant result = co_await showing;
  // The detail page reports through its result whether the list has to be read again; simply going
  // back without a confirmed result leaves the list as it is.
  if (self && ui::isConfirmed(result)) reload();
}
