#pragma once
// The money paid out to partners: a green header with the total, the number of entries and of
// partners, then one painted card per payment in the server's order (a ui::ListPage); a
// floating "New Payment" button opens the payment form. Payments are only listed and added.
//
// Parts, by objectName: "paymentsLoading", "paymentsError" (an ErrorView with "retryButton"),
// "paymentsContent", "paymentsHeader" (hidden while there are no payments), "paymentsTotal",
// "paymentsEntries", "paymentsPartners", "paymentsHeading", "paymentsList" (the cards; each row
// says what its card says), "paymentsEmpty" (over the list while it has no rows);
// "newPaymentButton".
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace ui {
class Spinner;
}

class PartnerPaymentsScreen : public ui::ListPage {
  Q_OBJECT
public:
  explicit PartnerPaymentsScreen(QWidget* parent = nullptr);
  const Records& payments() const { return records(); }

protected:
  void showSummary(const RecordSet& payments, int shown) override;

private:
  QWidget* header_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* entries_ = nullptr;
  QLabel* partners_ = nullptr;
  QLabel* heading_ = nullptr;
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
