#include "modules/camera/camera_devices.h"

#include <QMediaDevices>

#include "platform/camera_choice.h"

QCameraDevice chooseCameraDevice(const QList<QCameraDevice>& devices,
                                 const QCameraDevice& defaultDevice, bool preferRear) {
  QList<CameraFacing> facings;
  facings.reserve(devices.size());
  for (const QCameraDevice& device : devices) {
    switch (device.position()) {
      case QCameraDevice::BackFace:
        facings.append(CameraFacing::Back);
        break;
      case QCameraDevice::FrontFace:
        facings.append(CameraFacing::Front);
        break;
      case QCameraDevice::UnspecifiedPosition:
        facings.append(CameraFacing::Unspecified);
        break;
    }
  }
  const int index = chooseCamera(facings, int(devices.indexOf(defaultDevice)), preferRear);
  return index < 0 ? QCameraDevice() : devices.at(index);
}

QCameraDevice chooseCameraDevice(bool preferRear) {
  return chooseCameraDevice(QMediaDevices::videoInputs(), QMediaDevices::defaultVideoInput(),
                            preferRear);
}
