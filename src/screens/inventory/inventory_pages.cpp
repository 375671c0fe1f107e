// The pages of inventory that the frame, the shortcuts, the quick actions and the settings hub
// open.
#include "screens/inventory/item_categories_screen.h"
#include "screens/inventory/items_screen.h"
#include "screens/inventory/locations_screen.h"
#include "screens/inventory/maintenance_logs_screen.h"
#include "screens/inventory/stock_transfers_screen.h"
#include "screens/screen_factory.h"

namespace screens {

QWidget* itemsScreen(const QString& initialFilter) { return new ItemsScreen(initialFilter); }

QWidget* itemCategoriesScreen() { return new ItemCategoriesScreen(); }

QWidget* locationsScreen() { return new LocationsScreen(); }

QWidget* stockTransfersScreen() { return new StockTransfersScreen(); }

QWidget* maintenanceLogsScreen() { return new MaintenanceLogsScreen(); }

}  // namespace screens
