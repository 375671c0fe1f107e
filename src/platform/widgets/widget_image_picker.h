#pragma once
// The desktop's image picker. It shows itself inside the window, as a dialog of the navigator:
// - with a camera: the live picture and "Capture" (the rear camera preferred), plus "Choose
//   File" for a photo taken before;
// - without a camera: a file choice (Qt's own file dialog, embedded in the dialog route, never a
//   window of its own) listing the image files of a folder.
// The photo is scaled and saved as a new JPEG in the private temporary folder (on a worker
// thread) and its path answered; closing the dialog answers nothing.
//
// Parts, by objectName: "cameraPage" ("cameraView", "cameraStatus", "cameraCapture",
// "cameraChooseFile", "cameraCancel") and "photoFileChoice" (its QFileDialog "photoFileDialog").
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/image_picker.h"

class QWidget;

namespace ui {
class Navigator;
}

// A live camera: a view of its picture, and one still picture on capture().
class CameraFeed : public QObject {
  Q_OBJECT
public:
  // The widget that shows the live picture (made once, owned by `parent`).
  virtual QWidget* createView(QWidget* parent) = 0;
  virtual void start() = 0;
  virtual void capture() = 0;
  virtual bool isReadyForCapture() const = 0;
  // The camera's name as the system gives it.
  virtual QString description() const = 0;

Q_SIGNALS:
  void readyForCaptureChanged(bool ready);
  void captured(const QImage& image);
  void failed(const QString& message);
};

// The camera of this machine, from the camera module (loaded on the first call); null when
// there is none or the module cannot be loaded.
std::unique_ptr<CameraFeed> openSystemCamera(bool preferRear);

struct WidgetImagePickerHooks {
  // The navigator the picker shows itself on (default: the application-wide one).
  std::function<ui::Navigator*()> navigator;
  // The camera to use, or null where there is none (default: openSystemCamera).
  std::function<std::unique_ptr<CameraFeed>(bool preferRear)> openCamera;
  // The folder the file choice starts in (default: the user's pictures folder, else home).
  std::function<QString()> startFolder;
};

std::unique_ptr<ImagePicker> createWidgetImagePicker(WidgetImagePickerHooks hooks = {});
