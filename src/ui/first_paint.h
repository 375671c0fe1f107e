#pragma once
// Work that waits until a widget is on the screen: it runs once, after the widget's first paint
// has been done and shown. A widget made and not yet shown runs nothing, however long it waits.
#include <functional>

class QWidget;

namespace ui {

// Runs `run` once, after `widget`'s first paint. With `withoutPaintMs` at 0 or more it also runs
// that long after the widget was first shown when no paint has come by then (a window started
// minimised). Nothing runs once the widget has gone.
void afterFirstPaint(QWidget* widget, std::function<void()> run, int withoutPaintMs = -1);

}  // namespace ui
