#pragma once
#include <memory>

#include "platform/window_controller.h"

// The window controller of a QWidget main window: frameless, with its own title bar; moved with
// the window system's move (or by hand where the window system offers none) and resized from
// its edges the same way. The window shadow is the window manager's business on Linux.
std::unique_ptr<WindowController> createWidgetWindowController();
