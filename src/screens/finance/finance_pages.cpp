// The pages of finance that the frame, the shortcuts and the quick actions open.
#include "screens/screen_factory.h"

namespace screens {

QWidget* separationCalculatorScreen() { return comingSoonScreen(); }

QWidget* savingsAccountScreen() { return comingSoonScreen(); }

QWidget* loaderIncomesScreen() { return comingSoonScreen(); }

QWidget* dailyProfitSplitsScreen() { return comingSoonScreen(); }

}  // namespace screens
