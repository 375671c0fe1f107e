// The pages of purchasing that the frame and the quick actions open.
#include "screens/screen_factory.h"

namespace screens {

QWidget* purchasesScreen() { return comingSoonScreen(); }

QWidget* suppliersScreen() { return comingSoonScreen(); }

}  // namespace screens
