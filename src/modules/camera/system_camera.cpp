// The camera module: the camera of this machine through Qt Multimedia. Loaded by the program the
// first time a photo is taken, so that starting the program does not load Qt Multimedia.
#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QVideoWidget>

#include "modules/camera/camera_devices.h"
#include "platform/widgets/camera_module.h"

namespace {

class SystemCamera final : public ModuleCamera {
public:
  explicit SystemCamera(const QCameraDevice& device) : camera_(device) {
    session_.setCamera(&camera_);
    session_.setImageCapture(&capture_);
    capture_.setQuality(QImageCapture::VeryHighQuality);
    QObject::connect(&capture_, &QImageCapture::readyForCaptureChanged, &capture_, [this](bool ready) {
      if (onReadyForCaptureChanged) onReadyForCaptureChanged(ready);
    });
    QObject::connect(&capture_, &QImageCapture::imageCaptured, &capture_,
                     [this](int, const QImage& image) {
                       if (onCaptured) onCaptured(image);
                     });
    QObject::connect(&capture_, &QImageCapture::errorOccurred, &capture_,
                     [this](int, QImageCapture::Error, const QString& message) {
                       if (onFailed) onFailed(message);
                     });
    QObject::connect(&camera_, &QCamera::errorOccurred, &camera_,
                     [this](QCamera::Error, const QString& message) {
                       if (onFailed) onFailed(message);
                     });
  }

  QWidget* createView(QWidget* parent) override {
    auto* view = new QVideoWidget(parent);
    session_.setVideoOutput(view);
    return view;
  }
  void start() override { camera_.start(); }
  void capture() override { capture_.capture(); }
  bool isReadyForCapture() const override { return capture_.isReadyForCapture(); }
  QString description() const override { return camera_.cameraDevice().description(); }

private:
  QCamera camera_;
  QMediaCaptureSession session_;
  QImageCapture capture_;
};

}  // namespace

extern "C" Q_DECL_EXPORT ModuleCamera* kestrelle_open_camera(bool preferRear) {
  const QCameraDevice device = chooseCameraDevice(preferRear);
  if (device.isNull()) return nullptr;
  return new SystemCamera(device);
}
