#pragma once
// The customer register (a ui::ListPage): the counts, a search field and filter chips over a grid
// of painted customer cards; each card opens the customer's ledger, and offers view, edit, payment
// and delete. A floating "New Customer" button opens the empty form.
//
// Parts, by objectName: "customersRefresh" (top bar), "statTotal", "statWithCnic", "statWithPhone"
// (the number of each count box), "customerSearch", "customerSearchClear", "chip_all",
// "chip_with_cnic", "chip_with_phone", "chip_walkin", "customersList" (painted cards; DisplayRole
// reads a card; each card offers "View <name>", "Edit <name>", "Receive Payment from <name>" or
// "Pay to Customer <name>" (only while the card shows a balance) and "Delete <name>"; a click on
// the card or Enter opens the ledger), "customersLoading", "customersError", "customersEmpty"
// (in place of the list while it shows no card) with "customersEmptyText" and
// "customersClearSearch", "newCustomerButton".
//
// The list is read again (load()) by the refresh button, pull-to-refresh, after a form or a ledger
// page, and whenever CustomerChanges tells of a change: a saved customer, a deletion, a rental's
// change, a keyboard sync pass. A read shows what the server holds at once and, signed in and
// online, reads again after a sync pass, so that it shows what the pass pushed.
#include <QColor>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class ChoiceGroup;
class EmptyView;
}

namespace customers_ui {

// The fields of a customer the list reads, in the order of customerFields().
enum Field { Id, ClientUuid, Name, Cnic, Phone, Address, Balance };
const RecordFields& customerFields();

// What a card shows of one customer.
struct CustomerRow {
  QString name;  // "Unknown" when missing
  QString initials;
  QColor avatar;
  QString cnic;
  QString phone;
  QString address;
  double balance = 0;
  bool hasCnic = false;  // not blank
  bool hasPhone = false;

  bool showsBadge() const;
};

CustomerRow card(const RecordSet& customers, size_t record);
// The card of one customer's record.
CustomerRow makeRow(const Json& customer);
// What assistive technology reads for a card: the name, the badge and the info lines.
QString describe(const CustomerRow& row);

// "?" for a blank name; the first letter of one word; the first letters of the first and the last
// word; upper case.
QString initials(const QString& name);
// The card's avatar colour: one of eight, chosen by the one-at-a-time hash of the name.
QColor avatarColor(const QString& name);
// The one-at-a-time hash over the UTF-16 code units, low 30 bits, 0 counted as 1.
quint32 nameHash(const QString& name);

// The customers the filter chip (`all`, `with_cnic`, `with_phone`, `walkin`) and the search text
// keep: the search (lower-cased and trimmed) looks in the name and the address, and, from three
// digits on, in the digits of the CNIC and the phone. None (every customer) for `all` without a
// search.
ui::RecordListModel::Keep customerFilter(const QString& filterKey, const QString& searchText);

// The customer a row stands for, as the row the user is on follows it: "id:<id>" or
// "uuid:<client uuid>"; empty for a record with neither.
QString rowKey(const RecordSet& customers, size_t record);

}  // namespace customers_ui

class CustomersScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them (a card offers one of the payments, and
  // only while it shows a balance).
  static constexpr int kViewAction = 0;
  static constexpr int kEditAction = 1;
  static constexpr int kReceiveAction = 2;
  static constexpr int kPayAction = 3;
  static constexpr int kDeleteAction = 4;

  explicit CustomersScreen(QWidget* parent = nullptr);

  // What the screen holds (tests).
  const RecordSet& customers() const { return *records(); }
  // The records of the shown cards, in order.
  Json shownCustomers() const;

protected:
  void showSummary(const RecordSet& customers, int shown) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QWidget* buildStatsBar();
  QWidget* buildFilterBar();
  QWidget* buildEmptyView();
  void showCounts(const Records& customers);
  void searchFor(const QString& text);
  void setFilterKey(const QString& key);
  void keepCurrentRow();
  void onCustomersChanged();

  static QCoro::Task<Records> read(QPointer<CustomersScreen> self, Meanwhile meanwhile);
  // The customer form: the list reads again when it saved, unless the saved customer is still on
  // its way to the server (the list follows the announced change then).
  QCoro::Task<> openCustomerForm(std::optional<Json> customer);
  QCoro::Task<> openCustomerDetail(Json customer);
  QCoro::Task<> handleDelete(Json customer);
  QCoro::Task<> handleReceivePayment(Json customer, double balance);

  QString searchText_;
  QString filterKey_ = QStringLiteral("all");
  QString currentKey_;  // the record of the row the user is on, kept across reloads and filters
  bool reloadQueued_ = false;
  std::weak_ptr<const RecordSet> counted_;  // the records the counts were made of

  QLabel* statTotal_ = nullptr;
  QLabel* statWithCnic_ = nullptr;
  QLabel* statWithPhone_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* clearSearchAction_ = nullptr;
  QList<QPushButton*> chips_;
  ui::ChoiceGroup* filters_ = nullptr;
  ui::EmptyView* empty_ = nullptr;
};
