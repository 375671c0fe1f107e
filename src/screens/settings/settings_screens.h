#pragma once
// The pages of this area that the settings hub opens, each made new (owned by whoever shows it).
#include <QString>
#include <QWidget>

namespace settings_pages {

QWidget* themePicker();
QWidget* businessProfile();
QWidget* printSettings();
QWidget* passwordSettings();
QWidget* sidebarSettings();
QWidget* dashboardCardsSettings();
QWidget* quickActionsSettings();
QWidget* rentalFormFields();
QWidget* returnFormFields();
QWidget* paymentFormFields();
QWidget* formFields(const QString& type, const QString& title);
QWidget* rentalTableColumns();
QWidget* rentalActions();

}  // namespace settings_pages
