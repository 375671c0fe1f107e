/*
 * Makes the account, dashboard, rentals and customer pages, and the placeholder page. Each call
 * answers a newly allocated page and keeps no pointer to it, so the caller must own it. Callers
 * need only the declarations in the factory header, not the page classes' own headers.
 */
#include "screens/screen_factory.h"

#include "screens/account/login_screen.h"
#include "screens/coming_soon_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/pos/tillora_screen.h"
#include "screens/rentals/rental_detail_screen.h"
#include "screens/rentals/rentals_screen.h"

namespace screens {

QWidget* comingSoonScreen() { return new ComingSoonScreen(); }

// Account and dashboard.

QWidget* loginScreen(QWidget* parent) { return new LoginScreen(parent); }

QWidget* dashboardScreen(QWidget* parent) { return new DashboardScreen(parent); }

// Rentals and customers.

QWidget* tilloraScreen() { return new TilloraScreen(); }

QWidget* rentalsScreen(const RentalsScreenArgs& args) { return new RentalsScreen(args); }

// addRentalScreen: defined with the page in screens/rentals/add_rental_screen.cpp.

QWidget* rentalDetailScreen(const RentalDetailScreenArgs& args) { return new RentalDetailScreen(args); }

QWidget* customersScreen() { return new CustomersScreen(); }

// Takes the argument struct apart: the id and the record go to the page as two separate arguments,
// with no check here that they belong together.
QWidget* customerDetailScreen(const CustomerDetailScreenArgs& args) {
  return new CustomerDetailScreen(args.customerId, args.customer);
}

QWidget* customerFormScreen(const std::optional<Json>& customer) { return new CustomerFormScreen(customer); }

}  // namespace screens
