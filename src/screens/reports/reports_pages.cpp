// The pages of reports that the frame, the shortcuts and the settings hub open.
#include "screens/screen_factory.h"

#include "screens/reports/catalogue_report_screen.h"
#include "screens/reports/reports_screen.h"

namespace screens {

QWidget* reportsScreen() { return new ReportsScreen(); }

QWidget* categoryReportScreen() { return new CatalogueReportScreen(catalogue_report::Kind::Categories); }

QWidget* itemReportScreen() { return new CatalogueReportScreen(catalogue_report::Kind::Items); }

QWidget* stockSummaryReportScreen() { return new CatalogueReportScreen(catalogue_report::Kind::Stock); }

}  // namespace screens
