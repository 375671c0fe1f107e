// The pages of inventory that the frame, the shortcuts, the quick actions and the settings hub
// open.
#include "screens/screen_factory.h"

namespace screens {

QWidget* itemsScreen(const QString&) { return comingSoonScreen(); }

QWidget* itemCategoriesScreen() { return comingSoonScreen(); }

QWidget* locationsScreen() { return comingSoonScreen(); }

QWidget* stockTransfersScreen() { return comingSoonScreen(); }

QWidget* maintenanceLogsScreen() { return comingSoonScreen(); }

}  // namespace screens
