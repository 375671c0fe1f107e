#pragma once
// The capital ledger of one partner: three tiles (Investments, Withdrawals, Net Capital) over one
// painted card per transaction, newest date first (a ui::ListPage), and a floating "New
// Transaction" button; and the form of a new transaction (partner choice, type chips, amount,
// date, note).
//
// Ledger parts, by objectName: "capitalLoading", "capitalError" (an ErrorView with
// "retryButton"), "capitalContent", "sumInvestments", "sumWithdrawals", "sumNet", "capitalList"
// (the cards; each row says what its card says), "capitalEmpty" (over the list while it has no
// rows); "newTransactionButton".
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/finance/partners_logic.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ui {
class ChoiceGroup;
class Spinner;
}

class CapitalTransactionsScreen : public ui::ListPage {
  Q_OBJECT
public:
  CapitalTransactionsScreen(long long partnerId, const QString& partnerName, QWidget* parent = nullptr);

  // The transactions as received (the list shows them newest first).
  const RecordSet& transactions() const { return *records(); }
  QCoro::Task<> openAddForm();

protected:
  void showSummary(const RecordSet& transactions, int shown) override;

private:
  // Reads the partners (for the form) and the transactions, both at once.
  QCoro::Task<Records> fetchLedger();

  long long partnerId_;
  QString partnerName_;
  Records partners_ = record_set::none();  // read with partners::partnerFields()
  partners::CapitalSums sums_;

  QLabel* investmentsText_ = nullptr;
  QLabel* withdrawalsText_ = nullptr;
  QLabel* netText_ = nullptr;
};

// A new capital transaction. `partners`: the partners to choose from (the ledger's list, read
// with partners::partnerFields());
// `partnerId`: the one chosen at first. Closes with true after a save.
//
// Parts, by objectName: "capitalPartnerPicker", "chip_<type key>" (checkable buttons),
// "capitalAmountField", "capitalSignText", "capitalDateField", "capitalNoteField",
// "saveTransactionButton".
class CapitalTransactionFormScreen : public QWidget {
  Q_OBJECT
public:
  CapitalTransactionFormScreen(Records partners, long long partnerId, QWidget* parent = nullptr);

  QString typeKey() const { return type_; }
  void setType(const QString& key);
  QDate date() const { return date_; }
  void setDate(const QDate& date);
  bool isSaving() const { return saving_; }
  QCoro::Task<> save();

private:
  QCoro::Task<> pickDate();
  void setSaving(bool saving);

  Records partners_;
  QString type_ = QStringLiteral("initial_investment");
  QDate date_;
  bool saving_ = false;
  QComboBox* partner_ = nullptr;
  ui::ChoiceGroup* types_ = nullptr;
  QLabel* sign_ = nullptr;
  QLineEdit* amount_ = nullptr;
  QPushButton* dateField_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
};
