// The pages of settings that the frame and the shortcuts open.
#include "screens/screen_factory.h"

namespace screens {

QWidget* settingsHubScreen() { return comingSoonScreen(); }

}  // namespace screens
