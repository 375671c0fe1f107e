#pragma once
// The return dialog: when the items came back, whether the billable days are counted or typed,
// whether the first day is free, what the customer pays now (or is refunded) and how. It shows
// the billable days, the total, what was paid and what is still due as the staff member edits,
// and closes with the return to send, or with nothing. It calls neither the server nor the local
// store. Which inputs show is the shop's return-form setting (SettingsCache); the "First Day
// Free" switch follows the rental form's `is_first_day_free` field.
//
// Parts, by objectName: "returnRentalDialog", "returnRentalNumber", "returnClose",
// "returnDateBox", "firstDayFreeRow", "firstDayFreeSwitch", "firstDayFreeSubtitle",
// "manualDaysField", "billingDaysValue", "totalAmountValue", "paidLabel", "paidValue",
// "currentDueBox", "currentDueValue", "paymentLabel", "paymentField", "paymentError",
// "returnMethodField", "returnCancel", "returnConfirm".
#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/rentals/return_charge.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class MoneyField;

// Opens the dialog for a copy of the rental over `context`'s navigator (else the application's).
// Answers the RentalReturn map {return_datetime, manual_billing_days, payment_received,
// payment_method} on "Confirm Return", or nothing when it is closed any other way.
QCoro::Task<std::optional<Json>> showReturnRentalDialog(QWidget* context, Json rental);

class ReturnRentalDialog : public QWidget {
  Q_OBJECT
public:
  ReturnRentalDialog(Json rental, std::shared_ptr<std::optional<Json>> result, QWidget* parent = nullptr);

  const return_charge::Figures& figures() const { return figures_; }
  QDateTime returnDateTime() const { return returnAt_; }
  bool firstDayFree() const { return firstDayFree_; }

  // "5 Mar 2026  09:05".
  static QString fmtDateTime(const QDateTime& at);
  // The money text of the dialog: the absolute amount, whole, grouped ("1,250").
  static QString fmt(double amount);

  // The date picker, then the time picker; both answered: the return time becomes that day at
  // that hour and minute.
  QCoro::Task<> pickDateTime();
  // Sets the return time (seconds kept) and recounts.
  void setReturnDateTime(const QDateTime& at);
  // The figures afresh from the inputs.
  void recalculate();
  // "Confirm Return": closes with the return, unless the payment field holds a negative amount
  // or text that is not a number, or the manual days are more than a count holds; the refusal
  // shows under its field.
  void confirm();

private:
  return_charge::Inputs inputs() const;
  void redraw();

  Json rental_;
  std::shared_ptr<std::optional<Json>> result_;
  QDateTime returnAt_;
  bool firstDayFree_ = false;
  return_charge::Figures figures_;

  QAbstractButton* dateBox_ = nullptr;
  QWidget* firstDayRow_ = nullptr;
  QAbstractButton* firstDaySwitch_ = nullptr;
  QLabel* firstDaySubtitle_ = nullptr;
  QLineEdit* manualDays_ = nullptr;
  QLabel* billingDays_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* paidLabel_ = nullptr;
  QLabel* paid_ = nullptr;
  QWidget* dueBox_ = nullptr;
  QLabel* due_ = nullptr;
  QLabel* paymentLabel_ = nullptr;
  MoneyField* payment_ = nullptr;
  QLabel* paymentError_ = nullptr;
  QLabel* manualDaysError_ = nullptr;
  QComboBox* method_ = nullptr;
};
