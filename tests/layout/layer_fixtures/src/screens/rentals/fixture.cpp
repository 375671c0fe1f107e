#include "screens/rentals/rental_actions.h"

#include "core/formats.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/notice.h"
#include "widgets/pin_helper.h"
#include "app/my_app.h"  // refused
#include "modules/camera/camera_devices.h"  // refused
