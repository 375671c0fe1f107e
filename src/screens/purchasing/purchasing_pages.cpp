// The pages of purchasing that the frame and the quick actions open.
#include "screens/purchasing/purchases_screen.h"
#include "screens/purchasing/suppliers_screen.h"
#include "screens/screen_factory.h"

namespace screens {

QWidget* purchasesScreen() { return new PurchasesScreen(); }

QWidget* suppliersScreen() { return new SuppliersScreen(); }

}  // namespace screens
