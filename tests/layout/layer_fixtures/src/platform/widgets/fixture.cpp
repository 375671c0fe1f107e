#include <QWidget>

#include "platform/image_picker.h"
#include "platform/widgets/widget_image_picker.h"
#include "theme/app_style.h"
#include "ui/navigator.h"
#include "widgets/pin_dialog.h"
#include "screens/screen_factory.h"  // refused
#include "app/app_shortcuts.h"  // refused
