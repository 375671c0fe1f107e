// The administration pages that the settings hub opens: team members and the recycle bin.
#include "screens/screen_factory.h"
#include "screens/settings/recycle_bin_screen.h"
#include "screens/settings/users_screen.h"

namespace screens {

QWidget* usersScreen() { return new UsersScreen(); }

QWidget* recycleBinScreen() { return new RecycleBinScreen(); }

}  // namespace screens
