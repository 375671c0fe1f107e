#pragma once
// Which camera a photo is taken with. Header-only: the camera module uses it too.
#include <QList>

// Which way a camera faces, as far as the system knows.
enum class CameraFacing { Unspecified, Back, Front };

// The camera to use, by index into cameras: with preferRear the first one facing back, else the
// system's default camera (defaultIndex, -1 when there is none), else the first one; -1 when
// the list is empty.
inline int chooseCamera(const QList<CameraFacing>& cameras, int defaultIndex, bool preferRear) {
  if (cameras.isEmpty()) return -1;
  if (preferRear) {
    const qsizetype rear = cameras.indexOf(CameraFacing::Back);
    if (rear >= 0) return int(rear);
  }
  if (defaultIndex >= 0 && defaultIndex < cameras.size()) return defaultIndex;
  return 0;
}
