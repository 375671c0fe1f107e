// The rental form: construction, layout and what the controls show.
#include "screens/rentals/add_rental_screen.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/json_read.h"
#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/rentals/add_rental_screen_widgets.h"
#include "screens/screen_factory.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/page_focus.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "widgets/cnic_input_rule.h"

using rental_form::CaptionLineEdit;
using rental_form::FormCard;

namespace {

// Used by refreshStatus: green for a lookup status that begins with the check mark and a space,
// orange for every other status.
const QColor kFoundGreen = colours::materialGreen700;
const QColor kNoticeOrange = colours::materialOrange800;
const QColor kBalanceGreen = colours::emerald500;
const QColor kBalanceRed = colours::materialRed600;
// Painted on both the page and the scrolled form column. The two must stay the same grey, or the
// column would stand out as a block of its own.
const QColor kPageGrey(0xF4, 0xF6, 0xFA);

// The text is shown literally: an item name holding "<b>" appears with its brackets instead of
// being read as markup. `colour` is put into a style sheet as it stands, so it must be something a
// style sheet accepts, such as "#rrggbb".
QLabel* plainLabel(const QString& text, QWidget* parent, qreal px, QFont::Weight weight,
                   const QString& colour) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  QFont f = label->font();
  rental_form::setPixelSize(f, px, parent);
  f.setWeight(weight);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
  return label;
}

// A row of fields that share the width equally.
QWidget* fieldRow(QWidget* parent, const QList<QWidget*>& fields) {
  // The fields become children of the row once its layout takes them. A hidden field gives up its
  // share: with three fields and one switched off in the settings, the other two take half the
  // width each.
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  for (QWidget* f : fields) layout->addWidget(f, 1);
  return row;
}

}  // namespace

// The order of the steps matters. rental_ is set first because build() asks isEdit(); build()
// comes before everything else because the settings, the slots and load() all use the controls it
// creates. A QCoro task starts running as soon as it is called, up to its first wait, so load()
// may touch the form before this constructor has returned.
AddRentalScreen::AddRentalScreen(std::optional<Json> rental, Json posItems, QWidget* parent)
    : QWidget(parent), rental_(std::move(rental)), posItems_(std::move(posItems)) {
  setObjectName(QStringLiteral("AddRentalScreen"));
  // A null or an object is replaced by an empty list, so that from here on posItems_ can be read
  // as an array without another check.
  if (!posItems_.is_array()) posItems_ = Json::array();
  build();
  // Most fields were built with an empty caption; this first call gives them their text and
  // decides which of them show.
  applySettings();
  connect(&SettingsCache::instance(), &SettingsCache::changed, this, &AddRentalScreen::applySettings);
  // The item rows and the submit button have the primary colour written into their icons and style
  // sheets when they are drawn, so a new theme reaches them only by drawing them again.
  connect(&ThemeService::current(), &ThemeNotifier::changed, this, [this] {
    refreshCart();
    refreshSubmit();
  });

  // 1. The pending new customer follows the billing name, typed or set by the form.
  connect(billingName_, &QLineEdit::textChanged, this, &AddRentalScreen::syncPendingCustomer);
  // 2. The lists load without anyone waiting for them.
  spawn(load(), QStringLiteral("Rental form load"));
  // 3. After the first frame: today's date as the start, unless something is there already.
  QTimer::singleShot(0, this, [this] {
    // Runs once control is back in the event loop, and not at all if the page has been destroyed
    // by then. The emptiness check keeps a date that was set in the meantime.
    if (start_->text().isEmpty()) start_->setText(rental_form::dateStr(today()));
  });
}

// The widgets are Qt children of the page and are deleted by the QWidget base, so the raw pointers
// in the class need no delete of their own.
AddRentalScreen::~AddRentalScreen() = default;

// Both amounts are read from the field text at each call and never cached, so balance() follows
// what is typed. With a total of 5000, a discount of 500 and an advance of 2000 it gives 2500;
// with an advance of 6000 it gives -1500.
double AddRentalScreen::discount() const { return rental_form::fieldAmount(discount_->text()); }
double AddRentalScreen::advance() const { return rental_form::fieldAmount(advance_->text()); }

// The form takes its day from the shared Clock instead of asking Qt directly, so the default start
// and the First Day Free switch work from the same source.
QDate AddRentalScreen::today() const { return Clock::instance().now().date(); }

// --- Layout -------------------------------------------------------------------------------------

CaptionLineEdit* AddRentalScreen::makeField(const QString& name, const QString& caption) {
  // The page is only the first parent; the field moves to its card or row when it is added to a
  // layout there. The object name is more than a label for tests: applySettings builds the name of
  // a date field's picker action from it.
  auto* field = new CaptionLineEdit(caption, this);
  field->setObjectName(name);
  return field;
}

// The text is read-only, so a date gets in through the picker or from the form's own code. The
// picker opens from the icon's action here, and from a click or a key in eventFilter. A further
// date field must also be listed in eventFilter and in the last loop of applySettings.
CaptionLineEdit* AddRentalScreen::makeDateField(const QString& name, const QString& caption) {
  CaptionLineEdit* field = makeField(name, caption);
  field->setReadOnly(true);
  field->setCursor(Qt::PointingHandCursor);
  QAction* pick = field->addAction(ui::icon(QStringLiteral("calendar"), QColor(0x6B, 0x72, 0x80), 18),
                                   QLineEdit::TrailingPosition);
  // applySettings finds the action again by this name, for example "startDateFieldPick", so the
  // suffix must be the same in both places.
  pick->setObjectName(name + QStringLiteral("Pick"));
  pick->setText(QStringLiteral("Pick date"));
  pick->setToolTip(QStringLiteral("Pick date"));
  ui::letFieldActionTakeFocus(field, pick);
  // pickDate is a coroutine and can still be waiting when the field is destroyed; the QPointer
  // then turns null instead of dangling.
  QPointer<QLineEdit> target(field);
  connect(pick, &QAction::triggered, this, [this, target] { spawn(pickDate(target)); });
  field->installEventFilter(this);
  return field;
}

// Every control is created before the first refresh call. refreshCart ends in refreshFigures,
// which writes to labels of the right panel, so refreshing the cart before that panel exists would
// use null pointers.
void AddRentalScreen::build() {
  // A QWidget subclass paints no style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  // The selector keeps the background on the page itself, where a bare rule would pass down to the
  // child widgets. It matches the class name, so renaming the class means changing this string as
  // well.
  setStyleSheet(QStringLiteral("AddRentalScreen { background-color: %1; }").arg(kPageGrey.name()));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  bar_ = new ui::AppBar(isEdit() ? QStringLiteral("Edit Rental") : QStringLiteral("New Rental"), true, this);
  page->addWidget(bar_);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  page->addLayout(body, 1);

  // The left column: four blocks, scrolling.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("formScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* left = new QWidget(scroll);
  left->setObjectName(QStringLiteral("formColumn"));
  left->setAttribute(Qt::WA_StyledBackground);
  left->setStyleSheet(QStringLiteral("QWidget#formColumn { background-color: %1; }").arg(kPageGrey.name()));
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);
  auto* firstRow = new QHBoxLayout();
  firstRow->setSpacing(16);
  // Top alignment leaves each card at its own height: when the status line appears in the CNIC
  // card, the customer card beside it doesn't stretch.
  firstRow->addWidget(buildCnicCard(), 1, Qt::AlignTop);
  firstRow->addWidget(buildCustomerCard(), 1, Qt::AlignTop);
  column->addLayout(firstRow);
  column->addWidget(buildContactCard());
  column->addWidget(buildItemsCard());
  column->addWidget(buildDatesCard());
  // Takes up the spare height of a tall window, so the cards stay together at the top.
  column->addStretch(1);
  scroll->setWidget(left);
  body->addWidget(scroll, 1);

  // Added without a stretch factor, as the panel has a fixed width; all extra width goes to the
  // form column.
  body->addWidget(buildRightPanel());

  // Brings the controls in line with the starting flags. In edit mode loaded_ is still false here,
  // so the submit button begins disabled.
  refreshStatus();
  refreshLookup();
  refreshScan();
  refreshCustomers();
  refreshCart();
  refreshSubmit();
}

QWidget* AddRentalScreen::buildCnicCard() {
  auto* card = new FormCard(QStringLiteral("id_card"), QStringLiteral("CNIC Lookup"), this);
  card->setObjectName(QStringLiteral("cnicCard"));

  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  cnic_ = makeField(QStringLiteral("cnicField"), QString());
  cnic_->setInputMethodHints(Qt::ImhDigitsOnly);
  cnic_->setPlaceholderText(QStringLiteral("35202-1234567-1"));
  cnicRule_ = CnicInputRule::attach(cnic_, CnicOverflow::Refuse);
  scanAction_ = cnic_->addAction(ui::icon(QStringLiteral("camera"), QColor(0x4B, 0x55, 0x63), 20),
                                 QLineEdit::TrailingPosition);
  scanAction_->setObjectName(QStringLiteral("cnicScan"));
  scanAction_->setText(QStringLiteral("Scan CNIC"));
  scanAction_->setToolTip(QStringLiteral("Scan CNIC"));
  ui::letFieldActionTakeFocus(cnic_, scanAction_);
  connect(scanAction_, &QAction::triggered, this, [this] { spawn(scanCnic(), QStringLiteral("CNIC scan")); });
  // Typing the 13th digit looks the customer up; text the form puts there does not.
  connect(cnicRule_, &CnicInputRule::edited, this, [this](const QString& text) {
    // The digits are counted, not the characters: "35202-1234567-1" is 15 characters long but has
    // 5 + 7 + 1 = 13 digits. While a lookup is running, another complete number starts no second
    // one.
    if (rental_form::cnicDigits(text).size() == 13 && !lookingUp_) {
      spawn(lookupCnic(), QStringLiteral("CNIC lookup"));
    }
  });
  row->addWidget(cnic_, 1);

  lookupButton_ = ui::makeButton(QStringLiteral("Lookup"), ui::ButtonVariant::Raised, this);
  lookupButton_->setObjectName(QStringLiteral("lookupButton"));
  // Set separately because refreshLookup empties the button's text during a lookup, which would
  // leave a screen reader with no name to read.
  lookupButton_->setAccessibleName(QStringLiteral("Lookup"));
  lookupButton_->setCursor(Qt::PointingHandCursor);
  // Keeps the button from shrinking, and the field beside it from growing, while the text is gone
  // and the spinner shows.
  lookupButton_->setMinimumWidth(96);
  lookupButton_->setStyleSheet(QStringLiteral("QPushButton { padding: 12px 18px; }"));
  auto* spinnerBox = new QHBoxLayout(lookupButton_);
  spinnerBox->setContentsMargins(0, 0, 0, 0);
  lookupSpinner_ = new ui::Spinner(lookupButton_, 18, QColor(0x6B, 0x72, 0x80), 2.5);
  spinnerBox->addWidget(lookupSpinner_, 0, Qt::AlignCenter);
  // No check of lookingUp_ is needed on this path, since refreshLookup disables the button for as
  // long as the flag is set.
  connect(lookupButton_, &QPushButton::clicked, this,
          [this] { spawn(lookupCnic(), QStringLiteral("CNIC lookup")); });
  row->addWidget(lookupButton_);
  card->body()->addLayout(row);

  cnicExpiry_ = makeDateField(QStringLiteral("cnicExpiryField"), QString());
  card->body()->addWidget(cnicExpiry_);

  status_ = new QLabel(card);
  status_->setObjectName(QStringLiteral("cnicStatus"));
  status_->setTextFormat(Qt::PlainText);
  // The card has only half of the form's width, so a longer message has to wrap.
  status_->setWordWrap(true);
  QFont sf = status_->font();
  rental_form::setPixelSize(sf, 12, this);
  sf.setWeight(QFont::DemiBold);
  status_->setFont(sf);
  card->body()->addWidget(status_);
  return card;
}

QWidget* AddRentalScreen::buildCustomerCard() {
  auto* card = new FormCard(QStringLiteral("account"), QStringLiteral("Customer"), this);
  card->setObjectName(QStringLiteral("customerCard"));

  // Holds the caption and the drop-down together, so that applySettings can hide both with one
  // call.
  customerSelectBox_ = new QWidget(card);
  auto* selectColumn = new QVBoxLayout(customerSelectBox_);
  selectColumn->setContentsMargins(0, 0, 0, 0);
  selectColumn->setSpacing(4);
  auto* caption = plainLabel(QStringLiteral("Select Customer"), customerSelectBox_, 11, QFont::Medium,
                             ui::hex(colours::grey500));
  selectColumn->addWidget(caption);
  auto* combo = new rental_form::ElidingComboBox(customerSelectBox_);
  combo->setObjectName(QStringLiteral("customerSelect"));
  combo->setAccessibleName(QStringLiteral("Select Customer"));
  caption->setBuddy(combo);
  customerSelect_ = combo;
  // `activated` is sent for a choice made by the user, not for an index set by code, so refilling
  // the list in refreshCustomers doesn't count as choosing a customer.
  connect(combo, &QComboBox::activated, this, [this](int index) {
    const QVariant id = customerSelect_->itemData(index);
    // An index without a row, such as -1, gives an invalid QVariant; toLongLong would turn that
    // into 0 and choose a customer with that id.
    if (!id.isValid()) return;
    customers_.choose(id.toLongLong());  // the drop-down already shows the choice
  });
  selectColumn->addWidget(combo);
  card->body()->addWidget(customerSelectBox_);

  billingName_ = makeField(QStringLiteral("billingNameField"), QString());
  card->body()->addWidget(billingName_);
  return card;
}

// The input hints only suggest a layout to an on-screen keyboard. They restrict nothing, so any
// text can still be typed into these fields.
QWidget* AddRentalScreen::buildContactCard() {
  auto* card = new FormCard(QStringLiteral("call"), QStringLiteral("Contact & Reference"), this);
  card->setObjectName(QStringLiteral("contactCard"));
  phone_ = makeField(QStringLiteral("customerPhoneField"), QString());
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  email_ = makeField(QStringLiteral("customerEmailField"), QString());
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  referenceName_ = makeField(QStringLiteral("referenceNameField"), QString());
  referencePhone_ = makeField(QStringLiteral("referencePhoneField"), QString());
  referencePhone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  card->body()->addWidget(fieldRow(card, {phone_, email_}));
  card->body()->addWidget(fieldRow(card, {referenceName_, referencePhone_}));
  return card;
}

QWidget* AddRentalScreen::buildItemsCard() {
  // The title stays empty here because refreshCart writes it together with the item count.
  itemsCard_ = new FormCard(QStringLiteral("package"), QString(), this);
  itemsCard_->setObjectName(QStringLiteral("itemsCard"));
  itemsCard_->titleLabel()->setObjectName(QStringLiteral("itemsTitle"));
  // A layout of its own for the rows keeps them above the placeholder and the button, however
  // often refreshCart empties and refills it.
  itemRows_ = new QVBoxLayout();
  itemRows_->setSpacing(8);
  itemsCard_->body()->addLayout(itemRows_);
  itemsEmpty_ = plainLabel(QStringLiteral("No items yet - tap Add Item below"), itemsCard_, 13,
                           QFont::Normal, ui::hex(colours::grey400));
  itemsEmpty_->setObjectName(QStringLiteral("itemsEmpty"));
  itemsEmpty_->setAlignment(Qt::AlignCenter);
  itemsEmpty_->setMinimumHeight(56);
  itemsCard_->body()->addWidget(itemsEmpty_);
  auto* add = ui::makeButton(QStringLiteral("Add Item"), ui::ButtonVariant::Outlined, itemsCard_);
  add->setObjectName(QStringLiteral("addItemButton"));
  add->setIcon(ui::icon(QStringLiteral("plus"), QColor(0x11, 0x18, 0x27), 18));
  add->setCursor(Qt::PointingHandCursor);
  connect(add, &QPushButton::clicked, this, [this] { spawn(openAddItem(), QStringLiteral("Add item")); });
  itemsCard_->body()->addWidget(add);
  return itemsCard_;
}

QWidget* AddRentalScreen::buildDatesCard() {
  auto* card = new FormCard(QStringLiteral("event_note"), QStringLiteral("Dates & Location"), this);
  card->setObjectName(QStringLiteral("datesCard"));
  start_ = makeDateField(QStringLiteral("startDateField"), QString());
  expectedReturn_ = makeDateField(QStringLiteral("expectedReturnField"), QString());
  location_ = makeField(QStringLiteral("locationField"), QString());
  card->body()->addWidget(fieldRow(card, {start_, expectedReturn_, location_}));

  firstDayFreeRow_ = new QWidget(card);
  firstDayFreeRow_->setObjectName(QStringLiteral("firstDayFreeRow"));
  auto* row = new QHBoxLayout(firstDayFreeRow_);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(10);
  firstDayFreeSwitch_ = new rental_form::ToggleSwitch(QStringLiteral("First Day Free"), firstDayFreeRow_);
  firstDayFreeSwitch_->setObjectName(QStringLiteral("firstDayFreeSwitch"));
  // `toggled` is also sent when code changes the switch, not just on a click. Setting the switch
  // from elsewhere therefore runs setFirstDayFree and can rewrite the start date.
  connect(firstDayFreeSwitch_, &QAbstractButton::toggled, this, &AddRentalScreen::setFirstDayFree);
  row->addWidget(firstDayFreeSwitch_);
  row->addWidget(plainLabel(QStringLiteral("First Day Free"), firstDayFreeRow_, 14, QFont::Medium,
                            ui::hex(colours::grey900)));
  row->addStretch(1);
  card->body()->addWidget(firstDayFreeRow_);
  return card;
}

// The summary scrolls while the footer with the submit button stays outside the scroll area, so
// the button remains in reach in a low window.
QWidget* AddRentalScreen::buildRightPanel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("summaryPanel"));
  panel->setFixedWidth(380);
  panel->setAttribute(Qt::WA_StyledBackground);
  panel->setStyleSheet(QStringLiteral("QWidget#summaryPanel { background-color: white; "
                                      "border-left: 1px solid %1; }").arg(ui::hex(colours::grey200)));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* scroll = new QScrollArea(panel);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("summaryContent"));
  content->setAttribute(Qt::WA_StyledBackground);
  content->setStyleSheet(QStringLiteral("QWidget#summaryContent { background-color: white; }"));
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(20, 20, 20, 20);
  inner->setSpacing(16);

  auto* heading = plainLabel(isEdit() ? QStringLiteral("Edit Summary") : QStringLiteral("New Rental Summary"),
                             content, 18, QFont::Bold, ui::hex(colours::grey900));
  heading->setObjectName(QStringLiteral("summaryHeading"));
  inner->addWidget(heading);

  auto* payment = new FormCard(QStringLiteral("wallet"), QStringLiteral("Payment Summary"), content);
  payment->setObjectName(QStringLiteral("paymentCard"));
  auto* subtotalRow = new QHBoxLayout();
  subtotalRow->addWidget(plainLabel(QStringLiteral("Subtotal"), payment, 14, QFont::Normal,
                                    ui::hex(colours::grey600)));
  subtotalRow->addStretch(1);
  // Created empty, like the balance and quick info labels below; refreshFigures fills all three.
  subtotal_ = plainLabel(QString(), payment, 15, QFont::DemiBold, ui::hex(colours::grey900));
  subtotal_->setObjectName(QStringLiteral("subtotalValue"));
  subtotalRow->addWidget(subtotal_);
  payment->body()->addLayout(subtotalRow);
  discount_ = new CaptionLineEdit(QStringLiteral("Discount (Rs)"), payment);
  discount_->setObjectName(QStringLiteral("discountField"));
  discount_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  discount_->setText(QStringLiteral("0"));
  advance_ = new CaptionLineEdit(QStringLiteral("Advance (Rs)"), payment);
  advance_->setObjectName(QStringLiteral("advanceField"));
  advance_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  advance_->setText(QStringLiteral("0"));
  // Both fields get their "0" before these connections are made, and that order must stay.
  // refreshFigures also writes to balance_ and quickInfo_, which are still null at this point, so
  // a text change arriving now would crash.
  connect(discount_, &QLineEdit::textChanged, this, &AddRentalScreen::refreshFigures);
  connect(advance_, &QLineEdit::textChanged, this, &AddRentalScreen::refreshFigures);
  payment->body()->addWidget(discount_);
  payment->body()->addWidget(advance_);
  auto* divider = new QFrame(payment);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(ui::hex(colours::grey200)));
  payment->body()->addWidget(divider);
  auto* balanceRow = new QHBoxLayout();
  balanceRow->addWidget(plainLabel(QStringLiteral("Balance"), payment, 16, QFont::Bold,
                                   ui::hex(colours::grey900)));
  balanceRow->addStretch(1);
  balance_ = plainLabel(QString(), payment, 18, QFont::Bold, kBalanceGreen.name());
  balance_->setObjectName(QStringLiteral("balanceValue"));
  balanceRow->addWidget(balance_);
  payment->body()->addLayout(balanceRow);
  inner->addWidget(payment);

  auto* info = new FormCard(QStringLiteral("info"), QStringLiteral("Quick Info"), content);
  info->setObjectName(QStringLiteral("quickInfoCard"));
  quickInfo_ = plainLabel(QString(), info, 13, QFont::Normal, ui::hex(colours::grey600));
  quickInfo_->setObjectName(QStringLiteral("quickInfoText"));
  info->body()->addWidget(quickInfo_);
  inner->addWidget(info);
  inner->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  // The submit button, fixed at the bottom of the panel.
  auto* footer = new QWidget(panel);
  auto* footerRow = new QVBoxLayout(footer);
  footerRow->setContentsMargins(20, 12, 20, 20);
  submit_ = ui::makeButton(QString(), ui::ButtonVariant::Raised, footer);
  submit_->setObjectName(QStringLiteral("submitButton"));
  submit_->setCursor(Qt::PointingHandCursor);
  submit_->setIconSize(QSize(20, 20));
  auto* spinnerRow = new QHBoxLayout(submit_);
  spinnerRow->setContentsMargins(0, 0, 0, 0);
  spinnerRow->addStretch(1);
  submitSpinner_ = new ui::Spinner(submit_, 18, Qt::white, 2.5);
  spinnerRow->addWidget(submitSpinner_);
  // Room for the centred "Saving..." text, so that the spinner sits just left of it. If the text
  // is 60 px wide, the spacer is 88 and the centred group 18 + 88 = 106: the spinner covers 53 to
  // 35 px left of the middle and the text starts 30 px left of it, a gap of about 5 px.
  spinnerRow->addSpacing(QFontMetrics(submit_->font()).horizontalAdvance(QStringLiteral("Saving...")) + 28);
  spinnerRow->addStretch(1);
  connect(submit_, &QPushButton::clicked, this, [this] { spawn(submit(), QStringLiteral("Rental save")); });
  ui::setFormKeys(this, submit_);  // Esc leaves as the back arrow does
  footerRow->addWidget(submit_);
  column->addWidget(footer);
  return panel;
}

// --- What the controls show ---------------------------------------------------------------------

void AddRentalScreen::applySettings() {
  // Runs once at construction and again whenever the settings change, with the form possibly half
  // filled in. It touches only captions, visibility and names, so a field that gets hidden keeps
  // its text.
  const SettingsCache& s = SettingsCache::instance();
  auto label = [&s](const char* key, const char* fallback) {
    return s.getRentalFormFieldLabel(QLatin1String(key), QLatin1String(fallback));
  };
  auto visible = [&s](const char* key) { return s.isRentalFormFieldVisible(QLatin1String(key)); };

  // Only the caption of this field comes from the settings; its visibility isn't looked up, so the
  // CNIC field stays on the form.
  cnic_->setCaption(label("cnic_number", "CNIC Number"));
  cnicExpiry_->setCaption(label("cnic_expiry", "CNIC Expiry"));
  cnicExpiry_->setVisible(visible("cnic_expiry"));
  customerSelectBox_->setVisible(visible("select_customer"));
  // The star is part of the caption alone, as in "Billing Name *".
  billingName_->setCaption(label("billing_name", "Billing Name") +
                           (s.isRentalFormFieldRequired(QStringLiteral("billing_name")) ? QStringLiteral(" *")
                                                                                         : QString()));
  billingName_->setVisible(visible("billing_name"));
  phone_->setCaption(label("customer_phone", "Customer Phone"));
  phone_->setVisible(visible("customer_phone"));
  email_->setCaption(label("customer_email", "Customer Email"));
  email_->setVisible(visible("customer_email"));
  referenceName_->setCaption(label("reference_name", "Reference Name"));
  referenceName_->setVisible(visible("reference_name"));
  referencePhone_->setCaption(label("reference_phone", "Reference Phone"));
  referencePhone_->setVisible(visible("reference_phone"));
  start_->setCaption(label("start_datetime", "Start Date"));
  start_->setVisible(visible("start_datetime"));
  expectedReturn_->setCaption(label("expected_return", "Expected Return"));
  expectedReturn_->setVisible(visible("expected_return"));
  location_->setCaption(label("location", "Location"));
  location_->setVisible(visible("location"));
  firstDayFreeRow_->setVisible(visible("is_first_day_free"));
  // Each date field's picker is read with its field ("Pick date: Expected Return").
  for (CaptionLineEdit* field : {cnicExpiry_, start_, expectedReturn_}) {
    // Must come after the captions are set, because the picker's name is made from the field's
    // current caption.
    if (auto* pick = field->findChild<QAction*>(field->objectName() + QStringLiteral("Pick"))) {
      ui::nameFieldAction(field, pick, QStringLiteral("Pick date: ") + field->caption());
    }
  }
}

void AddRentalScreen::refreshCustomers() {
  // Clearing and refilling the drop-down changes its current index several times; none of those
  // passing states should reach a listener.
  const QSignalBlocker block(customerSelect_);
  customerSelect_->clear();
  int chosen = -1;
  for (const rental_form::CustomerChoice::Option& option : customers_.options()) {
    // count() is read before the row is added, so it equals the index that row is about to get:
    // the third option is found at count 2 and lands at index 2. If an id occurs twice, the first
    // row wins.
    if (chosen < 0 && customers_.selectedId() == option.id) chosen = customerSelect_->count();
    customerSelect_->addItem(option.text, QVariant::fromValue<qlonglong>(option.id));
  }
  // Needed even when nothing is chosen: a combo box selects its first row by itself as soon as one
  // is added. Setting -1 undoes that, so the form doesn't show a customer nobody picked.
  customerSelect_->setCurrentIndex(chosen);
}

void AddRentalScreen::refreshStatus() {
  // A hidden label takes no room in the card, so there is no gap before the first lookup.
  status_->setVisible(lookupStatus_.has_value());
  if (!lookupStatus_) return;
  status_->setText(*lookupStatus_);
  // The colour is decided by the text alone. Code that sets lookupStatus_ must begin a success
  // message with the check mark and one space; without the space it would turn orange.
  const QColor colour = lookupStatus_->startsWith(QStringLiteral("✓ ")) ? kFoundGreen : kNoticeOrange;
  status_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

// Whoever changes lookingUp_ has to call this afterwards, since nothing watches the flag. The text
// makes way for the spinner, which is centred on the same button.
void AddRentalScreen::refreshLookup() {
  lookupButton_->setEnabled(!lookingUp_);
  lookupButton_->setText(lookingUp_ ? QString() : QStringLiteral("Lookup"));
  lookupSpinner_->setVisible(lookingUp_);
}

void AddRentalScreen::refreshScan() {
  // Disabling the action is what stops a second scan from being started here while one is running.
  scanAction_->setEnabled(!scanning_);
  scanAction_->setIcon(ui::icon(scanning_ ? QStringLiteral("hourglass") : QStringLiteral("camera"),
                                QColor(0x4B, 0x55, 0x63), 20));
}

// Call this after every change to cart_: it redraws the rows, the title and, through
// refreshFigures, the money figures. Widgets of a row don't survive the call, so no pointer to one
// may be kept across it.
void AddRentalScreen::refreshCart() {
  // The rows are few (one per item of the rental): plain widgets, rebuilt on every change.
  while (QLayoutItem* item = itemRows_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the page at once; deleted once the click that may have led here has ended.
      w->hide();
      // Detached from the card, an old row can no longer be found by object name, so a search for
      // "itemRow" meets only the new rows even though the old ones are not deleted yet.
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt hands over the layout item but not the widget inside it, so the two are released
    // separately.
    delete item;
  }
  const QColor primary = ThemeService::current().value().primary;
  // Tab reaches each row where it stands: after the rows above it, before "Add Item" (a row made
  // later than the page is otherwise reached last, after "Create Rental").
  QWidget* before = itemsEmpty_;
  for (const auto& [itemId, line] : cart_.lines()) {
    auto* row = new QFrame(itemsCard_);
    row->setObjectName(QStringLiteral("itemRow"));
    row->setProperty("itemId", QVariant::fromValue<qlonglong>(itemId));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral(
        "QFrame#itemRow { background-color: %1; border: 1px solid %2; border-radius: 10px; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey200)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 10, 10);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = plainLabel(rental_form::itemName(line.item, QStringLiteral("Item")), row, 14,
                            QFont::DemiBold, ui::hex(colours::grey900));
    name->setObjectName(QStringLiteral("itemRowName"));
    texts->addWidget(name);
    auto* detail = plainLabel(rental_form::lineDetail(line), row, 12, QFont::Normal,
                              ui::hex(colours::grey500));
    detail->setObjectName(QStringLiteral("itemRowDetail"));
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    // Rate times quantity times days: 2 pieces at 500 for 3 days show 3000.
    auto* amount = plainLabel(rental_form::money(line.rate * double(line.qty) * double(line.days)), row, 15,
                              QFont::Bold, primary.name());
    amount->setObjectName(QStringLiteral("itemRowAmount"));
    layout->addWidget(amount);
    // The button handlers run long after this loop, when the line may have been changed or
    // removed. They carry a copy of the id instead of a reference into the cart.
    const long long id = itemId;
    const QString lineName = rental_form::itemName(line.item, QStringLiteral("Item"));
    QAbstractButton* edit = ui::tintedIconButton(
        QStringLiteral("pencil"), primary, [this, id] { spawn(editItem(id), QStringLiteral("Edit item")); },
        QStringLiteral("Edit ") + lineName);
    edit->setObjectName(QStringLiteral("itemRowEdit"));
    layout->addWidget(edit);
    // This handler rebuilds the list that its own button belongs to. It works because refreshCart
    // uses deleteLater; a direct delete would destroy the button in the middle of its click.
    QAbstractButton* remove = ui::deleteIconButton([this, id] {
      cart_.remove(id);
      refreshCart();
    });
    remove->setObjectName(QStringLiteral("itemRowRemove"));
    remove->setAccessibleName(QStringLiteral("Remove ") + lineName);
    remove->setToolTip(QStringLiteral("Remove ") + lineName);
    layout->addWidget(remove);
    itemRows_->addWidget(row);
    ui::placeInTabOrder(row, before);
    // Chains the rows: the first is placed after the placeholder label, the second after the
    // first, and so on. Without this step every row would go straight after the placeholder and
    // Tab would meet them in reverse.
    before = row;
  }
  itemsCard_->setTitle(QStringLiteral("Items (") + QString::number(cart_.size()) + QStringLiteral(")"));
  itemsEmpty_->setVisible(cart_.isEmpty());
  refreshFigures();
}

// Everything is worked out afresh from the cart and the two amount fields. It is called for each
// keystroke in those fields and at the end of refreshCart.
void AddRentalScreen::refreshFigures() {
  subtotal_->setText(rental_form::money(total()));
  const double bal = balance();
  balance_->setText(rental_form::money(bal));
  // A balance of exactly 0 is green; only a negative one, where discount and advance exceed the
  // total, turns red. The new sheet replaces the one from plainLabel entirely, so the transparent
  // background has to be repeated.
  balance_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg((bal >= 0 ? kBalanceGreen : kBalanceRed).name()));
  quickInfo_->setText(rental_form::quickInfo(cart_));
}

// Depends on saving_, loaded_ and the theme, and must be called again when one of them changes.
// The button being disabled during a save is what keeps a second click from starting another.
void AddRentalScreen::refreshSubmit() {
  const QString label = isEdit() ? QStringLiteral("Update Rental") : QStringLiteral("Create Rental");
  // An edit can be saved only once the rental's own values are in the fields.
  submit_->setEnabled(!saving_ && (!isEdit() || loaded_));
  submit_->setAccessibleName(saving_ ? QStringLiteral("Saving...") : label);
  submit_->setText(saving_ ? QStringLiteral("Saving...") : label);
  // The icon is dropped during a save so that only the spinner stands beside the text.
  submit_->setIcon(saving_ ? QIcon() : ui::icon(QStringLiteral("check_circle"), Qt::white, 20));
  submitSpinner_->setVisible(saving_);
  // While saving the button keeps its colour, so that its white spinner shows.
  const QColor primary = ThemeService::current().value().primary;
  // The empty sheet afterwards removes the override, and the button goes back to its usual look,
  // including the normal disabled one.
  submit_->setStyleSheet(saving_ ? QStringLiteral("QPushButton:disabled { background-color: %1; color: white; }")
                                       .arg(primary.name())
                                 : QString());
}

// --- Events -------------------------------------------------------------------------------------

bool AddRentalScreen::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  // Compares with the members themselves, so other widgets' events pass through untouched even if
  // this filter is installed on them.
  if (field && (field == start_ || field == expectedReturn_ || field == cnicExpiry_)) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    bool key = false;
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(event)->key();
      key = k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter;
    }
    if (click || key) {
      spawn(pickDate(QPointer<QLineEdit>(field)), QStringLiteral("Date picker"));
      // A key is consumed, so Enter opens the picker and doesn't travel on to the page. A mouse
      // release is passed on, because the line edit saw the press and has to finish its own
      // handling of the click.
      return key;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AddRentalScreen::setFirstDayFree(bool on) {
  firstDayFree_ = on;
  // setChecked sends `toggled` only if the state changes. After a click it does nothing; after a
  // direct call it leads back here once and then stops. The rest of the method can thus run twice
  // for one change and has to give the same result both times.
  firstDayFreeSwitch_->setChecked(on);
  // The new day is worked out from the stored start and the stored switch, not from the text in
  // the field, so switching back and forth never adds up to several days. With no result, the
  // field keeps its date.
  if (isEdit()) {
    // An edited rental's start moves a day from its stored start, never to today.
    if (const std::optional<QString> day =
            rental_form::editedStartForFirstDayFree(storedStartDay_, storedFirstDayFree_, on)) {
      start_->setText(*day);
    }
    return;
  }
  // For a new rental the switch replaces whatever date was in the field: on 10 March, turning it
  // on gives 11 March and turning it off gives 10 March.
  start_->setText(rental_form::dateStr(on ? today().addDays(1) : today()));
}

// --- The page factory's entry -------------------------------------------------------------------

namespace screens {

// The page gets its own copies of the rental and the cart lines, so `args` may go away after the
// call. It is returned without a parent, and the caller must give it one or delete it.
QWidget* addRentalScreen(const AddRentalScreenArgs& args) {
  return new AddRentalScreen(args.rental, args.posItems);
}

}  // namespace screens

