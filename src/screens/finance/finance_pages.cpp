// The pages of finance that the frame, the shortcuts and the quick actions open.
#include "screens/screen_factory.h"

#include "screens/finance/daily_profit_splits_screen.h"
#include "screens/finance/loader_incomes_screen.h"
#include "screens/finance/savings_account_screen.h"
#include "screens/finance/separation_calculator_screen.h"

namespace screens {

QWidget* separationCalculatorScreen() { return new SeparationCalculatorScreen(); }

QWidget* savingsAccountScreen() { return new SavingsAccountScreen(); }

QWidget* loaderIncomesScreen() { return new LoaderIncomesScreen(); }

QWidget* dailyProfitSplitsScreen() { return new DailyProfitSplitsScreen(); }

}  // namespace screens
