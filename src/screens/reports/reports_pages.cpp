// The pages of reports that the frame, the shortcuts and the settings hub open.
#include "screens/screen_factory.h"

namespace screens {

QWidget* reportsScreen() { return comingSoonScreen(); }

QWidget* categoryReportScreen() { return comingSoonScreen(); }

QWidget* itemReportScreen() { return comingSoonScreen(); }

QWidget* stockSummaryReportScreen() { return comingSoonScreen(); }

}  // namespace screens
