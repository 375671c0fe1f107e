#include "screens/screen_factory.h"

#include "screens/coming_soon_screen.h"
#include "screens/customer_detail_screen.h"
#include "screens/customer_form_screen.h"
#include "screens/customers_screen.h"
#include "screens/tillora_screen.h"
#include "screens/rental_detail_screen.h"
#include "screens/rentals_screen.h"

namespace screens {

QWidget* comingSoonScreen() { return new ComingSoonScreen(); }

// Rentals and customers.

QWidget* tilloraScreen() { return new TilloraScreen(); }

QWidget* rentalsScreen(const RentalsScreenArgs& args) { return new RentalsScreen(args); }

// addRentalScreen: defined with the page in screens/add_rental_screen.cpp.

QWidget* rentalDetailScreen(const RentalDetailScreenArgs& args) { return new RentalDetailScreen(args); }

QWidget* customersScreen() { return new CustomersScreen(); }

QWidget* customerDetailScreen(const CustomerDetailScreenArgs& args) {
  return new CustomerDetailScreen(args.customerId, args.customer);
}

QWidget* customerFormScreen(const std::optional<Json>& customer) { return new CustomerFormScreen(customer); }

// Inventory and purchasing (not part of this program yet).

QWidget* itemsScreen(const QString&) { return comingSoonScreen(); }

QWidget* locationsScreen() { return comingSoonScreen(); }

QWidget* suppliersScreen() { return comingSoonScreen(); }

QWidget* purchasesScreen() { return comingSoonScreen(); }

QWidget* stockTransfersScreen() { return comingSoonScreen(); }

QWidget* maintenanceLogsScreen() { return comingSoonScreen(); }

// Finance and reports (not part of this program yet).

QWidget* reportsScreen() { return comingSoonScreen(); }

QWidget* partnersScreen() { return comingSoonScreen(); }

QWidget* partnerPaymentsScreen() { return comingSoonScreen(); }

QWidget* separationCalculatorScreen() { return comingSoonScreen(); }

QWidget* savingsAccountScreen() { return comingSoonScreen(); }

QWidget* loaderIncomesScreen() { return comingSoonScreen(); }

QWidget* dailyProfitSplitsScreen() { return comingSoonScreen(); }

// Settings and administration (not part of this program yet).

QWidget* settingsHubScreen() { return comingSoonScreen(); }

}  // namespace screens
