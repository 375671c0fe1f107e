#include <QCamera>
#include <QWidget>

#include "modules/camera/camera_devices.h"
#include "platform/camera_choice.h"
#include "platform/widgets/camera_module.h"
#include "screens/screen_factory.h"  // refused
