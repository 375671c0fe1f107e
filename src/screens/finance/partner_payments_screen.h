#pragma once
// The money paid out to partners: a green header with the total, the number of entries and of
// partners, then one card per payment in the server's order; a floating "New Payment" button
// opens the payment form. Payments are only listed and added.
//
// Parts, by objectName: "paymentsLoading", "paymentsError" (an ErrorView with "retryButton"),
// "paymentsEmpty", "paymentsScroll", "paymentsTotal", "paymentsEntries", "paymentsPartners",
// "paymentsHeading", "paymentCard" (one per payment; its accessible name is what it says)
// holding "paymentName", "paymentDate", "paymentAmount", "paymentNotes"; "newPaymentButton".
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/screen_helpers.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
namespace ui {
class ErrorView;
class Spinner;
}

class PartnerPaymentsScreen : public QWidget {
  Q_OBJECT
public:
  explicit PartnerPaymentsScreen(QWidget* parent = nullptr);
  const Json& payments() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  QCoro::Task<> loadPayments();

Q_SIGNALS:
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void redraw();
  QWidget* paymentCard(const Json& payment);
  QCoro::Task<> openNewPayment();
  void placeNewButton();

  ui::LoadState<Json> state_;
  QStackedWidget* body_ = nullptr;
  ui::ErrorView* error_ = nullptr;
  QWidget* list_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* entries_ = nullptr;
  QLabel* partners_ = nullptr;
  QLabel* heading_ = nullptr;
  QVBoxLayout* cardsLayout_ = nullptr;
  QPushButton* newButton_ = nullptr;
};

// A new payment to a partner. Closes without a result (after a save or by the back arrow).
//
// Parts, by objectName: "paymentFormLoading", "paymentPartnerPicker", "paymentAmountField",
// "paymentNotesField", "savePaymentButton".
class PartnerPaymentFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit PartnerPaymentFormScreen(QWidget* parent = nullptr);
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  QCoro::Task<> loadPartners();
  QCoro::Task<> save();

Q_SIGNALS:
  void partnersLoaded();

private:
  void setSaving(bool saving);
  bool loading_ = true;
  bool saving_ = false;
  QStackedWidget* body_ = nullptr;
  QComboBox* partner_ = nullptr;
  QLineEdit* amount_ = nullptr;
  QLineEdit* notes_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
};
