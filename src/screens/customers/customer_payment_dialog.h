#pragma once
// The receive/pay dialog of a customer (the customer list's cards and the customer's ledger).
// The shop server takes payments only on a rental, so this dialog records nothing: it says so,
// and after "Receive" or "Pay" the caller shows that nothing was recorded.
//
// Parts, by objectName: "customerPaymentDialog", "paymentTitle", "paymentCustomer" (only with a
// customer line), "paymentBalance", "paymentAmount", "paymentMethod", "paymentNotes",
// "paymentOnRentalNote", "paymentCancel", "paymentConfirm".
#include <QString>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

class QWidget;

struct CustomerPaymentDialogOptions {
  double balance = 0;                // above 0: receive from the customer; otherwise pay
  QString customerName;              // shown as "Customer: <name>" when showCustomer is set
  bool showCustomer = false;
  QString methodLabel = QStringLiteral("Method");
  // The labels of the methods cash, bank, cheque and other, in that order.
  QStringList methodLabels = {QStringLiteral("Cash"), QStringLiteral("Bank"), QStringLiteral("Cheque"),
                              QStringLiteral("Other")};
  QString notesLabel = QStringLiteral("Notes");
};

// What the dialog held when it was confirmed.
struct CustomerPaymentAnswer {
  bool confirmed = false;
  QString amountText;
  QString method = QStringLiteral("cash");
  QString notes;
};

// The text under the figures that tells where customer payments are taken.
QString customerPaymentOnRentalNote();

// Shows the dialog over the page `context` and answers how it was closed: confirmed with the
// values typed, or not confirmed ("Cancel", a click outside, Escape, no navigator).
QCoro::Task<CustomerPaymentAnswer> showCustomerPaymentDialog(QWidget* context,
                                                             CustomerPaymentDialogOptions options);
