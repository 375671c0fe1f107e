/*
 * Shows a form for choosing which actions need a PIN and for setting or changing that PIN, and
 * sends the result to the server. The constructor starts a load, whose reply fills the switch
 * flags and the "PIN is set" state before the form is built from them. From then on the switches
 * write straight into the flags, and a save sends the flags, not the widgets. A save checks the
 * typed PIN locally, then passes the PIN guard, and only then sends. Both the load and the save
 * are coroutines that the screen may not outlive, so each looks whether it still exists after
 * waiting.
 */
#include "screens/settings/security_pin_settings_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/settings/settings_page_parts.h"
#include "services/api_service.h"
#include "ui/colours.h"
#include "ui/field_icons.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/screen_helpers.h"
#include "widgets/pin_helper.h"
#include "widgets/settings/settings_action_bar.h"
#include "widgets/settings/settings_card.h"
#include "widgets/settings/settings_info_box.h"
#include "widgets/settings/settings_look.h"
#include "widgets/settings/settings_toggle_row.h"
#include "theme/app_style.h"

namespace pin_settings {

// Returns the message for the first rule broken, or nothing when the PIN may be sent. The order
// decides the message: "12a" is reported as too short, "12a4" as not digits only. An empty PIN
// passes, as it means the current one stays.
std::optional<QString> checkNewPin(const QString& pin, const QString& confirmation) {
  if (pin.isEmpty()) return std::nullopt;
  if (pin.size() < 4) return QStringLiteral("PIN must be at least 4 digits");
  for (QChar c : pin) {
    // Compares with the plain characters 0 to 9, so digits of other scripts are refused too, which
    // QChar::isDigit would accept.
    if (c < u'0' || c > u'9') return QStringLiteral("PIN must contain digits only");
  }
  if (pin.size() > 10) return QStringLiteral("PIN must be at most 10 digits");
  if (pin != confirmation) return QStringLiteral("PINs do not match");
  return std::nullopt;
}

}  // namespace pin_settings

namespace {
struct PinRowText {
  const char* title;
  const char* subtitle;
  const char* icon;
};
// Paired by index with pin_settings::kActions, flags_ and rows_: moving a row here without moving
// its action would put the wrong label on a switch.
const PinRowText kPinRows[5] = {
    {"Delete Rental", "Require PIN before deleting", "delete_outline"},
    {"Edit Rental", "Require PIN before editing", "edit"},
    {"Reopen Rental", "Require PIN before reopening", "restart_alt"},
    {"Return Rental", "Require PIN before returning", "assignment_return"},
    {"Receive Payment", "Require PIN before payment", "payments"},
};

QString pinInfoText(bool pinSet) {
  return pinSet ? QStringLiteral("PIN is set. You can change it below. Sensitive actions are protected.")
                : QStringLiteral("No PIN set yet. Set a PIN to protect sensitive actions.");
}
}  // namespace

PasswordSettingsScreen::PasswordSettingsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PasswordSettingsScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "lightPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The second callback runs load() again from the start, so a failed load can be repeated without
  // making a new screen.
  shell_ = new settings_parts::PageShell([this] { return settings_parts::header(this, QStringLiteral("shield"), QStringLiteral("Security & PIN")); },
                                         [this] { spawn(load(), QStringLiteral("PIN settings load")); }, this);
  layout->addWidget(shell_);
  // Must come after shell_ is made: load() uses it before its first wait.
  spawn(load(), QStringLiteral("PIN settings load"));
}

QCoro::Task<> PasswordSettingsScreen::load() {
  QPointer<PasswordSettingsScreen> self(this);
  shell_->showLoading();
  std::optional<QString> failure;
  Json reply;
  try {
    auto loading = ApiService::fetchPasswordSettings();
    reply = co_await loading;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  // The screen may have been destroyed while the request ran; touching a member or emitting a
  // signal would then be use of freed memory.
  if (!self) co_return;
  if (failure) {
    shell_->showError(*failure);
  } else {
    // Has to precede buildForm(), which reads flags_ and pinSet_ for the first state of the
    // switches and the texts.
    takeServerSettings(reply);
    shell_->showForm(buildForm());
  }
  Q_EMIT loadFinished();
}

void PasswordSettingsScreen::takeServerSettings(const Json& settings) {
  // Read as the PIN guard reads them (true, 1 or "true"); a PIN is set by has_pin_set or has_pin.
  for (size_t i = 0; i < pin_settings::kActions.size(); ++i) {
    flags_[i] = PinHelper::flagOn(settings, QString::fromLatin1(pin_settings::kActions[i]));
  }
  pinSet_ = PinHelper::hasPin(settings);
}

QWidget* PasswordSettingsScreen::buildForm() {
  auto* body = new QWidget();
  auto* b = new QVBoxLayout(body);
  b->setContentsMargins(0, 0, 8, 0);
  b->setSpacing(0);
  info_ = new SettingsInfoBox(QStringLiteral("Security & PIN Protection"), pinInfoText(pinSet_), QStringLiteral("shield"),
                              QColor(0xEF, 0x44, 0x44));
  b->addWidget(info_);

  QList<QWidget*> rows;
  // Bounded by the rows of kPinRows, while loading and saving run over kActions. A further action
  // needs a row in the table and a higher bound here to get a switch.
  for (size_t i = 0; i < 5; ++i) {
    auto* row = new SettingsToggleRow(QString::fromUtf8(kPinRows[i].title), QString::fromUtf8(kPinRows[i].subtitle),
                                      QString::fromUtf8(kPinRows[i].icon), flags_[i], {});
    row->setObjectName(QStringLiteral("protect_") + QString::fromLatin1(pin_settings::kActions[i]));
    rows_[i] = row;
    // Connected after the row has its starting value. From here flags_ holds the user's unsaved
    // choice, which save() reads.
    connect(row->toggle(), &QAbstractButton::toggled, this, [this, i](bool on) { flags_[i] = on; });
    rows << row;
  }
  b->addWidget(new SettingsCard(QStringLiteral("Protect Actions With PIN"), QStringLiteral("shield"), std::nullopt, rows));

  const auto pinField = [](const QString& name, const QString& label, const QString& icon) {
    auto* field = new QLineEdit();
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    field->setEchoMode(QLineEdit::Password);
    // Only a hint to on-screen keyboards: letters can still be typed or pasted, so checkNewPin()
    // is what enforces digits.
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText);
    ui::addFieldIcon(field, ui::icon(icon, QColor(0x4F, 0x46, 0xE5), 18));
    ui::setThemedStyleSheet(field, settings_look::fieldStyle(QStringLiteral("QLineEdit")));
    return field;
  };
  newPin_ = pinField(QStringLiteral("newPinField"), QStringLiteral("New PIN (4+ digits)"), QStringLiteral("lock"));
  eye_ = newPin_->addAction(QIcon(), QLineEdit::TrailingPosition);
  eye_->setObjectName(QStringLiteral("pinVisibility"));
  connect(eye_, &QAction::triggered, this, [this] { setHidden(!hidden_); });
  confirmPin_ = pinField(QStringLiteral("confirmPinField"), QStringLiteral("Confirm PIN"), QStringLiteral("lock"));
  // The one eye shows or hides both fields; either takes the key.
  ui::bindRevealKey(newPin_, eye_);
  ui::bindRevealKey(confirmPin_, eye_);
  auto* fields = new QWidget();
  auto* fl = new QVBoxLayout(fields);
  fl->setContentsMargins(8, 8, 8, 8);
  fl->setSpacing(10);
  fl->addWidget(newPin_);
  fl->addWidget(confirmPin_);
  auto* note = ui::plainLabel(QStringLiteral("Leave empty to keep current PIN"), QStringLiteral("color: %1; font-size: 12px;").arg(ui::hex(colours::grey500)));
  note->setContentsMargins(4, 0, 0, 0);
  fl->addWidget(note);
  pinCard_ = new SettingsCard(QString(), QStringLiteral("lock"), std::nullopt, {fields});
  pinCard_->setObjectName(QStringLiteral("pinCard"));
  b->addWidget(pinCard_);
  b->addStretch();
  // Gives the eye its first icon, text and tooltip, and needs both fields and the eye to exist.
  setHidden(true);

  bar_ = new SettingsActionBar(false, [this] { ui::closeCurrentRoute(this); }, nullptr,
                               [this] { spawn(save(), QStringLiteral("PIN settings save")); });
  auto* form = settings_parts::scrollingForm(settings_parts::header(this, QStringLiteral("shield"), QStringLiteral("Security & PIN")),
                                             body, bar_);
  // The PIN card was made with an empty title; this fills it in, so it must follow the making of
  // info_ and pinCard_.
  refreshTexts();
  return form;
}

void PasswordSettingsScreen::showFlags() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]) rows_[i]->setValue(flags_[i]);
  }
  refreshTexts();
}

// Masks or reveals the PIN fields. It shadows QWidget::setHidden, so calling it on this class does
// not hide the screen.
void PasswordSettingsScreen::setHidden(bool hidden) {
  hidden_ = hidden;
  const auto mode = hidden ? QLineEdit::Password : QLineEdit::Normal;
  newPin_->setEchoMode(mode);
  confirmPin_->setEchoMode(mode);
  eye_->setIcon(ui::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), QColor(0x6B, 0x72, 0x80), 18));
  // Names what the next press will do, not the present state. The tooltip is built from this text,
  // so it is set first.
  eye_->setText(hidden ? QStringLiteral("Show PIN") : QStringLiteral("Hide PIN"));
  eye_->setToolTip(ui::revealKeyTip(eye_->text()));
}

void PasswordSettingsScreen::refreshTexts() {
  info_->setTexts(QStringLiteral("Security & PIN Protection"), pinInfoText(pinSet_));
  // The card's title follows whether a PIN is set.
  if (auto* title = pinCard_->findChild<QLabel*>(QStringLiteral("settingsCardTitle"))) {
    title->setText(pinSet_ ? QStringLiteral("Change PIN") : QStringLiteral("Set New PIN"));
  }
}

QCoro::Task<> PasswordSettingsScreen::save() {
  if (bar_->saving()) co_return;  // a second press while the save runs sends nothing
  QPointer<PasswordSettingsScreen> self(this);
  // Surrounding blanks are dropped: " 1234 " is sent as "1234", and a field of blanks alone counts
  // as empty.
  const QString pin = newPin_->text().trimmed();
  if (const auto problem = pin_settings::checkNewPin(pin, confirmPin_->text().trimmed())) {
    ui::notify(ui::Notice::Error, *problem);
    Q_EMIT saveFinished();
    co_return;
  }
  // Set before the first wait, so that a second press finds it. Each later exit on a living screen
  // must reset it, or no further save could start.
  bar_->setSaving(true);
  // The flags and the PIN are copied now, before the guard asks, so a switch flipped while it
  // waits is not part of this save.
  Json body = Json::object();
  for (size_t i = 0; i < pin_settings::kActions.size(); ++i) {
    body[std::string("require_password_for_") + pin_settings::kActions[i]] = flags_[i];
  }
  // Sent as text, which keeps leading zeros: "0123" stays four digits. The key is left out when no
  // new PIN was typed.
  if (!pin.isEmpty()) body["new_pin"] = pin.toStdString();

  // With a PIN set, nothing changes without the current PIN. Whether one is set is asked of the
  // server now: a PIN set since the page opened (on another computer) counts too.
  auto checking = PinHelper::check(this, QStringLiteral("edit"),
                                   QStringLiteral("Enter your current PIN to change the security settings"),
                                   QStringLiteral("Security & PIN"), true);
  const PinHelper::Check checked = co_await checking;
  if (!self) co_return;
  if (!checked.allowed) {
    // Nothing was sent: the switches go back to what the server holds (when it could be read).
    if (checked.settings) {
      takeServerSettings(*checked.settings);
      showFlags();
    }
    ui::notify(ui::Notice::Error, QStringLiteral("Not saved"));
    bar_->setSaving(false);
    Q_EMIT saveFinished();
    co_return;
  }
  const bool serverHasPin = checked.settings && PinHelper::hasPin(*checked.settings);
  std::optional<QString> failure;
  try {
    auto saving = ApiService::savePasswordSettings(std::move(body));
    co_await saving;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  if (failure) {
    // The switches and the typed PINs are kept, so the user can press save again.
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + *failure);
  } else {
    ui::notify(ui::Notice::Success, QStringLiteral("Security settings saved"));
    newPin_->clear();
    confirmPin_->clear();
    // Only ever turns the state on. If the page opened without a PIN, one was set elsewhere and
    // only switches are saved here, serverHasPin is true and the card's title becomes "Change
    // PIN".
    if (!pin.isEmpty() || serverHasPin) pinSet_ = true;
    refreshTexts();
  }
  bar_->setSaving(false);
  Q_EMIT saveFinished();
}
