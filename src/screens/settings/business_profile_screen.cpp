/*
 * Shows the business settings in a form and sends the edited form back to the service. The
 * constructor builds a stack of three panes (spinner, error text, form) and starts load(), which
 * fills the fields and picks the pane to show. save() passes the three operating values through
 * the readers in business_profile and sends the form only when all three can be read. Both
 * coroutines hold the page by a QPointer, since it can be closed while they wait. saving_ is set
 * for as long as a save runs and keeps a second one out.
 */
#include "screens/settings/business_profile_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "core/spawn.h"
#include "services/api_service.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"

namespace business_profile {

// Answers the time at index 0 or a message for the user at index 1. Both alternatives are QString,
// so the type cannot tell them apart: results are built by index and callers must test index().
// "9:05" gives "09:05" and "18:00:00" gives "18:00", while "24:00" and "18:00:30" give the
// message.
std::variant<QString, QString> readCutoff(const QString& text) {
  const QString t = text.trimmed();
  // A blank field is not an error: it means the default cutoff.
  if (t.isEmpty()) return std::variant<QString, QString>(std::in_place_index<0>, QStringLiteral("18:00"));
  // H:MM, HH:MM, or HH:MM:SS as servers write a time column; sent as HH:MM, so seconds pass
  // only when they are 00.
  static const QRegularExpression form(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?$)"));
  // Without a match the captures are empty and toInt() reads them as 0, which would pass for
  // midnight. The hasMatch() test below is what turns such text away.
  const auto m = form.match(t);
  const int hour = m.captured(1).toInt();
  const int minute = m.captured(2).toInt();
  // The seconds group is optional, so "18:00" passes because the group captured nothing and
  // "18:00:00" because it captured "00".
  const bool wholeMinute = !m.hasCaptured(3) || m.captured(3) == QLatin1String("00");
  if (m.hasMatch() && hour < 24 && minute < 60 && wholeMinute) {
    return std::variant<QString, QString>(std::in_place_index<0>, QStringLiteral("%1:%2")
                                                                      .arg(hour, 2, 10, QLatin1Char('0'))
                                                                      .arg(minute, 2, 10, QLatin1Char('0')));
  }
  return std::variant<QString, QString>(std::in_place_index<1>,
                                        QStringLiteral("Cutoff Time must be a time of day as HH:MM (00:00 to 23:59)"));
}

// Answers the count at index 0 or a message at index 1. Blank text counts as 0 days, and
// 999,999,999 is the largest count the rule takes.
std::variant<long long, QString> readFreeDays(const QString& text) {
  const typed_number::CountRule rule{false, 999'999'999};
  const typed_number::Count days = typed_number::readCount(text, rule);
  if (days.fault == typed_number::Fault::Empty) return 0LL;
  if (days.ok()) return days.value;
  // A number that is too large gets the wording made from the rule, so the message follows the
  // rule's limit. The other faults share the plain sentence below.
  if (days.fault == typed_number::Fault::TooLarge) return typed_number::faultText(QStringLiteral("Free Days"), days.fault, rule);
  return QStringLiteral("Free Days must be a whole number of 0 or more");
}

// Answers the percentage at index 0 or a message at index 1. Blank text gives 20, not 0, in line
// with the field's hint, so a user who wants no savings has to type the 0.
std::variant<double, QString> readSavingsPercent(const QString& text) {
  const typed_number::AmountRule rule{false, 100};
  const typed_number::Amount percent = typed_number::readAmount(text, rule);
  if (percent.fault == typed_number::Fault::Empty) return 20.0;
  if (percent.ok()) return percent.value;
  // Too many digits is reported apart, because the range message below would puzzle someone whose
  // number does lie between 0 and 100.
  if (percent.fault == typed_number::Fault::TooManyDigits) {
    return typed_number::faultText(QStringLiteral("Default Savings %"), percent.fault, rule);
  }
  return QStringLiteral("Default Savings % must be a number from 0 to 100");
}

}  // namespace business_profile

namespace {

// A typed text without its blanks; nothing when nothing is left.
std::optional<QString> trimmedOrNothing(const QString& text) {
  const QString v = text.trimmed();
  return v.isEmpty() ? std::optional<QString>() : std::optional<QString>(v);
}

QLabel* profileNote(const QString& text) {
  auto* l = ui::plainLabel(text, QStringLiteral("color: #757575; font-size: 11.5px;"));
  l->setWordWrap(true);
  return l;
}

QWidget* profileWarningCard() {
  auto* card = new QWidget();
  card->setObjectName(QStringLiteral("emailWarningCard"));
  // Lets a plain QWidget paint the sheet's border and rounded corners as well as its background.
  card->setAttribute(Qt::WA_StyledBackground);
  // The selector names this one object, so the left border and the radius stay on the card and are
  // not inherited by the labels inside it.
  card->setStyleSheet(QStringLiteral(
      "QWidget#emailWarningCard { background: %1; border-left: 4px solid %2; border-radius: 8px; }").arg(ui::hex(colours::amber100), ui::hex(colours::amber600)));
  auto* layout = new QHBoxLayout(card);
  layout->setContentsMargins(16, 14, 16, 14);
  layout->setSpacing(12);
  auto* glyph = new QLabel(card);
  glyph->setPixmap(ui::iconPixmap(QStringLiteral("warning"), QColor(0xD9, 0x77, 0x06), 22));
  glyph->setStyleSheet(QStringLiteral("background: transparent;"));
  layout->addWidget(glyph, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  const QString brown = QStringLiteral("background: transparent; color: #78350F; font-size: 13px;");
  texts->addWidget(ui::plainLabel(QStringLiteral("Email Not Receiving?"),
                                  QStringLiteral("background: transparent; color: %1; font-size: 14px; font-weight: 700;").arg(ui::hex(colours::amber800))));
  texts->addWidget(ui::plainLabel(QStringLiteral("Notifications aksar Spam / Junk folder mein jati hain. Barah-e-karam:"), brown));
  texts->addWidget(ui::plainLabel(QStringLiteral("- Apna Spam / Junk folder check karein"), brown));
  texts->addWidget(ui::plainLabel(QStringLiteral("- Email ko \"Not Spam\" mark karein"), brown));
  texts->addWidget(ui::plainLabel(QStringLiteral("- Sender ko Contacts mein add karein"), brown));
  layout->addLayout(texts, 1);
  return card;
}

QString profileShown(const Json& settings, const char* key, const QString& fallback) {
  return json_read::textOf(settings, key, fallback);
}

}  // namespace

BusinessProfileScreen::BusinessProfileScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BusinessProfileScreen"));
  // A subclass of QWidget does not paint a style sheet background unless this attribute is set.
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("Business Profile"), true, this);
  layout->addWidget(bar);  // the way back in every state
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_, 1);

  loadingPane_ = new QWidget(stack_);
  auto* lp = new QVBoxLayout(loadingPane_);
  lp->addWidget(new ui::Spinner(loadingPane_), 0, Qt::AlignCenter);
  stack_->addWidget(loadingPane_);

  errorPane_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::red500)), stack_);
  errorPane_->setObjectName(QStringLiteral("profileError"));
  static_cast<QLabel*>(errorPane_)->setAlignment(Qt::AlignCenter);
  static_cast<QLabel*>(errorPane_)->setWordWrap(true);
  stack_->addWidget(errorPane_);

  // The form is built before load() starts, because load() writes straight into its fields.
  formPane_ = buildForm();
  stack_->addWidget(formPane_);
  stack_->setCurrentWidget(loadingPane_);
  // A QCoro task runs at once up to its first wait, so load() already uses stack_ and loadingPane_
  // during this call. Keep it last in the constructor.
  spawn(load(), QStringLiteral("business profile load"));
}

// Builds a caption over a line edit in a box of its own. The box has no parent yet and is appended
// to rows, so the caller must place those rows in a layout or card. The edit is returned for the
// page to keep.
QLineEdit* BusinessProfileScreen::field(const QString& name, const QString& label, const QString& hint,
                                        QList<QWidget*>& rows, bool readOnly) {
  auto* box = new QWidget();
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 10);
  l->setSpacing(4);
  auto* caption = ui::plainLabel(label, QStringLiteral("font-size: 12px; font-weight: 600;"), box);
  ui::setStyleRole(caption, "fieldLabel");  // the theme's colour
  l->addWidget(caption);
  auto* edit = new QLineEdit(box);
  edit->setObjectName(name);
  edit->setPlaceholderText(hint);
  edit->setAccessibleName(label);
  // Read-only alone would still let the field take the focus; disabling it also takes it out of
  // the Tab order.
  if (readOnly) {
    edit->setReadOnly(true);
    edit->setEnabled(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: #616161; }").arg(ui::hex(colours::materialGrey100)));
  }
  caption->setBuddy(edit);
  l->addWidget(edit);
  rows << box;
  return edit;
}

// The several-line counterpart of field(), with the same contract: the box goes into rows for the
// caller to place, and the edit is returned.
QPlainTextEdit* BusinessProfileScreen::block(const QString& name, const QString& label, const QString& hint,
                                             QList<QWidget*>& rows) {
  auto* box = new QWidget();
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 10);
  l->setSpacing(4);
  auto* caption = ui::plainLabel(label, QStringLiteral("font-size: 12px; font-weight: 600;"), box);
  ui::setStyleRole(caption, "fieldLabel");  // the theme's colour
  l->addWidget(caption);
  auto* edit = new QPlainTextEdit(box);
  edit->setObjectName(name);
  edit->setPlaceholderText(hint);
  edit->setAccessibleName(label);
  // Tab moves on to the next field, as in the line edits, instead of typing a tab character into
  // the text.
  edit->setTabChangesFocus(true);
  // Room for two lines of the current font plus 26 pixels for the frame and margins: a line
  // spacing of 16 gives a height of 58. Longer text scrolls inside the box.
  edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 2 + 26);
  l->addWidget(edit);
  rows << box;
  return edit;
}

// Creates every input that load() fills and save() reads, then the save button, and answers the
// scroll area that holds them all. Each section collects its rows in a list and hands the list to
// a card.
QWidget* BusinessProfileScreen::buildForm() {
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("profileScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  ui::setStyleRole(scroll, "listPage");
  auto* body = new QWidget();
  ui::setStyleRole(body, "listPage");
  scroll->setWidget(body);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);

  QList<QWidget*> info;
  businessName_ = field(QStringLiteral("businessNameField"), QStringLiteral("Business Name"),
                        QStringLiteral("Your shop / business name"), info);
  phone_ = field(QStringLiteral("phoneField"), QStringLiteral("Phone"), QStringLiteral("03xx-xxxxxxx"), info);
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  address_ = block(QStringLiteral("addressField"), QStringLiteral("Address"), QStringLiteral("Full address"), info);
  layout->addWidget(ui::formSectionCard(QStringLiteral("Business Information"), info));

  QList<QWidget*> login;
  // The login address is for show only and cannot be edited, yet save() sends it back with the
  // other values.
  email_ = field(QStringLiteral("loginEmailField"), QStringLiteral("Login Email"), QStringLiteral("Signup email"), login, true);
  login << profileNote(QStringLiteral("Yeh email aap ke account se juda hai. Ise change karne ke liye SuperAdmin se raabta karein."));
  layout->addWidget(ui::formSectionCard(QStringLiteral("Login Email (Read-only)"), login));

  layout->addWidget(profileWarningCard());

  QList<QWidget*> mail;
  notificationEmail_ = field(QStringLiteral("notificationEmailField"), QStringLiteral("Notification Email"),
                             QStringLiteral("alerts@yourshop.com"), mail);
  notificationEmail_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  mail << profileNote(QStringLiteral("Rental, payment, aur reminder emails is address par ayenge. Khali chhoren to login email use hogi."));
  // The section's rows are a list of widgets, so extra space between two of them has to be a
  // widget too.
  auto* gap = new QWidget();
  gap->setFixedHeight(12);
  mail << gap;
  recipients_ = block(QStringLiteral("recipientsField"), QStringLiteral("Additional Recipients (Optional)"),
                      QStringLiteral("owner@yourshop.com, manager@yourshop.com"), mail);
  mail << profileNote(QStringLiteral("Comma-separated. Yeh sab ko bhi notifications milenge."));
  layout->addWidget(ui::formSectionCard(QStringLiteral("Notification Email"), mail));

  QList<QWidget*> ops;
  // Cutoff and free days are collected in a list of their own, so that they can share one row in
  // equal halves; that row then joins the section as a single widget.
  QList<QWidget*> pair;
  cutoff_ = field(QStringLiteral("cutoffField"), QStringLiteral("Cutoff Time"), QStringLiteral("HH:MM"), pair);
  freeDays_ = field(QStringLiteral("freeDaysField"), QStringLiteral("Free Days"), QStringLiteral("0"), pair);
  freeDays_->setInputMethodHints(Qt::ImhDigitsOnly);
  auto* halves = new QWidget();
  auto* hl = new QHBoxLayout(halves);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->setSpacing(10);
  for (QWidget* w : pair) hl->addWidget(w, 1);
  ops << halves;
  savings_ = field(QStringLiteral("savingsField"), QStringLiteral("Default Savings %"), QStringLiteral("20"), ops);
  savings_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  layout->addWidget(ui::formSectionCard(QStringLiteral("Operations"), ops));

  // Starting values, the same as the fallbacks in load(), which overwrites them once the settings
  // arrive.
  cutoff_->setText(QStringLiteral("18:00"));
  freeDays_->setText(QStringLiteral("0"));
  savings_->setText(QStringLiteral("20"));

  layout->addSpacing(8);
  saveButton_ = new QPushButton(QStringLiteral("Save Business Profile"), body);
  saveButton_->setObjectName(QStringLiteral("saveButton"));
  saveButton_->setFixedHeight(50);
  saveButton_->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(saveButton_, QStringLiteral(
      "QPushButton { background: @primary; color: white; border: none; border-radius: 12px; font-size: 15px;"
      " font-weight: 600; } QPushButton:focus { border: 2px solid %1; } QPushButton:disabled { background: %2; }").arg(ui::hex(colours::indigo900), ui::hex(colours::indigo500)));
  // The spinner sits in a layout on the button itself, so it stays centred there. It shows only
  // while setSaving() has emptied the button's text.
  auto* sl = new QHBoxLayout(saveButton_);
  saveSpinner_ = new ui::Spinner(saveButton_, 20, Qt::white, 2.5);
  sl->addWidget(saveSpinner_, 0, Qt::AlignCenter);
  saveSpinner_->hide();
  // The test avoids starting a task for nothing; save() makes the same test for its other callers.
  connect(saveButton_, &QPushButton::clicked, this, [this] {
    if (!saving_) spawn(save(), QStringLiteral("business profile save"));
  });
  layout->addWidget(saveButton_);
  layout->addStretch();
  ui::setFormKeys(this, saveButton_);  // Esc leaves the page as its back arrow does
  return scroll;
}

// Shows the spinner, waits for the settings, then shows either the filled form or the error text.
// loadFinished is emitted after both outcomes, but not when the page was closed meanwhile.
QCoro::Task<> BusinessProfileScreen::load() {
  QPointer<BusinessProfileScreen> self(this);
  stack_->setCurrentWidget(loadingPane_);
  std::optional<QString> failure;
  try {
    auto loading = ApiService::fetchBusinessSettings();
    const Json s = co_await loading;
    // The page may have been deleted during the wait, so no member may be touched before this
    // test.
    if (!self) co_return;
    // A time the server keeps with seconds ("18:00:00") shows as the HH:MM it is saved as.
    const QString cutoff = profileShown(s, "cutoff_time", QStringLiteral("18:00"));
    const auto readable = business_profile::readCutoff(cutoff);
    // Blank or unreadable text is shown as it came, not replaced. "18:00:00" becomes "18:00", but
    // "18:00:30" stays visible and save() refuses it until it is corrected. The blank test is
    // needed because readCutoff() would answer "18:00" for a blank.
    cutoff_->setText(cutoff.trimmed().isEmpty() || readable.index() != 0 ? cutoff : std::get<0>(readable));
    freeDays_->setText(profileShown(s, "free_days_after_pickup", QStringLiteral("0")));
    savings_->setText(profileShown(s, "default_savings_percent", QStringLiteral("20")));
    businessName_->setText(profileShown(s, "business_name", {}));
    phone_->setText(profileShown(s, "phone", {}));
    email_->setText(profileShown(s, "email", {}));
    notificationEmail_->setText(profileShown(s, "notification_email", {}));
    recipients_->setPlainText(profileShown(s, "additional_recipients", {}));
    address_->setPlainText(profileShown(s, "address", {}));
    // Comes after all fields are filled, so an exception on the way leads to the error pane and
    // not to a half-filled form.
    stack_->setCurrentWidget(formPane_);
  } catch (const std::exception& e) {
    // Only a local is written here, because the page may already be gone when the request fails.
    // The members are used after the next test.
    failure = userText(e);
  }
  if (!self) co_return;
  if (failure) {
    QString text = *failure;
    // Known connection failures are recognised by words in their text and shown as one short line;
    // any other failure keeps its own text.
    if (text.contains(QStringLiteral("SocketException")) || text.contains(QStringLiteral("No Internet")) ||
        text.contains(QStringLiteral("Failed host lookup"))) {
      text = QStringLiteral("No Internet Connection");
    }
    static_cast<QLabel*>(errorPane_)->setText(text);
    stack_->setCurrentWidget(errorPane_);
  }
  Q_EMIT loadFinished();
}

// Switches flag, button and spinner together so they cannot disagree. The button's text is cleared
// to make room for the spinner, and the accessible name still tells a screen reader what is going
// on.
void BusinessProfileScreen::setSaving(bool saving) {
  saving_ = saving;
  saveButton_->setEnabled(!saving);
  saveButton_->setText(saving ? QString() : QStringLiteral("Save Business Profile"));
  saveButton_->setAccessibleName(saving ? QStringLiteral("Saving") : QStringLiteral("Save Business Profile"));
  saveSpinner_->setVisible(saving);
}

// Checks, sends, refreshes the cache, then reports. saveFinished is emitted after a refusal, a
// failure and a success, but not when a save was already running or the page was closed during the
// wait.
QCoro::Task<> BusinessProfileScreen::save() {
  if (saving_) co_return;  // a second press while the save runs sends nothing
  QPointer<BusinessProfileScreen> self(this);
  // The operating values are checked first: unreadable input is refused, never sent as 0.
  const auto cutoff = business_profile::readCutoff(cutoff_->text());
  const auto freeDays = business_profile::readFreeDays(freeDays_->text());
  const auto savings = business_profile::readSavingsPercent(savings_->text());
  QString problem;
  // Only the first problem is shown, in the order of the form: with a cutoff of "25:00" and
  // unreadable free days, the user hears about the cutoff first.
  if (cutoff.index() == 1) problem = std::get<1>(cutoff);
  else if (freeDays.index() == 1) problem = std::get<1>(freeDays);
  else if (savings.index() == 1) problem = std::get<1>(savings);
  // Past this point all three results hold index 0, which the std::get<0> calls below rely on; on
  // a message they would throw.
  if (!problem.isEmpty()) {
    ui::notify(ui::Notice::Error, problem);
    Q_EMIT saveFinished();
    co_return;
  }
  setSaving(true);
  std::optional<QString> failure;
  try {
    // All fields are read while the arguments are built, before the first wait, so nothing after
    // it needs the page's widgets.
    auto saving = ApiService::saveBusinessSettings(std::get<0>(cutoff), std::get<0>(freeDays), std::get<0>(savings),
                                                   businessName_->text().trimmed(), phone_->text().trimmed(),
                                                   email_->text().trimmed(), trimmedOrNothing(notificationEmail_->text()),
                                                   trimmedOrNothing(recipients_->toPlainText()),
                                                   address_->toPlainText().trimmed());
    co_await saving;
    // The return dialog reads the cutoff from the cache: reload it before saying "Saved".
    auto reloadingCache = SettingsCache::instance().loadAll();
    // Uses no member of the page, so the cache is refreshed even if the page was closed while the
    // settings were being sent.
    co_await reloadingCache;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  // Covers success and failure alike: with the page gone, no notice is shown and no member is
  // touched.
  if (!self) co_return;
  if (failure) {
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + *failure);
  } else {
    ui::notify(ui::Notice::Success, QStringLiteral("Saved"));
  }
  // The button works again before the signal goes out, so whoever listens to saveFinished can
  // start another save at once.
  setSaving(false);
  Q_EMIT saveFinished();
}
