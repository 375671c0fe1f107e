#pragma once
// What the camera module (kestrelle-camera, Qt Multimedia) offers the program: the camera of this
// machine, opened on first use so that starting the program does not load Qt Multimedia. The
// module is built with the program; only its entry point has C linkage, to be found by name.
#include <QImage>
#include <QString>
#include <functional>

class QWidget;

// A live camera as the module makes it. The callbacks are set by the program before start().
class ModuleCamera {
public:
  virtual ~ModuleCamera() = default;
  // The widget that shows the live picture (made once, owned by `parent`).
  virtual QWidget* createView(QWidget* parent) = 0;
  virtual void start() = 0;
  virtual void capture() = 0;
  virtual bool isReadyForCapture() const = 0;
  virtual QString description() const = 0;

  std::function<void(bool ready)> onReadyForCaptureChanged;
  std::function<void(const QImage& image)> onCaptured;
  std::function<void(const QString& message)> onFailed;
};

// kestrelle_open_camera(preferRear): the rear camera where the system names one, else the
// system's default camera, else the first it lists; null when there is none. The caller owns it.
using OpenModuleCameraFn = ModuleCamera* (*)(bool preferRear);
inline constexpr const char* kCameraModuleName = "kestrelle-camera";
inline constexpr const char* kOpenCameraSymbol = "kestrelle_open_camera";
