/*
 * Shows the page that records a loader income or edits an existing one, and saves it through
 * ApiService. The constructor turns the optional record into a draft and fills the fields from it;
 * after that the widgets hold the entered data, except for the date, which lives in date_. Edits
 * to the amounts recompute the summary card, while save() gathers a new draft, has it checked and
 * sends the resulting values. A successful save closes the route with true, and
 * showLoaderIncomeForm() hands that outcome to its caller as a bool.
 */
#include "screens/finance/loader_income_form_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <variant>

#include "core/json_read.h"
#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/finance/finance_look.h"
#include "screens/finance/loader_income_logic.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/app_keys.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/page_focus.h"
#include "ui/pickers.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "widgets/settings/settings_toggle.h"

namespace {

// Equal stretch factors give the fields equal shares of the width. The row has no parent yet; it
// gets one when the section card takes it in, while the fields become children of the row as they
// are added.
QWidget* loaderFieldRow(const QList<QWidget*>& fields) {
  auto* row = new QWidget();
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  for (QWidget* f : fields) line->addWidget(f, 1);
  return row;
}

// Day first and without zero padding: 5 March 2024 reads "5/3/2024". This is display text only;
// save() takes the date from date_.
QString loaderSlashDate(const QDate& d) {
  return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

}  // namespace

// The record is moved into existing_ before the body runs, so everything below must read existing_
// and not the emptied parameter. The body goes in a fixed order: widgets first, then the prefill,
// then the connections, and last the first refresh of the date and the figures.
LoaderIncomeFormScreen::LoaderIncomeFormScreen(std::optional<Json> existing, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("LoaderIncomeFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  // Today's date comes from the app's Clock and not from the system directly, so the form follows
  // whatever that clock reports.
  const loader_income::Draft draft = loader_income::prefill(existing_, Clock::instance().now().date());
  date_ = draft.date;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header bar: back arrow, badge and title, Cancel and the primary button.
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("loaderFormBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral("#loaderFormBar { background: white; border-bottom: 1px solid %1; }").arg(ui::hex(colours::grey200)));
  bar->setFixedHeight(64);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(12, 0, 20, 0);
  barRow->setSpacing(10);
  QAbstractButton* back = ui::tintedIconButton(QStringLiteral("arrow_back"), colours::grey700,
                                               [this] { ui::closeCurrentRoute(this); }, QStringLiteral("Back"));
  back->setObjectName(QStringLiteral("loaderFormBack"));
  barRow->addWidget(back);
  barRow->addWidget(ui::gradientIconTile(QStringLiteral("local_shipping"), 36, bar));
  auto* title = new ui::PageHeading(isEdit() ? QStringLiteral("Edit Loader Income") : QStringLiteral("New Loader Income"), bar);
  title->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700; color: %1;").arg(ui::hex(colours::grey900)));
  title->setObjectName(QStringLiteral("loaderFormTitle"));
  barRow->addWidget(title, 1);
  cancel_ = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, bar);
  cancel_->setObjectName(QStringLiteral("loaderFormCancel"));
  // Leaves without a result. Only a successful save closes the route with true.
  connect(cancel_, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  barRow->addWidget(cancel_);
  save_ = ui::makeButton(isEdit() ? QStringLiteral("Update") : QStringLiteral("Save"), ui::ButtonVariant::Raised, bar);
  save_->setObjectName(QStringLiteral("loaderFormSave"));
  save_->setIcon(ui::icon(QStringLiteral("check"), Qt::white, 18));
  save_->setMinimumWidth(120);
  ui::setThemedStyleSheet(save_, QStringLiteral("QPushButton { background-color: @primary; color: white; }"
                                      "QPushButton:disabled { background-color: @primaryLight; }"));
  // save() is a coroutine and a click handler cannot await it, so spawn() runs it under a name.
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("loader income save")); });
  // Needs both buttons, so it has to come after cancel_ and save_ are created.
  ui::setFormKeys(this, save_, cancel_);
  barRow->addWidget(save_);
  column->addWidget(bar);

  // Body: the sections at the left (three fifths), the live summary at the right.
  auto* bodyRow = new QHBoxLayout();
  bodyRow->setContentsMargins(20, 20, 20, 20);
  bodyRow->setSpacing(20);
  auto* scroll = new QScrollArea(this);
  // The sections follow the width of the viewport. With the horizontal bar switched off, the form
  // scrolls only up and down.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* sections = new QWidget(scroll);
  sections->setObjectName(QStringLiteral("loaderSections"));
  sections->setStyleSheet(QStringLiteral("#loaderSections { background: transparent; }"));
  scroll->setWidget(sections);
  // The scroll area, its viewport and the sections widget each have to leave their background
  // unpainted, or the page colour would be hidden behind the form.
  scroll->viewport()->setAutoFillBackground(false);
  auto* sectionColumn = new QVBoxLayout(sections);
  sectionColumn->setContentsMargins(0, 0, 6, 0);
  sectionColumn->setSpacing(16);

  // A button and not a text field: the date can only come from the picker, so no typed text has to
  // be parsed.
  dateBox_ = new QPushButton(sections);
  dateBox_->setObjectName(QStringLiteral("loaderDate"));
  dateBox_->setAccessibleName(QStringLiteral("Income Date"));
  dateBox_->setIcon(ui::icon(QStringLiteral("calendar"), colours::grey500, 18));
  dateBox_->setCursor(Qt::PointingHandCursor);
  dateBox_->setMinimumHeight(40);
  ui::setThemedStyleSheet(dateBox_, QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; background: white;"
                                         " border: 1px solid %1; border-radius: 8px; color: %2; font-size: 14px; }"
                                         "QPushButton:focus { border: 2px solid @primary; }").arg(ui::hex(colours::grey300), ui::hex(colours::grey900)));
  connect(dateBox_, &QPushButton::clicked, this, [this] { spawn(pickDate(), QStringLiteral("loader income date")); });
  totalIncome_ = moneyField(QStringLiteral("loaderTotalIncome"), colours::emerald500);
  sectionColumn->addWidget(ui::formSectionCard(QStringLiteral("Income Details"),
      {loaderFieldRow({labelled(QStringLiteral("Income Date"), dateBox_),
                       labelled(QStringLiteral("Total Income"), moneyBox(totalIncome_, colours::emerald500))})}));

  // The second argument is a placeholder, not a value. An untouched field shows the example in
  // grey but gives save() an empty string.
  vehicleNumber_ = textField(QStringLiteral("loaderVehicleNumber"), QStringLiteral("LES-1234"));
  vehicleType_ = textField(QStringLiteral("loaderVehicleType"), QStringLiteral("Truck"));
  routeFrom_ = textField(QStringLiteral("loaderRouteFrom"), QStringLiteral("Lahore"));
  routeTo_ = textField(QStringLiteral("loaderRouteTo"), QStringLiteral("Multan"));
  challanNumber_ = textField(QStringLiteral("loaderChallanNumber"), QStringLiteral("CH-1234"));
  trips_ = textField(QStringLiteral("loaderTrips"), QStringLiteral("0"));
  // Built apart from its card because it needs a top margin of 12 pixels to stand clear of the row
  // above it.
  auto* second = loaderFieldRow({labelled(QStringLiteral("Route From"), routeFrom_), labelled(QStringLiteral("Route To"), routeTo_),
                                 labelled(QStringLiteral("Challan #"), challanNumber_), labelled(QStringLiteral("Trips"), trips_)});
  second->setContentsMargins(0, 12, 0, 0);
  sectionColumn->addWidget(ui::formSectionCard(QStringLiteral("Vehicle & Route"),
      {loaderFieldRow({labelled(QStringLiteral("Vehicle Number"), vehicleNumber_),
                       labelled(QStringLiteral("Vehicle Type"), vehicleType_)}),
       second}));

  driverName_ = textField(QStringLiteral("loaderDriverName"), QStringLiteral("Full name"));
  driverPhone_ = textField(QStringLiteral("loaderDriverPhone"), QStringLiteral("03xx-xxxxxxx"));
  sectionColumn->addWidget(ui::formSectionCard(QStringLiteral("Driver"),
      {loaderFieldRow({labelled(QStringLiteral("Driver Name"), driverName_),
                       labelled(QStringLiteral("Driver Phone"), driverPhone_)})}));

  fuel_ = moneyField(QStringLiteral("loaderFuel"), colours::red500);
  driverExpense_ = moneyField(QStringLiteral("loaderDriverExpense"), colours::red500);
  challanExpense_ = moneyField(QStringLiteral("loaderChallanExpense"), colours::red500);
  repairExpense_ = moneyField(QStringLiteral("loaderRepairExpense"), colours::red500);
  // These names must be set before labelled() runs, since it gives a nameless field its caption.
  // Without them a screen reader would announce this group as just "Fuel", "Driver", "Challan" and
  // "Repair", with nothing to say that they are expenses.
  fuel_->setAccessibleName(QStringLiteral("Fuel expense"));
  driverExpense_->setAccessibleName(QStringLiteral("Driver expense"));
  challanExpense_->setAccessibleName(QStringLiteral("Challan expense"));
  repairExpense_->setAccessibleName(QStringLiteral("Repair expense"));
  sectionColumn->addWidget(ui::formSectionCard(QStringLiteral("Expenses"),
      {loaderFieldRow({labelled(QStringLiteral("Fuel"), moneyBox(fuel_, colours::red500)),
                       labelled(QStringLiteral("Driver"), moneyBox(driverExpense_, colours::red500)),
                       labelled(QStringLiteral("Challan"), moneyBox(challanExpense_, colours::red500)),
                       labelled(QStringLiteral("Repair"), moneyBox(repairExpense_, colours::red500))})}));

  auto* sharingRow = new QWidget();
  auto* sharingLine = new QHBoxLayout(sharingRow);
  sharingLine->setContentsMargins(0, 0, 0, 10);
  sharingLine->setSpacing(12);
  auto* people = new QLabel(sharingRow);
  people->setPixmap(ui::iconPixmap(QStringLiteral("people"), QColor(0x7C, 0x3A, 0xED), 22));
  sharingLine->addWidget(people);
  auto* sharingText = new QVBoxLayout();
  sharingText->setSpacing(0);
  sharingText->addWidget(ui::plainLabel(QStringLiteral("Partner Sharing"), QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(ui::hex(colours::grey900)), sharingRow));
  sharingText->addWidget(ui::plainLabel(QStringLiteral("Split profit with partners"), QStringLiteral("font-size: 12px; color: %1;").arg(ui::hex(colours::grey500)), sharingRow));
  sharingLine->addLayout(sharingText, 1);
  // The callback writes the new state back into the toggle through sharing_, which is why it
  // captures `this` and looks the member up when it runs. save() later reads the state with
  // value().
  sharing_ = new SettingsToggle(draft.partnerSharing, [this](bool on) { sharing_->setValue(on); },
                                QColor(0x7C, 0x3A, 0xED), sharingRow);
  sharing_->setObjectName(QStringLiteral("loaderPartnerSharing"));
  sharing_->setAccessibleName(QStringLiteral("Partner Sharing"));
  sharingLine->addWidget(sharing_);
  notes_ = new QPlainTextEdit();
  notes_->setObjectName(QStringLiteral("loaderNotes"));
  notes_->setAccessibleName(QStringLiteral("Notes"));
  notes_->setPlaceholderText(QStringLiteral("Notes (optional)"));
  // Tab moves on to the next control instead of putting a tab character into the notes, so the
  // form can be walked through by keyboard.
  notes_->setTabChangesFocus(true);
  // Room for two lines of the current font plus 18 pixels for frame and margins. With a line
  // spacing of 17 pixels that is 2 * 17 + 18 = 52.
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 2 + 18);
  sectionColumn->addWidget(ui::formSectionCard(QStringLiteral("Options"), {sharingRow, notes_}));
  sectionColumn->addStretch(1);
  bodyRow->addWidget(scroll, 3);

  auto* right = new QVBoxLayout();
  // Creates the labels that updateSummary() writes to, so it has to run before the first refresh
  // at the end of the constructor.
  right->addWidget(buildSummary());
  right->addStretch(1);
  bodyRow->addLayout(right, 2);
  column->addLayout(bodyRow, 1);

  // Prefill.
  totalIncome_->setText(draft.totalIncome);
  vehicleNumber_->setText(draft.vehicleNumber);
  vehicleType_->setText(draft.vehicleType);
  routeFrom_->setText(draft.routeFrom);
  routeTo_->setText(draft.routeTo);
  challanNumber_->setText(draft.challanNumber);
  trips_->setText(draft.trips);
  driverName_->setText(draft.driverName);
  driverPhone_->setText(draft.driverPhone);
  fuel_->setText(draft.fuel);
  driverExpense_->setText(draft.driverExpense);
  challanExpense_->setText(draft.challanExpense);
  repairExpense_->setText(draft.repairExpense);
  notes_->setPlainText(draft.notes);
  // Connected only after the prefill, so that filling the fields does not recompute the summary
  // once per field. The single updateSummary() call below covers the starting values, including
  // those of an empty form.
  for (QLineEdit* f : {totalIncome_, fuel_, driverExpense_, challanExpense_, repairExpense_, trips_}) {
    connect(f, &QLineEdit::textChanged, this, [this] { updateSummary(); });
  }
  updateDateText();
  updateSummary();
}

// Returns the field without a parent; the layout in labelled() adopts it. Its accessible name is
// left empty on purpose for labelled() to fill in.
QLineEdit* LoaderIncomeFormScreen::textField(const QString& name, const QString& hint) {
  auto* f = new QLineEdit();
  f->setObjectName(name);
  f->setPlaceholderText(hint);
  f->setMinimumHeight(40);
  return f;
}

// Has no frame or background of its own because moneyBox() draws both around it. A new amount
// field should therefore go through moneyBox() as well, or it will look like loose text on the
// card.
QLineEdit* LoaderIncomeFormScreen::moneyField(const QString& name, const QColor& colour) {
  auto* f = new QLineEdit();
  f->setObjectName(name);
  f->setPlaceholderText(QStringLiteral("0"));
  f->setFrame(false);
  f->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: %1; font-size: 14px; font-weight: 600; }")
                       .arg(colour.name()));
  return f;
}

// The field must already have its object name, since the box derives its own from it: "loaderFuel"
// gives "loaderFuelBox". That name is also the style selector, which keeps the border on the box
// and off the prefix and the field inside.
QWidget* LoaderIncomeFormScreen::moneyBox(QLineEdit* field, const QColor& colour) {
  auto* box = new QWidget();
  box->setObjectName(field->objectName() + QStringLiteral("Box"));
  box->setAttribute(Qt::WA_StyledBackground);
  box->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 8px; }").arg(box->objectName(), ui::hex(colours::grey300)));
  box->setMinimumHeight(40);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 2, 12, 2);
  row->setSpacing(4);
  row->addWidget(ui::plainLabel(QStringLiteral("Rs "), QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(colour.name()), box));
  field->setParent(box);
  row->addWidget(field, 1);
  return box;
}

// Accepts a bare line edit, a box that contains one, or another widget such as the date button. An
// accessible name that is already set wins over the caption.
QWidget* LoaderIncomeFormScreen::labelled(const QString& label, QWidget* field) {
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 12.5px; font-weight: 600;").arg(ui::hex(colours::grey700)), box));
  column->addWidget(field);
  auto* edit = qobject_cast<QLineEdit*>(field);
  // For a moneyBox() the edit is a child, so it is searched for. The date button contains none;
  // `edit` stays null and the button keeps the name it was given.
  if (!edit) edit = field->findChild<QLineEdit*>();
  if (edit && edit->accessibleName().isEmpty()) edit->setAccessibleName(label);
  return box;
}

// Lays out the card with empty values. The texts, the colour of the net box and the arrow are all
// set by updateSummary(), so the card is not ready to show until that has run.
QWidget* LoaderIncomeFormScreen::buildSummary() {
  auto* card = ui::whiteCard(QStringLiteral("loaderSummaryCard"), 16, this);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(20, 18, 20, 20);
  column->setSpacing(12);
  column->addWidget(finance_look::fieldCaption(QStringLiteral("LIVE SUMMARY"), card));
  // `value` is a reference to the member pointer, so each call also stores the new label in the
  // member passed to it, ready for updateSummary().
  const auto line = [&](const QString& label, QLabel*& value, const QString& name, const QString& colour) {
    auto* row = new QHBoxLayout();
    row->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::grey600)), card));
    value = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(colour), card);
    // A message about a bad field can take the place of the figure and may be much longer, so the
    // label has to wrap.
    value->setWordWrap(true);
    value->setObjectName(name);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(value, 1);
    column->addLayout(row);
  };
  line(QStringLiteral("Total Income"), summaryIncome_, QStringLiteral("summaryIncome"), ui::hex(colours::grey900));
  line(QStringLiteral("Total Expenses"), summaryExpenses_, QStringLiteral("summaryExpenses"), ui::hex(colours::red500));
  column->addWidget(ui::thinRowDivider());
  netBox_ = new QWidget(card);
  netBox_->setObjectName(QStringLiteral("summaryNetBox"));
  netBox_->setAttribute(Qt::WA_StyledBackground);
  auto* netRow = new QHBoxLayout(netBox_);
  netRow->setContentsMargins(16, 14, 16, 14);
  netRow->setSpacing(12);
  netIcon_ = new QLabel(netBox_);
  netRow->addWidget(netIcon_);
  auto* netColumn = new QVBoxLayout();
  netColumn->setSpacing(2);
  netColumn->addWidget(ui::plainLabel(QStringLiteral("NET PROFIT"), QStringLiteral("color: white; font-size: 11px; font-weight: 700; letter-spacing: 1px;"), netBox_));
  summaryNet_ = ui::plainLabel(QString(), QStringLiteral("color: white; font-size: 24px; font-weight: 800;"), netBox_);
  summaryNet_->setWordWrap(true);  // a field's message may stand here in place of the figure
  summaryNet_->setObjectName(QStringLiteral("summaryNet"));
  netColumn->addWidget(summaryNet_);
  netRow->addLayout(netColumn, 1);
  column->addWidget(netBox_);
  return card;
}

// Fills a draft with just the amounts that the figures need and leaves the arithmetic to
// loader_income::summary(). Each figure comes with its own problem text, so one unusable expense
// need not hide a good income. It sends nothing and can run on every keystroke.
void LoaderIncomeFormScreen::updateSummary() {
  loader_income::Draft d;
  d.totalIncome = totalIncome_->text();
  d.fuel = fuel_->text();
  d.driverExpense = driverExpense_->text();
  d.challanExpense = challanExpense_->text();
  d.repairExpense = repairExpense_->text();
  const auto s = loader_income::summary(d);
  // A figure made of a field that cannot be sent shows that field's message instead.
  summaryIncome_->setText(s.incomeProblem.isEmpty() ? loader_income::summaryText(s.income) : s.incomeProblem);
  summaryExpenses_->setText(s.expensesProblem.isEmpty() ? QStringLiteral("- ") + loader_income::summaryText(s.expenses)
                                                        : s.expensesProblem);
  summaryNet_->setText(s.netProblem.isEmpty() ? loader_income::summaryText(s.net) : s.netProblem);
  // The figure is set at 24 pixels, but a message drops to 15 so that a sentence fits the box. The
  // whole style is written again each time, so the large size returns once the field is corrected.
  summaryNet_->setStyleSheet(QStringLiteral("color: white; font-size: %1px; font-weight: 800;").arg(s.netProblem.isEmpty() ? 24 : 15));
  // A net of exactly 0 counts as no loss and stays green. Any net problem turns the box red
  // whatever number `net` holds.
  const bool loss = s.net < 0 || !s.netProblem.isEmpty();
  const QColor colour = loss ? colours::red500 : colours::emerald500;
  netBox_->setStyleSheet(QStringLiteral("#summaryNetBox { background: %1; border-radius: 12px; }").arg(colour.name()));
  netBox_->setProperty("loss", loss);
  // One glyph serves both cases: scaling by -1 vertically mirrors the rising arrow into a falling
  // one. transformed() shifts the result back into view, so no translation is needed.
  netIcon_->setPixmap(ui::iconPixmap(QStringLiteral("trending_up"), Qt::white, 28)
                          .transformed(loss ? QTransform().scale(1, -1) : QTransform()));
}

// Call this after each change of date_, because the button does not follow the member by itself.
void LoaderIncomeFormScreen::updateDateText() { dateBox_->setText(loaderSlashDate(date_)); }

// Switches the flag, both buttons, the caption and the spinner together, so they cannot disagree.
// The flag is what save() tests, while the disabled buttons are what the user sees. The back arrow
// stays enabled, so the page can be left during a request.
void LoaderIncomeFormScreen::setSaving(bool on) {
  saving_ = on;
  save_->setEnabled(!on);
  cancel_->setEnabled(!on);
  save_->setText(on ? QStringLiteral("Saving...") : (isEdit() ? QStringLiteral("Update") : QStringLiteral("Save")));
  ui::ButtonSpinner::of(save_)->setBusy(on);
}

// Lets the user choose a day from 1 January 2000 to 1 January 2100, starting at the current one.
// Without a navigator there is nowhere to show the picker, and nothing happens.
QCoro::Task<> LoaderIncomeFormScreen::pickDate() {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  QPointer<LoaderIncomeFormScreen> self(this);
  auto showing = ui::showDatePicker(*nav, {.initial = date_, .first = QDate(2000, 1, 1), .last = QDate(2100, 1, 1)});
  const auto day = co_await showing;
  // The page may have been destroyed while the picker was open, so `self` is tested before any
  // member is touched. An empty `day` means that nothing was chosen, and the old date stays.
  if (!self || !day) co_return;
  date_ = *day;
  updateDateText();
}

// Runs in three stages: collect, check, send. saveFinished() is emitted after a rejected draft, a
// successful save and a reported failure. It is not emitted when a save is already running or when
// the page is destroyed during the request.
QCoro::Task<> LoaderIncomeFormScreen::save() {
  if (saving_) co_return;
  QPointer<LoaderIncomeFormScreen> self(this);
  // Starts from an empty draft, so a field added to the form must also be copied here or its
  // content will not reach the check and the request.
  loader_income::Draft d;
  d.date = date_;
  d.totalIncome = totalIncome_->text();
  d.vehicleNumber = vehicleNumber_->text();
  d.vehicleType = vehicleType_->text();
  d.driverName = driverName_->text();
  d.driverPhone = driverPhone_->text();
  d.challanNumber = challanNumber_->text();
  d.routeFrom = routeFrom_->text();
  d.routeTo = routeTo_->text();
  d.trips = trips_->text();
  d.fuel = fuel_->text();
  d.driverExpense = driverExpense_->text();
  d.challanExpense = challanExpense_->text();
  d.repairExpense = repairExpense_->text();
  d.notes = notes_->toPlainText();
  d.partnerSharing = sharing_->value();
  // The result holds either a message for the user or the converted values. On a message the form
  // has not yet entered its saving state, so the buttons stay usable and the entries can be
  // corrected at once.
  const auto checked = loader_income::check(d);
  if (const QString* message = std::get_if<QString>(&checked)) {
    ui::notify(ui::Notice::Error, *message);
    Q_EMIT saveFinished();
    co_return;
  }
  const loader_income::Values v = std::get<loader_income::Values>(checked);
  // Set before the first co_await: from there on control returns to the event loop, and a second
  // click would otherwise start another request.
  setSaving(true);
  try {
    if (isEdit()) {
      const auto id = json_read::readId(*existing_, "id");
      // An edit needs the id of its record. Without one the code leaves here, before any request
      // is made, and does not fall back to storing a new entry.
      if (!id) throw AppError(QStringLiteral("Failed to update loader income"));
      // After the id, the arguments are in the same order as for storeLoaderIncome() below. They
      // are matched by position alone, so a change to one list has to be made in the other too.
      auto updating = ApiService::updateLoaderIncome(*id, v.incomeDate, v.totalIncome, v.vehicleNumber, v.vehicleType,
                                                     v.driverName, v.driverPhone, v.challanNumber, v.routeFrom, v.routeTo,
                                                     v.tripsCount, v.fuelExpense, v.driverExpense, v.challanExpense,
                                                     v.vehicleRepairExpense, v.hasPartnerSharing, v.notes);
      co_await updating;
    } else {
      auto saving = ApiService::storeLoaderIncome(v.incomeDate, v.totalIncome, v.vehicleNumber, v.vehicleType, v.driverName,
                                                  v.driverPhone, v.challanNumber, v.routeFrom, v.routeTo, v.tripsCount,
                                                  v.fuelExpense, v.driverExpense, v.challanExpense, v.vehicleRepairExpense,
                                                  v.hasPartnerSharing, v.notes);
      co_await saving;
    }
    // The request may outlive the page. If so, the coroutine ends here without using `this`,
    // although the entry has been saved.
    if (!self) co_return;
    // Emitted before the route closes, while the page is sure to exist. The saving state is
    // deliberately left on, so the form cannot be sent again while it goes away.
    Q_EMIT saveFinished();
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    // Makes the buttons usable again with every entry still in place, so the user can simply
    // retry. If the page is gone, the line above has already returned and no notice is shown.
    setSaving(false);
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e));
    Q_EMIT saveFinished();
  }
}

// Completes when the page closes, with true only if the result counts as confirmed, as it is meant
// to after a successful save. Without a navigator it returns false before a page is created.
// `existing` is taken by value, so the coroutine owns the record and can move it into the page;
// pass an empty optional for a new entry.
QCoro::Task<bool> showLoaderIncomeForm(QWidget* context, std::optional<Json> existing) {
  ui::Navigator* nav = ui::navigatorFor(context);
  if (!nav) co_return false;
  auto showing = nav->pushPage(new LoaderIncomeFormScreen(std::move(existing)));
  const QVariant result = co_await showing;
  co_return ui::isConfirmed(result);
}
