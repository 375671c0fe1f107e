#pragma once
// The PIN guard of sensitive actions on rentals, customers and items (delete, edit, reopen,
// return, payment). Every call reads the shop's PIN settings from the server; the PIN is asked
// (PinDialog) only when a PIN is set and the action's own flag is on. Flags are on for true, 1
// or "true", the one reading of settings flags that the security-PIN settings page shares, and
// a PIN is set when `has_pin_set` or `has_pin` is on, so the guard asks whenever that page
// shows the protection on.
//
//   auto asking = PinHelper::requirePin(this, QStringLiteral("delete"),
//                                       QStringLiteral("Enter your PIN to delete this item"),
//                                       QStringLiteral("Delete Item"));
//   const bool allowed = co_await asking;
//   if (!allowed) co_return;
//   if (!self) co_return;   // the page closed meanwhile
#include <QLoggingCategory>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcPinGuard)

class PinHelper {
public:
  PinHelper() = delete;

  // `context`: the calling page (the alert, the dialog and the notice open over it); `action`:
  // one of "delete", "edit", "reopen", "return", "payment"; `message` and `title`: the texts of
  // the PIN dialog. Answers whether the action may go ahead:
  //   - the settings cannot be fetched: an alert "PIN Check Failed" (while the page is still
  //     shown), then false;
  //   - no PIN needed: a debug line "PIN skip [...]" in the log category kestrelle.pin (no
  //     notice: the action shows its own confirmation), then true;
  //   - PIN needed: what the PIN dialog answers.
  // `askWheneverPinSet`: ask whenever a PIN is set, whatever the action's flag says (the PIN
  // settings page confirms the current PIN this way before it changes anything).
  static QCoro::Task<bool> requirePin(QWidget* context, QString action, QString message,
                                      QString title, bool askWheneverPinSet = false);

  // What requirePin answers, with the PIN settings it read (none when they could not be read).
  struct Check {
    bool allowed = false;
    std::optional<Json> settings;
  };
  static QCoro::Task<Check> check(QWidget* context, QString action, QString message, QString title,
                                  bool askWheneverPinSet = false);

  // Whether the settings demand the PIN for the action.
  static bool pinRequired(const Json& settings, const QString& action);
  // Whether a PIN is set (`has_pin_set` or `has_pin` on).
  static bool hasPin(const Json& settings);
  // Whether the action's `require_password_for_<action>` flag is on (true, 1 or "true").
  static bool flagOn(const Json& settings, const QString& action);
  // The text of the notice shown when no PIN is needed:
  // "PIN skip [delete] hasPin=true, require_password_for_delete=false".
  static QString skipNotice(const Json& settings, const QString& action);
};
