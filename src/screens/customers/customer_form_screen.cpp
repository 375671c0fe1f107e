/*
 * Shows a form that creates a customer or updates a stored one, with customer_ deciding which:
 * empty means create, a record means update by its server id. The constructor builds the widgets,
 * fills them from the record if there is one, then draws the expiry tile and the busy state from
 * the members behind them. Editing the CNIC starts a server lookup; if another customer holds that
 * number and the user accepts, the form takes that record over and saving then updates it. The
 * lookup, date picker and save are coroutines that can outlive the form, so they check a QPointer
 * after waiting before they touch members.
 */
#include "screens/customers/customer_form_screen.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "platform/clock.h"
#include "repositories/customers_repository.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "theme/theme_service.h"
#include "ui/app_bar.h"
#include "ui/app_keys.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/notice.h"
#include "ui/pickers.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "utils/cnic_formatter.h"
#include "widgets/cnic_input_rule.h"

namespace {


// A field's caption over the field.
QWidget* labelled(const QString& caption, QWidget* field, QWidget* parent) {
  // The field arrives without a parent and is handed to the box here, so the box owns it from then
  // on. The caption also becomes the field's accessible name, and its buddy link ties the label to
  // the field.
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 14);
  column->setSpacing(6);
  auto* label =
      ui::plainLabel(caption, QStringLiteral("color: #374151; font-size: 13px; font-weight: 600;"), box);
  label->setBuddy(field);
  column->addWidget(label);
  field->setParent(box);
  column->addWidget(field);
  field->setAccessibleName(caption);
  return box;
}

// The field is returned without a parent; labelled() gives it one when build() places it in a
// card.
QLineEdit* textField(const QString& name, const QString& hint) {
  auto* e = new QLineEdit();
  e->setObjectName(name);
  e->setPlaceholderText(hint);
  e->setMinimumHeight(42);
  return e;
}

// The expiry tile: a status glyph, the caption "CNIC Expiry" over the status text, and at its end
// a calendar glyph (no expiry) or the clear button (a child of the tile).
class ExpiryTile : public QAbstractButton {
public:
  explicit ExpiryTile(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("expiryTile"));
    setAccessibleName(QStringLiteral("CNIC Expiry"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent picks the border colour from underMouse(), so the tile has to repaint when the
    // pointer enters or leaves; this attribute makes Qt do that.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(60);
  }
  // The status text is kept as the button's own text, which paintEvent draws and expiryText()
  // reads back. The explicit update() repaints even when the text is the same and just the state
  // differs.
  void setState(CustomerFormScreen::ExpiryState state, const QString& text) {
    state_ = state;
    setText(text);
    update();
  }
  QSize sizeHint() const override { return {300, 60}; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour;
    QString glyph;
    // The state sets both the leading glyph and the colour, and the same colour is used for the
    // status text below, so the two cannot disagree.
    switch (state_) {
      case CustomerFormScreen::ExpiryState::None:
        colour = QColor(0x75, 0x75, 0x75);
        glyph = QStringLiteral("calendar");
        break;
      case CustomerFormScreen::ExpiryState::Valid:
        colour = QColor(0x2E, 0x7D, 0x32);
        glyph = QStringLiteral("check_circle");
        break;
      case CustomerFormScreen::ExpiryState::Soon:
        colour = QColor(0xEF, 0x6C, 0x00);
        glyph = QStringLiteral("warning");
        break;
      case CustomerFormScreen::ExpiryState::Expired:
        colour = QColor(0xD3, 0x2F, 0x2F);
        glyph = QStringLiteral("error");
        break;
    }
    const bool hot = underMouse() || hasFocus();
    // Hover or focus switches the border to the theme's primary colour; focus also doubles its
    // width, so keyboard focus can be told apart from hover.
    p.setPen(QPen(hot ? ThemeService::current().value().primary : QColor(0xD1, 0xD5, 0xDB), hasFocus() ? 2 : 1));
    p.setBrush(Qt::white);
    // The one pixel inset leaves room for the two pixel focus border, which is drawn centred on
    // the outline and would otherwise be cut at the edges.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    p.drawPixmap(14, (height() - 22) / 2, ui::iconPixmap(glyph, colour, 22));
    QFont caption = font();
    caption.setPixelSize(12);
    p.setFont(caption);
    p.setPen(QColor(0x6B, 0x72, 0x80));
    // Text starts at 48, past the leading glyph, and stops 52 short of the right edge. At a width
    // of 300 it ends at 248, while the clear button starts at 258.
    p.drawText(QRect(48, 9, width() - 100, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CNIC Expiry"));
    QFont value = font();
    value.setPixelSize(14);
    value.setWeight(QFont::DemiBold);
    p.setFont(value);
    p.setPen(colour);
    p.drawText(QRect(48, 28, width() - 100, 22), Qt::AlignLeft | Qt::AlignVCenter, text());
    // The calendar glyph shares its place with the clear button, which updateExpiryTile() shows
    // when an expiry is set, so it is drawn for the None state alone.
    if (state_ == CustomerFormScreen::ExpiryState::None) {
      p.drawPixmap(width() - 36, (height() - 20) / 2,
                   ui::iconPixmap(QStringLiteral("calendar"), QColor(0x9C, 0xA3, 0xAF), 20));
    }
  }

private:
  CustomerFormScreen::ExpiryState state_ = CustomerFormScreen::ExpiryState::None;
};

// The band under the top bar: a glyph, the title and a line of explanation.
QWidget* headerBand(bool editing, QWidget* parent) {
  auto* band = new QWidget(parent);
  band->setObjectName(QStringLiteral("customerFormHeader"));
  band->setAttribute(Qt::WA_StyledBackground);
  // The id selector keeps the background and rounding on the band itself; a bare rule would also
  // reach the labels inside it.
  band->setStyleSheet(QStringLiteral("#customerFormHeader { background: #EEF2FF; border-radius: 12px; }"));
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(14);
  auto* glyph = new QLabel(band);
  glyph->setPixmap(ui::iconPixmap(editing ? QStringLiteral("edit") : QStringLiteral("person_add"),
                                  ThemeService::current().value().primary, 30));
  row->addWidget(glyph);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(
      ui::plainLabel(editing ? QStringLiteral("Edit Customer") : QStringLiteral("Add New Customer"),
                     QStringLiteral("color: #111827; font-size: 18px; font-weight: 700;"), band));
  texts->addWidget(ui::plainLabel(editing ? QStringLiteral("Update customer details below")
                                          : QStringLiteral("Fill in the details to add a customer"),
                                  QStringLiteral("color: #6B7280; font-size: 13px;"), band));
  row->addLayout(texts, 1);
  return band;
}

}  // namespace

CustomerFormScreen::CustomerFormScreen(std::optional<Json> customer, QWidget* parent)
    : QWidget(parent), customer_(std::move(customer)) {
  setObjectName(QStringLiteral("CustomerFormScreen"));
  // build() has to come first, since the calls after it use the widgets it makes. fillFromRecord()
  // stores the expiry without drawing it, so the tile is updated after the fill.
  build();
  if (customer_) fillFromRecord(*customer_);
  updateExpiryTile();
  updateBusy();
}

CustomerFormScreen::~CustomerFormScreen() = default;

void CustomerFormScreen::build() {
  // Titles, header and button icon are chosen once from this value. When a new customer's form
  // later takes over a found record, openLoaded() and updateBusy() change them.
  const bool editing = isEditing();
  auto* page = new QWidget();
  page->setObjectName(QStringLiteral("customerFormPage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Customer") : QStringLiteral("New Customer"), true, page);
  bar_ = bar;
  bar->setStyleSheet(QStringLiteral("#appBar { border-top-left-radius: 16px; border-top-right-radius: 16px; }"));
  // The title label is looked up by the bar's own object name and then renamed, so a later search
  // for "appBarTitle" in this bar no longer finds it.
  if (auto* title = bar->findChild<QLabel*>(QStringLiteral("appBarTitle"))) {
    title->setObjectName(QStringLiteral("customerFormTitle"));
  }
  column->addWidget(bar);

  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("customerFormContent"));
  content->setStyleSheet(QStringLiteral("#customerFormContent { background: white; }"));
  auto* fields = new QVBoxLayout(content);
  fields->setContentsMargins(24, 20, 24, 12);
  fields->setSpacing(16);
  header_ = headerBand(editing, content);
  fields->addWidget(header_);

  name_ = textField(QStringLiteral("nameField"), QStringLiteral("Enter customer name"));
  phone_ = textField(QStringLiteral("phoneField"), QStringLiteral("03XX-XXXXXXX"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  email_ = textField(QStringLiteral("emailField"), QStringLiteral("customer@example.com"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  fields->addWidget(ui::formSectionCard(QStringLiteral("Basic Information"),
                                        {labelled(QStringLiteral("Full Name *"), name_, content),
                                         labelled(QStringLiteral("Phone Number"), phone_, content),
                                         labelled(QStringLiteral("Email Address"), email_, content)}));

  cnic_ = textField(QStringLiteral("cnicField"), QStringLiteral("42101-1234567-1"));
  cnic_->setInputMethodHints(Qt::ImhDigitsOnly);
  cnicRule_ = CnicInputRule::attach(cnic_, CnicOverflow::Truncate);
  // Each edit reported by the rule starts a lookup task; lookupCnic() itself drops texts that are
  // too short and calls made while another lookup runs.
  connect(cnicRule_, &CnicInputRule::edited, this,
          [this](const QString& text) { spawn(lookupCnic(text), QStringLiteral("CNIC lookup")); });
  cnicSpinner_ = new ui::Spinner(cnic_, 18, {}, 2.5);
  cnicSpinner_->setObjectName(QStringLiteral("cnicSpinner"));
  cnicSpinner_->hide();
  // Keeps the right end of the field free of text, so the number does not run under the spinner.
  cnic_->setTextMargins(0, 0, 28, 0);
  // The spinner is a child of the field outside any layout, so eventFilter() has to place it
  // whenever the field is resized or shown.
  cnic_->installEventFilter(this);
  auto* tile = new ExpiryTile(content);
  expiryTile_ = tile;
  connect(expiryTile_, &QAbstractButton::clicked, this, [this] { spawn(pickExpiry(), QStringLiteral("expiry picker")); });
  // As a child of the tile the button takes its own clicks, so clearing the expiry does not open
  // the date picker as well.
  auto* clear = new QToolButton(tile);
  clear->setObjectName(QStringLiteral("expiryClear"));
  clear->setIcon(ui::icon(QStringLiteral("close"), QColor(0x6B, 0x72, 0x80), 18));
  clear->setToolTip(QStringLiteral("Clear expiry"));
  clear->setAccessibleName(QStringLiteral("Clear expiry"));
  clear->setText(QStringLiteral("Clear expiry"));
  clear->setAutoRaise(true);
  clear->setCursor(Qt::PointingHandCursor);
  clear->setFixedSize(32, 32);
  expiryClear_ = clear;
  connect(clear, &QToolButton::clicked, this, [this] { setCnicExpiry(std::nullopt); });
  tile->installEventFilter(this);
  fields->addWidget(ui::formSectionCard(QStringLiteral("CNIC Details"),
                                        {labelled(QStringLiteral("CNIC Number"), cnic_, content), expiryTile_}));

  address_ = new QPlainTextEdit();
  address_->setObjectName(QStringLiteral("addressField"));
  address_->setPlaceholderText(QStringLiteral("Enter full address"));
  // Without this, Tab would insert a tab character into the address and keyboard users could not
  // leave the field with it.
  address_->setTabChangesFocus(true);
  // Height for three lines of text plus 26 pixels for frame and margins; with a line spacing of 17
  // that gives 77.
  address_->setFixedHeight(address_->fontMetrics().lineSpacing() * 3 + 26);
  fields->addWidget(ui::formSectionCard(QStringLiteral("Additional Info"),
                                        {labelled(QStringLiteral("Address"), address_, content)}));
  fields->addStretch();
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  auto* buttons = new QWidget(page);
  buttons->setObjectName(QStringLiteral("customerFormButtons"));
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(24, 12, 24, 20);
  row->setSpacing(12);
  cancel_ = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, buttons);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  connect(cancel_, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  save_ = ui::makeButton(editing ? QStringLiteral("Update Customer") : QStringLiteral("Save Customer"),
                         ui::ButtonVariant::Raised, buttons);
  save_->setObjectName(QStringLiteral("saveButton"));
  save_->setIcon(ui::icon(editing ? QStringLiteral("check") : QStringLiteral("save"), Qt::white, 20));
  save_->setIconSize(QSize(20, 20));
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("customer save")); });
  ui::setFormKeys(this, save_, cancel_);
  // The spinner sits on top of the save button without a layout; updateBusy() works out its
  // position each time a save starts.
  saveSpinner_ = new ui::Spinner(save_, 18, Qt::white, 2.5);
  saveSpinner_->hide();
  row->addWidget(cancel_, 1);
  row->addWidget(save_, 2);
  column->addWidget(buttons);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(ui::desktopFormFrame(page));
  // The tab order is set after the page has been placed in this widget, because Qt links two
  // widgets only when they are in the same window.
  setTabOrder(name_, phone_);
  setTabOrder(phone_, email_);
  setTabOrder(email_, cnic_);
  setTabOrder(cnic_, expiryTile_);
  setTabOrder(expiryTile_, address_);
  setTabOrder(address_, cancel_);
  setTabOrder(cancel_, save_);
}

// Places the two children that no layout manages. The events are passed on to the base class, so
// the watched widgets still handle them as usual.
bool CustomerFormScreen::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
    if (watched == cnic_) {
      // Puts the 18 pixel spinner 12 pixels from the right edge, centred vertically.
      cnicSpinner_->move(cnic_->width() - 18 - 12, (cnic_->height() - 18) / 2);
    } else if (watched == expiryTile_) {
      // The button is 32 square and sits 10 from the right edge: in a tile of 300 by 60 it lands
      // at 258, 14.
      expiryClear_->move(expiryTile_->width() - 32 - 10, (expiryTile_->height() - 32) / 2);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CustomerFormScreen::fillFromRecord(const Json& customer) {
  // The values go in as they are stored, without the CNIC rule and without a lookup.
  name_->setText(json_read::textOf(customer, "name"));
  phone_->setText(json_read::textOf(customer, "phone"));
  email_->setText(json_read::textOf(customer, "email"));
  cnicRule_->setTextAsIs(json_read::textOf(customer, "cnic"));
  address_->setPlainText(json_read::textOf(customer, "address"));
  // Sets the member directly and leaves the tile as it was, so a caller must follow with
  // updateExpiryTile() or setCnicExpiry(). A missing or unreadable date clears the earlier expiry.
  cnicExpiry_ = readExpiry(json_read::textOf(customer, "cnic_expiry"));
}

// Empty and unreadable text both give no date rather than an error. A time of day in the stored
// value is dropped.
std::optional<QDate> CustomerFormScreen::readExpiry(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const auto parsed = formats::parseIso(text);
  if (!parsed) return std::nullopt;
  return parsed->date();
}

// Changes the date and the tile together, so the text, colour and clear button match the stored
// value.
void CustomerFormScreen::setCnicExpiry(std::optional<QDate> expiry) {
  cnicExpiry_ = expiry;
  updateExpiryTile();
}

// Works from its arguments alone, with the time passed in, and state may be null when the caller
// wants just the text.
QString CustomerFormScreen::expiryStatusText(const std::optional<QDate>& expiry, const QDateTime& now,
                                             ExpiryState* state) {
  if (!expiry || !expiry->isValid()) {
    if (state) *state = ExpiryState::None;
    return QStringLiteral("Select expiry date");
  }
  // Whole days from now to the expiry's first moment, any part day dropped (toward zero).
  const qint64 ms = now.msecsTo(QDateTime(*expiry, QTime(0, 0)));
  // Integer division cuts toward zero. At 15:00 on 5 March, an expiry of 5 March is 15 hours back
  // and gives 0, while 4 March is 39 hours back and gives -1.
  const qint64 days = ms / (24LL * 60 * 60 * 1000);
  QString text = formats::dayMonthYear(*expiry);
  ExpiryState s;
  // A card therefore counts as expired from the day after its date; on the date itself days is 0
  // and the text reads "0d left".
  if (days < 0) {
    text += QStringLiteral("  \u2022  EXPIRED");
    // The remaining range splits at 30 whole days. At 15:00 on 5 March, 4 April is 29 days and 9
    // hours away and shows "29d left", while 5 April gives 30 and counts as Valid.
    s = ExpiryState::Expired;
  } else if (days >= 30) {
    s = ExpiryState::Valid;
  } else {
    text += QStringLiteral("  \u2022  %1d left").arg(days);
    s = ExpiryState::Soon;
  }
  if (state) *state = s;
  return text;
}

QString CustomerFormScreen::expiryText() const { return expiryTile_->text(); }

void CustomerFormScreen::updateExpiryTile() {
  ExpiryState state = ExpiryState::None;
  const QString text = expiryStatusText(cnicExpiry_, Clock::instance().now(), &state);
  // The cast holds because build() stores an ExpiryTile in expiryTile_; the member's own type does
  // not have setState().
  static_cast<ExpiryTile*>(expiryTile_)->setState(state, text);
  expiryClear_->setVisible(cnicExpiry_.has_value());
}

// Brings the widgets in line with lookingUp_, saving_ and the form's mode. Call it after changing
// any of these, since nothing else refreshes the buttons and spinners.
void CustomerFormScreen::updateBusy() {
  // A running lookup shows its spinner but leaves both buttons enabled, so the user can save or
  // cancel without waiting for it.
  cnicSpinner_->setVisible(lookingUp_);
  save_->setEnabled(!saving_);
  cancel_->setEnabled(!saving_);
  if (saving_) {
    save_->setIcon(QIcon());
    save_->setText(QStringLiteral("Saving..."));
    // Measured after the text has changed to "Saving...", because the spinner is placed relative
    // to that text.
    const int textWidth = save_->fontMetrics().horizontalAdvance(save_->text());
    // Puts the spinner left of the centred text. With a button 300 wide and text 70 wide, x is 150
    // - 35 - 28 = 87, so the spinner ends at 105, ten pixels before the text at 115.
    saveSpinner_->move(save_->width() / 2 - textWidth / 2 - 28, (save_->height() - 18) / 2);
    saveSpinner_->show();
  } else {
    saveSpinner_->hide();
    save_->setText(isEditing() ? QStringLiteral("Update Customer") : QStringLiteral("Save Customer"));
    save_->setIcon(ui::icon(isEditing() ? QStringLiteral("check") : QStringLiteral("save"), Qt::white, 20));
  }
}

// The text is taken by value because the coroutine goes on after the signal that passed it has
// returned.
QCoro::Task<> CustomerFormScreen::lookupCnic(QString text) {
  QPointer<CustomerFormScreen> self(this);
  const QString digits = CnicInputFormatter::digitsOf(text);
  // Nothing is asked until the number has its full count of digits, and one lookup runs at a time.
  if (digits.size() < CnicInputFormatter::kDigits || lookingUp_) co_return;
  lookingUp_ = true;
  updateBusy();
  Json found;
  try {
    auto asking = ApiService::lookupCustomerByCnic(digits);
    found = co_await asking;
  } catch (const std::exception&) {
    found = nullptr;  // a failed lookup counts as nobody found
  }
  // The form may have been closed during the request; self is then null and no member may be
  // touched, not even lookingUp_.
  if (!self) co_return;
  lookingUp_ = false;
  updateBusy();
  // Covers both a failed request, set to null above, and a reply that carries no customer.
  if (!found.is_object()) co_return;
  // When editing, the lookup can find the very customer on the form, which is no conflict and
  // needs no question.
  if (customer_ && json_read::member(found, "id") == json_read::member(*customer_, "id")) co_return;

  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("existingCustomerDialog"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  column->addWidget(ui::plainLabel(QStringLiteral("Existing Customer"),
                                   QStringLiteral("color: #111827; font-size: 18px; font-weight: 700;"),
                                   box));
  auto* message =
      ui::plainLabel(QStringLiteral("A customer with this CNIC already exists: \"") +
                         json_read::textOf(found, "name") + QStringLiteral("\".\n\nLoad their details?"),
                     QStringLiteral("color: #374151; font-size: 14px;"), box);
  message->setObjectName(QStringLiteral("existingCustomerText"));
  message->setWordWrap(true);
  column->addWidget(message);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* no = ui::makeButton(QStringLiteral("No"), ui::ButtonVariant::Text, box);
  no->setObjectName(QStringLiteral("existingCustomerNo"));
  auto* load = ui::makeButton(QStringLiteral("Load"), ui::ButtonVariant::Raised, box);
  load->setObjectName(QStringLiteral("existingCustomerLoad"));
  buttons->addWidget(no);
  buttons->addWidget(load);
  column->addLayout(buttons);
  // The box is the context object of both connections, so they end with the dialog and do not
  // depend on the form still being there.
  connect(no, &QPushButton::clicked, box, [box] { ui::closeDialogCancelled(box); });
  connect(load, &QPushButton::clicked, box, [box] { ui::closeDialogConfirmed(box); });
  ui::setFormKeys(box, load, no);  // Ctrl+Enter loads, as the button does
  auto asking = nav->showDialog(box, {.maxWidth = 420});
  const QVariant answer = co_await asking;
  // The form is checked a second time because it can also go away while the dialog waits for an
  // answer. Anything but a confirmation leaves the fields untouched.
  if (!self || !ui::isConfirmed(answer)) co_return;

  openLoaded(found);
}

void CustomerFormScreen::openLoaded(const Json& found) {
  // Remembered before customer_ is replaced below, as the header must change just when the form
  // turns from new to editing.
  const bool wasEditing = isEditing();
  if (wasEditing && json_read::readId(found, "id")) {
    // Another customer's form: what was shown belongs to that customer and must not be saved
    // into this one. The found customer opens as stored.
    const QString typedCnic = cnic_->text();
    fillFromRecord(found);
    if (cnic_->text().isEmpty()) cnicRule_->setTextAsIs(typedCnic);  // the reply may leave it out
    // Looks like a self-assignment, but fillFromRecord() has already stored the new expiry and
    // this call redraws the tile for it.
    setCnicExpiry(cnicExpiry_);
  } else {
    // A new customer's form: e-mail and CNIC stay as typed; an expiry the record lacks stays.
    // An e-mail left empty takes the stored one, since saving now updates that customer.
    if (email_->text().trimmed().isEmpty()) email_->setText(json_read::textOf(found, "email"));
    name_->setText(json_read::textOf(found, "name"));
    phone_->setText(json_read::textOf(found, "phone"));
    address_->setPlainText(json_read::textOf(found, "address"));
    if (const auto expiry = readExpiry(json_read::textOf(found, "cnic_expiry"))) setCnicExpiry(expiry);
  }
  // Without a server id the record cannot be updated: the form stays what it was.
  if (!json_read::readId(found, "id")) return;
  // From here on save() updates the found customer by its id instead of creating a second one with
  // the same CNIC.
  customer_ = found;
  if (!wasEditing) {
    bar_->setTitle(QStringLiteral("Edit Customer"));
    QWidget* band = headerBand(true, header_->parentWidget());
    // replaceWidget() hands back the old layout item, which the caller must delete. That item does
    // not own the old header widget, so the widget is released separately.
    if (QLayout* layout = header_->parentWidget()->layout()) delete layout->replaceWidget(header_, band);
    header_->deleteLater();
    header_ = band;
  }
  // Runs after customer_ has been replaced, so that the save button takes its label and icon from
  // the new mode.
  updateBusy();
}

QCoro::Task<> CustomerFormScreen::pickExpiry() {
  QPointer<CustomerFormScreen> self(this);
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  const QDateTime now = Clock::instance().now();
  ui::DatePickerOptions options;
  // Without an expiry the picker opens 1825 days ahead, five times 365: from 5 March 2024 that is
  // 4 March 2029, because of the leap day in 2028.
  options.initial = cnicExpiry_ ? *cnicExpiry_ : now.addDays(1825).date();
  options.first = QDate(2000, 1, 1);
  // The last date offered is the end of the year thirty years on; in 2024 that is 31 December
  // 2054.
  options.last = QDate(now.date().year() + 30, 12, 31);
  auto picking = ui::showDatePicker(*nav, options);
  const std::optional<QDate> picked = co_await picking;
  // Dismissing the picker gives no date and keeps the current expiry; removing it is the clear
  // button's job.
  if (!self || !picked) co_return;
  setCnicExpiry(*picked);
}

QCoro::Task<> CustomerFormScreen::save() {
  QPointer<CustomerFormScreen> self(this);
  // Disabling the button covers clicks; this check also stops a second call that reaches save()
  // another way while one is running.
  if (saving_) co_return;
  // Checked before saving_ is set, so a refused save leaves the buttons enabled. A name of spaces
  // alone counts as empty.
  if (name_->text().trimmed().isEmpty()) {
    ui::notify(ui::Notice::Error, QStringLiteral("Name is required"), {.background = colours::materialRed600});
    co_return;
  }
  saving_ = true;
  updateBusy();
  // The fields stay editable during the request, so the values are copied first and what is sent
  // is what stood there when saving began.
  const QString name = name_->text().trimmed();
  const QString phone = phone_->text().trimmed();
  const QString email = email_->text().trimmed();
  const QString cnic = cnic_->text().trimmed();
  const QString address = address_->toPlainText().trimmed();
  const std::optional<QString> expiry =
      cnicExpiry_ ? std::optional<QString>(formats::isoDate(*cnicExpiry_)) : std::nullopt;
  // Holds the message until after the check on self, so an error is reported just when the form is
  // still there to correct it.
  std::optional<QString> failure;
  try {
    if (!customer_) {
      auto creating = CustomersRepository::create(name, phone, email, cnic, expiry, address);
      co_await creating;
      ui::notify(ui::Notice::Success, QStringLiteral("Customer created"), {.background = colours::materialGreen700});
    } else {
      const std::optional<long long> id = json_read::readId(*customer_, "id");
      // Thrown inside the try block, so it reaches the user through the same notice as a failed
      // request.
      if (!id) throw AppError(QStringLiteral("This customer has no server id and cannot be updated"));
      auto updating = CustomersRepository::updateFromForm(*id, name, phone, email, cnic, expiry, address);
      co_await updating;
      // Comes before the check on self, so the success notice appears even if the form was closed
      // while the request ran.
      ui::notify(ui::Notice::Success, QStringLiteral("Customer updated"), {.background = colours::materialGreen700});
    }
    // Closes the form's route with true as its result. Control still goes on below, where self is
    // checked again in case closing has destroyed the form.
    if (self) ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  if (failure) ui::notify(ui::Notice::Error, *failure, {.background = colours::materialRed600});
  // After a failure the form stays open with its texts as typed, and the buttons come back so the
  // user can try again.
  saving_ = false;
  updateBusy();
}
