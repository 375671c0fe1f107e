#include "screen_reader/accessibility_switch.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace screen_reader {

bool setAccessibilityActive(bool on) {
  // The offscreen platform has the plain platform accessibility, which a bridge plugin would
  // switch on; Qt's public API has no switch of its own.
  QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
  QPlatformAccessibility* accessibility = platform ? platform->accessibility() : nullptr;
  if (!accessibility) return false;
  accessibility->setActive(on);
  return QAccessible::isActive() == on;
}

}  // namespace screen_reader
