// The pages of settings that the frame, the shortcuts and the settings hub open.
#include "screens/screen_factory.h"
#include "screens/settings/business_profile_screen.h"
#include "screens/settings/print_settings_screen.h"
#include "screens/settings/security_pin_settings_screen.h"
#include "screens/settings/settings_hub_screen.h"
#include "screens/settings/settings_list_screen.h"
#include "screens/settings/settings_screens.h"
#include "screens/settings/theme_picker_screen.h"

namespace screens {

// No parent is passed, here or in the functions below, so whoever calls must place the page in a
// layout, stack or window, or delete it.
QWidget* settingsHubScreen() { return new SettingsHubScreen(); }

}  // namespace screens

namespace settings_pages {

QWidget* themePicker() { return new ThemePickerScreen(); }
QWidget* businessProfile() { return new BusinessProfileScreen(); }
QWidget* printSettings() { return new PrintSettingsScreen(); }
QWidget* passwordSettings() { return new PasswordSettingsScreen(); }
// The list pages are one class and differ only in the configuration handed over, so a change to
// SettingsListScreen reaches all of them.
QWidget* sidebarSettings() { return new SettingsListScreen(settings_list::sidebarModules()); }
QWidget* dashboardCardsSettings() { return new SettingsListScreen(settings_list::dashboardCards()); }
QWidget* quickActionsSettings() { return new SettingsListScreen(settings_list::quickActions()); }
// The settings_list qualifier is needed: this namespace has a function of the same name, which an
// unqualified call would find instead.
QWidget* rentalFormFields() { return new SettingsListScreen(settings_list::rentalFormFields()); }
QWidget* returnFormFields() { return new SettingsListScreen(settings_list::returnFormFields()); }
QWidget* paymentFormFields() { return new SettingsListScreen(settings_list::paymentFormFields()); }
// type and title go on to the configuration unchecked; each call makes a separate page for its
// record type.
QWidget* formFields(const QString& type, const QString& title) {
  return new SettingsListScreen(settings_list::formFields(type, title));
}
QWidget* rentalTableColumns() { return new SettingsListScreen(settings_list::rentalTableColumns()); }
QWidget* rentalActions() { return new SettingsListScreen(settings_list::rentalActions()); }

}  // namespace settings_pages
