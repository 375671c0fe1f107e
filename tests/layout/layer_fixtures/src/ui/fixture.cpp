#include "ui/fixture.h"

#include <QWidget>

#include "core/json.h"
#include "services/record_set.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "widgets/pin_helper.h"
#include "app/app_keys.h"  // refused
#include "screens/screen_factory.h"  // refused
#include "modules/camera/camera_devices.h"  // refused
