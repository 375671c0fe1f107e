#pragma once
// Work that repeats while a widget is on the screen: a page that keeps what it shows current
// checks at an interval while it is shown, and not while it is hidden (another module shown in
// its place, a page pushed over it), so that a page nobody sees costs nothing.
#include <chrono>
#include <functional>

class QWidget;

namespace ui {

// Runs `tick` every `interval` while `widget` is shown, the first time one interval after it is
// shown (again after each time it was hidden); never once it has gone.
void everyWhileShown(QWidget* widget, std::chrono::milliseconds interval, std::function<void()> tick);

}  // namespace ui
