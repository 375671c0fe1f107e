#pragma once
// The customer register: the counts, a search field and filter chips over a grid of painted
// customer cards; each card opens the customer's ledger, and carries view, edit, payment and
// delete buttons. A floating "New Customer" button opens the empty form.
//
// Parts, by objectName: "customersRefresh" (top bar), "statTotal", "statWithCnic", "statWithPhone"
// (the number of each count box), "customerSearch", "customerSearchClear", "chip_all",
// "chip_with_cnic", "chip_with_phone", "chip_walkin", "customersList" (the QListView),
// "customersLoading", "customersError", "customersEmpty" with "customersEmptyText" and
// "customersClearSearch", "newCustomerButton", and the buttons over the current card: "cardView",
// "cardEdit", "cardReceivePayment" or "cardPayToCustomer" (only while the card shows a balance),
// "cardDelete".
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/list_view.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class ItemViewActions;
namespace ui {
class ChoiceGroup;
}

namespace customers_ui {

// What a card shows of one customer, worked out once when the list is applied.
struct CustomerRow {
  int source = 0;          // position in the loaded list
  QString key;             // "id:<id>" or "uuid:<client uuid>": the row the user is on follows it
  QString name;            // "Unknown" when missing
  QString initials;
  QColor avatar;
  QString cnic;
  QString phone;
  QString address;
  double balance = 0;
  // For the filter and the search.
  QString rawName;         // the name's text form, empty when missing
  QString nameLower;
  QString addressLower;
  QString cnicDigits;
  QString phoneDigits;
  bool hasCnic = false;
  bool hasPhone = false;
  bool walkIn = false;

  bool showsBadge() const;
};

CustomerRow makeRow(const Json& customer, int source);
// What assistive technology reads for a card: the name, the badge and the info lines.
QString describe(const CustomerRow& row);

// "?" for a blank name; the first letter of one word; the first letters of the first and the last
// word; upper case.
QString initials(const QString& name);
// The card's avatar colour: one of eight, chosen by the one-at-a-time hash of the name.
QColor avatarColor(const QString& name);
// The one-at-a-time hash over the UTF-16 code units, low 30 bits, 0 counted as 1.
quint32 nameHash(const QString& name);
// The rows the filter chip (`all`, `with_cnic`, `with_phone`, `walkin`) and the search text keep,
// in list order (positions into `rows`).
std::vector<int> filterRows(const std::vector<CustomerRow>& rows, const QString& filterKey,
                            const QString& searchText);

class CustomerListModel;

}  // namespace customers_ui

class CustomersScreen : public QWidget {
  Q_OBJECT
public:
  explicit CustomersScreen(QWidget* parent = nullptr);
  ~CustomersScreen() override;

  // What the screen holds (tests).
  const Json& customers() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  // The records of the shown cards, in order.
  Json shownCustomers() const;
  QListView* listView() const { return list_; }

  // Reads the list again (the refresh button, pull-to-refresh, after a form or a ledger page, and
  // whenever CustomerChanges tells of a change: a saved customer, a deletion, a rental's change,
  // a keyboard sync pass).
  QCoro::Task<> loadCustomers();

Q_SIGNALS:
  // After each load pass has ended (also when it failed), while the screen is shown.
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  QWidget* buildStatsBar();
  QWidget* buildFilterBar();
  void redraw();
  void applyRows();
  void placeNewButton();
  void placeCardButtons(const QModelIndex& index, const QRect& rect);
  const Json* recordAt(const QModelIndex& index) const;
  void setSearchText(const QString& text);
  void setFilterKey(const QString& key);
  void onCustomersChanged();

  QCoro::Task<> openForm(std::optional<Json> customer);
  QCoro::Task<> openCustomerDetail(Json customer);
  QCoro::Task<> handleDelete(Json customer);
  QCoro::Task<> handleReceivePayment(Json customer, double balance);

  ui::LoadState<Json> state_;
  std::vector<customers_ui::CustomerRow> rows_;
  QString searchText_;
  QString filterKey_ = QStringLiteral("all");
  QString currentKey_;  // the record of the row the user is on, kept across reloads and filters
  bool reloadQueued_ = false;

  QAbstractButton* back_ = nullptr;
  QLabel* statTotal_ = nullptr;
  QLabel* statWithCnic_ = nullptr;
  QLabel* statWithPhone_ = nullptr;
  QLineEdit* search_ = nullptr;
  QList<QPushButton*> chips_;
  ui::ChoiceGroup* filters_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QPushButton* clearSearch_ = nullptr;
  QWidget* listBox_ = nullptr;
  ui::ListView* list_ = nullptr;
  customers_ui::CustomerListModel* model_ = nullptr;
  ItemViewActions* cardActions_ = nullptr;
  QAbstractButton* viewButton_ = nullptr;
  QAbstractButton* editButton_ = nullptr;
  QAbstractButton* receiveButton_ = nullptr;
  QAbstractButton* payButton_ = nullptr;
  QAbstractButton* deleteButton_ = nullptr;
  QPushButton* newButton_ = nullptr;
};
