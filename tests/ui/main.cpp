#include "tst_ui.h"

SHOP_TEST_MAIN(UiTest)
