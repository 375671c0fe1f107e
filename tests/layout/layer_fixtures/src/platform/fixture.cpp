#include "platform/fixture.h"

#include <QImage>
#include <QWidget>  // refused
#include <QtWidgets/QLabel>  // refused
#include <QtWidgets>  // refused

#include "core/app_error.h"
#include "platform/widgets/camera_module.h"  // refused
#include "theme/app_theme.h"  // refused
// #include "ui/navigator.h" stays a comment
