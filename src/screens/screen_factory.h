#pragma once
// One place that declares every page that is opened from outside its own area: by the frame, the
// shortcuts, the quick actions, the settings hub or another area. Each function answers a new
// page (owned by whoever shows it) whose objectName is the page's class name, so that "the same
// kind of page" can be told by objectName. A page that is not built yet is a ComingSoonScreen.
// Each area defines its own functions (screens/<area>/<area>_pages.cpp, or beside the page).
#include <QDate>
#include <QString>
#include <QWidget>
#include <optional>

#include "core/json.h"

namespace screens {

struct RentalsScreenArgs {
  QString initialStatus = QStringLiteral("all");  // "all", "open" or "returned"
  std::optional<QDate> fromDate;
  std::optional<QDate> toDate;
  bool filterByReturnDate = false;
};

struct AddRentalScreenArgs {
  std::optional<Json> rental;      // the rental to edit; none for a new rental
  Json posItems = Json::array();   // cart lines from the point of sale: {item, qty, rate}
};

struct RentalDetailScreenArgs {
  std::optional<Json> rental;         // a copy of the rental record
  std::optional<long long> rentalId;  // used when no record is given
};

struct CustomerDetailScreenArgs {
  long long customerId = 0;
  Json customer;
};

// Account and dashboard.
QWidget* loginScreen(QWidget* parent = nullptr);
QWidget* dashboardScreen(QWidget* parent = nullptr);

// Rentals and customers.
QWidget* tilloraScreen();
QWidget* rentalsScreen(const RentalsScreenArgs& args = {});
QWidget* addRentalScreen(const AddRentalScreenArgs& args = {});
QWidget* rentalDetailScreen(const RentalDetailScreenArgs& args);
QWidget* customersScreen();
QWidget* customerDetailScreen(const CustomerDetailScreenArgs& args);
QWidget* customerFormScreen(const std::optional<Json>& customer = std::nullopt);

// Inventory and purchasing.
QWidget* itemsScreen(const QString& initialFilter = QStringLiteral("all"));
QWidget* locationsScreen();
QWidget* suppliersScreen();
QWidget* purchasesScreen();
QWidget* stockTransfersScreen();
QWidget* maintenanceLogsScreen();
QWidget* itemCategoriesScreen();

// Finance and reports.
QWidget* reportsScreen();
QWidget* partnersScreen();
QWidget* partnerPaymentsScreen();
QWidget* separationCalculatorScreen();
QWidget* savingsAccountScreen();
QWidget* loaderIncomesScreen();
QWidget* dailyProfitSplitsScreen();
QWidget* categoryReportScreen();
QWidget* itemReportScreen();
QWidget* stockSummaryReportScreen();

// Settings and administration.
QWidget* settingsHubScreen();
QWidget* usersScreen();
QWidget* recycleBinScreen();

// The placeholder of a page that is not built yet.
QWidget* comingSoonScreen();

}  // namespace screens
