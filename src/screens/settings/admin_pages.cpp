// The administration pages that the settings hub opens: team members and the recycle bin.
#include "screens/screen_factory.h"

namespace screens {

QWidget* usersScreen() { return comingSoonScreen(); }

QWidget* recycleBinScreen() { return comingSoonScreen(); }

}  // namespace screens
