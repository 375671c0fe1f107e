#pragma once
// The security PIN settings (/settings/password-settings): which sensitive actions need the PIN,
// and setting or changing the PIN (4 to 10 digits, typed twice, one eye button for both fields).
// Saving first asks the server whether a PIN is set and, when one is, asks for the current PIN
// through the PIN guard; a cancelled or refused PIN sends nothing, says "Not saved" and puts the
// switches back to what the server holds.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QAction;
class QLineEdit;
class SettingsActionBar;
class SettingsCard;
class SettingsInfoBox;
class SettingsToggleRow;

namespace settings_parts {
class PageShell;
}

namespace pin_settings {

// The five actions, in the order of the page and of the body.
inline const std::array<const char*, 5> kActions{"delete", "edit", "reopen", "return", "payment"};

// The check of a new PIN (already trimmed) against its confirmation: the message that refuses
// it, or nothing when it may be sent. An empty PIN is not checked (the PIN stays as it is).
std::optional<QString> checkNewPin(const QString& pin, const QString& confirmation);

}  // namespace pin_settings

class PasswordSettingsScreen : public QWidget {
  Q_OBJECT
public:
  explicit PasswordSettingsScreen(QWidget* parent = nullptr);
  bool pinSet() const { return pinSet_; }

Q_SIGNALS:
  void loadFinished();
  void saveFinished();

private:
  QCoro::Task<> load();
  QCoro::Task<> save();
  QWidget* buildForm();
  void refreshTexts();
  // The five flags and whether a PIN is set, as the server's settings say.
  void takeServerSettings(const Json& settings);
  // The switches and texts from the held flags.
  void showFlags();
  void setHidden(bool hidden);

  settings_parts::PageShell* shell_;
  std::array<bool, 5> flags_{};
  bool pinSet_ = false;
  bool hidden_ = true;
  SettingsInfoBox* info_ = nullptr;
  SettingsCard* pinCard_ = nullptr;
  std::array<QPointer<SettingsToggleRow>, 5> rows_{};
  QLineEdit* newPin_ = nullptr;
  QLineEdit* confirmPin_ = nullptr;
  QAction* eye_ = nullptr;
  SettingsActionBar* bar_ = nullptr;
};
