#pragma once
// The money paid out to partners: a green header with the total, the number of entries and of
// partners, then one painted card per payment in the server's order (ui/record_list.h); a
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
#include "ui/screen_helpers.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
namespace ui {
class ErrorView;
class RecordListModel;
class RecordListView;
class Spinner;
}

class PartnerPaymentsScreen : public QWidget {
  Q_OBJECT
public:
  explicit PartnerPaymentsScreen(QWidget* parent = nullptr);
  const Records& payments() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  ui::RecordListView* listView() const { return list_; }
  ui::RecordListModel* listModel() const { return model_; }
  QCoro::Task<> loadPayments();

Q_SIGNALS:
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void redraw();
  QCoro::Task<> openNewPayment();
  void placeNewButton();

  ui::LoadState<Records> state_;
  QStackedWidget* body_ = nullptr;
  ui::ErrorView* error_ = nullptr;
  QWidget* header_ = nullptr;
  ui::RecordListView* list_ = nullptr;
  ui::RecordListModel* model_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* entries_ = nullptr;
  QLabel* partners_ = nullptr;
  QLabel* heading_ = nullptr;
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
