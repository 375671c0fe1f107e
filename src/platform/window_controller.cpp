#include "platform/window_controller.h"

#include <algorithm>

WindowFit fitWindow(const WindowOptions& options, const QRect& available, const QPoint& topLeft) {
  WindowFit fit;
  if (available.isEmpty()) {
    fit.geometry = QRect(topLeft, options.size);
    fit.minimumSize = options.minimumSize;
    return fit;
  }
  const QSize size = options.size.boundedTo(available.size());
  fit.minimumSize = options.minimumSize.boundedTo(available.size());
  QPoint at = options.centred ? QPoint(available.x() + (available.width() - size.width()) / 2,
                                       available.y() + (available.height() - size.height()) / 2)
                              : topLeft;
  at.setX(std::clamp(at.x(), available.left(), available.left() + available.width() - size.width()));
  at.setY(std::clamp(at.y(), available.top(), available.top() + available.height() - size.height()));
  fit.geometry = QRect(at, size);
  return fit;
}
