#include "platform/window_controller.h"
