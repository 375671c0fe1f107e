#include "screens/screen_factory.h"

#include "screens/coming_soon_screen.h"
#include "screens/rental_detail_screen.h"
#include "screens/rentals_screen.h"

namespace screens {

QWidget* comingSoonScreen() { return new ComingSoonScreen(); }

// Rentals and customers.

QWidget* tilloraScreen() { return comingSoonScreen(); }

QWidget* rentalsScreen(const RentalsScreenArgs& args) { return new RentalsScreen(args); }

QWidget* addRentalScreen(const AddRentalScreenArgs&) { return comingSoonScreen(); }

QWidget* rentalDetailScreen(const RentalDetailScreenArgs& args) { return new RentalDetailScreen(args); }

QWidget* customersScreen() { return comingSoonScreen(); }

QWidget* customerDetailScreen(const CustomerDetailScreenArgs&) { return comingSoonScreen(); }

QWidget* customerFormScreen(const std::optional<Json>&) { return comingSoonScreen(); }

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
