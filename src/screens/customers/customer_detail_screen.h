#pragma once
// The page of one customer: who the customer is, what the shop is owed or owes, and the
// customer's account history (rentals billed, payments received) as a searchable timeline with a
// summary, all read from the customer's ledger on the server.
//
// Parts, by objectName: "customerDetailTitle" (the top bar's title), "customerEdit",
// "ledgerLoading", "ledgerError" (an ErrorView with "retryButton"), "ledgerContent",
// "infoName", "infoPhone", "infoCnic", "infoAddress" (the info card's rows), "balanceBadge" with
// "balanceBadgeAmount" and "balanceBadgeCaption", "ledgerSearch", "ledgerList" (the QListView of
// the timeline), "ledgerEmpty", "ledgerSummary" with "summaryBilled", "summaryPaid",
// "summaryBalance", "ledgerBottomBar" with "ledgerPaymentButton".
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace ui {
class AppBar;
class ErrorView;
}  // namespace ui

namespace ledger_ui {

// One tile of the timeline, worked out when the timeline is shown.
struct LedgerRow {
  struct Figure {
    QString label;
    QString value;  // "Rs 1,500"
    QColor colour;
  };
  bool rental = false;
  QString title;        // "Sale / Rental" or "Payment-In"
  QString reference;
  QString date;         // CustomerDetailScreen::fmtDate
  QString description;
  QString status;       // upper case; empty when no pill shows
  QColor statusColour;
  std::vector<Figure> figures;
  QString accessible;
};

LedgerRow makeRow(const Json& entry);

// The summary figures of a ledger reply.
struct LedgerTotals {
  double billed = 0;
  double payments = 0;
  double balance = 0;
};
LedgerTotals readTotals(const Json& ledger, double customerBalance);

class LedgerModel;

}  // namespace ledger_ui

class CustomerDetailScreen : public QWidget {
  Q_OBJECT
public:
  CustomerDetailScreen(long long customerId, Json customer, QWidget* parent = nullptr);
  ~CustomerDetailScreen() override;

  long long customerId() const { return customerId_; }
  const std::optional<Json>& ledger() const { return ledger_; }
  bool isLoading() const { return isLoading_; }
  const std::optional<QString>& error() const { return error_; }
  // The customer shown: the ledger's when there is one, else the record the page was given.
  const Json& shownCustomer() const;
  // The shown customer's balance (0 when absent or unreadable).
  double balance() const;
  // The timeline as shown: the entries whose reference or description holds the search text (in
  // any letter case), in the reverse of the server's order.
  Json timeline() const;

  // "5 Mar 2024 · 12:07 AM" in local time; the value's own text when it does not read as a date;
  // empty for no value.
  static QString fmtDate(const Json& value);

  QCoro::Task<> load();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  void redraw();
  void redrawTimeline();
  QCoro::Task<> openEdit();
  QCoro::Task<> handleReceivePayment();

  long long customerId_;
  Json customer_;
  std::optional<Json> ledger_;
  bool isLoading_ = false;
  std::optional<QString> error_;
  QString searchText_;

  ui::AppBar* bar_ = nullptr;
  QStackedWidget* body_ = nullptr;
  ui::ErrorView* errorView_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* infoName_ = nullptr;
  QLabel* infoPhone_ = nullptr;
  QLabel* infoCnic_ = nullptr;
  QLabel* infoAddress_ = nullptr;
  QWidget* phoneRow_ = nullptr;
  QWidget* cnicRow_ = nullptr;
  QWidget* addressRow_ = nullptr;
  QWidget* badge_ = nullptr;
  QLabel* badgeAmount_ = nullptr;
  QLabel* badgeCaption_ = nullptr;
  QLineEdit* search_ = nullptr;
  QListView* list_ = nullptr;
  ledger_ui::LedgerModel* model_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* summary_ = nullptr;
  QLabel* summaryBilled_ = nullptr;
  QLabel* summaryPaid_ = nullptr;
  QLabel* summaryBalance_ = nullptr;
  QWidget* bottomBar_ = nullptr;
  QPushButton* paymentButton_ = nullptr;
};
