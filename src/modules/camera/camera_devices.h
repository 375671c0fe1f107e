#pragma once
// The camera the photo picker opens: the rear camera where the system names one, else the
// system's default camera, else the first camera it lists.
#include <QCameraDevice>
#include <QList>

// A null device when the list is empty.
QCameraDevice chooseCameraDevice(const QList<QCameraDevice>& devices,
                                 const QCameraDevice& defaultDevice, bool preferRear);
// The same choice among the cameras of this machine (QMediaDevices).
QCameraDevice chooseCameraDevice(bool preferRear);
