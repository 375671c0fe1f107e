#include "ui/notice.h"
#include "platform/widgets/camera_module.h"
#include "screens/rentals/rental_actions.h"  // refused
#include "app/app_actions.h"  // refused
