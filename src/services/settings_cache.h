#pragma once
// The shop's interface settings that live on the server, held in memory for the whole process:
// which sidebar modules, dashboard cards and fields of the rental form, the return dialog and the
// payment sheet show, which rental-form field is required and how the rental form's fields are
// labelled, the daily cutoff time for counting rental days, and the PIN settings. The queries
// answer at once from memory and never touch the network.
//
// Before the first load (and after clear()) every module, card and field is shown, no field is
// required, every label is the caller's own and the cutoff time is "18:00".
//
// Used from the user-interface thread only.
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class SettingsCache : public QObject {
  Q_OBJECT
public:
  // One sidebar module's settings.
  struct Module {
    QString label;  // the server's label, or the module key when it has none
    bool show = false;
  };

  // The process-wide instance, created on first use.
  static SettingsCache& instance();

  // Reloads everything from the server, each request after the previous one: the PIN settings,
  // the sidebar modules, the business settings' cutoff time, then the lists of dashboard cards,
  // rental-form fields, rental actions, rental-table columns, return-form fields, payment-form
  // fields and quick actions. Never fails; failures go to the debug log. A failed PIN-settings
  // or business-settings request keeps the value held before and the load goes on; any other
  // failure (a refused or unreachable request, a value of an unexpected type) ends the load
  // there: what was already replaced stays replaced, the rest keeps its old value, and `changed`
  // is not emitted. A complete load emits `changed`.
  // Two loads may overlap; each field takes the value of the load that writes it last. A load
  // that was running when clear() was called writes nothing more.
  QCoro::Task<> loadAll();

  // Forgets everything (the initial values above) and emits `changed`. Called on sign-out, so
  // that one shop's settings never reach the next account signed in on this device.
  void clear();

  // --- Queries -------------------------------------------------------------------------------
  // True when the module settings are empty or have no entry for `key`; otherwise its `show`.
  bool isModuleVisible(const QString& key) const;
  // True when the card list is empty; otherwise the `show` of the first entry whose `key` is
  // `key` (on for true, 1 or "true"), an entry that is missing counting as shown.
  bool isCardVisible(const QString& key) const;
  // The rule of isCardVisible on the rental-form, return-form and payment-form field lists.
  bool isRentalFormFieldVisible(const QString& key) const;
  bool isReturnFieldVisible(const QString& key) const;
  bool isPaymentFieldVisible(const QString& key) const;
  // Whether the first rental-form entry for `key` has `required` on (true, 1 or "true"; false
  // without one).
  bool isRentalFormFieldRequired(const QString& key) const;
  // The text form of the first rental-form entry's `label` for `key`; `fallback` when there is
  // no entry or its label is absent or null.
  QString getRentalFormFieldLabel(const QString& key, const QString& fallback) const;

  // --- The fields, as last loaded --------------------------------------------------------------
  const QMap<QString, Module>& modules() const { return modules_; }
  // The daily cutoff time as "HH:MM" text: "18:00" until a business-settings request has
  // succeeded; a failed reload keeps the last loaded value.
  const QString& cutoffTime() const { return cutoffTime_; }
  // Lists of JSON objects (SettingsField entries or the server's maps), empty until loaded.
  const Json& cards() const { return cards_; }
  const Json& rentalFormFields() const { return rentalFormFields_; }
  const Json& tableColumns() const { return tableColumns_; }
  const Json& rentalActions() const { return rentalActions_; }
  const Json& returnFormFields() const { return returnFormFields_; }
  const Json& paymentFormFields() const { return paymentFormFields_; }
  const Json& quickActions() const { return quickActions_; }
  // The PasswordSettings object, an empty object until loaded.
  const Json& passwordSettings() const { return passwordSettings_; }
  // The PIN guard hands over each fresh copy it fetches; nothing is announced.
  void setPasswordSettings(Json settings) { passwordSettings_ = std::move(settings); }

Q_SIGNALS:
  // After each complete loadAll, and after clear().
  void changed();

private:
  SettingsCache();
  void reset();

  QMap<QString, Module> modules_;
  QString cutoffTime_;
  Json cards_;
  Json rentalFormFields_;
  Json tableColumns_;
  Json rentalActions_;
  Json returnFormFields_;
  Json paymentFormFields_;
  Json quickActions_;
  Json passwordSettings_;
  // Raised by clear(); a load started before it stops writing.
  quint64 generation_ = 0;
};
