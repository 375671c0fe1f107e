#include "app/my_app.h"
#include "platform/widgets/widget_window_controller.h"
#include "screens/screen_factory.h"
#include "ui/app_actions.h"
#include "modules/ocr/tesseract_ocr.h"  // refused
