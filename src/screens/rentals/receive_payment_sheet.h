#pragma once
// The bottom sheet in which staff enter a payment received against a rental: the amount
// (prefilled with the exact amount due), the payment method and an optional note.
// It records nothing: it answers what was entered, and its caller checks the amount, asks for
// the PIN and sends the payment. Which of the three fields show is the shop's payment-form
// setting (SettingsCache::isPaymentFieldVisible); a hidden field keeps its first value.
//
// Parts, by objectName: "receivePaymentSheet", "paymentInfoRental", "paymentInfoPending",
// "paymentAmountField", "paymentMethodField", "paymentNotesField", "paymentCancel",
// "paymentReceive".
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

struct ReceivedPayment {
  double amount = 0;  // the amount text read as a decimal number; 0 when it does not read
  QString method;     // cash, bank, cheque or other
  QString notes;      // trimmed; "" when nothing was typed
};

// An amount as the sheet and its message write it: exactly, with its decimals and without
// separators (412.7 gives "412.7", 1500.0 gives "1500").
QString rupeesText(double amount);

// Opens the sheet over `context`'s navigator (else the application's) and answers, when it
// closes, what "Receive" took, or nothing for "Cancel" and any other way of closing it.
QCoro::Task<std::optional<ReceivedPayment>> showReceivePaymentSheet(QWidget* context,
                                                                    QString rentalNumber,
                                                                    double amountDue);
