#pragma once
#include "core/json.h"
  #  include "screens/support/support_chat_sheet.h"  // refused
